// The line writer of the close's export files: comma-separated fields, lines ended by carriage
// return and line feed, appended to the file (a missing file is created). Fields are encoded
// straight into the writer's buffer, which reaches the file in large writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace kv::endofday {

class TStringFile {
 public:
  // Opens the file at the station path `path` for appending, or creates it. Failed() tells
  // whether that worked; a writer that failed writes nothing.
  explicit TStringFile(std::string_view path);
  // A writer without a file: what is added stays in memory (Piece) until Clear, for a piece of
  // a line encoded once and added to many lines.
  TStringFile();
  // Writes what is pending and closes the file.
  ~TStringFile();
  TStringFile(const TStringFile&) = delete;
  TStringFile& operator=(const TStringFile&) = delete;

  bool Failed() const { return failed_; }
  // False when a write failed since the file was opened (the disk is full, ...).
  bool WriteFailed() const { return writeFailed_; }
  // The file as the system names it.
  const std::string& FilePath() const { return path_; }
  // Closes the file now; false when what was pending or the close could not be written.
  bool Close();

  // Without a file: what was added since the last Clear.
  std::string_view Piece() const { return {buffer_.data(), used_}; }
  void Clear() { used_ = 0; }

  // A raw piece of the current line.
  void Add(std::string_view piece) {
    char* out = Room(piece.size());
    if (!piece.empty()) std::char_traits<char>::copy(out, piece.data(), piece.size());
    used_ += piece.size();
  }
  // Ends the current line (CR LF).
  void EndLine() { Add("\r\n"); }

  // One field each, with its leading comma.
  // Text: blanks trimmed; empty gives an empty field, else the value between double quotes
  // with double quotes and unprintable characters removed.
  void AddText(std::string_view value);
  // Integer: 0 gives an empty field, else "%d".
  void AddInteger(long value);
  // Decimal: 0 gives an empty field, else two decimals.
  void AddFloat(double value);
  // The decimal `cents` / 100 as AddFloat writes it (two decimals).
  void AddCents(int64_t cents);
  // Flag: "Y" or "N" between double quotes.
  void AddFlag(bool value) { Add(value ? ",\"Y\"" : ",\"N\""); }
  // Date: "mm/dd/yyyy" as a text; a blank date (0) gives an empty field.
  void AddDate(platform::DateTime value);
  // The date of a "yyyymmdd" field as AddDate writes it; a blank or invalid one gives an
  // empty field.
  void AddDtos(std::string_view dtos);

  // The longest line piece the station's earlier writer held before writing it; lines of any
  // length reach the file whole.
  static constexpr size_t kBufferSize = 254;
  // What the writer keeps before it writes.
  static constexpr size_t kFileBufferSize = 1 << 16;

 private:
  // The end of the buffer with at least `n` bytes free after it.
  char* Room(size_t n) {
    if (buffer_.size() - used_ < n) MakeRoom(n);
    return buffer_.data() + used_;
  }
  void MakeRoom(size_t n);
  void Flush();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string buffer_;  // what is not written yet: its first used_ bytes
  size_t used_ = 0;
  std::string decimalPoint_ = ".";
  bool inMemory_ = false;
  bool failed_ = false;
  bool writeFailed_ = false;
};

}  // namespace kv::endofday
