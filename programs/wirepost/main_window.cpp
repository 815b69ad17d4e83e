#include "programs/wirepost/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/paths.h"
#include "platform/version.h"
#include "programs/wirepost/about_box.h"
#include "programs/wirepost/cancel_window.h"
#include "programs/wirepost/setup_dialog.h"
#include "programs/wirepost/track_window.h"

namespace kv::wirepost {

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 320;

QString q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

TfrmMain::TfrmMain(transmit::TWirepostOperations operations, std::vector<std::string> arguments,
                   const transmit::TWirepostStartup& startup)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      arguments_(std::move(arguments)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Zalsend 32"));

  auto* central = new QWidget(this);
  lblTitle_ = new QLabel(central);
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));
  lblTitle_->setAlignment(Qt::AlignCenter);
  QFont titleFont = lblTitle_->font();
  titleFont.setPointSize(titleFont.pointSize() + 4);
  titleFont.setBold(true);
  lblTitle_->setFont(titleFont);
  StatusMemo_ = new QPlainTextEdit(central);
  StatusMemo_->setObjectName(QStringLiteral("StatusMemo"));
  StatusMemo_->setReadOnly(true);
  StatusMemo_->setFocusPolicy(Qt::NoFocus);
  btnDone_ = new QPushButton(QStringLiteral("&Done"), central);
  btnDone_->setObjectName(QStringLiteral("btnDone"));
  connect(btnDone_, &QPushButton::clicked, this, [this] { onDone(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnDone_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(lblTitle_);
  layout->addWidget(StatusMemo_, 1);
  layout->addLayout(buttons);
  setCentralWidget(central);

  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(500);
  connect(Timer1_, &QTimer::timeout, this, [this] { onTimer(); });

  // The tracking window (switch /T and "&Track") is this program's own.
  if (!operations.track) {
    operations.track = [this](transmit::TWirepostApp& app) { TfrmTrack::Run(this, app); };
  }
  // The window's creation steps, then the other windows, then the timer.
  app_ = std::make_unique<transmit::TWirepostApp>(*this, std::move(operations));
  buildMenu();
  std::string error;
  if (!app_->Start(startup, error)) AddStatus(error);
  app_->SetSetupDialog([this](long) { return TfrmSetup::Run(this, *app_); });
  frmAbout_ = new TfrmAbout(this, *app_);
  new TfrmCancel(this, *app_);  // frmCancel: created at start, owned by the window
  Timer1_->start();

  setFixedSize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TfrmMain::~TfrmMain() {
  app_->Shutdown();
}

void TfrmMain::buildMenu() {
  auto item = [this](QMenu* menu, const char* name, const char* caption, auto&& action) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, std::forward<decltype(action)>(action));
    return a;
  };
  mnuFile_ = menuBar()->addMenu(QStringLiteral("&File"));
  mnuFile_->setObjectName(QStringLiteral("mnuFile"));
  item(mnuFile_, "mnuExit", "E&xit", [this] { endProgram(); });

  mnuAction_ = menuBar()->addMenu(QStringLiteral("&Action"));
  mnuAction_->setObjectName(QStringLiteral("mnuAction"));
  item(mnuAction_, "CancelPickup1", "C&ancel Pickup", [this] { app_->MenuCancelPickup(); });
  item(mnuAction_, "mnuCommission", "&Commission", [this] { app_->MenuCommission(); });
  item(mnuAction_, "mnuPickup", "&Pickup", [this] { app_->MenuPickup(); });
  item(mnuAction_, "mnuTrack", "&Track", [this] { app_->MenuTrack(); });
  item(mnuAction_, "mnuUpload", "&Upload", [this] { app_->MenuUpload(); });
  item(mnuAction_, "AddShipper1", "&Add Shipper", [this] { app_->MenuAddShipper(); });
  item(mnuAction_, "CheckforBooks1", "Check for &Mail", [this] { app_->MenuCheckForMail(); });
  TurnOnLog1_ = item(mnuAction_, "TurnOnLog1", "Toggle &Log", [this] { onToggleLog(); });
  TurnOnLog1_->setCheckable(true);
  TurnOnLog1_->setChecked(false);
  item(mnuAction_, "SendConfigMessage1", "&Send Config Message",
       [this] { app_->MenuSendConfigMessage(); });

  mnuSetup_ = menuBar()->addMenu(QStringLiteral("&Setup"));
  mnuSetup_->setObjectName(QStringLiteral("mnuSetup"));
  item(mnuSetup_, "mnuCommunications", "&Communications", [this] { app_->MenuCommunications(); });

  mnuHelp_ = menuBar()->addMenu(QStringLiteral("&Help"));
  mnuHelp_->setObjectName(QStringLiteral("mnuHelp"));
  item(mnuHelp_, "mnuAbout", "&About", [this] { frmAbout_->exec(); });
}

void TfrmMain::showEvent(QShowEvent* event) {
  setWindowTitle(QStringLiteral("Wirepost 32 v") +
                 q(platform::getFileVersion(platform::executablePath())));
  QMainWindow::showEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  app_->RequestDone();
  QMainWindow::closeEvent(event);
}

void TfrmMain::onTimer() {
  Timer1_->stop();  // one tick only
  if (app_->Dispatch(arguments_)) endProgram();
}

void TfrmMain::onDone() {
  app_->RequestDone();
  endProgram();
}

void TfrmMain::endProgram() {
  close();
  QCoreApplication::quit();
}

void TfrmMain::onToggleLog() {
  std::string error;
  if (!app_->ToggleLog(error)) {
    QMessageBox::critical(this, QStringLiteral("Error"), q(error));
  }
  TurnOnLog1_->setChecked(app_->LogChecked());
}

// ---- IWirepostView ----

void TfrmMain::SetTitle(const std::string& text) {
  lblTitle_->setText(q(text));
}

void TfrmMain::SetTitleColour(TitleColour colour) {
  lblTitle_->setStyleSheet(colour == TitleColour::Red ? QStringLiteral("color: red;")
                                                      : QStringLiteral("color: black;"));
}

void TfrmMain::ClearStatus() {
  StatusMemo_->clear();
}

void TfrmMain::AddStatus(const std::string& line) {
  StatusMemo_->appendPlainText(q(line));
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void TfrmMain::EnableMenus(bool enabled) {
  btnDone_->setEnabled(enabled);
  for (QMenu* menu : {mnuFile_, mnuSetup_, mnuAction_, mnuHelp_}) {
    if (menu) menu->menuAction()->setEnabled(enabled);
  }
}

void TfrmMain::EnableDone(bool enabled) {
  btnDone_->setEnabled(enabled);
}

void TfrmMain::Repaint() {
  if (isVisible()) repaint();
}

void TfrmMain::ProcessMessages() {
  QCoreApplication::processEvents();
}

long TfrmMain::OwnerWindow() {
  return static_cast<long>(winId());
}

}  // namespace kv::wirepost
