// The pending-pickups window TfrmCancel offscreen: its grid (columns, header row, whole-row
// selection) filled from a pickup table written by the project's pickup program, English and
// French texts, an empty table, and the buttons' results.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "platform/profile.h"
#include "platform/registry.h"
#include "programs/wirepost/cancel_window.h"
#include "tests/station/station_test_util.h"
#include "tools/fetchvan/pickup_table.h"
#include "transmit/wirepost_app.h"

namespace kv::wirepost {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "kv_wirepost_cancel_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class NullView : public transmit::IWirepostView {
 public:
  void SetTitle(const std::string&) override {}
  void SetTitleColour(TitleColour) override {}
  void ClearStatus() override {}
  void AddStatus(const std::string&) override {}
  void EnableMenus(bool) override {}
  void EnableDone(bool) override {}
  void Repaint() override {}
  void ProcessMessages() override {}
};

class CancelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    platform::setRegistryFile(dir_.path() / "registry.ini");
    ::setenv("KV_RUN_DIR", (dir_.path() / "run").c_str(), 1);
    ini().writeString("ASYNC", "HostIP", "http://127.0.0.1:1");
  }
  void TearDown() override {
    window_.reset();
    app_.reset();
    platform::setRegistryFile({});
  }

  platform::ProfileFile ini() { return platform::ProfileFile(dir_.path() / "KORVALIN.INI"); }

  TfrmCancel& open() {
    app_ = std::make_unique<transmit::TWirepostApp>(view_, transmit::TWirepostOperations{});
    transmit::TWirepostStartup startup;
    startup.programDir = dir_.str();
    std::string error;
    EXPECT_TRUE(app_->Start(startup, error)) << error;
    window_ = std::make_unique<TfrmCancel>(nullptr, *app_);
    return *window_;
  }

  void record(platform::DateTime day, const char* time, long packages, long envelopes) {
    fetchvan::TPickupRequest r;
    r.readyDate = day;
    r.readyTime = time;
    r.orderNo = "MAN1";
    r.packages = packages;
    r.envelopes = envelopes;
    std::string error;
    ASSERT_TRUE(fetchvan::RecordPickup(dir_.str(), r, error)) << error;
  }

  QTableWidget* grid() { return window_->findChild<QTableWidget*>(QStringLiteral("PickGrid")); }
  QPushButton* button(const char* name) {
    return window_->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  QStringList row(int r) {
    QStringList cells;
    for (int c = 0; c < grid()->columnCount(); ++c) {
      QTableWidgetItem* item = grid()->item(r, c);
      cells << (item ? item->text() : QString());
    }
    return cells;
  }
  QStringList headers() {
    QStringList h;
    for (int c = 0; c < grid()->columnCount(); ++c) h << grid()->horizontalHeaderItem(c)->text();
    return h;
  }

  station::test::TempDir dir_;
  NullView view_;
  std::unique_ptr<transmit::TWirepostApp> app_;
  std::unique_ptr<TfrmCancel> window_;
  const platform::DateTime today = platform::encodeDate(2026, 12, 16);
};

TEST_F(CancelWindow, GridListsPendingRequests) {
  record(today, "0815", 3, 0);
  record(today - 1, "0900", 1, 1);  // yesterday: not listed
  record(today + 1, "1700", 12, 4);
  TfrmCancel& w = open();
  std::string error;
  ASSERT_TRUE(w.Fill(today, error)) << error;
  EXPECT_EQ(w.windowTitle(), "Cancel Pickup Request");
  ASSERT_NE(grid(), nullptr);
  EXPECT_EQ(grid()->columnCount(), 6);
  const int widths[] = {82, 82, 119, 120, 77, 80};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(grid()->columnWidth(c), widths[c]) << c;
  EXPECT_FALSE(grid()->verticalHeader()->isVisible());
  EXPECT_EQ(grid()->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(headers(),
            (QStringList{"Date", "Time", "Pickup No.", "Order No.", "Packages", "Envelopes"}));
  ASSERT_EQ(grid()->rowCount(), 2);
  EXPECT_EQ(row(0), (QStringList{"16/12/2026", "08:15", "1", "MAN1", "     3", "     0"}));
  EXPECT_EQ(row(1), (QStringList{"17/12/2026", "17:00", "3", "MAN1", "    12", "     4"}));
}

TEST_F(CancelWindow, NoTableShowsOneEmptyRowInFrench) {
  ini().writeString("System Settings", "Language", "FR");
  TfrmCancel& w = open();
  std::string error;
  EXPECT_FALSE(w.Fill(today, error));
  EXPECT_EQ(w.windowTitle(), "Annuler la demande de ramassage");
  EXPECT_EQ(button("btnCancel")->text(), "&Annuler");
  EXPECT_EQ(headers(), (QStringList{"Date", "Heure", "N° de ramassage", "N° de confirmation",
                                    "Colis", "Enveloppes"}));
  ASSERT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(row(0), (QStringList{"", "", "", "", "", ""}));
}

TEST_F(CancelWindow, ShowingFillsAsOfTodayAndButtonsCloseWithTheirResults) {
  record(platform::today(), "1200", 1, 0);
  TfrmCancel& w = open();
  w.show();
  EXPECT_EQ(grid()->rowCount(), 1);
  EXPECT_EQ(row(0)[1], "12:00");
  button("btnCancel")->click();
  EXPECT_EQ(w.result(), QDialog::Rejected);
  w.show();
  button("btnOk")->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace kv::wirepost
