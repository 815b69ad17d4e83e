// The groups of the consolidation, found in one pass over the day shipment table: the records
// the "condate" tag holds (its filter), eligible ones only (no return service, no consolidated
// entry, no dangerous goods), grouped by their "condate" key. Each group lists its records in
// the tag's order (by key, then record number), so its first record is the survivor the walk
// of the tag would keep.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kv::endofday {

struct TConsolidationMember {
  uint32_t recno = 0;
  long shipmentId = 0;
  bool operator==(const TConsolidationMember&) const = default;
};

// A group of two or more shipments: the survivor first, then the shipments merged into it.
using TConsolidationGroup = std::vector<TConsolidationMember>;

// The groups of the day shipment table `shipDayTable` (a station path without extension), in
// the order of their keys; `consNoCustId` is the setting "Cons No CustId". Deleted records
// never take part. Throws XbaseError when the table cannot be read or lacks a field of the
// key or the filter.
std::vector<TConsolidationGroup> FindConsolidationGroups(std::string_view shipDayTable,
                                                         bool consNoCustId);

}  // namespace kv::endofday
