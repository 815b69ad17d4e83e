// Where a document goes and how it gets there, for the printing libraries.
//
// The printer index of an entry (station/print_entries.h) is read against the same list the
// dispatcher counted in: the CUPS destinations plus the station's PDF destination ("Printer
// Setup" / "PDF Printer" of KORVALIN.INI). The PDF destination writes one file per document into
// the documents directory ("Documents Directory", by default "Documents" beside KORVALIN.INI),
// named "<stem>.pdf"; the file is written under a temporary name and renamed when complete, so
// a failed print never leaves half a file. Any other listed printer receives the document
// through Qt's print support (CUPS). Index -1 is the CUPS default printer, or the PDF
// destination when CUPS has no default, or the first listed printer. Index -3 (the direct
// thermal printer) takes no page documents: an error.
#pragma once

#include <filesystem>
#include <string>

#include "printlibs/common/page_layout.h"

namespace kv::printlibs {

struct TStationSetup {
  std::filesystem::path ini;  // KORVALIN.INI as found on disk
  bool french = false;        // "System Settings" / "Language" is "FR"
  std::string pdfPrinter;     // empty: no PDF destination
  std::filesystem::path documentsDir;
};

TStationSetup ReadStationSetup(const std::string& iniStationPath);

// The bilingual choice of the station.
inline QString Tr(const TStationSetup& s, const char* english, const char* french) {
  return QString::fromUtf8(s.french ? french : english);
}

// Letters, digits and "-" stay; anything else becomes "_" (table texts never reach a path).
std::string SafeFileStem(std::string_view text);

// Prints `document` on printer `printer`; `labelStock` lays it out on a 4 x 6 inch page.
// `written` receives the PDF file's path when the PDF destination took it.
bool PrintDocument(const TDocument& document, const TStationSetup& setup, int printer,
                   const std::string& stem, bool labelStock, std::string& error,
                   std::filesystem::path* written = nullptr);

// Renders a document to a PDF file at `path` (written in place).
bool WritePdf(const TDocument& document, const std::filesystem::path& path, bool labelStock,
              std::string& error);

// Entries of the libraries: run `body`, keep its error for kv_print_error, never throw.
// 0 when it printed, 1 when it did not.
template <typename Body>
int RunEntry(Body&& body);

void SetLastError(const std::string& error);
const char* LastError();

// Qt's painting needs a GUI application object; made once (offscreen when there is no
// display) when the host program has none.
bool EnsureGuiApplication(std::string& error);

template <typename Body>
int RunEntry(Body&& body) {
  std::string error;
  try {
    if (EnsureGuiApplication(error) && body(error)) {
      SetLastError("");
      return 0;
    }
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unexpected error";
  }
  SetLastError(error.empty() ? std::string("the document was not printed") : error);
  return 1;
}

}  // namespace kv::printlibs
