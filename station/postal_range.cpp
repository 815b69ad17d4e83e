#include "station/postal_range.h"

#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {

namespace {

std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string PostalKey(std::string_view postalCode) {
  std::string left;
  std::string right;
  xbase::CopyLeft(postalCode, 3, left);
  xbase::CopyRight(postalCode, 3, right);
  return left + right;
}

bool FindPostalRange(int postalTable, std::string_view postalCode) {
  const std::string code = Trimmed(postalCode);
  if (postalTable == 0 || code.empty()) return false;
  const std::string key = PostalKey(code);

  const int rc = xbase::d4seek(postalTable, key);
  if (rc == 0) return true;
  if (rc == 2 && Trimmed(xbase::fetch(postalTable, "POSTAL_COD")) <= key) return true;

  std::string area;
  xbase::CopyLeft(code, 3, area);
  return xbase::d4seek(postalTable, area + "***") == 0;
}

}  // namespace kv::station
