#include "transmit/pickup.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "link/zal_registry.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "station/table_context.h"
#include "station/texts.h"
#include "transmit/wirepost_app.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::transmit {

namespace {

using Colour = IWirepostView::TitleColour;

// Starts Fetchvan with its switch; a failure goes to the status window. True when it started.
bool startPickupProgram(TWirepostApp& app, const TPickupEnvironment& env,
                        const std::string& argument) {
  const std::string program = platform::joinPath(app.ProgramDir(), kPickupProgram);
  std::string error;
  if (env.startProgram(program, argument, app.ProgramDir(), error)) return true;
  std::string line = app.Text("The pickup program could not be started",
                              "Le programme de ramassage n'a pas pu être démarré");
  if (!error.empty()) line += ": " + error;
  app.View().AddStatus(line);
  app.View().Repaint();
  return false;
}

std::string rtrim(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string countText(long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%6ld", value);
  return buffer;
}

}  // namespace

TPickupEnvironment WithPickupDefaults(TPickupEnvironment env) {
  if (!env.ticks) {
    env.ticks = [] { return static_cast<std::uint32_t>(platform::tickCount()); };
  }
  if (!env.sleep) {
    env.sleep = [](std::uint32_t ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
  }
  if (!env.startProgram) {
    env.startProgram = [](const std::string& program, const std::string& argument,
                          const std::string& workingDir, std::string& error) {
      return platform::openProgram(program, std::vector<std::string>{argument}, workingDir, &error);
    };
  }
  if (!env.zalnetEnabled) {
    env.zalnetEnabled = [] {
      return link::ReadZALRegistry(link::kZalnetKey, "ZALNETEnabled") == "y";
    };
  }
  return env;
}

bool WaitUntilDone(const std::function<std::uint32_t()>& ticks,
                   const std::function<void(std::uint32_t)>& sleep,
                   const std::function<bool()>& done, const std::function<void()>& processMessages,
                   std::uint32_t limitMs, std::uint32_t step) {
  const std::uint32_t start = ticks();
  for (;;) {
    processMessages();
    if (done()) return true;
    // Unsigned difference: right across a wrap of the counter.
    const std::uint32_t elapsed = ticks() - start;
    if (elapsed >= limitMs) return false;
    sleep(step);
  }
}

void RunPickupRequest(TWirepostApp& app, const TPickupEnvironment& given) {
  const TPickupEnvironment env = WithPickupDefaults(given);
  IWirepostView& view = app.View();
  view.SetTitleColour(Colour::Black);
  view.SetTitle(app.Text("Pickup Request", "Demande de ramassage"));
  view.Repaint();
  view.ClearStatus();

  std::string error;
  if (!app.Connect(error)) {
    view.AddStatus(error);
    return;
  }
  startPickupProgram(app, env, "/P");
  app.Upload();  // finds the connection open

  view.AddStatus("2 minute Delay, use DONE button to exit immediately");
  view.EnableDone(true);
  WaitUntilDone(
      env.ticks, env.sleep, [&app] { return app.DoneRequested(); },
      [&view] { view.ProcessMessages(); }, kPickupDelayMs);
}

void RunPickupCancel(TWirepostApp& app, const TPickupEnvironment& given) {
  const TPickupEnvironment env = WithPickupDefaults(given);
  IWirepostView& view = app.View();
  view.SetTitleColour(Colour::Black);
  view.SetTitle(app.Text("Cancel Pickup Request", "Annuler la demande de ramassage"));
  view.Repaint();
  view.ClearStatus();

  if (env.zalnetEnabled()) {
    std::string error;
    if (!app.Connect(error)) {
      view.AddStatus(error);
      return;
    }
    env.sleep(kCancelSettleMs);
    view.ProcessMessages();
  }
  const bool started = startPickupProgram(app, env, "/C");
  if (started && env.zalnetEnabled()) {
    env.sleep(kCancelSettleMs);
    view.ProcessMessages();
  }
  view.EnableDone(true);
  if (started) view.AddStatus(app.Text("Process complete...", "Processus terminé..."));
  view.Repaint();
}

// ---- The pending-pickups window ----------------------------------------------------------

TPickupGrid PickupGridTexts(std::string_view language) {
  TPickupGrid grid;
  if (language == "FR") {
    grid.caption = "Annuler la demande de ramassage";
    grid.okButton = "&Ok";
    grid.cancelButton = "&Annuler";
    grid.headers = {"Date",  "Heure",     "N° de ramassage", "N° de confirmation",
                    "Colis", "Enveloppes"};
  } else {
    grid.caption = "Cancel Pickup Request";
    grid.okButton = "&Ok";
    grid.cancelButton = "&Cancel";
    grid.headers = {"Date", "Time", "Pickup No.", "Order No.", "Packages", "Envelopes"};
  }
  return grid;
}

bool LoadPickupGrid(std::string_view programDir, std::string_view language,
                    platform::DateTime today, TPickupGrid& grid, std::string& error) {
  grid = PickupGridTexts(language);
  grid.rows.assign(1, {});
  station::TEngineUse engine;
  const int cb = engine.Context();
  const std::string path = platform::joinPath(programDir, "pickup");
  const int t = xbase::mOpen(cb, path, "");
  if (t == 0) {
    error = "cannot open " + path + ": " + xbase::code4errorText(cb);
    xbase::code4errorClear(cb);
    return false;
  }
  const platform::DateTime day = platform::dateOf(today);
  bool first = true;
  for (int rc = xbase::d4top(t); rc == 0; rc = xbase::d4skip(t, 1)) {
    if (xbase::d4eof(t)) break;
    if (xbase::tfetch(t, "CANCELLED")) continue;
    const platform::DateTime ready = xbase::dtfetch(t, "READYDATE");
    if (ready < day) continue;  // a blank date (0) is before every day
    if (!first) grid.rows.emplace_back();
    first = false;
    auto& row = grid.rows.back();
    row[0] = platform::formatDateTime("dd/mm/yyyy", ready);
    xbase::myFormat(rtrim(xbase::fetch(t, "READYTIME")), "00:00", row[1]);
    row[2] = platform::cp1252ToUtf8(rtrim(xbase::fetch(t, "ORDERNO")));
    row[3] = platform::cp1252ToUtf8(rtrim(xbase::fetch(t, "MANINUM")));
    row[4] = countText(xbase::lfetch(t, "TOTPKG"));
    row[5] = countText(xbase::lfetch(t, "TOTENV"));
  }
  xbase::d4close(t);
  return true;
}

}  // namespace kv::transmit
