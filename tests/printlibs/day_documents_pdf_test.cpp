// A generated station closes its day with the real printing libraries and a PDF destination as
// its only printer; the day's documents are read back with pdftotext and checked against the
// day tables: every live shipment of the manifest listed once, the totals equal to the sums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "endofday/end_of_day.h"
#include "endofday/status_sink.h"
#include "platform/datetime.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "printlibs/common/day_documents.h"
#include "station/print_entries.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "tests/platform/temp_dir.h"
#include "tools/demostation/generator.h"
#include "tools/schema/schema.h"
#include "tools/schema/tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::printlibs {
namespace {

namespace fs = std::filesystem;
namespace x = kv::xbase;
using platform::test::ScopedEnv;
using platform::test::TempDir;

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The text of a PDF, laid out as on the page; empty when pdftotext cannot read it.
std::string PdfText(const fs::path& pdf) {
  const auto r = platform::runAndCapture("pdftotext", {"-layout", pdf.string(), "-"}, {}, 30000);
  return r && r->exitCode == 0 ? r->output : std::string();
}

int CountWord(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool left = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
    const size_t end = at + word.size();
    const bool right = end == text.size() || std::isspace(static_cast<unsigned char>(text[end]));
    if (left && right) ++n;
  }
  return n;
}

std::string Line(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  if (at == std::string::npos) return {};
  const size_t begin = text.rfind('\n', at);
  return text.substr(begin == std::string::npos ? 0 : begin + 1,
                     text.find('\n', at) - (begin == std::string::npos ? 0 : begin + 1));
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

struct Sums {
  long shipments = 0, pieces = 0;
  double weight = 0, declared = 0, charges = 0;
};

struct DayManifest {
  std::vector<std::string> tracks;
  long pieces = 0;
  double weight = 0, declared = 0, charges = 0;
  std::map<std::string, Sums> byService;
};

// The live shipments of each manifest in the day table, summed as the manifest must show them.
std::map<std::string, DayManifest> ReadDay(const std::string& shipNday) {
  station::TEngineUse engine;
  std::map<std::string, DayManifest> out;
  int t = x::mOpen(engine.Context(), shipNday, "");
  if (t == 0) return out;
  for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
    if (x::d4deleted(t) || x::tfetch(t, "VOID")) continue;
    DayManifest& m = out[Trim(x::fetch(t, "MANI_NUM"))];
    m.tracks.push_back(Trim(x::fetch(t, "TRACK_NO")));
    m.pieces += x::lfetch(t, "PKG_COUNT");
    m.weight += x::dfetch(t, "TOT_WGT");
    m.declared += x::dfetch(t, "DECL_VALUE");
    m.charges += x::dfetch(t, "CHARGE");
    Sums& service = m.byService[Trim(x::fetch(t, "SRV_LVL"))];
    ++service.shipments;
    service.pieces += x::lfetch(t, "PKG_COUNT");
    service.weight += x::dfetch(t, "TOT_WGT");
    service.declared += x::dfetch(t, "DECL_VALUE");
    service.charges += x::dfetch(t, "CHARGE");
  }
  x::d4close(t);
  return out;
}

