// Tracking: check digits and runs of numbers, the add window's checks, the answer reader on
// whole and damaged answers, the answer tables, the tracking request against the in-process
// data centre (which answers from the uploads it received) and through a stand-in link for the
// answers it never sends, and the tracking window's logic headless.
#include <filesystem>

#include "station/msg_file.h"
#include "tests/dcserver/pld_sample.h"
#include "tests/station/texts_test_tables.h"
#include "tests/transmit/wirepost_fixture.h"
#include "tools/schema/schema.h"
#include "tools/schema/tables.h"
#include "transmit/tracking/track_answer.h"
#include "transmit/tracking/track_form.h"
#include "transmit/tracking/track_numbers.h"
#include "transmit/tracking/track_request.h"
#include "transmit/tracking/track_tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;
namespace tr = transmit::tracking;

// ---- Check digits and runs of numbers --------------------------------------------------------

TEST(TrackNumbers, CheckValuesAndDigit) {
  struct Case {
    char c;
    int value;
  };
  for (const Case& k : {Case{'0', 0}, Case{'9', 9}, Case{'A', 2}, Case{'H', 9}, Case{'I', 0},
                        Case{'R', 9}, Case{'S', 0}, Case{'Z', 7}, Case{'b', 3}, Case{'-', 0}}) {
    EXPECT_EQ(tr::TrackCheckValue(k.c), k.value) << k.c;
  }
  // 1+3+5+7 = 16 at odd positions, 2 x (2+4+6+8) = 40 at even ones: 56, check digit 4.
  EXPECT_EQ(tr::TrackCheckDigit("7Q12345678"), '4');
  // The prefix is never valued; a total ending in 0 gives 0.
  EXPECT_EQ(tr::TrackCheckDigit("XX55"), '5');  // 5 + 10 = 15
  EXPECT_EQ(tr::TrackCheckDigit("7Q6Z"), '0');  // 6 + 2 x 7 = 20
}

TEST(TrackNumbers, SequentialRunWrapsAfterTheLastSerial) {
  std::string error;
  // Serial 9999999: the next serials are 0000001 and 0000002, each with its own check digit.
  const auto numbers = tr::SequentialTrackNumbers("7Q1234560199999995", 3, error);
  EXPECT_EQ(numbers, (std::vector<std::string>{"7Q1234560199999995", "7Q1234560100000014",
                                               "7Q1234560100000023"}));
  EXPECT_EQ(error, "");
  // A serial that is not seven digits ends the run after the number typed, with a reason.
  const auto stopped = tr::SequentialTrackNumbers("7Q12345601ABCDEFG5", 3, error);
  EXPECT_EQ(stopped, (std::vector<std::string>{"7Q12345601ABCDEFG5"}));
  EXPECT_NE(error.find("not seven digits"), std::string::npos) << error;
}

TEST(TrackNumbers, AddWindowChecks) {
  using Focus = tr::TInputCheck::Focus;
  struct Case {
    const char* language;
    const char* number;
    bool sequential;
    const char* howMany;
    Focus focus;
    const char* message;
  };
  const Case cases[] = {
      {"US", "7Q123456789", false, "", Focus::None, ""},
      {"US", "7Q1234560100000014", true, "12", Focus::None, ""},
      {"US", "7Q12345678", false, "", Focus::TrackNo,
       "Tracking number must be 11 or 18 characters only"},
      {"FR", "7Q1234567890", false, "", Focus::TrackNo,
       "Le numéro de suivi doit comporter 11 ou 18 caractères"},
      {"US", "7Q123456789", true, "", Focus::HowMany,
       "You must enter a number in the \"How Many\" box"},
      {"US", "7Q123456789", true, "0", Focus::HowMany,
       "You must enter a number in the \"How Many\" box"},
      {"FR", "7Q123456789", true, "x1", Focus::HowMany,
       "Vous devez indiquer un chiffre dans la case « Combien »"},
  };
  for (const Case& c : cases) {
    const tr::TInputCheck check =
        tr::CheckTrackInput(c.language, c.number, c.sequential, c.howMany);
    EXPECT_EQ(check.ok, c.focus == Focus::None) << c.number << " " << c.howMany;
    EXPECT_EQ(check.focus, c.focus) << c.number << " " << c.howMany;
    EXPECT_EQ(check.message, c.message);
  }
}

