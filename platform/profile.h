// Profile (INI) files with the semantics the station's programs rely on.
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

}  // namespace kv::platform
