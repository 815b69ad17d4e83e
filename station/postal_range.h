// The postal-code search of the POSTAL reference table: which row of service-centre data
// describes a Canadian postal code. Used by the zone searches (services.h) and by the shipper
// record's look-up of its service centre and extended-area range.
#pragma once

#include <string>
#include <string_view>

namespace kv::station {

// The six-character key of a postal code: its first three and its last three characters, so
// that "K1A 0B1" and "K1A0B1" both give "K1A0B1". Codes shorter than six characters give their
// first three followed by their last three (as many as there are).
std::string PostalKey(std::string_view postalCode);

// Finds the POSTAL row of a postal code (blanks around it ignored) in a table opened with the tag
// "POSTAL_TO" (the upper end of each row's range) and leaves the table positioned on it:
//   1. seek the six-character key: an exact hit is the row; when the seek stops on the next
//      higher POSTAL_TO, that row is the one when its POSTAL_COD (the lower end) is not greater
//      than the key;
//   2. otherwise seek the first three characters followed by "***", the row of a whole forward
//      sortation area; only an exact hit counts.
// False when neither finds a row (the position is then undefined), for a table handle of 0 and
// for a postal code that is empty or blank (an empty key would match the first row).
bool FindPostalRange(int postalTable, std::string_view postalCode);

}  // namespace kv::station
