#include "station/settings_params.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "station/settings_cipher.h"

namespace kv::station {

namespace {

constexpr const char* kSecretSet = "(set)";
constexpr const char* kSecretEmpty = "(empty)";

std::string boolText(bool b) {
  return b ? "1" : "0";
}

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

bool stationFileExists(const std::string& dir, std::string_view name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::resolvePath(platform::joinPath(dir, name)), ec);
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool parseDate(std::string_view text, platform::DateTime& out) {
  // Trimmed "yyyymmdd" or "yyyy-mm-dd".
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string digits;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
             std::string(text.substr(8, 2));
  } else if (text.size() == 8) {
    digits = std::string(text);
  } else {
    return false;
  }
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return platform::parseYyyymmdd(digits, out);
}

std::string dateText(platform::DateTime value) {
  return platform::formatDateTime("yyyy-mm-dd", value);
}

}  // namespace

std::string_view ParamKindName(ParamKind kind) {
  switch (kind) {
    case ParamKind::Bool:
      return "Bool";
    case ParamKind::Int:
      return "Int";
    case ParamKind::Mode:
      return "Mode";
    case ParamKind::PosMode:
      return "POS mode";
    case ParamKind::RateSource:
      return "Rate source";
    case ParamKind::Text:
      return "Text";
    case ParamKind::Password:
      return "Password";
    case ParamKind::TextList:
      return "Text list";
    case ParamKind::Date:
      return "Date";
    case ParamKind::Enciphered:
      return "Enciphered text";
    case ParamKind::RealFromTable:
      return "Real from table";
  }
  return "?";
}

// ---- TProfile ----------------------------------------------------------------------------

TProfile::TProfile(std::string stationPath, bool readOnly)
    : stationPath_(std::move(stationPath)),
      file_(platform::resolvePath(stationPath_)),
      readOnly_(readOnly) {}

std::optional<std::string> TProfile::Read(std::string_view section, std::string_view key) const {
  return file_.read(section, key);
}

std::string TProfile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  return file_.readString(section, key, def);
}

int32_t TProfile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  // A 32-bit integer as the Windows profile call gives it: wider values keep their low 32 bits.
  const long v = file_.readInteger(section, key, def);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(v)));
}

bool TProfile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return file_.readBool(section, key, def);
}

bool TProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (readOnly_) return true;
  return file_.writeString(section, key, value);
}

bool TProfile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  if (readOnly_) return true;
  return file_.writeInteger(section, key, value);
}

bool TProfile::WriteBool(std::string_view section, std::string_view key, bool value) {
  if (readOnly_) return true;
  return file_.writeBool(section, key, value);
}

// ---- TParam ------------------------------------------------------------------------------

TParam::TParam(ParamKind kind, TProfile* file, std::string section, std::string key)
    : kind_(kind), file_(file), section_(std::move(section)), key_(std::move(key)) {}

// ---- TBooleanParam -----------------------------------------------------------------------

TBooleanParam::TBooleanParam(TProfile* file, std::string section, std::string key, bool def)
    : TParam(ParamKind::Bool, file, std::move(section), std::move(key)), default_(def) {}

bool TBooleanParam::Value() {
  if (!read_) {
    value_ = file_->ReadBool(section_, key_, default_);
    read_ = true;
  }
  return value_;
}

bool TBooleanParam::SetValue(bool value) {
  value_ = value;
  read_ = true;
  return file_->WriteBool(section_, key_, value);
}

std::string TBooleanParam::DisplayValue() {
  return boolText(Value());
}
std::string TBooleanParam::DisplayDefault() const {
  return boolText(default_);
}

// ---- TIntegerParam and its byte kinds ----------------------------------------------------

TIntegerParam::TIntegerParam(TProfile* file, std::string section, std::string key, int32_t def)
    : TIntegerParam(ParamKind::Int, file, std::move(section), std::move(key), def) {}

TIntegerParam::TIntegerParam(ParamKind kind, TProfile* file, std::string section, std::string key,
                             int32_t def)
    : TParam(kind, file, std::move(section), std::move(key)), default_(def) {}

int32_t TIntegerParam::Value() {
  if (!read_) {
    value_ = file_->ReadInteger(section_, key_, default_);
    read_ = true;
  }
  return value_;
}

std::string TIntegerParam::DisplayValue() {
  return std::to_string(Value());
}
std::string TIntegerParam::DisplayDefault() const {
  return std::to_string(default_);
}

TModeParam::TModeParam(TProfile* file, std::string section, std::string key, uint8_t def)
    : TModeParam(ParamKind::Mode, file, std::move(section), std::move(key), def) {}

TModeParam::TModeParam(ParamKind kind, TProfile* file, std::string section, std::string key,
                       uint8_t def)
    : TIntegerParam(kind, file, std::move(section), std::move(key), def) {}

uint8_t TModeParam::Value() {
  return static_cast<uint8_t>(static_cast<uint32_t>(TIntegerParam::Value()) & 0xFFu);
}

std::string TModeParam::ByteText(uint8_t v) const {
  std::string text = std::to_string(v);
  if (kind_ == ParamKind::Mode) text += v != 0 ? " (HV)" : " (LT)";
  if (kind_ == ParamKind::RateSource && v < 3) {
    text += std::string(" (") + TRateSourceParam::kTableFiles[v] + ")";
  }
  return text;
}

std::string TModeParam::DisplayValue() {
  return ByteText(Value());
}

std::string TModeParam::DisplayDefault() const {
  return ByteText(static_cast<uint8_t>(static_cast<uint32_t>(default_) & 0xFFu));
}

TResellerPOSModeParam::TResellerPOSModeParam(TProfile* file, std::string section, std::string key,
                                             uint8_t def)
    : TModeParam(ParamKind::PosMode, file, std::move(section), std::move(key), def) {}

