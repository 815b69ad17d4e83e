// TranslateForm on a small Qt window (offscreen platform): each kind of control takes its rows
// from the LANGUAGE table, lists are replaced only when they have rows, and the table's
// Windows-1252 text arrives as UTF-8.
#include "station/ui/translate_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include "tests/station/station_test_util.h"
#include "tests/station/texts_test_tables.h"

namespace kv::station {
namespace {

using test::LanguageRow;
using test::MakeLanguageTable;
using test::TempDir;

QApplication& App() {
  static int argc = 1;
  static char name[] = "kv_station_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

template <typename W>
W* Make(QWidget* parent, const char* name) {
  auto* w = new W(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The window of the tests: one control of each kind, with design-time texts.
struct Window {
  QWidget form;
  QLabel* label;
  QPushButton* button;
  QCheckBox* check;
  QRadioButton* radio;
  QGroupBox* group;
  QFrame* panel;
  QLineEdit* edit;
  QLineEdit* masked;
  QComboBox* combo;
  QComboBox* comboKept;
  QComboBox* pickList;
  QListWidget* list;
  QTabBar* tabBar;
  QPlainTextEdit* memo;
  QTableWidget* grid;
  QTreeView* tree;
  QTabWidget* pages;
  QWidget* page1;
  QMenu* menu;
  QAction* action;
  QDialog* dialog;
  QLabel* dialogLabel;

  Window() {
    form.setObjectName("TfrmTrack");
    form.setWindowTitle("Tracking");
    label = Make<QLabel>(&form, "lblStatus");
    label->setText("Status");
    button = Make<QPushButton>(&form, "btnGo");
    button->setText("Go");
    check = Make<QCheckBox>(&form, "chkAll");
    check->setText("All");
    radio = Make<QRadioButton>(&form, "rdoOne");
    radio->setText("One");
    group = Make<QGroupBox>(&form, "grpKind");
    group->setTitle("Kind");
    panel = Make<QFrame>(group, "pnlTop");  // nested: still the window's
    edit = Make<QLineEdit>(&form, "txtNumber");
    edit->setText("123");
    masked = Make<QLineEdit>(&form, "txtPostal");
    masked->setInputMask(">A9A 9A9;_");
    combo = Make<QComboBox>(&form, "cboKind");
    combo->addItems({"Package", "Shipment"});
    comboKept = Make<QComboBox>(&form, "cboKept");
    comboKept->addItems({"One", "Two"});
    pickList = Make<QComboBox>(&form, "cboPick");
    pickList->addItems({"A", "B", "C"});
    pickList->setCurrentIndex(1);
    list = Make<QListWidget>(&form, "lstResults");
    list->addItems({"x", "y"});
    tabBar = Make<QTabBar>(&form, "tabDays");
    tabBar->addTab("Mon");
    tabBar->addTab("Tue");
    tabBar->addTab("Wed");
    memo = Make<QPlainTextEdit>(&form, "mmoNotes");
    memo->setPlainText("old");
    grid = Make<QTableWidget>(&form, "grdDetail");
    tree = Make<QTreeView>(&form, "tvwEvents");
    pages = Make<QTabWidget>(&form, "pgcMain");
    page1 = new QWidget;
    page1->setObjectName("tshSummary");
    pages->addTab(page1, "Summary");
    menu = Make<QMenu>(&form, "mnuFile");
    menu->setTitle("File");
    action = new QAction("Exit", &form);
    action->setObjectName("mnuExit");
    menu->addAction(action);
    dialog = Make<QDialog>(&form, "TfrmOther");  // another window: not translated with this one
    dialogLabel = Make<QLabel>(dialog, "lblStatus");
    dialogLabel->setText("Status");
  }
};

LanguageRow Row(const char* control, const char* property, const char* text) {
  return {"FR", 0, "TfrmTrack", control, property, text};
}

class TranslateFormTest : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  TempDir dir_;
};

TEST_F(TranslateFormTest, EveryKindTakesItsRows) {
  MakeLanguageTable(dir_.str(), {
                                    Row("TfrmTrack", "Caption", "Suivi des envois"),
                                    Row("lblStatus", "Caption", "\xC9tat"),  // Windows-1252 É
                                    Row("lblStatus", "Hint", "L'\xE9tat"),
                                    Row("btnGo", "Caption", "Chercher"),
                                    Row("btnGo", "Hint", "Lance"),
                                    Row("chkAll", "Caption", "Tous"),
                                    Row("rdoOne", "Caption", "Un"),
                                    Row("grpKind", "Caption", "Genre"),
                                    Row("pnlTop", "Hint", "Panneau"),
                                    Row("txtNumber", "Text", "456"),
                                    Row("txtNumber", "Hint", "Num\xE9ro"),
                                    Row("txtPostal", "Hint", "Code postal"),
                                    Row("cboKind", "Items", "Colis"),
                                    Row("cboKind", "Items", "Envoi"),
                                    Row("cboKind", "Items",
                                        "R\xE9"
                                        "f\xE9rence"),
                                    Row("cboKind", "Hint", "Genre"),
                                    Row("cboPick", "Items", "1"),
                                    Row("cboPick", "Items", "2"),
                                    Row("lstResults", "Items", "r\xE9sultat"),
                                    Row("tabDays", "Tabs", "lun"),
                                    Row("tabDays", "Tabs", "mar"),
                                    Row("mmoNotes", "Lines", "ligne 1"),
                                    Row("mmoNotes", "Lines", "ligne 2"),
                                    Row("mmoNotes", "Hint", "Notes"),
                                    Row("grdDetail", "Hint", "D\xE9tail"),
                                    Row("grdDetail", "Caption", "never"),
                                    Row("tvwEvents", "Hint", "\xC9v\xE9nements"),
                                    Row("pgcMain", "Hint", "Pages"),
                                    Row("tshSummary", "Caption", "R\xE9sum\xE9"),
                                    Row("tshSummary", "Hint", "Le r\xE9sum\xE9"),
                                    Row("mnuFile", "Caption", "Fichier"),
                                    Row("mnuExit", "Caption", "Quitter"),
                                    Row("mnuExit", "Hint", "Ferme"),
                                    {"US", 0, "TfrmTrack", "btnGo", "Caption", "Search"},
                                });
  Window w;
  TranslateForm("FR", &w.form, dir_.str());

  EXPECT_EQ(w.form.windowTitle(), "Suivi des envois");
  EXPECT_EQ(w.label->text(), QString::fromUtf8("\xC3\x89tat"));
  EXPECT_EQ(w.label->toolTip(), QString::fromUtf8("L'\xC3\xA9tat"));
  EXPECT_EQ(w.button->text(), "Chercher");
  EXPECT_EQ(w.button->toolTip(), "Lance");
  EXPECT_EQ(w.check->text(), "Tous");
  EXPECT_EQ(w.radio->text(), "Un");
  EXPECT_EQ(w.group->title(), "Genre");
  EXPECT_EQ(w.panel->toolTip(), "Panneau");
  EXPECT_EQ(w.edit->text(), "456");
  EXPECT_EQ(w.edit->toolTip(), QString::fromUtf8("Num\xC3\xA9ro"));
  EXPECT_EQ(w.masked->toolTip(), "Code postal");
  EXPECT_EQ(w.combo->toolTip(), "Genre");
  ASSERT_EQ(w.combo->count(), 3);  // exactly the three rows, whatever it held
  EXPECT_EQ(w.combo->itemText(0), "Colis");
  EXPECT_EQ(w.combo->itemText(2), QString::fromUtf8("R\xC3\xA9"
                                                    "f\xC3\xA9rence"));
  EXPECT_EQ(w.comboKept->count(), 2);  // no rows: the design-time items stay
  EXPECT_EQ(w.comboKept->itemText(1), "Two");
  ASSERT_EQ(w.pickList->count(), 2);
  EXPECT_EQ(w.pickList->currentIndex(), 1);  // the current index survives the new items
  ASSERT_EQ(w.list->count(), 1);
  EXPECT_EQ(w.list->item(0)->text(), QString::fromUtf8("r\xC3\xA9sultat"));
  ASSERT_EQ(w.tabBar->count(), 2);
  EXPECT_EQ(w.tabBar->tabText(0), "lun");
  EXPECT_EQ(w.tabBar->tabText(1), "mar");
  EXPECT_EQ(w.memo->toPlainText(), "ligne 1\nligne 2");
  EXPECT_EQ(w.memo->toolTip(), "Notes");
  EXPECT_EQ(w.grid->toolTip(), QString::fromUtf8("D\xC3\xA9tail"));
  EXPECT_EQ(w.grid->windowTitle(), "");  // a grid has no caption row
  EXPECT_EQ(w.tree->toolTip(), QString::fromUtf8("\xC3\x89v\xC3\xA9nements"));
  EXPECT_EQ(w.pages->toolTip(), "Pages");
  EXPECT_EQ(w.pages->tabText(0), QString::fromUtf8("R\xC3\xA9sum\xC3\xA9"));
  EXPECT_EQ(w.pages->tabToolTip(0), QString::fromUtf8("Le r\xC3\xA9sum\xC3\xA9"));
  EXPECT_EQ(w.menu->title(), "Fichier");
  EXPECT_EQ(w.action->text(), "Quitter");
  EXPECT_EQ(w.action->toolTip(), "Ferme");
  EXPECT_EQ(w.action->statusTip(), "Ferme");
  EXPECT_EQ(w.dialogLabel->text(), "Status");  // another window's control keeps its text
}

TEST_F(TranslateFormTest, ControlsWithoutRowsKeepTheirDesignTexts) {
  MakeLanguageTable(dir_.str(), {{"US", 0, "TfrmTrack", "btnGo", "Caption", "Search"},
                                 {"FR", 0, "TfrmOther", "btnGo", "Caption", "Autre"}});
  Window w;
  TranslateForm("FR", &w.form, dir_.str());
  EXPECT_EQ(w.form.windowTitle(), "Tracking");
  EXPECT_EQ(w.button->text(), "Go");
  EXPECT_EQ(w.edit->text(), "123");
  EXPECT_EQ(w.combo->count(), 2);
  EXPECT_EQ(w.tabBar->count(), 3);
  EXPECT_EQ(w.memo->toPlainText(), "old");

  TranslateForm("US", &w.form, dir_.str());
  EXPECT_EQ(w.button->text(), "Search");
}

TEST_F(TranslateFormTest, WithoutTheTableTheWindowStaysAsDesigned) {
  Window w;
  TranslateForm("FR", &w.form, dir_.str());
  TranslateForm("FR", nullptr, dir_.str());
  EXPECT_EQ(w.form.windowTitle(), "Tracking");
  EXPECT_EQ(w.label->text(), "Status");
  EXPECT_EQ(w.combo->count(), 2);
}

}  // namespace
}  // namespace kv::station
