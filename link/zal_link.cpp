#include "link/zal_link.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sstream>
#include <system_error>

#include "link/protocol.h"
#include "link/zal_registry.h"

namespace kv::link {

namespace {

constexpr int16_t kCommMajor = 1;
constexpr int16_t kCommMinor = 0;
constexpr size_t kMaxResultHeader = 8192;
constexpr size_t kMaxCredentialsFile = 64 * 1024;
constexpr const char* kNameMailbox = "MailboxID";
constexpr const char* kNamePassword = "Password";
constexpr const char* kNameRegistration = "RegistrationID";
constexpr const char* kNameCommissionStatus = "CommissionStatus";

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isLoopbackHost(std::string host) {
  host = lower(host);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host == "localhost" || host == "::1") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    return IN6_IS_ADDR_LOOPBACK(&v6);
  }
  return false;
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

// Checks a data-centre address: https anywhere, http only to a loopback host, no credentials.
int checkAddress(const std::string& url, UrlParts& parts, std::string& text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u) {
    text = "Cannot parse the data-centre address";
    return code::kInternal;
  }
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    text = "The data-centre address is not a valid URL";
    return code::kInsecureAddress;
  }
  auto part = [&](CURLUPart which) {
    char* value = nullptr;
    std::string out;
    if (curl_url_get(u.get(), which, &value, 0) == CURLUE_OK && value) out = value;
    curl_free(value);
    return out;
  };
  parts.scheme = lower(part(CURLUPART_SCHEME));
  parts.host = part(CURLUPART_HOST);
  if (!part(CURLUPART_USER).empty() || !part(CURLUPART_PASSWORD).empty()) {
    text = "The data-centre address must not carry a user name or password";
    return code::kInsecureAddress;
  }
  if (!part(CURLUPART_QUERY).empty() || !part(CURLUPART_FRAGMENT).empty()) {
    text = "The data-centre address must not carry a query or fragment";
    return code::kInsecureAddress;
  }
  if (parts.scheme == "https") return code::kOk;
  if (parts.scheme == "http") {
    if (isLoopbackHost(parts.host)) return code::kOk;
    text = "Plain http is allowed only to a loopback address; use https for " + parts.host;
    return code::kInsecureAddress;
  }
  text = "The data-centre address must use https";
  return code::kInsecureAddress;
}

int32_t clamp32(uint64_t v) {
  return v > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(v);
}

std::string nowText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

bool headerValueOk(const std::string& v) {
  return v.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

struct TZALlinkHTTP::Request {
  const char* path = "";
  Form query;
  std::string what;
  bool authenticate = true;
  bool isp = false;
  bool progress = false;
  const std::string* body = nullptr;
  std::istream* stream = nullptr;
  uint64_t streamSize = 0;
};

struct TZALlinkHTTP::Answer {
  long status = 0;
  Form result;
  std::string content;
};

struct TZALlinkHTTP::Transfer {
  TZALlinkHTTP* link = nullptr;
  const Request* request = nullptr;
  size_t bodyPos = 0;
  bool readFailed = false;
  std::string content;
  size_t limit = 0;
  bool overLimit = false;
  std::string resultHeader;
  bool resultSeen = false;
  bool headerTooLong = false;
  uint64_t lastUp = 0;
  uint64_t lastDown = 0;
  bool callbackFailed = false;
  std::string callbackError;

  static size_t read(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t room = size * count;
    if (t->request->body) {
      const std::string& body = *t->request->body;
      size_t n = std::min(room, body.size() - t->bodyPos);
      std::memcpy(buffer, body.data() + t->bodyPos, n);
      t->bodyPos += n;
      return n;
    }
    if (t->request->stream) {
      t->request->stream->read(buffer, static_cast<std::streamsize>(room));
      auto got = static_cast<size_t>(t->request->stream->gcount());
      if (got == 0 && t->request->stream->bad()) {
        t->readFailed = true;
        return CURL_READFUNC_ABORT;
      }
      return got;
    }
    return 0;
  }

  static size_t write(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->content.size() + n > t->limit) {
      t->overLimit = true;
      return 0;
    }
    t->content.append(data, n);
    return n;
  }

  static size_t header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (after "100 Continue"): forget what came before.
      t->resultHeader.clear();
      t->resultSeen = false;
      return n;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string name = lower(std::string(line.substr(0, colon)));
    if (name != lower(header::kResult)) return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t')) {
      value.remove_suffix(1);
    }
    if (value.size() > kMaxResultHeader || t->resultSeen) {
      t->headerTooLong = true;
      return n;
    }
    t->resultHeader = std::string(value);
    t->resultSeen = true;
    return n;
  }

  static int progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                      curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->request->progress) return 0;
    try {
      auto up = static_cast<uint64_t>(ulnow);
      auto upTotal = static_cast<uint64_t>(ultotal);
      if (upTotal > 0 && up != t->lastUp) {
        uint64_t step = std::max<uint64_t>(64 * 1024, upTotal / 50);
        if (up - t->lastUp >= step || up == upTotal) {
          t->lastUp = up;
          t->link->notifyProgress("Sent ", notify::kSending, up, upTotal);
        }
      }
      auto down = static_cast<uint64_t>(dlnow);
      auto downTotal = static_cast<uint64_t>(dltotal);
      if (down > 0 && down != t->lastDown) {
        uint64_t total = downTotal > 0 ? downTotal : down;
        uint64_t step = std::max<uint64_t>(64 * 1024, total / 50);
        if (down - t->lastDown >= step || down == downTotal) {
          t->lastDown = down;
          t->link->notifyProgress("Received ", notify::kReceiving, down, total);
        }
      }
    } catch (const std::exception& e) {
      t->callbackFailed = true;
      t->callbackError = e.what();
      return 1;
    } catch (...) {
      t->callbackFailed = true;
      t->callbackError = "unknown exception in an event handler";
      return 1;
    }
    return 0;
  }
};

