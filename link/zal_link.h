// The data-centre link component: every exchange with the carrier's data centre goes through
// it. Transport is HTTPS (libcurl) to the address of LinkConfig; the message protocol is
// docs/protocol.md. Every method returns 0 on success or a result code, and keeps the code and
// its text for GetLastError (requests) or GetConnectError (Connect). No exception leaves a
// public method. Events are delivered on the calling thread, during the call that causes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kv::link {

struct LinkConfig {
  // Base address of the data centre, "https://host[:port][/prefix]". Plain "http://" is
  // accepted only for a loopback host (127.0.0.0/8, ::1, localhost).
  std::string url;
  // Address used for connection mode 3 (the carrier's private network); empty means url.
  std::string privateNetworkUrl;
  // Extra certificate authorities (PEM) for a data centre with a private certificate; empty
  // uses the system's store. Certificates and host names are always verified.
  std::filesystem::path caFile;
  // Directory for answer files (commissioning answer, mail headers and contents, tracking
  // answers); empty means the current directory.
  std::filesystem::path workDir;
  // Log written while logging is on (SetLogging 1). Never holds a password.
  std::filesystem::path logFile;
  // Where the mailbox id, password and registration id given at commissioning are kept (created
  // readable by the owner only). Empty keeps them in memory for the life of the object.
  std::filesystem::path credentialsFile;
  long connectTimeoutSeconds = 30;
  // A transfer that moves fewer than stallBytesPerSecond for stallSeconds is abandoned.
  long stallSeconds = 60;
  long stallBytesPerSecond = 1;
  // Largest answer content accepted (mail contents, tracking answers, commissioning answers).
  size_t maxAnswerBytes = 64u << 20;
  // Largest request file sent by CommissionRequest, SendMessageFile and TrackRequest.
  size_t maxRequestBytes = 16u << 20;
};

// OnZALlinkNotify codes.
namespace notify {
inline constexpr int16_t kRequest = 1;    // a request is sent ("Contacting the data centre: ...")
inline constexpr int16_t kUpload = 2;     // an upload file starts
inline constexpr int16_t kSending = 4;    // bytes sent of total ("Sent ")
inline constexpr int16_t kReceiving = 6;  // bytes received of total ("Received ")
inline constexpr int16_t kDone = 7;       // the request completed
inline constexpr int16_t kFailed = 8;     // the request failed (text holds the reason)
}  // namespace notify

// OnICCNotify codes (connection state).
namespace connstate {
inline constexpr int16_t kConnecting = 1;
inline constexpr int16_t kConnected = 2;
inline constexpr int16_t kDisconnected = 3;
inline constexpr int16_t kFailed = 4;
}  // namespace connstate

// Progress: notification text, code, bytes so far and total (codes 4 and 6 carry the counts).
using ZALlinkNotifyHandler =
    std::function<void(std::string& text, int16_t code, int32_t bytes, int32_t total)>;
// Connection state: code, text, abort flag (set it while connecting to cancel).
using ICCNotifyHandler = std::function<void(int16_t code, std::string& text, bool& abort)>;

// Connection modes of Connect.
inline constexpr int kModeDirect = 1;
inline constexpr int kModeIsp = 2;
inline constexpr int kModeZalnet = 3;

class ILinkConnection {
 public:
  virtual ~ILinkConnection() = default;
  virtual int Initialize() = 0;
  virtual int Connect(int& mode) = 0;
  virtual int Disconnect() = 0;
  virtual int GetConnectError(int& code, std::string& text) = 0;
};

class ILinkIspAccount {
 public:
  virtual ~ILinkIspAccount() = default;
  // kind 1 is the dial-up account; the account is presented to the data centre in mode 2.
  virtual int SetIspAccount(int kind, const std::string& user, const std::string& password) = 0;
};

class IZALlinkHTTP2 {
 public:
  virtual ~IZALlinkHTTP2() = default;
  // Names "MailboxID", "Password", "RegistrationID" and "CommissionStatus".
  virtual int GetNamedValue(const std::string& name, std::string& value) = 0;
  virtual int SetNamedValue(const std::string& name, const std::string& value) = 0;
  virtual int GetCommVersion(int16_t& major, int16_t& minor) = 0;
  virtual int SetLogging(int on) = 0;
  virtual int GetLastError(int& code, std::string& text) = 0;
  // Sends the request text; the answer comes back as a file (answerIsFile 1 on entry) or as
  // text (0 on entry). answerIsFile tells on return which of the two was filled.
  virtual int TrackRequest(int16_t kind, const std::string& request, std::string& answerText,
                           std::string& answerFile, int& answerIsFile) = 0;
  // Sends the commissioning request file; the answer (book lines) is written to answerFile.
  // On success the named values hold the mailbox id, password and registration id given.
  virtual int CommissionRequest(const std::string& requestFile, std::string& answerFile) = 0;
  // count: messages waiting. When some wait, baseName + ".000" holds the oldest one's key
  // (23 characters) and type (2 characters).
  virtual int CheckMail(int16_t category, int16_t listKind, int16_t start, int16_t flags,
                        int& count, std::string& baseName) = 0;
  // Fetches the message of the key into name + ".000"; count is 1 when received.
  virtual int ReceiveMessage(int16_t category, const std::string& key, int16_t start, int16_t flags,
                             int16_t maxCount, int& count, std::string& name) = 0;
  // Removes the message from the mailbox; count in: messages to acknowledge, out: acknowledged.
  virtual int AcknowledgeMessage(int16_t category, const std::string& key, int16_t flags,
                                 int& count) = 0;
  virtual int SendMessageFile(int16_t messageType, const std::string& file,
                              const std::string& recipient, const std::string& mailboxId,
                              int16_t priority, int16_t count, const std::string& application) = 0;
  // Asks the data centre for the station's ISP account (a fresh password each time).
  virtual int GetIspAccount(std::string& user, std::string& password, std::string& access) = 0;
  // The data centre's detail behind a 50510 result.
  virtual int GetLastErrorDetail(int& code, std::string& text) = 0;
};

