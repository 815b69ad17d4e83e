// The project's own data centre: speaks the link protocol (docs/protocol.md) on 127.0.0.1 and
// keeps its state in a data directory: mailboxes with their password hashes, commissioned
// stations, tracking-number books, stored uploads and the messages waiting in each mailbox.
// It can be told to fail in the ways the station handles, by start options or by the admin
// requests (accepted from loopback only).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/dcserver/pld_check.h"

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace kv::dcserver {

struct ServerOptions {
  std::filesystem::path dataDir;
  int port = 0;                        // 0 picks a free one
  int idleExitSeconds = 0;             // stop after this long without a request; 0 never
  size_t maxUploadBytes = 256u << 20;  // larger uploads are refused with 3004
  size_t maxRequestBytes = 1u << 20;   // every other request body
  int stallSeconds = 30;               // how long a "stall" fault holds its answer at most
  std::vector<std::string> faults;     // "operation=action", see setFault
  // Serve https with this certificate chain and private key (PEM files); both empty: plain http.
  std::filesystem::path certFile;
  std::filesystem::path keyFile;
  // Receives every log line as well (the binary passes stderr's writer).
  std::function<void(const std::string&)> logSink;
};

class ServerCore {
 public:
  explicit ServerCore(ServerOptions options);
  ~ServerCore();
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // Prepares the data directory, binds 127.0.0.1 and serves on a thread of its own (https when
  // the options name a certificate and key; a pair that cannot be loaded fails the start).
  bool start(std::string& error);
  int port() const { return port_; }
  bool running() const { return running_; }
  // Stops serving and joins the threads; safe to call more than once.
  void stop();
  // Blocks until the server has stopped (stop(), idle exit).
  void wait();

  // Operations: connect, commission, message, mail-check, mail-receive, mail-ack, track,
  // isp-account, upload, or "any". Actions: a result code (answered with its text), "close"
  // (the answer breaks off), "stall" (the answer never comes), "oversize" (an answer far larger
  // than any the link accepts), "garbage" (an unreadable result), "none" (clears it).
  bool setFault(const std::string& operation, const std::string& action, std::string& error);
  void clearFaults();

  // State, also used by the binary's maintenance commands.
  bool addMailbox(const std::string& id, const std::string& password, bool commissioned,
                  std::string& error);
  bool setCommissionPassword(const std::string& password, std::string& error);
  bool addMessage(const std::string& mailbox, const std::string& type, const std::string& content,
                  std::string& error);
  // Prepares the data directory without serving.
  bool prepare(std::string& error);

  const std::filesystem::path& logPath() const { return logPath_; }

 private:
  struct Fault {
    std::string action;
  };
  struct Tracked {
    PldPackage package;
    std::string date;  // yyyymmdd the upload arrived
    std::string time;  // hhmmss
  };
  struct Account {
    std::string passwordHash;
    std::string registration;
    bool commissioned = false;
    std::string shipper;
    std::string ispUser;
    std::string ispPasswordHash;
  };

  bool makeServer(std::string& error);
  void routes();
  void log(const std::string& line);
  void touch();
  bool applyFault(const std::string& operation, httplib::Response& res);
  bool readBody(const httplib::Request& req, const httplib::ContentReader& reader, size_t limit,
                std::string& body);
  // Checks the mailbox credentials of a request; on failure answers and returns false.
  bool authenticate(const httplib::Request& req, httplib::Response& res, const char* operation,
                    std::string& mailbox, Account& account);
  bool loadAccount(const std::string& id, Account& account);
  bool saveAccount(const std::string& id, const Account& account);
  std::filesystem::path mailboxDir(const std::string& id) const;
  std::string newMessageKey();
  bool allocateBooks(long& book1, long& book2);
  // The ISP account file of a user: the newest password hash and, until that one is first
  // presented, the one before it. Call with stateMutex_ held.
  std::pair<std::string, std::string> readIspHashes(const std::string& user);
  bool checkIspAccount(const std::string& user, const std::string& password);
  bool storeMessage(const std::string& mailbox, const std::string& type,
                    const std::string& content);
  void indexUpload(const std::string& mailbox, const std::string& data,
                   std::filesystem::file_time_type received);
  void loadIndex();

  void onConnect(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onCommission(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onMessage(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onMailCheck(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onMailReceive(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onMailAck(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onTrack(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onIspAccount(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onUpload(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);
  void onAdmin(const httplib::Request&, httplib::Response&, const httplib::ContentReader&);

  ServerOptions options_;
  std::filesystem::path logPath_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  std::thread watchdog_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int64_t> lastActivity_{0};
  int port_ = 0;
  std::mutex stateMutex_;  // files of the data directory, the index, the key counter
  std::mutex faultMutex_;
  std::mutex logMutex_;
  std::mutex stopMutex_;
  std::map<std::string, Fault> faults_;
  std::map<std::string, std::map<std::string, Tracked>> index_;  // mailbox -> track number
  unsigned long keyCounter_ = 0;
};

// PBKDF2-SHA256 password hashes: "pbkdf2-sha256$iterations$salt$hash" (hex).
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& password, const std::string& hash);

}  // namespace kv::dcserver
