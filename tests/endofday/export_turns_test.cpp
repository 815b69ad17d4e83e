// Lines encoded by two threads in turns reach the file as one thread writing them in record
// order would write them, also when a record fails half-way through a chunk of either thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "endofday/export_turns.h"
#include "tests/xbase/xbase_test_util.h"

namespace kv::endofday {
namespace {

class ExportTurns : public ::testing::Test {
 protected:
  // One line a record, "<record>,<thread>"; record `failAt` writes half a line and throws.
  static TEncodeRecords Encoder(const char* thread, uint32_t failAt) {
    return [thread, failAt](uint32_t first, uint32_t last, TStringFile& out) {
      for (uint32_t r = first; r <= last; ++r) {
        out.AddInteger(static_cast<long>(r));
        if (r == failAt) throw std::runtime_error("record " + std::to_string(r));
        out.AddText(thread);
        out.EndLine();
      }
    };
  }

  // The file's text after the lines of `count` records, and the error thrown ("" for none).
  std::string Run(uint32_t count, uint32_t chunk, uint32_t failAt, std::string& error) {
    const std::string path = dir_.file("OUT.TXT");
    std::filesystem::remove(path);
    {
      TStringFile file(path);
      try {
        EncodeInTurns(count, file, Encoder("A", failAt), Encoder("B", failAt), chunk);
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // What one thread writing records 1 to `count` in order writes, stopping at `failAt`.
  static std::string OneAfterAnother(uint32_t count, uint32_t chunk, uint32_t failAt) {
    std::string text;
    for (uint32_t r = 1; r <= count; ++r) {
      text += "," + std::to_string(r);
      if (r == failAt) break;
      // The thread that takes the record's chunk: even chunks this one.
      text += ((r - 1) / chunk) % 2 == 0 ? ",\"A\"\r\n" : ",\"B\"\r\n";
    }
    return text;
  }

  xbase::testing::TempDir dir_;
};

TEST_F(ExportTurns, TheLinesReachTheFileInRecordOrder) {
  struct Case {
    uint32_t count, chunk;
  };
  for (const Case c : {Case{0, 4}, Case{3, 4}, Case{4, 4}, Case{5, 4}, Case{41, 4}, Case{40, 4},
                       Case{1000, 7}, Case{9, 1}}) {
    std::string error;
    EXPECT_EQ(Run(c.count, c.chunk, 0, error), OneAfterAnother(c.count, c.chunk, 0))
        << c.count << " records, chunks of " << c.chunk;
    EXPECT_EQ(error, "");
  }
}

TEST_F(ExportTurns, AFailureKeepsTheLinesBeforeItAndNoneAfter) {
  // Records 1-4 go to this thread, 5-8 to the second, 9-12 to this one, ...
  for (uint32_t failAt : {1u, 3u, 5u, 8u, 9u, 14u, 40u}) {
    std::string error;
    EXPECT_EQ(Run(40, 4, failAt, error), OneAfterAnother(40, 4, failAt)) << "failing at " << failAt;
    EXPECT_EQ(error, "record " + std::to_string(failAt));
  }
}

}  // namespace
}  // namespace kv::endofday
