// The freight of a box under each program's rules, on carriers written into
// a demo carrier file: breaks, steps, the minimum weight, the charges, the
// mirror of a return, continuation carriers (also closing into a cycle), the
// maximum-weight test and the rate walk alone.
#include "bl/bl_freight.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "bl/bl_demo_fixture.h"

namespace {

// Fills breaks and rates from the front and leaves the remaining places at 0. The lists are copied
// without a length test, so neither may be longer than its array. The maximum weight of 1000 keeps
// the over-maximum mark out of cases that are not about it.
CarrierRecord carrier(std::initializer_list<double> breaks, std::initializer_list<double> rates,
                      double step = 0, double step_rate = 0, int continuation = 0) {
  CarrierRecord c{};
  int i = 0;
  for (double b : breaks) c.breaks[i++] = b;
  i = 0;
  for (double r : rates) c.rates[i++] = r;
  c.break_step = step;
  c.step_rate = step_rate;
  c.continuation = static_cast<std::uint8_t>(continuation);
  c.max_weight = 1000;
  return c;
}

// Carrier numbers of the table below.
enum : int {
  kStepped = 1,   // breaks 10, 20, 30; rates 5, 7, 9; step 10 at 2; charges; maximum 40
  kNoStep = 2,    // the same without a step
  kFirst = 3,     // break 10 at 5, continuing to kSecond; charges
  kSecond = 4,    // break 100 at 20; charges of its own
  kSelf = 5,      // break 10 at 5, continuing to itself; step 10 at 1
  kCycleA = 6,    // break 10 at 5, continuing to kCycleB
  kCycleB = 7,    // break 20 at 8, continuing to kCycleA; step 5 at 1
  kEmpty = 8,     // first break 0, rate 50 of 3; step 10 at 2
  kBackward = 9,  // breaks 10, 20, 30; a step of -10
};

// Every test starts from the same nine carriers. They are written to the carrier file first and
// loaded last, because the tests hand bl_pricing.carriers to the calculation; a carrier put later
// needs another load.
class Freight : public BillingDemo {
 protected:
  void SetUp() override {
    BillingDemo::SetUp();
    CarrierRecord c = carrier({10, 20, 30}, {5, 7, 9}, 10, 2);
    c.cod_charge = 4;
    c.extra_charge = 3;
    c.insurance = 1.5;
    c.max_weight = 40;
    put_carrier(kStepped, c);
    // Only the step goes: the charges and the maximum of 40 stay in the record, so a weight of 45
    // gives freight 0 here and is still marked as over the maximum.
    c.break_step = 0;
    c.step_rate = 0;
    put_carrier(kNoStep, c);
    CarrierRecord first = carrier({10}, {5}, 0, 0, kSecond);
    first.cod_charge = 4;
    first.extra_charge = 3;
    first.insurance = 1.5;
    first.max_weight = 100;
    put_carrier(kFirst, first);
    // The charges differ from those of kFirst so that a result shows whose were used. For weight
    // 50 and value 250, kFirst's give 20 + 4 + 3 + 2 * 1.5 = 30, while these would give 20 + 6 + 5
    // + 2 * 2 = 35.
    CarrierRecord second = carrier({100}, {20});
    second.cod_charge = 6;
    second.extra_charge = 5;
    second.insurance = 2;
    // Far below the weight of 50 used with kFirst, so the case fails if a continuation's maximum
    // is ever compared.
    second.max_weight = 1;
    put_carrier(kSecond, second);
    put_carrier(kSelf, carrier({10}, {5}, 10, 1, kSelf));
    put_carrier(kCycleA, carrier({10}, {5}, 0, 0, kCycleB));
    put_carrier(kCycleB, carrier({20}, {8}, 5, 1, kCycleA));
    CarrierRecord empty = carrier({}, {}, 10, 2);
    // The last of fifty rates, the one belonging to break 50. At weight 25 there are three started
    // steps of 10 at 2, which is 6; Prepare Orders adds this 3 and gets 9.
    empty.rates[49] = 3;
    put_carrier(kEmpty, empty);
    put_carrier(kBackward, carrier({10, 20, 30}, {5, 7, 9}, -10, 2));
    ASSERT_EQ(bl_pricing_load_carriers(), RC_OK);
  }
};

// One row of the table: a box, the rules to apply and the expected result. over_max comes last
// with a default, so only rows that expect the mark name it.
struct Case {
  const char* name;
  const BlFreightRules* rules;
  int carrier;
  double weight;
  double value;
  const char* flags;  // C.O.D., minimum weight, extra, insured: 'Y' or '-'
  double freight;
  bool over_max = false;
};

// Runs every row through bl_box_freight on a zeroed box. Rows that share a box and differ only in
// the rules pin down where the three programs part, so a changed expectation in one should be
// checked against its neighbours.
TEST_F(Freight, OneCalculationUnderEachProgramsRules) {
  const BlFreightRules* const tr = &BL_FREIGHT_TRANSFER;
  const BlFreightRules* const in = &BL_FREIGHT_INVOICE;
  const BlFreightRules* const od = &BL_FREIGHT_ORDER;
  // Worked on kStepped: 45 lies 15 beyond break 30, two started steps, so 9 + 2 * 2 = 13.
  // Insurance on 250 counts the hundreds started after the first, so 7 + 2 * 1.5 = 10, and 100
  // adds nothing. The empty box in Transfer takes the first rate and the C.O.D. charge, 5 + 4 = 9.
  // On kCycleA, 30 is 10 beyond kCycleB's break 20, two steps of 5, so 8 + 2 = 10.
  const Case cases[] = {
      {"15 matches break 20", in, kStepped, 15, 0, "----", 7},
      {"30 matches break 30", in, kStepped, 30, 0, "----", 9},
      {"45 steps twice beyond 30", in, kStepped, 45, 0, "----", 13, true},
      {"45 steps alike in Transfer", tr, kStepped, 45, 0, "----", 13},
      {"45 without a step", in, kNoStep, 45, 0, "----", 0, true},
      {"10 flagged for the minimum weighs 25", in, kStepped, 10, 0, "-Y--", 9},
      {"10 not flagged", in, kStepped, 10, 0, "----", 5},
      {"insurance on 250: two started hundreds", in, kStepped, 15, 250, "---Y", 10},
      {"insurance on 100: none", in, kStepped, 15, 100, "---Y", 7},
      {"a return mirrors", in, kStepped, -15, -250, "---Y", -10},
      {"a return mirrors in Transfer", tr, kStepped, -15, -250, "---Y", -10},
      {"a negative weight mirrors in Transfer", tr, kStepped, -15, 0, "----", -7},
      {"a negative weight alone does not in Prepare", in, kStepped, -15, 0, "----", 5},
      {"empty box in Transfer: rate 1 and C.O.D.", tr, kStepped, 0, 0, "Y---", 9},
      {"empty box in Prepare Invoices", in, kStepped, 0, 0, "Y---", 0},
      {"empty box in Prepare Orders", od, kStepped, 0, 0, "Y---", 0},
      {"C.O.D. and extra charge", in, kStepped, 15, 0, "Y-Y-", 14},
      {"continuation charges once", in, kFirst, 50, 250, "Y-YY", 30},
      {"continuation to itself: its own step", in, kSelf, 30, 0, "----", 7},
      {"1 -> 2 -> 1 ends on the second's step", in, kCycleA, 30, 0, "----", 10},
      {"over the maximum in Prepare Invoices only", tr, kStepped, 45, 0, "----", 13},
      {"not in Prepare Orders", od, kStepped, 45, 0, "----", 13},
      {"maximum of the first carrier only", in, kFirst, 50, 0, "----", 20},
      {"carrier 0", in, 0, 15, 0, "Y-YY", 0},
      {"a free carrier record", in, 10, 15, 0, "Y-YY", 0},
      {"first break 0: Prepare Invoices' step from place 0", in, kEmpty, 25, 0, "----", 6},
      {"first break 0: Prepare Orders' from break 50", od, kEmpty, 25, 0, "----", 9},
      {"a step not above 0 counts as none", in, kBackward, 45, 0, "----", 0},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.name);
    BoxFreightInput box{};
    box.weight = c.weight;
    box.value = c.value;
    box.cod = c.flags[0];
    box.min_weight = c.flags[1];
    box.extra = c.flags[2];
    box.insured = c.flags[3];
    box.carrier = static_cast<std::uint8_t>(c.carrier);
    BlFreightNotes notes;
    ASSERT_EQ(bl_box_freight(&box, *c.rules, bl_pricing.carriers, &notes), RC_OK);
    EXPECT_DOUBLE_EQ(box.freight, c.freight);
    EXPECT_EQ(notes.over_max_weight, c.over_max);
  }
}

