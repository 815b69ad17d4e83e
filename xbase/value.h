// Values, field descriptions and dates shared by every part of the table engine.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv::xbase {

// Raised inside the engine for damaged files, bad expressions and misuse. The public engine
// interface (engine.h) catches it and turns it into an error result; it never reaches callers
// of that interface.
class XbaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Result type of an expression or a tag key.
enum class Type : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

// A typed value as expressions produce it.
struct Value {
  Type type = Type::Character;
  std::string text;     // Character: raw bytes (Windows-1252), blanks kept
  double number = 0.0;  // Numeric
  int32_t julian = 0;   // Date: Julian day number, 0 for a blank date
  bool logical = false;  // Logical

  static Value chars(std::string s);
  static Value num(double d);
  static Value date(int32_t julianDay);
  static Value boolean(bool b);
};

// One field of a table, as its 32-byte descriptor gives it.
struct FieldInfo {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C, N, F, L, D (M, I, B and others are carried but read as text)
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint32_t offset = 0;  // offset of the field in the record, counting the deletion byte
};

// Finds a field by name without regard to case; -1 when the table has no such field.
int findField(const std::vector<FieldInfo>& fields, std::string_view name);

// What the expression evaluator reads: the current record of a table.
class RecordView {
 public:
  virtual ~RecordView() = default;
  virtual const std::vector<FieldInfo>& fields() const = 0;
  // The raw bytes of field `index` in the current record (exactly `length` bytes).
  virtual std::string_view rawField(size_t index) const = 0;
  virtual bool isDeleted() const = 0;
  virtual uint32_t recordNumber() const = 0;
};

// Decodes the raw bytes of a field: C as is; N and F as the number they show (blank is 0);
// L true for T, t, Y, y; D as a Julian day (blank or invalid is 0).
Value decodeField(const FieldInfo& field, std::string_view raw);

// Julian day numbers, as the index stores dates. 0 stands for the blank date.
int32_t julianFromYmd(int year, int month, int day);
void ymdFromJulian(int32_t julian, int& year, int& month, int& day);
// "yyyymmdd" to a Julian day; blank, short or invalid text gives 0.
int32_t julianFromDtos(std::string_view text);
// A Julian day to "yyyymmdd"; 0 gives eight blanks.
std::string dtosFromJulian(int32_t julian);

// Upper and lower case of ASCII letters only, so keys never depend on the machine's locale.
std::string asciiUpper(std::string_view s);
std::string asciiLower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace kv::xbase
