// The five address blocks of a shipment record and the consignee's extras.
#include <cctype>
#include <string>

#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/geography.h"
#include "station/system_settings.h"

namespace kv::shipment {

namespace {

using station::TShipperInfo;

std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The block's texts after the customer id and the service level, in the order they are read.
struct TBlockText {
  const char* suffix;
  int index;
};
constexpr TBlockText kLeadingTexts[] = {
    {"_NAME", TShipperInfo::kName},         {"_ADDR1", TShipperInfo::kAddress1},
    {"_ADDR2", TShipperInfo::kAddress2},    {"_ADDR3", TShipperInfo::kAddress3},
    {"_POSTAL", TShipperInfo::kPostalCode}, {"_CITY", TShipperInfo::kCity},
    {"_COUNTRY", TShipperInfo::kCountry},
};
constexpr TBlockText kTrailingTexts[] = {
    {"_CONTACT", TShipperInfo::kContact},
    {"_PHONE", TShipperInfo::kTelephone},
    {"_FAX", TShipperInfo::kFax},
    {"_TAXID", TShipperInfo::kTaxId},
};

std::string Field(const std::string& prefix, const char* suffix) {
  return prefix + suffix;
}
std::string Numbered(const char* name, int n) {
  return name + std::to_string(n);
}

// The first nine digits of a US postal code.
std::string UsPostalCode(std::string_view code) {
  std::string digits;
  for (char c : code) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  return digits.substr(0, 9);
}

}  // namespace

void TShipment::LoadAddressBlock(int t, TShipperInfo& block, std::string_view prefix) {
  const std::string p = Upper(prefix);
  if (p == "SH") {
    block.ShipperId = io::OptText(t, "SHIPPER_ID");
  } else {
    block.SetAddressText(TShipperInfo::kCustomerId, io::OptText(t, Field(p, "_CUSTID")));
  }
  block.SetAddressText(TShipperInfo::kServiceLevel,
                       detail::PadServiceLevel(io::Trim(io::OptText(t, "SRV_LVL"))));
  block.AccountNumber = io::OptText(t, Field(p, "_ACCTNO"));
  for (const TBlockText& f : kLeadingTexts) {
    block.SetAddressText(f.index, io::OptText(t, Field(p, f.suffix)));
  }
  const std::string country = io::Trim(block.AddressText(TShipperInfo::kCountry));
  if (country == "CA") {
    block.SetAddressText(TShipperInfo::kProvince, station::ProvinceFromPostal(block.PostalCode()));
  } else {
    block.SetAddressText(TShipperInfo::kProvince, io::OptText(t, Field(p, "_PROV")));
  }
  if (country == "US") block.SetPostalCode(UsPostalCode(block.PostalCode()));
  for (const TBlockText& f : kTrailingTexts) {
    block.SetAddressText(f.index, io::OptText(t, Field(p, f.suffix)));
  }
  if (p == "ST") LoadConsignee(t, block);
}

void TShipment::LoadConsignee(int t, TShipperInfo& block) {
  block.LocationId = io::OptText(t, "LID");
  station::TExchangeCollectOption& x = block.ExchangeCollect;
  x = {};
  if (station::ExchangeCollectAllowed(*settings_, Shipper.ShipperId)) {
    x.Selected = io::OptFlag(t, "EXCH_COLL");
    x.ReturnMail = io::OptText(t, "EXC_RMAIL");
    x.ShipMail = io::OptText(t, "EXC_SMAIL");
    x.Amount = io::OptNum(t, "EXC_AMOUNT");
    x.Currency = io::OptText(t, "EXC_CURR");
    x.Percentage = static_cast<int>(io::OptInt(t, "EXC_RPCT"));
    x.Description = io::OptText(t, "EXC_DESC");
    x.Comments = io::OptText(t, "EXC_ADDC");
  }
  block.NotifyEnabled = io::OptFlag(t, "NTFENABLE");
  for (int n = 1; n <= TShipperInfo::kNotifyCount; ++n) {
    block.SetNotifyEmail(n, io::OptText(t, Numbered("NTFEMAIL", n)));
    block.SetNotifyShip(n, io::OptFlag(t, Numbered("NTFSHIP", n)));
    block.SetNotifyException(n, io::OptFlag(t, Numbered("NTFEXC", n)));
    block.SetNotifyDelivery(n, io::OptFlag(t, Numbered("NTFDEL", n)));
    block.SetNotifySub(n, static_cast<int>(io::OptInt(t, Numbered("NTFSUB", n))));
  }
  block.NotifyFailAddress = io::OptText(t, "NTFFAIL");
  block.NoticeAddress = io::OptText(t, "EMAILASN");
  block.NoticeText = io::OptText(t, "EMAILTEXT");
  block.Residential = io::OptFlag(t, "RES_IND");
}

void TShipment::SaveAddressBlock(int t, TShipperInfo& block, std::string_view prefix) {
  const std::string p = Upper(prefix);
  if (io::Trim(block.AddressText(TShipperInfo::kCountry)) == "CA") {
    block.SetAddressText(TShipperInfo::kProvince, station::ProvinceFromPostal(block.PostalCode()));
  }
  if (p != "SH") {
    io::OptPutText(t, Field(p, "_CUSTID"), block.AddressText(TShipperInfo::kCustomerId));
  }
  io::OptPutText(t, Field(p, "_ACCTNO"), block.AccountNumber);
  for (const TBlockText& f : kLeadingTexts) {
    io::OptPutText(t, Field(p, f.suffix), block.AddressText(f.index));
  }
  io::OptPutText(t, Field(p, "_PROV"), block.AddressText(TShipperInfo::kProvince));
  for (const TBlockText& f : kTrailingTexts) {
    io::OptPutText(t, Field(p, f.suffix), block.AddressText(f.index));
  }
  if (p == "ST") SaveConsignee(t, block);
}

void TShipment::SaveConsignee(int t, TShipperInfo& block) {
  io::OptPutText(t, "LID", block.LocationId);
  if (settings_->ExchangeCollect().Value()) {
    const station::TExchangeCollectOption& x = block.ExchangeCollect;
    io::OptPutFlag(t, "EXCH_COLL", x.Selected);
    io::OptPutText(t, "EXC_RMAIL", x.ReturnMail);
    io::OptPutText(t, "EXC_SMAIL", x.ShipMail);
    io::OptPutNum(t, "EXC_AMOUNT", x.Amount);
    io::OptPutText(t, "EXC_CURR", x.Currency);
    io::OptPutInt(t, "EXC_RPCT", x.Percentage);
    io::OptPutText(t, "EXC_DESC", x.Description);
    io::OptPutText(t, "EXC_ADDC", x.Comments);
  }
  if (settings_->EnableEmail().Value()) {
    const bool on = block.NotifyEnabled;
    io::OptPutFlag(t, "NTFENABLE", on);
    for (int n = 1; n <= TShipperInfo::kNotifyCount; ++n) {
      if (on) io::OptPutText(t, Numbered("NTFEMAIL", n), block.NotifyEmail(n));
      io::OptPutFlag(t, Numbered("NTFSHIP", n), on && block.NotifyShip(n));
      io::OptPutFlag(t, Numbered("NTFEXC", n), on && block.NotifyException(n));
      io::OptPutFlag(t, Numbered("NTFDEL", n), on && block.NotifyDelivery(n));
      io::OptPutInt(t, Numbered("NTFSUB", n), on ? block.NotifySub(n) : 0);
    }
    if (on) {
      io::OptPutText(t, "NTFFAIL", block.NotifyFailAddress);
      io::OptPutText(t, "EMAILTEXT", block.NoticeText);
    }
  }
  if (!block.NoticeAddress.empty()) {
    io::OptPutText(t, "EMAILASN", block.NoticeAddress);
    io::OptPutText(t, "EMAILTEXT", block.NoticeText);
  }
}

}  // namespace kv::shipment
