#include "endofday/consolidation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "endofday/consolidation_groups.h"
#include "endofday/record_reader.h"
#include "endofday/update_tables.h"
#include "shipment/shipment.h"
#include "station/services.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

// The key fields of a group, in key order; ST_CUSTID is left out with "Cons No CustId".
constexpr const char* kKeyFields[] = {"ST_POSTAL", "SH_ACCTNO", "ST_CUSTID",
                                      "ST_NAME",   "SRV_LVL",   "BILL_OPT"};

constexpr const char* kTotals[] = {"TOT_WGT", "TOT_DIM", "BILL_WGT", "DECL_VALUE", "ADD_CHARGE"};

std::string Slot(const char* field, int slot) {
  return field + std::to_string(slot);
}

// Whether the table has the field, without the engine's report of a missing one.
bool HasField(int t, const char* name) {
  const int cb = x::d4context(t);
  const int saved = x::code4errFieldName(cb, 0);
  const bool has = x::d4field(t, name) != 0;
  x::code4errFieldName(cb, saved);
  return has;
}

// Station path "dir\name" -> directory and file name.
void SplitTablePath(std::string_view path, std::string& dir, std::string& name) {
  const size_t cut = path.find_last_of("\\/");
  dir = cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
  name = std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// A field of an x::Table found once, read and written as the engine's field calls do
// (f4double, f4true, f4str, f4assign...). A field the table lacks reads 0, false or "" and is not
// written.
class TTableField {
 public:
  TTableField(x::Table& t, std::string_view name) : t_(t), index_(t.fieldIndex(name)) {}

  bool Present() const { return index_ >= 0; }
  double Number() const {
    if (!Present()) return 0.0;
    const x::Value v = t_.fieldValue(index_);
    if (v.type == x::Type::Character) return std::strtod(v.text.c_str(), nullptr);
    if (v.type == x::Type::Date) return static_cast<double>(v.julian);
    if (v.type == x::Type::Logical) return v.logical ? 1.0 : 0.0;
    return v.number;
  }
  long Integer() const { return static_cast<long>(std::llround(Number())); }
  bool Flag() const {
    if (!Present()) return false;
    const std::string_view raw = t_.rawField(static_cast<size_t>(index_));
    const char c = raw.empty() ? ' ' : raw[0];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
  }
  std::string Text() const {
    return Present() ? std::string(t_.rawField(static_cast<size_t>(index_))) : std::string();
  }

  void SetNumber(double value) const {
    if (!Present()) return;
    if (Type() == 'D') {
      t_.setField(index_, x::Value::date(static_cast<int32_t>(value)));
    } else {
      t_.setField(index_, x::Value::num(value));
    }
  }
  void SetFlag(bool value) const {
    if (Present()) t_.setField(index_, x::Value::boolean(value));
  }
  void SetText(std::string_view text) const {
    if (!Present()) return;
    if (Type() == 'N' || Type() == 'F') {
      t_.setField(index_, x::Value::num(std::strtod(std::string(text).c_str(), nullptr)));
    } else {
      t_.setFieldRaw(index_, text);
    }
  }

 private:
  char Type() const { return t_.fields()[static_cast<size_t>(index_)].type; }

  x::Table& t_;
  int index_;
};

// The fields of one notification slot.
struct TSlotFields {
  TTableField ship, exc, del, sub, email;
  TSlotFields(x::Table& t, int slot)
      : ship(t, Slot("NTFSHIP", slot)),
        exc(t, Slot("NTFEXC", slot)),
        del(t, Slot("NTFDEL", slot)),
        sub(t, Slot("NTFSUB", slot)),
        email(t, Slot("NTFEMAIL", slot)) {}
};

// What a merged shipment brings to its survivor, as MergeShipment takes it.
struct TMergedValues {
  std::optional<TNTFEmail> slots[5];
  long packages = 0;
  double totals[std::size(kTotals)] = {};
};

// The merges of the groups, written through the engine's tables of the day shipment and
// package tables, each holding its write lock from the first merge to Finish: the survivor
// takes the merged shipment's totals and notification slots (MergeShipment), the merged
// shipment's package rows take the survivor's id and the next package numbers, and the merged
// record is marked deleted for the pack.
class TMergeWriter {
 public:
  TMergeWriter(std::string_view shipDay, std::string_view packDay)
      : ship_(x::Table::open(shipDay)),
        pack_(x::Table::open(packDay)),
        packRows_(PackageRows(packDay)),
        shipId_(*pack_, "SHIPMENTID"),
        pkgNo_(*pack_, "PKG_NO"),
        pkgCount_(*ship_, "PKG_COUNT"),
        emailText_(*ship_, "EMAILTEXT"),
        ntfEnable_(*ship_, "NTFENABLE") {
    for (int slot = 1; slot <= 5; ++slot) slots_.emplace_back(*ship_, slot);
    for (const char* f : kTotals) totals_.emplace_back(*ship_, f);
    ship_->beginBulk();
    pack_->beginBulk();
  }

  // `merged` goes into `survivor`.
  void Merge(const TConsolidationMember& survivor, const TConsolidationMember& merged) {
    Go(*ship_, merged.recno);
    const TMergedValues values = Read();
    ship_->markDeleted(true);
    Go(*ship_, survivor.recno);
    long next = pkgCount_.Integer();
    for (uint32_t row : packRows_.Rows(merged.shipmentId)) {
      Go(*pack_, row);
      shipId_.SetNumber(static_cast<double>(survivor.shipmentId));
      if (pkgNo_.Present()) pkgNo_.SetNumber(static_cast<double>(++next));
    }
    Write(values);
  }

  // Writes what is pending and gives up the write locks. Throws XbaseError.
  void Finish() {
    ship_->endBulk();
    pack_->endBulk();
  }

 private:
  static TRowsByValue PackageRows(std::string_view packDay) {
    TRecordReader pack(packDay);
    return TRowsByValue(pack, pack.Field("SHIPMENTID"));
  }

  static void Go(x::Table& t, uint32_t recno) {
    if (t.go(recno) != 0) {
      throw x::XbaseError("record " + std::to_string(recno) + " of " + t.path() + " is missing");
    }
  }

  TMergedValues Read() const {
    TMergedValues v;
    for (int slot = 1; slot <= 5; ++slot) {
      const TSlotFields& f = slots_[static_cast<size_t>(slot - 1)];
      const std::string email = f.email.Text();
      if (email.find_first_not_of(' ') == std::string::npos) continue;
      TNTFEmail& e = v.slots[slot - 1].emplace();
      e.NtfShip = f.ship.Flag();
      e.NtfExc = f.exc.Flag();
      e.NtfDel = f.del.Flag();
      e.NtfSub = static_cast<int32_t>(f.sub.Integer());
      e.NtfEmail = email;
      e.EmailText = emailText_.Text();
    }
    v.packages = pkgCount_.Integer();
    for (size_t i = 0; i < totals_.size(); ++i) v.totals[i] = totals_[i].Number();
    return v;
  }

  // Into the current survivor record.
  void Write(const TMergedValues& v) const {
    for (int slot = 1; slot <= 5; ++slot) {
      const auto& e = v.slots[slot - 1];
      if (!e) continue;
      const TSlotFields& f = slots_[static_cast<size_t>(slot - 1)];
      f.ship.SetFlag(e->NtfShip);
      f.exc.SetFlag(e->NtfExc);
      f.del.SetFlag(e->NtfDel);
      f.sub.SetNumber(e->NtfSub);
      f.email.SetText(e->NtfEmail);
      emailText_.SetText(e->EmailText);
      ntfEnable_.SetFlag(true);
    }
    pkgCount_.SetNumber(static_cast<double>(pkgCount_.Integer() + v.packages));
    for (size_t i = 0; i < totals_.size(); ++i) {
      totals_[i].SetNumber(totals_[i].Number() + v.totals[i]);
    }
  }

  std::unique_ptr<x::Table> ship_, pack_;
  TRowsByValue packRows_;
  TTableField shipId_, pkgNo_, pkgCount_, emailText_, ntfEnable_;
  std::vector<TSlotFields> slots_;
  std::vector<TTableField> totals_;
};

}  // namespace

