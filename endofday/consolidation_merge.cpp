#include "endofday/consolidation_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "endofday/consolidation.h"
#include "endofday/record_reader.h"
#include "platform/paths.h"
#include "station/table_context.h"
#include "xbase/dbf.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/table_runs.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

constexpr int kLockTimeoutMs = 10000;

std::string Slot(const char* field, int slot) {
  return field + std::to_string(slot);
}

// ---- Fields of a raw record, read and written as the engine's field calls do -------------

long RoundedInteger(const TFieldSlot& f, const char* record) {
  return static_cast<long>(std::llround(f.Number(record)));
}

// The field's bytes, cut or padded with blanks to its width (setFieldRaw).
void PutBytes(const x::FieldInfo& f, char* record, std::string_view bytes) {
  const size_t n = std::min<size_t>(bytes.size(), f.length);
  std::memcpy(record + f.offset, bytes.data(), n);
  std::memset(record + f.offset + n, ' ', f.length - n);
}

// f4assignDouble.
void PutNumber(const TFieldSlot& slot, char* record, double value) {
  if (!slot.Present()) return;
  const x::FieldInfo& f = *slot.Info();
  const x::Value v =
      f.type == 'D' ? x::Value::date(static_cast<int32_t>(value)) : x::Value::num(value);
  PutBytes(f, record, x::formatField(f, v));
}

// f4assignLogical.
void PutFlag(const TFieldSlot& slot, char* record, bool value) {
  if (slot.Present())
    PutBytes(*slot.Info(), record, x::formatField(*slot.Info(), x::Value::boolean(value)));
}

// f4assign.
void PutText(const TFieldSlot& slot, char* record, std::string_view text) {
  if (!slot.Present()) return;
  const x::FieldInfo& f = *slot.Info();
  if (f.type == 'N' || f.type == 'F') {
    PutBytes(f, record,
             x::formatField(f, x::Value::num(std::strtod(std::string(text).c_str(), nullptr))));
  } else {
    PutBytes(f, record, text);
  }
}

// ---- The survivors' records --------------------------------------------------------------

struct TSlotFields {
  TFieldSlot ship, exc, del, sub, email;
};

// The day shipment table's fields that a merge reads and writes.
struct TMergeFields {
  explicit TMergeFields(const TRecordReader& t)
      : pkgCount(t.Field("PKG_COUNT")),
        emailText(t.Field("EMAILTEXT")),
        ntfEnable(t.Field("NTFENABLE")) {
    for (int s = 1; s <= 5; ++s) {
      slots.push_back({t.Field(Slot("NTFSHIP", s)), t.Field(Slot("NTFEXC", s)),
                       t.Field(Slot("NTFDEL", s)), t.Field(Slot("NTFSUB", s)),
                       t.Field(Slot("NTFEMAIL", s))});
    }
    for (const char* n : kConsolidationTotals) totals.push_back(t.Field(n));
  }
  TFieldSlot pkgCount, emailText, ntfEnable;
  std::vector<TSlotFields> slots;
  std::vector<TFieldSlot> totals;
};

// MergeShipment on raw records: `merged` goes into `survivor`.
void MergeRecord(const TMergeFields& f, char* survivor, const char* merged) {
  for (const TSlotFields& s : f.slots) {
    const std::string_view email = s.email.Text(merged);
    if (email.find_first_not_of(' ') == std::string_view::npos) continue;
    // The slot's values are taken whole before any is written (TNTFEmail).
    const bool ship = s.ship.Flag(merged), exc = s.exc.Flag(merged), del = s.del.Flag(merged);
    const auto sub = static_cast<int32_t>(RoundedInteger(s.sub, merged));
    const std::string emailText(f.emailText.Text(merged));
    PutFlag(s.ship, survivor, ship);
    PutFlag(s.exc, survivor, exc);
    PutFlag(s.del, survivor, del);
    PutNumber(s.sub, survivor, sub);
    PutText(s.email, survivor, email);
    PutText(f.emailText, survivor, emailText);
    PutFlag(f.ntfEnable, survivor, true);
  }
  const long packages = f.pkgCount.Present() ? RoundedInteger(f.pkgCount, merged) : 0;
  const long count = f.pkgCount.Present() ? RoundedInteger(f.pkgCount, survivor) : 0;
  PutNumber(f.pkgCount, survivor, static_cast<double>(count + packages));
  for (const TFieldSlot& t : f.totals) {
    PutNumber(t, survivor, t.Number(survivor) + t.Number(merged));
  }
}

// A move of the package rows of one merged shipment.
struct TPackageMove {
  long from = 0, to = 0;
  long numberedAfter = 0;  // the survivor's PKG_COUNT before this merge
};

