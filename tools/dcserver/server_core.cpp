#include "tools/dcserver/server_core.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "link/protocol.h"

namespace kv::dcserver {

namespace fs = std::filesystem;
using kv::link::CodeText;
using kv::link::Form;
using kv::link::IsDigits;
using kv::link::IsSafeName;
namespace code = kv::link::code;
namespace header = kv::link::header;
namespace lpath = kv::link::path;

namespace {

constexpr const char* kCommissionMailbox = "PC_COMMISSION_REQ";
constexpr const char* kConfigRecipient = "PC_CONFIG_MSG";
constexpr int kHashIterations = 10000;
constexpr long kFirstBook = 1000001;
constexpr size_t kOversizeBytes = 96u << 20;

int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string timeText(const char* format, std::time_t t = std::time(nullptr)) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

std::string hex(const unsigned char* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0x0F];
  }
  return out;
}

std::string randomText(size_t n) {
  static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::vector<unsigned char> bytes(n);
  if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) return {};
  std::string out;
  for (unsigned char b : bytes) out += alphabet[b % 56];
  return out;
}

std::string randomHex(size_t bytes) {
  std::vector<unsigned char> b(bytes);
  if (RAND_bytes(b.data(), static_cast<int>(bytes)) != 1) return {};
  return hex(b.data(), bytes);
}

bool pbkdf2(const std::string& password, const std::string& salt, int iterations,
            unsigned char (&out)[32]) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(), 32, out) == 1;
}

