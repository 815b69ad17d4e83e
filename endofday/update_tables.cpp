#include "endofday/update_tables.h"

#include "endofday/bulk_move.h"
#include "endofday/close_decision.h"
#include "endofday/consolidation.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "platform/paths.h"
#include "station/services.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "station/texts.h"
#include "xbase/engine.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;
namespace fs = std::filesystem;
using platform::DateTime;

namespace {

// The status line of the return-date rule when it moves a release date to `to`.
void ReleaseDateLine(const TCloseConfig& config, const TShipmentFacts& f, DateTime to);

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The day tables and the working tables they are made from.
struct DayTable {
  const char* work;
  const char* day;
  bool consolidated;  // the consolidation rewrites it and builds its tags
};
constexpr DayTable kDayTables[] = {
    {"SHIPMENT", "SHIPNDAY", true},
    {"PACKAGE", "PACKNDAY", true},
    {"DANGER", "DNGRNDAY", false},
    {"INVOICE", "INVNDAY", false},
};

// How long the bulk writers wait for another program's write to a table to end.
constexpr int kBulkLockTimeoutMs = 10000;

// The most moved shipments, and bytes of one day table, gathered before they are written.
constexpr size_t kMaxBatchShipments = 1024;
constexpr size_t kBatchBytes = size_t{1} << 20;

// One working table and its day table as the walk moves records in bulk: the working file read
// record by record, the rows of each shipment, the day table appended in page-sized writes and
// the moved records, marked deleted all at once after the walk.
struct BulkPair {
  std::unique_ptr<x::DbfFile> work;
  std::unique_ptr<TRowsById> rows;     // not for SHIPMENT
  std::unique_ptr<TRunReader> reader;  // not for SHIPMENT
  std::unique_ptr<TBulkAppender> day;
  std::vector<uint32_t> moved;
};

// The open tables of one update step; closes everything it opened.
struct Tables {
  int ship = 0, pack = 0, danger = 0, invoice = 0;
  BulkPair bulk[4];  // SHIPMENT, PACKAGE, DANGER, INVOICE
  ~Tables() {
    for (int t : {ship, pack, danger, invoice}) {
      if (t) {
        x::d4unlock(t);
        x::d4close(t);
      }
    }
  }
};

using MoveOutcome = TCloseWalkActions::Outcome;

class Updater final : public TCloseWalkActions {
 public:
  Updater(const TCloseConfig& config, int cb, Tables& tabs, std::vector<std::string>& manifests,
          std::vector<std::string>& accounts, DateTime closeDate)
      : config_(config),
        cb_(cb),
        t_(tabs),
        manifests_(manifests),
        accounts_(accounts),
        closeDate_(closeDate),
        closeDateText_(platform::formatDateTime("yyyymmdd", closeDate)),
        closeTimeText_(platform::formatDateTime("hhnn", closeDate)) {
    const int s = tabs.ship;
    const int saved = x::code4errFieldName(cb, 0);
    f_.id = x::d4field(s, "SHIPMENTID");
    x::code4errFieldName(cb, saved);
  }

  // Opens the working and day table files for the walk's bulk moves; false (with a status
  // line) when one cannot be read or locked.
  bool StartBulk() {
    auto work = [&](const char* name) {
      return platform::resolvePath(platform::joinPath(config_.dataDir, name) + ".dbf").string();
    };
    try {
      for (size_t i = 0; i < std::size(kDayTables); ++i) {
        BulkPair& b = t_.bulk[i];
        b.work = x::DbfFile::open(work(kDayTables[i].work));
        if (i > 0) b.rows = std::make_unique<TRowsById>(*b.work);
        b.reader = std::make_unique<TRunReader>(*b.work);
        b.day = std::make_unique<TBulkAppender>(work(kDayTables[i].day), kBulkLockTimeoutMs,
                                                TBulkAppender::IndexUse::RebuiltAfter);
        if (b.day->File().fields().size() != b.work->fields().size() ||
            b.day->File().recordLength() != b.work->recordLength()) {
          throw x::XbaseError(std::string("the day table ") + kDayTables[i].day +
                              " does not have the fields of " + kDayTables[i].work);
        }
      }
      const auto& dayFields = t_.bulk[0].day->File().fields();
      for (auto [name, at] :
           {std::pair{"MANI_NUM", &maniNum_}, std::pair{"CLOSEDATE", &closeDay_},
            std::pair{"CLOSETIME", &closeTime_}, std::pair{"RELE_DATE", &releDate_}}) {
        *at = x::findField(dayFields, name);
      }
      return true;
    } catch (const std::exception& e) {
      config_.Status(
          config_.Text(std::string("Cannot open the shipment tables: ") + e.what(),
                       std::string("Impossible d'ouvrir les tables des envois : ") + e.what()));
      return false;
    }
  }

