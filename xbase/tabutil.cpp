#include "xbase/tabutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/write_fault.h"

namespace kv::xbase {

namespace {

constexpr int32_t kJulianOfDateZero = 2415019;  // 1899-12-30, day 0 of DateTime

int fieldOf(int t, std::string_view name) {
  return d4field(t, name);
}

// Looks a field up without the engine's report for a missing field.
int optionalField(int t, std::string_view name) {
  int cb = d4context(t);
  int saved = code4errFieldName(cb, 0);
  int f = d4field(t, name);
  code4errFieldName(cb, saved);
  return f;
}

// Plain letters for the accented letters of Windows-1252.
char plainLetter(unsigned char c) {
  static const char* upper = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPs";  // 0xC0 .. 0xDF
  static const char* lower = "aaaaaaaceeeeiiiidnooooo/ouuuuypy";  // 0xE0 .. 0xFF
  if (c >= 0xC0 && c <= 0xDF) return upper[c - 0xC0];
  if (c >= 0xE0) return lower[c - 0xE0];
  switch (c) {
    case 0x8A:
      return 'S';
    case 0x8C:
      return 'O';
    case 0x8E:
      return 'Z';
    case 0x9A:
      return 's';
    case 0x9C:
      return 'o';
    case 0x9E:
      return 'z';
    case 0x9F:
      return 'Y';
    case 0x91:
    case 0x92:
      return '\'';
    case 0x93:
    case 0x94:
      return '"';
    case 0x96:
    case 0x97:
      return '-';
    case 0xA0:
      return ' ';
    default:
      return static_cast<char>(c);
  }
}

bool copyFileBytes(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::string tmp = to + ".kvtmp";
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buf(1 << 16);
  bool ok = InjectedWriteFault(to) == 0;
  while (ok) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    const char* p = buf.data();
    while (n > 0) {
      ssize_t w = ::write(out, p, static_cast<size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      p += w;
      n -= w;
    }
    if (!ok) break;
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  // A new file replaces the old one whole: readers never see half a copy.
  if (ok && std::rename(tmp.c_str(), to.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Copies the source record's fields into the target's current record, matched by name.
void copyMatchingFields(const Table& source, Table& target) {
  const auto& sf = source.fields();
  const auto& tf = target.fields();
  for (size_t i = 0; i < tf.size(); ++i) {
    int s = findField(sf, tf[i].name);
    if (s < 0) continue;
    const FieldInfo& from = sf[static_cast<size_t>(s)];
    const FieldInfo& to = tf[i];
    if (from.type == to.type && from.length == to.length && from.decimals == to.decimals) {
      target.setFieldRaw(static_cast<int>(i), source.rawField(static_cast<size_t>(s)));
    } else {
      target.setField(static_cast<int>(i), source.fieldValue(s));
    }
  }
}

// Runs a whole-table routine; a failure becomes false and the engine's error text.
template <typename F>
bool guardedBool(F&& fn) {
  try {
    return fn();
  } catch (const std::exception& e) {
    code4errorSet(0, e.what());
    return false;
  }
}

}  // namespace

int OpenData() {
  return code4initP();
}
void CloseData(int cb) {
  code4close(cb);
}

int mOpen(int cb, std::string_view path, std::string_view tag) {
  int t = d4open(cb, path);
  if (t == 0) return 0;
  std::string_view n = tag;
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  if (!n.empty() && d4tagSelectP(t, n) != 0) {
    d4close(t);
    return 0;
  }
  return t;
}

void fetch(int t, std::string_view field, std::string& out) {
  int f = fieldOf(t, field);
  out = f ? f4str(f) : std::string();
}
std::string fetch(int t, std::string_view field) {
  std::string s;
  fetch(t, field, s);
  return s;
}

void EngFetch(int t, std::string_view field, std::string& out) {
  fetch(t, field, out);
  for (char& c : out) c = plainLetter(static_cast<unsigned char>(c));
}
std::string EngFetch(int t, std::string_view field) {
  std::string s;
  EngFetch(t, field, s);
  return s;
}

bool tfetch(int t, std::string_view field) {
  int f = fieldOf(t, field);
  return f && f4true(f) != 0;
}
long lfetch(int t, std::string_view field) {
  int f = fieldOf(t, field);
  return f ? static_cast<long>(std::llround(f4double(f))) : 0;
}
int ifetch(int t, std::string_view field) {
  return static_cast<int>(lfetch(t, field));
}
double dfetch(int t, std::string_view field) {
  int f = fieldOf(t, field);
  return f ? f4double(f) : 0.0;
}
DateTime dtfetch(int t, std::string_view field) {
  int f = fieldOf(t, field);
  if (!f) return 0;
  int32_t j = julianFromDtos(f4str(f));
  return j == 0 ? 0 : static_cast<DateTime>(j - kJulianOfDateZero);
}

void replace(int t, std::string_view field, std::string_view value) {
  if (int f = fieldOf(t, field)) f4assign(f, value);
}
void treplace(int t, std::string_view field, bool value) {
  if (int f = fieldOf(t, field)) f4assignLogical(f, value);
}
void ireplace(int t, std::string_view field, long value) {
  if (int f = fieldOf(t, field)) f4assignInt(f, value);
}
void dreplace(int t, std::string_view field, double value) {
  if (int f = fieldOf(t, field)) f4assignDouble(f, value);
}
void dtreplace(int t, std::string_view field, DateTime value) {
  int f = fieldOf(t, field);
  if (!f) return;
  if (value < 1) {
    f4assign(f, "        ");
    return;
  }
  f4assign(f, dtosFromJulian(static_cast<int32_t>(std::floor(value)) + kJulianOfDateZero));
}

std::string OptFetch(int t, std::string_view field, std::string_view def) {
  int f = optionalField(t, field);
  return f ? f4str(f) : std::string(def);
}
double OptDFetch(int t, std::string_view field, double def) {
  int f = optionalField(t, field);
  return f ? f4double(f) : def;
}
long OptIFetch(int t, std::string_view field, long def) {
  int f = optionalField(t, field);
  return f ? static_cast<long>(std::llround(f4double(f))) : def;
}
bool OptTFetch(int t, std::string_view field, bool def) {
  int f = optionalField(t, field);
  return f ? f4true(f) != 0 : def;
}
void OptReplace(int t, std::string_view field, std::string_view value) {
  if (int f = optionalField(t, field)) f4assign(f, value);
}
void OptDReplace(int t, std::string_view field, double value) {
  if (int f = optionalField(t, field)) f4assignDouble(f, value);
}
void OptIReplace(int t, std::string_view field, long value) {
  if (int f = optionalField(t, field)) f4assignInt(f, value);
}
void OptTReplace(int t, std::string_view field, bool value) {
  if (int f = optionalField(t, field)) f4assignLogical(f, value);
}

bool AppendRecord(int source, int target) {
  int cb = d4context(target);
  // Read the source's fields through the handles and write them by name into a new record.
  int n = d4numFields(target);
  if (n <= 0 || d4numFields(source) <= 0) {
    code4errorSet(cb, "AppendRecord: invalid table");
    return false;
  }
  std::vector<std::pair<int, int>> pairs;  // target field, source field
  int saved = code4errFieldName(d4context(source), 0);
  for (int i = 1; i <= n; ++i) {
    int tf = d4fieldJ(target, i);
    int sf = d4field(source, f4name(tf));
    if (sf) pairs.emplace_back(tf, sf);
  }
  code4errFieldName(d4context(source), saved);
  if (d4appendBlank(target) != 0) return false;
  for (auto [tf, sf] : pairs) {
    char tt = f4type(tf), st = f4type(sf);
    if (tt == st && f4len(tf) == f4len(sf) && f4decimals(tf) == f4decimals(sf)) {
      if (tt == 'N' || tt == 'F') {
        f4assignDouble(tf, f4double(sf));
      } else {
        f4assign(tf, f4str(sf));
      }
    } else if (tt == 'N' || tt == 'F') {
      f4assignDouble(tf, f4double(sf));
    } else if (tt == 'L') {
      f4assignLogical(tf, f4true(sf) != 0);
    } else {
      std::string text = f4str(sf);
      if (st == 'N' || st == 'F') {
        size_t b = text.find_first_not_of(' ');
        text = b == std::string::npos ? std::string() : text.substr(b);
      }
      f4assign(tf, text);
    }
  }
  if (d4deleted(source)) d4delete(target);
  return d4flush(target) == 0;
}

bool CopyStru(std::string_view source, std::string_view target) {
  return guardedBool([&] {
    auto src = Table::open(source);
    std::vector<TagDef> tags;
    for (int i = 0; i < src->tagCount(); ++i) tags.push_back(src->tagDef(i));
    auto dst = Table::create(target, src->fields(), tags);
    return true;
  });
}

bool CopyTable(std::string_view source, std::string_view target) {
  std::string from = platform::resolvePath(source).string();
  std::string to = platform::resolvePath(target).string();
  if (!copyFileBytes(from, to)) {
    code4errorSet(0, "cannot copy " + from + " to " + to + ": " + std::strerror(errno));
    return false;
  }
  auto isDbf = [](const std::string& p) {
    return p.size() >= 4 && iequals(std::string_view(p).substr(p.size() - 4), ".dbf");
  };
  if (isDbf(from) && isDbf(to)) {
    std::string fromIndex =
        platform::resolvePath(from.substr(0, from.size() - 4) + ".cdx").string();
    struct stat st {};
    if (::stat(fromIndex.c_str(), &st) == 0) {
      std::string ext = to.substr(to.size() - 4) == ".DBF" ? ".CDX" : ".cdx";
      std::string toIndex = platform::resolvePath(to.substr(0, to.size() - 4) + ext).string();
      if (!copyFileBytes(fromIndex, toIndex)) {
        code4errorSet(0, "cannot copy " + fromIndex + ": " + std::strerror(errno));
        return false;
      }
    }
  }
  return true;
}

bool cbAppendFrom(std::string_view source, std::string_view target) {
  return guardedBool([&] {
    auto src = Table::open(source);
    auto dst = Table::open(target);
    const uint32_t count = src->recordCount();
    for (uint32_t r = 1; r <= count; ++r) {
      src->go(r);
      dst->appendBlank();
      copyMatchingFields(*src, *dst);
      if (src->isDeleted()) dst->markDeleted(true);
      dst->flush();
    }
    return true;
  });
}

bool cbzap(std::string_view table) {
  return guardedBool([&] {
    auto t = Table::open(table);
    t->zap();
    return true;
  });
}

void SafeDir(std::string_view dir, std::string& out) {
  out.assign(dir);
  while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  out += '\\';
}
std::string SafeDir(std::string_view dir) {
  std::string s;
  SafeDir(dir, s);
  return s;
}

void GetTransDir(std::string_view dataDir, std::string& out, DateTime date) {
  int y = 0, m = 0, d = 0;
  platform::decodeDate(date, y, m, d);
  std::string month = dtosFromJulian(julianFromYmd(y, m, 1)).substr(0, 6);
  out = SafeDir(dataDir) + "ARCHIVE\\" + month + "\\";
}
std::string GetTransDir(std::string_view dataDir, DateTime date) {
  std::string s;
  GetTransDir(dataDir, s, date);
  return s;
}

bool MakeDir(std::string_view path) {
  std::error_code ec;
  auto p = platform::resolvePath(path);
  std::filesystem::create_directories(p, ec);
  return std::filesystem::is_directory(p, ec);
}

bool FileCopy(std::string_view source, std::string_view target) {
  return copyFileBytes(platform::resolvePath(source).string(),
                       platform::resolvePath(target).string());
}

void CopyLeft(std::string_view text, int count, std::string& out) {
  out.assign(text.substr(0, count < 0 ? 0 : static_cast<size_t>(count)));
}
void CopyRight(std::string_view text, int count, std::string& out) {
  size_t n = count < 0 ? 0 : std::min(text.size(), static_cast<size_t>(count));
  out.assign(text.substr(text.size() - n));
}
void lPad(std::string_view text, int width, char pad, std::string& out) {
  size_t w = width < 0 ? 0 : static_cast<size_t>(width);
  out.assign(text);
  if (out.size() < w) out.insert(0, w - out.size(), pad);
}
void rPad(std::string_view text, int width, char pad, std::string& out) {
  size_t w = width < 0 ? 0 : static_cast<size_t>(width);
  out.assign(text);
  if (out.size() < w) out.append(w - out.size(), pad);
}
void IntToStrPadL(long value, int width, char pad, std::string& out) {
  lPad(std::to_string(value), width, pad, out);
}
void LTrim(std::string_view text, std::string& out) {
  size_t b = text.find_first_not_of(' ');
  out.assign(b == std::string_view::npos ? std::string_view() : text.substr(b));
}
void RTrim(std::string_view text, std::string& out) {
  size_t e = text.find_last_not_of(' ');
  out.assign(e == std::string_view::npos ? std::string_view() : text.substr(0, e + 1));
}
void DeSpace(std::string_view text, std::string& out) {
  out.clear();
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
}
void NumOnly(std::string_view text, std::string& out) {
  out.clear();
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
}
void myFormat(std::string_view digits, std::string_view mask, std::string& out) {
  out.clear();
  size_t d = 0;
  for (char m : mask) {
    if (m == '0') {
      out.push_back(d < digits.size() ? digits[d++] : '0');
    } else {
      out.push_back(m);
    }
  }
}

void Base26(std::string_view tn, std::string& out) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  bool standard = tn.size() == 18 && tn[0] == '7' && (tn[1] == 'Q' || tn[1] == 'q');
  for (size_t i = 10; standard && i < 17; ++i) standard = isDigit(tn[i]);
  if (!standard) {
    out.assign(tn.size() > 11 ? tn.substr(tn.size() - 11) : tn);
    return;
  }
  long seq = 0;
  for (size_t i = 10; i < 17; ++i) seq = seq * 10 + (tn[i] - '0');
  char letters[5];
  for (int i = 4; i >= 0; --i) {
    letters[i] = static_cast<char>('A' + seq % 26);
    seq /= 26;
  }
  out = asciiUpper(tn.substr(2, 6));
  out.append(letters, 5);
}
std::string Base26(std::string_view trackingNumber) {
  std::string s;
  Base26(trackingNumber, s);
  return s;
}
bool Base26Decode(std::string_view compact, std::string& account, long& sequence) {
  if (compact.size() != 11) return false;
  long seq = 0;
  for (size_t i = 6; i < 11; ++i) {
    char c = compact[i];
    if (c < 'A' || c > 'Z') return false;
    seq = seq * 26 + (c - 'A');
  }
  if (seq > 9999999) return false;
  account.assign(compact.substr(0, 6));
  sequence = seq;
  return true;
}

int atoi(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i++] - '0');
    if (v > 2147483648LL) break;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) v = 2147483647LL;
  if (v < -2147483648LL) v = -2147483648LL;
  return static_cast<int>(v);
}

long RoundUp(double value) {
  // Values computed in binary floating point sit a hair above whole numbers (2.3 * 100 is
  // 229.99999999999997, 0.1 * 3 * 100 is 30.000000000000004): treat such noise as the whole
  // number so no weight or amount is raised by one unit for it.
  double r = std::round(value);
  if (std::fabs(value - r) < 1e-7) return static_cast<long>(r);
  return static_cast<long>(std::ceil(value));
}

long MathamaticalRound(double value) {
  return static_cast<long>(std::llround(value));
}

void delay(int count) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100 * std::max(0, count)));
}

}  // namespace kv::xbase