std::string ConsolidationKeyExpression(bool consNoCustId) {
  return consNoCustId
             ? "st_postal+sh_acctno+st_name+srv_lvl+bill_opt+IIF(sat_delv,\"T\",\"F\")"
             : "st_postal+sh_acctno+st_custid+st_name+srv_lvl+bill_opt+IIF(sat_delv,\"T\",\"F\")";
}

std::string ConsolidationFilter(bool consNoCustId, bool hasNtfEnable) {
  std::string filter =
      "void <> .T. .AND. st_country = \"CA\" .AND. pkg_type = 0  .AND. x_cod_amt = 0";
  if (!consNoCustId && hasNtfEnable) filter += " .AND. ntfenable <> .T.";
  return filter;
}

void TNTFEmail::LoadFrom(int t, int slot) {
  NtfShip = x::OptTFetch(t, Slot("NTFSHIP", slot), false);
  NtfExc = x::OptTFetch(t, Slot("NTFEXC", slot), false);
  NtfDel = x::OptTFetch(t, Slot("NTFDEL", slot), false);
  NtfSub = static_cast<int32_t>(x::OptIFetch(t, Slot("NTFSUB", slot), 0));
  NtfEmail = x::OptFetch(t, Slot("NTFEMAIL", slot), "");
  EmailText = x::OptFetch(t, "EMAILTEXT", "");
}

