#include "transmit/upload/upload_driver.h"

#include "link/link_glue.h"
#include "platform/paths.h"
#include "station/msg_file.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "station/texts.h"
#include "transmit/upload/isp_account.h"
#include "transmit/upload/upload_day.h"
#include "transmit/upload/upload_file.h"
#include "transmit/upload/upload_records.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload {

namespace {

constexpr const char* kNoTrack = "XXXXXXXXXXXXXXXXXXXX";

std::string MessageOf(int result, const std::string& left) {
  switch (result) {
    case kNoShipmentTable:
      return "Cannot find Shipment Table";
    case kNoPackageTable:
      return "Cannot find Package Table";
    case kNoInvoiceTable:
      return "Cannot find Invoice Table";
    case 0:
      return "Successful";
    default:
      return left;
  }
}

}  // namespace

TUpload::TUpload() = default;
TUpload::TUpload(TUploadEnvironment environment) : env_(std::move(environment)) {}
TUpload::~TUpload() = default;

const TUploadOptions& TUpload::Options() {
  if (!options_) {
    station::TSystemSettings* s = env_.settings ? env_.settings : station::SystemSettings;
    options_ =
        std::make_unique<TUploadOptions>(s ? TUploadOptions::FromSettings(*s) : TUploadOptions{});
  }
  return *options_;
}

void TUpload::Status(const std::string& line) {
  if (env_.status) env_.status(line);
}

std::string TUpload::MailboxId() {
  std::string value;
  if (env_.link && env_.link->http2) env_.link->http2->GetNamedValue("MailboxID", value);
  return value;
}

std::string TUpload::UploadFilePath(const std::string& sequence) {
  return platform::joinPath(platform::joinPath(Options().ProgramDir, "pld"),
                            "pld" + sequence + ".txt");
}

void TUpload::WriteControlHeader() {
  const TUploadOptions& o = Options();
  const platform::DateTime now = platform::now();
  std::string line;
  TRecord(line)
      .Literal("0000")                                     // 1 record type
      .Text(8, platform::formatDateTime("yyyymmdd", now))  // 2 run date
      .Text(6, platform::formatDateTime("hhnnss", now))    // 3 run time
      .Text(20, o.HV ? "ZAL HV32" : "ZAL LT32")            // 4 system model
      .Text(10, o.SoftwareVersion())                       // 5 software version
      .Text(35, o.MainShipper[0])                          // 6 station company name
      .Text(35, o.MainShipper[8])                          // 7 station contact
      .Text(14, DigitsOnly(o.MainShipper[9]))              // 8 station telephone
      .Blank(46);                                          // 9 filler
  control_->WriteLine(line);
}

void TUpload::WriteControlLine(const std::string& sequence, const std::string& closeDate) {
  if (!control_) return;
  std::string line;
  TRecord(line)
      .Literal("40")                                                    // 1 record type
      .Text(12, "PLD" + sequence + ".MSG")                              // 2 message name
      .Text(24, MailboxId())                                            // 3 mailbox id
      .Text(8, closeDate)                                               // 4 close date
      .Number(15, static_cast<double>(station::ParseNumber(sequence)))  // 5 sequence number
      .Literal("1")                                                     // 6 message count
      .Number(8, 0)                                                     // 7 reserved
      .Number(8, 0)                                                     // 8 reserved
      .Blank(120);                                                      // 9 filler
  control_->WriteLine(line);
}

