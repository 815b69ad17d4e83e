// The xBase expression evaluator: tag keys, FOR filters and queries over the fields of a table.
//
// Language (dBase/FoxPro/CodeBase dialect, names and keywords case-insensitive):
//   - field names of the table; ALIAS->FIELD is rejected
//   - literals: "text", 'text', [text]; numbers 12, 12.5, .5 (no exponent; a point after
//     digits belongs to the number only when a digit follows, so 1.AND. is 1 .AND.); .T. .F. .Y.
//     .N.; dates 0dYYYYMMDD (0d00000000 = blank), {^yyyy-mm-dd}, {mm/dd/yyyy} and {} (blank)
//   - operators, from the loosest to the tightest binding:
//       .OR.
//       .AND.
//       .NOT.  !
//       =  ==  <>  #  !=  <  <=  >  >=  $        (comparisons)
//       +  -                                     (also string concatenation, date arithmetic)
//       *  /  %
//       ^  **                                    (left to right, as in xBase)
//       unary -  unary +                         (so -2^2 is 4, as in xBase)
//   - functions (a name may be shortened to 4 or more letters when that is unambiguous, as dBase
//     allows: SUBS, UPPE, DELE ...): UPPER LOWER TRIM RTRIM LTRIM ALLTRIM LEFT RIGHT SUBSTR
//     STR VAL DTOS DTOC CTOD IIF DELETED RECNO PADL PADR PADC SPACE REPLICATE DATE CHR ASC LEN
//     AT ABS INT ROUND EMPTY YEAR MONTH DAY
//
// String comparison rules (SET EXACT OFF, the dBase/FoxPro/CodeBase default; bytes compare
// unsigned, no collation, no case folding):
//   a = b    true when a is at least as long as b and starts with b: "ABC" = "AB" and
//            "AB" = "" are true, "AB" = "ABC" and "AB" = "AB " are false.
//   a <> b   (also # and !=) the negation of a = b.
//   a == b   exact: same length and same bytes, trailing blanks count ("AB" == "AB " is false).
//            This is Visual FoxPro's documented meaning of ==; dBase Plus instead compares as
//            under SET EXACT ON (trailing blanks ignored). The fixtures come from a FoxPro-
//            compatible engine, so FoxPro's meaning is used.
//   a < b, <=, >, >=   ordered consistently with =: when a is at least as long as b, only the
//            first len(b) bytes of a are compared (so "ABC" >= "AB" and not "ABC" > "AB");
//            otherwise plain byte order, a shorter a that is a prefix of b being smaller.
//   a $ b    true when a occurs in b; an empty a gives .F. (as AT("", b) gives 0).
// Other types: numbers compare as doubles (exactly); dates by Julian day (the blank date,
// 0, before every other date, as in an index); logical .F. < .T.; == is = for them.
//
// Arithmetic: + - * / % ^ on numbers (IEEE doubles: x/0 gives an infinity, never an error;
// x % y takes the sign of y as FoxPro's MOD); date + n, n + date, date - n give dates (n
// truncated to whole days; a blank date stays blank; results outside 0001..9999 give the blank
// date); date - date gives the number of days. String + concatenates; string - concatenates
// moving the trailing blanks of the left side to the end of the result.
//
// Functions:
//   STR(n[,len[,dec]])  default length 10, 0 decimals (at most 18); rounded half away from
//                       zero; right-aligned; when the decimals do not fit they are reduced, and
//                       when the whole part does not fit (or n is not finite) the result is len
//                       asterisks; len outside 1..255 is an error
//   DTOC(d) "mm/dd/yy" (SET DATE AMERICAN, CENTURY OFF), blank date "  /  /  ";
//   CTOD(s) reads mm/dd/yy or mm/dd/yyyy (any non-digit separators); two-digit years 00..49
//           are 20yy and 50..99 are 19yy; blank or invalid text gives the blank date
//   DTOS(d) "yyyymmdd", blank date eight blanks;  DATE() today (local time)
//   TRIM/RTRIM/LTRIM/ALLTRIM remove blanks (spaces only); SUBSTR with a start below 1 starts
//   at 1, counts below 0 count as 0 (LEFT RIGHT SUBSTR PADx SPACE REPLICATE); PADL/PADR/PADC
//   truncate on the right when the text is longer; the pad character is the first of the
//   third argument (blank when it is empty); VAL reads the leading number after blanks
//   ("12abc" gives 12, "abc" 0); AT(a, b) is 1-based, 0 when not found or a is empty; EMPTY:
//   blank (spaces, tabs, CR, LF) text, 0, blank date, .F.; CHR of a value outside 0..255 is a
//   run-time error. Character results are limited to 65535 bytes (a longer one is an error).
//
// Types are checked when the text is compiled: every sub-expression has a type known from the
// field list, so a type mismatch is a compile error (naming the position). Constant
// sub-expressions are computed once at compile time.
//
// Key length (length()) of a Character result is computed statically, as dBase/FoxPro size a
// tag's key: a field its width, a literal its length, concatenations the sum, UPPER LOWER TRIM
// RTRIM LTRIM ALLTRIM the width of their argument (keys are padded to the length), SUBSTR LEFT
// RIGHT PADL PADR PADC SPACE REPLICATE STR with constant counts the width they give, DTOS and
// DTOC 8, CHR 1, IIF the wider branch. When a width depends on field values it is the length
// of the result over a blank record. Numeric and Date results are 8, Logical 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace kv::xbase {

namespace expr_detail {
struct Program;
}

class Expression {
 public:
  // An empty expression: type() is Logical, evaluating it throws. Assign a compiled one.
  Expression() = default;

  // Parses `text` against a table's fields. Throws XbaseError with a clear message (naming the
  // position and token, unknown field or function, wrong argument count, type mismatch) for bad
  // text. The text may be at most 65536 characters, nested at most 64 levels deep.
  static Expression compile(std::string_view text, const std::vector<FieldInfo>& fields);

  bool empty() const { return !program_; }
  Type type() const;   // type of the result, known after compile
  int length() const;  // Character: the fixed key width (see above); Numeric/Date 8; Logical 1
  const std::string& text() const;

  // Evaluates over the current record. The record must come from a table with the fields the
  // expression was compiled against. Throws XbaseError on a run-time error.
  Value evaluate(const RecordView& record) const;
  // For FOR filters and queries; throws XbaseError if the expression is not Logical.
  bool evaluateLogical(const RecordView& record) const;

  // Fast paths that avoid building a Value; each throws XbaseError when the type differs.
  // evaluateText replaces `out` with the Character result; with padToLength the result is
  // padded with blanks or cut to length(), as a tag key stores it.
  void evaluateText(const RecordView& record, std::string& out, bool padToLength = false) const;
  double evaluateNumber(const RecordView& record) const;
  int32_t evaluateDate(const RecordView& record) const;  // Julian day, 0 blank

  // True when the result depends on DELETED() (the record's deletion mark).
  bool usesDeleted() const;

 private:
  std::shared_ptr<const expr_detail::Program> program_;
};

// Parses one xBase literal as used in seek tables and tests: "text", 'text' or [text], numbers
// (-617.25, +3, .5), .T./.F. (also .Y./.N.), 0dYYYYMMDD (0d00000000 = blank date). Blanks
// around the literal are ignored. Throws XbaseError otherwise.
Value parseLiteral(std::string_view text);

}  // namespace kv::xbase