TZALlinkHTTP::TZALlinkHTTP(LinkConfig config) : config_(std::move(config)) {
  globalInit();
  named_[kNameMailbox];
  named_[kNamePassword];
  named_[kNameRegistration];
  named_[kNameCommissionStatus];
}

TZALlinkHTTP::~TZALlinkHTTP() = default;

template <class F>
int TZALlinkHTTP::guarded(F&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return fail(code::kInternal, std::string(CodeText(code::kInternal)) + ": " + e.what());
  } catch (...) {
    return fail(code::kInternal, std::string(CodeText(code::kInternal)));
  }
}

int TZALlinkHTTP::fail(int c, std::string text) {
  lastCode_ = c;
  lastText_ = std::move(text);
  detailCode_ = 0;
  detailText_.clear();
  return c;
}

int TZALlinkHTTP::failDetail(int c, std::string text, int detailCode, std::string detailText) {
  fail(c, std::move(text));
  detailCode_ = detailCode;
  detailText_ = std::move(detailText);
  return c;
}

int TZALlinkHTTP::succeed() {
  lastCode_ = 0;
  lastText_.clear();
  detailCode_ = 0;
  detailText_.clear();
  return code::kOk;
}

int TZALlinkHTTP::checkConnected() {
  succeed();
  if (!connected_) return fail(code::kNotConnected, std::string(CodeText(code::kNotConnected)));
  return code::kOk;
}

void TZALlinkHTTP::notifyProgress(std::string text, int16_t c, uint64_t bytes, uint64_t total) {
  if (OnZALlinkNotify) OnZALlinkNotify(text, c, clamp32(bytes), clamp32(total));
}

void TZALlinkHTTP::notifyState(int16_t c, std::string text, bool* abort) {
  bool ignored = false;
  if (OnICCNotify) OnICCNotify(c, text, abort ? *abort : ignored);
}

void TZALlinkHTTP::log(const std::string& line) {
  if (!logging_ || !logStream_) return;
  logStream_ << nowText() << ' ' << line << '\n';
  logStream_.flush();
}

std::filesystem::path TZALlinkHTTP::workPath(const std::string& name) const {
  std::error_code ec;
  std::filesystem::path dir =
      config_.workDir.empty() ? std::filesystem::current_path(ec) : config_.workDir;
  std::filesystem::create_directories(dir, ec);
  return dir / name;
}

int TZALlinkHTTP::readRequestFile(const std::string& file, std::string& body) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) return fail(code::kLocalFile, "Cannot read the request file " + file);
  if (size > config_.maxRequestBytes) {
    return fail(code::kBadArgument, "The request file " + file + " is too large");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(code::kLocalFile, "Cannot read the request file " + file);
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return fail(code::kLocalFile, "Cannot read the request file " + file);
  body = ss.str();
  return code::kOk;
}

