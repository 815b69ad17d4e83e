// From a generated station to the data centre: the day's shipments archived, Wirepost run with
// the upload switch headless, the file accepted and the status row marked; a second run sends
// nothing; a refusal leaves the row unsent with the data centre's code and text.
#include <gtest/gtest.h>

#include "tests/transmit/wirepost_fixture.h"
#include "tests/upload/upload_demo_day.h"
#include "transmit/upload/upload_fields.h"

namespace kv::testing {
namespace {

constexpr long kSequence = 314;
const char* kDayManifest = "0004321004";

class UploadEndToEnd : public WirepostFixture {
 protected:
  void SetUp() override {
    WirepostFixture::SetUp();
    day_ = platform::today();
    std::string error;
    ASSERT_TRUE(upload::test::GenerateArchivedDay(station_.string(), 60, day_, kDayManifest,
                                                  kSequence, error))
        << error;
    ini("ASYNC", "HostIP", "http://127.0.0.1:" + std::to_string(server_->port()));
  }

  // One Wirepost run with "/U", the link holding the station's mailbox as after commissioning.
  void RunUpload() {
    app_.reset();
    view_ = TRecordingView{};
    transmit::TWirepostOperations operations;
    transmit::InstallOperations(operations);
    auto& app = start(operations);
    app.Link().http2->SetNamedValue("MailboxID", kMailbox);
    app.Link().http2->SetNamedValue("Password", kMailboxPassword);
    EXPECT_TRUE(dispatch("/U"));
    app_.reset();
  }

  // SENT, RETRYS, ERRCODE and ERRMSG of the day's row.
  std::vector<std::string> Row() {
    std::vector<std::string> out;
    const int cb = xbase::OpenData();
    if (const int t = xbase::mOpen(cb, (station_ / "pldstat").string(), "")) {
      for (int rc = xbase::d4top(t); rc == 0; rc = xbase::d4skip(t, 1)) {
        if (upload::Trim(xbase::fetch(t, "SEQNO")) != std::to_string(kSequence)) continue;
        for (const char* f : {"SENT", "RETRYS", "ERRCODE", "ERRMSG"}) {
          out.push_back(upload::Trim(xbase::fetch(t, f)));
        }
      }
      xbase::d4close(t);
    }
    xbase::CloseData(cb);
    return out;
  }

  size_t StoredUploads() {
    size_t n = 0;
    std::filesystem::path uploads = dir_ / "dc" / "mailboxes" / kMailbox / "uploads";
    if (!std::filesystem::exists(uploads)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(uploads)) n += e.is_regular_file();
    return n;
  }

  platform::DateTime day_ = 0;
};

TEST_F(UploadEndToEnd, WirepostSendsTheArchivedDayOnce) {
  RunUpload();
  ASSERT_EQ(Row().size(), 4u);
  EXPECT_EQ(Row()[0], "T") << Row()[3];
  EXPECT_EQ(Row()[2], "0");
  EXPECT_EQ(Row()[3], "Successful");
  EXPECT_EQ(StoredUploads(), 1u);
  EXPECT_EQ(content("control.zal").size(), 180u);

  RunUpload();
  EXPECT_EQ(Row()[1], "1");  // not attempted again
  EXPECT_EQ(StoredUploads(), 1u);
}

TEST_F(UploadEndToEnd, RefusedDayStaysUnsentAndIsListed) {
  std::string error;
  ASSERT_TRUE(server_->setFault("upload", "50510", error)) << error;
  RunUpload();
  std::vector<std::string> row = Row();
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], "F");
  EXPECT_EQ(row[2], "3104");
  EXPECT_FALSE(row[3].empty());
  std::string control = content("control.zal");
  ASSERT_EQ(control.size(), 380u);
  EXPECT_EQ(control.substr(180, 14), "40PLD314.MSG  ");
  EXPECT_EQ(control.substr(194, 24),
            std::string(kMailbox) + std::string(24 - std::string(kMailbox).size(), ' '));
  EXPECT_EQ(control.substr(218, 8), platform::formatDateTime("yyyymmdd", day_));
  EXPECT_EQ(StoredUploads(), 0u);
}

}  // namespace
}  // namespace kv::testing
