#include "tools/fetchvan/pickup_table.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/paths.h"
#include "station/table_context.h"
#include "tools/schema/schema.h"
#include "tools/schema/tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::fetchvan {

namespace {

constexpr std::size_t kNumberWidth = 10;  // ORDERNO and MANINUM
constexpr long kMaxCount = 9999;          // TOTPKG and TOTENV, four digits

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool validTime(std::string_view hhmm) {
  if (hhmm.size() != 4 || !allDigits(hhmm)) return false;
  const int hours = (hhmm[0] - '0') * 10 + (hhmm[1] - '0');
  const int minutes = (hhmm[2] - '0') * 10 + (hhmm[3] - '0');
  return hours < 24 && minutes < 60;
}

// The table of `dir`, opened in `cb`; created when there is none (create true). 0 with `error`.
int openPickup(int cb, std::string_view dir, bool create, std::string& error) {
  const std::string path = platform::joinPath(dir, "pickup");
  int t = xbase::mOpen(cb, path, "");
  if (t == 0 && create) {
    xbase::code4errorClear(cb);
    std::string createError;
    if (!schema::createTable(dir, schema::tables::kPickup, schema::Layout::Current, createError)) {
      error = "cannot create " + path + ": " + createError;
      return 0;
    }
    t = xbase::mOpen(cb, path, "");
  }
  if (t == 0) {
    error = "cannot open " + path + ": " + xbase::code4errorText(cb);
    xbase::code4errorClear(cb);
  }
  return t;
}

bool pending(int t, platform::DateTime today) {
  return !xbase::tfetch(t, "CANCELLED") &&
         xbase::dtfetch(t, "READYDATE") >= platform::dateOf(today);
}

}  // namespace

bool RecordPickup(std::string_view dir, TPickupRequest& request, std::string& error) {
  if (request.readyDate < 1) {
    error = "the ready date is missing";
    return false;
  }
  if (!validTime(request.readyTime)) {
    error = "the ready time must be four digits, hhmm: " + request.readyTime;
    return false;
  }
  if (request.pickupNo.size() > kNumberWidth || request.orderNo.size() > kNumberWidth) {
    error = "pickup and order numbers have at most 10 characters";
    return false;
  }
  if (request.packages < 0 || request.packages > kMaxCount || request.envelopes < 0 ||
      request.envelopes > kMaxCount) {
    error = "package and envelope counts go from 0 to 9999";
    return false;
  }
  station::TEngineUse engine;
  const int cb = engine.Context();
  const int t = openPickup(cb, dir, true, error);
  if (t == 0) return false;
  // Numbering and the append under the table's lock: two requests at once get two numbers.
  if (xbase::d4lockAll(t) != 0) {
    error = "the pickup table is locked: " + xbase::code4errorText(cb);
    xbase::d4close(t);
    return false;
  }
  unsigned long long highest = 0;
  bool duplicate = false;
  const platform::DateTime day = platform::dateOf(request.readyDate);
  for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
    const std::string number = trimmed(xbase::fetch(t, "ORDERNO"));
    if (allDigits(number) && number.size() < 19) highest = std::max(highest, std::stoull(number));
    if (!request.pickupNo.empty() && number == request.pickupNo && !xbase::tfetch(t, "CANCELLED")) {
      duplicate = true;
    }
  }
  bool ok = false;
  if (duplicate) {
    error = "pickup " + request.pickupNo + " is already pending";
  } else {
    if (request.pickupNo.empty()) request.pickupNo = std::to_string(highest + 1);
    if (request.pickupNo.size() > kNumberWidth) {
      error = "no pickup number is left";
    } else if (xbase::d4appendBlank(t) == 0) {
      xbase::treplace(t, "CANCELLED", false);
      xbase::dtreplace(t, "READYDATE", day);
      xbase::replace(t, "READYTIME", request.readyTime);
      xbase::replace(t, "ORDERNO", request.pickupNo);
      xbase::replace(t, "MANINUM", request.orderNo);
      xbase::ireplace(t, "TOTPKG", request.packages);
      xbase::ireplace(t, "TOTENV", request.envelopes);
      ok = xbase::d4flush(t) == 0;
    }
    if (!ok && error.empty())
      error = "cannot append to the pickup table: " + xbase::code4errorText(cb);
  }
  xbase::d4unlock(t);
  xbase::d4close(t);
  return ok;
}

bool CancelPickup(std::string_view dir, std::string_view pickupNo, platform::DateTime today,
                  std::string& cancelled, std::string& error) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  const int t = openPickup(cb, dir, false, error);
  if (t == 0) return false;
  if (xbase::d4lockAll(t) != 0) {
    error = "the pickup table is locked: " + xbase::code4errorText(cb);
    xbase::d4close(t);
    return false;
  }
  const std::string wanted = trimmed(std::string(pickupNo));
  bool found = false;
  bool ok = false;
  for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
    if (!pending(t, today)) continue;
    const std::string number = trimmed(xbase::fetch(t, "ORDERNO"));
    if (!wanted.empty() && number != wanted) continue;
    found = true;
    xbase::treplace(t, "CANCELLED", true);
    ok = xbase::d4flush(t) == 0;
    if (ok) cancelled = number;
    break;
  }
  if (!found) {
    error =
        wanted.empty() ? "no pickup request is pending" : "pickup " + wanted + " is not pending";
  } else if (!ok) {
    error = "cannot update the pickup table: " + xbase::code4errorText(cb);
  }
  xbase::d4unlock(t);
  xbase::d4close(t);
  return ok;
}

}  // namespace kv::fetchvan
