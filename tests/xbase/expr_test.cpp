// The expression evaluator over a hand-made record: operators, functions, dBase string
// comparison, precedence, key lengths, literals and errors.
#include "xbase/expr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kv::xbase {
namespace {

using ::testing::HasSubstr;

// A record held in memory: the deletion byte followed by the fields at their offsets.
class MemRecord : public RecordView {
 public:
  MemRecord(std::vector<FieldInfo> fields, std::string bytes, uint32_t recno = 7)
      : fields_(std::move(fields)), bytes_(std::move(bytes)), recno_(recno) {}
  const std::vector<FieldInfo>& fields() const override { return fields_; }
  std::string_view rawField(size_t index) const override {
    const FieldInfo& f = fields_.at(index);
    return std::string_view(bytes_).substr(f.offset, f.length);
  }
  bool isDeleted() const override { return !bytes_.empty() && bytes_[0] == '*'; }
  uint32_t recordNumber() const override { return recno_; }
  void setDeleted(bool d) { bytes_[0] = d ? '*' : ' '; }

 private:
  std::vector<FieldInfo> fields_;
  std::string bytes_;
  uint32_t recno_;
};

// Builds fields with offsets and a record from (name, type, length, decimals, raw text).
struct F {
  const char* name;
  char type;
  int length;
  int decimals;
  const char* raw;
};

MemRecord makeRecord(std::initializer_list<F> decl) {
  std::vector<FieldInfo> fields;
  std::string bytes = " ";
  for (const F& f : decl) {
    FieldInfo fi;
    fi.name = f.name;
    fi.type = f.type;
    fi.length = static_cast<uint8_t>(f.length);
    fi.decimals = static_cast<uint8_t>(f.decimals);
    fi.offset = static_cast<uint32_t>(bytes.size());
    std::string raw = f.raw;
    raw.resize(static_cast<size_t>(f.length), ' ');
    bytes += raw;
    fields.push_back(fi);
  }
  return MemRecord(std::move(fields), std::move(bytes));
}

class ExprTest : public ::testing::Test {
 protected:
  MemRecord rec = makeRecord({
      {"NAME", 'C', 10, 0, "Smith"},
      {"CITY", 'C', 8, 0, "Laval"},
      {"AGE", 'N', 3, 0, " 42"},
      {"SALARY", 'N', 10, 2, "  12345.67"},
      {"BORN", 'D', 8, 0, "19800215"},
      {"ACTIVE", 'L', 1, 0, "T"},
      {"NOTE", 'C', 5, 0, ""},
      {"CODE", 'C', 3, 0, "ab"},
      {"EMPTYD", 'D', 8, 0, ""},
      {"FLAG", 'L', 1, 0, "?"},
  });

