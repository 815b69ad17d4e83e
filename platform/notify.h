// Synchronous messages to a calling program's window, in place of Windows' SendMessage to a
// window handle passed on the command line.
//
// Platform layer, window messages. A program that wants to hear from a program it starts opens
// a MessageListener; its handle() is the number it passes on the command line ("/C 123"). The
// listener is a Unix-domain stream socket "<runtimeDirectory()>/window-<handle>.sock" (paths.h).
// sendWindowMessage(handle, ...) connects to that socket, sends one line
// "<message> <wparam> <lparam>\n" (decimal), and waits until the listener answers "ok\n", which
// the listener does only after its handler has run: the send is synchronous, as SendMessage was.
// It never hangs: when nobody listens it fails at once (no socket, or a socket left by a dead
// listener), and any other wait (a listener that does not accept, or a handler that takes too
// long) ends after the timeout with false.
//
// The listener gives its descriptor (fd()) for an event loop (Qt's QSocketNotifier, poll) and
// handles one connection per waitForMessage call. Handles are chosen by the listener: the
// process id times 100 plus a count, so several listeners of one process differ; a handle given
// to the constructor is taken as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kv::platform {

inline constexpr unsigned kWmUser = 1024;
// The message a program sends its caller when it ends: the first user message number plus 3,
// with parameters 1 and 0.
inline constexpr unsigned kCallerDoneMessage = kWmUser + 3;

struct WindowMessage {
  unsigned message = 0;
  long wparam = 0;
  long lparam = 0;
};

// The socket that stands for a window handle.
std::filesystem::path windowSocketPath(std::uint64_t handle);

// Sends the message and waits for it to be handled; false when there is no such listener, the
// listener did not answer within timeoutMs, or handle is 0.
bool sendWindowMessage(std::uint64_t handle, const WindowMessage& msg, int timeoutMs = 5000,
                       std::string* error = nullptr);

class MessageListener {
 public:
  explicit MessageListener(std::uint64_t handle = 0);  // 0: choose a free handle
  ~MessageListener();                                   // closes and removes the socket
  MessageListener(const MessageListener&) = delete;
  MessageListener& operator=(const MessageListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  std::uint64_t handle() const { return handle_; }
  int fd() const { return fd_; }

  // Waits up to timeoutMs (-1: no limit) for one sender, reads its message, runs the handler,
  // then answers the sender. Nothing when no message came in time or it was malformed.
  std::optional<WindowMessage> waitForMessage(
      int timeoutMs, const std::function<void(const WindowMessage&)>& handler = {});

 private:
  bool bindTo(std::uint64_t handle);

  int fd_ = -1;
  std::uint64_t handle_ = 0;
  std::filesystem::path path_;
  std::string error_;
};

}  // namespace kv::platform