  // After the walk: the moved records of the working tables are marked deleted (each is in its
  // day table, counted, by now). False (with a status line) when a write fails.
  bool FinishBulk() {
    if (!WriteBatch()) return false;
    try {
      for (BulkPair& b : t_.bulk) MarkDeleted(*b.work, std::move(b.moved), kBulkLockTimeoutMs);
      for (BulkPair& b : t_.bulk) b = BulkPair{};
      return true;
    } catch (const std::exception& e) {
      config_.Status(
          config_.Text(std::string("Cannot move the shipments into the day tables: ") + e.what(),
                       std::string("Impossible de transférer les envois dans les "
                                   "tables du jour : ") +
                           e.what()));
      failed_ = true;
      return false;
    }
  }

  bool SingleManifest() {
    std::string manifest, error;
    if (!NextManifestNumber(config_.dataDir, nullptr, manifest, error)) {
      config_.Status(error + "; the shipments stay open for the next close");
      return false;
    }
    current_ = manifest;
    haveSingle_ = true;
    manifests_.push_back(manifest);
    x::d4top(t_.ship);
    accounts_.push_back(x::d4eof(t_.ship) ? std::string()
                                          : trimmed(x::fetch(t_.ship, "SH_ACCTNO")));
    return true;
  }

  // The walk, and the last moved shipments written to the day tables.
  void WalkShipments() {
    if (!endofday::WalkShipments(config_, t_.ship, *this)) failed_ = true;
    if (!failed_) WriteBatch();
  }

  // Shipments left open for a reason the clerk can act on, one line per reason.
  void ReportActionable() const {
    auto line = [&](long n, const std::string& en, const std::string& fr, const std::string& enTail,
                    const std::string& frTail) {
      const std::string count = std::to_string(n);
      if (n > 0) config_.Status(config_.Text(en + count + enTail, fr + count + frTail));
    };
    line(errorStatus_, "Shipments left open with an error status (E or I): ",
         "Envois laissés ouverts avec un état d'erreur (E ou I) : ",
         "; correct them at the station", "; corrigez-les au poste");
    line(otherStatus_, "Shipments left open with a status the station must clear: ",
         "Envois laissés ouverts avec un état que le poste doit lever : ", "", "");
    line(noBook_, "Shipments left open because their shipper has no manifest book: ",
         "Envois laissés ouverts faute de carnet de manifestes pour leur expéditeur : ", "", "");
  }

  // ---- TCloseWalkActions

  // A moved record is marked deleted only after the walk.
  bool Gone(long recno) const override { return gone_.count(recno) != 0; }

  Outcome Take(const TShipmentFacts& facts, const TDecision& decision, long linkedFrom) override {
    // A moved shipment takes its new release date to the day table; one that stays keeps it in
    // the working table.
    if (decision.newReleaseDate != 0) {
      ReleaseDateLine(config_, facts, decision.newReleaseDate);
      releaseDate_ =
          platform::formatDateTime("yyyymmdd", platform::dateOf(decision.newReleaseDate));
    }
    const Outcome outcome = Move(decision.copy, facts);
    if (!releaseDate_.empty() && outcome != Outcome::Moved) {
      x::dtreplace(t_.ship, "RELE_DATE", decision.newReleaseDate);
      x::d4flush(t_.ship);
      t_.bulk[0].reader->Forget();
    }
    releaseDate_.clear();
    if (outcome == Outcome::Moved && linkedFrom == 0) config_.Checkpoint("update:move");
    return outcome;
  }

  void Stays(const TShipmentFacts&, const TDecision& decision) override {
    switch (decision.reason) {
      case TStayReason::ErrorStatus:
        ++errorStatus_;
        break;
      case TStayReason::OtherStatus:
        ++otherStatus_;
        break;
      case TStayReason::NoManifestBook:
        ++noBook_;
        break;
      default:
        break;
    }
  }

  // A member of a voided consolidation goes to the day table as it is (no manifest, no close
  // date), with all its rows.
  bool MoveVoidedMember() { return Move(true, nullptr) == MoveOutcome::Moved; }

  bool HasFailed() const { return failed_; }