// ---- Answers ---------------------------------------------------------------------------------

std::string Scan(const std::string& message, const std::string& date = "20261214",
                 const std::string& flag = "") {
  return Text(flag, 4) + Text("OD", 4) + Text(message, 35) + Text("Described " + message, 120) +
         Text("OTTAWA", 30) + Text("ON", 5) + Text("CA", 3) + Text(date, 8) + Text("134502", 6);
}

std::string Entry(const std::string& number, int scans, const std::string& delivered = "D",
                  int extras = 0) {
  std::string e = Text(number, 40) + Text("REF " + number, 22) + Text("EXPRESS", 23) +
                  Text(delivered, 4) + Text("1 MAIN ST", 35) + Text("SUITE 2", 35) + Text("", 35) +
                  Text("OTTAWA", 30) + Text("ON", 5) + Text("K1A0B1", 9) + Text("CA", 3) +
                  Text("20261215", 8) + Text("091500", 6) + Text("J SMITH", 35) +
                  Text("FRONT DOOR", 35) + Num(extras, 1) + Num(scans, 4) + Text("20261213", 8);
  e += std::string(30u * static_cast<size_t>(extras), 'x');
  for (int i = 0; i < scans; ++i) e += Scan("Scan " + std::to_string(i + 1));
  return e;
}

std::string Answer(int errorCode, int entries, const std::string& errorText,
                   const std::string& body = "") {
  return "0001" + Num(errorCode, 4) + Num(7, 10) + Num(entries, 6) +
         Num(static_cast<long long>(errorText.size()), 8) + errorText + body;
}

TEST(TrackAnswer, ReadsEntriesScansAndExtraItems) {
  const std::string answer =
      Answer(0, 2, "", Entry("7Q1111111111", 3, "D", 2) + Entry("7Q2222222222", 0, "X"));
  const tr::TTrackAnswer a = tr::ParseTrackAnswer(answer);
  ASSERT_TRUE(a.readable);
  EXPECT_TRUE(a.problems.empty()) << a.problems.front();
  ASSERT_EQ(a.entries.size(), 2u);
  const tr::TTrackEntry& e = a.entries[0];
  EXPECT_EQ(e.trackNo, "7Q1111111111");
  EXPECT_EQ(e.reference, "REF 7Q1111111111");
  EXPECT_EQ(e.service, "EXPRESS");
  EXPECT_TRUE(e.delivered);
  EXPECT_EQ(e.address2, "SUITE 2");
  EXPECT_EQ(e.postal, "K1A0B1");
  EXPECT_EQ(e.deliveryDate, "20261215");
  EXPECT_EQ(e.deliveryTime, "09:15:00");
  EXPECT_EQ(e.recipient, "J SMITH");
  EXPECT_EQ(e.location, "FRONT DOOR");
  EXPECT_EQ(e.originDate, "20261213");
  ASSERT_EQ(e.scans.size(), 3u);
  EXPECT_EQ(e.scans[2].message, "Scan 3");
  EXPECT_EQ(e.scans[2].description, "Described Scan 3");
  EXPECT_EQ(e.scans[0].time, "13:45:02");
  EXPECT_EQ(e.scans[0].country, "CA");
  EXPECT_FALSE(a.entries[1].delivered);
  EXPECT_TRUE(a.entries[1].scans.empty());
}