std::string trimRight(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string pad(std::string_view s, size_t n) {
  std::string out(s.substr(0, n));
  out.resize(n, ' ');
  return out;
}

std::string number(long long v, size_t n) {
  std::string digits = std::to_string(v < 0 ? 0 : v);
  if (digits.size() >= n) return digits.substr(0, n);
  return std::string(n - digits.size(), '0') + digits;
}

bool readFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

bool writeFileAtomic(const fs::path& path, const std::string& content) {
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  return !ec;
}

int httpStatusFor(int c) {
  switch (c) {
    case code::kOk:
      return 200;
    case code::kAuthFailed:
      return 401;
    case code::kUnknownRequest:
    case code::kNoSuchMessage:
      return 404;
    case code::kAlreadyProcessed:
      return 409;
    case code::kTooLarge:
      return 413;
    case code::kUnavailable:
      return 503;
    case code::kNotCommissioned:
    case code::kCommissionExpired:
    case code::kRegistrationMismatch:
    case code::kPasswordExpired:
      return 403;
    case code::kSeeDetail:
      return 422;
    default:
      return 400;
  }
}

void answer(httplib::Response& res, int c, const std::string& text, const Form& extra = {},
            const std::string& content = {}) {
  Form form{{"code", std::to_string(c)}, {"text", text}};
  for (const auto& [n, v] : extra.items()) form.add(n, v);
  res.status = httpStatusFor(c);
  res.set_header(header::kResult, form.encode());
  res.set_content(content, "application/octet-stream");
}

void answerCode(httplib::Response& res, int c) {
  answer(res, c, std::string(CodeText(c)));
}

std::string headerValue(const httplib::Request& req, const char* name) {
  auto decoded = kv::link::PercentDecode(req.get_header_value(name));
  return decoded ? *decoded : std::string();
}

// A request without a length and not chunked has no body; reading one would wait for the peer
// to close the connection.
bool hasBody(const httplib::Request& req) {
  return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

bool isLoopback(const std::string& addr) {
  return addr == "::1" || addr.rfind("127.", 0) == 0 || addr == "::ffff:127.0.0.1";
}

}  // namespace

std::string HashPassword(const std::string& password) {
  std::string salt = randomHex(16);
  unsigned char out[32];
  if (salt.empty() || !pbkdf2(password, salt, kHashIterations, out)) return {};
  return "pbkdf2-sha256$" + std::to_string(kHashIterations) + "$" + salt + "$" + hex(out, 32);
}

bool VerifyPassword(const std::string& password, const std::string& hash) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = hash.find('$', start);
    parts.push_back(hash.substr(start, at == std::string::npos ? at : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256" || !IsDigits(parts[1], parts[1].size()) ||
      parts[1].empty() || parts[1].size() > 7 || parts[3].size() != 64) {
    return false;
  }
  unsigned char out[32];
  if (!pbkdf2(password, parts[2], std::stoi(parts[1]), out)) return false;
  std::string computed = hex(out, 32);
  return CRYPTO_memcmp(computed.data(), parts[3].data(), 64) == 0;
}

ServerCore::ServerCore(ServerOptions options) : options_(std::move(options)) {
  logPath_ = options_.dataDir / "dcserver.log";
}

ServerCore::~ServerCore() {
  stop();
}

void ServerCore::log(const std::string& line) {
  std::string full = timeText("%Y-%m-%d %H:%M:%S ") + line;
  std::lock_guard<std::mutex> lock(logMutex_);
  std::ofstream out(logPath_, std::ios::app);
  out << full << '\n';
  if (options_.logSink) {
    try {
      options_.logSink(full);
    } catch (...) {
    }
  }
}

void ServerCore::touch() {
  lastActivity_ = nowMillis();
}

bool ServerCore::prepare(std::string& error) {
  std::error_code ec;
  for (const char* sub : {"mailboxes", "stations", "isp"}) {
    fs::create_directories(options_.dataDir / sub, ec);
    if (ec) {
      error = "Cannot create the data directory " + (options_.dataDir / sub).string() + ": " +
              ec.message();
      return false;
    }
  }
  return true;
}

bool ServerCore::makeServer(std::string& error) {
  const bool tls = !options_.certFile.empty() || !options_.keyFile.empty();
  if (!tls) {
    server_ = std::make_unique<httplib::Server>();
    return true;
  }
  auto server =
      std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
  if (!server->is_valid()) {
    error = "Cannot load the certificate " + options_.certFile.string() + " and key " +
            options_.keyFile.string();
    return false;
  }
  server_ = std::move(server);
  return true;
}

bool ServerCore::start(std::string& error) {
  if (running_) {
    error = "already running";
    return false;
  }
  if (!prepare(error)) return false;
  for (const auto& f : options_.faults) {
    size_t eq = f.find('=');
    if (eq == std::string::npos || !setFault(f.substr(0, eq), f.substr(eq + 1), error)) {
      if (error.empty()) error = "Malformed fault " + f + " (operation=action)";
      return false;
    }
  }
  loadIndex();
  if (!makeServer(error)) return false;
  // Every handler counts what it reads against its own limit.
  server_->set_payload_max_length(std::numeric_limits<size_t>::max());
  server_->set_read_timeout(10, 0);
  server_->set_write_timeout(10, 0);
  routes();
  port_ = options_.port == 0
              ? server_->bind_to_any_port("127.0.0.1")
              : (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
  if (port_ <= 0) {
    error = "Cannot listen on 127.0.0.1:" + std::to_string(options_.port);
    server_.reset();
    return false;
  }
  stopping_ = false;
  running_ = true;
  touch();
  log("listening on 127.0.0.1:" + std::to_string(port_) + ", data in " + options_.dataDir.string());
  listener_ = std::thread([this] {
    server_->listen_after_bind();
    running_ = false;
  });
  watchdog_ = std::thread([this] {
    while (!stopping_ && running_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (options_.idleExitSeconds > 0 &&
          nowMillis() - lastActivity_.load() >= int64_t{options_.idleExitSeconds} * 1000) {
        log("idle for " + std::to_string(options_.idleExitSeconds) + " seconds; stopping");
        stopping_ = true;
        server_->stop();
        break;
      }
    }
  });
  return true;
}

void ServerCore::stop() {
  std::lock_guard<std::mutex> lock(stopMutex_);
  stopping_ = true;
  if (server_) server_->stop();
  if (listener_.joinable()) listener_.join();
  if (watchdog_.joinable()) watchdog_.join();
  if (server_) {
    server_.reset();
    log("stopped");
  }
  running_ = false;
}

void ServerCore::wait() {
  while (running_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool ServerCore::setFault(const std::string& operation, const std::string& action,
                          std::string& error) {
  static const char* kOperations[] = {"connect",      "commission", "message", "mail-check",
                                      "mail-receive", "mail-ack",   "track",   "isp-account",
                                      "upload",       "any"};
  bool known = false;
  for (const char* op : kOperations) known = known || operation == op;
  if (!known) {
    error = "Unknown operation " + operation;
    return false;
  }
  bool isCode =
      !action.empty() && action.size() <= 6 && IsDigits(action, action.size()) && action != "0";
  if (!isCode && action != "close" && action != "stall" && action != "oversize" &&
      action != "garbage" && action != "none") {
    error = "Unknown fault action " + action;
    return false;
  }
  std::lock_guard<std::mutex> lock(faultMutex_);
  if (action == "none") {
    faults_.erase(operation);
  } else {
    faults_[operation] = Fault{action};
  }
  log("fault " + operation + "=" + action);
  return true;
}

void ServerCore::clearFaults() {
  std::lock_guard<std::mutex> lock(faultMutex_);
  faults_.clear();
  log("faults cleared");
}

bool ServerCore::applyFault(const std::string& operation, httplib::Response& res) {
  std::string action;
  {
    std::lock_guard<std::mutex> lock(faultMutex_);
    auto it = faults_.find(operation);
    if (it == faults_.end()) it = faults_.find("any");
    if (it == faults_.end()) return false;
    action = it->second.action;
  }
  if (action == "close") {
    res.status = 200;
    res.set_header(header::kResult, Form{{"code", "0"}}.encode());
    res.set_content_provider(1000, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) {
                                 sink.write("partial", 7);
                                 return true;
                               }
                               return false;
                             });
  } else if (action == "stall") {
    res.status = 200;
    res.set_header(header::kResult, Form{{"code", "0"}}.encode());
    res.set_content_provider(
        1000, "application/octet-stream", [this](size_t, size_t, httplib::DataSink&) {
          auto until =
              std::chrono::steady_clock::now() + std::chrono::seconds(options_.stallSeconds);
          while (!stopping_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          return false;
        });
  } else if (action == "oversize") {
    res.status = 200;
    res.set_header(header::kResult, Form{{"code", "0"}}.encode());
    res.set_content_provider(kOversizeBytes, "application/octet-stream",
                             [this](size_t offset, size_t length, httplib::DataSink& sink) {
                               static const std::string chunk(64 * 1024, 'x');
                               if (stopping_) return false;
                               size_t n = std::min(length, chunk.size());
                               (void)offset;
                               return sink.write(chunk.data(), n);
                             });
  } else if (action == "garbage") {
    res.status = 200;
    res.set_header(header::kResult, "code=%ZZ&&&");
    res.set_content("\x01\x02 not an answer", "application/octet-stream");
  } else {
    int c = std::stoi(action);
    Form extra;
    if (c == code::kSeeDetail) {
      extra.add("detail", std::to_string(code::kFileRecord));
      extra.add("detailText", std::string(CodeText(code::kFileRecord)));
    }
    answer(res, c, std::string(CodeText(c)), extra);
  }
  log("fault " + operation + "=" + action + " answered");
  return true;
}

bool ServerCore::readBody(const httplib::Request& req, const httplib::ContentReader& reader,
                          size_t limit, std::string& body) {
  bool tooLarge = false;
  if (!hasBody(req)) return true;
  reader([&](const char* data, size_t n) {
    touch();
    if (body.size() + n > limit) {
      tooLarge = true;
      return false;
    }
    body.append(data, n);
    return true;
  });
  return !tooLarge;
}

fs::path ServerCore::mailboxDir(const std::string& id) const {
  return options_.dataDir / "mailboxes" / id;
}

bool ServerCore::loadAccount(const std::string& id, Account& account) {
  if (!IsSafeName(id, 24)) return false;
  std::string text;
  if (!readFile(mailboxDir(id) / "account", text)) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  auto form = Form::decode(text);
  if (!form) return false;
  account.passwordHash = form->getOr("password", "");
  account.registration = form->getOr("registration", "");
  account.commissioned = form->getOr("commissioned", "0") == "1";
  account.shipper = form->getOr("shipper", "");
  account.ispUser = form->getOr("ispUser", "");
  account.ispPasswordHash = form->getOr("ispPassword", "");
  return !account.passwordHash.empty();
}

bool ServerCore::saveAccount(const std::string& id, const Account& account) {
  std::error_code ec;
  fs::create_directories(mailboxDir(id) / "inbox", ec);
  fs::create_directories(mailboxDir(id) / "uploads", ec);
  fs::create_directories(mailboxDir(id) / "sent", ec);
  Form form{{"password", account.passwordHash},
            {"registration", account.registration},
            {"commissioned", account.commissioned ? "1" : "0"},
            {"shipper", account.shipper},
            {"ispUser", account.ispUser},
            {"ispPassword", account.ispPasswordHash}};
  return writeFileAtomic(mailboxDir(id) / "account", form.encode() + "\n");
}

bool ServerCore::addMailbox(const std::string& id, const std::string& password, bool commissioned,
                            std::string& error) {
  if (!IsSafeName(id, 24)) {
    error = "A mailbox id has 1 to 24 characters of A-Z, a-z, 0-9, _ and -";
    return false;
  }
  if (password.empty()) {
    error = "The password is empty";
    return false;
  }
  if (!prepare(error)) return false;
  std::lock_guard<std::mutex> lock(stateMutex_);
  Account account;
  loadAccount(id, account);
  account.passwordHash = HashPassword(password);
  account.commissioned = commissioned;
  if (account.passwordHash.empty() || !saveAccount(id, account)) {
    error = "Cannot write the mailbox " + id;
    return false;
  }
  log("mailbox " + id + (commissioned ? " set (commissioned)" : " set (not commissioned)"));
  return true;
}

bool ServerCore::setCommissionPassword(const std::string& password, std::string& error) {
  if (password.empty()) {
    error = "The commissioning password is empty";
    return false;
  }
  if (!prepare(error)) return false;
  std::lock_guard<std::mutex> lock(stateMutex_);
  std::string hash = HashPassword(password);
  if (hash.empty() || !writeFileAtomic(options_.dataDir / "commission.key", hash + "\n")) {
    error = "Cannot write the commissioning password";
    return false;
  }
  log("commissioning password set");
  return true;
}

std::string ServerCore::newMessageKey() {
  // "M", the time as yyyymmddhhmmss and an eight-digit counter: 23 characters in time order.
  return "M" + timeText("%Y%m%d%H%M%S") + number(static_cast<long long>(++keyCounter_), 8);
}

bool ServerCore::storeMessage(const std::string& mailbox, const std::string& type,
                              const std::string& content) {
  fs::path inbox = mailboxDir(mailbox) / "inbox";
  std::error_code ec;
  fs::create_directories(inbox, ec);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string key = newMessageKey();
    bool taken = false;
    for (const auto& entry : fs::directory_iterator(inbox, ec)) {
      taken = taken || entry.path().stem().string() == key;
    }
    if (taken) continue;
    return writeFileAtomic(inbox / (key + "." + type), content);
  }
  return false;
}

bool ServerCore::addMessage(const std::string& mailbox, const std::string& type,
                            const std::string& content, std::string& error) {
  if (!IsSafeName(mailbox, 24) || !IsDigits(type, 2)) {
    error = "A message needs a valid mailbox id and a two-digit type";
    return false;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  Account account;
  if (!loadAccount(mailbox, account)) {
    error = "No mailbox " + mailbox;
    return false;
  }
  if (!storeMessage(mailbox, type, content)) {
    error = "Cannot store the message";
    return false;
  }
  log("message of type " + type + " (" + std::to_string(content.size()) + " bytes) for " + mailbox);
  return true;
}

bool ServerCore::allocateBooks(long& book1, long& book2) {
  fs::path path = options_.dataDir / "books";
  std::string text;
  long next = kFirstBook;
  if (readFile(path, text)) {
    try {
      next = std::max(kFirstBook, std::stol(text));
    } catch (...) {
      next = kFirstBook;
    }
  }
  book1 = next;
  book2 = next + 1;
  return writeFileAtomic(path, std::to_string(next + 2) + "\n");
}

bool ServerCore::authenticate(const httplib::Request& req, httplib::Response& res,
                              const char* operation, std::string& mailbox, Account& account) {
  mailbox = headerValue(req, header::kMailbox);
  std::string password = headerValue(req, header::kPassword);
  bool ok;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    ok = IsSafeName(mailbox, 24) && loadAccount(mailbox, account);
  }
  ok = ok && VerifyPassword(password, account.passwordHash);
  if (!ok) {
    std::string shown = IsSafeName(mailbox, 24) ? mailbox : std::string("(invalid id)");
    log("authentication failed for mailbox " + shown + " from " + req.remote_addr + " (" +
        operation + ")");
    answerCode(res, code::kAuthFailed);
    return false;
  }
  if (!account.commissioned) {
    answerCode(res, code::kNotCommissioned);
    return false;
  }
  std::string registration = headerValue(req, header::kRegistration);
  if (!registration.empty() && !account.registration.empty() &&
      registration != account.registration) {
    log("registration id mismatch for mailbox " + mailbox);
    answerCode(res, code::kRegistrationMismatch);
    return false;
  }
  return true;
}

void ServerCore::indexUpload(const std::string& mailbox, const std::string& data,
                             fs::file_time_type received) {
  PldResult parsed = CheckPldFile(data, PldExpect{});
  if (parsed.code != 0) return;
  auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      received - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  std::time_t t = std::chrono::system_clock::to_time_t(system);
  for (auto& p : parsed.packages) {
    Tracked tracked{p, timeText("%Y%m%d", t), timeText("%H%M%S", t)};
    index_[mailbox][p.trackNo] = std::move(tracked);
  }
}

void ServerCore::loadIndex() {
  std::lock_guard<std::mutex> lock(stateMutex_);
  index_.clear();
  std::error_code ec;
  for (const auto& box : fs::directory_iterator(options_.dataDir / "mailboxes", ec)) {
    std::string id = box.path().filename().string();
    if (!IsSafeName(id, 24)) continue;
    std::error_code ec2;
    for (const auto& file : fs::directory_iterator(box.path() / "uploads", ec2)) {
      if (file.path().extension() != ".pld") continue;
      std::string data;
      if (readFile(file.path(), data)) indexUpload(id, data, file.last_write_time(ec2));
    }
  }
}

void ServerCore::routes() {
  auto wrap = [this](void (ServerCore::*handler)(const httplib::Request&, httplib::Response&,
                                                 const httplib::ContentReader&)) {
    return [this, handler](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
      touch();
      try {
        (this->*handler)(req, res, reader);
      } catch (const std::exception& e) {
        log(std::string("internal error: ") + e.what());
        answer(res, code::kUnavailable, "Internal error at the data centre");
      }
      touch();
    };
  };
  server_->Post(lpath::kConnect, wrap(&ServerCore::onConnect));
  server_->Post(lpath::kCommission, wrap(&ServerCore::onCommission));
  server_->Post(lpath::kMessage, wrap(&ServerCore::onMessage));
  server_->Post(lpath::kMailCheck, wrap(&ServerCore::onMailCheck));
  server_->Post(lpath::kMailReceive, wrap(&ServerCore::onMailReceive));
  server_->Post(lpath::kMailAck, wrap(&ServerCore::onMailAck));
  server_->Post(lpath::kTrack, wrap(&ServerCore::onTrack));
  server_->Post(lpath::kIspAccount, wrap(&ServerCore::onIspAccount));
  server_->Post(lpath::kUpload, wrap(&ServerCore::onUpload));
  server_->Post("/admin/.*", wrap(&ServerCore::onAdmin));
  server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
    touch();
    std::string ignored;
    readBody(req, reader, options_.maxRequestBytes, ignored);
    answerCode(res, code::kUnknownRequest);
  });
  server_->Get(".*", [](const httplib::Request&, httplib::Response& res) {
    answerCode(res, code::kUnknownRequest);
  });
  server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    std::string mailbox = headerValue(req, header::kMailbox);
    log(req.method + " " + req.path + " from " + req.remote_addr + " mailbox " +
        (IsSafeName(mailbox, 24) ? mailbox : std::string("-")) + " -> HTTP " +
        std::to_string(res.status));
  });
}

