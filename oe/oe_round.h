// The order-entry decimals settings and their rounding.
//
// Eleven place counts indexed by setting number: 0 unit cost, 1 unit price,
// 2 quantity, 3 weight (control fields 59-62 of the order-line file, loaded at
// program start with oe_load_decimals); settings 4-9 four places; setting 10
// two places. Amounts (gross, discount, net, totals, taxes, freight) use
// setting 10, prices 1, quantities 2, weights 3, discount percentages and
// unit conversions 4-9.
//
// Order: oe_set_decimals or oe_load_decimals at program start (before that
// settings 0-3 are two places), then any rounding.
#pragma once

#include <cstdint>

#include "oe/oe_records.h"

// The place counts of the settings 0..10.
extern int oe_decimals[OE_DEC_SETTINGS];

// Sets settings 0-3 from four place counts (each taken modulo 16, as the
// rounding reads them) and 4-10 to their fixed counts.
void oe_set_decimals(const std::uint8_t places[4]);

// Settings 0-3 from control fields 59-62 in the slot's buffer (record 0 of
// the order-line file, read by the caller). 0, or the field access's code.
[[nodiscard]] int oe_load_decimals(int slot);

// *value rounded to the places of `setting` (0-10; out of range: setting 10),
// to nearest.
void oe_round_setting(double* value, int setting);

// *value rounded to two places (setting 10), to nearest.
void oe_round_money(double* value);

// Mode 'U': rounded up at four places, then at each place down to `places`
// (so a value that is whole at four places does not step up at two); any
// other mode: one rounding at `places` with that mode ('N' nearest, else cut).
void oe_round_stepwise(double* value, int places, int mode);
