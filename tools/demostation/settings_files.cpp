// KORVALIN.INI, KVSystem.ini and the station's registry file. Keys are named from the settings
// table the settings object reads (station/settings_keys.h), so the two cannot drift apart.
#include <cstdio>

#include "link/zal_registry.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "station/system_settings.h"
#include "tools/demostation/model.h"

namespace kv::demo {

namespace {

using station::Setting;

class SettingsWriter {
 public:
  SettingsWriter(const std::string& programDir, const std::string& dataDir)
      : station_(std::filesystem::path(programDir) / "KORVALIN.INI"),
        system_(std::filesystem::path(dataDir) / "KVSystem.ini") {}

  void set(Setting id, std::string_view value) {
    const station::ParamSpec& place = station::kSettingSpecs[static_cast<size_t>(id)];
    platform::ProfileFile& file = place.file == station::ParamFile::System ? system_ : station_;
    check(file, file.writeString(place.section, place.key, value));
  }
  void set(Setting id, long value) { set(id, std::string_view(std::to_string(value))); }
  void set(Setting id, bool value) { set(id, std::string_view(value ? "1" : "0")); }
  void set(Setting id, const char* value) { set(id, std::string_view(value)); }
  void set(Setting id, const std::string& value) { set(id, std::string_view(value)); }
  // Keys the station reads directly rather than through a settings parameter.
  void station(std::string_view section, std::string_view key, std::string_view value) {
    check(station_, station_.writeString(section, key, value));
  }

  const platform::ProfileFile& stationFile() const { return station_; }
  const platform::ProfileFile& systemFile() const { return system_; }

