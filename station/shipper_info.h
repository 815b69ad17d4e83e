// The address-and-account record of one party: the station's main shipper (held by the settings
// object as MainShipper), and one per address block of a shipment.
//
// Besides the address it carries the shipper's account data from the SHIPPER table, the
// consignee's notification and exchange-collect options, and a cached look-up of the postal
// code's zone table, service centre and extended-area range.
//
// The SHIPPER table ("SHIPPER" in the shipper directory; the programs also open the one in the
// data directory). Tags: "MAIN" (the main shipper's record has the key "T") and "SHIPPER_ID"
// (also opened as "Shipper_id" and "main": tag names match without regard to case). Fields:
//   SHIPPER_ID  C   shipper id, the key of tag "SHIPPER_ID"
//   MAIN        L   the station's main shipper
//   SH_ACCTNO, SH_NAME, SH_CONTACT, SH_ADDR1, SH_ADDR2, SH_ADDR3, SH_POSTAL, SH_CITY, SH_PROV,
//   SH_PHONE, SH_FAX, SH_TAXID                                  C   account and address
//   SH_COUNTRY  C   optional: two-letter country; empty or missing means "CA"
//   COMMD       L   commissioned
//   SEQNO, TRACK_NUM   N   request sequence and tracking-number counters
//   PAGE, BOOK1, BOOK2 N   tracking-number book allocation
//   ERR_MESS    C   last data-centre message for the shipper
//   PLDUSER1, PLDPASS1                C   dial-up account
//   PLDMAILBOX, PLDPWD, PLDREGID      C   mailbox, password, registration id (cross-border)
//   NACB        L   cross-border shipper
//   CSE_NAME, CSE_ADDR1, CSE_ADDR2, CSE_ADDR3, CSE_POSTAL, CSE_CITY, CSE_PROV, CSE_CTRY
//               C   consolidated-entry consignee
//   CODSAME     L   COD remittance to the shipper's own address
//   CODNAME, CODCONTACT, CODADDRESS, CODPOSTAL, CODCITY, CODPROV, CODPHONE      C
//   USCOD_SAME  L   US COD remittance to the shipper's own address
//   USCOD_NAME, USCOD_CONT, USCOD_ADDR, USCOD_POST, USCOD_CITY, USCOD_PROV, USCOD_PHON  C
//   USE_CSE, USE_CC, USE_US_DIR, IDG_IATA   L   service permissions
//   CSE_GRP_BY  N   grouping of consolidated entries
//   CSE_BROKER  C   customs broker of consolidated entries
//   DDG_IATA, TDG, CB_TDG, exch_coll, ISC, E_INV, DRY_ICE, PRO_RESP   L   optional (false)
//   isc_types   C   optional (empty)
// Optional fields may be missing in older tables and are read with the optional-field
// accessors. Texts are read with their trailing blanks cut.
//
// Texts are Windows-1252 bytes, as the profile files and tables hold them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kv::station {

class TProfile;
class TSystemSettings;

// A COD remittance address.
struct TCODAddressInfo {
  bool SameAsShipper = false;
  std::string Name;
  std::string Address;
  std::string PostalCode;
  std::string City;
  std::string Province;
  std::string Contact;
  std::string Telephone;
};

// The consolidated-entry consignee (the CSE_... fields).
struct TCSEConsignee {
  std::string Name;
  std::string Address1;
  std::string Address2;
  std::string Address3;
  std::string PostalCode;
  std::string City;
  std::string Province;
  std::string Country;
};

// The consignee's exchange-collect choice.
struct TExchangeCollectOption {
  bool Selected = false;
  std::string ReturnMail;
  std::string ShipMail;
  double Amount = 0.0;
  std::string Currency;
  int Percentage = 0;
  std::string Description;
  std::string Comments;
};

// One notification address.
struct TNotifyEntry {
  std::string Email;
  bool Ship = false;
  bool Exception = false;
  bool Delivery = false;
  int Sub = 0;
};

class TShipperInfo {
 public:
  // Indexes of the address texts.
  enum AddressIndex : int {
    kName = 0,
    kAddress1 = 1,
    kAddress2 = 2,
    kAddress3 = 3,
    kPostalCode = 4,
    kCity = 5,
    kProvince = 6,
    kCountry = 7,
    kContact = 8,
    kTelephone = 9,
    kFax = 10,
    kTaxId = 11,
    kCustomerId = 12,
    kServiceLevel = 13,  // two characters
    kSpare = 14,         // kept for the station's other programs; these programs leave it alone
  };
  static constexpr int kAddressTextCount = 15;
  static constexpr int kNotifyCount = 5;

  // Fixed answers of a party created with the no-lookup flag (and the values after Reset).
  static constexpr int kNoZoneTable = -1;
  static constexpr int kNoSlic = -1;
  static constexpr int kDefaultRangeLower = 0;
  static constexpr int kDefaultRangeUpper = 9998;

  // Reset, then keep the flag: with noLookup set, ZoneTable, Slic, RangeLower and RangeUpper
  // answer -1, -1, 0 and 9998 and never open a table.
  explicit TShipperInfo(bool noLookup = false);

  // Every text empty, every flag false; origin codes, zone table and service centre -1; range
  // 0 to 9998; sequence, tracking number, page and both books -1; every other number 0; the
  // look-up forgotten. The no-lookup flag and the rating directory are kept.
  void Reset();

  bool NoLookup() const { return noLookup_; }

