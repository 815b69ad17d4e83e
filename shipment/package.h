// The companions of a shipment record: its packages (PACKAGE), each package's dangerous-goods
// lines (DANGER), and the predefined boxes (BOX, box_info.h). The members carry the tables'
// field names; fields marked "optional" below are read with a default and written only when the
// table has them, so tables of older station software load and save alike.
//
// PACKAGE (tag "SHIPMENTID"; one record per SHIPMENTID and PKG_NO):
//   SHIPMENTID, PKG_NO, TRACK_NO, BOX_NO, LENGTH, WIDTH, HEIGHT (single precision), WGT, DIM_WGT,
//   METRIC, OVER_SIZE, ADD_HAND, VOID, DECL_VAL, COD_AMT (above 0: a COD package), CASH_ONLY;
//   DEL_CONF (read optional: 0 none, 1 confirmation, 2 signature, 3 adult signature);
//   optional: COS, REFERENCE1..4, SHIP_REF1, SHIP_REF2, CARTONS, SKIDS, NUMCARTONS, DG_EXEMPT,
//   DG_P_TYPE, DG_QVALUE, DRY_ICE, DRYICE_WGT, DRYICE_UNT (default 1).
// DANGER (tag "SHIPMENTID"; any number of records per package, at most three are held):
//   SHIPMENTID, PKG_NO, EXT_SRC (read optional), the texts of TIDGReference, ERPCONTACT
//   (optional).
//
// Records marked deleted are neither read nor written over.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::station {
class TSystemSettings;
}

namespace kv::shipment {

// One dangerous-goods line of a package.
class TIDGReference {
 public:
  // Every text empty, EXT_SRC false; SHIPMENTID and PKG_NO kept.
  void Clear();
  // Reads the record on which the open DANGER table `t` stands.
  void Load(int t);
  // Writes over the record on which `t` stands; EXT_SRC always, ERPCONTACT only when the table
  // has it.
  void Save(int t) const;

  long SHIPMENTID = 0;
  long PKG_NO = 0;
  bool EXT_SRC = false;
  std::string IDG_REF_NO;
  std::string REG_SET;  // "IATA", "TDG", ...
  std::string REP_QTY;
  std::string HAZMAT_NAM;
  std::string TECH_NAME;
  std::string HAZ_CL_NO;  // hazard class
  std::string SUB_RSK_CL;
  std::string HAZMAT_ID;
  std::string ADR_ITM_NO;
  std::string PACK_GR_NO;
  std::string ADR_PK_LET;
  std::string HAZMAT_DSC;
  std::string HAZMAT_QTY;
  std::string HAZMAT_UNT;
  std::string HAZMAT_P_T;
  std::string HAZMAT_P_I;
  std::string TRANS_MODE;
  std::string LABEL_REQ;
  std::string EMERG_PHON;
  std::string ERPCONTACT;
};

class TPackage {
 public:
  static constexpr int kMaxDangerLines = 3;

  // An empty package: every member zero, empty or false, DRYICE_UNT 1, no dangerous-goods line.
  // The settings are read by InitDefaults and Load; they must outlive the package.
  explicit TPackage(station::TSystemSettings& settings);

  // Prepares an empty package with the station's defaults. Dimensions, weights, the flags,
  // declared value, COD, the carton and skid counts, DG_P_TYPE, DG_QVALUE and the carton
  // sequence become 0 or false, BOX_NO and REFERENCE1..4 empty, the dangerous-goods lines go.
  // SHIPMENTID, PKG_NO, TRACK_NO, METRIC, SHIP_REF1 and SHIP_REF2 keep their values.
  // Delivery confirmation: with `forceSignature` and "Force SR" set, on with type 2; otherwise
  // on as "Delivery Conf Always On", with type "Default Delivery Conf" + 1 when on, else 0.
  // Dry ice: with "Dry Ice" and "Default to Dry Ice" set, DRY_ICE true with "Default Dry Ice
  // Weight" and "Default Dry Ice Unit"; otherwise false, 0 and unit 1.
  void InitDefaults(bool forceSignature);

