// The weights of a shipment before it is rated: each package's dimensional weight, whether it
// is a large package or needs additional handling, and the shipment's total actual weight,
// total dimensional weight, billable weight and declared value. ComputeBillableWeight, a method
// of TShipment, lives in billable_weight.cpp; its contract is in shipment.h.
//
// Units: pounds and inches at an imperial station ("Units" 0), kilograms and centimetres at a
// metric one. The dimensional divisors are the first record of "dimfact" in the rating
// directory ("CA_LB", "CA_KG", "CA_AIR_LB", "CA_AIR_KG").
//
// Size classes (OversizeClass), with size = longest + 2 x middle + 2 x shortest:
//   0  not oversize
//   1  US ground, 84 < size <= 108             2  US ground, 108 < size <= 130
//   3  US ground large package (130 < size <= 165), weight at most the US minimum billable weight
//   4  the same above it                        5  US large package on any other service
//   6  Canadian large package: 130 < size <= 165 (imperial), 330 < size <= 419 (metric)
#pragma once

#include <string>

namespace kv::station {
class TSystemSettings;
}

namespace kv::shipment {

// The large-package values of one record of a large-package table.
//   Canadian: OSNRATES (negotiated) or OSPRATES: MinimumWeight from LP_MIN_KG (metric, default
//             41) or LP_MIN_WGT (imperial, default 0), LargePackageCharge from LPS (default 0).
//   US:       USOSNRATES (negotiated) or USOSPRATES: OS1_WGT, OS2_WGT, OS3_WGT (the minimum
//             billable weight), OS3_LP_CH, LAP_MIN_CH.
// Each load reads the table's first record afresh. A weighing (ComputeBillableWeight) reads the
// table once, at its first package that needs it, and gives every package the same values.
struct TOSRate {
  bool Negotiated = false;
  double FirstWeight = 0;
  double SecondWeight = 0;
  double MinimumWeight = 0;
  double LargePackageCharge = 0;
  double MinimumCharge = 0;

  // Every member 0 or false.
  void Reset();
  // Reset; without OSPRATES in the rating directory nothing more (all 0). OSNRATES, when it
  // exists and holds a record, is read with Negotiated set; otherwise OSPRATES. False with
  // `error` set when a table that exists cannot be opened (the values then stay 0).
  bool LoadCanadianRates(station::TSystemSettings& settings, std::string* error = nullptr);
  // Reset; USOSNRATES, when it exists and holds a record, with Negotiated set; otherwise
  // USOSPRATES. False with `error` set when the table to read cannot be opened (values 0).
  bool LoadUsRates(station::TSystemSettings& settings, std::string* error = nullptr);
};

// kind of OversizeClass.
inline constexpr int kOversizeCanadian = 0;
inline constexpr int kOversizeUs = 1;

// The size class (0 to 6, above). Any dimension not above 0 gives 0. For kind 1 the US table
// is first loaded into `rates` (its minimum billable weight divides classes 3 and 4).
int OversizeClass(station::TSystemSettings& settings, bool ground, TOSRate& rates, int kind,
                  double weight, double length, double width, double height);

// The Canadian dimensional weight of a volume: volume / divisor ("CA_KG" metric, "CA_LB"
// imperial; with `air` the air divisor when it is above 0), rounded up to the next tenth.
// A divisor not above 0 gives 0 (the station's tables always carry positive divisors).
double DomesticDimWeight(station::TSystemSettings& settings, bool air, double volume);

// Imperial: longest side above 60, second-longest above 30 or weight above 70; metric: above
// 152, 76 or 32.
bool NeedsAdditionalHandling(bool imperial, double weight, double length, double width,
                             double height);

}  // namespace kv::shipment
