#include "transmit/upload/upload_options.h"

#include "station/shipper_info.h"
#include "station/system_settings.h"

namespace kv::upload {

TUploadOptions TUploadOptions::FromSettings(station::TSystemSettings& s) {
  TUploadOptions o;
  o.ProgramDir = s.ProgramDir();
  o.DataDir = s.DataDir();
  o.RatingDir = s.RatingDir();
  o.Borderway = s.Borderway().Value();
  o.ZALRetail = s.ZALRetail().Value();
  o.HV = s.Mode().Value() != 0;
  o.Livingston = s.Livingston().Value();
  o.Quorvane = s.Quorvane().Value();
  o.MultiShipper = s.MultiShipper().Value();
  o.ServerBasedRates = s.ServerBasedRates().Value();
  o.UseTaglessCOD = s.UseTaglessCOD().Value();
  o.ShowNACB = s.ShowNACB().Value();
  o.ValidateResellerReference = s.ValidateResellerReference().Value();
  o.AddCustIdtoRef = s.AddCustIdtoRef().Value();
  o.ShowAdditional = s.ShowAdditional().Value();
  o.CODReferenceMapping = s.CODReferenceMapping().Value();
  o.ShipRef1TypeCode = s.ShipRef1TypeCode().Value();
  o.ShipRef2TypeCode = s.ShipRef2TypeCode().Value();
  o.Language = s.Language().Value();
  if (const station::TShipperInfo* main = s.MainShipper()) {
    for (int i = 0; i < station::TShipperInfo::kAddressTextCount; ++i) {
      o.MainShipper[static_cast<size_t>(i)] = main->AddressText(i);
    }
    o.MainAccount = main->AccountNumber;
  }
  const station::TProfile& ini = s.StationIni();
  o.CcConsignee.Name = ini.ReadString(kCcConsigneeSection, kCcConsigneeNameKey, "");
  o.CcConsignee.Address = ini.ReadString(kCcConsigneeSection, kCcConsigneeAddressKey, "");
  o.CcConsignee.City = ini.ReadString(kCcConsigneeSection, kCcConsigneeCityKey, "");
  o.CcConsignee.State = ini.ReadString(kCcConsigneeSection, kCcConsigneeStateKey, "");
  o.CcConsignee.Zip = ini.ReadString(kCcConsigneeSection, kCcConsigneeZipKey, "");
  o.Services = station::TServicesConfig::FromSettings(s);
  return o;
}

}  // namespace kv::upload
