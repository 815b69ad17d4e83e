// The station's documents, laid out from the day tables, the archive and the tracking tables.
//
// Each builder reads its tables by path (its own engine context; the tables are opened and
// closed inside the call and left unchanged) and fills a TDocument; false with `error` set when
// a table cannot be opened. Void and deleted shipments are left out everywhere. Texts are in
// the station's language (TStationSetup::french); weights carry their unit (LB or KG).
#pragma once

#include <string>

#include "printlibs/common/page_layout.h"
#include "printlibs/common/print_output.h"

namespace kv::printlibs {

// The day manifest of one manifest: shipper and account, manifest number, close date, every
// shipment (tracking number, consignee, city, country, service, pieces, weight, declared value,
// charges) grouped by service with its subtotal, and the manifest's total. Copy kind 0 is
// marked as the carrier's copy, 1 as the shipper's. `closeDate` receives "yyyymmdd".
bool BuildDayManifest(const TStationSetup& setup, const std::string& shipments,
                      const std::string& manifest, bool metric, int copyKind, TDocument& doc,
                      std::string& closeDate, std::string& error);

// The pickup summary of one manifest: shipments, pieces and weight by service and in total,
// and the driver's signature block. kind 0: the outbound shipments (no returns, no other
// carrier); 1: every shipment, the shipper's copy; 2: every shipment, the driver's copy.
bool BuildPickupSummary(const TStationSetup& setup, const std::string& shipments,
                        const std::string& manifest, bool metric, int kind, TDocument& doc,
                        std::string& closeDate, std::string& error);

// Every shipment of the day by manifest, with the package count from the package table.
bool BuildDayShipments(const TStationSetup& setup, const std::string& shipments,
                       const std::string& packages, TDocument& doc, std::string& closeDate,
                       std::string& error);

// The master invoices: the master-invoice lines by lead tracking number, with the lead
// shipment's consignee. `lines` receives the number of invoice lines (0: nothing to print).
bool BuildMasterInvoices(const TStationSetup& setup, const std::string& shipments,
                         const std::string& masterInvoices, int consolidationType, TDocument& doc,
                         long& lines, std::string& closeDate, std::string& error);

// The proof of delivery of one shipment: the archived shipment, the delivery from TRACKHDR and
// the scans from TRACKDET of the program directory.
bool BuildProofOfDelivery(const TStationSetup& setup, const std::string& programDir,
                          const std::string& trackingNumber, const std::string& archive,
                          int shipmentId, TDocument& doc, std::string& error);

}  // namespace kv::printlibs
