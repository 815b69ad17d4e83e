#include "shipment/rating_session.h"

#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/services.h"
#include "station/system_settings.h"
#include "xbase/engine.h"

namespace kv::shipment {

TRatingSession::TRatingSession(station::TSystemSettings& settings)
    : settings_(settings), tables_(settings.RatingDir(), true) {}

TRatingSession::~TRatingSession() = default;

bool TRatingSession::Start(std::string& error) {
  return detail::LoadCanadianRates(canadianRates_, settings_, tables_, &error);
}

const station::TServices* TRatingSession::Zones(std::string_view query) const {
  return zones_ && zonesQuery_ == query ? zones_.get() : nullptr;
}

void TRatingSession::KeepZones(std::string query, const station::TServices& services) {
  zonesQuery_ = std::move(query);
  zones_ = std::make_unique<station::TServices>(services);
}

int TRatingSession::Table(std::string_view table, std::string_view tag, std::string& error) {
  auto it = open_.find(table);
  if (it == open_.end()) {
    auto opened =
        std::make_unique<io::TOpenTable>(engine_.Context(), tables_.Path(table), tag, error);
    if (!*opened) return 0;
    it = open_.emplace(std::string(table), std::move(opened)).first;
  } else if (!tag.empty() && xbase::d4tagSelectP(it->second->Handle(), tag) != 0) {
    error = xbase::code4errorText(engine_.Context());
    return 0;
  }
  return it->second->Handle();
}

}  // namespace kv::shipment