int TZALlinkHTTP::writeAnswerFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) return fail(code::kLocalFile, "Cannot write the answer file " + path.string());
  return code::kOk;
}

int TZALlinkHTTP::perform(const Request& rq, Answer& answer) {
  UrlParts parts;
  std::string addressText;
  if (int c = checkAddress(activeUrl_, parts, addressText)) return fail(c, addressText);

  std::string url = activeUrl_;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += rq.path;
  if (!rq.query.items().empty()) url += "?" + rq.query.encode();

  std::vector<std::string> headers = {"Content-Type: application/octet-stream",
                                      "Expect:", std::string(header::kClient) + ": WIREPOST"};
  if (rq.authenticate) {
    headers.push_back(std::string(header::kMailbox) + ": " + PercentEncode(named_[kNameMailbox]));
    headers.push_back(std::string(header::kPassword) + ": " + PercentEncode(named_[kNamePassword]));
    if (!named_[kNameRegistration].empty()) {
      headers.push_back(std::string(header::kRegistration) + ": " +
                        PercentEncode(named_[kNameRegistration]));
    }
  }
  if (rq.isp) {
    headers.push_back(std::string(header::kIspUser) + ": " + PercentEncode(ispUser_));
    headers.push_back(std::string(header::kIspPassword) + ": " + PercentEncode(ispPassword_));
  }
  for (const auto& h : headers) {
    if (!headerValueOk(h)) return fail(code::kBadArgument, "A request header is malformed");
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return fail(code::kInternal, "Cannot start a transfer");
  curl_slist* rawList = nullptr;
  for (const auto& h : headers) {
    curl_slist* next = curl_slist_append(rawList, h.c_str());
    if (!next) {
      curl_slist_free_all(rawList);
      return fail(code::kInternal, "Cannot start a transfer");
    }
    rawList = next;
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(rawList, &curl_slist_free_all);

  Transfer t;
  t.link = this;
  t.request = &rq;
  t.limit = config_.maxAnswerBytes;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  uint64_t bodySize = rq.body ? rq.body->size() : (rq.stream ? rq.streamSize : 0);

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, std::max(1L, config_.connectTimeoutSeconds));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, config_.stallBytesPerSecond));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, config_.stallSeconds));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string caFile = config_.caFile.string();
  if (!caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
  if (isLoopbackHost(parts.host)) curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &Transfer::read);
  curl_easy_setopt(h, CURLOPT_READDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  notifyProgress("Contacting the data centre: " + rq.what, notify::kRequest, 0, bodySize);
  CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t connectTime = 0;
  curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectTime);
  answer.status = status;

  auto finish = [&](int c, std::string text) {
    log(rq.what + " " + rq.path + " -> " + std::to_string(c) + " (HTTP " + std::to_string(status) +
        ", " + std::to_string(bodySize) + " bytes sent, " + std::to_string(t.content.size()) +
        " received)" + (c ? ": " + text : std::string()));
    if (c) {
      notifyProgress("Request failed: " + text, notify::kFailed, 0, 0);
      return fail(c, std::move(text));
    }
    return code::kOk;
  };
  auto curlText = [&](int c) {
    std::string text(CodeText(c));
    if (errorBuffer[0]) text += " (" + std::string(errorBuffer) + ")";
    return text;
  };

  if (t.callbackFailed) {
    return finish(code::kInternal,
                  std::string(CodeText(code::kInternal)) + ": event handler: " + t.callbackError);
  }
  if (rc != CURLE_OK) {
    int c = code::kConnectionLost;
    switch (rc) {
      case CURLE_COULDNT_CONNECT:
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        c = code::kUnreachable;
        break;
      case CURLE_OPERATION_TIMEDOUT:
        c = connectTime > 0 ? code::kStalled : code::kConnectTimeout;
        break;
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
      case CURLE_SSL_CRL_BADFILE:
        c = code::kTlsFailure;
        break;
      case CURLE_WRITE_ERROR:
        c = t.overLimit ? code::kAnswerTooLarge : code::kLocalFile;
        break;
      case CURLE_READ_ERROR:
      case CURLE_ABORTED_BY_CALLBACK:
        c = t.readFailed ? code::kLocalFile : code::kConnectionLost;
        break;
      case CURLE_URL_MALFORMAT:
      case CURLE_UNSUPPORTED_PROTOCOL:
        c = code::kInsecureAddress;
        break;
      default:
        break;
    }
    if (c == code::kAnswerTooLarge) {
      return finish(c, std::string(CodeText(c)) + " (more than " +
                           std::to_string(config_.maxAnswerBytes) + " bytes)");
    }
    return finish(c, curlText(c));
  }
  if (t.headerTooLong) {
    return finish(code::kMalformedAnswer,
                  std::string(CodeText(code::kMalformedAnswer)) + " (result header)");
  }
  if (!t.resultSeen) {
    if (status >= 200 && status < 300) {
      return finish(code::kMalformedAnswer,
                    std::string(CodeText(code::kMalformedAnswer)) + " (no result)");
    }
    return finish(code::kHttpStatus, std::string(CodeText(code::kHttpStatus)) + " (HTTP " +
                                         std::to_string(status) + ")");
  }
  auto form = Form::decode(t.resultHeader);
  std::optional<long long> resultCode = form ? form->getInt("code") : std::nullopt;
  if (!resultCode || *resultCode < 0 || *resultCode > INT_MAX) {
    return finish(code::kMalformedAnswer,
                  std::string(CodeText(code::kMalformedAnswer)) + " (result code)");
  }
  int c = static_cast<int>(*resultCode);
  if (c != code::kOk) {
    std::string text = form->getOr("text", CodeText(c));
    if (c == code::kSeeDetail) {
      auto detail = form->getInt("detail");
      int detailCode = detail && *detail > 0 && *detail <= INT_MAX ? static_cast<int>(*detail)
                                                                   : code::kMalformedAnswer;
      std::string detailText = form->getOr("detailText", CodeText(detailCode));
      finish(c, text);
      return failDetail(c, text, detailCode, detailText);
    }
    return finish(c, text);
  }
  answer.result = std::move(*form);
  answer.content = std::move(t.content);
  finish(code::kOk, {});
  notifyProgress("Request complete: " + rq.what, notify::kDone, 0, 0);
  return code::kOk;
}

