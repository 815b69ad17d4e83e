// The functions of the expression language: the table of names and argument types, the static
// key widths of their results, and their evaluation.
#include <algorithm>
#include <cmath>

#include "xbase/expr_internal.h"

namespace kv::xbase::expr_detail {

namespace {

enum class Fn {
  Upper,
  Lower,
  Trim,
  Ltrim,
  Alltrim,
  Left,
  Right,
  Substr,
  Str,
  Val,
  Dtos,
  Dtoc,
  Ctod,
  Iif,
  Deleted,
  Recno,
  Padl,
  Padr,
  Padc,
  Space,
  Replicate,
  Date,
  Chr,
  Asc,
  Len,
  At,
  Abs,
  Int,
  Round,
  Empty,
  Year,
  Month,
  Day,
};

}  // namespace

// argTypes: one letter per argument, C N D L for that type, ? for any type.
struct FunctionInfo {
  const char* name;
  Fn fn;
  int minArgs;
  int maxArgs;
  const char* argTypes;
};

namespace {

const FunctionInfo kFunctions[] = {
    {"UPPER", Fn::Upper, 1, 1, "C"},     {"LOWER", Fn::Lower, 1, 1, "C"},
    {"TRIM", Fn::Trim, 1, 1, "C"},       {"RTRIM", Fn::Trim, 1, 1, "C"},
    {"LTRIM", Fn::Ltrim, 1, 1, "C"},     {"ALLTRIM", Fn::Alltrim, 1, 1, "C"},
    {"LEFT", Fn::Left, 2, 2, "CN"},      {"RIGHT", Fn::Right, 2, 2, "CN"},
    {"SUBSTR", Fn::Substr, 2, 3, "CNN"}, {"STR", Fn::Str, 1, 3, "NNN"},
    {"VAL", Fn::Val, 1, 1, "C"},         {"DTOS", Fn::Dtos, 1, 1, "D"},
    {"DTOC", Fn::Dtoc, 1, 1, "D"},       {"CTOD", Fn::Ctod, 1, 1, "C"},
    {"IIF", Fn::Iif, 3, 3, "L??"},       {"DELETED", Fn::Deleted, 0, 0, ""},
    {"RECNO", Fn::Recno, 0, 0, ""},      {"PADL", Fn::Padl, 2, 3, "CNC"},
    {"PADR", Fn::Padr, 2, 3, "CNC"},     {"PADC", Fn::Padc, 2, 3, "CNC"},
    {"SPACE", Fn::Space, 1, 1, "N"},     {"REPLICATE", Fn::Replicate, 2, 2, "CN"},
    {"DATE", Fn::Date, 0, 0, ""},        {"CHR", Fn::Chr, 1, 1, "N"},
    {"ASC", Fn::Asc, 1, 1, "C"},         {"LEN", Fn::Len, 1, 1, "C"},
    {"AT", Fn::At, 2, 2, "CC"},          {"ABS", Fn::Abs, 1, 1, "N"},
    {"INT", Fn::Int, 1, 1, "N"},         {"ROUND", Fn::Round, 2, 2, "NN"},
    {"EMPTY", Fn::Empty, 1, 1, "?"},     {"YEAR", Fn::Year, 1, 1, "D"},
    {"MONTH", Fn::Month, 1, 1, "D"},     {"DAY", Fn::Day, 1, 1, "D"},
};

Type resultType(Fn fn, const std::vector<NodePtr>& args) {
  switch (fn) {
    case Fn::Upper:
    case Fn::Lower:
    case Fn::Trim:
    case Fn::Ltrim:
    case Fn::Alltrim:
    case Fn::Left:
    case Fn::Right:
    case Fn::Substr:
    case Fn::Str:
    case Fn::Dtos:
    case Fn::Dtoc:
    case Fn::Padl:
    case Fn::Padr:
    case Fn::Padc:
    case Fn::Space:
    case Fn::Replicate:
    case Fn::Chr:
      return Type::Character;
    case Fn::Val:
    case Fn::Recno:
    case Fn::Asc:
    case Fn::Len:
    case Fn::At:
    case Fn::Abs:
    case Fn::Int:
    case Fn::Round:
    case Fn::Year:
    case Fn::Month:
    case Fn::Day:
      return Type::Numeric;
    case Fn::Ctod:
    case Fn::Date:
      return Type::Date;
    case Fn::Deleted:
    case Fn::Empty:
      return Type::Logical;
    case Fn::Iif:
      return args[1]->type;
  }
  return Type::Logical;
}

bool isBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void upperInPlace(std::string& s, size_t from) {
  // ASCII letters only, as asciiUpper: keys never depend on the machine's locale.
  for (size_t i = from; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 'a' + 'A');
  }
}

void lowerInPlace(std::string& s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') s[i] = static_cast<char>(c - 'A' + 'a');
  }
}