  void VoidedConsolidations() {
    const std::string path = platform::joinPath(config_.dataDir, "CONSOL");
    if (!std::filesystem::exists(platform::resolvePath(path + ".dbf"))) {
      return;  // a station without consolidations
    }
    int consol = x::mOpen(cb_, path, "LEAD_TRACK");
    if (consol == 0) {
      config_.Status("Cannot open the consolidation table: " + x::code4errorText(cb_));
      return;
    }
    if (x::d4lockFile(consol) != 0) {
      config_.Status(
          "The consolidation table is in use; voided consolidations wait for the next close");
      x::d4close(consol);
      return;
    }
    x::d4tagSelectP(t_.ship, "TRACK");
    for (int rc = x::d4top(consol); rc == 0; rc = x::d4skip(consol, 1)) {
      if (x::d4deleted(consol) || !x::tfetch(consol, "VOID")) continue;
      const std::string lead = trimmed(x::fetch(consol, "LEAD_TRACK"));
      if (!lead.empty()) {
        std::vector<long> recnos;
        for (int s = x::d4seek(t_.ship, lead);
             s == 0 && trimmed(x::fetch(t_.ship, "TRACK_NO")) == lead;
             s = x::d4seekNext(t_.ship, lead)) {
          const long recno = x::d4recNo(t_.ship);
          if (!x::d4deleted(t_.ship) && !Gone(recno)) recnos.push_back(recno);
        }
        x::d4tagSelect(t_.ship, 0);
        for (long r : recnos) {
          x::d4go(t_.ship, r);
          if (!MoveVoidedMember()) break;
        }
        if (failed_) break;
        x::d4tagSelectP(t_.ship, "TRACK");
      }
      if (failed_) break;
      x::d4delete(consol);
      x::d4flush(consol);
    }
    x::d4tagSelect(t_.ship, 0);
    x::d4pack(consol);
    x::d4unlock(consol);
    x::d4close(consol);
  }

  void OrphanTrucks() {
    if (config_.zalRetail) return;
    const std::string path = platform::joinPath(config_.dataDir, "TRUCK");
    if (!std::filesystem::exists(platform::resolvePath(path + ".dbf"))) return;
    int truck = x::mOpen(cb_, path, "");
    if (truck == 0) {
      config_.Status("Cannot open the truck table: " + x::code4errorText(cb_));
      return;
    }
    if (x::d4lockFile(truck) != 0) {
      config_.Status("The truck table is in use; its records are kept");
      x::d4close(truck);
      return;
    }
    if (x::d4tagSelectP(t_.ship, "TRUCK_NO") == 0 || x::d4tagSelected(t_.ship) != 0) {
      bool removed = false;
      for (int rc = x::d4top(truck); rc == 0; rc = x::d4skip(truck, 1)) {
        if (x::d4deleted(truck)) continue;
        const std::string no = trimmed(x::fetch(truck, "TRUCK_NO"));
        // The shipments closed by this run are still in the tag: their trucks stay for the
        // day's exports.
        const bool found =
            x::d4seek(t_.ship, no) == 0 && trimmed(x::fetch(t_.ship, "TRUCK_NO")) == no;
        if (!found) {
          x::d4delete(truck);
          removed = true;
        }
      }
      x::d4flush(truck);
      if (removed) x::d4pack(truck);
    }
    x::d4tagSelect(t_.ship, 0);
    x::d4unlock(truck);
    x::d4close(truck);
  }

 private:
  static long num(int f) { return f ? x::f4long(f) : 0; }

  // Moves the current SHIPMENT record and its rows; with copy false they are only deleted.
  // Nothing is deleted before every copy is written.
  MoveOutcome Move(bool copy, const TShipmentFacts& facts) {
    std::string manifest = current_;
    if (copy) {
      if (config_.multiShipper) {
        if (!ManifestFor(facts.shipperId, facts.account, manifest)) {
          return MoveOutcome::StaysOpen;
        }
      } else if (!haveSingle_) {
        return MoveOutcome::StaysOpen;
      }
    }
    return Move(copy, &manifest);
  }

  // Copies (with `copy`) and takes the current SHIPMENT record and its rows; a shipment with a
  // manifest gets it with the close date and time.
  MoveOutcome Move(bool copy, const std::string* manifest) {
    const long id = num(f_.id);
    const auto recno = static_cast<uint32_t>(x::d4recNo(t_.ship));
    try {
      // A second record of the same shipment id finds its rows already taken.
      const bool rows = movedIds_.insert(id).second;
      if (copy) CopyRecord(t_.bulk[0], recno, manifest);
      t_.bulk[0].moved.push_back(recno);
      gone_.insert(recno);
      for (size_t i = 1; rows && i < std::size(t_.bulk); ++i) {
        BulkPair& b = t_.bulk[i];
        const std::vector<uint32_t> recnos = b.rows->Rows(id);
        if (copy) {
          const size_t len = b.work->recordLength();
          for (uint32_t r : recnos) b.day->Append({b.reader->Record(r), len});
        }
        b.moved.insert(b.moved.end(), recnos.begin(), recnos.end());
      }
      for (BulkPair& b : t_.bulk) b.day->EndShipment();
    } catch (const std::exception& e) {
      x::code4errorSet(cb_, e.what());
      return Failed(id);
    }
    batch_.push_back(id);
    if (BatchFull() && !WriteBatch()) return MoveOutcome::Failed;
    return MoveOutcome::Moved;
  }

