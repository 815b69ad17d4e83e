#include "shipment/box_info.h"

#include "shipment/table_io.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

bool TBoxInfo::LookupBox(std::string_view boxNo) {
  error_.clear();
  station::TEngineUse engine;
  io::TOpenTable box(engine.Context(), xbase::SafeDir(dataDir_) + "BOX", "BOX_NO", error_);
  if (!box) return false;
  const int t = box.Handle();
  xbase::d4top(t);
  if (boxNo.empty() || xbase::d4seek(t, boxNo) != 0 || io::Text(t, "BOX_NO") != boxNo) {
    return false;
  }
  BOX_NO = io::Text(t, "BOX_NO");
  LENGTH = io::Num(t, "LENGTH");
  WIDTH = io::Num(t, "WIDTH");
  HEIGHT = io::Num(t, "HEIGHT");
  return true;
}

}  // namespace kv::shipment
