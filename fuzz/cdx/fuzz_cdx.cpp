// Random bytes as a .cdx file: whatever the bytes, opening, walking, seeking, checking and
// changing either work or raise XbaseError.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "xbase/cdx.h"

using kv::xbase::CdxFile;
using kv::xbase::XbaseError;

namespace {

void exercise(int fd) {
  auto f = CdxFile::open(fd, "fuzz.cdx", 64);
  for (size_t t = 0; t < f->tags().size(); ++t) {
    auto c = f->cursor(t);
    std::string middle;
    size_t n = 0;
    for (bool ok = c.first(); ok; ok = c.next()) {
      if (++n == 3) middle = c.key();
    }
    for (bool ok = c.last(); ok; ok = c.prev()) {
    }
    c.seek(middle);
    c.seekLast(middle.substr(0, middle.size() / 2));
    c.seekExact(middle, 3);
    f->check(t);
  }
  f->checkFile();
  for (size_t t = 0; t < f->tags().size(); ++t) {
    for (uint32_t r = 1; r <= 40; ++r) {
      f->insertKey(t, kv::xbase::encodeNumberKey(r * 3.5), r);
      f->removeKey(t, kv::xbase::encodeNumberKey(r), r + 1);
    }
    auto c = f->cursor(t);
    for (bool ok = c.first(); ok; ok = c.next()) {
    }
  }
  if (!f->tags().empty()) f->removeTag(0);
  f->flush();
  f->checkFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = ::memfd_create("fuzz_cdx", 0);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  try {
    exercise(fd);
  } catch (const XbaseError&) {
  }
  ::close(fd);
  return 0;
}
