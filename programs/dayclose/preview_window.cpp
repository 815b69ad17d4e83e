#include "programs/dayclose/preview_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::dayclose {

namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TfrmPreview::TfrmPreview(QWidget* parent, endofday::TClosePreview preview,
                         endofday::TCloseConfig config, std::function<void()> runClose)
    : QDialog(parent),
      preview_(std::move(preview)),
      config_(std::move(config)),
      runClose_(std::move(runClose)) {
  setObjectName(QStringLiteral("frmPreview"));
  setWindowTitle(qs(config_.Text("Close preview", "Aperçu de la fermeture")));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* lblFilter = new QLabel(qs(config_.Text("Show:", "Afficher :")), this);
  lblFilter->setObjectName(QStringLiteral("lblFilter"));
  cboFilter_ = new QComboBox(this);
  cboFilter_->setObjectName(QStringLiteral("cboFilter"));
  cboFilter_->addItem(qs(config_.Text("Every shipment", "Tous les envois")));
  for (auto outcome : endofday::kPreviewOutcomes) {
    cboFilter_->addItem(qs(endofday::OutcomeText(config_, outcome)));
  }
  top->addWidget(lblFilter);
  top->addWidget(cboFilter_, 1);
  layout->addLayout(top);

  grdShipments_ = new QTableWidget(this);
  grdShipments_->setObjectName(QStringLiteral("grdShipments"));
  grdShipments_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdShipments_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdShipments_->verticalHeader()->setVisible(false);
  const QStringList headers = {qs(config_.Text("Shipment", "Envoi")),
                               qs(config_.Text("Tracking number", "Numéro de repérage")),
                               qs(config_.Text("Shipper", "Expéditeur")),
                               qs(config_.Text("Consignee", "Destinataire")),
                               qs(config_.Text("Outcome", "Résultat")),
                               qs(config_.Text("Manifest", "Manifeste")),
                               qs(config_.Text("Why", "Pourquoi"))};
  grdShipments_->setColumnCount(static_cast<int>(headers.size()));
  grdShipments_->setHorizontalHeaderLabels(headers);
  grdShipments_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grdShipments_, 1);

  lblTotals_ = new QLabel(this);
  lblTotals_->setObjectName(QStringLiteral("lblTotals"));
  lblTotals_->setWordWrap(true);
  layout->addWidget(lblTotals_);

  auto* buttons = new QHBoxLayout;
  btnClose_ = new QPushButton(qs(config_.Text("&Run the close now", "&Lancer la fermeture")), this);
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  btnCancel_ = new QPushButton(qs(config_.Text("Cl&ose", "&Fermer")), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch(1);
  buttons->addWidget(btnClose_);
  buttons->addWidget(btnCancel_);
  layout->addLayout(buttons);

  connect(cboFilter_, &QComboBox::currentIndexChanged, this, [this](int i) { SetFilter(i); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  QString totals;
  for (auto outcome : endofday::kPreviewOutcomes) {
    const auto it = preview_.totals.find(outcome);
    if (!totals.isEmpty()) totals += QStringLiteral("   ");
    totals += qs(endofday::OutcomeText(config_, outcome)) + QStringLiteral(": ") +
              QString::number(it == preview_.totals.end() ? 0 : it->second);
  }
  if (!preview_.newShipments) {
    totals += QStringLiteral("\n") +
              qs(config_.Text("The close would not run: there is nothing new to close",
                              "La fermeture ne ferait rien : aucun nouvel envoi à fermer"));
  }
  lblTotals_->setText(totals);
  resize(760, 420);
  Fill();
}

void TfrmPreview::SetFilter(int index) {
  if (cboFilter_->currentIndex() != index) {
    cboFilter_->setCurrentIndex(index);  // comes back here through the signal
    return;
  }
  Fill();
}

int TfrmPreview::VisibleRows() const {
  return grdShipments_->rowCount();
}

void TfrmPreview::Fill() {
  const int index = cboFilter_->currentIndex();
  const endofday::TPreviewOutcome* outcome =
      index > 0 ? &endofday::kPreviewOutcomes[index - 1] : nullptr;
  const std::vector<size_t> rows = endofday::FilterPreview(preview_, outcome);
  grdShipments_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const endofday::TPreviewRow& row = preview_.rows[rows[static_cast<size_t>(r)]];
    const QString cells[] = {QString::number(row.id),
                             qs(row.trackNo),
                             qs(row.shipperId),
                             qs(row.consignee),
                             qs(endofday::OutcomeText(config_, row.outcome)),
                             qs(row.manifest),
                             qs(endofday::ReasonText(config_, row))};
    for (int c = 0; c < 7; ++c) grdShipments_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  grdShipments_->resizeColumnsToContents();
}

void TfrmPreview::btnCloseClick() {
  accept();
  if (runClose_) runClose_();
}

}  // namespace kv::dayclose
