// The pickup table (programs' directory, "pickup", no tag, record order) as fetchvan writes it:
// CANCELLED, READYDATE, READYTIME ("hhmm"), ORDERNO (the pickup number), MANINUM (the order
// number), TOTPKG, TOTENV.
#pragma once

#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace kv::fetchvan {

struct TPickupRequest {
  platform::DateTime readyDate = 0;  // the day; 0 is refused
  std::string readyTime;             // "hhmm", 24-hour clock
  std::string pickupNo;              // ORDERNO; empty: one more than the highest numeric one
  std::string orderNo;               // MANINUM, may be empty
  long packages = 0;                 // 0 to 9999
  long envelopes = 0;                // 0 to 9999
};

// Appends the request to `dir`'s pickup table, creating the table when there is none. The
// request's pickupNo is filled in when it was empty. False with `error` for a request the table
// cannot hold (bad time, text too long, count out of range, a pickup number that an uncancelled
// request already has) or a table that cannot be written.
bool RecordPickup(std::string_view dir, TPickupRequest& request, std::string& error);

// Marks a pending request cancelled (not cancelled, ready `today` or later): the one with that
// pickup number or, when `pickupNo` is empty, the first in record order. `cancelled` gets its
// pickup number. False with `error` when there is none or the table cannot be written.
bool CancelPickup(std::string_view dir, std::string_view pickupNo, platform::DateTime today,
                  std::string& cancelled, std::string& error);

}  // namespace kv::fetchvan
