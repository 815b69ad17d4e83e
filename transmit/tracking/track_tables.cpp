#include "transmit/tracking/track_tables.h"

#include "platform/paths.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::transmit::tracking {

namespace {

constexpr const char* kTrackNo = "TRACK_NO";

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

std::string TableError(int cb, const std::string& path, const char* what) {
  return std::string("Cannot ") + what + " " + path + ": " + xbase::code4errorText(cb);
}

// The number as the TRACK_NO field holds it: trimmed and cut to the field's width.
std::string Stored(int t, std::string_view number) {
  std::string n = Trim(std::string(number));
  const int f = xbase::d4field(t, kTrackNo);
  const size_t width = f ? static_cast<size_t>(xbase::f4len(f)) : n.size();
  return n.substr(0, std::min(width, n.size()));
}

// Positions on the first row of the number in TRACK_NO order; false when there is none.
bool SeekNumber(int t, const std::string& stored) {
  const int f = xbase::d4field(t, kTrackNo);
  std::string key = stored;
  if (f) key.resize(static_cast<size_t>(xbase::f4len(f)), ' ');
  return xbase::d4seek(t, key) == 0 && Trim(xbase::fetch(t, kTrackNo)) == stored;
}

void DeleteScans(int detail, const std::string& stored) {
  if (!SeekNumber(detail, stored)) return;
  do {
    if (!xbase::d4deleted(detail)) xbase::d4delete(detail);
  } while (xbase::d4skip(detail, 1) == 0 && !xbase::d4eof(detail) &&
           Trim(xbase::fetch(detail, kTrackNo)) == stored);
  xbase::d4flush(detail);
}

}  // namespace

// ---- TRACKREQ ------------------------------------------------------------------------------

bool ReadTrackRequests(std::string_view programDir, std::vector<TTrackRequestRow>& rows,
                       std::string& error) {
  rows.clear();
  station::TEngineUse engine;
  const std::string path = platform::joinPath(programDir, "TRACKREQ");
  const int t = xbase::mOpen(engine.Context(), path, "");
  if (t == 0) {
    error = TableError(engine.Context(), path, "open");
    return false;
  }
  for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
    if (xbase::d4deleted(t)) continue;
    TTrackRequestRow row;
    row.trackNo = Trim(xbase::fetch(t, kTrackNo));
    row.shipmentId = std::to_string(xbase::lfetch(t, "SHIPMENTID"));
    row.day = static_cast<long>(xbase::dtfetch(t, "FILEDATE"));
    rows.push_back(std::move(row));
  }
  xbase::d4close(t);
  return true;
}

bool AddTrackRequests(std::string_view programDir, const std::vector<std::string>& numbers,
                      std::string& error) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  const std::string path = platform::joinPath(programDir, "TRACKREQ");
  const int t = xbase::mOpen(cb, path, "");
  if (t == 0) {
    error = TableError(cb, path, "open");
    return false;
  }
  bool ok = true;
  for (const std::string& number : numbers) {
    ok = xbase::d4appendBlank(t) == 0;
    if (ok) {
      xbase::ireplace(t, "SHIPMENTID", -1);
      xbase::replace(t, kTrackNo, number);
      ok = xbase::d4flush(t) == 0;
    }
    if (!ok) {
      error = TableError(cb, path, "add to");
      break;
    }
  }
  xbase::d4close(t);
  return ok;
}

bool DeleteTrackRequests(std::string_view programDir, const std::vector<std::string>& numbers,
                         std::string& error) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  const std::string path = platform::joinPath(programDir, "TRACKREQ");
  const int t = xbase::mOpen(cb, path, "");
  if (t == 0) {
    error = TableError(cb, path, "open");
    return false;
  }
  for (const std::string& number : numbers) {
    const std::string wanted = Trim(number);
    for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
      if (!xbase::d4deleted(t) && Trim(xbase::fetch(t, kTrackNo)) == wanted) {
        xbase::d4delete(t);
        xbase::d4flush(t);
        break;
      }
    }
  }
  const bool ok = xbase::d4pack(t) == 0;
  if (!ok) error = TableError(cb, path, "pack");
  xbase::d4close(t);
  return ok;
}

// ---- TRACKHDR and TRACKDET -----------------------------------------------------------------

TTrackAnswerTables::TTrackAnswerTables(int engine, std::string_view programDir) {
  for (const char* name : {"TRACKHDR", "TRACKDET"}) {
    const std::string path = platform::joinPath(programDir, name);
    const int t = xbase::mOpen(engine, path, kTrackNo);
    if (t == 0) {
      error_ = TableError(engine, path, "open");
      break;
    }
    (header_ == 0 ? header_ : detail_) = t;
  }
}

TTrackAnswerTables::~TTrackAnswerTables() {
  std::string error;
  Close(error);
}

bool TTrackAnswerTables::Close(std::string& error) {
  bool ok = true;
  if (detail_ != 0) {
    if (xbase::d4pack(detail_) != 0) {
      error = "Cannot pack TRACKDET: " + xbase::code4errorText(xbase::d4context(detail_));
      ok = false;
    }
    xbase::d4close(detail_);
    detail_ = 0;
  }
  if (header_ != 0) xbase::d4close(header_);
  header_ = 0;
  return ok;
}

int TTrackAnswerTables::rowFor(std::string_view number) {
  const std::string stored = Stored(header_, number);
  if (SeekNumber(header_, stored) && !xbase::d4deleted(header_)) {
    DeleteScans(detail_, Stored(detail_, number));
  } else if (xbase::d4appendBlank(header_) != 0) {
    return 0;
  }
  xbase::replace(header_, kTrackNo, stored);
  return header_;
}

