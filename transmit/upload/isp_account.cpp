#include "transmit/upload/isp_account.h"

#include "link/zal_link.h"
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

bool CanStoreIspAccount(station::TSystemSettings& settings, int shipperTable, std::string& reason) {
  if (settings.ReadOnly()) {
    reason = "the settings are open read-only";
    return false;
  }
  const std::string key = KeyOf(shipperTable);
  station::TSettingsCipher cipher(settings.SecretKeyFile(), false);
  if (!cipher.Encipher("", ContextOf(key))) {
    reason = "the settings key file " + settings.SecretKeyFile() + " cannot be read or created";
    return false;
  }
  const std::string present = settings.StationIni().ReadString(kIspAccountSection, key, "");
  if (!settings.StationIni().WriteString(kIspAccountSection, key, present)) {
    reason = settings.StationIni().StationPath() + " cannot be written";
    return false;
  }
  return true;
}

bool StoreIspAccount(station::TSystemSettings& settings, int shipperTable, const std::string& user,
                     const std::string& password, std::string& reason) {
  const std::string key = KeyOf(shipperTable);
  station::TSettingsCipher cipher(settings.SecretKeyFile(), settings.ReadOnly());
  auto stored = cipher.Encipher(password, ContextOf(key));
  if (!stored) {  // never fall back to the plain text
    reason = "the settings key file " + settings.SecretKeyFile() + " cannot be read or created";
    return false;
  }
  if (!settings.StationIni().WriteString(kIspAccountSection, key, *stored)) {
    reason = settings.StationIni().StationPath() + " cannot be written";
    return false;
  }
  xbase::replace(shipperTable, "PLDUSER1", user);
  xbase::replace(shipperTable, "PLDPASS1", "");
  xbase::d4flush(shipperTable);
  return true;
}

bool FetchIspAccount(station::TSystemSettings& settings, link::IZALlinkHTTP2& http,
                     int shipperTable, std::string& report) {
  report.clear();
  std::string reason;
  if (!CanStoreIspAccount(settings, shipperTable, reason)) {
    report =
        "The dial-up account was not renewed, " + reason + "; the station keeps the one it had";
    return false;
  }
  std::string user, password, access;
  try {
    if (http.GetIspAccount(user, password, access) != 0) return false;
  } catch (...) {
    return false;
  }
  if (!StoreIspAccount(settings, shipperTable, user, password, reason)) {
    report = "The data centre's new dial-up account could not be stored, " + reason +
             "; the data centre keeps accepting the station's previous account";
    return false;
  }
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
