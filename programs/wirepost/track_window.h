// The tracking window TfrmTrack: the tracking list (several lines may be selected), the memos
// "Titles" and "Info", the scan grid "TrackGrid" on the notebook page "Default" and the picture
// page "Splash", and the buttons "&Add", "&Delete", "&Track" and "&Print POD". The window shows
// what its logic holds (transmit/tracking/track_form.h) and passes its events on; "&Add" opens
// the add window TfrmInput. Wirepost opens it modally for "&Track" and the switch /T.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "transmit/tracking/track_form.h"

class QFrame;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QStackedWidget;
class QTableWidget;

namespace kv::transmit {
class TWirepostApp;
}

namespace kv::wirepost {

class TfrmInput;

class TfrmTrack : public QDialog {
 public:
  // FormCreate.
  TfrmTrack(QWidget* parent, transmit::TWirepostApp& app,
            station::TPrintDispatchOptions printOptions = {});
  // FormDestroy; the link's events go back to the main window.
  ~TfrmTrack() override;

  // Opens the window modally over `parent`.
  static void Run(QWidget* parent, transmit::TWirepostApp& app);

  // Runs the add window modally; QDialog::Accepted when it closed with Ok. Tests replace it.
  std::function<int(TfrmInput&)> runInput;

  // Handlers.
  void FormShow();
  void TrackListClick();
  void btnAddClick();
  void btnDeleteClick();
  void btnDialClick();
  void btnPrintPODClick();

  transmit::tracking::TTrackForm& Form() { return *form_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<int> selectedLines() const;
  void render();
  void renderInfo();
  void enableControls(bool enabled);

  transmit::TWirepostApp& app_;
  std::unique_ptr<transmit::tracking::TTrackForm> form_;
  QListWidget* TrackList_;
  QPlainTextEdit* Titles_;
  QPlainTextEdit* Info_;
  QStackedWidget* Notebook_;
  QTableWidget* TrackGrid_;
  QFrame* pnlButtons_;
  QPushButton* btnAdd_;
  QPushButton* btnDelete_;
  QPushButton* btnDial_;
  QPushButton* btnPrintPOD_;
};

}  // namespace kv::wirepost
