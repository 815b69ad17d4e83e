#include "xbase/engine.h"

#include <sys/stat.h>

#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/paths.h"
#include "xbase/table.h"

namespace kv::xbase {

namespace {

constexpr int kFieldBits = 11;  // field and tag handles: table handle << 11 | index + 1
constexpr int kMaxTableHandle = (1 << 20) - 1;
constexpr size_t kPoolLimit = 48;

struct Context {
  bool errFieldName = true;
  std::string error;
  std::set<int> tables;
};

struct OpenTable {
  std::unique_ptr<Table> table;
  int cb = 0;
};

struct Pooled {
  std::unique_ptr<Table> table;
};

struct Relation {
  int t = 0;
  std::optional<Expression> query;
};

class Engine {
 public:
  std::map<int, Context> contexts;
  int nextContext = 1;
  std::vector<OpenTable> tables{1};  // slot 0 unused
  std::vector<int> freeSlots;
  std::deque<Pooled> pool;
  std::unordered_map<std::string, std::string> resolved;
  // While paths are held (code4holdPaths): the file each path named at its first open, with
  // its identity then.
  int pathHolds = 0;
  std::unordered_map<std::string, std::pair<std::string, struct stat>> held;
  std::map<int, Relation> relations;
  int nextRelation = 1;
  std::string engineError;

  Context* context(int cb) {
    auto it = contexts.find(cb);
    return it == contexts.end() ? nullptr : &it->second;
  }

  Table* table(int t) {
    if (t <= 0 || static_cast<size_t>(t) >= tables.size()) return nullptr;
    return tables[static_cast<size_t>(t)].table.get();
  }

  void setError(int cb, const std::string& text) {
    engineError = text;
    if (Context* c = context(cb)) c->error = text;
  }

  void setTableError(int t, const std::string& text) {
    int cb =
        (t > 0 && static_cast<size_t>(t) < tables.size()) ? tables[static_cast<size_t>(t)].cb : 0;
    setError(cb, text);
  }

  int addTable(std::unique_ptr<Table> tab, int cb) {
    int slot = 0;
    if (!freeSlots.empty()) {
      slot = freeSlots.back();
      freeSlots.pop_back();
    } else {
      if (tables.size() > static_cast<size_t>(kMaxTableHandle)) {
        throw XbaseError("too many open tables");
      }
      tables.emplace_back();
      slot = static_cast<int>(tables.size() - 1);
    }
    tables[static_cast<size_t>(slot)] = OpenTable{std::move(tab), cb};
    if (Context* c = context(cb)) c->tables.insert(slot);
    return slot;
  }

  // The file a station path names, with its identity as of now (one stat when the name was
  // resolved before and still names a file).
  std::string resolve(std::string_view path, struct stat& st) {
    std::string key(path);
    if (key.size() < 4 || !iequals(std::string_view(key).substr(key.size() - 4), ".dbf")) {
      key += ".dbf";
    }
    if (pathHolds > 0) {
      if (auto h = held.find(key); h != held.end()) {
        st = h->second.second;
        return h->second.first;
      }
    }
    std::string real = resolveNow(key, path, st);
    if (pathHolds > 0) held.emplace(std::move(key), std::make_pair(real, st));
    return real;
  }

  std::string resolveNow(const std::string& key, std::string_view path, struct stat& st) {
    auto it = resolved.find(key);
    if (it != resolved.end() && ::stat(it->second.c_str(), &st) == 0) return it->second;
    std::string real = platform::resolvePath(key).string();
    if (resolved.size() > 4096) resolved.clear();
    resolved[key] = real;
    if (::stat(real.c_str(), &st) != 0) throw XbaseError("table not found: " + std::string(path));
    return real;
  }

  std::unique_ptr<Table> open(std::string_view path) {
    struct stat st {};
    std::string real = resolve(path, st);
    for (auto it = pool.begin(); it != pool.end();) {
      if (it->table->path() != real) {
        ++it;
      } else if (it->table->device() == static_cast<uint64_t>(st.st_dev) &&
                 it->table->inode() == static_cast<uint64_t>(st.st_ino)) {
        std::unique_ptr<Table> t = std::move(it->table);
        pool.erase(it);
        return t;
      } else {
        // The path names another file now (the table was replaced): this one is not opened
        // again, and kept open it would hold a removed file's space.
        it = pool.erase(it);
      }
    }
    return Table::open(real);
  }