void trimRight(std::string& s, size_t from) {
  size_t end = s.size();
  while (end > from && s[end - 1] == ' ') --end;
  s.resize(end);
}

void trimLeft(std::string& s, size_t from) {
  size_t k = from;
  while (k < s.size() && s[k] == ' ') ++k;
  s.erase(from, k - from);
}

int64_t checkedLength(int64_t n, const char* fn) {
  if (n < 0) return 0;
  if (static_cast<uint64_t>(n) > kMaxStringLength) {
    runtimeError(std::string(fn) + "(): length " + std::to_string(n) + " is over the limit of " +
                 std::to_string(kMaxStringLength));
  }
  return n;
}

class CallNode final : public Node {
 public:
  CallNode(Fn fn, Type t, std::vector<NodePtr> a) : Node(t), fn_(fn) {
    args = std::move(a);
    pure = fn != Fn::Deleted && fn != Fn::Recno && fn != Fn::Date;
    finish();
    if (fn == Fn::Deleted) deleted = true;
  }

  double number(const RecordView& rec) const override {
    switch (fn_) {
      case Fn::Val: {
        Scratch s;
        return val(args[0]->view(rec, s.str()));
      }
      case Fn::Recno:
        return static_cast<double>(rec.recordNumber());
      case Fn::Asc: {
        Scratch s;
        std::string_view v = args[0]->view(rec, s.str());
        return v.empty() ? 0.0 : static_cast<double>(static_cast<unsigned char>(v[0]));
      }
      case Fn::Len: {
        Scratch s;
        return static_cast<double>(args[0]->view(rec, s.str()).size());
      }
      case Fn::At: {
        Scratch a, b;
        std::string_view needle = args[0]->view(rec, a.str());
        std::string_view hay = args[1]->view(rec, b.str());
        if (needle.empty()) return 0.0;
        size_t p = hay.find(needle);
        return p == std::string_view::npos ? 0.0 : static_cast<double>(p + 1);
      }
      case Fn::Abs:
        return std::fabs(args[0]->number(rec));
      case Fn::Int:
        return std::trunc(args[0]->number(rec));
      case Fn::Round: {
        double n = args[0]->number(rec);
        int64_t d = std::clamp<int64_t>(toCount(args[1]->number(rec)), -400, 400);
        return roundHalfAway(n, static_cast<int>(d));
      }
      case Fn::Year:
      case Fn::Month:
      case Fn::Day: {
        int32_t j = args[0]->date(rec);
        if (j <= 0) return 0.0;
        int y = 0, m = 0, d = 0;
        ymdFromJulian(j, y, m, d);
        return fn_ == Fn::Year ? y : fn_ == Fn::Month ? m : d;
      }
      case Fn::Iif:
        return args[0]->logical(rec) ? args[1]->number(rec) : args[2]->number(rec);
      default:
        return Node::number(rec);
    }
  }

  int32_t date(const RecordView& rec) const override {
    switch (fn_) {
      case Fn::Ctod: {
        Scratch s;
        return ctod(args[0]->view(rec, s.str()));
      }
      case Fn::Date:
        return todayJulian();
      case Fn::Iif:
        return args[0]->logical(rec) ? args[1]->date(rec) : args[2]->date(rec);
      default:
        return Node::date(rec);
    }
  }

  bool logical(const RecordView& rec) const override {
    switch (fn_) {
      case Fn::Deleted:
        return rec.isDeleted();
      case Fn::Empty:
        switch (args[0]->type) {
          case Type::Numeric:
            return args[0]->number(rec) == 0.0;
          case Type::Date:
            return args[0]->date(rec) == 0;
          case Type::Logical:
            return !args[0]->logical(rec);
          case Type::Character: {
            Scratch s;
            std::string_view v = args[0]->view(rec, s.str());
            return std::all_of(v.begin(), v.end(), isBlankChar);
          }
        }
        return false;
      case Fn::Iif:
        return args[0]->logical(rec) ? args[1]->logical(rec) : args[2]->logical(rec);
      default:
        return Node::logical(rec);
    }
  }

  std::string_view view(const RecordView& rec, std::string& scratch) const override {
    if (fn_ == Fn::Iif) {
      return args[0]->logical(rec) ? args[1]->view(rec, scratch) : args[2]->view(rec, scratch);
    }
    return Node::view(rec, scratch);
  }

