#include "endofday/string_file.h"

#include <charconv>
#include <clocale>

#include "endofday/closeout_queries.h"
#include "platform/paths.h"

namespace kv::endofday {

namespace {

// The bytes a text field leaves out: the double quote and the unprintable ones.
struct TDroppedBytes {
  bool drop[256] = {};
  TDroppedBytes() {
    for (int c = 0; c < 256; ++c)
      drop[c] = c == '"' || IsUnprintable(static_cast<unsigned char>(c));
  }
};
const TDroppedBytes kDropped;

}  // namespace

TStringFile::TStringFile(std::string_view path) : path_(platform::resolvePath(path).string()) {
  buffer_.reserve(kBufferSize);
  file_ = std::fopen(path_.c_str(), "ab");
  failed_ = file_ == nullptr;
  // The lines reach the file in large writes; the content is the same.
  if (file_) std::setvbuf(file_, nullptr, _IOFBF, kFileBufferSize);
  // "%f" writes the decimal separator of the program's locale.
  const std::lconv* numbers = std::localeconv();
  if (numbers && numbers->decimal_point && numbers->decimal_point[0]) {
    decimalPoint_ = numbers->decimal_point;
  }
}

TStringFile::~TStringFile() {
  Close();
}

bool TStringFile::Close() {
  if (file_ == nullptr) return !writeFailed_;
  if (!buffer_.empty()) Write(buffer_);
  buffer_.clear();
  if (std::fclose(file_) != 0) writeFailed_ = true;
  file_ = nullptr;
  return !writeFailed_;
}

void TStringFile::Write(std::string_view bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) writeFailed_ = true;
}

void TStringFile::Add(std::string_view piece) {
  if (buffer_.size() + piece.size() <= kBufferSize) {
    buffer_ += piece;
    return;
  }
  Write(buffer_);
  buffer_.assign(piece);
}

void TStringFile::EndLine() {
  buffer_ += "\r\n";
  Write(buffer_);
  buffer_.clear();
}

void TStringFile::AddText(std::string_view value) {
  const size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    Add(",");
    return;
  }
  value = value.substr(first, value.find_last_not_of(' ') - first + 1);
  field_.resize(value.size() + 3);
  char* out = field_.data();
  *out++ = ',';
  *out++ = '"';
  for (char c : value) {
    if (!kDropped.drop[static_cast<unsigned char>(c)]) *out++ = c;
  }
  *out++ = '"';
  field_.resize(static_cast<size_t>(out - field_.data()));
  Add(field_);
}

void TStringFile::AddInteger(long value) {
  if (value == 0) {
    Add(",");
    return;
  }
  char text[32] = {','};
  const auto end = std::to_chars(text + 1, text + sizeof text, value).ptr;
  Add(std::string_view(text, static_cast<size_t>(end - text)));
}

void TStringFile::AddFloat(double value) {
  if (value == 0) {
    Add(",");
    return;
  }
  // Two decimals, rounded as "%.2f" rounds (the exact value, ties to even).
  char text[400] = {','};
  const auto [end, ec] =
      std::to_chars(text + 1, text + sizeof text, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    std::snprintf(text, sizeof text, ",%.2f", value);
    Add(text);
    return;
  }
  std::string_view number(text, static_cast<size_t>(end - text));
  if (decimalPoint_ == ".") {
    Add(number);
    return;
  }
  field_.assign(number);
  if (const size_t dot = field_.rfind('.'); dot != std::string::npos) {
    field_.replace(dot, 1, decimalPoint_);
  }
  Add(field_);
}

void TStringFile::AddFlag(bool value) {
  Add(value ? ",\"Y\"" : ",\"N\"");
}

void TStringFile::AddDate(platform::DateTime value) {
  AddText(value == 0 ? std::string() : platform::formatDateTime("mm/dd/yyyy", value));
}

}  // namespace kv::endofday