// The survivors' new records by record number, and the package moves in merge order.
struct TMergePlan {
  std::map<uint32_t, std::string> survivors;
  std::vector<uint32_t> merged;  // ascending
  std::vector<TPackageMove> moves;
};

TMergePlan PlanMerges(std::string_view shipDay, const std::vector<TConsolidationGroup>& groups) {
  TRecordReader ship(shipDay);
  const TMergeFields f(ship);
  TMergePlan plan;
  std::string merged;
  for (const TConsolidationGroup& g : groups) {
    std::string survivor = ship.Copy(g.front().recno);
    for (size_t i = 1; i < g.size(); ++i) {
      merged = ship.Copy(g[i].recno);
      const long count = f.pkgCount.Present() ? RoundedInteger(f.pkgCount, survivor.data()) : 0;
      plan.moves.push_back({g[i].shipmentId, g.front().shipmentId, count});
      MergeRecord(f, survivor.data(), merged.data());
      plan.merged.push_back(g[i].recno);
    }
    plan.survivors.emplace(g.front().recno, std::move(survivor));
  }
  std::sort(plan.merged.begin(), plan.merged.end());
  return plan;
}

// ---- The package rows --------------------------------------------------------------------

// The file and write locks of a table, as a pack holds them; `verb` says what they are for
// when another program holds the table.
class TTableLocks {
 public:
  TTableLocks(x::DbfFile& f, const char* verb) : f_(f) {
    if (!f_.lockFile(kLockTimeoutMs)) {
      throw x::XbaseError(std::string("cannot ") + verb + " " + f_.path() +
                          ": another program is using it");
    }
    if (!f_.lockWrite(kLockTimeoutMs)) {
      f_.unlockFile();
      throw x::XbaseError("timed out waiting for another program to finish writing " + f_.path());
    }
  }
  ~TTableLocks() {
    f_.unlockWrite();
    f_.unlockFile();
  }
  TTableLocks(const TTableLocks&) = delete;
  TTableLocks& operator=(const TTableLocks&) = delete;

 private:
  x::DbfFile& f_;
};

// A package row's new shipment id and package number.
struct TRowMove {
  uint32_t row;
  long to, number;
};

// Every package row of each move takes the survivor's id and the package numbers after its
// packages, written in place under the table's file lock: the table is read in runs of about a
// megabyte, each starting at a row that moves, and each stretch of consecutive rows that move
// is written alone. The table's tags are not kept: they are built again afterwards. `merged` is
// called once every row is written.
void MovePackages(std::string_view packDay, const std::vector<TPackageMove>& moves,
                  const std::function<void()>& merged) {
  if (moves.empty()) return;
  TRecordReader reader(packDay);
  const TFieldSlot id = reader.Field("SHIPMENTID"), number = reader.Field("PKG_NO");
  std::vector<TRowMove> rows;
  {
    const TRowsByValue byId(reader, id);
    for (const TPackageMove& m : moves) {
      long next = m.numberedAfter;
      for (const auto& [value, row] : byId.RowsOf(m.from)) rows.push_back({row, m.to, ++next});
    }
  }
  std::sort(rows.begin(), rows.end(),
            [](const TRowMove& a, const TRowMove& b) { return a.row < b.row; });
  auto file = x::DbfFile::open(platform::resolvePath(std::string(packDay) + ".dbf").string());
  const TTableLocks locks(*file, "move the package rows in");
  const size_t len = file->recordLength();
  const uint32_t perRun = x::recordsPerRun(*file), count = file->recordCount();
  std::string run;
  for (auto r = rows.begin(); r != rows.end();) {
    const uint32_t first = r->row;
    x::readRun(*file, first, std::min(perRun, count - first + 1), run);
    // Each stretch of consecutive rows that move is written alone.
    uint32_t from = first, to = first;
    for (; r != rows.end() && r->row < first + perRun; ++r) {
      if (r->row > to + 1) {
        x::writeRun(*file, from, to - from + 1, run.data() + (from - first) * len);
        from = r->row;
      }
      to = r->row;
      char* record = run.data() + (r->row - first) * len;
      PutNumber(id, record, static_cast<double>(r->to));
      PutNumber(number, record, static_cast<double>(r->number));
    }
    x::writeRun(*file, from, to - from + 1, run.data() + (from - first) * len);
  }
  // The records were written past the cache: what it holds of the table is stale.
  file->dropCache();
  file->touchDate();
  merged();
}

// ---- The pack of the day shipment table --------------------------------------------------

