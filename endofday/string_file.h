// The line writer of the close's export files: comma-separated fields, lines ended by carriage
// return and line feed, appended to the file (a missing file is created).
#pragma once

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
  // Flushes the pending line piece and closes the file.
  ~TStringFile();
  TStringFile(const TStringFile&) = delete;
  TStringFile& operator=(const TStringFile&) = delete;

  bool Failed() const { return failed_; }
  // False when a write failed since the file was opened (the disk is full, ...).
  bool WriteFailed() const { return writeFailed_; }
  // The file as the system names it.
  const std::string& FilePath() const { return path_; }
  // Closes the file now; false when the pending piece or the close could not be written.
  bool Close();

  // A raw piece of the current line. Up to 254 characters are kept before they are written.
  void Add(std::string_view piece);
  // Ends the current line (CR LF).
  void EndLine();

  // One field each, with its leading comma.
  // Text: blanks trimmed; empty gives an empty field, else the value between double quotes
  // with double quotes and unprintable characters removed.
  void AddText(std::string_view value);
  // Integer: 0 gives an empty field, else "%d".
  void AddInteger(long value);
  // Decimal: 0 gives an empty field, else two decimals.
  void AddFloat(double value);
  // Flag: "Y" or "N" between double quotes.
  void AddFlag(bool value);
  // Date: "mm/dd/yyyy" as a text; a blank date (0) gives an empty field.
  void AddDate(platform::DateTime value);

  static constexpr size_t kBufferSize = 254;
  // What the file keeps before it writes (lines end up the same whatever the size).
  static constexpr size_t kFileBufferSize = 1 << 16;

 private:
  void Write(std::string_view bytes);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string buffer_;
  std::string field_;  // the field being encoded
  std::string decimalPoint_ = ".";
  bool failed_ = false;
  bool writeFailed_ = false;
};

}  // namespace kv::endofday
