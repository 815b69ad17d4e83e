#include "station/print_dispatch.h"

#include <cstdio>

#include "platform/paths.h"
#include "platform/printers.h"
#include "station/system_settings.h"

namespace kv::station {

namespace {

constexpr const char* kWindowsDefault = "Windows Default";
constexpr const char* kDirectThermal = "Direct To Eltron";

std::string formatMessage(const char* format, const char* file, int code = 0) {
  char text[512];
  if (code != 0) {
    std::snprintf(text, sizeof text, format, code, file);
  } else {
    std::snprintf(text, sizeof text, format, file);
  }
  return text;
}

}  // namespace

TPrintDispatch::TPrintDispatch(TSystemSettings& settings, int engine,
                               const TPrintDispatchOptions& options)
    : settings_(settings), engine_(engine), libraryDir_(options.libraryDir) {
  report_ = LoadPrintLibrary(kReportLibrary);
  label_ = LoadPrintLibrary(kLabelLibrary);
  cod_ = LoadPrintLibrary(kCodLibrary);
  consolidation_ = LoadPrintLibrary(kConsolidationLibrary);
  loaded_ = report_.loaded() && label_.loaded() && cod_.loaded() && consolidation_.loaded();
  if (!loaded_) return;
  if (options.printers) {
    printers_ = options.printers();
  } else {
    const std::string pdf =
        settings_.StationIni().ReadString(kPrinterSetupSection, kPdfPrinterKey, "");
    printers_ = platform::printerNames(pdf);
  }
  reportPrinter_ = PrinterIndex(settings_.ReportPrinter().Value());
  pickupSummaryPrinter_ = PrinterIndex(settings_.PickupSummaryPrinter().Value());
  eodPrinter_ = PrinterIndex(settings_.EodPrinter().Value());
  Bind();
}

TPrintDispatch::~TPrintDispatch() = default;

platform::DynamicLibrary TPrintDispatch::LoadPrintLibrary(const char* file) {
  platform::DynamicLibrary library(file, libraryDir_);
  if (library.loaded()) return library;
  if (library.notFound()) {
    messages_.push_back(formatMessage("Cannot Find %s", file));
  } else {
    messages_.push_back(formatMessage("Unknown Error %d Loading %s", file, library.errorCode()));
  }
  return library;
}

int TPrintDispatch::PrinterIndex(const std::string& name) const {
  if (name == kWindowsDefault && !printers_.empty()) return kDefaultPrinter;
  if (name == kDirectThermal) return kThermalPrinter;
  for (size_t i = 0; i < printers_.size(); ++i) {
    if (printers_[i] == name) return static_cast<int>(i);
  }
  return kNoPrinter;
}

void TPrintDispatch::Bind() {
  manifest_ = report_.entry<TManifestEntry>(kOrdinalManifest);
  proofOfDelivery_ = report_.entry<TProofOfDeliveryEntry>(kOrdinalProofOfDelivery);
  masterInvoices_ = report_.entry<TMasterInvoicesEntry>(kOrdinalMasterInvoices);
  dayShipments_ = report_.entry<TDayShipmentsEntry>(kOrdinalDayShipments);
  if (pickupSummaryPrinter_ == kNoPrinter) return;
  const int type2 = settings_.PSBPrintType().Value() == 2 ? 1 : 0;
  summaryFirst_ = label_.entry<TPickupSummaryEntry>(kOrdinalSummaryFirst[type2]);
  summarySecond_ = label_.entry<TPickupSummaryEntry>(kOrdinalSummarySecond[type2]);
  summaryCopies_ = label_.entry<TPickupSummaryEntry>(kOrdinalSummaryCopies[type2]);
}

bool TPrintDispatch::Failed(const std::string& document, const platform::DynamicLibrary& library) {
  errors_.push_back(document + ": " + library.path().filename().string() + " has no entry for it");
  return false;
}

bool TPrintDispatch::Done(int rc, const std::string& document,
                          const platform::DynamicLibrary& library) {
  if (rc == 0) return true;
  std::string why = "the printing library reports error " + std::to_string(rc);
  if (auto* error = library.entry<TPrintErrorEntry>("kv_print_error")) {
    const char* text = error();
    if (text != nullptr && *text != '\0') why = text;
  }
  errors_.push_back(document + ": " + why);
  return false;
}

bool TPrintDispatch::PrintManifest(const std::string& shipments, const std::string& packages,
                                   const std::string& dangerousGoods, const std::string& invoices,
                                   const std::string& manifest, bool mixed) {
  if (!loaded_) return true;
  const std::string ini = platform::joinPath(settings_.ProgramDir(), "KORVALIN.INI");
  const bool metric = settings_.Units() == 1;
  bool ok = true;
  if (pickupSummaryPrinter_ != kNoPrinter) {
    const std::string countries = platform::joinPath(settings_.RatingDir(), "COUNTRY");
    const bool type3 = settings_.PSBPrintType().Value() == 3;
    auto summary = [&](TPickupSummaryEntry* entry, const char* document) {
      if (entry == nullptr) return Failed(document, label_);
      return Done(entry(engine_, ini.c_str(), shipments.c_str(), packages.c_str(), invoices.c_str(),
                        countries.c_str(), metric, pickupSummaryPrinter_, manifest.c_str(), type3),
                  document, label_);
    };
    if (mixed) ok = summary(summaryFirst_, "pickup summary") && ok;
    ok = summary(summarySecond_, "pickup summary (returns and other carriers)") && ok;
    for (int i = 0; i < settings_.COSSummaryCopies().Value(); ++i) {
      ok = summary(summaryCopies_, "pickup summary copy") && ok;
    }
  }
  if (eodPrinter_ == kNoPrinter) return ok;
  const int copies = settings_.DailyManifestCopies().Value();
  auto print = [&](int copyKind) {
    const std::string document = "day manifest " + manifest;
    if (manifest_ == nullptr) return Failed(document, report_);
    return Done(
        manifest_(engine_, ini.c_str(), shipments.c_str(), packages.c_str(), dangerousGoods.c_str(),
                  invoices.c_str(), metric, copyKind, manifest.c_str(), eodPrinter_),
        document, report_);
  };
  if (settings_.PrintZALManifest().Value()) ok = print(kCarrierCopy) && ok;
  for (int i = 0; i < (copies == 0 ? 1 : copies); ++i) ok = print(kShipperCopy) && ok;
  return ok;
}

bool TPrintDispatch::PrintMasterInvoices(const std::string& shipments,
                                         const std::string& masterInvoices) {
  if (!loaded_ || reportPrinter_ == kNoPrinter) return true;
  if (masterInvoices_ == nullptr) return Failed("master invoices", report_);
  const std::string ini = platform::joinPath(settings_.ProgramDir(), "KORVALIN.INI");
  return Done(masterInvoices_(ini.c_str(), engine_, shipments.c_str(), masterInvoices.c_str(), "",
                              reportPrinter_, settings_.ConsolidatonType().Value()),
              "master invoices", report_);
}

bool TPrintDispatch::PrintDayShipments(const std::string& shipments, const std::string& packages) {
  if (!loaded_ || reportPrinter_ == kNoPrinter) return true;
  if (dayShipments_ == nullptr) return Failed("day shipments report", report_);
  const std::string ini = platform::joinPath(settings_.ProgramDir(), "KORVALIN.INI");
  return Done(
      dayShipments_(engine_, ini.c_str(), shipments.c_str(), packages.c_str(), "", reportPrinter_),
      "day shipments report", report_);
}

bool TPrintDispatch::PrintProofOfDelivery(const std::string& programDir,
                                          const std::string& trackingNumber, int shipmentId,
                                          const std::string& archiveShipments) {
  if (!loaded_ || reportPrinter_ == kNoPrinter) return true;
  const std::string document = "proof of delivery " + trackingNumber;
  if (proofOfDelivery_ == nullptr) return Failed(document, report_);
  return Done(proofOfDelivery_(engine_, programDir.c_str(), trackingNumber.c_str(), reportPrinter_,
                               archiveShipments.c_str(), shipmentId),
              document, report_);
}

}  // namespace kv::station
