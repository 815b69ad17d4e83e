// What the passes of one rating operation share (rating.cpp, accessorials.cpp): the rating
// directory's answers, the zones, and the values every pass reads alike from a table that does
// not change with the pass, each read at the first pass that needs it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shipment/billable_weight.h"
#include "shipment/money.h"
#include "shipment/rating.h"
#include "shipment/rating_session.h"
#include "shipment/rating_tables.h"
#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "station/services.h"

namespace kv::shipment {

namespace detail {

// The declared-value table of a pass for one service, read once from the top in THRESHOLD
// order: its free amount, its minimum and every row's threshold, type and amount.
struct TDeclaredValueTable {
  struct TRow {
    Cents threshold;
    long type;
    Cents amount;
  };
  bool used = false;
  std::vector<TRow> rows;
  Cents freeAmount = 10000;  // 100.00
  Cents minimum = 0;
  Cents step = 0;
  Cents perStep = 0;  // "DECL_VAL", without a table
};

}  // namespace detail

struct TShipment::TRatingRun {
  const TRatingTables& tables;  // a snapshot of the rating directory for this operation
  const TOSRate& rates;
  DateTime today;
  TRateOutputs& out;
  bool handOutputs = true;  // false when the caller discards `out` (Rerate)
  station::TServices services;
  std::string country;
  bool multi = false;
  bool imperial = true;
  int visualSource = 0;
  std::optional<Cents> extendedArea;  // computed at the first pass that needs it
  // The declared-value table of the service (the same for every pass), by service index.
  std::optional<std::pair<int, detail::TDeclaredValueTable>> declaredValue;
  std::optional<std::pair<int, double>> fuelPercent;  // by fuel type
  detail::TTaxRateMemo taxRates;
  TRatingSession* session = nullptr;  // keeps the rate and charges tables open, when given
};

}  // namespace kv::shipment
