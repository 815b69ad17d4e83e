// The packages of a shipment: *PA, then the package's option records (*EA), its reference
// records (*FA 3 to 8) and its dangerous-goods records (*QA 001, 003 and 002).
#include <charconv>
#include <string>

#include "transmit/upload/upload_records.h"
#include "transmit/upload/upload_rules.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload {

namespace {

std::string PackageTypeCode(long transType, long packageType) {
  if (transType == 2) return "29";
  switch (packageType) {
    case 1:
      return "01";
    case 2:
      return "04";
    case 3:
      return "21";
    case 4:
      return "03";
    default:
      return "02";
  }
}

void WritePackageRecord(TUploadDay& d) {
  TRow& s = d.S;
  TRow& p = d.P;
  const long packageType = s.Int("PKG_TYPE");
  const bool returnService = s.Int("RS", 0) > 0;
  double weight = p.Num("WGT");
  if (packageType == 1) {
    weight = 0;
  } else if (packageType == 2 && weight <= 3) {
    weight = 1;
  }
  const std::string phone =
      returnService ? NormalisePhone(s.Str("SH_PHONE"), d.CountryCode("CA"))
                    : NormalisePhone(s.Str("ST_PHONE"), d.CountryCode(s.Str("ST_COUNTRY")));

  d.Counted("*PA")                                                          // 1 tag
      .Text(35, p.Str("TRACK_NO"))                                          // 2 tracking number
      .Literal(PackageTypeCode(s.Int("TRANS_TYPE", 0), packageType))        // 3 package type
      .Signed(6, 1, weight)                                                 // 4 weight
      .Text(35, returnService ? s.Str("SH_CONTACT") : s.Str("ST_CONTACT"))  // 5 contact
      .Text(15, phone)                                                      // 6 telephone
      .Text(35, returnService ? "RETURNS" : "")                             // 7 returns marker
      .Literal(s.Flag("VOID") ? "1" : " ")                                  // 8 void marker
      .Signed(6, 1, packageType == 1 ? 0.0 : p.Num("DIM_WGT"))              // 9 dimensional weight
      .Signed(6, 2, p.Num("LENGTH"))                                        // 10 length
      .Signed(6, 2, p.Num("WIDTH"))                                         // 11 width
      .Signed(6, 2, p.Num("HEIGHT"));                                       // 12 height
}

void WritePackageOptions(TUploadDay& d) {
  TRow& s = d.S;
  TRow& p = d.P;
  if (p.Flag("OVER_SIZE")) {
    d.Counted("*EA").Literal("LPK");
  } else if (p.Flag("ADD_HAND")) {
    d.Counted("*EA").Literal("AHC");
  }
  const double declared = p.Num("DECL_VAL");
  if (declared > 0) {
    d.Counted("*EA")
        .Literal(s.Flag("DVS") ? "DVS" : "EVS")  // declared value
        .Signed(16, 2, declared)                 // amount
        .Literal("CAD");                         // currency
  }
  switch (p.Int("DEL_CONF", 0)) {
    case 0:
      break;
    case 1:
      d.Counted("*EA").Literal("DAS").Blank(11);
      break;
    case 2:
      d.Counted("*EA").Literal("DCS");
      break;
    case 3:
      d.Counted("*EA").Literal("ADS");
      break;
    default:
      d.Counted("*EA");
      break;
  }
  const std::string shipFrom = s.Str("SH_COUNTRY");
  const int returnType = d.ReturnType();
  if (returnType >= 2 && returnType <= 5 && s.Int("PKG_COUNT") > 1 && shipFrom != "CA" &&
      shipFrom != "US" && shipFrom != "PR") {
    d.Counted("*EA").Literal("LSN").Literal(xbase::Base26(p.Str("TRACK_NO")));
  }
  const double cod = p.Num("COD_AMT");
  if (cod > 0) {
    const bool crossBorder = shipFrom == "CA" && s.Str("ST_COUNTRY") == "US";
    const bool tagless = crossBorder || d.opt.UseTaglessCOD;
    const bool cashOnly = p.Flag("CASH_ONLY");
    TRecord r = d.Counted("*EA");
    r.Literal(tagless ? "CDI" : "COD")                                               // option code
        .Literal(crossBorder ? (cashOnly ? "08" : "09") : (cashOnly ? "01" : "00"))  // collection
        .Signed(16, 2, cod)                                                          // amount
        .Literal(crossBorder ? "USD" : "CAD");                                       // currency
    if (!tagless) r.Text(11, "12345678901");                                         // tag number
  }
  if (p.Flag("DRY_ICE")) d.Counted("*EA").Literal("ICE").Literal("1");
  if (s.Flag("PRO_RESP")) d.Counted("*EA").Literal("PAR");
  if (s.Flag("VRBL_CONF")) {
    d.Counted("*EA")
        .Literal("VCD")                                                     // verbal confirmation
        .Text(35, s.Str("SH_CONTACT"))                                      // contact
        .Literal("0")                                                       // constant
        .Text(15, NormalisePhone(s.Str("SH_PHONE"), d.CountryCode("CA")));  // telephone
  }
}

void WritePackageReferences(TUploadDay& d) {
  TRow& s = d.S;
  TRow& p = d.P;
  const TUploadOptions& o = d.opt;
  const bool trucking = (o.Borderway || o.ShowNACB) && s.Int("CARRIER", 0) > 0;
  const bool reseller = o.ValidateResellerReference;

  // Type 3.
  std::string qualifier;
  std::string reference;
  if (trucking) {
    qualifier = "BM";
    reference = s.Eng("TRUCK_NO");
  } else {
    reference = reseller ? p.Eng("REFERENCE1") : p.Eng("SHIP_REF1");
  }
  if (o.AddCustIdtoRef) reference = s.Str("ST_CUSTID") + "- " + reference;
  WriteReference(d, 3, qualifier, reference);

  // Types 4 to 6.
  WriteReference(d, 4, "",
                 trucking   ? p.Eng("SHIP_REF1")
                 : reseller ? p.Eng("REFERENCE2")
                            : p.Eng("SHIP_REF2"));
  WriteReference(d, 5, "",
                 trucking   ? p.Eng("SHIP_REF2")
                 : reseller ? p.Eng("REFERENCE3")
                            : p.Eng("REFERENCE1"));
  WriteReference(d, 6, "",
                 trucking   ? p.Eng("REFERENCE1")
                 : reseller ? p.Eng("REFERENCE4")
                            : p.Eng("REFERENCE2"));

  // Type 7.
  if (p.Num("COD_AMT") > 0 && o.CODReferenceMapping > 0) {
    static constexpr const char* kMapped[] = {"SHIP_REF1",  "SHIP_REF2",  "REFERENCE1",
                                              "REFERENCE2", "REFERENCE3", "REFERENCE4"};
    if (o.CODReferenceMapping <= 6) {
      WriteReference(d, 7, "9V", p.Eng(kMapped[o.CODReferenceMapping - 1]));
    }
  } else if (trucking) {
    WriteReference(d, 7, "", p.Eng("REFERENCE2"));
  } else if (!reseller) {
    WriteReference(d, 7, "", p.Eng("REFERENCE3"));
  }

  // Type 8.
  if (s.Int("RS", 0) > 0) WriteReference(d, 8, "", p.Eng("REFERENCE1"));
}

// Fields 1 to 20 of the 003 layout, shared with the dry-ice record 001.
struct TGoods {
  std::string regulation, reportable, hazardClass, subsidiaryRisk, id, adrItem, packingGroup,
      adrLetter, quantity, unit, packingInstruction, transportMode, emergencyPhone, shippingName,
      technicalName, description, packingType, labels;
};

TRecord WriteGoods(TUploadDay& d, std::string_view code, const TGoods& g) {
  TRecord r = d.Counted("*QA");       // 1 tag
  r.Literal(code)                     // 2 record code
      .Text(5, g.regulation)          // 3 regulation set
      .Text(2, g.reportable)          // 4 reportable quantity
      .Text(7, g.hazardClass)         // 5 hazard class
      .Text(7, g.subsidiaryRisk)      // 6 subsidiary risk class
      .Text(6, g.id)                  // 7 identification number
      .Text(10, g.adrItem)            // 8 ADR item number
      .Text(5, g.packingGroup)        // 9 packing group
      .Text(1, g.adrLetter)           // 10 ADR packing letter
      .Text(5, g.quantity)            // 11 quantity
      .Text(10, g.unit)               // 12 unit
      .Text(4, g.packingInstruction)  // 13 packing instruction
      .Text(30, g.transportMode)      // 14 transport mode
      .Text(25, g.emergencyPhone)     // 15 emergency telephone
      .Text(150, g.shippingName)      // 16 proper shipping name
      .Text(200, g.technicalName)     // 17 technical name
      .Text(255, g.description)       // 18 description
      .Text(255, g.packingType)       // 19 packing type
      .Text(50, g.labels);            // 20 required labels
  return r;
}

void WriteDangerousGoods(TUploadDay& d, long packageNumber) {
  TRow& p = d.P;
  if (p.Flag("DRY_ICE")) {
    double weight = p.Num("DRYICE_WGT", 0.0);
    if (p.Int("DRYICE_UNT", 1) == 0) weight *= 0.45;
    // One decimal with a point, whatever the program's locale.
    char quantity[32];
    auto [end, ec] = std::to_chars(quantity, quantity + sizeof quantity - 1, weight,
                                   std::chars_format::fixed, 1);
    *(ec == std::errc() ? end : quantity) = '\0';
    TGoods g;
    g.regulation = "IATA";
    g.hazardClass = "9";
    g.id = "UN1845";
    g.packingGroup = "III";
    g.quantity = quantity;
    g.unit = "KG";
    g.packingInstruction = "904";
    g.transportMode = "PASSENGER AIRCRAFT";
    g.shippingName = "DRY ICE";
    WriteGoods(d, "001", g);
    return;
  }
  if (!d.D.IsOpen()) return;
  TRow& dg = d.D;
  const int t = dg.Table();
  const double id = d.S.Num("SHIPMENTID");
  int written = 0;
  std::string firstRegulation;
  for (int rc = xbase::d4seekDouble(t, id); rc == 0 && written < 3 && dg.Num("SHIPMENTID") == id;
       rc = xbase::d4skip(t, 1)) {
    if (dg.Int("PKG_NO") != packageNumber) continue;
    TGoods g;
    g.regulation = dg.Str("REG_SET");
    g.reportable = dg.Str("REP_QTY");
    g.hazardClass = dg.Str("HAZ_CL_NO");
    g.subsidiaryRisk = dg.Str("SUB_RSK_CL");
    g.id = dg.Str("HAZMAT_ID");
    g.adrItem = dg.Str("ADR_ITM_NO");
    g.packingGroup = dg.Str("PACK_GR_NO");
    g.adrLetter = dg.Str("ADR_PK_LET");
    g.quantity = dg.Str("HAZMAT_QTY");
    g.unit = dg.Str("HAZMAT_UNT");
    g.packingInstruction = dg.Str("HAZMAT_P_I");
    g.transportMode = dg.Str("TRANS_MODE");
    g.emergencyPhone = dg.Str("EMERG_PHON");
    g.shippingName = dg.Str("HAZMAT_NAM");
    g.technicalName = dg.Str("TECH_NAME");
    g.description = dg.Str("HAZMAT_DSC");
    g.packingType = dg.Str("HAZMAT_P_T");
    g.labels = dg.Str("LABEL_REQ");
    WriteGoods(d, "003", g).Text(35, dg.Str("ERPCONTACT"));  // 21 emergency contact
    if (written == 0) firstRegulation = g.regulation;
    ++written;
  }
  if (written == 0) return;
  const long packing = p.Int("DG_P_TYPE", 0);
  d.Counted("*QA")                        // 1 tag
      .Literal("002")                     // 2 record code
      .Text(1, packing == 2 ? "1" : "0")  // 3
      .Text(1, packing == 1 ? "1" : "0")  // 4
      .Signed(1, 1, firstRegulation == "IATA" && packing == 2 ? p.Num("DG_QVALUE", 0.0) : 0.0);
}

// The packages of the current record of S, numbered on from `number`.
void WriteRecordPackages(TUploadDay& d, long& number) {
  TRow& p = d.P;
  const int t = p.Table();
  const double id = d.S.Num("SHIPMENTID");
  for (int rc = xbase::d4seekDouble(t, id); rc == 0 && p.Num("SHIPMENTID") == id;
       rc = xbase::d4skip(t, 1)) {
    ++number;
    WritePackageRecord(d);
    WritePackageOptions(d);
    WritePackageReferences(d);
    WriteDangerousGoods(d, number);
  }
}

}  // namespace

void WritePackages(TUploadDay& d) {
  TRow& s = d.S;
  const int t = s.Table();
  const long here = xbase::d4recNo(t);
  const std::string track = s.Raw("TRACK_NO");
  long number = 0;
  WriteRecordPackages(d, number);
  if (!d.Consolidated()) return;
  for (int rc = xbase::d4skip(t, 1); rc == 0 && s.Raw("TRACK_NO") == track;
       rc = xbase::d4skip(t, 1)) {
    if (d.VoidedWithError() || s.Flag("US_DIRECT") || s.Int("CARRIER", 0) > 1) continue;
    WriteRecordPackages(d, number);
  }
  xbase::d4go(t, here);
}

}  // namespace kv::upload