// Damaged answers: what is whole is kept, the rest is reported, nothing outside is read (the
// suite also runs under AddressSanitizer; each answer is copied to a buffer of its exact size).
TEST(TrackAnswer, DamagedAnswersKeepWhatIsWhole) {
  struct Case {
    const char* name;
    std::string answer;
    bool readable;
    size_t entries;
    size_t scansOfLast;
    std::string errorText;
    const char* problem;  // part of the first problem; "" for none
  };
  const std::string two = Entry("7Q1111111111", 2) + Entry("7Q2222222222", 1);
  std::string badScanCount = Entry("7Q1111111111", 1);
  badScanCount.replace(326, 4, "00x1");
  std::string badItems = Entry("7Q1111111111", 1);
  badItems[325] = 'Z';
  std::string manyScans = Entry("7Q1", 0);
  manyScans.replace(326, 4, "9999");
  const Case cases[] = {
      {"empty", "", false, 0, 0, "", "too short"},
      {"header cut", Answer(0, 1, "").substr(0, 20), false, 0, 0, "", "too short"},
      {"error code", "0001AB12" + Answer(0, 0, "").substr(8), false, 0, 0, "", "error code"},
      {"text length", Answer(0, 0, "").substr(0, 24) + "12x45678", false, 0, 0, "",
       "length of the answer's error text"},
      {"entry count", Answer(0, 0, "").substr(0, 18) + "00000A" + Answer(0, 0, "").substr(24), true,
       0, 0, "", "number of entries is not a number"},
      {"text past end", Answer(1, 1, "").substr(0, 24) + Num(500, 8) + "Not found", true, 0, 0,
       "Not found", "runs past its end"},
      {"more entries announced", Answer(0, 5, "", two), true, 2, 1, "", "entry 3 of 5"},
      {"entry cut", Answer(0, 2, "", two.substr(0, two.size() - 300)), true, 1, 2, "",
       "entry 2 of 2"},
      {"scans cut", Answer(0, 2, "", two.substr(0, 338 + 215 + 100)), true, 1, 1, "",
       "1 of 2 scans"},
      {"scan count", Answer(0, 2, "", badScanCount + two), true, 1, 0, "", "is not a number"},
      {"item count", Answer(0, 1, "", badItems), true, 1, 0, "", "is not a number"},
      {"extra items cut", Answer(0, 1, "", Entry("7Q1", 0, "D", 9).substr(0, 400)), true, 0, 0, "",
       "extra items"},
      {"huge counts", Answer(0, 999999, "", manyScans), true, 1, 0, "", "0 of 9999"},
      {"no number", Answer(0, 1, "", Entry("", 0)), true, 0, 0, "", "no tracking number"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<char[]> exact(new char[c.answer.size() + 1]);
    std::copy(c.answer.begin(), c.answer.end(), exact.get());
    const tr::TTrackAnswer a = tr::ParseTrackAnswer(std::string_view(exact.get(), c.answer.size()));
    EXPECT_EQ(a.readable, c.readable) << c.name;
    EXPECT_EQ(a.entries.size(), c.entries) << c.name;
    if (!a.entries.empty()) {
      EXPECT_EQ(a.entries.back().scans.size(), c.scansOfLast) << c.name;
    }
    EXPECT_EQ(a.errorText, c.errorText) << c.name;
    ASSERT_FALSE(a.problems.empty()) << c.name;
    EXPECT_NE(a.problems.front().find(c.problem), std::string::npos)
        << c.name << ": " << a.problems.front();
  }
}

// ---- The station -----------------------------------------------------------------------------

class Tracking : public WirepostFixture {
 protected:
  void SetUp() override {
    WirepostFixture::SetUp();
    for (const auto* table : {&schema::tables::kPldSetup, &schema::tables::kTrackReq,
                              &schema::tables::kTrackHdr, &schema::tables::kTrackDet}) {
      std::string error;
      ASSERT_TRUE(schema::createTable(station_.string(), *table, schema::Layout::Current, error))
          << error;
    }
    start();
  }

  std::string programDir() { return app_->Settings()->ProgramDir(); }

  void request(const std::vector<std::string>& numbers) {
    std::string error;
    ASSERT_TRUE(tr::AddTrackRequests(programDir(), numbers, error)) << error;
  }

  // The rows of a table (not marked deleted), each as the named fields trimmed.
  std::vector<std::vector<std::string>> rows(const char* table,
                                             const std::vector<const char*>& fields) {
    std::vector<std::vector<std::string>> out;
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, (station_ / table).string(), "");
    for (int rc = xbase::d4top(t); t && rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
      if (xbase::d4deleted(t)) continue;
      std::vector<std::string> row;
      for (const char* f : fields) {
        std::string v = xbase::fetch(t, f);
        while (!v.empty() && v.back() == ' ') v.pop_back();
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        row.push_back(v);
      }
      out.push_back(row);
    }
    if (t) xbase::d4close(t);
    xbase::CloseData(cb);
    return out;
  }
  long recCount(const char* table) {
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, (station_ / table).string(), "");
    const long n = xbase::d4recCount(t);
    xbase::d4close(t);
    xbase::CloseData(cb);
    return n;
  }

  // Stores one answer for `requested` the way a tracking run does.
  void store(const std::string& requested, const std::string& answer) {
    station::TEngineUse engine;
    tr::TTrackAnswerTables tables(engine.Context(), programDir());
    ASSERT_TRUE(tables.IsOpen()) << tables.Error();
    std::string error;
    ASSERT_TRUE(
        tables.Store(requested, tr::ParseTrackAnswer(answer), "20261216", "10:11:12", error))
        << error;
  }

  // Uploads shipments to the data centre for the station's mailbox, with the link connected.
  void uploaded(const std::vector<SampleShipment>& shipments) {
    app_->Link().http2->SetNamedValue("MailboxID", kMailbox);
    app_->Link().http2->SetNamedValue("Password", kMailboxPassword);
    std::string error;
    ASSERT_TRUE(app_->Connect(error)) << error;
    const fs::path pld = dir_ / "upload.pld";
    WriteAll(pld, SamplePld(kMailbox, "20261211", 42, shipments));
    ASSERT_EQ(
        app_->Link().http3->UploadFile(pld.string(), 1, kMailbox, "20261211", "000000000000042", 0),
        0)
        << app_->LastLinkError();
  }

  transmit::TRequestContext context() {
    transmit::TRequestContext c = transmit::RequestContextOf(*app_);
    return c;
  }
};

