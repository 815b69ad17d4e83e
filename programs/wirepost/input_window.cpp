#include "programs/wirepost/input_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "transmit/tracking/track_numbers.h"

namespace kv::wirepost {

TfrmInput::TfrmInput(QWidget* parent, std::string language)
    : QDialog(parent), language_(std::move(language)) {
  setObjectName(QStringLiteral("frmInput"));
  setWindowTitle(QStringLiteral("Add to tracking list"));
  showMessage = [this](const QString& text) {
    QMessageBox::information(this, windowTitle(), text);
  };

  txtTrackNo_ = new QLineEdit(this);
  txtTrackNo_->setObjectName(QStringLiteral("txtTrackNo"));
  txtTrackNo_->setMaxLength(40);
  connect(txtTrackNo_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int cursor = txtTrackNo_->cursorPosition();
    txtTrackNo_->setText(text.toUpper());
    txtTrackNo_->setCursorPosition(cursor);
  });
  txtTrackNo_->installEventFilter(this);
  chkSeq_ = new QCheckBox(QStringLiteral("Sequential?"), this);
  chkSeq_->setObjectName(QStringLiteral("chkSeq"));
  connect(chkSeq_, &QCheckBox::clicked, this, [this] { chkSeqClick(); });
  lblHowMany_ = new QLabel(QStringLiteral("How many in total?"), this);
  lblHowMany_->setObjectName(QStringLiteral("lblHowMany"));
  txtHowMany_ = new QLineEdit(this);
  txtHowMany_->setObjectName(QStringLiteral("txtHowMany"));
  txtHowMany_->setMaxLength(2);
  lblHowMany_->setVisible(false);
  txtHowMany_->setVisible(false);

  btnOk_ = new QPushButton(QStringLiteral("&Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setAutoDefault(false);
  btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnCancel_->setAutoDefault(false);
  connect(btnOk_, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* fields = new QGridLayout;
  fields->addWidget(txtTrackNo_, 0, 0, 1, 2);
  fields->addWidget(chkSeq_, 1, 0, 1, 2);
  fields->addWidget(lblHowMany_, 2, 0);
  fields->addWidget(txtHowMany_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
}

std::string TfrmInput::TrackNo() const {
  return txtTrackNo_->text().toStdString();
}

bool TfrmInput::Sequential() const {
  return chkSeq_->isChecked();
}

std::string TfrmInput::HowMany() const {
  return txtHowMany_->text().toStdString();
}

void TfrmInput::chkSeqClick() {
  lblHowMany_->setVisible(chkSeq_->isChecked());
  txtHowMany_->setVisible(chkSeq_->isChecked());
}

void TfrmInput::btnOkClick() {
  using Focus = transmit::tracking::TInputCheck::Focus;
  const auto check =
      transmit::tracking::CheckTrackInput(language_, TrackNo(), Sequential(), HowMany());
  if (check.ok) {
    accept();
    return;
  }
  showMessage(QString::fromStdString(check.message));
  (check.focus == Focus::HowMany ? txtHowMany_ : txtTrackNo_)->setFocus();
}

bool TfrmInput::txtTrackNoKeyPress(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  accept();
  return true;
}

bool TfrmInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtTrackNo_ && event->type() == QEvent::KeyPress) {
    if (txtTrackNoKeyPress(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kv::wirepost