  bool BatchFull() const {
    if (batch_.size() >= batchLimit_) return true;
    for (const BulkPair& b : t_.bulk) {
      if (b.day->PendingBytes() >= kBatchBytes) return true;
    }
    return false;
  }

  // Writes the moved shipments waiting in memory to the day tables; false (with the status line
  // of the first shipment a day table does not count) when a write fails.
  bool WriteBatch() {
    for (BulkPair& b : t_.bulk) {
      try {
        b.day->Commit();
      } catch (const TAppendFailure& e) {
        x::code4errorSet(cb_, e.what());
        const long id =
            batch_.empty() ? num(f_.id) : batch_[std::min(e.shipmentsCounted, batch_.size() - 1)];
        batch_.clear();
        Failed(id);
        return false;
      }
    }
    batch_.clear();
    batchLimit_ = std::min(batchLimit_ * 2, kMaxBatchShipments);
    return true;
  }

  // Appends record `recno` of a working table to its day table as it is on the disk; a
  // shipment record (with `manifest`) gets the manifest number and the close date and time.
  void CopyRecord(BulkPair& b, uint32_t recno, const std::string* manifest) {
    record_.assign(b.reader->Record(recno), b.work->recordLength());
    if (manifest) {
      const auto& fields = b.day->File().fields();
      auto set = [&](int field, const std::string& text) {
        if (field >= 0) SetRawField(fields[static_cast<size_t>(field)], record_, text);
      };
      set(maniNum_, *manifest);
      if (!releaseDate_.empty()) set(releDate_, releaseDate_);
      set(closeDay_, closeDateText_);
      set(closeTime_, closeTimeText_);
    }
    b.day->Append(record_);
  }

  MoveOutcome Failed(long id) {
    config_.Status(config_.Text("Cannot move shipment ID #" + std::to_string(id) +
                                    " into the day tables: " + x::code4errorText(cb_),
                                "Impossible de transférer l'envoi no " + std::to_string(id) +
                                    " dans les tables du jour : " + x::code4errorText(cb_)));
    failed_ = true;
    return MoveOutcome::Failed;
  }

  bool ManifestFor(const std::string& shipperId, const std::string& account,
                   std::string& manifest) {
    auto it = shipperManifests_.find(shipperId);
    if (it != shipperManifests_.end()) {
      manifest = it->second;
      return true;
    }
    if (failedShippers_.count(shipperId)) return false;
    std::string error;
    if (!NextManifestNumber(config_.dataDir, &shipperId, manifest, error)) {
      failedShippers_.insert(shipperId);
      config_.Status(error + "; its shipments stay open for the next close");
      return false;
    }
    shipperManifests_.emplace(shipperId, manifest);
    manifests_.push_back(manifest);
    accounts_.push_back(account);
    return true;
  }

