// Helpers shared by the service and zone lookups (services.cpp, zones.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "station/services.h"
#include "station/table_context.h"

namespace kv::station::services_detail {

std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
std::string Upper(std::string_view text);

// A field's text with the blanks around it cut; "" for a missing field.
std::string Text(int table, std::string_view field);
// A field as a flag: a logical field's value, or a numeric one that is not 0. A missing field
// reads false without an error report (several flags are missing from older tables).
bool Flag(int table, std::string_view field);
// A numeric field (a logical one as 1 or 0); 0 when missing.
int Number(int table, std::string_view field);

// d4seek, except that an empty key finds nothing (it would match the first row).
int Seek(int table, std::string_view key);
// A seek that stopped on a row: on the key itself (0) or on the next higher one (2).
inline bool OnRow(int rc) {
  return rc == 0 || rc == 2;
}

}  // namespace kv::station::services_detail

namespace kv::station {

// The span of one public operation: the engine context it opens its tables in (the program's
// published one, or a private one) and a fresh error text. Operations called from inside
// another share its context.
class TServices::Operation {
 public:
  explicit Operation(TServices& owner);
  ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  bool Ok() const { return owner_.error_.empty(); }

 private:
  TServices& owner_;
  std::optional<TEngineUse> engine_;
};

}  // namespace kv::station
