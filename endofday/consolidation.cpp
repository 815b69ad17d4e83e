#include "endofday/consolidation.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "endofday/consolidation_groups.h"
#include "endofday/consolidation_merge.h"
#include "endofday/update_tables.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "shipment/rating_session.h"
#include "shipment/shipment.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/dbf.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

// The key fields of a group, in key order; ST_CUSTID is left out with "Cons No CustId".
constexpr const char* kKeyFields[] = {"ST_POSTAL", "SH_ACCTNO", "ST_CUSTID",
                                      "ST_NAME",   "SRV_LVL",   "BILL_OPT"};

constexpr const auto& kTotals = kConsolidationTotals;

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

x::TagDef ConsolidationTag(bool consNoCustId, bool hasNtfEnable) {
  return x::TagDef{"condate", ConsolidationKeyExpression(consNoCustId),
                   ConsolidationFilter(consNoCustId, hasNtfEnable), false, false};
}

int AddConsolidationTag(int t, bool consNoCustId) {
  const x::TagDef tag = ConsolidationTag(consNoCustId, HasField(t, "NTFENABLE"));
  return x::i4tagAdd(t, tag.name, tag.keyExpr, tag.forExpr, tag.unique, tag.descending);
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
                    std::string& error, shipment::TRatingSession* session) {
  std::string dir, shipName, dangerDir, dangerName, packDir, packName;
  SplitTablePath(shipDayTable, dir, shipName);
  SplitTablePath(dangerDayTable, dangerDir, dangerName);
  SplitTablePath(packDayTable, packDir, packName);
  auto shipment = std::make_unique<shipment::TShipment>(settings);
  if (!shipment->Load(dir, shipName, false, shipmentId, "", dangerName, packName)) {
    error = "cannot load shipment " + std::to_string(shipmentId) + ": " + shipment->ErrorText();
    return false;
  }
  if (session) {
    shipment->RederiveService(*session);
  } else {
    shipment->RederiveService();
  }
  if (!(session ? shipment->Rerate(*session, platform::today()) : shipment->Rerate())) {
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

// The groups of the day tables; false (with a status line) when a table cannot be opened or
// read.
bool FindGroups(const TCloseConfig& config, std::string_view shipDay, std::string_view packDay,
                bool consNoCustId, std::vector<TConsolidationGroup>& groups) {
  try {
    for (std::string_view table : {shipDay, packDay}) {  // both must be there
      x::DbfFile::open(platform::resolvePath(std::string(table) + ".dbf").string());
    }
  } catch (const x::XbaseError& e) {
    config.Status(std::string("Cannot open the day tables: ") + e.what());
    return false;
  }
  try {
    groups = FindConsolidationGroups(shipDay, consNoCustId);
  } catch (const x::XbaseError& e) {
    config.Status(std::string("Cannot group the day's shipments: ") + e.what());
    return false;
  }
  return true;
}

// Rates every survivor once, with all its packages, in the order of their ids; false (with a
// status line) at the first that cannot be rated. The close holds the day tables, and the
// rating tables stay as they are for the session: their paths are held meanwhile, so that each
// of the many opens of the same tables does not look at the directories again.
bool RerateSurvivors(const TCloseConfig& config, std::string_view shipDay,
                     std::string_view dangerDay, std::string_view packDay,
                     const std::vector<long>& survivors) {
  const x::TPathsHeld held;
  shipment::TRatingSession session(*config.settings);
  if (std::string error; !survivors.empty() && !session.Start(error)) {
    // As the rating of the first survivor would have said it.
    config.Status("Consolidation: cannot rate shipment " + std::to_string(survivors.front()) +
                  ": " + error);
    return false;
  }
  for (long id : survivors) {
    std::string error;
    if (!RerateShipment(*config.settings, shipDay, dangerDay, packDay, id, error, &session)) {
      config.Status("Consolidation: " + error);
      return false;
    }
    config.Checkpoint("consolidate:rerate");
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
  if (!FindGroups(config, shipDayTable, packDayTable, consNoCustId, groups)) return false;
  try {
    MergeConsolidationGroups(shipDayTable, packDayTable, groups, consNoCustId,
                             [&] { config.Checkpoint("consolidate:merge"); });
  } catch (const x::XbaseError& e) {
    config.Status(std::string("Cannot merge the consolidated shipments: ") + e.what());
    return false;
  }
  long merged = 0;
  std::vector<long> survivors;
  for (const TConsolidationGroup& g : groups) {
    merged += static_cast<long>(g.size()) - 1;
    survivors.push_back(g.front().shipmentId);
  }
  std::sort(survivors.begin(), survivors.end());
  survivors.erase(std::unique(survivors.begin(), survivors.end()), survivors.end());
  if (!RerateSurvivors(config, shipDayTable, dangerDayTable, packDayTable, survivors)) {
    return false;
  }
  if (done) *done = {static_cast<long>(survivors.size()), merged};
  return true;
}

}  // namespace kv::endofday
