// Wirepost's logic headless: the switch table, the drivers with and without their requests,
// result files, connection failures against the in-process data centre, connecting with the
// station's dial-up account, the progress display, menus, the setup dialog hook and the exit.
#include "transmit/wirepost_app.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include "link/protocol.h"
#include "link/zal_registry.h"
#include "platform/notify.h"
#include "station/table_context.h"
#include "tests/dcserver/test_certificate.h"
#include "tests/station/shipper_test_tables.h"
#include "tests/transmit/wirepost_fixture.h"

namespace kv::testing {
namespace {

using transmit::IWirepostView;
using transmit::ParseSwitch;
using transmit::TSwitch;
using transmit::TWirepostApp;
using transmit::TWirepostOperations;

// ---- The command line ------------------------------------------------------------------------

TEST(WirepostSwitch, ParsesTheFirstArgumentOnly) {
  struct Case {
    std::vector<std::string> args;
    bool present;
    char letter;
    std::uint64_t caller;
  };
  const std::string digits99(99, '9');
  const Case cases[] = {
      {{}, false, 0, 0},
      {{"C"}, false, 0, 0},  // no slash: the window stays for the menu
      {{""}, false, 0, 0},
      {{"x", "/C"}, false, 0, 0},   // only the first argument counts
      {{"/c123"}, true, 'C', 123},  // lower case, caller window 123
      {{"/C"}, true, 'C', 0},
      {{"/U", "/C5"}, true, 'U', 0},
      {{"/Q"}, true, 'Q', 0},  // unknown letters still end the program
      {{"/"}, true, 0, 0},
      {{"/b0"}, true, 'B', 0},
      {{"/t12x"}, true, 'T', 0},  // not a number
      {{"/t-5"}, true, 'T', 0},
      {{"/t 5"}, true, 'T', 0},
      {{"/X18446744073709551615"}, true, 'X', 18446744073709551615ull},
      {{"/X18446744073709551616"}, true, 'X', 0},  // out of range
      {{"/S" + digits99 + "1"}, true, 'S', 0},     // 99 characters read, and too large
      {{"/S" + std::string(98, '0') + "7" + "5"}, true, 'S', 7},  // the 100th is not read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
    TSwitch sw = ParseSwitch(c.args);
    EXPECT_EQ(sw.present, c.present);
    EXPECT_EQ(sw.letter, c.letter);
    EXPECT_EQ(sw.caller, c.caller);
  }
}

class WirepostApp : public WirepostFixture {};

TEST_F(WirepostApp, DispatchEndsOnlyForASlashArgument) {
  TWirepostApp& app = start();
  EXPECT_FALSE(app.Dispatch({}));
  EXPECT_FALSE(app.Dispatch({"C"}));
  EXPECT_TRUE(view_.titles.empty());

  EXPECT_TRUE(app.Dispatch({"/q77"}));  // no action, no output, the caller is kept
  EXPECT_EQ(app.CallerWindow(), 77u);
  EXPECT_TRUE(view_.titles.empty());
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_FALSE(exists("success.txt"));
  EXPECT_FALSE(exists("error.txt"));
}

TEST_F(WirepostApp, StartCopiesTheRegistryMailboxIdIntoTheSettings) {
  registry("ZALlinkHTTP\\Clients\\WIREPOST", "MailboxID", "ZAL777");
  start();
  EXPECT_EQ(iniValue("ASYNC", "MailboxID"), "ZAL777");
  EXPECT_EQ(station::SystemSettings, app_->Settings());
}

TEST_F(WirepostApp, StartWritesAnEmptyMailboxIdToo) {
  ini("ASYNC", "MailboxID", "OLD");
  start();
  EXPECT_EQ(iniValue("ASYNC", "MailboxID"), "");
}

// ---- Actions without their requests --------------------------------------------------------

struct UnavailableCase {
  const char* argument;
  const char* language;
  const char* line;       // the status line that says so
  const char* title;      // the last title
  const char* errorFile;  // the content of error.txt, or null for none
  bool menusAfter;
};

void PrintTo(const UnavailableCase& c, std::ostream* os) {
  *os << c.argument << " " << c.language;
}

class WirepostUnavailable : public WirepostApp,
                            public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(WirepostUnavailable, ReportsTheActionAsNotAvailable) {
  const UnavailableCase& c = GetParam();
  ini("System Settings", "Language", c.language);
  start();
  EXPECT_TRUE(dispatch(c.argument));
  EXPECT_NE(std::find(view_.lines.begin(), view_.lines.end(), c.line), view_.lines.end())
      << ::testing::PrintToString(view_.lines);
  EXPECT_EQ(view_.title(), c.title);
  EXPECT_FALSE(exists("success.txt"));
  if (c.errorFile) {
    EXPECT_EQ(content("error.txt"), std::string(c.errorFile) + "\r\n");
  } else {
    EXPECT_FALSE(exists("error.txt"));
  }
  EXPECT_EQ(view_.menus, c.menusAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, WirepostUnavailable,
    ::testing::Values(
        UnavailableCase{"/C", "US", "Commissioning is not available in this version.",
                        "Commissioning Failed", "Commissioning is not available in this version.",
                        false},
        // French titles and lines; the result file is in the station's code page.
        UnavailableCase{"/C", "FR", "La mise en service n'est pas disponible dans cette version.",
                        "Mise en service échouée",
                        "La mise en service n'est pas disponible dans cette version.", false},
        UnavailableCase{"/S", "US", "Adding shippers is not available in this version.",
                        "Error adding shippers...",
                        "Adding shippers is not available in this version.", false},
        UnavailableCase{"/S", "FR",
                        "L'ajout d'expéditeurs n'est pas disponible dans cette version.",
                        "Erreur lors de l'ajout d'expéditeurs additionnels...",
                        "L'ajout d'exp\xE9"
                        "diteurs n'est pas disponible dans cette version.",
                        false},
        UnavailableCase{"/B", "US", "Checking for mail is not available in this version.",
                        "Mail Check Complete", nullptr, false},
        UnavailableCase{"/U", "US", "The upload is not available in this version.",
                        "Mail Check Complete", nullptr, false},
        UnavailableCase{"/P", "US", "The upload is not available in this version.",
                        "Mail Check Complete", nullptr, false},
        UnavailableCase{"/X", "US", "The pickup cancellation is not available in this version.",
                        "Cancel Pickup Request", nullptr, false},
        UnavailableCase{"/X", "FR",
                        "L'annulation du ramassage n'est pas disponible dans cette version.",
                        "Annuler la demande de ramassage", nullptr, false},
        UnavailableCase{"/T", "US", "Tracking is not available in this version.", "", nullptr,
                        true}));

TEST_F(WirepostApp, PickupSwitchFollowsZalnetAccess) {
  registry("ICC\\ZALNET", "ZALNETEnabled", "y");
  ini("ASYNC", "HostIP", "http://127.0.0.1:1");  // ZALNET mode would connect; pickup does not
  start();
  dispatch("/p");
  EXPECT_EQ(view_.title(), "Pickup Request");
  EXPECT_EQ(view_.memo,
            std::vector<std::string>{"The pickup request is not available in this version."});
  EXPECT_FALSE(view_.menus);
}

TEST_F(WirepostApp, SetupWithoutADialogReportsIt) {
  start();
  dispatch("/I");
  ASSERT_EQ(view_.lines.size(), 1u);
  EXPECT_EQ(view_.lines[0].rfind("7017: ", 0), 0u) << view_.lines[0];
  EXPECT_FALSE(view_.menus);
}

// ---- Commissioning and adding shippers with their requests -----------------------------------

// Makes the link fail a request so that its last error is known: 7012 "Unknown named value".
int failLinkRequest(TWirepostApp& app) {
  return app.Link().http2->SetNamedValue("NoSuchName", "x");
}

TEST_F(WirepostApp, CommissioningSuccessWritesSuccessAndRereadsTheMailboxId) {
  TWirepostOperations ops;
  bool connectedAtRequest = false;
  ops.commission = [&](TWirepostApp& app) {
    connectedAtRequest = link::IsLinkConnected(app.Link());
    link::WriteZALRegistry(link::kLinkClientKey, "MailboxID", "ZALNEW1");
    return 0;
  };
  start(std::move(ops));
  dispatch("/c");
  EXPECT_TRUE(connectedAtRequest);
  EXPECT_EQ(content("success.txt"), "Success\r\n");
  EXPECT_FALSE(exists("error.txt"));
  EXPECT_EQ(view_.titles.front(), "Commissioning");
  EXPECT_EQ(view_.title(), "Commissioning Successful");
  EXPECT_EQ(view_.colour, IWirepostView::TitleColour::Red);
  EXPECT_EQ(iniValue("ASYNC", "MailboxID"), "ZALNEW1");
  EXPECT_FALSE(view_.menus);  // a switch run leaves them off
}

TEST_F(WirepostApp, FailedThenSuccessfulCommissioningLeavesBothFiles) {
  TWirepostOperations ops;
  int calls = 0;
  ops.commission = [&](TWirepostApp& app) { return ++calls == 1 ? failLinkRequest(app) : 0; };
  start(std::move(ops));
  app_->MenuCommission();
  EXPECT_EQ(view_.title(), "Commissioning Failed");
  EXPECT_EQ(view_.colour, IWirepostView::TitleColour::Red);
  EXPECT_EQ(content("error.txt"), "7012: Unknown named value NoSuchName\r\n");
  EXPECT_EQ(view_.memo.back(), "7012: Unknown named value NoSuchName");
  EXPECT_TRUE(view_.menus);  // the menu command turns them on again

  app_->MenuCommission();
  EXPECT_EQ(view_.title(), "Commissioning Successful");
  EXPECT_TRUE(exists("error.txt"));
  EXPECT_EQ(content("success.txt"), "Success\r\n");
}

TEST_F(WirepostApp, AnOperationThatThrowsIsAFailure) {
  TWirepostOperations ops;
  ops.commission = [](TWirepostApp&) -> int { throw std::runtime_error("boom"); };
  start(std::move(ops));
  dispatch("/C");
  EXPECT_EQ(view_.title(), "Commissioning Failed");
  EXPECT_EQ(content("error.txt"), "Internal error: boom\r\n");
}

TEST_F(WirepostApp, AddingShippers) {
  TWirepostOperations ops;
  bool succeed = false;
  ops.addShippers = [&](TWirepostApp& app) { return succeed || failLinkRequest(app) == 0; };
  start(std::move(ops));

  dispatch("/S");
  EXPECT_EQ(view_.title(), "Error adding shippers...");
  EXPECT_EQ(content("error.txt"), "7012: Unknown named value NoSuchName\r\n");
  EXPECT_FALSE(exists("success.txt"));

  succeed = true;
  app_->MenuAddShipper();
  EXPECT_EQ(view_.title(), "Add shippers successful...");
  EXPECT_EQ(content("success.txt"), "Success\r\n");
  EXPECT_TRUE(view_.menus);
}

// ---- Upload, configuration message, mail check -----------------------------------------------

TEST_F(WirepostApp, UploadRunsTheDriverThenTheConfigMessageThenTheMailCheck) {
  ini("Version Info", "Version Change", "1");
  std::vector<std::string> calls;
  TWirepostOperations ops;
  ops.upload = [&](TWirepostApp& app) {
    calls.push_back(link::IsLinkConnected(app.Link()) ? "upload connected" : "upload");
  };
  ops.configMessage = [&](TWirepostApp&) {
    calls.push_back("config");
    return true;
  };
  ops.mailCheck = [&](TWirepostApp& app) {
    calls.push_back(link::IsLinkConnected(app.Link()) ? "mail connected" : "mail");
    return true;
  };
  start(std::move(ops));
  dispatch("/U");
  EXPECT_EQ(calls, (std::vector<std::string>{"upload connected", "config", "mail connected"}));
  EXPECT_EQ(iniValue("Version Info", "Version Change"), "0");
  EXPECT_NE(
      std::find(view_.titles.begin(), view_.titles.end(), "Send config message successful..."),
      view_.titles.end());
  EXPECT_EQ(view_.title(), "Mail Check Complete");
  // The upload's own mail check writes no result file.
  EXPECT_FALSE(exists("success.txt"));
}

TEST_F(WirepostApp, UploadWithoutVersionChangeSendsNoConfigMessage) {
  int configs = 0;
  TWirepostOperations ops;
  ops.upload = [](TWirepostApp&) {};
  ops.configMessage = [&](TWirepostApp&) { return ++configs > 0; };
  start(std::move(ops));
  app_->MenuUpload();
  EXPECT_EQ(configs, 0);
  EXPECT_TRUE(view_.menus);
}

TEST_F(WirepostApp, FailedConfigMessageKeepsVersionChange) {
  ini("Version Info", "Version Change", "1");
  TWirepostOperations ops;
  ops.configMessage = [](TWirepostApp&) { return false; };
  start(std::move(ops));
  app_->MenuSendConfigMessage();
  EXPECT_EQ(view_.title(), "Error sending config message...");
  EXPECT_EQ(iniValue("Version Info", "Version Change"), "1");
}

TEST_F(WirepostApp, MailCheckSwitchWritesSuccessOnlyWhenItSucceeds) {
  bool outcome = false;
  TWirepostOperations ops;
  ops.mailCheck = [&](TWirepostApp&) { return outcome; };
  start(std::move(ops));
  dispatch("/B");
  EXPECT_FALSE(exists("success.txt"));
  EXPECT_FALSE(exists("error.txt"));
  outcome = true;
  dispatch("/B");
  EXPECT_EQ(content("success.txt"), "Got all books\r\n");
}

TEST_F(WirepostApp, MailCheckDoesNotRunWhenConnectingFails) {
  ini("ASYNC", "HostIP", "http://127.0.0.1:1");
  bool called = false;
  TWirepostOperations ops;
  ops.mailCheck = [&](TWirepostApp&) { return called = true; };
  start(std::move(ops));
  EXPECT_FALSE(app_->MailCheck(true));
  EXPECT_FALSE(called);
  EXPECT_EQ(view_.title(), "Mail Check Complete");
}

// ---- Connection failures -----------------------------------------------------------------------

struct ConnectFailure {
  const char* name;
  const char* fault;    // data-centre fault on "connect", or null
  const char* address;  // HostIP, or null for the data centre's
  int code;
};

void PrintTo(const ConnectFailure& c, std::ostream* os) {
  *os << c.name;
}

class WirepostConnectFailure : public WirepostApp,
                               public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(WirepostConnectFailure, CommissioningReportsTheCodeAndEnds) {
  const ConnectFailure& c = GetParam();
  if (c.fault) {
    std::string error;
    ASSERT_TRUE(server_->setFault("connect", c.fault, error)) << error;
  }
  if (c.address) {
    std::string address = c.address;
    if (address.find("PORT") != std::string::npos) {
      address.replace(address.find("PORT"), 4, std::to_string(server_->port()));
    }
    ini("ASYNC", "HostIP", address);
  }
  bool called = false;
  TWirepostOperations ops;
  ops.commission = [&](TWirepostApp&) {
    called = true;
    return 0;
  };
  start(std::move(ops));
  EXPECT_TRUE(dispatch("/C"));
  EXPECT_FALSE(called);
  std::string expected = std::to_string(c.code) + ": ";
  std::string error = content("error.txt");
  EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
  ASSERT_GE(error.size(), 2u);
  EXPECT_EQ(error.substr(error.size() - 2), "\r\n");
  EXPECT_EQ(view_.memo.back() + "\r\n", error);  // the same text in the status window
  EXPECT_EQ(view_.title(), "Commissioning");
  EXPECT_EQ(view_.colour, IWirepostView::TitleColour::Black);
  EXPECT_FALSE(exists("success.txt"));
  EXPECT_FALSE(link::IsLinkConnected(app_->Link()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WirepostConnectFailure,
    ::testing::Values(
        ConnectFailure{"Refused", nullptr, "http://127.0.0.1:1", link::code::kUnreachable},
        ConnectFailure{"Tls", nullptr, "https://127.0.0.1:PORT", link::code::kTlsFailure},
        ConnectFailure{"PlainHttpElsewhere", nullptr, "http://dc.example.net",
                       link::code::kInsecureAddress},
        ConnectFailure{"Stalled", "stall", nullptr, link::code::kStalled},
        ConnectFailure{"Malformed", "garbage", nullptr, link::code::kMalformedAnswer},
        ConnectFailure{"Oversized", "oversize", nullptr, link::code::kAnswerTooLarge},
        ConnectFailure{"BrokenOff", "close", nullptr, link::code::kConnectionLost},
        ConnectFailure{"Refusing", "3007", nullptr, link::code::kUnavailable}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Connecting with the station's dial-up account ---------------------------------------------

struct AccountCase {
  const char* name;
  bool borderway;
  const char* mainUser;
  const char* otherUser;
  int code;  // ISP mode: 3001 when an account was presented (unknown to the data centre), 7013
             // when none was
};

void PrintTo(const AccountCase& c, std::ostream* os) {
  *os << c.name;
}

class WirepostConnectAccount : public WirepostApp,
                               public ::testing::WithParamInterface<AccountCase> {};

TEST_P(WirepostConnectAccount, PresentsTheShipperRecordsAccount) {
  const AccountCase& c = GetParam();
  using station::test::MakeTable;
  using station::test::ShipperFields;
  MakeTable((station_ / "SHIPPER").string(), ShipperFields(false), {},
            {{{"MAIN", "F"}, {"PLDUSER1", c.otherUser}, {"PLDPASS1", "pw2"}},
             {{"MAIN", "T"}, {"PLDUSER1", c.mainUser}, {"PLDPASS1", "pw1"}}});
  ini("System Settings", "Borderway", c.borderway ? "1" : "0");
  registry("ICC\\ISP", "ISPEnabled", "y");
  start();
  std::string error;
  EXPECT_FALSE(app_->Connect(error));
  EXPECT_EQ(error.rfind(std::to_string(c.code) + ": ", 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Records, WirepostConnectAccount,
    ::testing::Values(
        AccountCase{"MainRecord", false, "user1", "", link::code::kAuthFailed},
        AccountCase{"MainRecordWithoutUser", false, "", "user2", link::code::kNoIspAccount},
        AccountCase{"BorderwayTakesTheOther", true, "", "user2", link::code::kAuthFailed},
        AccountCase{"BorderwayOtherWithoutUser", true, "user1", "", link::code::kNoIspAccount}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WirepostApp, ConnectingWithoutAShipperTableAndOnlyOnce) {
  start();
  std::string error;
  ASSERT_TRUE(app_->Connect(error)) << error;
  server_->stop();  // connected once per run: no second connect
  EXPECT_TRUE(app_->Connect(error));
}

// The data centre over https with a certificate made for this test: Wirepost connects only when
// the CA file setting names the authority that signed it and HostIP names the certificate's host.
TEST_F(WirepostApp, TheCaFileSettingDecidesWhichCertificateIsTrusted) {
  TestCertificate ca, serverCert, otherCa, otherServer;
  ASSERT_TRUE(MakeTestCertificates(dir_, "dc", "IP:127.0.0.1", ca, serverCert));
  ASSERT_TRUE(MakeTestCertificates(dir_, "other", "IP:127.0.0.1", otherCa, otherServer));
  server_->stop();
  dcserver::ServerOptions options;
  options.dataDir = dir_ / "dc";
  options.idleExitSeconds = 120;
  options.certFile = serverCert.certFile;
  options.keyFile = serverCert.keyFile;
  server_ = std::make_unique<dcserver::ServerCore>(options);
  std::string error;
  ASSERT_TRUE(server_->start(error)) << error;
  const std::string port = std::to_string(server_->port());

  const struct {
    const char* what;
    const char* host;
    std::string caFile;
    bool connects;
  } cases[] = {
      {"no CA file", "127.0.0.1", "", false},
      {"another authority", "127.0.0.1", otherCa.certFile.string(), false},
      {"a host the certificate is not for", "localhost", ca.certFile.string(), false},
      {"the test's authority", "127.0.0.1", ca.certFile.string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ini("ASYNC", "HostIP", "https://" + std::string(c.host) + ":" + port);
    registry("ZALlinkHTTP", "CAFile", c.caFile);
    start();
    error.clear();
    EXPECT_EQ(app_->Connect(error), c.connects) << error;
    if (!c.connects) {
      EXPECT_EQ(error.rfind(std::to_string(link::code::kTlsFailure) + ": ", 0), 0u) << error;
    }
    app_.reset();
  }
}

// ---- The progress display ---------------------------------------------------------------------

TEST_F(WirepostApp, ProgressLinesShowByteCountsForCodes4And6) {
  start();
  struct Case {
    const char* text;
    int16_t code;
    int32_t bytes;
    int32_t total;
    const char* line;
  };
  const Case cases[] = {
      {"Received ", 6, 2048, 4096, "Received 2048 of 4096 bytes"},
      {"Sent ", 4, 0, 10, "Sent 0 of 10 bytes"},
      {"Contacting the data centre: upload", 1, 5, 10, "Contacting the data centre: upload"},
      {"Request failed", 8, 0, 0, "Request failed"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    app_->OnZALlinkNotify(text, c.code, c.bytes, c.total);
    EXPECT_EQ(view_.memo.back(), c.line);
  }
  EXPECT_EQ(view_.repaints, 4);
}

TEST_F(WirepostApp, ConnectionStatesShowOnlyWhenTheCodeChanges) {
  start();
  bool abort = false;
  for (int16_t code : {0, 1, 1, 2, 2, 3, 1}) {
    std::string text = "state " + std::to_string(code);
    app_->OnICCNotify(code, text, abort);
  }
  EXPECT_EQ(view_.memo, (std::vector<std::string>{"state 1", "state 2", "state 3", "state 1"}));
  EXPECT_FALSE(abort);
}

TEST_F(WirepostApp, LinkEventsReachTheStatusWindow) {
  start();
  std::string error;
  ASSERT_TRUE(app_->Connect(error)) << error;
  EXPECT_EQ(view_.memo.front(), "Connecting to ZAL Data Centre");
  EXPECT_EQ(view_.memo.back(), "Connected to ZAL Data Centre");
}

// ---- Menus, log, drivers, setup --------------------------------------------------------------

TEST_F(WirepostApp, TrackingReattachesTheLinkEvents) {
  TWirepostOperations ops;
  ops.track = [](TWirepostApp& app) {
    link::SetLinkEvents(app.Link(), {}, {});  // a window of its own takes them
  };
  start(std::move(ops));
  app_->MenuTrack();
  std::string error;
  ASSERT_TRUE(app_->Connect(error)) << error;
  EXPECT_EQ(view_.memo.back(), "Connected to ZAL Data Centre");
}

TEST_F(WirepostApp, ToggleLogSwitchesTheLinkLog) {
  start();
  std::string error;
  EXPECT_FALSE(app_->LogChecked());
  ASSERT_TRUE(app_->ToggleLog(error)) << error;
  EXPECT_TRUE(app_->LogChecked());
  ASSERT_TRUE(app_->Connect(error)) << error;
  EXPECT_TRUE(exists("zallink.log"));
  ASSERT_TRUE(app_->ToggleLog(error)) << error;
  EXPECT_FALSE(app_->LogChecked());
}

TEST_F(WirepostApp, ASwitchDriverCanBeReplaced) {
  start();
  std::string ran;
  app_->SetSwitchDriver('u', [&](TWirepostApp&) { ran += "U"; });
  app_->SetSwitchDriver('Z', [&](TWirepostApp&) { ran += "Z"; });
  dispatch("/U");
  dispatch("/z");
  EXPECT_EQ(ran, "UZ");
  EXPECT_TRUE(view_.lines.empty());
}

TEST_F(WirepostApp, SavedSetupRebuildsTheLinkFromTheNewSettings) {
  start();
  int shown = 0;
  bool save = false;
  app_->SetSetupDialog([&](long) {
    ++shown;
    if (!save) return transmit::kSetupCancelled;
    transmit::TLinkSettings s = transmit::LoadLinkSettings(*app_->Settings());
    s.address = "https://dc.example.net/zal";
    std::string error;
    EXPECT_TRUE(transmit::SaveLinkSettings(*app_->Settings(), s, error)) << error;
    return transmit::kSetupSaved;
  });
  const std::string before = app_->Link().wrapper->config().url;
  app_->MenuCommunications();
  EXPECT_EQ(app_->Link().wrapper->config().url, before);

  save = true;
  app_->MenuCommunications();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(app_->Link().wrapper->config().url, "https://dc.example.net/zal");
  EXPECT_EQ(iniValue("ASYNC", "HostIP"), "https://dc.example.net/zal");
  // The dialog stays with the rebuilt link, and so do the events.
  EXPECT_EQ(app_->Link().setup->ShowSetup(0), transmit::kSetupSaved);
  EXPECT_TRUE(view_.lines.empty());
}

TEST_F(WirepostApp, SetupWhileConnectedKeepsTheOpenLink) {
  start();
  std::string error;
  ASSERT_TRUE(app_->Connect(error)) << error;
  app_->SetSetupDialog([](long) { return transmit::kSetupSaved; });
  link::TZALlinkHTTP* before = app_->Link().wrapper;
  app_->CommunicationSetup();
  EXPECT_EQ(app_->Link().wrapper, before);
  EXPECT_EQ(view_.memo.back(), "The new communication settings apply from the next start.");
}

// ---- Exit ------------------------------------------------------------------------------------

TEST_F(WirepostApp, ExitFreesSettingsAndEngineThenTellsTheCallerThenDisconnects) {
  start();
  std::string error;
  ASSERT_TRUE(app_->Connect(error)) << error;
  platform::MessageListener listener;
  ASSERT_TRUE(listener.ok()) << listener.error();
  dispatch("/Q" + std::to_string(listener.handle()));

  std::optional<platform::WindowMessage> got;
  bool settingsFreed = false;
  bool engineClosed = false;
  bool stillConnected = false;
  std::thread caller([&] {
    got = listener.waitForMessage(30000, [&](const platform::WindowMessage&) {
      settingsFreed = station::SystemSettings == nullptr && app_->Settings() == nullptr;
      engineClosed = station::StationEngine() == 0;
      stillConnected = link::IsLinkConnected(app_->Link());
    });
  });
  app_->Shutdown();
  caller.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->message, 1027u);
  EXPECT_EQ(got->wparam, 1);
  EXPECT_EQ(got->lparam, 0);
  EXPECT_TRUE(settingsFreed);
  EXPECT_TRUE(engineClosed);
  EXPECT_TRUE(stillConnected);
  EXPECT_FALSE(link::IsLinkConnected(app_->Link()));
  app_->Shutdown();  // once only
}

TEST_F(WirepostApp, ExitWithoutACallerOrAListenerEndsQuietly) {
  start();
  dispatch("/Q12345");  // nobody listens under that handle
  app_->Shutdown();
  EXPECT_EQ(station::SystemSettings, nullptr);
}

}  // namespace
}  // namespace kv::testing
