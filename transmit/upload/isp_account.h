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
namespace kv::link {
class IZALlinkHTTP2;
}

namespace kv::upload {

inline constexpr const char* kIspAccountSection = "ISP Accounts";

// Whether an account for the SHIPPER record on which `shipperTable` stands can be stored now:
// the settings cipher has its key and KORVALIN.INI takes a write (the record's present entry is
// written back unchanged). Asked before a new account is requested, because the data centre
// replaces the old account when it issues a new one: an account that cannot be kept must not be
// asked for. False with the reason.
bool CanStoreIspAccount(station::TSystemSettings& settings, int shipperTable, std::string& reason);

// Stores the account for the SHIPPER record on which `shipperTable` stands. False with the
// reason when the password cannot be enciphered or KORVALIN.INI cannot be written; then the
// record and KORVALIN.INI are left as they were.
bool StoreIspAccount(station::TSystemSettings& settings, int shipperTable, const std::string& user,
                     const std::string& password, std::string& reason);

// Asks the data centre for the record's dial-up account (GetIspAccount) and stores it. The
// account is asked for only when it can be stored (CanStoreIspAccount); a failed request changes
// nothing and is not reported (the account is optional). True when an account was stored; false
// with `report` set when the account was not asked for or could not be stored, empty when the
// data centre gave none.
bool FetchIspAccount(station::TSystemSettings& settings, link::IZALlinkHTTP2& http,
                     int shipperTable, std::string& report);

// The password of the account of the record on which `shipperTable` stands: the enciphered one,
// else PLDPASS1 as older software left it. False when there is none.
bool ReadIspPassword(station::TSystemSettings& settings, int shipperTable, std::string& password);

}  // namespace kv::upload
