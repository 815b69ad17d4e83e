// The add window TfrmInput ("Add to tracking list"): the tracking number (upper case), the check
// box "Sequential?" that shows "How many in total?" and its box (two characters at most), and
// "&Ok" / "&Cancel". "&Ok" checks the input (transmit/tracking/track_numbers.h) and keeps the
// window open with a message when it is wrong; Enter in the number box closes it with Ok at once,
// unchecked.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::wirepost {

class TfrmInput : public QDialog {
 public:
  TfrmInput(QWidget* parent, std::string language);

  // Shows a message to the clerk (a message box; tests put a recorder here).
  std::function<void(const QString&)> showMessage;

  // The input, as entered (UTF-8).
  std::string TrackNo() const;
  bool Sequential() const;
  std::string HowMany() const;

  // Handlers.
  void btnOkClick();
  void chkSeqClick();
  // True when the key was Enter (the window then closed with Ok).
  bool txtTrackNoKeyPress(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string language_;
  QLineEdit* txtTrackNo_;
  QCheckBox* chkSeq_;
  QLabel* lblHowMany_;
  QLineEdit* txtHowMany_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
};

}  // namespace kv::wirepost