// --- handlers ---

std::pair<std::string, std::string> ServerCore::readIspHashes(const std::string& user) {
  std::string text;
  if (IsSafeName(user, 32)) readFile(options_.dataDir / "isp" / user, text);
  std::istringstream lines(text);
  std::string current, previous;
  std::getline(lines, current);
  std::getline(lines, previous);
  return {current, previous};
}

bool ServerCore::checkIspAccount(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  const auto [current, previous] = readIspHashes(user);
  if (!current.empty() && VerifyPassword(password, current)) {
    // The station holds its newest account: the one before it is no longer needed.
    if (!previous.empty()) writeFileAtomic(options_.dataDir / "isp" / user, current + "\n");
    return true;
  }
  return !previous.empty() && VerifyPassword(password, previous);
}

void ServerCore::onConnect(const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
  std::string body;
  readBody(req, reader, options_.maxRequestBytes, body);
  if (applyFault("connect", res)) return;
  std::string mode = req.get_param_value("mode");
  if (mode != "1" && mode != "2" && mode != "3") return answerCode(res, code::kBadRequest);
  if (mode == "2") {
    std::string user = headerValue(req, header::kIspUser);
    std::string password = headerValue(req, header::kIspPassword);
    if (!checkIspAccount(user, password)) {
      log("ISP account refused for user " + (IsSafeName(user, 32) ? user : std::string("-")));
      return answerCode(res, code::kAuthFailed);
    }
  }
  answer(res, code::kOk, "Connected to the data centre", Form{{"mode", mode}});
}