  void release(std::unique_ptr<Table> t) {
    t->rewind();
    pool.push_front(Pooled{std::move(t)});
    while (pool.size() > kPoolLimit) pool.pop_back();
  }

  int closeTable(int t) {
    Table* tab = table(t);
    if (!tab) return -1;
    OpenTable& slot = tables[static_cast<size_t>(t)];
    if (Context* c = context(slot.cb)) c->tables.erase(t);
    std::unique_ptr<Table> owned = std::move(slot.table);
    slot.cb = 0;
    freeSlots.push_back(t);
    for (auto it = relations.begin(); it != relations.end();) {
      it = it->second.t == t ? relations.erase(it) : std::next(it);
    }
    owned->flush();
    release(std::move(owned));
    return 0;
  }
};

Engine& engine() {
  static Engine e;
  return e;
}

// Runs one engine call, turning any failure into the error result and the context's error text.
template <typename R, typename F>
R guarded(int t, R failure, F&& fn) {
  try {
    return fn();
  } catch (const std::exception& e) {
    engine().setTableError(t, e.what());
    return failure;
  }
}

Table* tableOrThrow(int t) {
  Table* tab = engine().table(t);
  if (!tab) throw XbaseError("invalid table handle " + std::to_string(t));
  return tab;
}

struct FieldRef {
  Table* table;
  int index;
};

FieldRef fieldOrThrow(int f) {
  int t = f >> kFieldBits;
  int idx = (f & ((1 << kFieldBits) - 1)) - 1;
  Table* tab = engine().table(t);
  if (!tab || idx < 0 || idx >= static_cast<int>(tab->fields().size())) {
    throw XbaseError("invalid field handle " + std::to_string(f));
  }
  return {tab, idx};
}

int tableOfHandle(int h) {
  return h >> kFieldBits;
}

}  // namespace

int code4initP() {
  Engine& e = engine();
  int cb = e.nextContext++;
  e.contexts[cb] = Context{};
  return cb;
}

int code4close(int cb) {
  Engine& e = engine();
  Context* c = e.context(cb);
  if (!c) return -1;
  std::set<int> open = c->tables;
  for (int t : open) {
    try {
      e.closeTable(t);
    } catch (const std::exception& ex) {
      e.engineError = ex.what();
    }
  }
  e.contexts.erase(cb);
  return 0;
}

int code4holdPaths(bool on) {
  Engine& e = engine();
  if (on) {
    ++e.pathHolds;
  } else if (e.pathHolds > 0 && --e.pathHolds == 0) {
    e.held.clear();
  }
  return e.pathHolds;
}

int code4errFieldName(int cb, int value) {
  Context* c = engine().context(cb);
  if (!c) return 0;
  int old = c->errFieldName ? 1 : 0;
  c->errFieldName = value != 0;
  return old;
}

std::string code4errorText(int cb) {
  if (cb == 0) return engine().engineError;
  Context* c = engine().context(cb);
  return c ? c->error : std::string();
}

void code4errorClear(int cb) {
  if (cb == 0) engine().engineError.clear();
  if (Context* c = engine().context(cb)) c->error.clear();
}

void code4errorSet(int cb, std::string_view text) {
  engine().setError(cb, std::string(text));
}

int d4context(int t) {
  Engine& e = engine();
  return e.table(t) ? e.tables[static_cast<size_t>(t)].cb : 0;
}

int d4open(int cb, std::string_view path) {
  Engine& e = engine();
  try {
    if (!e.context(cb)) throw XbaseError("invalid engine context");
    return e.addTable(e.open(path), cb);
  } catch (const std::exception& ex) {
    e.setError(cb, ex.what());
    return 0;
  }
}

int d4close(int t) {
  return guarded(t, -1, [&] { return engine().closeTable(t); });
}

int d4top(int t) {
  return guarded(t, -1, [&] { return tableOrThrow(t)->top(); });
}
int d4bottom(int t) {
  return guarded(t, -1, [&] { return tableOrThrow(t)->bottom(); });
}
int d4skip(int t, long count) {
  return guarded(t, -1, [&] { return tableOrThrow(t)->skip(count); });
}
int d4eof(int t) {
  return guarded(t, 1, [&] { return tableOrThrow(t)->eof() ? 1 : 0; });
}
int d4bof(int t) {
  return guarded(t, 1, [&] { return tableOrThrow(t)->bof() ? 1 : 0; });
}
int d4go(int t, long recno) {
  return guarded(t, -1, [&] {
    if (recno < 1) return tableOrThrow(t)->go(0);
    return tableOrThrow(t)->go(static_cast<uint32_t>(recno));
  });
}
long d4recNo(int t) {
  return guarded(t, -1L, [&] {
    Table* tab = tableOrThrow(t);
    return tab->recno() == 0 ? (tab->eof() ? static_cast<long>(tab->recordCount()) + 1 : 0L)
                             : static_cast<long>(tab->recno());
  });
}
long d4recCount(int t) {
  return guarded(t, -1L, [&] { return static_cast<long>(tableOrThrow(t)->recordCount()); });
}
long d4recCountDo(int t) {
  return d4recCount(t);
}

int d4seek(int t, std::string_view key) {
  return guarded(t, -1, [&] { return tableOrThrow(t)->seek(key); });
}
int d4seekNext(int t, std::string_view key) {
  return guarded(t, -1, [&] { return tableOrThrow(t)->seekNext(key); });
}
int d4seekDouble(int t, double key) {
  return guarded(t, -1, [&] { return tableOrThrow(t)->seekDouble(key); });
}
int d4seekNextDouble(int t, double key) {
  return guarded(t, -1, [&] { return tableOrThrow(t)->seekNextDouble(key); });
}

int d4appendBlank(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->appendBlank();
    return 0;
  });
}
int d4batchBegin(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->beginBulk();
    return 0;
  });
}
int d4batchEnd(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->endBulk();
    return 0;
  });
}
int d4delete(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->markDeleted(true);
    return 0;
  });
}
int d4recall(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->markDeleted(false);
    return 0;
  });
}
int d4deleted(int t) {
  return guarded(t, 0, [&] { return tableOrThrow(t)->isDeleted() ? 1 : 0; });
}
int d4pack(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->pack();
    return 0;
  });
}
int d4zap(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->zap();
    return 0;
  });
}
int d4reindex(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->reindex();
    return 0;
  });
}
int d4flush(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->flush();
    return 0;
  });
}

