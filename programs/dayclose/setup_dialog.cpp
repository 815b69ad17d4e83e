#include "programs/dayclose/setup_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "endofday/schedule.h"
#include "platform/datetime.h"
#include "station/ui/translate_form.h"

namespace kv::dayclose {

namespace {

QTime toQTime(platform::DateTime t) {
  int h = 0, m = 0, s = 0, ms = 0;
  platform::decodeTime(t, h, m, s, ms);
  return QTime(h, m, s);
}

platform::DateTime fromQTime(const QTime& t) {
  return platform::encodeTime(t.hour(), t.minute(), t.second());
}

}  // namespace

TfrmSetup::TfrmSetup(QWidget* parent, std::string ownSettingsFile, std::string language,
                     std::string programDir)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ownSettingsFile_(std::move(ownSettingsFile)),
      language_(std::move(language)),
      programDir_(std::move(programDir)) {
  setObjectName(QStringLiteral("frmSetup"));
  setWindowTitle(QStringLiteral("frmSetup"));
  setModal(true);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto label = [panel](const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), panel);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  auto timePicker = [panel](const char* name) {
    auto* t = new QTimeEdit(panel);
    t->setObjectName(QString::fromLatin1(name));
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
  };
  dtpStartTime_ = timePicker("dtpStartTime");
  dtpEndTime_ = timePicker("dtpEndTime");
  txtInterval_ = new QLineEdit(panel);
  txtInterval_->setObjectName(QStringLiteral("txtInterval"));
  auto* grid = new QGridLayout(panel);
  grid->addWidget(label("lblStartTime", "Start Time"), 0, 0);
  grid->addWidget(dtpStartTime_, 0, 1);
  grid->addWidget(label("lblEndTime", "End Time"), 1, 0);
  grid->addWidget(dtpEndTime_, 1, 1);
  grid->addWidget(label("lblInterval", "Run Interval"), 2, 0);
  grid->addWidget(txtInterval_, 2, 1);

  btnOk_ = new QPushButton(QStringLiteral("&Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOk_, &QPushButton::clicked, this, [this] { onOk(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);

  showMessage = [this](const QString& text) {
    QMessageBox::information(this, windowTitle(), text);
  };
  setFixedSize(274, 190);
}

void TfrmSetup::load() {
  const endofday::TSettings schedule(ownSettingsFile_);
  dtpStartTime_->setTime(toQTime(schedule.StartTime));
  dtpEndTime_->setTime(toQTime(schedule.EndTime));
  txtInterval_->setText(QString::number(schedule.Interval));
}

void TfrmSetup::showEvent(QShowEvent* event) {
  load();
  if (!programDir_.empty()) station::TranslateForm(language_, this, programDir_);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}

void TfrmSetup::onOk() {
  const platform::DateTime start = fromQTime(dtpStartTime_->time());
  const platform::DateTime end = fromQTime(dtpEndTime_->time());
  long interval = 0;
  std::string message;
  if (!endofday::CheckSetup(txtInterval_->text().toStdString(), start, end, interval, message)) {
    showMessage(QString::fromStdString(message));
    return;
  }
  std::string error;
  if (!endofday::TSettings(ownSettingsFile_, start, end, interval).Save(error)) {
    showMessage(QString::fromStdString("The schedule could not be saved: " + error));
    return;
  }
  accept();
}

}  // namespace kv::dayclose
