// The billing option of a shipment, its return kind and the program's last non-ARS shipment id.
#include <string>

#include "shipment/shipment.h"
#include "shipment/table_io.h"
#include "station/services.h"

namespace kv::shipment {

namespace {

long gLastNonArsShipmentId = 0;

constexpr int kRsOfReturnKind[] = {0, 4, 6, 2, 3, 5};

}  // namespace

int ReturnKindFromRs(int rs) {
  return station::ReturnKindFromRs(rs);
}

int RsFromReturnKind(int returnKind) {
  return returnKind >= 1 && returnKind <= 5 ? kRsOfReturnKind[returnKind] : 0;
}

long LastNonArsShipmentId() {
  return gLastNonArsShipmentId;
}
void SetLastNonArsShipmentId(long id) {
  gLastNonArsShipmentId = id;
}

void TShipment::NormalizeBillOption() {
  const std::string in = io::Trim(BILL_OPT);
  const bool foreign =
      io::Trim(ShipTo.AddressText(station::TShipperInfo::kCountry)) != "CA" && CARRIER == 0;
  const int dutiesOfForeign = foreign ? 2 : 0;
  auto set = [this](std::string_view option, int freight, int duties) {
    BILL_OPT = std::string(option);
    BILL_FRT = freight;
    BILL_DT = duties;
  };
  if (in == "P/P" || in == "PRE") {
    set("PRE", 1, dutiesOfForeign);
  } else if (in == "F/C" || in == "COL") {
    set("COL", 2, dutiesOfForeign);
  } else if (in == "CBS") {
    set("CBS", 2, 0);
  } else if (in == "F/D" || in == "SDT") {
    set("SDT", 1, 1);
  } else if (in == "SDV" || in == "DDP") {
    set("DDP", 1, 2);
  } else if (in == "TPB") {
    set(foreign ? "PRE" : "TPB", 3, dutiesOfForeign);
  } else if (in == "C&F" || in == "FOB") {
    set(in, 0, 0);
  } else {
    BILL_OPT.clear();
  }
}

}  // namespace kv::shipment
