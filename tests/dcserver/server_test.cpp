#include <httplib.h>

#include "link/protocol.h"
#include "tests/dcserver/pld_sample.h"
#include "tests/dcserver/server_fixture.h"

namespace kv::testing {
namespace {

namespace code = kv::link::code;
using kv::link::Form;

struct Reply {
  int status = 0;
  Form result;
  std::string content;
  int code() const { return static_cast<int>(result.getInt("code").value_or(-1)); }
};

class ServerTest : public DataCentreFixture {
 protected:
  Reply post(const std::string& target, const std::string& body, const std::string& mailbox,
             const std::string& password) {
    httplib::Client client("127.0.0.1", server_->port());
    httplib::Headers headers;
    if (!mailbox.empty()) headers.emplace("ZAL-Mailbox", kv::link::PercentEncode(mailbox));
    if (!password.empty()) headers.emplace("ZAL-Password", kv::link::PercentEncode(password));
    auto res = client.Post(target.c_str(), headers, body, "application/octet-stream");
    Reply reply;
    if (!res) return reply;
    reply.status = res->status;
    reply.result = Form::decode(res->get_header_value("ZAL-Result")).value_or(Form{});
    reply.content = res->body;
    return reply;
  }
  Reply post(const std::string& target, const std::string& body = {}) {
    return post(target, body, kMailbox, kMailboxPassword);
  }
  Reply upload(const std::string& file, const char* closeDate = "20240105",
               const char* sequence = "000000000000042") {
    return post(std::string("/v1/upload?from=") + kMailbox + "&closeDate=" + closeDate +
                    "&sequence=" + sequence,
                file);
  }
  std::string sample(int shipments = 2) {
    return SamplePld(kMailbox, "20240105", 42, SampleShipments(shipments));
  }
  std::string track(const std::string& number) {
    std::string request = "0001" + Num(7, 10) + "T" + Text(number, 40) + Text("", 32);
    Reply r = post("/v1/track?kind=18", request);
    EXPECT_EQ(r.code(), 0);
    return r.content;
  }
};

TEST_F(ServerTest, AcceptsAndStoresAWellFormedUploadOnce) {
  std::string file = sample(2);
  Reply first = upload(file);
  EXPECT_EQ(first.code(), 0) << first.result.getOr("text", "");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.result.getOr("shipments", ""), "2");
  auto stored = dir_ / "dc/mailboxes/ZAL123456/uploads/20240105-000000000000042.pld";
  EXPECT_EQ(ReadAll(stored), file);

  Reply again = upload(file);
  EXPECT_EQ(again.code(), code::kAlreadyProcessed);
  // Another sequence number is another file.
  Reply other = upload(SamplePld(kMailbox, "20240105", 43, SampleShipments(1)), "20240105",
                       "000000000000043");
  EXPECT_EQ(other.code(), 0);
}

TEST_F(ServerTest, RefusesMalformedUploadsWithTheirDetail) {
  std::string good = sample(1);
  struct Case {
    const char* what;
    std::string file;
    int detail;
  } cases[] = {
      {"trailer count", good.substr(0, good.size() - 1) + "9", code::kFileGroupCount},
      {"other mailbox", SamplePld("ZALOTHER", "20240105", 42, SampleShipments(1)),
       code::kFileMailbox},
      {"other sequence", SamplePld(kMailbox, "20240105", 41, SampleShipments(1)),
       code::kFileIdentity},
      {"cut short", good.substr(0, good.size() - 100), code::kFileTruncated},
  };
  for (const auto& c : cases) {
    Reply r = upload(c.file);
    EXPECT_EQ(r.code(), code::kSeeDetail) << c.what;
    EXPECT_EQ(r.result.getInt("detail").value_or(0), c.detail) << c.what;
    EXPECT_FALSE(r.result.getOr("detailText", "").empty()) << c.what;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "dc/mailboxes/ZAL123456/uploads"));
  EXPECT_EQ(upload(good).code(), 0);  // refusals leave nothing behind
}

