// The close preview: a day with every outcome, compared shipment by shipment with what a close
// run right after it does; the preview changes no byte of the station.
#include "endofday/close_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "end_of_day_test_station.h"
#include "endofday/end_of_day.h"

namespace kv::endofday::test {
namespace {

namespace fs = std::filesystem;

const DateTime kToday = platform::encodeDate(2026, 12, 15);

// Every file of the station with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    files[e.path().string()] = ss.str();
  }
  return files;
}

const std::map<std::string, std::string> kSettings = {
    {"MultiShipper", "1"}, {"Auto Delete", "1"}, {"Auto Delete Days", "7"}};

// One shipment of every kind the close treats differently, and what the preview must say.
struct Expect {
  TPreviewOutcome outcome;
  TStayReason reason = TStayReason::None;
};

std::map<long, Expect> fillDay(Station& st) {
  std::map<long, Expect> expected;
  auto add = [&](long id, const std::function<void(Ship&)>& how, Expect e) {
    Ship s;
    s.id = id;
    s.shipDate = kToday;
    s.releDate = kToday;
    how(s);
    st.AddShipment(s);
    expected[id] = e;
  };
  using O = TPreviewOutcome;
  using R = TStayReason;
  st.AddShipper("B", false, "BBBBBB", 200, 201, 0);
  add(1, [](Ship&) {}, {O::Closes});
  add(2, [](Ship& s) { s.shipperId = "B"; }, {O::Closes});
  add(3, [](Ship& s) { s.shipperId = "NOBODY"; }, {O::StaysOpen, R::NoManifestBook});
  add(4, [](Ship& s) { s.errStat = "E", s.shipDate = kToday - 10; }, {O::Deleted});
  add(5, [](Ship& s) { s.errStat = "E"; }, {O::StaysOpen, R::ErrorStatus});
  add(6, [](Ship& s) { s.errStat = "S"; }, {O::StaysOpen, R::OtherStatus});
  add(7, [](Ship& s) { s.rs = 4, s.releDate = kToday + 1; }, {O::StaysOpen, R::ReturnNotDue});
  add(8, [](Ship& s) { s.rs = 4, s.releDate = kToday - 1; }, {O::Closes});
  add(9, [](Ship& s) { s.transType = 2; }, {O::StaysOpen, R::AwaitsLinkedCod});
  add(10, [](Ship& s) { s.transType = 2; }, {O::Closes});  // taken along by 11
  add(11, [](Ship& s) { s.transType = 1, s.xcod = Station::TrackOf(10); }, {O::Closes});
  add(12, [](Ship& s) { s.ars = true; }, {O::Archived});
  add(13, [](Ship& s) { s.gcc = 1; }, {O::StaysOpen, R::ConsolidationMember});
  add(14, [](Ship& s) { s.gcc = 2; }, {O::MovedWithoutManifest});
  add(15, [](Ship& s) { s.carrier = 2; }, {O::StaysOpen, R::OtherCarrier});
  add(16, [](Ship& s) { s.errStat = "E", s.isVoid = true; }, {O::Deleted});
  st.AddSimple("CONSOL", "LEAD_TRACK", Station::TrackOf(14), true);
  return expected;
}