  const TCloseConfig& config_;
  int cb_;
  Tables& t_;
  std::vector<std::string>& manifests_;
  std::vector<std::string>& accounts_;
  DateTime closeDate_;
  std::string closeDateText_;
  std::string closeTimeText_;
  std::string current_;
  bool haveSingle_ = false;
  bool failed_ = false;
  struct {
    int id = 0;
  } f_;
  long errorStatus_ = 0, otherStatus_ = 0, noBook_ = 0;
  // The bulk moves: the day fields the close sets, the moved SHIPMENT records and shipment ids,
  // and the record being copied.
  int maniNum_ = -1, closeDay_ = -1, closeTime_ = -1, releDate_ = -1;
  std::string releaseDate_;  // "yyyymmdd": the shipment being moved gets a new release date
  std::unordered_set<long> gone_, movedIds_;
  std::string record_;
  // The moved shipments whose records wait in memory for the day tables. A batch starts at one
  // shipment and doubles with each write, up to kMaxBatchShipments or kBatchBytes in a day
  // table: the first shipments of a close reach the disk at once (a disk that cannot take them
  // stops the close before more is gathered), a long close writes in large runs.
  std::vector<long> batch_;
  size_t batchLimit_ = 1;
  std::unordered_map<std::string, std::string> shipperManifests_;
  std::set<std::string> failedShippers_;
};

std::string longDate(const TCloseConfig& config, DateTime d) {
  return platform::formatDateTime("dddd, mmmm d, yyyy", d, config.language == "FR");
}

std::string format1(std::string_view pattern, const std::string& a, const std::string& b,
                    const std::string& c) {
  // The pattern has three %s or a %d and two %s; the arguments come as texts.
  std::string out;
  const std::string* args[] = {&a, &b, &c};
  size_t n = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == 's' || pattern[i + 1] == 'd') && n < 3) {
      out += *args[n++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

void ReleaseDateLine(const TCloseConfig& config, const TShipmentFacts& f, DateTime to) {
  const DateTime old = platform::dateOf(f.releDate);
  if (f.returnKind <= 3) {
    config.Status(format1(
        config.Text("For Shipment to Consignee \"%s\", the Return Services Upload date of %s "
                    "will be changed to %s",
                    "Le ramassage du colis %s à retourner, prévu le %s, aura lieu le %s"),
        f.consignee, longDate(config, old), longDate(config, to)));
  } else {
    config.Status(format1(
        config.Text("For Shipment ID #%d, the Return Services Pickup date of %s will be changed "
                    "to %s",
                    "Le ramassage du colis %d à retourner, prévu le %s, aura lieu le %s"),
        std::to_string(f.id), longDate(config, old), longDate(config, to)));
  }
}

}  // namespace

// ---- TCloseConfig ---------------------------------------------------------------------------

TCloseConfig TCloseConfig::FromSettings(station::TSystemSettings& settings, TStatusSink& sink) {
  TCloseConfig c;
  c.dataDir = settings.DataDir();
  c.language = settings.Language().Value();
  c.multiShipper = settings.MultiShipper().Value();
  c.noEodGrid = settings.NoEODGrid().Value();
  c.mode = settings.Mode().Value();
  c.autoDelete = settings.AutoDelete().Value();
  c.autoDeleteDays = settings.AutoDeleteDays().Value();
  c.zalRetail = settings.ZALRetail().Value();
  c.showGcc = settings.ShowGCC().Value();
  c.showNacb = settings.ShowNACB().Value();
  c.borderway = settings.Borderway().Value();
  c.consolidation = settings.Consolidation().Value();
  c.settings = &settings;
  c.today = platform::today();
  c.sink = &sink;
  return c;
}

void TCloseConfig::Status(const std::string& line) const {
  if (sink) sink->AddStatus(line);
}

std::string TCloseConfig::Text(std::string_view english, std::string_view french) const {
  return station::ChooseText(language, english, french);
}

void TCloseConfig::Checkpoint(const std::string& point) const {
  if (checkpoint) checkpoint(point);
}

DateTime TCloseConfig::NextBusinessDay(DateTime day, const std::string& province,
                                       const std::string& country) const {
  if (nextBusinessDay) return nextBusinessDay(day, province, country);
  DateTime d = platform::dateOf(day) + 1;
  while (platform::dayOfWeek(d) == 1 || platform::dayOfWeek(d) == 7) d += 1;
  return d;
}

// ---- Manifest numbers -----------------------------------------------------------------------

std::string ManifestNumberOf(long book1, long page) {
  const long n = book1 * 100 + page;
  std::string text = "00000000000" + std::to_string(n) + std::to_string(((n % 7) + 7) % 7);
  return text.substr(text.size() - 10);
}

namespace {

// Opens SHIPPER positioned on the record whose book gives the manifest number (see
// NextManifestNumber); 0 with `error` set when it cannot be opened or there is no such record.
int OpenShipperBook(std::string_view dataDir, const std::string* shipperId, int cb,
                    std::string& error) {
  const std::string path = platform::joinPath(dataDir, "SHIPPER");
  int t = x::mOpen(cb, path, shipperId ? "SHIPPER_ID" : "main");
  if (t == 0) {
    error = "Cannot open the shipper table for a manifest number: " + x::code4errorText(cb);
    return 0;
  }
  bool found = false;
  if (shipperId) {
    const std::string id = trimmed(*shipperId);
    // A character seek matches a prefix ("1" finds "10"): only the shipper's own record counts.
    found = !id.empty() && x::d4seek(t, id) == 0 && trimmed(x::fetch(t, "SHIPPER_ID")) == id;
  } else {
    found = x::d4seek(t, "T") == 0 && x::tfetch(t, "MAIN");
  }
  if (!found) {
    error = shipperId ? "No shipper record for shipper \"" + trimmed(*shipperId) +
                            "\": no manifest number"
                      : std::string("No main shipper record: no manifest number");
    x::d4close(t);
    return 0;
  }
  return t;
}

std::string ManifestOfRecord(int t) {
  long page = x::lfetch(t, "PAGE");
  if (page < 0) page = 0;
  return ManifestNumberOf(x::lfetch(t, "BOOK1"), page);
}

}  // namespace

bool NextManifestNumber(std::string_view dataDir, const std::string* shipperId,
                        std::string& manifest, std::string& error) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  const int t = OpenShipperBook(dataDir, shipperId, cb, error);
  if (t == 0) return false;
  const long recno = x::d4recNo(t);
  bool ok = false;
  if (x::d4lock(t, recno) == 0) {
    x::d4go(t, recno);  // read again under the lock
    long page = x::lfetch(t, "PAGE");
    if (page < 0) page = 0;
    const long book1 = x::lfetch(t, "BOOK1");
    manifest = ManifestOfRecord(t);
    if (page + 1 > 99) {
      const long book2 = x::lfetch(t, "BOOK2");
      x::ireplace(t, "BOOK1", book2);
      x::ireplace(t, "BOOK2", book1);
      x::ireplace(t, "PAGE", 0);
    } else {
      x::ireplace(t, "PAGE", page + 1);
    }
    ok = x::d4flush(t) == 0;
    x::d4unlock(t);
  }
  if (!ok) error = "Cannot advance the manifest book: " + x::code4errorText(cb);
  x::d4close(t);
  return ok;
}

