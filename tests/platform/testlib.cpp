// A small library standing in for a station library: entries by ordinal and by name.
#include <cstring>

#include "platform/dynlib.h"

extern "C" {

KV_EXPORT int KV_ORDINAL(1)(int a, int b) { return a + b; }

KV_EXPORT int KV_ORDINAL(12)(const char* text) { return static_cast<int>(std::strlen(text)); }

static int openCalls = 0;

KV_EXPORT void RemoteDBOpenFiles(int engine, const char* programDir) {
  openCalls += engine + (programDir != nullptr ? 1 : 0);
}

KV_EXPORT int RemoteDBCalls() { return openCalls; }

}  // extern "C"
