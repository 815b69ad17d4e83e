// The building blocks of the upload file's records: the fixed-width field encodings, a record
// being built field by field, and reads of table fields by name with the field handles looked up
// once per open table.
//
// Encodings (the same bytes as TMsg's writers, station/msg_file.h):
//   Literal(text)       the characters given, unpadded (tags, codes and constants only)
//   Text(n, value)      cut to n characters, padded on the right with blanks to exactly n
//   Blank(n)            n blanks (Text(n) of an empty value)
//   Number(n, value)    truncated toward zero, padded on the left with "0" to n; a value too
//                       wide keeps its leftmost n characters
//   Signed(i, d, value) "+" or "-", then i + d digits (the value with d decimals, no separator);
//                       a value too wide keeps its leftmost characters
// Every encoding but Literal gives exactly its width whatever the value, so a record built only
// from them and constant literals always has the length of its layout.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace kv::upload {

// One record appended to an output buffer. The record writers read like the layout tables:
//
//   TRecord r(out);
//   r.Literal("*FA")         // 1 tag
//       .Number(3, type)     // 2 reference type
//       .Text(2, qualifier)  // 3 qualifier
//       .Text(35, ref);      // 4 reference
class TRecord {
 public:
  explicit TRecord(std::string& out) : out_(&out), start_(out.size()) {}

  TRecord& Literal(std::string_view text);
  TRecord& Text(int width, std::string_view value);
  TRecord& Blank(int width);
  TRecord& Number(int width, double value);
  TRecord& Signed(int integerDigits, int decimals, double value);

  // Characters written so far by this record.
  size_t Length() const { return out_->size() - start_; }

 private:
  std::string* out_;
  size_t start_;
};

// Text helpers.
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);
std::string Upper(std::string_view text);
// Every character but the digits removed.
std::string DigitsOnly(std::string_view text);
// Every blank removed.
std::string WithoutBlanks(std::string_view text);
// The text padded on the left with `pad` to `width` characters (longer text unchanged).
std::string PadLeft(std::string_view text, size_t width, char pad);
// A service-level code as two characters: trimmed, "00" in front, the last two kept ("1" ->
// "01", "" -> "00").
std::string TwoDigitLevel(std::string_view serviceLevel);

// Reads the fields of one open table by name. Each field handle is looked up once per name (a
// name the table lacks is remembered as absent, without an engine error), so reading a field of
// every record of a large table costs no name search. A field the table lacks reads as the
// default given: tables written by older station software lack the optional fields.
class TRow {
 public:
  TRow() = default;
  explicit TRow(int table) : t_(table) {}

  int Table() const { return t_; }
  bool IsOpen() const { return t_ != 0; }
  bool Has(std::string_view name) { return Field(name) != 0; }

  // Text with its trailing blanks cut.
  std::string Str(std::string_view name, std::string_view def = {});
  // Text exactly as stored (a date field gives "yyyymmdd", blanks for an empty date).
  std::string Raw(std::string_view name);
  // Text with accented letters replaced by their plain letters, trailing blanks cut.
  std::string Eng(std::string_view name);
  double Num(std::string_view name, double def = 0.0);
  // A whole number: the field's value rounded to the nearest integer.
  long Int(std::string_view name, long def = 0);
  bool Flag(std::string_view name, bool def = false);

 private:
  int Field(std::string_view name);

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  int t_ = 0;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> fields_;
};

}  // namespace kv::upload
