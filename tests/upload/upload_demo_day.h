// A generated station whose day of open shipments is archived the way the end-of-day close
// leaves it: the working tables copied to the per-day archive tables of the close date, every
// shipment given the manifest number and the close date, and one unsent pldstat row.
#pragma once

#include <string>

#include "platform/datetime.h"
#include "platform/paths.h"
#include "tools/demostation/generator.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload::test {

inline bool ArchiveWorkingDay(const std::string& dir, platform::DateTime day,
                              const std::string& manifest, long sequence, std::string& error) {
  const std::string archive = xbase::GetTransDir(dir, day);
  if (!xbase::MakeDir(archive)) {
    error = "cannot create " + archive;
    return false;
  }
  const std::string ymd = platform::formatDateTime("yymmdd", day);
  const std::pair<const char*, char> tables[] = {
      {"SHIPMENT", 'S'}, {"PACKAGE", 'P'}, {"INVOICE", 'I'}, {"DANGER", 'D'}, {"MInvoice", 'M'}};
  for (const auto& [source, prefix] : tables) {
    if (!xbase::CopyTable(platform::joinPath(dir, std::string(source) + ".dbf"),
                          archive + prefix + ymd + ".dbf")) {
      error = std::string("cannot archive ") + source;
      return false;
    }
  }
  const std::string closeDate = platform::formatDateTime("yyyymmdd", day);
  const int cb = xbase::OpenData();
  bool ok = true;
  if (const int s = xbase::mOpen(cb, archive + "S" + ymd, "")) {
    for (int rc = xbase::d4top(s); rc == 0; rc = xbase::d4skip(s, 1)) {
      xbase::replace(s, "MANI_NUM", manifest);
      xbase::replace(s, "CLOSEDATE", closeDate);
    }
    xbase::d4close(s);
  } else {
    ok = false;
  }
  if (const int stat = xbase::mOpen(cb, platform::joinPath(dir, "pldstat"), "")) {
    xbase::d4appendBlank(stat);
    xbase::dtreplace(stat, "FILEDATE", day);
    xbase::replace(stat, "FILETIME", "18:00:00");
    xbase::replace(stat, "MANINUM", manifest);
    xbase::ireplace(stat, "SEQNO", sequence);
    xbase::treplace(stat, "METRIC", false);
    xbase::treplace(stat, "SENT", false);
    xbase::d4close(stat);
  } else {
    ok = false;
  }
  if (!ok) error = xbase::code4errorText(cb);
  xbase::CloseData(cb);
  return ok;
}

// Generates the station in `dir` (replacing what is there) with `shipments` open shipments on
// `day`, then archives them.
inline bool GenerateArchivedDay(const std::string& dir, long shipments, platform::DateTime day,
                                const std::string& manifest, long sequence, std::string& error) {
  demo::GeneratorOptions options;
  options.dir = dir;
  options.seed = 11;
  options.shipments = shipments;
  options.date = day;
  options.replace = true;
  demo::GenerationReport report;
  if (!demo::generateStation(options, report, error)) return false;
  return ArchiveWorkingDay(dir, day, manifest, sequence, error);
}

}  // namespace kv::upload::test
