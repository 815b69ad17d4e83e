// Profile (INI) files with the semantics the station's programs rely on.
//
// Platform layer, profile files, as the Windows profile calls behaved:
// - "[Section]" lines open a section; "key=value" lines inside it hold keys. Names and values
//   are trimmed of blanks and tabs, and one pair of enclosing quotes ("x" or 'x') is removed
//   from a value on reading. Lines starting with ";" or "#" are comments. Lines before the first
//   section and lines without "=" hold no key. Of duplicate sections or keys the first counts.
// - Integers: decimal with an optional sign, or hexadecimal as "0x1F" (or Pascal's "$1F");
//   anything else, trailing text or an out-of-range number included, reads as the default.
//   Booleans read as integers ("0" false, any other integer true) and are written "1" / "0".
// - Bytes are carried as they are: Windows-1252 text stays Windows-1252. A UTF-8 byte-order
//   mark at the start is ignored and kept.
// - Writing: a changed key keeps its line's spelling of the name and its spacing around "=";
//   a new key goes after the last key of the first section of that name; a new section is
//   appended after a blank line. New lines take the file's line ends ("\r\n" when it has
//   any). Line breaks inside a written value become blanks. A write that changes nothing leaves
//   the file untouched. Names that cannot be written back unambiguously (empty, containing
//   "=" or "]", starting with ";", "#" or "[") are refused.
// - Locking: readers take a shared flock() on the file, writers an exclusive one around the
//   whole read-modify-write, and rewrite the file in place; so processes and threads (each with
//   its own descriptor, which every call opens) never lose each other's keys, and the file keeps
//   its owner, permissions and links. Erasing from a missing file creates nothing.
// Hand-written rather than SimpleIni because SimpleIni re-serialises the whole file (spacing,
// merged duplicate sections, dropped odd lines), where these files must keep every other line
// byte for byte.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// One profile file. Every call reads the file afresh; every write changes only the one key (or
// section) on disk under an exclusive lock of the whole read-modify-write, leaving every other
// line, comment and section as it was. Sections and keys match without regard to case. A
// missing file reads as empty and is created (with its directory) by the first write.
class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // The raw value, or nothing when the section or key is absent (or the file unreadable).
  std::optional<std::string> read(std::string_view section, std::string_view key) const;
  std::string readString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // Decimal or "0x" hexadecimal; absent or malformed gives def.
  long readInteger(std::string_view section, std::string_view key, long def) const;
  // "0" false, any other integer true; absent or malformed gives def.
  bool readBool(std::string_view section, std::string_view key, bool def) const;
  // A decimal number with "." as separator; absent or malformed gives def.
  double readDouble(std::string_view section, std::string_view key, double def) const;

  bool hasKey(std::string_view section, std::string_view key) const;
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;

  // Each returns false (with lastError() set) when the file cannot be written.
  bool writeString(std::string_view section, std::string_view key, std::string_view value);
  bool writeInteger(std::string_view section, std::string_view key, long value);
  bool writeBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  bool eraseKey(std::string_view section, std::string_view key);
  bool eraseSection(std::string_view section);

  const std::string& lastError() const { return lastError_; }

 private:
  std::filesystem::path path_;
  mutable std::string lastError_;
};

// The reading rules on their own, for values that come from elsewhere: nothing when malformed.
std::optional<long> parseProfileInteger(std::string_view text);
std::optional<double> parseProfileDouble(std::string_view text);

}  // namespace kv::platform
