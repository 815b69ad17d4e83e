// Amounts of money in whole cents, so that charges and taxes come out to the cent exactly as
// the station's rules state them, without the surprises of binary fractions (10.01 at 5 percent
// is 0.51: 50.05 cents rounded up, never 50.049999... rounded to 50).
//
// Amounts read from tables (two decimals) become cents by ToCents; percentages (up to four
// decimals, such as 9.975) are held as ten-thousandths of a percent inside PercentUp.
#pragma once

#include <cstdint>
#include <string>

namespace kv::shipment {

using Cents = int64_t;

// The nearest whole cent of an amount; halves away from zero.
Cents ToCents(double amount);
// The amount of a number of cents (two decimals).
double ToAmount(Cents cents);
// `percent` percent of `amount`, rounded up to the whole cent: RoundUp(amount x percent) / 100
// with the amount in the station's currency. 10.01 at 5 gives 0.51; 10.00 at 5 gives 0.50.
Cents PercentUp(Cents amount, double percent);
// `percent` percent of `amount`, to the nearest cent (halves away from zero).
Cents PercentNearest(Cents amount, double percent);
// "12.34", "-0.05".
std::string FormatCents(Cents cents);

}  // namespace kv::shipment