bool PeekManifestNumber(std::string_view dataDir, const std::string* shipperId,
                        std::string& manifest, std::string& error) {
  station::TEngineUse engine;
  const int t = OpenShipperBook(dataDir, shipperId, engine.Context(), error);
  if (t == 0) return false;
  manifest = ManifestOfRecord(t);
  x::d4close(t);
  return true;
}

// ---- Return dates ---------------------------------------------------------------------------

bool CheckReturnDate(const TCloseConfig& config, int t) {
  const TShipmentFacts f = ReadShipmentFacts(t);
  const TReturnDate rule = ReturnDateRule(config, f.returnKind, f.releDate, f.province, f.country);
  if (rule.moveTo != 0) {
    ReleaseDateLine(config, f, rule.moveTo);
    x::dtreplace(t, "RELE_DATE", rule.moveTo);
    x::d4flush(t);
  }
  return rule.closes;
}

// ---- Repair ---------------------------------------------------------------------------------

namespace {

// What the repair does to a day shipment.
enum class TRepairKind { VoidBlankTrack, VoidMissingRows, FixCount };
struct TRepair {
  uint32_t recno;
  TRepairKind kind;
  long count;
};

// The day shipments to repair, found by reading both day tables once.
std::vector<TRepair> FindRepairs(std::string_view shipDayTable, std::string_view packDayTable) {
  auto open = [](std::string_view table) {
    return x::DbfFile::open(platform::resolvePath(std::string(table) + ".dbf").string());
  };
  const auto ship = open(shipDayTable);
  const auto pack = open(packDayTable);
  auto field = [](const x::DbfFile& t, const char* name) {
    const int i = x::findField(t.fields(), name);
    return i < 0 ? nullptr : &t.fields()[static_cast<size_t>(i)];
  };
  auto text = [](const x::FieldInfo* f, const char* rec) {
    return f ? RawText(*f, rec) : std::string_view();
  };
  // Per shipment id: its live package rows with a tracking number, and whether one has none.
  struct Rows {
    long count = 0;
    bool blank = false;
  };
  std::unordered_map<long, Rows> rows;
  const x::FieldInfo *packId = field(*pack, "SHIPMENTID"), *packTrack = field(*pack, "TRACK_NO");
  ForEachRecord(*pack, [&](uint32_t, const char* rec) {
    if (rec[0] == '*') return;
    Rows& r = rows[packId ? RawId(*packId, rec) : 0];
    if (text(packTrack, rec).empty()) {
      r.blank = true;
    } else {
      ++r.count;
    }
  });
  const x::FieldInfo *voided = field(*ship, "VOID"), *track = field(*ship, "TRACK_NO"),
                     *errStat = field(*ship, "ERR_STAT"), *id = field(*ship, "SHIPMENTID"),
                     *pkgCount = field(*ship, "PKG_COUNT");
  std::vector<TRepair> repairs;
  ForEachRecord(*ship, [&](uint32_t recno, const char* rec) {
    if (rec[0] == '*' || (voided && std::strchr("TtYy", rec[voided->offset]) != nullptr &&
                          rec[voided->offset] != '\0')) {
      return;
    }
    if (text(track, rec).empty() && text(errStat, rec).empty()) {
      repairs.push_back({recno, TRepairKind::VoidBlankTrack, 0});
      return;
    }
    const auto it = rows.find(id ? RawId(*id, rec) : 0);
    if (it == rows.end() || it->second.blank || it->second.count == 0) {
      repairs.push_back({recno, TRepairKind::VoidMissingRows, 0});
    } else if (it->second.count != (pkgCount ? RawId(*pkgCount, rec) : 0)) {
      repairs.push_back({recno, TRepairKind::FixCount, it->second.count});
    }
  });
  return repairs;
}

}  // namespace

