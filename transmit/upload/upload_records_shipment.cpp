// The file header, the *AA manifest record, and the *BA and *SA records that open and close each
// shipment's group.
#include <string>

#include "station/msg_file.h"
#include "transmit/upload/upload_records.h"
#include "transmit/upload/upload_rules.h"

namespace kv::upload {

void WriteFileHeader(TUploadDay& d) {
  d.Uncounted("")
      .Number(4, 200)                                // 1 header code
      .Literal("48")                                 // 2 message type
      .Text(24, d.mailbox)                           // 3 mailbox id
      .Text(10, d.opt.SoftwareVersion())             // 4 software version
      .Text(8, d.closeDate)                          // 5 close date
      .Number(15, station::ParseNumber(d.sequence))  // 6 sequence number
      .Literal("00")                                 // 7 constant
      .Literal("123")                                // 8 constant
      .Number(9, 1);                                 // 9 message count
}

void WriteManifest(TUploadDay& d) {
  TRow& s = d.S;
  std::string country;
  std::string taxId;
  if (s.Int("RS", 0) <= 0) {
    d.account = s.Str("SH_ACCTNO");
    country = s.Str("SH_COUNTRY");
    taxId = s.Str("SH_TAXID");
  } else if (d.opt.MultiShipper && d.FindShipper()) {
    d.account = d.shipper.Str("SH_ACCTNO");
    country = d.shipper.Str("SH_COUNTRY");
    taxId = d.shipper.Str("SH_TAXID");
  } else {
    d.account = d.opt.MainAccount;
    country = d.opt.MainShipper[7];
    taxId = d.opt.MainShipper[11];
  }
  d.Uncounted("*AA")                                      // 1 tag
      .Text(10, d.account)                                // 2 shipper account
      .Text(2, country)                                   // 3 shipper country
      .Text(15, taxId)                                    // 4 shipper tax id
      .Literal(d.opt.ServerBasedRates ? "1" : " ")        // 5 rate source
      .Text(7, d.manifest.substr(0, 7))                   // 6 manifest number
      .Text(3, PadLeft(d.manifest.substr(7, 2), 3, '0'))  // 7 manifest suffix
      .Number(6, static_cast<double>(d.selectedCount));   // 8 shipment count
}

void WriteShipment(TUploadDay& d) {
  d.counter = 0;
  d.SettleTotals();
  d.FindFirstPackage();
  TRow& s = d.S;
  const TShipmentTotals& t = d.totals;
  const long packageType = s.Int("PKG_TYPE");

  double actual = 0;
  double billable = 0;
  if (packageType != 1) {
    actual = (packageType == 2 && d.firstPackageWeight <= 3) ? 1 : t.actualWeight;
    billable = t.billedWeight > t.actualWeight ? t.billedWeight : t.dimWeight;
  }
  std::string weightMarker = d.opt.Livingston ? "1" : (s.Int("PKG_COUNT") < 2 ? " " : "0");
  std::string billing = s.Str("BILL_OPT");
  if (LowByte(s.Int("BILL_FRT", 0)) == 0 && LowByte(s.Int("BILL_DT", 0)) == 0) {
    billing = BillingOptionCode(billing, s.Str("ST_COUNTRY"), s.Int("CARRIER", 0));
  }
  std::string contents = packageType == 1 ? "1" : (s.Flag("DOCUMENTS") ? "2" : "3");
  std::string currency = s.Str("CURR_TYPE");
  if (currency.empty()) currency = "CAD";

  // The service code is two characters, the width of PLD_CODE in the service table and of the
  // "00" of a shipment without a service, so that every *BA record has one length.
  d.Counted("*BA")                                                       // 1 tag
      .Text(35, d.firstPackageTrack)                                     // 2 tracking number
      .Number(5, t.packages)                                             // 3 package count
      .Signed(15, 1, actual)                                             // 4 actual weight
      .Literal(weightMarker)                                             // 5 weight marker
      .Signed(15, 1, billable)                                           // 6 billable weight
      .Literal(d.metric ? "KGS" : "LBS")                                 // 7 weight unit
      .Text(2, d.ServiceCode())                                          // 8 service code
      .Text(3, billing)                                                  // 9 billing option
      .Literal("10")                                                     // 10 constant
      .Text(35, d.Consolidated() ? std::string() : s.Str("SH_CONTACT"))  // 11 shipper contact
      .Literal(contents)                                                 // 12 contents marker
      .Literal(d.metric ? "CM" : "IN")                                   // 13 dimension unit
      .Text(3, currency)                                                 // 14 currency
      .Number(6, t.packages);                                            // 15 package count
}

void WriteTrailer(TUploadDay& d) {
  TRecord r = d.Counted("*SA");  // 1 tag (counted before the count is written)
  r.Number(6, d.counter);        // 2 records of the group, *BA to *SA
}

void WriteShipmentGroup(TUploadDay& d) {
  TRow& s = d.S;
  const bool international = d.International();
  const bool returnLabel = d.ElectronicReturnLabel();
  const long rs = s.Int("RS", 0);

  WriteShipment(d);
  if (rs > 0 || s.Int("TRANS_TYPE", 0) > 0) WriteReturnShipper(d);
  if (international) {
    if (d.totals.shipFromDiffers) WriteShipFrom(d);
    WriteShipper(d);
  }
  WriteBillingParties(d);
  WriteConsignee(d);
  if (returnLabel) WriteReturnLabelShipper(d);
  WriteShipmentOptions(d);
  WriteShipmentReferences(d);
  if (returnLabel) WriteReturnLabelNotice(d);
  if (rs != 0) WriteReturnNotices(d);
  if (!s.Flag("VOID")) WriteEventNotices(d);
  WriteComments(d);
  if (international) WriteCustomsHeader(d);
  if (s.Int("PKG_TYPE") == 9) WriteClearanceSummary(d);
  if (d.totals.customsDocuments) {
    WriteCommodities(d);
    WriteInvoice(d);
    WriteExportFiling(d);
  }
  WriteImportServices(d);
  if (returnLabel) WriteReturnLabelBilling(d);
  WritePackages(d);
  WriteTrailer(d);
}

}  // namespace kv::upload
