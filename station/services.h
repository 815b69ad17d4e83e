// TServices: for one shipment, the zone in which each of the seven service levels reaches the
// destination (or that it does not reach it), and the service row of the service table that
// describes each level for a kind of shipment and a combination of options.
//
// Service levels, indexes 0 to 6 (7 stands for a service-level code the service table does not
// hold). The zone columns that feed them and the product codes of the international tables:
//
//   level  ZN_CAN     USZONE     SVF_INT / zone_rs
//   0      ZNEAM      EAM_ZONE   "EXW"   early-morning express
//   1      ZNXPRS     XPRS_ZONE  "XPR"
//   2      ZNXPRSVR   XPS_ZONE   "WXS"
//   3      ZNEXP      EXPD_ZONE  "XPD"
//   4      -          SELE_ZONE  -
//   5      ZNSTD      STD_ZONE   -
//   6      ZNECO      STD_ZONE   -
//
// Reference tables, in the rating directory, each opened and closed by the operation that
// needs it (the table engine keeps closed tables warm, so that is cheap):
//
//   ZN_CAN   tag "KEY": "96", the zone table as STR(TABLE_NO,2) and a forward sortation area;
//            TABLE_NO, ZNEAM, ZNXPRS, ZNXPRSVR, ZNEXP, ZNSTD, ZNECO
//   POSTAL   tag "POSTAL_TO" (see postal_range.h); POSTAL_COD, POSTAL_TO, SLIC, SAT_DEL,
//            DOM_EXR_EA
//   USTAB    tag "POSTAL" (first three characters of a Canadian origin); TABLE
//   USZONE   tag "KEY": the US zone table in two digits and the first three digits of the ZIP
//            code in three; EAM_ZONE, XPRS_ZONE, XPS_ZONE, EXPD_ZONE, SELE_ZONE, STD_ZONE
//   USZIP    tag "ZIP_CODE" (five digits); EAM, XPR, SATURDAY_D (logicals)
//   MX_INT   tag "C_CODE"; c_code, city, prov_state, post_from, post_to, XPRS_ZONE, EXPD_ZONE
//   SVF_INT  tag "LOOKUP": country code followed by product code; PROV_STATE, CITY, POST_FROM,
//            POST_TO, ZONE, eam_charge
//   zone_rs  tag "post_to"; POST_FROM, POST_TO, svc_typ_cd, zone
//   COUNTRY  tag "CODE" (geography.h)
//   SERVICES tag "SERVICES": the type letter and the level as STR(level,2) ("D 1"); tag "CODES":
//            TRACK_CODE. SERVICE, TRACK_CODE, PLD_CODE, PDF_CODE, ICON_1..3, maxi_track, XCOD,
//            COD, DEL_CONF, SAT_DEL, exch_coll and PRO_RESP (optional), VERB_CONF, US_DIRECT,
//            RS_PRL, RS_ERL, RS_PM, RS_RS1, RS_OCT, dest, OPTION
//
// Destination values (postal codes, cities, provinces, countries) are compared with the
// fields or used as seek keys; they never become part of an expression text.
//
// Failures: a missing row is never an error (a zone without a row stays -1, or 0 where the
// search says so; a level without a service row has empty texts). A reference table that
// cannot be opened counts as a table without rows; the operation then returns false and
// ErrorText says which table it was. Nothing here throws.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::station {

class TSystemSettings;

// What a TServices needs from the station: where the reference tables are, three settings, and
// the station shipper's postal code and look-up values.
struct TServicesConfig {
  std::string RatingDir;
  bool USSaver = false;       // [Rating Options] "USSaver"
  bool IntlSaver = false;     // [Rating Options] "IntlSaver"
  bool UseTaglessCOD = true;  // [COD Options] "Use Tagless COD"
  std::string StationPostalCode;
  int StationZoneTable = 0;
  int StationRangeLower = 0;     // service-centre numbers within which the early-morning
  int StationRangeUpper = 9998;  // level is offered

  // RatingDir and the three settings from a settings object; the station shipper's values
  // from its MainShipper when it has one (the defaults above otherwise).
  static TServicesConfig FromSettings(TSystemSettings& settings);
};

// Return kinds: 0 not a return; 1 to 3 label returns (released by date), 4 and 5 picked up.
// From a shipment's RS code: 4 -> 1, 6 -> 2, 2 -> 3, 3 -> 4, 5 -> 5, any other -> 0.
int ReturnKindFromRs(int rsCode);
// The service-table flag a row must carry for a return kind: RS_PRL, RS_ERL, RS_PM, RS_RS1,
// RS_OCT for kinds 1 to 5; "" for kind 0 and anything else.
std::string_view ReturnFlagField(int returnKind);

// Service types, the one-letter prefix of the service table's keys.
enum ServiceTypeCode : int {
  kServiceDomestic = 0,       // "D"
  kServiceTransborder = 1,    // "T", Canada to the United States
  kServiceInternational = 2,  // "I"
  kServiceFromUs = 3,         // "N", shipments from the United States
  kServiceReturnBorder = 4,   // "R", returns across a border
  kServiceReturnUs = 5,       // "U", returns within the United States
};
// "D", "T", "I", "N", "R", "U" for 0 to 5; "" otherwise.
std::string_view ServiceTypeLetter(int serviceType);

class TServices {
 public:
  static constexpr int kLevels = 7;
  static constexpr int kNoLevel = 7;  // a service-level code without a row

  // The settings object of the program (SystemSettings) when there is one.
  TServices();
  explicit TServices(TServicesConfig config);

  const TServicesConfig& Config() const { return config_; }
  // Why the last operation returned false; "" after one that succeeded.
  const std::string& ErrorText() const { return error_; }

