#include "endofday/update_tables.h"

#include "endofday/close_decision.h"
#include "endofday/consolidation.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "platform/paths.h"
#include "station/services.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "station/texts.h"
#include "xbase/engine.h"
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
};
constexpr DayTable kDayTables[] = {
    {"SHIPMENT", "SHIPNDAY"},
    {"PACKAGE", "PACKNDAY"},
    {"DANGER", "DNGRNDAY"},
    {"INVOICE", "INVNDAY"},
};

// Appends records of one table to another, fields matched by name once (AppendRecord looks the
// names up for every record, which dominates a close of many thousand shipments).
class RecordCopier {
 public:
  RecordCopier() = default;
  RecordCopier(int source, int target) : source_(source), target_(target) {
    if (!source || !target) return;
    const int saved = x::code4errFieldName(x::d4context(source), 0);
    for (int i = 1; i <= x::d4numFields(target); ++i) {
      const int tf = x::d4fieldJ(target, i);
      const int sf = x::d4field(source, x::f4name(tf));
      if (!sf) continue;
      const char tt = x::f4type(tf), st = x::f4type(sf);
      Kind kind = Kind::Convert;
      if (tt == st && x::f4len(tf) == x::f4len(sf) && x::f4decimals(tf) == x::f4decimals(sf)) {
        kind = Kind::Raw;
      }
      pairs_.push_back({tf, sf, kind, tt, st});
    }
    x::code4errFieldName(x::d4context(source), saved);
  }
  // Appends the source's current record; the caller flushes (or moves on, which flushes).
  bool Append() const {
    if (x::d4appendBlank(target_) != 0) return false;
    for (const Pair& p : pairs_) {
      if (p.kind == Kind::Raw) {
        x::f4assign(p.target, x::f4str(p.source));
      } else if (p.targetType == 'N' || p.targetType == 'F') {
        x::f4assignDouble(p.target, x::f4double(p.source));
      } else if (p.targetType == 'L') {
        x::f4assignLogical(p.target, x::f4true(p.source) != 0);
      } else {
        std::string text = x::f4str(p.source);
        if (p.sourceType == 'N' || p.sourceType == 'F') {
          const size_t b = text.find_first_not_of(' ');
          text = b == std::string::npos ? std::string() : text.substr(b);
        }
        x::f4assign(p.target, text);
      }
    }
    return true;
  }

 private:
  enum class Kind { Raw, Convert };
  struct Pair {
    int target, source;
    Kind kind;
    char targetType, sourceType;
  };
  int source_ = 0, target_ = 0;
  std::vector<Pair> pairs_;
};

