// Feeds arbitrary bytes to the table reader as a .dbf file (without index) and walks the table:
// every failure must be an XbaseError, never a crash or a read outside the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "xbase/table.h"

using namespace kv::xbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    char tmpl[] = "/tmp/kvfuzzdbf-XXXXXX";
    char* dir = ::mkdtemp(tmpl);
    return std::string(dir ? dir : "/tmp") + "/t.dbf";
  }();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Byte 28 announces a production index; clear it so the table is read alone.
  if (bytes.size() > 28) bytes[28] = 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  try {
    auto t = Table::open(path);
    int n = 0;
    for (int rc = t->top(); rc == kOk && n < 1000; rc = t->skip(1), ++n) {
      for (size_t i = 0; i < t->fields().size(); ++i) (void)t->fieldValue(static_cast<int>(i));
      (void)t->isDeleted();
    }
  } catch (const XbaseError&) {
  }
  return 0;
}
