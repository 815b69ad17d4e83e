// One commercial-invoice line of a shipment: a record of the INVOICE table (tag "SHIPMENTID";
// any number of records per shipment). Lines are appended, never written over.
//
// Fields: SHIPMENTID, INVOICE_NO, TRACK_NO (only in the HV edition of a multi-shipper station),
// PART_NUM, PART_DESC1..3, NUM_UNITS, UNIT_MEAS, UNIT_VALUE, HARM_CODE, CTRY_ORG, TOTAL_VAL,
// COM_REMARK (read optional), FDA (optional); the US fields NET_WGT, NET_UNIT, TOTAL_WGT and
// NAFTA (all optional), read and written only when the caller asks for them.
// Besides the fields a line holds the unit-of-measure description (DESC of U_OF_M) and the
// country-of-origin name (NAME of COUNTRY), both tables of the rating directory with tag "CODE";
// a code that neither table holds gives an empty text.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::station {
class TSystemSettings;
}

namespace kv::shipment {

using TPartDesc = std::array<std::string, 3>;

// The look-up tables of the rating directory, open with tag "CODE" (0: not available), and the
// texts already found in them (code, text), so that the lines of one shipment look each code up
// once.
struct TInvoiceLookups {
  int country = 0;        // COUNTRY
  int unitOfMeasure = 0;  // U_OF_M
  std::vector<std::pair<std::string, std::string>> countryNames;
  std::vector<std::pair<std::string, std::string>> unitDescriptions;
};

class TInvoiceLine {
 public:
  // The settings must outlive the line (edition, stations units, rating directory).
  explicit TInvoiceLine(station::TSystemSettings& settings);

  // Reads the record on which the open INVOICE table `t` stands, the US fields when `usFields`
  // is set; NAFTA is read as text: "0" gives 0, "1" gives 1, anything else (blank too) 2.
  void Load(int t, bool usFields);
  // The same with the look-up tables already open, for callers that load several lines.
  void Load(int t, bool usFields, TInvoiceLookups& lookups);
  // Appends a new record to `invoicePath` (station path without extension) and writes the line
  // into it. With `usFields`: TOTAL_WGT becomes NUM_UNITS * NET_WGT (kept here too) and NET_UNIT
  // is written "kgs" at a metric station, "lbs" at an imperial one. False with `error` set when
  // the table cannot be opened or written.
  bool Save(std::string_view invoicePath, bool usFields, std::string& error);
  // The same into the open INVOICE table `t`.
  bool Save(int t, bool usFields, std::string& error);

  // Description lines 1 to 3; other numbers read empty and are not written.
  std::string PartDesc(int n) const;
  void SetPartDesc(int n, std::string_view text);

  long SHIPMENTID = 0;
  std::string INVOICE_NO;
  std::string TRACK_NO;
  std::string PART_NUM;
  TPartDesc PART_DESC;  // PART_DESC1..PART_DESC3 at 0..2
  long NUM_UNITS = 0;
  std::string UNIT_MEAS;
  double UNIT_VALUE = 0;
  std::string HARM_CODE;
  std::string CTRY_ORG;
  double TOTAL_VAL = 0;
  std::string COM_REMARK;
  bool FDA = false;
  double NET_WGT = 0;
  std::string NET_UNIT;
  double TOTAL_WGT = 0;
  int NAFTA = 0;

  std::string UnitDescription;  // DESC of U_OF_M for UNIT_MEAS
  std::string CountryName;      // NAME of COUNTRY for CTRY_ORG

 private:
  bool WithTrackNo() const;

  station::TSystemSettings* settings_;
};

}  // namespace kv::shipment