  // Address texts by index (0 to 14); outside that range the read is empty and the write does
  // nothing.
  const std::string& AddressText(int index) const;
  void SetAddressText(int index, std::string_view text);
  const std::string& PostalCode() const { return address_[kPostalCode]; }
  // Address text 4. The look-up results belong to the postal code they were found for, so a
  // new code is looked up again the next time a result is asked for.
  void SetPostalCode(std::string_view text);

  // Notifications, n = 1 to 5 (outside that range: empty, false, 0; writes ignored).
  std::string NotifyEmail(int n) const;
  bool NotifyShip(int n) const;
  bool NotifyException(int n) const;
  bool NotifyDelivery(int n) const;
  int NotifySub(int n) const;
  void SetNotifyEmail(int n, std::string_view value);
  void SetNotifyShip(int n, bool value);
  void SetNotifyException(int n, bool value);
  void SetNotifyDelivery(int n, bool value);
  void SetNotifySub(int n, int value);

  // The look-up of the postal code: run at most once per postal code (the results are kept with
  // the code they belong to), the first time one of these is asked for.
  //   zone table: TABLE_NO of the first ZONE_TAB record (record order) whose FSA_FROM..FSA_TO
  //     holds the code's first three characters, compared as text; 0 when none does;
  //   POSTAL (tag "POSTAL_TO", FindPostalRange): SLIC, D_ORIG, G_ORIG, D_EXR_LB, D_EXR_UB of
  //     the code's row; all 0 when there is none.
  // Both tables are in the rating directory (SetRatingDir, else SystemSettings->RatingDir()).
  // A table that is missing answers as a table without a matching row.
  int ZoneTable();
  int Slic();
  int RangeLower();
  int RangeUpper();
  int OriginD();
  int OriginG();
  // True when the results kept belong to the current postal code.
  bool LookupFresh() const;

  // The directory of ZONE_TAB and POSTAL; empty (the default) means SystemSettings->RatingDir().
  void SetRatingDir(std::string dir) { ratingDir_ = std::move(dir); }
  const std::string& RatingDir() const { return ratingDir_; }

  // Reads the shipper record on which the open SHIPPER table `table` is positioned. False (with
  // nothing changed) for a table handle of 0 or a table that is on no record.
  bool LoadFromShipperRecord(int table);

  // The station's own shipper: [Shipper Information] and [COD Options] of KORVALIN.INI, then the
  // main record of the SHIPPER table in `shipperDir`, which overrides them when there is one.
  // A missing table or main record is not an error. Returns true when the main record was read.
  bool LoadStation(const TProfile& stationIni, std::string_view shipperDir);

  // ---- The record ------------------------------------------------------------------------
  bool Main = false;
  std::string ShipperId;
  std::string AccountNumber;

  // Consignee texts and flags of a shipment's address block.
  std::string LocationId;  // LID
  bool Residential = false;

  bool NotifyEnabled = false;
  std::string NotifyFailAddress;
  std::string NoticeAddress;
  std::string NoticeText;

  bool ExchangeCollectPermission = false;  // exch_coll of the shipper record
  TExchangeCollectOption ExchangeCollect;

  bool Commissioned = false;  // COMMD
  int Sequence = -1;          // SEQNO
  int TrackingNumber = -1;    // TRACK_NUM
  int Page = -1;              // PAGE
  int Book1 = -1;             // BOOK1
  int Book2 = -1;             // BOOK2

  TCSEConsignee Cse;
  TCODAddressInfo Cod;
  TCODAddressInfo UsCod;

  // Service permissions.
  bool UseCse = false;
  bool UseCc = false;
  bool UseUsDirect = false;
  int CseGroupBy = 0;
  std::string CseBroker;
  bool IdgIata = false;
  bool DdgIata = false;
  bool Tdg = false;
  bool CbTdg = false;
  bool Nacb = false;
  bool Isc = false;
  std::string IscTypes;
  bool EInvoice = false;
  bool DryIce = false;
  bool ProactiveResponse = false;

  // The second consignee set of a shipper record that is not the main one: the eight CSE_...
  // fields and USCOD_CONT, USCOD_PHON, USCOD_CITY, USCOD_POST, USCOD_NAME again.
  TCSEConsignee SecondCse;
  std::string SecondUsCodContact;
  std::string SecondUsCodPhone;
  std::string SecondUsCodCity;
  std::string SecondUsCodPostal;
  std::string SecondUsCodName;

 private:
  void EnsureLookup();
  const TNotifyEntry* Entry(int n) const;
  TNotifyEntry* Entry(int n);

  bool noLookup_ = false;
  std::string ratingDir_;
  std::array<std::string, kAddressTextCount> address_;
  std::array<TNotifyEntry, kNotifyCount> notify_;

  // The look-up and the postal code it was made for.
  bool lookedUp_ = false;
  std::string lookedUpCode_;
  int originD_ = -1;
  int originG_ = -1;
  int zoneTable_ = kNoZoneTable;
  int slic_ = kNoSlic;
  int rangeLower_ = kDefaultRangeLower;
  int rangeUpper_ = kDefaultRangeUpper;
};

// Whether a shipper may send exchange-collect shipments: false when the setting
// "ExchangeCollect" is off; true when "MultiShipper" is off; otherwise the optional exch_coll of
// the shipper's record in the SHIPPER table of ShipperDir (tag "SHIPPER_ID"), false when the id
// has no record (the record's trimmed id must equal the trimmed id asked for) or the field is
// missing. Uses the global SystemSettings; false without one.
bool ExchangeCollectAllowed(std::string_view shipperId);
bool ExchangeCollectAllowed(TSystemSettings& settings, std::string_view shipperId);

}  // namespace kv::station
