// The *CA address records: the common layout, the source of every field for each address type,
// and the rules that decide whether the bill-to and duty-and-tax payer records are written.
#include <string>

#include "transmit/upload/upload_records.h"
#include "transmit/upload/upload_rules.h"

namespace kv::upload {

namespace {

// The fields of one *CA record, every text as it is to be written (the telephone and fax
// already normalised, the country already mapped where the type asks for it).
struct TAddress {
  std::string contact, name, line1, line2, line3, city, province, postal, country, phone, fax,
      account, taxId;
};

void WriteAddress(TUploadDay& d, std::string_view type, const TAddress& a) {
  TRecord r = d.Counted("*CA");          // 1 tag
  r.Literal(type)                        // 2 address type
      .Text(35, a.contact)               // 3 contact
      .Text(35, a.name)                  // 4 name
      .Text(35, a.line1)                 // 5 address line 1
      .Text(35, a.line2)                 // 6 address line 2
      .Text(35, a.line3)                 // 7 address line 3
      .Text(30, a.city)                  // 8 city
      .Text(5, a.province)               // 9 province or state
      .Text(9, WithoutBlanks(a.postal))  // 10 postal code
      .Text(2, a.country)                // 11 country
      .Text(15, a.phone);                // 12 telephone
  if (a.fax.empty()) {                   // 13 fax
    r.Blank(16);
  } else {
    r.Literal("1").Text(15, a.fax);
  }
  r.Text(10, a.account)    // 14 account number
      .Text(15, a.taxId);  // 15 tax id
}

// Contact, name, lines 1 to 3, city, province and postal code of a block of the shipment
// record ("SH_", "ST_", "SO_", "BT_", "DT_").
TAddress Block(TRow& row, const std::string& prefix) {
  TAddress a;
  a.contact = row.Str(prefix + "CONTACT");
  a.name = row.Str(prefix + "NAME");
  a.line1 = row.Str(prefix + "ADDR1");
  a.line2 = row.Str(prefix + "ADDR2");
  a.line3 = row.Str(prefix + "ADDR3");
  a.city = row.Str(prefix + "CITY");
  a.province = row.Str(prefix + "PROV");
  a.postal = row.Str(prefix + "POSTAL");
  return a;
}

std::string Phone(TUploadDay& d, std::string_view number, std::string_view country) {
  return NormalisePhone(number, d.CountryCode(country));
}

// The combined-shipment address of the shipper record the shipment names.
TAddress CombinedShipment(TUploadDay& d) {
  TAddress a;
  a.name = "VARIOUS CONSIGNEES";
  a.line1 = d.shipper.Str("CSE_NAME") + "-COMBINED SHIPMENT";
  a.city = d.shipper.Str("CSE_CITY");
  a.province = d.shipper.Str("CSE_PROV");
  a.postal = d.shipper.Str("CSE_POSTAL");
  a.country = d.CountryCode(d.shipper.Str("CSE_CTRY"));
  return a;
}

}  // namespace

void WriteReturnShipper(TUploadDay& d) {
  TRow& s = d.S;
  TAddress a = Block(s, "SH_");
  a.country = s.Str("SH_COUNTRY");  // as stored, not mapped
  a.phone = Phone(d, s.Str("SH_PHONE"), "CA");
  a.fax = Phone(d, s.Str("SH_FAX"), "CA");
  WriteAddress(d, "01", a);
}

void WriteShipFrom(TUploadDay& d) {
  TRow& s = d.S;
  TAddress a;
  if (d.Consolidated()) {
    if (s.Flag("CSE") && d.FindShipper()) {
      a = CombinedShipment(d);
    } else {
      a = Block(s, "SO_");
      a.country = d.CountryCode(s.Str("SO_COUNTRY"));
      a.account = s.Str("SO_ACCTNO");
    }
    WriteAddress(d, "05", a);
    return;
  }
  a = Block(s, "SO_");
  TPort port;
  if (s.Int("GCC", 0) == 1 && s.Str("ST_COUNTRY") == "US" && s.Str("SO_COUNTRY") == "CA") {
    d.FindPort(s.Str("PORT_CODE"), port);
    a.city = port.LongName;
    a.province = port.Province;
    a.postal = port.Postal;
    a.country = d.CountryCode(port.CountryCode);
  } else {
    a.country = d.CountryCode(s.Str("SO_COUNTRY"));
  }
  a.phone = Phone(d, s.Str("SO_PHONE"), s.Str("SO_COUNTRY"));
  a.fax = Phone(d, s.Str("SO_FAX"), s.Str("SO_COUNTRY"));
  a.account = s.Str("SO_ACCTNO");
  a.taxId = s.Str("SO_TAXID");
  WriteAddress(d, "05", a);
}

void WriteShipper(TUploadDay& d) {
  TRow& s = d.S;
  TAddress a = Block(s, "SH_");
  a.country = d.CountryCode(s.Str("SH_COUNTRY"));
  a.phone = Phone(d, s.Str("SH_PHONE"), "CA");
  a.fax = Phone(d, s.Str("SH_FAX"), "CA");
  if (s.Int("RS", 0) <= 0) a.account = s.Str("SH_ACCTNO");
  a.taxId = s.Str("SH_TAXID");
  WriteAddress(d, "06", a);
}

void WriteBillingParties(TUploadDay& d) {
  TRow& s = d.S;
  const std::string shipFrom = s.Str("SH_COUNTRY");
  const std::string shipTo = s.Str("ST_COUNTRY");
  TBillingInput in;
  in.freight = LowByte(s.Int("BILL_FRT", 0));
  in.duties = LowByte(s.Int("BILL_DT", 0));
  in.domestic = shipFrom == shipTo;
  in.returnService = s.Int("RS", 0) > 0;
  in.thirdPartyOption = s.Str("BILL_OPT") == "TPB";
  in.billToIsConsigneeCountry = s.Str("BT_COUNTRY") == shipTo;
  in.dutyPayerIsConsigneeCountry = s.Str("DT_COUNTRY") == shipTo;
  in.sameAccounts = s.Str("BT_ACCTNO") == s.Str("DT_ACCTNO");
  // The customs-union test is needed only by two rules of international return shipments.
  if (!in.domestic && in.returnService) in.sameUnion = d.SameUnion(shipFrom, shipTo);
  const TBillingParties parties = BillingParties(in);
  for (const char* prefix : {"BT_", "DT_"}) {
    const bool billTo = prefix[0] == 'B';
    if (billTo ? !parties.billTo : !parties.dutyPayer) continue;
    const std::string p = prefix;
    TAddress a = Block(s, p);
    const std::string country = s.Str(p + "COUNTRY");
    a.country = d.CountryCode(country);
    a.phone = Phone(d, s.Str(p + "PHONE"), country);
    a.fax = Phone(d, s.Str(p + "FAX"), country);
    a.account = s.Str(p + "ACCTNO");
    WriteAddress(d, billTo ? "07" : "08", a);
  }
}

void WriteConsignee(TUploadDay& d) {
  TRow& s = d.S;
  TAddress a;
  if (s.Flag("CC")) {
    const TFixedConsignee& c = d.opt.CcConsignee;
    a.name = c.Name;
    a.line1 = c.Address;
    a.city = c.City;
    a.province = c.State;
    a.postal = c.Zip;
    a.country = "US";
  } else if (s.Flag("CSE")) {
    if (d.FindShipper()) {
      a = CombinedShipment(d);
    } else {
      a = Block(s, "ST_");
      a.contact.clear();
      a.country = d.CountryCode(s.Str("ST_COUNTRY"));
      a.phone = Phone(d, s.Str("ST_PHONE"), s.Str("ST_COUNTRY"));
      a.account = s.Str("ST_ACCTNO");
    }
  } else {
    a = Block(s, "ST_");
    a.country = d.CountryCode(s.Str("ST_COUNTRY"));
    a.phone = Phone(d, s.Str("ST_PHONE"), s.Str("ST_COUNTRY"));
    a.account = s.Str("ST_ACCTNO");
    if (s.Int("RS", 0) > 0 && s.Str("BILL_OPT") == "COL" && a.account.empty()) {
      a.account = s.Str("BT_ACCTNO");
    }
    a.taxId = s.Str("ST_TAXID");
  }
  WriteAddress(d, "18", a);
}

void WriteReturnLabelShipper(TUploadDay& d) {
  TAddress a;
  if (d.opt.MultiShipper && d.FindShipper()) {
    a = Block(d.shipper, "SH_");
    const std::string country = d.shipper.Str("SH_COUNTRY");
    a.country = d.CountryCode(country);
    a.phone = Phone(d, d.shipper.Str("SH_PHONE"), country);
    a.account = d.shipper.Str("SH_ACCTNO");
    a.taxId = d.shipper.Str("SH_TAXID");
  } else {
    const auto& m = d.opt.MainShipper;
    a.contact = m[8];
    a.name = m[0];
    a.line1 = m[1];
    a.line2 = m[2];
    a.line3 = m[3];
    a.city = m[5];
    a.province = m[6];
    a.postal = m[4];
    a.country = d.CountryCode(m[7]);
    a.phone = Phone(d, m[9], m[7]);
    a.account = d.opt.MainAccount;
    a.taxId = m[11];
  }
  WriteAddress(d, "37", a);
}

}  // namespace kv::upload
