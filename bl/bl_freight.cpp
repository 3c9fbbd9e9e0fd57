// The freight of one box (bl/bl_freight.h).
#include "bl/bl_freight.h"

#include <algorithm>
#include <cmath>

#include "lib/num.h"
#include "lib/rc.h"

namespace {

// More steps than this are counted instead of added one by one: a step that
// is tiny beside the basis (bad carrier data) would keep the loop for hours.
constexpr double kStepLoopLimit = 100000.0;

struct Walk {
  const BlFreightRules& rules;
  const BlCarrierFile& carriers;
  BoxFreightInput* charges;  // null: the rate walk alone
  double weight;
  double value;
  double amount = 0;
  BlFreightNotes notes;
  CarrierRecord car{};
};

void round_to(double* v, int places) { (void)num_round(v, places, 'N'); }

// The charges of the carrier just read that the box's flags ask for; each
// flag is cleared once charged, so a continuation carrier charges nothing.
void add_charges(Walk& w) {
  BoxFreightInput* in = w.charges;
  if (in == nullptr) return;
  if (in->cod == 'Y') {
    w.amount += w.car.cod_charge;
    round_to(&w.amount, w.rules.places);
    in->cod = 'N';
  }
  if (in->extra == 'Y') {
    w.amount += w.car.extra_charge;
    round_to(&w.amount, w.rules.places);
    in->extra = 'N';
  }
  if (in->insured == 'Y' && w.value > BL_INSURANCE_STEP) {
    // One charge for each started 100 of value above 100.
    const double started = std::ceil((w.value - BL_INSURANCE_STEP) / BL_INSURANCE_STEP);
    w.amount += started * w.car.insurance;
    round_to(&w.amount, w.rules.places);
    in->insured = 'N';
  }
}

void check_max_weight(Walk& w) {
  const double max = w.car.max_weight;
  switch (w.rules.max_weight) {
    case BlMaxWeight::kBelowWeight:
      w.notes.over_max_weight = max < w.weight;
      break;
    case BlMaxWeight::kSetBelowWeight:
      w.notes.over_max_weight = max > 0 && max < w.weight;
      break;
    case BlMaxWeight::kNotChecked:
      break;
  }
}

// The table of the carrier just read: true when a break matched (its rate
// added). *k is the last break searched: the last in use, or 51 after a full
// table without a match.
bool match_break(Walk& w, double x, int* k) {
  for (*k = 1; *k <= BL_CAR_BREAK_COUNT; ++*k) {
    const double b = w.car.breaks[*k - 1];
    if (b == 0) {
      --*k;
      return false;
    }
    if (b >= x) {
      w.amount += w.car.rates[*k - 1];
      round_to(&w.amount, w.rules.places);
      return true;
    }
  }
  return false;
}

// Beyond the last break: its rate, and the step rate for each step the break
// takes to reach x.
void add_steps(Walk& w, double x, int k) {
  const double step = w.car.break_step;
  if (!(step > 0)) return;
  if (w.rules.step_from == BlStepFrom::kFiftiethBreak && (k == 0 || k > BL_CAR_BREAK_COUNT))
    k = BL_CAR_BREAK_COUNT;
  k = std::min(k, BL_CAR_BREAK_COUNT);
  double brk = k == 0 ? 0 : w.car.breaks[k - 1];
  w.amount += k == 0 ? 0 : w.car.rates[k - 1];
  if (brk < x && (x - brk) / step > kStepLoopLimit) {
    w.amount += std::ceil((x - brk) / step) * w.car.step_rate;
  } else {
    while (brk < x) {
      brk += step;
      w.amount += w.car.step_rate;
    }
  }
  round_to(&w.amount, w.rules.places);
}

int walk(Walk& w, std::uint8_t carrier) {
  bool seen[256] = {};
  int n = carrier;
  while (n != 0 && w.notes.carriers_read < BL_CAR_CHAIN_LIMIT) {
    const int rc = bl_carrier_get(n, w.carriers.control, w.carriers.slot, &w.car);
    if (rc == RC_NOT_FOUND) return RC_OK;  // no carrier: nothing more
    if (rc != RC_OK) return rc;
    seen[n] = true;
    ++w.notes.carriers_read;
    w.notes.last_carrier = static_cast<std::uint8_t>(n);
    if (w.notes.carriers_read == 1 && w.charges != nullptr) check_max_weight(w);
    add_charges(w);
    const double x = w.car.rate_basis != 0 ? w.value : w.weight;
    int k = 0;
    if (match_break(w, x, &k)) return RC_OK;
    const int next = w.car.continuation;
    if (next != 0 && !seen[next]) {
      n = next;
      continue;
    }
    add_steps(w, x, k);
    return RC_OK;
  }
  return RC_OK;
}

}  // namespace

int bl_box_freight(BoxFreightInput* in, const BlFreightRules& rules, const BlCarrierFile& carriers,
                   BlFreightNotes* notes) {
  in->freight = 0;
  Walk w{rules, carriers, in, in->weight, in->value};
  if (rules.empty_box_free && w.weight == 0 && w.value == 0) {
    if (notes != nullptr) *notes = w.notes;
    return RC_OK;
  }
  const bool mirrored = w.value < 0 || (rules.mirror_on_weight && w.weight < 0);
  if (mirrored) {
    w.weight = -w.weight;
    w.value = -w.value;
  }
  if (rules.min_weight && in->min_weight == 'Y' && w.weight < BL_MIN_CHARGE_WEIGHT)
    w.weight = BL_MIN_CHARGE_WEIGHT;
  const int rc = walk(w, in->carrier);
  in->freight = mirrored ? -w.amount : w.amount;
  if (notes != nullptr) *notes = w.notes;
  return rc;
}

int bl_freight_rate(std::uint8_t carrier, double weight, double value, const BlFreightRules& rules,
                    const BlCarrierFile& carriers, double* rate, CarrierRecord* last) {
  Walk w{rules, carriers, nullptr, weight, value};
  const int rc = walk(w, carrier);
  *rate = w.amount;
  if (last != nullptr) *last = w.car;
  return rc;
}
