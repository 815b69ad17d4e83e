#include "tools/showsettings/show_settings.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "platform/paths.h"
#include "station/settings_cipher.h"
#include "station/system_settings.h"

namespace kv::tools {

using namespace kv::station;

namespace {

std::string fileState(const std::string& stationPath) {
  std::error_code ec;
  const auto real = platform::resolvePath(stationPath);
  return real.string() + (std::filesystem::is_regular_file(real, ec) ? "" : "  (missing)");
}

const char* fileLabel(ParamFile file) {
  switch (file) {
    case ParamFile::Station:
      return "KORVALIN.INI";
    case ParamFile::System:
      return "KVSystem.ini";
    case ParamFile::Table:
      return "table";
  }
  return "?";
}

// Where a value comes from: the file, the default, or neither (a value that is not in the file
// and differs from the default: set by the start-up, such as the retail overrides, which
// read-only mode does not write back, or adjusted on reading, such as the rate-source fallback).
enum class Source { File, Default, StartUp };

Source sourceOf(TParam& param, bool inFile) {
  if (inFile) return Source::File;
  return param.DisplayValue() == param.DisplayDefault() ? Source::Default : Source::StartUp;
}

void printParam(std::ostream& out, TParam& param, Source source) {
  out << "  " << param.Key() << " = " << param.DisplayValue();
  if (source == Source::Default) out << "  (default)";
  if (source == Source::StartUp) out << "  (not in file)";
  out << "\n";
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool keyInFile(const TParam& param) {
  return param.File() != nullptr && param.File()->File().hasKey(param.Section(), param.Key());
}

}  // namespace

std::string StationIniPath(const std::string& stationDir) {
  return platform::joinPath(stationDir, "KORVALIN.INI");
}

int ShowSettings(const std::string& iniPath, bool onlyFromFile, std::ostream& out) {
  TSettingsOptions options;
  options.readOnly = true;
  TSystemSettings settings(iniPath, true, options);

  out << "KORVALIN.INI: " << fileState(settings.StationIni().StationPath()) << "\n";
  out << "KVSystem.ini: " << fileState(settings.SystemIni().StationPath()) << "\n";
  out << "\nDerived\n";
  out << "  ProgramDir = \"" << settings.ProgramDir() << "\"\n";
  out << "  RatingDir = \"" << settings.RatingDir() << "\"\n";
  out << "  CustomerDir = \"" << settings.CustomerDir() << "\"\n";
  out << "  DataDir = \"" << settings.DataDir() << "\"\n";
  out << "  ExportDir = \"" << settings.ExportDir() << "\"\n";
  out << "  ShipperDir = \"" << settings.ShipperDir() << "\"\n";
  out << "  ExeVersion = \"" << settings.ExeVersion() << "\"\n";
  out << "  Edition = " << (settings.IsHV() ? "HV" : "LT") << "\n";
  out << "  Units = " << int(settings.Units())
      << (settings.Units() == 0 ? " (imperial)" : " (metric)") << "\n";
  out << "  RSTemporary = " << (settings.RSTemporary() ? 1 : 0) << "\n";
  out << "  VersionSignature = \"" << settings.VersionSignature() << "\"\n";

  out << "\nCommercial Invoice\n";
  const auto printList = [&out](const char* prefix, const std::vector<std::string>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      out << "  " << prefix << (i + 1) << " = \"" << list[i] << "\"\n";
    }
  };
  printList("Declaration Of Goods ", settings.DeclarationsOfGoods());
  printList("Declaration Statement ", settings.DeclarationStatements());

  // The settings grouped by file and section (sections match without regard to
  // case), groups in the order they first appear in the table, settings in table order.
  struct Group {
    std::string title;
    std::string match;
    std::vector<Setting> members;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < static_cast<size_t>(Setting::Count); ++i) {
    const ParamSpec& decl = TSystemSettings::FieldDecl(static_cast<Setting>(i));
    TParam& param = settings.Param(static_cast<Setting>(i));
    std::string title = decl.file == ParamFile::Table
                            ? std::string("table ") + param.Section()
                            : std::string(fileLabel(decl.file)) + " [" + decl.section + "]";
    std::string match = lower(title);
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&match](const Group& g) { return g.match == match; });
    if (it == groups.end()) {
      groups.push_back(Group{title, match, {}});
      it = groups.end() - 1;
    }
    it->members.push_back(static_cast<Setting>(i));
  }
  for (const Group& group : groups) {
    bool header = false;
    for (Setting id : group.members) {
      TParam& param = settings.Param(id);
      const bool table = TSystemSettings::FieldDecl(id).file == ParamFile::Table;
      const Source source = sourceOf(param, table || keyInFile(param));
      if (onlyFromFile && source == Source::Default) continue;
      if (!header) {
        out << "\n" << group.title << "\n";
        header = true;
      }
      printParam(out, param, source);
    }
  }

  const auto printRefs = [&](const std::vector<std::unique_ptr<TReference>>& refs) {
    for (const auto& ref : refs) {
      bool header = false;
      for (TParam* p : ref->Params()) {
        const Source source = sourceOf(*p, keyInFile(*p));
        if (onlyFromFile && source == Source::Default) continue;
        if (!header) {
          out << "\nKORVALIN.INI [" << ref->SectionName() << "]\n";
          header = true;
        }
        printParam(out, *p, source);
      }
    }
  };
  printRefs(settings.ShipmentReferences());
  printRefs(settings.PackageReferences());
  return 0;
}

int SetSecret(const std::string& iniPath, const std::string& name, const std::string& value,
              std::ostream& err) {
  const ParamSpec* decl = nullptr;
  for (const ParamSpec& s : TSystemSettings::Specs()) {
    if (name == s.name && s.kind == ParamKind::Enciphered) decl = &s;
  }
  if (decl == nullptr) {
    err << "kvsettings: \"" << name << "\" is not an enciphered setting (use ";
    const char* sep = "";
    for (const ParamSpec& s : TSystemSettings::Specs()) {
      if (s.kind == ParamKind::Enciphered) {
        err << sep << s.name;
        sep = " or ";
      }
    }
    err << ")\n";
    return 1;
  }
  // The program directory as TSystemSettings derives it: the INI file's directory.
  std::string dir = iniPath;
  const auto pos = dir.find_last_of("\\/");
  dir = pos == std::string::npos ? std::string(".") : dir.substr(0, pos);
  TProfile ini(iniPath, false);
  TSettingsCipher cipher(platform::joinPath(dir, TSettingsCipher::kDefaultKeyFileName), false);
  TEncryptedStringParam param(&ini, decl->section, decl->key, &cipher);
  if (!param.SetValue(value)) {
    err << "kvsettings: could not store " << name << " (key file " << cipher.KeyFile() << " or "
        << iniPath << " not writable)\n";
    return 1;
  }
  return 0;
}

}  // namespace kv::tools
