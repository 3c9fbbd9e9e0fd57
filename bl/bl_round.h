// The billing decimals settings and their rounding.
//
// Eleven place counts indexed by setting number, as the billing programs
// hand them to form_set_decimals: 0 unit cost, 1 unit price, 2 quantity,
// 3 weight (BlControl fields 59-62), 4 four places (percentages), 10 two
// places (money), 5-9 zero. Billing rounds with order entry's routines
// (oe/oe_round.h) on the same four counts, so bl_load_decimals also sets
// them there: oe_add_to_field, bl_round_setting and bl_round_stepwise then
// round as billing's.
//
// Order: read record 0 of the invoice-line file, bl_load_decimals, then
// form_set_decimals(bl_decimals) and any rounding.
#pragma once

#include <cstdint>

#include "oe/oe_records.h"

extern int bl_decimals[OE_DEC_SETTINGS];

// Settings 0-3 from four place counts (each modulo 16), 4 and 10 their fixed
// counts, 5-9 zero; order entry's settings from the same four counts.
void bl_set_decimals(const std::uint8_t places[4]);

// bl_set_decimals from control fields 59-62 in the slot's buffer (record 0
// of the invoice-line file, read by the caller). 0, or the field access's
// code (nothing set).
[[nodiscard]] int bl_load_decimals(int slot);

// *value rounded to the places of the setting, to nearest (oe_round_setting).
void bl_round_setting(double* value, int setting);

// Mode 'U': up at four places, then at each place down to `places`; any
// other mode: one rounding at `places` (oe_round_stepwise).
void bl_round_stepwise(double* value, int places, int mode);
