// Consolidation of the day's shipments: every group of plain domestic shipments that go to the
// same consignee, on the same account, service level, billing option and Saturday-delivery
// choice, becomes one shipment (the survivor) carrying all their packages, the sums of their
// totals and their notification entries, rated again as one. The merged shipments leave the day
// shipment table; their package rows move to the survivor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace kv::station {
class TSystemSettings;
}

namespace kv::shipment {
class TRatingSession;
}

namespace kv::endofday {

struct TCloseConfig;

// The "condate" tag's key expression and filter; `consNoCustId` is the setting
// "Cons No CustId". Without an NTFENABLE field (older tables) the filter leaves out the
// notification clause, which every record of such a table passes.
std::string ConsolidationKeyExpression(bool consNoCustId);
std::string ConsolidationFilter(bool consNoCustId, bool hasNtfEnable = true);
// The "condate" tag of a table with (`hasNtfEnable`) or without an NTFENABLE field, as
// AddConsolidationTag adds it. The close gives it to the day shipment table it creates, so that
// the first build of that table's tags builds it too.
xbase::TagDef ConsolidationTag(bool consNoCustId, bool hasNtfEnable);

// One notification slot (NTFSHIPn, NTFEXCn, NTFDELn, NTFSUBn, NTFEMAILn) of a shipment record,
// with the record's EMAILTEXT. Fields the table lacks read as empty and are not written.
class TNTFEmail {
 public:
  bool NtfShip = false;
  bool NtfExc = false;
  bool NtfDel = false;
  int32_t NtfSub = 0;
  std::string NtfEmail;
  std::string EmailText;

  // Reads slot `slot` (1 to 5) of the current record of the open table `t`.
  void LoadFrom(int t, int slot);
  // Writes the slot into the current record and sets NTFENABLE; the record is changed in
  // place (written when the table moves or closes).
  void SaveTo(int t, int slot) const;
};

// Adds the "condate" tag to the open day shipment table `t` (replacing one of that name).
// 0 on success, otherwise the engine's code (the table is unchanged).
int AddConsolidationTag(int t, bool consNoCustId);

// The group key of the current record of `t`: ST_POSTAL, SH_ACCTNO, ST_CUSTID (left out with
// `consNoCustId`), ST_NAME, SRV_LVL, BILL_OPT at their full widths, then "T" or "F" for
// SAT_DELV; the text the "condate" key gives the record.
void BuildConsolidationKey(int t, std::string& buffer, bool consNoCustId);

// Adds the merged record's totals (PKG_COUNT, TOT_WGT, TOT_DIM, BILL_WGT, DECL_VALUE,
// ADD_CHARGE) to the survivor's, and copies every notification slot whose NTFEMAILn the merged
// record fills. The merged record `merged` is current on entry and on return; it is not
// changed.
void MergeShipment(int t, long survivor, long merged);

// Loads shipment `shipmentId` from the day tables, re-checks its service, rates it again and
// saves its record. False with `error` set when it cannot be loaded, rated or saved. With
// `session`, the rating uses what the session keeps for many ratings (rating_session.h).
bool RerateShipment(station::TSystemSettings& settings, std::string_view shipDayTable,
                    std::string_view dangerDayTable, std::string_view packDayTable, long shipmentId,
                    std::string& error, shipment::TRatingSession* session = nullptr);

// What a consolidation did.
struct TConsolidation {
  long survivors = 0;  // shipments that took others in
  long merged = 0;     // shipments that went into a survivor
};

// Consolidates the day tables (station paths without extension). Writes a status line for
// every failure; `done` receives the counts. False when a table cannot be opened, indexed,
// changed or packed, or a survivor cannot be rated again: the day tables are then half-merged
// and the close must be undone. Needs config.settings.
bool ConsolidateShipments(const TCloseConfig& config, std::string_view shipDayTable,
                          std::string_view packDayTable, std::string_view dangerDayTable,
                          TConsolidation* done = nullptr);

}  // namespace kv::endofday
