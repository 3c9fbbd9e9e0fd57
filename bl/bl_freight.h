// The freight of one box from the carrier file: the charges of the first
// carrier that the box's flags ask for, then the rate of the box's weight or
// declared value from the carrier's table, its continuation carriers and its
// break step (bl/bl_carrier.h has the records).
//
// One calculation serves every program that prices a box; what differs
// between them is a BlFreightRules value: Transfer Orders From OE
// (BL_FREIGHT_TRANSFER), Prepare Invoices (BL_FREIGHT_INVOICE) and Prepare
// Orders (BL_FREIGHT_ORDER); a program with other rules fills its own. The
// rate walk alone (bl_freight_rate: breaks, continuation, step, no charges)
// serves the reports that price a package again.
//
// The walk: while the carrier is not 0 and its record is a carrier
// (bl_carrier_get), the carrier's breaks are searched for the first at or
// above the basis X (the declared value when the carrier's rate basis is not
// 0, else the weight); a break of 0 ends its table. A match adds its rate
// and ends. Without one, a continuation carrier not read before in this
// calculation becomes the carrier; otherwise, when the carrier's break step
// is above 0, the rate of its last break is added and the break grows by the
// step, each step adding the step rate, until it reaches X. A continuation
// already read counts as none (so the walk ends on a cycle) and the walk
// reads at most BL_CAR_CHAIN_LIMIT carriers; a step not above 0 counts as
// none (a negative one never reaches X).
//
// Order: open the carrier file, bl_carrier_get_control into a BlCarrierFile,
// then any number of calculations.
#pragma once

#include <cstdint>

#include "bl/bl_carrier.h"

inline constexpr double BL_MIN_CHARGE_WEIGHT = 25.0;  // box 150 'Y': at least this weight
inline constexpr double BL_INSURANCE_STEP = 100.0;    // value free of insurance, and its step

// What the freight of one box needs and gives.
struct BoxFreightInput {
  double weight;
  double value;          // declared value
  double freight;        // the result
  char cod;              // header 105 'Y': the carrier's C.O.D. charge
  char min_weight;       // box 150 'Y': at least BL_MIN_CHARGE_WEIGHT
  char extra;            // header 148 'Y': the carrier's extra charge
  char insured;          // header 149 'Y': insurance on the value above 100
  std::uint8_t carrier;  // header 23
};

// Where the last break's rate comes from when no break matched.
enum class BlStepFrom {
  kLastBreak,      // k := min(k, 50): the last break in use (none: place 0, rate 0)
  kFiftiethBreak,  // k := 50 when the table was empty or full, else the last break in use
};

// When the carrier's maximum weight (131) counts as exceeded.
enum class BlMaxWeight {
  kNotChecked,
  kBelowWeight,     // maximum < weight
  kSetBelowWeight,  // 0 < maximum < weight
};

struct BlFreightRules {
  bool empty_box_free;     // weight and value both 0 cost nothing
  bool mirror_on_weight;   // a negative weight mirrors as a negative value does
  bool min_weight;         // box 150 'Y' lifts a weight below 25 to 25
  BlMaxWeight max_weight;  // checked against the first carrier only
  BlStepFrom step_from;
  int places;  // the freight's rounding
};

inline constexpr BlFreightRules BL_FREIGHT_TRANSFER{
    false, true, true, BlMaxWeight::kNotChecked, BlStepFrom::kLastBreak, 2};
inline constexpr BlFreightRules BL_FREIGHT_INVOICE{
    true, false, true, BlMaxWeight::kBelowWeight, BlStepFrom::kLastBreak, 2};
inline constexpr BlFreightRules BL_FREIGHT_ORDER{
    true, false, true, BlMaxWeight::kNotChecked, BlStepFrom::kFiftiethBreak, 2};

// The open carrier file and its control record (the carrier count).
struct BlCarrierFile {
  int slot = -1;
  CarrierControl control{};
};

// What a calculation met besides its amount.
struct BlFreightNotes {
  bool over_max_weight = false;  // the rules' maximum-weight test of the first carrier
  int carriers_read = 0;
  std::uint8_t last_carrier = 0;  // the carrier read last (0 none)
};

// The freight of the box into in->freight by the rules (the caller stores it
// in box field 95); the charge flags asked for are cleared once charged. 0,
// or a carrier read's code (the freight up to that carrier stays). `notes`
// may be null.
[[nodiscard]] int bl_box_freight(BoxFreightInput* in, const BlFreightRules& rules,
                                 const BlCarrierFile& carriers, BlFreightNotes* notes);

// The rate walk alone from carrier `carrier` for a box of that weight and
// declared value (no sign handling, no charges, no minimum weight): the
// rate, rounded to `places`, into *rate. 0 or a carrier read's code. The
// carrier read last is in the slot's buffer and in *last (when not null).
[[nodiscard]] int bl_freight_rate(std::uint8_t carrier, double weight, double value,
                                  const BlFreightRules& rules, const BlCarrierFile& carriers,
                                  double* rate, CarrierRecord* last);
