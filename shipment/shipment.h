// TShipment: one record of a SHIPMENT table (the data directory's "SHIPMENT", the day tables
// "ShipNDay", the per-day archive) with its packages, their dangerous-goods lines and its
// commercial-invoice lines, read from and written back to a chosen set of tables.
//
// The members carry the SHIPMENT fields' names. Fields that older tables lack are read with a
// default (0, false or empty) and their writes are skipped, so both table versions load and save.
// Fields read or written only under settings:
//   CONS_CHRG                      "ZALRetail"
//   CONS_ADDC                      "ZALRetail" and "Allow EAS Discounts"
//   CSE, CC, US_DIRECT             "Mode" HV and "MultiShipper"
//   SHIPPER_ID (written)           "Reseller" or "MultiShipper"
//   VRBL_CONF                      CARRIER 1 (otherwise held false)
//   TRUCK_NO, FSI_ACCTNO (written) CARRIER not 0; LTL_NO, CLASS (written) CARRIER 2
//   EMAILASN2, EMAILASN3, EMAILTEXT2   ReturnKind not 0
//   the consignee's exchange-collect data: read when the shipper may send exchange-collect
//     shipments (station::ExchangeCollectAllowed), written when "ExchangeCollect" is set
//   the consignee's notifications: written when "EnableEmail" is set
// The shipment neither reads nor writes MANI_NUM, CLOSEDATE, CLOSETIME and CONS_GST, CONS_PST,
// CONS_QST, CONS_HST: a save leaves them as stored.
//
// Address blocks: the fields <prefix>_CUSTID (not for "sh", which reads SHIPPER_ID as its
// shipper id), _ACCTNO, _NAME, _ADDR1.._ADDR3, _POSTAL, _CITY, _COUNTRY, _PROV, _CONTACT, _PHONE,
// _FAX, _TAXID, all read as optional texts; each block takes the shipment's SRV_LVL as its service
// level. A Canadian block's province is always the one of its postal code
// (station::ProvinceFromPostal), on reading and on writing; a US block's postal code is read as
// its digits, at most nine. The consignee block ("st") also holds LID, the exchange-collect data
// (EXCH_COLL, EXC_RMAIL, EXC_SMAIL, EXC_AMOUNT, EXC_CURR, EXC_RPCT, EXC_DESC, EXC_ADDC), the
// notifications (NTFENABLE; NTFEMAILn, NTFSHIPn, NTFEXCn, NTFDELn, NTFSUBn for n = 1..5;
// NTFFAIL), the notice EMAILASN and EMAILTEXT, and RES_IND (written only as the shipment's).
//
// Return kinds: RS codes 4, 6, 2, 3, 5 are kinds 1 to 5 (any other code kind 0); kinds 0 to 5
// are written as 0, 4, 6, 2, 3, 5.
//
// Tables are named by a directory and a bare base name; every operation opens what it needs in
// the station's engine context (station/table_context.h) and closes it before it returns.
// Records marked deleted are neither read nor written over.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "shipment/box_info.h"
#include "shipment/invoice_line.h"
#include "shipment/money.h"
#include "shipment/package.h"
#include "station/shipper_info.h"

namespace kv::station {
class TSystemSettings;
class TServices;
}  // namespace kv::station

namespace kv::shipment {

using platform::DateTime;
struct TOSRate;
struct TRateOutputs;
struct TPassReport;
class TRatingTables;
class TRatingSession;
namespace detail {
struct TDeclaredValueTable;
}

// The shipment references: 0 to 4 are REFERENCE0..REFERENCE4; 5 is held but never stored.
using TReferences = std::array<std::string, 6>;

// RS code -> return kind, and back.
int ReturnKindFromRs(int rs);
int RsFromReturnKind(int returnKind);

// The id of the last shipment without ARS that this program saved (SaveShipment), 0 at start;
// an ARS shipment without an ARS_MASTER of its own takes it.
long LastNonArsShipmentId();
void SetLastNonArsShipmentId(long id);

// The stored fields and the working state of a shipment: plain values, so that a shipment is
// cleared by assigning a new one.
struct TShipmentData {
  TReferences References;