class IZALlinkHTTP3 : public IZALlinkHTTP2 {
 public:
  // Uploads a package-level-detail file for the mailbox, close date (yyyymmdd) and sequence
  // number (up to 15 digits), with progress events of code 4.
  virtual int UploadFile(const std::string& file, int16_t messageCount,
                         const std::string& mailboxId, const std::string& closeDate,
                         const std::string& sequence, int16_t flags) = 0;
};

class TZALlinkHTTP : public ILinkConnection, public ILinkIspAccount, public IZALlinkHTTP3 {
 public:
  explicit TZALlinkHTTP(LinkConfig config);
  ~TZALlinkHTTP() override;
  TZALlinkHTTP(const TZALlinkHTTP&) = delete;
  TZALlinkHTTP& operator=(const TZALlinkHTTP&) = delete;

  // Handlers; each is called only when set.
  ZALlinkNotifyHandler OnZALlinkNotify;
  ICCNotifyHandler OnICCNotify;

  const LinkConfig& config() const { return config_; }

  int Initialize() override;
  int Connect(int& mode) override;
  int Disconnect() override;
  int GetConnectError(int& code, std::string& text) override;
  int SetIspAccount(int kind, const std::string& user, const std::string& password) override;
  int GetNamedValue(const std::string& name, std::string& value) override;
  int SetNamedValue(const std::string& name, const std::string& value) override;
  int GetCommVersion(int16_t& major, int16_t& minor) override;
  int SetLogging(int on) override;
  int GetLastError(int& code, std::string& text) override;
  int TrackRequest(int16_t kind, const std::string& request, std::string& answerText,
                   std::string& answerFile, int& answerIsFile) override;
  int CommissionRequest(const std::string& requestFile, std::string& answerFile) override;
  int CheckMail(int16_t category, int16_t listKind, int16_t start, int16_t flags, int& count,
                std::string& baseName) override;
  int ReceiveMessage(int16_t category, const std::string& key, int16_t start, int16_t flags,
                     int16_t maxCount, int& count, std::string& name) override;
  int AcknowledgeMessage(int16_t category, const std::string& key, int16_t flags,
                         int& count) override;
  int SendMessageFile(int16_t messageType, const std::string& file, const std::string& recipient,
                      const std::string& mailboxId, int16_t priority, int16_t count,
                      const std::string& application) override;
  int GetIspAccount(std::string& user, std::string& password, std::string& access) override;
  int GetLastErrorDetail(int& code, std::string& text) override;
  int UploadFile(const std::string& file, int16_t messageCount, const std::string& mailboxId,
                 const std::string& closeDate, const std::string& sequence, int16_t flags) override;

  bool connected() const { return connected_; }

 private:
  struct Request;
  struct Answer;
  struct Transfer;

  int perform(const Request& request, Answer& answer);
  int fail(int code, std::string text);
  int failDetail(int code, std::string text, int detailCode, std::string detailText);
  int succeed();
  int checkConnected();
  int readRequestFile(const std::string& file, std::string& body);
  int writeAnswerFile(const std::filesystem::path& path, const std::string& content);
  std::filesystem::path workPath(const std::string& name) const;
  void notifyProgress(std::string text, int16_t code, uint64_t bytes, uint64_t total);
  void notifyState(int16_t code, std::string text, bool* abort);
  void log(const std::string& line);
  void loadCredentials();
  bool saveCredentials(std::string& error);
  template <class F>
  int guarded(F&& body);

  LinkConfig config_;
  bool initialized_ = false;
  bool connected_ = false;
  std::string activeUrl_;
  int mode_ = 0;
  std::map<std::string, std::string> named_;
  std::string ispUser_;
  std::string ispPassword_;
  int lastCode_ = 0;
  std::string lastText_;
  int detailCode_ = 0;
  std::string detailText_;
  int connectCode_ = 0;
  std::string connectText_;
  bool logging_ = false;
  std::ofstream logStream_;
};

// The communication-setup component. The dialog itself belongs to the window program, which
// supplies it; without one ShowSetup fails with code 7017.
class TICCSetup {
 public:
  std::function<int(long ownerWindow)> dialog;
  int ShowSetup(long ownerWindow);
};

}  // namespace kv::link
