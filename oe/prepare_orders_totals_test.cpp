// Prepare Orders' freight of a box on the demo company's carriers, and the
// charges taxed again as one unit.
#include <gtest/gtest.h>

#include <cstring>

#include "bl/bl_carrier.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_demo_test.h"
#include "oe/oe_prepare.h"
#include "oe/prepare_orders.h"

namespace {

using oe_test::DemoCompany;

// Order 1001 (record 1) with a new box in the box buffer; the carrier file
// of the demo's billing company open.
class BoxFreight : public DemoCompany {
 protected:
  void SetUp() override {
    DemoCompany::SetUp();
    int table[OE_SLOT_TABLE];
    for (int& s : table) s = -1;
    ASSERT_EQ(oe_test::open_files("KXBL", {BL_FILE_CARRIERS}, DD_SHARED, table), 0);
    carriers_.slot = table[BL_FILE_CARRIERS];
    add_courier();
    ASSERT_EQ(bl_carrier_get_control(carriers_.slot, &carriers_.control), 0);
    std::int32_t one = 1;
    ASSERT_EQ(oe_get_record(&one, oe_slot[1]), 0);
    oe_prep.order_rec = 1;
  }
  static void header(int carrier, const char* cod, const char* extra, const char* insured) {
    const auto c = static_cast<std::uint8_t>(carrier);
    ASSERT_EQ(oe_put_header_field(23, &c), 0);
    ASSERT_EQ(oe_put_header_field(105, cod), 0);
    ASSERT_EQ(oe_put_header_field(148, extra), 0);
    ASSERT_EQ(oe_put_header_field(149, insured), 0);
  }
  static void box(double weight, double value, const char* min_weight) {
    const int b = oe_slot[8];
    ASSERT_EQ(dd_clear_group(2, b), 0);
    ASSERT_EQ(dd_put_field(2, 28, &weight, b), 0);
    ASSERT_EQ(dd_put_field(2, 96, &value, b), 0);
    ASSERT_EQ(dd_put_field(2, 150, min_weight, b), 0);
  }
  // Carrier 4, a courier by weight: breaks 1, 5 and 10 at 3.00, 6.00 and
  // 9.50, then 2.25 for each step of 5, no continuation carrier; C.O.D.
  // 4.00, extra charge 1.50, insurance 0.50 for each 100.
  void add_courier() {
    CarrierRecord car{};
    std::memcpy(car.name, "CITY COURIER", 13);
    const double breaks[] = {1, 5, 10};
    const double rates[] = {3.00, 6.00, 9.50};
    for (int i = 0; i < 3; ++i) {
      car.breaks[i] = breaks[i];
      car.rates[i] = rates[i];
    }
    car.break_step = 5;
    car.step_rate = 2.25;
    car.cod_charge = 4.00;
    car.extra_charge = 1.50;
    car.insurance = 0.50;
    car.max_weight = 100;
    ASSERT_EQ(dd_clear_group(2, carriers_.slot), 0);
    ASSERT_EQ(bl_carrier_to_buffer(carriers_.slot, car), 0);
    std::int32_t recno = 0;
    ASSERT_EQ(rec_op(2, &recno, carriers_.slot, 'A'), 0);
    ASSERT_EQ(recno, 4);
  }
  BlCarrierFile carriers_;
};

// Carrier 4 (the fixture's courier).
TEST_F(BoxFreight, TheBoxCasesOfTheCarrierTable) {
  struct Case {
    const char* what;
    double weight, value;
    const char* min_weight;
    const char* cod;
    const char* extra;
    const char* insured;
    double freight;
  };
  const Case cases[] = {
      {"on a break", 10, 0, "N", "N", "N", "N", 9.50},
      {"weight 10 with the minimum weight counts as 25: three steps", 10, 0, "Y", "N", "N", "N",
       9.50 + 3 * 2.25},
      {"12 past the last break: its rate and one step", 12, 0, "N", "N", "N", "N", 9.50 + 2.25},
      {"insured 250: two insurance charges", 1, 250, "N", "N", "N", "Y", 3.00 + 2 * 0.50},
      {"insured 100: none", 1, 100, "N", "N", "N", "Y", 3.00},
      {"C.O.D. and the extra charge", 4, 0, "N", "Y", "Y", "N", 6.00 + 4.00 + 1.50},
      {"weight and value 0 cost nothing", 0, 0, "N", "Y", "Y", "Y", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    header(4, c.cod, c.extra, c.insured);
    box(c.weight, c.value, c.min_weight);
    EXPECT_NEAR(oe_box_freight(carriers_, true), c.freight, 1e-9);
  }
  header(4, "Y", "N", "N");
  box(4, 0, "N");
  EXPECT_EQ(oe_box_freight(carriers_, false), 0);  // billing not linked
  header(0, "Y", "N", "N");
  EXPECT_EQ(oe_box_freight(carriers_, true), 0);  // no carrier
}

// The miscellaneous charge (or a freight) taxed again as one unit with
// control 58's flag: what a recomputation of every tax gives, and nothing
// on an exempt order or with 58 'N'.
TEST_F(BoxFreight, AChargeIsTaxedByControl58AndNeverOnAnExemptOrder) {
  const double base_tax = 4.91;  // order 1001's
  double v = 0;
  const double charge = 20;
  ASSERT_EQ(oe_put_header_field(53, &charge), 0);
  oe_prep.freight_taxable = 'Y';
  oe_retax_charge(0, charge);
  ASSERT_EQ(oe_order_total(), 0);
  ASSERT_EQ(oe_get_header_field(36, &v), 0);
  const double taxed = v;
  EXPECT_GT(taxed, base_tax);
  ASSERT_EQ(oe_recompute_taxes(), 0);
  ASSERT_EQ(oe_get_header_field(36, &v), 0);
  EXPECT_NEAR(v, taxed, 1e-9);

  oe_prep.exempt = true;
  oe_retax_charge(charge, 0);
  ASSERT_EQ(oe_get_header_field(36, &v), 0);
  EXPECT_NEAR(v, taxed, 1e-9);
  oe_prep.exempt = false;
  oe_prep.freight_taxable = 'N';
  oe_retax_charge(charge, 2 * charge);
  ASSERT_EQ(oe_get_header_field(36, &v), 0);
  EXPECT_NEAR(v, taxed, 1e-9);
}

}  // namespace