  // ---- Working state, not stored -----------------------------------------------------------
  int ReturnKind = 0;  // 0 to 5, from RS
  // The consolidated-entry working state, set by AssignNumbers and cleared by SaveShipment
  // when it completes the entry.
  bool ConsolMarker = false;
  long ParentShipmentId = -1;
  std::string ConsolTrackNo;
  std::string ConsolInvoiceNo;
  std::string ConsolComments;
  std::string ConsolDescription;
  std::string ConsolDeclaration;
  bool IsMatched = false;

  // ---- SHIPMENT fields ---------------------------------------------------------------------
  long SHIPMENTID = 0;
  std::string ERR_STAT;
  std::string ERR_CODE;
  std::string TRACK_NO;  // the lead tracking number
  std::optional<DateTime> SHIPDATE;
  std::optional<DateTime> SHIPTIME;  // time of day, stored "hhmm"
  std::string WS_ID;
  int CARRIER = 0;  // 0 station rates, 1 US domestic, 2 truck
  std::string TRUCK_NO;
  std::string FSI_ACCTNO;
  std::string LTL_NO;
  float CLASS = 0;
  int PKG_TYPE = 0;
  long PKG_COUNT = 0;
  double TOT_WGT = 0;
  double TOT_DIM = 0;
  double BILL_WGT = 0;
  std::string SRV_LVL;  // two characters
  int ZONE = 0;
  std::string SERV_ZONE;
  std::string BILL_OPT;
  int BILL_FRT = 0;
  int BILL_DT = 0;
  std::string COMM_ENTS;
  float CHARGE = 0, GST = 0, PST = 0, QST = 0, HST = 0;
  float PUB_CHARGE = 0, PUB_GST = 0, PUB_PST = 0, PUB_QST = 0, PUB_HST = 0;
  float MU_CHARGE = 0, MU_GST = 0, MU_PST = 0, MU_QST = 0, MU_HST = 0;
  float ADD_CHARGE = 0;
  float CONS_CHRG = 0;
  float CONS_ADDC = 0;
  bool DOCUMENTS = false;
  bool DUTIABLE = false;
  std::string INVOICE_NO;
  std::string INV_COMM;
  std::string TERMS_SALE;
  std::string CURR_TYPE;
  std::string CST_BROKER;
  double INV_TOTAL = 0;
  std::string DECL_STMT;
  std::string CUSTOMS_D;
  std::optional<DateTime> RELE_DATE;
  bool SAT_DELV = false;
  bool NTFENABLE = false;  // as read; the consignee block's flag is what is written
  bool ADULT_SIG = false;
  bool ARS = false;
  long ARS_MASTER = 0;
  bool P_OVERRIDE = false;
  bool Q_SHIP = false;
  bool ADD_DOC = false;
  bool VOID = false;
  std::string PALLETID;
  float X_COD_AMT = 0;
  std::string X_COD_TRNO;
  int TRANS_TYPE = 0;
  float DECL_VALUE = 0;
  bool VRBL_CONF = false;
  bool EXT_A_SCHG = false;
  bool CSE = false;
  bool CC = false;
  bool US_DIRECT = false;
  std::string EMAILASN3;
  std::string EMAILTEXT2;
  std::string EMAILASN2;
  int GCC = 0;
  std::string PORT_CODE;
  int CONS_ID = 0;
  bool IDG = false;
  bool CWT = false;
  bool RES_IND = false;
  std::string ISC_TYPES;
  std::string AES;
  bool E_INV = false;
  bool DVS = false;
  bool PRO_RESP = false;
};

class TShipment : public TShipmentData {
 public:
  // Every member zero, empty or false; the five address blocks, FsiAccount and BoxLookup empty
  // (their look-ups use the settings' rating and data directories). The settings must outlive
  // the shipment.
  explicit TShipment(station::TSystemSettings& settings);
  ~TShipment();
  TShipment(const TShipment&) = delete;
  TShipment& operator=(const TShipment&) = delete;

  // Frees the packages and invoice lines, resets the five address blocks, sets PKG_TYPE to
  // "Default Package Type", SRV_LVL to "00", PALLETID to one character of code 0 (stored as an
  // empty field), ParentShipmentId to -1, and every other member to zero, empty or false.
  void Clear();

