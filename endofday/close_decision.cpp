#include "endofday/close_decision.h"

#include "platform/datetime.h"
#include "station/services.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;
using platform::DateTime;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

namespace {

// The field handles of one SHIPMENT handle, looked up once (a close reads many records).
class TFactsReader {
 public:
  explicit TFactsReader(int t) : t_(t) {
    const int saved = x::code4errFieldName(x::d4context(t), 0);
    id_ = x::d4field(t, "SHIPMENTID");
    ars_ = x::d4field(t, "ARS");
    gcc_ = x::d4field(t, "GCC");
    carrier_ = x::d4field(t, "CARRIER");
    rs_ = x::d4field(t, "RS");
    errStat_ = x::d4field(t, "ERR_STAT");
    void_ = x::d4field(t, "VOID");
    transType_ = x::d4field(t, "TRANS_TYPE");
    shipDate_ = x::d4field(t, "SHIPDATE");
    releDate_ = x::d4field(t, "RELE_DATE");
    prov_ = x::d4field(t, "SH_PROV");
    country_ = x::d4field(t, "SH_COUNTRY");
    stName_ = x::d4field(t, "ST_NAME");
    track_ = x::d4field(t, "TRACK_NO");
    xcod_ = x::d4field(t, "X_COD_TRNO");
    shipper_ = x::d4field(t, "SHIPPER_ID");
    account_ = x::d4field(t, "SH_ACCTNO");
    x::code4errFieldName(x::d4context(t), saved);
  }

  TShipmentFacts Read() const {
    TShipmentFacts f;
    f.recno = x::d4recNo(t_);
    f.id = num(id_);
    f.ars = ars_ && x::f4true(ars_);
    f.gcc = num(gcc_);
    f.carrier = num(carrier_);
    f.returnKind = station::ReturnKindFromRs(static_cast<int>(num(rs_)));
    f.errStat = text(errStat_);
    f.isVoid = void_ && x::f4true(void_);
    f.transType = num(transType_);
    f.shipDate = date(shipDate_);
    f.releDate = date(releDate_);
    f.province = text(prov_);
    f.country = text(country_);
    f.consignee = text(stName_);
    f.trackNo = text(track_);
    f.linkedTrack = text(xcod_);
    f.shipperId = text(shipper_);
    f.account = text(account_);
    return f;
  }

 private:
  static long num(int f) { return f ? x::f4long(f) : 0; }
  static std::string text(int f) { return f ? Trimmed(x::f4str(f)) : std::string(); }
  static DateTime date(int f) {
    DateTime d = 0;
    if (f) platform::parseYyyymmdd(x::f4str(f), d);
    return d;
  }

  int t_;
  int id_, ars_, gcc_, carrier_, rs_, errStat_, void_, transType_, shipDate_, releDate_;
  int prov_, country_, stName_, track_, xcod_, shipper_, account_;
};

// The record of the shipment a closing shipment takes along: found by its tracking number,
// then by its id among the records not moved yet. 0 when there is none.
long linkedRecord(int t, const std::string& track, const TCloseWalkActions& actions) {
  long id = 0;
  x::d4tagSelectP(t, "TRACK");
  if (x::d4seek(t, track) == 0 && Trimmed(x::fetch(t, "TRACK_NO")) == track) {
    id = x::lfetch(t, "SHIPMENTID");
  }
  long target = 0;
  if (id != 0) {
    x::d4tagSelectP(t, "SHIPMENTID");
    const double key = static_cast<double>(id);
    for (int rc = x::d4seekDouble(t, key); rc == 0 && x::lfetch(t, "SHIPMENTID") == id;
         rc = x::d4seekNextDouble(t, key)) {
      if (!x::d4deleted(t) && !actions.Gone(x::d4recNo(t))) {
        target = x::d4recNo(t);
        break;
      }
    }
  }
  x::d4tagSelect(t, 0);
  return target;
}

TCloseWalkActions::Outcome take(TCloseWalkActions& actions, const TShipmentFacts& facts,
                                TDecision decision, long linkedFrom) {
  const auto outcome = actions.Take(facts, decision, linkedFrom);
  if (outcome == TCloseWalkActions::Outcome::StaysOpen) {
    decision.take = false;
    decision.reason = TStayReason::NoManifestBook;
    actions.Stays(facts, decision);
  }
  return outcome;
}

}  // namespace