void ServerCore::onCommission(const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
  std::string body;
  if (!readBody(req, reader, options_.maxRequestBytes, body))
    return answerCode(res, code::kTooLarge);
  if (applyFault("commission", res)) return;
  std::string mailbox = headerValue(req, header::kMailbox);
  std::string password = headerValue(req, header::kPassword);
  std::string hash;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    readFile(options_.dataDir / "commission.key", hash);
  }
  while (!hash.empty() && hash.back() == '\n') hash.pop_back();
  if (mailbox != kCommissionMailbox || hash.empty() || !VerifyPassword(password, hash)) {
    log("commissioning refused: wrong commissioning credentials from " + req.remote_addr);
    return answerCode(res, code::kAuthFailed);
  }
  if (body.size() < 23 || body.compare(0, 5, "0000S") != 0 || !IsDigits(body.substr(15, 8), 8) ||
      std::stoul(body.substr(15, 8)) != body.size() - 23) {
    return answer(res, code::kBadRequest, "The commissioning request header is malformed");
  }
  std::string shipper = upper(trimRight(body.substr(5, 10)));
  if (!IsSafeName(shipper, 10)) {
    return answer(res, code::kBadRequest, "The commissioning request names no valid account");
  }
  std::string id = "ZAL" + shipper;
  std::string newPassword = randomText(16);
  Account account;
  long book1 = 0;
  long book2 = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    loadAccount(id, account);
    account.passwordHash = HashPassword(newPassword);
    account.registration = randomHex(6);
    account.commissioned = true;
    account.shipper = shipper;
    if (newPassword.empty() || account.passwordHash.empty() || !saveAccount(id, account) ||
        !allocateBooks(book1, book2) ||
        !writeFileAtomic(
            options_.dataDir / "stations" / shipper,
            Form{{"mailbox", id}, {"commissioned", timeText("%Y%m%d%H%M%S")}}.encode() + "\n")) {
      return answer(res, code::kUnavailable, "The data centre cannot record the station");
    }
  }
  log("commissioned station " + shipper + " as mailbox " + id);
  std::string content =
      "BOOK1=" + std::to_string(book1) + "\r\nBOOK2=" + std::to_string(book2) + "\r\n";
  answer(res, code::kOk, "Commissioned",
         Form{{"mailbox", id}, {"password", newPassword}, {"registration", account.registration}},
         content);
}