  // Reads shipment `shipmentId` from `dir` + `shipmentTable`, its packages (with their
  // dangerous-goods lines from `dangerTable`; packages up to PKG_COUNT are added, prepared by
  // TPackage::InitDefaults) and, when `withInvoiceLines` is set, its invoice lines; without
  // them the lead tracking number TRACK_NO is read instead. A package naming a BOX_NO with a
  // dimension of exactly 0 takes the box's three dimensions when BOX knows the box. BILL_OPT,
  // BILL_FRT and BILL_DT go through NormalizeBillOption when BILL_FRT and BILL_DT are both 0 or
  // BILL_OPT is "DDP" with BILL_DT 0.
  // False when the id is not in the table or a table cannot be opened (ErrorText says which);
  // in both cases the shipment is left unchanged. A missing DANGER table is not an error; one
  // that exists but cannot be read gives false after the rest has been read, with the packages
  // concerned held without dangerous-goods lines.
  bool Load(std::string_view dir, std::string_view shipmentTable, bool withInvoiceLines,
            long shipmentId, std::string_view invoiceTable, std::string_view dangerTable,
            std::string_view packageTable);

  // Writes the SHIPMENT record (over the record of SHIPMENTID, or into a new one) and nothing
  // else. TRACK_NO: the lead tracking number when it is not empty and the end-of-day flag is set
  // without "MultiShipper", or CSE or CC is set in the HV edition with "MultiShipper", or GCC is
  // 1 or 2; otherwise, for TRANS_TYPE 2, the lead tracking number even when empty; otherwise the
  // first package's. PKG_COUNT is written as 1 for PKG_TYPE 1 and 2. The invoice header (except
  // CUSTOMS_D) is written only when PKG_TYPE is not 1 and DOCUMENTS is false. ARS_MASTER: see
  // LastNonArsShipmentId. False with ErrorText set when the table cannot be opened or written.
  // Into a table named "SHIPMENT", a shipment that is not void, not PKG_TYPE 9 and has
  // ConsolMarker set first completes its consolidated entry: the CONSOL record of its lead
  // number in `dir` (added when missing) gets CONSOL_TYP = GCC, SHIPMENTID, TRACK_NO =
  // ConsolTrackNo and VOID false, and the child shipment is written (CreateConsolidatedEntry);
  // then ConsolMarker, ParentShipmentId, ConsolTrackNo and the four consolidated-entry texts are
  // cleared. When that fails the result is false, the shipment record is not written and the
  // working state is kept, so saving again completes the entry.
  bool SaveShipment(std::string_view dir, std::string_view shipmentTable, bool endOfDay);
  // SaveShipment without the end-of-day flag.
  bool Save(std::string_view dir, std::string_view shipmentTable);
  // The record, the first PKG_COUNT packages with their dangerous-goods lines, and, when
  // PKG_TYPE is not 1 and DOCUMENTS is false and the invoice table holds no line of the
  // shipment yet, the invoice lines (existing lines are never rewritten). Packages and lines
  // are written under the shipment's SHIPMENTID; a package without a number gets its place in
  // the list. Stops at the first failure with ErrorText set; what was written before stays.
  bool SaveAll(std::string_view dir, std::string_view shipmentTable, std::string_view invoiceTable,
               std::string_view dangerTable, std::string_view packageTable);

  // Takes ownership of the package.
  void AppendPackage(std::unique_ptr<TPackage> package);

  // References 0 to 5; other positions read empty and are not written.
  std::string Reference(int i) const;
  void SetReference(int i, std::string_view text);

  // BILL_OPT, BILL_FRT and BILL_DT from BILL_OPT, the consignee's country and CARRIER.
  void NormalizeBillOption();

  // One address block of the current record of the open SHIPMENT table `t`; `prefix` is "sh",
  // "st", "so", "bt" or "dt" (either case).
  void LoadAddressBlock(int t, station::TShipperInfo& block, std::string_view prefix);
  void SaveAddressBlock(int t, station::TShipperInfo& block, std::string_view prefix);

  // ---- Weights, zones and services (billable_weight.h, zone_determination.h,
  // service_determination.h) ----------------------------------------------------------------

