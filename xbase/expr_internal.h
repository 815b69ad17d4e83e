// Inside of the expression evaluator (expr.h): the compiled tree and its helpers. Not for use
// outside xbase/expr*.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr.h"
#include "xbase/value.h"

namespace kv::xbase::expr_detail {

constexpr size_t kMaxTextLength = 65536;  // characters of expression text
constexpr int kMaxNesting = 64;     // parentheses, calls and prefix operators inside each other
constexpr int kMaxTreeDepth = 256;  // depth of the compiled tree (bounds evaluation recursion)
constexpr size_t kMaxStringLength = 65535;  // longest Character result

// A node of the compiled tree. Its type is fixed at compile time; the evaluator calls only the
// accessor of that type. Character nodes append their value to a caller's string, so a whole key
// is built in one buffer without temporaries.
class Node {
 public:
  explicit Node(Type t) : type(t) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Type type;
  int width = -1;         // Character: static width (key length), -1 when it depends on values
  bool pure = true;       // false for DELETED(), RECNO(), DATE() and fields
  bool constant = false;  // pure and every argument constant: computed once at compile time
  bool deleted = false;   // DELETED() is used somewhere below
  int depth = 1;
  uint32_t fieldCount = 0;  // 1 + the highest field index used below, 0 when none
  std::vector<std::unique_ptr<Node>> args;

  virtual double number(const RecordView& r) const;
  virtual int32_t date(const RecordView& r) const;
  virtual bool logical(const RecordView& r) const;
  virtual void append(const RecordView& r, std::string& out) const;
  // The Character value as a view that stays valid while `scratch` and the record are
  // unchanged. Fields and literals give their bytes without copying.
  virtual std::string_view view(const RecordView& r, std::string& scratch) const;
  virtual bool isLiteral() const { return false; }

  // Fills depth, constant, deleted and fieldCount from the arguments.
  void finish();
};

using NodePtr = std::unique_ptr<Node>;

// A string from a per-thread pool, for comparisons and functions that need an argument's whole
// text. Leases are taken and returned in stack order; the strings keep their capacity, so
// evaluation does not allocate once warmed up.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string& str() { return *s_; }

 private:
  std::string* s_;
};

// A record whose fields are all blank: constant folding and key lengths that depend on values.
class BlankRecord : public RecordView {
 public:
  explicit BlankRecord(const std::vector<FieldInfo>& fields) : fields_(fields) {}
  const std::vector<FieldInfo>& fields() const override { return fields_; }
  std::string_view rawField(size_t index) const override;
  bool isDeleted() const override { return false; }
  uint32_t recordNumber() const override { return 0; }

 private:
  const std::vector<FieldInfo>& fields_;
};

// The compiled, immutable form of one expression, shared by copies of Expression.
struct Program {
  std::string text;
  NodePtr root;
  Type type = Type::Logical;
  int length = 0;
  std::string lengthError;  // set when the key length could not be determined
  uint32_t fieldCount = 0;
  bool usesDeleted = false;
};

// ---- Node factories (expr_nodes.cpp) ----
NodePtr makeLiteral(Value v);
NodePtr makeField(size_t index, const FieldInfo& field);
enum class ArithOp { Add, Sub, Mul, Div, Mod, Pow };
NodePtr makeArith(ArithOp op, NodePtr l, NodePtr r);
NodePtr makeNegate(NodePtr operand);
NodePtr makeConcat(NodePtr l, NodePtr r);      // +, n-ary
NodePtr makeConcatTrim(NodePtr l, NodePtr r);  // -
NodePtr makeDateAdd(NodePtr date, NodePtr days);
NodePtr makeDateSub(NodePtr date, NodePtr days);
NodePtr makeDateDiff(NodePtr l, NodePtr r);
enum class CompareOp { Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains };
NodePtr makeCompare(CompareOp op, NodePtr l, NodePtr r);
NodePtr makeAnd(NodePtr l, NodePtr r);  // n-ary, short-circuit
NodePtr makeOr(NodePtr l, NodePtr r);
NodePtr makeNot(NodePtr operand);

// ---- Functions (expr_functions.cpp) ----
struct FunctionInfo;
// Finds a function by its name or a unique abbreviation of 4 or more letters; nullptr if none.
// `ambiguous` is set when an abbreviation matches several names.
const FunctionInfo* findFunction(std::string_view name, bool& ambiguous);
const char* functionName(const FunctionInfo& f);
int functionMinArgs(const FunctionInfo& f);
int functionMaxArgs(const FunctionInfo& f);
// Checks the argument types and builds the call. Returns an empty pointer and sets `error` to
// a message (without position) when the arguments do not fit.
NodePtr makeCall(const FunctionInfo& f, std::vector<NodePtr> args, std::string& error);

// ---- Helpers shared by the files ----
const char* typeName(Type t);
int64_t toCount(double x);  // truncates toward zero, clamped to +-1e15, NaN gives 0
double roundHalfAway(double x, int decimals);
void appendStr(double n, int64_t len, int64_t decimals, std::string& out);  // STR()
void appendDtoc(int32_t julian, std::string& out);
int32_t ctod(std::string_view text);
double val(std::string_view text);
int32_t todayJulian();
int32_t minJulian();  // 0001-01-01
int32_t maxJulian();  // 9999-12-31
// dBase comparison of strings under SET EXACT OFF: 0 when a starts with b (a at least as long).
int compareExactOff(std::string_view a, std::string_view b);
std::string numberText(double x);  // for messages: 300, -1.5, 1e+300
[[noreturn]] void runtimeError(const std::string& message);

}  // namespace kv::xbase::expr_detail