void ServerCore::onMessage(const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
  std::string body;
  bool fits = readBody(req, reader, options_.maxRequestBytes, body);
  std::string mailbox;
  Account account;
  if (!authenticate(req, res, "message", mailbox, account)) return;
  if (applyFault("message", res)) return;
  if (!fits) return answerCode(res, code::kTooLarge);
  if (req.get_param_value("from") != mailbox) {
    return answer(res, code::kBadRequest, "The sender is not the authenticated mailbox");
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  fs::path sent = mailboxDir(mailbox) / "sent";
  std::error_code ec;
  fs::create_directories(sent, ec);
  if (!writeFileAtomic(sent / (newMessageKey() + ".msg"), body)) {
    return answer(res, code::kUnavailable, "The data centre cannot store the message");
  }
  if (req.get_param_value("to") != kConfigRecipient) {
    return answer(res, code::kOk, "Message stored");
  }
  // A configuration request: the long header, then the body.
  if (body.size() < 74 || body.compare(0, 4, "0000") != 0 || !IsDigits(body.substr(19, 8), 8) ||
      !IsDigits(body.substr(27, 15), 15) || !IsDigits(body.substr(66, 8), 8) ||
      std::stoul(body.substr(66, 8)) != body.size() - 74) {
    return answer(res, code::kBadRequest, "The request header is malformed");
  }
  std::string type = trimRight(body.substr(4, 15));
  log("configuration request " + type + " from " + mailbox);
  if (type != "AddShipper") return answer(res, code::kOk, "Message stored");

  std::string shipper;
  size_t at = body.find("{shipper=", 74);
  if (at != std::string::npos) {
    size_t end = body.find('}', at);
    if (end != std::string::npos) shipper = upper(body.substr(at + 9, end - at - 9));
  }
  std::string result = "AddShipper";
  std::string lines;
  std::string station;
  bool taken =
      IsSafeName(shipper, 10) && readFile(options_.dataDir / "stations" / shipper, station) &&
      Form::decode(station.substr(0, station.find('\n'))).value_or(Form{}).getOr("mailbox", "") !=
          mailbox;
  long book1 = 0;
  long book2 = 0;
  if (!IsSafeName(shipper, 10)) {
    result = "ERROR";
    lines = "ERRORTEXTThe request names no valid shipper account\r\n";
  } else if (taken) {
    result = "ERROR";
    lines = "ERRORTEXTShipper " + shipper + " is registered to another station\r\n";
  } else if (!allocateBooks(book1, book2) ||
             !writeFileAtomic(
                 options_.dataDir / "stations" / shipper,
                 Form{{"mailbox", mailbox}, {"added", timeText("%Y%m%d%H%M%S")}}.encode() + "\n")) {
    return answer(res, code::kUnavailable, "The data centre cannot record the shipper");
  } else {
    lines = "BOOK1=" + std::to_string(book1) + "\r\nBOOK2=" + std::to_string(book2) + "\r\n";
  }
  std::string reply = "0000" + pad(result, 15) + body.substr(19, 8) + body.substr(27, 15) +
                      pad(mailbox, 24) + number(static_cast<long long>(lines.size()), 8) + lines;
  if (!storeMessage(mailbox, "52", reply)) {
    return answer(res, code::kUnavailable, "The data centre cannot store the answer");
  }
  log("add-shipper answer " + result + " for " + (shipper.empty() ? "-" : shipper) + " queued");
  answer(res, code::kOk, "Message stored");
}

void ServerCore::onMailCheck(const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
  std::string body;
  readBody(req, reader, options_.maxRequestBytes, body);
  std::string mailbox;
  Account account;
  if (!authenticate(req, res, "mail-check", mailbox, account)) return;
  if (applyFault("mail-check", res)) return;
  std::vector<fs::path> messages;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(mailboxDir(mailbox) / "inbox", ec)) {
      std::string ext = e.path().extension().string();
      if (e.is_regular_file() && ext.size() == 3 && IsDigits(ext.substr(1), 2)) {
        messages.push_back(e.path());
      }
    }
  }
  std::sort(messages.begin(), messages.end());
  Form extra{{"count", std::to_string(messages.size())}};
  if (!messages.empty()) {
    extra.add("key", messages.front().stem().string());
    extra.add("type", messages.front().extension().string().substr(1));
  }
  answer(res, code::kOk, "Mail checked", extra);
}

