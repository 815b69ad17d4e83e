#include "station/ui/translate_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "station/texts.h"

namespace kv::station {

namespace {

QString ToQt(const std::string& cp1252) {
  return QString::fromStdString(platform::cp1252ToUtf8(cp1252));
}

QStringList ToQt(const std::vector<std::string>& items) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(items.size()));
  for (const auto& item : items) out.append(ToQt(item));
  return out;
}

// The name of an object as the table's keys hold it.
std::string NameOf(const QObject* o) {
  return platform::utf8ToCp1252(o->objectName().toStdString());
}

// The tab widget whose page `w` is, or null.
QTabWidget* TabWidgetOfPage(QWidget* w) {
  auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
  if (stack == nullptr) return nullptr;
  auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  return (tabs != nullptr && tabs->indexOf(w) >= 0) ? tabs : nullptr;
}

class Translator {
 public:
  explicit Translator(TFormTexts& texts) : texts_(texts) {}

  void Component(QObject* o) {
    name_ = NameOf(o);
    if (auto* action = qobject_cast<QAction*>(o)) {
      if (auto t = Single("Caption")) action->setText(*t);
      if (auto t = Single("Hint")) {
        action->setToolTip(*t);
        action->setStatusTip(*t);
      }
      return;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (w == nullptr) return;
    if (auto* menu = qobject_cast<QMenu*>(w)) {
      if (auto t = Single("Caption")) menu->setTitle(*t);
      Hint(w);
    } else if (QTabWidget* tabs = TabWidgetOfPage(w)) {
      const int index = tabs->indexOf(w);
      if (auto t = Single("Caption")) tabs->setTabText(index, *t);
      if (auto t = Single("Hint")) tabs->setTabToolTip(index, *t);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (auto t = Single("Caption")) button->setText(*t);
      Hint(w);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (auto t = Single("Caption")) group->setTitle(*t);
      Hint(w);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      if (auto t = Single("Caption")) label->setText(*t);
      Hint(w);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      Hint(w);
      if (auto t = Single("Text")) edit->setText(*t);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      Combo(combo);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
      Hint(w);
      const QStringList items = List("Items");
      if (!items.isEmpty()) {
        list->clear();
        list->addItems(items);
      }
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
      Hint(w);
      Tabs(bar);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
      Hint(w);
      const QStringList lines = List("Lines");
      if (!lines.isEmpty()) plain->setPlainText(lines.join(QChar('\n')));
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
      Hint(w);
      const QStringList lines = List("Lines");
      if (!lines.isEmpty()) rich->setPlainText(lines.join(QChar('\n')));
    } else if (qobject_cast<QTableView*>(w) != nullptr || qobject_cast<QTreeView*>(w) != nullptr ||
               qobject_cast<QTabWidget*>(w) != nullptr) {
      Hint(w);
    } else if (qobject_cast<QFrame*>(w) != nullptr) {
      if (auto t = Single("Caption")) w->setWindowTitle(*t);
      Hint(w);
    }
  }

 private:
  std::optional<QString> Single(std::string_view property) {
    std::optional<std::string> text = texts_.Find(name_, property);
    if (!text) return std::nullopt;
    return ToQt(*text);
  }

  QStringList List(std::string_view property) { return ToQt(texts_.FindList(name_, property)); }

  void Hint(QWidget* w) {
    if (auto t = Single("Hint")) w->setToolTip(*t);
  }

  void Combo(QComboBox* combo) {
    Hint(combo);
    if (auto t = Single("Text")) {
      if (combo->isEditable()) {
        combo->setEditText(*t);
      } else {
        combo->setCurrentText(*t);
      }
    }
    const QStringList items = List("Items");
    if (items.isEmpty()) return;
    const QString editText = combo->currentText();
    const int index = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    if (combo->isEditable()) {
      combo->setEditText(editText);
    } else {
      combo->setCurrentIndex(index < combo->count() ? index : -1);
    }
  }

  void Tabs(QTabBar* bar) {
    const QStringList tabs = List("Tabs");
    if (tabs.isEmpty()) return;
    while (bar->count() > tabs.size()) bar->removeTab(bar->count() - 1);
    for (int i = 0; i < tabs.size(); ++i) {
      if (i < bar->count()) {
        bar->setTabText(i, tabs[i]);
      } else {
        bar->addTab(tabs[i]);
      }
    }
  }

  TFormTexts& texts_;
  std::string name_;
};

// The window's objects in creation order, depth first; another window inside it (a dialog)
// is its own form and is left out, but a menu (a pop-up window) belongs to this one.
void Walk(QObject* parent, Translator& translator) {
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w != nullptr && w->isWindow() && qobject_cast<QMenu*>(w) == nullptr) continue;
    const QString name = child->objectName();
    if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_"))) translator.Component(child);
    Walk(child, translator);
  }
}

}  // namespace

void TranslateForm(std::string_view language, QWidget* window, std::string_view directory) {
  if (window == nullptr) return;
  const std::string windowName = NameOf(window);
  TFormTexts texts(language, windowName, directory);
  if (!texts.IsOpen()) return;
  if (auto caption = texts.Find(windowName, "Caption")) window->setWindowTitle(ToQt(*caption));
  Translator translator(texts);
  Walk(window, translator);
}

}  // namespace kv::station
