// Decimals settings, rounding and unit conversion.
#include "oe/oe_round.h"

#include <gtest/gtest.h>

#include "oe/oe_unit.h"

namespace {

// Checks three things through tables of cases: stepwise rounding with a mode letter, rounding by a
// decimals setting, and unit conversion, which also rounds its result to the setting it is given.
// The places set by oe_set_decimals and the class set by oe_set_unit_class last beyond the call,
// so the tests that change them set them first and put fixed values back at their end.
TEST(OeRound, StepwiseUpRoundsAtFourThreeThenTwoPlaces) {
  struct Case {
    double value;
    int mode;
    double want;
  } cases[] = {
      {1.2301, 'U', 1.24},    {1.2301, 'N', 1.23},
      {1.2301, ' ', 1.23},    {7 * 0.01 * 100.00, 'U', 7.00},  // 7.000000000000001 stays 7.00
      {1.2300001, 'U', 1.23},                                  // whole at six places
      {-1.2301, 'U', -1.24},  {1.235, 'N', 1.24},
      {1.239, 'X', 1.23},
  };
  for (const Case& c : cases) {
    double v = c.value;
    oe_round_stepwise(&v, 2, c.mode);
    // The mode is held as an int, so the cast makes a failure print the letter.
    EXPECT_DOUBLE_EQ(v, c.want) << c.value << " " << char(c.mode);
  }
}

TEST(OeRound, SettingsComeFromTheControlFieldsAndFixedCounts) {
  // Four different counts, so that a mix-up of settings shows: 1.23456 gives 1.235 at three places
  // but 1.23 at two.
  const std::uint8_t places[4] = {3, 2, 0, 1};
  oe_set_decimals(places);
  struct Case {
    int setting;
    double value;
    double want;
  } cases[] = {
      {OE_DEC_COST, 1.23456, 1.235},      {OE_DEC_PRICE, 1.23456, 1.23},
      {OE_DEC_QUANTITY, 2.5, 3},          {OE_DEC_WEIGHT, 2.25, 2.3},
      {OE_DEC_PERCENT, 1.234567, 1.2346}, {9, 1.234567, 1.2346},
      {OE_DEC_MONEY, 1.005, 1.01},        {42, 1.005, 1.01},
  };
  for (const Case& c : cases) {
    double v = c.value;
    oe_round_setting(&v, c.setting);
    EXPECT_DOUBLE_EQ(v, c.want) << c.setting;
  }
  // The nearest double to 2.675 lies just below it, so rounding the bare binary value would give
  // 2.67.
  double m = 2.675;
  oe_round_money(&m);
  EXPECT_DOUBLE_EQ(m, 2.68);
  const std::uint8_t two[4] = {2, 2, 2, 2};
  oe_set_decimals(two);
}

TEST(OeUnit, ConversionByDirectionAndFlag) {
  const std::uint8_t four[4] = {4, 4, 4, 4};
  oe_set_decimals(four);
  struct Case {
    double factor;
    int direction;
    int setting;
    int flag;
    double value;
    double want;
  } cases[] = {
      // quantities: divided when direction + flag = 1
      {12, 0, OE_DEC_QUANTITY, 0, 24, 288},
      {12, 0, OE_DEC_QUANTITY, 1, 24, 2},
      {12, 1, OE_DEC_QUANTITY, 0, 24, 2},
      {12, 1, OE_DEC_QUANTITY, 1, 24, 288},
      // prices, costs, weights: divided when direction + (1 - flag) = 1
      {12, 0, OE_DEC_PRICE, 0, 24, 2},
      {12, 0, OE_DEC_PRICE, 1, 24, 288},
      {12, 1, OE_DEC_COST, 0, 24, 288},
      {12, 1, OE_DEC_WEIGHT, 1, 24, 2},
      // factor 0 leaves the value, rounded to the setting
      {0, 0, OE_DEC_QUANTITY, 0, 1.23456, 1.2346},
      {3, 0, OE_DEC_PRICE, 0, 1, 0.3333},
  };
  for (const Case& c : cases) {
    // The class has to be set before the conversion, which takes only value, setting and flag.
    oe_set_unit_class(c.factor, c.direction);
    EXPECT_DOUBLE_EQ(oe_unit_convert(c.value, c.setting, c.flag), c.want)
        << c.factor << " " << c.direction << " " << c.setting << " " << c.flag;
  }
  oe_set_unit_class(0, 0);
  const std::uint8_t two[4] = {2, 2, 2, 2};
  oe_set_decimals(two);
}

}  // namespace
