// Decimals settings and rounding of order entry (oe/oe_round.h).
#include "oe/oe_round.h"

#include "lib/dd.h"
#include "lib/num.h"
#include "lib/rc.h"

namespace {

constexpr int kFixedPlaces = 4;  // settings 4-9
constexpr int kMoneyPlaces = 2;  // setting 10
constexpr int kStepFrom = 4;     // 'U' rounding starts at four places

}  // namespace

int oe_decimals[OE_DEC_SETTINGS] = {2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 2};

void oe_set_decimals(const std::uint8_t places[4]) {
  // The mask keeps each count within 0 to 15; a stored 18 would act as 2.
  for (int i = 0; i < 4; ++i) oe_decimals[i] = places[i] & 15;
  for (int i = OE_DEC_PERCENT; i < OE_DEC_MONEY; ++i) oe_decimals[i] = kFixedPlaces;
  oe_decimals[OE_DEC_MONEY] = kMoneyPlaces;
}

int oe_load_decimals(int slot) {
  // All four counts are read before any is applied, so a failed read leaves oe_decimals as it was.
  std::uint8_t places[4] = {};
  const FieldRef fields[4] = {OE_CTL_DECIMALS1, OE_CTL_DECIMALS2, OE_CTL_DECIMALS3,
                              OE_CTL_DECIMALS4};
  for (int i = 0; i < 4; ++i) {
    const int rc = dd_get_field(fields[i].group, fields[i].number, &places[i], slot);
    if (rc != RC_OK) return rc;
  }
  oe_set_decimals(places);
  return RC_OK;
}

void oe_round_setting(double* value, int setting) {
  // Also keeps the index inside oe_decimals.
  if (setting < 0 || setting >= OE_DEC_SETTINGS) setting = OE_DEC_MONEY;
  (void)num_round(value, oe_decimals[setting], 'N');
}

void oe_round_money(double* value) { oe_round_setting(value, OE_DEC_MONEY); }

void oe_round_stepwise(double* value, int places, int mode) {
  if (mode != 'U') {
    (void)num_round(value, places, mode);
    return;
  }
  // For places 2 the passes run at 4, 3 and 2: 1.2301 stays, then becomes 1.231, then 1.24. When
  // places is above four, the loop runs once, at places itself.
  for (int p = places > kStepFrom ? places : kStepFrom; p >= places; --p)
    (void)num_round(value, p, 'U');
}
