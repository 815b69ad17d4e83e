#include "transmit/wirepost_app.h"

#include <stdlib.h>

#include <cctype>
#include <exception>

#include "link/protocol.h"
#include "link/zal_registry.h"
#include "platform/codepage.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "station/msg_file.h"
#include "station/table_context.h"
#include "station/table_hooks.h"
#include "station/texts.h"
#include "transmit/connecting.h"
#include "xbase/tabutil.h"

namespace kv::transmit {

namespace {

using Colour = IWirepostView::TitleColour;

// Texts for an action whose request this build does not have.
struct Unavailable {
  const char* english;
  const char* french;
};
constexpr Unavailable kNoCommission{"Commissioning is not available in this version.",
                                    "La mise en service n'est pas disponible dans cette version."};
constexpr Unavailable kNoConfigMessage{
    "Sending the configuration message is not available in this version.",
    "L'envoi du message de configuration n'est pas disponible dans cette version."};
constexpr Unavailable kNoAddShippers{
    "Adding shippers is not available in this version.",
    "L'ajout d'expéditeurs n'est pas disponible dans cette version."};
constexpr Unavailable kNoMailCheck{
    "Checking for mail is not available in this version.",
    "La vérification du courrier n'est pas disponible dans cette version."};
constexpr Unavailable kNoUpload{"The upload is not available in this version.",
                                "Le téléversement n'est pas disponible dans cette version."};
constexpr Unavailable kNoPickup{"The pickup request is not available in this version.",
                                "La demande de ramassage n'est pas disponible dans cette version."};
constexpr Unavailable kNoCancelPickup{
    "The pickup cancellation is not available in this version.",
    "L'annulation du ramassage n'est pas disponible dans cette version."};
constexpr Unavailable kNoTracking{"Tracking is not available in this version.",
                                  "Le repérage n'est pas disponible dans cette version."};

// Runs an operation; an exception becomes `failed` with its text in `error`.
template <class R, class F>
R guarded(F&& body, R failed, std::string& error) {
  try {
    return body();
  } catch (const std::exception& e) {
    error = std::string("Internal error: ") + e.what();
  } catch (...) {
    error = "Internal error";
  }
  return failed;
}

bool parseHandle(std::string_view digits, std::uint64_t& out) {
  if (digits.empty()) return false;
  std::uint64_t v = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    auto d = static_cast<std::uint64_t>(ch - '0');
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

}  // namespace

// ---- Switches --------------------------------------------------------------------------------

TSwitch ParseSwitch(const std::vector<std::string>& arguments) {
  TSwitch sw;
  if (arguments.empty()) return sw;
  const std::string& a = arguments.front();
  if (a.empty() || a[0] != '/') return sw;
  sw.present = true;
  if (a.size() >= 2) sw.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])));
  std::uint64_t handle = 0;
  if (a.size() > 2 && parseHandle(std::string_view(a).substr(2, 99), handle)) sw.caller = handle;
  return sw;
}

std::string ProgramDirectory() {
  const char* over = ::getenv("KV_PROGRAM_DIR");
  if (over && *over) return over;
  return platform::programDirectory().string();
}

// ---- Life ------------------------------------------------------------------------------------

TWirepostApp::TWirepostApp(IWirepostView& view, TWirepostOperations operations)
    : view_(view), operations_(std::move(operations)) {
  installDefaultDrivers();
}

TWirepostApp::~TWirepostApp() {
  Shutdown();
}

void TWirepostApp::installDefaultDrivers() {
  drivers_['B'] = [](TWirepostApp& app) {
    if (app.MailCheck(true)) app.WriteSuccess("Got all books");
  };
  drivers_['C'] = [](TWirepostApp& app) {
    app.MenusOff();
    app.Commissioning();
  };
  drivers_['I'] = [](TWirepostApp& app) {
    app.MenusOff();
    app.CommunicationSetup();
  };
  drivers_['P'] = [](TWirepostApp& app) {
    app.MenusOff();
    if (link::ReadZALRegistry(link::kZalnetKey, "ZALNETEnabled") == "y") {
      app.PickupRequest();
    } else {
      app.Upload();
    }
  };
  drivers_['S'] = [](TWirepostApp& app) { app.AddShippers(); };
  drivers_['T'] = [](TWirepostApp& app) { app.Track(); };
  drivers_['U'] = [](TWirepostApp& app) {
    app.MenusOff();
    app.Upload();
  };
  drivers_['X'] = [](TWirepostApp& app) {
    app.MenusOff();
    app.PickupCancel();
  };
}

