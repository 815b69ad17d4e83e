// Ratecalc, the station's US rating library (libratecalc.so, loaded as "RATECALC.DLL"): its
// entry points and the tables it reads from the rating directory.
//
// Entries (extern "C", see shipment/ratecalc.h for the callers' side):
//   SetRatingDir(dir)                         where the tables below are; called once at load
//   NewSource(context, postal)                the origin: the first three digits of its ZIP
//   NewShipment(context, postal, city, province, country, countryName)
//                                             the destination; forgets the zones of the last one
//   ClearPackages(context), SetShipENVDetails(...), SetShipPkgDetails(...), AddPackage(...)
//                                             kept for the shipment; the zones do not use them
//   Calculate(context, rateTable)             looks the zones of origin and destination up
//   GetShipmentZone(context, &zone, service)  1 with the zone of service 0..6 after a Calculate
//                                             that found a row whose zone is 0 or more, else 0
//   CheckUSAdditionals(zip, &early, &saturday) the flags of the ZIP code's row, else 0 and 0
//   CheckForAddHand(length, width, height)    1 when the longest side is above 60 inches or the
//                                             second-longest above 30
//   CalcUSDimWeight(volume)                   volume / DIVISOR, 0 without a positive divisor
// Every entry returns 0 (or false) rather than fail: a missing table or row is no answer.
//
// Tables (rating directory):
//   RCZONES  tag "KEY" = ORIGIN + DEST: ORIGIN C(3) and DEST C(3), the first three digits of
//            the origin and destination ZIP codes; ZONE0 .. ZONE6 N(3), negative when the
//            service is not offered
//   RCZIP    tag "ZIP" = ZIP: ZIP C(5), EAM L (early-morning delivery), SATURDAY L
//   RCDIM    first record: DIVISOR N(8,2), the US dimensional divisor (cubic inches per pound)
#pragma once

namespace kv::ratecalc {

inline constexpr const char* kZoneTable = "RCZONES";
inline constexpr const char* kZoneTag = "KEY";
inline constexpr const char* kZipTable = "RCZIP";
inline constexpr const char* kZipTag = "ZIP";
inline constexpr const char* kDimTable = "RCDIM";

}  // namespace kv::ratecalc
