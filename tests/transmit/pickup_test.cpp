// Pickups headless: the two-minute wait (the "Done" flag, a wrap of the millisecond counter),
// the request and the cancellation against the in-process data centre with the pickup program's
// start, the clock and the sleeps recorded, and the pending-pickups grid from a pickup table.
#include "transmit/pickup.h"

#include <cstdint>
#include <limits>

#include "station/table_context.h"
#include "tests/transmit/wirepost_fixture.h"
#include "tools/schema/schema.h"
#include "tools/schema/tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::testing {
namespace {

using transmit::RunPickupCancel;
using transmit::RunPickupRequest;
using transmit::TPickupEnvironment;
using transmit::TWirepostApp;
using transmit::TWirepostOperations;

// ---- The wait --------------------------------------------------------------------------------

struct WaitCase {
  const char* name;
  std::uint32_t start;  // the counter at the start
  int doneAfterSleeps;  // "Done" pressed after that many sleeps; -1 never
  int sleeps;           // expected
  bool endedByDone;     // expected
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class PickupWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(PickupWait, EndsAfterTwoMinutesOrAtDone) {
  const WaitCase& c = GetParam();
  std::uint32_t now = c.start;
  int sleeps = 0;
  int processed = 0;
  bool done = false;
  bool ended =
      transmit::WaitUntilDone([&] { return now; },
                              [&](std::uint32_t ms) {
                                EXPECT_EQ(ms, 100u);
                                now += ms;  // wraps like the system counter
                                ++sleeps;
                                if (sleeps == c.doneAfterSleeps) done = true;
                              },
                              [&] { return done; }, [&] { ++processed; }, transmit::kPickupDelayMs);
  EXPECT_EQ(ended, c.endedByDone);
  EXPECT_EQ(sleeps, c.sleeps);
  EXPECT_EQ(processed, sleeps + 1);  // messages run between sleeps
}

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, PickupWait,
    ::testing::Values(WaitCase{"FullDelay", 1000, -1, 1200, false},
                      // start + 120000 overflows: a plain comparison would end at once
                      WaitCase{"CounterWrapsSoonAfterTheStart", kMax - 50, -1, 1200, false},
                      WaitCase{"CounterWrapsAtTheEnd", kMax - 119950, -1, 1200, false},
                      WaitCase{"StartsOnTheLastTick", kMax, -1, 1200, false},
                      WaitCase{"DonePressedDuringTheDelay", 0, 7, 7, true},
                      WaitCase{"DonePressedOnTheLastSleep", kMax - 50, 1200, 1200, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PickupWaitDone, AlreadyPressedEndsWithoutSleeping) {
  int sleeps = 0;
  EXPECT_TRUE(transmit::WaitUntilDone([] { return 5u; }, [&](std::uint32_t) { ++sleeps; },
                                      [] { return true; }, [] {}, transmit::kPickupDelayMs));
  EXPECT_EQ(sleeps, 0);
}

// ---- Request and cancellation -----------------------------------------------------------------

class Pickup : public WirepostFixture {
 protected:
  // What the environment saw, in order.
  std::vector<std::string> calls;
  std::uint32_t now = 0;
  std::uint32_t slept = 0;
  int sleeps = 0;
  int doneAfterSleeps = -1;
  bool startFails = false;
  bool zalnet = false;

  TPickupEnvironment env() {
    TPickupEnvironment e;
    e.ticks = [this] { return now; };
    e.sleep = [this](std::uint32_t ms) {
      now += ms;
      slept += ms;
      if (++sleeps == doneAfterSleeps) app_->RequestDone();
    };
    e.startProgram = [this](const std::string& program, const std::string& argument,
                            const std::string& dir, std::string& error) {
      calls.push_back(program + " " + argument + " in " + dir);
      if (startFails) error = "no such program";
      return !startFails;
    };
    e.zalnetEnabled = [this] {
      calls.push_back("zalnet");
      return zalnet;
    };
    return e;
  }

  // Start with the pickup operations on the recorded environment and a recording upload.
  TWirepostApp& startPickup() {
    TWirepostOperations ops;
    ops.pickupRequest = [this](TWirepostApp& app) { RunPickupRequest(app, env()); };
    ops.pickupCancel = [this](TWirepostApp& app) { RunPickupCancel(app, env()); };
    ops.upload = [this](TWirepostApp& app) {
      calls.push_back(link::IsLinkConnected(app.Link()) ? "upload connected" : "upload");
    };
    ops.mailCheck = [this](TWirepostApp&) {
      calls.push_back("mail");
      return true;
    };
    return start(std::move(ops));
  }

  std::string fetchvan(const std::string& argument) const {
    return station_.string() + "\\Fetchvan.exe " + argument + " in " + station_.string();
  }
  void unreachable() { ini("ASYNC", "HostIP", "http://127.0.0.1:1"); }
};

TEST_F(Pickup, RequestStartsFetchvanUploadsThenWaitsTwoMinutes) {
  now = kMax - 1000;  // the counter wraps during the wait
  startPickup();
  app_->MenuPickup();
  EXPECT_EQ(calls, (std::vector<std::string>{fetchvan("/P"), "upload connected", "mail"}));
  EXPECT_EQ(view_.titles.front(), "Pickup Request");
  ASSERT_FALSE(view_.memo.empty());
  EXPECT_EQ(view_.memo.back(), "2 minute Delay, use DONE button to exit immediately");
  EXPECT_EQ(slept, transmit::kPickupDelayMs);
  EXPECT_TRUE(view_.menus);  // the menu item turns them on again
}

TEST_F(Pickup, SwitchRequestWaitsWithOnlyDoneEnabledAndDoneEndsTheWait) {
  registry("ICC\\ZALNET", "ZALNETEnabled", "y");
  doneAfterSleeps = 3;
  startPickup();
  EXPECT_TRUE(dispatch("/P"));
  EXPECT_EQ(sleeps, 3);
  EXPECT_TRUE(app_->DoneRequested());
  EXPECT_FALSE(view_.menus);
  EXPECT_TRUE(view_.done);
}

TEST_F(Pickup, FrenchRequestTitle) {
  ini("System Settings", "Language", "FR");
  doneAfterSleeps = 1;
  startPickup();
  app_->PickupRequest();
  EXPECT_EQ(view_.titles.front(), "Demande de ramassage");
}

TEST_F(Pickup, RequestStopsWhenConnectingFails) {
  unreachable();
  startPickup();
  app_->PickupRequest();
  EXPECT_TRUE(calls.empty());  // neither Fetchvan nor the upload
  EXPECT_EQ(sleeps, 0);
  // The connection error is the last line; no result file.
  ASSERT_FALSE(view_.memo.empty());
  EXPECT_NE(view_.memo.back(), "2 minute Delay, use DONE button to exit immediately");
  EXPECT_EQ(view_.title(), "Pickup Request");
  EXPECT_FALSE(exists("error.txt"));
  EXPECT_FALSE(exists("success.txt"));
}

TEST_F(Pickup, RequestWhoseFetchvanDoesNotStartSaysSoAndStillUploadsAndWaits) {
  startFails = true;
  doneAfterSleeps = 2;
  startPickup();
  app_->PickupRequest();
  EXPECT_EQ(calls, (std::vector<std::string>{fetchvan("/P"), "upload connected", "mail"}));
  EXPECT_NE(std::find(view_.lines.begin(), view_.lines.end(),
                      "The pickup program could not be started: no such program"),
            view_.lines.end());
  EXPECT_EQ(sleeps, 2);
}

struct CancelCase {
  const char* name;
  bool zalnet;
  bool reachable;
  bool startFails;
  std::vector<std::string> calls;  // "F" stands for Fetchvan /C
  std::uint32_t slept;
  const char* lastLine;  // null: the connection error (any text)
  bool connected;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
  *os << c.name;
}

class PickupCancel : public Pickup, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(PickupCancel, Runs) {
  const CancelCase& c = GetParam();
  zalnet = c.zalnet;
  startFails = c.startFails;
  if (!c.reachable) unreachable();
  startPickup();
  EXPECT_TRUE(dispatch("/X"));
  std::vector<std::string> expected;
  for (const std::string& call : c.calls) expected.push_back(call == "F" ? fetchvan("/C") : call);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(slept, c.slept);
  EXPECT_EQ(view_.titles.front(), "Cancel Pickup Request");
  ASSERT_FALSE(view_.memo.empty());
  if (c.lastLine) {
    EXPECT_EQ(view_.memo.back(), c.lastLine);
  }
  EXPECT_EQ(link::IsLinkConnected(app_->Link()), c.connected);
  EXPECT_FALSE(view_.menus);
  EXPECT_EQ(view_.done, c.lastLine != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickupCancel,
    ::testing::Values(
        // Without ZALNET access the pickup program starts at once, without connecting (an
        // unreachable data centre does not matter).
        CancelCase{"WithoutZalnet",
                   false,
                   false,
                   false,
                   {"zalnet", "F", "zalnet"},
                   0,
                   "Process complete...",
                   false},
        CancelCase{"WithZalnet",
                   true,
                   true,
                   false,
                   {"zalnet", "F", "zalnet"},
                   20000,
                   "Process complete...",
                   true},
        CancelCase{"WithZalnetConnectFails", true, false, false, {"zalnet"}, 0, nullptr, false},
        CancelCase{"FetchvanDoesNotStart",
                   true,
                   true,
                   true,
                   {"zalnet", "F"},
                   10000,
                   "The pickup program could not be started: no such program",
                   true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Pickup, CancelInFrench) {
  ini("System Settings", "Language", "FR");
  startPickup();
  app_->MenuCancelPickup();
  EXPECT_EQ(view_.titles.front(), "Annuler la demande de ramassage");
  EXPECT_EQ(view_.memo.back(), "Processus terminé...");
  EXPECT_TRUE(view_.menus);
}

// The installed operations: the cancellation switch starts Fetchvan.exe of the programs'
// directory, which this station lacks.
TEST_F(Pickup, InstalledCancellationReportsAMissingFetchvan) {
  TWirepostOperations ops;
  transmit::InstallOperations(ops);
  start(std::move(ops));
  dispatch("/X");
  ASSERT_EQ(view_.memo.size(), 1u);
  EXPECT_EQ(view_.memo[0].rfind("The pickup program could not be started", 0), 0u) << view_.memo[0];
}

// ---- The pending-pickups grid -----------------------------------------------------------------

class PickupGrid : public WirepostFixture {
 protected:
  struct Row {
    bool cancelled;
    platform::DateTime ready;
    const char* time;
    const char* order;
    const char* manifest;
    long packages;
    long envelopes;
  };

  void table(const std::vector<Row>& rows) {
    std::string error;
    ASSERT_TRUE(schema::createTable(station_.string(), schema::tables::kPickup,
                                    schema::Layout::Current, error))
        << error;
    station::TEngineUse engine;
    int t = xbase::mOpen(engine.Context(), (station_ / "pickup").string(), "");
    ASSERT_NE(t, 0);
    for (const Row& r : rows) {
      ASSERT_EQ(xbase::d4appendBlank(t), 0);
      xbase::treplace(t, "CANCELLED", r.cancelled);
      xbase::dtreplace(t, "READYDATE", r.ready);
      xbase::replace(t, "READYTIME", r.time);
      xbase::replace(t, "ORDERNO", r.order);
      xbase::replace(t, "MANINUM", r.manifest);
      xbase::ireplace(t, "TOTPKG", r.packages);
      xbase::ireplace(t, "TOTENV", r.envelopes);
    }
    xbase::d4flush(t);
    xbase::d4close(t);
  }

  transmit::TPickupGrid load(const char* language = "US") {
    transmit::TPickupGrid grid;
    std::string error;
    EXPECT_TRUE(transmit::LoadPickupGrid(station_.string(), language, today, grid, error)) << error;
    return grid;
  }

  using Cells = std::array<std::string, 6>;
  const platform::DateTime today = platform::encodeDate(2026, 12, 16);
};

TEST_F(PickupGrid, NoPendingRequestShowsOneEmptyRow) {
  table({{true, today, "0930", "C1", "M1", 1, 0}, {false, today - 1, "0930", "Y1", "M2", 1, 0}});
  auto grid = load();
  EXPECT_EQ(grid.headers,
            (Cells{"Date", "Time", "Pickup No.", "Order No.", "Packages", "Envelopes"}));
  EXPECT_EQ(grid.rows, std::vector<Cells>{Cells{}});
}

TEST_F(PickupGrid, ListsUncancelledRequestsReadyTodayOrLaterInRecordOrder) {
  table({
      {false, today + 3, "1645", "P2", "MANI2", 12, 3},
      {false, today - 1, "0800", "OLD", "M", 1, 1},  // yesterday
      {true, today, "0800", "GONE", "M", 1, 1},      // cancelled
      {false, 0, "0800", "NODATE", "M", 1, 1},       // blank date
      {false, today + 0.75, "0905", "P1", "", 1234, 0},
  });
  auto grid = load();
  EXPECT_EQ(grid.rows, (std::vector<Cells>{
                           Cells{"19/12/2026", "16:45", "P2", "MANI2", "    12", "     3"},
                           Cells{"16/12/2026", "09:05", "P1", "", "  1234", "     0"},
                       }));
}

TEST_F(PickupGrid, FrenchTexts) {
  table({});
  auto grid = load("FR");
  EXPECT_EQ(grid.caption, "Annuler la demande de ramassage");
  EXPECT_EQ(grid.cancelButton, "&Annuler");
  EXPECT_EQ(grid.headers, (Cells{"Date", "Heure", "N° de ramassage", "N° de confirmation", "Colis",
                                 "Enveloppes"}));
  EXPECT_EQ(grid.rows.size(), 1u);
}

TEST_F(PickupGrid, MissingTableIsAnErrorWithOneEmptyRow) {
  transmit::TPickupGrid grid;
  std::string error;
  EXPECT_FALSE(transmit::LoadPickupGrid(station_.string(), "US", today, grid, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(grid.rows, std::vector<Cells>{Cells{}});
  EXPECT_EQ(grid.caption, "Cancel Pickup Request");
}

}  // namespace
}  // namespace kv::testing
