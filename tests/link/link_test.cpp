// The link against the project's data centre, run in-process on 127.0.0.1.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

#include "link/link_glue.h"
#include "link/protocol.h"
#include "tests/dcserver/pld_sample.h"
#include "tests/dcserver/server_fixture.h"
#include "tests/dcserver/test_certificate.h"

namespace kv::testing {
namespace {

using namespace kv::link;
namespace fs = std::filesystem;

struct Event {
  std::string text;
  int16_t code;
  int32_t bytes;
  int32_t total;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

class LinkTest : public DataCentreFixture {
 protected:
  void SetUp() override {
    DataCentreFixture::SetUp();
    SetZALRegistryBackend(ZALRegistryBackend{
        [this](std::string_view key, std::string_view name) {
          auto it = registry.find(std::string(key) + "|" + std::string(name));
          return it == registry.end() ? std::string() : it->second;
        },
        [this](std::string_view key, std::string_view name, std::string_view value) {
          registry[std::string(key) + "|" + std::string(name)] = std::string(value);
          return true;
        }});
    link = makeLink(config());
  }
  void TearDown() override {
    link.reset();
    SetZALRegistryBackend(ZALRegistryBackend{});
    DataCentreFixture::TearDown();
  }

  LinkConfig config() const {
    LinkConfig c;
    c.url = "http://127.0.0.1:" + std::to_string(server_->port());
    c.workDir = dir_ / "work";
    c.logFile = dir_ / "link.log";
    c.credentialsFile = dir_ / "cred" / "link.cred";
    c.connectTimeoutSeconds = 5;
    c.stallSeconds = 1;
    return c;
  }

  std::unique_ptr<TZALlinkHTTP> makeLink(const LinkConfig& c) {
    auto l = std::make_unique<TZALlinkHTTP>(c);
    l->OnZALlinkNotify = [this](std::string& text, int16_t code, int32_t bytes, int32_t total) {
      events.push_back({text, code, bytes, total});
    };
    l->OnICCNotify = [this](int16_t code, std::string&, bool&) { states.push_back(code); };
    l->Initialize();
    return l;
  }

  // Connected with the fixture's mailbox.
  void connect() {
    link->SetNamedValue("MailboxID", kMailbox);
    link->SetNamedValue("Password", kMailboxPassword);
    int mode = kModeDirect;
    ASSERT_EQ(link->Connect(mode), 0) << lastError();
  }

  std::string lastError() {
    int code = 0;
    std::string text;
    link->GetLastError(code, text);
    return std::to_string(code) + ": " + text;
  }

  int detail() {
    int code = 0;
    std::string text;
    link->GetLastErrorDetail(code, text);
    return code;
  }

  std::string writeFile(const std::string& name, const std::string& content) {
    fs::path path = dir_ / name;
    WriteAll(path, content);
    return path.string();
  }

  std::string samplePld(long seq, int shipments) {
    return writeFile("pld" + std::to_string(seq) + ".txt",
                     SamplePld(kMailbox, "20240105", seq, SampleShipments(shipments)));
  }

  int upload(const std::string& file, long seq) {
    return link->UploadFile(file, 1, kMailbox, "20240105", std::to_string(seq), 0);
  }

  void fault(const char* op, const char* action) {
    std::string error;
    ASSERT_TRUE(server_->setFault(op, action, error)) << error;
  }

