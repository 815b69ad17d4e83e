#include "shipment/rating_report.h"

#include <cstdio>
#include <string>

#include "shipment/shipment.h"

namespace kv::shipment {

namespace {

constexpr const char* kFamilies[] = {"published", "account", "MRATES family"};
constexpr const char* kServices[] = {"early morning", "express",  "saver",  "expedited",
                                     "select",        "standard", "economy"};

std::string Line(const char* label, Cents amount) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "    %-28s %12s\n", label, FormatCents(amount).c_str());
  return buffer;
}

std::string Stored(const char* label, float charge, float gst, float hst, float qst, float pst) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer,
                "  %-10s charge %10.2f  GST %8.2f  HST %8.2f  QST %8.2f  PST %8.2f\n", label,
                static_cast<double>(charge), static_cast<double>(gst), static_cast<double>(hst),
                static_cast<double>(qst), static_cast<double>(pst));
  return buffer;
}

std::string PassText(const TPassReport& p, int ownService) {
  std::string out = "Pass " + std::to_string(p.Pass) + " (" + kFamilies[p.Pass] + ")";
  if (!p.Ran) return out + ": not run, " + (p.Skipped.empty() ? "rating ended" : p.Skipped) + "\n";
  out += ": " + p.RateTable + ", " + p.ChargesTable + "\n";
  for (int i = 0; i < 7; ++i) {
    std::string label = std::string(kServices[i]) + (i == ownService ? " *" : "");
    out += Line(label.c_str(), p.Rates[static_cast<size_t>(i)]);
  }
  out += Line("freight", p.Freight);
  out += Line("accessorial charges", p.Options);
  out += Line("declared value", p.DeclaredValue);
  out += Line("extended area (found)", p.ExtendedArea);
  out += Line("extended area (accessorial)", p.ExtendedAreaAdded);
  out += Line("fuel surcharge", p.Fuel);
  out += Line("accessorial total", p.Accessorials);
  out += Line("GST", p.Taxes.Taxes.GST);
  out += Line("HST", p.Taxes.Taxes.HST);
  out += Line("QST", p.Taxes.Taxes.QST);
  out += Line("PST", p.Taxes.Taxes.PST);
  out += Line("total tax", p.Taxes.TotalTax);
  out += Line("grand total", p.Taxes.GrandTotal);
  return out;
}

}  // namespace

std::string RatingReport(const TShipment& s, const TRateOutputs& out) {
  char head[200];
  std::snprintf(head, sizeof head,
                "Shipment %ld, service %s (index %d), region %s, billable weight %ld, %ld "
                "package(s)\n",
                s.SHIPMENTID, s.SRV_LVL.c_str(), out.ServiceIndex, out.Region.c_str(), out.Weight,
                s.PKG_COUNT);
  std::string text = head;
  for (const TPassReport& p : out.Passes) text += PassText(p, out.ServiceIndex);
  text += "Stored in the shipment:\n";
  text += Stored("published", s.PUB_CHARGE, s.PUB_GST, s.PUB_HST, s.PUB_QST, s.PUB_PST);
  text += Stored("account", s.CHARGE, s.GST, s.HST, s.QST, s.PST);
  text += Stored("MRATES", s.MU_CHARGE, s.MU_GST, s.MU_HST, s.MU_QST, s.MU_PST);
  char tail[160];
  std::snprintf(tail, sizeof tail,
                "  ADD_CHARGE %.2f  EXT_A_SCHG %s  CONS_CHRG %.2f  CONS_ADDC %.2f\n",
                static_cast<double>(s.ADD_CHARGE), s.EXT_A_SCHG ? "yes" : "no",
                static_cast<double>(s.CONS_CHRG), static_cast<double>(s.CONS_ADDC));
  text += tail;
  text += "Given to the caller: accessorials " + FormatCents(out.Accessorials) + ", total tax " +
          FormatCents(out.TotalTax) + ", grand total " + FormatCents(out.GrandTotal) + "\n";
  return text;
}

}  // namespace kv::shipment
