// TSystemSettings on real profile files in temporary station directories.
#include "station/system_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "station/settings_cipher.h"
#include "tests/station/station_test_util.h"

namespace kv::station {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

std::string iniPath(const TempDir& dir) {
  return dir.str() + "/KORVALIN.INI";
}

std::optional<std::string> iniValue(const std::filesystem::path& file, std::string_view section,
                                    std::string_view key) {
  return platform::ProfileFile(file).read(section, key);
}

// Every (section, key) the file holds, sections in lower case.
std::set<std::pair<std::string, std::string>> allKeys(const std::filesystem::path& file) {
  platform::ProfileFile f(file);
  std::set<std::pair<std::string, std::string>> out;
  for (const auto& s : f.sections()) {
    std::string lower = s;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& k : f.keys(s)) out.emplace(lower, k);
  }
  return out;
}

// ---- Defaults -----------------------------------------------------------------------------

TEST(SystemSettings, DefaultsOfAnEmptyStation) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);

  // Block 1
  EXPECT_FALSE(s.Borderway().Value());
  EXPECT_FALSE(s.ZALRetail().Value());
  EXPECT_TRUE(s.UseExpressCOD().Value());
  EXPECT_TRUE(s.UseTaglessCOD().Value());
  EXPECT_TRUE(s.CaptureInvoice().Value());
  EXPECT_TRUE(s.PrintRSPRLReceipt().Value());
  EXPECT_EQ(s.Mode().Value(), 0);
  EXPECT_FALSE(s.IsHV());
  // Block 2
  EXPECT_EQ(s.ConsolidatonType().Value(), 2);
  EXPECT_TRUE(s.CaptureOneInvoiceOnly().Value());
  EXPECT_FALSE(s.AdministrationMode().Value());
  // Block 3
  EXPECT_FALSE(s.MultiShipper().Value());
  EXPECT_EQ(s.ResellerPOSMode().Value(), 0);
  // Block 4
  EXPECT_EQ(s.DefaultDomesticSrvLvl().Value(), "EXPRESS");
  EXPECT_EQ(s.DefaultNACBSrvLvl().Value(), "NEXT DAY AIR");
  EXPECT_EQ(s.UnitsName().Value(), "Imperial");
  EXPECT_EQ(s.Units(), 0);
  EXPECT_EQ(s.MPLDDays().Value(), 4);
  EXPECT_TRUE(s.EnableLID().Value());
  EXPECT_TRUE(s.IAmAServer().Value());
  EXPECT_TRUE(s.Consolidation().Value());
  EXPECT_EQ(s.ScaleType().Value(), 1);
  EXPECT_EQ(s.DefaultDryIceUnit().Value(), 1);
  EXPECT_EQ(s.EODOverRide().Value(), 300);
  EXPECT_EQ(s.ProcessTypes().Value(), ".ctl");
  EXPECT_EQ(s.ExitApp().Value(), "Y");
  EXPECT_EQ(s.ProcessApp().Value(), "ProcessCtl.exe");
  EXPECT_EQ(s.ODTriggerOffset().Value(), -1);  // not 0
  EXPECT_TRUE(s.AutoCheck().Value());
  EXPECT_FALSE(s.PhoneNumber().Value().empty());
  EXPECT_FALSE(s.HostIP().Value().empty());
  // Block 5
  EXPECT_EQ(s.PickupTypeSelected().Value(), 1);
  EXPECT_EQ(s.PickupLocation().Value(), "FD");
  EXPECT_EQ(s.PickupTime().Value(), "1700");
  EXPECT_EQ(s.PickupDate().Value(), "20000101");
  EXPECT_EQ(s.ClosingTime().Value(), "17:00:00");
  EXPECT_EQ(s.ReadyTime().Value(), "09:00:00");
  EXPECT_EQ(s.DefaultDeliveryConf().Value(), 2);
  EXPECT_EQ(s.AutoDeleteDays().Value(), 7);
  EXPECT_EQ(s.Language().Value(), "US");
  EXPECT_EQ(s.EltronPort().Value(), 1);
  EXPECT_EQ(s.EltronDarkness().Value(), 10);
  EXPECT_EQ(s.EltronSpeed().Value(), 6);
  EXPECT_EQ(s.EltronLength().Value(), 8);
  EXPECT_EQ(s.PackagePrinter().Value(), "Windows Default");
  EXPECT_EQ(s.codPrinter().Value(), "<< none >>");
  EXPECT_EQ(s.PkgPrintType().Value(), 3);
  EXPECT_EQ(s.ShipReceiptPrintType().Value(), 3);
  EXPECT_EQ(s.IDGPrintType().Value(), 1);
  EXPECT_EQ(s.GCCPackagePrinterLeftMargin().Value(), 432);
  EXPECT_EQ(s.ThermalPrinterSideBarMargin().Value(), 144);
  EXPECT_EQ(s.DailyManifestCopies().Value(), 2);
  EXPECT_EQ(s.BOLLineHaulSummaryCopies().Value(), 3);
  EXPECT_EQ(s.InvoiceHeader().Value(), "INVOICE");
  EXPECT_EQ(s.DGCBGroundLeftMargin().Value(), 600);
  EXPECT_EQ(s.DefaultDocumentDeclaration().Value(), "DOCUMENTS ONLY");
  EXPECT_TRUE(s.UseCOD().Value());
  EXPECT_DOUBLE_EQ(s.CA_LB().Value(), 0.0);  // no table reader: 0
  // Block 6
  EXPECT_TRUE(s.DailyReport().Value().empty());
  EXPECT_EQ(s.ReleaseDate().Value(), platform::today());
  EXPECT_EQ(s.UploadProgram().Value(), "ZALSENDA.EXE");
  EXPECT_EQ(s.DefaultRSServiceLevel().Value(), "EXPRESS");
  EXPECT_FALSE(s.RSTemporary());
  EXPECT_TRUE(s.PrintChildInvoicesWW().Value());
  EXPECT_EQ(s.NumberOfMasterInvoiceCopies().Value(), 3);
  EXPECT_EQ(s.POSClientTimeOut().Value(), 45);
  EXPECT_FALSE(s.DefaultNRIBroker().Value().empty());
}

