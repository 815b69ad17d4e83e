#include "shipment/invoice_line.h"

#include "shipment/table_io.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

namespace {

constexpr const char* kPartDescFields[] = {"PART_DESC1", "PART_DESC2", "PART_DESC3"};

// `field` of the record whose CODE is `code` in a table of the rating directory opened with tag
// "CODE"; empty when the table or the code is missing.
std::string LookUp(int cb, const std::string& ratingDir, std::string_view table,
                   std::string_view code, std::string_view field) {
  const std::string key = io::Trim(code);
  if (key.empty()) return {};
  std::string error;
  io::TOpenTable t(cb, xbase::SafeDir(ratingDir) + std::string(table), "CODE", error);
  if (!t) return {};
  const int h = t.Handle();
  if (xbase::d4seek(h, key) != 0 || io::Trim(io::Text(h, "CODE")) != key) return {};
  return io::Text(h, field);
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
  const int cb = xbase::d4context(t);
  const std::string& ratingDir = settings_->RatingDir();
  SHIPMENTID = io::Int(t, "SHIPMENTID");
  INVOICE_NO = io::Text(t, "INVOICE_NO");
  if (WithTrackNo()) TRACK_NO = io::Text(t, "TRACK_NO");
  PART_NUM = io::Text(t, "PART_NUM");
  for (size_t i = 0; i < PART_DESC.size(); ++i) PART_DESC[i] = io::Text(t, kPartDescFields[i]);
  NUM_UNITS = io::Int(t, "NUM_UNITS");
  UNIT_MEAS = io::Text(t, "UNIT_MEAS");
  UnitDescription = LookUp(cb, ratingDir, "U_OF_M", UNIT_MEAS, "DESC");
  UNIT_VALUE = io::Num(t, "UNIT_VALUE");
  HARM_CODE = io::Text(t, "HARM_CODE");
  CTRY_ORG = io::Text(t, "CTRY_ORG");
  CountryName = LookUp(cb, ratingDir, "COUNTRY", CTRY_ORG, "NAME");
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
  const int t = p.Handle();
  if (xbase::d4appendBlank(t) != 0) {
    error = "cannot add an invoice line to " + std::string(invoicePath) + ": " +
            xbase::code4errorText(engine.Context());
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
  return p.Close(error);
}

}  // namespace kv::shipment
