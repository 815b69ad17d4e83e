// The tracking window's logic, apart from its Qt window: the tracking list with its parallel
// list (shipment id and archived day of each line), the memos "Titles" and "Info", the scan grid
// and the notebook page, and the window's actions (showing, showing one number, adding, deleting,
// the tracking run, proof of delivery). The window shows what this holds after each action and
// repaints when asked; everything here runs headless.
//
// Texts shown are UTF-8; the tables' Windows-1252 bytes are converted on the way in and out.
// Numbered texts come from the LANGUAGE table in ProgramDir (station/texts.h), with no built-in
// text: a number the table lacks shows as an empty text.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "station/print_dispatch.h"
#include "station/table_context.h"
#include "transmit/requests.h"

namespace kv::transmit::tracking {

enum class TTrackPage { Default, Splash };

// The numbered texts of the window.
namespace text {
inline constexpr int kDelivered = 5316;
inline constexpr int kNotDelivered = 5317;
inline constexpr int kFirstColumn = 5404;  // to 5409, the grid's column titles
inline constexpr int kFirstTitle = 5421;   // to 5426, the summary's labels
inline constexpr int kNoInformation = 8207;
inline constexpr int kTrackingDone = 8208;
}  // namespace text

// One line's entry in the parallel list.
struct TTrackLineData {
  std::string shipmentId;  // "-1" for numbers added in the window
  long day = 0;            // the archived day, 0 for added numbers
};

using TGridRow = std::array<std::string, 6>;

struct TTrackEnvironment {
  // Settings, link and connecting for the tracking request (its status lines go to Info).
  TRequestContext request;
  std::string language = "US";
  // Repaints the window at once (progress lines show while the run goes on).
  std::function<void()> repaint;
  // The button panel and the list on or off.
  std::function<void(bool)> enableControls;
  // The short pause after a run (delay 2); unset: none.
  std::function<void()> pause;
  // For the print dispatcher (tests put a stand-in printer list here).
  station::TPrintDispatchOptions printOptions;
};

class TTrackForm {
 public:
  // FormCreate: the parallel list and the print dispatcher.
  explicit TTrackForm(TTrackEnvironment environment);
  // FormDestroy: frees both.
  ~TTrackForm();
  TTrackForm(const TTrackForm&) = delete;
  TTrackForm& operator=(const TTrackForm&) = delete;

  // FormShow, after the window attached its link handlers: page "Splash"; the grid's column
  // widths from w = gridWidth / 6 (1.5w, 2w, 0.5w, 0.5w, 0.75w, 0.6w, fractions dropped) and its
  // titles (texts 5404 to 5409); list, parallel list, memos and grid cleared; the TRACKREQ rows
  // listed. A TRACKREQ that cannot be read leaves the list empty and says so in Info.
  void Show(int gridWidth);

  // TrackListClick: the number of the line, its summary in Titles and Info, its scans in the
  // grid; page "Default" when it has scans, else "Splash". A line out of range changes nothing.
  void ShowNumber(int line);

  // btnAddClick after the add window closed with Ok: the number, or with `sequential` the
  // run of HowManyOf(howMany) consecutive numbers from it (nothing when that is not above 0).
  // Each number is appended to TRACKREQ and then to the list with "-1" and day 0. An empty
  // number is not added; a run whose next number cannot be formed, or a table that cannot be
  // written, stops with a line in Info (the numbers before it stay).
  void Add(const std::string& number, bool sequential, std::string_view howMany);

  // btnDeleteClick with the selected lines (indexes into the list): their TRACKREQ rows deleted
  // and the table packed, the lines removed; then grid, Info and Titles cleared. Nothing without
  // a selection. A table that cannot be changed leaves the list as it was, with a line in Info.
  void Delete(std::vector<int> selected);

  // btnDialClick: page "Splash", memos cleared, "Working..."; controls off; the tracking request
  // with progress lines in Info; text 8208 or the error text; the pause; controls on; then, when
  // the list is not empty and the request succeeded, line 0 selected and shown (after a failure
  // Info keeps the error text). Returns the request's result.
  bool Run();

  // btnPrintPODClick with the selected lines: for each, PrintProofOfDelivery with ProgramDir,
  // the number, the shipment id and the day's archived shipment table. A line without an
  // archived day is passed over with a line in Info; documents that did not print are named in
  // Info.
  void PrintProofOfDelivery(const std::vector<int>& selected);

  // The link's events while the window is shown: progress lines and connection-state changes
  // (each state once in a row) added to Info, then a repaint.
  void OnZALlinkNotify(std::string& text, int16_t code, int32_t bytes, int32_t total);
  void OnICCNotify(int16_t code, std::string& text, bool& abort);

  // ---- What the window shows ----
  const std::vector<std::string>& List() const { return list_; }
  const std::vector<TTrackLineData>& Parallel() const { return *parallel_; }
  const std::vector<std::string>& Titles() const { return titles_; }
  const std::vector<std::string>& Info() const { return info_; }
  // The grid's rows below its header; an emptied grid has one blank row.
  const std::vector<TGridRow>& Grid() const { return grid_; }
  const TGridRow& ColumnTitles() const { return columnTitles_; }
  const std::array<int, 6>& ColumnWidths() const { return columnWidths_; }
  TTrackPage Page() const { return page_; }
  // The line selected by the last run (-1: none).
  int Selected() const { return selected_; }
  station::TPrintDispatch* Dispatcher() { return dispatch_.get(); }

 private:
  std::string message(int number) const;
  std::string programDir() const;
  void clearGrid();
  void addInfo(const std::string& line);
  bool addNumber(const std::string& number);

  TTrackEnvironment env_;
  station::TEngineUse engine_;
  std::unique_ptr<std::vector<TTrackLineData>> parallel_;
  std::unique_ptr<station::TPrintDispatch> dispatch_;
  std::vector<std::string> list_;
  std::vector<std::string> titles_;
  std::vector<std::string> info_;
  std::vector<TGridRow> grid_;
  TGridRow columnTitles_;
  std::array<int, 6> columnWidths_{};
  TTrackPage page_ = TTrackPage::Splash;
  int selected_ = -1;
  int16_t lastConnectionState_ = 0;
};

// The archived shipment table of a day: the "S" table named "S" + yymmdd in the day's archive
// directory (GetTransDir of DataDir, made safe with SafeDir).
std::string ArchivedShipmentTable(std::string_view dataDir, long day);

// A date "yyyymmdd" as "dd mmm yyyy"; empty when it is empty or not a date.
std::string DayMonthYear(std::string_view yyyymmdd, bool french);

}  // namespace kv::transmit::tracking
