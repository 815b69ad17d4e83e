#include "endofday/tracking_numbers.h"

#include "xbase/tabutil.h"

namespace kv::endofday {

int CheckValueOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'H') return c - 'A' + 2;
  if (c >= 'I' && c <= 'R') return c - 'I';
  if (c >= 'S' && c <= 'Z') return c - 'S';
  return 0;
}

char CheckDigit(std::string_view text) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  const bool sevenQ = text.size() >= 2 && text[0] == '7' && upper(text[1]) == 'Q';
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

}  // namespace kv::endofday
