// Pickups: the pickup request and its cancellation, which Wirepost runs around the station's
// pickup program Fetchvan ("/P" and "/C"), the two-minute delay that the "Done" button ends, and
// the pending requests of the pickup table as the pending-pickups window (TfrmCancel) lists them.
//
// The request: title "Pickup Request", connect (a failure is shown and ends the action), start
// Fetchvan /P, the upload of Wirepost (driver, configuration message when "Version Change" is
// set, mail check), then "2 minute Delay, use DONE button to exit immediately" with "Done"
// enabled, and a wait of two minutes that "Done" ends at once.
//
// The cancellation: title "Cancel Pickup Request"; with ZALNET access, connect (a failure is
// shown and ends the action) and give the connection ten seconds; start Fetchvan /C; with ZALNET
// access, ten seconds more; then "Done" enabled and "Process complete...".
//
// Fetchvan is Fetchvan.exe of the programs' directory, started detached with that directory as
// its working directory. When it cannot be started the status window says so: the request still
// uploads and waits, the cancellation ends without claiming "Process complete...".
//
// Time: the clock is a 32-bit millisecond counter read through TPickupEnvironment and waits
// measure elapsed time as the unsigned difference of two readings, so a wrap of the counter
// neither shortens nor lengthens them. Everything here runs headless; the tests inject the clock,
// the sleeps, the program start and ZALNET access.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace kv::transmit {

class TWirepostApp;

inline constexpr std::uint32_t kPickupDelayMs = 120000;   // the request's wait for "Done"
inline constexpr std::uint32_t kPickupDelayStepMs = 100;  // one sleep of that wait
inline constexpr std::uint32_t kCancelSettleMs = 10000;   // each sleep of the cancellation
inline constexpr std::string_view kPickupProgram = "Fetchvan.exe";

// What the pickup actions take from outside. Empty members take their defaults.
struct TPickupEnvironment {
  // The millisecond counter (may wrap). Default: the low 32 bits of platform::tickCount().
  std::function<std::uint32_t()> ticks;
  // Sleeps without processing window messages. Default: the thread sleeps.
  std::function<void(std::uint32_t ms)> sleep;
  // Starts `program` (a station path) with one argument in `workingDir`, without waiting; false
  // with `error` when it could not be started. Default: platform::openProgram.
  std::function<bool(const std::string& program, const std::string& argument,
                     const std::string& workingDir, std::string& error)>
      startProgram;
  // ZALNET access. Default: registry "ICC\ZALNET" "ZALNETEnabled" is "y".
  std::function<bool()> zalnetEnabled;
};

// The environment with every empty member set to its default.
TPickupEnvironment WithPickupDefaults(TPickupEnvironment env);

// Waits until `limitMs` have passed on `ticks` since the call or until `done` gives true,
// whichever comes first: pending messages run, then `done` is asked, then `step` ms of sleep.
// True when `done` ended it.
bool WaitUntilDone(const std::function<std::uint32_t()>& ticks,
                   const std::function<void(std::uint32_t)>& sleep,
                   const std::function<bool()>& done, const std::function<void()>& processMessages,
                   std::uint32_t limitMs, std::uint32_t step = kPickupDelayStepMs);

// The two actions (TWirepostOperations::pickupRequest and pickupCancel).
void RunPickupRequest(TWirepostApp& app, const TPickupEnvironment& env = {});
void RunPickupCancel(TWirepostApp& app, const TPickupEnvironment& env = {});

// ---- The pending-pickups window ----------------------------------------------------------

// Its texts and rows, UTF-8. Columns: date "dd/mm/yyyy", time "hh:nn", pickup number (ORDERNO),
// order number (MANINUM), packages and envelopes ("%6d").
struct TPickupGrid {
  std::string caption;
  std::string okButton;
  std::string cancelButton;
  std::array<std::string, 6> headers;
  std::vector<std::array<std::string, 6>> rows;  // never empty: one empty row when none pending
};

// The texts in the station's language (French for "FR").
TPickupGrid PickupGridTexts(std::string_view language);

// Fills `grid` (texts and rows) from the pickup table of `programDir`: every record, in record
// order, that is not CANCELLED and whose READYDATE is not before `today`. False with `error`
// when the table cannot be opened; the grid then holds the texts and one empty row.
bool LoadPickupGrid(std::string_view programDir, std::string_view language,
                    platform::DateTime today, TPickupGrid& grid, std::string& error);

}  // namespace kv::transmit
