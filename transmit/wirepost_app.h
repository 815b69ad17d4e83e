// Wirepost's program logic, apart from its windows: start-up (engine context, settings, link),
// the command-line switch table, the form-level drivers of the actions (titles, status lines,
// result files, menus off and on), the display of the link's progress events, and the orderly
// exit with the caller notification.
//
// The main window implements IWirepostView and owns one TWirepostApp; everything here runs
// headless against any view (the tests use a recording one).
//
// Adding an action's request: the drivers call the operations of TWirepostOperations. The
// program fills them with InstallOperations (wirepost_operations.cpp); an operation left empty
// makes its driver report in the status window that the action is not available. A switch
// letter's whole driver can also be replaced with SetSwitchDriver.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_glue.h"
#include "station/system_settings.h"
#include "transmit/link_settings.h"

namespace kv::transmit {

class TWirepostApp;

// What the main window shows and lets through. Texts are UTF-8.
class IWirepostView {
 public:
  enum class TitleColour { Black, Red };
  virtual ~IWirepostView() = default;
  virtual void SetTitle(const std::string& text) = 0;
  virtual void SetTitleColour(TitleColour colour) = 0;
  virtual void ClearStatus() = 0;
  virtual void AddStatus(const std::string& line) = 0;
  // Menus off and on: the "Done" button and the four top menus.
  virtual void EnableMenus(bool enabled) = 0;
  // The "Done" button alone (the pickup delay enables it with the menus off).
  virtual void EnableDone(bool enabled) = 0;
  // Repaints the window at once (titles and status lines show while an action runs).
  virtual void Repaint() = 0;
  // Lets pending window messages run (waits that the "Done" button can end).
  virtual void ProcessMessages() = 0;
  // The window that owns dialogs (ShowSetup); 0 when there is none.
  virtual long OwnerWindow() { return 0; }
};

// The requests behind the actions. Each is called with the menus as the driver left them.
struct TWirepostOperations {
  // Commissioning: 0 on success, non-zero on failure (the link's last error tells why).
  std::function<int(TWirepostApp&)> commission;
  // True when the configuration message was sent.
  std::function<bool(TWirepostApp&)> configMessage;
  // True when every pending shipper was sent.
  std::function<bool(TWirepostApp&)> addShippers;
  // The mail check, with the connection already open: true when messages were received and no
  // added shipper still waits for book numbers.
  std::function<bool(TWirepostApp&)> mailCheck;
  // The upload driver: created, run once (build-only false) and freed.
  std::function<void(TWirepostApp&)> upload;
  // The pickup request and its cancellation, each with its own titles and status lines.
  std::function<void(TWirepostApp&)> pickupRequest;
  std::function<void(TWirepostApp&)> pickupCancel;
  // The tracking window, modal.
  std::function<void(TWirepostApp&)> track;
};

// The operations this build of Wirepost has (wirepost_operations.cpp).
void InstallOperations(TWirepostOperations& operations);

// The command line's switch: only the first argument counts. present: it begins with "/";
// letter: its second character upper-cased (0 when there is none); caller: the characters from
// the third on (at most 99) as a decimal number, 0 when empty, not a number or out of range.
struct TSwitch {
  bool present = false;
  char letter = 0;
  std::uint64_t caller = 0;
};
TSwitch ParseSwitch(const std::vector<std::string>& arguments);

// Where a run starts.
struct TWirepostStartup {
  // The programs' directory (KORVALIN.INI, result files, request and answer files).
  std::string programDir;
  // Called with the link's configuration before the link is created (tests shorten time-outs).
  std::function<void(link::LinkConfig&)> adjustLinkConfig;
};

// The programs' directory: $KV_PROGRAM_DIR when set and not empty, else the running
// executable's directory.
std::string ProgramDirectory();

class TWirepostApp {
 public:
  using Driver = std::function<void(TWirepostApp&)>;

  TWirepostApp(IWirepostView& view, TWirepostOperations operations);
  ~TWirepostApp();  // runs Shutdown when it has not run
  TWirepostApp(const TWirepostApp&) = delete;
  TWirepostApp& operator=(const TWirepostApp&) = delete;