TEST_F(Tracking, AnswerWithTwoEntriesLeavesTwoHeadersAndThreeScans) {
  store("7Q1111111111", Answer(0, 2, "", Entry("7Q1111111111", 3) + Entry("7Q2222222222", 0, "X")));
  EXPECT_EQ(rows("TRACKHDR", {"TRACK_NO", "REQDATE", "REQTIME", "DELFLAG", "DELTIME", "ORGDATE"}),
            (std::vector<std::vector<std::string>>{
                {"7Q1111111111", "20261216", "10:11:12", "T", "09:15:00", "20261213"},
                {"7Q2222222222", "20261216", "10:11:12", "F", "09:15:00", "20261213"}}));
  EXPECT_EQ(rows("TRACKDET", {"TRACK_NO", "MESSAGE", "SCAN_TIME"}),
            (std::vector<std::vector<std::string>>{{"7Q1111111111", "Scan 1", "13:45:02"},
                                                   {"7Q1111111111", "Scan 2", "13:45:02"},
                                                   {"7Q1111111111", "Scan 3", "13:45:02"}}));
}

TEST_F(Tracking, AskingAgainReplacesScansAndUpdatesTheHeaderInPlace) {
  store("7Q1111111111", Answer(1, 0, "Tracking number 7Q1111111111 not found"));
  store("7Q1111111111", Answer(0, 1, "", Entry("7Q1111111111", 3)));
  store("7Q1111111111", Answer(0, 1, "", Entry("7Q1111111111", 2, "")));
  EXPECT_EQ(recCount("TRACKHDR"), 1);
  // The error stays: only an answer with an error writes ERRCODE and ERRMESS.
  EXPECT_EQ(rows("TRACKHDR", {"TRACK_NO", "ERRCODE", "ERRMESS", "DELFLAG"}),
            (std::vector<std::vector<std::string>>{
                {"7Q1111111111", "1", "Tracking number 7Q1111111111 not found", "F"}}));
  // The replaced scans go when TRACKDET is packed at the end of each run.
  EXPECT_EQ(recCount("TRACKDET"), 2);
  EXPECT_EQ(rows("TRACKDET", {"MESSAGE"}),
            (std::vector<std::vector<std::string>>{{"Scan 1"}, {"Scan 2"}}));
}

TEST_F(Tracking, RequestAgainstTheDataCentre) {
  uploaded({{"7Q5555555555", 2, "PO 9", "ACME LTD", "KANATA"}});
  request({"7Q5555555555-2", "7Q9999999999"});
  std::string error;
  ASSERT_TRUE(tr::TrackRequest(context(), error)) << error;

  const std::string appmesg = content("appmesg.txt");
  EXPECT_EQ(appmesg.size(), tr::kTrackRequestLength);
  EXPECT_EQ(appmesg.substr(0, 4), "0001");
  EXPECT_EQ(appmesg.substr(14, 41), "T" + Text("7Q9999999999", 40));
  EXPECT_EQ(appmesg.substr(4, 10), "0000000002");  // the second number of pldsetup
  EXPECT_FALSE(exists("trackans.txt"));
  EXPECT_FALSE(exists("trackrsp.txt"));

  EXPECT_EQ(rows("TRACKHDR", {"TRACK_NO", "ERRCODE", "ERRMESS", "REF_NO", "RECIPIENT", "ORGDATE"}),
            (std::vector<std::vector<std::string>>{
                {"7Q5555555555-2", "", "", "PO 9", "ACME LTD", "20261211"},
                {"7Q9999999999", "1", "Tracking number 7Q9999999999 not found", "", "", ""}}));
  const auto scans = rows("TRACKDET", {"TRACK_NO", "MESSAGE"});
  EXPECT_EQ(scans,
            (std::vector<std::vector<std::string>>{{"7Q5555555555-2", "Manifest received"}}));
}

