// The consolidation library ("ORRISK.DLL"). The close and the tracking window only need it to
// load; its documents belong to the shipping program.
#include "platform/dynlib.h"

extern "C" KV_EXPORT const char* kv_print_error() {
  return "";
}