int d4lock(int t, long recno) {
  return guarded(t, -1, [&] {
    Table* tab = tableOrThrow(t);
    if (recno < 1) throw XbaseError("cannot lock record " + std::to_string(recno));
    return tab->lockRecord(static_cast<uint32_t>(recno)) ? 0 : 1;
  });
}
int d4lockFile(int t) {
  return guarded(t, -1, [&] { return tableOrThrow(t)->lockFile() ? 0 : 1; });
}
int d4lockAll(int t) {
  return d4lockFile(t);
}
int d4unlock(int t) {
  return guarded(t, -1, [&] {
    tableOrThrow(t)->unlockAll();
    return 0;
  });
}

int d4field(int t, std::string_view name) {
  Engine& e = engine();
  Table* tab = e.table(t);
  if (!tab) {
    e.setTableError(t, "invalid table handle " + std::to_string(t));
    return 0;
  }
  int idx = tab->fieldIndex(name);
  if (idx < 0) {
    int cb = e.tables[static_cast<size_t>(t)].cb;
    Context* c = e.context(cb);
    if (!c || c->errFieldName) {
      e.setError(cb, "field " + std::string(name) + " not found in " + tab->path());
    }
    return 0;
  }
  return (t << kFieldBits) | (idx + 1);
}

int d4numFields(int t) {
  return guarded(t, -1, [&] { return static_cast<int>(tableOrThrow(t)->fields().size()); });
}