  std::map<std::string, std::string> registry;
  std::unique_ptr<TZALlinkHTTP> link;
  std::vector<Event> events;
  std::vector<int16_t> states;
};

TEST_F(LinkTest, ConnectsAndDisconnects) {
  EXPECT_EQ(upload(samplePld(1, 1), 1), code::kNotConnected);
  connect();
  EXPECT_TRUE(link->connected());
  EXPECT_EQ(link->Disconnect(), 0);
  EXPECT_EQ(states, (std::vector<int16_t>{connstate::kConnecting, connstate::kConnected,
                                          connstate::kDisconnected}));
  std::string user, password, access;
  EXPECT_EQ(link->GetIspAccount(user, password, access), code::kNotConnected);
  int16_t major = 0, minor = 0;
  link->GetCommVersion(major, minor);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
}

TEST_F(LinkTest, ConnectFailuresAreConnectionErrors) {
  const std::string port = std::to_string(server_->port());
  struct Case {
    const char* what;
    std::string url;
    const char* fault;  // connect=ACTION at the server, or nothing
    int mode;
    int code;
  } cases[] = {
      {"refused by the data centre", "", "3007", 1, code::kUnavailable},
      {"nothing listening", "http://127.0.0.1:" + std::to_string(closedPort()), nullptr, 1,
       code::kUnreachable},
      {"plain http elsewhere", "http://192.0.2.1:8080", nullptr, 1, code::kInsecureAddress},
      {"other scheme", "ftp://127.0.0.1:" + port, nullptr, 1, code::kInsecureAddress},
      {"credentials in the address", "http://u:p@127.0.0.1:" + port, nullptr, 1,
       code::kInsecureAddress},
      {"https to a plain server", "https://127.0.0.1:" + port, nullptr, 1, code::kTlsFailure},
      {"no ISP account", "", nullptr, 2, code::kNoIspAccount},
      {"unknown mode", "", nullptr, 4, code::kBadArgument},
  };
  for (const auto& c : cases) {
    LinkConfig cfg = config();
    if (!c.url.empty()) cfg.url = c.url;
    if (c.fault) fault("connect", c.fault);
    TLinkComponents glue;
    std::string error;
    ASSERT_TRUE(CreateLink(glue, cfg, error)) << error;
    int mode = c.mode;
    EXPECT_EQ(glue.connection->Connect(mode), c.code) << c.what;
    int got = -1;
    std::string text;
    glue.connection->GetConnectError(got, text);
    EXPECT_EQ(got, c.code) << c.what;
    EXPECT_FALSE(text.empty()) << c.what;
    glue.http2->GetLastError(got, text);
    EXPECT_EQ(got, 0) << c.what;
    if (c.mode == 1) {
      EXPECT_FALSE(ConnectLink(glue, error));
      EXPECT_EQ(error.rfind(std::to_string(c.code) + ": ", 0), 0u) << c.what << ": " << error;
    }
    server_->clearFaults();
  }
}

// The data centre served over https with a certificate made for this test: the link accepts it
// only when its CA file names the authority that signed it and the address names a host the
// certificate is for.
TEST_F(LinkTest, CertificatesAreChecked) {
  TestCertificate ca, serverCert, otherCa, otherServer;
  ASSERT_TRUE(MakeTestCertificates(dir_, "dc", "IP:127.0.0.1", ca, serverCert));
  ASSERT_TRUE(MakeTestCertificates(dir_, "other", "IP:127.0.0.1", otherCa, otherServer));
  dcserver::ServerOptions options;
  options.dataDir = dir_ / "tls-dc";
  options.idleExitSeconds = 120;
  options.certFile = serverCert.certFile;
  options.keyFile = serverCert.keyFile;
  dcserver::ServerCore tls(options);
  std::string error;
  ASSERT_TRUE(tls.start(error)) << error;
  ASSERT_TRUE(tls.addMailbox(kMailbox, kMailboxPassword, true, error)) << error;
  const std::string port = std::to_string(tls.port());

  const struct {
    const char* what;
    std::string host;
    fs::path caFile;
    int code;
  } cases[] = {
      {"the system's store only", "127.0.0.1", {}, code::kTlsFailure},
      {"another authority", "127.0.0.1", otherCa.certFile, code::kTlsFailure},
      {"a name the certificate is not for", "localhost", ca.certFile, code::kTlsFailure},
      {"the test's authority", "127.0.0.1", ca.certFile, code::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkConfig cfg = config();
    cfg.url = "https://" + c.host + ":" + port;
    cfg.caFile = c.caFile;
    auto l = makeLink(cfg);
    l->SetNamedValue("MailboxID", kMailbox);
    l->SetNamedValue("Password", kMailboxPassword);
    int mode = kModeDirect;
    EXPECT_EQ(l->Connect(mode), c.code);
    if (c.code != code::kOk) {
      int got = 0;
      std::string text;
      l->GetConnectError(got, text);
      EXPECT_EQ(got, code::kTlsFailure);
      continue;
    }
    // Accepted: a whole upload goes through the secure connection.
    EXPECT_EQ(l->UploadFile(samplePld(7, 2), 1, kMailbox, "20240105", "7", 0), 0);
  }
  tls.stop();
  EXPECT_NE(ReadAll(tls.logPath()).find("upload"), std::string::npos);
}

TEST_F(LinkTest, CommissioningStoresTheGivenCredentials) {
  std::string body = "{installation}\r\nsiteName=TEST\r\n\r\n{shipper=654321}\r\n";
  std::string request =
      writeFile("pc_comm.req",
                "0000S" + Text("654321", 10) + Num(static_cast<long long>(body.size()), 8) + body);
  int mode = kModeDirect;
  ASSERT_EQ(link->Connect(mode), 0);
  link->SetNamedValue("MailboxID", "PC_COMMISSION_REQ");
  link->SetNamedValue("Password", "QX7Z3");
  link->SetNamedValue("CommissionStatus", "4");
  std::string answer;
  EXPECT_EQ(link->CommissionRequest(request, answer), code::kAuthFailed);
  EXPECT_FALSE(fs::exists(config().credentialsFile));

  link->SetNamedValue("Password", kCommissionPassword);
  ASSERT_EQ(link->CommissionRequest(request, answer), 0) << lastError();
  EXPECT_EQ(ReadAll(answer), "BOOK1=1000001\r\nBOOK2=1000002\r\n");
  std::string mailbox, password, registration;
  link->GetNamedValue("MailboxID", mailbox);
  link->GetNamedValue("Password", password);
  link->GetNamedValue("RegistrationID", registration);
  EXPECT_EQ(mailbox, "ZAL654321");
  EXPECT_FALSE(password.empty());
  EXPECT_FALSE(registration.empty());
  EXPECT_EQ(registry["ZALlinkHTTP\\Clients\\WIREPOST|MailboxID"], "ZAL654321");

  // The credentials file is the owner's alone, and a new link starts from it.
  struct stat st {};
  ASSERT_EQ(stat(config().credentialsFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto again = makeLink(config());
  std::string loaded;
  again->GetNamedValue("Password", loaded);
  EXPECT_EQ(loaded, password);
  again->GetNamedValue("MailboxID", loaded);
  EXPECT_EQ(loaded, "ZAL654321");
  mode = kModeDirect;
  ASSERT_EQ(again->Connect(mode), 0);
  std::string user, ispPassword, access;
  EXPECT_EQ(again->GetIspAccount(user, ispPassword, access), 0);
  EXPECT_FALSE(user.empty());
}

TEST_F(LinkTest, UploadStreamsWithProgressAndIsAnsweredOnce) {
  connect();
  std::string file = samplePld(42, 5000);
  auto size = static_cast<int32_t>(fs::file_size(file));
  events.clear();
  ASSERT_EQ(upload(file, 42), 0) << lastError();
  std::vector<Event> sending;
  for (const auto& e : events) {
    if (e.code == notify::kSending) sending.push_back(e);
  }
  ASSERT_GE(sending.size(), 2u);
  for (size_t i = 0; i < sending.size(); ++i) {
    EXPECT_EQ(sending[i].text, "Sent ");
    EXPECT_EQ(sending[i].total, size);
    if (i > 0) {
      EXPECT_GT(sending[i].bytes, sending[i - 1].bytes);
    }
  }
  EXPECT_EQ(sending.back().bytes, size);
  EXPECT_EQ(events.front().code, notify::kUpload);

  EXPECT_EQ(upload(file, 42), code::kAlreadyProcessed);
  int got = 0;
  std::string text;
  link->GetLastError(got, text);
  EXPECT_EQ(got, code::kAlreadyProcessed);
  EXPECT_FALSE(text.empty());
}

TEST_F(LinkTest, UploadFailuresComeBackAsCodes) {
  connect();
  std::string good = samplePld(7, 2);
  std::string content = ReadAll(good);
  std::string badCount = writeFile("bad.txt", content.substr(0, content.size() - 1) + "9");

  EXPECT_EQ(upload(badCount, 7), code::kSeeDetail);
  EXPECT_EQ(detail(), code::kFileGroupCount);
  TLinkComponents glue;
  glue.http2 = link.get();
  glue.connection = link.get();
  std::string text;
  EXPECT_EQ(LinkErrorText(glue, text), code::kFileGroupCount);
  EXPECT_NE(text.find("*SA"), std::string::npos);

  fault("upload", "5001");
  EXPECT_EQ(upload(good, 7), code::kNotCommissioned);
  server_->clearFaults();

  struct Case {
    const char* what;
    std::string file;
    std::string closeDate;
    std::string sequence;
    std::string mailbox;
    int code;
  } cases[] = {
      {"missing file", (dir_ / "none.txt").string(), "20240105", "7", kMailbox, code::kLocalFile},
      {"close date", good, "2024015", "7", kMailbox, code::kBadArgument},
      {"sequence", good, "20240105", "7a", kMailbox, code::kBadArgument},
      {"sequence too long", good, "20240105", "1234567890123456", kMailbox, code::kBadArgument},
      {"mailbox", good, "20240105", "7", "../x", code::kBadArgument},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(link->UploadFile(c.file, 1, c.mailbox, c.closeDate, c.sequence, 0), c.code) << c.what;
  }
  EXPECT_EQ(upload(good, 7), 0) << lastError();
}

TEST_F(LinkTest, MailIsCheckedReceivedAndAcknowledged) {
  connect();
  std::string error;
  const std::string update = "[odtrigger]\r\n[Version Info]\r\nRate Version=2/95\r\n";
  ASSERT_TRUE(server_->addMessage(kMailbox, "57", update, error)) << error;
  int count = -1;
  std::string base;
  ASSERT_EQ(link->CheckMail(38, 2, 0, 1, count, base), 0) << lastError();
  ASSERT_EQ(count, 1);
  std::string header = ReadAll(base + ".000");
  ASSERT_GE(header.size(), 25u);
  std::string key = header.substr(0, 23);
  EXPECT_EQ(header.substr(23, 2), "57");

  std::string name;
  int received = 0;
  ASSERT_EQ(link->ReceiveMessage(38, key, 0, 1, 1, received, name), 0) << lastError();
  EXPECT_EQ(received, 1);
  EXPECT_EQ(ReadAll(name + ".000"), update);
  int acked = 1;
  ASSERT_EQ(link->AcknowledgeMessage(7, key, 1, acked), 0);
  EXPECT_EQ(acked, 1);
  ASSERT_EQ(link->CheckMail(38, 2, 0, 1, count, base), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(base, "");
  EXPECT_EQ(link->ReceiveMessage(38, key, 0, 1, 1, received, name), code::kNoSuchMessage);
  EXPECT_EQ(link->ReceiveMessage(38, "../../etc", 0, 1, 1, received, name), code::kBadArgument);
}

TEST_F(LinkTest, LargeMessagesReportReceivedBytes) {
  connect();
  std::string update(300 * 1024, 'U');
  std::string error;
  ASSERT_TRUE(server_->addMessage(kMailbox, "57", update, error)) << error;
  int count = 0;
  std::string base;
  ASSERT_EQ(link->CheckMail(38, 2, 0, 1, count, base), 0);
  std::string key = ReadAll(base + ".000").substr(0, 23);
  events.clear();
  std::string name;
  ASSERT_EQ(link->ReceiveMessage(38, key, 0, 1, 1, count, name), 0) << lastError();
  EXPECT_EQ(ReadAll(name + ".000"), update);
  std::vector<Event> receiving;
  for (const auto& e : events) {
    if (e.code == notify::kReceiving) receiving.push_back(e);
  }
  ASSERT_FALSE(receiving.empty());
  for (size_t i = 0; i < receiving.size(); ++i) {
    EXPECT_EQ(receiving[i].text, "Received ");
    if (i > 0) {
      EXPECT_GT(receiving[i].bytes, receiving[i - 1].bytes);
    }
  }
  EXPECT_EQ(receiving.back().bytes, static_cast<int32_t>(update.size()));
  EXPECT_EQ(receiving.back().total, static_cast<int32_t>(update.size()));
}

TEST_F(LinkTest, AddShipperRequestIsAnsweredThroughTheMailbox) {
  connect();
  std::string body = "{shipper=222222}\r\naddress1=1 MAIN ST\r\n";
  std::string file = writeFile(
      "addship.req", "0000" + Text("AddShipper", 15) + "20240105" + Num(31, 15) +
                         Text(kMailbox, 24) + Num(static_cast<long long>(body.size()), 8) + body);
  ASSERT_EQ(link->SendMessageFile(6, file, "PC_CONFIG_MSG", kMailbox, 1, 1, "ZAL_CONFIG"), 0)
      << lastError();
  int count = 0;
  std::string base;
  ASSERT_EQ(link->CheckMail(38, 2, 0, 1, count, base), 0);
  ASSERT_EQ(count, 1);
  std::string header = ReadAll(base + ".000");
  EXPECT_EQ(header.substr(23, 2), "52");
  std::string name;
  ASSERT_EQ(link->ReceiveMessage(38, header.substr(0, 23), 0, 1, 1, count, name), 0);
  std::string answer = ReadAll(name + ".000");
  EXPECT_EQ(answer.substr(4, 5), "AddSh");
  EXPECT_EQ(answer.substr(27, 15), Num(31, 15));
  EXPECT_NE(answer.find("BOOK1="), std::string::npos);
  EXPECT_NE(answer.find("\r\nBOOK2="), std::string::npos);
}

TEST_F(LinkTest, TrackingAnswersAsFileOrText) {
  connect();
  ASSERT_EQ(upload(samplePld(9, 3), 9), 0) << lastError();
  std::string request = "0001" + Num(12, 10) + "T" + Text("7Q0000000002", 40) + Text("", 32);
  std::string text, file;
  int isFile = 1;
  ASSERT_EQ(link->TrackRequest(18, request, text, file, isFile), 0) << lastError();
  EXPECT_EQ(isFile, 1);
  std::string answer = ReadAll(file);
  EXPECT_EQ(answer.substr(4, 4), "0000");
  EXPECT_EQ(answer.substr(18, 6), "000001");
  EXPECT_EQ(answer.substr(32, 40), Text("7Q0000000002", 40));

  isFile = 0;
  ASSERT_EQ(link->TrackRequest(18, request, text, file, isFile), 0);
  EXPECT_EQ(isFile, 0);
  EXPECT_EQ(text, answer);
}

TEST_F(LinkTest, IspAccountOpensMode2) {
  connect();
  std::string user, password, access;
  ASSERT_EQ(link->GetIspAccount(user, password, access), 0) << lastError();
  EXPECT_EQ(link->SetIspAccount(1, user, password), 0);
  int mode = kModeIsp;
  EXPECT_EQ(link->Connect(mode), 0);
  EXPECT_EQ(link->SetIspAccount(1, user, password + "x"), 0);
  EXPECT_EQ(link->Connect(mode), code::kAuthFailed);
  EXPECT_FALSE(link->connected());
}

// A new account does not lock the station out before it has kept it: the previous one is
// accepted until the new one is first presented, and no longer after that.
TEST_F(LinkTest, ThePreviousIspAccountHoldsUntilTheNewOneIsUsed) {
  connect();
  std::string user, first, second, access;
  ASSERT_EQ(link->GetIspAccount(user, first, access), 0) << lastError();
  auto connectsWith = [&](const std::string& password) {
    link->SetIspAccount(1, user, password);
    int mode = kModeIsp;
    const int rc = link->Connect(mode);
    if (rc == 0) link->Disconnect();
    return rc;
  };
  EXPECT_EQ(connectsWith(first), 0);
  connect();
  ASSERT_EQ(link->GetIspAccount(user, second, access), 0) << lastError();
  ASSERT_NE(first, second);
  EXPECT_EQ(connectsWith(first), 0);  // the station could not keep the second one
  connect();
  std::string third;
  ASSERT_EQ(link->GetIspAccount(user, third, access), 0) << lastError();
  EXPECT_EQ(connectsWith(second), code::kAuthFailed);  // never presented, so never kept
  EXPECT_EQ(connectsWith(first), 0);
  EXPECT_EQ(connectsWith(third), 0);
  EXPECT_EQ(connectsWith(first), code::kAuthFailed);  // the new one was used
  EXPECT_EQ(connectsWith(third), 0);
}

TEST_F(LinkTest, TransportFailuresAreLinkErrors) {
  struct Case {
    const char* action;
    int code;
  } cases[] = {
      {"stall", code::kStalled},           {"close", code::kConnectionLost},
      {"oversize", code::kAnswerTooLarge}, {"garbage", code::kMalformedAnswer},
      {"3007", code::kUnavailable},
  };
  LinkConfig small = config();
  small.maxAnswerBytes = 64 * 1024;
  link = makeLink(small);
  connect();
  for (const auto& c : cases) {
    fault("track", c.action);
    std::string text, file;
    int isFile = 0;
    EXPECT_EQ(link->TrackRequest(18, "x", text, file, isFile), c.code) << c.action;
    int got = 0;
    link->GetLastError(got, text);
    EXPECT_EQ(got, c.code);
    EXPECT_FALSE(text.empty());
    server_->clearFaults();
  }
  std::string text, file;
  int isFile = 0;
  EXPECT_NE(link->TrackRequest(18, "x", text, file, isFile), code::kStalled);
}

TEST_F(LinkTest, WrongPasswordIsRefusedAndSecretsStayOutOfTheLog) {
  ASSERT_EQ(link->SetLogging(1), 0);
  connect();
  const std::string wrong = "N0t-The-Passw0rd";
  link->SetNamedValue("Password", wrong);
  int count = 0;
  std::string base;
  EXPECT_EQ(link->CheckMail(38, 2, 0, 1, count, base), code::kAuthFailed);
  link->SetNamedValue("Password", kMailboxPassword);
  EXPECT_EQ(link->CheckMail(38, 2, 0, 1, count, base), 0);
  ASSERT_EQ(link->SetLogging(0), 0);

  std::string log = ReadAll(config().logFile);
  EXPECT_NE(log.find("mail check"), std::string::npos);
  EXPECT_NE(log.find("3001"), std::string::npos);
  for (const std::string& secret : {wrong, std::string(kMailboxPassword)}) {
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(serverLog().find(secret), std::string::npos);
    for (const auto& e : events) EXPECT_EQ(e.text.find(secret), std::string::npos);
  }

  LinkConfig noLog = config();
  noLog.logFile.clear();
  EXPECT_EQ(makeLink(noLog)->SetLogging(1), code::kLogFile);
}

TEST_F(LinkTest, HandlersCanCancelAndCannotBreakTheLink) {
  link->OnICCNotify = [](int16_t code, std::string&, bool& abort) {
    if (code == connstate::kConnecting) abort = true;
  };
  int mode = kModeDirect;
  EXPECT_EQ(link->Connect(mode), code::kCancelled);
  link->OnICCNotify = nullptr;
  connect();
  link->OnZALlinkNotify = [](std::string&, int16_t code, int32_t, int32_t) {
    if (code == notify::kSending) throw std::runtime_error("handler failed");
  };
  int result = 0;
  EXPECT_NO_THROW(result = upload(samplePld(3, 1), 3));
  EXPECT_EQ(result, code::kInternal);
}

TEST_F(LinkTest, NamedValuesAndSetup) {
  std::string value;
  EXPECT_EQ(link->SetNamedValue("Colour", "blue"), code::kBadArgument);
  EXPECT_EQ(link->GetNamedValue("Colour", value), code::kBadArgument);
  EXPECT_EQ(link->SetNamedValue("RegistrationID", "R1"), 0);
  EXPECT_EQ(link->GetNamedValue("RegistrationID", value), 0);
  EXPECT_EQ(value, "R1");

  // Without stored credentials the mailbox id comes from the registry.
  registry["ZALlinkHTTP\\Clients\\WIREPOST|MailboxID"] = "ZALFROMREG";
  makeLink(config())->GetNamedValue("MailboxID", value);
  EXPECT_EQ(value, "ZALFROMREG");

  TICCSetup setup;
  EXPECT_EQ(setup.ShowSetup(0), code::kNoSetupDialog);
  setup.dialog = [](long owner) { return owner == 42 ? 0 : 1; };
  EXPECT_EQ(setup.ShowSetup(42), 0);
}

}  // namespace
}  // namespace kv::testing
