#include "endofday/close_preview.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "endofday/end_of_day.h"
#include "endofday/table_check.h"
#include "platform/paths.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;
using platform::DateTime;

namespace {

// Records what the close's walk decides, moving nothing; manifest numbers are looked at, not
// taken.
class TPreviewActions final : public TCloseWalkActions {
 public:
  TPreviewActions(const TCloseConfig& config, TClosePreview& preview)
      : config_(config), preview_(preview) {
    if (config_.multiShipper) return;
    std::string error;
    haveSingle_ = PeekManifestNumber(config_.dataDir, nullptr, single_, error);
    if (haveSingle_) preview_.manifests.push_back(single_);
  }

  bool Gone(long recno) const override { return gone_.count(recno) > 0; }

  Outcome Take(const TShipmentFacts& facts, const TDecision& decision, long linkedFrom) override {
    std::string manifest;
    if (decision.copy && !ManifestFor(facts.shipperId, manifest)) return Outcome::StaysOpen;
    TPreviewRow& row = RowFor(facts);
    row.outcome = decision.copy ? TPreviewOutcome::Closes : TPreviewOutcome::Deleted;
    row.manifest = manifest;
    row.reason = TStayReason::None;
    row.dueDate = 0;
    row.newReleaseDate = decision.newReleaseDate;
    row.linkedTo = linkedFrom;
    gone_.insert(facts.recno);
    return Outcome::Moved;
  }

  void Stays(const TShipmentFacts& facts, const TDecision& decision) override {
    TPreviewRow& row = RowFor(facts);
    row.outcome = TPreviewOutcome::StaysOpen;
    row.reason = decision.reason;
    row.dueDate = decision.dueDate;
  }

  std::map<long, TPreviewRow>& Rows() { return rows_; }

 private:
  TPreviewRow& RowFor(const TShipmentFacts& f) {
    TPreviewRow& row = rows_[f.recno];
    row.recno = f.recno;
    row.id = f.id;
    row.trackNo = f.trackNo;
    row.shipperId = f.shipperId;
    row.consignee = f.consignee;
    return row;
  }

  bool ManifestFor(const std::string& shipperId, std::string& manifest) {
    if (!config_.multiShipper) {
      manifest = single_;
      return haveSingle_;
    }
    auto it = books_.find(shipperId);
    if (it == books_.end()) {
      std::string number, error;
      const bool found = PeekManifestNumber(config_.dataDir, &shipperId, number, error);
      it = books_.emplace(shipperId, found ? number : std::string()).first;
      if (found) preview_.manifests.push_back(number);
    }
    manifest = it->second;
    return !manifest.empty();
  }

  const TCloseConfig& config_;
  TClosePreview& preview_;
  bool haveSingle_ = false;
  std::string single_;
  std::map<std::string, std::string> books_;
  std::set<long> gone_;
  std::map<long, TPreviewRow> rows_;
};

// The lead tracking numbers of the voided consolidations.
std::set<std::string> voidedLeads(const TCloseConfig& config) {
  std::set<std::string> leads;
  const std::string path = platform::joinPath(config.dataDir, "CONSOL");
  std::error_code ec;
  if (!std::filesystem::exists(platform::resolvePath(path + ".dbf"), ec)) return leads;
  station::TEngineUse engine;
  const int t = x::mOpen(engine.Context(), path, "");
  if (t == 0) return leads;
  for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
    if (x::d4deleted(t) || !x::tfetch(t, "VOID")) continue;
    const std::string lead = Trimmed(x::fetch(t, "LEAD_TRACK"));
    if (!lead.empty()) leads.insert(lead);
  }
  x::d4close(t);
  return leads;
}

// Every record as the close would leave it without running: open, with the reason it would have
// had, or `instead` for a record it would have taken.
void allStayOpen(int t, const TCloseConfig& config, TStayReason instead,
                 std::map<long, TPreviewRow>& rows) {
  for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
    if (x::d4deleted(t)) continue;
    const TShipmentFacts f = ReadShipmentFacts(t);
    const TDecision d = DecideShipment(config, f);
    TPreviewRow& row = rows[f.recno];
    row.recno = f.recno;
    row.id = f.id;
    row.trackNo = f.trackNo;
    row.shipperId = f.shipperId;
    row.consignee = f.consignee;
    row.reason = d.take || instead == TStayReason::CloseWouldStop ? instead : d.reason;
    row.dueDate = d.dueDate;
  }
}

