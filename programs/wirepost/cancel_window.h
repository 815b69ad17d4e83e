// The pending-pickups window TfrmCancel: the pickup requests of the pickup table that are not
// cancelled and are ready today or later, one grid row each (date, time, pickup number, order
// number, packages, envelopes), and the buttons "&Ok" and "&Cancel" that close it with their
// results. Wirepost creates it at start; cancelling itself is the pickup program's work.
#pragma once

#include <QDialog>
#include <string>

#include "platform/datetime.h"

class QPushButton;
class QShowEvent;
class QTableWidget;

namespace kv::transmit {
class TWirepostApp;
}

namespace kv::wirepost {

class TfrmCancel : public QDialog {
 public:
  TfrmCancel(QWidget* parent, transmit::TWirepostApp& app);

  // Fills the grid from the pickup table as of `today` (showing does this with today's date).
  // False with `error` when the table could not be read; the grid then shows its header and one
  // empty row.
  bool Fill(platform::DateTime today, std::string& error);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  transmit::TWirepostApp& app_;
  QTableWidget* PickGrid_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
};

}  // namespace kv::wirepost
