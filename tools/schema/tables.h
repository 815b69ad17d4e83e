// The registry's tables, defined in tables_station.cpp (data and program directories) and
// tables_rating.cpp (rating directory).
#pragma once

#include "tools/schema/schema.h"

namespace kv::schema::tables {

// Data directory.
extern const TableSchema kShipper;
extern const TableSchema kShipment;
extern const TableSchema kPackage;
extern const TableSchema kDanger;
extern const TableSchema kInvoice;
extern const TableSchema kBox;
extern const TableSchema kShipNo;
extern const TableSchema kPldSetup;
extern const TableSchema kPldStat;
extern const TableSchema kConsol;
extern const TableSchema kTruck;
extern const TableSchema kTrkNDay;
extern const TableSchema kFsi;
extern const TableSchema kGccIor;
extern const TableSchema kIscTypes;
extern const TableSchema kMInvoice;

// Program directory.
extern const TableSchema kLanguage;
extern const TableSchema kTrackReq;
extern const TableSchema kTrackHdr;
extern const TableSchema kTrackDet;
extern const TableSchema kPickup;

// Rating directory.
extern const TableSchema kZoneTab;
extern const TableSchema kPostal;
extern const TableSchema kZnCan;
extern const TableSchema kUsTab;
extern const TableSchema kUsZone;
extern const TableSchema kUsZip;
extern const TableSchema kMxInt;
extern const TableSchema kSvfInt;
extern const TableSchema kZoneRs;
extern const TableSchema kZnInt;
extern const TableSchema kCountry;
extern const TableSchema kServices;
extern const TableSchema kPRates;
extern const TableSchema kNRates;
extern const TableSchema kRsRates;
extern const TableSchema kMRates;
extern const TableSchema kUsPRates;
extern const TableSchema kAddChrg;
extern const TableSchema kAddChrgN;
extern const TableSchema kAddChrgM;
extern const TableSchema kDvNRates;
extern const TableSchema kDvPRates;
extern const TableSchema kFuelSurcharge;
extern const TableSchema kOsNRates;
extern const TableSchema kOsPRates;
extern const TableSchema kUsOsNRates;
extern const TableSchema kUsOsPRates;
extern const TableSchema kRcZones;  // Ratecalc, the US rating library
extern const TableSchema kRcZip;
extern const TableSchema kRcDim;
extern const TableSchema kDimFact;
extern const TableSchema kHoliday;
extern const TableSchema kPorts;
extern const TableSchema kCustomsConfederations;
extern const TableSchema kUOfM;
extern const TableSchema kUrcInt;

}  // namespace kv::schema::tables
