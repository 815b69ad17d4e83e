#include "transmit/upload/isp_account.h"

#include "station/settings_cipher.h"
#include "station/system_settings.h"
#include "transmit/upload/upload_fields.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload {

namespace {

std::string KeyOf(int shipperTable) {
  std::string id = Trim(xbase::fetch(shipperTable, "SHIPPER_ID"));
  return id.empty() ? "MAIN" : id;
}

std::string ContextOf(const std::string& key) {
  std::string context = std::string(kIspAccountSection) + "\n" + key;
  for (char& c : context) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return context;
}

}  // namespace

bool StoreIspAccount(station::TSystemSettings& settings, int shipperTable, const std::string& user,
                     const std::string& password) {
  const std::string key = KeyOf(shipperTable);
  station::TSettingsCipher cipher(settings.SecretKeyFile(), settings.ReadOnly());
  auto stored = cipher.Encipher(password, ContextOf(key));
  if (!stored) return false;  // never fall back to the plain text
  if (!settings.StationIni().WriteString(kIspAccountSection, key, *stored)) return false;
  xbase::replace(shipperTable, "PLDUSER1", user);
  xbase::replace(shipperTable, "PLDPASS1", "");
  xbase::d4flush(shipperTable);
  return true;
}

bool ReadIspPassword(station::TSystemSettings& settings, int shipperTable, std::string& password) {
  const std::string key = KeyOf(shipperTable);
  if (auto stored = settings.StationIni().Read(kIspAccountSection, key);
      stored && !stored->empty()) {
    station::TSettingsCipher cipher(settings.SecretKeyFile(), true);
    if (auto plain = cipher.Decipher(*stored, ContextOf(key))) {
      password = *plain;
      return true;
    }
  }
  password = TrimRight(xbase::fetch(shipperTable, "PLDPASS1"));
  return !password.empty();
}

}  // namespace kv::upload
