#include "transmit/upload/upload_rules.h"

namespace kv::upload {

std::string BillingOptionCode(std::string_view billOpt, std::string_view consigneeCountry,
                              long carrier) {
  if (billOpt == "P/P" || billOpt == "PRE") return "PRE";
  if (billOpt == "F/C") return "COL";
  if (billOpt == "CBS") return "CBS";
  if (billOpt == "COL") return "COL";
  if (billOpt == "F/D" || billOpt == "SDT") return "SDT";
  if (billOpt == "SDV" || billOpt == "DDP") return "DDP";
  if (billOpt == "TPB") return (consigneeCountry == "CA" || carrier != 0) ? "TPB" : "PRE";
  if (billOpt == "C&F") return "C&F";
  if (billOpt == "FOB") return "FOB";
  return {};
}

std::string NormalisePhone(std::string_view number, std::string_view mappedCountry) {
  std::string out;
  for (char c : number) {
    if (c != ' ' && c != '-') out.push_back(c);
  }
  if (!out.empty() && out.front() != '1' &&
      (mappedCountry == "US" || mappedCountry == "CA" || mappedCountry == "PR" ||
       mappedCountry == "VI")) {
    out.insert(out.begin(), '1');
  }
  return out;
}

TBillingParties BillingParties(const TBillingInput& in) {
  const int f = in.freight;
  const int d = in.duties;
  TBillingParties out;
  if (in.domestic || (f == 0 && d == 0)) {
    out.billTo = f == 3 || in.thirdPartyOption;
    return out;
  }
  bool considerBillTo =
      f == 2 || f == 3 || (f == 1 && d == 3 && in.returnService && in.billToIsConsigneeCountry);
  if (considerBillTo) {
    bool skip =
        (f == 2 && d == 2) ||
        (f == 3 && d == 3 && in.sameAccounts && in.billToIsConsigneeCountry) ||
        (in.returnService && f == 3 && d == 0 && in.sameUnion && in.billToIsConsigneeCountry);
    out.billTo = !skip;
  }
  bool considerDuty = d == 1 || d == 3 ||
                      (d == 0 && in.returnService && in.sameUnion && in.billToIsConsigneeCountry);
  if (considerDuty) {
    bool skip = (f == 1 && d == 1) ||
                (f == 3 && d == 3 && in.sameAccounts && !in.billToIsConsigneeCountry) ||
                (f == 3 && d == 1 && in.returnService && in.dutyPayerIsConsigneeCountry);
    out.dutyPayer = !skip;
  }
  return out;
}

int LowByte(long value) {
  return static_cast<int>(static_cast<unsigned long>(value) & 0xFFu);
}

std::string ReturnServiceCode(int returnType) {
  switch (returnType) {
    case 1:
      return "ALP";
    case 2:
      return "ERL";
    case 3:
      return "PNM";
    case 4:
      return "RSO";
    case 5:
      return "ART";
    default:
      return {};
  }
}

std::string WpwPayerCode(int payer) {
  if (payer == 2) return "30";
  if (payer == 3) return "40";
  return "10";
}

std::string IscCode(std::string_view pair) {
  if (pair == "AB") return "036";
  if (pair == "DS") return "037";
  if (pair == "PR") return "033";
  if (pair == "PL") return "035";
  if (pair == "SD") return "032";
  if (pair == "SX") return "038";
  if (pair == "TB") return "034";
  return "999";
}

std::vector<std::string> ReturnNoticeAddresses(std::string_view addresses) {
  std::vector<std::string> out;
  std::string rest(addresses);
  for (int i = 0; i < 5; ++i) {
    size_t semi = rest.find(';');
    if (semi == std::string::npos) {
      out.push_back(rest);
      break;
    }
    out.push_back(rest.substr(0, semi));
    rest = rest.substr(semi + 1, 255);
  }
  return out;
}

std::string BrokerCode(std::string_view customsBroker) {
  if (customsBroker.substr(0, 2) == "US") {
    return std::string(customsBroker.size() > 2 ? customsBroker.substr(2, 3) : std::string_view());
  }
  return std::string(customsBroker.substr(0, 3));
}

std::string WithoutLineBreaks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

}  // namespace kv::upload
