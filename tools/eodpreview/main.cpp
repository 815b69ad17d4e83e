// eodpreview: what the next end-of-day close would do with every open shipment, and why,
// without changing anything.
//
//   eodpreview PROGRAMDIR          a text report (the station's language)
//   eodpreview --csv PROGRAMDIR    CSV: SHIPMENTID,TRACK_NO,SHIPPER_ID,CONSIGNEE,OUTCOME,
//                                  MANIFEST,REASON (OUTCOME: closes, deleted, archived, moved,
//                                  open)
//
// PROGRAMDIR holds the station's KORVALIN.INI. Exit codes: 0 the report was written, 2 the
// settings or the shipment table could not be read, 64 bad arguments.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "endofday/close_preview.h"
#include "endofday/end_of_day.h"
#include "platform/paths.h"
#include "station/system_settings.h"

int main(int argc, char** argv) {
  CLI::App app{"Shows what the next end-of-day close would do with every open shipment"};
  std::string programDir;
  bool csv = false;
  app.add_option("programdir", programDir, "the directory of the station's KORVALIN.INI")
      ->required();
  app.add_flag("--csv", csv, "write CSV instead of the text report");
  app.set_version_flag("-V,--version", std::string("eodpreview (Korvalin) ") + KV_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 64;
  }
  try {
    kv::station::TSystemSettings settings(kv::platform::joinPath(programDir, "KORVALIN.INI"),
                                          false);
    kv::endofday::TNoStatus sink;
    const kv::endofday::TCloseConfig config = kv::endofday::CloseConfigFor(settings, sink);
    kv::endofday::TClosePreview preview;
    std::string error;
    if (!kv::endofday::PreviewClose(config, preview, error)) {
      std::fprintf(stderr, "eodpreview: %s\n", error.c_str());
      return 2;
    }
    const std::string report = csv ? kv::endofday::PreviewReportCsv(config, preview)
                                   : kv::endofday::PreviewReportText(config, preview);
    std::fputs(report.c_str(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "eodpreview: %s\n", e.what());
    return 2;
  }
}