// --- ILinkConnection ---

int TZALlinkHTTP::Initialize() {
  return guarded([&] {
    loadCredentials();
    initialized_ = true;
    return succeed();
  });
}

int TZALlinkHTTP::Connect(int& mode) {
  return guarded([&] {
    succeed();
    connectCode_ = 0;
    connectText_.clear();
    connected_ = false;
    auto failConnect = [&](int c, std::string text) {
      connectCode_ = c;
      connectText_ = text;
      succeed();
      notifyState(connstate::kFailed, "Connection failed: " + text, nullptr);
      log("connect -> " + std::to_string(c) + ": " + text);
      return c;
    };
    if (mode < kModeDirect || mode > kModeZalnet) {
      return failConnect(code::kBadArgument, "Unknown connection mode " + std::to_string(mode));
    }
    std::string url = (mode == kModeZalnet && !config_.privateNetworkUrl.empty())
                          ? config_.privateNetworkUrl
                          : config_.url;
    if (url.empty()) {
      return failConnect(code::kInsecureAddress, "No data-centre address is configured");
    }
    UrlParts parts;
    std::string text;
    if (int c = checkAddress(url, parts, text)) return failConnect(c, text);
    if (mode == kModeIsp && ispUser_.empty()) {
      return failConnect(code::kNoIspAccount, std::string(CodeText(code::kNoIspAccount)));
    }
    bool abort = false;
    notifyState(connstate::kConnecting, "Connecting to ZAL Data Centre", &abort);
    if (abort) return failConnect(code::kCancelled, "Connecting was cancelled");
    activeUrl_ = url;
    mode_ = mode;
    Request rq;
    rq.path = path::kConnect;
    rq.query = Form{{"mode", std::to_string(mode)},
                    {"version", std::to_string(kCommMajor) + "." + std::to_string(kCommMinor)}};
    rq.what = "connection";
    rq.authenticate = false;
    rq.isp = mode == kModeIsp;
    Answer answer;
    if (int c = perform(rq, answer)) return failConnect(c, lastText_);
    connected_ = true;
    notifyState(connstate::kConnected, "Connected to ZAL Data Centre", nullptr);
    return succeed();
  });
}

int TZALlinkHTTP::Disconnect() {
  return guarded([&] {
    bool was = connected_;
    connected_ = false;
    if (was) notifyState(connstate::kDisconnected, "Disconnected from ZAL Data Centre", nullptr);
    return succeed();
  });
}