  // Reads the record on which the open PACKAGE table `t` stands, then the package's
  // dangerous-goods lines from `dangerPath` (station path without extension) when that table
  // exists. Delivery confirmation: with `forceSignature` and "Force SR" set, on with type 2;
  // otherwise the type is DEL_CONF and the switch is on when it is not 0, except that a missing
  // or blank DEL_CONF gives the type "Default Delivery Conf" + 1 with the switch off. A fourth
  // or later DANGER record of the package is read into the third line (the last one wins).
  // False, with `error` set and no line held, when the DANGER table exists but cannot be read;
  // the package's own fields are read all the same.
  bool Load(int t, std::string_view dangerPath, bool forceSignature, std::string& error);
  // The same with the DANGER table already open with tag "SHIPMENTID" (0: no DANGER table), for
  // callers that load several packages.
  void Load(int t, int dangerTable, bool forceSignature);

  // Writes the package into `packagePath` (over its record, found by SHIPMENTID and PKG_NO, or
  // into a new one) and its dangerous-goods lines into `dangerPath`: line i over the i-th record
  // of the package in index order, or into a new record when there are fewer. DEL_CONF is the
  // type when the switch is on, else 0. REFERENCE4 holds the carton sequence number instead of
  // the reference when CARTONS and the sequence are both at least 1. A package without lines
  // leaves the DANGER table alone. False with `error` set when a table cannot be opened or
  // written; the package table is written before the DANGER table is opened.
  bool Save(std::string_view packagePath, std::string_view dangerPath, std::string& error) const;
  // The same into open tables, both with tag "SHIPMENTID"; `dangerTable` may be 0 for a package
  // without lines. False with `error` set when a record cannot be added; a record that cannot be
  // written is reported when its table is closed.
  bool Save(int packageTable, int dangerTable, std::string& error) const;

  // Writes the package's fields over the current record of the open PACKAGE table `t`.
  void WriteFields(int t) const;

  // The dangerous-goods lines of several packages of shipment `shipmentId`, read from or written
  // to the open DANGER table `t` (tag "SHIPMENTID") in one walk over the shipment's records:
  // each record goes to, or is written from, the packages of its PKG_NO as Load and Save above
  // describe. A package that read more than three records holds the last of them in its third
  // line: saving writes that line back over the record it came from and leaves the records
  // between alone, so loading and saving such a package loses none of them.
  static void LoadDangerLines(int t, long shipmentId, const std::vector<TPackage*>& packages);
  static bool SaveDangerLines(int t, long shipmentId, const std::vector<const TPackage*>& packages,
                              std::string& error);

  // The i-th dangerous-goods line (from 0); i must be below DangerLineCount().
  TIDGReference& DangerLine(int i) { return *danger_.at(static_cast<size_t>(i)); }
  const TIDGReference& DangerLine(int i) const { return *danger_.at(static_cast<size_t>(i)); }
  int DangerLineCount() const { return dangerCount_; }
  // n clamped to 0..3; lines beyond n are freed, new ones created empty.
  void SetDangerLineCount(int n);

  long SHIPMENTID = 0;
  long PKG_NO = 0;
  std::string TRACK_NO;
  std::string BOX_NO;
  float LENGTH = 0;
  float WIDTH = 0;
  float HEIGHT = 0;
  double WGT = 0;
  double DIM_WGT = 0;
  bool METRIC = false;
  bool OVER_SIZE = false;
  bool ADD_HAND = false;
  bool VOID = false;
  double DECL_VAL = 0;
  double COD_AMT = 0;
  bool CASH_ONLY = false;
  int DEL_CONF = 0;              // delivery-confirmation type
  bool DeliveryConfirm = false;  // the delivery-confirmation switch
  bool COS = false;
  std::array<std::string, 4> REFERENCE;  // REFERENCE1..REFERENCE4 at 0..3
  std::string SHIP_REF1;
  std::string SHIP_REF2;
  long CARTONS = 0;
  long SKIDS = 0;
  long NUMCARTONS = 0;
  bool DG_EXEMPT = false;
  long DG_P_TYPE = 0;
  double DG_QVALUE = 0;
  bool DRY_ICE = false;
  double DRYICE_WGT = 0;
  long DRYICE_UNT = 1;
  // Set by the station, never read from the table; see Save.
  long CartonSequence = 0;

 private:
  void ResetDeliveryConfirm(bool forceSignature);
  void LoadFields(int t, bool forceSignature);
  // The line written over the k-th DANGER record of the package (from 0), -1 for none.
  int LineForRecord(int k) const;
  void WriteDangerLine(int t, int i) const;

  station::TSystemSettings* settings_;
  std::array<std::unique_ptr<TIDGReference>, kMaxDangerLines> danger_;
  int dangerCount_ = 0;
  int dangerRecordsRead_ = 0;  // DANGER records of the package met by the last load
};

}  // namespace kv::shipment