TShipmentFacts ReadShipmentFacts(int t) {
  return TFactsReader(t).Read();
}

TReturnDate ReturnDateRule(const TCloseConfig& config, int kind, DateTime release,
                           const std::string& province, const std::string& country) {
  TReturnDate r;
  if (kind == 0) return r;
  const DateTime today = platform::dateOf(config.today);
  release = platform::dateOf(release);
  if (kind <= 3) {
    r.closes = today >= release;
    if (today > release) r.moveTo = today;
    if (!r.closes) r.dueDate = release;
    return r;
  }
  const DateTime next = platform::dateOf(config.NextBusinessDay(today, province, country));
  r.closes = release <= next;
  if (release < next) r.moveTo = next;
  if (!r.closes) r.dueDate = release;
  return r;
}

TDecision DecideShipment(const TCloseConfig& config, const TShipmentFacts& f) {
  TDecision d;
  if (f.ars) {
    d.reason = TStayReason::Ars;
    return d;
  }
  if (f.gcc == 1 || f.gcc == 2) {
    d.reason = TStayReason::ConsolidationMember;
    return d;
  }
  if (f.carrier != 0 && f.returnKind == 0) {
    d.reason = TStayReason::OtherCarrier;
    return d;
  }
  bool close = false;
  if (!f.errStat.empty()) {
    if (f.errStat == "E" || f.errStat == "I") {
      d.error = true;
      close = config.autoDelete && config.today - config.autoDeleteDays >= f.shipDate;
    }
    d.reason = d.error ? TStayReason::ErrorStatus : TStayReason::OtherStatus;
  } else if (f.carrier == 0 && config.noEodGrid && config.mode != 0) {
    close = true;
  } else if (f.returnKind != 0) {
    const TReturnDate rule =
        ReturnDateRule(config, f.returnKind, f.releDate, f.province, f.country);
    close = rule.closes;
    d.newReleaseDate = rule.moveTo;
    d.dueDate = rule.dueDate;
    d.reason = TStayReason::ReturnNotDue;
  } else {
    close = f.transType != 2;
    d.reason = TStayReason::AwaitsLinkedCod;
  }
  d.take = close || f.isVoid;
  d.copy = !d.error;
  if (d.take) d.reason = TStayReason::None;
  if (f.carrier == 0 && close && f.transType == 1 && f.gcc != 1) d.linkedTrack = f.linkedTrack;
  return d;
}

bool WalkShipments(const TCloseConfig& config, int t, TCloseWalkActions& actions) {
  const TFactsReader reader(t);
  const long count = x::d4recCount(t);
  for (long r = 1; r <= count; ++r) {
    if (x::d4go(t, r) != 0) break;
    if (x::d4deleted(t) || actions.Gone(r)) continue;
    const TShipmentFacts facts = reader.Read();
    const TDecision decision = DecideShipment(config, facts);
    if (!decision.take) {
      actions.Stays(facts, decision);
      continue;
    }
    const auto outcome = take(actions, facts, decision, 0);
    if (outcome == TCloseWalkActions::Outcome::Failed) return false;
    if (outcome != TCloseWalkActions::Outcome::Moved || decision.linkedTrack.empty()) continue;
    // The linked shipment closes with this one, copied or deleted alike.
    if (const long target = linkedRecord(t, decision.linkedTrack, actions)) {
      x::d4go(t, target);
      TDecision along;
      along.take = true;
      along.copy = decision.copy;
      along.error = decision.error;
      if (take(actions, reader.Read(), along, facts.id) == TCloseWalkActions::Outcome::Failed) {
        return false;
      }
    }
    x::d4go(t, r);
  }
  return true;
}

}  // namespace kv::endofday
