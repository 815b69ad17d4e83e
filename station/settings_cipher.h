// The cipher of the enciphered settings (TEncryptedStringParam).
//
// The scheme is ours to choose ("any reversible scheme that the station software
// agrees on"), so it is not fixed by the file format and no key is built into the programs:
//
// - Key: 32 random bytes per installation, kept as 64 hexadecimal digits in a key file (by default
//   "KVSecret.key" beside KORVALIN.INI), created with mode 0600 on the first enciphering write.
//   Every program of the station that reads the same key file can decipher; a copy of the INI
//   files without the key file cannot.
// - Cipher: AES-256-GCM (OpenSSL), a fresh 12-byte nonce per value, the 16-byte tag appended.
//   The section and key names (ASCII lower case, joined by a line feed) are bound in as
//   additional data, so a value moved to another key does not decipher.
// - Stored text: "kv1:" followed by the hexadecimal digits of nonce, cipher text and tag.
//
// Nothing here logs, prints or keeps the plain text beyond the call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::station {

class TSettingsCipher {
 public:
  // keyFile is a station path; readOnly never creates the key file.
  TSettingsCipher(std::string keyFile, bool readOnly);
  ~TSettingsCipher();
  TSettingsCipher(const TSettingsCipher&) = delete;
  TSettingsCipher& operator=(const TSettingsCipher&) = delete;

  const std::string& KeyFile() const { return keyFile_; }

  // The stored form of `plain`; nothing when no key can be had (read-only without a key file,
  // an unreadable or damaged key file, a key file that cannot be created).
  std::optional<std::string> Encipher(std::string_view plain, std::string_view context);
  // The plain text; nothing when the text is not ours, damaged, or the key is missing or wrong.
  std::optional<std::string> Decipher(std::string_view stored, std::string_view context);

  static constexpr std::string_view kPrefix = "kv1:";
  static constexpr const char* kDefaultKeyFileName = "KVSecret.key";

 private:
  bool LoadKey(bool create);
  std::string keyFile_;
  bool readOnly_;
  bool haveKey_ = false;
  unsigned char key_[32] = {};
};

}  // namespace kv::station
