#include "transmit/tracking/track_numbers.h"

#include "station/texts.h"

namespace kv::transmit::tracking {

namespace {

constexpr size_t kSerialLength = 7;
constexpr long kLastSerial = 9999999;

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

int TrackCheckValue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'H') return c - 'A' + 2;
  if (c >= 'I' && c <= 'R') return c - 'I';
  if (c >= 'S' && c <= 'Z') return c - 'S';
  return 0;
}

char TrackCheckDigit(std::string_view withoutCheckDigit) {
  int total = 0;
  for (size_t i = 2; i < withoutCheckDigit.size(); ++i) {
    const int value = TrackCheckValue(withoutCheckDigit[i]);
    total += (i - 2) % 2 == 0 ? value : 2 * value;
  }
  const int last = total % 10;
  return static_cast<char>('0' + (last == 0 ? 0 : 10 - last));
}

bool NextTrackNumber(std::string_view number, std::string& next, std::string& error) {
  if (number.size() < kSerialLength + 1) {
    error = "The number " + std::string(number) + " is too short to have a serial";
    return false;
  }
  const std::string_view body = number.substr(0, number.size() - 1);
  const std::string_view serial = body.substr(body.size() - kSerialLength);
  if (!AllDigits(serial)) {
    error = "The serial of " + std::string(number) + " is not seven digits";
    return false;
  }
  long value = std::stol(std::string(serial)) + 1;
  if (value > kLastSerial) value = 1;
  std::string digits = std::to_string(value);
  std::string result(body.substr(0, body.size() - kSerialLength));
  result += std::string(kSerialLength - digits.size(), '0') + digits;
  result += TrackCheckDigit(result);
  next = std::move(result);
  return true;
}

std::vector<std::string> SequentialTrackNumbers(std::string_view first, int count,
                                                std::string& error) {
  std::vector<std::string> numbers;
  std::string current(first);
  for (int i = 0; i < count; ++i) {
    numbers.push_back(current);
    if (i + 1 == count) break;
    std::string next;
    if (!NextTrackNumber(current, next, error)) break;
    current = std::move(next);
  }
  return numbers;
}

int HowManyOf(std::string_view howMany) {
  if (!AllDigits(howMany) || howMany.size() > 9) return 0;
  return std::stoi(std::string(howMany));
}

TInputCheck CheckTrackInput(std::string_view language, std::string_view number, bool sequential,
                            std::string_view howMany) {
  TInputCheck check;
  if (number.size() != 11 && number.size() != 18) {
    check.ok = false;
    check.focus = TInputCheck::Focus::TrackNo;
    check.message =
        station::ChooseText(language, "Tracking number must be 11 or 18 characters only",
                            "Le numéro de suivi doit comporter 11 ou 18 caractères");
    return check;
  }
  if (sequential && HowManyOf(howMany) <= 0) {
    check.ok = false;
    check.focus = TInputCheck::Focus::HowMany;
    check.message = station::ChooseText(language, "You must enter a number in the \"How Many\" box",
                                        "Vous devez indiquer un chiffre dans la case « Combien »");
  }
  return check;
}

}  // namespace kv::transmit::tracking
