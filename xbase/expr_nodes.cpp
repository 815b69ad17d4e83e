// Operators, fields and literals of the compiled expression tree, and the value helpers
// (STR, DTOC, CTOD, VAL, rounding, string comparison) the functions share.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "xbase/expr_internal.h"

namespace kv::xbase::expr_detail {

// ---------------------------------------------------------------------------------------------
// Node defaults

namespace {
[[noreturn]] void wrongType(const char* asked, Type t) {
  throw XbaseError(std::string("expression: internal error: ") + asked + " asked of a " +
                   typeName(t) + " node");
}
}  // namespace

double Node::number(const RecordView&) const {
  wrongType("number", type);
}
int32_t Node::date(const RecordView&) const {
  wrongType("date", type);
}
bool Node::logical(const RecordView&) const {
  wrongType("logical", type);
}
void Node::append(const RecordView&, std::string&) const {
  wrongType("text", type);
}

std::string_view Node::view(const RecordView& r, std::string& scratch) const {
  scratch.clear();
  append(r, scratch);
  return scratch;
}

void Node::finish() {
  int d = 0;
  bool allConstant = true;
  for (const auto& a : args) {
    d = std::max(d, a->depth);
    allConstant = allConstant && a->constant;
    deleted = deleted || a->deleted;
    fieldCount = std::max(fieldCount, a->fieldCount);
  }
  depth = d + 1;
  constant = pure && allConstant;
}

// ---------------------------------------------------------------------------------------------
// Scratch strings

namespace {
struct ScratchPool {
  std::vector<std::unique_ptr<std::string>> strings;
  size_t used = 0;
};
thread_local ScratchPool tlsPool;
}  // namespace

Scratch::Scratch() {
  ScratchPool& pool = tlsPool;
  if (pool.used == pool.strings.size()) pool.strings.push_back(std::make_unique<std::string>());
  s_ = pool.strings[pool.used++].get();
  s_->clear();
}

Scratch::~Scratch() {
  ScratchPool& pool = tlsPool;
  --pool.used;
  // Keep the usual small buffers; give back the rare large one.
  if (s_->capacity() > 4096) std::string().swap(*s_);
}

std::string_view BlankRecord::rawField(size_t index) const {
  static const std::string blanks(256, ' ');
  size_t len = index < fields_.size() ? fields_[index].length : 0;
  return std::string_view(blanks.data(), len);
}

// ---------------------------------------------------------------------------------------------
// Helpers

const char* typeName(Type t) {
  switch (t) {
    case Type::Character:
      return "Character";
    case Type::Numeric:
      return "Numeric";
    case Type::Date:
      return "Date";
    case Type::Logical:
      return "Logical";
  }
  return "?";
}

std::string numberText(double x) {
  char buf[64];
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", x);
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", x);
  }
  return buf;
}

void runtimeError(const std::string& message) {
  throw XbaseError("expression: " + message);
}

int64_t toCount(double x) {
  if (std::isnan(x)) return 0;
  if (x > 1e15) return static_cast<int64_t>(1e15);
  if (x < -1e15) return -static_cast<int64_t>(1e15);
  return static_cast<int64_t>(std::trunc(x));
}

namespace {

double pow10(int n) {
  double r = 1.0;
  double b = 10.0;
  bool neg = n < 0;
  unsigned e = static_cast<unsigned>(neg ? -n : n);
  while (e) {
    if (e & 1u) r *= b;
    b *= b;
    e >>= 1;
  }
  return neg ? 1.0 / r : r;
}

constexpr double kTwoPow53 = 9007199254740992.0;

// Rounds a scaled value (below 2^53 in magnitude) half away from zero. A fraction within a few
// units in the last place of one half counts as a tie, so that decimal ties stored just below
// it (1.005 * 100 = 100.49999999999999) round as the decimal text suggests.
double roundScaled(double scaled) {
  const double a = std::fabs(scaled);
  const double whole = std::floor(a);
  const double fraction = a - whole;
  const double tolerance = std::min(a * (4 * DBL_EPSILON), 1e-3);
  const double r = fraction + tolerance >= 0.5 ? whole + 1.0 : whole;
  return std::copysign(r, scaled);
}

}  // namespace

