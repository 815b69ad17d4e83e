// Sequence numbers, request headers, body lengths, the link's mailbox id and the book numbers of
// an answer file.
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/paths.h"
#include "station/msg_file.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "transmit/connecting.h"
#include "transmit/request_internal.h"
#include "transmit/requests.h"
#include "transmit/wirepost_app.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::transmit {

TRequestContext RequestContextOf(TWirepostApp& app) {
  TRequestContext c;
  c.settings = app.Settings();
  c.link = &app.Link();
  c.status = [&app](const std::string& line) { app.View().AddStatus(line); };
  c.connect = [&app](std::string& error) { return app.Connect(error); };
  return c;
}

long NextRequestSequence(std::string_view dir, std::string& error) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  const std::string path = platform::joinPath(dir, "pldsetup");
  int t = xbase::mOpen(cb, path, "");
  if (t == 0) {
    error = "Cannot open " + path + ": " + xbase::code4errorText(cb);
    return 0;
  }
  if (xbase::d4top(t) != 0) {
    xbase::d4appendBlank(t);
    xbase::d4flush(t);
    xbase::d4top(t);
  }
  long result = 0;
  // Shared with Dayclose and with other Wirepost runs: read, add and store under the lock.
  const long recno = xbase::d4recNo(t);
  if (recno >= 1 && xbase::d4lock(t, recno) == 0) {
    xbase::d4go(t, recno);  // what another program stored before the lock
    long next = xbase::lfetch(t, "SEQNO") + 1;
    if (next > 99999 || next < 1) next = 1;
    xbase::ireplace(t, "SEQNO", next);
    if (xbase::d4flush(t) == 0) result = next;
    xbase::d4unlock(t);
  }
  if (result == 0) error = "Cannot update " + path + ": " + xbase::code4errorText(cb);
  xbase::d4close(t);
  return result;
}

std::string LongRequestHeader(std::string_view type, std::string_view date, long sequence,
                              std::string_view mailboxId) {
  std::string h = "0000";
  h += station::EncodeField(type, 15);
  h += station::EncodeField(date, 8);
  h += station::EncodeNumber(15, static_cast<double>(sequence));
  h += station::EncodeField(mailboxId, 24);
  h += "00000000";
  return h;
}

std::string ShortRequestHeader(std::string_view account) {
  return "0000S" + station::EncodeField(account, 10) + "00000000";
}

bool FillBodyLength(std::string_view source, std::string_view target, int headerLength,
                    std::string& error) {
  std::string content;
  {
    std::ifstream in(platform::resolvePath(source), std::ios::binary);
    if (!in) {
      error = "Cannot read " + std::string(source);
      return false;
    }
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (content.size() < static_cast<size_t>(headerLength)) {
    error = std::string(source) + " is shorter than its header";
    return false;
  }
  const std::string length =
      station::EncodeNumber(8, static_cast<double>(content.size() - headerLength));
  content.replace(static_cast<size_t>(headerLength) - 8, 8, length);
  station::TMsg out(target, true, true);
  if (!out.IsOpen()) {
    error = "Cannot write " + std::string(target);
    return false;
  }
  out.WriteText(content);
  return true;
}

std::string MailboxId(link::TLinkComponents& link) {
  std::string value;
  if (!link.http2) return value;
  try {
    if (link.http2->GetNamedValue("MailboxID", value) != 0) value.clear();
  } catch (...) {
    value.clear();
  }
  return value;
}

namespace detail {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

std::string Today() {
  return platform::formatDateTime("yyyymmdd", platform::today());
}

bool InsideProgramDir(const TRequestContext& context, std::string_view file) {
  if (!context.settings || file.empty()) return false;
  std::error_code ec;
  const auto dir =
      std::filesystem::weakly_canonical(platform::resolvePath(context.settings->ProgramDir()), ec);
  if (ec) return false;
  const auto path = std::filesystem::weakly_canonical(platform::resolvePath(file), ec);
  if (ec) return false;
  const auto relative = path.lexically_relative(dir);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

void DeleteFile(std::string_view file) {
  std::error_code ec;
  std::filesystem::remove(platform::resolvePath(file), ec);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

}  // namespace detail

int ReadBookNumbers(const TRequestContext& context, std::string_view answerFile, int table,
                    long offset) {
  int seen = 0;
  {
    station::TMsg in(answerFile, false, false);
    if (offset > 0) in.SetPosition(offset);
    std::string line;
    while (seen < 2 && in.IsOpen()) {
      in.ReadLine(line);
      const bool last = in.AtEnd();
      if (detail::Upper(line.substr(0, 4)) == "BOOK") {
        ++seen;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
          context.Status("A book-number line without a value was skipped");
        } else {
          const char slot = line.size() > 4 ? line[4] : ' ';
          const long value = station::ParseNumber(detail::Trimmed(line.substr(eq + 1, 10)));
          if (slot == '1') {
            xbase::ireplace(table, "PAGE", 0);
            xbase::ireplace(table, "BOOK1", value);
            xbase::treplace(table, "COMMD", true);
          } else if (slot == '2') {
            xbase::ireplace(table, "BOOK2", value);
          }
        }
      }
      if (last) break;
    }
  }
  xbase::d4flush(table);
  detail::DeleteFile(answerFile);
  return seen;
}

}  // namespace kv::transmit