bool TResellerPOSModeParam::SetValue(uint8_t value) {
  value_ = value;
  read_ = true;
  return file_->WriteInteger(section_, key_, value);
}

TRateSourceParam::TRateSourceParam(TProfile* file, std::string section, std::string key,
                                   const std::string* ratingDir, uint8_t def)
    : TModeParam(ParamKind::RateSource, file, std::move(section), std::move(key), def),
      ratingDir_(ratingDir) {}

uint8_t TRateSourceParam::Value() {
  if (!adjustedSet_) {
    adjusted_ = TModeParam::Value();  // the stored byte, read once
    adjustedSet_ = true;
  }
  uint8_t v = adjusted_;
  const std::string& dir = *ratingDir_;
  auto has = [&dir](int family) { return stationFileExists(dir, kTableFiles[family]); };
  if (v == 0 && !has(0)) v = 1;
  if (v == 1 && !has(1)) v = 2;
  if (v == 2) {
    if (!has(2)) {
      v = 0;
    } else if (!has(0) && !has(1)) {
      v = 0;
    }
  }
  adjusted_ = v;  // in memory only; the profile file is never written
  return v;
}

std::string TRateSourceParam::DisplayValue() {
  return ByteText(Value());
}

// ---- TDoubleFileSourceParam --------------------------------------------------------------

TDoubleFileSourceParam::TDoubleFileSourceParam(std::string tablePath, std::string field,
                                               TableDoubleReader reader)
    : TParam(ParamKind::RealFromTable, nullptr, std::move(tablePath), std::move(field)),
      reader_(std::move(reader)) {}

double TDoubleFileSourceParam::Value() {
  if (!read_) {
    value_ = reader_ ? reader_(section_, key_) : 0.0;
    read_ = true;
  }
  return value_;
}

std::string TDoubleFileSourceParam::DisplayValue() {
  char buf[64];
  const double v = Value();
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, res.ptr);
  if (!reader_) text += " (no table reader)";
  return text;
}

std::string TDoubleFileSourceParam::DisplayDefault() const {
  return "0";
}

// ---- TStringParam ------------------------------------------------------------------------

TStringParam::TStringParam(TProfile* file, std::string section, std::string key, std::string def,
                           bool secret)
    : TParam(secret ? ParamKind::Password : ParamKind::Text, file, std::move(section),
             std::move(key)),
      default_(std::move(def)) {}

const std::string& TStringParam::Value() {
  if (!read_) {
    value_ = file_->ReadString(section_, key_, default_);
    read_ = true;
  }
  return value_;
}

bool TStringParam::SetValue(std::string_view value) {
  value_ = std::string(value);
  read_ = true;
  return file_->WriteString(section_, key_, value);
}

std::string TStringParam::DisplayValue() {
  if (IsSecret()) return Value().empty() ? kSecretEmpty : kSecretSet;
  return quoted(Value());
}

std::string TStringParam::DisplayDefault() const {
  if (IsSecret()) return kSecretEmpty;
  return quoted(default_);
}

// ---- TStringListParam --------------------------------------------------------------------

TStringListParam::TStringListParam(TProfile* file, std::string section, std::string key)
    : TParam(ParamKind::TextList, file, std::move(section), std::move(key)) {}

std::string TStringListParam::DisplayValue() {
  std::string text = "(" + std::to_string(list_.size()) + " items)";
  for (const auto& item : list_) text += " " + quoted(item);
  return text;
}

std::string TStringListParam::DisplayDefault() const {
  return "(0 items)";
}

// ---- TDateParam --------------------------------------------------------------------------

TDateParam::TDateParam(TProfile* file, std::string section, std::string key, platform::DateTime def)
    : TParam(ParamKind::Date, file, std::move(section), std::move(key)), default_(def) {}

platform::DateTime TDateParam::Value() {
  if (!read_) {
    value_ = default_;
    if (auto raw = file_->Read(section_, key_)) {
      platform::DateTime parsed = 0;
      if (parseDate(*raw, parsed)) value_ = parsed;
    }
    read_ = true;
  }
  return value_;
}

std::string TDateParam::DisplayValue() {
  return dateText(Value());
}
std::string TDateParam::DisplayDefault() const {
  return dateText(default_);
}

// ---- TEncryptedStringParam ---------------------------------------------------------------

TEncryptedStringParam::TEncryptedStringParam(TProfile* file, std::string section, std::string key,
                                             TSettingsCipher* cipher)
    : TParam(ParamKind::Enciphered, file, std::move(section), std::move(key)), cipher_(cipher) {}

std::string TEncryptedStringParam::Context() const {
  return asciiLower(section_) + "\n" + asciiLower(key_);
}

const std::string& TEncryptedStringParam::Value() {
  if (!read_) {
    value_.clear();
    if (auto stored = file_->Read(section_, key_); stored && !stored->empty() && cipher_) {
      if (auto plain = cipher_->Decipher(*stored, Context())) value_ = std::move(*plain);
    }
    read_ = true;
  }
  return value_;
}

bool TEncryptedStringParam::SetValue(std::string_view value) {
  if (cipher_ == nullptr) return false;
  auto stored = cipher_->Encipher(value, Context());
  if (!stored) return false;  // never fall back to the plain text
  value_ = std::string(value);
  read_ = true;
  return file_->WriteString(section_, key_, *stored);
}

std::string TEncryptedStringParam::DisplayValue() {
  return Value().empty() ? kSecretEmpty : kSecretSet;
}

std::string TEncryptedStringParam::DisplayDefault() const {
  return kSecretEmpty;
}

}  // namespace kv::station