bool RepairDayTables(const TCloseConfig& config, std::string_view shipDayTable,
                     std::string_view packDayTable) {
  std::vector<TRepair> repairs;
  try {
    repairs = FindRepairs(shipDayTable, packDayTable);
  } catch (const std::exception& e) {
    config.Status(std::string("Cannot open the day tables for repair: ") + e.what());
    return false;
  }
  if (repairs.empty()) return true;
  station::TEngineUse engine;
  const int cb = engine.Context();
  const int s = x::mOpen(cb, shipDayTable, "");
  if (s == 0) {
    config.Status("Cannot open the day tables for repair: " + x::code4errorText(cb));
    return false;
  }
  bool written = true;
  for (const TRepair& r : repairs) {
    if (x::d4go(s, static_cast<long>(r.recno)) != 0) {
      written = false;
      break;
    }
    if (r.kind == TRepairKind::FixCount) {
      x::ireplace(s, "PKG_COUNT", r.count);
      x::replace(s, "ERR_CODE", "Fixed the package count");
    } else {
      x::treplace(s, "VOID", true);
      x::replace(s, "ERR_CODE",
                 r.kind == TRepairKind::VoidBlankTrack ? "Voided, Blank tracking number"
                                                       : "Blank or missing tracking number");
    }
    if (x::d4flush(s) != 0) {
      written = false;
      break;
    }
  }
  if (!written) config.Status("Cannot repair the day shipment table: " + x::code4errorText(cb));
  x::d4close(s);
  return written;
}

namespace {
// The configuration with a business-day lookup that remembers its answers for the step (the
// walk asks the holiday table the same question for many shipments).
TCloseConfig WithRememberedBusinessDays(const TCloseConfig& config) {
  using Key = std::tuple<DateTime, std::string, std::string>;
  auto known = std::make_shared<std::map<Key, DateTime>>();
  TCloseConfig c = config;
  c.nextBusinessDay = [known, config](DateTime day, const std::string& province,
                                      const std::string& country) {
    Key key{day, province, country};
    auto it = known->find(key);
    if (it == known->end()) {
      it = known->emplace(std::move(key), config.NextBusinessDay(day, province, country)).first;
    }
    return it->second;
  };
  return c;
}

int MoveDueShipments(const TCloseConfig& config, int cb, std::vector<std::string>& manifests,
                     std::vector<std::string>& accounts, DateTime closeDate);
bool CreateDayTable(const std::string& source, const std::string& target,
                    std::optional<bool> consolidationTag, std::string& why);
}  // namespace

// ---- The update step ------------------------------------------------------------------------

int UpdateTables(const TCloseConfig& config, std::vector<std::string>& manifests,
                 std::vector<std::string>& accounts, DateTime closeDate) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  auto work = [&](const char* name) { return platform::joinPath(config.dataDir, name); };

  // 1. The day tables, empty, with the structure of their sources.
  for (size_t i = 0; i < std::size(kDayTables); ++i) {
    const auto& d = kDayTables[i];
    if (!std::filesystem::exists(platform::resolvePath(work(d.work) + ".dbf"))) {
      config.Status(std::string("The working table ") + d.work + " is missing");
      config.Status("No shipment can close without it; the tables stay as they are");
      return kUpdateNotRun;
    }
    // The day shipment table of a consolidating close has the "condate" tag from the start, so
    // that one build gives the table every tag.
    std::optional<bool> consolidationTag;
    if (config.consolidation && config.settings != nullptr &&
        std::string_view(d.day) == "SHIPNDAY") {
      consolidationTag = config.settings->ConsNoCustId().Value();
    }
    std::string why;
    if (!CreateDayTable(work(d.work), work(d.day), consolidationTag, why)) {
      config.Status(
          config.Text(std::string("Cannot create the day table ") + d.day + ": " + why,
                      std::string("Impossible de créer la table du jour ") + d.day + " : " + why));
      return kUpdateNotRun;
    }
  }

  if (int rc =
          MoveDueShipments(WithRememberedBusinessDays(config), cb, manifests, accounts, closeDate);
      rc != kUpdated) {
    return rc;
  }

  // 8. Repair.
  if (!RepairDayTables(config, work("shipnday"), work("packnday"))) return kUpdateStoppedHalfWay;
  // 9. Consolidation.
  if (config.consolidation) {
    config.Status(
        config.Text("Consolidating Shipments...", "Consolidation des envois en cours..."));
    TConsolidation done;
    if (!ConsolidateShipments(config, work("shipnday"), work("packnday"), work("dngrnday"),
                              &done)) {
      config.Status(config.Text("The day's shipments could not be consolidated",
                                "Les envois de la journée n'ont pas pu être consolidés"));
      return kUpdateStoppedHalfWay;
    }
    const std::string merged = std::to_string(done.merged);
    const std::string into = std::to_string(done.survivors);
    config.Status(config.Text(merged + " shipment(s) merged into " + into + " other(s)",
                              merged + " envoi(s) regroupé(s) dans " + into + " autre(s)"));
  }
  return kUpdated;
}

