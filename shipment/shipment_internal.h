// What the shipment's source files share.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "shipment/shipment.h"
#include "xbase/tabutil.h"

namespace kv::shipment::detail {

// TOSRate::LoadCanadianRates from the tables of one rating operation.
bool LoadCanadianRates(TOSRate& rates, station::TSystemSettings& settings,
                       const TRatingTables& tables, std::string* error);

// The table path: the directory with one trailing backslash, then the base name.
inline std::string TablePath(std::string_view dir, std::string_view name) {
  return xbase::SafeDir(dir) + std::string(name);
}

// A service-level code as the shipment holds it: "0" in front, the right two characters kept.
inline std::string PadServiceLevel(std::string_view text) {
  std::string s = "00";
  s += text;
  return s.substr(s.size() - 2);
}

// REFERENCE0..REFERENCE4: the stored references.
inline constexpr int kStoredReferences = 5;
inline constexpr const char* kReferenceFields[kStoredReferences] = {
    "REFERENCE0", "REFERENCE1", "REFERENCE2", "REFERENCE3", "REFERENCE4"};

// The fifteen charge and tax fields, in the order they are read and written.
inline constexpr std::pair<const char*, float TShipmentData::*> kCharges[] = {
    {"CHARGE", &TShipmentData::CHARGE},
    {"GST", &TShipmentData::GST},
    {"PST", &TShipmentData::PST},
    {"QST", &TShipmentData::QST},
    {"HST", &TShipmentData::HST},
    {"PUB_CHARGE", &TShipmentData::PUB_CHARGE},
    {"PUB_GST", &TShipmentData::PUB_GST},
    {"PUB_PST", &TShipmentData::PUB_PST},
    {"PUB_QST", &TShipmentData::PUB_QST},
    {"PUB_HST", &TShipmentData::PUB_HST},
    {"MU_CHARGE", &TShipmentData::MU_CHARGE},
    {"MU_GST", &TShipmentData::MU_GST},
    {"MU_PST", &TShipmentData::MU_PST},
    {"MU_QST", &TShipmentData::MU_QST},
    {"MU_HST", &TShipmentData::MU_HST},
};

}  // namespace kv::shipment::detail
