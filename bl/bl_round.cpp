// The billing decimals settings (bl/bl_round.h).
#include "bl/bl_round.h"

#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "oe/oe_round.h"

namespace {

constexpr int kPercentPlaces = 4;  // setting 4
constexpr int kMoneyPlaces = 2;    // setting 10

}  // namespace

int bl_decimals[OE_DEC_SETTINGS] = {2, 2, 2, 2, 4, 0, 0, 0, 0, 0, 2};

void bl_set_decimals(const std::uint8_t places[4]) {
  // Each count is kept modulo 16, so 2 stays 2 and 18 also becomes 2. oe_set_decimals below gets
  // the four bytes without this mask.
  for (int i = 0; i < 4; ++i) bl_decimals[i] = places[i] & 15;
  for (int i = OE_DEC_PERCENT + 1; i < OE_DEC_MONEY; ++i) bl_decimals[i] = 0;
  bl_decimals[OE_DEC_PERCENT] = kPercentPlaces;
  bl_decimals[OE_DEC_MONEY] = kMoneyPlaces;
  oe_set_decimals(places);
}

int bl_load_decimals(int slot) {
  std::uint8_t places[4] = {};
  const FieldRef fields[4] = {BL_CTL_DECIMALS1, BL_CTL_DECIMALS2, BL_CTL_DECIMALS3,
                              BL_CTL_DECIMALS4};
  // The four fields are read into a local array before bl_set_decimals runs, so a field access
  // that fails halfway returns its code with billing's and order entry's counts as they were, not
  // a mix of old and new.
  for (int i = 0; i < 4; ++i) {
    const int rc = dd_get_field(fields[i].group, fields[i].number, &places[i], slot);
    if (rc != RC_OK) return rc;
  }
  bl_set_decimals(places);
  return RC_OK;
}

void bl_round_setting(double* value, int setting) { oe_round_setting(value, setting); }

void bl_round_stepwise(double* value, int places, int mode) {
  oe_round_stepwise(value, places, mode);
}
