// Dayclose's windows opened offscreen: the main window's controls, menu and status bar, and the
// setup dialog's checks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "endofday/schedule.h"
#include "platform/datetime.h"
#include "platform/profile.h"
#include "programs/dayclose/main_window.h"
#include "programs/dayclose/preview_window.h"
#include "programs/dayclose/setup_dialog.h"
#include "tests/endofday/end_of_day_test_station.h"
#include "tests/platform/temp_dir.h"

namespace kv::dayclose {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "kv_dayclose_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class DaycloseWindows : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  std::string Ini() const { return (dir_.path() / "Dayclose.ini").string(); }
  platform::test::TempDir dir_;
};

TEST_F(DaycloseWindows, MainWindowShowsTheCloseAndTheUploadState) {
  std::vector<platform::DateTime> runs;
  endofday::TDaycloseStartup startup;
  startup.programDir = dir_.path().string();
  startup.ownSettingsFile = Ini();
  TfrmMain window(
      [&](endofday::TDaycloseApp& app, platform::DateTime next) {
        runs.push_back(next);
        app.AddStatus("closing");
        return 0;
      },
      {}, startup);
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Automatic End of Day"));
  auto* tmrMain = window.findChild<QTimer*>(QStringLiteral("tmrMain"));
  ASSERT_NE(tmrMain, nullptr);
  EXPECT_TRUE(tmrMain->isActive());
  EXPECT_EQ(tmrMain->interval(), 5000);
  ASSERT_NE(window.App().Settings(), nullptr);

  auto* manual = window.findChild<QAction*>(QStringLiteral("mnuManualEOD"));
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(manual->text(), QStringLiteral("&Manual EOD"));
  manual->trigger();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], 0);
  auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("mmoStatus"));
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral(" - closing")));

  std::string error;
  ASSERT_TRUE(endofday::WriteUploadSummary(Ini(), {true, 2, platform::today()}, error));
  window.App().ShowUploadStatus();
  auto* panel0 = window.findChild<QLabel*>(QStringLiteral("StatusBarPanel0"));
  auto* panel1 = window.findChild<QLabel*>(QStringLiteral("StatusBarPanel1"));
  ASSERT_NE(panel0, nullptr);
  ASSERT_NE(panel1, nullptr);
  EXPECT_EQ(panel0->text(), QStringLiteral("---- ATTENTION: Upload Error ----"));
  EXPECT_EQ(panel1->text(), QStringLiteral("PSB Count 2"));
  EXPECT_TRUE(window.statusBar()->styleSheet().contains(QStringLiteral("red")));
  ASSERT_TRUE(endofday::WriteUploadSummary(Ini(), {false, 2, platform::today() - 1}, error));
  window.App().ShowUploadStatus();
  EXPECT_TRUE(panel0->text().isEmpty());
  EXPECT_EQ(panel1->text(), QStringLiteral("PSB Count 0"));
  EXPECT_TRUE(window.statusBar()->styleSheet().isEmpty());
}

TEST_F(DaycloseWindows, SetupDialogRefusesBadValuesAndSavesGoodOnes) {
  struct Case {
    const char* interval;
    QTime start, end;
    const char* message;  // empty: saved
  } cases[] = {
      {"2", QTime(13, 0), QTime(17, 0), "Interval value is invalid"},
      {"abc", QTime(13, 0), QTime(17, 0), "Interval value is invalid"},
      {"30", QTime(17, 0), QTime(13, 0), "Start time must be less than end time"},
      {"30", QTime(13, 0), QTime(13, 0), "Start time must be less than end time"},
      {"45", QTime(9, 15), QTime(16, 0), ""},
  };
  for (const Case& c : cases) {
    TfrmSetup dialog(nullptr, Ini());
    QString shown;
    dialog.showMessage = [&](const QString& text) { shown = text; };
    dialog.show();
    EXPECT_EQ(dialog.txtInterval()->text(), QStringLiteral("30"));  // the defaults until saved
    dialog.txtInterval()->setText(QString::fromUtf8(c.interval));
    dialog.dtpStartTime()->setTime(c.start);
    dialog.dtpEndTime()->setTime(c.end);
    dialog.onOk();
    EXPECT_EQ(shown.toStdString(), c.message) << c.interval;
    if (*c.message) {
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_FALSE(std::filesystem::exists(Ini()));
    } else {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
  }
  const endofday::TSettings saved(Ini());
  EXPECT_EQ(saved.Interval, 45);
  EXPECT_EQ(platform::formatDateTime("hh:nn", saved.StartTime), "09:15");
  EXPECT_EQ(platform::formatDateTime("hh:nn", saved.EndTime), "16:00");

  TfrmSetup again(nullptr, Ini());
  again.show();
  EXPECT_EQ(again.txtInterval()->text(), QStringLiteral("45"));
  EXPECT_EQ(again.dtpStartTime()->time(), QTime(9, 15));
}

TEST(DaycloseWindowsPreview, ShowsTheOutcomesFiltersAndRunsTheClose) {
  App();
  endofday::test::Station st;
  for (long id = 1; id <= 3; ++id) {
    endofday::test::Ship s;
    s.id = id;
    s.errStat = id == 3 ? "E" : "";
    st.AddShipment(s);
  }
  st.Settings({{"Language", "FR"}});
  std::vector<platform::DateTime> runs;
  endofday::TDaycloseStartup startup;
  startup.programDir = st.Dir();
  startup.ownSettingsFile = st.Path("Dayclose.ini");
  TfrmMain window(
      [&](endofday::TDaycloseApp&, platform::DateTime next) {
        runs.push_back(next);
        return 0;
      },
      {}, startup);
  window.show();
  auto* item = window.findChild<QAction*>(QStringLiteral("mnuPreview"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  auto* preview = window.findChild<TfrmPreview*>(QStringLiteral("frmPreview"));
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->windowTitle(), QStringLiteral("Aperçu de la fermeture"));
  EXPECT_EQ(preview->VisibleRows(), 3);
  auto* grid = preview->findChild<QTableWidget*>(QStringLiteral("grdShipments"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("Fermé"));
  EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("0012345071"));

  // Only the shipments that stay open, with the reason in French.
  auto* filter = preview->findChild<QComboBox*>(QStringLiteral("cboFilter"));
  ASSERT_NE(filter, nullptr);
  filter->setCurrentIndex(5);
  ASSERT_EQ(preview->VisibleRows(), 1);
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("3"));
  EXPECT_TRUE(grid->item(0, 6)->text().startsWith(QStringLiteral("état d'erreur")));
  const QImage shot = preview->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  EXPECT_GT(shot.width(), 300);
  // KV_SCREENSHOT_DIR keeps the picture for a person to look at.
  if (const char* dir = std::getenv("KV_SCREENSHOT_DIR")) {
    shot.save(QString::fromUtf8(dir) + QStringLiteral("/close_preview.png"));
  }

  // The preview changed nothing; the button runs the close and closes the window.
  EXPECT_EQ(st.Ids("SHIPMENT"), (std::multiset<long>{1, 2, 3}));
  auto* run = preview->findChild<QPushButton*>(QStringLiteral("btnClose"));
  ASSERT_NE(run, nullptr);
  run->click();
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_FALSE(preview->isVisible());
}

}  // namespace
}  // namespace kv::dayclose
