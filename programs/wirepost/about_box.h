// The about box TfrmAbout: the program's file name and version, the link's protocol version, the
// connection mode, the mailbox id and the link log's state.
#pragma once

#include <QDialog>

class QLabel;
class QShowEvent;

namespace kv::transmit {
class TWirepostApp;
}

namespace kv::wirepost {

class TfrmAbout : public QDialog {
 public:
  TfrmAbout(QWidget* parent, transmit::TWirepostApp& app);

 protected:
  // Fills the values again on every showing.
  void showEvent(QShowEvent* event) override;

 private:
  void fill();

  transmit::TWirepostApp& app_;
  QLabel* lblAppName_;
  QLabel* lblVersion_;
  QLabel* lblZALVersion_;
  QLabel* lblModemType_;
  QLabel* lblMailboxId_;
  QLabel* lblLogLevel_;
  QLabel* lblDetailLevel_;
};

}  // namespace kv::wirepost