void TNTFEmail::SaveTo(int t, int slot) const {
  x::OptTReplace(t, Slot("NTFSHIP", slot), NtfShip);
  x::OptTReplace(t, Slot("NTFEXC", slot), NtfExc);
  x::OptTReplace(t, Slot("NTFDEL", slot), NtfDel);
  x::OptIReplace(t, Slot("NTFSUB", slot), NtfSub);
  x::OptReplace(t, Slot("NTFEMAIL", slot), NtfEmail);
  x::OptReplace(t, "EMAILTEXT", EmailText);
  x::OptTReplace(t, "NTFENABLE", true);
}

int AddConsolidationTag(int t, bool consNoCustId) {
  return x::i4tagAdd(t, "condate", ConsolidationKeyExpression(consNoCustId),
                     ConsolidationFilter(consNoCustId, HasField(t, "NTFENABLE")), false, false);
}

void BuildConsolidationKey(int t, std::string& buffer, bool consNoCustId) {
  buffer.clear();
  for (const char* f : kKeyFields) {
    if (consNoCustId && std::string_view(f) == "ST_CUSTID") continue;
    buffer += x::f4str(x::d4field(t, f));
  }
  buffer += x::tfetch(t, "SAT_DELV") ? 'T' : 'F';
}

void MergeShipment(int t, long survivor, long merged) {
  std::unique_ptr<TNTFEmail> slots[5];
  for (int slot = 1; slot <= 5; ++slot) {
    std::string email = x::OptFetch(t, Slot("NTFEMAIL", slot), "");
    if (email.find_first_not_of(' ') == std::string::npos) continue;
    slots[slot - 1] = std::make_unique<TNTFEmail>();
    slots[slot - 1]->LoadFrom(t, slot);
  }
  const long packages = x::lfetch(t, "PKG_COUNT");
  double totals[std::size(kTotals)];
  for (size_t i = 0; i < std::size(kTotals); ++i) totals[i] = x::OptDFetch(t, kTotals[i], 0);

  x::d4go(t, survivor);
  for (int slot = 1; slot <= 5; ++slot) {
    if (!slots[slot - 1]) continue;
    slots[slot - 1]->SaveTo(t, slot);
    slots[slot - 1].reset();
  }
  x::ireplace(t, "PKG_COUNT", x::lfetch(t, "PKG_COUNT") + packages);
  for (size_t i = 0; i < std::size(kTotals); ++i) {
    x::OptDReplace(t, kTotals[i], x::OptDFetch(t, kTotals[i], 0) + totals[i]);
  }
  x::d4go(t, merged);
}

