#include "shipment/invoice_line.h"

#include "shipment/table_io.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

namespace {

constexpr const char* kPartDescFields[] = {"PART_DESC1", "PART_DESC2", "PART_DESC3"};

// `field` of the record whose CODE is `code` in a look-up table opened with tag "CODE"; empty
// when there is no table or no such code.
std::string LookUp(int t, std::string_view code, std::string_view field,
                   std::vector<std::pair<std::string, std::string>>& known) {
  const std::string key = io::Trim(code);
  if (t == 0 || key.empty()) return {};
  for (const auto& [c, text] : known) {
    if (c == key) return text;
  }
  std::string text;
  if (xbase::d4seek(t, key) == 0 && io::Trim(io::Text(t, "CODE")) == key) {
    text = io::Text(t, field);
  }
  known.emplace_back(key, text);
  return text;
}

}  // namespace

TInvoiceLine::TInvoiceLine(station::TSystemSettings& settings) : settings_(&settings) {}

bool TInvoiceLine::WithTrackNo() const {
  return settings_->IsHV() && settings_->MultiShipper().Value();
}

std::string TInvoiceLine::PartDesc(int n) const {
  return n >= 1 && n <= 3 ? PART_DESC[static_cast<size_t>(n - 1)] : std::string();
}

void TInvoiceLine::SetPartDesc(int n, std::string_view text) {
  if (n >= 1 && n <= 3) PART_DESC[static_cast<size_t>(n - 1)] = std::string(text);
}

void TInvoiceLine::Load(int t, bool usFields) {
  station::TEngineUse engine;
  const std::string dir = xbase::SafeDir(settings_->RatingDir());
  std::string ignored;  // a missing look-up table gives empty texts
  io::TOpenTable country(engine.Context(), dir + "COUNTRY", "CODE", ignored);
  io::TOpenTable unit(engine.Context(), dir + "U_OF_M", "CODE", ignored);
  TInvoiceLookups lookups{country.Handle(), unit.Handle(), {}, {}};
  Load(t, usFields, lookups);
}

void TInvoiceLine::Load(int t, bool usFields, TInvoiceLookups& lookups) {
  SHIPMENTID = io::Int(t, "SHIPMENTID");
  INVOICE_NO = io::Text(t, "INVOICE_NO");
  if (WithTrackNo()) TRACK_NO = io::Text(t, "TRACK_NO");
  PART_NUM = io::Text(t, "PART_NUM");
  for (size_t i = 0; i < PART_DESC.size(); ++i) PART_DESC[i] = io::Text(t, kPartDescFields[i]);
  NUM_UNITS = io::Int(t, "NUM_UNITS");
  UNIT_MEAS = io::Text(t, "UNIT_MEAS");
  UnitDescription = LookUp(lookups.unitOfMeasure, UNIT_MEAS, "DESC", lookups.unitDescriptions);
  UNIT_VALUE = io::Num(t, "UNIT_VALUE");
  HARM_CODE = io::Text(t, "HARM_CODE");
  CTRY_ORG = io::Text(t, "CTRY_ORG");
  CountryName = LookUp(lookups.country, CTRY_ORG, "NAME", lookups.countryNames);
  TOTAL_VAL = io::Num(t, "TOTAL_VAL");
  COM_REMARK = io::OptText(t, "COM_REMARK");
  FDA = io::OptFlag(t, "FDA");
  if (!usFields) return;
  NET_WGT = io::OptNum(t, "NET_WGT");
  NET_UNIT = io::OptText(t, "NET_UNIT");
  TOTAL_WGT = io::OptNum(t, "TOTAL_WGT");
  const std::string nafta = io::Trim(io::OptText(t, "NAFTA"));
  NAFTA = nafta == "0" ? 0 : nafta == "1" ? 1 : 2;
}

bool TInvoiceLine::Save(std::string_view invoicePath, bool usFields, std::string& error) {
  station::TEngineUse engine;
  io::TOpenTable p(engine.Context(), invoicePath, "", error);
  if (!p) return false;
  return Save(p.Handle(), usFields, error) && p.Close(error);
}

bool TInvoiceLine::Save(int t, bool usFields, std::string& error) {
  if (xbase::d4appendBlank(t) != 0) {
    error = "cannot add an invoice line: " + xbase::code4errorText(xbase::d4context(t));
    return false;
  }
  io::PutInt(t, "SHIPMENTID", SHIPMENTID);
  io::PutText(t, "INVOICE_NO", INVOICE_NO);
  if (WithTrackNo()) io::PutText(t, "TRACK_NO", TRACK_NO);
  io::PutText(t, "PART_NUM", PART_NUM);
  for (size_t i = 0; i < PART_DESC.size(); ++i) io::PutText(t, kPartDescFields[i], PART_DESC[i]);
  io::PutNum(t, "NUM_UNITS", static_cast<double>(NUM_UNITS));
  io::PutText(t, "UNIT_MEAS", UNIT_MEAS);
  io::PutNum(t, "UNIT_VALUE", UNIT_VALUE);
  io::PutText(t, "HARM_CODE", HARM_CODE);
  io::PutText(t, "CTRY_ORG", CTRY_ORG);
  io::PutNum(t, "TOTAL_VAL", TOTAL_VAL);
  io::OptPutText(t, "COM_REMARK", COM_REMARK);
  io::OptPutFlag(t, "FDA", FDA);
  if (usFields) {
    io::OptPutNum(t, "NET_WGT", NET_WGT);
    TOTAL_WGT = static_cast<double>(NUM_UNITS) * NET_WGT;
    io::OptPutNum(t, "TOTAL_WGT", TOTAL_WGT);
    io::OptPutText(t, "NET_UNIT", settings_->Units() == 1 ? "kgs" : "lbs");
    io::OptPutInt(t, "NAFTA", NAFTA);
  }
  return true;
}

}  // namespace kv::shipment