int TZALlinkHTTP::GetConnectError(int& c, std::string& text) {
  c = connectCode_;
  text = connectText_;
  return code::kOk;
}

// --- ILinkIspAccount ---

int TZALlinkHTTP::SetIspAccount(int kind, const std::string& user, const std::string& password) {
  return guarded([&] {
    if (kind != 1) return fail(code::kBadArgument, "Unknown ISP account kind");
    ispUser_ = user;
    ispPassword_ = password;
    return succeed();
  });
}

// --- IZALlinkHTTP2 ---

int TZALlinkHTTP::GetNamedValue(const std::string& name, std::string& value) {
  return guarded([&] {
    auto it = named_.find(name);
    if (it == named_.end()) return fail(code::kBadArgument, "Unknown named value " + name);
    value = it->second;
    return succeed();
  });
}

int TZALlinkHTTP::SetNamedValue(const std::string& name, const std::string& value) {
  return guarded([&] {
    auto it = named_.find(name);
    if (it == named_.end()) return fail(code::kBadArgument, "Unknown named value " + name);
    it->second = value;
    return succeed();
  });
}

int TZALlinkHTTP::GetCommVersion(int16_t& major, int16_t& minor) {
  major = kCommMajor;
  minor = kCommMinor;
  return succeed();
}

int TZALlinkHTTP::SetLogging(int on) {
  return guarded([&] {
    if (!on) {
      logging_ = false;
      if (logStream_.is_open()) logStream_.close();
      return succeed();
    }
    if (config_.logFile.empty()) return fail(code::kLogFile, "No log file is configured");
    if (!logStream_.is_open()) {
      logStream_.clear();
      logStream_.open(config_.logFile, std::ios::app);
      if (!logStream_) {
        return fail(code::kLogFile, "Cannot open the log file " + config_.logFile.string());
      }
    }
    logging_ = true;
    log("logging on");
    return succeed();
  });
}

int TZALlinkHTTP::GetLastError(int& c, std::string& text) {
  c = lastCode_;
  text = lastText_;
  return code::kOk;
}

int TZALlinkHTTP::GetLastErrorDetail(int& c, std::string& text) {
  c = detailCode_;
  text = detailText_;
  return code::kOk;
}

int TZALlinkHTTP::TrackRequest(int16_t kind, const std::string& request, std::string& answerText,
                               std::string& answerFile, int& answerIsFile) {
  return guarded([&] {
    if (int c = checkConnected()) return c;
    if (request.size() > config_.maxRequestBytes) {
      return fail(code::kBadArgument, "The tracking request is too large");
    }
    Request rq;
    rq.path = path::kTrack;
    rq.query = Form{{"kind", std::to_string(kind)}};
    rq.what = "tracking request";
    rq.body = &request;
    Answer answer;
    if (int c = perform(rq, answer)) return c;
    if (answerIsFile != 0) {
      auto path = workPath("trackans.txt");
      if (int c = writeAnswerFile(path, answer.content)) return c;
      answerFile = path.string();
      answerText.clear();
      answerIsFile = 1;
    } else {
      answerText = std::move(answer.content);
      answerFile.clear();
      answerIsFile = 0;
    }
    return succeed();
  });
}

int TZALlinkHTTP::CommissionRequest(const std::string& requestFile, std::string& answerFile) {
  return guarded([&] {
    if (int c = checkConnected()) return c;
    std::string body;
    if (int c = readRequestFile(requestFile, body)) return c;
    Request rq;
    rq.path = path::kCommission;
    rq.query = Form{{"status", named_[kNameCommissionStatus]}};
    rq.what = "commissioning request";
    rq.body = &body;
    Answer answer;
    if (int c = perform(rq, answer)) return c;
    auto mailbox = answer.result.get("mailbox");
    auto password = answer.result.get("password");
    auto registration = answer.result.get("registration");
    if (!mailbox || !IsSafeName(*mailbox, 24) || !password || password->empty() || !registration) {
      return fail(code::kMalformedAnswer,
                  std::string(CodeText(code::kMalformedAnswer)) + " (commissioning answer)");
    }
    auto path = workPath("pc_comm.ans");
    if (int c = writeAnswerFile(path, answer.content)) return c;
    named_[kNameMailbox] = *mailbox;
    named_[kNamePassword] = *password;
    named_[kNameRegistration] = *registration;
    named_[kNameCommissionStatus] = "1";
    std::string error;
    if (!saveCredentials(error)) return fail(code::kLocalFile, error);
    WriteZALRegistry(kLinkClientKey, kNameMailbox, *mailbox);
    answerFile = path.string();
    return succeed();
  });
}