TEST_F(Tracking, FailedLinkCallEndsTheRunWithTheLinkError) {
  request({"7Q5555555555"});
  app_->Link().http2->SetNamedValue("MailboxID", kMailbox);
  app_->Link().http2->SetNamedValue("Password", kMailboxPassword);
  std::string error;
  ASSERT_TRUE(server_->setFault("track", "3002", error)) << error;
  EXPECT_FALSE(tr::TrackRequest(context(), error));
  EXPECT_EQ(error.substr(0, 6), "3002: ") << error;
  EXPECT_TRUE(rows("TRACKHDR", {"TRACK_NO"}).empty());
}

TEST_F(Tracking, FailedConnectionPassesTheNumberOver) {
  request({"7Q5555555555", "7Q6666666666"});
  int connects = 0;
  transmit::TRequestContext c = context();
  c.connect = [&connects](std::string& error) {
    ++connects;
    error = "999: Failed to connect with ZAL Data Centre";
    return false;
  };
  std::vector<std::string> lines;
  c.status = [&lines](const std::string& l) { lines.push_back(l); };
  std::string error;
  EXPECT_TRUE(tr::TrackRequest(c, error));
  EXPECT_EQ(connects, 2);
  EXPECT_EQ(error, "999: Failed to connect with ZAL Data Centre");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "7Q5555555555 was not tracked: 999: Failed to connect with ZAL Data Centre");
  EXPECT_TRUE(rows("TRACKHDR", {"TRACK_NO"}).empty());
}

TEST_F(Tracking, MissingTablesFailTheRequest) {
  fs::remove(station_ / "TRACKDET.dbf");
  fs::remove(station_ / "TRACKDET.cdx");
  request({"7Q5555555555"});
  std::string error;
  EXPECT_FALSE(tr::TrackRequest(context(), error));
  EXPECT_NE(error.find("TRACKDET"), std::string::npos) << error;
}

// A link that answers what the data centre never sends: as text, from a file outside the
// programs' directory, or damaged.
class StandInTracking : public link::TZALlinkHTTP {
 public:
  StandInTracking() : TZALlinkHTTP(link::LinkConfig{}) {}
  std::string answer;
  std::string file;  // the answer as this file instead of text
  int TrackRequest(int16_t, const std::string&, std::string& text, std::string& answerFile,
                   int& isFile) override {
    if (file.empty()) {
      text = answer;
      isFile = 0;
    } else {
      WriteAll(file, answer);
      answerFile = file;
      isFile = 1;
    }
    return 0;
  }
};

TEST_F(Tracking, UntrustedAnswersThroughTheRequest) {
  request({"7Q1111111111"});
  StandInTracking stand;
  link::TLinkComponents components;
  components.http2 = &stand;
  transmit::TRequestContext c = context();
  c.link = &components;
  c.connect = [](std::string&) { return true; };
  std::vector<std::string> lines;
  c.status = [&lines](const std::string& l) { lines.push_back(l); };

  // As text, cut inside the second scan: the entry and its first scan are stored.
  stand.answer = Answer(0, 1, "", Entry("7Q1111111111", 2)).substr(0, 32 + 338 + 215 + 10);
  std::string error;
  ASSERT_TRUE(tr::TrackRequest(c, error)) << error;
  EXPECT_FALSE(exists("trackrsp.txt"));
  EXPECT_EQ(rows("TRACKDET", {"MESSAGE"}), (std::vector<std::vector<std::string>>{{"Scan 1"}}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 14), "7Q1111111111: ");
  EXPECT_NE(lines[0].find("1 of 2 scans"), std::string::npos) << lines[0];

  // A file outside the programs' directory is neither read nor deleted.
  lines.clear();
  stand.file = (dir_ / "elsewhere.txt").string();
  stand.answer = Answer(0, 1, "", Entry("7Q1111111111", 3));
  ASSERT_TRUE(tr::TrackRequest(c, error)) << error;
  EXPECT_TRUE(fs::exists(stand.file));
  EXPECT_EQ(rows("TRACKDET", {"MESSAGE"}).size(), 1u);
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{"A tracking answer outside the programs' directory was ignored"}));
}

