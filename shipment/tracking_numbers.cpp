#include "shipment/tracking_numbers.h"

#include <cstdio>

#include "xbase/tabutil.h"

namespace kv::shipment {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Trimmed(std::string_view text) {
  const size_t a = text.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(text.substr(a, text.find_last_not_of(' ') - a + 1));
}

}  // namespace

int CheckValueOf(char c) {
  c = Upper(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'H') return c - 'A' + 2;
  if (c >= 'I' && c <= 'R') return c - 'I';
  if (c >= 'S' && c <= 'Z') return c - 'S';
  return 0;
}

char CheckDigit(std::string_view text) {
  const bool sevenQ = text.size() >= 2 && text[0] == '7' && Upper(text[1]) == 'Q';
  const int prefix = xbase::atoi(text.substr(0, 2));
  const size_t start = sevenQ || (prefix >= 90 && prefix <= 94) ? 3 : 2;
  long odd = 0, even = 0;
  for (size_t pos = start; pos <= text.size(); ++pos) {
    const int v = CheckValueOf(text[pos - 1]);
    if (pos % 2 == 1) {
      odd += v;
    } else {
      even += v;
    }
  }
  if (start == 2) {
    odd *= 2;
  } else {
    even *= 2;
  }
  const int check = 10 - static_cast<int>((odd + even) % 10);
  return static_cast<char>('0' + (check == 10 ? 0 : check));
}

long NextCounterValue(long value) {
  return value >= kLastCounterValue || value < 0 ? 1 : value + 1;
}

std::string FormatPackageSequence(long sequence) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7ld", sequence);
  return text;
}

std::string PackageTrackingNumber(int carrier, std::string_view account,
                                  std::string_view serviceCode, std::string_view sequence) {
  std::string number = Trimmed(account);
  if (carrier > 1) return number + std::string(sequence);
  for (char& c : number) c = Upper(c);
  number = "7Q" + number + std::string(serviceCode) + std::string(sequence);
  number += CheckDigit(number);
  return number;
}

std::string CseLeadNumber(std::string_view leadLetters, long long counter) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.9lld", counter);
  std::string number = Trimmed(leadLetters) + digits;
  number += CheckDigit(number);
  return number;
}

}  // namespace kv::shipment
