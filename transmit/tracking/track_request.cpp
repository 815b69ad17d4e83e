#include "transmit/tracking/track_request.h"

#include <fstream>
#include <iterator>

#include "platform/datetime.h"
#include "platform/paths.h"
#include "station/msg_file.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "transmit/connecting.h"
#include "transmit/request_internal.h"
#include "transmit/tracking/track_answer.h"
#include "transmit/tracking/track_tables.h"
#include "xbase/engine.h"

namespace kv::transmit::tracking {

namespace {

bool ReadWhole(std::string_view file, std::string& content) {
  std::ifstream in(platform::resolvePath(file), std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool Connect(const TRequestContext& context, std::string& errorText) {
  if (context.connect) return context.connect(errorText);
  return ConnectDataCentre(*context.link, *context.settings, errorText);
}

// The answer's file: the link's, or the text written to trackrsp.txt. Empty when there is none
// to read (a status line says why).
std::string AnswerFile(const TRequestContext& context, const std::string& programDir,
                       int answerIsFile, const std::string& text, const std::string& file) {
  if (answerIsFile == 0) {
    const std::string path = platform::joinPath(programDir, "trackrsp.txt");
    station::TMsg out(path, true, true);
    if (!out.IsOpen()) {
      context.Status("Cannot write " + path + "; the answer was not stored");
      return {};
    }
    out.WriteText(text);
    return path;
  }
  if (!detail::InsideProgramDir(context, file)) {
    context.Status("A tracking answer outside the programs' directory was ignored");
    return {};
  }
  return file;
}

// Asks for one number. 1: asked (the answer stored as far as it could be read), 0: passed over,
// -1: the run ends (errorText says why).
int TrackOne(const TRequestContext& context, TTrackAnswerTables& tables, const std::string& number,
             std::string& errorText) {
  const std::string programDir = context.settings->ProgramDir();
  std::string error;
  const long sequence = NextRequestSequence(programDir, error);
  std::string request;
  if (sequence == 0 || !WriteTrackRequestFile(programDir, number, sequence, request, error)) {
    context.Status(number + " was not tracked: " + error);
    return 0;
  }
  if (!Connect(context, errorText)) {
    context.Status(number + " was not tracked: " + errorText);
    return 0;
  }
  std::string text;
  std::string file;
  int answerIsFile = 1;
  int rc = -1;
  try {
    rc = context.link->http2 ? context.link->http2->TrackRequest(kTrackRequestKind, request, text,
                                                                 file, answerIsFile)
                             : -1;
  } catch (...) {
    rc = -1;
  }
  if (rc != 0) {
    std::string linkText;
    const int code = link::LinkErrorText(*context.link, linkText);
    errorText = code != 0 ? std::to_string(code) + ": " + linkText
                          : "The tracking request for " + number + " failed";
    return -1;
  }
  const std::string answerFile = AnswerFile(context, programDir, answerIsFile, text, file);
  if (answerFile.empty()) return 1;
  std::string content;
  if (!ReadWhole(answerFile, content)) {
    context.Status("Cannot read the tracking answer " + answerFile);
    return 1;
  }
  const TTrackAnswer answer = ParseTrackAnswer(content);
  for (const std::string& problem : answer.problems) context.Status(number + ": " + problem);
  std::string today;
  xbase::date4today(today);
  const std::string time = platform::formatDateTime("hh:nn:ss", platform::now());
  const bool stored = tables.Store(number, answer, today, time, errorText);
  detail::DeleteFile(answerFile);
  return stored ? 1 : -1;
}

}  // namespace

bool WriteTrackRequestFile(std::string_view programDir, std::string_view number, long sequence,
                           std::string& request, std::string& error) {
  request = "0001" + station::EncodeNumber(10, static_cast<double>(sequence)) + "T" +
            station::EncodeField(number, 40) + station::EncodeField("", 22) +
            station::EncodeField("", 10);
  const std::string path = platform::joinPath(programDir, "appmesg.txt");
  station::TMsg out(path, true, true);
  if (!out.IsOpen()) {
    error = "Cannot write " + path;
    return false;
  }
  out.WriteText(request);
  return true;
}

bool TrackRequest(const TRequestContext& context, std::string& errorText) {
  if (!context.settings || !context.link) {
    errorText = "The tracking request has no settings or link";
    return false;
  }
  const std::string programDir = context.settings->ProgramDir();
  std::vector<TTrackRequestRow> rows;
  if (!ReadTrackRequests(programDir, rows, errorText)) return false;
  station::TEngineUse engine;
  TTrackAnswerTables tables(engine.Context(), programDir);
  if (!tables.IsOpen()) {
    errorText = tables.Error();
    return false;
  }
  for (const TTrackRequestRow& row : rows) {
    if (TrackOne(context, tables, row.trackNo, errorText) < 0) return false;
  }
  std::string error;
  if (!tables.Close(error)) context.Status(error);
  return true;
}

}  // namespace kv::transmit::tracking