// ---- The window's logic ----------------------------------------------------------------------

class TrackingForm : public Tracking {
 protected:
  std::unique_ptr<tr::TTrackForm> form(std::string language = "US") {
    tr::TTrackEnvironment env;
    env.request = context();
    env.language = std::move(language);
    env.repaint = [this] { ++repaints_; };
    env.enableControls = [this](bool on) { enabled_.push_back(on); };
    env.printOptions.printers = [] { return std::vector<std::string>{}; };
    env.printOptions.libraryDir = dir_ / "nolibs";
    return std::make_unique<tr::TTrackForm>(std::move(env));
  }
  void texts() {
    std::vector<station::test::LanguageRow> r;
    for (int n = 5404; n <= 5409; ++n)
      r.push_back({"US", n, "", "", "", "Col" + std::to_string(n)});
    for (int n = 5421; n <= 5426; ++n) r.push_back({"US", n, "", "", "", "T" + std::to_string(n)});
    r.push_back({"US", 5316, "", "", "", "Delivered"});
    r.push_back({"US", 5317, "", "", "", "In transit"});
    r.push_back({"US", 8207, "", "", "", "No information"});
    r.push_back({"US", 8208, "", "", "", "Tracking complete"});
    station::test::MakeLanguageTable(station_.string(), r);
  }
  int repaints_ = 0;
  std::vector<bool> enabled_;
};

TEST_F(TrackingForm, ShowListsTheRequestsWithColumnsFromTheLanguageTable) {
  texts();
  request({"7Q1111111111", "7Q2222222222"});
  auto f = form();
  f->Show(600);
  EXPECT_EQ(f->List(), (std::vector<std::string>{"7Q1111111111", "7Q2222222222"}));
  ASSERT_EQ(f->Parallel().size(), 2u);
  EXPECT_EQ(f->Parallel()[0].shipmentId, "-1");
  EXPECT_EQ(f->Parallel()[0].day, 0);
  EXPECT_EQ(f->ColumnWidths(), (std::array<int, 6>{150, 200, 50, 50, 75, 60}));
  EXPECT_EQ(f->ColumnTitles(),
            (tr::TGridRow{"Col5404", "Col5405", "Col5406", "Col5407", "Col5408", "Col5409"}));
  EXPECT_EQ(f->Page(), tr::TTrackPage::Splash);
  EXPECT_EQ(f->Grid().size(), 1u);
  // Widths with fractions dropped: w = 613 / 6 = 102.
  f->Show(613);
  EXPECT_EQ(f->ColumnWidths(), (std::array<int, 6>{153, 204, 51, 51, 76, 61}));
}

TEST_F(TrackingForm, AddSequentialAndDeleteTwoSelected) {
  auto f = form();
  f->Show(600);
  f->Add("7Q1234560199999995", true, "3");
  f->Add("7Q123456789", false, "");
  f->Add("7Q123456789", true, "");  // "How many" not above 0: nothing
  EXPECT_EQ(f->List(), (std::vector<std::string>{"7Q1234560199999995", "7Q1234560100000014",
                                                 "7Q1234560100000023", "7Q123456789"}));
  EXPECT_EQ(rows("TRACKREQ", {"TRACK_NO", "SHIPMENTID", "FILEDATE"}),
            (std::vector<std::vector<std::string>>{{"7Q1234560199999995", "-1", ""},
                                                   {"7Q1234560100000014", "-1", ""},
                                                   {"7Q1234560100000023", "-1", ""},
                                                   {"7Q123456789", "-1", ""}}));
  f->Delete({3, 1});
  EXPECT_EQ(f->List(), (std::vector<std::string>{"7Q1234560199999995", "7Q1234560100000023"}));
  EXPECT_EQ(f->Parallel().size(), 2u);
  EXPECT_EQ(rows("TRACKREQ", {"TRACK_NO"}), (std::vector<std::vector<std::string>>{
                                                {"7Q1234560199999995"}, {"7Q1234560100000023"}}));
  EXPECT_EQ(recCount("TRACKREQ"), 2);  // packed
}

