// What applies to the shipment as a whole: option records (*EA), the shipment references (*FA 1
// and 2), e-mail notices (*GA with their *NA texts), comments (*NA), import-service codes (*QA
// ISC) and the billing codes of an electronic return label (*QA WPW).
#include <string>

#include "transmit/upload/upload_records.h"
#include "transmit/upload/upload_rules.h"

namespace kv::upload {

namespace {

bool Trucking(TUploadDay& d) {
  return (d.opt.Borderway || d.opt.ShowNACB) && d.S.Int("CARRIER", 0) > 0;
}

bool OneOf(std::string_view value, std::initializer_list<std::string_view> list) {
  for (std::string_view v : list) {
    if (value == v) return true;
  }
  return false;
}

// A *GA notice and, when there is a message text, its *NA message record.
void WriteNotice(TUploadDay& d, std::string_view code, std::string_view address, int number) {
  if (address.empty()) return;
  TRow& s = d.S;
  const bool returnNotice = code == "004";
  const bool toConsignee = code == "001" || returnNotice;
  std::string language = "     ";
  if (code == "001") language = d.opt.Language == "FR" ? "FRACA" : "ENGUS";
  const long subject = s.Int("NTFSUB" + std::to_string(number), 0);
  const std::string message =
      WithoutLineBreaks(returnNotice ? s.Str("EMAILTEXT2") : s.Str("EMAILTEXT"));

  d.Counted("*GA")                                                     // 1 tag
      .Literal(code)                                                   // 2 notice code
      .Literal("03")                                                   // 3 constant
      .Text(50, address)                                               // 4 e-mail address
      .Literal(language)                                               // 5 language
      .Text(35, toConsignee ? s.Str("ST_NAME") : s.Str("SH_NAME"))     // 6 name
      .Blank(50)                                                       // 7 reserved
      .Text(50, returnNotice ? s.Str("EMAILASN2") : s.Str("NTFFAIL"))  // 8 failure address
      .Literal(" ")                                                    // 9 constant
      .Blank(15)                                                       // 10 reserved
      .Blank(35)
      .Blank(35)
      .Blank(15)
      .Literal(subject == 1   ? "01"
               : subject == 2 ? "02"
                              : "  ")  // 11 subject
      .Blank(75);                      // 12 reserved
  if (!message.empty()) {
    d.Counted("*NA")          // 1 tag
        .Literal("001")       // 2 record code
        .Text(150, message);  // 3 message text
  }
}

}  // namespace

void WriteShipmentOptions(TUploadDay& d) {
  TRow& s = d.S;
  const std::string shipFrom = s.Str("SH_COUNTRY");
  const std::string shipTo = s.Str("ST_COUNTRY");
  const long transType = s.Int("TRANS_TYPE", 0);
  const long rs = s.Int("RS", 0);

  if (transType == 1) {
    d.Counted("*EA")
        .Literal("CDE")                     // express COD
        .Literal("09")                      // collection type
        .Signed(16, 2, s.Num("X_COD_AMT"))  // amount
        .Literal("CAD")                     // currency
        .Text(30, s.Str("X_COD_TRNO"));     // linked tracking number
  } else if (transType == 2) {
    d.Counted("*EA")
        .Literal("CCE")                  // express COD return
        .Text(30, s.Str("X_COD_TRNO"));  // linked tracking number
  }
  if (s.Flag("EXT_A_SCHG")) d.Counted("*EA").Literal("EDS");
  if (s.Flag("EXCH_COLL")) {
    d.Counted("*EA")
        .Literal("EXC")                      // exchange collect
        .Signed(16, 2, s.Num("EXC_AMOUNT"))  // amount
        .Text(3, s.Str("EXC_CURR"))          // currency
        .Number(3, s.Num("EXC_RPCT"))        // percentage
        .Text(50, s.Str("EXC_DESC"))         // description
        .Text(50, s.Str("EXC_ADDC"))         // additional comments
        .Text(50, s.Str("EXC_SMAIL"))        // shipper's e-mail
        .Text(50, s.Str("EXC_RMAIL"));       // recipient's e-mail
  }
  if (d.totals.declaredValue > 0 &&
      (shipFrom != shipTo || !OneOf(shipFrom, {"CA", "US", "PR", "VI"}))) {
    d.Counted("*EA")
        .Literal(s.Flag("DVS") ? "DVS" : "EVS")  // declared value
        .Signed(16, 2, d.totals.declaredValue)   // amount
        .Literal("CAD");                         // currency
  }
  if (rs > 0) d.Counted("*EA").Literal(ReturnServiceCode(d.ReturnType()));
  if (s.Flag("SAT_DELV")) d.Counted("*EA").Literal("SAT");
  const std::string lid = s.Str("LID");
  if (!lid.empty()) d.Counted("*EA").Literal("RLI").Text(10, lid);
  if (shipFrom != shipTo && rs == 0 && !s.Flag("DOCUMENTS") && s.Int("PKG_TYPE") != 1 &&
      s.Flag("E_INV")) {
    d.Counted("*EA").Literal("PLI").Literal(s.Flag("ADD_DOC") ? "1" : "0");
  }
  if ((shipTo == "CA" || shipTo == "US") && s.Flag("RES_IND")) d.Counted("*EA").Literal("RES");
}

void WriteReference(TUploadDay& d, int type, std::string_view qualifier,
                    std::string_view reference) {
  if (reference.empty()) return;
  d.Counted("*FA")           // 1 tag
      .Number(3, type)       // 2 reference type
      .Text(2, qualifier)    // 3 qualifier
      .Text(35, reference);  // 4 reference
}

void WriteShipmentReferences(TUploadDay& d) {
  TRow& s = d.S;
  const bool trucking = Trucking(d);
  std::string qualifier = trucking ? "BM" : d.opt.ShipRef1TypeCode;
  std::string reference = trucking ? s.Eng("TRUCK_NO") : s.Eng("REFERENCE0");
  if (d.opt.AddCustIdtoRef) reference = s.Str("ST_CUSTID") + "- " + reference;
  WriteReference(d, 1, qualifier, reference);

  qualifier = trucking ? "BM" : d.opt.ShipRef2TypeCode;
  reference = trucking ? s.Eng("REFERENCE0") : s.Eng("REFERENCE1");
  WriteReference(d, 2, qualifier, reference);
}

void WriteReturnLabelNotice(TUploadDay& d) {
  WriteNotice(d, "001", d.S.Str("EMAILASN"), 1);
}

void WriteReturnNotices(TUploadDay& d) {
  for (const std::string& address : ReturnNoticeAddresses(d.S.Str("EMAILASN3"))) {
    WriteNotice(d, "004", address, 1);
  }
}

void WriteEventNotices(TUploadDay& d) {
  TRow& s = d.S;
  if (!s.Flag("NTFENABLE")) return;
  static constexpr std::pair<const char*, const char*> kEvents[] = {
      {"006", "NTFSHIP"}, {"007", "NTFEXC"}, {"008", "NTFDEL"}};
  for (const auto& [code, flag] : kEvents) {
    for (int n = 1; n <= 5; ++n) {
      const std::string number = std::to_string(n);
      if (s.Flag(flag + number)) WriteNotice(d, code, s.Str("NTFEMAIL" + number), n);
    }
  }
}

void WriteComments(TUploadDay& d) {
  TRow& s = d.S;
  const std::string invoiceComment = s.Str("INV_COMM");
  if (!invoiceComment.empty()) d.Counted("*NA").Literal("003").Text(69, invoiceComment);
  const std::string statement = s.Str("DECL_STMT");
  if (!statement.empty()) d.Counted("*NA").Literal("004").Text(250, statement);
  const std::string comments = s.Str("COMM_ENTS");
  if (!comments.empty()) d.Counted("*NA").Literal("005").Text(150, comments).Blank(150);
}

void WriteImportServices(TUploadDay& d) {
  const auto& types = d.IscTypes();
  if (!types) return;
  std::string rest = d.S.Str("ISC_TYPES");
  while (rest.size() >= 2) {
    const std::string pair = Upper(rest.substr(0, 2));
    for (const std::string& code : *types) {
      if (code != pair) continue;
      const std::string mapped = IscCode(pair);
      if (mapped != "999") d.Counted("*QA").Literal("ISC").Text(3, mapped);
    }
    rest.erase(0, 1);
  }
}

void WriteReturnLabelBilling(TUploadDay& d) {
  d.Counted("*QA")                                             // 1 tag
      .Literal("WPW")                                          // 2 record code
      .Literal(WpwPayerCode(LowByte(d.S.Int("BILL_FRT", 0))))  // 3 freight payer
      .Literal(WpwPayerCode(LowByte(d.S.Int("BILL_DT", 0))));  // 4 duties payer
}

}  // namespace kv::upload
