#include "endofday/consolidation_groups.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "endofday/consolidation.h"
#include "endofday/record_reader.h"
#include "station/services.h"
#include "xbase/expr.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

// A raw record as the expression evaluator reads it.
class TRawRecordView : public x::RecordView {
 public:
  explicit TRawRecordView(const std::vector<x::FieldInfo>& fields) : fields_(fields) {}
  void Set(const char* record, uint32_t recno) {
    record_ = record;
    recno_ = recno;
  }
  const std::vector<x::FieldInfo>& fields() const override { return fields_; }
  std::string_view rawField(size_t index) const override {
    const x::FieldInfo& f = fields_[index];
    return std::string_view(record_ + f.offset, f.length);
  }
  bool isDeleted() const override { return TRecordReader::Deleted(record_); }
  uint32_t recordNumber() const override { return recno_; }

 private:
  const std::vector<x::FieldInfo>& fields_;
  const char* record_ = nullptr;
  uint32_t recno_ = 0;
};

struct TCandidate {
  std::string key;
  TConsolidationMember member;
};

// Rounded as the engine's integer reads round (OptIFetch).
long RoundedInteger(const TFieldSlot& slot, const char* record, long missing) {
  if (!slot.Present()) return missing;
  return static_cast<long>(std::llround(slot.Number(record)));
}

}  // namespace

std::vector<TConsolidationGroup> FindConsolidationGroups(std::string_view shipDayTable,
                                                         bool consNoCustId) {
  TRecordReader ship(shipDayTable);
  const auto& fields = ship.File().fields();
  const bool hasNtfEnable = ship.Field("NTFENABLE").Present();
  const x::Expression filter =
      x::Expression::compile(ConsolidationFilter(consNoCustId, hasNtfEnable), fields);
  const x::Expression key =
      x::Expression::compile(ConsolidationKeyExpression(consNoCustId), fields);
  const TFieldSlot id = ship.Field("SHIPMENTID"), rs = ship.Field("RS"), gcc = ship.Field("GCC"),
                   idg = ship.Field("IDG");

  std::vector<TCandidate> candidates;
  TRawRecordView view(fields);
  for (uint32_t r = 1; r <= ship.Count(); ++r) {
    const char* record = ship.Record(r);
    if (TRecordReader::Deleted(record)) continue;
    view.Set(record, r);
    if (!filter.evaluateLogical(view)) continue;
    if (station::ReturnKindFromRs(static_cast<int>(RoundedInteger(rs, record, 0))) != 0) continue;
    if (RoundedInteger(gcc, record, 0) != 0 || idg.Flag(record)) continue;
    TCandidate c;
    key.evaluateText(view, c.key, true);
    c.member = {r, static_cast<long>(std::llround(id.Number(record)))};
    candidates.push_back(std::move(c));
  }
  std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
    return a.key != b.key ? a.key < b.key : a.member.recno < b.member.recno;
  });

  std::vector<TConsolidationGroup> groups;
  for (size_t i = 0; i < candidates.size();) {
    size_t end = i + 1;
    while (end < candidates.size() && candidates[end].key == candidates[i].key) ++end;
    if (end - i > 1) {
      TConsolidationGroup& g = groups.emplace_back();
      for (size_t k = i; k < end; ++k) g.push_back(candidates[k].member);
    }
    i = end;
  }
  return groups;
}

}  // namespace kv::endofday
