// The message protocol between the data-centre link and the data centre: paths, header names,
// result codes and the small form codec both sides use. docs/protocol.md describes it in full.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::link {

// Request paths. Every request is a POST; parameters that are not secret travel in the query
// string, credentials only in the headers below.
namespace path {
inline constexpr const char* kConnect = "/v1/connect";
inline constexpr const char* kCommission = "/v1/commission";
inline constexpr const char* kMessage = "/v1/message";
inline constexpr const char* kMailCheck = "/v1/mail/check";
inline constexpr const char* kMailReceive = "/v1/mail/receive";
inline constexpr const char* kMailAck = "/v1/mail/ack";
inline constexpr const char* kTrack = "/v1/track";
inline constexpr const char* kIspAccount = "/v1/isp-account";
inline constexpr const char* kUpload = "/v1/upload";
}  // namespace path

// Header names.
namespace header {
inline constexpr const char* kMailbox = "ZAL-Mailbox";
inline constexpr const char* kPassword = "ZAL-Password";
inline constexpr const char* kRegistration = "ZAL-Registration";
inline constexpr const char* kIspUser = "ZAL-ISP-User";
inline constexpr const char* kIspPassword = "ZAL-ISP-Password";
inline constexpr const char* kClient = "ZAL-Client";
// Every answer carries its result here as a form ("code=0&text=..."); the body holds content.
inline constexpr const char* kResult = "ZAL-Result";
}  // namespace header

// Result codes. 0 is success everywhere.
namespace code {
inline constexpr int kOk = 0;
// Given by the data centre.
inline constexpr int kAuthFailed = 3001;
inline constexpr int kBadRequest = 3002;
inline constexpr int kUnknownRequest = 3003;
inline constexpr int kTooLarge = 3004;
inline constexpr int kAlreadyProcessed = 3005;
inline constexpr int kNoSuchMessage = 3006;
inline constexpr int kUnavailable = 3007;
inline constexpr int kNotCommissioned = 5001;
inline constexpr int kCommissionExpired = 5002;
inline constexpr int kRegistrationMismatch = 5003;
inline constexpr int kPasswordExpired = 5004;
inline constexpr int kSeeDetail = 50510;
// Detail codes behind 50510 for a refused upload file.
inline constexpr int kFileHeader = 3101;
inline constexpr int kFileMailbox = 3102;
inline constexpr int kFileIdentity = 3103;
inline constexpr int kFileRecord = 3104;
inline constexpr int kFileTruncated = 3105;
inline constexpr int kFileGroupCount = 3106;
inline constexpr int kFileShipmentCount = 3107;
inline constexpr int kFileField = 3108;
// Given by the link itself.
inline constexpr int kNotConnected = 7001;
inline constexpr int kUnreachable = 7002;
inline constexpr int kConnectTimeout = 7003;
inline constexpr int kStalled = 7004;
inline constexpr int kConnectionLost = 7005;
inline constexpr int kTlsFailure = 7006;
inline constexpr int kInsecureAddress = 7007;
inline constexpr int kAnswerTooLarge = 7008;
inline constexpr int kMalformedAnswer = 7009;
inline constexpr int kHttpStatus = 7010;
inline constexpr int kLocalFile = 7011;
inline constexpr int kBadArgument = 7012;
inline constexpr int kNoIspAccount = 7013;
inline constexpr int kLogFile = 7014;
inline constexpr int kInternal = 7015;
inline constexpr int kCancelled = 7016;
inline constexpr int kNoSetupDialog = 7017;
}  // namespace code

// An ordered list of name=value pairs.
class Form {
 public:
  Form() = default;
  Form(std::initializer_list<std::pair<std::string, std::string>> items) : items_(items) {}

  void add(std::string name, std::string value);
  // The first value of the name, or nothing.
  std::optional<std::string> get(std::string_view name) const;
  std::string getOr(std::string_view name, std::string_view def) const;
  // The value as a decimal integer (optional leading "-"); nothing when absent or not a number.
  std::optional<long long> getInt(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

  // "a=1&b=x%20y": every byte outside [A-Za-z0-9-._~] is written as %XX.
  std::string encode() const;
  // Strict decoding: malformed escapes or a pair without "=" make it fail.
  static std::optional<Form> decode(std::string_view text);

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

std::string PercentEncode(std::string_view text);
std::optional<std::string> PercentDecode(std::string_view text);

// Names of the data-centre texts the server gives with its codes.
std::string_view CodeText(int code);

// A mailbox id, an account or a message key as the protocol allows them: 1 to max characters of
// [A-Za-z0-9_-]. They name directories at the data centre, so nothing else passes.
bool IsSafeName(std::string_view name, size_t max);
// Exactly n decimal digits.
bool IsDigits(std::string_view text, size_t n);

}  // namespace kv::link