void TTrackAnswerTables::storeEntry(const TTrackEntry& e, std::string_view today,
                                    std::string_view time) {
  const int h = header_;
  xbase::replace(h, "REQDATE", today);
  xbase::replace(h, "REQTIME", time);
  xbase::replace(h, "REF_NO", e.reference);
  xbase::replace(h, "SRV_LVL", e.service);
  xbase::treplace(h, "DELFLAG", e.delivered);
  xbase::replace(h, "ADDRESS1", e.address1);
  xbase::replace(h, "ADDRESS2", e.address2);
  xbase::replace(h, "ADDRESS3", e.address3);
  xbase::replace(h, "CITY", e.city);
  xbase::replace(h, "PROV", e.province);
  xbase::replace(h, "POSTAL", e.postal);
  xbase::replace(h, "COUNTRY", e.country);
  xbase::replace(h, "DELDATE", e.deliveryDate);
  xbase::replace(h, "DELTIME", e.deliveryTime);
  xbase::replace(h, "RECIPIENT", e.recipient);
  xbase::replace(h, "LOCATION", e.location);
  xbase::replace(h, "ORGDATE", e.originDate);
}

bool TTrackAnswerTables::Store(std::string_view requested, const TTrackAnswer& answer,
                               std::string_view today, std::string_view time, std::string& error) {
  if (!IsOpen() || !answer.readable) return true;
  const int cb = xbase::d4context(header_);
  if (answer.errorCode != 0) {
    if (rowFor(requested) == 0) {
      error = "Cannot add to TRACKHDR: " + xbase::code4errorText(cb);
      return false;
    }
    xbase::ireplace(header_, "ERRCODE", answer.errorCode);
    xbase::replace(header_, "ERRMESS", answer.errorText);
    if (xbase::d4flush(header_) != 0) {
      error = "Cannot write TRACKHDR: " + xbase::code4errorText(cb);
      return false;
    }
  }
  for (const TTrackEntry& entry : answer.entries) {
    if (rowFor(entry.trackNo) == 0) {
      error = "Cannot add to TRACKHDR: " + xbase::code4errorText(cb);
      return false;
    }
    storeEntry(entry, today, time);
    if (xbase::d4flush(header_) != 0) {
      error = "Cannot write TRACKHDR: " + xbase::code4errorText(cb);
      return false;
    }
    const std::string stored = Stored(detail_, entry.trackNo);
    for (const TTrackScan& s : entry.scans) {
      bool ok = xbase::d4appendBlank(detail_) == 0;
      if (ok) {
        xbase::replace(detail_, kTrackNo, stored);
        xbase::treplace(detail_, "DELIV_SCAN", s.delivered);
        xbase::replace(detail_, "STATUS", s.status);
        xbase::replace(detail_, "MESSAGE", s.message);
        xbase::replace(detail_, "DESC", s.description);
        xbase::replace(detail_, "CITY", s.city);
        xbase::replace(detail_, "PROV", s.province);
        xbase::replace(detail_, "COUNTRY", s.country);
        xbase::replace(detail_, "SCAN_DATE", s.date);
        xbase::replace(detail_, "SCAN_TIME", s.time);
        ok = xbase::d4flush(detail_) == 0;
      }
      if (!ok) {
        error = "Cannot add to TRACKDET: " + xbase::code4errorText(cb);
        return false;
      }
    }
  }
  return true;
}

// ---- Reading one number ----------------------------------------------------------------------

TTrackSummary ReadTrackSummary(std::string_view programDir, std::string_view number) {
  TTrackSummary summary;
  const int cb = xbase::OpenData();
  const int h = xbase::mOpen(cb, platform::joinPath(programDir, "TRACKHDR"), kTrackNo);
  if (h != 0) {
    const std::string stored = Stored(h, number);
    if (SeekNumber(h, stored)) {
      summary.found = true;
      summary.errorCode = xbase::lfetch(h, "ERRCODE");
      summary.errorMessage = Trim(xbase::fetch(h, "ERRMESS"));
      summary.delivered = xbase::tfetch(h, "DELFLAG");
      summary.service = Trim(xbase::fetch(h, "SRV_LVL"));
      summary.deliveryDate = Trim(xbase::fetch(h, "DELDATE"));
      summary.deliveryTime = Trim(xbase::fetch(h, "DELTIME"));
      summary.recipient = Trim(xbase::fetch(h, "RECIPIENT"));
    }
    xbase::d4close(h);
  }
  const int d = xbase::mOpen(cb, platform::joinPath(programDir, "TRACKDET"), kTrackNo);
  if (d != 0) {
    const std::string stored = Stored(d, number);
    bool more = SeekNumber(d, stored);
    while (more) {
      if (!xbase::d4deleted(d)) {
        summary.scans.push_back({Trim(xbase::fetch(d, "MESSAGE")), Trim(xbase::fetch(d, "CITY")),
                                 Trim(xbase::fetch(d, "PROV")), Trim(xbase::fetch(d, "COUNTRY")),
                                 Trim(xbase::fetch(d, "SCAN_DATE")),
                                 Trim(xbase::fetch(d, "SCAN_TIME"))});
      }
      more =
          xbase::d4skip(d, 1) == 0 && !xbase::d4eof(d) && Trim(xbase::fetch(d, kTrackNo)) == stored;
    }
    xbase::d4close(d);
  }
  xbase::CloseData(cb);
  return summary;
}

}  // namespace kv::transmit::tracking