int d4fieldJ(int t, int position) {
  return guarded(t, 0, [&] {
    Table* tab = tableOrThrow(t);
    if (position < 1 || position > static_cast<int>(tab->fields().size())) return 0;
    return (t << kFieldBits) | position;
  });
}

std::string f4name(int f) {
  return guarded(tableOfHandle(f), std::string(), [&] {
    FieldRef r = fieldOrThrow(f);
    return r.table->fields()[static_cast<size_t>(r.index)].name;
  });
}
char f4type(int f) {
  return guarded(tableOfHandle(f), '\0', [&] {
    FieldRef r = fieldOrThrow(f);
    return r.table->fields()[static_cast<size_t>(r.index)].type;
  });
}
int f4len(int f) {
  return guarded(tableOfHandle(f), 0, [&] {
    FieldRef r = fieldOrThrow(f);
    return static_cast<int>(r.table->fields()[static_cast<size_t>(r.index)].length);
  });
}
int f4decimals(int f) {
  return guarded(tableOfHandle(f), 0, [&] {
    FieldRef r = fieldOrThrow(f);
    return static_cast<int>(r.table->fields()[static_cast<size_t>(r.index)].decimals);
  });
}
std::string f4str(int f) {
  return guarded(tableOfHandle(f), std::string(), [&] {
    FieldRef r = fieldOrThrow(f);
    return std::string(r.table->rawField(static_cast<size_t>(r.index)));
  });
}
std::string_view f4raw(int f) {
  return guarded(tableOfHandle(f), std::string_view(), [&] {
    FieldRef r = fieldOrThrow(f);
    return r.table->rawField(static_cast<size_t>(r.index));
  });
}
double f4double(int f) {
  return guarded(tableOfHandle(f), 0.0, [&] {
    FieldRef r = fieldOrThrow(f);
    Value v = r.table->fieldValue(r.index);
    if (v.type == Type::Character) return std::strtod(v.text.c_str(), nullptr);
    if (v.type == Type::Date) return static_cast<double>(v.julian);
    if (v.type == Type::Logical) return v.logical ? 1.0 : 0.0;
    return v.number;
  });
}
long f4long(int f) {
  return static_cast<long>(f4double(f));
}
int f4true(int f) {
  return guarded(tableOfHandle(f), 0, [&] {
    FieldRef r = fieldOrThrow(f);
    std::string_view raw = r.table->rawField(static_cast<size_t>(r.index));
    char c = raw.empty() ? ' ' : raw[0];
    return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
  });
}
int f4assign(int f, std::string_view text) {
  return guarded(tableOfHandle(f), -1, [&] {
    FieldRef r = fieldOrThrow(f);
    const FieldInfo& fi = r.table->fields()[static_cast<size_t>(r.index)];
    if (fi.type == 'N' || fi.type == 'F') {
      r.table->setField(r.index, Value::num(std::strtod(std::string(text).c_str(), nullptr)));
    } else {
      r.table->setFieldRaw(r.index, text);
    }
    return 0;
  });
}
int f4assignInt(int f, long value) {
  return f4assignDouble(f, static_cast<double>(value));
}
int f4assignDouble(int f, double value) {
  return guarded(tableOfHandle(f), -1, [&] {
    FieldRef r = fieldOrThrow(f);
    const FieldInfo& fi = r.table->fields()[static_cast<size_t>(r.index)];
    if (fi.type == 'D') {
      r.table->setField(r.index, Value::date(static_cast<int32_t>(value)));
    } else {
      r.table->setField(r.index, Value::num(value));
    }
    return 0;
  });
}
int f4assignLogical(int f, bool value) {
  return guarded(tableOfHandle(f), -1, [&] {
    FieldRef r = fieldOrThrow(f);
    r.table->setField(r.index, Value::boolean(value));
    return 0;
  });
}

int d4index(int t, std::string_view) {
  return guarded(t, 0, [&] {
    tableOrThrow(t);
    return t;
  });
}

