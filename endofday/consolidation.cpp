#include "endofday/consolidation.h"

#include <memory>
#include <set>
#include <vector>

#include "endofday/update_tables.h"
#include "shipment/shipment.h"
#include "station/services.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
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

// A record that takes part in a group: no return service, no consolidated entry, no dangerous
// goods. Others stay as they are, even when the tag holds them.
bool IsEligible(int t) {
  if (station::ReturnKindFromRs(static_cast<int>(x::OptIFetch(t, "RS", 0))) != 0) return false;
  return x::OptIFetch(t, "GCC", 0) == 0 && !x::OptTFetch(t, "IDG", false);
}

// The key's width: the key fields' widths and the Saturday flag.
size_t KeyWidth(int t, bool consNoCustId) {
  size_t width = 1;
  for (const char* f : kKeyFields) {
    if (consNoCustId && std::string_view(f) == "ST_CUSTID") continue;
    width += static_cast<size_t>(x::f4len(x::d4field(t, f)));
  }
  return width;
}

// Every package row of `from` gets the shipment id `to` and a package number after the
// survivor's `count` packages. False when a row cannot be changed.
bool RepointPackages(int pack, long from, long to, long count) {
  long next = count;
  const bool numbered = HasField(pack, "PKG_NO");
  while (x::d4seekDouble(pack, static_cast<double>(from)) == 0) {
    x::ireplace(pack, "SHIPMENTID", to);
    if (numbered) x::ireplace(pack, "PKG_NO", ++next);
    if (x::d4flush(pack) != 0) return false;
  }
  return true;
}

// The walk of the "condate" tag: runs of eligible records with one key.
class TConsolidator {
 public:
  TConsolidator(const TCloseConfig& config, int cb, bool consNoCustId)
      : config_(config), cb_(cb), consNoCustId_(consNoCustId) {}

  bool Open(std::string_view shipDay, std::string_view packDay) {
    ship_ = x::mOpen(cb_, shipDay, "SHIPMENTID");
    pack_ = x::mOpen(cb_, packDay, "SHIPMENTID");
    if (ship_ == 0 || pack_ == 0) return Fail("Cannot open the day tables");
    if (AddConsolidationTag(ship_, consNoCustId_) != 0) {
      return Fail("Cannot add the consolidation index to the day shipment table");
    }
    if (x::d4tagSelectP(ship_, "condate") != 0)
      return Fail("Cannot select the consolidation index");
    runKey_.reserve(KeyWidth(ship_, consNoCustId_));
    key_.reserve(runKey_.capacity());
    return true;
  }

  bool Walk() {
    bool inRun = false;
    for (int rc = x::d4top(ship_); rc == 0; rc = x::d4skip(ship_, 1)) {
      if (x::d4deleted(ship_) || !IsEligible(ship_)) continue;
      BuildConsolidationKey(ship_, key_, consNoCustId_);
      if (!inRun || key_ != runKey_) {
        inRun = true;
        runKey_ = key_;
        survivorId_ = x::lfetch(ship_, "SHIPMENTID");
        survivorRec_ = x::d4recNo(ship_);
        continue;
      }
      if (!Merge()) return false;
    }
    return true;
  }

  bool Close() {
    bool ok = true;
    for (int* t : {&ship_, &pack_}) {
      if (*t != 0 && x::d4close(*t) != 0) ok = false;
      *t = 0;
    }
    return ok;
  }

  const std::set<long>& Survivors() const { return survivors_; }
  long MergedCount() const { return merged_; }

  bool Fail(const std::string& what) {
    config_.Status(what + ": " + x::code4errorText(cb_));
    return false;
  }

 private:
  // The current record goes into the run's survivor.
  bool Merge() {
    const long mergedId = x::lfetch(ship_, "SHIPMENTID");
    const long mergedRec = x::d4recNo(ship_);
    if (x::d4go(ship_, survivorRec_) != 0) return Fail("Cannot read a consolidated shipment");
    const long count = x::lfetch(ship_, "PKG_COUNT");
    if (x::d4go(ship_, mergedRec) != 0) return Fail("Cannot read a consolidated shipment");
    if (!RepointPackages(pack_, mergedId, survivorId_, count)) {
      return Fail("Cannot move the packages of shipment " + std::to_string(mergedId));
    }
    MergeShipment(ship_, survivorRec_, mergedRec);
    if (x::d4delete(ship_) != 0 || x::d4flush(ship_) != 0) {
      return Fail("Cannot remove consolidated shipment " + std::to_string(mergedId));
    }
    survivors_.insert(survivorId_);
    ++merged_;
    config_.Checkpoint("consolidate:merge");
    return true;
  }

  const TCloseConfig& config_;
  int cb_;
  bool consNoCustId_;
  int ship_ = 0;
  int pack_ = 0;
  std::string runKey_, key_;
  long survivorId_ = 0;
  long survivorRec_ = 0;
  std::set<long> survivors_;
  long merged_ = 0;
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

bool ConsolidateShipments(const TCloseConfig& config, std::string_view shipDayTable,
                          std::string_view packDayTable, std::string_view dangerDayTable,
                          TConsolidation* done) {
  if (config.settings == nullptr) {
    config.Status("Consolidation needs the station's settings; no shipment was merged");
    return false;
  }
  station::TEngineUse engine;
  TConsolidator run(config, engine.Context(), config.settings->ConsNoCustId().Value());
  if (!run.Open(shipDayTable, packDayTable) || !run.Walk()) {
    run.Close();
    return false;
  }
  // The survivors are rated once each, with all their packages, while the merged records wait
  // (deleted) for the pack.
  if (!run.Close()) return run.Fail("Cannot write the consolidated day tables");
  for (long id : run.Survivors()) {
    std::string error;
    if (!RerateShipment(*config.settings, shipDayTable, dangerDayTable, packDayTable, id, error)) {
      config.Status("Consolidation: " + error);
      return false;
    }
    config.Checkpoint("consolidate:rerate");
  }
  // The merged records go.
  const int t = x::mOpen(engine.Context(), shipDayTable, "");
  if (t == 0) return run.Fail("Cannot open the day shipment table");
  const bool packed = x::d4pack(t) == 0;
  if (!packed) run.Fail("Cannot pack the day shipment table");
  if (x::d4close(t) != 0 || !packed) return false;
  if (done) *done = {static_cast<long>(run.Survivors().size()), run.MergedCount()};
  return true;
}

}  // namespace kv::endofday