TEST_F(ServerTest, WrongCredentialsAreRefusedAndNeverLogged) {
  const std::string wrong = "Wr0ng-Passw0rd-99";
  struct Case {
    std::string mailbox;
    std::string password;
  } cases[] = {{kMailbox, wrong}, {kMailbox, ""}, {"ZALNOBODY", wrong}, {"../ZAL123456", wrong}};
  for (const auto& c : cases) {
    Reply r = post("/v1/mail/check", {}, c.mailbox, c.password);
    EXPECT_EQ(r.code(), code::kAuthFailed) << c.mailbox;
    EXPECT_EQ(r.status, 401);
  }
  EXPECT_EQ(upload(sample()).code(), 0);
  std::string log = serverLog();
  EXPECT_NE(log.find("authentication failed for mailbox ZAL123456"), std::string::npos);
  EXPECT_EQ(log.find(wrong), std::string::npos);
  EXPECT_FALSE(AnyFileHolds(dir_ / "dc", wrong));
  EXPECT_FALSE(AnyFileHolds(dir_ / "dc", kMailboxPassword));
  EXPECT_FALSE(AnyFileHolds(dir_ / "dc", kCommissionPassword));
}

TEST_F(ServerTest, MailboxNotCommissionedAsksForCommissioning) {
  std::string error;
  ASSERT_TRUE(server_->addMailbox("ZAL777", "pw-777-pw", false, error)) << error;
  Reply r = post("/v1/mail/check", {}, "ZAL777", "pw-777-pw");
  EXPECT_EQ(r.code(), code::kNotCommissioned);
}

std::string commissionRequest(const std::string& account) {
  std::string body = "{installation}\r\nsiteName=TEST\r\n\r\n{shipper=" + account +
                     "}\r\nshipperNumber=" + account + "\r\n";
  return "0000S" + Text(account, 10) + Num(static_cast<long long>(body.size()), 8) + body;
}

