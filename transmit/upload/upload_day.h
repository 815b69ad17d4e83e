// One day of the upload: the archive tables of the day, the state the records share while the
// day's file is written, and the look-ups in reference tables. Used by the driver and the record
// writers; not part of the library's public interface.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "station/services.h"
#include "transmit/upload/upload_fields.h"
#include "transmit/upload/upload_options.h"

namespace kv::upload {

// Results of building a day whose tables are missing.
inline constexpr int kNoShipmentTable = -1;
inline constexpr int kNoPackageTable = -2;
inline constexpr int kNoInvoiceTable = -99;

// The values settled with a shipment's *BA record and kept until the next one.
struct TShipmentTotals {
  double packages = 0;
  double actualWeight = 0;
  double billedWeight = 0;
  double dimWeight = 0;
  double declaredValue = 0;
  double invoice = 0;
  double freight = 0;
  double extraCharges = 0;
  bool shipFromDiffers = false;
  bool customsDocuments = false;
};

// A record of the port table.
struct TPort {
  std::string Code, ShortName, LongName, Rep, Address1, Address2, City, Province, Country,
      CountryCode, Postal;
};

class TUploadDay {
 public:
  TUploadDay(const TUploadOptions& options, int engine);
  ~TUploadDay();
  TUploadDay(const TUploadDay&) = delete;
  TUploadDay& operator=(const TUploadDay&) = delete;

  // Opens the day's archive tables (S, P, I required; D and M when they exist) and the shipper,
  // ports and country tables. 0, or kNoShipmentTable, kNoPackageTable or kNoInvoiceTable;
  // `detail` tells more when a table exists but cannot be opened.
  int Open(platform::DateTime fileDate, std::string& detail);
  void Close();

  // ---- Selection (on the current record of S).
  bool CarrierRule();
  bool VoidedWithError();
  bool Consolidated();
  // The whole selection rule; updates the previous tracking number when the record is taken.
  bool Selected(std::string& previousTrack);

  // ---- Shipment values of the current record of S.
  bool International();  // ST_COUNTRY differs from SH_COUNTRY
  int ReturnType();      // the return kind of RS
  bool ElectronicReturnLabel() { return ReturnType() == 2; }
  // Settles totals and the two flags for the current shipment (Part of *BA).
  void SettleTotals();
  // The first package of the current shipment: its TRACK_NO (trimmed) and WGT.
  void FindFirstPackage();

  // ---- Look-ups.
  // The country-code mapping: the IATA code of the country table's row, else the value as given.
  std::string CountryCode(std::string_view country);
  // Whether two countries are equal or share a customs confederation.
  bool SameUnion(std::string_view first, std::string_view second);
  // The port record of a port code; false (and an empty record) when not found.
  bool FindPort(std::string_view code, TPort& port);
  // Positions the shipper table on the record of the shipment's SHIPPER_ID; false when none.
  bool FindShipper();
  // The PLD_CODE of the current shipment's service, "00" when no service level matches.
  std::string ServiceCode();
  // ServiceOption of a two-digit service level with carrier one false.
  int ServiceOption(std::string_view level);
  // The codes of the isctypes table in table order; nullopt when DataDir has no such table.
  const std::optional<std::vector<std::string>>& IscTypes();

  // ---- Writing.
  // A counted record: the tag written and the shipment's record counter advanced.
  TRecord Counted(std::string_view tag) {
    ++counter;
    TRecord r(out);
    r.Literal(tag);
    return r;
  }
  // A record that the shipment's counter leaves out (the file header, *AA).
  TRecord Uncounted(std::string_view tag) {
    TRecord r(out);
    r.Literal(tag);
    return r;
  }

  const TUploadOptions& opt;
  bool metric = false;
  std::string manifest;  // padded with blanks to 12
  std::string mailbox;
  std::string closeDate;  // CLOSEDATE of the first selected shipment, as stored
  std::string sequence;   // the status row's sequence number as text
  std::string account;    // the *AA account, used again for the send
  long selectedCount = 0;
  long firstSelected = 0;  // record number in S
  int counter = 0;         // records of the current shipment group
  TShipmentTotals totals;
  std::string firstPackageTrack;
  double firstPackageWeight = 0;
  std::string out;  // records waiting to be written to the file

  TRow S, P, I, D, M, shipper, ports;

 private:
  int OpenTable(std::string_view path, std::string_view tag);
  bool LoadUnions();

  int engine_;
  std::vector<int> opened_;
  int country_ = 0;
  bool countryTried_ = false;
  std::map<std::string, std::string, std::less<>> countryCodes_;
  bool unionsLoaded_ = false;
  std::multimap<std::string, long, std::less<>> unions_;
  std::optional<std::vector<std::string>> iscTypes_;
  bool iscLoaded_ = false;
  std::unique_ptr<station::TServices> services_;
  struct ServiceKey {
    int type;
    bool saturday, exchange, expressCod;
    int returnKind;
    auto operator<=>(const ServiceKey&) const = default;
  };
  std::map<ServiceKey, std::array<std::pair<std::string, std::string>, 7>> serviceCodes_;
  std::map<std::string, int, std::less<>> serviceOptions_;
};

}  // namespace kv::upload