  // Recomputes TOT_WGT, TOT_DIM, BILL_WGT and DECL_VALUE, and of each of the first PKG_COUNT
  // packages DIM_WGT, OVER_SIZE and ADD_HAND. TRANS_TYPE 2 leaves the four totals at 0 and the
  // packages alone. A customer package (PKG_TYPE 0), or a carrier box (3, 4) of an international
  // Canadian-rated shipment, is weighed package by package: the dimensional weight by the
  // station's divisors (CARRIER 0, and CARRIER 1 with "Borderway") or by Ratecalc (CARRIER 1),
  // the large-package class and additional handling; a package keeps its DIM_WGT unless all three
  // dimensions are above 0 and a dimensional weight above 0 was found. Every other shipment
  // takes the first package's weight (an envelope weighs 1, a pak of at most 3 lb or 1.5 kg
  // weighs 1). Before 1 January 2011 (`today`) the billable weight of a domestic shipment is
  // summed in whole units per package, and that of an international one is the larger total.
  // BILL_WGT is at least PKG_COUNT. A shipment without packages weighs as one of weight 0.
  // Tables that are missing count as tables without a record (their values 0).
  void ComputeBillableWeight();
  void ComputeBillableWeight(DateTime today);

  // Fills the seven zones of `services` by the zone search that fits the shipment
  // (zone_determination.h). True only for a US-to-US return zoned through Ratecalc with
  // CARRIER not 0.
  bool DetermineZones(station::TServices& services);
  // Describes the shipment to Ratecalc: FsiAccount from the FSI table, then NewSource (the
  // shipper's postal code), NewShipment (the consignee; "PR" passed as "US" when CARRIER is
  // not 0), ClearPackages, SetShipENVDetails (PKG_TYPE 1) or SetShipPkgDetails with `details`,
  // and AddPackage for each of the first PKG_COUNT packages.
  void PrepareRatecalcShipment(int details);
  // Clears SAT_DELV when Saturday delivery is not offered (or the shipment goes from Canada to
  // the United States on service 2), moves the service to one that is offered
  // (service_determination.h), and sets SRV_LVL, ZONE, SERV_ZONE and IsMatched from it. A
  // SRV_LVL the service table does not hold is kept, with ZONE -1, SERV_ZONE "000" and IsMatched
  // false.
  void RederiveService();
  // The same, keeping the zones found in `session` for the next rating of the shipment (a
  // shipment from the station zoned by the zone tables: the rating's zone search gives the same).
  void RederiveService(TRatingSession& session);
  // SRV_LVL and IsMatched from the service rows of service index `serviceIndex` for the
  // shipment's kind and options; index 7 keeps SRV_LVL and clears IsMatched.
  void ApplyServiceIndex(int serviceIndex);

  // ---- Numbering (shipment_numbering.h, tracking_numbers.h) --------------------------------
  // The counters are those of the data directory; each call opens the table it needs and
  // closes it again. On a failure the result is 0 or empty and ErrorText says why.