TEST_F(ServerTest, CommissioningIssuesMailboxPasswordAndBooks) {
  Reply r = post("/v1/commission?status=4", commissionRequest("654321"), "PC_COMMISSION_REQ",
                 kCommissionPassword);
  ASSERT_EQ(r.code(), 0) << r.result.getOr("text", "");
  std::string mailbox = r.result.getOr("mailbox", "");
  std::string password = r.result.getOr("password", "");
  EXPECT_EQ(mailbox, "ZAL654321");
  EXPECT_GE(password.size(), 12u);
  EXPECT_FALSE(r.result.getOr("registration", "").empty());
  EXPECT_EQ(r.content, "BOOK1=1000001\r\nBOOK2=1000002\r\n");
  EXPECT_EQ(post("/v1/mail/check", {}, mailbox, password).code(), 0);
  EXPECT_EQ(post("/v1/mail/check", {}, mailbox, kMailboxPassword).code(), code::kAuthFailed);

  struct Case {
    const char* what;
    std::string body;
    std::string password;
    int code;
  } cases[] = {
      {"wrong commissioning password", commissionRequest("1"), "QX7Z3", code::kAuthFailed},
      {"body length wrong", commissionRequest("1") + "x", kCommissionPassword, code::kBadRequest},
      {"no account", commissionRequest(""), kCommissionPassword, code::kBadRequest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(post("/v1/commission", c.body, "PC_COMMISSION_REQ", c.password).code(), c.code)
        << c.what;
  }
}

std::string addShipperRequest(const std::string& account, long sequence) {
  std::string body = "{shipper=" + account + "}\r\nshipperNumber=" + account + "\r\n";
  return "0000" + Text("AddShipper", 15) + "20240105" + Num(sequence, 15) + Text(kMailbox, 24) +
         Num(static_cast<long long>(body.size()), 8) + body;
}

TEST_F(ServerTest, AddShipperAnswersArriveAsMail) {
  const std::string target = std::string("/v1/message?type=6&to=PC_CONFIG_MSG&from=") + kMailbox;
  ASSERT_EQ(post(target, addShipperRequest("222222", 17)).code(), 0);
  Reply check = post("/v1/mail/check");
  ASSERT_EQ(check.result.getOr("count", ""), "1");
  EXPECT_EQ(check.result.getOr("type", ""), "52");
  std::string key = check.result.getOr("key", "");
  ASSERT_EQ(key.size(), 23u);
  Reply message = post("/v1/mail/receive?key=" + key);
  ASSERT_EQ(message.code(), 0);
  EXPECT_EQ(message.content.substr(4, 5), "AddSh");
  EXPECT_EQ(message.content.substr(27, 15), Num(17, 15));
  EXPECT_NE(message.content.find("BOOK1="), std::string::npos);
  EXPECT_EQ(post("/v1/mail/ack?key=" + key).result.getOr("count", ""), "1");
  EXPECT_EQ(post("/v1/mail/check").result.getOr("count", ""), "0");
  EXPECT_EQ(post("/v1/mail/receive?key=" + key).code(), code::kNoSuchMessage);

  // An account that belongs to another station is answered with an error text.
  Reply commissioned =
      post("/v1/commission", commissionRequest("333333"), "PC_COMMISSION_REQ", kCommissionPassword);
  ASSERT_EQ(commissioned.code(), 0);
  ASSERT_EQ(post(target, addShipperRequest("333333", 18)).code(), 0);
  Reply check2 = post("/v1/mail/check");
  Reply error = post("/v1/mail/receive?key=" + check2.result.getOr("key", ""));
  EXPECT_EQ(error.content.substr(4, 5), "ERROR");
  EXPECT_NE(error.content.find("ERRORTEXTShipper 333333 is registered to another station"),
            std::string::npos);

  // A sender other than the authenticated mailbox and a malformed header are refused.
  EXPECT_EQ(post("/v1/message?to=PC_CONFIG_MSG&from=ZALOTHER", addShipperRequest("4", 1)).code(),
            code::kBadRequest);
  EXPECT_EQ(post(target, addShipperRequest("4", 1) + "x").code(), code::kBadRequest);
}

TEST_F(ServerTest, TracksPackagesOfItsUploadsAcrossRestarts) {
  std::vector<SampleShipment> shipments = {{"7Q1111111111", 2, "PO 9", "ACME LTD", "OTTAWA"}};
  ASSERT_EQ(upload(SamplePld(kMailbox, "20240105", 42, shipments)).code(), 0);
  restartServer();
  std::string answer = track("7Q1111111111-2");
  ASSERT_GE(answer.size(), 32u + 338u + 215u);
  EXPECT_EQ(answer.substr(4, 4), "0000");
  EXPECT_EQ(answer.substr(18, 6), "000001");
  EXPECT_EQ(answer.substr(24, 8), "00000000");
  std::string entry = answer.substr(32);
  EXPECT_EQ(entry.substr(0, 40), Text("7Q1111111111-2", 40));
  EXPECT_EQ(entry.substr(40, 22), Text("PO 9", 22));
  EXPECT_EQ(entry.substr(194, 30), Text("OTTAWA", 30));
  EXPECT_EQ(entry.substr(255, 35), Text("ACME LTD", 35));
  EXPECT_EQ(entry.substr(326, 4), "0001");
  EXPECT_EQ(entry.substr(330, 8), "20240105");
  EXPECT_EQ(answer.size(), 32u + 338u + 215u);

  std::string unknown = track("7Q9999999999");
  EXPECT_NE(unknown.substr(4, 4), "0000");
  EXPECT_EQ(unknown.substr(18, 6), "000000");
  size_t length = std::stoul(unknown.substr(24, 8));
  EXPECT_EQ(unknown.substr(32), "Tracking number 7Q9999999999 not found");
  EXPECT_EQ(unknown.size(), 32 + length);
}

TEST_F(ServerTest, AdminRequestsSetFaultsAndQueueMessages) {
  httplib::Client admin("127.0.0.1", server_->port());
  auto res = admin.Post("/admin/fault?op=upload&action=5002", "", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(upload(sample()).code(), code::kCommissionExpired);
  ASSERT_TRUE(admin.Post("/admin/clear-faults", "", "text/plain"));
  EXPECT_EQ(upload(sample()).code(), 0);

  res = admin.Post("/admin/message?mailbox=ZAL123456&type=57", "[ODTRIGGER]\r\n[A]\r\nb=1\r\n",
                   "application/octet-stream");
  ASSERT_TRUE(res);
  EXPECT_EQ(post("/v1/mail/check").result.getOr("type", ""), "57");

  res = admin.Post("/admin/fault?op=upload&action=explode", "", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(Form::decode(res->get_header_value("ZAL-Result"))->getInt("code"), code::kBadRequest);
  EXPECT_EQ(post("/v1/no-such-request").code(), code::kUnknownRequest);
}

}  // namespace
}  // namespace kv::testing
