// The tracking window's tables in ProgramDir:
//   TRACKREQ  the numbers to track (TRACK_NO; SHIPMENTID, -1 for numbers added in the window;
//             FILEDATE, the archived day, empty for added numbers); no tag;
//   TRACKHDR  one row per tracked number: the answer's delivery summary, or its error (ERRCODE,
//             ERRMESS); tag TRACK_NO;
//   TRACKDET  the scans of each number; tag TRACK_NO.
// Tracking numbers are compared with their blanks trimmed, as far as the TRACK_NO field holds
// them. Every operation opens what it needs in the station's engine context and closes it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "transmit/tracking/track_answer.h"

namespace kv::transmit::tracking {

// ---- TRACKREQ ------------------------------------------------------------------------------

struct TTrackRequestRow {
  std::string trackNo;     // trailing blanks removed
  std::string shipmentId;  // SHIPMENTID as text ("-1" for added numbers)
  long day = 0;            // FILEDATE as a whole day number, 0 when empty
};

// The rows not marked deleted, in record order. False with `error` when the table cannot be
// opened (`rows` then empty).
bool ReadTrackRequests(std::string_view programDir, std::vector<TTrackRequestRow>& rows,
                       std::string& error);

// Appends one row per number: SHIPMENTID -1, FILEDATE empty. False with `error` when the table
// cannot be opened or a row cannot be written; the rows before it stay.
bool AddTrackRequests(std::string_view programDir, const std::vector<std::string>& numbers,
                      std::string& error);

// For each number in turn, marks deleted the first row (not yet deleted) whose TRACK_NO, blanks
// trimmed, equals the number trimmed; then packs the table. Numbers without a row are skipped.
// False with `error` when the table cannot be opened or packed (the marks then stay, and the
// rows are left out of every reading all the same).
bool DeleteTrackRequests(std::string_view programDir, const std::vector<std::string>& numbers,
                         std::string& error);

// ---- TRACKHDR and TRACKDET -----------------------------------------------------------------

// The two answer tables, open for one tracking run.
class TTrackAnswerTables {
 public:
  // Opens TRACKHDR and TRACKDET (tag TRACK_NO) in ProgramDir. IsOpen tells whether both opened.
  TTrackAnswerTables(int engine, std::string_view programDir);
  // Runs Close when it has not run.
  ~TTrackAnswerTables();
  TTrackAnswerTables(const TTrackAnswerTables&) = delete;
  TTrackAnswerTables& operator=(const TTrackAnswerTables&) = delete;

  bool IsOpen() const { return header_ != 0 && detail_ != 0; }
  // Packs TRACKDET (the scans replaced during the run disappear) and closes both. False with
  // `error` when the pack failed: the replaced scans then stay marked deleted, which every
  // reading passes over.
  bool Close(std::string& error);
  const std::string& Error() const { return error_; }

  // Stores an answer to the request for `requested`:
  //  - a non-zero error code: the requested number's TRACKHDR row (appended when there is none;
  //    its TRACKDET rows deleted when there is one) gets TRACK_NO, ERRCODE and ERRMESS;
  //  - each entry: its TRACKHDR row found or appended in the same way gets TRACK_NO, REQDATE
  //    (`today`, yyyymmdd), REQTIME (`time`) and the entry's fields, and one TRACKDET row per
  //    scan is appended.
  // ERRCODE and ERRMESS are left as they are by an entry. An unreadable answer changes nothing.
  // False with `error` when a row could not be written.
  bool Store(std::string_view requested, const TTrackAnswer& answer, std::string_view today,
             std::string_view time, std::string& error);

 private:
  int rowFor(std::string_view number);
  void storeEntry(const TTrackEntry& entry, std::string_view today, std::string_view time);

  int header_ = 0;
  int detail_ = 0;
  std::string error_;
};

// What the window shows for one number.
struct TTrackSummary {
  bool found = false;  // a TRACKHDR row exists
  long errorCode = 0;
  std::string errorMessage;
  bool delivered = false;
  std::string service;
  std::string deliveryDate;  // yyyymmdd as stored
  std::string deliveryTime;
  std::string recipient;
  // MESSAGE, CITY, PROV, COUNTRY, SCAN_DATE (yyyymmdd as stored), SCAN_TIME of each scan.
  std::vector<std::array<std::string, 6>> scans;
};

// Reads a number's TRACKHDR row and its TRACKDET rows (not marked deleted) in a private engine
// context. Missing tables read as no row.
TTrackSummary ReadTrackSummary(std::string_view programDir, std::string_view number);

}  // namespace kv::transmit::tracking