 private:
  static void check(const platform::ProfileFile& file, bool ok) {
    if (!ok) throw GenerationError(file.lastError());
  }
  platform::ProfileFile station_;
  platform::ProfileFile system_;
};

// "1234 MAIN ST" as number, name and type.
void splitStreet(const std::string& line, std::string& number, std::string& name,
                 std::string& type) {
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  if (first == std::string::npos || line.find(',') != std::string::npos || first == last) {
    name = line;
    return;
  }
  number = line.substr(0, first);
  name = line.substr(first + 1, last - first - 1);
  type = line.substr(last + 1);
}

}  // namespace

void writeSettingsFiles(Station& st, GenerationReport& report) {
  SettingsWriter w(st.programDir, st.dataDir);
  const StationShipper& main = st.mainShipper();
  const Party& p = main.address;
  const GeneratorOptions& o = st.options;
  bool usShipper = false;
  for (const StationShipper& s : st.shippers) usShipper = usShipper || s.nacb;

  // Directories. The data directory is the programs' directory, as in the default installation.
  w.set(Setting::RatingDirectory, st.ratingDir);
  w.set(Setting::CustomerDirectory, st.programDir);
  w.set(Setting::DataDirectory, st.dataDir);
  w.set(Setting::ExportDirectory, st.exportDir);
  if (o.multiShipper) w.set(Setting::MultiShipperDirectory, st.dataDir);

  // Edition and station.
  w.set(Setting::Borderway, false);
  w.set(Setting::ZALRetail, false);
  w.set(Setting::Mode, static_cast<long>(o.hvEdition ? 1 : 0));
  w.set(Setting::MultiShipper, o.multiShipper);
  w.set(Setting::Reseller, false);
  w.set(Setting::ExchangeCollect, false);
  w.set(Setting::Language, o.french ? "FR" : "US");
  w.set(Setting::ShowNACB, usShipper);
  w.set(Setting::Consolidation, true);
  w.set(Setting::ConsNoCustId, false);
  w.set(Setting::AutoDelete, true);
  w.set(Setting::AutoDeleteDays, 7L);
  w.set(Setting::EODOverRide, 300L);
  w.set(Setting::DryIce, true);
  w.set(Setting::DefaultDeliveryConf, 2L);
  w.set(Setting::EnableEmail, true);
  w.set(Setting::VisualRateSource, 1L);
  w.set(Setting::AddFuelSurcharge, true);
  w.set(Setting::UseTaglessCOD, true);
  w.set(Setting::UseCOD, true);
  w.set(Setting::CreateFile, true);
  w.set(Setting::CaptureInvoice, true);
  w.set(Setting::ElectronicCustomsDocs, true);
  w.set(Setting::ClosingTime, "17:30:00");
  w.set(Setting::ReadyTime, "15:00:00");
  w.set(Setting::PickupTime, "1600");
  w.set(Setting::ShipRef1TypeCode, "PO");
  w.set(Setting::ShipRef2TypeCode, "IK");

  // Printing: the day's documents go to PDF files in "Documents" beside KORVALIN.INI (the
  // printing libraries' PDF destination), whatever printers the machine has.
  w.station("Printer Setup", "PDF Printer", "PDF");
  w.set(Setting::EodPrinter, "PDF");
  w.set(Setting::ReportPrinter, "PDF");
  w.set(Setting::PickupSummaryPrinter, "PDF");
  w.set(Setting::PSBPrintType, 1L);
  w.set(Setting::DailyManifestCopies, 1L);
  w.set(Setting::COSSummaryCopies, 1L);
  w.set(Setting::PrintZALManifest, true);

  // The shipper: the address parts of KORVALIN.INI (the SHIPPER table's main record wins).
  std::string number, name, type;
  splitStreet(p.addr1, number, name, type);
  w.set(Setting::UnitsName, o.metric ? "Metric" : "Imperial");
  w.set(Setting::ZALAccount, p.acct);
  w.set(Setting::CompanyName, p.name);
  w.set(Setting::Email, emailOf(p.contact, p.name));
  w.set(Setting::StreetNumber, number);
  w.set(Setting::StreetName, name);
  w.set(Setting::StreetType, type);
  if (p.addr2.rfind("UNIT ", 0) == 0) w.set(Setting::AddressUnit, p.addr2.substr(5));
  w.station("Shipper Information", "ShipperID", main.id);
  w.station("Shipper Information", "PostalCode", p.postal);
  w.station("Shipper Information", "City", p.city);
  w.station("Shipper Information", "Province", p.prov);
  w.station("Shipper Information", "Country", p.country);
  w.station("Shipper Information", "ContactName", p.contact);
  w.station("Shipper Information", "Telephone", p.phone);
  w.station("Shipper Information", "Fax", p.fax);
  w.station("Shipper Information", "CustomsID", p.taxId);
  w.station("COD Options", "Use Shipper Address", "1");

  // References and the commercial invoice's declarations.
  w.station("Reference 1", "Name", "PO Number");
  w.station("Reference 2", "Name", "Order Number");
  w.station("Package Reference 1", "Name", "Lot");
  w.station("Commercial Invoice", "Declaration Of Goods 1", "GENERAL MERCHANDISE");
  w.station("Commercial Invoice", "Declaration Of Goods 2", "SAMPLES OF NO COMMERCIAL VALUE");
  w.station("Commercial Invoice", "Declaration Statement 1",
            "I HEREBY CERTIFY THAT THE INFORMATION ON THIS INVOICE IS TRUE AND CORRECT.");

  // The data centre: this project's own server on this machine.
  w.set(Setting::MailboxID, st.mailbox);
  w.set(Setting::HostIP, o.dataCentreHost);

  // KVSystem.ini.
  w.set(Setting::ShowUSDirect, false);
  w.set(Setting::ConsolidatonType, 2L);
  w.set(Setting::ShowCSE_CC, false);
  w.set(Setting::ShowGCC, false);
  w.set(Setting::ShowIDG, true);
  w.set(Setting::AdministrationMode, false);

  report.files.push_back(w.stationFile().path().string());
  report.files.push_back(w.systemFile().path().string());

  // The station's registry: the link's mailbox and its connection modes (direct access).
  const std::filesystem::path registryFile = std::filesystem::path(st.programDir) / "registry.ini";
  platform::Registry registry(registryFile);
  auto reg = [&](std::string_view subkey, std::string_view value, std::string_view data) {
    const std::string key = std::string(platform::kZalRegistryRoot) + "\\" + std::string(subkey);
    if (!registry.writeString(key, value, data)) throw GenerationError(registry.lastError());
  };
  reg(link::kLinkClientKey, "MailboxID", st.mailbox);
  reg(link::kIspKey, "ISPEnabled", "n");
  reg(link::kZalnetKey, "ZALNETEnabled", "n");
  report.files.push_back(registryFile.string());
}

}  // namespace kv::demo
