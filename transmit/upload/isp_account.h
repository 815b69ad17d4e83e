// Where a shipper's dial-up (ISP) account, given by the data centre, is kept.
//
// The user name goes into the SHIPPER record's PLDUSER1, as before. The password is not written
// into the shared SHIPPER table, which every program of the station reads in the clear: it is
// kept enciphered in KORVALIN.INI with the station's settings cipher (station/settings_cipher.h),
// one key per shipper record:
//
//   [ISP Accounts]
//   <SHIPPER_ID>=kv1:...        (the record's SHIPPER_ID trimmed; "MAIN" when it is empty)
//
// and PLDPASS1 is cleared. A password that older station software left in PLDPASS1 is still
// read by ReadIspPassword, so those stations keep connecting until the next account arrives.
#pragma once

#include <string>

namespace kv::station {
class TSystemSettings;
}

namespace kv::upload {

inline constexpr const char* kIspAccountSection = "ISP Accounts";

// Stores the account for the SHIPPER record on which `shipperTable` stands. False (nothing
// stored) when the password cannot be enciphered.
bool StoreIspAccount(station::TSystemSettings& settings, int shipperTable, const std::string& user,
                     const std::string& password);

// The password of the account of the record on which `shipperTable` stands: the enciphered one,
// else PLDPASS1 as older software left it. False when there is none.
bool ReadIspPassword(station::TSystemSettings& settings, int shipperTable, std::string& password);

}  // namespace kv::upload