// Every setting with a fixed default reads that default when its key is absent.
TEST(SystemSettings, EveryFixedDefaultFromTheTable) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);
  std::set<std::string> startUpWritten = {"UnitsName", "ExeVersionKey"};
  int checked = 0;
  for (size_t i = 0; i < static_cast<size_t>(Setting::Count); ++i) {
    const ParamSpec& decl = TSystemSettings::FieldDecl(static_cast<Setting>(i));
    if (decl.def.rule != Rule::None || startUpWritten.count(decl.name)) continue;
    if (decl.kind == ParamKind::RealFromTable) continue;  // DimfactThroughTheTableHookReadOnce
    TParam& p = s.Param(static_cast<Setting>(i));
    EXPECT_EQ(p.DisplayValue(), p.DisplayDefault()) << decl.name;
    ++checked;
  }
  EXPECT_GT(checked, 250);
}

TEST(SystemSettings, KeysAreUniquePerFileAndSectionExceptTheDocumentedSecondMultiShipper) {
  std::map<std::string, std::string> seen;
  for (const ParamSpec& decl : TSystemSettings::Specs()) {
    std::string id = std::to_string(static_cast<int>(decl.file)) + "|";
    for (const char* p = decl.section; *p; ++p) id += static_cast<char>(std::tolower(*p));
    id += "|";
    id += decl.key;
    auto [it, fresh] = seen.emplace(id, decl.name);
    if (!fresh) {
      EXPECT_EQ(std::string(decl.name), "MultiShipper2") << id;
      EXPECT_EQ(it->second, "MultiShipper");
    }
  }
}

TEST(SystemSettings, References) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);
  ASSERT_EQ(s.ShipmentReferences().size(), 2u);
  ASSERT_EQ(s.PackageReferences().size(), 4u);
  TReference& r2 = s.ShipmentReference(2);
  EXPECT_EQ(r2.SectionName(), "Reference 2");
  EXPECT_EQ(r2.Name().Value(), "Reference 2");
  EXPECT_TRUE(r2.Visible().Value());
  EXPECT_TRUE(r2.Unique().Value());
  EXPECT_TRUE(r2.PrintOnLabel().Value());
  EXPECT_FALSE(r2.Required().Value());
  EXPECT_FALSE(r2.PrintBarCode().Value());
  EXPECT_FALSE(r2.Locked().Value());
  EXPECT_FALSE(r2.Enabled().Value());
  TReference& p3 = s.PackageReference(3);
  EXPECT_EQ(p3.SectionName(), "Package Reference 3");
  EXPECT_EQ(p3.Name().Value(), "Reference 3");
}

TEST(SystemSettings, ReferenceKeysAreRead) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI", "[Package Reference 4]\nName=PO Number\nRequired=1\nVisible=0\n");
  TSystemSettings s(iniPath(dir), true);
  TReference& p4 = s.PackageReference(4);
  EXPECT_EQ(p4.Name().Value(), "PO Number");
  EXPECT_TRUE(p4.Required().Value());
  EXPECT_FALSE(p4.Visible().Value());
}

// ---- What construction writes -------------------------------------------------------------

TEST(SystemSettings, StartUpWritesOnlyItsKeys) {
  TempDir dir;
  { TSystemSettings s(iniPath(dir), true); }
  using K = std::set<std::pair<std::string, std::string>>;
  EXPECT_EQ(allKeys(dir / "KORVALIN.INI"),
            (K{{"system settings", "EXE Version"}, {"shipper information", "UNITS"}}));
  EXPECT_EQ(allKeys(dir / "KVSystem.ini"), (K{{"us direct", "Show US Direct"},
                                              {"cse / cc", "Show CSE_CC"},
                                              {"cse / cc", "Show CSE"},
                                              {"cse / cc", "Show CC"}}));
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "EXE Version"), "LT");
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "Shipper Information", "UNITS"), "Imperial");
  EXPECT_EQ(iniValue(dir / "KVSystem.ini", "CSE / CC", "Show CSE"), "0");
}

TEST(SystemSettings, ShowKeysAreResetAtEveryStart) {
  TempDir dir;
  writeFile(dir / "KVSystem.ini",
            "[US Direct]\nShow US Direct=1\n[CSE / CC]\nShow CSE_CC=1\nShow CSE=1\nShow CC=1\n"
            "Invoice Capture=1\n");
  TSystemSettings s(iniPath(dir), true);
  EXPECT_FALSE(s.ShowUSDirect().Value());
  EXPECT_FALSE(s.ShowCSE().Value());
  EXPECT_TRUE(s.InvoiceCapture().Value());
  EXPECT_EQ(iniValue(dir / "KVSystem.ini", "US Direct", "Show US Direct"), "0");
  EXPECT_EQ(iniValue(dir / "KVSystem.ini", "CSE / CC", "Show CSE_CC"), "0");
  EXPECT_EQ(iniValue(dir / "KVSystem.ini", "CSE / CC", "Show CC"), "0");
  EXPECT_EQ(iniValue(dir / "KVSystem.ini", "CSE / CC", "Invoice Capture"), "1");
}