double roundHalfAway(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  if (decimals > 15) return x;
  if (decimals < -308) return 0.0;
  if (decimals >= 0) {
    double s = pow10(decimals);
    double scaled = x * s;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= kTwoPow53) return x;
    return roundScaled(scaled) / s;
  }
  double s = pow10(-decimals);
  double scaled = x / s;
  if (std::fabs(scaled) >= kTwoPow53) return x;
  return roundScaled(scaled) * s;
}

namespace {

// Writes n rounded to `decimals` places into buf; returns the length, or -1 when not finite.
int formatFixed(double n, int decimals, char* buf, size_t bufSize) {
  double scaled = n * pow10(decimals);
  if (!std::isfinite(scaled)) return -1;
  if (std::fabs(scaled) >= kTwoPow53) {
    // Beyond 2^53 the scaled value has no fraction left to round: print the number as it is.
    int k = std::snprintf(buf, bufSize, "%.*f", decimals, n);
    return k > 0 && static_cast<size_t>(k) < bufSize ? k : -1;
  }
  double r = roundScaled(scaled);
  bool negative = r < 0;
  double a = std::fabs(r);
  char digits[400];
  int nd = std::snprintf(digits, sizeof digits, "%.0f", a);
  if (nd <= 0 || static_cast<size_t>(nd) >= sizeof digits) return -1;
  if (a == 0.0) negative = false;
  std::string s;
  if (negative) s.push_back('-');
  if (decimals == 0) {
    s.append(digits, static_cast<size_t>(nd));
  } else {
    if (nd <= decimals) {
      s.append("0.");
      s.append(static_cast<size_t>(decimals - nd), '0');
      s.append(digits, static_cast<size_t>(nd));
    } else {
      s.append(digits, static_cast<size_t>(nd - decimals));
      s.push_back('.');
      s.append(digits + (nd - decimals), static_cast<size_t>(decimals));
    }
  }
  if (s.size() >= bufSize) return -1;
  std::memcpy(buf, s.data(), s.size());
  return static_cast<int>(s.size());
}

}  // namespace

void appendStr(double n, int64_t len, int64_t decimals, std::string& out) {
  if (len < 1 || len > 255) {
    runtimeError("STR(): length " + std::to_string(len) + " is outside 1..255");
  }
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;  // as FoxPro; more would show only binary noise
  const size_t width = static_cast<size_t>(len);
  if (std::isfinite(n)) {
    char buf[512];
    for (int d = static_cast<int>(decimals); d >= 0; --d) {
      int k = formatFixed(n, d, buf, sizeof buf);
      if (k < 0) break;
      if (static_cast<size_t>(k) <= width) {
        out.append(width - static_cast<size_t>(k), ' ');
        out.append(buf, static_cast<size_t>(k));
        return;
      }
      // A number that needs more places before the point than len holds never fits.
      if (d == 0) break;
    }
  }
  out.append(width, '*');
}

void appendDtoc(int32_t julian, std::string& out) {
  if (julian <= 0) {
    out.append("  /  /  ");
    return;
  }
  int y = 0, m = 0, d = 0;
  ymdFromJulian(julian, y, m, d);
  int yy = ((y % 100) + 100) % 100;
  char buf[8] = {static_cast<char>('0' + m / 10),  static_cast<char>('0' + m % 10), '/',
                 static_cast<char>('0' + d / 10),  static_cast<char>('0' + d % 10), '/',
                 static_cast<char>('0' + yy / 10), static_cast<char>('0' + yy % 10)};
  out.append(buf, 8);
}

int32_t minJulian() {
  static const int32_t j = julianFromYmd(1, 1, 1);
  return j;
}

int32_t maxJulian() {
  static const int32_t j = julianFromYmd(9999, 12, 31);
  return j;
}

int32_t ctod(std::string_view text) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto readNumber = [&](int maxDigits, int& value, int& count) {
    value = 0;
    count = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && count < maxDigits) {
      value = value * 10 + (text[i] - '0');
      ++count;
      ++i;
    }
  };
  skipBlanks();
  int parts[3] = {0, 0, 0};
  int counts[3] = {0, 0, 0};
  const int maxDigits[3] = {2, 2, 4};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      // One separator: any character that is not a digit.
      if (i >= text.size() || (text[i] >= '0' && text[i] <= '9')) return 0;
      ++i;
    }
    readNumber(maxDigits[k], parts[k], counts[k]);
    if (counts[k] == 0) return 0;
  }
  int m = parts[0], d = parts[1], y = parts[2];
  if (counts[2] <= 2) y += y < 50 ? 2000 : 1900;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
  int32_t j = julianFromYmd(y, m, d);
  int cy = 0, cm = 0, cd = 0;
  ymdFromJulian(j, cy, cm, cd);
  if (cy != y || cm != m || cd != d) return 0;
  return j;
}

