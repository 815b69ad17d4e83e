// The small decision rules of the upload records, as pure functions so that each can be checked
// against its table on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::upload {

// The code written in *BA for BILL_OPT when BILL_FRT and BILL_DT are both 0: "P/P" and "PRE"
// give "PRE", "F/C" and "COL" "COL", "CBS" "CBS", "F/D" and "SDT" "SDT", "SDV" and "DDP" "DDP",
// "TPB" "TPB" for a Canadian consignee or a non-zero carrier (else "PRE"), "C&F" and "FOB"
// themselves, anything else "".
std::string BillingOptionCode(std::string_view billOpt, std::string_view consigneeCountry,
                              long carrier);

// Telephone and fax numbers: blanks and "-" removed; a "1" put in front of a number that does
// not start with one when the party's country (already through the country-code mapping) is
// "US", "CA", "PR" or "VI".
std::string NormalisePhone(std::string_view number, std::string_view mappedCountry);

// Which of the bill-to (*CA 07) and duty-and-tax payer (*CA 08) records a shipment gets.
struct TBillingInput {
  int freight = 0;                           // BILL_FRT, low byte
  int duties = 0;                            // BILL_DT, low byte
  bool domestic = false;                     // SH_COUNTRY equals ST_COUNTRY
  bool returnService = false;                // RS above 0
  bool thirdPartyOption = false;             // BILL_OPT is "TPB"
  bool billToIsConsigneeCountry = false;     // BT_COUNTRY equals ST_COUNTRY
  bool dutyPayerIsConsigneeCountry = false;  // DT_COUNTRY equals ST_COUNTRY
  bool sameAccounts = false;                 // BT_ACCTNO equals DT_ACCTNO
  bool sameUnion = false;                    // SH_COUNTRY and ST_COUNTRY in one customs union
};
struct TBillingParties {
  bool billTo = false;
  bool dutyPayer = false;
};
TBillingParties BillingParties(const TBillingInput& in);

// The low byte of an integer field, as the billing rules read BILL_FRT and BILL_DT.
int LowByte(long value);

// The option code of a return type in the shipment's *EA record: 1 "ALP", 2 "ERL", 3 "PNM",
// 4 "RSO", 5 "ART"; "" for anything else.
std::string ReturnServiceCode(int returnType);

// The payer code of the WPW record: 2 "30", 3 "40", anything else "10".
std::string WpwPayerCode(int payer);

// The ISC code of an import-service pair: "AB" "036", "DS" "037", "PR" "033", "PL" "035",
// "SD" "032", "SX" "038", "TB" "034", anything else "999".
std::string IscCode(std::string_view pair);

// The return-notice addresses of emailasn3: split at ";", at most five; an empty text after the
// last ";" gives none. The text after a ";" is taken up to 255 characters.
std::vector<std::string> ReturnNoticeAddresses(std::string_view addresses);

// The broker code of *IA from CST_BROKER: characters 3 to 5 when it starts with "US", else its
// first three characters.
std::string BrokerCode(std::string_view customsBroker);

// The text without carriage returns and line feeds.
std::string WithoutLineBreaks(std::string_view text);

}  // namespace kv::upload