  // Available empty; every zone -1; every text empty, Matched false and MaxiTrack 0;
  // SaturdayAvailable true.
  void Reset();

  // Accessors by level; a level outside 0..6 reads as -1, "", false or 0 and is not written.
  int Zone(int level) const;
  void SetZone(int level, int zone);
  std::string TrackCode(int level) const;
  std::string PldCode(int level) const;
  std::string PdfCode(int level) const;
  std::string ServiceName(int level) const;
  std::string Icons(int level) const;
  bool IsMatched(int level) const;
  int MaxiTrack(int level) const;
  double EamCharge() const { return eamChargeAmount_; }
  bool SaturdayAvailable() const { return saturdayAvailable_; }
  void SetSaturdayAvailable(bool value) { saturdayAvailable_ = value; }
  // Bit i set for each level i whose zone is 0 or more (as of the last UpdateAvailable).
  uint8_t Available() const { return available_; }
  bool IsAvailable(int level) const;
  // Recomputes Available from the zones (the last step of every zone search).
  void UpdateAvailable();

  // ---- Zone searches. Each sets all seven zones to -1 first and fills Available last; each
  // returns false when a reference table it needed could not be opened. The several-packages
  // flag, and the province and city of the last three, do not affect the searches.

  // A shipment from the station: Canada by the station shipper's zone table and service-centre
  // range, the United States by its postal code, other countries by the international tables.
  bool FindZones(std::string_view country, std::string_view postalCode, int packageType,
                 std::string_view province, std::string_view city, bool severalPackages = false);
  // To a US ZIP code from a Canadian origin postal code.
  bool FindUsZones(std::string_view zipCode, std::string_view originPostalCode, int packageType,
                   bool severalPackages = false, std::string_view province = {},
                   std::string_view city = {});
  // A return from another country into Canada, with the return zone table zone_rs.
  bool FindReturnZonesToCanada(std::string_view originCountry,
                               std::string_view destinationPostalCode, int packageType,
                               bool severalPackages = false, std::string_view province = {},
                               std::string_view city = {});
  // A return within Canada, by the origin's zone table and service-centre range.
  bool FindCanadianReturnZones(int originZoneTable, int packageType,
                               std::string_view destinationPostalCode, int rangeLower,
                               int rangeUpper, bool severalPackages = false,
                               std::string_view province = {}, std::string_view city = {});

  // ---- Services.

  // Fills the texts, Matched and MaxiTrack of every level from the service table: for each
  // level the first row offering exactly the requested options, otherwise the last plain row
  // (a row without options). The US-direct and verbal-confirmation flags do not affect the
  // lookup. False when the service table could not be opened (every level then stays empty).
  bool FindServices(int serviceType, bool saturday, bool proactiveResponse, bool exchangeCollect,
                    int returnKind, bool expressCod, bool cod, int deliveryConfirmation,
                    bool usDirect = false, bool verbalConfirmation = false);

  // 4 for a return between two countries; 5 for a return within the United States with
  // carrier 0; otherwise 3 from the United States, 0 within one country, 1 from Canada to the
  // United States and 2 for anything else. Countries are compared trimmed.
  static int ServiceType(int returnKind, std::string_view originCountry, int carrier,
                         std::string_view destinationCountry);

  // The service level (0 to 6) that a service-level code stands for, from the OPTION column of
  // its SERVICES row ("dest" "N" rows for carrier one, the others otherwise); with carrier one
  // false the code "13" is read as "04". 7 for an empty code, a code without a row, an OPTION
  // outside 0 to 6 and a missing service table.
  int ServiceOption(bool carrierOne, std::string_view serviceCode);

  // The three-digit zone code of a service-level code, a zone and a destination country:
  // the zone plus 100 to 900 by level and destination; "000" for a code without a level.
  std::string ZoneCode(std::string_view serviceCode, int zone, std::string_view destinationCountry);

  // "EXW" 0, "XPR" 1, "WXS" 2, "XPD" 3; -1 for anything else.
  static int ProductLevel(std::string_view productCode);

 private:
  struct Early {
    bool early = false;
    bool saturday = false;
    bool express = false;
  };
  class Operation;

  void ClearZones();
  void ClearLevelService(int level);
  // Opens a reference table of the rating directory with a tag; 0 (and the error noted) when it
  // cannot be opened.
  int OpenTable(std::string_view name, std::string_view tag);
  void CloseTable(int& table);
  void Fail(std::string text);

  void CanadianZones(int zoneTable, std::string_view postalCode, int rangeLower, int rangeUpper);
  void UsZones(std::string_view zipCode, std::string_view originPostalCode);
  void MexicanZones(std::string_view postalCode, std::string_view city, std::string_view province);
  void InternationalZones(std::string_view country, std::string_view postalCode,
                          std::string_view province, std::string_view city);
  Early CanadianOptions(std::string_view postalCode, int rangeLower, int rangeUpper);
  Early UsZipOptions(std::string_view zipCode);
  bool CountryOptions(std::string_view country);

  TServicesConfig config_;
  int engine_ = 0;  // the engine context of the running operation
  int depth_ = 0;
  std::string error_;

  uint8_t available_ = 0;
  std::array<int32_t, kLevels> zones_{};
  std::array<std::string, kLevels> serviceNames_;
  std::array<std::string, kLevels> trackCodes_;
  std::array<std::string, kLevels> pldCodes_;
  std::array<std::string, kLevels> pdfCodes_;
  std::array<std::string, kLevels> icons_;
  std::array<bool, kLevels> matched_{};
  std::array<int32_t, kLevels> maxiTrack_{};
  double eamChargeAmount_ = 0.0;
  bool saturdayAvailable_ = true;
};

}  // namespace kv::station