TEST(SystemSettings, NothingIsWrittenForKeysOnlyRead) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI",
            "[System Settings]\r\nMode=1\r\nLanguage=FR\r\n[Printer Setup]\r\nLeft Margin=12\r\n");
  TSystemSettings s(iniPath(dir), true);
  const std::string station = readFile(dir / "KORVALIN.INI");
  const std::string system = readFile(dir / "KVSystem.ini");
  for (size_t i = 0; i < static_cast<size_t>(Setting::Count); ++i) {
    s.Param(static_cast<Setting>(i)).DisplayValue();  // reads every key
  }
  for (auto* refs : {&s.ShipmentReferences(), &s.PackageReferences()}) {
    for (const auto& r : *refs) {
      for (TParam* p : r->Params()) p->DisplayValue();
    }
  }
  EXPECT_EQ(s.VersionSignature(), " HV   ");
  EXPECT_EQ(readFile(dir / "KORVALIN.INI"), station);
  EXPECT_EQ(readFile(dir / "KVSystem.ini"), system);
  EXPECT_FALSE(test::exists(dir / "KVSecret.key"));
}

TEST(SystemSettings, ReadOnlyModeWritesNothingAtAll) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI",
            "[System Settings]\nZALRetail=1\nMultiShipper=1\n[Shipper Information]\nUNITS=metric\n"
            "[Commercial Invoice]\nDeclaration Of Goods 1=Books\n");
  const std::string before = readFile(dir / "KORVALIN.INI");
  {
    TSettingsOptions options;
    options.readOnly = true;
    TSystemSettings s(iniPath(dir), true, options);
    EXPECT_TRUE(s.Reseller().Value());
    EXPECT_FALSE(s.MultiShipper().Value());
    EXPECT_EQ(s.UnitsName().Value(), "Metric");
    EXPECT_FALSE(s.DirectAccessPassword().SetValue("x"));  // no key file may be created
  }
  EXPECT_EQ(readFile(dir / "KORVALIN.INI"), before);
  EXPECT_FALSE(test::exists(dir / "KVSystem.ini"));
  EXPECT_FALSE(test::exists(dir / "KVSecret.key"));
}

// ---- Caching and write-through ------------------------------------------------------------

TEST(SystemSettings, ValueIsReadOnceAndCached) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI", "[System Settings]\nLanguage=FR\nAuto Delete Days=9\n");
  TSystemSettings s(iniPath(dir), true);
  EXPECT_FALSE(s.Language().IsRead());
  EXPECT_EQ(s.Language().Value(), "FR");
  EXPECT_TRUE(s.Language().IsRead());
  EXPECT_EQ(s.AutoDeleteDays().Value(), 9);
  platform::ProfileFile(dir / "KORVALIN.INI").writeString("System Settings", "Language", "US");
  platform::ProfileFile(dir / "KORVALIN.INI")
      .writeString("System Settings", "Auto Delete Days", "3");
  EXPECT_EQ(s.Language().Value(), "FR");
  EXPECT_EQ(s.AutoDeleteDays().Value(), 9);
}

TEST(SystemSettings, SetValueWritesThroughAtOnce) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);
  EXPECT_TRUE(s.VersionChange().SetValue(true));
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "Version Info", "Version Change"), "1");
  EXPECT_TRUE(s.VersionChange().Value());
  EXPECT_TRUE(s.MailboxID().SetValue("MB12345"));
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "ASYNC", "MailboxID"), "MB12345");
  EXPECT_EQ(s.MailboxID().Value(), "MB12345");
  EXPECT_TRUE(s.ResellerPOSMode().SetValue(7));
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "Reseller POS Mode"), "7");
  EXPECT_EQ(s.ResellerPOSMode().Value(), 7);
  EXPECT_TRUE(s.ShowGCC().SetValue(true));
  EXPECT_EQ(iniValue(dir / "KVSystem.ini", "GCC", "Show GCC"), "1");
  // A later object sees it.
  TSystemSettings t(iniPath(dir), true);
  EXPECT_EQ(t.MailboxID().Value(), "MB12345");
  EXPECT_TRUE(t.VersionChange().Value());
}

TEST(SystemSettings, TheTwoMultiShipperObjects) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);
  EXPECT_FALSE(s.MultiShipper2().Value());  // read first
  s.MultiShipper().SetValue(true);
  EXPECT_FALSE(s.MultiShipper2().Value());  // cached: the write is not seen

  TempDir dir2;
  TSystemSettings u(iniPath(dir2), true);
  u.MultiShipper().SetValue(true);
  EXPECT_TRUE(u.MultiShipper2().Value());  // not read yet: sees it
}

// ---- Profile rules ------------------------------------------------------------------------