TEST_F(TrackingForm, RunShowsProgressThenTheFirstNumber) {
  texts();
  uploaded({{"7Q5555555555", 1, "PO 9", "ACME LTD", "KANATA"}});
  request({"7Q5555555555", "7Q9999999999"});
  auto f = form();
  f->Show(600);
  app_->Link().wrapper->OnZALlinkNotify = [&f](std::string& t, int16_t c, int32_t b, int32_t n) {
    f->OnZALlinkNotify(t, c, b, n);
  };
  EXPECT_TRUE(f->Run());
  EXPECT_EQ(enabled_, (std::vector<bool>{false, true}));
  EXPECT_GT(repaints_, 2);
  EXPECT_EQ(f->Selected(), 0);
  EXPECT_EQ(f->Titles(), (std::vector<std::string>{"T5421", "", "T5422", "", "T5423", "T5424",
                                                   "T5425", "T5426"}));
  EXPECT_EQ(f->Info(), (std::vector<std::string>{"7Q5555555555", "", "01", "", "In transit", "", "",
                                                 "ACME LTD"}));
  EXPECT_EQ(f->Page(), tr::TTrackPage::Default);
  ASSERT_EQ(f->Grid().size(), 1u);
  EXPECT_EQ(f->Grid()[0][0], "Manifest received");
  EXPECT_EQ(f->Grid()[0][4].size(), 11u);  // "dd mmm yyyy"

  // The unknown number shows its error, without scans.
  f->ShowNumber(1);
  // The status shows the first 37 characters of the error text.
  EXPECT_EQ(f->Info()[4], "Tracking number 7Q9999999999 not foun");
  EXPECT_EQ(f->Page(), tr::TTrackPage::Splash);
}

TEST_F(TrackingForm, RunReportsProgressAndTheLinkError) {
  request({"7Q5555555555"});
  app_->Link().http2->SetNamedValue("MailboxID", kMailbox);
  app_->Link().http2->SetNamedValue("Password", kMailboxPassword);
  std::string error;
  ASSERT_TRUE(server_->setFault("track", "3002", error)) << error;
  auto f = form();
  f->Show(600);
  EXPECT_FALSE(f->Run());
  // The window's progress lines are not wired here: "Working..." and the link's error text.
  ASSERT_EQ(f->Info().size(), 2u);
  EXPECT_EQ(f->Info()[0], "Working...");
  EXPECT_EQ(f->Info()[1].substr(0, 6), "3002: ");
}

TEST_F(TrackingForm, NumberWithoutAnswerAndDates) {
  texts();
  request({"7Q1111111111"});
  auto f = form();
  f->Show(600);
  f->ShowNumber(0);
  EXPECT_EQ(f->Titles(), (std::vector<std::string>{"Message:"}));
  EXPECT_EQ(f->Info(), (std::vector<std::string>{"No information"}));
  store("7Q1111111111", Answer(0, 1, "", Entry("7Q1111111111", 1)));
  f->ShowNumber(0);
  EXPECT_EQ(f->Info()[4], "Delivered");
  EXPECT_EQ(f->Info()[5], "15 Dec 2026");
  EXPECT_EQ(f->Grid()[0][4], "14 Dec 2026");
  EXPECT_EQ(tr::DayMonthYear("2026AB15", false), "");
  EXPECT_EQ(tr::DayMonthYear("", false), "");
}

TEST_F(TrackingForm, ProofOfDeliveryOnlyForArchivedShipments) {
  request({"7Q1111111111"});
  auto f = form();
  f->Show(600);
  f->PrintProofOfDelivery({0});
  ASSERT_EQ(f->Info().size(), 1u);
  EXPECT_NE(f->Info()[0].find("no archived shipment"), std::string::npos) << f->Info()[0];
  // The archived table of 16 December 2026.
  const long day = static_cast<long>(platform::encodeDate(2026, 12, 16));
  EXPECT_EQ(tr::ArchivedShipmentTable("C:\\KV\\DATA", day),
            "C:\\KV\\DATA\\ARCHIVE\\202612\\S261216");
}

}  // namespace
}  // namespace kv::testing
