// The process-wide cache of table record blocks, shared by every open table and bounded in bytes.
//
// A block holds a run of whole records of one table as read from the file. Blocks are filed under
// an epoch: a number a table takes afresh whenever what it read may no longer be what the file
// holds (see DbfFile for when), so blocks of an old epoch are never served again and age out of
// the cache like any other. Safe to use from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::xbase {

class DbfBlockCache {
 public:
  // What all blocks together may take; the least recently used go first.
  static constexpr size_t kBudgetBytes = 32u << 20;

  static DbfBlockCache& instance();
  // A number no table has used as its epoch.
  static uint64_t newEpoch();

  // Copies `length` bytes at `offset` of a cached block into `out`; false when the block is not
  // cached or holds fewer bytes.
  bool copy(uint64_t epoch, uint32_t block, size_t offset, size_t length, char* out);
  void put(uint64_t epoch, uint32_t block, std::string bytes);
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
