// The setup dialog TfrmSetup: the schedule's start and end times and its interval. OK checks the
// values (endofday/schedule.h CheckSetup), saves them to the own settings file and closes with
// the OK result; a refused value shows its message and leaves the dialog open.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace kv::dayclose {

class TfrmSetup : public QDialog {
 public:
  // `ownSettingsFile`: Dayclose.ini. The values are loaded when the dialog is shown.
  TfrmSetup(QWidget* parent, std::string ownSettingsFile, std::string language = "US",
            std::string programDir = {});

  // Shows a message; by default an information box. Tests put their own in.
  std::function<void(const QString& text)> showMessage;

  // btnOkClick.
  void onOk();

  QTimeEdit* dtpStartTime() const { return dtpStartTime_; }
  QTimeEdit* dtpEndTime() const { return dtpEndTime_; }
  QLineEdit* txtInterval() const { return txtInterval_; }

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow

 private:
  void load();

  std::string ownSettingsFile_;
  std::string language_;
  std::string programDir_;
  QTimeEdit* dtpStartTime_;
  QTimeEdit* dtpEndTime_;
  QLineEdit* txtInterval_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
};

}  // namespace kv::dayclose
