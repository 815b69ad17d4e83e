// The COD library ("BRADDON.DLL"). The close and the tracking window only need it to load;
// its documents (COD tags and receipts) belong to the shipping program.
#include "platform/dynlib.h"

extern "C" KV_EXPORT const char* kv_print_error() {
  return "";
}
