// A recording stand-in for the station's printing libraries: every entry appends one line to
// the file $KV_PRINT_RECORD ("<library> <ordinal> <arguments...>") and returns 1 when
// $KV_PRINT_FAIL names its ordinal (its kv_print_error then says so), 0 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dynlib.h"

#ifndef KV_STANDIN_NAME
#define KV_STANDIN_NAME "standin"
#endif

namespace {

std::string g_error;

int Record(int ordinal, const std::string& arguments) {
  if (const char* file = std::getenv("KV_PRINT_RECORD")) {
    if (FILE* f = std::fopen(file, "a")) {
      std::fprintf(f, "%s %d %s\n", KV_STANDIN_NAME, ordinal, arguments.c_str());
      std::fclose(f);
    }
  }
  const char* fail = std::getenv("KV_PRINT_FAIL");
  if (fail != nullptr && std::atoi(fail) == ordinal) {
    g_error = "paper jam in entry " + std::to_string(ordinal);
    return 1;
  }
  return 0;
}

std::string S(const char* s) {
  return s == nullptr ? "(null)" : (*s ? s : "''");
}
std::string N(long n) {
  return std::to_string(n);
}

int Manifest(int ordinal, int engine, const char* ini, const char* ship, const char* pack,
             const char* dngr, const char* inv, bool metric, int copyKind, const char* manifest,
             int printer) {
  return Record(ordinal, N(engine) + " " + S(ini) + " " + S(ship) + " " + S(pack) + " " + S(dngr) +
                             " " + S(inv) + " " + N(metric) + " " + N(copyKind) + " " +
                             S(manifest) + " " + N(printer));
}

int Summary(int ordinal, int engine, const char* ini, const char* ship, const char* pack,
            const char* inv, const char* country, bool metric, int printer, const char* manifest,
            bool type3) {
  return Record(ordinal, N(engine) + " " + S(ini) + " " + S(ship) + " " + S(pack) + " " + S(inv) +
                             " " + S(country) + " " + N(metric) + " " + N(printer) + " " +
                             S(manifest) + " " + N(type3));
}

}  // namespace

#define KV_SUMMARY(n)                                                                            \
  KV_EXPORT int KV_ORDINAL(n)(int e, const char* a, const char* b, const char* c, const char* d, \
                              const char* f, bool m, int p, const char* mn, bool t) {            \
    return Summary(n, e, a, b, c, d, f, m, p, mn, t);                                            \
  }

extern "C" {

KV_EXPORT int KV_ORDINAL(1)(int e, const char* ini, const char* a, const char* b, const char* c,
                            const char* d, bool m, int k, const char* mn, int p) {
  return Manifest(1, e, ini, a, b, c, d, m, k, mn, p);
}
KV_SUMMARY(4)
KV_SUMMARY(5)
KV_SUMMARY(9)
KV_SUMMARY(10)
KV_SUMMARY(16)
KV_SUMMARY(17)
KV_EXPORT int KV_ORDINAL(6)(int e, const char* dir, const char* track, int p, const char* archive,
                            int id) {
  return Record(6,
                N(e) + " " + S(dir) + " " + S(track) + " " + N(p) + " " + S(archive) + " " + N(id));
}
KV_EXPORT int KV_ORDINAL(11)(const char* ini, int e, const char* ship, const char* minv,
                             const char* empty, int p, int type) {
  return Record(11, S(ini) + " " + N(e) + " " + S(ship) + " " + S(minv) + " " + S(empty) + " " +
                        N(p) + " " + N(type));
}
KV_EXPORT int KV_ORDINAL(12)(int e, const char* ini, const char* ship, const char* pack,
                             const char* empty, int p) {
  return Record(12,
                N(e) + " " + S(ini) + " " + S(ship) + " " + S(pack) + " " + S(empty) + " " + N(p));
}
KV_EXPORT const char* kv_print_error() {
  return g_error.c_str();
}

}  // extern "C"