TEST(SystemSettings, MalformedValuesReadAsDefaults) {
  TempDir dir;
  writeFile(
      dir / "KORVALIN.INI",
      "garbage line\n[Rating Options\nUseEconomy=1\n[System Settings]\nMode=HV\nMPLD Days=four\n"
      "Auto Delete Days=12abc\nMultiShipper=yes\nBorderway=2\nScale Type=0x1F\n"
      "[ODTRIGGER]\nOffset=\n[Printer Setup]\nLeft Margin= 99 \n"
      "[Shipments Setup]\nReleaseDate=not a date\n");
  TSystemSettings s(iniPath(dir), true);
  EXPECT_EQ(s.Mode().Value(), 0);
  EXPECT_EQ(s.MPLDDays().Value(), 4);
  EXPECT_EQ(s.AutoDeleteDays().Value(), 7);
  EXPECT_FALSE(s.MultiShipper().Value());
  EXPECT_TRUE(s.Borderway().Value());  // any other integer is true
  EXPECT_EQ(s.ScaleType().Value(), 31);
  EXPECT_EQ(s.ODTriggerOffset().Value(), -1);
  EXPECT_EQ(s.LeftMargin().Value(), 99);
  EXPECT_EQ(s.ReleaseDate().Value(), platform::today());
}

TEST(SystemSettings, BinaryGarbageFilesDoNotCrash) {
  TempDir dir;
  std::string junk;
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919) & 0xFF));
  writeFile(dir / "KORVALIN.INI", junk);
  writeFile(dir / "KVSystem.ini", junk);
  TSystemSettings s(iniPath(dir), true);
  EXPECT_EQ(s.EODOverRide().Value(), 300);
  EXPECT_EQ(s.POSClientTimeOut().Value(), 45);
}

TEST(SystemSettings, SectionsAndKeysMatchWithoutRegardToCase) {
  TempDir dir;
  writeFile(dir / "korvalin.ini",
            "[SYSTEM SETTINGS]\nlanguage=FR\nQUORVANE=1\n[shipper INFORMATION]\nunits=METRIC\n");
  TSystemSettings s(dir.str() + "/KORVALIN.INI", true);
  EXPECT_EQ(s.Language().Value(), "FR");
  EXPECT_TRUE(s.Quorvane().Value());  // in the "System settings" block
  EXPECT_EQ(s.Units(), 1);
  // The rewrite keeps the file's spelling of the section and key.
  EXPECT_NE(readFile(dir / "korvalin.ini").find("units=Metric"), std::string::npos);
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"korvalin.ini", "KVSystem.ini"}));
}

TEST(SystemSettings, ModeKeepsTheLowByte) {
  for (auto [text, byte] : std::vector<std::pair<std::string, int>>{
           {"0", 0}, {"1", 1}, {"2", 2}, {"256", 0}, {"257", 1}, {"0x101", 1}, {"-1", 255}}) {
    TempDir dir;
    writeFile(dir / "KORVALIN.INI", "[System Settings]\nMode=" + text + "\n");
    TSystemSettings s(iniPath(dir), true);
    EXPECT_EQ(s.Mode().Value(), byte) << text;
    EXPECT_EQ(s.IsHV(), byte != 0) << text;
    EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "EXE Version"),
              byte != 0 ? "HV" : "LT");
  }
}

// ---- Start-up side effects ----------------------------------------------------------------

TEST(SystemSettings, ZALRetailOverrides) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI",
            "[System Settings]\nZALRetail=1\nReseller=0\nMultiShipper=1\nReseller POS Mode=5\n");
  writeFile(dir / "KVSystem.ini", "[CSE / CC]\nShow CSE_CC=1\n[US Direct]\nShow US Direct=1\n");
  {
    TSystemSettings s(iniPath(dir), true);
    EXPECT_TRUE(s.Reseller().Value());
    EXPECT_FALSE(s.MultiShipper().Value());
    EXPECT_FALSE(s.MultiShipper2().Value());
    EXPECT_EQ(s.ResellerPOSMode().Value(), 0);
  }
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "Reseller"), "1");
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "MultiShipper"), "0");
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "Reseller POS Mode"), "0");
  EXPECT_EQ(iniValue(dir / "KVSystem.ini", "CSE / CC", "Show CSE_CC"), "0");
  EXPECT_EQ(iniValue(dir / "KVSystem.ini", "US Direct", "Show US Direct"), "0");
}

TEST(SystemSettings, WithoutZALRetailTheResellerKeysAreLeftAlone) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI", "[System Settings]\nReseller=0\nMultiShipper=1\n");
  { TSystemSettings s(iniPath(dir), true); }
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "Reseller"), "0");
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "MultiShipper"), "1");
  EXPECT_FALSE(iniValue(dir / "KORVALIN.INI", "System Settings", "Reseller POS Mode"));
}

struct UnitsCase {
  const char* stored;  // nullptr: absent
  int units;
  const char* written;
};

TEST(SystemSettings, UnitsNormalised) {
  const UnitsCase cases[] = {
      {nullptr, 0, "Imperial"},        {"Imperial", 0, "Imperial"}, {"imperial", 0, "Imperial"},
      {"IMPERIAL", 0, "Imperial"},     {"iMpErIaL", 0, "Imperial"}, {"Metric", 1, "Metric"},
      {"metric", 1, "Metric"},         {"kg", 1, "Metric"},         {"", 1, "Metric"},
      {"Imperial units", 1, "Metric"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.stored)
      writeFile(dir / "KORVALIN.INI",
                std::string("[Shipper Information]\nUNITS=") + c.stored + "\n");
    TSystemSettings s(iniPath(dir), true);
    const std::string label = c.stored ? c.stored : "(absent)";
    EXPECT_EQ(s.Units(), c.units) << label;
    EXPECT_EQ(s.UnitsName().Value(), c.written) << label;
    EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "Shipper Information", "UNITS"), c.written) << label;
  }
}

