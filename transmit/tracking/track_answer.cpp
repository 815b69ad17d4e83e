#include "transmit/tracking/track_answer.h"

namespace kv::transmit::tracking {

namespace {

std::string TrimmedRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

// A field known to lie inside the answer.
std::string Field(std::string_view block, size_t offset, size_t length) {
  return TrimmedRight(block.substr(offset, length));
}

// Leading blanks, then one or more digits and nothing else. False for anything else.
bool ReadCount(std::string_view text, long& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return false;
  long result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  value = result;
  return true;
}

// Six characters laid into "00:00:00" as myFormat lays them; a blank time (a package not yet
// delivered) stays blank.
std::string Time(std::string_view block, size_t offset) {
  const std::string_view digits = block.substr(offset, 6);
  if (TrimmedRight(digits).empty()) return {};
  std::string out(digits.substr(0, 2));
  out += ':';
  out += digits.substr(2, 2);
  out += ':';
  out += digits.substr(4, 2);
  return out;
}

TTrackScan ReadScan(std::string_view s) {
  TTrackScan scan;
  scan.delivered = Field(s, 0, 4) == "D";
  scan.status = Field(s, 4, 4);
  scan.message = Field(s, 8, 35);
  scan.description = Field(s, 43, 120);
  scan.city = Field(s, 163, 30);
  scan.province = Field(s, 193, 5);
  scan.country = Field(s, 198, 3);
  scan.date = Field(s, 201, 8);
  scan.time = Time(s, 209);
  return scan;
}

TTrackEntry ReadEntry(std::string_view e) {
  TTrackEntry entry;
  entry.trackNo = Field(e, 0, 40);
  entry.reference = Field(e, 40, 22);
  entry.service = Field(e, 62, 23);
  entry.delivered = Field(e, 85, 4) == "D";
  entry.address1 = Field(e, 89, 35);
  entry.address2 = Field(e, 124, 35);
  entry.address3 = Field(e, 159, 35);
  entry.city = Field(e, 194, 30);
  entry.province = Field(e, 224, 5);
  entry.postal = Field(e, 229, 9);
  entry.country = Field(e, 238, 3);
  entry.deliveryDate = Field(e, 241, 8);
  entry.deliveryTime = Time(e, 249);
  entry.recipient = Field(e, 255, 35);
  entry.location = Field(e, 290, 35);
  entry.originDate = Field(e, 330, 8);
  return entry;
}

std::string Ordinal(long index, long count) {
  return "entry " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// Reads the entry at `pos`, moving `pos` past it and its scans. False when the entries after it
// cannot be located (the entry or its scans are cut off, or its counts are not numbers).
bool ReadEntryAt(std::string_view answer, size_t& pos, long index, TTrackAnswer& out) {
  const size_t left = answer.size() - pos;
  if (left < kEntryLength) {
    out.problems.push_back("The answer ends inside " + Ordinal(index, out.entriesAnnounced) +
                           "; it and the entries after it were not stored");
    return false;
  }
  const std::string_view head = answer.substr(pos, kEntryLength);
  TTrackEntry entry = ReadEntry(head);
  long extras = 0;
  long scans = 0;
  if (!ReadCount(head.substr(325, 1), extras) || !ReadCount(head.substr(326, 4), scans)) {
    out.problems.push_back("The item or scan count of " + Ordinal(index, out.entriesAnnounced) +
                           " is not a number; it was stored without scans and the entries "
                           "after it were not read");
    if (!entry.trackNo.empty()) out.entries.push_back(std::move(entry));
    return false;
  }
  const size_t withExtras = kEntryLength + static_cast<size_t>(extras) * kExtraItemLength;
  if (left < withExtras) {
    out.problems.push_back("The answer ends inside the extra items of " +
                           Ordinal(index, out.entriesAnnounced) +
                           "; it and the entries after it were not stored");
    return false;
  }
  size_t at = pos + withExtras;
  long whole = 0;
  for (; whole < scans && answer.size() - at >= kScanLength; ++whole, at += kScanLength) {
    entry.scans.push_back(ReadScan(answer.substr(at, kScanLength)));
  }
  const bool complete = whole == scans;
  if (!complete) {
    out.problems.push_back("The answer ends inside the scans of " +
                           Ordinal(index, out.entriesAnnounced) + ": " + std::to_string(whole) +
                           " of " + std::to_string(scans) + " scans were stored");
  }
  if (entry.trackNo.empty()) {
    out.problems.push_back(Ordinal(index, out.entriesAnnounced) +
                           " has no tracking number and was not stored");
  } else {
    out.entries.push_back(std::move(entry));
  }
  pos = at;
  return complete;
}

}  // namespace

TTrackAnswer ParseTrackAnswer(std::string_view answer) {
  TTrackAnswer out;
  if (answer.size() < kAnswerHeaderLength) {
    out.problems.push_back("The answer is too short to read (" + std::to_string(answer.size()) +
                           " characters)");
    return out;
  }
  long textLength = 0;
  if (!ReadCount(answer.substr(4, 4), out.errorCode)) {
    out.problems.push_back("The answer's error code is not a number");
    return out;
  }
  if (!ReadCount(answer.substr(24, 8), textLength)) {
    out.problems.push_back("The length of the answer's error text is not a number");
    return out;
  }
  out.readable = true;
  const size_t available = answer.size() - kAnswerHeaderLength;
  const size_t length = static_cast<size_t>(textLength);
  out.errorText = TrimmedRight(answer.substr(kAnswerHeaderLength, std::min(length, available)));
  if (!ReadCount(answer.substr(18, 6), out.entriesAnnounced)) {
    out.entriesAnnounced = 0;
    out.problems.push_back("The answer's number of entries is not a number; no entry was read");
    return out;
  }
  if (length > available) {
    out.problems.push_back("The answer's error text runs past its end (" +
                           std::to_string(textLength) + " characters announced, " +
                           std::to_string(available) + " present)");
    if (out.entriesAnnounced > 0) {
      out.problems.push_back("None of the " + std::to_string(out.entriesAnnounced) +
                             " entries announced could be read");
    }
    return out;
  }
  size_t pos = kAnswerHeaderLength + length;
  for (long i = 0; i < out.entriesAnnounced; ++i) {
    if (!ReadEntryAt(answer, pos, i, out)) break;
  }
  return out;
}

}  // namespace kv::transmit::tracking