  // TNumberCounters::NextShipmentId.
  long NextShipmentId();
  // TNumberCounters::NextPackageSequence ("No Shipper" without a main shipper record).
  std::string NextPackageSequence();
  // The lead number of an open combined-shipment entry this shipment joins: TRACK_NO of the
  // first record, in SHIPPER_ID order, of SHIPMENT in the data directory with ERR_STAT "S" when
  // the shipment's is "S" (else blank), the shipment's shipper id (both trimmed), VOID false,
  // the shipment's SRV_LVL; with CSE set: the first five characters of CST_BROKER equal to the
  // shipment's and CSE true, and, when the main shipper's CSE_GRP_BY is 0, SO_CUSTID equal to the
  // SoldTo customer id (both trimmed); without CSE: CC true and that same SO_CUSTID; with ERR_STAT
  // "S" also the shipment's RELE_DATE. Empty when no record matches.
  std::string FindCseLead();
  // TNumberCounters::NextCseLead; each warning is handed to OnWarning with the caption
  // "Error ...".
  std::string NextCseLead();
  // TRACK_NO of the CONSOL record (data directory, tag "LEAD_TRACK") of lead number
  // `leadNumber`; empty when there is none.
  std::string FindConsolTrack(std::string_view leadNumber);
  // Numbers the shipment (the one it belongs to is `owner`, usually itself) and its packages.
  // "All" is `renumber` false with `packageNumber` -1; otherwise only package `packageNumber`
  // (from 1) gets a new tracking number, and the shipment's id and lead number are taken again
  // only for package 1.
  //   Shipment (all, or package 1): SHIPMENTID from NextShipmentId, except for the child of a
  //     consolidated entry (GCC 1 or 2 with PKG_TYPE 9). In the HV edition with "MultiShipper"
  //     and CSE or CC: TRACK_NO from FindCseLead, or for CSE a new NextCseLead when that finds
  //     none. A consolidated entry (GCC 1 or 2) whose TRACK_NO is "*" becomes a new one:
  //     ConsolMarker set, ParentShipmentId = the id just taken, SHIPMENTID a second new id,
  //     ConsolTrackNo = "7Q", the Shipper account, SRV_LVL, NextPackageSequence and the check
  //     character, TRACK_NO its Base26 form, and a CONSOL record (VOID true until SaveShipment
  //     completes it) in the data directory.
  //   Packages 1..PKG_COUNT (those held): SHIPMENTID and PKG_NO = their place. New tracking
  //     numbers: a consolidated-entry child takes FindConsolTrack of TRACK_NO; package 1 of a
  //     CSE or CC shipment whose lead was newly taken (with "MultiShipper") takes the lead;
  //     every other one a number of its CARRIER's format (tracking_numbers.h) from
  //     NextPackageSequence, with the owner's Shipper account under "MultiShipper" and the main
  //     shipper's otherwise, and the service code that the service rows give for the
  //     shipment's options and the package's COD and delivery-confirmation options (SRV_LVL
  //     itself when they give none). An express-COD shipment (owner's TRANS_TYPE 2) becomes
  //     service "H5" and its packages lose delivery confirmation, additional handling, cash-only
  //     and declared value first.
  //   Every package: METRIC by the station's units, VOID false, OVER_SIZE false for trucks;
  //     the dangerous-goods lines take its SHIPMENTID and PKG_NO. Without CSE, CC or a
  //     consolidated entry, in the HV edition with "MultiShipper", TRACK_NO becomes "0".
  //   SHIPDATE and SHIPTIME now, PALLETID empty, VOID, P_OVERRIDE and Q_SHIP false, RELE_DATE
  //     today unless ERR_STAT is "S" or the shipment is a return.
  // False with ErrorText set when a counter or table fails, or when the station has no main
  // shipper record to number from; numbers taken before that stay taken (a gap, never a
  // duplicate) and the shipment is left partly numbered, so it must not be saved.
  bool AssignNumbers(bool renumber, TShipment& owner, int packageNumber);
  // The child shipment of a new consolidated entry, written to the data directory's SHIPMENT,
  // INVOICE, DANGER and PACKAGE: lead number TRACK_NO, SHIPMENTID = ParentShipmentId, ERR_STAT
  // "I", PKG_TYPE 9 with one package of weight 1 carrying ConsolTrackNo; the billing and the
  // BillTo and DutyTo parties, SRV_LVL, CST_BROKER, GCC and PORT_CODE of this shipment. With
  // "Lookup Sold To" (GCC section) and this shipment's WS_ID in gccior (tag "ior_id"): the
  // importer's ShipTo and SoldTo, its invoice texts, CONS_ID (db_type) and WS_ID; otherwise a
  // copy of this shipment's SoldTo and its four consolidated-entry texts. False with ErrorText
  // set when a table cannot be opened or written.
  bool CreateConsolidatedEntry();

  // Receives the warnings of the numbering (caption, text), shown to the operator in a window
  // program; without one they are dropped.
  std::function<void(const std::string& caption, const std::string& text)> OnWarning;

  // ---- Rating (rating.h, accessorials.h, sales_taxes.h) -----------------------------------

  // Rates the shipment again from the station's rate tables (the Canadian large-package values,
  // then RateShipment) and keeps only what RateShipment stores in the shipment. `today` decides
  // the tax rules and the fuel surcharge in effect. False with ErrorText set when a table that
  // exists cannot be opened; the charge fields are then left as they were.
  bool Rerate();
  bool Rerate(DateTime today);
  // The same with what `session` keeps for many ratings in a row (rating_session.h): its
  // rating directory's answers, its Canadian large-package values and its open tables.
  bool Rerate(TRatingSession& session, DateTime today);

