#include "platform/printers.h"

#include <algorithm>
#include <cstdlib>

#include "platform/process.h"

namespace kv::platform {
namespace {

std::string lpstatProgram() {
  const char* v = std::getenv("KV_LPSTAT");
  return v != nullptr && *v != '\0' ? v : "lpstat";
}

std::string runLpstat(const char* option) {
  const auto r = runAndCapture(lpstatProgram(), {option}, {"LC_ALL=C", "LANG=C"}, 5000);
  if (!r || r->exitCode != 0) return {};
  return r->output;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

std::vector<std::string> parsePrinterList(std::string_view text) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(pos, end - pos));
    // A destination name has no blanks; anything else is a message, not a printer.
    if (!line.empty() && line.find_first_of(" \t") == std::string_view::npos) {
      names.emplace_back(line);
    }
    pos = end + 1;
  }
  return names;
}

std::string parseDefaultPrinter(std::string_view text) {
  constexpr std::string_view kPrefix = "system default destination:";
  const std::size_t at = text.find(kPrefix);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + kPrefix.size());
  rest = rest.substr(0, rest.find('\n'));
  return std::string(trim(rest));
}

std::vector<std::string> printerNames() {
  return parsePrinterList(runLpstat("-e"));
}

std::vector<std::string> printerNames(std::string_view pdfDestination) {
  std::vector<std::string> names = printerNames();
  if (!pdfDestination.empty() &&
      std::find(names.begin(), names.end(), pdfDestination) == names.end()) {
    names.emplace_back(pdfDestination);
  }
  return names;
}

std::string defaultPrinter() {
  return parseDefaultPrinter(runLpstat("-d"));
}

}  // namespace kv::platform
