#include "tools/demostation/generator.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/demostation/model.h"
#include "xbase/value.h"

namespace kv::demo {

namespace {

namespace fs = std::filesystem;

struct ShareName {
  const char* name;
  double Shares::*member;
  const char* meaning;
};

constexpr ShareName kShareNames[] = {
    {"us", &Shares::us, "destinations: to the United States"},
    {"international", &Shares::international, "destinations: to other countries"},
    {"returns", &Shares::returns, "destinations: return services (the five kinds)"},
    {"truck", &Shares::truck, "destinations: freight (truck) shipments"},
    {"us-domestic", &Shares::usDomestic,
     "destinations: US domestic shipments of the US shipper (multi-shipper)"},
    {"cod", &Shares::cod, "features: COD packages"},
    {"express-cod", &Shares::expressCod, "features: express-COD pairs"},
    {"declared-value", &Shares::declaredValue, "features: declared values"},
    {"saturday", &Shares::saturday, "features: Saturday delivery"},
    {"delivery-confirmation", &Shares::deliveryConfirmation, "features: delivery confirmation"},
    {"dangerous-goods", &Shares::dangerousGoods, "features: dangerous goods"},
    {"dry-ice", &Shares::dryIce, "features: dry ice"},
    {"documents", &Shares::documents, "features: documents only (of international shipments)"},
    {"notifications", &Shares::notifications, "features: e-mail notifications"},
    {"consolidation", &Shares::consolidation,
     "features: domestic shipments sent with others to the same consignee"},
    {"voided", &Shares::voided, "features: voided shipments"},
    {"errors", &Shares::errors, "features: shipments with an error status"},
    {"envelopes", &Shares::envelopes, "features: envelopes"},
    {"paks", &Shares::paks, "features: paks"},
    {"residential", &Shares::residential, "features: residential deliveries"},
};

bool prepareDirectory(const GeneratorOptions& options, std::string& error) {
  std::error_code ec;
  const fs::path dir(options.dir);
  if (fs::exists(dir, ec)) {
    if (!fs::is_directory(dir, ec)) {
      error = options.dir + " exists and is not a directory";
      return false;
    }
    if (!options.replace && !fs::is_empty(dir, ec)) {
      error = options.dir +
              " already holds files; choose an empty directory or ask to replace the station's "
              "files";
      return false;
    }
  }
  for (const char* sub : {"", "ZNRT", "SEND", "EXPORT"}) {
    fs::create_directories(dir / sub, ec);
    if (ec) {
      error = "cannot create " + (dir / sub).string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

std::string versionOf(platform::DateTime day, const char* suffix) {
  int y = 0, m = 0, d = 0;
  platform::decodeDate(day, y, m, d);
  char out[16];
  std::snprintf(out, sizeof out, "%02d%02d%s", y % 100, m, suffix);
  return out;
}

}  // namespace

std::vector<ShareInfo> shareNames(const Shares& shares) {
  std::vector<ShareInfo> out;
  for (const ShareName& s : kShareNames) out.push_back({s.name, s.meaning, shares.*(s.member)});
  return out;
}

bool setShare(Shares& shares, std::string_view name, double percent, std::string& error) {
  if (!(percent >= 0 && percent <= 100)) {
    error = "a share is a percentage from 0 to 100";
    return false;
  }
  for (const ShareName& s : kShareNames) {
    if (name == s.name) {
      shares.*(s.member) = percent;
      return true;
    }
  }
  error = "no share named " + std::string(name);
  return false;
}

bool generateStation(const GeneratorOptions& options, GenerationReport& report,
                     std::string& error) {
  const auto started = std::chrono::steady_clock::now();
  if (options.dir.empty()) {
    error = "no station directory given";
    return false;
  }
  if (options.shipments < 0 || options.shipments > 2000000) {
    error = "the number of shipments must lie between 0 and 2000000";
    return false;
  }
  const Shares& s = options.shares;
  if (s.us + s.international + s.returns + s.truck + s.usDomestic > 100) {
    error = "the destination shares add up to more than 100 percent";
    return false;
  }
  if (!prepareDirectory(options, error)) return false;
  try {
    Station st;
    st.options = options;
    st.day = options.date != 0 ? platform::dateOf(options.date) : platform::today();
    st.rng = Rng(options.seed);
    Rng geography = st.rng.fork(1);
    st.canada = buildCanada(geography);
    st.programDir = fs::absolute(fs::path(options.dir)).lexically_normal().string();
    while (st.programDir.size() > 1 && st.programDir.back() == '/') st.programDir.pop_back();
    st.dataDir = st.programDir;
    st.ratingDir = st.programDir + "/ZNRT";
    st.exportDir = st.programDir + "/EXPORT";
    st.sendDir = st.programDir + "/SEND";
    st.shipmentId = st.rng.between(100000, 900000);
    st.trackNumber = st.rng.between(1000, 5000000);
    st.uploadSequence = st.rng.between(1, 90000);
    st.rateVersion = versionOf(st.day, ".01");
    st.usRateVersion = versionOf(st.day, ".00");
    st.urcVersion = versionOf(st.day, "");

    buildShippers(st);
    st.mailbox = "KV" + xbase::asciiUpper(st.mainShipper().address.acct);
    writeRatingTables(st);
    writeCounterTables(st);
    writeShipments(st, report);
    writeDataTables(st);
    writeProgramTables(st);
    writeSettingsFiles(st, report);
    report.tableRecords.insert(st.counts.begin(), st.counts.end());
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return true;
}

}  // namespace kv::demo
