// The rating and reference tables of the rating directory.
#include "tools/schema/tables.h"

namespace kv::schema::tables {

namespace {

// ---- ZONE_TAB: the Canadian zone table of each range of forward sortation areas. ----------
constexpr FieldDef kZoneTabFields[] = {
    chr("FSA_FROM", 3),
    chr("FSA_TO", 3),
    num("TABLE_NO", 2),
};

// ---- POSTAL: Canadian postal-code ranges, and whole forward sortation areas ("K1A***"). ---
constexpr FieldDef kPostalFields[] = {
    chr("POSTAL_COD", 6), chr("POSTAL_TO", 6),     num("SLIC", 4),   num("SAT_DEL", 1),
    num("DOM_EXR_EA", 4), num("D_ORIG", 4),        num("G_ORIG", 4), num("D_EXR_LB", 4),
    num("D_EXR_UB", 4),   num("SURCHG_AMT", 8, 2),
};
constexpr TagSpec kPostalTags[] = {
    {"POSTAL_TO", "POSTAL_TO", ""},
};

// ---- ZN_CAN: Canadian zones by zone table and range of destination areas. ----------------
// Key: "96", the zone table right-aligned in two ("%2d") and the last area of the range.
constexpr FieldDef kZnCanFields[] = {
    num("TABLE_NO", 2), chr("FSA_FROM", 3), chr("FSA_TO", 3), num("ZNEAM", 3), num("ZNXPRS", 3),
    num("ZNXPRSVR", 3), num("ZNEXP", 3),    num("ZNSTD", 3),  num("ZNECO", 3),
};
constexpr TagSpec kZnCanTags[] = {
    {"KEY", "\"96\"+STR(TABLE_NO,2)+FSA_TO", ""},
};

// ---- USTAB: the US zone table of each range of Canadian origin areas (last area). ---------
constexpr FieldDef kUsTabFields[] = {
    chr("POSTAL", 3),
    num("TABLE", 2),
};
constexpr TagSpec kUsTabTags[] = {
    {"POSTAL", "POSTAL", ""},
};

// ---- USZONE: US zones by zone table and range of ZIP-code prefixes. ----------------------
// Key: the zone table as two digits with a leading zero ("%.2d") and the last prefix of the
// range.
constexpr FieldDef kUsZoneFields[] = {
    num("TABLE_NO", 2),  chr("ZIP_FROM", 3),  chr("ZIP_TO", 3),
    num("EAM_ZONE", 3),  num("XPRS_ZONE", 3), num("XPS_ZONE", 3),
    num("EXPD_ZONE", 3), num("SELE_ZONE", 3), num("STD_ZONE", 3),
};
constexpr TagSpec kUsZoneTags[] = {
    {"KEY", "RIGHT(STR(100+TABLE_NO,3),2)+ZIP_TO", ""},
};

// ---- USZIP: the options of US ZIP codes. --------------------------------------------------
constexpr FieldDef kUsZipFields[] = {
    chr("ZIP_CODE", 5), chr("CITY", 30), chr("STATE", 2),
    logical("EAM"),     logical("XPR"),  logical("SATURDAY_D"),
};
constexpr TagSpec kUsZipTags[] = {
    {"ZIP_CODE", "ZIP_CODE", ""},
};

// ---- MX_INT: Mexican zones by city, state or postal range. --------------------------------
constexpr FieldDef kMxIntFields[] = {
    chr("C_CODE", 2),  chr("CITY", 30),     chr("PROV_STATE", 30), chr("POST_FROM", 9),
    chr("POST_TO", 9), num("XPRS_ZONE", 3), num("EXPD_ZONE", 3),
};
constexpr TagSpec kCCodeTag[] = {
    {"C_CODE", "C_CODE", ""},
};

// ---- SVF_INT: international zones by country and product, with their exclusions. ---------
// A row whose PROV_STATE is "DEFAULT ZONE" gives the zone; any other row excludes a city
// (CITY not "-") or a postal range.
constexpr FieldDef kSvfIntFields[] = {
    chr("C_CODE", 2),    chr("PRODUCT", 3), chr("PROV_STATE", 30), chr("CITY", 30),
    chr("POST_FROM", 9), chr("POST_TO", 9), num("ZONE", 3),        num("EAM_CHARGE", 8, 2),
};
constexpr TagSpec kSvfIntTags[] = {
    {"LOOKUP", "C_CODE+PRODUCT", ""},
};

// ---- zone_rs: zones of returns into Canada, by Canadian postal range; "-" rows are the
// defaults of each product.
constexpr FieldDef kZoneRsFields[] = {
    chr("POST_FROM", 6),
    chr("POST_TO", 6),
    chr("SVC_TYP_CD", 3),
    num("ZONE", 3),
};
constexpr TagSpec kZoneRsTags[] = {
    {"POST_TO", "POST_TO", ""},
};

// ---- ZN_INT: international extended-area surcharges. --------------------------------------
constexpr FieldDef kZnIntFields[] = {
    chr("C_CODE", 2),  chr("CITY", 30),     chr("PROV_STATE", 30), chr("POST_FROM", 9),
    chr("POST_TO", 9), num("EAS_KG", 8, 2), num("EAS_LB", 8, 2),   num("EAS_BASE", 8, 2),
};

// ---- COUNTRY: the countries, with the code the international tables list them under. ------
constexpr FieldDef kCountryFields[] = {
    chr("CODE", 2),
    chr("NAME", 35),
    chr("IATA", 2),
    logical("EXPPLUS"),
    logical("SAT"),
    chr("CURRENCY", 3),
    logical("RS_RETURN").opt(),
};
constexpr TagSpec kCodeTag[] = {
    {"CODE", "CODE", ""},
};

// ---- SERVICES: the service rows of every service type, level and option combination. -----
// SVC_TYPE is the type letter (D, T, I, N, R, U) and OPTION the service level (0 to 6).
constexpr FieldDef kServicesFields[] = {
    chr("SVC_TYPE", 1),        num("OPTION", 2),     chr("SERVICE", 35),
    chr("TRACK_CODE", 2),      chr("PLD_CODE", 2),   chr("PDF_CODE", 3),
    chr("ICON_1", 10),         chr("ICON_2", 10),    chr("ICON_3", 10),
    num("MAXI_TRACK", 3),      logical("XCOD"),      logical("COD"),
    num("DEL_CONF", 1),        logical("SAT_DEL"),   logical("EXCH_COLL").opt(),
    logical("PRO_RESP").opt(), logical("VERB_CONF"), logical("US_DIRECT"),
    logical("RS_PRL"),         logical("RS_ERL"),    logical("RS_PM"),
    logical("RS_RS1"),         logical("RS_OCT"),    chr("DEST", 1),
};
constexpr TagSpec kServicesTags[] = {
    // Type letter and level right-aligned in two ("%s%2d"): "D 1".
    {"SERVICES", "SVC_TYPE+STR(OPTION,2)", ""},
    {"CODES", "TRACK_CODE", ""},
};

// ---- Rate tables (PRATES published, NRATES account, RSRATES return service, MRATES). ------
// Key: region, "96", "T" (imperial) or "F" (metric), zone in two, weight key in three.
constexpr FieldDef kRateFields[] = {
    chr("KEY", 11),        num("EAM_MIN", 9, 2),  num("EAM_ENV", 9, 2),  num("EAM_PAK", 9, 2),
    num("EAM_PKG", 9, 2),  num("XPRS_MIN", 9, 2), num("XPRS_ENV", 9, 2), num("XPRS_PAK", 9, 2),
    num("XPRS_PKG", 9, 2), num("SAV_MIN", 9, 2),  num("SAV_ENV", 9, 2),  num("SAV_PAK", 9, 2),
    num("SAV_PKG", 9, 2),  num("EXPD_MIN", 9, 2), num("EXPD_ENV", 9, 2), num("EXPD_PAK", 9, 2),
    num("EXPD_PKG", 9, 2), num("SELE_MIN", 9, 2), num("SELE_ENV", 9, 2), num("SELE_PAK", 9, 2),
    num("SELE_PKG", 9, 2), num("STD_MIN", 9, 2),  num("STD_SGL", 9, 2),  num("STD_MTL", 9, 2),
    num("ECN_MIN", 9, 2),  num("ECN_SGL", 9, 2),  num("ECN_MTL", 9, 2),
};
constexpr TagSpec kKeyTag[] = {
    {"KEY", "KEY", ""},
};

// ---- USPRATES: the US published rates (its "VERSION" row carries the US rate version). ----
constexpr FieldDef kUsPRatesFields[] = {
    chr("KEY", 11),
    num("RATE", 9, 2),
};

// ---- Additional charges and tax codes (ADD_CHRG, ADD_CHRGN, ADD_CHRGM). ------------------
constexpr FieldDef kAddChrgFields[] = {
    chr("CODE", 10),
    chr("DESC", 30),
    num("CHARGE", 9, 3).opt(),
};

// ---- Declared-value tables (DV_NRATES, DV_PRATES). ----------------------------------------
// T_TYPE 1 free amount, 2 minimum charge, 3 charge per step, above 3 a flat charge; one
// column per service, named by its rate-column prefix.
constexpr FieldDef kDvRatesFields[] = {
    num("THRESHOLD", 10, 2), num("T_TYPE", 1).opt(), num("EAM_", 9, 2),
    num("XPRS_", 9, 2),      num("SAV_", 9, 2),      num("EXPD_", 9, 2),
    num("SELE_", 9, 2),      num("STD_", 9, 2),      num("ECN_", 9, 2),
};
constexpr TagSpec kThresholdTag[] = {
    {"THRESHOLD", "THRESHOLD", ""},
};

// ---- FUEL_SURCHARGE: percentages by surcharge type and effective date. --------------------
constexpr FieldDef kFuelSurchargeFields[] = {
    num("FS_TYPE", 1).opt(),
    date("EFF_DATE"),
    num("SURCHARGE", 6, 2).opt(),
};
constexpr TagSpec kFuelSurchargeTags[] = {
    {"TYPE_DATE", "STR(FS_TYPE,1)+DTOS(EFF_DATE)", ""},
};

// ---- Canadian large-package tables (OSNRATES negotiated, OSPRATES published). -------------
constexpr FieldDef kOsRatesFields[] = {
    chr("DESC", 30),
    num("LP_MIN_KG", 6, 1).opt(),
    num("LP_MIN_WGT", 6, 1).opt(),
    num("LPS", 8, 2).opt(),
};

// ---- US oversize tables (USOSNRATES negotiated, USOSPRATES published). ---------------------
constexpr FieldDef kUsOsRatesFields[] = {
    num("OS1_WGT", 6, 1),   num("OS2_WGT", 6, 1),    num("OS3_WGT", 6, 1),
    num("OS3_LP_CH", 8, 2), num("LAP_MIN_CH", 8, 2),
};

// ---- Ratecalc's own tables (ratecalc/ratecalc_tables.h): US zones by origin and destination
// ZIP prefix, early-morning and Saturday delivery by ZIP code, the US dimensional divisor. -----
constexpr FieldDef kRcZonesFields[] = {
    chr("ORIGIN", 3), chr("DEST", 3),  num("ZONE0", 3), num("ZONE1", 3), num("ZONE2", 3),
    num("ZONE3", 3),  num("ZONE4", 3), num("ZONE5", 3), num("ZONE6", 3),
};
constexpr TagSpec kRcZonesTags[] = {
    {"KEY", "ORIGIN+DEST", ""},
};
constexpr FieldDef kRcZipFields[] = {
    chr("ZIP", 5),
    logical("EAM"),
    logical("SATURDAY"),
};
constexpr TagSpec kRcZipTags[] = {
    {"ZIP", "ZIP", ""},
};
constexpr FieldDef kRcDimFields[] = {
    num("DIVISOR", 8, 2),
};

// ---- dimfact: the dimensional divisors (first record). ------------------------------------
constexpr FieldDef kDimFactFields[] = {
    chr("DESC", 30),
    num("CA_LB", 8, 2).opt(),
    num("CA_KG", 8, 2).opt(),
    num("CA_AIR_LB", 8, 2).opt(),
    num("CA_AIR_KG", 8, 2).opt(),
};

// ---- HOLIDAY: holidays by province or state code, or a wildcard ("**", "*C", "*U"). -------
constexpr FieldDef kHolidayFields[] = {
    chr("PROV", 2),
    date("DAT_E"),
    chr("DESC", 30),
};

// ---- PORTS: ports of entry. ---------------------------------------------------------------
constexpr FieldDef kPortsFields[] = {
    chr("PORT_CODE", 5), chr("SHORT_NAME", 15), chr("LONG_NAME", 35), chr("REP", 35),
    chr("ADDRESS1", 35), chr("ADDRESS2", 35),   chr("CITY", 30),      chr("PROVINCE", 5),
    chr("COUNTRY", 30),  chr("CTRY_CODE", 2),   chr("POSTAL", 9),
};
constexpr TagSpec kPortsTags[] = {
    {"PORT_CODE", "PORT_CODE", ""},
};

// ---- CUSTOMS_CONFEDERATIONS: customs unions; a country may belong to several. ------------
constexpr FieldDef kCustomsConfederationsFields[] = {
    chr("COUNTRY", 2),
    num("CONFED", 4),
    chr("NAME", 35),
};
constexpr TagSpec kCountryTag[] = {
    {"COUNTRY", "COUNTRY", ""},
};

// ---- U_OF_M: units of measure of commercial-invoice lines. --------------------------------
constexpr FieldDef kUOfMFields[] = {
    chr("CODE", 3),
    chr("DESC", 30),
};

// ---- URC_INT: the routing codes; its row "111" carries the routing version in SORTSLIC. ---
constexpr FieldDef kUrcIntFields[] = {
    chr("CODE", 3),
    chr("SORTSLIC", 10),
    chr("DESC", 30),
};

}  // namespace

const TableSchema kZoneTab{"ZONE_TAB", Place::Rating, kZoneTabFields, {}};
const TableSchema kPostal{"POSTAL", Place::Rating, kPostalFields, kPostalTags};
const TableSchema kZnCan{"ZN_CAN", Place::Rating, kZnCanFields, kZnCanTags};
const TableSchema kUsTab{"USTAB", Place::Rating, kUsTabFields, kUsTabTags};
const TableSchema kUsZone{"USZONE", Place::Rating, kUsZoneFields, kUsZoneTags};
const TableSchema kUsZip{"USZIP", Place::Rating, kUsZipFields, kUsZipTags};
const TableSchema kMxInt{"MX_INT", Place::Rating, kMxIntFields, kCCodeTag};
const TableSchema kSvfInt{"SVF_INT", Place::Rating, kSvfIntFields, kSvfIntTags};
const TableSchema kZoneRs{"zone_rs", Place::Rating, kZoneRsFields, kZoneRsTags};
const TableSchema kZnInt{"ZN_INT", Place::Rating, kZnIntFields, kCCodeTag};
const TableSchema kCountry{"COUNTRY", Place::Rating, kCountryFields, kCodeTag};
const TableSchema kServices{"SERVICES", Place::Rating, kServicesFields, kServicesTags};
const TableSchema kPRates{"PRATES", Place::Rating, kRateFields, kKeyTag};
const TableSchema kNRates{"NRATES", Place::Rating, kRateFields, kKeyTag};
const TableSchema kRsRates{"RSRATES", Place::Rating, kRateFields, kKeyTag};
const TableSchema kMRates{"MRATES", Place::Rating, kRateFields, kKeyTag};
const TableSchema kUsPRates{"USPRATES", Place::Rating, kUsPRatesFields, kKeyTag};
const TableSchema kAddChrg{"ADD_CHRG", Place::Rating, kAddChrgFields, kCodeTag};
const TableSchema kAddChrgN{"ADD_CHRGN", Place::Rating, kAddChrgFields, kCodeTag};
const TableSchema kAddChrgM{"ADD_CHRGM", Place::Rating, kAddChrgFields, kCodeTag};
const TableSchema kDvNRates{"DV_NRATES", Place::Rating, kDvRatesFields, kThresholdTag};
const TableSchema kDvPRates{"DV_PRATES", Place::Rating, kDvRatesFields, kThresholdTag};
const TableSchema kFuelSurcharge{"FUEL_SURCHARGE", Place::Rating, kFuelSurchargeFields,
                                 kFuelSurchargeTags};
const TableSchema kOsNRates{"OSNRATES", Place::Rating, kOsRatesFields, {}};
const TableSchema kOsPRates{"OSPRATES", Place::Rating, kOsRatesFields, {}};
const TableSchema kUsOsNRates{"USOSNRATES", Place::Rating, kUsOsRatesFields, {}};
const TableSchema kUsOsPRates{"USOSPRATES", Place::Rating, kUsOsRatesFields, {}};
const TableSchema kDimFact{"dimfact", Place::Rating, kDimFactFields, {}};
const TableSchema kRcZones{"RCZONES", Place::Rating, kRcZonesFields, kRcZonesTags};
const TableSchema kRcZip{"RCZIP", Place::Rating, kRcZipFields, kRcZipTags};
const TableSchema kRcDim{"RCDIM", Place::Rating, kRcDimFields, {}};
const TableSchema kHoliday{"HOLIDAY", Place::Rating, kHolidayFields, {}};
const TableSchema kPorts{"PORTS", Place::Rating, kPortsFields, kPortsTags};
const TableSchema kCustomsConfederations{"CUSTOMS_CONFEDERATIONS", Place::Rating,
                                         kCustomsConfederationsFields, kCountryTag};
const TableSchema kUOfM{"U_OF_M", Place::Rating, kUOfMFields, kCodeTag};
const TableSchema kUrcInt{"URC_INT", Place::Rating, kUrcIntFields, kCodeTag};

}  // namespace kv::schema::tables
