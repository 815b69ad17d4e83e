// The data-centre requests: sequence numbers, request files and headers, book numbers, and each
// request through Wirepost's switches and menu items against the in-process data centre; then
// the answers a data centre should never send, through a stand-in link.
#include "transmit/requests.h"

#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

#include "station/msg_file.h"
#include "tests/station/shipper_test_tables.h"
#include "tests/transmit/wirepost_fixture.h"
#include "tools/schema/schema.h"
#include "tools/schema/tables.h"
#include "transmit/upload/isp_account.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;
using station::test::Row;
using transmit::TRequestContext;
using transmit::TWirepostApp;
using transmit::TWirepostOperations;

// ---- Station ---------------------------------------------------------------------------------

class Requests : public WirepostFixture {
 protected:
  void SetUp() override {
    WirepostFixture::SetUp();
    std::string error;
    ASSERT_TRUE(schema::createTable(station_.string(), schema::tables::kPldSetup,
                                    schema::Layout::Current, error))
        << error;
  }

  void shippers(const std::vector<Row>& rows) {
    station::test::MakeTable((station_ / "SHIPPER").string(),
                             schema::fieldsOf(schema::tables::kShipper, schema::Layout::Current),
                             schema::tagsOf(schema::tables::kShipper, schema::Layout::Current),
                             rows);
  }

  // Wirepost with this build's requests, the commissioning password set.
  TWirepostApp& run(bool password = true) {
    TWirepostOperations ops;
    transmit::InstallOperations(ops);
    start(std::move(ops));
    if (password) app_->Settings()->CommissionPassword().SetValue(kCommissionPassword);
    return *app_;
  }

  // The station's own mailbox, as a commissioned station's link holds it.
  void login(const std::string& mailbox = kMailbox,
             const std::string& password = kMailboxPassword) {
    app_->Link().http2->SetNamedValue("MailboxID", mailbox);
    app_->Link().http2->SetNamedValue("Password", password);
  }

  std::string get(long recno, const char* name) {
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, (station_ / "SHIPPER").string(), "");
    xbase::d4go(t, recno);
    std::string value = xbase::fetch(t, name);
    xbase::d4close(t);
    xbase::CloseData(cb);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
  }

  long seqno() {
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, (station_ / "pldsetup").string(), "");
    xbase::d4top(t);
    long v = xbase::lfetch(t, "SEQNO");
    xbase::d4close(t);
    xbase::CloseData(cb);
    return v;
  }

  void setSeqno(long value) {
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, (station_ / "pldsetup").string(), "");
    if (xbase::d4top(t) != 0) xbase::d4appendBlank(t);
    xbase::ireplace(t, "SEQNO", value);
    xbase::d4close(t);
    xbase::CloseData(cb);
  }

  std::string allStatus() const {
    std::string all;
    for (const auto& l : view_.lines) all += l + "\n";
    return all;
  }

  // The messages the data centre stored from the mailbox.
  std::vector<std::string> sent(const std::string& mailbox) {
    std::vector<std::string> out;
    const fs::path dir = dir_ / "dc" / "mailboxes" / mailbox / "sent";
    if (!fs::exists(dir)) return out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) out.push_back(ReadAll(f));
    return out;
  }

  TRequestContext context() {
    TRequestContext c;
    c.settings = app_->Settings();
    c.link = &app_->Link();
    c.status = [this](const std::string& l) { view_.AddStatus(l); };
    return c;
  }
};

Row mainShipper() {
  return {{"SHIPPER_ID", "MAIN"},     {"MAIN", "T"},           {"SH_ACCTNO", "A100"},
          {"SH_NAME", "North Co"},    {"SH_ADDR1", "1 Main"},  {"SH_CITY", "Ottawa"},
          {"SH_PROV", "ON"},          {"SH_POSTAL", "K1A0B1"}, {"SH_CONTACT", "Ann"},
          {"SH_PHONE", "6135550100"}, {"COMMD", "T"},          {"BOOK1", "77"}};
}

Row added(const char* id, const char* account) {
  return {{"SHIPPER_ID", id},
          {"SH_ACCTNO", account},
          {"SH_NAME", "Added"},
          {"SH_CITY", "Hull"},
          {"COMMD", "F"}};
}

// ---- Sequence numbers and request files -------------------------------------------------------

