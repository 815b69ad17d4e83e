// The communication setup dialog TfrmSetup, the dialog behind the setup component's ShowSetup
// (switch /I, menu "&Communications"): edits the link's settings (transmit/link_settings.h) and
// writes them where the link reads them.
#pragma once

#include <QDialog>
#include <string>

#include "transmit/link_settings.h"

class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kv::transmit {
class TWirepostApp;
}

namespace kv::wirepost {

class TfrmSetup : public QDialog {
 public:
  // Shows the settings as they are now (app.Settings() must exist).
  TfrmSetup(QWidget* parent, transmit::TWirepostApp& app);

  // The settings as the dialog's controls hold them.
  transmit::TLinkSettings Edited() const;
  // Validates and writes them; false with the reason (nothing is written when they are invalid).
  bool Save(std::string& error);

  // Shows the dialog for ShowSetup: kSetupSaved after "Ok" saved, kSetupCancelled otherwise.
  static int Run(QWidget* parent, transmit::TWirepostApp& app);

 private:
  void load(const transmit::TLinkSettings& s);
  void onOk();
  void onBrowse();

  transmit::TWirepostApp& app_;
  QLineEdit* txtAddress_;
  QLineEdit* txtPrivateAddress_;
  QLineEdit* txtCAFile_;
  QRadioButton* rdoDirect_;
  QRadioButton* rdoISP_;
  QRadioButton* rdoZALNET_;
  QLineEdit* txtProxyAddress_;
  QLineEdit* txtProxyPort_;
  QSpinBox* spnConnectTimeout_;
  QSpinBox* spnStallTimeout_;
};

}  // namespace kv::wirepost