  // The main window's creation: opens the engine context, builds the settings object from
  // programDir + "KORVALIN.INI" with the main shipper loaded, copies the registry's mailbox id
  // to [ASYNC] "MailboxID", creates the link and attaches the progress display. False when the
  // settings could not be built; a link that cannot be created is reported in the status window
  // (every connection then fails with its own text).
  bool Start(const TWirepostStartup& startup, std::string& error);

  // The exit, in order: free the settings, close the engine context, send the caller window
  // message 1027 (1, 0) when there is a caller, disconnect the link. Runs once.
  void Shutdown();

  // ---- Dispatch ----
  // Runs the command line's switch (after the first timer tick). True when the program ends
  // afterwards: a first argument beginning with "/", whatever its letter.
  bool Dispatch(const std::vector<std::string>& arguments);
  // Replaces (or, with an empty driver, removes) the driver of a switch letter (upper case).
  void SetSwitchDriver(char letter, Driver driver);
  std::uint64_t CallerWindow() const { return callerWindow_; }
  void SetCallerWindow(std::uint64_t handle) { callerWindow_ = handle; }

  // ---- Form-level drivers ----
  void MenusOff();
  void MenusOn();
  void Commissioning();
  void ConfigMessage();
  bool MailCheck(bool withConnecting);
  void Upload();
  void AddShippers();
  void PickupRequest();
  void PickupCancel();
  void Track();
  // The communication setup dialog (ShowSetup with the owner window). After a save the link is
  // built again from the new settings when it is not connected.
  void CommunicationSetup();

  // ---- Menu commands: the action with the menus as the menu table gives them ----
  void MenuCancelPickup();
  void MenuCommission();
  void MenuPickup();
  void MenuTrack();
  void MenuUpload();
  void MenuAddShipper();
  void MenuCheckForMail();
  void MenuSendConfigMessage();
  void MenuCommunications() { CommunicationSetup(); }
  // "Toggle Log": SetLogging(0) when the item carries its check mark (LogChecked), else
  // SetLogging(1); then the mark is inverted. False with the link's error when that failed (the
  // mark then stays as it was).
  bool ToggleLog(std::string& error);
  bool LogChecked() const { return logChecked_; }

  // ---- The link's progress display ----
  void OnZALlinkNotify(std::string& text, int16_t code, int32_t bytes, int32_t total);
  void OnICCNotify(int16_t code, std::string& text, bool& abort);
  // Attaches the two handlers above to the link (again, after a window of its own had them).
  void AttachLinkEvents();

  // ---- What drivers use ----
  IWirepostView& View() { return view_; }
  TWirepostOperations& Operations() { return operations_; }
  link::TLinkComponents& Link() { return link_; }
  // Null before Start and after Shutdown.
  station::TSystemSettings* Settings() { return settings_ ? &**settings_ : nullptr; }
  const std::string& ProgramDir() const { return programDir_; }
  // The station's language code ("US" without settings).
  std::string Language();
  std::string Text(std::string_view english, std::string_view french);
  // Connecting (connecting.h) with the program's settings.
  bool Connect(std::string& errorText);
  // The link's last error as "code: text".
  std::string LastLinkError();
  // "success.txt" / "error.txt" in the programs' directory (UTF-8 text written in the
  // station's code page).
  bool WriteSuccess(std::string_view line);
  bool WriteError(std::string_view line);
  // Set by "Done"; ends waits such as the pickup delay.
  bool DoneRequested() const { return done_; }
  void RequestDone() { done_ = true; }
  // Supplies the dialog behind ShowSetup (the window program's); kept across link rebuilds.
  void SetSetupDialog(std::function<int(long ownerWindow)> dialog);

 private:
  void installDefaultDrivers();
  bool createLink(std::string& error);
  void notAvailable(std::string_view english, std::string_view french);

  IWirepostView& view_;
  TWirepostOperations operations_;
  std::map<char, Driver> drivers_;
  std::string programDir_;
  std::function<void(link::LinkConfig&)> adjustLinkConfig_;
  std::function<int(long)> setupDialog_;
  int engine_ = 0;
  std::unique_ptr<station::TSystemSettingsScope> settings_;
  link::TLinkComponents link_;
  std::uint64_t callerWindow_ = 0;
  int16_t lastConnectionState_ = 0;
  bool done_ = false;
  bool logChecked_ = false;
  bool started_ = false;
  bool shutDown_ = false;
};

}  // namespace kv::transmit
