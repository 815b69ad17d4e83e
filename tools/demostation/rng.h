// A small deterministic random source (SplitMix64): the same seed gives the same station on every
// machine and standard library, which the standard distributions do not promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv::demo {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed ^ 0x6A09E667F3BCC909ull) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from lo to hi, both included.
  long between(long lo, long hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<long>(next() % span);
  }
  // A number in [0, 1).
  double real() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double real(double lo, double hi) { return lo + (hi - lo) * real(); }
  bool chance(double probability) { return real() < probability; }
  size_t index(size_t size) { return size == 0 ? 0 : static_cast<size_t>(next() % size); }
  template <typename T>
  const T& pick(std::span<const T> items) {
    return items[index(items.size())];
  }
  char letter(std::string_view from) { return from[index(from.size())]; }
  char digit() { return static_cast<char>('0' + between(0, 9)); }
  // A generator of its own for one part of the station, so that changing how many values one
  // part draws does not change the others.
  Rng fork(uint64_t salt) { return Rng(next() ^ (salt * 0xD1B54A32D192ED03ull)); }

 private:
  uint64_t state_;
};

}  // namespace kv::demo