  void append(const RecordView& rec, std::string& out) const override {
    const size_t start = out.size();
    switch (fn_) {
      case Fn::Upper:
        args[0]->append(rec, out);
        upperInPlace(out, start);
        return;
      case Fn::Lower:
        args[0]->append(rec, out);
        lowerInPlace(out, start);
        return;
      case Fn::Trim:
        args[0]->append(rec, out);
        trimRight(out, start);
        return;
      case Fn::Ltrim:
        args[0]->append(rec, out);
        trimLeft(out, start);
        return;
      case Fn::Alltrim:
        args[0]->append(rec, out);
        trimRight(out, start);
        trimLeft(out, start);
        return;
      case Fn::Left:
      case Fn::Right: {
        int64_t n = std::max<int64_t>(0, toCount(args[1]->number(rec)));
        args[0]->append(rec, out);
        const size_t len = out.size() - start;
        if (static_cast<uint64_t>(n) < len) {
          const size_t keep = static_cast<size_t>(n);
          if (fn_ == Fn::Left) {
            out.resize(start + keep);
          } else {
            out.erase(start, len - keep);
          }
        }
        return;
      }
      case Fn::Substr: {
        int64_t from = std::max<int64_t>(1, toCount(args[1]->number(rec)));
        int64_t count = args.size() > 2 ? std::max<int64_t>(0, toCount(args[2]->number(rec))) : -1;
        args[0]->append(rec, out);
        const size_t len = out.size() - start;
        if (static_cast<uint64_t>(from) > len) {
          out.resize(start);
          return;
        }
        out.erase(start, static_cast<size_t>(from - 1));
        if (count >= 0 && out.size() - start > static_cast<uint64_t>(count)) {
          out.resize(start + static_cast<size_t>(count));
        }
        return;
      }
      case Fn::Str: {
        double n = args[0]->number(rec);
        int64_t len = args.size() > 1 ? toCount(args[1]->number(rec)) : 10;
        int64_t dec = args.size() > 2 ? toCount(args[2]->number(rec)) : 0;
        appendStr(n, len, dec, out);
        return;
      }
      case Fn::Dtos: {
        int32_t j = args[0]->date(rec);
        out.append(dtosFromJulian(j));
        return;
      }
      case Fn::Dtoc:
        appendDtoc(args[0]->date(rec), out);
        return;
      case Fn::Iif:
        (args[0]->logical(rec) ? args[1] : args[2])->append(rec, out);
        return;
      case Fn::Padl:
      case Fn::Padr:
      case Fn::Padc: {
        const char* name = fn_ == Fn::Padl ? "PADL" : fn_ == Fn::Padr ? "PADR" : "PADC";
        const size_t n = static_cast<size_t>(checkedLength(toCount(args[1]->number(rec)), name));
        char pad = ' ';
        if (args.size() > 2) {
          Scratch s;
          std::string_view p = args[2]->view(rec, s.str());
          if (!p.empty()) pad = p[0];
        }
        args[0]->append(rec, out);
        const size_t len = out.size() - start;
        if (len >= n) {
          out.resize(start + n);
          return;
        }
        const size_t fill = n - len;
        if (fn_ == Fn::Padl) {
          out.insert(start, fill, pad);
        } else if (fn_ == Fn::Padr) {
          out.append(fill, pad);
        } else {
          out.insert(start, fill / 2, pad);
          out.append(fill - fill / 2, pad);
        }
        return;
      }
      case Fn::Space:
        out.append(static_cast<size_t>(checkedLength(toCount(args[0]->number(rec)), "SPACE")), ' ');
        return;
      case Fn::Replicate: {
        int64_t n = toCount(args[1]->number(rec));
        if (n <= 0) return;
        Scratch s;
        std::string_view v = args[0]->view(rec, s.str());
        if (v.empty()) return;
        if (static_cast<uint64_t>(n) > kMaxStringLength / v.size()) {
          runtimeError("REPLICATE(): result of " + std::to_string(n) + " times " +
                       std::to_string(v.size()) + " characters is over the limit of " +
                       std::to_string(kMaxStringLength));
        }
        for (int64_t i = 0; i < n; ++i) out.append(v);
        return;
      }
      case Fn::Chr: {
        double x = args[0]->number(rec);
        if (!(x >= 0.0 && x < 256.0)) {
          runtimeError("CHR(): code " + numberText(x) + " is outside 0..255");
        }
        out.push_back(static_cast<char>(static_cast<unsigned char>(static_cast<int>(x))));
        return;
      }
      default:
        Node::append(rec, out);
        return;
    }
  }

 private:
  Fn fn_;
};

// The value of a constant Numeric argument, or NaN when the argument is not a literal.
double constantNumber(const Node& n) {
  if (!n.isLiteral() || n.type != Type::Numeric) return std::nan("");
  static const std::vector<FieldInfo> noFields;
  BlankRecord blank(noFields);
  return n.number(blank);
}