namespace {

// Opens the eight tables of the update step; false (with a status line) when one does not open.
bool OpenUpdateTables(const TCloseConfig& config, int cb, Tables& tabs) {
  auto work = [&](const char* name) { return platform::joinPath(config.dataDir, name); };
  tabs.ship = x::mOpen(cb, work("SHIPMENT"), "");
  tabs.pack = x::mOpen(cb, work("PACKAGE"), "SHIPMENTID");
  tabs.danger = x::mOpen(cb, work("DANGER"), "SHIPMENTID");
  tabs.invoice = x::mOpen(cb, work("INVOICE"), "SHIPMENTID");
  for (int t : {tabs.ship, tabs.pack, tabs.danger, tabs.invoice}) {
    if (t == 0) {
      config.Status(
          config.Text("Cannot open the shipment tables: " + x::code4errorText(cb),
                      "Impossible d'ouvrir les tables des envois : " + x::code4errorText(cb)));
      return false;
    }
  }
  return true;
}

int MoveDueShipments(const TCloseConfig& config, int cb, std::vector<std::string>& manifests,
                     std::vector<std::string>& accounts, DateTime closeDate) {
  auto work = [&](const char* name) { return platform::joinPath(config.dataDir, name); };
  // 2. Open and lock.
  Tables tabs;
  if (!OpenUpdateTables(config, cb, tabs)) return kUpdateNotRun;
  for (int t : {tabs.ship, tabs.pack, tabs.danger, tabs.invoice}) {
    if (x::d4lockFile(t) != 0) {
      config.Status(
          "The working tables are in use by another program; the close waits for the "
          "next run");
      return kUpdateNotRun;
    }
  }
  config.Checkpoint("update:locked");

  // 3. The manifest of a single-shipper run.
  Updater up(config, cb, tabs, manifests, accounts, closeDate);
  if (!up.StartBulk()) return kUpdateNotRun;
  if (!config.multiShipper) up.SingleManifest();

  // 4. to 6. The walk copies the moved records to the day tables; they leave the working
  // tables after it, once the day tables count them.
  up.WalkShipments();
  config.Checkpoint("update:walked");
  up.ReportActionable();
  if (!up.HasFailed()) up.VoidedConsolidations();
  if (!up.HasFailed()) up.FinishBulk();
  if (up.HasFailed()) return kUpdateStoppedHalfWay;
  up.OrphanTrucks();

  // 7. Pack, unlock, close.
  for (int t : {tabs.ship, tabs.pack, tabs.danger, tabs.invoice}) {
    if (x::d4pack(t) != 0) {
      config.Status("Cannot pack the working tables: " + x::code4errorText(cb));
      return kUpdateStoppedHalfWay;
    }
  }
  config.Checkpoint("update:packed");

  // The day tables' tags, built now that the tables are full: a day table holds no deleted
  // record, so its pack moves nothing and rebuilds every tag from one read of the table. The
  // consolidation rewrites the day shipment and package tables and builds their tags itself.
  for (size_t i = 0; i < std::size(kDayTables); ++i) {
    if (config.consolidation && kDayTables[i].consolidated) continue;
    try {
      x::Table::open(work(kDayTables[i].day))->pack();
    } catch (const std::exception& e) {
      config.Status("Cannot index the day table " + std::string(kDayTables[i].day) + ": " +
                    e.what());
      return kUpdateStoppedHalfWay;
    }
  }
  return kUpdated;
}

// Whether the key and filter of `tag` name only fields of `fields`; a table without them is
// left for the consolidation to report.
bool Compiles(const x::TagDef& tag, const std::vector<x::FieldInfo>& fields) {
  try {
    x::Expression::compile(tag.keyExpr, fields);
    x::Expression::compile(tag.forExpr, fields);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The day table, empty, with the fields and the tags of its source, and with a
// `consolidationTag` the "condate" tag of that "Cons No CustId" (in place of one of the source's
// of that name) when the table has its fields. The walk appends to it without keeping its tags
// (keeping four tags current on every append costs more than building them once), so its index
// holds no key until the tags are built after the walk.
bool CreateDayTable(const std::string& source, const std::string& target,
                    std::optional<bool> consolidationTag, std::string& why) {
  try {
    auto src = x::Table::open(source);
    std::vector<x::TagDef> tags;
    for (int i = 0; i < src->tagCount(); ++i) {
      if (!consolidationTag || src->findTag("condate") != i) tags.push_back(src->tagDef(i));
    }
    if (consolidationTag) {
      x::TagDef tag = ConsolidationTag(*consolidationTag, src->fieldIndex("NTFENABLE") >= 0);
      if (Compiles(tag, src->fields())) tags.push_back(std::move(tag));
    }
    // An index left from an earlier day would be taken for the new table's.
    std::error_code ec;
    const fs::path dbf = platform::resolvePath(target + ".dbf");
    fs::path cdx = dbf;
    cdx.replace_extension(".cdx");
    fs::remove(cdx, ec);
    cdx.replace_extension(".CDX");
    fs::remove(cdx, ec);
    x::Table::create(target, src->fields(), tags);
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}

}  // namespace

}  // namespace kv::endofday
