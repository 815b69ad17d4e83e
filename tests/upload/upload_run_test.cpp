// The run over pldstat against the project's data centre, run in-process on 127.0.0.1: a day is
// sent and its row marked, a refused file stays unsent with the data centre's code and text and
// is listed in control.zal, 3005 counts as sent, 5001 to 5004 start commissioning again, and a
// station that is not connected gets -9.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <map>

#include "link/link_glue.h"
#include "link/zal_registry.h"
#include "tests/dcserver/server_fixture.h"
#include "tests/upload/upload_test_station.h"
#include "transmit/upload/isp_account.h"
#include "transmit/upload/upload_driver.h"
#include "transmit/upload/upload_fields.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload::test {
namespace {

using kv::testing::kMailbox;
using kv::testing::kMailboxPassword;

// The fields of every pldstat row, in record order.
std::vector<std::map<std::string, std::string>> StatusRows(const TestStation& st) {
  std::vector<std::map<std::string, std::string>> rows;
  const int cb = xbase::OpenData();
  const int t = xbase::mOpen(cb, platform::joinPath(st.dir, "pldstat"), "");
  for (int rc = xbase::d4top(t); t != 0 && rc == 0; rc = xbase::d4skip(t, 1)) {
    std::map<std::string, std::string> row;
    for (const char* f : {"SENT", "TX_DATE", "TX_TIME", "RETRYS", "ERRCODE", "ERRMSG", "SEQNO"}) {
      row[f] = TrimRight(xbase::fetch(t, f));
      row[f].erase(0, row[f].find_first_not_of(' '));
    }
    rows.push_back(row);
  }
  if (t != 0) xbase::d4close(t);
  xbase::CloseData(cb);
  return rows;
}

std::string ControlLine(const std::string& sequence, const std::string& mailbox) {
  return "40" + Pad("PLD" + sequence + ".MSG", 12) + Pad(mailbox, 24) + "20261215" +
         std::string(15 - sequence.size(), '0') + sequence + "1" + "00000000" + "00000000" +
         Blanks(120) + "\r\n";
}

class UploadRunTest : public kv::testing::DataCentreFixture {
 protected:
  void SetUp() override {
    DataCentreFixture::SetUp();
    link::SetZALRegistryBackend(link::ZALRegistryBackend{
        [](std::string_view, std::string_view) { return std::string(); },
        [](std::string_view, std::string_view, std::string_view) { return true; }});
    link::LinkConfig config;
    config.url = "http://127.0.0.1:" + std::to_string(server_->port());
    config.workDir = dir_ / "work";
    config.credentialsFile = dir_ / "cred" / "link.cred";
    config.connectTimeoutSeconds = 5;
    config.stallSeconds = 2;
    std::string error;
    ASSERT_TRUE(link::CreateLink(link_, config, error)) << error;
    link_.http2->SetNamedValue("MailboxID", kMailbox);
    link_.http2->SetNamedValue("Password", kMailboxPassword);
    ASSERT_TRUE(link::ConnectLink(link_, error)) << error;

    MakeStation(st_);
    st_.Archive('S', {BaseShipment("1", kTrack)});
    st_.Archive('P', {BasePackage("1", "1", kTrack)});
    st_.Archive('I', {});
  }
  void TearDown() override {
    link::DisconnectLink(link_);
    link_ = link::TLinkComponents{};
    link::SetZALRegistryBackend(link::ZALRegistryBackend{});
    DataCentreFixture::TearDown();
  }

  void Run(bool buildOnly = false) {
    auto settings = st_.Settings();
    TUploadEnvironment env;
    env.settings = settings.get();
    env.link = &link_;
    env.status = [this](const std::string& line) { status_.push_back(line); };
    env.commission = [this] {
      ++commissioned_;
      return commissionResult_;
    };
    TUpload upload(env);
    upload.Run(buildOnly);
  }

  void Fault(const char* action) {
    std::string error;
    ASSERT_TRUE(server_->setFault("upload", action, error)) << error;
  }

  std::string Control() { return ReadFile(st_.root / "control.zal"); }
  std::filesystem::path UploadFile() { return st_.root / "pld" / "pld7.txt"; }
  bool Stored() { return kv::testing::AnyFileHolds(dir_ / "dc", kTrack); }