TEST(SystemSettings, SetUnitsWrites) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);
  s.SetUnits(1);
  EXPECT_EQ(s.Units(), 1);
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "Shipper Information", "UNITS"), "Metric");
  s.SetUnits(0);
  EXPECT_EQ(s.Units(), 0);
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "Shipper Information", "UNITS"), "Imperial");
}

TEST(SystemSettings, ElectronicCustomsDocsForcesCaptureInvoice) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI", "[Invoice]\nElectronic Customs Docs=1\nCaptureInvoice=0\n");
  {
    TSystemSettings s(iniPath(dir), true);
    EXPECT_TRUE(s.CaptureInvoice().Value());
  }
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "Invoice", "CaptureInvoice"), "1");

  TempDir other;
  writeFile(other / "KORVALIN.INI", "[Invoice]\nCaptureInvoice=0\n");
  {
    TSystemSettings s(iniPath(other), true);
    EXPECT_FALSE(s.CaptureInvoice().Value());
  }
  EXPECT_EQ(iniValue(other / "KORVALIN.INI", "Invoice", "CaptureInvoice"), "0");
}

TEST(SystemSettings, DependentDefaultsOfBlock5) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI", "[System Settings]\nBorderway=1\nMode=1\n");
  TSystemSettings s(iniPath(dir), true);
  EXPECT_EQ(s.PickupTypeSelected().Value(), 3);
  EXPECT_EQ(s.PickupLocation().Value(), "SH");
  EXPECT_EQ(s.PkgPrintType().Value(), 1);
  EXPECT_EQ(s.InvPrintType().Value(), 1);
  EXPECT_EQ(s.KeyPrintType().Value(), 1);
  EXPECT_EQ(s.PSBPrintType().Value(), 1);
  EXPECT_EQ(s.ECODReceiptPrintType().Value(), 1);
  EXPECT_EQ(s.ShipReceiptPrintType().Value(), 1);
  EXPECT_EQ(s.IDGPrintType().Value(), 1);
}

TEST(SystemSettings, DeclarationListsStopAtTheFirstEmptyKeyAndAreWrittenBack) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI",
            "[Commercial Invoice]\nDeclaration Of Goods 1=A\nDeclaration Of Goods 2=B\n"
            "Declaration Of Goods 3=C\nDeclaration Of Goods 5=E\n"
            "Declaration Statement 1=S1\nDeclaration Statement 2=\nDeclaration Statement 3=S3\n");
  {
    TSystemSettings s(iniPath(dir), true);
    EXPECT_EQ(s.DeclarationsOfGoods(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(s.DeclarationStatements(), (std::vector<std::string>{"S1"}));
    s.DeclarationsOfGoods()[1] = "B2";
    s.DeclarationStatements().push_back("S2");
  }
  const auto f = dir / "KORVALIN.INI";
  EXPECT_EQ(iniValue(f, "Commercial Invoice", "Declaration Of Goods 2"), "B2");
  EXPECT_EQ(iniValue(f, "Commercial Invoice", "Declaration Of Goods 5"), "E");  // left alone
  EXPECT_EQ(iniValue(f, "Commercial Invoice", "Declaration Statement 2"), "S2");
  EXPECT_EQ(iniValue(f, "Commercial Invoice", "Declaration Statement 3"), "S3");
}

// ---- Directories --------------------------------------------------------------------------

TEST(SystemSettings, DirectoriesDefaultToTheProgramDirectory) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);
  const std::string prog = dir.str();
  EXPECT_EQ(s.IniFileName(), iniPath(dir));
  EXPECT_EQ(s.ProgramDir(), prog);  // no trailing separator
  EXPECT_EQ(s.DataDir(), prog + "/");
  EXPECT_EQ(s.CustomerDir(), prog + "/");
  EXPECT_EQ(s.ExportDir(), prog + "/");
  EXPECT_EQ(s.ShipperDir(), prog + "/");
  EXPECT_EQ(s.RatingDir(), prog + "/\\ZNRT");
  // Each yields a doubled separator when a name is appended, which resolves to one file.
  EXPECT_EQ(platform::resolvePath(platform::joinPath(s.DataDir(), "KVSystem.ini")),
            dir / "KVSystem.ini");
  EXPECT_EQ(platform::resolvePath(platform::joinPath(s.RatingDir(), "dimfact")),
            dir / "ZNRT" / "dimfact");
  EXPECT_EQ(platform::resolvePath(platform::joinPath(s.ProgramDir(), "success.txt")),
            dir / "success.txt");
  // KVSystem.ini was looked for, and written, in the program directory.
  EXPECT_TRUE(test::exists(dir / "KVSystem.ini"));
}

TEST(SystemSettings, DirectoriesFromTheFile) {
  TempDir dir;
  const std::string data = (dir / "DATA").string();
  writeFile(dir / "DATA" / "kvsystem.ini", "[CSE / CC]\nConsolidaton Type=5\n");
  writeFile(dir / "KORVALIN.INI", "[System Directories]\nData=" + data + "\\\nRating=" + dir.str() +
                                      "\\RATES\nCustomer=" + dir.str() + "\\CUST\nExport=" +
                                      dir.str() + "\\EXP\nMulti-Shipper=" + dir.str() + "\\SHIP\n");
  TSystemSettings s(iniPath(dir), true);
  EXPECT_EQ(s.DataDir(), data + "\\");
  EXPECT_EQ(s.RatingDir(), dir.str() + "\\RATES");
  EXPECT_EQ(s.CustomerDir(), dir.str() + "\\CUST");
  EXPECT_EQ(s.ExportDir(), dir.str() + "\\EXP");
  EXPECT_EQ(s.ShipperDir(), data + "\\");  // neither Reseller nor MultiShipper
  EXPECT_FALSE(s.MultiShipperDirectory().IsRead());
  // KVSystem.ini is the data directory's, found whatever the case of its name.
  EXPECT_EQ(s.ConsolidatonType().Value(), 5);
  EXPECT_EQ(iniValue(dir / "DATA" / "kvsystem.ini", "CSE / CC", "Show CSE"), "0");
  EXPECT_FALSE(test::exists(dir / "KVSystem.ini"));
}