void ServerCore::onMailReceive(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
  std::string body;
  readBody(req, reader, options_.maxRequestBytes, body);
  std::string mailbox;
  Account account;
  if (!authenticate(req, res, "mail-receive", mailbox, account)) return;
  if (applyFault("mail-receive", res)) return;
  std::string key = req.get_param_value("key");
  if (!IsSafeName(key, 23)) return answerCode(res, code::kBadRequest);
  std::lock_guard<std::mutex> lock(stateMutex_);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(mailboxDir(mailbox) / "inbox", ec)) {
    if (e.path().stem().string() != key) continue;
    std::string content;
    if (!readFile(e.path(), content)) break;
    return answer(res, code::kOk, "Message",
                  Form{{"type", e.path().extension().string().substr(1)}, {"count", "1"}}, content);
  }
  answerCode(res, code::kNoSuchMessage);
}

void ServerCore::onMailAck(const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
  std::string body;
  readBody(req, reader, options_.maxRequestBytes, body);
  std::string mailbox;
  Account account;
  if (!authenticate(req, res, "mail-ack", mailbox, account)) return;
  if (applyFault("mail-ack", res)) return;
  std::string key = req.get_param_value("key");
  if (!IsSafeName(key, 23)) return answerCode(res, code::kBadRequest);
  std::lock_guard<std::mutex> lock(stateMutex_);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(mailboxDir(mailbox) / "inbox", ec)) {
    if (e.path().stem().string() != key) continue;
    fs::remove(e.path(), ec);
    log("message " + key + " acknowledged by " + mailbox);
    return answer(res, code::kOk, "Acknowledged", Form{{"count", "1"}});
  }
  answerCode(res, code::kNoSuchMessage);
}

