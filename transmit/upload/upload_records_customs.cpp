// The customs records of international shipments: the customs header (*IA), the consolidated
// clearance summary (*JA), the commodity lines (*KA), the invoice totals (*LA) and the export
// filing reference (*MA).
#include <string>

#include "transmit/upload/upload_records.h"
#include "transmit/upload/upload_rules.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload {

void WriteCustomsHeader(TUploadDay& d) {
  TRow& s = d.S;
  const std::string track = s.Str("TRACK_NO");
  std::string broker;
  if (s.Str("ST_COUNTRY") == "US" && d.ServiceOption(TwoDigitLevel(s.Str("SRV_LVL"))) == 5) {
    broker = BrokerCode(s.Str("CST_BROKER"));
  }
  d.Counted("*IA")                                                           // 1 tag
      .Text(11, s.Flag("CSE") ? track : xbase::Base26(d.firstPackageTrack))  // 2 tracking number
      .Literal(d.International() ? "1" : " ")                                // 3 international
      .Text(50, s.Str("CUSTOMS_D"))                                          // 4 description
      .Text(11, s.Int("GCC", 0) != 0 ? track : std::string())                // 5 clearance number
      .Text(3, broker)                                                       // 6 broker code
      .Blank(2)                                                              // 7 reserved
      .Blank(5);                                                             // 8 reserved
}

void WriteClearanceSummary(TUploadDay& d) {
  TRow& s = d.S;
  const int t = s.Table();
  const long here = xbase::d4recNo(t);
  const std::string track = s.Raw("TRACK_NO");
  const std::string shipTo = s.Str("ST_COUNTRY");
  const std::string port = PadLeft(s.Str("PORT_CODE"), 5, '0');
  const std::string shipToName = s.Str("ST_NAME");
  const std::string consignee =
      shipToName != s.Str("SO_NAME") ? std::string("MULTIPLE CONSIGNEES") : shipToName;
  long shipments = 0;
  double packages = 0;
  double weight = 0;
  for (int rc = xbase::d4seek(t, track); rc == 0 && s.Raw("TRACK_NO") == track;
       rc = xbase::d4skip(t, 1)) {
    if (s.Flag("VOID")) continue;
    ++shipments;
    packages += s.Num("PKG_COUNT");
    weight += s.Num("TOT_WGT");
  }
  xbase::d4go(t, here);
  d.Counted("*JA")                                // 1 tag
      .Text(11, TrimRight(track))                 // 2 tracking number
      .Text(2, d.CountryCode(shipTo))             // 3 destination country
      .Text(5, port)                              // 4 port of entry
      .Number(4, static_cast<double>(shipments))  // 5 shipment count
      .Number(5, packages)                        // 6 package count
      .Literal(d.metric ? "KGS" : "LBS")          // 7 weight unit
      .Signed(15, 1, weight)                      // 8 weight
      .Text(35, consignee);                       // 9 consignee
}

namespace {

void WriteCommodity(TUploadDay& d, TRow& line, long number) {
  d.Counted("*KA")                                   // 1 tag
      .Text(35, DigitsOnly(line.Str("HARM_CODE")))   // 2 tariff code
      .Text(35, line.Str("PART_NUM"))                // 3 part number
      .Number(3, static_cast<double>(number))        // 4 line number
      .Text(2, d.CountryCode(line.Str("CTRY_ORG")))  // 5 country of origin
      .Text(3, d.S.Str("CURR_TYPE"))                 // 6 currency
      .Signed(16, 2, line.Num("TOTAL_VAL"))          // 7 line value
      .Signed(12, 6, line.Num("UNIT_VALUE"))         // 8 unit value
      .Number(7, line.Num("NUM_UNITS"))              // 9 quantity
      .Text(3, line.Str("UNIT_MEAS"))                // 10 unit of measure
      .Blank(35)                                     // 11 reserved
      .Blank(8)
      .Text(35, line.Str("PART_DESC1"))  // 12 description
      .Text(35, line.Str("PART_DESC2"))
      .Text(35, line.Str("PART_DESC3"))
      .Blank(15)  // 13 reserved
      .Blank(10)
      .Blank(10)
      .Blank(3)
      .Number(10, 0)                      // 14 reserved
      .Blank(3)                           // 15 reserved
      .Number(10, 0)                      // 16 reserved
      .Blank(10)                          // 17 reserved
      .Signed(5, 1, 0)                    // 18 reserved
      .Number(3, 1)                       // 19 reserved
      .Signed(16, 2, 0)                   // 20 reserved
      .Literal("  ")                      // 21 reserved
      .Text(140, line.Str("COM_REMARK"))  // 22 remark
      .Blank(35);                         // 23 reserved
}

}  // namespace

void WriteCommodities(TUploadDay& d) {
  TRow& s = d.S;
  long number = 0;
  if (s.Flag("CSE") || s.Flag("CC") || s.Int("PKG_TYPE") == 9) {
    if (!d.M.IsOpen()) return;
    const int t = d.M.Table();
    const std::string track = s.Raw("TRACK_NO");
    const std::string key = TrimRight(track);
    if (key.empty()) return;
    for (int rc = xbase::d4seek(t, track); rc == 0 && d.M.Str("LEADTRACKN") == key;
         rc = xbase::d4skip(t, 1)) {
      WriteCommodity(d, d.M, ++number);
    }
    return;
  }
  const int t = d.I.Table();
  const double id = s.Num("SHIPMENTID");
  for (int rc = xbase::d4seekDouble(t, id); rc == 0 && d.I.Num("SHIPMENTID") == id;
       rc = xbase::d4skip(t, 1)) {
    WriteCommodity(d, d.I, ++number);
  }
}

void WriteInvoice(TUploadDay& d) {
  TRow& s = d.S;
  const TShipmentTotals& t = d.totals;
  const bool more = d.opt.ShowAdditional;
  d.Counted("*LA")                                                               // 1 tag
      .Text(8, s.Int("RS", 0) <= 0 ? s.Raw("SHIPDATE") : std::string())          // 2 invoice date
      .Signed(16, 2, t.invoice)                                                  // 3 invoice total
      .Text(3, s.Str("CURR_TYPE"))                                               // 4 currency
      .Text(35, s.Str("INVOICE_NO"))                                             // 5 invoice number
      .Blank(35)                                                                 // 6 reserved
      .Signed(16, 2, t.invoice)                                                  // 7 invoice total
      .Signed(16, 2, more ? t.invoice + t.freight + t.extraCharges : t.invoice)  // 8 grand total
      .Text(3, s.Str("TERMS_SALE"))                                              // 9 terms of sale
      .Blank(35)                                                                 // 10 reserved
      .Blank(35)
      .Signed(16, 2, more ? t.freight : 0.0)  // 11 freight
      .Signed(16, 2, 0)                       // 12 reserved
      .Signed(16, 2, 0)
      .Signed(16, 2, more ? t.extraCharges : 0.0)  // 13 extra charges
      .Literal(" ");                               // 14 constant
}

void WriteExportFiling(TUploadDay& d) {
  const std::string aes = d.S.Str("AES");
  if (aes.empty()) return;
  d.Counted("*MA")    // 1 tag
      .Blank(2)       // 2
      .Literal("Y")   // 3
      .Text(28, aes)  // 4 export filing reference
      .Literal(" ")   // 5
      .Literal("  ")
      .Literal(" ")
      .Literal("  ");
}

}  // namespace kv::upload
