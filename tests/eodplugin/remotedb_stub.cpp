// Records every call in the file named by $KV_REMOTEDB_LOG, one line per call.
#include <cstdio>
#include <cstdlib>

namespace {

void record(const char* what, int engine, const char* text) {
  const char* path = std::getenv("KV_REMOTEDB_LOG");
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %d %s\n", what, engine, text ? text : "");
    std::fclose(f);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void RemoteDBOpenFiles(int engine,
                                                                         const char* programDir) {
  record("RemoteDBOpenFiles", engine, programDir);
}
extern "C" __attribute__((visibility("default"))) void RemoteDBEOD(int engine) {
  record("RemoteDBEOD", engine, nullptr);
}
extern "C" __attribute__((visibility("default"))) void RemoteDBCloseFiles(int engine) {
  record("RemoteDBCloseFiles", engine, nullptr);
}
