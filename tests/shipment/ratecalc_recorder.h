// A stand-in for Ratecalc in the shipment tests: it records every call with its arguments and
// answers what the test sets. Installed into the program's Ratecalc with TRatecalc::Use.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shipment/ratecalc.h"

namespace kv::shipment::test {

struct RatecalcRecorder {
  // What the stand-in answers.
  static inline std::array<int, 7> zones{-1, -1, -1, -1, -1, -1, -1};  // -1: not zoned
  static inline uint8_t early = 1;
  static inline uint8_t saturday = 1;
  static inline int addHand = 0;  // CheckForAddHand's answer as the library gives it
  static inline double usDimWeight = 0;
  // The calls, one line each: name and arguments.
  static inline std::vector<std::string> calls;

  static void Reset() {
    zones = {-1, -1, -1, -1, -1, -1, -1};
    early = 1;
    saturday = 1;
    addHand = 0;
    usDimWeight = 0;
    calls.clear();
  }

  static std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }

  static TRatecalcEntries Entries() {
    TRatecalcEntries e;
    e.NewSource = [](int c, const char* postal) {
      calls.push_back("NewSource " + std::to_string(c) + " " + postal);
      return 1;
    };
    e.NewShipment = [](int c, const char* postal, const char* city, const char* prov,
                       const char* country, const char* name) {
      calls.push_back("NewShipment " + std::to_string(c) + " " + postal + "|" + city + "|" + prov +
                      "|" + country + "|" + name);
      return 1;
    };
    e.ClearPackages = [](int c) {
      calls.push_back("ClearPackages " + std::to_string(c));
      return 1;
    };
    e.SetShipENVDetails = [](int c, int f, const char* bill, int sat, int vrbl, int cwt, int res,
                             int rk) {
      calls.push_back("SetShipENVDetails " + Details(c, f, bill, sat, vrbl, cwt, res, rk));
      return 1;
    };
    e.SetShipPkgDetails = [](int c, int f, const char* bill, int sat, int vrbl, int cwt, int res,
                             int rk) {
      calls.push_back("SetShipPkgDetails " + Details(c, f, bill, sat, vrbl, cwt, res, rk));
      return 1;
    };
    e.AddPackage = [](int c, double l, double w, double h, double wgt, double dim, int os, int ah,
                      int dc, double cod, double decl) {
      calls.push_back("AddPackage " + std::to_string(c) + " " + Num(l) + "x" + Num(w) + "x" +
                      Num(h) + " " + Num(wgt) + " " + Num(dim) + " " + std::to_string(os) +
                      std::to_string(ah) + " " + std::to_string(dc) + " " + Num(cod) + " " +
                      Num(decl));
      return 1;
    };
    e.Calculate = [](int c, const char* table) {
      calls.push_back("Calculate " + std::to_string(c) + " " + table);
      return 1;
    };
    e.GetShipmentZone = [](int c, int32_t* zone, int service) {
      calls.push_back("GetShipmentZone " + std::to_string(c) + " " + std::to_string(service));
      const int z = service >= 0 && service < 7 ? zones[static_cast<size_t>(service)] : -1;
      *zone = z < 0 ? 12345 : z;  // a zone that must not be taken when not zoned
      return z < 0 ? 0 : 1;
    };
    e.CheckUSAdditionals = [](const char* zip, uint8_t* eam, uint8_t* sat) {
      calls.push_back(std::string("CheckUSAdditionals ") + zip);
      *eam = early;
      *sat = saturday;
      return 1;
    };
    e.CheckForAddHand = [](double l, double w, double h) {
      calls.push_back("CheckForAddHand " + Num(l) + "x" + Num(w) + "x" + Num(h));
      return addHand;
    };
    e.CalcUSDimWeight = [](double volume) {
      calls.push_back("CalcUSDimWeight " + Num(volume));
      return usDimWeight;
    };
    return e;
  }

  static std::string Details(int c, int f, const char* bill, int sat, int vrbl, int cwt, int res,
                             int rk) {
    return std::to_string(c) + " " + std::to_string(f) + " " + bill + " " + std::to_string(sat) +
           std::to_string(vrbl) + std::to_string(cwt) + std::to_string(res) + " " +
           std::to_string(rk);
  }

  // Installs the stand-in as the program's Ratecalc, with nothing recorded.
  static void Install() {
    Reset();
    ProgramRatecalc().Use(Entries());
  }
  static void Remove() { ProgramRatecalc().Unload(); }
};

}  // namespace kv::shipment::test
