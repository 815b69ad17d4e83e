#include "xbase/write_fault.h"

#include <utility>

namespace kv::xbase {

namespace {
WriteFaultHook& hook() {
  static WriteFaultHook h;
  return h;
}
bool installed = false;
}  // namespace

void SetWriteFaultHook(WriteFaultHook h) {
  installed = static_cast<bool>(h);
  hook() = std::move(h);
}

int InjectedWriteFault(const std::string& path) {
  if (!installed) return 0;
  return hook()(path);
}

}  // namespace kv::xbase
