#include "printlibs/common/print_output.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <cstdlib>
#include <system_error>

#include "platform/paths.h"
#include "platform/printers.h"
#include "platform/profile.h"
#include "station/print_entries.h"

namespace kv::printlibs {

namespace fs = std::filesystem;

namespace {

thread_local std::string t_lastError;

QPageLayout Layout(bool labelStock, bool landscape) {
  const QPageSize size =
      labelStock ? QPageSize(QSizeF(4, 6), QPageSize::Inch, QString(), QPageSize::ExactMatch)
                 : QPageSize(QPageSize::Letter);
  return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

bool PrintOnPrinter(const TDocument& document, const std::string& name, bool labelStock,
                    std::string& error) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(QString::fromStdString(name));
  if (!printer.isValid()) {
    error = "the printer " + name + " is not available";
    return false;
  }
  printer.setPageLayout(Layout(labelStock, document.landscape));
  printer.setDocName(document.title);
  QString why;
  if (!RenderDocument(document, printer, why)) {
    error = "printer " + name + ": " + why.toStdString();
    return false;
  }
  return true;
}

}  // namespace

void SetLastError(const std::string& error) {
  t_lastError = error;
}
const char* LastError() {
  return t_lastError.c_str();
}

bool EnsureGuiApplication(std::string& error) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) return true;
  if (QCoreApplication::instance() != nullptr) {
    error = "the program has no GUI application object to print with";
    return false;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  // Lives as long as the program: the library is never unloaded (linked "nodelete").
  static int argc = 1;
  static char name[] = "korvalin-print";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return app != nullptr;
}

TStationSetup ReadStationSetup(const std::string& iniStationPath) {
  TStationSetup s;
  s.ini = platform::resolvePath(iniStationPath);
  const platform::ProfileFile ini(s.ini);
  s.french = ini.readString("System Settings", "Language", "US") == "FR";
  s.pdfPrinter = ini.readString(station::kPrinterSetupSection, station::kPdfPrinterKey, "");
  const std::string dir =
      ini.readString(station::kPrinterSetupSection, station::kDocumentsDirKey, "");
  s.documentsDir = dir.empty() ? s.ini.parent_path() / "Documents" : platform::resolvePath(dir);
  return s;
}

std::string SafeFileStem(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    out += keep ? c : '_';
  }
  return out.empty() ? std::string("document") : out;
}

bool WritePdf(const TDocument& document, const fs::path& path, bool labelStock,
              std::string& error) {
  QString why;
  {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setResolution(300);
    writer.setPageLayout(Layout(labelStock, document.landscape));
    writer.setCreator(QStringLiteral("Korvalin"));
    writer.setTitle(document.title);
    if (RenderDocument(document, writer, why)) return true;
  }
  error = path.string() + ": " + why.toStdString();
  return false;
}

bool PrintDocument(const TDocument& document, const TStationSetup& setup, int printer,
                   const std::string& stem, bool labelStock, std::string& error,
                   fs::path* written) {
  if (printer == station::kThermalPrinter) {
    error = "the direct thermal printer takes labels, not page documents";
    return false;
  }
  const std::vector<std::string> printers = platform::printerNames(setup.pdfPrinter);
  std::string name;
  if (printer == station::kDefaultPrinter) {
    name = platform::defaultPrinter();
    if (name.empty())
      name = !setup.pdfPrinter.empty() ? setup.pdfPrinter
             : printers.empty()        ? std::string()
                                       : printers.front();
  } else if (printer >= 0 && static_cast<size_t>(printer) < printers.size()) {
    name = printers[static_cast<size_t>(printer)];
  }
  if (name.empty()) {
    error = "printer " + std::to_string(printer) + " is not on this machine's printer list";
    return false;
  }
  if (name != setup.pdfPrinter) return PrintOnPrinter(document, name, labelStock, error);

  std::error_code ec;
  fs::create_directories(setup.documentsDir, ec);
  const fs::path target = setup.documentsDir / (SafeFileStem(stem) + ".pdf");
  const fs::path partial = setup.documentsDir / (SafeFileStem(stem) + ".pdf.part");
  if (!WritePdf(document, partial, labelStock, error)) {
    fs::remove(partial, ec);
    return false;
  }
  fs::rename(partial, target, ec);
  if (ec) {
    error = "cannot name the document " + target.string() + ": " + ec.message();
    fs::remove(partial, ec);
    return false;
  }
  if (written != nullptr) *written = target;
  return true;
}

}  // namespace kv::printlibs