  Expression compile(const std::string& text) { return Expression::compile(text, rec.fields()); }
  Value eval(const std::string& text) { return compile(text).evaluate(rec); }
  std::string str(const std::string& text) {
    Value v = eval(text);
    EXPECT_EQ(v.type, Type::Character) << text;
    return v.text;
  }
  double num(const std::string& text) {
    Value v = eval(text);
    EXPECT_EQ(v.type, Type::Numeric) << text;
    return v.number;
  }
  bool logical(const std::string& text) { return compile(text).evaluateLogical(rec); }
  std::string dateText(const std::string& text) {
    Value v = eval(text);
    EXPECT_EQ(v.type, Type::Date) << text;
    return dtosFromJulian(v.julian);
  }
  std::string error(const std::string& text) {
    try {
      Expression e = compile(text);
      (void)e.evaluate(rec);
    } catch (const XbaseError& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error for: " << text;
    return {};
  }
};

TEST_F(ExprTest, FieldsAndLiterals) {
  EXPECT_EQ(str("NAME"), "Smith     ");
  EXPECT_EQ(str("name"), "Smith     ");
  EXPECT_EQ(str("Code"), "ab ");
  EXPECT_DOUBLE_EQ(num("AGE"), 42);
  EXPECT_DOUBLE_EQ(num("SALARY"), 12345.67);
  EXPECT_EQ(dateText("BORN"), "19800215");
  EXPECT_EQ(dateText("EMPTYD"), "        ");
  EXPECT_TRUE(logical("ACTIVE"));
  EXPECT_FALSE(logical("FLAG"));  // '?' is false
  EXPECT_EQ(str("\"double\""), "double");
  EXPECT_EQ(str("'single'"), "single");
  EXPECT_EQ(str("[brackets]"), "brackets");
  EXPECT_EQ(str("\"it's\""), "it's");
  EXPECT_EQ(str("''"), "");
  EXPECT_DOUBLE_EQ(num("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(num(".5"), 0.5);
  EXPECT_TRUE(logical(".T."));
  EXPECT_TRUE(logical(".t."));
  EXPECT_TRUE(logical(".Y."));
  EXPECT_FALSE(logical(".F."));
  EXPECT_FALSE(logical(".n."));
  EXPECT_EQ(dateText("0d20240229"), "20240229");
  EXPECT_EQ(dateText("0d00000000"), "        ");
  EXPECT_EQ(dateText("{^2024-01-02}"), "20240102");
  EXPECT_EQ(dateText("{01/02/2024}"), "20240102");
  EXPECT_EQ(dateText("{}"), "        ");
}

TEST_F(ExprTest, StringFunctions) {
  struct Case {
    const char* expr;
    const char* want;
  } cases[] = {
      {"NAME + CITY", "Smith     Laval   "},
      {"NAME - CITY", "SmithLaval        "},
      {"'A ' - 'D '", "AD  "},
      {"UPPER(NAME)", "SMITH     "},
      {"LOWER(CITY)", "laval   "},
      {"UPPER('\xe9t\xe9')", "\xe9T\xe9"},  // ASCII letters only
      {"TRIM(NAME)", "Smith"},
      {"RTRIM(NAME)", "Smith"},
      {"LTRIM('  ab ')", "ab "},
      {"ALLTRIM('  ab  ')", "ab"},
      {"TRIM(NAME) + ',' + CITY", "Smith,Laval   "},
      {"LEFT(NAME, 3)", "Smi"},
      {"LEFT(NAME, 0)", ""},
      {"LEFT(NAME, 30)", "Smith     "},
      {"RIGHT(TRIM(NAME), 2)", "th"},
      {"RIGHT(CODE, 5)", "ab "},
      {"SUBSTR(NAME, 2, 3)", "mit"},
      {"SUBSTR(NAME, 8)", "   "},
      {"SUBSTR('abc', 5)", ""},
      {"SUBSTR('abc', 0, 2)", "ab"},
      {"SUBSTR('abc', 2, 0)", ""},
      {"SUBS(NAME, 1, 2)", "Sm"},
      {"SUBST(NAME, 1, 2)", "Sm"},
      {"STR(AGE)", "        42"},
      {"STR(AGE, 3)", " 42"},
      {"STR(AGE, 2)", "42"},
      {"STR(AGE, 1)", "*"},
      {"STR(SALARY, 10, 2)", "  12345.67"},
      {"STR(SALARY, 8, 1)", " 12345.7"},
      {"STR(SALARY, 5)", "12346"},
      {"STR(SALARY, 4)", "****"},
      {"STR(SALARY, 7, 2)", "12345.7"},
      {"STR(-617.25, 8, 2)", " -617.25"},
      {"STR(2.5, 1)", "3"},
      {"STR(-2.5, 2)", "-3"},
      {"STR(1.005, 4, 2)", "1.01"},
      {"STR(3.14159, 4, 2)", "3.14"},
      {"STR(0.05, 4, 2)", "0.05"},
      {"STR(-0.4)", "         0"},
      {"STR(1/0)", "**********"},
      {"STR(10 ^ 300 * 10 ^ 300, 5)", "*****"},
      {"STR(AGE + 0.5, 4, 1)", "42.5"},
      {"STR(10 ^ 20, 25)", "    100000000000000000000"},
      {"STR(123456789012.3456, 20, 4)", "   123456789012.3456"},
      {"STR(5, 25, 30)", "     5.000000000000000000"},  // at most 18 decimals
      {"STR(-5, 1)", "*"},
      {"STR(0.125, 4, 2)", "0.13"},
      {"STR(2.675, 4, 2)", "2.68"},
      {"STR(-1.005, 5, 2)", "-1.01"},
      {"STR(0.49999, 1)", "0"},
      {"DTOS(BORN)", "19800215"},
      {"DTOS(EMPTYD)", "        "},
      {"DTOC(BORN)", "02/15/80"},
      {"DTOC(EMPTYD)", "  /  /  "},
      {"IIF(ACTIVE, 'yes', 'no')", "yes"},
      {"IIF(FLAG, 'yes', 'no')", "no"},
      {"IIF(ACTIVE, NAME, CITY)", "Smith     "},
      {"PADL('ab', 5)", "   ab"},
      {"PADR('ab', 5, '*')", "ab***"},
      {"PADC('ab', 6, '-')", "--ab--"},
      {"PADL('abcdef', 3)", "abc"},
      {"PADR(TRIM(NAME), AGE / 6, '.')", "Smith.."},
      {"SPACE(3)", "   "},
      {"SPACE(-1)", ""},
      {"REPLICATE('ab', 3)", "ababab"},
      {"REPLICATE(CODE, 2)", "ab ab "},
      {"CHR(65)", "A"},
      {"CHR(AGE)", "*"},
      {"UPPE(name) + lowe(CITY)", "SMITH     laval   "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(str(c.expr), c.want) << c.expr;
  }
}

TEST_F(ExprTest, NumericAndDateFunctions) {
  struct Case {
    const char* expr;
    double want;
  } cases[] = {
      {"VAL('  12.5abc')", 12.5},
      {"VAL('abc')", 0},
      {"VAL('-3')", -3},
      {"VAL('1e3')", 1000},
      {"VAL(STR(SALARY, 10, 2))", 12345.67},
      {"ASC('A')", 65},
      {"ASC('')", 0},
      {"ASC('\xe9')", 233},
      {"LEN(NAME)", 10},
      {"LEN(TRIM(NAME))", 5},
      {"LEN('')", 0},
      {"AT('ith', NAME)", 3},
      {"AT('x', NAME)", 0},
      {"AT('', NAME)", 0},
      {"ABS(-3)", 3},
      {"INT(-3.7)", -3},
      {"INT(3.7)", 3},
      {"ROUND(2.345, 2)", 2.35},
      {"ROUND(1234.5, -2)", 1200},
      {"ROUND(-2.5, 0)", -3},
      {"ROUND(-1.005, 2)", -1.01},
      {"ROUND(1234567890123.45, 1)", 1234567890123.5},
      {"ROUND(10 ^ 20 + 0.5, 0)", 1e20},
      {"ROUND(SALARY, 1)", 12345.7},
      {"YEAR(BORN)", 1980},
      {"MONTH(BORN)", 2},
      {"DAY(BORN)", 15},
      {"YEAR(EMPTYD)", 0},
      {"RECNO()", 7},
      {"BORN - CTOD('01/01/80')", 45},
      {"DATE() - DATE()", 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(num(c.expr), c.want) << c.expr;
  }
  struct DateCase {
    const char* expr;
    const char* want;
  } dates[] = {
      {"BORN + 15", "19800301"},
      {"10 + BORN", "19800225"},
      {"BORN - 46", "19791231"},
      {"BORN + 0.9", "19800215"},
      {"EMPTYD + 5", "        "},
      {"BORN + 10 ^ 9", "        "},
      {"BORN - 10 ^ 12", "        "},
      {"CTOD('12/31/99')", "19991231"},
      {"CTOD('01/02/03')", "20030102"},
      {"CTOD('2/3/2024')", "20240203"},
      {"CTOD(' 02-29-2024')", "20240229"},
      {"CTOD('02/30/24')", "        "},
      {"CTOD('')", "        "},
      {"CTOD('garbage')", "        "},
      {"CTOD(DTOC(BORN))", "19800215"},
      {"IIF(ACTIVE, BORN, EMPTYD)", "19800215"},
  };
  for (const auto& c : dates) {
    EXPECT_EQ(dateText(c.expr), c.want) << c.expr;
  }
  EXPECT_EQ(compile("DATE()").type(), Type::Date);
  EXPECT_TRUE(logical("DATE() > BORN"));
  EXPECT_TRUE(logical("YEAR(DATE()) >= 2024"));
}

TEST_F(ExprTest, Arithmetic) {
  struct Case {
    const char* expr;
    double want;
  } cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"2 ^ 3 ^ 2", 64},
      {"2 ** 3", 8},
      {"-2 ^ 2", 4},
      {"2 ^ -1", 0.5},
      {"7 % 3", 1},
      {"-7 % 3", 2},
      {"7 % -3", -2},
      {"10 / 4", 2.5},
      {"AGE * 2", 84},
      {"SALARY / 100", 123.4567},
      {"-AGE", -42},
      {"- -AGE", 42},
      {"+AGE", 42},
      {"1 - 2 - 3", -4},
      {"24 / 2 / 3", 4},
      {"2 * 3 ^ 2", 18},
      {"1 + 2 * 3 ^ 2 % 5", 4},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(num(c.expr), c.want) << c.expr;
  }
  EXPECT_TRUE(std::isinf(num("1 / 0")));
  EXPECT_TRUE(std::isnan(num("0 / (AGE - 42)")));
}

TEST_F(ExprTest, StringComparisonRules) {
  struct Case {
    const char* expr;
    bool want;
  } cases[] = {
      {"'ABC' = 'AB'", true},
      {"'AB' = 'ABC'", false},
      {"'AB' = ''", true},
      {"'' = 'AB'", false},
      {"'' = ''", true},
      {"'AB' = 'AB '", false},
      {"'AB ' = 'AB'", true},
      {"'ABC' = 'ABC'", true},
      {"'ABC' == 'ABC'", true},
      {"'ABC' == 'AB'", false},
      {"'AB' == 'AB '", false},
      {"'' == ''", true},
      {"'ABC' <> 'AB'", false},
      {"'AB' <> 'ABC'", true},
      {"'ABC' # 'ABD'", true},
      {"'ABC' != 'ABD'", true},
      {"'ABC' < 'ABD'", true},
      {"'AB' < 'ABC'", true},
      {"'ABC' > 'AB'", false},
      {"'ABC' >= 'AB'", true},
      {"'ABC' <= 'AB'", true},
      {"'B' > 'ABC'", true},
      {"'a' > 'B'", true},
      {"'\xe9' > 'z'", true},
      {"'ab' $ 'cabd'", true},
      {"'x' $ 'abc'", false},
      {"'' $ 'abc'", false},
      {"'abc' $ 'ab'", false},
      {"NAME = 'Smi'", true},
      {"NAME == 'Smith'", false},
      {"TRIM(NAME) == 'Smith'", true},
      {"NAME = 'Smith     '", true},
      {"'Smith' = NAME", false},
      {"CODE = 'ab'", true},
      {"CITY $ 'xLaval   x'", true},
      {"'ab' $ CODE", true},
      {"UPPER(NAME) = 'SMITH'", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logical(c.expr), c.want) << c.expr;
  }
}

TEST_F(ExprTest, OtherComparisons) {
  struct Case {
    const char* expr;
    bool want;
  } cases[] = {
      {"1 = 1", true},
      {"1 <> 2", true},
      {"AGE >= 42", true},
      {"AGE < 42", false},
      {"AGE > 41.99", true},
      {"AGE == 42", true},
      {"SALARY = 12345.67", true},
      {"BORN > CTOD('01/01/80')", true},
      {"BORN = 0d19800215", true},
      {"EMPTYD < BORN", true},
      {"EMPTYD = {}", true},
      {"ACTIVE = .T.", true},
      {"ACTIVE <> .T.", false},
      {"FLAG <> .T.", true},
      {".F. < .T.", true},
      {".Y. = .T.", true},
      {"(AGE = 42) = .T.", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logical(c.expr), c.want) << c.expr;
  }
}

TEST_F(ExprTest, LogicalOperatorsAndPrecedence) {
  struct Case {
    const char* expr;
    bool want;
  } cases[] = {
      {".T. .AND. .F.", false},
      {".T. .OR. .F.", true},
      {".NOT. .F.", true},
      {"!.F.", true},
      {"! ACTIVE", false},
      {"!ACTIVE", false},
      {".T. .OR. .F. .AND. .F.", true},  // .AND. binds tighter than .OR.
      {"(.T. .OR. .F.) .AND. .F.", false},
      {".NOT. .T. .AND. .F.", false},  // (.NOT. .T.) .AND. .F.
      {".NOT. .F. .OR. .T.", true},
      {".NOT. .T. .OR. .T.", true},  // (.NOT. .T.) .OR. .T.
      {".NOT. AGE = 42", false},     // comparison binds tighter than .NOT.
      {"! AGE = 42 .OR. ACTIVE", true},
      {"AGE = 40 + 2", true},  // arithmetic binds tighter than comparison
      {"AGE - 2 * 1 = 40", true},
      {"1 < 2 .AND. 2 < 3", true},
      {"NAME + CITY = 'Smith     La'", true},
      {"AGE=42.AND.ACTIVE", true},  // a point after digits belongs to .AND.
      {"AGE = 42 .and. active .or. .f.", true},
      {".NOT. .NOT. .T.", true},
      {"!!.T.", true},
      {"ACTIVE .AND. ACTIVE .AND. ACTIVE .AND. .NOT. FLAG", true},
      {"FLAG .OR. FLAG .OR. AGE > 40", true},
      {".F. .AND. CHR(AGE + 300) = 'x'", false},  // short-circuit: CHR never runs
      {".T. .OR. CHR(AGE + 300) = 'x'", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logical(c.expr), c.want) << c.expr;
  }
}

TEST_F(ExprTest, DeletedAndRecno) {
  Expression e = compile("! Deleted()");
  EXPECT_TRUE(e.usesDeleted());
  EXPECT_FALSE(compile("AGE > 1").usesDeleted());
  EXPECT_TRUE(e.evaluateLogical(rec));
  rec.setDeleted(true);
  EXPECT_FALSE(e.evaluateLogical(rec));
  EXPECT_TRUE(compile("DELE()").evaluateLogical(rec));
  EXPECT_TRUE(compile("DELETED() .AND. RECNO() = 7").evaluateLogical(rec));
}

TEST_F(ExprTest, EmptyFunction) {
  EXPECT_TRUE(logical("EMPTY(NOTE)"));
  EXPECT_FALSE(logical("EMPTY(NAME)"));
  EXPECT_TRUE(logical("EMPTY('')"));
  EXPECT_TRUE(logical("EMPTY(CHR(9) + ' ')"));
  EXPECT_TRUE(logical("EMPTY(0)"));
  EXPECT_FALSE(logical("EMPTY(AGE)"));
  EXPECT_TRUE(logical("EMPTY(EMPTYD)"));
  EXPECT_FALSE(logical("EMPTY(BORN)"));
  EXPECT_TRUE(logical("EMPTY(.F.)"));
  EXPECT_FALSE(logical("EMPT(ACTIVE)"));
}

TEST_F(ExprTest, TypesAndKeyLengths) {
  struct Case {
    const char* expr;
    Type type;
    int length;
  } cases[] = {
      {"NAME", Type::Character, 10},
      {"NAME + CITY", Type::Character, 18},
      {"NAME - CITY", Type::Character, 18},
      {"UPPER(NAME)", Type::Character, 10},
      {"TRIM(NAME)", Type::Character, 10},
      {"ALLTRIM(NAME) + CITY", Type::Character, 18},
      {"LTRIM(CITY)", Type::Character, 8},
      {"SUBSTR(NAME, 2, 3)", Type::Character, 3},
      {"SUBSTR(NAME, 4)", Type::Character, 7},
      {"SUBSTR(NAME, 9, 5)", Type::Character, 2},
      {"LEFT(NAME, 20)", Type::Character, 10},
      {"LEFT(NAME, 4)", Type::Character, 4},
      {"RIGHT(NAME, 4)", Type::Character, 4},
      {"STR(AGE)", Type::Character, 10},
      {"STR(AGE, 3)", Type::Character, 3},
      {"STR(SALARY, 12, 2)", Type::Character, 12},
      {"DTOS(BORN) + STR(AGE, 3)", Type::Character, 11},
      {"DTOC(BORN)", Type::Character, 8},
      {"IIF(ACTIVE, NAME, CITY)", Type::Character, 10},
      {"IIF(ACTIVE, 'T', 'F')", Type::Character, 1},
      {"PADL(NAME, 15)", Type::Character, 15},
      {"PADR(CODE, 2)", Type::Character, 2},
      {"SPACE(4)", Type::Character, 4},
      {"REPLICATE(CODE, 3)", Type::Character, 9},
      {"CHR(AGE)", Type::Character, 1},
      {"'abc'", Type::Character, 3},
      {"TRIM('ab  ')", Type::Character, 4},          // constant, still its argument's width
      {"SUBSTR(NAME, AGE, 3)", Type::Character, 3},  // from a blank record
      {"LEFT(NAME, AGE)", Type::Character, 0},       // from a blank record
      {"AGE", Type::Numeric, 8},
      {"AGE + SALARY", Type::Numeric, 8},
      {"BORN", Type::Date, 8},
      {"BORN + 1", Type::Date, 8},
      {"BORN - BORN", Type::Numeric, 8},
      {"ACTIVE", Type::Logical, 1},
      {"AGE > 3", Type::Logical, 1},
      {"DELETED()", Type::Logical, 1},
  };
  for (const auto& c : cases) {
    Expression e = compile(c.expr);
    EXPECT_EQ(e.type(), c.type) << c.expr;
    EXPECT_EQ(e.length(), c.length) << c.expr;
    EXPECT_EQ(e.text(), c.expr);
  }
  // A width that cannot be found even over a blank record.
  Expression bad = compile("STR(AGE, AGE)");
  EXPECT_EQ(bad.type(), Type::Character);
  EXPECT_THROW((void)bad.length(), XbaseError);
  EXPECT_EQ(bad.evaluate(rec).text, std::string(40, ' ') + "42");  // length 42 is fine, 0 not
}

TEST_F(ExprTest, EvaluateTextPadsToKeyLength) {
  Expression e = compile("TRIM(NAME) + '/' + TRIM(CITY)");
  EXPECT_EQ(e.length(), 19);
  std::string out = "junk";
  e.evaluateText(rec, out);
  EXPECT_EQ(out, "Smith/Laval");
  e.evaluateText(rec, out, true);
  EXPECT_EQ(out, "Smith/Laval        ");
  EXPECT_DOUBLE_EQ(compile("AGE * 2").evaluateNumber(rec), 84);
  EXPECT_EQ(compile("BORN + 1").evaluateDate(rec), julianFromYmd(1980, 2, 16));
  EXPECT_THROW(compile("AGE").evaluateText(rec, out), XbaseError);
  EXPECT_THROW((void)compile("NAME").evaluateNumber(rec), XbaseError);
  EXPECT_THROW((void)compile("NAME").evaluateDate(rec), XbaseError);
  EXPECT_THROW((void)compile("NAME").evaluateLogical(rec), XbaseError);
  EXPECT_THROW((void)compile("AGE + 1").evaluateLogical(rec), XbaseError);
}

TEST_F(ExprTest, CopiesShareTheCompiledTree) {
  Expression a = compile("UPPER(NAME) + CITY");
  Expression b = a;
  Expression c = std::move(a);
  EXPECT_EQ(b.evaluate(rec).text, "SMITH     Laval   ");
  EXPECT_EQ(c.evaluate(rec).text, "SMITH     Laval   ");
  EXPECT_EQ(b.text(), "UPPER(NAME) + CITY");
  Expression empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_THROW((void)empty.evaluate(rec), XbaseError);
  EXPECT_THROW((void)empty.evaluateLogical(rec), XbaseError);
}

TEST_F(ExprTest, RecordFromAnotherTableIsRejected) {
  Expression e = compile("CODE");
  MemRecord small = makeRecord({{"NAME", 'C', 10, 0, "x"}});
  EXPECT_THROW((void)e.evaluate(small), XbaseError);
}

TEST_F(ExprTest, SyntaxErrors) {
  struct Case {
    const char* expr;
    const char* message;
  } cases[] = {
      {"", "empty expression"},
      {"   ", "empty expression"},
      {"NAME +", "unexpected end of expression (an operand is missing) at position 7"},
      {"NAME CITY", "unexpected 'CITY' (an operator is missing?) at position 6"},
      {"(NAME", "expected ')' to close the '(' at position 1, found end of expression"},
      {"NAME)", "unbalanced ')' at position 5"},
      {"()", "empty parentheses at position 2"},
      {"'abc", "unterminated string (no closing ') at position 1"},
      {"NAME = \"abc", "unterminated string (no closing \") at position 8"},
      {"[abc", "unterminated string (no closing ]) at position 1"},
      {"NAME @ CITY", "unexpected character '@' at position 6"},
      {".X.", "unknown operator '.X.' at position 1"},
      {"ACTIVE .AND ACTIVE", "unexpected '.' before 'AND'"},
      {"A->NAME", "alias qualifier 'A->' is not supported"},
      {"0d2024010", "needs 8 digits at position 1"},
      {"0d20241301", "invalid date literal '0d20241301' at position 1"},
      {"{^2024-02-30}", "invalid date literal"},
      {"{^2024-02-01", "unterminated date literal"},
      {"SUBSTR(NAME, 1,", "unexpected end of expression"},
      {"SUBSTR(NAME 1)",
       "expected ')' or ',' in the arguments of SUBSTR(), found '1' at position 13"},
      {"1 2", "unexpected '2'"},
      {"NAME\x01", "unexpected character '\\x01'"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(error(c.expr), HasSubstr(c.message)) << c.expr;
  }
}

TEST_F(ExprTest, NameErrors) {
  EXPECT_THAT(error("FOO"), HasSubstr("unknown field 'FOO' at position 1"));
  EXPECT_THAT(error("NAME + NAMEX"), HasSubstr("unknown field 'NAMEX' at position 8"));
  EXPECT_THAT(error("FOO(1)"), HasSubstr("unknown function 'FOO()' at position 1"));
  EXPECT_THAT(error("UPP(NAME)"), HasSubstr("unknown function 'UPP()'"));  // 3 letters: no
  EXPECT_THAT(error("SUBSTR(NAME)"), HasSubstr("SUBSTR() takes 2 to 3 arguments, not 1"));
  EXPECT_THAT(error("UPPER(NAME, CITY)"), HasSubstr("UPPER() takes 1 argument, not 2"));
  EXPECT_THAT(error("UPPER(NAME, CITY, 1, 2)"), HasSubstr("UPPER() takes 1 argument, not 4"));
  EXPECT_THAT(error("UPPER()"), HasSubstr("UPPER() takes 1 argument, not 0"));
  EXPECT_THAT(error("DELETED(1)"), HasSubstr("DELETED() takes 0 arguments, not 1"));
  EXPECT_THAT(error("IIF(ACTIVE, 1)"), HasSubstr("IIF() takes 3 arguments, not 2"));
}

TEST_F(ExprTest, TypeErrors) {
  struct Case {
    const char* expr;
    const char* message;
  } cases[] = {
      {"NAME + AGE", "type mismatch: '+' cannot combine Character and Numeric at position 6"},
      {"AGE - NAME", "type mismatch: '-' cannot combine Numeric and Character"},
      {"NAME * 2", "type mismatch: '*' cannot combine Character and Numeric"},
      {"BORN + BORN", "'+' cannot combine Date and Date"},
      {"ACTIVE + 1", "'+' cannot combine Logical and Numeric"},
      {"NAME = AGE", "'=' cannot combine Character and Numeric"},
      {"'a' < 1", "'<' cannot combine Character and Numeric"},
      {"AGE $ 'abc'", "'$' cannot combine Numeric and Character"},
      {"AGE $ AGE", "'$' needs Character operands, not Numeric"},
      {"AGE .AND. .T.", "'.AND.' needs Logical operands, not Numeric"},
      {".T. .OR. NAME", "'.OR.' needs Logical operands, not Character"},
      {".NOT. AGE", "'.NOT.' needs Logical operands, not Numeric"},
      {"!NAME", "'!' needs Logical operands"},
      {"-NAME", "unary '-' needs a Numeric operand, not Character"},
      {"UPPER(AGE)", "UPPER() argument 1 must be Character, not Numeric"},
      {"SUBSTR(NAME, '1')", "SUBSTR() argument 2 must be Numeric, not Character"},
      {"DTOS(NAME)", "DTOS() argument 1 must be Date, not Character"},
      {"IIF(AGE, 1, 2)", "IIF() argument 1 must be Logical, not Numeric"},
      {"IIF(ACTIVE, 1, 'a')", "IIF() branches must have the same type, not Numeric and Character"},
      {"CHR(300)", "CHR(): code 300 is outside 0..255"},  // constant: found at compile time
      {"REPLICATE('ab', 40000)", "longer than 65535"},
      {"SPACE(70000)", "longer than 65535"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(error(c.expr), HasSubstr(c.message)) << c.expr;
  }
}

TEST_F(ExprTest, RunTimeErrors) {
  Expression chr = compile("CHR(AGE + 300) = 'x'");
  try {
    (void)chr.evaluateLogical(rec);
    ADD_FAILURE() << "no error";
  } catch (const XbaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("CHR(): code 342 is outside 0..255"));
  }
  EXPECT_THROW((void)compile("SPACE(SALARY * 10)").evaluate(rec), XbaseError);
  EXPECT_THROW((void)compile("REPLICATE(NAME, SALARY)").evaluate(rec), XbaseError);
  EXPECT_THROW((void)compile("STR(AGE, AGE * 10)").evaluate(rec), XbaseError);
}

TEST_F(ExprTest, NestingAndLengthLimits) {
  // Deep nesting of every kind is refused with a clear message, never a stack overflow.
  for (size_t depth : {65u, 1000u, 9000u}) {
    std::string parens = std::string(depth, '(') + "1" + std::string(depth, ')');
    EXPECT_THAT(error(parens), HasSubstr("nested too deeply")) << depth;
    EXPECT_THAT(error(std::string(depth, '-') + "AGE"), HasSubstr("nested too deeply"));
    EXPECT_THAT(error(std::string(depth, '!') + "ACTIVE"), HasSubstr("nested too deeply"));
    std::string calls;
    for (size_t i = 0; i < depth; ++i) calls += "UPPER(";
    calls += "NAME" + std::string(depth, ')');
    EXPECT_THAT(error(calls), HasSubstr("nested too deeply"));
    std::string unclosed = std::string(depth, '(');
    EXPECT_THAT(error(unclosed), HasSubstr("nested too deeply"));
  }
  // 64 levels are fine.
  EXPECT_DOUBLE_EQ(num(std::string(64, '(') + "AGE" + std::string(64, ')')), 42);
  // A long chain of the same operator.
  std::string sum = "AGE";
  for (int i = 0; i < 400; ++i) sum += "+AGE";
  EXPECT_THAT(error(sum), HasSubstr("too complex"));
  std::string shortSum = "AGE";
  for (int i = 0; i < 200; ++i) shortSum += "+AGE";
  EXPECT_DOUBLE_EQ(num(shortSum), 42 * 201);
  // Constant chains fold as they are read; concatenations and .AND. chains are flat.
  std::string ones = "1";
  for (int i = 0; i < 20000; ++i) ones += "+1";
  EXPECT_DOUBLE_EQ(num(ones), 20001);
  std::string names = "NAME";
  for (int i = 0; i < 6000; ++i) names += "+NAME";
  Expression longKey = compile(names);
  EXPECT_EQ(longKey.length(), 60010);
  EXPECT_EQ(longKey.evaluate(rec).text.size(), 60010u);
  std::string tooLong = names + "+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME";
  for (int i = 0; i < 1000; ++i) tooLong += "+NAME";
  EXPECT_THAT(error(tooLong), HasSubstr("longer than 65535"));
  std::string ands = "ACTIVE";
  for (int i = 0; i < 4000; ++i) ands += " .AND. AGE > 1";
  EXPECT_TRUE(logical(ands));
  EXPECT_THAT(error(std::string(70000, ' ') + "1"), HasSubstr("expression too long"));
}

TEST(ParseLiteral, Literals) {
  Value v = parseLiteral("\"GAGNON\"");
  EXPECT_EQ(v.type, Type::Character);
  EXPECT_EQ(v.text, "GAGNON");
  EXPECT_EQ(parseLiteral("'x y '").text, "x y ");
  EXPECT_EQ(parseLiteral("[a\"b]").text, "a\"b");
  EXPECT_EQ(parseLiteral("\"\"").text, "");
  EXPECT_EQ(parseLiteral(" \"BOUCHARD 3\" ").text, "BOUCHARD 3");
  v = parseLiteral("37");
  EXPECT_EQ(v.type, Type::Numeric);
  EXPECT_DOUBLE_EQ(v.number, 37);
  EXPECT_DOUBLE_EQ(parseLiteral("-617.25").number, -617.25);
  EXPECT_DOUBLE_EQ(parseLiteral("+3").number, 3);
  EXPECT_DOUBLE_EQ(parseLiteral(".5").number, 0.5);
  EXPECT_DOUBLE_EQ(parseLiteral("0").number, 0);
  for (const char* t : {".T.", ".t.", ".Y.", ".y."}) {
    v = parseLiteral(t);
    EXPECT_EQ(v.type, Type::Logical) << t;
    EXPECT_TRUE(v.logical) << t;
  }
  for (const char* t : {".F.", ".f.", ".N.", ".n."}) {
    v = parseLiteral(t);
    EXPECT_EQ(v.type, Type::Logical) << t;
    EXPECT_FALSE(v.logical) << t;
  }
  v = parseLiteral("0d19600101");
  EXPECT_EQ(v.type, Type::Date);
  EXPECT_EQ(v.julian, julianFromYmd(1960, 1, 1));
  v = parseLiteral("0d00000000");
  EXPECT_EQ(v.type, Type::Date);
  EXPECT_EQ(v.julian, 0);
  for (const char* bad : {"", "  ", "abc", "\"abc", "'abc\"", "'a'b'", "0d20241301", "0d2024",
                          "1.2.3", "--1", "-", ".", ".X.", "1e5", "12abc", "[abc", "0x10"}) {
    EXPECT_THROW((void)parseLiteral(bad), XbaseError) << bad;
  }
}

}  // namespace
}  // namespace kv::xbase
