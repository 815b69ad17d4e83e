// The station's working tables (data directory) and the tables of the program directory.
#include "tools/schema/tables.h"

namespace kv::schema::tables {

namespace {

// ---- SHIPPER: one record per shipper of the station; the main one has MAIN true. ----------
constexpr FieldDef kShipperFields[] = {
    chr("SHIPPER_ID", 10),
    logical("MAIN"),
    chr("SH_ACCTNO", 10),
    chr("SH_NAME", 35),
    chr("SH_CONTACT", 35),
    chr("SH_ADDR1", 35),
    chr("SH_ADDR2", 35),
    chr("SH_ADDR3", 35),
    chr("SH_POSTAL", 9),
    chr("SH_CITY", 30),
    chr("SH_PROV", 5),
    chr("SH_PHONE", 15),
    chr("SH_FAX", 15),
    chr("SH_TAXID", 15),
    chr("SH_COUNTRY", 2).opt(),
    logical("COMMD"),
    num("SEQNO", 6),
    num("TRACK_NUM", 7),
    num("PAGE", 3),
    num("BOOK1", 10),
    num("BOOK2", 10),
    chr("ERR_MESS", 80),
    chr("PLDUSER1", 20),
    chr("PLDPASS1", 20),
    chr("PLDMAILBOX", 24),
    chr("PLDPWD", 20),
    chr("PLDREGID", 20),
    logical("NACB"),
    chr("CSE_NAME", 35),
    chr("CSE_ADDR1", 35),
    chr("CSE_ADDR2", 35),
    chr("CSE_ADDR3", 35),
    chr("CSE_POSTAL", 9),
    chr("CSE_CITY", 30),
    chr("CSE_PROV", 5),
    chr("CSE_CTRY", 2),
    logical("CODSAME"),
    chr("CODNAME", 35),
    chr("CODCONTACT", 35),
    chr("CODADDRESS", 35),
    chr("CODPOSTAL", 9),
    chr("CODCITY", 30),
    chr("CODPROV", 5),
    chr("CODPHONE", 15),
    logical("USCOD_SAME"),
    chr("USCOD_NAME", 35),
    chr("USCOD_CONT", 35),
    chr("USCOD_ADDR", 35),
    chr("USCOD_POST", 9),
    chr("USCOD_CITY", 30),
    chr("USCOD_PROV", 5),
    chr("USCOD_PHON", 15),
    logical("USE_CSE"),
    logical("USE_CC"),
    logical("USE_US_DIR"),
    logical("IDG_IATA"),
    num("CSE_GRP_BY", 1),
    chr("CSE_BROKER", 10),
    logical("DDG_IATA").opt(),
    logical("TDG").opt(),
    logical("CB_TDG").opt(),
    logical("EXCH_COLL").opt(),
    logical("ISC").opt(),
    logical("E_INV").opt(),
    logical("DRY_ICE").opt(),
    logical("PRO_RESP").opt(),
    chr("ISC_TYPES", 20).opt(),
    // The combined-shipment-entry range of the main shipper.
    chr("CSE_TRACK", 15),
    num("CSE_TRK_ST", 10),
    num("CSE_TRK_EN", 12),
    chr("CSE_LD_LTR", 2),
};
// "MAIN" is a logical key: the main record's key is "T" (seeks of "T" and "t" both find it).
constexpr TagSpec kShipperTags[] = {
    {"MAIN", "MAIN", ""},
    {"SHIPPER_ID", "SHIPPER_ID", ""},
};

// ---- SHIPMENT: one record per open shipment; the day tables and the archive share it. -------
constexpr FieldDef kShipmentFields[] = {
    num("SHIPMENTID", 7),
    chr("ERR_STAT", 1).opt(),
    chr("ERR_CODE", 40).opt(),
    chr("TRACK_NO", 20),
    date("SHIPDATE"),
    chr("SHIPTIME", 4),
    chr("WS_ID", 10),
    num("CARRIER", 1).opt(),
    chr("TRUCK_NO", 15).opt(),
    chr("FSI_ACCTNO", 10).opt(),
    chr("LTL_NO", 15).opt(),
    num("CLASS", 5, 1).opt(),
    chr("SHIPPER_ID", 10),
    // Shipper block.
    chr("SH_ACCTNO", 10),
    chr("SH_NAME", 35),
    chr("SH_ADDR1", 35),
    chr("SH_ADDR2", 35),
    chr("SH_ADDR3", 35),
    chr("SH_POSTAL", 9),
    chr("SH_CITY", 30),
    chr("SH_COUNTRY", 2),
    chr("SH_PROV", 5),
    chr("SH_CONTACT", 35),
    chr("SH_PHONE", 15),
    chr("SH_FAX", 15),
    chr("SH_TAXID", 15),
    // Consignee block.
    chr("ST_CUSTID", 15),
    chr("ST_ACCTNO", 10),
    chr("ST_NAME", 35),
    chr("ST_ADDR1", 35),
    chr("ST_ADDR2", 35),
    chr("ST_ADDR3", 35),
    chr("ST_POSTAL", 9),
    chr("ST_CITY", 30),
    chr("ST_COUNTRY", 2),
    chr("ST_PROV", 5),
    chr("ST_CONTACT", 35),
    chr("ST_PHONE", 15),
    chr("ST_FAX", 15),
    chr("ST_TAXID", 15),
    // Sold-to (ship-from) block.
    chr("SO_CUSTID", 15),
    chr("SO_ACCTNO", 10),
    chr("SO_NAME", 35),
    chr("SO_ADDR1", 35),
    chr("SO_ADDR2", 35),
    chr("SO_ADDR3", 35),
    chr("SO_POSTAL", 9),
    chr("SO_CITY", 30),
    chr("SO_COUNTRY", 2),
    chr("SO_PROV", 5),
    chr("SO_CONTACT", 35),
    chr("SO_PHONE", 15),
    chr("SO_FAX", 15),
    chr("SO_TAXID", 15),
    // Bill-to block.
    chr("BT_CUSTID", 15),
    chr("BT_ACCTNO", 10),
    chr("BT_NAME", 35),
    chr("BT_ADDR1", 35),
    chr("BT_ADDR2", 35),
    chr("BT_ADDR3", 35),
    chr("BT_POSTAL", 9),
    chr("BT_CITY", 30),
    chr("BT_COUNTRY", 2),
    chr("BT_PROV", 5),
    chr("BT_CONTACT", 35),
    chr("BT_PHONE", 15),
    chr("BT_FAX", 15),
    chr("BT_TAXID", 15),
    // Duty-and-tax payer block (added after the others: older tables lack it).
    chr("DT_CUSTID", 15).opt(),
    chr("DT_ACCTNO", 10).opt(),
    chr("DT_NAME", 35).opt(),
    chr("DT_ADDR1", 35).opt(),
    chr("DT_ADDR2", 35).opt(),
    chr("DT_ADDR3", 35).opt(),
    chr("DT_POSTAL", 9).opt(),
    chr("DT_CITY", 30).opt(),
    chr("DT_COUNTRY", 2).opt(),
    chr("DT_PROV", 5).opt(),
    chr("DT_CONTACT", 35).opt(),
    chr("DT_PHONE", 15).opt(),
    chr("DT_FAX", 15).opt(),
    chr("DT_TAXID", 15).opt(),
    // Consignee extras.
    chr("LID", 10).opt(),
    logical("EXCH_COLL").opt(),
    chr("EXC_RMAIL", 50).opt(),
    chr("EXC_SMAIL", 50).opt(),
    num("EXC_AMOUNT", 12, 2).opt(),
    chr("EXC_CURR", 3).opt(),
    num("EXC_RPCT", 3).opt(),
    chr("EXC_DESC", 50).opt(),
    chr("EXC_ADDC", 50).opt(),
    logical("NTFENABLE").opt(),
    chr("NTFEMAIL1", 50).opt(),
    logical("NTFSHIP1").opt(),
    logical("NTFEXC1").opt(),
    logical("NTFDEL1").opt(),
    num("NTFSUB1", 1).opt(),
    chr("NTFEMAIL2", 50).opt(),
    logical("NTFSHIP2").opt(),
    logical("NTFEXC2").opt(),
    logical("NTFDEL2").opt(),
    num("NTFSUB2", 1).opt(),
    chr("NTFEMAIL3", 50).opt(),
    logical("NTFSHIP3").opt(),
    logical("NTFEXC3").opt(),
    logical("NTFDEL3").opt(),
    num("NTFSUB3", 1).opt(),
    chr("NTFEMAIL4", 50).opt(),
    logical("NTFSHIP4").opt(),
    logical("NTFEXC4").opt(),
    logical("NTFDEL4").opt(),
    num("NTFSUB4", 1).opt(),
    chr("NTFEMAIL5", 50).opt(),
    logical("NTFSHIP5").opt(),
    logical("NTFEXC5").opt(),
    logical("NTFDEL5").opt(),
    num("NTFSUB5", 1).opt(),
    chr("NTFFAIL", 50).opt(),
    chr("EMAILASN", 50).opt(),
    chr("EMAILTEXT", 150).opt(),
    logical("RES_IND").opt(),
    // Package totals and service.
    num("PKG_TYPE", 1),
    num("PKG_COUNT", 4),
    num("TOT_WGT", 9, 1),
    num("TOT_DIM", 9, 1),
    num("BILL_WGT", 9, 1).opt(),
    chr("SRV_LVL", 2),
    num("ZONE", 3),
    chr("SERV_ZONE", 3),
    chr("BILL_OPT", 3),
    num("BILL_FRT", 1).opt(),
    num("BILL_DT", 1).opt(),
    chr("COMM_ENTS", 150),
    chr("REFERENCE0", 35),
    chr("REFERENCE1", 35),
    chr("REFERENCE2", 35),
    chr("REFERENCE3", 35),
    chr("REFERENCE4", 35),
    // Charges: account rates, published rates, rates of the MRATES family.
    num("CHARGE", 10, 2),
    num("GST", 9, 2),
    num("PST", 9, 2),
    num("QST", 9, 2),
    num("HST", 9, 2),
    num("PUB_CHARGE", 10, 2),
    num("PUB_GST", 9, 2),
    num("PUB_PST", 9, 2),
    num("PUB_QST", 9, 2),
    num("PUB_HST", 9, 2),
    num("MU_CHARGE", 10, 2),
    num("MU_GST", 9, 2),
    num("MU_PST", 9, 2),
    num("MU_QST", 9, 2),
    num("MU_HST", 9, 2),
    num("ADD_CHARGE", 10, 2),
    num("CONS_CHRG", 10, 2),
    num("CONS_GST", 9, 2),
    num("CONS_PST", 9, 2),
    num("CONS_QST", 9, 2),
    num("CONS_HST", 9, 2),
    num("CONS_ADDC", 10, 2),
    num("CONS_ID", 4),
    // Commercial invoice header and customs.
    logical("DOCUMENTS"),
    logical("DUTIABLE").opt(),
    chr("INVOICE_NO", 35),
    num("INV_TOTAL", 12, 2),
    chr("INV_COMM", 69),
    chr("TERMS_SALE", 3),
    chr("CURR_TYPE", 3),
    chr("CST_BROKER", 10),
    chr("DECL_STMT", 250).opt(),
    chr("CUSTOMS_D", 50),
    // Dates, options and flags.
    date("RELE_DATE"),
    logical("SAT_DELV"),
    logical("ADULT_SIG"),
    logical("ARS").opt(),
    num("ARS_MASTER", 7),
    logical("P_OVERRIDE"),
    logical("Q_SHIP"),
    logical("ADD_DOC"),
    logical("VOID"),
    chr("PALLETID", 10),
    num("X_COD_AMT", 10, 2),
    chr("X_COD_TRNO", 30),
    num("TRANS_TYPE", 1).opt(),
    num("DECL_VALUE", 12, 2),
    logical("VRBL_CONF").opt(),
    logical("EXT_A_SCHG").opt(),
    logical("CSE"),
    logical("CC"),
    logical("US_DIRECT").opt(),
    num("RS", 1).opt(),
    chr("EMAILASN3", 254).opt(),
    chr("EMAILTEXT2", 150).opt(),
    chr("EMAILASN2", 50),
    num("GCC", 1).opt(),
    chr("PORT_CODE", 5).opt(),
    logical("IDG").opt(),
    logical("CWT").opt(),
    chr("ISC_TYPES", 20).opt(),
    chr("AES", 28).opt(),
    logical("E_INV").opt(),
    logical("DVS").opt(),
    logical("PRO_RESP").opt(),
    // Set by the end-of-day close on the day table.
    chr("MANI_NUM", 10),
    date("CLOSEDATE"),
    chr("CLOSETIME", 4),
};
constexpr TagSpec kShipmentTags[] = {
    {"SHIPMENTID", "SHIPMENTID", ""},
    {"TRACK", "TRACK_NO", ""},
    {"TRUCK_NO", "TRUCK_NO", ""},
    {"SHIPPER", "SHIPPER_ID", ""},
};

// ---- PACKAGE: the packages of the shipments. ----------------------------------------------
constexpr FieldDef kPackageFields[] = {
    num("SHIPMENTID", 7),
    num("PKG_NO", 4),
    chr("TRACK_NO", 20),
    chr("BOX_NO", 10),
    num("LENGTH", 8, 2),
    num("WIDTH", 8, 2),
    num("HEIGHT", 8, 2),
    num("WGT", 8, 2),
    num("DIM_WGT", 8, 2),
    logical("METRIC"),
    logical("OVER_SIZE"),
    logical("ADD_HAND"),
    logical("VOID"),
    num("DECL_VAL", 12, 2),
    num("COD_AMT", 10, 2),
    logical("CASH_ONLY"),
    num("DEL_CONF", 1).opt(),
    logical("COS").opt(),
    chr("REFERENCE1", 35).opt(),
    chr("REFERENCE2", 35).opt(),
    chr("REFERENCE3", 35).opt(),
    chr("REFERENCE4", 35).opt(),
    chr("SHIP_REF1", 35).opt(),
    chr("SHIP_REF2", 35).opt(),
    num("CARTONS", 4).opt(),
    num("SKIDS", 4).opt(),
    num("NUMCARTONS", 4).opt(),
    logical("DG_EXEMPT").opt(),
    num("DG_P_TYPE", 1).opt(),
    num("DG_QVALUE", 4, 1).opt(),
    logical("DRY_ICE").opt(),
    num("DRYICE_WGT", 7, 2).opt(),
    num("DRYICE_UNT", 1).opt(),
};
// The save of a package seeks SHIPMENTID in the default order: that tag must stay first.
constexpr TagSpec kPackageTags[] = {
    {"SHIPMENTID", "SHIPMENTID", ""},
    {"TRACK_NO", "TRACK_NO", ""},
};

// ---- DANGER: the dangerous-goods lines of the packages. -----------------------------------
constexpr FieldDef kDangerFields[] = {
    num("SHIPMENTID", 7),        num("PKG_NO", 4),
    logical("EXT_SRC").opt(),    chr("IDG_REF_NO", 20),
    chr("REG_SET", 5),           chr("REP_QTY", 2),
    chr("HAZMAT_NAM", 150),      chr("TECH_NAME", 200),
    chr("HAZ_CL_NO", 7),         chr("SUB_RSK_CL", 7),
    chr("HAZMAT_ID", 6),         chr("ADR_ITM_NO", 10),
    chr("PACK_GR_NO", 5),        chr("ADR_PK_LET", 1),
    chr("HAZMAT_DSC", 254),      chr("HAZMAT_QTY", 5),
    chr("HAZMAT_UNT", 10),       chr("HAZMAT_P_T", 254),
    chr("HAZMAT_P_I", 4),        chr("TRANS_MODE", 30),
    chr("LABEL_REQ", 50),        chr("EMERG_PHON", 25),
    chr("ERPCONTACT", 35).opt(),
};
constexpr TagSpec kShipmentIdTag[] = {
    {"SHIPMENTID", "SHIPMENTID", ""},
};

// ---- INVOICE: the commercial-invoice lines. -----------------------------------------------
constexpr FieldDef kInvoiceFields[] = {
    num("SHIPMENTID", 7),        chr("INVOICE_NO", 35),        chr("TRACK_NO", 20),
    chr("PART_NUM", 35),         chr("PART_DESC1", 35),        chr("PART_DESC2", 35),
    chr("PART_DESC3", 35),       num("NUM_UNITS", 10, 2),      chr("UNIT_MEAS", 3),
    num("UNIT_VALUE", 14, 6),    chr("HARM_CODE", 15),         chr("CTRY_ORG", 2),
    num("TOTAL_VAL", 12, 2),     chr("COM_REMARK", 140).opt(), logical("FDA").opt(),
    num("NET_WGT", 10, 3).opt(), chr("NET_UNIT", 3).opt(),     num("TOTAL_WGT", 10, 3).opt(),
    num("NAFTA", 1).opt(),
};

// ---- MInvoice: the invoice lines of consolidated shipments, by lead tracking number. ------
// The name of the lead-number field and tag is cut to the ten characters a field or tag name
// may have ("LEADTRACKNO" as the programs spell the tag).
constexpr FieldDef kMInvoiceFields[] = {
    chr("LEADTRACKN", 20),    num("SHIPMENTID", 7),         chr("INVOICE_NO", 35),
    chr("PART_NUM", 35),      chr("PART_DESC1", 35),        chr("PART_DESC2", 35),
    chr("PART_DESC3", 35),    num("NUM_UNITS", 10, 2),      chr("UNIT_MEAS", 3),
    num("UNIT_VALUE", 14, 6), chr("HARM_CODE", 15),         chr("CTRY_ORG", 2),
    num("TOTAL_VAL", 12, 2),  chr("COM_REMARK", 140).opt(),
};
constexpr TagSpec kMInvoiceTags[] = {
    {"LEADTRACKN", "LEADTRACKN", ""},
};

// ---- BOX: predefined box sizes. ----------------------------------------------------------
constexpr FieldDef kBoxFields[] = {
    chr("BOX_NO", 10),  chr("BOX_DESC", 30), num("LENGTH", 8, 2),
    num("WIDTH", 8, 2), num("HEIGHT", 8, 2),
};
constexpr TagSpec kBoxTags[] = {
    {"BOX_NO", "BOX_NO", ""},
};

// ---- SHIPNO: the last shipment id given (first record). ----------------------------------
constexpr FieldDef kShipNoFields[] = {
    num("SHIPMENTID", 7),
};

// ---- pldsetup: the upload and request sequence counter (one record). ----------------------
constexpr FieldDef kPldSetupFields[] = {
    num("SEQNO", 5),
};

// ---- pldstat: one row per closed day and manifest, until the data centre has the file. ----
constexpr FieldDef kPldStatFields[] = {
    date("FILEDATE"),  chr("FILETIME", 8),   chr("MANINUM", 10), num("SEQNO", 5),
    logical("METRIC"), chr("SH_ACCTNO", 10), logical("SENT"),    chr("TX_DATE", 8),
    chr("TX_TIME", 8), num("RETRYS", 5),     num("ERRCODE", 6),  chr("ERRMSG", 80),
};

// ---- CONSOL: consolidated entries. --------------------------------------------------------
constexpr FieldDef kConsolFields[] = {
    chr("LEAD_TRACK", 20), num("CONSOL_TYP", 1), num("SHIPMENTID", 7),
    chr("TRACK_NO", 20),   logical("VOID"),
};
constexpr TagSpec kConsolTags[] = {
    {"LEAD_TRACK", "LEAD_TRACK", ""},
};

// ---- TRUCK (and the truck day table TrkNDay): freight (LTL) shipments. ---------------------
constexpr FieldDef kTruckFields[] = {
    chr("TRUCK_NO", 15),
    chr("LTL_NO", 15),
    chr("SHIPPER_ID", 10),
    date("SHIPDATE"),
    num("PIECES", 5),
    num("WEIGHT", 9, 1),
    num("CLASS", 5, 1),
    chr("TERMS_SALE", 3).opt(),
    chr("SCAC_CODE", 4).opt(),
    num("DISCOUNT", 10, 2).opt(),
    num("FREIGHT", 10, 2).opt(),
    num("INSURANCE", 10, 2).opt(),
};

// ---- FSI: the shippers' freight accounts. -------------------------------------------------
constexpr FieldDef kFsiFields[] = {
    chr("SHIPPER_ID", 10), chr("FSI_ACCTNO", 10), chr("NAME", 35),    chr("ADDRESS1", 35),
    chr("ADDRESS2", 35),   chr("POSTAL", 9),      chr("CITY", 30),    chr("CTRY_CODE", 2),
    chr("PROVINCE", 5),    chr("PHONE", 15),      num("CLASS", 5, 1),
};
constexpr TagSpec kShipperIdTag[] = {
    {"SHIPPER_ID", "SHIPPER_ID", ""},
};

// ---- gccior: importers of record of consolidated entries. ---------------------------------
constexpr FieldDef kGccIorFields[] = {
    chr("IOR_ID", 10),    chr("DB_NAME", 35),     chr("DB_CONTACT", 35), chr("DB_PHONE", 15),
    chr("DB_ADDR1", 35),  chr("DB_ADDR2", 35),    chr("DB_ADDR3", 35),   chr("DB_COUNTRY", 2),
    chr("DB_POSTAL", 9),  chr("DB_CITY", 30),     chr("DB_PROV", 5),     num("DB_TYPE", 4),
    chr("SO_ACCTNO", 10), chr("SO_TAXID", 15),    chr("SO_NAME", 35),    chr("SO_CONTACT", 35),
    chr("SO_PHONE", 15),  chr("SO_ADDR1", 35),    chr("SO_ADDR2", 35),   chr("SO_ADDR3", 35),
    chr("SO_CTRY", 2),    chr("SO_POSTAL", 9),    chr("SO_CITY", 30),    chr("SO_PROV", 5),
    chr("MCI_INVNO", 35), chr("MCI_COMNTS", 150), chr("MCI_DESC", 50),   chr("MCI_DECL", 250),
};
constexpr TagSpec kGccIorTags[] = {
    {"IOR_ID", "IOR_ID", ""},
};

// ---- isctypes: the import-service codes the station offers. -------------------------------
constexpr FieldDef kIscTypesFields[] = {
    chr("CODE", 2),
    chr("DESC", 30),
};

// ---- LANGUAGE (program directory): numbered messages and window texts, English and French.
// A row is either a message (MSG_NO above 0) or a window text (FORM not empty); each tag holds
// only its kind of row.
constexpr FieldDef kLanguageFields[] = {
    chr("LANG_CODE", 2), num("MSG_NO", 5),   chr("FORM", 20),
    chr("CONTROL", 43),  chr("PROPERTY", 8), chr("TEXT", 200),
};
constexpr TagSpec kLanguageTags[] = {
    // Language right-aligned in 2, message number right-aligned in 5: "FR 8208".
    {"MESSAGEID", "PADL(TRIM(LANG_CODE),2)+STR(MSG_NO,5)", "MSG_NO > 0"},
    // Language, window, control and property left-aligned in 2, 20, 43 and 8 (73 characters).
    {"FORM", "LANG_CODE+FORM+CONTROL+PROPERTY", ".NOT. EMPTY(FORM)"},
};

// ---- TRACKREQ, TRACKHDR, TRACKDET (program directory): the tracking window's tables. -------
constexpr FieldDef kTrackReqFields[] = {
    chr("TRACK_NO", 20),
    num("SHIPMENTID", 7),
    date("FILEDATE"),
};
constexpr FieldDef kTrackHdrFields[] = {
    chr("TRACK_NO", 20), num("ERRCODE", 4),    chr("ERRMESS", 80),  date("REQDATE"),
    chr("REQTIME", 8),   chr("REF_NO", 22),    chr("SRV_LVL", 23),  logical("DELFLAG"),
    chr("ADDRESS1", 35), chr("ADDRESS2", 35),  chr("ADDRESS3", 35), chr("CITY", 30),
    chr("PROV", 5),      chr("POSTAL", 9),     chr("COUNTRY", 3),   chr("DELDATE", 8),
    chr("DELTIME", 8),   chr("RECIPIENT", 35), chr("LOCATION", 35), chr("ORGDATE", 8),
};
constexpr FieldDef kTrackDetFields[] = {
    chr("TRACK_NO", 20), logical("DELIV_SCAN"), chr("STATUS", 4), chr("MESSAGE", 35),
    chr("DESC", 120),    chr("CITY", 30),       chr("PROV", 5),   chr("COUNTRY", 3),
    chr("SCAN_DATE", 8), chr("SCAN_TIME", 8),
};
constexpr TagSpec kTrackNoTag[] = {
    {"TRACK_NO", "TRACK_NO", ""},
};

// ---- pickup (program directory): the pickup program's requests. ---------------------------
constexpr FieldDef kPickupFields[] = {
    logical("CANCELLED"), date("READYDATE"), chr("READYTIME", 4), chr("ORDERNO", 10),
    chr("MANINUM", 10),   num("TOTPKG", 4),  num("TOTENV", 4),
};

}  // namespace

const TableSchema kShipper{"SHIPPER", Place::Data, kShipperFields, kShipperTags};
const TableSchema kShipment{"SHIPMENT", Place::Data, kShipmentFields, kShipmentTags};
const TableSchema kPackage{"PACKAGE", Place::Data, kPackageFields, kPackageTags};
const TableSchema kDanger{"DANGER", Place::Data, kDangerFields, kShipmentIdTag};
const TableSchema kInvoice{"INVOICE", Place::Data, kInvoiceFields, kShipmentIdTag};
const TableSchema kBox{"BOX", Place::Data, kBoxFields, kBoxTags};
const TableSchema kShipNo{"SHIPNO", Place::Data, kShipNoFields, {}};
const TableSchema kPldSetup{"pldsetup", Place::Data, kPldSetupFields, {}};
const TableSchema kPldStat{"pldstat", Place::Data, kPldStatFields, {}};
const TableSchema kConsol{"CONSOL", Place::Data, kConsolFields, kConsolTags};
const TableSchema kTruck{"TRUCK", Place::Data, kTruckFields, {}};
const TableSchema kTrkNDay{"TrkNDay", Place::Data, kTruckFields, {}};
const TableSchema kFsi{"FSI", Place::Data, kFsiFields, kShipperIdTag};
const TableSchema kGccIor{"gccior", Place::Data, kGccIorFields, kGccIorTags};
const TableSchema kIscTypes{"isctypes", Place::Data, kIscTypesFields, {}};
const TableSchema kMInvoice{"MInvoice", Place::Data, kMInvoiceFields, kMInvoiceTags};

const TableSchema kLanguage{"LANGUAGE", Place::Program, kLanguageFields, kLanguageTags};
const TableSchema kTrackReq{"TRACKREQ", Place::Program, kTrackReqFields, {}};
const TableSchema kTrackHdr{"TRACKHDR", Place::Program, kTrackHdrFields, kTrackNoTag};
const TableSchema kTrackDet{"TRACKDET", Place::Program, kTrackDetFields, kTrackNoTag};
const TableSchema kPickup{"pickup", Place::Program, kPickupFields, {}};

}  // namespace kv::schema::tables
