#include "endofday/export_turns.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace kv::endofday {

namespace {

// The second thread's chunks (1, 3, 5, ...) go into two buffers by turns, so that it encodes
// one while this thread writes the other.
class TTurns {
 public:
  TTurns(uint32_t count, uint32_t chunkRecords) : count_(count), chunkRecords_(chunkRecords) {}

  uint32_t Chunks() const { return (count_ + chunkRecords_ - 1) / chunkRecords_; }
  uint32_t First(uint32_t chunk) const { return chunk * chunkRecords_ + 1; }
  uint32_t Last(uint32_t chunk) const { return std::min(count_, (chunk + 1) * chunkRecords_); }

  // The second thread: every odd chunk, each into a free buffer.
  void Encode(const TEncodeRecords& theirs) {
    for (uint32_t k = 1; k < Chunks(); k += 2) {
      TSlot& slot = slots_[(k / 2) % 2];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || slot.state == kFree; });
        if (stop_) return;
      }
      slot.lines.Clear();
      std::exception_ptr error;
      try {
        theirs(First(k), Last(k), slot.lines);
      } catch (...) {
        error = std::current_exception();
      }
      {
        const std::lock_guard lock(mutex_);
        slot.state = kReady;
        slot.error = error;
      }
      changed_.notify_all();
      if (error) return;
    }
  }

  // This thread: the lines of odd chunk `k` into `file` once the second thread has them.
  void Take(uint32_t k, TStringFile& file) {
    TSlot& slot = slots_[(k / 2) % 2];
    std::exception_ptr error;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return slot.state == kReady; });
      error = slot.error;
    }
    file.Add(slot.lines.Piece());
    if (error) std::rethrow_exception(error);
    {
      const std::lock_guard lock(mutex_);
      slot.state = kFree;
    }
    changed_.notify_all();
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }

 private:
  enum State { kFree, kReady };
  struct TSlot {
    TStringFile lines;  // in memory
    State state = kFree;
    std::exception_ptr error;
  };

  const uint32_t count_, chunkRecords_;
  std::mutex mutex_;
  std::condition_variable changed_;
  TSlot slots_[2];
  bool stop_ = false;
};

}  // namespace

void EncodeInTurns(uint32_t count, TStringFile& file, const TEncodeRecords& mine,
                   const TEncodeRecords& theirs, uint32_t chunkRecords) {
  chunkRecords = std::max<uint32_t>(chunkRecords, 1);
  if (count <= chunkRecords) {
    if (count > 0) mine(1, count, file);
    return;
  }
  TTurns turns(count, chunkRecords);
  std::thread second;
  try {
    second = std::thread([&] { turns.Encode(theirs); });
  } catch (const std::system_error&) {
    mine(1, count, file);  // no second thread to be had: one after another
    return;
  }
  try {
    for (uint32_t k = 0; k < turns.Chunks(); ++k) {
      if (k % 2 == 0) {
        mine(turns.First(k), turns.Last(k), file);
      } else {
        turns.Take(k, file);
      }
    }
  } catch (...) {
    turns.Stop();
    second.join();
    throw;
  }
  second.join();
}

}  // namespace kv::endofday