bool TWirepostApp::Start(const TWirepostStartup& startup, std::string& error) {
  if (started_) {
    error = "Wirepost has already started";
    return false;
  }
  started_ = true;
  done_ = false;
  callerWindow_ = 0;
  programDir_ = startup.programDir;
  adjustLinkConfig_ = startup.adjustLinkConfig;
  try {
    engine_ = xbase::OpenData();
    if (engine_ == 0) {
      error = "The table engine could not be opened";
      return false;
    }
    station::SetStationEngine(engine_);
    station::InstallTableHooks();
    settings_ =
        std::make_unique<station::TSystemSettingsScope>(std::make_unique<station::TSystemSettings>(
            platform::joinPath(programDir_, "KORVALIN.INI"), true));
    Settings()->MailboxID().SetValue(link::ReadZALRegistry(link::kLinkClientKey, "MailboxID"));
  } catch (const std::exception& e) {
    error = std::string("The settings could not be read: ") + e.what();
    return false;
  } catch (...) {
    error = "The settings could not be read";
    return false;
  }
  std::string linkError;
  if (!createLink(linkError)) view_.AddStatus(linkError);
  return true;
}

bool TWirepostApp::createLink(std::string& error) {
  if (!Settings()) {
    error = "No settings";
    return false;
  }
  try {
    TLinkSettings settings = LoadLinkSettings(*Settings());
    ApplyProxyEnvironment(settings);
    link::LinkConfig config = MakeLinkConfig(settings, programDir_);
    if (adjustLinkConfig_) adjustLinkConfig_(config);
    link::SetLinkEvents(link_, {}, {});
    link::DisconnectLink(link_);
    link_ = link::TLinkComponents{};
    bool ok = link::CreateLink(link_, config, error);
    if (link_.setup) link_.setup->dialog = setupDialog_;
    AttachLinkEvents();
    return ok;
  } catch (const std::exception& e) {
    error = std::string("The data-centre link could not be created: ") + e.what();
  } catch (...) {
    error = "The data-centre link could not be created";
  }
  return false;
}

void TWirepostApp::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  try {
    settings_.reset();
    if (engine_ != 0) {
      station::SetStationEngine(0);
      xbase::CloseData(engine_);
      engine_ = 0;
    }
    if (callerWindow_ != 0) {
      // Synchronous: returns once the caller has handled it (or it does not listen). Bringing
      // the caller's window to the top is left to the caller, which knows its window.
      platform::sendWindowMessage(callerWindow_, {platform::kCallerDoneMessage, 1, 0});
    }
    link::SetLinkEvents(link_, {}, {});  // the window is going; no more lines
    link::DisconnectLink(link_);
  } catch (...) {
    // Nothing may escape the exit.
  }
}

// ---- Dispatch --------------------------------------------------------------------------------

bool TWirepostApp::Dispatch(const std::vector<std::string>& arguments) {
  TSwitch sw = ParseSwitch(arguments);
  if (!sw.present) return false;
  callerWindow_ = sw.caller;
  auto it = drivers_.find(sw.letter);
  if (it != drivers_.end() && it->second) {
    std::string error;
    guarded<bool>(
        [&] {
          it->second(*this);
          return true;
        },
        false, error);
    if (!error.empty()) view_.AddStatus(error);
  }
  return true;
}

void TWirepostApp::SetSwitchDriver(char letter, Driver driver) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (driver) {
    drivers_[letter] = std::move(driver);
  } else {
    drivers_.erase(letter);
  }
}

// ---- Helpers ---------------------------------------------------------------------------------

std::string TWirepostApp::Language() {
  return Settings() ? Settings()->Language().Value() : std::string("US");
}

std::string TWirepostApp::Text(std::string_view english, std::string_view french) {
  return station::ChooseText(Language(), english, french);
}

bool TWirepostApp::Connect(std::string& errorText) {
  if (!Settings()) {
    errorText = "999: Failed to connect with ZAL Data Centre";
    return false;
  }
  return ConnectDataCentre(link_, *Settings(), errorText);
}

std::string TWirepostApp::LastLinkError() {
  std::string text;
  int code = link::LinkErrorText(link_, text);
  if (code == 0) return "999: The data centre request failed";
  return std::to_string(code) + ": " + text;
}

bool TWirepostApp::WriteSuccess(std::string_view line) {
  return station::WriteSuccessFile(programDir_, platform::utf8ToCp1252(line));
}

bool TWirepostApp::WriteError(std::string_view line) {
  return station::WriteErrorFile(programDir_, platform::utf8ToCp1252(line));
}

void TWirepostApp::SetSetupDialog(std::function<int(long ownerWindow)> dialog) {
  setupDialog_ = std::move(dialog);
  if (link_.setup) link_.setup->dialog = setupDialog_;
}