void TUpload::Run(bool buildOnly) {
  const TUploadOptions& o = Options();
  control_ =
      std::make_unique<station::TMsg>(platform::joinPath(o.ProgramDir, "control.zal"), true, true);
  WriteControlHeader();

  station::TEngineUse engine;
  const int cb = engine.Context();
  int stat = xbase::mOpen(cb, platform::joinPath(o.DataDir, "pldstat"), "");
  if (stat == 0) {
    Status("Cannot open the upload status table: " + xbase::code4errorText(cb));
    xbase::code4errorClear(cb);
  } else {
    TRow row(stat);
    for (int rc = xbase::d4top(stat); rc == 0; rc = xbase::d4skip(stat, 1)) {
      if (xbase::d4deleted(stat) || row.Flag("SENT")) continue;
      const platform::DateTime now = platform::now();
      xbase::replace(stat, "TX_DATE", platform::formatDateTime("yyyymmdd", now));
      xbase::replace(stat, "TX_TIME", platform::formatDateTime("hh:nn:ss", now));
      xbase::ireplace(stat, "RETRYS", row.Int("RETRYS") + 1);
      xbase::d4flush(stat);
      std::string message = "Unknown error";
      const int result =
          BuildAndSendDay(row.Str("MANINUM"), Trim(row.Raw("SEQNO")),
                          xbase::dtfetch(stat, "FILEDATE"), row.Flag("METRIC"), buildOnly, message);
      message = MessageOf(result, message);
      xbase::ireplace(stat, "ERRCODE", result);
      if (result == 0) xbase::treplace(stat, "SENT", true);
      xbase::replace(stat, "ERRMSG", message);
      xbase::d4flush(stat);
    }
    xbase::d4close(stat);
  }
  control_.reset();
}

int TUpload::BuildAndSendDay(const std::string& manifest, const std::string& sequence,
                             platform::DateTime fileDate, bool metric, bool buildOnly,
                             std::string& message) {
  const TUploadOptions& o = Options();
  station::TEngineUse engine;
  TUploadDay d(o, engine.Context());
  d.metric = metric;
  d.manifest = manifest;
  if (d.manifest.size() < 12) d.manifest.append(12 - d.manifest.size(), ' ');
  d.sequence = sequence;

  std::string detail;
  if (int opened = d.Open(fileDate, detail); opened != 0) {
    if (!detail.empty()) Status(detail);
    return opened;
  }

  // Selection pass.
  const int s = d.S.Table();
  std::string previous = kNoTrack;
  for (int rc = xbase::d4top(s); rc == 0; rc = xbase::d4skip(s, 1)) {
    if (!d.Selected(previous)) continue;
    if (d.selectedCount == 0) d.firstSelected = xbase::d4recNo(s);
    ++d.selectedCount;
  }
  if (d.selectedCount == 0) return 0;

  // Writing pass.
  const std::string path = UploadFilePath(sequence);
  xbase::MakeDir(platform::joinPath(o.ProgramDir, "pld"));
  int result = 0;
  TUploadFileWriter file(path);
  std::string error;
  if (!file.Open(error)) {
    message = "Cannot create upload file";
    Status(message + ": " + error);
    return kUploadFileNotCreated;
  }
  WriteDay(d, file, buildOnly);
  d.Close();
  if (!file.Commit(error)) {
    // Nothing of this attempt is sent or listed: the row stays unsent and the next run builds
    // the whole file again.
    message = "Cannot write upload file: " + error.substr(error.rfind(": ") + 2);
    Status("The upload file was not written, nothing was sent. " + error);
    return kUploadFileNotWritten;
  }

  if (buildOnly) {
    result = kUploadBuildOnly;
  } else {
    result = SendFile(d.account, path, message, d.closeDate, sequence);
  }
  if (result != 0) WriteControlLine(sequence, d.closeDate);
  return result;
}

