// The requests to PC_CONFIG_MSG: the configuration message describing the installation and the
// add-shipper requests for the shippers added since commissioning.
#include "link/link_glue.h"
#include "platform/paths.h"
#include "station/msg_file.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "transmit/connecting.h"
#include "transmit/request_internal.h"
#include "transmit/requests.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::transmit {

namespace {

std::string field(int t, std::string_view name) {
  std::string value = xbase::OptFetch(t, name, "");
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

bool connect(const TRequestContext& c) {
  std::string error;
  bool ok = false;
  if (c.connect) {
    ok = c.connect(error);
  } else if (c.link && c.settings) {
    ok = ConnectDataCentre(*c.link, *c.settings, error);
  }
  if (!ok && !error.empty()) c.Status(error);
  return ok;
}

// SendMessageFile(6, file, "PC_CONFIG_MSG", mailbox, 1, 1, "ZAL_CONFIG"); true when it returned
// success.
bool sendConfigFile(const TRequestContext& c, const std::string& file, const std::string& mailbox) {
  if (!c.link || !c.link->http2) return false;
  try {
    return c.link->http2->SendMessageFile(6, platform::resolvePath(file).string(), "PC_CONFIG_MSG",
                                          mailbox, 1, 1, "ZAL_CONFIG") == 0;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool SendConfigMessage(const TRequestContext& c) {
  if (!c.settings || !c.link) return false;
  station::TSystemSettings& s = *c.settings;
  std::string error;
  const long sequence = NextRequestSequence(s.ProgramDir(), error);
  if (sequence == 0) {
    c.Status(error);
    return false;
  }
  const std::string mailbox = MailboxId(*c.link);
  const std::string path = platform::joinPath(s.ProgramDir(), "config.msg");
  {
    station::TMsg out(path, true, true);
    if (!out.IsOpen()) {
      c.Status("Cannot write " + path);
      return false;
    }
    out.WriteText(LongRequestHeader("Set", detail::Today(), sequence, mailbox));
    out.WriteLine("{installation}");
    out.WriteLine("rateVersion=" + s.RateVersion().Value());
    out.WriteLine(s.ZALRetail().Value() ? "shippingSoftwareVersion=RETAIL 8.0"
                                        : "shippingSoftwareVersion=ZAL10.0.0");
    int16_t major = 0;
    int16_t minor = 0;
    if (c.link->http2) {
      try {
        c.link->http2->GetCommVersion(major, minor);
      } catch (...) {
      }
    }
    out.WriteLine("commSoftwareVersion=" + std::to_string(major) + "." + std::to_string(minor));
    out.WriteLine("siteAddress3=" + s.VersionSignature());
    out.WriteLine("URC=" + s.URCVersion().Value());
  }
  if (!FillBodyLength(path, path, kLongHeaderLength, error)) {
    c.Status(error);
    return false;
  }
  if (!connect(c)) return false;
  return sendConfigFile(c, path, mailbox);
}

bool AddShippers(const TRequestContext& c) {
  if (!c.settings || !c.link) return false;
  station::TSystemSettings& s = *c.settings;
  station::TEngineUse engine;
  const std::string table = platform::joinPath(s.DataDir(), "SHIPPER");
  const int t = xbase::mOpen(engine.Context(), table, "");
  if (t == 0) {
    c.Status("Cannot open " + table);
    return false;
  }
  const std::string tmp = platform::joinPath(s.ProgramDir(), "tempadd.req");
  const std::string req = platform::joinPath(s.ProgramDir(), "addship.req");
  bool result = true;
  for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
    if (xbase::tfetch(t, "COMMD") || xbase::tfetch(t, "NACB")) continue;
    std::string error;
    const long sequence = NextRequestSequence(s.ProgramDir(), error);
    if (sequence == 0) {
      c.Status(error);
      result = false;
      break;
    }
    xbase::ireplace(t, "SEQNO", sequence);
    xbase::d4flush(t);
    const std::string mailbox = MailboxId(*c.link);
    {
      station::TMsg out(tmp, true, true);
      if (!out.IsOpen()) {
        c.Status("Cannot write " + tmp);
        result = false;
        break;
      }
      const std::string account = field(t, "SH_ACCTNO");
      std::string country = field(t, "SH_COUNTRY");
      if (detail::Trimmed(country).empty()) country = "CA";
      out.WriteText(LongRequestHeader("AddShipper", detail::Today(), sequence, mailbox));
      out.WriteLine("{shipper=" + account + "}");
      out.WriteKeyValue("address1", field(t, "SH_ADDR1"));
      out.WriteKeyValue("city", field(t, "SH_CITY"));
      out.WriteKeyValue("contact", field(t, "SH_CONTACT"));
      out.WriteKeyValue("contactPhone", field(t, "SH_PHONE"));
      out.WriteKeyValue("country", country);
      out.WriteKeyValue("postalCode", field(t, "SH_POSTAL"));
      out.WriteKeyValue("shipperName", field(t, "SH_NAME"));
      out.WriteKeyValue("shipperNumber", account);
      out.WriteKeyValue("stateProv", field(t, "SH_PROV"));
    }
    if (!FillBodyLength(tmp, req, kLongHeaderLength, error)) {
      c.Status(error);
      result = false;
      break;
    }
    if (!connect(c) || !sendConfigFile(c, req, mailbox)) {
      result = false;
      break;
    }
    xbase::treplace(t, "COMMD", true);
    xbase::ireplace(t, "BOOK1", 0);
    xbase::ireplace(t, "BOOK2", 0);
    xbase::ireplace(t, "PAGE", 0);
    xbase::replace(t, "ERR_MESS", "Waiting for book numbers");
    xbase::d4flush(t);
  }
  xbase::d4close(t);
  return result;
}

}  // namespace kv::transmit