TEST(SystemSettings, ShipperDirectoryOfAMultiShipperStation) {
  for (const char* flag : {"MultiShipper", "Reseller"}) {
    TempDir dir;
    writeFile(dir / "KORVALIN.INI", std::string("[System Settings]\n") + flag +
                                        "=1\n[System Directories]\nMulti-Shipper=" + dir.str() +
                                        "\\SHIP\n");
    TSystemSettings s(iniPath(dir), true);
    EXPECT_EQ(s.ShipperDir(), dir.str() + "\\SHIP") << flag;
  }
  TempDir dir;
  writeFile(dir / "KORVALIN.INI", "[System Settings]\nMultiShipper=1\n");
  TSystemSettings s(iniPath(dir), true);
  EXPECT_EQ(s.ShipperDir(), s.DataDir());
}

TEST(SystemSettings, BackslashIniPathWithDoubledSeparator) {
  TempDir dir;
  writeFile(dir / "korvalin.ini", "[System Settings]\nLanguage=FR\n");
  TSystemSettings s(dir.str() + "\\\\KORVALIN.INI", true);
  EXPECT_EQ(s.Language().Value(), "FR");
  EXPECT_EQ(s.ProgramDir(), dir.str() + "\\");  // only one trailing separator is cut
  EXPECT_EQ(platform::resolvePath(platform::joinPath(s.ProgramDir(), "x")), dir / "x");
  EXPECT_TRUE(test::exists(dir / "KVSystem.ini"));
}

// ---- Rate source --------------------------------------------------------------------------

struct RateCase {
  int stored;
  std::vector<const char*> files;
  int expected;
};

TEST(SystemSettings, RateSourceFallback) {
  const RateCase cases[] = {
      {0, {"PRATES.DBF", "NRATES.DBF", "MRATES.DBF"}, 0},
      {0, {"MRATES.DBF"}, 0},
      {0, {"NRATES.DBF", "MRATES.DBF"}, 1},
      {0, {"NRATES.DBF"}, 1},
      {0, {}, 0},
      {1, {"PRATES.DBF"}, 0},  // 1 -> 2, no MRATES -> 0
      {1, {"PRATES.DBF", "MRATES.DBF"}, 2},
      {1, {"MRATES.DBF"}, 0},
      {2, {"MRATES.DBF", "NRATES.DBF"}, 2},
      {2, {"MRATES.DBF"}, 0},
      {2, {"prates.dbf", "mrates.dbf"}, 2},  // names matched without regard to case
      {3, {}, 3},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string label = std::to_string(c.stored);
    for (const char* f : c.files) {
      writeFile(dir / "ZNRT" / f, "x");
      label += std::string(" ") + f;
    }
    writeFile(dir / "KORVALIN.INI",
              "[System Settings]\nVisual Rate Source=" + std::to_string(c.stored) + "\n");
    TSystemSettings s(iniPath(dir), true);
    EXPECT_EQ(s.VisualRateSource().Value(), c.expected) << label;
    EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "Visual Rate Source"),
              std::to_string(c.stored))
        << label;
  }
}

TEST(SystemSettings, RateSourceFallbackRunsOnEveryRead) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);
  writeFile(dir / "ZNRT" / "NRATES.DBF", "x");
  writeFile(dir / "ZNRT" / "MRATES.DBF", "x");
  EXPECT_EQ(s.VisualRateSource().Value(), 1);
  std::filesystem::remove(dir / "ZNRT" / "NRATES.DBF");
  EXPECT_EQ(s.VisualRateSource().Value(), 0);  // 1 -> 2 -> neither P nor N -> 0
  EXPECT_FALSE(iniValue(dir / "KORVALIN.INI", "System Settings", "Visual Rate Source"));
}

// ---- Hooks --------------------------------------------------------------------------------

TEST(SystemSettings, DimfactThroughTheTableHookReadOnce) {
  TempDir dir;
  int calls = 0;
  std::vector<std::string> tables;
  TSettingsOptions options;
  options.hooks.readFirstRecordDouble = [&](const std::string& table, const std::string& field) {
    ++calls;
    tables.push_back(table);
    if (field == "CA_LB") return 166.0;
    if (field == "CA_KG") return 6000.0;
    return 0.0;  // a missing field
  };
  TSystemSettings s(iniPath(dir), true, options);
  EXPECT_EQ(calls, 0);  // lazy
  EXPECT_DOUBLE_EQ(s.CA_LB().Value(), 166.0);
  EXPECT_DOUBLE_EQ(s.CA_LB().Value(), 166.0);
  EXPECT_DOUBLE_EQ(s.CA_KG().Value(), 6000.0);
  EXPECT_DOUBLE_EQ(s.CA_AIR_KG().Value(), 0.0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(tables[0], s.RatingDir() + "\\dimfact");
  EXPECT_EQ(platform::resolvePath(tables[0]), dir / "ZNRT" / "dimfact");
}

TEST(SystemSettings, ExeVersionAndVersionSignature) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI",
            "[System Settings]\nBorderway=1\nMode=3\nMultiShipper=1\nReseller=1\nOldBook1=11\n"
            "OldBook2=22\n");
  std::string asked;
  TSettingsOptions options;
  options.hooks.fileVersion = [&](const std::string& path) {
    asked = path;
    return std::string("7.1.0.3");
  };
  TSystemSettings s(iniPath(dir), true, options);
  EXPECT_EQ(platform::resolvePath(asked), dir / "BORDERWAY.EXE");
  EXPECT_EQ(s.ExeVersion(), "7.1.0.3");
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "EXE Version"), "HV7.1.0.3");
  // "Show CSE" and "Show US Direct" were reset at start; set them now.
  s.ShowCC().SetValue(true);
  s.ShowUSDirect().SetValue(true);
  EXPECT_EQ(s.VersionSignature(), "7.1.0.3 HV MCUR 11 22");
}

