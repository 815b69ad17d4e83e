// TPrintDispatch: the one way to the station's printing libraries.
//
// Construction loads "VELMORA.DLL" (report), "TESSICK.DLL" (label), "BRADDON.DLL" (COD) and
// "ORRISK.DLL" (consolidation) in this order through platform::DynamicLibrary; a library that
// does not load leaves one line in Messages(): "Cannot Find <file>" when there is no such file,
// "Unknown Error <code> Loading <file>" otherwise. Only when all four loaded are the printer
// indexes of ReportPrinter, PickupSummaryPrinter and EodPrinter resolved (PrinterIndex) and the
// entries bound by ordinal (station/print_entries.h); otherwise every print operation does
// nothing and says so by its result. The label entries are bound only when the pickup-summary
// printer index is not -2. Freeing releases the libraries that loaded.
//
// The print operations call their entries as the station's settings say (copies, print types,
// the mixed flag). Each returns true when every document it sent was printed, or when it had
// nothing to print (no library, or the document's printer index is -2); false when an entry
// was missing or reported a failure, with Errors() naming the document and the library's reason.
// Tables, settings and printers are left unchanged.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "station/print_entries.h"

namespace kv::station {

class TSystemSettings;

struct TPrintDispatchOptions {
  // Where the libraries are looked for first. Empty: the program's directory.
  std::filesystem::path libraryDir;
  // The platform's printer list. Unset: platform::printerNames with the PDF destination of the
  // settings. Tests put a stand-in list here.
  std::function<std::vector<std::string>()> printers;
};

class TPrintDispatch {
 public:
  TPrintDispatch(TSystemSettings& settings, int engine, const TPrintDispatchOptions& options = {});
  ~TPrintDispatch();
  TPrintDispatch(const TPrintDispatch&) = delete;
  TPrintDispatch& operator=(const TPrintDispatch&) = delete;

  // The printer index of a printer name against the printer list read at construction.
  int PrinterIndex(const std::string& name) const;

  // The day manifest and the pickup summary of one manifest.
  bool PrintManifest(const std::string& shipments, const std::string& packages,
                     const std::string& dangerousGoods, const std::string& invoices,
                     const std::string& manifest, bool mixed);
  bool PrintMasterInvoices(const std::string& shipments, const std::string& masterInvoices);
  bool PrintDayShipments(const std::string& shipments, const std::string& packages);
  bool PrintProofOfDelivery(const std::string& programDir, const std::string& trackingNumber,
                            int shipmentId, const std::string& archiveShipments);

  // Load failures, one line each.
  const std::vector<std::string>& Messages() const { return messages_; }
  // Documents that did not print, one line each ("<document>: <reason>").
  const std::vector<std::string>& Errors() const { return errors_; }
  bool Loaded() const { return loaded_; }
  const std::vector<std::string>& Printers() const { return printers_; }
  int EodPrinter() const { return eodPrinter_; }
  int ReportPrinter() const { return reportPrinter_; }
  int PickupSummaryPrinter() const { return pickupSummaryPrinter_; }

 private:
  platform::DynamicLibrary LoadPrintLibrary(const char* file);
  void Bind();
  bool Failed(const std::string& document, const platform::DynamicLibrary& library);
  bool Done(int rc, const std::string& document, const platform::DynamicLibrary& library);

  TSystemSettings& settings_;
  const int engine_;
  const std::filesystem::path libraryDir_;
  std::vector<std::string> messages_;
  std::vector<std::string> errors_;
  std::vector<std::string> printers_;
  platform::DynamicLibrary report_;
  platform::DynamicLibrary label_;
  platform::DynamicLibrary cod_;
  platform::DynamicLibrary consolidation_;
  bool loaded_ = false;
  int eodPrinter_ = kNoPrinter;
  int reportPrinter_ = kNoPrinter;
  int pickupSummaryPrinter_ = kNoPrinter;
  TManifestEntry* manifest_ = nullptr;
  TProofOfDeliveryEntry* proofOfDelivery_ = nullptr;
  TMasterInvoicesEntry* masterInvoices_ = nullptr;
  TDayShipmentsEntry* dayShipments_ = nullptr;
  TPickupSummaryEntry* summaryFirst_ = nullptr;
  TPickupSummaryEntry* summarySecond_ = nullptr;
  TPickupSummaryEntry* summaryCopies_ = nullptr;
};

}  // namespace kv::station