double val(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
    start = i;
  }
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t k = i + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
      end = k;
    }
  }
  double d = 0.0;
  auto res = std::from_chars(text.data() + start, text.data() + end, d);
  if (res.ec == std::errc::result_out_of_range) {
    d = HUGE_VAL;
    // A tiny exponent underflows to zero rather than to infinity.
    for (size_t k = start; k < end; ++k) {
      if ((text[k] == 'e' || text[k] == 'E') && k + 1 < end && text[k + 1] == '-') d = 0.0;
    }
  } else if (res.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -d : d;
}

int32_t todayJulian() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int compareExactOff(std::string_view a, std::string_view b) {
  if (a.size() >= b.size()) {
    return b.empty() ? 0 : std::memcmp(a.data(), b.data(), b.size());
  }
  int c = a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size());
  return c != 0 ? c : -1;
}

// ---------------------------------------------------------------------------------------------
// Literals and fields

namespace {

class LiteralNode final : public Node {
 public:
  explicit LiteralNode(Value v) : Node(v.type), value_(std::move(v)) {
    if (type == Type::Character) width = static_cast<int>(value_.text.size());
    finish();
  }
  double number(const RecordView&) const override { return value_.number; }
  int32_t date(const RecordView&) const override { return value_.julian; }
  bool logical(const RecordView&) const override { return value_.logical; }
  void append(const RecordView&, std::string& out) const override { out.append(value_.text); }
  std::string_view view(const RecordView&, std::string&) const override { return value_.text; }
  bool isLiteral() const override { return true; }

 private:
  Value value_;
};

Type typeOfField(char t) {
  switch (t) {
    case 'N':
    case 'F':
      return Type::Numeric;
    case 'D':
      return Type::Date;
    case 'L':
      return Type::Logical;
    default:
      return Type::Character;
  }
}

class FieldNode final : public Node {
 public:
  FieldNode(size_t index, const FieldInfo& field)
      : Node(typeOfField(field.type)), index_(index), field_(field) {
    pure = false;
    finish();
    fieldCount = static_cast<uint32_t>(index + 1);
    width = type == Type::Character ? field.length : -1;
  }
  double number(const RecordView& r) const override {
    return decodeField(field_, r.rawField(index_)).number;
  }
  int32_t date(const RecordView& r) const override {
    return decodeField(field_, r.rawField(index_)).julian;
  }
  bool logical(const RecordView& r) const override {
    return decodeField(field_, r.rawField(index_)).logical;
  }
  void append(const RecordView& r, std::string& out) const override {
    std::string_view raw = r.rawField(index_);
    const size_t w = field_.length;
    if (raw.size() >= w) {
      out.append(raw.data(), w);
    } else {
      out.append(raw);
      out.append(w - raw.size(), ' ');
    }
  }
  std::string_view view(const RecordView& r, std::string& scratch) const override {
    std::string_view raw = r.rawField(index_);
    if (raw.size() == field_.length) return raw;
    return Node::view(r, scratch);
  }

 private:
  size_t index_;
  FieldInfo field_;
};

// ---------------------------------------------------------------------------------------------
// Arithmetic

class ArithNode final : public Node {
 public:
  ArithNode(ArithOp op, NodePtr l, NodePtr r) : Node(Type::Numeric), op_(op) {
    args.push_back(std::move(l));
    args.push_back(std::move(r));
    finish();
  }
  double number(const RecordView& rec) const override {
    double a = args[0]->number(rec);
    double b = args[1]->number(rec);
    switch (op_) {
      case ArithOp::Add:
        return a + b;
      case ArithOp::Sub:
        return a - b;
      case ArithOp::Mul:
        return a * b;
      case ArithOp::Div:
        return a / b;
      case ArithOp::Mod: {
        double m = std::fmod(a, b);
        if (m != 0.0 && ((m < 0) != (b < 0))) m += b;
        return m;
      }
      case ArithOp::Pow:
        return std::pow(a, b);
    }
    return 0.0;
  }

