// The label library ("TESSICK.DLL"): the pickup summary's three documents, in the two print
// types: 4, 5, 16 (PSBPrintType 2) and 9, 10, 17 (any other). The first document lists the
// outbound shipments, the second every shipment (the shipper's copy), the copies document every
// shipment (the driver's copy). The last argument (PSBPrintType 3) lays them out on 4 x 6 inch
// label stock. Entries as in station/print_entries.h.
#include "platform/dynlib.h"
#include "printlibs/common/day_documents.h"
#include "printlibs/common/print_output.h"
#include "station/print_entries.h"

using namespace kv::printlibs;

namespace {

int Summary(int kind, const char* ini, const char* shipments, bool metric, int printer,
            const char* manifest, bool labelStock) {
  return RunEntry([&](std::string& error) {
    const TStationSetup setup = ReadStationSetup(ini);
    TDocument doc;
    std::string date;
    if (!BuildPickupSummary(setup, shipments, manifest, metric, kind, doc, date, error)) {
      return false;
    }
    static const char* const kStems[] = {"PickupSummaryOutbound_", "PickupSummary_",
                                         "PickupSummaryDriver_"};
    return PrintDocument(doc, setup, printer, kStems[kind] + std::string(manifest) + "_" + date,
                         labelStock, error);
  });
}

}  // namespace

#define KV_SUMMARY_ENTRY(n, kind)                                                       \
  KV_EXPORT int KV_ORDINAL(n)(int, const char* ini, const char* shipments, const char*, \
                              const char*, const char*, bool metric, int printer,       \
                              const char* manifest, bool printType3) {                  \
    return Summary(kind, ini, shipments, metric, printer, manifest, printType3);        \
  }

extern "C" {

KV_SUMMARY_ENTRY(4, 0)
KV_SUMMARY_ENTRY(5, 1)
KV_SUMMARY_ENTRY(16, 2)
KV_SUMMARY_ENTRY(9, 0)
KV_SUMMARY_ENTRY(10, 1)
KV_SUMMARY_ENTRY(17, 2)

KV_EXPORT const char* kv_print_error() {
  return LastError();
}

}  // extern "C"
