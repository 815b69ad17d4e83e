// The process-wide cache of table record blocks, shared by every open table and bounded in bytes.
//
// A block holds a run of whole records of one table as read from the file. Blocks are filed under
// an epoch: a number a table takes afresh whenever what it read may no longer be what the file
// holds (see DbfFile for when), so blocks of an old epoch are never served again and age out of
// the cache like any other. Safe to use from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kv::xbase {

class DbfBlockCache {
 public:
  // What all blocks together may take; the least recently used go first.
  static constexpr size_t kBudgetBytes = 32u << 20;
  // A block older than this is read again, whatever the headers say: the longest a change in
  // place by a program that does not keep the table's change counter can go unseen.
  static constexpr int64_t kMaxAgeMs = 1000;

  static DbfBlockCache& instance();
  // A number no table has used as its epoch.
  static uint64_t newEpoch();
  // A monotonic clock in milliseconds, read without a system call (a few milliseconds coarse).
  static int64_t clockMs();

  // Copies `length` bytes at `offset` of a cached block into `out`; false when the block is not
  // cached, holds fewer bytes or is older than kMaxAgeMs.
  bool copy(uint64_t epoch, uint32_t block, size_t offset, size_t length, char* out);
  // Room for a block of `size` bytes to read into, left as it comes (a buffer a block given up
  // by the cache held, when one is large enough; otherwise a new one). Its capacity goes to
  // `capacity`.
  std::unique_ptr<char[]> buffer(size_t size, size_t& capacity);
  // Files the first `size` bytes of `bytes` (of `capacity`), read from the file at `readAtMs`
  // (clockMs() taken before the read).
  void put(uint64_t epoch, uint32_t block, std::unique_ptr<char[]> bytes, size_t size,
           size_t capacity, int64_t readAtMs);
  // Overwrites bytes of a cached block (a table's own write); nothing when it is not cached.
  void patch(uint64_t epoch, uint32_t block, size_t offset, const char* bytes, size_t length);
  void erase(uint64_t epoch, uint32_t block);

  // For tests and benchmarks.
  size_t bytes() const;
  size_t blocks() const;

 private:
  DbfBlockCache() = default;
  struct Impl;
  Impl& impl() const;
};

}  // namespace kv::xbase
