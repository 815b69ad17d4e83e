// Feeds arbitrary bytes to the tracking-answer reader from a buffer of exactly their size: no
// read outside it, and what it keeps never exceeds what the answer announced or holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "transmit/tracking/track_answer.h"

using namespace kv::transmit::tracking;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> exact(new char[size]);
  std::copy(data, data + size, exact.get());
  const TTrackAnswer answer = ParseTrackAnswer(std::string_view(exact.get(), size));
  size_t kept = answer.readable ? kAnswerHeaderLength + answer.errorText.size() : 0;
  for (const TTrackEntry& entry : answer.entries) {
    kept += kEntryLength + entry.scans.size() * kScanLength;
  }
  if (kept > size || answer.entries.size() > static_cast<size_t>(answer.entriesAnnounced)) {
    std::abort();
  }
  return 0;
}
