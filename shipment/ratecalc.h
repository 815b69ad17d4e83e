// Ratecalc, the US rating library: the calls the shipment model makes into it, and the loading
// of it with the program.
//
// The library is "RATECALC.DLL" (libratecalc.so, platform/dynlib.h) in the programs' directory.
// Its entries are C functions named as the operations below; texts are zero-terminated
// Windows-1252 strings, flags and small codes 32-bit integers, measures and amounts doubles.
// The project's own library is in ratecalc/ (ratecalc/ratecalc_api.h gives its tables).
//
// Neutral results: without the library, or without one of its entries, a call does nothing and
// answers as a library without an answer would: GetShipmentZone false (the service is not
// offered), CheckUSAdditionals both flags false, CheckForAddHand false, CalcUSDimWeight 0.
// Loading never fails the caller: a missing or unloadable library leaves StatusLine() saying so,
// and every call then gives its neutral result.
//
// The rating directory: an entry "SetRatingDir" (our library's own, not one of the operations)
// is called once after loading when the library offers it, so that it finds its tables there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dynlib.h"

namespace kv::shipment {

// The context passed first to the calls that take one; the programs always pass 0.
inline constexpr int RatecalcContext = 0;

// The entries, as the library exports them. A null entry gives the neutral result.
struct TRatecalcEntries {
  int (*NewSource)(int context, const char* postalCode) = nullptr;
  int (*NewShipment)(int context, const char* postalCode, const char* city, const char* province,
                     const char* country, const char* countryName) = nullptr;
  int (*ClearPackages)(int context) = nullptr;
  int (*SetShipENVDetails)(int context, int details, const char* billOption, int saturday,
                           int verbalConfirmation, int cwt, int residential,
                           int returnKind) = nullptr;
  int (*SetShipPkgDetails)(int context, int details, const char* billOption, int saturday,
                           int verbalConfirmation, int cwt, int residential,
                           int returnKind) = nullptr;
  int (*AddPackage)(int context, double length, double width, double height, double weight,
                    double dimWeight, int overSize, int additionalHandling,
                    int deliveryConfirmation, double codAmount, double declaredValue) = nullptr;
  int (*Calculate)(int context, const char* rateTable) = nullptr;
  int (*GetShipmentZone)(int context, int32_t* zone, int service) = nullptr;
  int (*CheckUSAdditionals)(const char* postalCode, uint8_t* earlyAm, uint8_t* saturday) = nullptr;
  int (*CheckForAddHand)(double length, double width, double height) = nullptr;
  double (*CalcUSDimWeight)(double volume) = nullptr;
  void (*SetRatingDir)(const char* dir) = nullptr;
};

// The details of a shipment for SetShipENVDetails and SetShipPkgDetails.
struct TRatecalcDetails {
  int Details = 0;
  std::string BillOption;
  bool Saturday = false;
  bool VerbalConfirmation = false;
  bool Cwt = false;
  bool Residential = false;
  int ReturnKind = 0;
};

// One package for AddPackage.
struct TRatecalcPackage {
  double Length = 0, Width = 0, Height = 0;
  double Weight = 0, DimWeight = 0;
  bool OverSize = false, AdditionalHandling = false;
  int DeliveryConfirmation = 0;
  double CodAmount = 0, DeclaredValue = 0;
};

class TRatecalc {
 public:
  static constexpr std::string_view kLibraryName = "RATECALC.DLL";

  // Loads the library from `programDir` (empty: the program's directory) and hands it the
  // rating directory. False when it is missing or cannot be loaded, or lacks one of the
  // operations; StatusLine() says which, and the calls then give the neutral results (those of
  // the missing entries only, when the library loaded). Any entries in use before are dropped.
  bool Load(const std::filesystem::path& programDir, std::string_view ratingDir);
  // Uses the given entries instead of a library (for a stand-in); StatusLine() becomes empty.
  void Use(const TRatecalcEntries& entries);
  // Drops the entries and the library; every call then gives its neutral result.
  void Unload();

  // True once Load or Use has run (whatever came of it).
  bool Attempted() const { return attempted_; }
  // Empty after a complete load; otherwise what is missing, in English, for a status window.
  const std::string& StatusLine() const { return status_; }

  void NewSource(int context, std::string_view postalCode) const;
  void NewShipment(int context, std::string_view postalCode, std::string_view city,
                   std::string_view province, std::string_view country,
                   std::string_view countryName) const;
  void ClearPackages(int context) const;
  void SetShipENVDetails(int context, const TRatecalcDetails& d) const;
  void SetShipPkgDetails(int context, const TRatecalcDetails& d) const;
  void AddPackage(int context, const TRatecalcPackage& p) const;
  void Calculate(int context, std::string_view rateTable) const;
  // False when the service is not offered (zone then -1).
  bool GetShipmentZone(int context, int& zone, int service) const;
  void CheckUSAdditionals(std::string_view postalCode, bool& earlyAm, bool& saturday) const;
  bool CheckForAddHand(double length, double width, double height) const;
  double CalcUSDimWeight(double volume) const;

 private:
  TRatecalcEntries entries_;
  platform::DynamicLibrary library_;
  std::string status_;
  bool attempted_ = false;
};

// The program's Ratecalc: loaded from the program's directory on the first use, with the
// station's rating directory. Its StatusLine() tells the program what is missing.
TRatecalc& ProgramRatecalc(std::string_view ratingDir);
// The same object without loading it (for a program's start-up and for stand-ins in tests).
TRatecalc& ProgramRatecalc();

}  // namespace kv::shipment
