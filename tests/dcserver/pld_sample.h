// Builds package-level-detail upload files for tests, field by field from the record layouts.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kv::testing {

inline std::string Text(std::string_view s, size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}

inline std::string Num(long long v, size_t n) {
  std::string d = std::to_string(v);
  return d.size() >= n ? d.substr(0, n) : std::string(n - d.size(), '0') + d;
}

// Signed(i,d): sign, then i+d digits without the decimal point.
inline std::string Signed(double v, int i, int d) {
  long long scaled = std::llround(std::fabs(v) * std::pow(10.0, d));
  return (v < 0 ? "-" : "+") + Num(scaled, static_cast<size_t>(i + d));
}

inline std::string PldHeader(std::string_view mailbox, std::string_view closeDate, long seq) {
  return Num(200, 4) + "48" + Text(mailbox, 24) + Text("ZAL10.0.0", 10) + Text(closeDate, 8) +
         Num(seq, 15) + "00" + "123" + Num(1, 9);
}

inline std::string PldAA(int shipments) {
  return "*AA" + Text("123456", 10) + Text("CA", 2) + Text("", 15) + " " + Text("0001234", 7) +
         "056" + Num(shipments, 6);
}

inline std::string PldBA(std::string_view trackNo, int packages, std::string_view service) {
  return "*BA" + Text(trackNo, 35) + Num(packages, 5) + Signed(10.0, 15, 1) + " " +
         Signed(12.0, 15, 1) + "LBS" + std::string(service) + Text("PRE", 3) + "10" +
         Text("SHIP CONTACT", 35) + "3" + "IN" + Text("CAD", 3) + Num(packages, 6);
}

inline std::string PldCA(std::string_view type, std::string_view name, std::string_view city) {
  return "*CA" + std::string(type) + Text("CONTACT", 35) + Text(name, 35) + Text("1 MAIN ST", 35) +
         Text("", 35) + Text("", 35) + Text(city, 30) + Text("ON", 5) + Text("K1A0B1", 9) +
         Text("CA", 2) + Text("16135550000", 15) + Text("", 16) + Text("", 10) + Text("", 15);
}

inline std::string PldFA(int type, std::string_view reference) {
  return "*FA" + Num(type, 3) + "  " + Text(reference, 35);
}

inline std::string PldPA(std::string_view trackNo) {
  return "*PA" + Text(trackNo, 35) + "02" + Signed(5.5, 6, 1) + Text("CONSIGNEE", 35) +
         Text("16135550000", 15) + Text("", 35) + " " + Signed(4.0, 6, 1) + Signed(30.5, 6, 2) +
         Signed(20, 6, 2) + Signed(10, 6, 2);
}

inline std::string PldSA(int records) {
  return "*SA" + Num(records, 6);
}

struct SampleShipment {
  std::string trackNo;
  int packages = 1;
  std::string reference = "PO 123";
  std::string consignee = "ACME LTD";
  std::string city = "OTTAWA";
  std::string service = "01";
};

// The package tracking numbers of a sample shipment: its own number, then "-2", "-3", ...
inline std::string SamplePackageNo(const SampleShipment& s, int i) {
  return i == 0 ? s.trackNo : s.trackNo + "-" + std::to_string(i + 1);
}

inline std::string SampleGroup(const SampleShipment& s) {
  std::string out = PldBA(s.trackNo, s.packages, s.service) + PldCA("18", s.consignee, s.city) +
                    PldFA(1, s.reference);
  int records = 3;
  for (int i = 0; i < s.packages; ++i) {
    out += PldPA(SamplePackageNo(s, i));
    ++records;
  }
  return out + PldSA(records + 1);
}

inline std::string SamplePld(std::string_view mailbox, std::string_view closeDate, long seq,
                             const std::vector<SampleShipment>& shipments) {
  std::string out = PldHeader(mailbox, closeDate, seq) + PldAA(static_cast<int>(shipments.size()));
  for (const auto& s : shipments) out += SampleGroup(s);
  return out;
}

// n shipments "7Q0000000001", "7Q0000000002", ... with one package each.
inline std::vector<SampleShipment> SampleShipments(int n) {
  std::vector<SampleShipment> out;
  for (int i = 1; i <= n; ++i) {
    char no[32];
    std::snprintf(no, sizeof no, "7Q%010d", i);
    out.push_back(SampleShipment{no});
  }
  return out;
}

}  // namespace kv::testing