 private:
  ArithOp op_;
};

class NegateNode final : public Node {
 public:
  explicit NegateNode(NodePtr operand) : Node(Type::Numeric) {
    args.push_back(std::move(operand));
    finish();
  }
  double number(const RecordView& rec) const override { return -args[0]->number(rec); }
};

int sumWidths(const std::vector<NodePtr>& parts) {
  long total = 0;
  for (const auto& p : parts) {
    if (p->width < 0) return -1;
    total += p->width;
  }
  // The parser rejects widths above the string limit, so the sum of two stays small.
  return static_cast<int>(std::min<long>(total, static_cast<long>(kMaxStringLength) + 1));
}

class ConcatNode final : public Node {
 public:
  ConcatNode() : Node(Type::Character) {}
  void append(const RecordView& rec, std::string& out) const override {
    for (const auto& a : args) a->append(rec, out);
  }
};

class ConcatTrimNode final : public Node {
 public:
  ConcatTrimNode(NodePtr l, NodePtr r) : Node(Type::Character) {
    args.push_back(std::move(l));
    args.push_back(std::move(r));
    finish();
    width = sumWidths(args);
  }
  void append(const RecordView& rec, std::string& out) const override {
    const size_t start = out.size();
    args[0]->append(rec, out);
    size_t end = out.size();
    while (end > start && out[end - 1] == ' ') --end;
    const size_t blanks = out.size() - end;
    out.resize(end);
    args[1]->append(rec, out);
    out.append(blanks, ' ');
  }
};

// ---------------------------------------------------------------------------------------------
// Dates

int32_t addDays(int32_t julian, double days) {
  if (julian == 0) return 0;
  double r = static_cast<double>(julian) + std::trunc(days);
  if (!(r >= minJulian() && r <= maxJulian())) return 0;
  return static_cast<int32_t>(r);
}

class DateAddNode final : public Node {
 public:
  DateAddNode(NodePtr d, NodePtr n, bool subtract) : Node(Type::Date), subtract_(subtract) {
    args.push_back(std::move(d));
    args.push_back(std::move(n));
    finish();
  }
  int32_t date(const RecordView& rec) const override {
    int32_t d = args[0]->date(rec);
    double n = args[1]->number(rec);
    return addDays(d, subtract_ ? -n : n);
  }

 private:
  bool subtract_;
};

class DateDiffNode final : public Node {
 public:
  DateDiffNode(NodePtr l, NodePtr r) : Node(Type::Numeric) {
    args.push_back(std::move(l));
    args.push_back(std::move(r));
    finish();
  }
  double number(const RecordView& rec) const override {
    return static_cast<double>(args[0]->date(rec)) - static_cast<double>(args[1]->date(rec));
  }
};

// ---------------------------------------------------------------------------------------------
// Comparisons

template <typename T>
bool compareOrdered(CompareOp op, T a, T b) {
  switch (op) {
    case CompareOp::Eq:
    case CompareOp::ExactEq:
      return a == b;
    case CompareOp::Ne:
      return !(a == b);
    case CompareOp::Lt:
      return a < b;
    case CompareOp::Le:
      return a <= b;
    case CompareOp::Gt:
      return a > b;
    case CompareOp::Ge:
      return a >= b;
    case CompareOp::Contains:
      return false;
  }
  return false;
}

class CompareNode final : public Node {
 public:
  CompareNode(CompareOp op, NodePtr l, NodePtr r) : Node(Type::Logical), op_(op) {
    operandType_ = l->type;
    args.push_back(std::move(l));
    args.push_back(std::move(r));
    finish();
  }
  bool logical(const RecordView& rec) const override {
    switch (operandType_) {
      case Type::Numeric:
        return compareOrdered(op_, args[0]->number(rec), args[1]->number(rec));
      case Type::Date:
        return compareOrdered(op_, args[0]->date(rec), args[1]->date(rec));
      case Type::Logical:
        return compareOrdered(op_, args[0]->logical(rec), args[1]->logical(rec));
      case Type::Character:
        break;
    }
    Scratch sa, sb;
    std::string_view a = args[0]->view(rec, sa.str());
    std::string_view b = args[1]->view(rec, sb.str());
    switch (op_) {
      case CompareOp::Eq:
        return compareExactOff(a, b) == 0;
      case CompareOp::Ne:
        return compareExactOff(a, b) != 0;
      case CompareOp::ExactEq:
        return a == b;
      case CompareOp::Lt:
        return compareExactOff(a, b) < 0;
      case CompareOp::Le:
        return compareExactOff(a, b) <= 0;
      case CompareOp::Gt:
        return compareExactOff(a, b) > 0;
      case CompareOp::Ge:
        return compareExactOff(a, b) >= 0;
      case CompareOp::Contains:
        return !a.empty() && b.find(a) != std::string_view::npos;
    }
    return false;
  }

