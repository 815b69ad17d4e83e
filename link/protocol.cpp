#include "link/protocol.h"

#include <charconv>

namespace kv::link {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

void Form::add(std::string name, std::string value) {
  items_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> Form::get(std::string_view name) const {
  for (const auto& [n, v] : items_) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::string Form::getOr(std::string_view name, std::string_view def) const {
  auto v = get(name);
  return v ? *v : std::string(def);
}

std::optional<long long> Form::getInt(std::string_view name) const {
  auto v = get(name);
  if (!v || v->empty()) return std::nullopt;
  long long out = 0;
  const char* first = v->data();
  const char* last = v->data() + v->size();
  auto [ptr, ec] = std::from_chars(first, last, out);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return out;
}

std::string Form::encode() const {
  std::string out;
  for (const auto& [n, v] : items_) {
    if (!out.empty()) out += '&';
    out += PercentEncode(n);
    out += '=';
    out += PercentEncode(v);
  }
  return out;
}

std::optional<Form> Form::decode(std::string_view text) {
  Form form;
  if (text.empty()) return form;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    std::string_view pair = text.substr(start, amp == std::string_view::npos ? amp : amp - start);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    auto name = PercentDecode(pair.substr(0, eq));
    auto value = PercentDecode(pair.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    form.add(std::move(*name), std::move(*value));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return form;
}

std::string_view CodeText(int c) {
  switch (c) {
    case code::kOk:
      return "Successful";
    case code::kAuthFailed:
      return "Mailbox id or password is wrong";
    case code::kBadRequest:
      return "The request is malformed";
    case code::kUnknownRequest:
      return "Unknown request";
    case code::kTooLarge:
      return "The request is too large";
    case code::kAlreadyProcessed:
      return "The data centre has already processed this file";
    case code::kNoSuchMessage:
      return "No such message in the mailbox";
    case code::kUnavailable:
      return "The data centre is not accepting requests";
    case code::kNotCommissioned:
      return "The station is not commissioned";
    case code::kCommissionExpired:
      return "The station's commissioning has expired";
    case code::kRegistrationMismatch:
      return "The registration id does not match; commission the station again";
    case code::kPasswordExpired:
      return "The mailbox password has expired; commission the station again";
    case code::kSeeDetail:
      return "The data centre refused the request; see the detail";
    case code::kFileHeader:
      return "The upload file header is missing or malformed";
    case code::kFileMailbox:
      return "The upload file belongs to another mailbox";
    case code::kFileIdentity:
      return "The upload file does not match its close date or sequence number";
    case code::kFileRecord:
      return "Unknown or misplaced record in the upload file";
    case code::kFileTruncated:
      return "A record of the upload file is cut short";
    case code::kFileGroupCount:
      return "A shipment trailer count does not match its records";
    case code::kFileShipmentCount:
      return "The manifest shipment count does not match the file";
    case code::kFileField:
      return "A field of the upload file is malformed";
    case code::kNotConnected:
      return "Not connected to the data centre";
    case code::kUnreachable:
      return "Cannot reach the data centre";
    case code::kConnectTimeout:
      return "Timed out connecting to the data centre";
    case code::kStalled:
      return "The transfer stalled and was abandoned";
    case code::kConnectionLost:
      return "The connection to the data centre was closed during the transfer";
    case code::kTlsFailure:
      return "Secure connection failed: the data centre's certificate was not accepted";
    case code::kInsecureAddress:
      return "The data-centre address is not allowed";
    case code::kAnswerTooLarge:
      return "The data centre's answer is too large";
    case code::kMalformedAnswer:
      return "The data centre's answer is malformed";
    case code::kHttpStatus:
      return "Unexpected answer status from the data centre";
    case code::kLocalFile:
      return "A local file could not be read or written";
    case code::kBadArgument:
      return "Invalid argument";
    case code::kNoIspAccount:
      return "No ISP account is set";
    case code::kLogFile:
      return "The link log cannot be written";
    case code::kInternal:
      return "Internal error in the data-centre link";
    case code::kCancelled:
      return "Cancelled";
    case code::kNoSetupDialog:
      return "No communication setup dialog is available";
    default:
      return "Unknown error";
  }
}

bool IsSafeName(std::string_view name, size_t max) {
  if (name.empty() || name.size() > max) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsDigits(std::string_view text, size_t n) {
  if (text.size() != n) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace kv::link