// The open tables of one update step; closes everything it opened.
struct Tables {
  int ship = 0, pack = 0, danger = 0, invoice = 0;
  int shipDay = 0, packDay = 0, dangerDay = 0, invoiceDay = 0;
  ~Tables() {
    for (int t : {ship, pack, danger, invoice}) {
      if (t) {
        x::d4unlock(t);
        x::d4close(t);
      }
    }
    for (int t : {shipDay, packDay, dangerDay, invoiceDay}) {
      if (t) x::d4close(t);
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
        closeTimeText_(platform::formatDateTime("hhnn", closeDate)),
        shipCopy_(tabs.ship, tabs.shipDay),
        packCopy_(tabs.pack, tabs.packDay),
        dangerCopy_(tabs.danger, tabs.dangerDay),
        invoiceCopy_(tabs.invoice, tabs.invoiceDay) {
    const int s = tabs.ship;
    const int saved = x::code4errFieldName(cb, 0);
    f_.id = x::d4field(s, "SHIPMENTID");
    f_.maniNum = x::d4field(tabs.shipDay, "MANI_NUM");
    f_.closeDate = x::d4field(tabs.shipDay, "CLOSEDATE");
    f_.closeTime = x::d4field(tabs.shipDay, "CLOSETIME");
    for (int t : {tabs.pack, tabs.danger, tabs.invoice}) {
      rowId_[t] = t ? x::d4field(t, "SHIPMENTID") : 0;
    }
    x::code4errFieldName(cb, saved);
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

  void WalkShipments() {
    if (!endofday::WalkShipments(config_, t_.ship, *this)) failed_ = true;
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

  bool Gone(long) const override { return false; }  // a moved record is deleted

  Outcome Take(const TShipmentFacts& facts, const TDecision& decision, long linkedFrom) override {
    if (decision.newReleaseDate != 0) MoveReleaseDate(facts, decision.newReleaseDate);
    const Outcome outcome = Move(decision.copy, facts);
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
  bool MoveVoidedMember() {
    const long id = num(f_.id);
    const bool copied = shipCopy_.Append() && x::d4flush(t_.shipDay) == 0 &&
                        CopyRows(t_.pack, t_.packDay, packCopy_, id) &&
                        CopyRows(t_.danger, t_.dangerDay, dangerCopy_, id) &&
                        CopyRows(t_.invoice, t_.invoiceDay, invoiceCopy_, id);
    const bool deleted = copied && DeleteRows(t_.pack, id) && DeleteRows(t_.danger, id) &&
                         DeleteRows(t_.invoice, id) && x::d4delete(t_.ship) == 0 &&
                         x::d4flush(t_.ship) == 0;
    if (!deleted) Failed(id);
    return deleted;
  }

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
          if (!x::d4deleted(t_.ship)) recnos.push_back(x::d4recNo(t_.ship));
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

  // The return-date rule moves RELE_DATE before the shipment closes, and says so.
  void MoveReleaseDate(const TShipmentFacts& f, DateTime to) {
    ReleaseDateLine(config_, f, to);
    x::dtreplace(t_.ship, "RELE_DATE", to);
    x::d4flush(t_.ship);
  }

  // Moves the current SHIPMENT record and its rows; with copy false they are only deleted.
  // Nothing is deleted before every copy is written.
  MoveOutcome Move(bool copy, const TShipmentFacts& facts) {
    const int s = t_.ship;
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
    const long id = num(f_.id);
    if (copy && !CopyShipment(id, manifest)) return Failed(id);
    const bool deleted = DeleteRows(t_.pack, id) && DeleteRows(t_.danger, id) &&
                         DeleteRows(t_.invoice, id) && x::d4delete(s) == 0 && x::d4flush(s) == 0;
    return deleted ? MoveOutcome::Moved : Failed(id);
  }

  // The shipment and its rows appended to the day tables and written.
  bool CopyShipment(long id, const std::string& manifest) {
    if (!shipCopy_.Append()) return false;
    if (f_.maniNum) x::f4assign(f_.maniNum, manifest);
    if (f_.closeDate) x::f4assign(f_.closeDate, closeDateText_);
    if (f_.closeTime) x::f4assign(f_.closeTime, closeTimeText_);
    if (x::d4flush(t_.shipDay) != 0) return false;
    return CopyRows(t_.pack, t_.packDay, packCopy_, id) &&
           CopyRows(t_.danger, t_.dangerDay, dangerCopy_, id) &&
           CopyRows(t_.invoice, t_.invoiceDay, invoiceCopy_, id);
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

  // Appends the shipment's rows of a working table to its day table and writes them.
  bool CopyRows(int from, int day, const RecordCopier& to, long id) {
    if (from == 0) return true;
    const int idField = rowId_[from];
    const double key = static_cast<double>(id);
    bool any = false;
    for (int rc = x::d4seekDouble(from, key); rc == 0 && num(idField) == id;
         rc = x::d4seekNextDouble(from, key)) {
      if (x::d4deleted(from)) continue;
      if (!to.Append()) return false;
      any = true;
    }
    return !any || x::d4flush(day) == 0;
  }

  // Deletes the shipment's rows of a working table.
  bool DeleteRows(int from, long id) {
    if (from == 0) return true;
    const int idField = rowId_[from];
    const double key = static_cast<double>(id);
    for (int rc = x::d4seekDouble(from, key); rc == 0 && num(idField) == id;
         rc = x::d4seekNextDouble(from, key)) {
      if (x::d4deleted(from)) continue;
      if (x::d4delete(from) != 0) return false;
    }
    return x::d4flush(from) == 0;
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
  RecordCopier shipCopy_, packCopy_, dangerCopy_, invoiceCopy_;
  struct {
    int id = 0, maniNum = 0, closeDate = 0, closeTime = 0;
  } f_;
  long errorStatus_ = 0, otherStatus_ = 0, noBook_ = 0;
  std::unordered_map<int, int> rowId_;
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

bool RepairDayTables(const TCloseConfig& config, std::string_view shipDayTable,
                     std::string_view packDayTable) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  int s = x::mOpen(cb, shipDayTable, "");
  int p = x::mOpen(cb, packDayTable, "shipmentid");
  if (s == 0 || p == 0) {
    config.Status("Cannot open the day tables for repair: " + x::code4errorText(cb));
    if (s) x::d4close(s);
    if (p) x::d4close(p);
    return false;
  }
  bool written = true;
  for (int rc = x::d4top(s); rc == 0 && written; rc = x::d4skip(s, 1)) {
    if (x::d4deleted(s) || x::tfetch(s, "VOID")) continue;
    if (trimmed(x::fetch(s, "TRACK_NO")).empty() && trimmed(x::fetch(s, "ERR_STAT")).empty()) {
      x::treplace(s, "VOID", true);
      x::replace(s, "ERR_CODE", "Voided, Blank tracking number");
      written = x::d4flush(s) == 0;
      continue;
    }
    const long id = x::lfetch(s, "SHIPMENTID");
    const double key = static_cast<double>(id);
    long count = 0;
    bool valid = true;
    for (int r = x::d4seekDouble(p, key); r == 0 && x::lfetch(p, "SHIPMENTID") == id;
         r = x::d4seekNextDouble(p, key)) {
      if (x::d4deleted(p)) continue;
      if (trimmed(x::fetch(p, "TRACK_NO")).empty()) {
        valid = false;
        break;
      }
      ++count;
    }
    if (!valid || count == 0) {
      x::treplace(s, "VOID", true);
      x::replace(s, "ERR_CODE", "Blank or missing tracking number");
      written = x::d4flush(s) == 0;
    } else if (count != x::lfetch(s, "PKG_COUNT")) {
      x::ireplace(s, "PKG_COUNT", count);
      x::replace(s, "ERR_CODE", "Fixed the package count");
      written = x::d4flush(s) == 0;
    }
  }
  if (!written) config.Status("Cannot repair the day shipment table: " + x::code4errorText(cb));
  x::d4close(s);
  x::d4close(p);
  return written;
}

namespace {
int MoveDueShipments(const TCloseConfig& config, int cb, const std::vector<x::TagDef> dayTags[4],
                     std::vector<std::string>& manifests, std::vector<std::string>& accounts,
                     DateTime closeDate);
bool CreateDayTable(const std::string& source, const std::string& target,
                    std::vector<x::TagDef>& tags, std::string& why);
}  // namespace

// ---- The update step ------------------------------------------------------------------------

int UpdateTables(const TCloseConfig& config, std::vector<std::string>& manifests,
                 std::vector<std::string>& accounts, DateTime closeDate) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  auto work = [&](const char* name) { return platform::joinPath(config.dataDir, name); };

  // 1. The day tables, empty, with the structure of their sources.
  std::vector<x::TagDef> dayTags[4];
  for (size_t i = 0; i < std::size(kDayTables); ++i) {
    const auto& d = kDayTables[i];
    if (!std::filesystem::exists(platform::resolvePath(work(d.work) + ".dbf"))) {
      config.Status(std::string("The working table ") + d.work + " is missing");
      config.Status("No shipment can close without it; the tables stay as they are");
      return kUpdateNotRun;
    }
    std::string why;
    if (!CreateDayTable(work(d.work), work(d.day), dayTags[i], why)) {
      config.Status(
          config.Text(std::string("Cannot create the day table ") + d.day + ": " + why,
                      std::string("Impossible de créer la table du jour ") + d.day + " : " + why));
      return kUpdateNotRun;
    }
  }

  if (int rc = MoveDueShipments(config, cb, dayTags, manifests, accounts, closeDate);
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
  tabs.shipDay = x::mOpen(cb, work("SHIPNDAY"), "");
  tabs.packDay = x::mOpen(cb, work("PACKNDAY"), "");
  tabs.dangerDay = x::mOpen(cb, work("DNGRNDAY"), "");
  tabs.invoiceDay = x::mOpen(cb, work("INVNDAY"), "");
  for (int t : {tabs.ship, tabs.pack, tabs.danger, tabs.invoice, tabs.shipDay, tabs.packDay,
                tabs.dangerDay, tabs.invoiceDay}) {
    if (t == 0) {
      config.Status(
          config.Text("Cannot open the shipment tables: " + x::code4errorText(cb),
                      "Impossible d'ouvrir les tables des envois : " + x::code4errorText(cb)));
      return false;
    }
  }
  return true;
}

int MoveDueShipments(const TCloseConfig& config, int cb, const std::vector<x::TagDef> dayTags[4],
                     std::vector<std::string>& manifests, std::vector<std::string>& accounts,
                     DateTime closeDate) {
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
  if (!config.multiShipper) up.SingleManifest();

  // 4. to 6.
  up.WalkShipments();
  config.Checkpoint("update:walked");
  up.ReportActionable();
  if (!up.HasFailed()) up.VoidedConsolidations();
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

  // The day tables' tags, built in one pass each now that the tables are full.
  const int dayHandles[4] = {tabs.shipDay, tabs.packDay, tabs.dangerDay, tabs.invoiceDay};
  for (int i = 0; i < 4; ++i) {
    for (const x::TagDef& tag : dayTags[i]) {
      if (x::i4tagAdd(dayHandles[i], tag.name, tag.keyExpr, tag.forExpr, tag.unique,
                      tag.descending) != 0) {
        config.Status("Cannot index the day table " + std::string(kDayTables[i].day) + ": " +
                      x::code4errorText(cb));
        return kUpdateStoppedHalfWay;
      }
    }
  }
  return kUpdated;
}

// The day table, empty, with the fields of its source and no index yet; `tags` receives the
// source's tags for after the fill (keeping four tags current on every append costs more than
// building them once).
bool CreateDayTable(const std::string& source, const std::string& target,
                    std::vector<x::TagDef>& tags, std::string& why) {
  try {
    auto src = x::Table::open(source);
    tags.clear();
    for (int i = 0; i < src->tagCount(); ++i) tags.push_back(src->tagDef(i));
    // An index left from an earlier day would be taken for the new table's.
    std::error_code ec;
    const fs::path dbf = platform::resolvePath(target + ".dbf");
    fs::path cdx = dbf;
    cdx.replace_extension(".cdx");
    fs::remove(cdx, ec);
    cdx.replace_extension(".CDX");
    fs::remove(cdx, ec);
    x::Table::create(target, src->fields(), {});
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}

}  // namespace

}  // namespace kv::endofday