  TestStation st_;
  link::TLinkComponents link_;
  std::vector<std::string> status_;
  int commissioned_ = 0;
  int commissionResult_ = 0;
};

TEST_F(UploadRunTest, SendsTheDayOnceAndMarksItsRow) {
  Run();
  auto rows = StatusRows(st_);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["SENT"], "T");
  EXPECT_EQ(rows[0]["ERRCODE"], "0");
  EXPECT_EQ(rows[0]["ERRMSG"], "Successful");
  EXPECT_EQ(rows[0]["RETRYS"], "1");
  EXPECT_EQ(rows[0]["TX_DATE"], platform::formatDateTime("yyyymmdd", platform::now()));
  EXPECT_EQ(rows[0]["TX_TIME"].size(), 8u);
  EXPECT_TRUE(Stored());
  // Only the header line: nothing was left unsent.
  std::string control = Control();
  ASSERT_EQ(control.size(), 180u);
  EXPECT_EQ(control.substr(0, 4), "0000");
  EXPECT_EQ(control.substr(18, 20), Pad("ZAL LT32", 20));
  EXPECT_EQ(control.substr(38, 10), Pad("ZAL10.0.0", 10));
  EXPECT_EQ(control.substr(48, 35), Pad("NORTHWIND", 35));
  EXPECT_EQ(control.substr(118, 14), Pad("6135550100", 14));
  // The file header names the mailbox and the sequence number.
  std::string file = ReadFile(UploadFile());
  EXPECT_EQ(file.substr(6, 24), Pad(kMailbox, 24));
  EXPECT_EQ(file.substr(48, 15), "000000000000007");

  // The main shipper had no dial-up account: the data centre's one is kept, its password
  // enciphered in KORVALIN.INI and not in the shared SHIPPER table.
  {
    auto settings = st_.Settings();
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, platform::joinPath(st_.dir, "shipper"), "");
    ASSERT_NE(t, 0);
    xbase::d4top(t);
    EXPECT_NE(TrimRight(xbase::fetch(t, "PLDUSER1")), "");
    EXPECT_EQ(TrimRight(xbase::fetch(t, "PLDPASS1")), "");
    std::string password;
    EXPECT_TRUE(ReadIspPassword(*settings, t, password));
    EXPECT_FALSE(password.empty());
    EXPECT_EQ(ReadFile(st_.root / "KORVALIN.INI").find(password), std::string::npos);
    xbase::d4close(t);
    xbase::CloseData(cb);
  }

  // A second run sends nothing.
  Fault("500");  // any upload would now fail
  Run();
  rows = StatusRows(st_);
  EXPECT_EQ(rows[0]["RETRYS"], "1");
  EXPECT_EQ(rows[0]["SENT"], "T");
  EXPECT_EQ(Control().size(), 180u);
}

TEST_F(UploadRunTest, RefusedFileStaysUnsentAndIsListed) {
  Fault("50510");  // refused; detail 3104
  Run();
  auto rows = StatusRows(st_);
  EXPECT_EQ(rows[0]["SENT"], "F");
  EXPECT_EQ(rows[0]["ERRCODE"], "3104");
  EXPECT_NE(rows[0]["ERRMSG"], "");
  EXPECT_NE(rows[0]["ERRMSG"], "Successful");
  EXPECT_EQ(rows[0]["RETRYS"], "1");
  EXPECT_TRUE(std::filesystem::exists(UploadFile()));
  std::string control = Control();
  ASSERT_EQ(control.size(), 180u + 200u);
  EXPECT_EQ(control.substr(180), ControlLine("7", kMailbox));

  // The next run tries again and succeeds.
  server_->clearFaults();
  Run();
  rows = StatusRows(st_);
  EXPECT_EQ(rows[0]["SENT"], "T");
  EXPECT_EQ(rows[0]["RETRYS"], "2");
  EXPECT_EQ(rows[0]["ERRMSG"], "Successful");
  EXPECT_EQ(Control().size(), 180u);
}