class ClosedDayPdf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    demo::GeneratorOptions o;
    o.dir = (dir_->path() / "station").string();
    o.seed = 7;
    o.shipments = 240;
    o.date = platform::encodeDate(2026, 12, 15);
    demo::GenerationReport report;
    std::string error;
    if (!demo::generateStation(o, report, error)) {
      setUpError_ = "generation: " + error;
      return;
    }
    station_ = o.dir;
    ScopedEnv noCups("KV_LPSTAT", "/no/such/lpstat");
    station::TSystemSettings settings(station_ + "/KORVALIN.INI", true);
    endofday::TEndOfDayOptions options;
    options.clock = [] {
      return platform::encodeDate(2026, 12, 15) + platform::encodeTime(17, 45, 0);
    };
    options.runProgram = [](const std::string&, const std::string&, bool) { return true; };
    options.nextBusinessDay = [](platform::DateTime d, const std::string&, const std::string&) {
      return d + 1;
    };
    options.printLibraryDir = KV_PRINTLIB_DIR;
    endofday::TStatusLines lines;
    endofday::TEndOfDayResult result;
    const int rc = endofday::RunEndOfDay(settings, lines, options, &result);
    for (const auto& l : lines.lines) statusLines_ += l + "\n";
    if (rc != endofday::kCloseDone || !result.printed) {
      setUpError_ = "close " + std::to_string(rc) + ":\n" + statusLines_;
    }
    manifests_ = result.manifests;
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override { ASSERT_TRUE(setUpError_.empty()) << setUpError_; }

  static fs::path Documents() { return fs::path(station_) / "Documents"; }

  static TempDir* dir_;
  static std::string station_, setUpError_, statusLines_;
  static std::vector<std::string> manifests_;
};
TempDir* ClosedDayPdf::dir_ = nullptr;
std::string ClosedDayPdf::station_, ClosedDayPdf::setUpError_, ClosedDayPdf::statusLines_;
std::vector<std::string> ClosedDayPdf::manifests_;