void TWirepostApp::notAvailable(std::string_view english, std::string_view french) {
  view_.AddStatus(Text(english, french));
  view_.Repaint();
}

// ---- Drivers ---------------------------------------------------------------------------------

void TWirepostApp::MenusOff() {
  view_.EnableMenus(false);
}

void TWirepostApp::MenusOn() {
  view_.EnableMenus(true);
}

void TWirepostApp::Commissioning() {
  view_.SetTitleColour(Colour::Black);
  view_.SetTitle(Text("Commissioning", "Mise en service en cours"));
  view_.Repaint();
  view_.ClearStatus();
  std::string error;
  if (!Connect(error)) {
    view_.AddStatus(error);
    WriteError(error);
    return;
  }
  int rc = -1;
  std::string failure;
  if (operations_.commission) {
    rc = guarded<int>([&] { return operations_.commission(*this); }, -1, failure);
  } else {
    failure = Text(kNoCommission.english, kNoCommission.french);
  }
  view_.SetTitleColour(Colour::Red);
  if (rc != 0) {
    view_.SetTitle(Text("Commissioning Failed", "Mise en service échouée"));
    std::string line = failure.empty() ? LastLinkError() : failure;
    view_.AddStatus(line);
    WriteError(line);
    return;
  }
  WriteSuccess("Success");
  view_.SetTitle(Text("Commissioning Successful", "Mise en service réussie"));
  if (Settings()) {
    Settings()->MailboxID().SetValue(link::ReadZALRegistry(link::kLinkClientKey, "MailboxID"));
  }
}

void TWirepostApp::ConfigMessage() {
  view_.ClearStatus();
  view_.SetTitle("Sending config message");
  MenusOff();
  bool ok = false;
  std::string failure;
  if (operations_.configMessage) {
    ok = guarded<bool>([&] { return operations_.configMessage(*this); }, false, failure);
  } else {
    failure = Text(kNoConfigMessage.english, kNoConfigMessage.french);
  }
  if (ok) {
    if (Settings()) Settings()->VersionChange().SetValue(false);
    view_.SetTitle("Send config message successful...");
  } else {
    if (!failure.empty()) view_.AddStatus(failure);
    view_.SetTitle("Error sending config message...");
  }
}

bool TWirepostApp::MailCheck(bool withConnecting) {
  view_.ClearStatus();
  view_.SetTitle("Checking for mail...");
  view_.Repaint();
  MenusOff();
  bool connected = true;
  if (withConnecting) {
    std::string error;  // not shown: the link's own events tell what happened
    connected = Connect(error);
  }
  bool outcome = false;
  if (connected) {
    if (operations_.mailCheck) {
      std::string failure;
      outcome = guarded<bool>([&] { return operations_.mailCheck(*this); }, false, failure);
      if (!failure.empty()) view_.AddStatus(failure);
    } else {
      notAvailable(kNoMailCheck.english, kNoMailCheck.french);
    }
  }
  view_.SetTitle("Mail Check Complete");
  return outcome;
}

void TWirepostApp::Upload() {
  view_.SetTitleColour(Colour::Black);
  view_.SetTitle("Uploading...");
  view_.Repaint();
  view_.ClearStatus();
  std::string error;
  if (!Connect(error)) {
    view_.AddStatus(error);
    return;
  }
  if (operations_.upload) {
    std::string failure;
    guarded<bool>(
        [&] {
          operations_.upload(*this);
          return true;
        },
        false, failure);
    if (!failure.empty()) view_.AddStatus(failure);
  } else {
    notAvailable(kNoUpload.english, kNoUpload.french);
  }
  if (Settings() && Settings()->VersionChange().Value()) ConfigMessage();
  MailCheck(false);
}

void TWirepostApp::AddShippers() {
  view_.ClearStatus();
  view_.SetTitle(Text("Adding additional shippers", "Ajout d'expéditeurs additionnels"));
  MenusOff();
  bool ok = false;
  std::string failure;
  if (operations_.addShippers) {
    ok = guarded<bool>([&] { return operations_.addShippers(*this); }, false, failure);
  } else {
    failure = Text(kNoAddShippers.english, kNoAddShippers.french);
  }
  if (ok) {
    view_.SetTitle(
        Text("Add shippers successful...", "Ajout d'expéditeurs additionnels réussi..."));
    WriteSuccess("Success");
    return;
  }
  view_.SetTitle(
      Text("Error adding shippers...", "Erreur lors de l'ajout d'expéditeurs additionnels..."));
  std::string line = failure.empty() ? LastLinkError() : failure;
  view_.AddStatus(line);
  WriteError(line);
}

