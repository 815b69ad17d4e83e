// The update step's bulk appender on its own: shipments gathered in memory reach the day table in
// one write, the header counts exactly the shipments whose records are on the disk, and the
// header's change counter and date move as the engine's writers move them.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "endofday/bulk_move.h"
#include "tests/xbase/xbase_test_util.h"
#include "xbase/dbf.h"
#include "xbase/write_fault.h"

namespace kv::endofday::test {
namespace {

using xbase::testing::TempDir;

std::string newDayTable(const TempDir& dir) {
  const std::string path = dir.file("PACKNDAY.dbf");
  xbase::DbfFile::create(path, {{"SHIPMENTID", 'N', 10, 0, 0}, {"TRACK_NO", 'C', 18, 0, 0}}, false);
  return path;
}

uint32_t changeCounter(const std::string& path) {
  auto f = xbase::DbfFile::open(path);
  unsigned char h[xbase::kMarkedHeaderBytes];
  EXPECT_EQ(::pread(f->fd(), h, sizeof h, 0), static_cast<ssize_t>(sizeof h));
  const size_t c = xbase::kChangeCounterOffset;
  return h[c] | h[c + 1] << 8 | h[c + 2] << 16 | static_cast<uint32_t>(h[c + 3]) << 24;
}

std::vector<long> idsOf(const std::string& path) {
  auto f = xbase::DbfFile::open(path);
  std::vector<long> ids;
  ForEachRecord(*f, [&](uint32_t, const char* rec) { ids.push_back(RawId(f->fields()[0], rec)); });
  return ids;
}

// Shipment i (from 1) has i records, each with the shipment's id.
void addShipments(TBulkAppender& day, int from, int to) {
  for (int id = from; id <= to; ++id) {
    for (int k = 0; k < id; ++k) {
      std::string rec = " " + std::string(9, ' ') + std::to_string(id % 10);
      day.Append(rec);
    }
    day.EndShipment();
  }
}

TEST(BulkAppender, CountsWhatIsWrittenWithTheHeaderAsTheEngineLeavesIt) {
  TempDir dir;
  const std::string path = newDayTable(dir);
  const uint32_t before = changeCounter(path);
  {
    TBulkAppender day(path, 1000);
    addShipments(day, 1, 3);
    day.Append(" 9");  // a shipment not ended yet is not written
    day.Commit();
  }
  EXPECT_EQ(idsOf(path), (std::vector<long>{1, 2, 2, 3, 3, 3}));
  EXPECT_EQ(changeCounter(path), before + 1);
  auto f = xbase::DbfFile::open(path);
  EXPECT_EQ(f->extent().wholeRecords, 6u);
  EXPECT_EQ(f->extent().trailingBytes, 1u);  // the end-of-file mark
  unsigned char h[4];
  ASSERT_EQ(::pread(f->fd(), h, 4, 0), 4);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  EXPECT_EQ(h[1], tm.tm_year % 256);
  EXPECT_EQ(h[2], tm.tm_mon + 1);
  EXPECT_EQ(h[3], tm.tm_mday);
}

TEST(BulkAppender, AFailedWriteCountsOnlyTheWholeShipmentsBeforeIt) {
  // Shipments 1, 2 and 3 hold records 1, 2-3 and 4-6; a disk that takes `sound` records and
  // then the header leaves the shipments before the first record it refused; when it refuses
  // the header too, none.
  struct Case {
    int sound;
    bool headerFails;
    size_t counted;
    std::vector<long> ids;
  };
  const Case cases[] = {{0, false, 0, {}},        {2, false, 1, {1}}, {3, false, 2, {1, 2, 2}},
                        {5, false, 2, {1, 2, 2}}, {5, true, 0, {}},   {6, true, 0, {}}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = newDayTable(dir);
    int records = c.sound, headers = c.headerFails ? 0 : 1;
    xbase::SetWriteFaultHook([&](const std::string& p) {
      if (p.find("PACKNDAY") == std::string::npos) return 0;
      if (records > 0) return records--, 0;
      if (records == 0 && c.sound < 6) return records--, ENOSPC;  // the record that does not fit
      return headers-- > 0 ? 0 : EIO;
    });
    size_t counted = 99;
    {
      TBulkAppender day(path, 1000);
      addShipments(day, 1, 3);
      try {
        day.Commit();
      } catch (const TAppendFailure& e) {
        counted = e.shipmentsCounted;
      }
    }
    xbase::SetWriteFaultHook({});
    EXPECT_EQ(counted, c.counted) << c.sound;
    EXPECT_EQ(idsOf(path), c.ids) << c.sound;
  }
}

}  // namespace
}  // namespace kv::endofday::test