// Rewrites the table without the `merged` records (and any deleted one), the survivors taking
// their new records, in runs of about 1 MB under the file lock. Without a merge the table is
// left as it is: the pack that builds its tags takes out deleted records.
void RewriteShipments(std::string_view shipDay, const TMergePlan& plan) {
  if (plan.merged.empty()) return;
  TRecordReader reader(shipDay);
  const uint32_t count = reader.Count();
  auto file = x::DbfFile::open(platform::resolvePath(std::string(shipDay) + ".dbf").string());
  const TTableLocks locks(*file, "pack");
  const uint32_t len = file->recordLength();
  std::string out;
  out.reserve(x::kRunBytes + len);
  uint32_t kept = 0, written = 0;
  auto flushOut = [&] {
    x::writeRun(*file, written + 1, kept - written, out.data());
    written = kept;
    out.clear();
  };
  auto next = plan.merged.begin();
  for (uint32_t r = 1; r <= count; ++r) {
    const char* record = reader.Record(r);
    if (next != plan.merged.end() && *next == r) {
      ++next;
      continue;
    }
    if (TRecordReader::Deleted(record)) continue;
    const auto survivor = plan.survivors.find(r);
    out.append(survivor == plan.survivors.end() ? std::string_view(record, len)
                                                : std::string_view(survivor->second));
    ++kept;
    if (out.size() >= x::kRunBytes) flushOut();
  }
  if (!out.empty()) flushOut();
  file->truncate(kept);
}

// Whether the table already has the "condate" tag of `consNoCustId` (the close creates the day
// shipment table with it, and its tags are built and kept current from then on).
bool HasConsolidationTag(std::string_view shipDay, bool consNoCustId) {
  const auto table = x::Table::open(shipDay);
  const int tag = table->findTag("condate");
  if (tag < 0) return false;
  const x::TagDef has = table->tagDef(tag);
  const x::TagDef wanted = ConsolidationTag(consNoCustId, table->fieldIndex("NTFENABLE") >= 0);
  return has.keyExpr == wanted.keyExpr && has.forExpr == wanted.forExpr &&
         has.unique == wanted.unique && has.descending == wanted.descending;
}

// Every tag of the day shipment table built from one read of it, the "condate" tag among them:
// its pack takes out any deleted record (the rewrite left none, and the close's day tables have
// none) and builds every tag in large runs. Through the engine's
// handle, so that a table the engine keeps open for the next open knows the tags; a tag that
// handle's table does not know (added behind it) is added again.
void BuildShipmentTags(std::string_view shipDay, bool consNoCustId) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  const int t = x::mOpen(cb, shipDay, "");
  if (t == 0) throw x::XbaseError("cannot open the day shipment table: " + x::code4errorText(cb));
  const bool tagged = x::d4tag(t, "condate") != 0 && HasConsolidationTag(shipDay, consNoCustId);
  const bool built = x::d4pack(t) == 0 && (tagged || AddConsolidationTag(t, consNoCustId) == 0);
  const std::string error = x::code4errorText(cb);
  if (x::d4close(t) != 0 || !built) {
    throw x::XbaseError("cannot index the day shipment table: " + error);
  }
}

// Every tag of the day package table built from one read of it, as BuildShipmentTags builds
// the day shipment table's. Through a table of its own, not the engine's handles, so that it can
// run on a second thread: its tags are the ones the table had, so a table the engine keeps open
// finds them as before.
void BuildPackageTags(const std::string& packDay) {
  try {
    x::Table::open(packDay)->pack();
  } catch (const std::exception& e) {
    throw x::XbaseError("cannot index the day package table: " + std::string(e.what()));
  }
}

}  // namespace

void MergeConsolidationGroups(std::string_view shipDayTable, std::string_view packDayTable,
                              const std::vector<TConsolidationGroup>& groups, bool consNoCustId,
                              const std::function<void()>& merged) {
  const TMergePlan plan = PlanMerges(shipDayTable, groups);
  MovePackages(packDayTable, plan.moves, merged);
  // The two tables share nothing from here on: the day package table's tags are built on a
  // second thread while the day shipment table is rewritten and indexed.
  // Without a second thread to be had, one after the other.
  std::future<void> packageTags;
  try {
    packageTags = std::async(std::launch::async, BuildPackageTags, std::string(packDayTable));
  } catch (const std::system_error&) {
    BuildPackageTags(std::string(packDayTable));
  }
  try {
    RewriteShipments(shipDayTable, plan);
    BuildShipmentTags(shipDayTable, consNoCustId);
  } catch (...) {
    if (packageTags.valid()) packageTags.wait();
    throw;
  }
  if (packageTags.valid()) packageTags.get();
}

}  // namespace kv::endofday
