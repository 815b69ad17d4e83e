// The system settings store: TSystemSettings, one per program, reached through the
// global SystemSettings. The keys themselves are declared once, in settings_keys.h.
//
// Each setting is a parameter object (settings_params.h) reached by an accessor of its name:
//   SystemSettings->Borderway().Value()          read once, then cached
//   SystemSettings->CaptureInvoice().SetValue(true)   written at once
// or generically by its typed key constant: SystemSettings->Param(keys::Borderway).Value().
//
// Paths: every directory member is a prefix to which callers append a backslash and a name
// (platform::joinPath). A directory that still ends in a separator (the defaults of "Customer",
// "Data" and "Export" are the program directory with its trailing separator, and "Rating"
// defaults to that directory plus "\ZNRT") yields a doubled separator, which
// platform::resolvePath treats as one: "/st/" + "\" + "KVSystem.ini" is /st/KVSystem.ini.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "station/settings_keys.h"
#include "station/settings_params.h"

namespace kv::station {

class TShipperInfo;  // shipper_info.h; held here only by pointer
class TSystemSettings;
class TSettingsCipher;

// ---- The table of settings ---------------------------------------------------

// Defaults that depend on earlier values, computed when the parameter is created.
enum class Rule : uint8_t {
  None,
  ProgramDirZnrt,           // the program directory (with its trailing separator) + "\ZNRT"
  ProgramDir,               // the program directory with its trailing separator
  DataDir,                  // DataDir
  BorderwayPickupType,      // 3 when "Borderway" is set, else 1
  BorderwayPickupLocation,  // "SH" when "Borderway" is set, else "FD"
  ModePrintType,            // 1 when "Mode" is HV, else 3
  Today,                    // today's date
};

struct ParamDefault {
  Rule rule = Rule::None;
  bool flag = false;
  int32_t number = 0;
  const char* text = "";
  constexpr ParamDefault(bool b) : flag(b), number(b ? 1 : 0) {}  // NOLINT: implicit by design
  constexpr ParamDefault(int n) : flag(n != 0), number(n) {}      // NOLINT
  constexpr ParamDefault(const char* t) : text(t) {}              // NOLINT
  constexpr ParamDefault(Rule r) : rule(r) {}                     // NOLINT
};

struct ParamSpec {
  const char* name;  // the accessor's name
  ParamFile file;
  const char* section;  // for Table: the table name in RatingDir
  const char* key;      // for Table: the field name
  ParamKind kind;
  ParamDefault def;
};

enum class Setting : uint16_t {
#define KV_X(name, file, section, key, kind, def) name,
  KV_SETTINGS_KEYS(KV_X)
#undef KV_X
      Count
};

inline constexpr ParamSpec kSettingSpecs[] = {
#define KV_X(name, file, section, key, kind, def) \
  {#name, ParamFile::file, section, key, ParamKind::kind, ParamDefault(def)},
    KV_SETTINGS_KEYS(KV_X)
#undef KV_X
};
static_assert(std::size(kSettingSpecs) == static_cast<size_t>(Setting::Count));

// The class of each kind.
template <ParamKind K>
struct ParamClassOf;
template <>
struct ParamClassOf<ParamKind::Bool> {
  using type = TBooleanParam;
};
template <>
struct ParamClassOf<ParamKind::Int> {
  using type = TIntegerParam;
};
template <>
struct ParamClassOf<ParamKind::Mode> {
  using type = TModeParam;
};
template <>
struct ParamClassOf<ParamKind::PosMode> {
  using type = TResellerPOSModeParam;
};
template <>
struct ParamClassOf<ParamKind::RateSource> {
  using type = TRateSourceParam;
};
template <>
struct ParamClassOf<ParamKind::Text> {
  using type = TStringParam;
};
template <>
struct ParamClassOf<ParamKind::Password> {
  using type = TStringParam;
};
template <>
struct ParamClassOf<ParamKind::TextList> {
  using type = TStringListParam;
};
template <>
struct ParamClassOf<ParamKind::Date> {
  using type = TDateParam;
};
template <>
struct ParamClassOf<ParamKind::Enciphered> {
  using type = TEncryptedStringParam;
};
template <>
struct ParamClassOf<ParamKind::RealFromTable> {
  using type = TDoubleFileSourceParam;
};
template <ParamKind K>
using ParamClass = typename ParamClassOf<K>::type;

// A setting with its kind known at compile time.
template <ParamKind K>
struct Key {
  Setting id;
};

namespace keys {
#define KV_X(name, file, section, key, kind, def) \
  inline constexpr Key<ParamKind::kind> name{Setting::name};
KV_SETTINGS_KEYS(KV_X)
#undef KV_X
}  // namespace keys

// ---- Hooks filled in by the table-engine side --------------------------------------------

// What the settings object needs from the table engine and the utility library,
// which this library does not link. Each unset hook has a fallback, given with it.
struct TSettingsHooks {
  // GetFileVersion: the file version text of an executable, by station path.
  // Unset: platform::getFileVersion (the executable's "KVVERSION:" marker; "" for a missing
  // file or one without the marker).
  std::function<std::string(const std::string& path)> fileVersion;
  // TDoubleFileSourceParam (steps 16): open the table (station path without extension, no tag),
  // go to the first record, read the field as a double with the optional-field accessor (0 when
  // the field does not exist), close the table. Unset: every such value reads 0.
  TableDoubleReader readFirstRecordDouble;
  // Step 13: create MainShipper empty and, when loadShipper is true, load it from StationIni and
  // the SHIPPER table in ShipperDir (TShipperInfo::LoadStation). Unset: MainShipper() is null.
  std::function<std::shared_ptr<TShipperInfo>(TSystemSettings& settings, bool loadShipper)>
      createMainShipper;
};

// The process-wide hooks, used by every TSystemSettings built after they are set (a program
// fills them once at start, before it builds its settings object).
TSettingsHooks& DefaultSettingsHooks();

struct TSettingsOptions {
  // Nothing is written to any file (the construction's side effects and SetValue change only
  // the cached values); used by the settings tool to show the effective settings.
  bool readOnly = false;
  // Hooks for this object; an unset one falls back to DefaultSettingsHooks().
  TSettingsHooks hooks;
  // The key file of the enciphered settings (station path). Empty: ProgramDir + "\KVSecret.key".
  std::string secretKeyFile;
};

// ---- TReference ---------------------------------------------------------------------------

// The settings of one user-defined reference field: section "Reference N" (shipment) or
// "Package Reference N" (package).
class TReference {
 public:
  TReference(TProfile* stationIni, bool package, int number);

  int Number() const { return number_; }
  bool IsPackage() const { return package_; }
  const std::string& SectionName() const { return section_; }

  TStringParam& Name() { return *name_; }
  TBooleanParam& Visible() { return *flags_[0]; }
  TBooleanParam& Required() { return *flags_[1]; }
  TBooleanParam& PrintOnLabel() { return *flags_[2]; }
  TBooleanParam& PrintBarCode() { return *flags_[3]; }
  TBooleanParam& Unique() { return *flags_[4]; }
  TBooleanParam& Locked() { return *flags_[5]; }
  TBooleanParam& Enabled() { return *flags_[6]; }

  // All eight, in their fixed order ("Name" first).
  std::vector<TParam*> Params();

 private:
  int number_;
  bool package_;
  std::string section_;
  std::unique_ptr<TStringParam> name_;
  std::unique_ptr<TBooleanParam> flags_[7];
};

// ---- TSystemSettings ----------------------------------------------------------------------

class TSystemSettings {
 public:
  // Builds the object in its fixed order (with its writes to the profile files).
  TSystemSettings(std::string iniFileName, bool loadShipper, TSettingsOptions options = {});
  // Writes back the two declaration lists, then frees everything.
  ~TSystemSettings();
  TSystemSettings(const TSystemSettings&) = delete;
  TSystemSettings& operator=(const TSystemSettings&) = delete;

  // One accessor per setting, named as in settings_keys.h.
#define KV_X(name, file, section, key, kind, def) \
  ParamClass<ParamKind::kind>& name() {           \
    return Param(keys::name);                     \
  }
  KV_SETTINGS_KEYS(KV_X)
#undef KV_X

  template <ParamKind K>
  ParamClass<K>& Param(Key<K> key) {
    return static_cast<ParamClass<K>&>(Param(key.id));
  }
  TParam& Param(Setting id) {
    return *params_[static_cast<size_t>(id)];
  }
  static const ParamSpec& FieldDecl(Setting id) {
    return kSettingSpecs[static_cast<size_t>(id)];
  }
  static std::span<const ParamSpec> Specs() {
    return kSettingSpecs;
  }

  const std::string& IniFileName() const {
    return iniFileName_;
  }
  TProfile& StationIni() {
    return *stationIni_;
  }
  TProfile& SystemIni() {
    return *systemIni_;
  }
  bool ReadOnly() const {
    return options_.readOnly;
  }

  // Directories (without a trailing separator only where noted; see above).
  const std::string& ProgramDir() const {
    return programDir_;
  }
  const std::string& RatingDir() const {
    return ratingDir_;
  }
  const std::string& CustomerDir() const {
    return customerDir_;
  }
  const std::string& DataDir() const {
    return dataDir_;
  }
  const std::string& ExportDir() const {
    return exportDir_;
  }
  const std::string& ShipperDir() const {
    return shipperDir_;
  }

  const std::string& ExeVersion() const {
    return exeVersion_;
  }
  // 0 imperial, 1 metric.
  uint8_t Units() const {
    return units_;
  }
  // Sets Units and writes [Shipper Information] "UNITS": "Imperial" for 0, "Metric" otherwise.
  void SetUnits(int index);
  bool RSTemporary() const {
    return rsTemporary_;
  }
  bool IsHV() {
    return Mode().IsHV();
  }

  std::vector<std::string>& DeclarationsOfGoods() {
    return declarationsOfGoods_;
  }
  std::vector<std::string>& DeclarationStatements() {
    return declarationStatements_;
  }

  // Shipment references 1 and 2, package references 1 to 4 (by number, counting from 1).
  TReference& ShipmentReference(int number) {
    return *shipmentReferences_.at(number - 1);
  }
  TReference& PackageReference(int number) {
    return *packageReferences_.at(number - 1);
  }
  const std::vector<std::unique_ptr<TReference>>& ShipmentReferences() const {
    return shipmentReferences_;
  }
  const std::vector<std::unique_ptr<TReference>>& PackageReferences() const {
    return packageReferences_;
  }

  TShipperInfo* MainShipper() const {
    return mainShipper_.get();
  }
  bool LoadShipper() const {
    return loadShipper_;
  }

  // ExeVersion, " ", "HV " or "LT ", then M, C, U, R as set, " ", "OldBook1", " ", "OldBook2".
  std::string VersionSignature();

  // The key file of the enciphered settings (station path).
  const std::string& SecretKeyFile() const;

 private:
  void CreateThrough(Setting last);
  std::unique_ptr<TParam> CreateParam(const ParamSpec& decl);
  struct ResolvedDefault {
    bool flag;
    int32_t number;
    std::string text;
    platform::DateTime date = 0;
  };
  ResolvedDefault ResolveDefault(const ParamSpec& decl);
  void ReadDeclarations(std::string_view keyPrefix, std::vector<std::string>& list);
  void WriteDeclarations(std::string_view keyPrefix, const std::vector<std::string>& list);
  TProfile* ProfileOf(ParamFile file);

  TSettingsOptions options_;
  std::string iniFileName_;
  bool loadShipper_;

  // Destroyed last: the profile files and the cipher.
  std::unique_ptr<TProfile> stationIni_;
  std::unique_ptr<TProfile> systemIni_;
  std::unique_ptr<TSettingsCipher> cipher_;

  std::string programDir_;
  std::string programDirWithSeparator_;
  std::string ratingDir_;
  std::string customerDir_;
  std::string dataDir_;
  std::string exportDir_;
  std::string shipperDir_;
  std::string exeVersion_;
  uint8_t units_ = 0;
  bool rsTemporary_ = false;

  std::vector<std::string> declarationsOfGoods_;
  std::vector<std::string> declarationStatements_;
  std::shared_ptr<TShipperInfo> mainShipper_;
  std::vector<std::unique_ptr<TReference>> shipmentReferences_;
  std::vector<std::unique_ptr<TReference>> packageReferences_;
  std::vector<std::unique_ptr<TParam>> params_;  // by Setting; destroyed first
  size_t created_ = 0;
};

// The one settings object of the program (Wirepost, Dayclose): set right after construction,
// cleared at exit. Not owned; see TSystemSettingsScope.
extern TSystemSettings* SystemSettings;

// Owns the program's settings object and publishes it as SystemSettings for its lifetime.
class TSystemSettingsScope {
 public:
  explicit TSystemSettingsScope(std::unique_ptr<TSystemSettings> settings);
  ~TSystemSettingsScope();
  TSystemSettingsScope(const TSystemSettingsScope&) = delete;
  TSystemSettingsScope& operator=(const TSystemSettingsScope&) = delete;
  TSystemSettings& operator*() const { return *settings_; }
  TSystemSettings* operator->() const { return settings_.get(); }

 private:
  std::unique_ptr<TSystemSettings> settings_;
};

}  // namespace kv::station