// Weight 50 is beyond kFirst's only break of 10, so the walk goes on to kSecond: two carriers
// read, the second one last. The flags of the three charges come back as 'N'.
TEST_F(Freight, ChargedFlagsAreClearedAndTheCarrierReadLastIsNoted) {
  BoxFreightInput box{50, 250, 0, 'Y', 'N', 'Y', 'Y', kFirst};
  BlFreightNotes notes;
  ASSERT_EQ(bl_box_freight(&box, BL_FREIGHT_INVOICE, bl_pricing.carriers, &notes), RC_OK);
  EXPECT_EQ(box.cod, 'N');
  EXPECT_EQ(box.extra, 'N');
  EXPECT_EQ(box.insured, 'N');
  EXPECT_EQ(notes.carriers_read, 2);
  EXPECT_EQ(notes.last_carrier, kSecond);
}

// The same weights as in the table, but through bl_freight_rate. kStepped carries C.O.D., extra
// and insurance charges, yet the result stays at the bare 9 + 2 * 2 = 13.
TEST_F(Freight, TheRateWalkAloneChargesNothing) {
  // A start value no carrier here yields, so an output left unset cannot pass for a rate.
  double rate = -1;
  CarrierRecord last{};
  ASSERT_EQ(
      bl_freight_rate(kStepped, 45, 250, BL_FREIGHT_INVOICE, bl_pricing.carriers, &rate, &last),
      RC_OK);
  EXPECT_DOUBLE_EQ(rate, 13);
  ASSERT_EQ(bl_freight_rate(kFirst, 50, 0, BL_FREIGHT_INVOICE, bl_pricing.carriers, &rate, &last),
            RC_OK);
  EXPECT_DOUBLE_EQ(rate, 20);
  EXPECT_DOUBLE_EQ(last.cod_charge, 6);  // the continuation is in the buffer
  ASSERT_EQ(bl_freight_rate(kCycleA, 30, 0, BL_FREIGHT_INVOICE, bl_pricing.carriers, &rate, &last),
            RC_OK);
  EXPECT_DOUBLE_EQ(rate, 10);
}

// About ten thousand million steps lie between break 10 and the weight, so an implementation that
// adds them one by one would not finish in useful time. The tolerance is there because 0.0001 has
// no exact binary form.
TEST_F(Freight, ATinyStepFarBelowTheBasisIsCountedNotLooped) {
  // Record 10 is free in the shared set, and the table above relies on that. SetUp has already
  // loaded the carriers, hence the second load.
  put_carrier(10, carrier({10}, {5}, 0.0001, 0.0001));
  ASSERT_EQ(bl_pricing_load_carriers(), RC_OK);
  BoxFreightInput box{1.0e6, 0, 0, 'N', 'N', 'N', 'N', 10};
  ASSERT_EQ(bl_box_freight(&box, BL_FREIGHT_INVOICE, bl_pricing.carriers, nullptr), RC_OK);
  EXPECT_NEAR(box.freight, 5 + 1.0e6 - 10, 0.01);  // (1e6 - 10) / 0.0001 steps of 0.0001
}

}  // namespace
