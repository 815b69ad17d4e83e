// The data centre's answer to a tracking request, read field by field. The answer is outside
// input: every count, length and offset in it is checked against the answer's real length before
// anything is read, and what cannot be read whole is reported instead of guessed.
//
// Layout (offsets from 0, numbers in decimal digits): error code at 4 (4), number of entries at
// 18 (6), length L of the error text at 24 (8), the error text at 32 (L); then the entries, each
// 338 characters plus 30 for every extra item, followed by its scans of 215 characters each
// (docs/protocol.md gives every field).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::transmit::tracking {

inline constexpr size_t kAnswerHeaderLength = 32;
inline constexpr size_t kEntryLength = 338;
inline constexpr size_t kExtraItemLength = 30;
inline constexpr size_t kScanLength = 215;

// One scan of an entry. Texts are the answer's bytes with trailing blanks removed; the time is
// laid into "00:00:00".
struct TTrackScan {
  bool delivered = false;  // the delivery-scan flag is "D"
  std::string status;
  std::string message;
  std::string description;
  std::string city;
  std::string province;
  std::string country;
  std::string date;  // yyyymmdd as given
  std::string time;  // hh:mm:ss, empty when blank
};

// One entry: the package's delivery summary and the scans that were whole in the answer.
struct TTrackEntry {
  std::string trackNo;
  std::string reference;
  std::string service;
  bool delivered = false;  // the delivered flag is "D"
  std::string address1;
  std::string address2;
  std::string address3;
  std::string city;
  std::string province;
  std::string postal;
  std::string country;
  std::string deliveryDate;  // yyyymmdd as given
  std::string deliveryTime;  // hh:mm:ss, empty when blank
  std::string recipient;
  std::string location;
  std::string originDate;
  std::vector<TTrackScan> scans;
};

struct TTrackAnswer {
  // False when the answer's header (error code, counts) cannot be read: nothing of it is used.
  bool readable = false;
  long errorCode = 0;
  // The error text, as far as the answer holds it.
  std::string errorText;
  // The number of entries the answer announced (0 when it was not a number).
  long entriesAnnounced = 0;
  // The entries that were whole, in the answer's order.
  std::vector<TTrackEntry> entries;
  // What could not be read, one line each ("" when the answer was whole).
  std::vector<std::string> problems;
};

// Reads an answer. Never reads outside `answer`; never throws.
TTrackAnswer ParseTrackAnswer(std::string_view answer);

}  // namespace kv::transmit::tracking
