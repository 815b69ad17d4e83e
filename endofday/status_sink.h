// Where the end-of-day close reports its progress: one line per step, in the order of the run.
// The window adds its own "yyyy-mm-dd hh:nn:ss - " prefix; the close writes the bare text.
#pragma once

#include <string>
#include <vector>

namespace kv::endofday {

struct TStatusSink {
  virtual ~TStatusSink() = default;
  // One status line, UTF-8 text.
  virtual void AddStatus(const std::string& line) = 0;
  // Clears the status window at the start of a run. Optional.
  virtual void ClearStatus() {}
  // An error the window shows in a message box (error icon, `caption`) while the close goes on.
  // Headless sinks have no box; the caller writes the text as a status line as well.
  virtual void ShowError(const std::string& caption, const std::string& text) {
    (void)caption;
    (void)text;
  }
};

// A sink that keeps the lines, for tests and tools.
struct TStatusLines : TStatusSink {
  std::vector<std::string> lines;
  std::vector<std::string> errors;  // "caption: text" of every error box
  void AddStatus(const std::string& line) override { lines.push_back(line); }
  void ShowError(const std::string& caption, const std::string& text) override {
    errors.push_back(caption + ": " + text);
  }
  void ClearStatus() override { lines.clear(); }
};

// A sink that drops every line.
struct TNoStatus : TStatusSink {
  void AddStatus(const std::string&) override {}
};

}  // namespace kv::endofday
