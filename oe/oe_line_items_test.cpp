// The item of an order line on the demo company: prices in the selling
// unit, by level, by quantity break and by period; commitments in the item
// under each inventory setting; a non-inventory line.
#include "oe/oe_line_items.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_demo_test.h"
#include "oe/oe_prepare.h"
#include "oe/oe_unit.h"

namespace {

using oe_test::DemoCompany;
using oe_test::open_station;

constexpr std::int32_t kToday = 38116;  // 05.10.04

class LineItems : public DemoCompany {
 protected:
  static void read_item(std::int32_t recno) {
    ASSERT_EQ(rec_op(2, &recno, oe_in_slot[1], 'G'), 0);
    (void)oe_load_price_group(kToday);
  }
  static double item_committed(std::int32_t recno) {
    EXPECT_EQ(rec_op(2, &recno, oe_in_slot[1], 'G'), 0);
    double v = 0;
    EXPECT_EQ(dd_get_field(2, 142, &v, oe_in_slot[1]), 0);
    return v;
  }
  // A stock line of the item in the line buffer.
  static void stock_line(std::int32_t item, const char* drop_ship) {
    ASSERT_EQ(dd_clear_group(2, oe_slot[2]), 0);
    ASSERT_EQ(oe_put_line_field(71, &item), 0);
    ASSERT_EQ(oe_put_line_field(93, drop_ship), 0);
  }
};

// Item 3 BOLT-M8 sells by the dozen (unit class 2, 12 of the stock unit) in
// price group 5 (quantity breaks 1, 120 and 600 of the stock unit at 0.30,
// 0.27 and 0.24); item 2 WIDGET-200 in group 1 has levels 1-3.
TEST_F(LineItems, PricesComeInTheSellingUnitByLevelAndByQuantityBreak) {
  struct Case {
    std::int32_t item;
    int price_class;
    double quantity;
    double price;
    double list;
    const char* why;
  };
  const Case cases[] = {
      {3, 1, 0, 43.2, 43.2, "below the first break: the base price by the dozen"},
      {3, 1, 5, 3.6, 43.2, "60 of the stock unit: the first break"},
      {3, 2, 10, 3.24, 43.2, "120: on the second break"},
      {3, 3, 100, 2.88, 43.2, "1200: past the last break"},
      {2, 1, 1, 9.75, 9.75, "class 1: level 1"},
      {2, 2, 1, 9.26, 9.75, "class 2: level 2"},
      {2, 3, 1, 8.78, 9.75, "class 3: level 3"},
      {2, 0, 1, 9.75, 9.75, "no class: the base price"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    read_item(c.item);
    ASSERT_EQ(dd_clear_group(2, oe_slot[2]), 0);
    const int level = oe_price_level(c.price_class);
    EXPECT_NEAR(oe_item_price(c.quantity, level, oe_slot[2]), c.price, 1e-9);
    double line75 = 0;
    double line86 = 0;
    ASSERT_EQ(oe_get_line_field(75, &line75), 0);
    ASSERT_EQ(oe_get_line_field(86, &line86), 0);
    EXPECT_NEAR(line75, c.price, 1e-9);
    EXPECT_NEAR(line86, c.list, 1e-9);
  }
}

// Item 5 PAINT-WHT is in price group 2, which group 3 replaces while its
// period lasts; once the period has ended group 2's own levels count. Item
// 31 SLED-WOOD's group 6 had its period last year.
TEST_F(LineItems, APriceGroupsPeriodHandsItToAnotherWhileItLasts) {
  read_item(31);
  EXPECT_EQ(oe_load_price_group(kToday), 6);
  EXPECT_EQ(oe_price_level(1), 1);
  read_item(5);
  EXPECT_EQ(oe_load_price_group(kToday), 3);
  EXPECT_EQ(oe_price_level(1), 2);
  std::int32_t two = 2;
  const int groups = oe_in_slot[11];
  ASSERT_EQ(rec_op(2, &two, groups, 'G'), 0);
  const std::int32_t ended = kToday - 1;
  ASSERT_EQ(dd_put_field(2, 65, &ended, groups), 0);
  ASSERT_EQ(rec_op(2, &two, groups, 'P'), 0);
  read_item(5);
  EXPECT_EQ(oe_load_price_group(kToday), 2);
  EXPECT_EQ(oe_price_level(1), 1);
  EXPECT_EQ(oe_price_level(3), 255);
}

TEST_F(LineItems, TheAvailableQuantityIsOnHandLessCommittedInTheSellingUnit) {
  read_item(3);  // 100 on hand, by the dozen
  const double before = oe_available_quantity();
  stock_line(3, "N");
  ASSERT_EQ(oe_commit_change(2, oe_slot[2]), 0);  // two dozen
  read_item(3);
  EXPECT_NEAR(before - oe_available_quantity(), 2, 1e-9);
}

// A quantity change committed in the item: 5, then +3, -2 and the line's
// 6 given back, under each setting; the item's 142 after each step.
TEST_F(LineItems, ACommitmentChangesTheItemUnderItsSettings) {
  struct Case {
    const char* what;
    std::int32_t item;
    const char* drop_ship;
    bool commitments;
    bool linked;
    double factor;  // stock units per selling unit
  };
  const Case cases[] = {
      {"plain", 1, "N", true, true, 1},
      {"by the dozen", 3, "N", true, true, 12},
      {"a drop-ship line", 1, "Y", true, true, 0},
      {"commitments off", 1, "N", false, true, 0},
      {"inventory not linked", 1, "N", true, false, 0},
  };
  const double steps[] = {5, 3, -2, -6};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double start = item_committed(c.item);
    oe_prep.in_commitments = c.commitments ? 1 : 0;
    oe_prep.in_linked = c.linked;
    double sum = 0;
    for (double q : steps) {
      read_item(c.item);
      stock_line(c.item, c.drop_ship);
      ASSERT_EQ(oe_commit_change(q, oe_slot[2]), 0);
      sum += q;
      EXPECT_NEAR(item_committed(c.item) - start, sum * c.factor, 1e-9) << "after " << q;
    }
    oe_prep.in_linked = true;
  }
}

TEST_F(LineItems, ANonInventoryLineTakesTheTypedTextOrTheChargeItem) {
  oe_prep.ni_tax_flag[0] = 'I';
  std::memcpy(oe_prep.ni_item, "NON-INVENTORY", 14);
  std::memcpy(oe_prep.ni_description, "Non-Inventory Item", 19);
  oe_prep.ni_account = 4;
  ASSERT_EQ(dd_clear_group(2, oe_slot[2]), 0);
  const double qty = 3;
  ASSERT_EQ(oe_put_line_field(73, &qty), 0);
  ASSERT_EQ(oe_non_inventory_line(0, oe_slot[2], "GLUE-X", 0), 0);
  char text[32] = {};
  std::int32_t rec = 0;
  double v = -1;
  ASSERT_EQ(oe_get_line_field(68, text), 0);
  EXPECT_EQ(std::string(text).substr(0, 6), "GLUE-X");
  ASSERT_EQ(oe_get_line_field(71, &rec), 0);
  EXPECT_EQ(rec, -1);
  ASSERT_EQ(oe_get_line_field(73, &v), 0);
  EXPECT_EQ(v, 0);  // the quantity is entered afresh
  ASSERT_EQ(oe_get_line_field(78, text), 0);
  EXPECT_STREQ(text, "Y");

  ASSERT_EQ(oe_put_line_field(73, &qty), 0);
  ASSERT_EQ(oe_non_inventory_line(1, oe_slot[2], "", 1.5), 0);  // an attached charge
  ASSERT_EQ(oe_get_line_field(75, &v), 0);
  EXPECT_DOUBLE_EQ(v, 1.5);
  ASSERT_EQ(oe_get_line_field(73, &v), 0);
  EXPECT_DOUBLE_EQ(v, 3);  // kept
  ASSERT_EQ(oe_get_line_field(78, text), 0);
  EXPECT_STREQ(text, "I");  // control 120
  std::int16_t account = 0;
  ASSERT_EQ(oe_get_line_field(81, &account), 0);
  EXPECT_EQ(account, 4);

  oe_prep.exempt = true;
  ASSERT_EQ(oe_non_inventory_line(1, oe_slot[2], "", 1.5), 0);
  ASSERT_EQ(oe_get_line_field(78, text), 0);
  EXPECT_STREQ(text, "N");
}

}  // namespace