// The disk fills up under the upload file: the process may write no file beyond a few kilobytes
// (the limit of the file size, as a full disk cuts the file short). The row stays unsent with its
// code, nothing is sent or listed, no cut-short file is left; once space is back the next run
// sends the whole file.
TEST_F(UploadRunTest, AFullDiskSendsNothingAndTheNextRunSendsTheWholeFile) {
  std::vector<Row> shipments, packages;
  for (int i = 10; i < 50; ++i) {
    const std::string id = std::to_string(i);
    const std::string track = "7Q12345601000000" + id;
    shipments.push_back(BaseShipment(id, track));
    packages.push_back(BasePackage(id, "1", track));
  }
  st_.Archive('S', shipments);
  st_.Archive('P', packages);
  constexpr rlim_t kRoom = 8192;
  ASSERT_LT(std::filesystem::file_size(st_.root / "pldstat.dbf"), kRoom);

  {
    auto settings = st_.Settings();
    TUploadEnvironment env;
    env.settings = settings.get();
    env.link = &link_;
    env.status = [this](const std::string& line) { status_.push_back(line); };
    TUpload upload(env);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    full.rlim_cur = kRoom;
    auto* const oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    upload.Run(false);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
  }
  auto rows = StatusRows(st_);
  EXPECT_EQ(rows[0]["SENT"], "F");
  EXPECT_EQ(rows[0]["ERRCODE"], std::to_string(kUploadFileNotWritten));
  EXPECT_EQ(rows[0]["ERRMSG"].rfind("Cannot write upload file: File too large", 0), 0u)
      << rows[0]["ERRMSG"];
  EXPECT_FALSE(std::filesystem::exists(UploadFile()));
  EXPECT_FALSE(std::filesystem::exists(st_.root / "pld" / "pld7.txt.part"));
  EXPECT_FALSE(Stored());
  EXPECT_EQ(Control().size(), 180u);  // nothing listed for another program to send
  ASSERT_FALSE(status_.empty());
  EXPECT_NE(status_.back().find("nothing was sent"), std::string::npos) << status_.back();

  Run();
  rows = StatusRows(st_);
  EXPECT_EQ(rows[0]["SENT"], "T") << rows[0]["ERRMSG"];
  EXPECT_EQ(rows[0]["RETRYS"], "2");
  const std::string whole = ReadFile(UploadFile());
  EXPECT_GT(whole.size(), kRoom);
  bool storedWhole = false;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_ / "dc")) {
    if (e.is_regular_file() && ReadFile(e.path()) == whole) storedWhole = true;
  }
  EXPECT_TRUE(storedWhole);
}