// Static width of a count argument: -1 when not constant.
int64_t constantCount(const Node& n) {
  double d = constantNumber(n);
  if (std::isnan(d)) return -1;
  return std::max<int64_t>(0, toCount(d));
}

int capWidth(int64_t w) {
  if (w < 0) return -1;
  return static_cast<int>(std::min<int64_t>(w, static_cast<int64_t>(kMaxStringLength) + 1));
}

int staticWidth(Fn fn, const std::vector<NodePtr>& a) {
  switch (fn) {
    case Fn::Upper:
    case Fn::Lower:
    case Fn::Trim:
    case Fn::Ltrim:
    case Fn::Alltrim:
      return a[0]->width;
    case Fn::Left:
    case Fn::Right: {
      int64_t n = constantCount(*a[1]);
      if (a[0]->width < 0 || n < 0) return -1;
      return capWidth(std::min<int64_t>(n, a[0]->width));
    }
    case Fn::Substr: {
      if (a[0]->width < 0) return -1;
      double from = constantNumber(*a[1]);
      if (std::isnan(from)) return -1;
      int64_t f = std::max<int64_t>(1, toCount(from));
      int64_t rest = std::max<int64_t>(0, static_cast<int64_t>(a[0]->width) - f + 1);
      if (a.size() < 3) return capWidth(rest);
      int64_t n = constantCount(*a[2]);
      if (n < 0) return -1;
      return capWidth(std::min(rest, n));
    }
    case Fn::Str: {
      if (a.size() < 2) return 10;
      double len = constantNumber(*a[1]);
      if (std::isnan(len)) return -1;
      int64_t l = toCount(len);
      return l >= 1 && l <= 255 ? static_cast<int>(l) : -1;
    }
    case Fn::Dtos:
    case Fn::Dtoc:
      return 8;
    case Fn::Chr:
      return 1;
    case Fn::Padl:
    case Fn::Padr:
    case Fn::Padc:
      return capWidth(constantCount(*a[1]));
    case Fn::Space:
      return capWidth(constantCount(*a[0]));
    case Fn::Replicate: {
      int64_t n = constantCount(*a[1]);
      if (a[0]->width < 0 || n < 0) return -1;
      if (a[0]->width > 0 && n > static_cast<int64_t>(kMaxStringLength)) {
        return static_cast<int>(kMaxStringLength) + 1;
      }
      return capWidth(n * a[0]->width);
    }
    case Fn::Iif:
      if (a[1]->width < 0 || a[2]->width < 0) return -1;
      return std::max(a[1]->width, a[2]->width);
    default:
      return -1;
  }
}

Type typeOfLetter(char c) {
  switch (c) {
    case 'N':
      return Type::Numeric;
    case 'D':
      return Type::Date;
    case 'L':
      return Type::Logical;
    default:
      return Type::Character;
  }
}

}  // namespace

const FunctionInfo* findFunction(std::string_view name, bool& ambiguous) {
  ambiguous = false;
  for (const auto& f : kFunctions) {
    if (iequals(f.name, name)) return &f;
  }
  if (name.size() < 4) return nullptr;
  const FunctionInfo* found = nullptr;
  for (const auto& f : kFunctions) {
    std::string_view full(f.name);
    if (full.size() > name.size() && iequals(full.substr(0, name.size()), name)) {
      if (found != nullptr) {
        ambiguous = true;
        return nullptr;
      }
      found = &f;
    }
  }
  return found;
}

const char* functionName(const FunctionInfo& f) {
  return f.name;
}
int functionMinArgs(const FunctionInfo& f) {
  return f.minArgs;
}
int functionMaxArgs(const FunctionInfo& f) {
  return f.maxArgs;
}

NodePtr makeCall(const FunctionInfo& f, std::vector<NodePtr> args, std::string& error) {
  const std::string name = std::string(f.name) + "()";
  for (size_t i = 0; i < args.size(); ++i) {
    char want = f.argTypes[i];
    if (want == '?') continue;
    Type t = typeOfLetter(want);
    if (args[i]->type != t) {
      error = name + " argument " + std::to_string(i + 1) + " must be " + typeName(t) + ", not " +
              typeName(args[i]->type);
      return nullptr;
    }
  }
  if (f.fn == Fn::Iif && args[1]->type != args[2]->type) {
    error = name + " branches must have the same type, not " + typeName(args[1]->type) + " and " +
            typeName(args[2]->type);
    return nullptr;
  }
  Type t = resultType(f.fn, args);
  int width = t == Type::Character ? staticWidth(f.fn, args) : -1;
  auto node = std::make_unique<CallNode>(f.fn, t, std::move(args));
  node->width = width;
  return node;
}

}  // namespace kv::xbase::expr_detail