void ServerCore::onTrack(const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) {
  std::string body;
  bool fits = readBody(req, reader, options_.maxRequestBytes, body);
  std::string mailbox;
  Account account;
  if (!authenticate(req, res, "track", mailbox, account)) return;
  if (applyFault("track", res)) return;
  if (!fits) return answerCode(res, code::kTooLarge);
  if (body.size() < 55 || body.compare(0, 4, "0001") != 0 || body[14] != 'T') {
    return answer(res, code::kBadRequest, "The tracking request is malformed");
  }
  std::string sequence = body.substr(4, 10);
  std::string trackNo = trimRight(body.substr(15, 40));
  Tracked found;
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    auto box = index_.find(mailbox);
    if (box != index_.end()) {
      auto it = box->second.find(trackNo);
      if (it != box->second.end()) {
        found = it->second;
        known = true;
      }
    }
  }
  std::string out;
  if (!known) {
    std::string text = "Tracking number " + trackNo + " not found";
    out = "0001" + number(1, 4) + pad(sequence, 10) + number(0, 6) +
          number(static_cast<long long>(text.size()), 8) + text;
  } else {
    const PldPackage& p = found.package;
    const PldAddress& c = p.consignee;
    std::string entry = pad(p.trackNo, 40) + pad(p.reference, 22) + pad(p.service, 23) +
                        pad("", 4) + pad(c.line1, 35) + pad(c.line2, 35) + pad(c.line3, 35) +
                        pad(c.city, 30) + pad(c.prov, 5) + pad(c.postal, 9) + pad(c.country, 3) +
                        pad("", 8) + pad("", 6) + pad(c.name, 35) + pad("", 35) + "0" +
                        number(1, 4) + pad(p.closeDate, 8);
    std::string scan = pad("", 4) + pad("MR", 4) + pad("Manifest received", 35) +
                       pad("Shipment information received by the data centre", 120) +
                       pad(p.shipper.city, 30) + pad(p.shipper.prov, 5) +
                       pad(p.shipper.country, 3) + pad(found.date, 8) + pad(found.time, 6);
    out = "0001" + number(0, 4) + pad(sequence, 10) + number(1, 6) + number(0, 8) + entry + scan;
  }
  answer(res, code::kOk, "Tracking answer", Form{}, out);
}

void ServerCore::onIspAccount(const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
  std::string body;
  readBody(req, reader, options_.maxRequestBytes, body);
  std::string mailbox;
  Account account;
  if (!authenticate(req, res, "isp-account", mailbox, account)) return;
  if (applyFault("isp-account", res)) return;
  std::string user = "isp" + mailbox;
  std::string password = randomText(12);
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    loadAccount(mailbox, account);
    account.ispUser = user;
    account.ispPasswordHash = HashPassword(password);
    // The account the station last connected with stays valid until the new one is presented:
    // a station that could not keep the new account goes on with the old one.
    const auto [current, previous] = readIspHashes(user);
    const std::string kept = previous.empty() ? current : previous;
    if (password.empty() || account.ispPasswordHash.empty() || !saveAccount(mailbox, account) ||
        !writeFileAtomic(options_.dataDir / "isp" / user,
                         account.ispPasswordHash + "\n" + (kept.empty() ? "" : kept + "\n"))) {
      return answer(res, code::kUnavailable, "The data centre cannot issue an ISP account");
    }
  }
  log("ISP account issued to " + mailbox);
  answer(res, code::kOk, "ISP account",
         Form{{"user", user}, {"password", password}, {"access", "internet"}});
}

