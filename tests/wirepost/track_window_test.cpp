// The tracking window and its add window, opened in-process offscreen against the in-process
// data centre: adding single and consecutive numbers, the tracking run, showing a number and
// deleting selected lines; the add window's checks and its Enter key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include "programs/wirepost/input_window.h"
#include "programs/wirepost/track_window.h"
#include "tests/dcserver/pld_sample.h"
#include "tests/transmit/wirepost_fixture.h"
#include "tools/schema/schema.h"
#include "tools/schema/tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::testing {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "kv_wirepost_track_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the input devices Qt keeps until the process ends outlive it.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

template <class T>
T* child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

QStringList items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

class TrackWindow : public WirepostFixture {
 protected:
  void SetUp() override {
    App();
    WirepostFixture::SetUp();
    for (const auto* table : {&schema::tables::kPldSetup, &schema::tables::kTrackReq,
                              &schema::tables::kTrackHdr, &schema::tables::kTrackDet}) {
      std::string error;
      ASSERT_TRUE(schema::createTable(station_.string(), *table, schema::Layout::Current, error))
          << error;
    }
    start();
    app_->Link().http2->SetNamedValue("MailboxID", kMailbox);
    app_->Link().http2->SetNamedValue("Password", kMailboxPassword);
  }

  void upload(const std::vector<SampleShipment>& shipments) {
    std::string error;
    ASSERT_TRUE(app_->Connect(error)) << error;
    const auto pld = dir_ / "upload.pld";
    WriteAll(pld, SamplePld(kMailbox, "20261211", 42, shipments));
    ASSERT_EQ(
        app_->Link().http3->UploadFile(pld.string(), 1, kMailbox, "20261211", "000000000000042", 0),
        0)
        << app_->LastLinkError();
  }

  std::vector<std::string> requested() {
    std::vector<std::string> out;
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, (station_ / "TRACKREQ").string(), "");
    for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
      std::string v = xbase::fetch(t, "TRACK_NO");
      while (!v.empty() && v.back() == ' ') v.pop_back();
      out.push_back(v);
    }
    xbase::d4close(t);
    xbase::CloseData(cb);
    return out;
  }

  // The add window's answer: the number, and "How many" when not empty.
  static std::function<int(wirepost::TfrmInput&)> typed(const char* number,
                                                        const char* howMany = "") {
    return [number, howMany](wirepost::TfrmInput& input) {
      input.showMessage = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
      child<QLineEdit>(input, "txtTrackNo")->setText(QString::fromLatin1(number));
      if (*howMany) {
        child<QCheckBox>(input, "chkSeq")->click();
        child<QLineEdit>(input, "txtHowMany")->setText(QString::fromLatin1(howMany));
      }
      child<QPushButton>(input, "btnOk")->click();
      return input.result();
    };
  }
};

TEST_F(TrackWindow, AddTrackShowAndDelete) {
  upload({{"7Q555555555", 1, "PO 9", "ACME LTD", "KANATA"}});
  wirepost::TfrmTrack w(nullptr, *app_);
  w.show();
  auto* list = child<QListWidget>(w, "TrackList");
  auto* info = child<QPlainTextEdit>(w, "Info");
  auto* notebook = child<QStackedWidget>(w, "Notebook");
  EXPECT_EQ(notebook->currentWidget()->objectName(), "Splash");
  EXPECT_EQ(list->count(), 0);

  w.runInput = typed("7Q555555555");
  child<QPushButton>(w, "btnAdd")->click();
  w.runInput = typed("7Q1234560199999995", "2");
  child<QPushButton>(w, "btnAdd")->click();
  EXPECT_EQ(items(list), (QStringList{"7Q555555555", "7Q1234560199999995", "7Q1234560100000014"}));
  EXPECT_EQ(requested(),
            (std::vector<std::string>{"7Q555555555", "7Q1234560199999995", "7Q1234560100000014"}));

  child<QPushButton>(w, "btnDial")->click();
  EXPECT_TRUE(child<QFrame>(w, "pnlButtons")->isEnabled());
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(info->toPlainText().startsWith("7Q555555555\n")) << info->toPlainText().toStdString();
  EXPECT_TRUE(info->toPlainText().endsWith("ACME LTD"));
  EXPECT_EQ(notebook->currentWidget()->objectName(), "Default");
  auto* grid = child<QTableWidget>(w, "TrackGrid");
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->item(0, 0)->text(), "Manifest received");

  // A number the data centre does not know: its error, and the picture instead of the grid.
  list->setCurrentRow(1);
  w.TrackListClick();
  EXPECT_TRUE(info->toPlainText().contains("Tracking number 7Q1234560199999995"))
      << info->toPlainText().toStdString();
  EXPECT_EQ(notebook->currentWidget()->objectName(), "Splash");

  list->clearSelection();
  list->item(0)->setSelected(true);
  list->item(2)->setSelected(true);
  child<QPushButton>(w, "btnDelete")->click();
  EXPECT_EQ(items(list), (QStringList{"7Q1234560199999995"}));
  EXPECT_EQ(requested(), (std::vector<std::string>{"7Q1234560199999995"}));
  EXPECT_EQ(info->toPlainText(), "");
}

TEST_F(TrackWindow, AddWindowChecksAndEnter) {
  wirepost::TfrmInput input(nullptr, "US");
  QStringList shown;
  input.showMessage = [&shown](const QString& m) { shown << m; };
  input.show();
  EXPECT_EQ(input.windowTitle(), "Add to tracking list");
  auto* number = child<QLineEdit>(input, "txtTrackNo");
  auto* howMany = child<QLineEdit>(input, "txtHowMany");
  EXPECT_FALSE(howMany->isVisible());
  EXPECT_EQ(howMany->maxLength(), 2);

  number->setText("7Q12345");
  input.btnOkClick();
  EXPECT_EQ(input.result(), 0);
  EXPECT_TRUE(input.isVisible());
  EXPECT_EQ(shown, (QStringList{"Tracking number must be 11 or 18 characters only"}));

  number->setText("7Q123456789");
  child<QCheckBox>(input, "chkSeq")->click();
  EXPECT_TRUE(howMany->isVisible());
  EXPECT_TRUE(child<QLabel>(input, "lblHowMany")->isVisible());
  input.btnOkClick();
  EXPECT_TRUE(input.isVisible());
  EXPECT_EQ(shown.size(), 2);
  EXPECT_EQ(shown.back(), "You must enter a number in the \"How Many\" box");

  // Enter in the number box closes with Ok, unchecked.
  number->setText("7Q1");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(number, &enter);
  EXPECT_EQ(input.result(), QDialog::Accepted);
  EXPECT_FALSE(input.isVisible());
  EXPECT_EQ(input.TrackNo(), "7Q1");
  EXPECT_EQ(shown.size(), 2);
}

}  // namespace
}  // namespace kv::testing
