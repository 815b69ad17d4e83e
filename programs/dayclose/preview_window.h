// The close preview window TfrmPreview: every open shipment with what the next close would do
// with it and why (endofday/close_preview.h), a filter per outcome, the totals, and a button
// that runs the close from here. Texts in the station's language.
#pragma once

#include <QDialog>
#include <functional>

#include "endofday/close_preview.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kv::dayclose {

class TfrmPreview : public QDialog {
 public:
  // `runClose` runs the close (the main window's Manual EOD); the window closes first.
  TfrmPreview(QWidget* parent, endofday::TClosePreview preview, endofday::TCloseConfig config,
              std::function<void()> runClose);

  // cboFilter's choice: 0 every shipment, then one entry per outcome (kPreviewOutcomes).
  void SetFilter(int index);
  // The rows grdShipments shows now.
  int VisibleRows() const;

 private:
  void Fill();
  void btnCloseClick();

  endofday::TClosePreview preview_;
  endofday::TCloseConfig config_;
  std::function<void()> runClose_;
  QComboBox* cboFilter_;
  QTableWidget* grdShipments_;
  QLabel* lblTotals_;
  QPushButton* btnClose_;
  QPushButton* btnCancel_;
};

}  // namespace kv::dayclose
