#include "endofday/upload_status.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

int NextUploadSequence(std::string_view dir, std::string* error) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  const std::string path = platform::joinPath(dir, "pldsetup");
  int t = xbase::mOpen(cb, path, "");
  if (t == 0) {
    setError(error, "cannot open " + path + ": " + xbase::code4errorText(cb));
    return 0;
  }
  if (xbase::d4top(t) != 0) {
    xbase::d4appendBlank(t);
    xbase::d4flush(t);
    xbase::d4top(t);
  }
  int result = 0;
  // The counter is shared with Wirepost: read, add and write under the record's lock.
  if (xbase::d4lock(t, xbase::d4recNo(t)) == 0) {
    xbase::d4go(t, xbase::d4recNo(t));
    long next = xbase::lfetch(t, "SEQNO") + 1;
    if (next > 99999 || next < 1) next = 1;
    xbase::ireplace(t, "SEQNO", next);
    if (xbase::d4flush(t) == 0) result = static_cast<int>(next);
    xbase::d4unlock(t);
  }
  if (result == 0) setError(error, "cannot update " + path + ": " + xbase::code4errorText(cb));
  xbase::d4close(t);
  return result;
}

bool AddUploadStatus(std::string_view dir, std::string_view manifest, bool metric,
                     std::string_view account, platform::DateTime time,
                     platform::DateTime closeDate, std::string* error) {
  const int seq = NextUploadSequence(dir, error);
  if (seq == 0) return false;
  station::TEngineUse engine;
  const int cb = engine.Context();
  const std::string path = platform::joinPath(dir, "pldstat");
  int t = xbase::mOpen(cb, path, "");
  if (t == 0) {
    setError(error, "cannot open " + path + ": " + xbase::code4errorText(cb));
    return false;
  }
  bool ok = xbase::d4appendBlank(t) == 0;
  if (ok) {
    xbase::replace(t, "FILEDATE", platform::formatDateTime("yyyymmdd", closeDate));
    xbase::replace(t, "FILETIME", platform::formatDateTime("hh:nn:ss", time));
    xbase::replace(t, "MANINUM", manifest);
    xbase::ireplace(t, "SEQNO", seq);
    xbase::treplace(t, "METRIC", metric);
    xbase::treplace(t, "SENT", false);
    xbase::replace(t, "SH_ACCTNO", account.substr(0, 10));
    ok = xbase::d4flush(t) == 0;
  }
  if (!ok) setError(error, "cannot append to " + path + ": " + xbase::code4errorText(cb));
  xbase::d4close(t);
  return ok;
}

TUploadSummary ReadUploadSummary(std::string_view programDir, platform::DateTime today) {
  TUploadSummary summary;
  station::TEngineUse engine;
  int t = xbase::mOpen(engine.Context(), platform::joinPath(programDir, "pldstat"), "");
  if (t == 0) return summary;
  const platform::DateTime day = platform::dateOf(today);
  for (int rc = xbase::d4top(t); rc == 0; rc = xbase::d4skip(t, 1)) {
    if (xbase::d4deleted(t)) continue;
    if (platform::dateOf(xbase::dtfetch(t, "FILEDATE")) == day) ++summary.eodCount;
    if (!xbase::tfetch(t, "SENT")) summary.uploadError = true;
  }
  xbase::d4close(t);
  return summary;
}

bool SaveUploadSummary(std::string_view programDir, std::string_view iniPath,
                       platform::DateTime today, bool closeFailed) {
  TUploadSummary summary = ReadUploadSummary(programDir, today);
  summary.uploadError = summary.uploadError || closeFailed;
  platform::ProfileFile ini(platform::resolvePath(iniPath));
  bool ok = ini.writeBool("Settings", "UploadError", summary.uploadError);
  ok = ini.writeInteger("Settings", "EODCount", summary.eodCount) && ok;
  ok = ini.writeString("Settings", "UploadDate", platform::formatDateTime("yyyy-mm-dd", today)) &&
       ok;
  return ok;
}

}  // namespace kv::endofday
