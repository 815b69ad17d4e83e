// The expression parser and the public face of the evaluator (expr.h).
#include "xbase/expr.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "xbase/expr_internal.h"

namespace kv::xbase {

using namespace expr_detail;

namespace {

// ---------------------------------------------------------------------------------------------
// Lexer

enum class Tok {
  End,
  Ident,
  Number,
  String,
  Logical,
  Date,
  LParen,
  RParen,
  Comma,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Power,
  Eq,
  ExactEq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Dollar,
  Not,
  And,
  Or,
  Arrow,
};

struct Token {
  Tok kind = Tok::End;
  size_t pos = 0;         // offset in the text
  std::string_view text;  // the token as written
  std::string_view str;   // String: the contents between the delimiters
  double number = 0.0;    // Number
  int32_t julian = 0;     // Date
  bool boolean = false;   // Logical
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string shown(std::string_view s) {
  constexpr size_t kMax = 40;
  std::string r;
  for (char c : s.substr(0, kMax)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      r += "\\x";
      r += hex[u >> 4];
      r += hex[u & 15];
    } else {
      r += c;
    }
  }
  if (s.size() > kMax) r += "...";
  return r;
}

// Parses the inside of a {...} date literal: empty or blanks (blank date), ^yyyy-mm-dd or
// ^yyyy/mm/dd, or mm/dd/yy[yy]. Returns false for anything else.
bool parseBraceDate(std::string_view in, int32_t& julian) {
  size_t b = 0, e = in.size();
  while (b < e && isBlank(in[b])) ++b;
  while (e > b && isBlank(in[e - 1])) --e;
  in = in.substr(b, e - b);
  if (in.empty()) {
    julian = 0;
    return true;
  }
  if (in[0] == '^') {
    in.remove_prefix(1);
    int parts[3] = {0, 0, 0};
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
      if (k > 0) {
        if (i >= in.size() || (in[i] != '-' && in[i] != '/' && in[i] != '.')) return false;
        ++i;
      }
      int digits = 0;
      while (i < in.size() && isDigit(in[i]) && digits < 4) {
        parts[k] = parts[k] * 10 + (in[i] - '0');
        ++i;
        ++digits;
      }
      if (digits == 0) return false;
    }
    if (i != in.size()) return false;
    const int y = parts[0], m = parts[1], d = parts[2];
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    julian = julianFromYmd(y, m, d);
    int cy = 0, cm = 0, cd = 0;
    ymdFromJulian(julian, cy, cm, cd);
    return cy == y && cm == m && cd == d;
  }
  julian = ctod(in);
  return julian != 0;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token next() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    Token t;
    t.pos = pos_;
    if (pos_ >= text_.size()) {
      t.kind = Tok::End;
      return t;
    }
    const size_t start = pos_;
    const char c = text_[pos_];
    auto single = [&](Tok k, size_t len) {
      t.kind = k;
      pos_ += len;
      t.text = text_.substr(start, len);
      return t;
    };
    const char n1 = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    if (isLetter(c)) {
      size_t e = pos_ + 1;
      while (e < text_.size() && (isLetter(text_[e]) || isDigit(text_[e]))) ++e;
      pos_ = e;
      t.kind = Tok::Ident;
      t.text = text_.substr(start, e - start);
      return t;
    }
    if (c == '0' && (n1 == 'd' || n1 == 'D') && pos_ + 2 < text_.size() &&
        isDigit(text_[pos_ + 2])) {
      // 0dYYYYMMDD
      size_t e = pos_ + 2;
      while (e < text_.size() && isDigit(text_[e])) ++e;
      std::string_view digits = text_.substr(pos_ + 2, e - pos_ - 2);
      t.text = text_.substr(start, e - start);
      if (digits.size() != 8) fail(start, "date literal '" + shown(t.text) + "' needs 8 digits");
      t.julian = digits == "00000000" ? 0 : julianFromDtos(digits);
      if (digits != "00000000" && t.julian == 0) {
        fail(start, "invalid date literal '" + shown(t.text) + "'");
      }
      pos_ = e;
      t.kind = Tok::Date;
      return t;
    }
    if (isDigit(c) || (c == '.' && isDigit(n1))) {
      size_t e = pos_;
      while (e < text_.size() && isDigit(text_[e])) ++e;
      // A point belongs to the number only when a digit follows: "1.AND." is 1 and .AND.
      if (e + 1 < text_.size() && text_[e] == '.' && isDigit(text_[e + 1])) {
        ++e;
        while (e < text_.size() && isDigit(text_[e])) ++e;
      }
      t.text = text_.substr(start, e - start);
      double d = 0.0;
      auto res = std::from_chars(t.text.data(), t.text.data() + t.text.size(), d);
      if (res.ec == std::errc::result_out_of_range) {
        d = HUGE_VAL;
      } else if (res.ec != std::errc() || res.ptr != t.text.data() + t.text.size()) {
        fail(start, "bad number '" + shown(t.text) + "'");
      }
      t.number = d;
      pos_ = e;
      t.kind = Tok::Number;
      return t;
    }
    if (c == '.') {
      // .T. .F. .Y. .N. .AND. .OR. .NOT.
      size_t e = pos_ + 1;
      while (e < text_.size() && isLetter(text_[e])) ++e;
      std::string_view word = text_.substr(pos_ + 1, e - pos_ - 1);
      if (e >= text_.size() || text_[e] != '.' || word.empty()) {
        fail(start,
             "unexpected '.'" + (word.empty() ? std::string() : " before '" + shown(word) + "'"));
      }
      t.text = text_.substr(start, e + 1 - start);
      pos_ = e + 1;
      if (iequals(word, "T") || iequals(word, "Y")) {
        t.kind = Tok::Logical;
        t.boolean = true;
      } else if (iequals(word, "F") || iequals(word, "N")) {
        t.kind = Tok::Logical;
        t.boolean = false;
      } else if (iequals(word, "AND")) {
        t.kind = Tok::And;
      } else if (iequals(word, "OR")) {
        t.kind = Tok::Or;
      } else if (iequals(word, "NOT")) {
        t.kind = Tok::Not;
      } else {
        fail(start, "unknown operator '" + shown(t.text) + "'");
      }
      return t;
    }
    if (c == '"' || c == '\'' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t e = text_.find(close, pos_ + 1);
      if (e == std::string_view::npos) {
        fail(start, std::string("unterminated string (no closing ") + close + ")");
      }
      t.kind = Tok::String;
      t.str = text_.substr(pos_ + 1, e - pos_ - 1);
      t.text = text_.substr(start, e + 1 - start);
      pos_ = e + 1;
      return t;
    }
    if (c == '{') {
      size_t e = text_.find('}', pos_ + 1);
      if (e == std::string_view::npos) fail(start, "unterminated date literal (no closing })");
      t.text = text_.substr(start, e + 1 - start);
      if (!parseBraceDate(text_.substr(pos_ + 1, e - pos_ - 1), t.julian)) {
        fail(start, "invalid date literal '" + shown(t.text) + "'");
      }
      pos_ = e + 1;
      t.kind = Tok::Date;
      return t;
    }
    switch (c) {
      case '(':
        return single(Tok::LParen, 1);
      case ')':
        return single(Tok::RParen, 1);
      case ',':
        return single(Tok::Comma, 1);
      case '+':
        return single(Tok::Plus, 1);
      case '-':
        if (n1 == '>') return single(Tok::Arrow, 2);
        return single(Tok::Minus, 1);
      case '*':
        if (n1 == '*') return single(Tok::Power, 2);
        return single(Tok::Star, 1);
      case '/':
        return single(Tok::Slash, 1);
      case '%':
        return single(Tok::Percent, 1);
      case '^':
        return single(Tok::Power, 1);
      case '=':
        if (n1 == '=') return single(Tok::ExactEq, 2);
        return single(Tok::Eq, 1);
      case '#':
        return single(Tok::Ne, 1);
      case '!':
        if (n1 == '=') return single(Tok::Ne, 2);
        return single(Tok::Not, 1);
      case '<':
        if (n1 == '>') return single(Tok::Ne, 2);
        if (n1 == '=') return single(Tok::Le, 2);
        return single(Tok::Lt, 1);
      case '>':
        if (n1 == '=') return single(Tok::Ge, 2);
        return single(Tok::Gt, 1);
      case '$':
        return single(Tok::Dollar, 1);
      default:
        break;
    }
    fail(start, "unexpected character '" + shown(text_.substr(start, 1)) + "'");
  }