TEST(SystemSettings, ExeVersionFromThePlatformByDefault) {
  TempDir dir;
  writeFile(dir / "kv32.exe", std::string("\x7f"
                                          "ELF junk KVVERSION:4.5.6.7\0 more",
                                          33));
  {
    TSystemSettings s(iniPath(dir), true);
    EXPECT_EQ(s.ExeVersion(), "4.5.6.7");
  }
  EXPECT_EQ(iniValue(dir / "KORVALIN.INI", "System Settings", "EXE Version"), "LT4.5.6.7");
  TempDir none;
  TSystemSettings s(iniPath(none), true);
  EXPECT_EQ(s.ExeVersion(), "");  // a missing executable: construction goes on
}

TEST(SystemSettings, ExecutableChoice) {
  for (auto [flags, exe] : std::vector<std::pair<std::string, std::string>>{
           {"", "KV32.EXE"},
           {"ZALRetail=1\n", "ZALRETAIL.EXE"},
           {"ZALRetail=1\nBorderway=1\n", "BORDERWAY.EXE"}}) {
    TempDir dir;
    writeFile(dir / "KORVALIN.INI", "[System Settings]\n" + flags);
    std::string asked;
    TSettingsOptions options;
    options.hooks.fileVersion = [&](const std::string& path) {
      asked = path;
      return std::string();
    };
    TSystemSettings s(iniPath(dir), true, options);
    EXPECT_EQ(platform::resolvePath(asked), dir / exe) << flags;
  }
}

TEST(SystemSettings, MainShipperHookGetsTheFlag) {
  TempDir dir;
  std::optional<bool> flag;
  std::string shipperDir;
  TSettingsOptions options;
  options.hooks.createMainShipper = [&](TSystemSettings& s, bool load) {
    flag = load;
    shipperDir = s.ShipperDir();
    return std::shared_ptr<TShipperInfo>();
  };
  TSystemSettings s(iniPath(dir), false, options);
  EXPECT_EQ(flag, false);
  EXPECT_EQ(shipperDir, dir.str() + "/");
  EXPECT_FALSE(s.LoadShipper());
}

TEST(SystemSettings, DefaultHooksApplyWhenTheOptionsHaveNone) {
  TempDir dir;
  DefaultSettingsHooks().readFirstRecordDouble = [](const std::string&, const std::string&) {
    return 5.5;
  };
  {
    TSystemSettings s(iniPath(dir), true);
    EXPECT_DOUBLE_EQ(s.CA_AIR_LB().Value(), 5.5);
  }
  DefaultSettingsHooks() = TSettingsHooks{};
}

TEST(SystemSettings, GlobalScope) {
  TempDir dir;
  EXPECT_EQ(SystemSettings, nullptr);
  {
    TSystemSettingsScope scope(std::make_unique<TSystemSettings>(iniPath(dir), true));
    ASSERT_NE(SystemSettings, nullptr);
    EXPECT_EQ(SystemSettings->Language().Value(), "US");
    EXPECT_EQ(&*scope, SystemSettings);
  }
  EXPECT_EQ(SystemSettings, nullptr);
}

// ---- Passwords and enciphered settings ----------------------------------------------------

TEST(SystemSettings, PasswordSettingsHaveNoBuiltInValue) {
  TempDir dir;
  TSystemSettings s(iniPath(dir), true);
  EXPECT_EQ(s.SystemPassword().Value(), "");
  EXPECT_EQ(s.ODBCDataSourcePassword().Value(), "");
  EXPECT_EQ(s.DirectAccessPassword().Value(), "");
  EXPECT_EQ(s.CommissionPassword().Value(), "");
  for (const ParamSpec& decl : TSystemSettings::Specs()) {
    if (decl.kind == ParamKind::Password || decl.kind == ParamKind::Enciphered) {
      EXPECT_STREQ(decl.def.text, "") << decl.name;
    }
  }
}

TEST(SystemSettings, SecretsAreNeverDisplayed) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI",
            "[System Settings]\nSystemPassword=hunter2\n[IDG]\nODBC Data Source Password=pw9\n");
  TSystemSettings s(iniPath(dir), true);
  EXPECT_EQ(s.SystemPassword().Value(), "hunter2");
  EXPECT_EQ(s.SystemPassword().DisplayValue(), "(set)");
  EXPECT_EQ(s.ODBCDataSourcePassword().DisplayValue(), "(set)");
  EXPECT_EQ(s.CommissionPassword().DisplayValue(), "(empty)");
  EXPECT_TRUE(s.SystemPassword().IsSecret());
  EXPECT_FALSE(s.Language().IsSecret());
}

