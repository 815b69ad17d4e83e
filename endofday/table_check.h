// The close's look at the station's working tables before it changes anything: a table that is
// missing, does not read, is cut short, whose header disagrees with its file, or whose index
// does not read or disagrees with the table stops the close, so that nothing is moved from a
// table that cannot be trusted.
#pragma once

#include <string>
#include <vector>

#include "endofday/update_tables.h"

namespace kv::endofday {

// One damaged table: its name, what is wrong, and what the operator does about it. Texts in the
// station's language.
struct TTableDamage {
  std::string table;   // "SHIPMENT", ...
  std::string damage;  // one sentence
  std::string remedy;  // one sentence, naming the command to run where there is one
};

// Checks SHIPMENT, PACKAGE, DANGER and INVOICE of the data directory: the file against its
// header (under the table's write lock, so that an append in progress is not taken for damage)
// and every tag of the index against the table. Changes nothing. Empty when all are sound.
std::vector<TTableDamage> CheckWorkingTables(const TCloseConfig& config);

// The status lines of a damage report: one per table and the closing line that the close stops
// before changing any table.
void ReportDamage(const TCloseConfig& config, const std::vector<TTableDamage>& damage);

}  // namespace kv::endofday
