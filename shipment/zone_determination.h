// Which zone search a shipment takes, the US zones from Ratecalc, and the shipment described to
// Ratecalc. The methods DetermineZones and PrepareRatecalcShipment of TShipment live in
// zone_determination.cpp; their contracts are in shipment.h.
//
// DetermineZones, by the return kind and the countries of the shipper (Shipper) and consignee
// (ShipTo), trimmed:
//   not a return, CARRIER not 0      RatecalcZones with the consignee's postal code
//   not a return, CARRIER 0          FindZones (country, postal code, PKG_TYPE, province, city)
//   return CA -> CA                  FindCanadianReturnZones with the shipper's zone table and
//                                    service-centre range
//   return CA -> US                  FindUsZones (consignee ZIP, shipper postal code)
//   return other -> CA               FindReturnZonesToCanada (shipper's country)
//   return US -> US                  PrepareRatecalcShipment(1), Calculate "usprates",
//                                    RatecalcZones; with CARRIER 0 the zones of services 4, 5, 6
//                                    move to 3, 4, 5 (service 6 keeps its own)
//   any other return                 FindZones as above
// Only the US -> US return with CARRIER not 0 answers true.
#pragma once

#include <string>
#include <string_view>

#include "shipment/ratecalc.h"

namespace kv::station {
class TServices;
class TShipperInfo;
}  // namespace kv::station

namespace kv::shipment {

// Fills the seven zones from `ratecalc`: each service's GetShipmentZone (not offered: -1);
// SaturdayAvailable and the early-morning service from CheckUSAdditionals of `postalCode`;
// package types 1 to 4 lose services 4, 5 and 6, types 3 and 4 also service 3; then Available.
void RatecalcZones(const TRatecalc& ratecalc, station::TServices& services, int packageType,
                   std::string_view postalCode);
// The same with the program's Ratecalc (ProgramRatecalc, the services' rating directory).
void RatecalcZones(station::TServices& services, int packageType, std::string_view postalCode);

// Resets `block`, then fills it from the FSI table of `dataDir` (tag "SHIPPER_ID") when the
// shipper id is not empty and a record holds exactly that id: shipper id, FSI_ACCTNO, NAME,
// ADDRESS1, ADDRESS2, POSTAL, CITY, CTRY_CODE, PROVINCE (for "CA" the province of the postal
// code instead), PHONE; CLASS into `classValue` when given (the block has no place for it; it
// is 0 when nothing is found). A missing table or id leaves the block empty; false only when the
// table exists and cannot be opened (`error` says why).
bool LoadFsiAccount(std::string_view dataDir, std::string_view shipperId,
                    station::TShipperInfo& block, double* classValue = nullptr,
                    std::string* error = nullptr);

}  // namespace kv::shipment
