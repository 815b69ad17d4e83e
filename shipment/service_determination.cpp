#include "shipment/service_determination.h"

#include <memory>
#include <string>

#include "shipment/rating_session.h"
#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/services.h"
#include "station/shipper_info.h"
#include "station/system_settings.h"

namespace kv::shipment {

using station::TServices;
using station::TServicesConfig;
using station::TShipperInfo;

int FallbackServiceIndex(int index, bool intlSaver) {
  switch (index) {
    case 0:
      return 1;
    case 1:
      return intlSaver ? 2 : 3;
    case 2:
      return 3;
    case 3:
      return 4;
    case 4:
      return 5;
    case 5:
    case 6:
      return intlSaver ? 2 : 1;
    default:
      return index;
  }
}

namespace {

std::string Country(const TShipperInfo& block) {
  return io::Trim(block.AddressText(TShipperInfo::kCountry));
}

}  // namespace

// The service rows of the shipment's kind and options, into `services`.
static void FindShipmentServices(TShipment& s, TServices& services) {
  const int type =
      TServices::ServiceType(s.ReturnKind, Country(s.Shipper), s.CARRIER, Country(s.ShipTo));
  services.FindServices(type, s.SAT_DELV, s.PRO_RESP, s.ShipTo.ExchangeCollect.Selected,
                        s.ReturnKind, false, false, 0);
}

void TShipment::ApplyServiceIndex(int serviceIndex) {
  TServices services(TServicesConfig::FromSettings(Settings()));
  FindShipmentServices(*this, services);
  // A code without a row keeps its code: there is no service of index 7 to take one from.
  if (serviceIndex == TServices::kNoLevel) {
    IsMatched = false;
    return;
  }
  SRV_LVL = services.TrackCode(serviceIndex);
  IsMatched = services.IsMatched(serviceIndex);
}

void TShipment::RederiveService() {
  RederiveService(nullptr);
}

void TShipment::RederiveService(TRatingSession& session) {
  RederiveService(&session);
}

void TShipment::RederiveService(TRatingSession* session) {
  auto services = std::make_unique<TServices>(TServicesConfig::FromSettings(Settings()));
  DetermineZones(*services);
  if (session != nullptr) {
    if (std::string query = detail::StationZoneQuery(*this); !query.empty()) {
      session->KeepZones(std::move(query), *services);
    }
  }
  int s = services->ServiceOption(CARRIER == 1, SRV_LVL);
  if (SAT_DELV && (!services->SaturdayAvailable() ||
                   (Country(Shipper) == "CA" && Country(ShipTo) == "US" && s == 2))) {
    SAT_DELV = false;
  }
  const bool intlSaver = Settings().IntlSaver().Value();
  for (int i = 0; i <= TServices::kNoLevel; ++i) {
    if (i == s && services->Zone(s) == -1) s = FallbackServiceIndex(s, intlSaver);
  }
  // The code and flag of the service reached (what ApplyServiceIndex would give at each step of
  // the walk) come from the one service search below.
  ZONE = services->Zone(s);
  FindShipmentServices(*this, *services);
  IsMatched = services->IsMatched(s);
  if (s != TServices::kNoLevel) SRV_LVL = services->TrackCode(s);
  SERV_ZONE = services->ZoneCode(SRV_LVL, ZONE, Country(ShipTo));
}

}  // namespace kv::shipment