  [[noreturn]] void fail(size_t pos, const std::string& message) const {
    throw XbaseError("expression \"" + shown(text_) + "\": " + message + " at position " +
                     std::to_string(pos + 1));
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Parser

class Parser {
 public:
  Parser(std::string_view text, const std::vector<FieldInfo>& fields)
      : lex_(text), fields_(fields), blank_(fields) {
    advance();
  }

  NodePtr parseAll() {
    if (tok_.kind == Tok::End) lex_.fail(tok_.pos, "empty expression");
    NodePtr n = parseOr();
    if (tok_.kind != Tok::End) {
      if (tok_.kind == Tok::RParen) fail(tok_, "unbalanced ')'");
      fail(tok_, "unexpected " + describe(tok_) + " (an operator is missing?)");
    }
    return n;
  }

  const BlankRecord& blank() const { return blank_; }

 private:
  struct Nest {
    Parser& p;
    Nest(Parser& parser, const Token& at) : p(parser) {
      if (++p.nesting_ > kMaxNesting) {
        p.fail(at, "expression nested too deeply (more than " + std::to_string(kMaxNesting) +
                       " levels)");
      }
    }
    ~Nest() { --p.nesting_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
  };

  void advance() { tok_ = lex_.next(); }

  [[noreturn]] void fail(const Token& at, const std::string& message) const {
    lex_.fail(at.pos, message);
  }

  static std::string describe(const Token& t) {
    if (t.kind == Tok::End) return "end of expression";
    return "'" + shown(t.text) + "'";
  }

  // Checks the limits on a new node and computes it once when it is constant.
  NodePtr finish(NodePtr n, const Token& at) {
    if (n->depth > kMaxTreeDepth) {
      fail(at, "expression too complex (more than " + std::to_string(kMaxTreeDepth) +
                   " operations inside each other)");
    }
    if (n->type == Type::Character && n->width > static_cast<int>(kMaxStringLength)) {
      fail(at, "character result longer than " + std::to_string(kMaxStringLength));
    }
    if (!n->constant || n->isLiteral()) return n;
    Value v;
    try {
      switch (n->type) {
        case Type::Character: {
          std::string s;
          n->append(blank_, s);
          v = Value::chars(std::move(s));
          break;
        }
        case Type::Numeric:
          v = Value::num(n->number(blank_));
          break;
        case Type::Date:
          v = Value::date(n->date(blank_));
          break;
        case Type::Logical:
          v = Value::boolean(n->logical(blank_));
          break;
      }
    } catch (const XbaseError& e) {
      std::string what = e.what();
      const std::string prefix = "expression: ";
      if (what.compare(0, prefix.size(), prefix) == 0) what.erase(0, prefix.size());
      fail(at, what);
    }
    const int width = n->width;
    NodePtr lit = makeLiteral(std::move(v));
    if (lit->type == Type::Character && width >= 0) lit->width = std::max(lit->width, width);
    return lit;
  }

  [[noreturn]] void typeError(const Token& op, const Node& l, const Node& r) const {
    fail(op, "type mismatch: " + describe(op) + " cannot combine " + typeName(l.type) + " and " +
                 typeName(r.type));
  }

  void needLogical(const Token& op, const Node& n) const {
    if (n.type != Type::Logical) {
      fail(op,
           "type mismatch: " + describe(op) + " needs Logical operands, not " + typeName(n.type));
    }
  }

  NodePtr parseOr() {
    NodePtr l = parseAnd();
    while (tok_.kind == Tok::Or) {
      Token op = tok_;
      advance();
      NodePtr r = parseAnd();
      needLogical(op, *l);
      needLogical(op, *r);
      l = finish(makeOr(std::move(l), std::move(r)), op);
    }
    return l;
  }

  NodePtr parseAnd() {
    NodePtr l = parseNot();
    while (tok_.kind == Tok::And) {
      Token op = tok_;
      advance();
      NodePtr r = parseNot();
      needLogical(op, *l);
      needLogical(op, *r);
      l = finish(makeAnd(std::move(l), std::move(r)), op);
    }
    return l;
  }

  NodePtr parseNot() {
    if (tok_.kind != Tok::Not) return parseCompare();
    Token op = tok_;
    Nest nest(*this, op);
    advance();
    NodePtr operand = parseNot();
    needLogical(op, *operand);
    return finish(makeNot(std::move(operand)), op);
  }

  static bool compareOp(Tok k, CompareOp& op) {
    switch (k) {
      case Tok::Eq:
        op = CompareOp::Eq;
        return true;
      case Tok::ExactEq:
        op = CompareOp::ExactEq;
        return true;
      case Tok::Ne:
        op = CompareOp::Ne;
        return true;
      case Tok::Lt:
        op = CompareOp::Lt;
        return true;
      case Tok::Le:
        op = CompareOp::Le;
        return true;
      case Tok::Gt:
        op = CompareOp::Gt;
        return true;
      case Tok::Ge:
        op = CompareOp::Ge;
        return true;
      case Tok::Dollar:
        op = CompareOp::Contains;
        return true;
      default:
        return false;
    }
  }

  NodePtr parseCompare() {
    NodePtr l = parseAdd();
    CompareOp cop{};
    while (compareOp(tok_.kind, cop)) {
      Token op = tok_;
      advance();
      NodePtr r = parseAdd();
      if (l->type != r->type) typeError(op, *l, *r);
      if (cop == CompareOp::Contains && l->type != Type::Character) {
        fail(op,
             "type mismatch: '$' needs Character operands, not " + std::string(typeName(l->type)));
      }
      l = finish(makeCompare(cop, std::move(l), std::move(r)), op);
    }
    return l;
  }

  NodePtr parseAdd() {
    NodePtr l = parseMul();
    while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
      Token op = tok_;
      advance();
      NodePtr r = parseMul();
      const Type a = l->type, b = r->type;
      NodePtr n;
      if (op.kind == Tok::Plus) {
        if (a == Type::Character && b == Type::Character) {
          n = makeConcat(std::move(l), std::move(r));
        } else if (a == Type::Numeric && b == Type::Numeric) {
          n = makeArith(ArithOp::Add, std::move(l), std::move(r));
        } else if (a == Type::Date && b == Type::Numeric) {
          n = makeDateAdd(std::move(l), std::move(r));
        } else if (a == Type::Numeric && b == Type::Date) {
          n = makeDateAdd(std::move(r), std::move(l));
        } else {
          typeError(op, *l, *r);
        }
      } else {
        if (a == Type::Character && b == Type::Character) {
          n = makeConcatTrim(std::move(l), std::move(r));
        } else if (a == Type::Numeric && b == Type::Numeric) {
          n = makeArith(ArithOp::Sub, std::move(l), std::move(r));
        } else if (a == Type::Date && b == Type::Numeric) {
          n = makeDateSub(std::move(l), std::move(r));
        } else if (a == Type::Date && b == Type::Date) {
          n = makeDateDiff(std::move(l), std::move(r));
        } else {
          typeError(op, *l, *r);
        }
      }
      l = finish(std::move(n), op);
    }
    return l;
  }

  NodePtr parseMul() {
    NodePtr l = parsePower();
    while (tok_.kind == Tok::Star || tok_.kind == Tok::Slash || tok_.kind == Tok::Percent) {
      Token op = tok_;
      advance();
      NodePtr r = parsePower();
      if (l->type != Type::Numeric || r->type != Type::Numeric) typeError(op, *l, *r);
      ArithOp a = op.kind == Tok::Star    ? ArithOp::Mul
                  : op.kind == Tok::Slash ? ArithOp::Div
                                          : ArithOp::Mod;
      l = finish(makeArith(a, std::move(l), std::move(r)), op);
    }
    return l;
  }

  NodePtr parsePower() {
    NodePtr l = parseUnary();
    while (tok_.kind == Tok::Power) {
      Token op = tok_;
      advance();
      NodePtr r = parseUnary();
      if (l->type != Type::Numeric || r->type != Type::Numeric) typeError(op, *l, *r);
      l = finish(makeArith(ArithOp::Pow, std::move(l), std::move(r)), op);
    }
    return l;
  }

  NodePtr parseUnary() {
    if (tok_.kind != Tok::Minus && tok_.kind != Tok::Plus) return parsePrimary();
    Token op = tok_;
    Nest nest(*this, op);
    advance();
    NodePtr operand = parseUnary();
    if (operand->type != Type::Numeric) {
      fail(op, "type mismatch: unary " + describe(op) + " needs a Numeric operand, not " +
                   typeName(operand->type));
    }
    if (op.kind == Tok::Plus) return operand;
    return finish(makeNegate(std::move(operand)), op);
  }

  NodePtr parsePrimary() {
    Token t = tok_;
    switch (t.kind) {
      case Tok::Number:
        advance();
        return makeLiteral(Value::num(t.number));
      case Tok::String:
        if (t.str.size() > kMaxStringLength) fail(t, "string literal too long");
        advance();
        return makeLiteral(Value::chars(std::string(t.str)));
      case Tok::Logical:
        advance();
        return makeLiteral(Value::boolean(t.boolean));
      case Tok::Date:
        advance();
        return makeLiteral(Value::date(t.julian));
      case Tok::LParen: {
        Nest nest(*this, t);
        advance();
        if (tok_.kind == Tok::RParen) fail(tok_, "empty parentheses");
        NodePtr n = parseOr();
        expect(Tok::RParen, "')' to close the '(' at position " + std::to_string(t.pos + 1));
        return n;
      }
      case Tok::Ident:
        return parseName();
      case Tok::End:
        fail(t, "unexpected end of expression (an operand is missing)");
      default:
        fail(t, "unexpected " + describe(t) + " (an operand is missing?)");
    }
  }

  void expect(Tok kind, const std::string& what) {
    if (tok_.kind != kind) fail(tok_, "expected " + what + ", found " + describe(tok_));
    advance();
  }

  NodePtr parseName() {
    Token name = tok_;
    advance();
    if (tok_.kind == Tok::Arrow) {
      fail(name,
           "alias qualifier '" + shown(name.text) + "->' is not supported (name the field alone)");
    }
    if (tok_.kind != Tok::LParen) {
      int index = findField(fields_, name.text);
      if (index < 0) fail(name, "unknown field '" + shown(name.text) + "'");
      return makeField(static_cast<size_t>(index), fields_[static_cast<size_t>(index)]);
    }
    bool ambiguous = false;
    const FunctionInfo* f = findFunction(name.text, ambiguous);
    if (f == nullptr) {
      fail(name,
           std::string(ambiguous ? "ambiguous function abbreviation '" : "unknown function '") +
               shown(name.text) + "()'");
    }
    Token open = tok_;
    Nest nest(*this, open);
    advance();
    std::vector<NodePtr> args;
    if (tok_.kind != Tok::RParen) {
      for (;;) {
        if (static_cast<int>(args.size()) >= functionMaxArgs(*f)) {
          // Parse no further than the function takes; report the count with the call.
          int count = static_cast<int>(args.size()) + 1;
          skipArguments(count);
          argumentCountError(name, *f, count);
        }
        args.push_back(parseOr());
        if (tok_.kind != Tok::Comma) break;
        advance();
      }
    }
    expect(Tok::RParen, "')' or ',' in the arguments of " + std::string(functionName(*f)) + "()");
    if (static_cast<int>(args.size()) < functionMinArgs(*f)) {
      argumentCountError(name, *f, static_cast<int>(args.size()));
    }
    std::string error;
    NodePtr call = makeCall(*f, std::move(args), error);
    if (!call) fail(name, error);
    return finish(std::move(call), name);
  }

  // After too many arguments: counts the rest (each parsed and dropped) for the message.
  void skipArguments(int& count) {
    for (;;) {
      (void)parseOr();
      if (tok_.kind != Tok::Comma) break;
      advance();
      ++count;
    }
  }

  [[noreturn]] void argumentCountError(const Token& name, const FunctionInfo& f, int got) const {
    const int lo = functionMinArgs(f), hi = functionMaxArgs(f);
    std::string want =
        lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
    fail(name, std::string(functionName(f)) + "() takes " + want + " argument" +
                   (lo == hi && lo == 1 ? "" : "s") + ", not " + std::to_string(got));
  }

  Lexer lex_;
  const std::vector<FieldInfo>& fields_;
  BlankRecord blank_;
  Token tok_;
  int nesting_ = 0;
};

const Program& requireProgram(const std::shared_ptr<const Program>& p) {
  if (!p) throw XbaseError("expression: evaluating an empty expression");
  return *p;
}

void checkRecord(const Program& p, const RecordView& record) {
  if (p.fieldCount > record.fields().size()) {
    throw XbaseError("expression \"" + shown(p.text) + "\": the record has " +
                     std::to_string(record.fields().size()) +
                     " fields, fewer than the table it was compiled for");
  }
}

[[noreturn]] void wrongResultType(const Program& p, Type wanted) {
  throw XbaseError("expression \"" + shown(p.text) + "\" gives " + typeName(p.type) + ", not " +
                   typeName(wanted));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Expression

Expression Expression::compile(std::string_view text, const std::vector<FieldInfo>& fields) {
  if (text.size() > kMaxTextLength) {
    throw XbaseError("expression too long: " + std::to_string(text.size()) +
                     " characters, at most " + std::to_string(kMaxTextLength));
  }
  auto program = std::make_shared<Program>();
  program->text = std::string(text);
  Parser parser(program->text, fields);
  program->root = parser.parseAll();
  const Node& root = *program->root;
  program->type = root.type;
  program->fieldCount = root.fieldCount;
  program->usesDeleted = root.deleted;
  switch (root.type) {
    case Type::Numeric:
    case Type::Date:
      program->length = 8;
      break;
    case Type::Logical:
      program->length = 1;
      break;
    case Type::Character:
      if (root.width >= 0) {
        program->length = root.width;
      } else {
        // The width depends on field values: take it from a blank record, as dBase does.
        try {
          std::string s;
          root.append(parser.blank(), s);
          program->length = static_cast<int>(s.size());
        } catch (const XbaseError& e) {
          program->length = 0;
          program->lengthError = std::string("key length of expression \"") + shown(text) +
                                 "\" cannot be determined: " + e.what();
        }
      }
      break;
  }
  Expression e;
  e.program_ = std::move(program);
  return e;
}

Type Expression::type() const {
  return program_ ? program_->type : Type::Logical;
}

int Expression::length() const {
  if (!program_) return 0;
  if (!program_->lengthError.empty()) throw XbaseError(program_->lengthError);
  return program_->length;
}

const std::string& Expression::text() const {
  static const std::string none;
  return program_ ? program_->text : none;
}

bool Expression::usesDeleted() const {
  return program_ && program_->usesDeleted;
}

Value Expression::evaluate(const RecordView& record) const {
  const Program& p = requireProgram(program_);
  checkRecord(p, record);
  const Node& root = *p.root;
  switch (p.type) {
    case Type::Character: {
      std::string s;
      s.reserve(static_cast<size_t>(std::max(p.length, 0)));
      root.append(record, s);
      return Value::chars(std::move(s));
    }
    case Type::Numeric:
      return Value::num(root.number(record));
    case Type::Date:
      return Value::date(root.date(record));
    case Type::Logical:
      return Value::boolean(root.logical(record));
  }
  return Value();
}

bool Expression::evaluateLogical(const RecordView& record) const {
  const Program& p = requireProgram(program_);
  if (p.type != Type::Logical) wrongResultType(p, Type::Logical);
  checkRecord(p, record);
  return p.root->logical(record);
}

void Expression::evaluateText(const RecordView& record, std::string& out, bool padToLength) const {
  const Program& p = requireProgram(program_);
  if (p.type != Type::Character) wrongResultType(p, Type::Character);
  checkRecord(p, record);
  out.clear();
  p.root->append(record, out);
  if (padToLength) out.resize(static_cast<size_t>(length()), ' ');
}

double Expression::evaluateNumber(const RecordView& record) const {
  const Program& p = requireProgram(program_);
  if (p.type != Type::Numeric) wrongResultType(p, Type::Numeric);
  checkRecord(p, record);
  return p.root->number(record);
}

int32_t Expression::evaluateDate(const RecordView& record) const {
  const Program& p = requireProgram(program_);
  if (p.type != Type::Date) wrongResultType(p, Type::Date);
  checkRecord(p, record);
  return p.root->date(record);
}

// ---------------------------------------------------------------------------------------------
// Literals

Value parseLiteral(std::string_view text) {
  const std::string original(text);
  auto bad = [&](const std::string& why) -> XbaseError {
    return XbaseError("bad literal \"" + shown(original) + "\": " + why);
  };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) throw bad("empty");
  const char c = text.front();
  if (c == '"' || c == '\'' || c == '[') {
    const char close = c == '[' ? ']' : c;
    if (text.size() < 2 || text.back() != close) throw bad("unterminated string");
    std::string_view inner = text.substr(1, text.size() - 2);
    if (inner.find(close) != std::string_view::npos) throw bad("text after the closing quote");
    return Value::chars(std::string(inner));
  }
  if (c == '.') {
    if (text.size() == 3 && text[2] == '.') {
      char l = text[1];
      if (l == 'T' || l == 't' || l == 'Y' || l == 'y') return Value::boolean(true);
      if (l == 'F' || l == 'f' || l == 'N' || l == 'n') return Value::boolean(false);
    }
  }
  if (text.size() == 10 && text[0] == '0' && (text[1] == 'd' || text[1] == 'D')) {
    std::string_view digits = text.substr(2);
    if (std::all_of(digits.begin(), digits.end(), isDigit)) {
      if (digits == "00000000") return Value::date(0);
      int32_t j = julianFromDtos(digits);
      if (j == 0) throw bad("invalid date");
      return Value::date(j);
    }
  }
  // A number: optional sign, digits with an optional point.
  std::string_view num = text;
  bool negative = false;
  if (num.front() == '-' || num.front() == '+') {
    negative = num.front() == '-';
    num.remove_prefix(1);
  }
  size_t digits = 0, points = 0;
  for (char ch : num) {
    if (isDigit(ch)) {
      ++digits;
    } else if (ch == '.') {
      ++points;
    } else {
      throw bad("not a string, number, logical or 0dYYYYMMDD date");
    }
  }
  if (digits == 0 || points > 1) throw bad("not a number");
  double d = 0.0;
  auto res = std::from_chars(num.data(), num.data() + num.size(), d);
  if (res.ec != std::errc() || res.ptr != num.data() + num.size()) throw bad("not a number");
  return Value::num(negative ? -d : d);
}

}  // namespace kv::xbase
