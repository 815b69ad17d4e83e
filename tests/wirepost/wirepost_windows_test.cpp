// Wirepost's windows opened in-process, offscreen: the main window's controls, captions and menus,
// menus off and on, the status lines, the about box and the communication setup dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>

#include "platform/profile.h"
#include "platform/registry.h"
#include "programs/wirepost/about_box.h"
#include "programs/wirepost/main_window.h"
#include "programs/wirepost/setup_dialog.h"
#include "tests/station/station_test_util.h"
#include "transmit/pickup.h"

namespace kv::wirepost {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "kv_wirepost_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class WirepostWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    platform::setRegistryFile(dir_ / "registry.ini");
    ::setenv("KV_RUN_DIR", (dir_ / "run").c_str(), 1);
    platform::ProfileFile(dir_ / "KORVALIN.INI")
        .writeString("ASYNC", "HostIP", "http://127.0.0.1:1");
  }
  void TearDown() override {
    window_.reset();
    platform::setRegistryFile({});
  }

  TfrmMain& open(std::vector<std::string> args = {}) {
    transmit::TWirepostStartup startup;
    startup.programDir = dir_.str();
    window_ = std::make_unique<TfrmMain>(transmit::TWirepostOperations{}, std::move(args), startup);
    return *window_;
  }

  template <class T>
  T* child(const char* name) {
    T* w = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  station::test::TempDir dir_;
  std::unique_ptr<TfrmMain> window_;
};

TEST_F(WirepostWindows, MainWindowControlsAndMenus) {
  TfrmMain& w = open();
  EXPECT_EQ(w.objectName(), "frmMain");
  EXPECT_EQ(w.windowTitle(), "Zalsend 32");
  EXPECT_EQ(child<QPushButton>("btnDone")->text(), "&Done");
  EXPECT_FALSE(child<QPlainTextEdit>("StatusMemo")->focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(child<QTimer>("Timer1")->interval(), 500);
  EXPECT_TRUE(child<QTimer>("Timer1")->isActive());

  QStringList tops;
  for (QAction* a : w.menuBar()->actions()) tops << a->text();
  EXPECT_EQ(tops, (QStringList{"&File", "&Action", "&Setup", "&Help"}));
  QStringList actions;
  for (QAction* a : child<QMenu>("mnuAction")->actions()) actions << a->text();
  EXPECT_EQ(actions, (QStringList{"C&ancel Pickup", "&Commission", "&Pickup", "&Track", "&Upload",
                                  "&Add Shipper", "Check for &Mail", "Toggle &Log",
                                  "&Send Config Message"}));
  EXPECT_EQ(child<QAction>("mnuExit")->text(), "E&xit");
  EXPECT_EQ(child<QAction>("mnuCommunications")->text(), "&Communications");
  EXPECT_EQ(child<QAction>("mnuAbout")->text(), "&About");
  EXPECT_FALSE(child<QAction>("TurnOnLog1")->isChecked());

  w.show();
  EXPECT_TRUE(w.windowTitle().startsWith("Wirepost 32 v")) << w.windowTitle().toStdString();
}

TEST_F(WirepostWindows, MenusOffAndOnAndStatusLines) {
  TfrmMain& w = open();
  w.App().MenusOff();
  EXPECT_FALSE(child<QPushButton>("btnDone")->isEnabled());
  for (const char* menu : {"mnuFile", "mnuAction", "mnuSetup", "mnuHelp"}) {
    EXPECT_FALSE(child<QMenu>(menu)->menuAction()->isEnabled()) << menu;
  }
  w.EnableDone(true);
  EXPECT_TRUE(child<QPushButton>("btnDone")->isEnabled());
  EXPECT_FALSE(child<QMenu>("mnuAction")->menuAction()->isEnabled());
  w.App().MenusOn();
  for (const char* menu : {"mnuFile", "mnuAction", "mnuSetup", "mnuHelp"}) {
    EXPECT_TRUE(child<QMenu>(menu)->menuAction()->isEnabled()) << menu;
  }

  w.AddStatus("one");
  w.AddStatus("Mise en service échouée");
  EXPECT_EQ(child<QPlainTextEdit>("StatusMemo")->toPlainText(),
            QString::fromUtf8("one\nMise en service échouée"));
  w.ClearStatus();
  EXPECT_TRUE(child<QPlainTextEdit>("StatusMemo")->toPlainText().isEmpty());
}

// The pickup delay waits for "Done"; closing the window ends it the same way, so the program
// never runs on without a window.
TEST_F(WirepostWindows, ClosingTheWindowEndsThePickupDelay) {
  TfrmMain& w = open();
  w.show();
  QTimer::singleShot(0, &w, [&w] { w.close(); });
  std::uint32_t now = 0;
  const bool ended =
      transmit::WaitUntilDone([&now] { return now; }, [&now](std::uint32_t ms) { now += ms; },
                              [&w] { return w.App().DoneRequested(); },
                              [&w] { w.ProcessMessages(); }, transmit::kPickupDelayMs);
  EXPECT_TRUE(ended);
  EXPECT_LT(now, transmit::kPickupDelayMs);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(WirepostWindows, CommissionMenuShowsTheConnectionFailure) {
  TfrmMain& w = open();
  child<QAction>("mnuCommission")->trigger();
  EXPECT_EQ(child<QLabel>("lblTitle")->text(), "Commissioning");
  EXPECT_TRUE(child<QPlainTextEdit>("StatusMemo")->toPlainText().contains("7002: "));
  EXPECT_TRUE(child<QMenu>("mnuAction")->menuAction()->isEnabled());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "error.txt"));
  (void)w;
}