TEST_F(Requests, SequenceNumbersRunFrom1To99999AndAround) {
  const struct {
    long stored;
    long next;
  } cases[] = {{0, 1}, {41, 42}, {99998, 99999}, {99999, 1}, {-3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    setSeqno(c.stored);
    std::string error;
    EXPECT_EQ(transmit::NextRequestSequence(station_.string(), error), c.next) << error;
    EXPECT_EQ(seqno(), c.next);
  }
  std::string error;
  EXPECT_EQ(transmit::NextRequestSequence((station_ / "none").string(), error), 0);
  EXPECT_FALSE(error.empty());
}

// Two programs taking numbers at once never get the same one (a child process and this one; no
// data centre runs here, so the fork copies no threads).
TEST(RequestSequence, TwoProgramsNeverShareANumber) {
  const fs::path dir = MakeTempDir("kv-seq-");
  std::string error;
  ASSERT_TRUE(
      schema::createTable(dir.string(), schema::tables::kPldSetup, schema::Layout::Current, error))
      << error;
  constexpr int kEach = 150;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const fs::path mine = dir / (child == 0 ? "child.txt" : "parent.txt");
  {
    std::ofstream out(mine);
    for (int i = 0; i < kEach; ++i) {
      std::string e;
      out << transmit::NextRequestSequence(dir.string(), e) << "\n";
    }
  }
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::set<long> numbers;
  for (const char* name : {"child.txt", "parent.txt"}) {
    std::ifstream in(dir / name);
    long n = 0;
    while (in >> n) {
      EXPECT_GT(n, 0);
      numbers.insert(n);
    }
  }
  EXPECT_EQ(numbers.size(), 2u * kEach);
  fs::remove_all(dir);
}

TEST_F(Requests, MenuItemsRunTheRequests) {
  shippers({mainShipper(), added("S2", "B200")});
  run();
  app_->MenuCommission();
  EXPECT_EQ(view_.title(), "Commissioning Successful") << allStatus();
  EXPECT_TRUE(view_.menus);
  app_->MenuAddShipper();
  EXPECT_EQ(view_.title(), "Add shippers successful...") << allStatus();
  EXPECT_EQ(get(2, "ERR_MESS"), "Waiting for book numbers");
  app_->MenuCheckForMail();
  EXPECT_GT(std::stol(get(2, "BOOK1")), 0);
  EXPECT_TRUE(view_.menus);
}

TEST_F(Requests, HeadersAndBodyLength) {
  const std::string h = transmit::LongRequestHeader("AddShipper", "20261216", 42, "ZAL9");
  ASSERT_EQ(h.size(), 74u);
  EXPECT_EQ(h,
            "0000AddShipper     20261216000000000000042ZAL9" + std::string(20, ' ') + "00000000");
  EXPECT_EQ(transmit::ShortRequestHeader("A100"), "0000SA100      00000000");

  const fs::path src = station_ / "a.tmp";
  WriteAll(src, h + std::string(120, 'x'));
  std::string error;
  ASSERT_TRUE(transmit::FillBodyLength(src.string(), (station_ / "a.req").string(), 74, error));
  EXPECT_EQ(ReadAll(station_ / "a.req").substr(66, 8), "00000120");
  WriteAll(src, "0000S");
  EXPECT_FALSE(transmit::FillBodyLength(src.string(), (station_ / "a.req").string(), 23, error));
}

TEST_F(Requests, BookNumbersFromAnAnswerFile) {
  const struct {
    const char* name;
    std::string answer;
    const char* commd;
    const char* book1;
    const char* book2;
  } cases[] = {
      {"BothBooks", "BOOK1=5001\r\nBOOK2=5002\r\n", "T", "5001", "5002"},
      {"OnlySlot2LeavesCommd", "BOOK2=9\r\n", "F", "-1", "9"},
      {"LowerCaseAndNotANumber", "book1=abc\r\n", "T", "0", "-1"},
      {"NoEqualsIsSkipped", "BOOK1 5001\r\nBOOK2=3\r\n", "F", "-1", "3"},
      {"TwoLinesOnly", "BOOK7=1\r\nBOOK8=2\r\nBOOK1=9\r\n", "F", "-1", "-1"},
      {"ValueCutToTenCharacters", "BOOK1=12345678901\r\n", "T", "1234567890", "-1"},
      {"SignedValuesReadZero", "BOOK1=-123\r\nBOOK2=+45\r\n", "T", "0", "0"},
      {"NoLineEnd", "x\r\nBOOK1=8", "T", "8", "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shippers({{{"COMMD", "F"}, {"BOOK1", "-1"}, {"BOOK2", "-1"}, {"PAGE", "4"}}});
    const fs::path answer = station_ / "books.ans";
    WriteAll(answer, c.answer);
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, (station_ / "SHIPPER").string(), "");
    xbase::d4top(t);
    TRequestContext ctx;
    transmit::ReadBookNumbers(ctx, answer.string(), t);
    xbase::d4close(t);
    xbase::CloseData(cb);
    EXPECT_FALSE(fs::exists(answer));
    EXPECT_EQ(get(1, "COMMD"), c.commd);
    EXPECT_EQ(get(1, "BOOK1"), c.book1);
    EXPECT_EQ(get(1, "BOOK2"), c.book2);
  }
}

// ---- Commissioning ---------------------------------------------------------------------------

TEST_F(Requests, CommissioningTheMainShipper) {
  shippers({added("S2", "B200"), mainShipper()});
  run();
  EXPECT_TRUE(dispatch("/C"));
  EXPECT_EQ(content("success.txt"), "Success\r\n") << allStatus();
  EXPECT_EQ(view_.title(), "Commissioning Successful");

  const std::string req = content("pc_comm.req");
  ASSERT_GT(req.size(), 23u);
  EXPECT_EQ(req.substr(0, 15), "0000SA100      ");
  EXPECT_EQ(req.substr(15, 8), station::EncodeNumber(8, static_cast<double>(req.size() - 23)));
  EXPECT_EQ(req.substr(23, 16), "{installation}\r\n");
  EXPECT_NE(req.find("\r\nsiteName=North Co\r\n"), std::string::npos);
  EXPECT_NE(req.find("\r\n\r\n{shipper=A100}\r\naddress1=1 Main\r\naddress3=\r\n"),
            std::string::npos);
  EXPECT_EQ(content("pc_comm.tmp").substr(15, 8), "00000000");

  EXPECT_EQ(get(2, "COMMD"), "T");
  EXPECT_GT(std::stol(get(2, "BOOK1")), 0);
  EXPECT_GT(std::stol(get(2, "BOOK2")), 0);
  EXPECT_EQ(get(2, "PAGE"), "0");
  EXPECT_FALSE(get(2, "PLDUSER1").empty());
  EXPECT_TRUE(get(2, "PLDPASS1").empty());    // the dial-up password is kept enciphered
  EXPECT_TRUE(get(2, "PLDMAILBOX").empty());  // only for cross-border shippers
  EXPECT_EQ(get(1, "COMMD"), "F");
  EXPECT_FALSE(exists("pc_comm.ans"));
  // The commissioning password never shows.
  EXPECT_EQ(allStatus().find(kCommissionPassword), std::string::npos);
}

TEST_F(Requests, CommissioningTheCrossBorderShippers) {
  Row nacb1 = added("N1", "C300");
  nacb1.push_back({"NACB", "T"});
  nacb1.push_back({"COMMD", "T"});
  Row nacb2 = added("N2", "C400");
  nacb2.push_back({"NACB", "T"});
  shippers({mainShipper(), nacb1, nacb2});
  ini("System Settings", "Borderway", "1");
  run();
  EXPECT_TRUE(dispatch("/C"));
  EXPECT_TRUE(exists("success.txt")) << allStatus();
  for (long r : {2L, 3L}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(get(r, "COMMD"), "T");
    EXPECT_GT(std::stol(get(r, "BOOK1")), 0);
    EXPECT_EQ(get(r, "PLDMAILBOX"), r == 2 ? "ZALC300" : "ZALC400");
    EXPECT_FALSE(get(r, "PLDPWD").empty());
    EXPECT_FALSE(get(r, "PLDREGID").empty());
  }
  EXPECT_EQ(get(1, "COMMD"), "T");  // the main shipper is not covered
  EXPECT_EQ(get(1, "BOOK1"), "77");
}

TEST_F(Requests, CommissioningFailures) {
  shippers({mainShipper()});
  {
    SCOPED_TRACE("no password");
    run(false);
    EXPECT_TRUE(dispatch("/C"));
    EXPECT_TRUE(exists("error.txt"));
    EXPECT_NE(allStatus().find("Commission Password"), std::string::npos);
    EXPECT_EQ(get(1, "COMMD"), "T");  // nothing reset before the request can be made
    app_.reset();
  }
  {
    SCOPED_TRACE("wrong password");
    fs::remove(file("error.txt"));
    TWirepostOperations ops;
    transmit::InstallOperations(ops);
    start(std::move(ops));
    app_->Settings()->CommissionPassword().SetValue("WRONG");
    login();
    EXPECT_EQ(transmit::Commission(context()), 1);
    EXPECT_EQ(get(1, "COMMD"), "F");
    EXPECT_EQ(transmit::MailboxId(app_->Link()), kMailbox);  // the station's mailbox is back
  }
}

// When the new dial-up account could not be kept, it is not asked for: the station keeps the
// account it has (and the data centre keeps accepting it), and the status window says why.
TEST_F(Requests, CommissioningKeepsTheDialUpAccountItCannotReplace) {
  Row main = mainShipper();
  main.push_back({"PLDUSER1", "ispOLD"});
  shippers({main});
  ini("ISP Accounts", "MAIN", "kv1:old");
  run();
  WriteAll(station_ / "KVSecret.key", "damaged");  // the cipher can no longer encipher
  EXPECT_TRUE(dispatch("/C"));
  EXPECT_EQ(content("success.txt"), "Success\r\n") << allStatus();
  EXPECT_NE(allStatus().find("The dial-up account was not renewed, the settings key file"),
            std::string::npos)
      << allStatus();
  EXPECT_EQ(get(1, "PLDUSER1"), "ispOLD");
  EXPECT_EQ(iniValue("ISP Accounts", "MAIN"), "kv1:old");
  EXPECT_FALSE(fs::exists(dir_ / "dc" / "isp") && !fs::is_empty(dir_ / "dc" / "isp"));
}

// ---- Configuration message -------------------------------------------------------------------

TEST_F(Requests, ConfigurationMessage) {
  shippers({mainShipper()});
  ini("Version Info", "Rate Version", "R7");
  ini("Version Info", "URC Version", "U9");
  ini("Version Info", "Version Change", "1");
  setSeqno(99999);
  run();
  login();
  app_->MenuSendConfigMessage();
  EXPECT_EQ(view_.title(), "Send config message successful...") << allStatus();
  EXPECT_EQ(iniValue("Version Info", "Version Change"), "0");
  const auto msgs = sent(kMailbox);
  ASSERT_EQ(msgs.size(), 1u);
  const std::string& m = msgs[0];
  EXPECT_EQ(m.substr(0, 19), "0000Set            ");
  EXPECT_EQ(m.substr(27, 15), "000000000000001");
  EXPECT_EQ(m.substr(42, 24), std::string(kMailbox) + std::string(24 - 9, ' '));
  EXPECT_EQ(m.substr(66, 8), station::EncodeNumber(8, static_cast<double>(m.size() - 74)));
  EXPECT_EQ(m.substr(74, 41), "{installation}\r\nrateVersion=R7\r\nshippingS");
  EXPECT_NE(m.find("\r\ncommSoftwareVersion=1.0\r\n"), std::string::npos);
  EXPECT_NE(m.find("\r\nURC=U9\r\n"), std::string::npos);
  EXPECT_EQ(m, content("config.msg"));

  std::string error;
  ASSERT_TRUE(server_->setFault("message", "3007", error)) << error;
  app_->MenuSendConfigMessage();
  EXPECT_EQ(view_.title(), "Error sending config message...");
  server_->clearFaults();
}

// ---- Adding shippers and the mail check ------------------------------------------------------

TEST_F(Requests, AddedShipperGetsBooksThroughTheMailCheck) {
  Row bad = added("S3", "");  // no account: the data centre answers with an error
  shippers({mainShipper(), added("S2", "B200"), bad});
  setSeqno(10);
  run();
  login();
  EXPECT_TRUE(dispatch("/S"));
  EXPECT_EQ(content("success.txt"), "Success\r\n") << allStatus();
  for (long r : {2L, 3L}) {
    EXPECT_EQ(get(r, "COMMD"), "T");
    EXPECT_EQ(get(r, "BOOK1"), "0");
    EXPECT_EQ(get(r, "ERR_MESS"), "Waiting for book numbers");
  }
  EXPECT_EQ(get(2, "SEQNO"), "11");
  EXPECT_EQ(get(3, "SEQNO"), "12");
  const std::string req = content("addship.req");
  EXPECT_EQ(req.substr(4, 15), "AddShipper     ");
  EXPECT_EQ(req.substr(66, 8), station::EncodeNumber(8, static_cast<double>(req.size() - 74)));
  EXPECT_NE(req.find("{shipper=}\r\naddress1=\r\n"), std::string::npos);
  EXPECT_NE(req.find("\r\ncountry=CA\r\n"), std::string::npos);

  // Two "52" answers; one shipper still waits (the error), so the check is not complete.
  fs::remove(file("success.txt"));
  EXPECT_TRUE(dispatch("/B"));
  EXPECT_EQ(view_.title(), "Mail Check Complete");
  EXPECT_FALSE(exists("success.txt"));
  EXPECT_GT(std::stol(get(2, "BOOK1")), 0);
  EXPECT_GT(std::stol(get(2, "BOOK2")), 0);
  EXPECT_EQ(get(3, "BOOK1"), "0");
  EXPECT_EQ(get(3, "ERR_MESS"), "The request names no valid shipper account");
  EXPECT_FALSE(transmit::CheckMailbox(context()));  // empty now
}

TEST_F(Requests, MailCheckWithEveryBookGivenWritesGotAllBooks) {
  shippers({mainShipper(), added("S2", "B200")});
  run();
  login();
  ASSERT_TRUE(transmit::AddShippers(context()));
  EXPECT_TRUE(dispatch("/B"));  // the switch connects on its own
  EXPECT_EQ(view_.title(), "Mail Check Complete");
  EXPECT_EQ(content("success.txt"), "Got all books\r\n") << allStatus();
  EXPECT_GT(std::stol(get(2, "BOOK1")), 0);
  EXPECT_FALSE(exists("error.txt"));
}

TEST_F(Requests, MailCheckFromTheMenuLeavesNoResultFile) {
  shippers({mainShipper(), added("S2", "B200")});
  run();
  login();
  ASSERT_TRUE(transmit::AddShippers(context()));
  app_->MenuCheckForMail();  // the menu item connects on its own
  EXPECT_EQ(view_.title(), "Mail Check Complete");
  EXPECT_GT(std::stol(get(2, "BOOK1")), 0);
  EXPECT_FALSE(exists("success.txt"));
  EXPECT_TRUE(view_.menus);
}

TEST_F(Requests, AFailedSendStopsAndMarksNothing) {
  shippers({mainShipper(), added("S2", "B200"), added("S3", "B300")});
  run();
  login();
  std::string error;
  ASSERT_TRUE(server_->setFault("message", "3007", error)) << error;
  EXPECT_TRUE(dispatch("/S"));
  EXPECT_EQ(content("error.txt").substr(0, 6), "3007: ");
  EXPECT_EQ(get(2, "COMMD"), "F");
  EXPECT_EQ(get(3, "COMMD"), "F");
  EXPECT_EQ(get(3, "SEQNO"), "");  // not attempted
}

TEST_F(Requests, EmptyMailboxIsFalseWhetherOrNotAShipperWaits) {
  for (const char* commd : {"F", "T"}) {
    SCOPED_TRACE(commd);
    Row r = added("S2", "B200");
    r.push_back({"COMMD", commd});
    shippers({mainShipper(), r});
    run();
    login();
    std::string error;
    ASSERT_TRUE(app_->Connect(error)) << error;
    EXPECT_FALSE(transmit::CheckMailbox(context()));
    app_.reset();
  }
}

TEST_F(Requests, SettingsUpdateInEitherCase) {
  for (const char* trigger : {"[ODTRIGGER]", "[odTrigger]"}) {
    SCOPED_TRACE(trigger);
    shippers({mainShipper()});
    run();
    login();
    std::string error;
    const std::string longValue(400, 'v');
    ASSERT_TRUE(server_->addMessage(kMailbox, "57",
                                    std::string(trigger) +
                                        "\r\nIgnored=1\r\n[Version Info]\r\nRate Version=R8=x\r\n"
                                        "no equals sign\r\n[Extra]\r\nLong=" +
                                        longValue + "\r\n",
                                    error))
        << error;
    ASSERT_TRUE(app_->Connect(error)) << error;
    EXPECT_TRUE(transmit::CheckMailbox(context()));
    EXPECT_EQ(iniValue("Version Info", "Rate Version"), "R8=x");
    EXPECT_EQ(iniValue("Extra", "Long"), longValue.substr(0, 255));
    EXPECT_FALSE(exists("RECV"));
    app_.reset();
  }
}

// A settings update carrying a password, a data-centre address the link would refuse and
// ordinary keys: the password is kept enciphered and reads back, the address keeps its old value,
// the ordinary keys are written, and no received file holds what came.
TEST_F(Requests, SettingsUpdateEnciphersSecretsAndRefusesAddressesTheLinkWouldNot) {
  shippers({mainShipper()});
  ini("Internet Settings", "Proxy Address", "proxy.example.net");
  run();
  login();
  const std::string hostBefore = iniValue("ASYNC", "HostIP");
  const std::string update =
      "[ODTRIGGER]\r\n"
      "[Internet Settings]\r\nDirect Access - Password=Dial-Secret-93\r\n"
      "Proxy Address=user:pw@proxy.example.net\r\n"
      "[ASYNC]\r\nHostIP=http://dc.example.net\r\n"
      "[Version Info]\r\nRate Version=R9\r\n"
      "[Extra]\r\nColour=blue\r\n"
      "[ISP Accounts]\r\nMAIN=Isp-Secret-27\r\n";
  std::string error;
  ASSERT_TRUE(server_->addMessage(kMailbox, "57", update, error)) << error;
  ASSERT_TRUE(app_->Connect(error)) << error;
  EXPECT_TRUE(transmit::CheckMailbox(context()));

  EXPECT_EQ(iniValue("Version Info", "Rate Version"), "R9");
  EXPECT_EQ(iniValue("Extra", "Colour"), "blue");
  EXPECT_EQ(iniValue("ASYNC", "HostIP"), hostBefore);
  EXPECT_EQ(iniValue("Internet Settings", "Proxy Address"), "proxy.example.net");
  EXPECT_EQ(iniValue("Internet Settings", "Direct Access - Password").rfind("kv1:", 0), 0u);
  EXPECT_EQ(iniValue("ISP Accounts", "MAIN").rfind("kv1:", 0), 0u);
  // Neither secret is anywhere in the programs' directory, and the received message is gone.
  EXPECT_FALSE(AnyFileHolds(station_, "Dial-Secret-93"));
  EXPECT_FALSE(AnyFileHolds(station_, "Isp-Secret-27"));
  for (const auto& e : fs::recursive_directory_iterator(station_)) {
    EXPECT_EQ(ReadAll(e.path()).find("[ODTRIGGER]"), std::string::npos) << e.path();
  }

  const std::string status = allStatus();
  EXPECT_NE(status.find("Setting updated: [Internet Settings] Direct Access - Password"),
            std::string::npos)
      << status;
  EXPECT_NE(status.find("Setting updated: [Version Info] Rate Version"), std::string::npos);
  EXPECT_NE(status.find("Setting [ASYNC] HostIP refused, the old value is kept: "),
            std::string::npos)
      << status;
  EXPECT_NE(status.find("Setting [Internet Settings] Proxy Address refused"), std::string::npos);
  for (const char* secret : {"Dial-Secret-93", "Isp-Secret-27", "dc.example.net", "user:pw"}) {
    EXPECT_EQ(status.find(secret), std::string::npos) << secret;
  }

  // The next run reads the password back.
  app_.reset();
  run();
  EXPECT_EQ(app_->Settings()->DirectAccessPassword().Value(), "Dial-Secret-93");
  EXPECT_EQ(app_->Settings()->HostIP().Value(), hostBefore);
}

TEST_F(Requests, ProgramUpdateIsSavedAndNeverRun) {
  shippers({mainShipper()});
  run();
  login();
  std::string error;
  const std::string program = std::string("MZ\x90\0\x03", 5) + "#!/bin/sh\ntouch ran\n";
  ASSERT_TRUE(server_->addMessage(kMailbox, "57", program, error)) << error;
  ASSERT_TRUE(app_->Connect(error)) << error;
  EXPECT_TRUE(transmit::CheckMailbox(context()));
  const fs::path exe = station_ / "RECV" / "UPDATE.EXE";
  ASSERT_TRUE(fs::exists(exe)) << allStatus();
  EXPECT_EQ(ReadAll(exe), program);
  EXPECT_FALSE(fs::exists(station_ / "RECV" / "UPDATE.TMP"));
  EXPECT_EQ(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(exists("ran"));
}

// ---- Answers a data centre should never send -------------------------------------------------

// A mailbox that hands out whatever a test puts in it.
class StandInMail : public link::IZALlinkHTTP2 {
 public:
  struct Message {
    std::string header;   // what the header file holds
    std::string content;  // what the content file holds
    std::string name;     // the content file's base name, relative to dir
  };
  fs::path dir;
  std::string headerBase;  // empty: dir / "zalmail"
  std::deque<Message> queue;
  bool acknowledgeRemoves = true;
  int checks = 0;

  int GetNamedValue(const std::string&, std::string& v) override {
    v = "ZAL1";
    return 0;
  }
  int SetNamedValue(const std::string&, const std::string&) override { return 0; }
  int GetCommVersion(int16_t&, int16_t&) override { return 0; }
  int SetLogging(int) override { return 0; }
  int GetLastError(int&, std::string&) override { return 0; }
  int TrackRequest(int16_t, const std::string&, std::string&, std::string&, int&) override {
    return 1;
  }
  int CommissionRequest(const std::string&, std::string&) override { return 1; }
  int CheckMail(int16_t, int16_t, int16_t, int16_t, int& count, std::string& base) override {
    ++checks;
    count = static_cast<int>(queue.size());
    if (count == 0) return 0;
    base = headerBase.empty() ? (dir / "zalmail").string() : headerBase;
    WriteAll(base + ".000", queue.front().header);
    return 0;
  }
  int ReceiveMessage(int16_t, const std::string&, int16_t, int16_t, int16_t, int& count,
                     std::string& name) override {
    name = (dir / queue.front().name).string();
    WriteAll(name + ".000", queue.front().content);
    count = 1;
    return 0;
  }
  int AcknowledgeMessage(int16_t, const std::string&, int16_t, int& count) override {
    if (acknowledgeRemoves) queue.pop_front();
    count = 1;
    return 0;
  }
  int SendMessageFile(int16_t, const std::string&, const std::string&, const std::string&, int16_t,
                      int16_t, const std::string&) override {
    return 1;
  }
  int GetIspAccount(std::string&, std::string&, std::string&) override { return 1; }
  int GetLastErrorDetail(int&, std::string&) override { return 0; }
};

std::string key(int n) {
  return "M20261216093000" + station::EncodeNumber(8, n);
}

std::string answer52(const std::string& type, const std::string& sequence,
                     const std::string& lines) {
  return "0000" + station::EncodeField(type, 15) + "20261216" + sequence +
         station::EncodeField("ZAL1", 24) +
         station::EncodeNumber(8, static_cast<double>(lines.size())) + lines;
}

TEST_F(Requests, MalformedAnswersAreIgnored) {
  const std::string seq7 = station::EncodeNumber(15, 7);
  const struct {
    const char* name;
    std::vector<StandInMail::Message> messages;
    const char* statusPart;
    const char* book1;          // of the waiting shipper, SEQNO 7
    const char* commdOfUnsent;  // of the shipper never sent, SEQNO 0
  } cases[] = {
      {"ShortHeader", {{"M2026", "", "m1"}}, "shorter than its key", "0", "F"},
      {"UnknownType", {{key(1) + "99", "anything", "m1"}}, "type 99", "0", "F"},
      {"ShortContent", {{key(1) + "52", "0000AddShipper", "m1"}}, "shorter", "0", "F"},
      {"SequenceNotANumber",
       {{key(1) + "52", answer52("AddShipper", "00000000000000x", "BOOK1=5\r\n"), "m1"}},
       "valid sequence",
       "0",
       "F"},
      {"SequenceZero",
       {{key(1) + "52", answer52("AddShipper", std::string(15, '0'), "BOOK1=5\r\n"), "m1"}},
       "valid sequence",
       "0",
       "F"},
      {"NoSuchRequest",
       {{key(1) + "52", answer52("AddShipper", station::EncodeNumber(15, 8), "BOOK1=5\r\n"), "m1"}},
       "matches no shipper",
       "0",
       "F"},
      {"BookWithoutEquals",
       {{key(1) + "52", answer52("AddShipper", seq7, "BOOK1 5\r\n"), "m1"}},
       "without a value",
       "0",
       "F"},
      {"ContentOutsideProgramDir",
       {{key(1) + "57", "[ODTRIGGER]\r\n[X]\r\nY=1\r\n", "../outside"}},
       "outside",
       "0",
       "F"},
      {"ErrorWithoutText",
       {{key(1) + "52", answer52("ERROR", seq7, "nothing\r\n"), "m1"}},
       "refused request 7 without a reason",
       "0",
       "F"},
      {"VeryLongLines",
       {{key(1) + "52", answer52("AddShipper", seq7, std::string(100000, 'B') + "\r\nBOOK1=6\r\n"),
         "m1"}},
       "Book numbers received for request 7",
       "6",
       "F"},
      {"OfferedAgain", {{key(1) + "99", "x", "m1"}}, "again", "0", "F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Row waiting = added("S2", "B200");
    waiting.insert(waiting.end(), {{"COMMD", "T"}, {"SEQNO", "7"}, {"BOOK1", "0"}});
    Row unsent = added("S3", "B300");
    shippers({mainShipper(), waiting, unsent});
    run();
    view_.lines.clear();
    StandInMail mail;
    mail.dir = station_;
    mail.queue.assign(c.messages.begin(), c.messages.end());
    mail.acknowledgeRemoves = std::string(c.name) != "OfferedAgain";
    link::TLinkComponents components;
    components.http2 = &mail;
    TRequestContext ctx = context();
    ctx.link = &components;
    // Complete only when the waiting shipper got its books.
    EXPECT_EQ(transmit::CheckMailbox(ctx), std::string(c.book1) != "0");
    EXPECT_LE(mail.checks, 3);
    EXPECT_NE(allStatus().find(c.statusPart), std::string::npos) << allStatus();
    EXPECT_EQ(get(2, "BOOK1"), c.book1);
    EXPECT_EQ(get(3, "COMMD"), c.commdOfUnsent);
    EXPECT_EQ(get(2, "ERR_MESS"), "");
    EXPECT_EQ(iniValue("X", "Y"), "");
    fs::remove(dir_ / "outside.000");
    app_.reset();
  }
}

// The data centre issued an account, but it cannot be stored after all (the key file went bad
// in between): the record and KORVALIN.INI keep the old account and the failure is reported.
TEST_F(Requests, ADialUpAccountThatCannotBeStoredIsReported) {
  struct IssuingMail : StandInMail {
    fs::path keyFile;
    int GetIspAccount(std::string& user, std::string& password, std::string&) override {
      WriteAll(keyFile, "damaged");
      user = "ispNEW";
      password = "New-Isp-Secret";
      return 0;
    }
  } mail;
  mail.keyFile = station_ / "KVSecret.key";
  Row main = mainShipper();
  main.push_back({"PLDUSER1", "ispOLD"});
  shippers({main});
  ini("ISP Accounts", "MAIN", "kv1:old");
  run();
  const int cb = xbase::OpenData();
  const int t = xbase::mOpen(cb, (station_ / "SHIPPER").string(), "");
  xbase::d4top(t);
  std::string report;
  EXPECT_FALSE(upload::FetchIspAccount(*app_->Settings(), mail, t, report));
  xbase::d4close(t);
  xbase::CloseData(cb);
  EXPECT_NE(report.find("could not be stored"), std::string::npos) << report;
  EXPECT_EQ(report.find("New-Isp-Secret"), std::string::npos);
  EXPECT_EQ(get(1, "PLDUSER1"), "ispOLD");
  EXPECT_EQ(iniValue("ISP Accounts", "MAIN"), "kv1:old");
  EXPECT_FALSE(AnyFileHolds(station_, "New-Isp-Secret"));
}

TEST_F(Requests, AHeaderOutsideTheProgramDirIsNeitherReadNorDeleted) {
  shippers({mainShipper()});
  run();
  StandInMail mail;
  mail.dir = station_;
  mail.headerBase = (dir_ / "elsewhere").string();
  mail.queue.push_back({key(1) + "57", "[ODTRIGGER]\r\n[X]\r\nY=1\r\n", "m1"});
  link::TLinkComponents components;
  components.http2 = &mail;
  TRequestContext ctx = context();
  ctx.link = &components;
  EXPECT_FALSE(transmit::CheckMailbox(ctx));
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere.000"));
  EXPECT_EQ(iniValue("X", "Y"), "");
}

}  // namespace
}  // namespace kv::testing
