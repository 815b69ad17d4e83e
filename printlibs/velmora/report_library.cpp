// The report library ("VELMORA.DLL"): the day manifest (1), the proof of delivery (6), the
// master invoices (11) and the day shipments report (12). Entries as in station/print_entries.h.
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "printlibs/common/day_documents.h"
#include "printlibs/common/print_output.h"
#include "station/print_entries.h"

using namespace kv::printlibs;

namespace {

bool Send(const TDocument& doc, const TStationSetup& setup, int printer, const std::string& stem,
          std::string& error) {
  return PrintDocument(doc, setup, printer, stem, false, error);
}

}  // namespace

extern "C" {

KV_EXPORT int KV_ORDINAL(1)(int /*engine*/, const char* ini, const char* shipments,
                            const char* /*packages*/, const char* /*dangerousGoods*/,
                            const char* /*invoices*/, bool metric, int copyKind,
                            const char* manifest, int printer) {
  return RunEntry([&](std::string& error) {
    const TStationSetup setup = ReadStationSetup(ini);
    TDocument doc;
    std::string date;
    if (!BuildDayManifest(setup, shipments, manifest, metric, copyKind, doc, date, error)) {
      return false;
    }
    const char* kind = copyKind == kv::station::kCarrierCopy ? "Carrier" : "Shipper";
    return Send(doc, setup, printer,
                std::string("DayManifest_") + manifest + "_" + date + "_" + kind, error);
  });
}

KV_EXPORT int KV_ORDINAL(6)(int /*engine*/, const char* programDir, const char* trackingNumber,
                            int printer, const char* archive, int shipmentId) {
  return RunEntry([&](std::string& error) {
    const TStationSetup setup =
        ReadStationSetup(kv::platform::joinPath(programDir, "KORVALIN.INI"));
    TDocument doc;
    if (!BuildProofOfDelivery(setup, programDir, trackingNumber, archive, shipmentId, doc, error)) {
      return false;
    }
    return Send(doc, setup, printer, std::string("ProofOfDelivery_") + trackingNumber, error);
  });
}

KV_EXPORT int KV_ORDINAL(11)(const char* ini, int /*engine*/, const char* shipments,
                             const char* masterInvoices, const char* /*empty*/, int printer,
                             int consolidationType) {
  return RunEntry([&](std::string& error) {
    const TStationSetup setup = ReadStationSetup(ini);
    TDocument doc;
    std::string date;
    long lines = 0;
    if (!BuildMasterInvoices(setup, shipments, masterInvoices, consolidationType, doc, lines, date,
                             error)) {
      return false;
    }
    // No master-invoice line: there is no master invoice to print.
    return lines == 0 || Send(doc, setup, printer, "MasterInvoices_" + date, error);
  });
}

KV_EXPORT int KV_ORDINAL(12)(int /*engine*/, const char* ini, const char* shipments,
                             const char* packages, const char* /*empty*/, int printer) {
  return RunEntry([&](std::string& error) {
    const TStationSetup setup = ReadStationSetup(ini);
    TDocument doc;
    std::string date;
    if (!BuildDayShipments(setup, shipments, packages, doc, date, error)) return false;
    return Send(doc, setup, printer, "DayShipments_" + date, error);
  });
}

KV_EXPORT const char* kv_print_error() {
  return LastError();
}

}  // extern "C"
