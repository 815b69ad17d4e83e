// The mail check: receives the messages waiting in the station's mailbox and acts on them:
// book numbers or an error report for an added shipper ("52"), a settings or program update
// ("57"; settings_update.h). Each received file in the programs' directory is removed once its
// message has been handled, whatever its type.
#include <filesystem>
#include <set>

#include "platform/paths.h"
#include "station/msg_file.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "transmit/request_internal.h"
#include "transmit/requests.h"
#include "transmit/settings_update.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::transmit {

namespace {

constexpr int kErrorTextLength = 80;

// Saves the file as RECV\UPDATE.EXE under ProgramDir (through RECV\UPDATE.TMP). Never run.
void saveProgramUpdate(const TRequestContext& c, const std::string& file) {
  const std::string dir = platform::joinPath(c.settings->ProgramDir(), "RECV");
  const std::string tmp = platform::joinPath(dir, "UPDATE.TMP");
  const std::string exe = platform::joinPath(dir, "UPDATE.EXE");
  if (!xbase::MakeDir(dir) || !xbase::FileCopy(file, tmp)) {
    c.Status("The program update could not be saved");
    return;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = platform::resolvePath(exe);
  fs::remove(target, ec);
  fs::rename(platform::resolvePath(tmp), target, ec);
  if (ec) {
    c.Status("The program update could not be saved");
    return;
  }
  fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove, ec);
  c.Status("Program update received and saved as RECV\\UPDATE.EXE");
}

// The add-shipper answer: book numbers or the data centre's error text for the shipper whose
// request carried the answer's sequence number.
void applyAddShipperAnswer(const TRequestContext& c, const std::string& file, int t) {
  std::string head;
  {
    station::TMsg in(file, false, false);
    head = in.ReadAll().substr(0, kLongHeaderLength);
  }
  if (head.size() < 42) {
    c.Status("An add-shipper answer shorter than its header was ignored");
    return;
  }
  const long sequence = station::ParseNumber(head.substr(27, 15));
  const bool error = detail::Upper(head.substr(4, 5)) == "ERROR";
  if (sequence <= 0) {
    // No request ever carries 0: an unreadable number must not match a shipper never sent.
    c.Status("An add-shipper answer without a valid sequence number was ignored");
    return;
  }
  bool found = false;
  for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
    if (xbase::lfetch(t, "SEQNO") == sequence) {
      found = true;
      break;
    }
  }
  if (!found) {
    c.Status("An add-shipper answer for request " + std::to_string(sequence) +
             " matches no shipper and was ignored");
    return;
  }
  const std::string request = std::to_string(sequence);
  if (!error) {
    ReadBookNumbers(c, file, t, kLongHeaderLength);
    c.Status("Book numbers received for request " + request);
    return;
  }
  station::TMsg in(file, false, false);
  in.SetPosition(kLongHeaderLength);
  std::string line;
  while (in.IsOpen()) {
    in.ReadLine(line);
    const bool last = in.AtEnd();
    if (detail::Upper(line.substr(0, 9)) == "ERRORTEXT") {
      std::string text = line.substr(9, kErrorTextLength);
      while (!text.empty() && text.back() == '\r') text.pop_back();
      xbase::replace(t, "ERR_MESS", text);
      xbase::d4flush(t);
      c.Status("The data centre refused request " + request + ": " + text);
      return;
    }
    if (last) break;
  }
  c.Status("The data centre refused request " + request + " without a reason");
}

bool anyShipperWaiting(int t) {
  for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
    if (xbase::tfetch(t, "COMMD") && xbase::lfetch(t, "BOOK1") < 1) return true;
  }
  return false;
}

// Acts on one received message of the given type.
void handleMessage(const TRequestContext& c, const std::string& type, const std::string& content,
                   int t) {
  if (type == "52") return applyAddShipperAnswer(c, content, t);
  if (type != "57") {
    c.Status("A message of type " + type + " was left alone");
    return;
  }
  std::string start;
  {
    station::TMsg in(content, false, false);
    start = detail::Upper(in.ReadField(11));
  }
  if (start == "[ODTRIGGER]") {
    ApplySettingsUpdate(c, content);
  } else {
    saveProgramUpdate(c, content);
  }
}

enum class Pass { Received, Stop };

// Receives the waiting messages of one check. Stop: the check cannot go on (a failed or
// malformed exchange, or a message offered again after it was acknowledged).
Pass receiveMessages(const TRequestContext& c, link::IZALlinkHTTP2& http, int count,
                     const std::string& baseName, int t, std::set<std::string>& handled,
                     int& received) {
  const std::string headerFile = baseName + ".000";
  for (int i = 0; i < count; ++i) {
    if (!detail::InsideProgramDir(c, headerFile)) {
      c.Status("A mail header outside the programs' directory was ignored");
      return Pass::Stop;
    }
    if (i > 0 && !std::filesystem::exists(platform::resolvePath(headerFile))) {
      break;  // the link gives the oldest message's header only: the next check gets the next
    }
    std::string header;
    {
      station::TMsg in(headerFile, false, false);
      header = in.ReadAll().substr(0, 25);
    }
    detail::DeleteFile(headerFile);
    if (header.size() < 25) {
      c.Status("A mail header shorter than its key and type was ignored");
      return Pass::Stop;
    }
    const std::string key = detail::Trimmed(header.substr(0, 23));
    const std::string type = header.substr(23, 2);
    if (!handled.insert(key).second) {
      c.Status("The mailbox offered message " + key + " again; the mail check stops");
      return Pass::Stop;
    }
    int count1 = 0;
    std::string name;
    try {
      if (http.ReceiveMessage(38, key, 0, 1, 1, count1, name) != 0) count1 = 0;
    } catch (...) {
      count1 = 0;
    }
    if (count1 == 0) return Pass::Stop;
    const std::string content = name + ".000";
    int acknowledged = 1;
    try {
      if (http.AcknowledgeMessage(7, key, 1, acknowledged) != 0) acknowledged = 0;
    } catch (...) {
      acknowledged = 0;
    }
    if (acknowledged == 0) return Pass::Stop;
    ++received;
    if (!detail::InsideProgramDir(c, content)) {
      c.Status("A message outside the programs' directory was ignored");
      continue;
    }
    handleMessage(c, type, content, t);
    // Handled: nothing reads the received file again.
    detail::DeleteFile(content);
  }
  return Pass::Received;
}

}  // namespace

bool CheckMailbox(const TRequestContext& c) {
  if (!c.settings || !c.link || !c.link->http2) return false;
  station::TSystemSettings& s = *c.settings;
  station::TEngineUse engine;
  const std::string path = platform::joinPath(s.DataDir(), "SHIPPER");
  const int t = xbase::mOpen(engine.Context(), path, "");
  if (t == 0) {
    c.Status("Cannot open " + path);
    return false;
  }
  link::IZALlinkHTTP2& http = *c.link->http2;
  bool result = false;
  std::set<std::string> handled;
  int received = 0;
  for (;;) {
    int count = 0;
    std::string baseName;
    try {
      if (http.CheckMail(38, 2, 0, 1, count, baseName) != 0) count = 0;
    } catch (...) {
      count = 0;
    }
    if (count <= 0) break;
    const Pass pass = receiveMessages(c, http, count, baseName, t, handled, received);
    result = received > 0 && !anyShipperWaiting(t);
    if (result || pass == Pass::Stop) break;
  }
  xbase::d4close(t);
  return result;
}

}  // namespace kv::transmit