int TZALlinkHTTP::CheckMail(int16_t category, int16_t listKind, int16_t start, int16_t flags,
                            int& count, std::string& baseName) {
  return guarded([&] {
    if (int c = checkConnected()) return c;
    Request rq;
    rq.path = path::kMailCheck;
    rq.query = Form{{"category", std::to_string(category)},
                    {"list", std::to_string(listKind)},
                    {"start", std::to_string(start)},
                    {"flags", std::to_string(flags)}};
    rq.what = "mail check";
    Answer answer;
    if (int c = perform(rq, answer)) return c;
    auto n = answer.result.getInt("count");
    if (!n || *n < 0 || *n > INT_MAX) {
      return fail(code::kMalformedAnswer,
                  std::string(CodeText(code::kMalformedAnswer)) + " (message count)");
    }
    count = static_cast<int>(*n);
    baseName.clear();
    if (count == 0) return succeed();
    std::string key = answer.result.getOr("key", "");
    std::string type = answer.result.getOr("type", "");
    if (key.size() != 23 || !IsSafeName(key, 23) || !IsDigits(type, 2)) {
      return fail(code::kMalformedAnswer,
                  std::string(CodeText(code::kMalformedAnswer)) + " (message key)");
    }
    auto base = workPath("zalmail");
    if (int c = writeAnswerFile(base.string() + ".000", key + type + "\r\n")) return c;
    baseName = base.string();
    return succeed();
  });
}

int TZALlinkHTTP::ReceiveMessage(int16_t category, const std::string& key, int16_t start,
                                 int16_t flags, int16_t maxCount, int& count, std::string& name) {
  return guarded([&] {
    if (int c = checkConnected()) return c;
    if (!IsSafeName(key, 23)) return fail(code::kBadArgument, "Invalid message key");
    Request rq;
    rq.path = path::kMailReceive;
    rq.query = Form{{"category", std::to_string(category)},
                    {"key", key},
                    {"start", std::to_string(start)},
                    {"flags", std::to_string(flags)},
                    {"max", std::to_string(maxCount)}};
    rq.what = "message " + key;
    rq.progress = true;
    Answer answer;
    if (int c = perform(rq, answer)) return c;
    auto base = workPath("zalmsg_" + key);
    if (int c = writeAnswerFile(base.string() + ".000", answer.content)) return c;
    auto n = answer.result.getInt("count");
    count = n && *n >= 0 && *n <= INT_MAX ? static_cast<int>(*n) : 1;
    name = base.string();
    return succeed();
  });
}

int TZALlinkHTTP::AcknowledgeMessage(int16_t category, const std::string& key, int16_t flags,
                                     int& count) {
  return guarded([&] {
    if (int c = checkConnected()) return c;
    if (!IsSafeName(key, 23)) return fail(code::kBadArgument, "Invalid message key");
    Request rq;
    rq.path = path::kMailAck;
    rq.query = Form{{"category", std::to_string(category)},
                    {"key", key},
                    {"flags", std::to_string(flags)},
                    {"count", std::to_string(count)}};
    rq.what = "acknowledgement of " + key;
    Answer answer;
    if (int c = perform(rq, answer)) return c;
    auto n = answer.result.getInt("count");
    if (!n || *n < 0 || *n > INT_MAX) {
      return fail(code::kMalformedAnswer,
                  std::string(CodeText(code::kMalformedAnswer)) + " (acknowledged count)");
    }
    count = static_cast<int>(*n);
    return succeed();
  });
}

int TZALlinkHTTP::SendMessageFile(int16_t messageType, const std::string& file,
                                  const std::string& recipient, const std::string& mailboxId,
                                  int16_t priority, int16_t count, const std::string& application) {
  return guarded([&] {
    if (int c = checkConnected()) return c;
    if (!IsSafeName(mailboxId, 24)) return fail(code::kBadArgument, "Invalid mailbox id");
    std::string body;
    if (int c = readRequestFile(file, body)) return c;
    Request rq;
    rq.path = path::kMessage;
    rq.query = Form{{"type", std::to_string(messageType)},
                    {"to", recipient},
                    {"from", mailboxId},
                    {"priority", std::to_string(priority)},
                    {"count", std::to_string(count)},
                    {"app", application}};
    rq.what = "message file " + std::filesystem::path(file).filename().string();
    rq.body = &body;
    rq.progress = true;
    Answer answer;
    if (int c = perform(rq, answer)) return c;
    return succeed();
  });
}