TEST(SystemSettings, EncipheredRoundTrip) {
  TempDir dir;
  {
    TSystemSettings s(iniPath(dir), true);
    ASSERT_TRUE(s.DirectAccessPassword().SetValue("s3cret pass"));
    ASSERT_TRUE(s.CommissionPassword().SetValue("AB12C"));
    EXPECT_EQ(s.DirectAccessPassword().Value(), "s3cret pass");
  }
  const auto stored =
      iniValue(dir / "KORVALIN.INI", "Internet Settings", "Direct Access - Password");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->rfind("kv1:", 0), 0u);
  EXPECT_EQ(readFile(dir / "KORVALIN.INI").find("s3cret"), std::string::npos);
  EXPECT_EQ(readFile(dir / "KORVALIN.INI").find("AB12C"), std::string::npos);
  // The key file: per installation, owner-only.
  struct stat st {};
  ASSERT_EQ(::stat((dir / "KVSecret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TSystemSettings t(iniPath(dir), true);
  EXPECT_EQ(t.DirectAccessPassword().Value(), "s3cret pass");
  EXPECT_EQ(t.CommissionPassword().Value(), "AB12C");
}

TEST(SystemSettings, EncipheredEmptyAndEightBitValues) {
  TempDir dir;
  const std::string accented = "caf\xE9 \x80\x01";
  {
    TSystemSettings s(iniPath(dir), true);
    ASSERT_TRUE(s.DirectAccessPassword().SetValue(accented));
    ASSERT_TRUE(s.CommissionPassword().SetValue(""));
  }
  TSystemSettings t(iniPath(dir), true);
  EXPECT_EQ(t.DirectAccessPassword().Value(), accented);
  EXPECT_EQ(t.CommissionPassword().Value(), "");
}

TEST(SystemSettings, EncipheredValuesDoNotTravel) {
  TempDir a;
  TempDir b;
  {
    TSystemSettings s(iniPath(a), true);
    ASSERT_TRUE(s.CommissionPassword().SetValue("AB12C"));
  }
  // Another installation (its own key) cannot read a copied file.
  std::filesystem::copy_file(a / "KORVALIN.INI", b / "KORVALIN.INI");
  {
    TSystemSettings s(iniPath(b), true);
    s.DirectAccessPassword().SetValue("x");  // creates b's own key
  }
  {
    TSystemSettings s(iniPath(b), true);
    EXPECT_EQ(s.CommissionPassword().Value(), "");
    EXPECT_EQ(s.DirectAccessPassword().Value(), "x");
  }
  // A value moved to another key does not decipher either.
  const auto stored = iniValue(a / "KORVALIN.INI", "Internet Settings", "Commission Password");
  platform::ProfileFile(a / "KORVALIN.INI")
      .writeString("Internet Settings", "Direct Access - Password", *stored);
  {
    TSystemSettings s(iniPath(a), true);
    EXPECT_EQ(s.DirectAccessPassword().Value(), "");
    EXPECT_EQ(s.CommissionPassword().Value(), "AB12C");
  }
  // Without the key file nothing deciphers.
  std::filesystem::remove(a / "KVSecret.key");
  TSystemSettings s(iniPath(a), true);
  EXPECT_EQ(s.CommissionPassword().Value(), "");
}

TEST(SystemSettings, DamagedEncipheredValuesReadEmpty) {
  TempDir dir;
  {
    TSystemSettings s(iniPath(dir), true);
    ASSERT_TRUE(s.CommissionPassword().SetValue("AB12C"));
  }
  auto stored = *iniValue(dir / "KORVALIN.INI", "Internet Settings", "Commission Password");
  std::string flipped = stored;
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'a' ? 'b' : 'a';
  for (const std::string& bad :
       {std::string("plain text"), std::string("kv1:"), std::string("kv1:zz"),
        std::string("kv1:00"), stored.substr(0, stored.size() - 1), flipped}) {
    platform::ProfileFile(dir / "KORVALIN.INI")
        .writeString("Internet Settings", "Commission Password", bad);
    TSystemSettings s(iniPath(dir), true);
    EXPECT_EQ(s.CommissionPassword().Value(), "") << bad;
  }
}

TEST(SystemSettings, DamagedKeyFileIsNotReplaced) {
  TempDir dir;
  writeFile(dir / "KVSecret.key", "not a key\n");
  TSystemSettings s(iniPath(dir), true);
  EXPECT_FALSE(s.CommissionPassword().SetValue("AB12C"));
  EXPECT_FALSE(iniValue(dir / "KORVALIN.INI", "Internet Settings", "Commission Password"));
  EXPECT_EQ(readFile(dir / "KVSecret.key"), "not a key\n");
}

TEST(SystemSettings, SecretKeyFileCanBePlacedElsewhere) {
  TempDir dir;
  TempDir keys;
  TSettingsOptions options;
  options.secretKeyFile = (keys / "station.key").string();
  {
    TSystemSettings s(iniPath(dir), true, options);
    ASSERT_TRUE(s.CommissionPassword().SetValue("ZZ999"));
    EXPECT_EQ(s.SecretKeyFile(), options.secretKeyFile);
  }
  EXPECT_TRUE(test::exists(keys / "station.key"));
  EXPECT_FALSE(test::exists(dir / "KVSecret.key"));
  TSystemSettings s(iniPath(dir), true, options);
  EXPECT_EQ(s.CommissionPassword().Value(), "ZZ999");
}

}  // namespace
}  // namespace kv::station
