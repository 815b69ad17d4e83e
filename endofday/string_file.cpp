#include "endofday/string_file.h"

#include "endofday/closeout_queries.h"
#include "platform/paths.h"

namespace kv::endofday {

TStringFile::TStringFile(std::string_view path) : path_(platform::resolvePath(path).string()) {
  buffer_.reserve(kBufferSize);
  file_ = std::fopen(path_.c_str(), "ab");
  failed_ = file_ == nullptr;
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
  std::string field = ",\"";
  for (char c : value) {
    const auto ch = static_cast<unsigned char>(c);
    if (c != '"' && !IsUnprintable(ch)) field += c;
  }
  field += '"';
  Add(field);
}

void TStringFile::AddInteger(long value) {
  Add(value == 0 ? std::string(",") : "," + std::to_string(value));
}

void TStringFile::AddFloat(double value) {
  if (value == 0) {
    Add(",");
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, ",%.2f", value);
  Add(text);
}

void TStringFile::AddFlag(bool value) {
  Add(value ? ",\"Y\"" : ",\"N\"");
}

void TStringFile::AddDate(platform::DateTime value) {
  AddText(value == 0 ? std::string() : platform::formatDateTime("mm/dd/yyyy", value));
}

}  // namespace kv::endofday
