// The consolidation's writes: every group's merged shipments go into its survivor (totals,
// notification slots and package rows, as MergeShipment and the package re-pointing do them),
// the merged records leave the day shipment table, and the indexes of the day shipment and
// package tables are built again, the "condate" tag among them, all with few large writes: the
// moved package rows are written in place, run by run, the day shipment table is rewritten once,
// page by page, each under its table's file lock, and each table's tags are built in one pass.
// Neither table's tags need to be current before (the close leaves them unbuilt for it).
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "endofday/consolidation_groups.h"

namespace kv::endofday {

// The totals a survivor takes from each merged shipment (with PKG_COUNT).
inline constexpr const char* kConsolidationTotals[] = {"TOT_WGT", "TOT_DIM", "BILL_WGT",
                                                       "DECL_VALUE", "ADD_CHARGE"};

// Merges `groups` (FindConsolidationGroups) in the day tables (station paths without
// extension) and packs the day shipment and package tables, whose indexes then hold all their
// tags, the day shipment table's the "condate" tag of `consNoCustId` too. `merged` is called once
// the package rows of the merged shipments have moved. Throws XbaseError when a table cannot be
// read or written; the day tables are then half-merged and the close must be undone.
void MergeConsolidationGroups(std::string_view shipDayTable, std::string_view packDayTable,
                              const std::vector<TConsolidationGroup>& groups, bool consNoCustId,
                              const std::function<void()>& merged);

}  // namespace kv::endofday