// The steps after the walk: voided consolidations and the ARS shipments of the archive step.
void afterTheWalk(const TCloseConfig& config, std::map<long, TPreviewRow>& rows) {
  const std::set<std::string> leads = voidedLeads(config);
  for (auto& [recno, row] : rows) {
    if (row.outcome != TPreviewOutcome::StaysOpen) continue;
    if (leads.count(row.trackNo)) {
      row.outcome = TPreviewOutcome::MovedWithoutManifest;
      row.reason = TStayReason::None;
    } else if (row.reason == TStayReason::Ars) {
      row.outcome = TPreviewOutcome::Archived;
      row.reason = TStayReason::None;
    }
  }
}

void addTotals(TClosePreview& preview) {
  for (const TPreviewRow& row : preview.rows) {
    ++preview.totals[row.outcome];
    ++preview.perShipper[row.shipperId][row.outcome];
  }
}

std::string day(DateTime d) {
  return platform::formatDateTime("yyyy-mm-dd", d);
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

bool PreviewClose(const TCloseConfig& config, TClosePreview& preview, std::string& error) {
  preview = TClosePreview{};
  station::TEngineUse engine;
  const int t = x::mOpen(engine.Context(), platform::joinPath(config.dataDir, "SHIPMENT"), "");
  if (t == 0) {
    error = "Cannot read the shipment table: " + x::code4errorText(engine.Context());
    return false;
  }
  std::map<long, TPreviewRow> rows;
  const bool damaged = !CheckWorkingTables(config).empty();
  preview.newShipments = !damaged && HasNewShipments(config.dataDir);
  if (damaged) {
    allStayOpen(t, config, TStayReason::CloseWouldStop, rows);
  } else if (!preview.newShipments) {
    allStayOpen(t, config, TStayReason::NoNewShipments, rows);
  } else {
    TPreviewActions actions(config, preview);
    WalkShipments(config, t, actions);
    rows.swap(actions.Rows());
    afterTheWalk(config, rows);
  }
  x::d4close(t);
  for (auto& [recno, row] : rows) preview.rows.push_back(std::move(row));
  addTotals(preview);
  return true;
}

const char* OutcomeCode(TPreviewOutcome outcome) {
  switch (outcome) {
    case TPreviewOutcome::Closes:
      return "closes";
    case TPreviewOutcome::Deleted:
      return "deleted";
    case TPreviewOutcome::Archived:
      return "archived";
    case TPreviewOutcome::MovedWithoutManifest:
      return "moved";
    case TPreviewOutcome::StaysOpen:
      return "open";
  }
  return "";
}

std::string OutcomeText(const TCloseConfig& c, TPreviewOutcome outcome) {
  switch (outcome) {
    case TPreviewOutcome::Closes:
      return c.Text("Closes", "Fermé");
    case TPreviewOutcome::Deleted:
      return c.Text("Deleted (old error)", "Supprimé (ancienne erreur)");
    case TPreviewOutcome::Archived:
      return c.Text("Archived (ARS)", "Archivé (ARS)");
    case TPreviewOutcome::MovedWithoutManifest:
      return c.Text("Moved without manifest", "Transféré sans manifeste");
    case TPreviewOutcome::StaysOpen:
      return c.Text("Stays open", "Reste ouvert");
  }
  return {};
}

std::string ReasonText(const TCloseConfig& c, const TPreviewRow& row) {
  std::string along;
  if (row.linkedTo != 0) {
    along = c.Text("with its linked shipment #", "avec son envoi lié no ") +
            std::to_string(row.linkedTo);
  }
  if (row.newReleaseDate != 0) {
    if (!along.empty()) along += "; ";
    along +=
        c.Text("release date moved to ", "date de remise reportée au ") + day(row.newReleaseDate);
  }
  switch (row.outcome) {
    case TPreviewOutcome::Closes:
    case TPreviewOutcome::Deleted:
      return along;
    case TPreviewOutcome::Archived:
      return c.Text("ARS shipment: archived without a manifest",
                    "envoi ARS : archivé sans manifeste");
    case TPreviewOutcome::MovedWithoutManifest:
      return c.Text("member of a voided consolidation", "membre d'une consolidation annulée");
    case TPreviewOutcome::StaysOpen:
      break;
  }
  switch (row.reason) {
    case TStayReason::ErrorStatus:
      return c.Text("error status (E or I): correct it at the station",
                    "état d'erreur (E ou I) : corrigez-le au poste");
    case TStayReason::OtherStatus:
      return c.Text("a status the station must clear", "un état que le poste doit lever");
    case TStayReason::ReturnNotDue:
      return c.Text("return not due: released for ", "retour pas encore dû : prévu le ") +
             day(row.dueDate);
    case TStayReason::AwaitsLinkedCod:
      return c.Text("express COD: closes with its linked shipment",
                    "CR express : fermé avec son envoi lié");
    case TStayReason::OtherCarrier:
      return c.Text("another carrier's shipment without a return",
                    "envoi d'un autre transporteur sans retour");
    case TStayReason::Ars:
      return c.Text("ARS shipment: archived by the next close",
                    "envoi ARS : archivé par la prochaine fermeture");
    case TStayReason::ConsolidationMember:
      return c.Text("member of a consolidation", "membre d'une consolidation");
    case TStayReason::NoManifestBook:
      return c.Text("no manifest book for shipper \"",
                    "aucun carnet de manifestes pour l'expéditeur \"") +
             row.shipperId + "\"";
    case TStayReason::NoNewShipments:
      return c.Text("no new shipments: the close does nothing",
                    "aucun nouvel envoi : la fermeture ne fait rien");
    case TStayReason::CloseWouldStop:
      return c.Text("a working table is damaged: the close stops",
                    "une table de travail est endommagée : la fermeture s'arrête");
    case TStayReason::None:
      break;
  }
  return {};
}

std::vector<size_t> FilterPreview(const TClosePreview& preview, const TPreviewOutcome* outcome) {
  std::vector<size_t> out;
  for (size_t i = 0; i < preview.rows.size(); ++i) {
    if (!outcome || preview.rows[i].outcome == *outcome) out.push_back(i);
  }
  return out;
}

std::string PreviewReportText(const TCloseConfig& c, const TClosePreview& p) {
  std::string out = c.Text("Shipment  Tracking number       Shipper     Outcome / manifest\n",
                           "Envoi     Numéro de repérage    Expéditeur  Résultat / manifeste\n");
  char line[160];
  for (const TPreviewRow& r : p.rows) {
    std::snprintf(line, sizeof line, "%8ld  %-20s  %-10s  ", r.id, r.trackNo.c_str(),
                  r.shipperId.c_str());
    out += line + OutcomeText(c, r.outcome);
    if (!r.manifest.empty()) out += " " + r.manifest;
    const std::string reason = ReasonText(c, r);
    if (!reason.empty()) out += " (" + reason + ")";
    out += "\n";
  }
  out += "\n" + c.Text("Totals", "Totaux") + "\n";
  for (TPreviewOutcome o : kPreviewOutcomes) {
    const auto it = p.totals.find(o);
    out += "  " + OutcomeText(c, o) + ": " + std::to_string(it == p.totals.end() ? 0 : it->second) +
           "\n";
  }
  for (const auto& [shipper, totals] : p.perShipper) {
    out += c.Text("Shipper ", "Expéditeur ") + (shipper.empty() ? "-" : shipper) + ":";
    for (const auto& [o, n] : totals) out += "  " + OutcomeText(c, o) + " " + std::to_string(n);
    out += "\n";
  }
  return out;
}

std::string PreviewReportCsv(const TCloseConfig& c, const TClosePreview& p) {
  std::string out = "SHIPMENTID,TRACK_NO,SHIPPER_ID,CONSIGNEE,OUTCOME,MANIFEST,REASON\n";
  for (const TPreviewRow& r : p.rows) {
    out += std::to_string(r.id) + "," + csvField(r.trackNo) + "," + csvField(r.shipperId) + "," +
           csvField(r.consignee) + "," + OutcomeCode(r.outcome) + "," + r.manifest + "," +
           csvField(ReasonText(c, r)) + "\n";
  }
  return out;
}

}  // namespace kv::endofday
