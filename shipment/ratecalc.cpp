#include "shipment/ratecalc.h"

#include <string>

namespace kv::shipment {

namespace {

std::string Z(std::string_view text) {
  return std::string(text);
}

// Binds one entry by its name; notes it in `missing` when the library lacks it.
template <typename F>
void Bind(const platform::DynamicLibrary& lib, F*& entry, const char* name, std::string& missing) {
  entry = lib.entry<F>(name);
  if (entry == nullptr) missing += missing.empty() ? name : std::string(", ") + name;
}

}  // namespace

bool TRatecalc::Load(const std::filesystem::path& programDir, std::string_view ratingDir) {
  Unload();
  attempted_ = true;
  library_ = platform::DynamicLibrary(kLibraryName, programDir);
  if (!library_.loaded()) {
    status_ = library_.notFound()
                  ? "Ratecalc: " + std::string(kLibraryName) +
                        " was not found; US zones and US weights are not available."
                  : "Ratecalc: " + std::string(kLibraryName) + " cannot be loaded (" +
                        library_.error() + "); US zones and US weights are not available.";
    return false;
  }
  std::string missing;
  TRatecalcEntries& e = entries_;
  Bind(library_, e.NewSource, "NewSource", missing);
  Bind(library_, e.NewShipment, "NewShipment", missing);
  Bind(library_, e.ClearPackages, "ClearPackages", missing);
  Bind(library_, e.SetShipENVDetails, "SetShipENVDetails", missing);
  Bind(library_, e.SetShipPkgDetails, "SetShipPkgDetails", missing);
  Bind(library_, e.AddPackage, "AddPackage", missing);
  Bind(library_, e.Calculate, "Calculate", missing);
  Bind(library_, e.GetShipmentZone, "GetShipmentZone", missing);
  Bind(library_, e.CheckUSAdditionals, "CheckUSAdditionals", missing);
  Bind(library_, e.CheckForAddHand, "CheckForAddHand", missing);
  Bind(library_, e.CalcUSDimWeight, "CalcUSDimWeight", missing);
  e.SetRatingDir = library_.entry<void(const char*)>("SetRatingDir");
  if (e.SetRatingDir != nullptr) e.SetRatingDir(Z(ratingDir).c_str());
  if (!missing.empty()) {
    status_ = "Ratecalc: " + library_.path().string() + " lacks " + missing + ".";
    return false;
  }
  return true;
}

void TRatecalc::Use(const TRatecalcEntries& entries) {
  Unload();
  attempted_ = true;
  entries_ = entries;
}

void TRatecalc::Unload() {
  entries_ = TRatecalcEntries{};
  library_.unload();
  status_.clear();
  attempted_ = false;
}

void TRatecalc::NewSource(int context, std::string_view postalCode) const {
  if (entries_.NewSource) entries_.NewSource(context, Z(postalCode).c_str());
}

void TRatecalc::NewShipment(int context, std::string_view postalCode, std::string_view city,
                            std::string_view province, std::string_view country,
                            std::string_view countryName) const {
  if (!entries_.NewShipment) return;
  entries_.NewShipment(context, Z(postalCode).c_str(), Z(city).c_str(), Z(province).c_str(),
                       Z(country).c_str(), Z(countryName).c_str());
}

void TRatecalc::ClearPackages(int context) const {
  if (entries_.ClearPackages) entries_.ClearPackages(context);
}

void TRatecalc::SetShipENVDetails(int context, const TRatecalcDetails& d) const {
  if (!entries_.SetShipENVDetails) return;
  entries_.SetShipENVDetails(context, d.Details, d.BillOption.c_str(), d.Saturday,
                             d.VerbalConfirmation, d.Cwt, d.Residential, d.ReturnKind);
}

void TRatecalc::SetShipPkgDetails(int context, const TRatecalcDetails& d) const {
  if (!entries_.SetShipPkgDetails) return;
  entries_.SetShipPkgDetails(context, d.Details, d.BillOption.c_str(), d.Saturday,
                             d.VerbalConfirmation, d.Cwt, d.Residential, d.ReturnKind);
}

void TRatecalc::AddPackage(int context, const TRatecalcPackage& p) const {
  if (!entries_.AddPackage) return;
  entries_.AddPackage(context, p.Length, p.Width, p.Height, p.Weight, p.DimWeight, p.OverSize,
                      p.AdditionalHandling, p.DeliveryConfirmation, p.CodAmount, p.DeclaredValue);
}

void TRatecalc::Calculate(int context, std::string_view rateTable) const {
  if (entries_.Calculate) entries_.Calculate(context, Z(rateTable).c_str());
}

bool TRatecalc::GetShipmentZone(int context, int& zone, int service) const {
  int32_t z = -1;
  if (!entries_.GetShipmentZone || entries_.GetShipmentZone(context, &z, service) == 0) {
    zone = -1;
    return false;
  }
  zone = z;
  return true;
}

void TRatecalc::CheckUSAdditionals(std::string_view postalCode, bool& earlyAm,
                                   bool& saturday) const {
  uint8_t early = 0, sat = 0;
  if (entries_.CheckUSAdditionals) entries_.CheckUSAdditionals(Z(postalCode).c_str(), &early, &sat);
  earlyAm = early != 0;
  saturday = sat != 0;
}

bool TRatecalc::CheckForAddHand(double length, double width, double height) const {
  if (!entries_.CheckForAddHand) return false;
  // Only the low byte of the answer counts.
  return (static_cast<unsigned>(entries_.CheckForAddHand(length, width, height)) & 0xFFu) != 0;
}

double TRatecalc::CalcUSDimWeight(double volume) const {
  return entries_.CalcUSDimWeight ? entries_.CalcUSDimWeight(volume) : 0.0;
}

TRatecalc& ProgramRatecalc() {
  static TRatecalc ratecalc;
  return ratecalc;
}

TRatecalc& ProgramRatecalc(std::string_view ratingDir) {
  TRatecalc& r = ProgramRatecalc();
  if (!r.Attempted()) r.Load({}, ratingDir);
  return r;
}

}  // namespace kv::shipment
