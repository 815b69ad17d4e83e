#include "programs/dayclose/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

#include "programs/dayclose/preview_window.h"
#include "programs/dayclose/setup_dialog.h"
#include "station/ui/translate_form.h"

namespace kv::dayclose {

namespace {

constexpr int kWidth = 451;
constexpr int kHeight = 334;

}  // namespace

TfrmMain::TfrmMain(endofday::TEndOfDayRun run, std::vector<std::string> arguments,
                   endofday::TDaycloseStartup startup)
    : QMainWindow(nullptr), arguments_(std::move(arguments)), startup_(std::move(startup)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Automatic End of Day"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  setFont(font);

  mmoStatus_ = new QPlainTextEdit(this);
  mmoStatus_->setObjectName(QStringLiteral("mmoStatus"));
  mmoStatus_->setReadOnly(true);
  setCentralWidget(mmoStatus_);

  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->setSizeGripEnabled(false);
  panel0_ = new QLabel(this);
  panel0_->setObjectName(QStringLiteral("StatusBarPanel0"));
  panel0_->setMinimumWidth(200);
  panel1_ = new QLabel(this);
  panel1_->setObjectName(QStringLiteral("StatusBarPanel1"));
  panel1_->setMinimumWidth(50);
  statusBar()->addWidget(panel0_);
  statusBar()->addWidget(panel1_);

  mnuFile_ = menuBar()->addMenu(QStringLiteral("&File"));
  mnuFile_->setObjectName(QStringLiteral("mnuFile"));
  auto item = [this](const char* name, const char* caption, auto&& action) {
    QAction* a = mnuFile_->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, std::forward<decltype(action)>(action));
    return a;
  };
  mnuManualEOD_ = item("mnuManualEOD", "&Manual EOD", [this] { mnuManualEODClick(); });
  mnuPreview_ = item("mnuPreview", "Close &Preview", [this] { mnuPreviewClick(); });
  mnuSetup_ = item("mnuSetup", "&Setup", [this] { mnuSetupClick(); });
  mnuFile_->addSeparator();
  mnuExit_ = item("mnuExit", "E&xit", [this] { mnuExitClick(); });

  tmrMain_ = new QTimer(this);
  tmrMain_->setObjectName(QStringLiteral("tmrMain"));
  tmrMain_->setInterval(5000);
  connect(tmrMain_, &QTimer::timeout, this, [this] { app_->MainTick(); });
  tmrStartup_ = new QTimer(this);
  tmrStartup_->setObjectName(QStringLiteral("tmrStartup"));
  tmrStartup_->setInterval(500);
  connect(tmrStartup_, &QTimer::timeout, this, [this] { tmrStartupTimer(); });

  app_ = std::make_unique<endofday::TDaycloseApp>(*this, std::move(run));

  resize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TfrmMain::~TfrmMain() {
  tmrMain_->stop();
  tmrStartup_->stop();
  app_->Shutdown();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // FormShow: the schedule, the timers, the engine context and the station settings.
  std::string error;
  const bool started = app_->Start(startup_, error);
  tmrMain_->start();
  tmrStartup_->start();
  if (!started) app_->AddStatus(error);
  station::TranslateForm(app_->Language(), this, app_->ProgramDir());
}

void TfrmMain::tmrStartupTimer() {
  tmrStartup_->stop();
  if (app_->StartupTick(arguments_, exitCode_) == endofday::TDaycloseApp::StartupAction::Exit) {
    close();
    QCoreApplication::exit(exitCode_);
  }
}

void TfrmMain::mnuManualEODClick() {
  app_->ManualEndOfDay();
}

void TfrmMain::mnuPreviewClick() {
  endofday::TClosePreview preview;
  endofday::TCloseConfig config;
  std::string error;
  if (!app_->PreviewClose(preview, config, error)) {
    app_->AddStatus(error);
    return;
  }
  // Non-modal: the main window's timers and status lines go on while the clerk reads.
  auto* window =
      new TfrmPreview(this, std::move(preview), std::move(config), [this] { mnuManualEODClick(); });
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
}

void TfrmMain::mnuSetupClick() {
  TfrmSetup dialog(this, app_->OwnSettingsFile(), app_->Language(), app_->ProgramDir());
  if (dialog.exec() == QDialog::Accepted) app_->ScheduleChanged();
}

void TfrmMain::mnuExitClick() {
  close();
  QCoreApplication::quit();
}

// ---- IDaycloseView ----

void TfrmMain::ClearStatus() {
  mmoStatus_->clear();
}

void TfrmMain::AppendStatusLine(const std::string& line) {
  mmoStatus_->appendPlainText(QString::fromStdString(line));
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The close goes on while the box is shown (a scheduled close may run unattended).
void TfrmMain::ShowErrorBox(const std::string& caption, const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, QString::fromStdString(caption),
                              QString::fromStdString(text), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void TfrmMain::ShowUploadPanels(const std::string& warning, const std::string& count) {
  if (warning.empty()) {
    statusBar()->setStyleSheet(QString());
  } else {
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar { background-color: red; }"));
  }
  panel0_->setText(QString::fromStdString(warning));
  panel1_->setText(QString::fromStdString(count));
}

void TfrmMain::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TfrmMain::EnableMainTimer(bool enabled) {
  if (enabled) {
    tmrMain_->start();
  } else {
    tmrMain_->stop();
  }
}

}  // namespace kv::dayclose