int d4tag(int t, std::string_view name) {
  return guarded(t, 0, [&] {
    int idx = tableOrThrow(t)->findTag(name);
    return idx < 0 ? 0 : (t << kFieldBits) | (idx + 1);
  });
}
int d4tagDefault(int t) {
  return guarded(t, 0, [&] { return tableOrThrow(t)->tagCount() > 0 ? (t << kFieldBits) | 1 : 0; });
}
int d4tagSelected(int t) {
  return guarded(t, 0, [&] {
    int sel = tableOrThrow(t)->selectedTag();
    return sel < 0 ? 0 : (t << kFieldBits) | (sel + 1);
  });
}
int d4tagSelect(int t, int tag) {
  return guarded(t, -1, [&] {
    Table* tab = tableOrThrow(t);
    if (tag == 0) {
      tab->selectTag(-1);
      return 0;
    }
    if (tableOfHandle(tag) != t) throw XbaseError("the tag belongs to another table");
    tab->selectTag((tag & ((1 << kFieldBits) - 1)) - 1);
    return 0;
  });
}
int d4tagSelectP(int t, std::string_view name) {
  return guarded(t, -1, [&] {
    Table* tab = tableOrThrow(t);
    std::string_view n = name;
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    if (n.empty()) {
      tab->selectTag(-1);
      return 0;
    }
    int idx = tab->findTag(n);
    if (idx < 0) throw XbaseError("tag " + std::string(n) + " not found in " + tab->path());
    tab->selectTag(idx);
    return 0;
  });
}
std::string t4alias(int tag) {
  return guarded(tableOfHandle(tag), std::string(), [&] {
    Table* tab = tableOrThrow(tableOfHandle(tag));
    return tab->tagDef((tag & ((1 << kFieldBits) - 1)) - 1).name;
  });
}

int i4tagAdd(int index, std::string_view name, std::string_view keyExpr, std::string_view forExpr,
             bool unique, bool descending) {
  return guarded(index, -1, [&] {
    Table* tab = tableOrThrow(index);
    tab->addTag(
        TagDef{std::string(name), std::string(keyExpr), std::string(forExpr), unique, descending});
    return 0;
  });
}

int relate4init(int t) {
  return guarded(t, 0, [&] {
    tableOrThrow(t);
    Engine& e = engine();
    int r = e.nextRelation++;
    e.relations[r] = Relation{t, std::nullopt};
    return r;
  });
}

namespace {
Relation* relationOrThrow(int r) {
  auto it = engine().relations.find(r);
  if (it == engine().relations.end()) throw XbaseError("invalid query handle");
  return &it->second;
}

int advanceToMatch(Relation* rel, int code) {
  Table* tab = tableOrThrow(rel->t);
  while (code == kOk) {
    if (!rel->query || tab->matches(*rel->query)) return kOk;
    code = tab->skip(1);
  }
  return code == kBof ? kEof : code;
}
}  // namespace

int relate4querySet(int relation, std::string_view expr) {
  return guarded(0, -1, [&] {
    Relation* rel = relationOrThrow(relation);
    Table* tab = tableOrThrow(rel->t);
    std::string text(expr);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) {
      rel->query.reset();
      return 0;
    }
    Expression e = tab->compile(text);
    if (e.type() != Type::Logical) throw XbaseError("the query is not a condition: " + text);
    rel->query = std::move(e);
    return 0;
  });
}

int relate4top(int relation) {
  return guarded(0, -1, [&] {
    Relation* rel = relationOrThrow(relation);
    return advanceToMatch(rel, tableOrThrow(rel->t)->top());
  });
}

int relate4skip(int relation, long count) {
  return guarded(0, -1, [&] {
    Relation* rel = relationOrThrow(relation);
    Table* tab = tableOrThrow(rel->t);
    int code = kOk;
    for (long i = 0; i < count && code == kOk; ++i) {
      code = advanceToMatch(rel, tab->skip(1));
    }
    return code;
  });
}

int relate4free(int relation) {
  engine().relations.erase(relation);
  return 0;
}

void date4today(std::string& buffer) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  buffer = dtosFromJulian(julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

}  // namespace kv::xbase