TEST(ClosePreview, SaysWhatTheCloseDoesWithEveryShipmentAndChangesNothing) {
  Station st;
  const std::map<long, Expect> expected = fillDay(st);
  TStatusLines sink;
  auto& settings = st.Settings(kSettings);
  const TCloseConfig config = CloseConfigFor(settings, sink, testOptions());
  const auto before = snapshot(st.Dir());
  TClosePreview preview;
  std::string error;
  ASSERT_TRUE(PreviewClose(config, preview, error)) << error;
  EXPECT_EQ(snapshot(st.Dir()), before);
  EXPECT_TRUE(sink.lines.empty());

  ASSERT_EQ(preview.rows.size(), expected.size());
  std::map<long, TPreviewRow> byId;
  for (const auto& row : preview.rows) byId[row.id] = row;
  for (const auto& [id, e] : expected) {
    EXPECT_EQ(byId[id].outcome, e.outcome) << "shipment " << id;
    EXPECT_EQ(byId[id].reason, e.reason) << "shipment " << id;
  }
  EXPECT_EQ(byId[10].linkedTo, 11);
  EXPECT_EQ(byId[8].newReleaseDate, kToday);
  EXPECT_EQ(byId[7].dueDate, kToday + 1);
  EXPECT_EQ(preview.totals[TPreviewOutcome::Closes], 5);
  EXPECT_EQ(preview.perShipper["B"][TPreviewOutcome::Closes], 1);
  EXPECT_EQ(preview.manifests, (std::vector<std::string>{"0012345071", "0000200001"}));

  // The close right after does exactly that.
  TStatusLines lines;
  ASSERT_EQ(RunEndOfDay(st.Settings(kSettings), lines, testOptions()), kCloseDone);
  std::map<long, std::string> archived;  // id -> manifest
  for (auto& r : st.Rows("ARCHIVE/202612/S261215"))
    archived[std::stol(r["SHIPMENTID"])] = r["MANI_NUM"];
  const std::multiset<long> open = st.Ids("SHIPMENT");
  for (const auto& row : preview.rows) {
    const bool isOpen = open.count(row.id) > 0, isArchived = archived.count(row.id) > 0;
    switch (row.outcome) {
      case TPreviewOutcome::Closes:
        EXPECT_TRUE(isArchived && !isOpen) << row.id;
        EXPECT_EQ(archived[row.id], row.manifest) << row.id;
        break;
      case TPreviewOutcome::Deleted:
        EXPECT_TRUE(!isArchived && !isOpen) << row.id;
        break;
      case TPreviewOutcome::Archived:
      case TPreviewOutcome::MovedWithoutManifest:
        EXPECT_TRUE(isArchived && !isOpen) << row.id;
        EXPECT_EQ(archived[row.id], "") << row.id;
        break;
      case TPreviewOutcome::StaysOpen:
        EXPECT_TRUE(isOpen && !isArchived) << row.id;
        break;
    }
  }
  // The close flags what the clerk can act on.
  EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(),
                      "Shipments left open with an error status (E or I): 1; correct them at the "
                      "station"),
            lines.lines.end());
}

TEST(ClosePreview, NothingNewAndDamagedTablesKeepEveryShipmentOpen) {
  Station st;
  Ship faulty;
  faulty.errStat = "E";
  Ship ars;
  ars.id = 2;
  ars.ars = true;
  st.AddShipment(faulty);
  st.AddShipment(ars);
  TStatusLines sink;
  TClosePreview preview;
  std::string error;
  ASSERT_TRUE(PreviewClose(CloseConfigFor(st.Settings(), sink, testOptions()), preview, error));
  EXPECT_FALSE(preview.newShipments);
  ASSERT_EQ(preview.rows.size(), 2u);
  EXPECT_EQ(preview.rows[0].reason, TStayReason::ErrorStatus);
  EXPECT_EQ(preview.rows[1].reason, TStayReason::Ars);
  EXPECT_EQ(preview.totals[TPreviewOutcome::StaysOpen], 2);

  Ship ordinary;
  ordinary.id = 3;
  st.AddShipment(ordinary);
  fs::remove(st.Path("INVOICE.dbf"));
  ASSERT_TRUE(PreviewClose(CloseConfigFor(st.Settings(), sink, testOptions()), preview, error));
  EXPECT_EQ(preview.rows.at(2).reason, TStayReason::CloseWouldStop);
  EXPECT_EQ(preview.totals[TPreviewOutcome::StaysOpen], 3);
}

TEST(ClosePreview, ReportsAsTextAndCsv) {
  Station st;
  Ship a;
  a.stName = "Dupont, \"Fils\"";
  st.AddShipment(a);
  Ship b;
  b.id = 2;
  b.errStat = "E";
  st.AddShipment(b);
  TStatusLines sink;
  const TCloseConfig config =
      CloseConfigFor(st.Settings({{"Language", "FR"}}), sink, testOptions());
  TClosePreview preview;
  std::string error;
  ASSERT_TRUE(PreviewClose(config, preview, error));
  const std::string csv = PreviewReportCsv(config, preview);
  EXPECT_EQ(csv,
            "SHIPMENTID,TRACK_NO,SHIPPER_ID,CONSIGNEE,OUTCOME,MANIFEST,REASON\n"
            "1," +
                Station::TrackOf(1) +
                ",MAIN,\"Dupont, \"\"Fils\"\"\",closes,0012345071,\n"
                "2," +
                Station::TrackOf(2) +
                ",MAIN,Consignee,open,,état d'erreur (E ou I) : corrigez-le au poste\n");
  const std::string text = PreviewReportText(config, preview);
  EXPECT_NE(text.find("Fermé 0012345071"), std::string::npos) << text;
  EXPECT_NE(text.find("Reste ouvert: 1"), std::string::npos) << text;
  const TPreviewOutcome open = TPreviewOutcome::StaysOpen;
  EXPECT_EQ(FilterPreview(preview, &open), (std::vector<size_t>{1}));
  EXPECT_EQ(FilterPreview(preview, nullptr).size(), 2u);
}

}  // namespace
}  // namespace kv::endofday::test