int TZALlinkHTTP::GetIspAccount(std::string& user, std::string& password, std::string& access) {
  return guarded([&] {
    if (int c = checkConnected()) return c;
    Request rq;
    rq.path = path::kIspAccount;
    rq.what = "ISP account";
    Answer answer;
    if (int c = perform(rq, answer)) return c;
    auto u = answer.result.get("user");
    auto p = answer.result.get("password");
    if (!u || !p) {
      return fail(code::kMalformedAnswer,
                  std::string(CodeText(code::kMalformedAnswer)) + " (ISP account)");
    }
    user = *u;
    password = *p;
    access = answer.result.getOr("access", "");
    return succeed();
  });
}

// --- IZALlinkHTTP3 ---

int TZALlinkHTTP::UploadFile(const std::string& file, int16_t messageCount,
                             const std::string& mailboxId, const std::string& closeDate,
                             const std::string& sequence, int16_t flags) {
  return guarded([&] {
    if (int c = checkConnected()) return c;
    if (!IsSafeName(mailboxId, 24)) return fail(code::kBadArgument, "Invalid mailbox id");
    if (!IsDigits(closeDate, 8)) return fail(code::kBadArgument, "Invalid close date");
    if (sequence.empty() || sequence.size() > 15 || !IsDigits(sequence, sequence.size())) {
      return fail(code::kBadArgument, "Invalid sequence number");
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      return fail(code::kLocalFile, "Cannot read the upload file " + file);
    }
    auto size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) return fail(code::kLocalFile, "Cannot read the upload file " + file);
    std::string padded = std::string(15 - sequence.size(), '0') + sequence;
    Request rq;
    rq.path = path::kUpload;
    rq.query = Form{{"from", mailboxId},
                    {"closeDate", closeDate},
                    {"sequence", padded},
                    {"count", std::to_string(messageCount)},
                    {"flags", std::to_string(flags)}};
    rq.what = "upload of " + std::filesystem::path(file).filename().string();
    rq.stream = &in;
    rq.streamSize = size;
    rq.progress = true;
    notifyProgress("Uploading " + std::filesystem::path(file).filename().string(), notify::kUpload,
                   0, size);
    Answer answer;
    if (int c = perform(rq, answer)) return c;
    return succeed();
  });
}

// --- credentials ---

void TZALlinkHTTP::loadCredentials() {
  if (!config_.credentialsFile.empty()) {
    std::error_code ec;
    auto size = std::filesystem::file_size(config_.credentialsFile, ec);
    if (!ec && size <= kMaxCredentialsFile) {
      std::ifstream in(config_.credentialsFile, std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      std::string text = ss.str();
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (auto form = Form::decode(text)) {
        for (const char* name : {kNameMailbox, kNamePassword, kNameRegistration}) {
          if (auto v = form->get(name)) named_[name] = *v;
        }
      }
    }
  }
  if (named_[kNameMailbox].empty()) {
    named_[kNameMailbox] = ReadZALRegistry(kLinkClientKey, kNameMailbox);
  }
}

bool TZALlinkHTTP::saveCredentials(std::string& error) {
  if (config_.credentialsFile.empty()) return true;
  Form form{{kNameMailbox, named_[kNameMailbox]},
            {kNamePassword, named_[kNamePassword]},
            {kNameRegistration, named_[kNameRegistration]}};
  std::string text = form.encode() + "\n";
  std::string target = config_.credentialsFile.string();
  std::string temp = target + ".tmp";
  std::error_code ec;
  if (config_.credentialsFile.has_parent_path()) {
    std::filesystem::create_directories(config_.credentialsFile.parent_path(), ec);
  }
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "Cannot write the link credentials file " + target;
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    error = "Cannot write the link credentials file " + target;
    return false;
  }
  return true;
}

// --- TICCSetup ---

int TICCSetup::ShowSetup(long ownerWindow) {
  if (!dialog) return code::kNoSetupDialog;
  try {
    return dialog(ownerWindow);
  } catch (...) {
    return code::kInternal;
  }
}

}  // namespace kv::link
