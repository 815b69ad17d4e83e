#include "programs/wirepost/track_window.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "programs/wirepost/input_window.h"
#include "station/ui/translate_form.h"
#include "transmit/wirepost_app.h"
#include "xbase/tabutil.h"

namespace kv::wirepost {

namespace {

namespace tr = transmit::tracking;

QString q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

QString lines(const std::vector<std::string>& all) {
  QStringList out;
  for (const std::string& l : all) out << q(l);
  return out.join(QLatin1Char('\n'));
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

QPlainTextEdit* memo(QWidget* parent, const char* name) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(QString::fromLatin1(name));
  m->setReadOnly(true);
  m->setFocusPolicy(Qt::NoFocus);
  return m;
}

}  // namespace

TfrmTrack::TfrmTrack(QWidget* parent, transmit::TWirepostApp& app,
                     station::TPrintDispatchOptions printOptions)
    : QDialog(parent), app_(app) {
  setObjectName(QStringLiteral("frmTrack"));
  setWindowTitle(QStringLiteral("Tracking"));
  runInput = [](TfrmInput& input) { return input.exec(); };

  TrackList_ = new QListWidget(this);
  TrackList_->setObjectName(QStringLiteral("TrackList"));
  TrackList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(TrackList_, &QListWidget::itemClicked, this, [this] { TrackListClick(); });
  Titles_ = memo(this, "Titles");
  Info_ = memo(this, "Info");

  Notebook_ = new QStackedWidget(this);
  Notebook_->setObjectName(QStringLiteral("Notebook"));
  auto* pageDefault = new QWidget(Notebook_);
  pageDefault->setObjectName(QStringLiteral("Default"));
  TrackGrid_ = new QTableWidget(1, 6, pageDefault);
  TrackGrid_->setObjectName(QStringLiteral("TrackGrid"));
  TrackGrid_->verticalHeader()->setVisible(false);
  TrackGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TrackGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  (new QVBoxLayout(pageDefault))->addWidget(TrackGrid_);
  auto* pageSplash = new QLabel(Notebook_);
  pageSplash->setObjectName(QStringLiteral("Splash"));
  pageSplash->setAlignment(Qt::AlignCenter);
  pageSplash->setPixmap(QIcon::fromTheme(QStringLiteral("mail-send")).pixmap(96, 96));
  Notebook_->addWidget(pageDefault);
  Notebook_->addWidget(pageSplash);

  pnlButtons_ = new QFrame(this);
  pnlButtons_->setObjectName(QStringLiteral("pnlButtons"));
  btnAdd_ = button(pnlButtons_, "btnAdd", "&Add");
  btnDelete_ = button(pnlButtons_, "btnDelete", "&Delete");
  btnDial_ = button(pnlButtons_, "btnDial", "&Track");
  btnPrintPOD_ = button(pnlButtons_, "btnPrintPOD", "&Print POD");
  connect(btnAdd_, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDelete_, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnDial_, &QPushButton::clicked, this, [this] { btnDialClick(); });
  connect(btnPrintPOD_, &QPushButton::clicked, this, [this] { btnPrintPODClick(); });
  auto* buttons = new QHBoxLayout(pnlButtons_);
  for (QPushButton* b : {btnAdd_, btnDelete_, btnDial_, btnPrintPOD_}) buttons->addWidget(b);
  buttons->addStretch();

  auto* summary = new QHBoxLayout;
  summary->addWidget(Titles_, 1);
  summary->addWidget(Info_, 2);
  auto* right = new QVBoxLayout;
  right->addLayout(summary, 1);
  right->addWidget(Notebook_, 2);
  auto* top = new QHBoxLayout;
  top->addWidget(TrackList_, 1);
  top->addLayout(right, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(pnlButtons_);
  resize(780, 480);

  tr::TTrackEnvironment env;
  env.request = transmit::RequestContextOf(app_);
  env.language = app_.Language();
  env.repaint = [this] {
    renderInfo();
    if (isVisible()) repaint();
  };
  env.enableControls = [this](bool enabled) { enableControls(enabled); };
  env.pause = [] { xbase::delay(2); };
  env.printOptions = std::move(printOptions);
  form_ = std::make_unique<tr::TTrackForm>(std::move(env));
}

TfrmTrack::~TfrmTrack() {
  form_.reset();
  app_.AttachLinkEvents();
}

void TfrmTrack::Run(QWidget* parent, transmit::TWirepostApp& app) {
  TfrmTrack window(parent, app);
  window.exec();
}

void TfrmTrack::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TfrmTrack::FormShow() {
  link::SetLinkEvents(
      app_.Link(),
      [this](int16_t code, std::string& text, bool& abort) {
        form_->OnICCNotify(code, text, abort);
      },
      [this](std::string& text, int16_t code, int32_t bytes, int32_t total) {
        form_->OnZALlinkNotify(text, code, bytes, total);
      });
  station::TranslateForm(app_.Language(), this,
                         app_.Settings() ? app_.Settings()->ProgramDir() : app_.ProgramDir());
  form_->Show(TrackGrid_->width());
  TrackList_->clear();
  render();
}

std::vector<int> TfrmTrack::selectedLines() const {
  std::vector<int> rows;
  for (int i = 0; i < TrackList_->count(); ++i) {
    if (TrackList_->item(i)->isSelected()) rows.push_back(i);
  }
  return rows;
}

void TfrmTrack::TrackListClick() {
  form_->ShowNumber(TrackList_->currentRow());
  render();
}

void TfrmTrack::btnAddClick() {
  TfrmInput input(this, app_.Language());
  station::TranslateForm(app_.Language(), &input,
                         app_.Settings() ? app_.Settings()->ProgramDir() : app_.ProgramDir());
  if (runInput(input) != QDialog::Accepted) return;
  form_->Add(input.TrackNo(), input.Sequential(), input.HowMany());
  render();
}

void TfrmTrack::btnDeleteClick() {
  form_->Delete(selectedLines());
  render();
}

void TfrmTrack::btnDialClick() {
  form_->Run();
  render();
  if (form_->Selected() >= 0 && form_->Selected() < TrackList_->count()) {
    TrackList_->clearSelection();
    TrackList_->setCurrentRow(form_->Selected());
  }
}

void TfrmTrack::btnPrintPODClick() {
  btnPrintPOD_->setEnabled(false);
  form_->PrintProofOfDelivery(selectedLines());
  renderInfo();
  btnPrintPOD_->setEnabled(true);
}

void TfrmTrack::enableControls(bool enabled) {
  pnlButtons_->setEnabled(enabled);
  TrackList_->setEnabled(enabled);
}

void TfrmTrack::renderInfo() {
  Info_->setPlainText(lines(form_->Info()));
}

void TfrmTrack::render() {
  const auto& list = form_->List();
  bool same = TrackList_->count() == static_cast<int>(list.size());
  for (int i = 0; same && i < TrackList_->count(); ++i) {
    same = TrackList_->item(i)->text() == q(list[static_cast<size_t>(i)]);
  }
  if (!same) {
    TrackList_->clear();
    for (const std::string& n : list) TrackList_->addItem(q(n));
  }
  Titles_->setPlainText(lines(form_->Titles()));
  renderInfo();
  QStringList headers;
  for (const std::string& h : form_->ColumnTitles()) headers << q(h);
  TrackGrid_->setHorizontalHeaderLabels(headers);
  for (int c = 0; c < 6; ++c)
    TrackGrid_->setColumnWidth(c, form_->ColumnWidths()[static_cast<size_t>(c)]);
  const auto& grid = form_->Grid();
  TrackGrid_->setRowCount(static_cast<int>(grid.size()));
  for (int r = 0; r < static_cast<int>(grid.size()); ++r) {
    for (int c = 0; c < 6; ++c) {
      TrackGrid_->setItem(
          r, c, new QTableWidgetItem(q(grid[static_cast<size_t>(r)][static_cast<size_t>(c)])));
    }
  }
  Notebook_->setCurrentIndex(form_->Page() == tr::TTrackPage::Default ? 0 : 1);
}

}  // namespace kv::wirepost