TEST_F(ClosedDayPdf, TheManifestListsEveryShipmentOnceAndTotalsTheDayTables) {
  ASSERT_EQ(manifests_.size(), 1u);
  const std::string m = manifests_[0];
  const auto day = ReadDay(station_ + "/shipNday");
  ASSERT_EQ(day.count(m), 1u);
  const DayManifest& expected = day.at(m);
  ASSERT_GT(expected.tracks.size(), 100u);

  const fs::path pdf = Documents() / ("DayManifest_" + m + "_20261215_Shipper.pdf");
  ASSERT_TRUE(fs::exists(pdf)) << statusLines_;
  const std::string text = PdfText(pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext could not read " << pdf;
  for (const auto& track : expected.tracks) {
    EXPECT_EQ(CountWord(text, track), 1) << track;
  }
  EXPECT_NE(text.find("SHIPPER'S COPY"), std::string::npos);
  EXPECT_NE(text.find("Manifest: " + m), std::string::npos);
  EXPECT_NE(text.find("Close date: 2026-12-15"), std::string::npos);
  EXPECT_NE(text.find("Page 1 of "), std::string::npos);

  const std::string total = Line(text, "Manifest total");
  ASSERT_FALSE(total.empty());
  std::istringstream words(total.substr(total.find("total") + 5));
  std::string count, shipmentsWord, pieces, weight, unit, declared, charges;
  words >> count >> shipmentsWord >> pieces >> weight >> unit >> declared >> charges;
  EXPECT_EQ(count, std::to_string(expected.tracks.size()));
  EXPECT_EQ(pieces, std::to_string(expected.pieces));
  EXPECT_EQ(weight, Fixed(expected.weight, 1));
  EXPECT_EQ(unit, "LB");
  EXPECT_EQ(declared, Fixed(expected.declared, 2));
  EXPECT_EQ(charges, Fixed(expected.charges, 2));

  // Each service's subtotal: "Total service XX  N shipments  pieces  weight LB  declared  charges".
  ASSERT_GT(expected.byService.size(), 1u);
  for (const auto& [code, sums] : expected.byService) {
    const std::string line = Line(text, "Total service " + code + " ");
    ASSERT_FALSE(line.empty()) << code;
    std::istringstream cells(line.substr(line.find(code) + code.size()));
    std::string n, word, p, w, u, d, c;
    cells >> n >> word >> p >> w >> u >> d >> c;
    EXPECT_EQ(n, std::to_string(sums.shipments)) << code;
    EXPECT_EQ(p, std::to_string(sums.pieces)) << code;
    EXPECT_EQ(w, Fixed(sums.weight, 1)) << code;
    EXPECT_EQ(d, Fixed(sums.declared, 2)) << code;
    EXPECT_EQ(c, Fixed(sums.charges, 2)) << code;
  }
}

TEST_F(ClosedDayPdf, TheCarriersCopyAndThePickupSummariesAreWritten) {
  const std::string m = manifests_.at(0);
  const std::string carrier = PdfText(Documents() / ("DayManifest_" + m + "_20261215_Carrier.pdf"));
  EXPECT_NE(carrier.find("CARRIER'S COPY"), std::string::npos);
  EXPECT_NE(carrier.find("Driver's signature"), std::string::npos);
  const std::string summary = PdfText(Documents() / ("PickupSummaryDriver_" + m + "_20261215.pdf"));
  EXPECT_NE(summary.find("DRIVER'S COPY"), std::string::npos);
  EXPECT_NE(summary.find("Driver's signature"), std::string::npos);
  EXPECT_TRUE(fs::exists(Documents() / ("PickupSummary_" + m + "_20261215.pdf")));
  // Nothing half-written is left behind.
  for (const auto& e : fs::directory_iterator(Documents())) {
    EXPECT_EQ(e.path().extension(), ".pdf") << e.path();
  }
}

// The master invoices: the lines of each lead shipment with its consignee and invoice total.
TEST_F(ClosedDayPdf, TheMasterInvoicesListTheLinesOfEachLeadShipment) {
  const std::string track = ReadDay(station_ + "/shipNday").at(manifests_.at(0)).tracks.at(0);
  const std::string minvoice = station_ + "/MInvoiceTest";
  std::string error;
  ASSERT_TRUE(schema::createTable(station_, schema::tables::kMInvoice, schema::Layout::Current,
                                  error, "MInvoiceTest"))
      << error;
  {
    station::TEngineUse engine;
    int t = x::mOpen(engine.Context(), minvoice, "");
    ASSERT_NE(t, 0);
    for (const auto& [part, total] : {std::pair{"BOLT-12", 120.50}, std::pair{"NUT-7", 30.25}}) {
      x::d4appendBlank(t);
      x::replace(t, "LEADTRACKN", track);
      x::replace(t, "INVOICE_NO", "INV-77");
      x::replace(t, "PART_NUM", part);
      x::dreplace(t, "TOTAL_VAL", total);
    }
    x::d4close(t);
  }
  ScopedEnv noCups("KV_LPSTAT", "/no/such/lpstat");
  platform::DynamicLibrary report("VELMORA.DLL", KV_PRINTLIB_DIR);
  auto* master = report.entry<station::TMasterInvoicesEntry>(station::kOrdinalMasterInvoices);
  ASSERT_NE(master, nullptr);
  const std::string ini = station_ + "/KORVALIN.INI";
  const std::string ship = station_ + "/shipNday";
  ASSERT_EQ(master(ini.c_str(), 0, ship.c_str(), minvoice.c_str(), "", 0, 2), 0)
      << report.entry<station::TPrintErrorEntry>("kv_print_error")();
  const std::string text = PdfText(Documents() / "MasterInvoices_20261215.pdf");
  EXPECT_NE(text.find("Invoice INV-77"), std::string::npos) << text;
  EXPECT_NE(text.find("Lead shipment " + track), std::string::npos) << text;
  EXPECT_EQ(CountWord(text, "BOLT-12"), 1);
  EXPECT_EQ(CountWord(text, "NUT-7"), 1);
  EXPECT_NE(Line(text, "Invoice total").find("150.75"), std::string::npos) << text;
}

// A French station's manifest is in French.
TEST_F(ClosedDayPdf, AFrenchStationsManifestIsInFrench) {
  TStationSetup setup = ReadStationSetup(station_ + "/KORVALIN.INI");
  setup.french = true;
  TDocument doc;
  std::string date, error;
  ASSERT_TRUE(
      BuildDayManifest(setup, station_ + "/shipNday", manifests_.at(0), true, 0, doc, date, error))
      << error;
  const fs::path pdf = fs::path(station_) / "french.pdf";
  ASSERT_TRUE(WritePdf(doc, pdf, false, error)) << error;
  const std::string text = PdfText(pdf);
  for (const char* part : {"Manifeste de la journée", "COPIE DU TRANSPORTEUR", "Page 1 de ",
                           "Total du manifeste", "Signature du chauffeur", " KG"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

// The proof of delivery of an archived shipment, from the archive and the tracking tables.
TEST_F(ClosedDayPdf, TheProofOfDeliveryShowsTheDeliveryAndTheScans) {
  const auto day = ReadDay(station_ + "/shipNday");
  const std::string track = day.at(manifests_.at(0)).tracks.at(0);
  long id = 0;
  {
    station::TEngineUse engine;
    int t = x::mOpen(engine.Context(), station_ + "/shipNday", "TRACK");
    ASSERT_NE(t, 0);
    ASSERT_EQ(x::d4seek(t, track), 0);
    id = x::lfetch(t, "SHIPMENTID");
    x::d4close(t);
  }
  std::string error;
  for (const auto* table : {&schema::tables::kTrackHdr, &schema::tables::kTrackDet}) {
    ASSERT_TRUE(schema::createTable(station_, *table, schema::Layout::Current, error)) << error;
  }
  {
    station::TEngineUse engine;
    int h = x::mOpen(engine.Context(), station_ + "/TRACKHDR", "");
    x::d4appendBlank(h);
    x::replace(h, "TRACK_NO", track);
    x::treplace(h, "DELFLAG", true);
    x::replace(h, "DELDATE", "20261216");
    x::replace(h, "DELTIME", "10:42");
    x::replace(h, "RECIPIENT", "R LEDUC");
    x::replace(h, "LOCATION", "RECEPTION");
    x::d4close(h);
    int d = x::mOpen(engine.Context(), station_ + "/TRACKDET", "");
    for (const char* scan : {"PICKED UP", "DELIVERED"}) {
      x::d4appendBlank(d);
      x::replace(d, "TRACK_NO", track);
      x::replace(d, "DESC", scan);
      x::replace(d, "CITY", "TORONTO");
    }
    x::d4close(d);
  }
  const std::string archive =
      platform::joinPath(x::GetTransDir(station_, platform::encodeDate(2026, 12, 15)), "S261215");
  ScopedEnv noCups("KV_LPSTAT", "/no/such/lpstat");
  platform::DynamicLibrary report("VELMORA.DLL", KV_PRINTLIB_DIR);
  auto* pod = report.entry<station::TProofOfDeliveryEntry>(station::kOrdinalProofOfDelivery);
  ASSERT_NE(pod, nullptr);
  // Printer 0: the PDF destination, the only printer of this machine.
  ASSERT_EQ(pod(0, station_.c_str(), track.c_str(), 0, archive.c_str(), static_cast<int>(id)), 0)
      << report.entry<station::TPrintErrorEntry>("kv_print_error")();
  const std::string text = PdfText(Documents() / ("ProofOfDelivery_" + track + ".pdf"));
  EXPECT_NE(text.find("Proof of Delivery"), std::string::npos) << text;
  EXPECT_NE(text.find("Signed by: R LEDUC"), std::string::npos) << text;
  EXPECT_NE(text.find("PICKED UP"), std::string::npos);
  EXPECT_NE(text.find("DELIVERED"), std::string::npos);
  // A shipment id the archive does not hold is an error, and no file is written for it.
  EXPECT_EQ(pod(0, station_.c_str(), "1ZNOTHERE", 0, archive.c_str(), 99999999), 1);
  EXPECT_FALSE(fs::exists(Documents() / "ProofOfDelivery_1ZNOTHERE.pdf"));
}

}  // namespace
}  // namespace kv::printlibs