void ServerCore::onUpload(const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) {
  std::string mailbox;
  Account account;
  auto drain = [&] {
    if (!hasBody(req)) return;
    size_t seen = 0;
    reader([&](const char*, size_t n) {
      touch();
      seen += n;
      return seen <= options_.maxUploadBytes;
    });
  };
  if (!authenticate(req, res, "upload", mailbox, account)) return drain();
  if (applyFault("upload", res)) return drain();
  std::string closeDate = req.get_param_value("closeDate");
  std::string sequence = req.get_param_value("sequence");
  if (req.get_param_value("from") != mailbox || !IsDigits(closeDate, 8) ||
      !IsDigits(sequence, 15)) {
    drain();
    return answer(res, code::kBadRequest, "The upload names no valid close date or sequence");
  }
  fs::path dir = mailboxDir(mailbox) / "uploads";
  fs::path target = dir / (closeDate + "-" + sequence + ".pld");
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (fs::exists(target)) {
      drain();
      log("upload " + target.filename().string() + " from " + mailbox + " already processed");
      return answerCode(res, code::kAlreadyProcessed);
    }
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::path temp = dir / (".incoming-" + randomHex(8));
  bool tooLarge = false;
  size_t total = 0;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (hasBody(req))
      reader([&](const char* data, size_t n) {
        touch();
        total += n;
        if (total > options_.maxUploadBytes) {
          tooLarge = true;
          return false;
        }
        out.write(data, static_cast<std::streamsize>(n));
        return static_cast<bool>(out);
      });
    out.close();
    if (!out && !tooLarge) {
      fs::remove(temp, ec);
      return answer(res, code::kUnavailable, "The data centre cannot store the upload");
    }
  }
  if (tooLarge) {
    fs::remove(temp, ec);
    res.set_header("Connection", "close");
    return answerCode(res, code::kTooLarge);
  }
  std::string data;
  if (!readFile(temp, data)) {
    fs::remove(temp, ec);
    return answer(res, code::kUnavailable, "The data centre cannot read the upload");
  }
  PldResult checked = CheckPldFile(data, PldExpect{mailbox, closeDate, sequence});
  if (checked.code != 0) {
    fs::remove(temp, ec);
    log("upload " + target.filename().string() + " from " + mailbox + " refused: " + checked.text);
    return answer(res, code::kSeeDetail, std::string(CodeText(code::kSeeDetail)),
                  Form{{"detail", std::to_string(checked.code)}, {"detailText", checked.text}});
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (fs::exists(target)) {
    fs::remove(temp, ec);
    return answerCode(res, code::kAlreadyProcessed);
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return answer(res, code::kUnavailable, "The data centre cannot store the upload");
  }
  indexUpload(mailbox, data, fs::last_write_time(target, ec));
  log("upload " + target.filename().string() + " from " + mailbox +
      " accepted: " + std::to_string(checked.shipments) + " shipments, " +
      std::to_string(checked.packages.size()) + " packages, " + std::to_string(total) + " bytes");
  answer(res, code::kOk, "Upload accepted",
         Form{{"shipments", std::to_string(checked.shipments)},
              {"packages", std::to_string(checked.packages.size())}});
}

void ServerCore::onAdmin(const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) {
  std::string body;
  bool fits = readBody(req, reader, options_.maxRequestBytes, body);
  if (!isLoopback(req.remote_addr)) {
    log("admin request refused from " + req.remote_addr);
    return answerCode(res, code::kAuthFailed);
  }
  if (!fits) return answerCode(res, code::kTooLarge);
  std::string error;
  if (req.path == "/admin/fault") {
    if (!setFault(req.get_param_value("op"), req.get_param_value("action"), error)) {
      return answer(res, code::kBadRequest, error);
    }
    return answer(res, code::kOk, "Fault set");
  }
  if (req.path == "/admin/clear-faults") {
    clearFaults();
    return answer(res, code::kOk, "Faults cleared");
  }
  if (req.path == "/admin/message") {
    if (!addMessage(req.get_param_value("mailbox"), req.get_param_value("type"), body, error)) {
      return answer(res, code::kBadRequest, error);
    }
    return answer(res, code::kOk, "Message queued");
  }
  auto form = Form::decode(body);
  if (req.path == "/admin/mailbox") {
    if (!form || !addMailbox(form->getOr("id", ""), form->getOr("password", ""),
                             form->getOr("commissioned", "1") == "1", error)) {
      return answer(res, code::kBadRequest, error.empty() ? "Malformed request" : error);
    }
    return answer(res, code::kOk, "Mailbox set");
  }
  if (req.path == "/admin/commission-password") {
    if (!form || !setCommissionPassword(form->getOr("password", ""), error)) {
      return answer(res, code::kBadRequest, error.empty() ? "Malformed request" : error);
    }
    return answer(res, code::kOk, "Commissioning password set");
  }
  answerCode(res, code::kUnknownRequest);
}

}  // namespace kv::dcserver
