#include "station/system_settings.h"

#include <cstring>

#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "station/settings_cipher.h"

namespace kv::station {

TSystemSettings* SystemSettings = nullptr;

TSettingsHooks& DefaultSettingsHooks() {
  static TSettingsHooks hooks;
  return hooks;
}

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// The directory part of a path, with its trailing separator ("C:\KV\x.ini" -> "C:\KV\").
// A bare file name lies in the working directory: "./".
std::string directoryPart(const std::string& path) {
  const auto pos = path.find_last_of("\\/");
  if (pos == std::string::npos) return "./";
  return path.substr(0, pos + 1);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The keys of TReference: key, default ("Name" has its own default).
struct ReferenceFlag {
  const char* key;
  bool def;
};
constexpr ReferenceFlag kReferenceFlags[7] = {
    {"Visible", true}, {"Required", false}, {"Print on Label", true}, {"Print BarCode", false},
    {"Unique", true},  {"Locked", false},   {"Enabled", false},
};

}  // namespace

// ---- TReference ---------------------------------------------------------------------------

TReference::TReference(TProfile* stationIni, bool package, int number)
    : number_(number),
      package_(package),
      section_((package ? "Package Reference " : "Reference ") + std::to_string(number)) {
  name_ = std::make_unique<TStringParam>(stationIni, section_, "Name",
                                         "Reference " + std::to_string(number));
  for (size_t i = 0; i < std::size(kReferenceFlags); ++i) {
    flags_[i] = std::make_unique<TBooleanParam>(stationIni, section_, kReferenceFlags[i].key,
                                                kReferenceFlags[i].def);
  }
}

std::vector<TParam*> TReference::Params() {
  std::vector<TParam*> out{name_.get()};
  for (auto& f : flags_) out.push_back(f.get());
  return out;
}

// ---- TSystemSettings ----------------------------------------------------------------------

TSystemSettings::TSystemSettings(std::string iniFileName, bool loadShipper,
                                 TSettingsOptions options)
    : options_(std::move(options)),
      iniFileName_(std::move(iniFileName)),
      loadShipper_(loadShipper) {
  const TSettingsHooks& defaults = DefaultSettingsHooks();
  if (!options_.hooks.fileVersion) options_.hooks.fileVersion = defaults.fileVersion;
  if (!options_.hooks.readFirstRecordDouble) {
    options_.hooks.readFirstRecordDouble = defaults.readFirstRecordDouble;
  }
  if (!options_.hooks.createMainShipper) {
    options_.hooks.createMainShipper = defaults.createMainShipper;
  }
  params_.resize(static_cast<size_t>(Setting::Count));

  // 1. The station file; the program directory, with its trailing separator for now.
  stationIni_ = std::make_unique<TProfile>(iniFileName_, options_.readOnly);
  programDirWithSeparator_ = directoryPart(iniFileName_);
  programDir_ = programDirWithSeparator_;

  // 2. "Borderway" and "ZALRetail"; the station executable's version.
  CreateThrough(Setting::ZALRetail);
  const char* exe = Borderway().Value()   ? "BORDERWAY.EXE"
                    : ZALRetail().Value() ? "ZALRETAIL.EXE"
                                          : "KV32.EXE";
  const std::string exePath = programDirWithSeparator_ + exe;
  exeVersion_ = options_.hooks.fileVersion
                    ? options_.hooks.fileVersion(exePath)
                    : platform::getFileVersion(platform::resolvePath(exePath));

  // 3. The rating, COD, invoice and system flags, "Mode" among them.
  CreateThrough(Setting::AllowEASDiscounts);

  // 4. "EXE Version", written at every start.
  CreateThrough(Setting::ExeVersionKey);
  ExeVersionKey().SetValue(std::string(Mode().IsHV() ? "HV" : "LT") + exeVersion_);

  // 5. The directories.
  CreateThrough(Setting::DataDirectory);
  ratingDir_ = RatingDirectory().Value();
  customerDir_ = CustomerDirectory().Value();
  dataDir_ = DataDirectory().Value();

  // 6. The declaration lists.
  ReadDeclarations("Declaration Of Goods ", declarationsOfGoods_);
  ReadDeclarations("Declaration Statement ", declarationStatements_);

  // 7. The export directory.
  CreateThrough(Setting::ExportDirectory);
  exportDir_ = ExportDirectory().Value();

  // 8. KVSystem.ini in the data directory, and its parameters.
  systemIni_ =
      std::make_unique<TProfile>(platform::joinPath(dataDir_, "KVSystem.ini"), options_.readOnly);
  CreateThrough(Setting::InvoiceCapture);

  // 9. Reset at every start of either program.
  ShowUSDirect().SetValue(false);
  ShowCSE_CC().SetValue(false);
  ShowCSE().SetValue(false);
  ShowCC().SetValue(false);

  // 10. "Administration Mode"; from here on ProgramDir has no trailing separator.
  CreateThrough(Setting::AdministrationMode);
  if (!programDir_.empty() && isSeparator(programDir_.back())) programDir_.pop_back();

  // 11. The multi-shipper and reseller flags; the retail edition forces the reseller settings.
  CreateThrough(Setting::ISC);
  if (ZALRetail().Value()) {
    Reseller().SetValue(true);
    ResellerPOSMode().SetValue(0);
    MultiShipper().SetValue(false);
    ShowCSE_CC().SetValue(false);
    ShowUSDirect().SetValue(false);
  }

  // 12. The shipper directory ("Multi-Shipper" is read only when it applies).
  CreateThrough(Setting::MultiShipperDirectory);
  shipperDir_ =
      (Reseller().Value() || MultiShipper().Value()) ? MultiShipperDirectory().Value() : dataDir_;

  // 13. The main shipper, through the table-engine side.
  if (options_.hooks.createMainShipper) {
    mainShipper_ = options_.hooks.createMainShipper(*this, loadShipper_);
  }

  // 14. [System settings] and [Shipper Information]; "UNITS" normalised and rewritten.
  CreateThrough(Setting::MailboxID);
  SetUnits(equalsNoCase(UnitsName().Value(), "Imperial") ? 0 : 1);

  // 15 to 17. Block 5 with its dependent defaults and the dimfact values; "Electronic Customs
  // Docs" forces "CaptureInvoice".
  CreateThrough(Setting::ElectronicCustomsDocs);
  if (ElectronicCustomsDocs().Value() && !CaptureInvoice().Value()) {
    CaptureInvoice().SetValue(true);
  }
  CreateThrough(Setting::CollectCashOnly);

  // 18. The references, then the rest; RSTemporary.
  for (int n = 1; n <= 2; ++n) {
    shipmentReferences_.push_back(std::make_unique<TReference>(stationIni_.get(), false, n));
  }
  for (int n = 1; n <= 4; ++n) {
    packageReferences_.push_back(std::make_unique<TReference>(stationIni_.get(), true, n));
  }
  CreateThrough(static_cast<Setting>(static_cast<size_t>(Setting::Count) - 1));
  rsTemporary_ = RSTemporaryValue().Value() != 0;
}

TSystemSettings::~TSystemSettings() {
  WriteDeclarations("Declaration Of Goods ", declarationsOfGoods_);
  WriteDeclarations("Declaration Statement ", declarationStatements_);
  params_.clear();
  packageReferences_.clear();
  shipmentReferences_.clear();
  mainShipper_.reset();
  declarationStatements_.clear();
  declarationsOfGoods_.clear();
  cipher_.reset();
  systemIni_.reset();
  stationIni_.reset();
}

const std::string& TSystemSettings::SecretKeyFile() const {
  return cipher_->KeyFile();
}

TProfile* TSystemSettings::ProfileOf(ParamFile file) {
  switch (file) {
    case ParamFile::Station:
      return stationIni_.get();
    case ParamFile::System:
      return systemIni_.get();
    case ParamFile::Table:
      return nullptr;
  }
  return nullptr;
}

void TSystemSettings::CreateThrough(Setting last) {
  const size_t end = static_cast<size_t>(last) + 1;
  for (; created_ < end; ++created_) params_[created_] = CreateParam(kSettingSpecs[created_]);
}

TSystemSettings::ResolvedDefault TSystemSettings::ResolveDefault(const ParamSpec& decl) {
  ResolvedDefault d{decl.def.flag, decl.def.number, decl.def.text ? decl.def.text : ""};
  switch (decl.def.rule) {
    case Rule::None:
      break;
    case Rule::ProgramDirZnrt:
      d.text = programDirWithSeparator_ + "\\ZNRT";
      break;
    case Rule::ProgramDir:
      d.text = programDirWithSeparator_;
      break;
    case Rule::DataDir:
      d.text = dataDir_;
      break;
    case Rule::BorderwayPickupType:
      d.number = Borderway().Value() ? 3 : 1;
      break;
    case Rule::BorderwayPickupLocation:
      d.text = Borderway().Value() ? "SH" : "FD";
      break;
    case Rule::ModePrintType:
      d.number = Mode().IsHV() ? 1 : 3;
      break;
    case Rule::Today:
      d.date = platform::today();
      break;
  }
  return d;
}

std::unique_ptr<TParam> TSystemSettings::CreateParam(const ParamSpec& decl) {
  ResolvedDefault def = ResolveDefault(decl);
  TProfile* file = ProfileOf(decl.file);
  switch (decl.kind) {
    case ParamKind::Bool:
      return std::make_unique<TBooleanParam>(file, decl.section, decl.key, def.flag);
    case ParamKind::Int:
      return std::make_unique<TIntegerParam>(file, decl.section, decl.key, def.number);
    case ParamKind::Mode:
      return std::make_unique<TModeParam>(file, decl.section, decl.key,
                                          static_cast<uint8_t>(def.number));
    case ParamKind::PosMode:
      return std::make_unique<TResellerPOSModeParam>(file, decl.section, decl.key,
                                                     static_cast<uint8_t>(def.number));
    case ParamKind::RateSource:
      return std::make_unique<TRateSourceParam>(file, decl.section, decl.key, &ratingDir_,
                                                static_cast<uint8_t>(def.number));
    case ParamKind::Text:
      return std::make_unique<TStringParam>(file, decl.section, decl.key, std::move(def.text));
    case ParamKind::Password:
      // No built-in value, whatever the table says.
      return std::make_unique<TStringParam>(file, decl.section, decl.key, "", true);
    case ParamKind::TextList:
      return std::make_unique<TStringListParam>(file, decl.section, decl.key);
    case ParamKind::Date:
      return std::make_unique<TDateParam>(file, decl.section, decl.key, def.date);
    case ParamKind::Enciphered:
      if (!cipher_) {
        std::string keyFile = options_.secretKeyFile;
        if (keyFile.empty())
          keyFile = platform::joinPath(programDir_, TSettingsCipher::kDefaultKeyFileName);
        cipher_ = std::make_unique<TSettingsCipher>(keyFile, options_.readOnly);
      }
      return std::make_unique<TEncryptedStringParam>(file, decl.section, decl.key, cipher_.get());
    case ParamKind::RealFromTable:
      return std::make_unique<TDoubleFileSourceParam>(platform::joinPath(ratingDir_, decl.section),
                                                      decl.key,
                                                      options_.hooks.readFirstRecordDouble);
  }
  return nullptr;
}

void TSystemSettings::ReadDeclarations(std::string_view keyPrefix, std::vector<std::string>& list) {
  for (int n = 1;; ++n) {
    const std::string key = std::string(keyPrefix) + std::to_string(n);
    std::string text = stationIni_->ReadString("Commercial Invoice", key, "");
    if (text.empty()) break;
    list.push_back(std::move(text));
  }
}

void TSystemSettings::WriteDeclarations(std::string_view keyPrefix,
                                        const std::vector<std::string>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    stationIni_->WriteString("Commercial Invoice", std::string(keyPrefix) + std::to_string(i + 1),
                             list[i]);
  }
}

void TSystemSettings::SetUnits(int index) {
  units_ = index == 0 ? 0 : 1;
  UnitsName().SetValue(units_ == 0 ? "Imperial" : "Metric");
}

std::string TSystemSettings::VersionSignature() {
  std::string s = exeVersion_ + " " + (Mode().IsHV() ? "HV " : "LT ");
  if (MultiShipper().Value()) s += "M";
  if (ShowCSE().Value() || ShowCC().Value()) s += "C";
  if (ShowUSDirect().Value()) s += "U";
  if (Reseller().Value()) s += "R";
  s += " " + OldBook1().Value() + " " + OldBook2().Value();
  return s;
}

// ---- TSystemSettingsScope -----------------------------------------------------------------

TSystemSettingsScope::TSystemSettingsScope(std::unique_ptr<TSystemSettings> settings)
    : settings_(std::move(settings)) {
  SystemSettings = settings_.get();
}

TSystemSettingsScope::~TSystemSettingsScope() {
  if (SystemSettings == settings_.get()) SystemSettings = nullptr;
  settings_.reset();
}

}  // namespace kv::station
