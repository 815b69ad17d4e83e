// Commissioning: registers the station's main shipper (or its cross-border shippers) with the
// data centre and receives the first tracking-number books.
#include <random>

#include "platform/paths.h"
#include "platform/version.h"
#include "station/msg_file.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "transmit/request_internal.h"
#include "transmit/requests.h"
#include "transmit/upload/isp_account.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::transmit {

namespace {

std::string field(int t, std::string_view name) {
  std::string value = xbase::OptFetch(t, name, "");
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

int workstationNumber() {
  std::random_device seed;
  std::mt19937 generator(seed());
  return std::uniform_int_distribution<int>(1, 99)(generator);
}

// Writes pc_comm.tmp for the record on which `t` stands.
bool writeRequest(const TRequestContext& c, int t, const std::string& path) {
  station::TSystemSettings& s = *c.settings;
  station::TMsg out(path, true, true);
  if (!out.IsOpen()) return false;
  const std::string account = field(t, "SH_ACCTNO");
  out.WriteText(ShortRequestHeader(account));
  out.WriteLine("{installation}");
  out.WriteKeyValue("commSoftwareVersion", "U1.2");
  out.WriteKeyValue("rateVersion", "2/94");
  out.WriteKeyValue("shippingSoftwareVersion", s.ZALRetail().Value() ? "RETAIL 8.0" : "ZAL10.0.0");
  out.WriteKeyValue("siteAddress1", field(t, "SH_ADDR1"));
  out.WriteKeyValue("siteAddress3", s.VersionSignature());
  out.WriteKeyValue("siteCity", field(t, "SH_CITY"));
  out.WriteKeyValue("siteContact", field(t, "SH_CONTACT"));
  out.WriteKeyValue("siteCountry", field(t, "SH_COUNTRY"));
  out.WriteKeyValue("siteName", field(t, "SH_NAME"));
  out.WriteKeyValue("sitePhone", field(t, "SH_PHONE"));
  out.WriteKeyValue("sitePostalCode", field(t, "SH_POSTAL"));
  out.WriteKeyValue("siteStateProv", field(t, "SH_PROV"));
  out.WriteKeyValue("systemModel", s.Mode().Value() != 0 ? "ZAL HV32" : "ZAL LT32");
  out.WriteKeyValue("systemVendor", "ZAL");
  out.WriteLine("");
  out.WriteLine("{workstation=" + std::to_string(workstationNumber()) + "}");
  out.WriteKeyValue("CPU", "i486");
  out.WriteKeyValue("CPUZAL", "NO");
  out.WriteKeyValue("diskSz", "2147155");
  out.WriteKeyValue("floppy", "14400");
  out.WriteKeyValue("memorySz", "65535");
  out.WriteKeyValue("OS", platform::getOSVersion());
  out.WriteLine("");
  out.WriteLine("{shipper=" + account + "}");
  out.WriteKeyValue("address1", field(t, "SH_ADDR1"));
  out.WriteKeyValue("address3", "");
  out.WriteKeyValue("city", field(t, "SH_CITY"));
  out.WriteKeyValue("contact", field(t, "SH_CONTACT"));
  out.WriteKeyValue("contactPhone", field(t, "SH_PHONE"));
  out.WriteKeyValue("country", field(t, "SH_COUNTRY"));
  out.WriteKeyValue("postalCode", field(t, "SH_POSTAL"));
  out.WriteKeyValue("shipperName", field(t, "SH_NAME"));
  out.WriteKeyValue("shipperNumber", account);
  out.WriteKeyValue("stateProv", field(t, "SH_PROV"));
  return true;
}

std::string namedValue(link::IZALlinkHTTP2& http, const char* name) {
  std::string value;
  if (http.GetNamedValue(name, value) != 0) value.clear();
  return value;
}

// Commissions the record on which `t` stands: 0 on success.
// The record's dial-up account; a failure to keep it is reported, never passed over.
void fetchIspAccount(const TRequestContext& c, link::IZALlinkHTTP2& http, int t) {
  std::string report;
  if (!upload::FetchIspAccount(*c.settings, http, t, report) && !report.empty()) c.Status(report);
}

int commissionOne(const TRequestContext& c, int t, const std::string& password) {
  station::TSystemSettings& s = *c.settings;
  const std::string tmp = platform::joinPath(s.ProgramDir(), "pc_comm.tmp");
  const std::string req = platform::joinPath(s.ProgramDir(), "pc_comm.req");
  if (!writeRequest(c, t, tmp)) {
    c.Status("Cannot write " + tmp);
    return 1;
  }
  std::string error;
  if (!FillBodyLength(tmp, req, kShortHeaderLength, error)) {
    c.Status(error);
    return 1;
  }
  link::IZALlinkHTTP2* http = c.link ? c.link->http2 : nullptr;
  if (!http) {
    c.Status("The data-centre link is not available");
    return 1;
  }
  // The station's own mailbox credentials come back when the request fails, so that the rest of
  // the run does not go on under the commissioning mailbox.
  const std::string oldMailbox = namedValue(*http, "MailboxID");
  const std::string oldPassword = namedValue(*http, "Password");
  const std::string oldStatus = namedValue(*http, "CommissionStatus");
  std::string answer;
  int rc = 1;
  try {
    http->SetNamedValue("MailboxID", "PC_COMMISSION_REQ");
    http->SetNamedValue("Password", password);
    http->SetNamedValue("CommissionStatus", "4");
    rc = http->CommissionRequest(platform::resolvePath(req).string(), answer);
  } catch (...) {
    rc = 1;
  }
  if (rc != 0) {
    try {
      http->SetNamedValue("MailboxID", oldMailbox);
      http->SetNamedValue("Password", oldPassword);
      http->SetNamedValue("CommissionStatus", oldStatus);
    } catch (...) {
    }
    return 1;
  }
  if (detail::InsideProgramDir(c, answer)) {
    ReadBookNumbers(c, answer, t);
  } else {
    c.Status("The commissioning answer lies outside the programs' directory and was ignored");
  }
  if (s.Borderway().Value()) {
    xbase::replace(t, "PLDMAILBOX", namedValue(*http, "MailboxID"));
    xbase::replace(t, "PLDPWD", namedValue(*http, "Password"));
    xbase::replace(t, "PLDREGID", namedValue(*http, "RegistrationID"));
  }
  fetchIspAccount(c, *http, t);
  xbase::d4flush(t);
  return 0;
}

void resetCommissioned(int t, bool crossBorderOnly) {
  for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
    if (!crossBorderOnly || xbase::tfetch(t, "NACB")) {
      xbase::treplace(t, "COMMD", false);
      xbase::d4flush(t);
    }
  }
}

}  // namespace

int Commission(const TRequestContext& c) {
  if (!c.settings) return 1;
  station::TSystemSettings& s = *c.settings;
  const std::string password = s.CommissionPassword().Value();
  if (password.empty()) {
    c.Status("The commissioning password is not set ([Internet Settings] \"Commission Password\")");
    return 1;
  }
  station::TEngineUse engine;
  const std::string path = platform::joinPath(s.DataDir(), "SHIPPER");
  const int t = xbase::mOpen(engine.Context(), path, "");
  if (t == 0) {
    c.Status("Cannot open " + path);
    return 1;
  }
  int result = 0;
  if (s.Borderway().Value()) {
    resetCommissioned(t, true);
    for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
      if (!xbase::tfetch(t, "NACB")) continue;
      result = commissionOne(c, t, password);
      if (result != 0) break;
    }
  } else {
    resetCommissioned(t, false);
    bool found = false;
    for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
      if (xbase::tfetch(t, "MAIN")) {
        found = true;
        break;
      }
    }
    if (found) {
      result = commissionOne(c, t, password);
    } else {
      c.Status("The SHIPPER table has no main shipper to commission");
      result = 1;
    }
  }
  xbase::d4close(t);
  return result;
}

}  // namespace kv::transmit