  // Rates the shipment at its three families (rating.h): the zones of its consignee (a return:
  // the Canadian return zones by the shipper's zone table), the weights again
  // (ComputeBillableWeight), then each pass that is not skipped: the accessorials with the
  // pass's additional-charges table, the seven service rates, the early-morning rate of a
  // shipment to "MEX" or "INT" (the international early-morning charge plus the rate of service
  // 1), the freight E of SRV_LVL's service (0 with BILL_FRT 2 or 3 and for a code without a
  // row), the extended-area surcharge x (found once, at the first pass; EXT_A_SCHG = x above 0):
  // with E above 0 it is added to E and to every service rate above 0, or, at a retail station
  // ("ZALRetail") with "Allow EAS Discounts" and a consignee outside Canada, (100 - CONS_ADDC)
  // percent of it (to the nearest cent) goes to the accessorials; CONS_ADDC becomes 0 without a
  // surcharge and CONS_CHRG becomes x at a retail station. Then the fuel surcharge (services 0
  // to 5, with "Add Fuel Surcharge" and TOT_WGT above 0), H = accessorials + declared-value
  // charge (0 with BILL_FRT 2 or 3), the taxes (ApplyTaxes; stored as 0 with BILL_FRT 2 or 3;
  // origin province: the shipper's for a return, the main shipper's otherwise) and the pass's
  // stores. `out` receives the rates and H of the pass named by "Visual Rate Source" (of passes
  // 0 and 1 for a return) and its total tax and grand total (of every pass run for a return), and
  // a report of every pass. False with ErrorText set when a table that exists cannot be opened;
  // the charge fields (the three families, ADD_CHARGE, CONS_CHRG, CONS_ADDC, EXT_A_SCHG) are
  // then left as they were, while the weights keep their new values.
  bool RateShipment(TRateOutputs& out, const TOSRate& rates);
  bool RateShipment(TRateOutputs& out, const TOSRate& rates, DateTime today);

  // The accessorial total `v` and the declared-value charge `dv` of the shipment from the open
  // additional-charges table `addCharges` (0: every code costs 0), for service index
  // `serviceIndex` (7: no declared-value table) and the consignee country `country`. Inside
  // Canada means the main shipper and `country` are both "CA".
  //   Declared value, when DECL_VALUE is above 0: the free amount (100.00) and minimum (0) of
  //     DV_NRATES, else DV_PRATES, for the service; steps of "DV_UNIT" (100.00 when not above 0);
  //     the record at or above the value: T_TYPE 3 its column per step, above 3 its column once,
  //     at least the minimum; without a table "DECL_VAL" per step. Inside Canada package by
  //     package (a value above every threshold pays the minimum); otherwise once for DECL_VALUE
  //     (a value above every threshold takes the last record).
  //   "NTF1", "NTF2" for the consignee's notifications; per package (the first PKG_COUNT) the
  //     large-package charge of `rates` for OVER_SIZE, else a count for "ADD_HAND"; "COD"
  //     ("US_COD" from Canada to the US), "DRY_ICE" per package; "DC", "DC-SR", "DC-ASR" per
  //     package inside Canada, the highest once from a Canadian station to another country;
  //     "EXP_COD", "SAT_DELV" times PKG_COUNT, "VCD", "PRO_RESP"; "F/C", "TPB" inside Canada,
  //     "SDV" or "F/D" to a country other than "US", "MX", "PR"; "PRL", "ERL", "P&M", "RS1",
  //     "OCT" for return kinds 1 to 5; dangerous goods from Canada by FirstDangerRegulation
  //     ("IATA" or "TDG"; the costliest line per package); "RES_CA" from Canada, "RES_US" from
  //     the US on service 5.
  // False with ErrorText set when a declared-value table exists and cannot be opened (v 0).
  bool ComputeAccessorials(int addCharges, Cents& v, const TOSRate& rates, int serviceIndex,
                           std::string_view country, Cents& dv);

  // "" without IDG; otherwise the REG_SET of the first dangerous-goods line of the first of the
  // first PKG_COUNT packages that has one ("" when none has).
  std::string FirstDangerRegulation() const;

  const std::string& ErrorText() const { return error_; }
  station::TSystemSettings& Settings() const { return *settings_; }

  // ---- Owned records -----------------------------------------------------------------------
  std::vector<std::unique_ptr<TPackage>> Packages;  // in PKG_NO order as read
  std::vector<std::unique_ptr<TInvoiceLine>> InvoiceLines;
  station::TShipperInfo Shipper;  // "sh"
  station::TShipperInfo ShipTo;   // "st", the consignee
  station::TShipperInfo SoldTo;   // "so"
  station::TShipperInfo BillTo;   // "bt"
  station::TShipperInfo DutyTo;   // "dt", the payer of duties and taxes
  station::TShipperInfo FsiAccount;
  TBoxInfo BoxLookup;

