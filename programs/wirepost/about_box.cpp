#include "programs/wirepost/about_box.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "link/zal_registry.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "transmit/wirepost_app.h"

namespace kv::wirepost {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent, transmit::TWirepostApp& app) : QDialog(parent), app_(app) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About Zalsend"));
  setModal(true);

  auto* grid = new QGridLayout;
  int row = 0;
  auto pair = [&](const char* captionName, const char* caption, const char* valueName) {
    grid->addWidget(makeLabel(this, captionName, QString::fromUtf8(caption)), row, 0);
    QLabel* value = makeLabel(this, valueName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(value, row, 1);
    ++row;
    return value;
  };
  lblAppName_ = pair("Label1", "Application Name:", "lblAppName");
  lblVersion_ = pair("Label2", "Software Version:", "lblVersion");
  lblZALVersion_ = pair("Label3", "ZALLink Version:", "lblZALVersion");
  lblModemType_ = pair("Label4", "Modem Type:", "lblModemType");
  lblMailboxId_ = pair("Label5", "Mailbox Id:", "lblMailboxId");
  lblLogLevel_ = pair("Label6", "Log Level:", "lblLogLevel");
  lblDetailLevel_ = pair("Label7", "Detail Level:", "lblDetailLevel");

  auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
  ok->setObjectName(QStringLiteral("btnOk"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmAbout::showEvent(QShowEvent* event) {
  fill();
  QDialog::showEvent(event);
}

void TfrmAbout::fill() {
  std::filesystem::path exe = platform::executablePath();
  lblAppName_->setText(QString::fromStdString(exe.filename().string()));
  lblVersion_->setText(QString::fromStdString(platform::getFileVersion(exe)));

  QString commVersion;
  if (auto* http = app_.Link().http2) {
    int16_t major = 0;
    int16_t minor = 0;
    if (http->GetCommVersion(major, minor) == 0)
      commVersion = QStringLiteral("%1.%2").arg(major).arg(minor);
  }
  lblZALVersion_->setText(commVersion);

  // No modem here: the connection mode the link uses takes its place.
  QString mode = QStringLiteral("Direct (HTTPS)");
  if (link::ReadZALRegistry(link::kIspKey, "ISPEnabled") == "y") {
    mode = QStringLiteral("ISP (HTTPS)");
  } else if (link::ReadZALRegistry(link::kZalnetKey, "ZALNETEnabled") == "y") {
    mode = QStringLiteral("ZALNET (HTTPS)");
  }
  lblModemType_->setText(mode);

  QString mailbox;
  if (auto* settings = app_.Settings()) {
    mailbox = QString::fromStdString(platform::cp1252ToUtf8(settings->MailboxID().Value()));
  }
  lblMailboxId_->setText(mailbox);
  lblLogLevel_->setText(app_.LogChecked() ? QStringLiteral("On") : QStringLiteral("Off"));
  lblDetailLevel_->setText(app_.LogChecked() ? QStringLiteral("Requests") : QStringLiteral("None"));
}

}  // namespace kv::wirepost
