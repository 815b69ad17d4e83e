#include "transmit/settings_update.h"

#include <optional>
#include <vector>

#include "station/msg_file.h"
#include "station/settings_cipher.h"
#include "station/system_settings.h"
#include "transmit/link_settings.h"
#include "transmit/request_internal.h"
#include "transmit/requests.h"
#include "transmit/upload/isp_account.h"

namespace kv::transmit {

namespace {

constexpr size_t kMaxProfileValue = 255;

struct TUpdateLine {
  std::string section;
  std::string name;
  std::string value;
};

bool SameName(std::string_view a, std::string_view b) {
  return detail::Upper(a) == detail::Upper(b);
}

std::string Lower(std::string text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return text;
}

std::string NameOf(const TUpdateLine& l) {
  return "[" + l.section + "] " + l.name;
}

// The name=value lines of every section, in file order.
std::vector<TUpdateLine> ReadUpdate(const std::string& file) {
  std::vector<TUpdateLine> lines;
  station::TMsg in(file, false, false);
  std::string section;
  std::string line;
  while (in.IsOpen()) {
    in.ReadLine(line);
    const bool last = in.AtEnd();
    const std::string text = detail::Trimmed(line);
    if (!text.empty() && text.front() == '[' && text.find(']') != std::string::npos) {
      section = detail::Trimmed(text.substr(1, text.find(']') - 1));
    } else if (!text.empty() && text.front() != ';') {
      const size_t eq = line.find('=');
      const std::string name = eq == std::string::npos ? "" : detail::Trimmed(line.substr(0, eq));
      if (!section.empty() && !name.empty()) {
        std::string value = line.substr(eq + 1, kMaxProfileValue);
        while (!value.empty() && value.back() == '\r') value.pop_back();
        lines.push_back({section, name, value});
      }
    }
    if (last) break;
  }
  return lines;
}

// The setting of KORVALIN.INI that a line names, when the settings object declares it.
std::optional<station::Setting> DeclaredSetting(const TUpdateLine& l) {
  const auto decls = station::TSystemSettings::Specs();
  for (size_t i = 0; i < decls.size(); ++i) {
    const station::ParamSpec& decl = decls[i];
    if (decl.file == station::ParamFile::Station && SameName(decl.section, l.section) &&
        SameName(decl.key, l.name)) {
      return static_cast<station::Setting>(i);
    }
  }
  return std::nullopt;
}

bool IsSetting(const TUpdateLine& l, station::Setting id) {
  const station::ParamSpec& decl = station::TSystemSettings::FieldDecl(id);
  return SameName(decl.section, l.section) && SameName(decl.key, l.name);
}

class TSettingsUpdate {
 public:
  explicit TSettingsUpdate(const TRequestContext& c) : c_(c), s_(*c.settings) {}

  int Apply(const std::vector<TUpdateLine>& lines) {
    for (const TUpdateLine& l : lines) {
      if (IsSetting(l, station::Setting::ProxyAddress)) {
        proxyAddress_ = l;
      } else if (IsSetting(l, station::Setting::ProxyPort)) {
        proxyPort_ = l;
      } else if (IsSetting(l, station::Setting::HostIP)) {
        WriteAddress(l);
      } else {
        WriteOther(l);
      }
    }
    WriteProxy();
    return written_;
  }

 private:
  void Written(const TUpdateLine& l, bool ok) {
    if (ok) {
      ++written_;
      c_.Status("Setting updated: " + NameOf(l));
    } else {
      c_.Status("Setting " + NameOf(l) + " could not be written");
    }
  }

  void Refused(const TUpdateLine& l, const std::string& why) {
    c_.Status("Setting " + NameOf(l) + " refused, the old value is kept: " + why);
  }

  void WriteAddress(const TUpdateLine& l) {
    std::string error;
    if (!ValidateDataCentreAddress(l.value, error)) return Refused(l, error);
    Written(l, s_.HostIP().SetValue(detail::Trimmed(l.value)));
  }

  // The proxy address and port as they would stand after the update, checked together.
  void WriteProxy() {
    if (!proxyAddress_ && !proxyPort_) return;
    const std::string address = proxyAddress_ ? proxyAddress_->value : s_.ProxyAddress().Value();
    const std::string port = proxyPort_ ? proxyPort_->value : s_.ProxyPort().Value();
    std::string error;
    if (!ValidateProxy(address, port, error)) {
      if (proxyAddress_) Refused(*proxyAddress_, error);
      if (proxyPort_) Refused(*proxyPort_, error);
      return;
    }
    if (proxyAddress_) {
      Written(*proxyAddress_, s_.ProxyAddress().SetValue(detail::Trimmed(address)));
    }
    if (proxyPort_) Written(*proxyPort_, s_.ProxyPort().SetValue(detail::Trimmed(port)));
  }

  void WriteOther(const TUpdateLine& l) {
    const auto id = DeclaredSetting(l);
    if (id && station::TSystemSettings::FieldDecl(*id).kind == station::ParamKind::Enciphered) {
      auto& param = static_cast<station::TEncryptedStringParam&>(s_.Param(*id));
      if (!param.SetValue(l.value)) return Refused(l, "it cannot be enciphered");
      return Written(l, true);
    }
    if (SameName(l.section, upload::kIspAccountSection)) return WriteIspPassword(l);
    Written(l, s_.StationIni().WriteString(l.section, l.name, l.value));
  }

  // A dial-up password, kept enciphered like the ones the station stores itself.
  void WriteIspPassword(const TUpdateLine& l) {
    station::TSettingsCipher cipher(s_.SecretKeyFile(), s_.ReadOnly());
    const std::string context = Lower(std::string(upload::kIspAccountSection) + "\n" + l.name);
    auto stored = cipher.Encipher(l.value, context);
    if (!stored) return Refused(l, "it cannot be enciphered");
    Written(l, s_.StationIni().WriteString(upload::kIspAccountSection, l.name, *stored));
  }

  const TRequestContext& c_;
  station::TSystemSettings& s_;
  std::optional<TUpdateLine> proxyAddress_;
  std::optional<TUpdateLine> proxyPort_;
  int written_ = 0;
};

}  // namespace

int ApplySettingsUpdate(const TRequestContext& c, const std::string& file) {
  if (!c.settings) return 0;
  const int written = TSettingsUpdate(c).Apply(ReadUpdate(file));
  c.Status("Settings update received: " + std::to_string(written) + " settings written");
  return written;
}

}  // namespace kv::transmit
