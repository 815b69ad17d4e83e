// The contract between the print dispatcher and the station's printing libraries: the library
// file names, the entries by ordinal number with their argument lists, and the PDF destination.
//
// Texts are null-terminated Windows-1252 bytes; table arguments are station paths without
// extension; `engine` is the caller's engine context (a library with its own table engine opens
// the tables by path). Every entry returns 0 when the document went to its printer, any other
// value when it did not; the library's entry "kv_print_error" (by name) then gives the reason.
//
// Printer index: -1 the default printer, -2 none (the document is not printed), -3 the direct
// thermal printer, 0 or more a position in platform::printerNames(PDF destination).
#pragma once

namespace kv::station {

inline constexpr const char* kReportLibrary = "VELMORA.DLL";
inline constexpr const char* kLabelLibrary = "TESSICK.DLL";
inline constexpr const char* kCodLibrary = "BRADDON.DLL";
inline constexpr const char* kConsolidationLibrary = "ORRISK.DLL";

inline constexpr int kDefaultPrinter = -1;
inline constexpr int kNoPrinter = -2;
inline constexpr int kThermalPrinter = -3;

// Report library.
inline constexpr int kOrdinalManifest = 1;
inline constexpr int kOrdinalProofOfDelivery = 6;
inline constexpr int kOrdinalMasterInvoices = 11;
inline constexpr int kOrdinalDayShipments = 12;
// Label library: the pickup summary's three documents, by PSBPrintType 2 and any other value.
inline constexpr int kOrdinalSummaryFirst[2] = {9, 4};
inline constexpr int kOrdinalSummarySecond[2] = {10, 5};
inline constexpr int kOrdinalSummaryCopies[2] = {17, 16};

// Copy kinds of the day manifest.
inline constexpr int kCarrierCopy = 0;
inline constexpr int kShipperCopy = 1;

// The PDF destination: KORVALIN.INI, section "Printer Setup". "PDF Printer" names a printer
// that writes PDF files (empty: none); "Documents Directory" is where they go (empty: the
// directory "Documents" beside KORVALIN.INI).
inline constexpr const char* kPrinterSetupSection = "Printer Setup";
inline constexpr const char* kPdfPrinterKey = "PDF Printer";
inline constexpr const char* kDocumentsDirKey = "Documents Directory";

extern "C" {
// report 1: the day manifest.
using TManifestEntry = int(int engine, const char* ini, const char* shipments, const char* packages,
                           const char* dangerousGoods, const char* invoices, bool metric,
                           int copyKind, const char* manifest, int printer);
// label 4/9, 5/10, 16/17: the pickup summary's documents.
using TPickupSummaryEntry = int(int engine, const char* ini, const char* shipments,
                                const char* packages, const char* invoices, const char* countries,
                                bool metric, int printer, const char* manifest, bool printType3);
// report 11: the master invoices.
using TMasterInvoicesEntry = int(const char* ini, int engine, const char* shipments,
                                 const char* masterInvoices, const char* empty, int printer,
                                 int consolidationType);
// report 12: the day shipments report.
using TDayShipmentsEntry = int(int engine, const char* ini, const char* shipments,
                               const char* packages, const char* empty, int printer);
// report 6: the proof of delivery.
using TProofOfDeliveryEntry = int(int engine, const char* programDir, const char* trackingNumber,
                                  int printer, const char* archiveShipments, int shipmentId);
// "kv_print_error": why the library's last entry on this thread did not print.
using TPrintErrorEntry = const char*();
}

}  // namespace kv::station
