// The fields of an open table by name, each looked up once: the export files read a hundred
// fields of every record, and a look-up by name walks the table's field list.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/datetime.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

class TFieldCache {
 public:
  explicit TFieldCache(int t) : t_(t) {}

  int Table() const { return t_; }
  // The field handle; 0 when the table has no such field (no engine report is made). `name`
  // must outlive the cache (the callers pass literals).
  int Of(const char* name) {
    auto [it, added] = fields_.try_emplace(name, 0);
    if (added) {
      const int cb = xbase::d4context(t_);
      const int saved = xbase::code4errFieldName(cb, 0);
      it->second = xbase::d4field(t_, name);
      xbase::code4errFieldName(cb, saved);
    }
    return it->second;
  }

  // The current record's values; a missing field gives "", 0 or false.
  std::string Text(const char* name) {
    const int f = Of(name);
    return f ? xbase::f4str(f) : std::string();
  }
  double Number(const char* name) {
    const int f = Of(name);
    return f ? xbase::f4double(f) : 0.0;
  }
  long Integer(const char* name) {
    const double v = Number(name);
    return static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
  }
  bool Flag(const char* name) {
    const int f = Of(name);
    return f && xbase::f4true(f);
  }
  // 0 for a missing field or a blank date.
  platform::DateTime Date(const char* name) {
    const int f = Of(name);
    return f ? xbase::dtfetch(t_, name) : 0;
  }

 private:
  int t_;
  std::unordered_map<const char*, int> fields_;
};

}  // namespace kv::endofday
