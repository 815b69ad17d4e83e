// Index key encodings.
#include <cstring>

#include "xbase/cdx.h"

namespace kv::xbase {

std::string encodeNumberKey(double d) {
  // Zero (either sign) and values that are no numbers at all sort as zero.
  if (d == 0.0 || d != d) d = 0.0;
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  if (d >= 0.0) {
    bits |= uint64_t{1} << 63;
  } else {
    bits = ~bits;
  }
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) {
    key[static_cast<size_t>(i)] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
  }
  return key;
}

double decodeNumberKey(std::string_view key) {
  if (key.size() != 8) throw XbaseError("a numeric key takes 8 bytes");
  uint64_t bits = 0;
  for (unsigned char c : key) bits = (bits << 8) | c;
  if (bits & (uint64_t{1} << 63)) {
    bits &= ~(uint64_t{1} << 63);
  } else {
    bits = ~bits;
  }
  double d = 0.0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::string encodeKey(const Value& v, uint16_t keyLength) {
  switch (v.type) {
    case Type::Numeric:
      return encodeNumberKey(v.number);
    case Type::Date:
      return encodeNumberKey(static_cast<double>(v.julian));
    case Type::Logical: {
      std::string key(v.logical ? "T" : "F");
      key.resize(keyLength == 0 ? 1 : keyLength, ' ');
      return key;
    }
    case Type::Character:
      break;
  }
  std::string key = v.text.substr(0, keyLength);
  key.resize(keyLength, ' ');
  return key;
}

}  // namespace kv::xbase
