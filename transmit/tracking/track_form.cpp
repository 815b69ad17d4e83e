#include "transmit/tracking/track_form.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "station/system_settings.h"
#include "station/texts.h"
#include "transmit/tracking/track_numbers.h"
#include "transmit/tracking/track_request.h"
#include "transmit/tracking/track_tables.h"
#include "xbase/tabutil.h"

namespace kv::transmit::tracking {

namespace {

constexpr size_t kStatusWidth = 37;

std::string Utf8(std::string_view bytes) {
  return platform::cp1252ToUtf8(bytes);
}

}  // namespace

std::string ArchivedShipmentTable(std::string_view dataDir, long day) {
  const auto date = static_cast<platform::DateTime>(day);
  return xbase::SafeDir(xbase::GetTransDir(dataDir, date)) + "S" +
         platform::formatDateTime("yymmdd", date);
}

std::string DayMonthYear(std::string_view yyyymmdd, bool french) {
  platform::DateTime date = 0;
  if (!platform::parseYyyymmdd(yyyymmdd, date)) return {};
  return platform::formatDateTime("dd mmm yyyy", date, french);
}

TTrackForm::TTrackForm(TTrackEnvironment environment)
    : env_(std::move(environment)), parallel_(std::make_unique<std::vector<TTrackLineData>>()) {
  env_.request.status = [this](const std::string& line) { addInfo(line); };
  if (env_.request.settings) {
    dispatch_ = std::make_unique<station::TPrintDispatch>(*env_.request.settings, engine_.Context(),
                                                          env_.printOptions);
  }
  clearGrid();
}

TTrackForm::~TTrackForm() {
  dispatch_.reset();
  parallel_.reset();
}

std::string TTrackForm::programDir() const {
  return env_.request.settings ? env_.request.settings->ProgramDir() : std::string();
}

std::string TTrackForm::message(int number) const {
  return Utf8(station::LookupMessage(env_.language, number, programDir(), ""));
}

void TTrackForm::clearGrid() {
  grid_.assign(1, TGridRow{});
}

void TTrackForm::addInfo(const std::string& line) {
  info_.push_back(line);
  if (env_.repaint) env_.repaint();
}

void TTrackForm::Show(int gridWidth) {
  page_ = TTrackPage::Splash;
  const int w = std::max(gridWidth, 0) / 6;
  columnWidths_ = {3 * w / 2, 2 * w, w / 2, w / 2, 3 * w / 4, 6 * w / 10};
  for (int c = 0; c < 6; ++c)
    columnTitles_[static_cast<size_t>(c)] = message(text::kFirstColumn + c);
  list_.clear();
  parallel_->clear();
  info_.clear();
  titles_.clear();
  clearGrid();
  selected_ = -1;
  std::vector<TTrackRequestRow> rows;
  std::string error;
  if (!ReadTrackRequests(programDir(), rows, error)) {
    addInfo(error);
    return;
  }
  for (const TTrackRequestRow& row : rows) {
    list_.push_back(Utf8(row.trackNo));
    parallel_->push_back({row.shipmentId, row.day});
  }
}

void TTrackForm::ShowNumber(int line) {
  if (line < 0 || line >= static_cast<int>(list_.size())) return;
  titles_.clear();
  info_.clear();
  const std::string& number = list_[static_cast<size_t>(line)];
  const TTrackSummary s = ReadTrackSummary(programDir(), platform::utf8ToCp1252(number));
  if (!s.found) {
    titles_.push_back("Message:");
    info_.push_back(message(text::kNoInformation));
  } else {
    std::string status;
    if (s.errorCode != 0) {
      status = Utf8(s.errorMessage.substr(0, std::min(kStatusWidth, s.errorMessage.size())));
    } else {
      status = message(s.delivered ? text::kDelivered : text::kNotDelivered);
    }
    titles_ = {message(text::kFirstTitle),     "",
               message(text::kFirstTitle + 1), "",
               message(text::kFirstTitle + 2), message(text::kFirstTitle + 3),
               message(text::kFirstTitle + 4), message(text::kFirstTitle + 5)};
    info_ = {number,
             "",
             Utf8(s.service),
             "",
             status,
             DayMonthYear(s.deliveryDate, env_.language == "FR"),
             Utf8(s.deliveryTime),
             Utf8(s.recipient)};
  }
  grid_.clear();
  for (const auto& scan : s.scans) {
    TGridRow row;
    for (size_t c = 0; c < row.size(); ++c) row[c] = Utf8(scan[c]);
    row[4] = DayMonthYear(scan[4], env_.language == "FR");
    grid_.push_back(std::move(row));
  }
  page_ = grid_.empty() ? TTrackPage::Splash : TTrackPage::Default;
  if (grid_.empty()) clearGrid();
}

bool TTrackForm::addNumber(const std::string& number) {
  std::string error;
  if (!AddTrackRequests(programDir(), {platform::utf8ToCp1252(number)}, error)) {
    addInfo(error);
    return false;
  }
  list_.push_back(number);
  parallel_->push_back({"-1", 0});
  return true;
}

void TTrackForm::Add(const std::string& number, bool sequential, std::string_view howMany) {
  if (number.empty()) return;
  if (!sequential) {
    addNumber(number);
    return;
  }
  const int count = HowManyOf(howMany);
  if (count <= 0) return;
  std::string error;
  for (const std::string& n : SequentialTrackNumbers(number, count, error)) {
    if (!addNumber(n)) return;
  }
  if (!error.empty()) addInfo(error);
}

void TTrackForm::Delete(std::vector<int> selected) {
  const int size = static_cast<int>(list_.size());
  selected.erase(std::remove_if(selected.begin(), selected.end(),
                                [size](int i) { return i < 0 || i >= size; }),
                 selected.end());
  if (selected.empty()) return;
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  std::vector<std::string> numbers;
  for (int i : selected) numbers.push_back(platform::utf8ToCp1252(list_[static_cast<size_t>(i)]));
  std::string error;
  const bool ok = DeleteTrackRequests(programDir(), numbers, error);
  clearGrid();
  info_.clear();
  titles_.clear();
  if (!ok) {
    addInfo(error);
    return;
  }
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    list_.erase(list_.begin() + *it);
    parallel_->erase(parallel_->begin() + *it);
  }
}

