// The parameter kinds: each setting is one object bound to one profile key (or one
// table field) with a default. `Value` reads the key the first time and caches it; `SetValue`,
// where the kind has one, writes the key at once and updates the cache. Nothing is written for a
// parameter that is only read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/profile.h"

namespace kv::station {

class TSettingsCipher;

// Which file a parameter lives in.
enum class ParamFile : uint8_t { Station, System, Table };

// The parameter kinds. Password is a Text whose value is never shown or logged and
// that has no built-in value (an absent key reads empty).
enum class ParamKind : uint8_t {
  Bool,
  Int,
  Mode,
  PosMode,
  RateSource,
  Text,
  Password,
  TextList,
  Date,
  Enciphered,
  RealFromTable,
};

std::string_view ParamKindName(ParamKind kind);

// One open profile file (KORVALIN.INI or KVSystem.ini). The path is kept as the station composed
// it (directory, backslash, name; doubled separators allowed) and resolved for the file system.
// In read-only mode every write succeeds without touching the file: the settings tool uses it to
// show what a program would see without changing the station.
class TProfile {
 public:
  TProfile(std::string stationPath, bool readOnly);

  const std::string& StationPath() const { return stationPath_; }
  const platform::ProfileFile& File() const { return file_; }
  bool ReadOnly() const { return readOnly_; }

  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);

 private:
  std::string stationPath_;
  platform::ProfileFile file_;
  bool readOnly_;
};

// Common members: the file (not owned), the read flag, section and key. The default and the
// cached value live in the kind.
class TParam {
 public:
  TParam(ParamKind kind, TProfile* file, std::string section, std::string key);
  virtual ~TParam() = default;
  TParam(const TParam&) = delete;
  TParam& operator=(const TParam&) = delete;

  ParamKind Kind() const { return kind_; }
  const std::string& Section() const { return section_; }
  const std::string& Key() const { return key_; }
  TProfile* File() const { return file_; }
  bool IsRead() const { return read_; }
  // Passwords and enciphered texts: their values are never shown.
  bool IsSecret() const { return kind_ == ParamKind::Password || kind_ == ParamKind::Enciphered; }

  // The value as text for display (reads it when not yet read). A secret parameter never shows
  // its value: it answers "(set)" or "(empty)".
  virtual std::string DisplayValue() = 0;
  // The default as text for display ("(empty)" for a secret).
  virtual std::string DisplayDefault() const = 0;

 protected:
  ParamKind kind_;
  TProfile* file_;
  std::string section_;
  std::string key_;
  bool read_ = false;
};

class TBooleanParam : public TParam {
 public:
  TBooleanParam(TProfile* file, std::string section, std::string key, bool def);
  bool Value();
  bool SetValue(bool value);
  bool Default() const { return default_; }
  std::string DisplayValue() override;
  std::string DisplayDefault() const override;

 private:
  bool default_;
  bool value_ = false;
};

class TIntegerParam : public TParam {
 public:
  TIntegerParam(TProfile* file, std::string section, std::string key, int32_t def);
  int32_t Value();
  int32_t Default() const { return default_; }
  std::string DisplayValue() override;
  std::string DisplayDefault() const override;

 protected:
  TIntegerParam(ParamKind kind, TProfile* file, std::string section, std::string key, int32_t def);
  int32_t default_;
  int32_t value_ = 0;
};

// One byte: the profile integer with its low byte kept. For "Mode": 0 the LT edition, any other
// value the HV edition.
class TModeParam : public TIntegerParam {
 public:
  TModeParam(TProfile* file, std::string section, std::string key, uint8_t def = 0);
  uint8_t Value();
  bool IsHV() { return Value() != 0; }
  std::string DisplayValue() override;
  std::string DisplayDefault() const override;

 protected:
  std::string ByteText(uint8_t v) const;
  TModeParam(ParamKind kind, TProfile* file, std::string section, std::string key, uint8_t def);
};

class TResellerPOSModeParam : public TModeParam {
 public:
  TResellerPOSModeParam(TProfile* file, std::string section, std::string key, uint8_t def = 0);
  bool SetValue(uint8_t value);  // written as an integer
};

// The rate-table family: 0 "PRATES.DBF", 1 "NRATES.DBF", 2 "MRATES.DBF", all in RatingDir. The
// stored byte is read once; every read then applies the rate-source fallback to the value kept
// in memory (the file is never written).
class TRateSourceParam : public TModeParam {
 public:
  // ratingDir must outlive the parameter (it is the settings object's RatingDir).
  TRateSourceParam(TProfile* file, std::string section, std::string key,
                   const std::string* ratingDir, uint8_t def = 0);
  uint8_t Value();
  std::string DisplayValue() override;

  static constexpr const char* kTableFiles[3] = {"PRATES.DBF", "NRATES.DBF", "MRATES.DBF"};

 private:
  const std::string* ratingDir_;
  uint8_t adjusted_ = 0;
  bool adjustedSet_ = false;
};

// Reads a double from the first record of a table, through the table engine: the
// table path is a station path without extension; a missing field gives 0. When no reader is
// installed (the table engine is not linked in), the value is 0.
using TableDoubleReader =
    std::function<double(const std::string& tablePath, const std::string& field)>;

class TDoubleFileSourceParam : public TParam {
 public:
  TDoubleFileSourceParam(std::string tablePath, std::string field, TableDoubleReader reader);
  double Value();
  const std::string& TablePath() const { return section_; }
  const std::string& FieldName() const { return key_; }
  std::string DisplayValue() override;
  std::string DisplayDefault() const override;

 private:
  TableDoubleReader reader_;
  double value_ = 0.0;
};

class TStringParam : public TParam {
 public:
  TStringParam(TProfile* file, std::string section, std::string key, std::string def,
               bool secret = false);
  const std::string& Value();
  bool SetValue(std::string_view value);
  const std::string& Default() const { return default_; }
  std::string DisplayValue() override;
  std::string DisplayDefault() const override;

 private:
  std::string default_;
  std::string value_;
};

// Bound to a section and key; created empty and never filled or written by these programs.
class TStringListParam : public TParam {
 public:
  TStringListParam(TProfile* file, std::string section, std::string key);
  std::vector<std::string>& Value() { return list_; }
  std::string DisplayValue() override;
  std::string DisplayDefault() const override;

 private:
  std::vector<std::string> list_;
};

// Bound to a section and key with a date default; never read by these programs. When read, a
// stored "yyyymmdd" or "yyyy-mm-dd" gives that date, anything else the default.
class TDateParam : public TParam {
 public:
  TDateParam(TProfile* file, std::string section, std::string key, platform::DateTime def);
  platform::DateTime Value();
  platform::DateTime Default() const { return default_; }
  std::string DisplayValue() override;
  std::string DisplayDefault() const override;

 private:
  platform::DateTime default_;
  platform::DateTime value_ = 0;
};

// A text stored enciphered (see settings_cipher.h); default empty. A value that cannot be
// deciphered (no key, another installation's key, damaged or foreign text) reads as empty.
// SetValue never writes the plain text: when it cannot encipher it writes nothing and fails.
class TEncryptedStringParam : public TParam {
 public:
  TEncryptedStringParam(TProfile* file, std::string section, std::string key,
                        TSettingsCipher* cipher);
  const std::string& Value();
  bool SetValue(std::string_view value);
  std::string DisplayValue() override;
  std::string DisplayDefault() const override;

 private:
  std::string Context() const;
  TSettingsCipher* cipher_;
  std::string value_;
};

}  // namespace kv::station