bool RerateShipment(station::TSystemSettings& settings, std::string_view shipDayTable,
                    std::string_view dangerDayTable, std::string_view packDayTable, long shipmentId,
                    std::string& error) {
  std::string dir, shipName, dangerDir, dangerName, packDir, packName;
  SplitTablePath(shipDayTable, dir, shipName);
  SplitTablePath(dangerDayTable, dangerDir, dangerName);
  SplitTablePath(packDayTable, packDir, packName);
  auto shipment = std::make_unique<shipment::TShipment>(settings);
  if (!shipment->Load(dir, shipName, false, shipmentId, "", dangerName, packName)) {
    error = "cannot load shipment " + std::to_string(shipmentId) + ": " + shipment->ErrorText();
    return false;
  }
  shipment->RederiveService();
  if (!shipment->Rerate()) {
    error = "cannot rate shipment " + std::to_string(shipmentId) + ": " + shipment->ErrorText();
    return false;
  }
  if (!shipment->SaveShipment(dir, shipName, true)) {
    error = "cannot save shipment " + std::to_string(shipmentId) + ": " + shipment->ErrorText();
    return false;
  }
  return true;
}

namespace {

// Merges every group into its survivor; false (with a status line) when a table cannot be
// read or written.
bool MergeGroups(const TCloseConfig& config, std::string_view shipDay, std::string_view packDay,
                 const std::vector<TConsolidationGroup>& groups) {
  try {
    TMergeWriter writer(shipDay, packDay);
    for (const TConsolidationGroup& g : groups) {
      for (size_t i = 1; i < g.size(); ++i) {
        writer.Merge(g.front(), g[i]);
        config.Checkpoint("consolidate:merge");
      }
    }
    writer.Finish();
  } catch (const x::XbaseError& e) {
    config.Status(std::string("Cannot merge the consolidated shipments: ") + e.what());
    return false;
  }
  return true;
}

// The merged records go; the "condate" tag is added to the packed table, built once.
bool PackShipments(const TCloseConfig& config, std::string_view shipDay, bool consNoCustId) {
  station::TEngineUse engine;
  const int t = x::mOpen(engine.Context(), shipDay, "");
  auto fail = [&](const char* what) {
    config.Status(std::string(what) + ": " + x::code4errorText(engine.Context()));
    if (t != 0) x::d4close(t);
    return false;
  };
  if (t == 0) return fail("Cannot open the day shipment table");
  if (x::d4pack(t) != 0) return fail("Cannot pack the day shipment table");
  if (AddConsolidationTag(t, consNoCustId) != 0) {
    return fail("Cannot add the consolidation index to the day shipment table");
  }
  if (x::d4close(t) != 0) {
    config.Status("Cannot write the day shipment table: " + x::code4errorText(engine.Context()));
    return false;
  }
  return true;
}

}  // namespace

bool ConsolidateShipments(const TCloseConfig& config, std::string_view shipDayTable,
                          std::string_view packDayTable, std::string_view dangerDayTable,
                          TConsolidation* done) {
  if (config.settings == nullptr) {
    config.Status("Consolidation needs the station's settings; no shipment was merged");
    return false;
  }
  const bool consNoCustId = config.settings->ConsNoCustId().Value();
  std::vector<TConsolidationGroup> groups;
  try {
    TRecordReader shipments(shipDayTable), packages(packDayTable);  // both must be there
  } catch (const x::XbaseError& e) {
    config.Status(std::string("Cannot open the day tables: ") + e.what());
    return false;
  }
  try {
    groups = FindConsolidationGroups(shipDayTable, consNoCustId);
  } catch (const x::XbaseError& e) {
    config.Status(std::string("Cannot group the day's shipments: ") + e.what());
    return false;
  }
  long merged = 0;
  for (const TConsolidationGroup& g : groups) merged += static_cast<long>(g.size()) - 1;
  if (!groups.empty() && !MergeGroups(config, shipDayTable, packDayTable, groups)) return false;
  if (!PackShipments(config, shipDayTable, consNoCustId)) return false;
  // The survivors are rated once each, with all their packages, in the order of their ids.
  std::vector<long> survivors;
  for (const TConsolidationGroup& g : groups) survivors.push_back(g.front().shipmentId);
  std::sort(survivors.begin(), survivors.end());
  survivors.erase(std::unique(survivors.begin(), survivors.end()), survivors.end());
  for (long id : survivors) {
    std::string error;
    if (!RerateShipment(*config.settings, shipDayTable, dangerDayTable, packDayTable, id, error)) {
      config.Status("Consolidation: " + error);
      return false;
    }
    config.Checkpoint("consolidate:rerate");
  }
  if (done) *done = {static_cast<long>(survivors.size()), merged};
  return true;
}

}  // namespace kv::endofday
