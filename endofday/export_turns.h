// The export files' lines encoded on two threads at once: the records are taken in chunks,
// this thread encoding every other chunk straight into the file and a second thread the chunks
// between them into memory, and the chunks reach the file in record order. What reaches the
// file is what encoding the records one after another on one thread writes, also when a record
// cannot be read: the lines before it are written, no later one, and the error is thrown here.
//
// The second thread touches nothing but what its encoder owns (its own record readers and
// fields) and what the two encoders share read-only; an encoder that calls the table engine
// must do so under a lock shared with the other (the engine keeps one thread's state).
#pragma once

#include <cstdint>
#include <functional>

#include "endofday/string_file.h"

namespace kv::endofday {

// Encodes the lines of records `first` to `last` (1-based, inclusive) at the end of `out`.
using TEncodeRecords = std::function<void(uint32_t first, uint32_t last, TStringFile& out)>;

// The records per chunk: about a megabyte of lines for the day shipment table's records.
inline constexpr uint32_t kExportChunkRecords = 512;

// Writes the lines of records 1 to `count` to `file`: `mine` encodes the chunks this thread
// takes, `theirs` (called on the second thread only) the others. Rethrows the first failure in
// record order, after the lines encoded before it are in `file`.
void EncodeInTurns(uint32_t count, TStringFile& file, const TEncodeRecords& mine,
                   const TEncodeRecords& theirs, uint32_t chunkRecords = kExportChunkRecords);

// The same with two encoders of one kind, each with Encode(first, last, out) as TEncodeRecords.
template <typename TEncoder>
void EncodeInTurns(uint32_t count, TStringFile& file, TEncoder& mine, TEncoder& theirs) {
  EncodeInTurns(
      count, file,
      [&](uint32_t first, uint32_t last, TStringFile& out) { mine.Encode(first, last, out); },
      [&](uint32_t first, uint32_t last, TStringFile& out) { theirs.Encode(first, last, out); });
}

}  // namespace kv::endofday
