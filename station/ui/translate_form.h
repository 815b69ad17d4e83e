// TranslateForm: replaces the design-time texts of a Qt window with those of the LANGUAGE table
// ("FORM" tag, see station/texts.h) for a language code.
//
// The window's name is its object name, and so is each control's. The window's own caption is
// the row (window, window, "Caption"). Then every object of the window (its descendants in
// creation order, not those of another window inside it, and not Qt's own internal parts whose
// names are empty or start with "qt_") is looked up by its kind. The kinds of the station's
// windows and the Qt classes that play their roles, checked in this order (the first that
// matches applies; a class matches its subclasses too):
//
//   kind                          Qt class                        rows, in order -> property
//   menu item                     QAction                         Caption -> text,
//                                                                 Hint -> toolTip and statusTip
//   menu item with a submenu      QMenu                           Caption -> title, Hint -> toolTip
//   tab sheet                     a page of a QTabWidget          Caption -> the page's tab text,
//                                                                 Hint -> its tab tool tip
//   button, bitmap button,        QAbstractButton (QPushButton,   Caption -> text, Hint -> toolTip
//   speed button, check box,      QToolButton, QCheckBox,
//   radio button                  QRadioButton)
//   group box, radio group        QGroupBox                       Caption -> title, Hint -> toolTip
//   label, simple label           QLabel                          Caption -> text, Hint -> toolTip
//   edit box, masked edit box     QLineEdit (with or without an   Hint -> toolTip, Text -> text
//                                 input mask)
//   combo box                     QComboBox                       Hint -> toolTip, Text -> the edit
//                                                                 text (editable) or the current
//                                                                 item (not editable), Items
//   list box                      QListWidget                     Hint -> toolTip, Items
//   tab control                   QTabBar                         Hint -> toolTip, Tabs
//   memo                          QPlainTextEdit, QTextEdit       Hint -> toolTip, Lines -> the
//                                                                 plain text, one row a line
//   string grid, page control,    QTableView (QTableWidget),      Hint -> toolTip
//   tree view                     QTabWidget, QTreeView
//                                 (QTreeWidget)
//   panel, bevel                  QFrame (none of the above)      Caption -> windowTitle (a bare
//                                                                 frame shows no caption; a panel
//                                                                 that shows its caption is a
//                                                                 QLabel), Hint -> toolTip
//
// A single property keeps its value when there is no row. A list property (Items, Tabs, Lines)
// with at least one row becomes exactly those rows, in index order; with none it keeps its
// items. After its items are replaced, an editable combo box keeps its edit text and a
// non-editable one its current index (when the new list is long enough). Replaced tabs keep
// their data and icons by position. Table texts are Windows-1252 and are converted to UTF-8 only
// here, where they become Qt properties.
//
// With no LANGUAGE.DBF in `directory` (the programs' directory) the window is left as it is.
#pragma once

#include <string_view>

class QWidget;

namespace kv::station {

void TranslateForm(std::string_view language, QWidget* window, std::string_view directory);

}  // namespace kv::station
