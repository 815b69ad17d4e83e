#include "shipment/table_io.h"

#include <cctype>
#include <cmath>
#include <string>

#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment::io {

namespace {

std::string RightTrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string_view UpToNul(std::string_view value) {
  return value.substr(0, value.find('\0'));
}

}  // namespace

std::string Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string Text(int t, std::string_view field) {
  return RightTrim(xbase::fetch(t, field));
}
std::string OptText(int t, std::string_view field) {
  return RightTrim(xbase::OptFetch(t, field, ""));
}
long Int(int t, std::string_view field) {
  return xbase::lfetch(t, field);
}
long OptInt(int t, std::string_view field, long def) {
  return xbase::OptIFetch(t, field, def);
}
double Num(int t, std::string_view field) {
  return xbase::dfetch(t, field);
}
double OptNum(int t, std::string_view field, double def) {
  return xbase::OptDFetch(t, field, def);
}
bool Flag(int t, std::string_view field) {
  return xbase::tfetch(t, field);
}
bool OptFlag(int t, std::string_view field, bool def) {
  return xbase::OptTFetch(t, field, def);
}

std::optional<DateTime> Date(int t, std::string_view field) {
  const DateTime d = xbase::dtfetch(t, field);
  if (d < 1) return std::nullopt;
  return d;
}

std::optional<DateTime> Time(int t, std::string_view field) {
  const std::string text = Trim(xbase::fetch(t, field));
  if (text.size() != 4) return std::nullopt;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const int hour = (text[0] - '0') * 10 + (text[1] - '0');
  const int minute = (text[2] - '0') * 10 + (text[3] - '0');
  if (hour > 23 || minute > 59) return std::nullopt;
  return platform::encodeTime(hour, minute, 0);
}

void PutText(int t, std::string_view field, std::string_view value) {
  xbase::replace(t, field, UpToNul(value));
}
void OptPutText(int t, std::string_view field, std::string_view value) {
  xbase::OptReplace(t, field, UpToNul(value));
}
void PutInt(int t, std::string_view field, long value) {
  xbase::ireplace(t, field, value);
}
void OptPutInt(int t, std::string_view field, long value) {
  xbase::OptIReplace(t, field, value);
}
void PutNum(int t, std::string_view field, double value) {
  xbase::dreplace(t, field, value);
}
void OptPutNum(int t, std::string_view field, double value) {
  xbase::OptDReplace(t, field, value);
}
void PutFlag(int t, std::string_view field, bool value) {
  xbase::treplace(t, field, value);
}
void OptPutFlag(int t, std::string_view field, bool value) {
  xbase::OptTReplace(t, field, value);
}

void PutDate(int t, std::string_view field, std::optional<DateTime> value) {
  xbase::dtreplace(t, field, value ? *value : 0);
}

void PutTime(int t, std::string_view field, std::optional<DateTime> value) {
  xbase::replace(t, field, value ? platform::formatDateTime("hhnn", *value) : std::string());
}

TOpenTable::TOpenTable(int cb, std::string_view path, std::string_view tag, std::string& error)
    : cb_(cb) {
  xbase::code4errorClear(cb);
  t_ = xbase::mOpen(cb, path, tag);
  if (t_ == 0) {
    error = "cannot open " + std::string(path);
    if (!tag.empty()) error += " with tag " + std::string(tag);
    const std::string why = xbase::code4errorText(cb);
    if (!why.empty()) error += ": " + why;
  }
}

TOpenTable::~TOpenTable() {
  if (t_ != 0) xbase::d4close(t_);
}

bool TOpenTable::Close(std::string& error) {
  if (t_ == 0) return true;
  const int t = t_;
  t_ = 0;
  if (xbase::d4close(t) == 0) return true;
  error = "cannot write the table: " + xbase::code4errorText(cb_);
  return false;
}

bool SeekLive(int t, std::string_view field, long id) {
  if (xbase::d4seekDouble(t, static_cast<double>(id)) != 0) return false;
  if (xbase::d4deleted(t) == 0) return true;
  return NextLive(t, field, id);
}

bool NextLive(int t, std::string_view field, long id) {
  while (xbase::d4skip(t, 1) == 0 && xbase::d4eof(t) == 0) {
    if (xbase::lfetch(t, field) != id) return false;
    if (xbase::d4deleted(t) == 0) return true;
  }
  return false;
}

}  // namespace kv::shipment::io
