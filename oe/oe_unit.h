// Unit conversion between an item's stock unit and a line's selling unit,
// through the item's unit class (KXIN file 13, record n = class n: factor 72,
// direction 208).
//
// With factor f and direction d: a quantity (setting 2) is divided by f when
// d + flag = 1 and multiplied otherwise; a price, cost or weight (any other
// setting) is divided by f when d + (1 - flag) = 1 and multiplied otherwise.
// Flag 0 converts from the stock unit to the selling unit, flag 1 back. A
// factor of 0 leaves the value. The result is rounded to the setting.
//
// Order: oe_set_unit_class or oe_load_unit_class (after reading the class
// record), then oe_unit_convert.
#pragma once

#include <cstdint>

struct OeUnitClass {
  double factor;
  int direction;  // 0 or 1
};

// The loaded unit class; {0, 0} (no conversion) until one is loaded.
extern OeUnitClass oe_unit_class;

void oe_set_unit_class(double factor, int direction);

// Loads factor and direction from the unit-class record in the slot's
// buffer. 0, or the field access's code (the loaded class is then none).
[[nodiscard]] int oe_load_unit_class(int slot);

// The converted value (see above).
double oe_unit_convert(double value, int setting, int flag);