 private:
  CompareOp op_;
  Type operandType_;
};

// ---------------------------------------------------------------------------------------------
// Logical operators

class AndNode final : public Node {
 public:
  AndNode() : Node(Type::Logical) {}
  bool logical(const RecordView& rec) const override {
    for (const auto& a : args) {
      if (!a->logical(rec)) return false;
    }
    return true;
  }
};

class OrNode final : public Node {
 public:
  OrNode() : Node(Type::Logical) {}
  bool logical(const RecordView& rec) const override {
    for (const auto& a : args) {
      if (a->logical(rec)) return true;
    }
    return false;
  }
};

class NotNode final : public Node {
 public:
  explicit NotNode(NodePtr operand) : Node(Type::Logical) {
    args.push_back(std::move(operand));
    finish();
  }
  bool logical(const RecordView& rec) const override { return !args[0]->logical(rec); }
};

// Appends r to an n-ary node of kind N when l is one already, else makes a new one of both.
// Adding to an existing node updates its summary from the new argument alone, so a long chain
// builds in linear time.
template <typename N>
NodePtr makeFlat(NodePtr l, NodePtr r) {
  if (dynamic_cast<N*>(l.get()) != nullptr) {
    const Node& a = *r;
    l->depth = std::max(l->depth, a.depth + 1);
    l->constant = l->constant && a.constant;
    l->deleted = l->deleted || a.deleted;
    l->fieldCount = std::max(l->fieldCount, a.fieldCount);
    if (l->type == Type::Character) {
      l->width = (l->width < 0 || a.width < 0)
                     ? -1
                     : static_cast<int>(std::min<long>(static_cast<long>(l->width) + a.width,
                                                       static_cast<long>(kMaxStringLength) + 1));
    }
    l->args.push_back(std::move(r));
    return l;
  }
  auto n = std::make_unique<N>();
  n->args.push_back(std::move(l));
  n->args.push_back(std::move(r));
  n->finish();
  if (n->type == Type::Character) n->width = sumWidths(n->args);
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Factories

NodePtr makeLiteral(Value v) {
  return std::make_unique<LiteralNode>(std::move(v));
}

NodePtr makeField(size_t index, const FieldInfo& field) {
  return std::make_unique<FieldNode>(index, field);
}

NodePtr makeArith(ArithOp op, NodePtr l, NodePtr r) {
  return std::make_unique<ArithNode>(op, std::move(l), std::move(r));
}

NodePtr makeNegate(NodePtr operand) {
  return std::make_unique<NegateNode>(std::move(operand));
}

NodePtr makeConcat(NodePtr l, NodePtr r) {
  return makeFlat<ConcatNode>(std::move(l), std::move(r));
}

NodePtr makeConcatTrim(NodePtr l, NodePtr r) {
  return std::make_unique<ConcatTrimNode>(std::move(l), std::move(r));
}

NodePtr makeDateAdd(NodePtr date, NodePtr days) {
  return std::make_unique<DateAddNode>(std::move(date), std::move(days), false);
}

NodePtr makeDateSub(NodePtr date, NodePtr days) {
  return std::make_unique<DateAddNode>(std::move(date), std::move(days), true);
}

NodePtr makeDateDiff(NodePtr l, NodePtr r) {
  return std::make_unique<DateDiffNode>(std::move(l), std::move(r));
}

NodePtr makeCompare(CompareOp op, NodePtr l, NodePtr r) {
  return std::make_unique<CompareNode>(op, std::move(l), std::move(r));
}

NodePtr makeAnd(NodePtr l, NodePtr r) {
  return makeFlat<AndNode>(std::move(l), std::move(r));
}

NodePtr makeOr(NodePtr l, NodePtr r) {
  return makeFlat<OrNode>(std::move(l), std::move(r));
}

NodePtr makeNot(NodePtr operand) {
  return std::make_unique<NotNode>(std::move(operand));
}

}  // namespace kv::xbase::expr_detail