bool TTrackForm::Run() {
  page_ = TTrackPage::Splash;
  titles_.clear();
  info_.clear();
  addInfo("Working...");
  if (env_.enableControls) env_.enableControls(false);
  std::string error;
  const bool ok = TrackRequest(env_.request, error);
  addInfo(ok ? message(text::kTrackingDone) : error);
  if (env_.pause) env_.pause();
  if (env_.enableControls) env_.enableControls(true);
  // After a failure the error stays in Info: showing a number would clear it.
  if (ok && !list_.empty()) {
    selected_ = 0;
    ShowNumber(0);
  }
  return ok;
}

void TTrackForm::PrintProofOfDelivery(const std::vector<int>& selected) {
  const std::string dataDir = env_.request.settings ? env_.request.settings->DataDir() : "";
  for (int i : selected) {
    if (i < 0 || i >= static_cast<int>(list_.size())) continue;
    const std::string number = list_[static_cast<size_t>(i)];
    const TTrackLineData& data = (*parallel_)[static_cast<size_t>(i)];
    if (data.day <= 0) {
      addInfo(number + ": no proof of delivery, the number belongs to no archived shipment");
      continue;
    }
    if (!dispatch_) continue;
    const size_t reported = dispatch_->Errors().size();
    const int shipmentId = xbase::atoi(data.shipmentId);
    if (!dispatch_->PrintProofOfDelivery(programDir(), platform::utf8ToCp1252(number), shipmentId,
                                         ArchivedShipmentTable(dataDir, data.day))) {
      for (size_t e = reported; e < dispatch_->Errors().size(); ++e) {
        addInfo(number + ": " + dispatch_->Errors()[e]);
      }
    }
  }
}

void TTrackForm::OnZALlinkNotify(std::string& text, int16_t code, int32_t bytes, int32_t total) {
  std::string line = text;
  if (code == link::notify::kSending || code == link::notify::kReceiving) {
    line += std::to_string(bytes) + " of " + std::to_string(total) + " bytes";
  }
  addInfo(line);
}

void TTrackForm::OnICCNotify(int16_t code, std::string& text, bool& /*abort*/) {
  if (code == lastConnectionState_) return;
  lastConnectionState_ = code;
  addInfo(text);
}

}  // namespace kv::transmit::tracking
