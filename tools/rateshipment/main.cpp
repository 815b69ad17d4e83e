// kvrate: rates one shipment of a station again from the station's rate tables and shows what
// each pass found (freight, accessorial charges, surcharges, taxes) and what the shipment's
// charge fields would hold, so that staff can check a charge without the station's programs.
// Nothing is written: neither the shipment nor the settings.
//
//   kvrate PROGRAMDIR SHIPMENTID                  the working table (SHIPMENT of the data
//   directory) kvrate --archive YYYYMMDD PROGRAMDIR SHIPMENTID   the archive of that close date
//   kvrate --date YYYYMMDD ...                    rate as on that day (taxes, fuel surcharge)
//
// PROGRAMDIR holds the station's KORVALIN.INI. Exit codes: 0 rated, 1 the shipment is not in the
// table, 2 the settings, a table or a rate table could not be read, 64 bad arguments.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/datetime.h"
#include "platform/paths.h"
#include "shipment/billable_weight.h"
#include "shipment/rating.h"
#include "shipment/rating_report.h"
#include "shipment/shipment.h"
#include "station/system_settings.h"
#include "station/table_hooks.h"
#include "xbase/tabutil.h"

namespace {

namespace ship = kv::shipment;

// The four tables of a shipment: the working ones, or the archive's of a close date.
struct TTables {
  std::string dir, shipment, package, danger, invoice;
};

TTables TablesOf(kv::station::TSystemSettings& settings, const std::string& archiveDate,
                 kv::platform::DateTime date) {
  if (archiveDate.empty()) return {settings.DataDir(), "SHIPMENT", "PACKAGE", "DANGER", "INVOICE"};
  const std::string day = archiveDate.substr(2);  // yymmdd
  return {kv::xbase::GetTransDir(settings.DataDir(), date), "S" + day, "P" + day, "D" + day,
          "I" + day};
}

bool ParseDate(const std::string& text, kv::platform::DateTime& date) {
  return text.size() == 8 && kv::platform::parseYyyymmdd(text, date);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Rates one shipment of a station again and shows each pass's charges"};
  std::string programDir, archiveDate, ratingDate;
  long shipmentId = 0;
  app.add_option("programdir", programDir, "the directory of the station's KORVALIN.INI")
      ->required();
  app.add_option("shipmentid", shipmentId, "the SHIPMENTID of the shipment")->required();
  app.add_option("--archive", archiveDate,
                 "read the shipment from the archive of this close date (YYYYMMDD)");
  app.add_option("--date", ratingDate, "rate as on this day (YYYYMMDD; default today)");
  app.set_version_flag("-V,--version", std::string("kvrate (Korvalin) ") + KV_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 64;
  }
  kv::platform::DateTime archiveDay = 0, today = kv::platform::today();
  if ((!archiveDate.empty() && !ParseDate(archiveDate, archiveDay)) ||
      (!ratingDate.empty() && !ParseDate(ratingDate, today))) {
    std::fprintf(stderr, "kvrate: a date is written YYYYMMDD\n");
    return 64;
  }
  try {
    kv::station::TSettingsOptions options;
    options.readOnly = true;
    options.hooks = kv::station::TableSettingsHooks();
    kv::station::TSystemSettings settings(kv::platform::joinPath(programDir, "KORVALIN.INI"), true,
                                          options);
    const TTables t = TablesOf(settings, archiveDate, archiveDay);
    ship::TShipment shipment(settings);
    if (!shipment.Load(t.dir, t.shipment, true, shipmentId, t.invoice, t.danger, t.package)) {
      std::fprintf(stderr, "kvrate: %s\n", shipment.ErrorText().c_str());
      return shipment.ErrorText().find(" is not in ") != std::string::npos ? 1 : 2;
    }
    ship::TOSRate rates;
    std::string error;
    if (!rates.LoadCanadianRates(settings, &error)) {
      std::fprintf(stderr, "kvrate: %s\n", error.c_str());
      return 2;
    }
    ship::TRateOutputs out;
    if (!shipment.RateShipment(out, rates, today)) {
      std::fprintf(stderr, "kvrate: %s\n", shipment.ErrorText().c_str());
      return 2;
    }
    std::fputs(ship::RatingReport(shipment, out).c_str(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvrate: %s\n", e.what());
    return 2;
  }
}