TEST_F(WirepostWindows, ToggleLogInvertsTheCheckMark) {
  open();
  QAction* log = child<QAction>("TurnOnLog1");
  log->trigger();
  EXPECT_TRUE(log->isChecked());
  EXPECT_TRUE(window_->App().LogChecked());
  log->trigger();
  EXPECT_FALSE(log->isChecked());
}

TEST_F(WirepostWindows, AboutBoxShowsTheProgramAndTheLink) {
  platform::ProfileFile(dir_ / "KORVALIN.INI").writeString("ASYNC", "MailboxID", "x");
  platform::Registry().writeString("Software\\ZAL\\ZALlinkHTTP\\Clients\\WIREPOST", "MailboxID",
                                   "ZAL123");
  open();
  auto* about = window_->findChild<QDialog*>("frmAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), "About Zalsend");
  about->show();
  auto text = [&](const char* name) {
    return about->findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString();
  };
  EXPECT_EQ(text("lblAppName"), "kv_wirepost_tests");
  EXPECT_EQ(text("lblZALVersion"), "1.0");
  EXPECT_EQ(text("lblMailboxId"), "ZAL123");
  EXPECT_EQ(text("lblModemType"), "Direct (HTTPS)");
  EXPECT_EQ(text("lblLogLevel"), "Off");
  about->hide();
}

TEST_F(WirepostWindows, SetupDialogShowsAndSavesTheSettings) {
  open();
  transmit::TWirepostApp& app = window_->App();
  TfrmSetup dialog(window_.get(), app);
  auto* address = dialog.findChild<QLineEdit*>("txtAddress");
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->text(), "http://127.0.0.1:1");
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("rdoDirect")->isChecked());
  EXPECT_EQ(dialog.findChild<QSpinBox*>("spnConnectTimeout")->value(), 30);

  address->setText("http://dc.example.net");  // refused: plain http away from this machine
  std::string error;
  EXPECT_FALSE(dialog.Save(error));
  EXPECT_NE(error.find("plain http"), std::string::npos) << error;

  address->setText("dc.example.net");
  dialog.findChild<QRadioButton*>("rdoZALNET")->setChecked(true);
  dialog.findChild<QLineEdit*>("txtProxyAddress")->setText("proxy.example.net");
  dialog.findChild<QLineEdit*>("txtProxyPort")->setText("3128");
  dialog.findChild<QSpinBox*>("spnStallTimeout")->setValue(90);
  ASSERT_TRUE(dialog.Save(error)) << error;

  transmit::TLinkSettings s = transmit::LoadLinkSettings(*app.Settings());
  EXPECT_EQ(s.address, "dc.example.net");
  EXPECT_EQ(s.mode, link::kModeZalnet);
  EXPECT_EQ(s.proxyAddress, "proxy.example.net");
  EXPECT_EQ(s.proxyPort, "3128");
  EXPECT_EQ(s.stallSeconds, 90);
}

TEST_F(WirepostWindows, SetupSwitchRunsTheDialogAndRebuildsTheLink) {
  open();
  // Accept the dialog once it is up, with a new address.
  QTimer::singleShot(0, [&] {
    auto* dialog = window_->findChild<QDialog*>("frmSetup");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("txtAddress")->setText("https://dc.example.net/zal");
    dialog->findChild<QPushButton*>("btnOk")->click();
  });
  window_->App().Dispatch({"/I"});
  EXPECT_EQ(window_->App().Link().wrapper->config().url, "https://dc.example.net/zal");
  EXPECT_FALSE(child<QMenu>("mnuSetup")->menuAction()->isEnabled());
}

}  // namespace
}  // namespace kv::wirepost
