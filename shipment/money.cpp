#include "shipment/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kv::shipment {

namespace {

// Ten-thousandths of a percent: percentages keep up to four decimals.
constexpr int64_t kPercentScale = 10000;
// amount (cents) x percent (ten-thousandths) / kDivisor = cents.
constexpr int64_t kDivisor = 100 * kPercentScale;

// Products of an amount and a percentage are formed in 128 bits: a billable weight or rate
// read from a damaged record must not overflow them.
__extension__ typedef __int128 Wide;

Wide ScaledPercent(double percent) {
  return std::llround(percent * static_cast<double>(kPercentScale));
}

}  // namespace

Cents ToCents(double amount) {
  // Through millionths first, so that a table's 0.285 (0.28499999... in binary) is 28.5 cents
  // before it is rounded.
  return std::llround(std::round(amount * 1e6) / 1e4);
}

double ToAmount(Cents cents) {
  return static_cast<double>(cents) / 100.0;
}

Cents PercentUp(Cents amount, double percent) {
  const Wide product = static_cast<Wide>(amount) * ScaledPercent(percent);
  Wide q = product / kDivisor;
  if (product % kDivisor != 0 && product > 0) ++q;  // division truncates towards zero
  return static_cast<Cents>(q);
}

Cents PercentNearest(Cents amount, double percent) {
  const Wide product = static_cast<Wide>(amount) * ScaledPercent(percent);
  const Wide half = kDivisor / 2;
  return static_cast<Cents>(product >= 0 ? (product + half) / kDivisor
                                         : -((-product + half) / kDivisor));
}

std::string FormatCents(Cents cents) {
  char buffer[32];
  const int64_t whole = std::llabs(cents) / 100;
  const int64_t fraction = std::llabs(cents) % 100;
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(whole), static_cast<long long>(fraction));
  return buffer;
}

}  // namespace kv::shipment
