#include "station/texts.h"

#include <filesystem>

#include "platform/paths.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {

namespace {

constexpr std::string_view kTextField = "text";

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string RightTrim(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// Padded to `width` on the left or the right; never cut.
std::string PadLeft(std::string_view text, size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}
std::string PadRight(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

bool LanguageTableExists(std::string_view directory) {
  std::error_code ec;
  return std::filesystem::is_regular_file(
      platform::resolvePath(platform::joinPath(directory, "LANGUAGE.DBF")), ec);
}

int OpenLanguageTable(int cb, std::string_view directory, std::string_view tag) {
  if (!LanguageTableExists(directory)) return 0;
  return xbase::mOpen(cb, platform::joinPath(directory, "LANGUAGE"), tag);
}

}  // namespace

std::string ChooseText(std::string_view language, std::string_view english,
                       std::string_view french) {
  return std::string(language == "FR" ? french : english);
}

std::string MessageKey(std::string_view language, int number) {
  return PadLeft(language, 2) + PadLeft(std::to_string(number), 5);
}

std::string FormKey(std::string_view language, std::string_view window, std::string_view control,
                    std::string_view property) {
  return PadRight(language, 2) + PadRight(Trim(window), 20) + PadRight(Trim(control), 43) +
         PadRight(Trim(property), 8);
}

std::string LookupMessage(std::string_view language, int number, std::string_view directory,
                          std::string_view defaultText) {
  if (!defaultText.empty() && language == "US") return std::string(defaultText);
  TEngineUse engine;
  const int t = OpenLanguageTable(engine.Context(), directory, "MESSAGEID");
  if (t == 0) return {};
  std::string result;
  if (xbase::d4seek(t, MessageKey(language, number)) == 0) {
    result = RightTrim(xbase::fetch(t, kTextField));
  }
  xbase::d4close(t);
  return result;
}

TFormTexts::TFormTexts(std::string_view language, std::string_view window,
                       std::string_view directory)
    : table_(OpenLanguageTable(engine_.Context(), directory, "FORM")),
      language_(language),
      window_(Trim(window)) {}

TFormTexts::~TFormTexts() {
  if (table_ != 0) xbase::d4close(table_);
}

std::optional<std::string> TFormTexts::Find(std::string_view control, std::string_view property) {
  if (table_ == 0) return std::nullopt;
  if (xbase::d4seek(table_, FormKey(language_, window_, control, property)) != 0) {
    return std::nullopt;
  }
  return RightTrim(xbase::fetch(table_, kTextField));
}

std::vector<std::string> TFormTexts::FindList(std::string_view control, std::string_view property) {
  std::vector<std::string> items;
  if (table_ == 0) return items;
  const std::string key = FormKey(language_, window_, control, property);
  for (int rc = xbase::d4seek(table_, key); rc == 0; rc = xbase::d4seekNext(table_, key)) {
    items.push_back(RightTrim(xbase::fetch(table_, kTextField)));
  }
  return items;
}

}  // namespace kv::station
