// Unit conversion (oe/oe_unit.h).
#include "oe/oe_unit.h"

#include "lib/dd.h"
#include "lib/rc.h"
#include "oe/oe_linked.h"
#include "oe/oe_round.h"

// Keeps one shared unit class, set directly or read from a record, and converts and rounds values
// by it; a new class replaces the old for later conversions.
OeUnitClass oe_unit_class{0, 0};

void oe_set_unit_class(double factor, int direction) { oe_unit_class = {factor, direction}; }

int oe_load_unit_class(int slot) {
  double factor = 0;
  std::uint8_t direction = 0;
  int rc = dd_get_field(IN_UNIT_FACTOR.group, IN_UNIT_FACTOR.number, &factor, slot);
  if (rc == RC_OK)
    rc = dd_get_field(IN_UNIT_DIRECTION.group, IN_UNIT_DIRECTION.number, &direction, slot);
  oe_unit_class = rc == RC_OK ? OeUnitClass{factor, direction} : OeUnitClass{0, 0};
  return rc;
}

double oe_unit_convert(double value, int setting, int flag) {
  const double f = oe_unit_class.factor;
  const int d = oe_unit_class.direction;
  if (f != 0) {
    // With factor 12 and direction 1 at flag 0, a quantity of 24 becomes 24 / 12 = 2, while a
    // price of 2 becomes 2 x 12 = 24.
    const bool divide = setting == OE_DEC_QUANTITY ? d + flag == 1 : d + (1 - flag) == 1;
    value = divide ? value / f : value * f;
  }
  oe_round_setting(&value, setting);
  return value;
}
