#include "programs/wirepost/cancel_window.h"

#include <QAbstractItemView>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <string>

#include "transmit/pickup.h"
#include "transmit/wirepost_app.h"

namespace kv::wirepost {

namespace {

constexpr int kColumnWidths[6] = {82, 82, 119, 120, 77, 80};

QString q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

TfrmCancel::TfrmCancel(QWidget* parent, transmit::TWirepostApp& app) : QDialog(parent), app_(app) {
  setObjectName(QStringLiteral("frmCancel"));
  setWindowTitle(QStringLiteral("Cancel Pickup Request"));

  PickGrid_ = new QTableWidget(2 - 1, 6, this);  // the header is the grid's own header row
  PickGrid_->setObjectName(QStringLiteral("PickGrid"));
  PickGrid_->verticalHeader()->setVisible(false);  // no fixed column
  PickGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  PickGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
  PickGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PickGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PickGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  PickGrid_->setFont(font);
  PickGrid_->setStyleSheet(QStringLiteral("color: black;"));
  int width = 0;
  for (int c = 0; c < 6; ++c) {
    PickGrid_->setColumnWidth(c, kColumnWidths[c]);
    width += kColumnWidths[c];
  }

  btnOk_ = new QPushButton(QStringLiteral("&Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PickGrid_, 1);
  layout->addLayout(buttons);
  PickGrid_->setMinimumWidth(width + 24);  // the columns and the vertical scroll bar
  resize(width + 48, 260);
}

bool TfrmCancel::Fill(platform::DateTime today, std::string& error) {
  transmit::TPickupGrid grid;
  const bool ok = transmit::LoadPickupGrid(app_.ProgramDir(), app_.Language(), today, grid, error);
  setWindowTitle(q(grid.caption));
  btnOk_->setText(q(grid.okButton));
  btnCancel_->setText(q(grid.cancelButton));
  QStringList headers;
  for (const std::string& h : grid.headers) headers << q(h);
  PickGrid_->setHorizontalHeaderLabels(headers);
  PickGrid_->setRowCount(static_cast<int>(grid.rows.size()));
  for (int r = 0; r < static_cast<int>(grid.rows.size()); ++r) {
    for (int c = 0; c < 6; ++c) {
      PickGrid_->setItem(r, c, new QTableWidgetItem(q(grid.rows[static_cast<size_t>(r)][c])));
    }
  }
  return ok;
}

void TfrmCancel::showEvent(QShowEvent* event) {
  std::string error;  // a missing table shows as no pending request
  Fill(platform::today(), error);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}

}  // namespace kv::wirepost
