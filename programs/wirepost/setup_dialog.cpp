#include "programs/wirepost/setup_dialog.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "transmit/wirepost_app.h"

namespace kv::wirepost {

namespace {

template <class W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QString q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

TfrmSetup::TfrmSetup(QWidget* parent, transmit::TWirepostApp& app) : QDialog(parent), app_(app) {
  setObjectName(QStringLiteral("frmSetup"));
  setWindowTitle(q(app_.Text("Communication Setup", "Configuration des communications")));
  setModal(true);

  txtAddress_ = named(new QLineEdit(this), "txtAddress");
  txtAddress_->setPlaceholderText(
      QStringLiteral("dc.example.net or https://dc.example.net:443/zal"));
  txtPrivateAddress_ = named(new QLineEdit(this), "txtPrivateAddress");
  txtCAFile_ = named(new QLineEdit(this), "txtCAFile");
  auto* browse =
      named(new QPushButton(q(app_.Text("&Browse...", "&Parcourir...")), this), "btnBrowse");
  auto* caRow = new QHBoxLayout;
  caRow->addWidget(txtCAFile_);
  caRow->addWidget(browse);

  auto* mode = named(new QGroupBox(q(app_.Text("Connection", "Connexion")), this), "grpMode");
  rdoDirect_ = named(new QRadioButton(q(app_.Text("&Direct", "&Directe")), mode), "rdoDirect");
  rdoISP_ = named(new QRadioButton(q(app_.Text("&ISP", "&FSI")), mode), "rdoISP");
  rdoZALNET_ = named(new QRadioButton(QStringLiteral("&ZALNET"), mode), "rdoZALNET");
  auto* modeLayout = new QHBoxLayout(mode);
  modeLayout->addWidget(rdoDirect_);
  modeLayout->addWidget(rdoISP_);
  modeLayout->addWidget(rdoZALNET_);

  txtProxyAddress_ = named(new QLineEdit(this), "txtProxyAddress");
  txtProxyPort_ = named(new QLineEdit(this), "txtProxyPort");
  txtProxyPort_->setMaxLength(5);
  spnConnectTimeout_ = named(new QSpinBox(this), "spnConnectTimeout");
  spnStallTimeout_ = named(new QSpinBox(this), "spnStallTimeout");
  for (QSpinBox* spin : {spnConnectTimeout_, spnStallTimeout_}) {
    spin->setRange(static_cast<int>(transmit::kMinTimeoutSeconds),
                   static_cast<int>(transmit::kMaxTimeoutSeconds));
  }

  auto* form = new QFormLayout;
  auto label = [&](const char* name, const char* english, const char* french) {
    return named(new QLabel(q(app_.Text(english, french)), this), name);
  };
  form->addRow(label("lblAddress", "Data centre address:", "Adresse du centre de données :"),
               txtAddress_);
  form->addRow(label("lblPrivateAddress", "Private network address:", "Adresse du réseau privé :"),
               txtPrivateAddress_);
  form->addRow(
      label("lblCAFile", "Certificate authority file:", "Fichier de l'autorité de certification :"),
      caRow);
  form->addRow(mode);
  form->addRow(label("lblProxyAddress", "Proxy address:", "Adresse du mandataire :"),
               txtProxyAddress_);
  form->addRow(label("lblProxyPort", "Proxy port:", "Port du mandataire :"), txtProxyPort_);
  form->addRow(
      label("lblConnectTimeout", "Connect time-out (seconds):", "Délai de connexion (secondes) :"),
      spnConnectTimeout_);
  form->addRow(label("lblStallTimeout", "Stalled transfer time-out (seconds):",
                     "Délai de transfert bloqué (secondes) :"),
               spnStallTimeout_);

  auto* ok = named(new QPushButton(QStringLiteral("&Ok"), this), "btnOk");
  ok->setDefault(true);
  auto* cancel = named(new QPushButton(q(app_.Text("&Cancel", "&Annuler")), this), "btnCancel");
  connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, [this] { onBrowse(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  if (app_.Settings()) load(transmit::LoadLinkSettings(*app_.Settings()));
}

void TfrmSetup::load(const transmit::TLinkSettings& s) {
  txtAddress_->setText(q(s.address));
  txtPrivateAddress_->setText(q(s.privateNetworkAddress));
  txtCAFile_->setText(q(s.caFile));
  rdoDirect_->setChecked(s.mode == link::kModeDirect);
  rdoISP_->setChecked(s.mode == link::kModeIsp);
  rdoZALNET_->setChecked(s.mode == link::kModeZalnet);
  txtProxyAddress_->setText(q(s.proxyAddress));
  txtProxyPort_->setText(q(s.proxyPort));
  spnConnectTimeout_->setValue(static_cast<int>(s.connectTimeoutSeconds));
  spnStallTimeout_->setValue(static_cast<int>(s.stallSeconds));
}

transmit::TLinkSettings TfrmSetup::Edited() const {
  transmit::TLinkSettings s;
  s.address = txtAddress_->text().trimmed().toStdString();
  s.privateNetworkAddress = txtPrivateAddress_->text().trimmed().toStdString();
  s.caFile = txtCAFile_->text().trimmed().toStdString();
  s.mode = rdoISP_->isChecked()      ? link::kModeIsp
           : rdoZALNET_->isChecked() ? link::kModeZalnet
                                     : link::kModeDirect;
  s.proxyAddress = txtProxyAddress_->text().trimmed().toStdString();
  s.proxyPort = txtProxyPort_->text().trimmed().toStdString();
  s.connectTimeoutSeconds = spnConnectTimeout_->value();
  s.stallSeconds = spnStallTimeout_->value();
  return s;
}

bool TfrmSetup::Save(std::string& error) {
  if (!app_.Settings()) {
    error = "The settings are not open";
    return false;
  }
  return transmit::SaveLinkSettings(*app_.Settings(), Edited(), error);
}

void TfrmSetup::onOk() {
  std::string error;
  if (Save(error)) {
    accept();
    return;
  }
  QMessageBox::warning(this, windowTitle(), q(error));
}

void TfrmSetup::onBrowse() {
  QString file = QFileDialog::getOpenFileName(
      this, q(app_.Text("Certificate authority file", "Fichier de l'autorité de certification")),
      txtCAFile_->text(), QStringLiteral("PEM (*.pem *.crt);;* (*)"));
  if (!file.isEmpty()) txtCAFile_->setText(file);
}

int TfrmSetup::Run(QWidget* parent, transmit::TWirepostApp& app) {
  if (!app.Settings()) return transmit::kSetupCancelled;
  TfrmSetup dialog(parent, app);
  return dialog.exec() == QDialog::Accepted ? transmit::kSetupSaved : transmit::kSetupCancelled;
}

}  // namespace kv::wirepost
