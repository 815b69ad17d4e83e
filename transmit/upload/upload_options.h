// The settings an upload run reads, taken once from the program's settings object at the start
// of the run, so that every record of the run sees the same values and no record pays for a
// profile read.
//
// The fixed consignee of combined-clearance shipments (CC): every CC shipment goes to one
// address in the United States, the broker's clearance address, whose values the station keeps
// in KORVALIN.INI:
//
//   [Combined Clearance]
//   Consignee Name=...      name of the consignee address record (35 characters are written)
//   Consignee Address=...   its street line (35)
//   Consignee City=...      its city (30)
//   Consignee State=...     its state (5)
//   Consignee ZIP=...       its ZIP code (9; blanks are removed)
//
// The country written is always "US". A missing key reads as empty and its field is written as
// blanks.
#pragma once

#include <array>
#include <string>

#include "station/services.h"

namespace kv::upload {

inline constexpr const char* kCcConsigneeSection = "Combined Clearance";
inline constexpr const char* kCcConsigneeNameKey = "Consignee Name";
inline constexpr const char* kCcConsigneeAddressKey = "Consignee Address";
inline constexpr const char* kCcConsigneeCityKey = "Consignee City";
inline constexpr const char* kCcConsigneeStateKey = "Consignee State";
inline constexpr const char* kCcConsigneeZipKey = "Consignee ZIP";

struct TFixedConsignee {
  std::string Name;
  std::string Address;
  std::string City;
  std::string State;
  std::string Zip;
};

struct TUploadOptions {
  // Directories (station paths).
  std::string ProgramDir;
  std::string DataDir;
  std::string RatingDir;

  bool Borderway = false;
  bool ZALRetail = false;
  bool HV = false;  // the Mode setting is not 0
  bool Livingston = false;
  bool Quorvane = false;
  bool MultiShipper = false;
  bool ServerBasedRates = false;
  bool UseTaglessCOD = true;
  bool ShowNACB = false;
  bool ValidateResellerReference = false;
  bool AddCustIdtoRef = false;
  bool ShowAdditional = false;
  int CODReferenceMapping = 0;
  std::string ShipRef1TypeCode;
  std::string ShipRef2TypeCode;
  std::string Language = "US";

  // The station's main shipper: its address texts (indexes of TShipperInfo) and account.
  std::array<std::string, 15> MainShipper{};
  std::string MainAccount;

  TFixedConsignee CcConsignee;

  // Where the service look-ups of the *BA and *IA records find their tables.
  station::TServicesConfig Services;

  // "RETAIL 8.0" with ZALRetail, else "ZAL10.0.0".
  std::string SoftwareVersion() const { return ZALRetail ? "RETAIL 8.0" : "ZAL10.0.0"; }

  static TUploadOptions FromSettings(station::TSystemSettings& settings);
};

}  // namespace kv::upload
