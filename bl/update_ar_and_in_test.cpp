// Tests of Update A/R And IN's rules that need no files: the range test on
// the invoice in hand, the rounding by decimals setting and the unit
// conversion against order entry's rule.
#include <gtest/gtest.h>

#include <cstring>

#include "bl/update_ar_and_in.h"
#include "lib/pf.h"
#include "oe/oe_unit.h"

namespace {

// Checks three rules of the invoice update by calling its functions directly on state held in
// memory. SetUp points the shared `bl08` pointer at the fixture's own state, so whatever a test
// writes to `state` is what the bl08 functions read. `in_range` fills the invoice in hand before
// asking for the verdict, while the other tests set the decimals or the unit factor themselves.
// TearDown clears the pointer because the state ends with the fixture.
class Bl08Rules : public ::testing::Test {
 protected:
  Bl08State state;
  void SetUp() override {
    bl08 = &state;
    pf_snprintf(state.from_number, sizeof state.from_number, "    5002");
    pf_snprintf(state.to_number, sizeof state.to_number, "    5004");
    pf_snprintf(state.from_customer, sizeof state.from_customer, "100002");
    pf_snprintf(state.to_customer, sizeof state.to_customer, "100005");
    state.from_date = 38120;
    state.to_date = 38130;
  }
  void TearDown() override { bl08 = nullptr; }
  int in_range(const char* number, const char* customer, int date) {
    pf_snprintf(state.number, sizeof state.number, "%s", number);
    pf_snprintf(state.customer, sizeof state.customer, "%s", customer);
    state.date = date;
    return bl08_in_range();
  }
};

TEST_F(Bl08Rules, EveryBoundOfTheThreeRangesIsInclusive) {
  struct Case {
    const char* number;
    const char* customer;
    int date;
    int inside;
  } cases[] = {
      {"    5002", "100002", 38120, 1},  {"    5004", "100005", 38130, 1},
      {"    5001", "100003", 38125, 0},  {"    5005", "100003", 38125, 0},
      {"    5003", "100001", 38125, 0},  {"    5003", "100006", 38125, 0},
      {"    5003", "100003", 38119, 0},  {"    5003", "100003", 38131, 0},
      {"    5003", "1000029", 38125, 1},  // the longer text compares past the bound
  };
  // Customers compare as text: "1000029" follows "100002", its own beginning, and precedes
  // "100005" at the sixth character, so it is inside.
  for (const Case& c : cases)
    EXPECT_EQ(in_range(c.number, c.customer, c.date), c.inside)
        << c.number << " " << c.customer << " " << c.date;
}

TEST_F(Bl08Rules, RoundingFollowsTheSettingsPlaces) {
  state.in_decimals[0] = 2;
  state.in_decimals[1] = 3;
  state.in_decimals[2] = 0;
  state.ar_decimals[0] = 1;
  state.ar_decimals[1] = 2;
  struct Case {
    int setting;
    // 12.5 / 6 is 2.08333...: settings 1 to 3 take `in_decimals`, 6 and 7 `ar_decimals`, and 0 and
    // 5 expect four places.
    double want;
  } cases[] = {{1, 2.08}, {2, 2.083}, {3, 2.0}, {6, 2.1}, {7, 2.08}, {0, 2.0833}, {5, 2.0833}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(bl08_round_setting(12.5 / 6, c.setting), c.want) << c.setting;
}

TEST_F(Bl08Rules, ConversionIsOrderEntrysRuleWithTheDirectionAsFlag) {
  for (int byte = 0; byte <= 1; ++byte) {
    state.factor = 12;
    state.direction = static_cast<std::uint8_t>(byte);
    for (int kind = 0; kind <= 2; ++kind)
      for (int direction = 0; direction <= 1; ++direction) {
        // kind 2 is order entry's quantity setting, 0 and 1 a value's.
        oe_set_unit_class(12, byte);
        const double want = oe_unit_convert(36, kind == 2 ? 2 : 1, direction);
        // Dividing gives 36 / 12 = 3, multiplying 36 * 12 = 432; an unconverted 36 on both sides
        // would otherwise pass.
        EXPECT_TRUE(want == 3.0 || want == 432.0);
        EXPECT_DOUBLE_EQ(bl08_convert_units(36, kind, direction), want)
            << byte << " " << kind << " " << direction;
        // The opposite direction must undo the first: 30 becomes 2.5 or 360, then 30 again, so the
        // fraction has to survive.
        EXPECT_DOUBLE_EQ(
            bl08_convert_units(bl08_convert_units(30, kind, direction), kind, 1 - direction), 30.0);
      }
  }
  oe_set_unit_class(0, 0);
  // A zero factor leaves the quantity as it was.
  state.factor = 0;
  EXPECT_DOUBLE_EQ(bl08_convert_units(30, 2, 1), 30.0);
}

}  // namespace