void TWirepostApp::PickupRequest() {
  if (operations_.pickupRequest) {
    std::string failure;
    guarded<bool>(
        [&] {
          operations_.pickupRequest(*this);
          return true;
        },
        false, failure);
    if (!failure.empty()) view_.AddStatus(failure);
    return;
  }
  view_.SetTitleColour(Colour::Black);
  view_.SetTitle(Text("Pickup Request", "Demande de ramassage"));
  view_.Repaint();
  view_.ClearStatus();
  notAvailable(kNoPickup.english, kNoPickup.french);
}

void TWirepostApp::PickupCancel() {
  if (operations_.pickupCancel) {
    std::string failure;
    guarded<bool>(
        [&] {
          operations_.pickupCancel(*this);
          return true;
        },
        false, failure);
    if (!failure.empty()) view_.AddStatus(failure);
    return;
  }
  view_.SetTitleColour(Colour::Black);
  view_.SetTitle(Text("Cancel Pickup Request", "Annuler la demande de ramassage"));
  view_.Repaint();
  view_.ClearStatus();
  notAvailable(kNoCancelPickup.english, kNoCancelPickup.french);
}

void TWirepostApp::Track() {
  if (!operations_.track) {
    view_.ClearStatus();
    notAvailable(kNoTracking.english, kNoTracking.french);
    return;
  }
  std::string failure;
  guarded<bool>(
      [&] {
        operations_.track(*this);
        return true;
      },
      false, failure);
  AttachLinkEvents();
  if (!failure.empty()) view_.AddStatus(failure);
}

void TWirepostApp::CommunicationSetup() {
  if (!link_.setup) {
    view_.AddStatus(Text("The communication setup is not available.",
                         "La configuration des communications n'est pas disponible."));
    return;
  }
  int rc = link_.setup->ShowSetup(view_.OwnerWindow());
  if (rc == kSetupCancelled) return;
  if (rc != kSetupSaved) {
    view_.AddStatus(std::to_string(rc) + ": " + std::string(link::CodeText(rc)));
    return;
  }
  if (link::IsLinkConnected(link_)) {
    view_.AddStatus(Text("The new communication settings apply from the next start.",
                         "Les nouveaux paramètres de communication s'appliqueront au prochain "
                         "démarrage."));
    return;
  }
  std::string error;
  if (!createLink(error)) view_.AddStatus(error);
}

// ---- Menu commands -----------------------------------------------------------------------------

void TWirepostApp::MenuCancelPickup() {
  MenusOff();
  PickupCancel();
  MenusOn();
}

void TWirepostApp::MenuCommission() {
  MenusOff();
  Commissioning();
  MenusOn();
}

void TWirepostApp::MenuPickup() {
  MenusOff();
  PickupRequest();
  MenusOn();
}

void TWirepostApp::MenuTrack() {
  Track();
}

void TWirepostApp::MenuUpload() {
  MenusOff();
  Upload();
  MenusOn();
}

void TWirepostApp::MenuAddShipper() {
  AddShippers();
  MenusOn();
}

void TWirepostApp::MenuCheckForMail() {
  MailCheck(true);
  MenusOn();
}

void TWirepostApp::MenuSendConfigMessage() {
  ConfigMessage();
  MenusOn();
}

bool TWirepostApp::ToggleLog(std::string& error) {
  if (!link_.http2) {
    error = std::to_string(link::code::kInternal) + ": The data-centre link was not created";
    return false;
  }
  int rc = link_.http2->SetLogging(logChecked_ ? 0 : 1);
  if (rc != 0) {
    error = LastLinkError();
    return false;
  }
  logChecked_ = !logChecked_;
  return true;
}

// ---- Progress display ------------------------------------------------------------------------

void TWirepostApp::OnZALlinkNotify(std::string& text, int16_t code, int32_t bytes, int32_t total) {
  std::string line = text;
  if (code == link::notify::kSending || code == link::notify::kReceiving) {
    line += std::to_string(bytes) + " of " + std::to_string(total) + " bytes";
  }
  view_.AddStatus(line);
  view_.Repaint();
}

void TWirepostApp::OnICCNotify(int16_t code, std::string& text, bool& /*abort*/) {
  if (code == lastConnectionState_) return;
  lastConnectionState_ = code;
  view_.AddStatus(text);
  view_.Repaint();
}

void TWirepostApp::AttachLinkEvents() {
  link::SetLinkEvents(
      link_,
      [this](int16_t code, std::string& text, bool& abort) { OnICCNotify(code, text, abort); },
      [this](std::string& text, int16_t code, int32_t bytes, int32_t total) {
        OnZALlinkNotify(text, code, bytes, total);
      });
}

}  // namespace kv::transmit