void TUpload::WriteDay(TUploadDay& d, TUploadFileWriter& file, bool buildOnly) {
  const TUploadOptions& o = Options();
  const int s = d.S.Table();
  xbase::d4go(s, d.firstSelected);
  d.closeDate = d.S.Raw("CLOSEDATE");
  // The manifest record settles the account; at a cross-border station that account's
  // mailbox is chosen before the header names it, so that header and send agree.
  WriteManifest(d);
  std::string manifestRecord;
  manifestRecord.swap(d.out);
  if (o.Borderway && !buildOnly) ChooseCredentials(d.account);
  d.mailbox = MailboxId();
  WriteFileHeader(d);
  d.out += manifestRecord;
  std::string previous = kNoTrack;
  for (int rc = 0; rc == 0; rc = xbase::d4skip(s, 1)) {
    if (!d.Selected(previous)) continue;
    WriteShipmentGroup(d);
    if (!file.Write(d.out)) return;  // the writer keeps the reason
    d.out.clear();
  }
  file.Write(d.out);
}

std::string TUpload::Recommission(int result, const std::string& message) {
  const std::string code = std::to_string(result);
  if (!env_.commission) {
    Status("The station must be commissioned again (" + code + ")");
    return "Commission again: " + message;
  }
  const int commissioned = env_.commission();
  if (commissioned == 0) {
    Status("The data centre answered " + code +
           "; the station was commissioned again and the day is sent on the next run");
    return "Commissioned again: " + message;
  }
  Status("The data centre answered " + code + "; commissioning again failed (" +
         std::to_string(commissioned) + "), the station must be commissioned");
  return "Commissioning again failed: " + message;
}

void TUpload::ChooseCredentials(const std::string& account) {
  const TUploadOptions& o = Options();
  station::TEngineUse engine;
  const int cb = engine.Context();
  int t = xbase::mOpen(cb, platform::joinPath(o.DataDir, "shipper"), "");
  if (t == 0) {
    xbase::code4errorClear(cb);
    return;
  }
  TRow row(t);
  bool found = false;
  for (int rc = xbase::d4top(t); rc == 0 && !found; rc = xbase::d4skip(t, 1)) {
    if (xbase::d4deleted(t)) continue;
    if (o.Borderway) {
      found = Upper(row.Str("SH_ACCTNO")) == Upper(account) && !row.Flag("MAIN");
    } else {
      found = row.Flag("MAIN");
    }
    if (found) break;
  }
  if (found) {
    link::IZALlinkHTTP2* http = env_.link ? env_.link->http2 : nullptr;
    if (o.Borderway && http) {
      http->SetNamedValue("MailboxID", row.Str("PLDMAILBOX"));
      http->SetNamedValue("Password", row.Str("PLDPWD"));
      http->SetNamedValue("RegistrationID", row.Str("PLDREGID"));
    }
    station::TSystemSettings* settings = env_.settings ? env_.settings : station::SystemSettings;
    if (row.Str("PLDUSER1").empty() && http && settings) {
      std::string report;
      if (!FetchIspAccount(*settings, *http, t, report) && !report.empty()) Status(report);
    }
  }
  xbase::d4close(t);
}

int TUpload::SendFile(const std::string& account, const std::string& path, std::string& message,
                      const std::string& closeDate, const std::string& sequence) {
  message.clear();
  ChooseCredentials(account);
  const std::string mailbox = MailboxId();
  if (!env_.link || !link::IsLinkConnected(*env_.link) || !env_.link->http3) {
    message = station::ChooseText(Options().Language, "Not Connected to Data Centre",
                                  "Non connect\xE9 au Centre de donn\xE9"
                                  "es");
    return kUploadNotConnected;
  }
  int result =
      env_.link->http3->UploadFile(platform::resolvePath(path).string(), 1, mailbox, closeDate,
                                   PadLeft(sequence, 15, '0'), 0);  // by its real path
  if (result != 0) {
    // The link's code and text of the failure; a failure without a known code keeps the
    // call's own result, so that it is never taken for a success.
    std::string text;
    if (int code = link::LinkErrorText(*env_.link, text); code != 0) result = code;
    message = text.empty() ? "Unknown error" : text;
  }
  if (result == 3005) result = 0;
  if (result >= 5001 && result <= 5004) message = Recommission(result, message);
  return result;
}

}  // namespace kv::upload