TEST_F(UploadRunTest, ResultCodesOfTheDataCentre) {
  struct Case {
    const char* fault;
    int commissionResult;
    const char* sent;
    const char* code;
    int commissions;
    const char* message;  // how the row's text starts
    const char* status;   // part of the last status line, or null for none
  };
  const Case cases[] = {
      // already processed: counts as sent
      {"3005", 0, "T", "0", 0, "Successful", nullptr},
      // not commissioned: commissioning again, which succeeds
      {"5001", 0, "F", "5001", 1, "Commissioned again: ", "commissioned again"},
      // password expired: commissioning again, which fails
      {"5004", 1, "F", "5004", 1, "Commissioning again failed: ", "commissioning again failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    MakeStation(st_);  // a fresh unsent row
    commissioned_ = 0;
    commissionResult_ = c.commissionResult;
    status_.clear();
    Fault(c.fault);
    Run();
    auto rows = StatusRows(st_);
    EXPECT_EQ(rows[0]["SENT"], c.sent);
    EXPECT_EQ(rows[0]["ERRCODE"], c.code);
    EXPECT_EQ(rows[0]["ERRMSG"].rfind(c.message, 0), 0u) << rows[0]["ERRMSG"];
    EXPECT_EQ(commissioned_, c.commissions);
    if (c.status) {
      ASSERT_FALSE(status_.empty());
      EXPECT_NE(status_.back().find(c.status), std::string::npos) << status_.back();
      EXPECT_NE(status_.back().find(c.code), std::string::npos) << status_.back();
    }
  }
}

TEST_F(UploadRunTest, NotConnected) {
  link::DisconnectLink(link_);
  link_.connected = false;
  Run();
  auto rows = StatusRows(st_);
  EXPECT_EQ(rows[0]["SENT"], "F");
  EXPECT_EQ(rows[0]["ERRCODE"], "-9");
  EXPECT_EQ(rows[0]["ERRMSG"], "Not Connected to Data Centre");
  EXPECT_EQ(Control().size(), 380u);

  st_.Ini("System Settings", "Language", "FR");
  Run();
  EXPECT_EQ(StatusRows(st_)[0]["ERRMSG"],
            "Non connect\xE9 au Centre de donn\xE9"
            "es");
}

TEST_F(UploadRunTest, EveryUnsentRowIsAttemptedInTableOrder) {
  st_.Table(st_.dir, schema::tables::kPldStat,
            {{{"FILEDATE", "20261214"}, {"MANINUM", kManifest}, {"SEQNO", "6"}, {"SENT", "F"}},
             {{"FILEDATE", "20261215"}, {"MANINUM", kManifest}, {"SEQNO", "5"}, {"SENT", "T"}},
             {{"FILEDATE", "20261215"}, {"MANINUM", kManifest}, {"SEQNO", "7"}, {"SENT", "F"}},
             {{"FILEDATE", "20261215"}, {"MANINUM", "0000000017"}, {"SEQNO", "8"}, {"SENT", "F"}}});
  Run();
  auto rows = StatusRows(st_);
  ASSERT_EQ(rows.size(), 4u);
  // No tables for the 14th.
  EXPECT_EQ(rows[0]["SENT"], "F");
  EXPECT_EQ(rows[0]["ERRCODE"], "-1");
  EXPECT_EQ(rows[0]["ERRMSG"], "Cannot find Shipment Table");
  // Already sent: left alone.
  EXPECT_EQ(rows[1]["RETRYS"], "");
  // Sent.
  EXPECT_EQ(rows[2]["SENT"], "T");
  // Another manifest of the day: nothing selected, marked sent without a file.
  EXPECT_EQ(rows[3]["SENT"], "T");
  EXPECT_EQ(rows[3]["ERRMSG"], "Successful");
  EXPECT_FALSE(std::filesystem::exists(st_.root / "pld" / "pld8.txt"));
  EXPECT_EQ(Control().size(), 180u);
}

TEST_F(UploadRunTest, BuildOnlyListsTheFileAndLeavesTheRowUnsent) {
  Run(true);
  auto rows = StatusRows(st_);
  EXPECT_EQ(rows[0]["SENT"], "F");
  EXPECT_EQ(rows[0]["ERRCODE"], "1");
  EXPECT_EQ(rows[0]["ERRMSG"], "Unknown error");
  EXPECT_TRUE(std::filesystem::exists(UploadFile()));
  EXPECT_FALSE(Stored());
  EXPECT_EQ(Control().substr(180), ControlLine("7", kMailbox));
}

TEST_F(UploadRunTest, EmptyStatusTableGivesTheHeaderOnly) {
  st_.Table(st_.dir, schema::tables::kPldStat, {});
  Run();
  EXPECT_EQ(Control().size(), 180u);
}

TEST_F(UploadRunTest, CrossBorderStationUsesTheAccountsMailbox) {
  // The link starts with another mailbox; the shipper record of the day's account names the
  // fixture's mailbox, which both the header and the send then use.
  link_.http2->SetNamedValue("MailboxID", "OTHERBOX");
  st_.Ini("System Settings", "Borderway", "1");
  st_.Table(st_.dir, schema::tables::kShipper,
            {{{"SHIPPER_ID", "MAIN"}, {"MAIN", "T"}, {"SH_ACCTNO", "999999"}},
             {{"SHIPPER_ID", "NACB1"},
              {"MAIN", "F"},
              {"SH_ACCTNO", "123456"},
              {"PLDUSER1", "dialup"},
              {"PLDMAILBOX", kMailbox},
              {"PLDPWD", kMailboxPassword}}});
  Run();
  auto rows = StatusRows(st_);
  EXPECT_EQ(rows[0]["SENT"], "T") << rows[0]["ERRMSG"];
  EXPECT_EQ(ReadFile(UploadFile()).substr(6, 24), Pad(kMailbox, 24));
}

}  // namespace
}  // namespace kv::upload::test
