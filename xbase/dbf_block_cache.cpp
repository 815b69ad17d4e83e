#include "xbase/dbf_block_cache.h"

#include <time.h>

#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kv::xbase {

namespace {

struct Key {
  uint64_t epoch;
  uint32_t block;
  bool operator==(const Key& o) const { return epoch == o.epoch && block == o.block; }
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<uint64_t>()(k.epoch * 0x9E3779B97F4A7C15ull ^ k.block);
  }
};

struct Entry {
  Key key;
  std::unique_ptr<char[]> bytes;
  size_t size;
  size_t capacity;
  int64_t readAtMs;
};

// Buffers of blocks given up, kept for the next reads instead of going back to the heap.
constexpr size_t kSpareBuffers = 16;
struct Spare {
  std::unique_ptr<char[]> bytes;
  size_t capacity;
};

}  // namespace

struct DbfBlockCache::Impl {
  mutable std::mutex mutex;
  std::list<Entry> lru;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index;
  size_t bytes = 0;
  std::vector<Spare> spares;

  std::list<Entry>::iterator find(const Key& k) {
    auto it = index.find(k);
    if (it == index.end()) return lru.end();
    lru.splice(lru.begin(), lru, it->second);
    return it->second;
  }
  void remove(std::list<Entry>::iterator it) {
    bytes -= it->size;
    if (spares.size() < kSpareBuffers) spares.push_back(Spare{std::move(it->bytes), it->capacity});
    index.erase(it->key);
    lru.erase(it);
  }
};

DbfBlockCache& DbfBlockCache::instance() {
  static DbfBlockCache cache;
  return cache;
}

DbfBlockCache::Impl& DbfBlockCache::impl() const {
  static Impl state;
  return state;
}

int64_t DbfBlockCache::clockMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

uint64_t DbfBlockCache::newEpoch() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool DbfBlockCache::copy(uint64_t epoch, uint32_t block, size_t offset, size_t length, char* out) {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  auto it = s.find(Key{epoch, block});
  if (it == s.lru.end() || offset + length > it->size) return false;
  if (clockMs() - it->readAtMs > kMaxAgeMs) {
    s.remove(it);
    return false;
  }
  std::memcpy(out, it->bytes.get() + offset, length);
  return true;
}

std::unique_ptr<char[]> DbfBlockCache::buffer(size_t size, size_t& capacity) {
  Impl& s = impl();
  {
    std::lock_guard lock(s.mutex);
    for (size_t i = s.spares.size(); i-- > 0;) {
      if (s.spares[i].capacity < size) continue;
      Spare spare = std::move(s.spares[i]);
      s.spares.erase(s.spares.begin() + static_cast<std::ptrdiff_t>(i));
      capacity = spare.capacity;
      return std::move(spare.bytes);
    }
  }
  capacity = size;
  return std::unique_ptr<char[]>(new char[size]);
}

void DbfBlockCache::put(uint64_t epoch, uint32_t block, std::unique_ptr<char[]> bytes, size_t size,
                        size_t capacity, int64_t readAtMs) {
  if (size > kBudgetBytes) return;
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  auto it = s.find(Key{epoch, block});
  if (it != s.lru.end()) s.remove(it);
  s.bytes += size;
  s.lru.push_front(Entry{Key{epoch, block}, std::move(bytes), size, capacity, readAtMs});
  s.index[Key{epoch, block}] = s.lru.begin();
  while (s.bytes > kBudgetBytes) s.remove(std::prev(s.lru.end()));
}

void DbfBlockCache::patch(uint64_t epoch, uint32_t block, size_t offset, const char* bytes,
                          size_t length) {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  auto it = s.find(Key{epoch, block});
  if (it == s.lru.end()) return;
  if (offset + length > it->size) {
    s.remove(it);
    return;
  }
  std::memcpy(it->bytes.get() + offset, bytes, length);
}

void DbfBlockCache::erase(uint64_t epoch, uint32_t block) {
  Impl& s = impl();
  std::lock_guard lock(s.mutex);
  auto it = s.find(Key{epoch, block});
  if (it != s.lru.end()) s.remove(it);
}

size_t DbfBlockCache::bytes() const {
  std::lock_guard lock(impl().mutex);
  return impl().bytes;
}

size_t DbfBlockCache::blocks() const {
  std::lock_guard lock(impl().mutex);
  return impl().lru.size();
}

}  // namespace kv::xbase
