// libFuzzer target for the xBase expression evaluator (xbase/expr.h). Any text must either
// compile or fail with XbaseError, and a compiled expression must evaluate to its declared type
// or fail with XbaseError: never crash, hang, overflow the stack or leak.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr.h"

namespace {

using kv::xbase::Expression;
using kv::xbase::FieldInfo;
using kv::xbase::RecordView;
using kv::xbase::Type;
using kv::xbase::Value;
using kv::xbase::XbaseError;

class FixedRecord : public RecordView {
 public:
  FixedRecord(bool blank, bool deleted) : deleted_(deleted) {
    struct FieldDecl {
      const char* name;
      char type;
      int length;
      int decimals;
      const char* raw;
    };
    static const FieldDecl specs[] = {
        {"NAME", 'C', 20, 0, "Gagn\xe9"},
        {"CITY", 'C', 15, 0, "MONTREAL"},
        {"AGE", 'N', 3, 0, " 74"},
        {"SALARY", 'N', 10, 2, "  -617.25"},
        {"BORN", 'D', 8, 0, "19510915"},
        {"ACTIVE", 'L', 1, 0, "T"},
        {"ST_POSTAL", 'C', 9, 0, "H2X1Y4"},
        {"SH_ACCTNO", 'C', 10, 0, "A1B2C3"},
        {"ST_CUSTID", 'C', 15, 0, "C7"},
        {"ST_NAME", 'C', 35, 0, "BOREAL INC"},
        {"SRV_LVL", 'C', 2, 0, "01"},
        {"BILL_OPT", 'C', 3, 0, "PRE"},
        {"SAT_DELV", 'L', 1, 0, "F"},
        {"VOID", 'L', 1, 0, "F"},
        {"ST_COUNTRY", 'C', 2, 0, "CA"},
        {"PKG_TYPE", 'N', 2, 0, " 0"},
        {"X_COD_AMT", 'N', 10, 2, "      0.00"},
        {"NTFENABLE", 'L', 1, 0, "?"},
        {"BIG", 'N', 20, 4, "  123456789012.3456"},
        {"NOTES", 'M', 10, 0, "        12"},
        {"WIDE", 'C', 254, 0, "x"},
        {"BADDATE", 'D', 8, 0, "2024ab01"},
    };
    bytes_ = deleted ? "*" : " ";
    for (const FieldDecl& s : specs) {
      FieldInfo f;
      f.name = s.name;
      f.type = s.type;
      f.length = static_cast<uint8_t>(s.length);
      f.decimals = static_cast<uint8_t>(s.decimals);
      f.offset = static_cast<uint32_t>(bytes_.size());
      std::string raw = blank ? std::string() : std::string(s.raw);
      raw.resize(static_cast<size_t>(s.length), ' ');
      bytes_ += raw;
      fields_.push_back(f);
    }
  }
  const std::vector<FieldInfo>& fields() const override { return fields_; }
  std::string_view rawField(size_t index) const override {
    const FieldInfo& f = fields_.at(index);
    return std::string_view(bytes_).substr(f.offset, f.length);
  }
  bool isDeleted() const override { return deleted_; }
  uint32_t recordNumber() const override { return 42; }

 private:
  std::vector<FieldInfo> fields_;
  std::string bytes_;
  bool deleted_;
};

bool sameValue(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case Type::Character:
      return a.text == b.text;
    case Type::Numeric:
      return (std::isnan(a.number) && std::isnan(b.number)) || a.number == b.number;
    case Type::Date:
      return a.julian == b.julian;
    case Type::Logical:
      return a.logical == b.logical;
  }
  return false;
}

void evaluateOn(const Expression& e, const RecordView& record) {
  try {
    Value v = e.evaluate(record);
    if (v.type != e.type()) std::abort();
    if (v.type == Type::Character && v.text.size() > 65535) std::abort();
    // A copy shares the compiled tree and gives the same value.
    Expression copy = e;
    if (!sameValue(copy.evaluate(record), v)) std::abort();
    if (e.type() == Type::Logical && e.evaluateLogical(record) != v.logical) std::abort();
    if (e.type() == Type::Character) {
      std::string out;
      e.evaluateText(record, out);
      if (out != v.text) std::abort();
    }
  } catch (const XbaseError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FixedRecord record(false, false);
  static const FixedRecord deleted(false, true);
  static const FixedRecord blank(true, false);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)kv::xbase::parseLiteral(text);
  } catch (const XbaseError&) {
  }
  try {
    Expression e = Expression::compile(text, record.fields());
    if (e.text() != text) std::abort();
    try {
      int length = e.length();
      if (length < 0 || length > 65535) std::abort();
    } catch (const XbaseError&) {
    }
    evaluateOn(e, record);
    evaluateOn(e, deleted);
    evaluateOn(e, blank);
  } catch (const XbaseError&) {
  }
  return 0;
}