 private:
  // What the weighing of the packages needs to know of the shipment's service.
  struct TWeightService {
    bool domestic = false;
    bool afterCutOver = true;
    bool air = true;
    bool ground = false;
  };
  int WeightServiceIndex();
  void PackageWeights(TWeightService& service);
  void SimpleWeights();
  const TOSRate& LargePackageRates(std::optional<TOSRate>& rates, int kind);
  double UsDimWeight(TPackage& p, const TWeightService& service, double volume,
                     std::optional<TOSRate>& rates);
  double CanadianDimWeight(TPackage& p, const TWeightService& service, double volume,
                           std::optional<TOSRate>& rates);
  void AddPackageWeights(const TPackage& p, bool first, const TWeightService& service);

  // Rating (rating.cpp, accessorials.cpp).
  struct TRatingRun;
  bool RateShipment(const TRatingTables& tables, TRateOutputs& out, bool handOutputs,
                    const TOSRate& rates, DateTime today, TRatingSession* session = nullptr);
  size_t PackageLimit() const;  // the first PKG_COUNT packages that exist
  void FindRatingZones(station::TServices& services, bool multi, const TRatingSession* session);
  void RederiveService(TRatingSession* session);
  bool RunPasses(TRatingRun& run);
  bool RunPass(TRatingRun& run, TPassReport& report, const char* rateTable,
               const char* chargesTable);
  bool PassAccessorials(TRatingRun& run, const char* chargesTable, Cents& v, Cents& dv);
  bool ExtendedArea(TRatingRun& run, TPassReport& report);
  bool Surcharges(TRatingRun& run, TPassReport& report, Cents& e, Cents& v);
  bool PassTaxes(TRatingRun& run, TPassReport& report);
  void StorePass(const TPassReport& report);
  void Hand(TRatingRun& run, const TPassReport& report);
  bool DeclaredValue(int addCharges, int serviceIndex, bool insideCanada, Cents& dv);
  bool ReadDeclaredValueRates(int serviceIndex, detail::TDeclaredValueTable& table);
  Cents OptionCharges(int t, const TOSRate& rates, bool insideCanada) const;
  Cents BillingCharges(int t, bool insideCanada) const;
  Cents DangerAndResidentialCharges(int t, int serviceIndex) const;

  bool MultiShipperHV() const;
  void LoadHeader(int t);
  void LoadTotals(int t);
  void LoadCharges(int t);
  void LoadOptions(int t);
  void LoadTail(int t);
  bool LoadPackages(int t, const std::string& dangerPath);
  bool LoadDangerLines(const std::string& dangerPath);
  void TakeBoxDimensions(TPackage& package);
  void LoadInvoiceLines(int t);
  void LoadConsignee(int t, station::TShipperInfo& block);
  void SaveConsignee(int t, station::TShipperInfo& block);
  std::string TrackNoToWrite(bool endOfDay) const;
  void WriteHeader(int t, bool endOfDay);
  void WriteTotals(int t);
  void WriteCharges(int t);
  void WriteOptions(int t);
  void WriteTail(int t);
  bool SavePackages(const std::string& packagePath, const std::string& dangerPath);
  bool WritePackageRecords(int t, size_t count);
  bool WriteDangerRecords(int t, size_t count);
  bool Append(int t);
  bool SaveInvoiceLines(const std::string& invoicePath);

  bool CompleteConsolidatedEntry(std::string_view dir);
  bool WriteConsolRecord(std::string_view dir, bool isVoid);
  bool NumberShipment(bool& newLead);
  bool StartConsolidatedEntry();
  bool NumberPackage(TShipment& owner, TPackage& package, int number, bool newLead);
  std::string PackageServiceCode(TShipment& owner, TPackage& package, int number);
  void FinishNumbering(size_t count);
  bool TakeSequence(std::string& sequence);
  bool TakeImporterOfRecord(const TShipment& parent, bool& found);

  station::TSystemSettings* settings_;
  std::string error_;
  const TRatingTables* ratingTables_ = nullptr;  // the rating directory while RateShipment runs
  TRatingRun* ratingRun_ = nullptr;              // the operation while RateShipment runs
  const TOSRate* canadianRates_ = nullptr;       // the Canadian large-package values Rerate read
};

}  // namespace kv::shipment
