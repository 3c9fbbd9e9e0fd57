// Order lines added, changed and deleted on the demo company: what reaches
// the files after each step (the line's quantities, the item's commitment,
// the header's flags and totals), the rules of a changed quantity and of a
// typed net, and the locks a second station meets.
#include "oe/oe_line_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/sys.h"
#include "oe/oe_access.h"
#include "oe/oe_boxes.h"
#include "oe/oe_demo_test.h"
#include "oe/oe_line_items.h"
#include "oe/oe_prepare.h"
#include "tests/support/station.h"

namespace {

using oe_test::DemoCompany;
using oe_test::open_station;

constexpr std::int32_t kToday = 38116;  // 05.10.04

// Order 1001 (record 1) in the header buffer, the order in hand.
class LineStore : public DemoCompany {
 protected:
  void SetUp() override {
    DemoCompany::SetUp();
    oe_prep.today = kToday;
    read_header();
  }
  static void read_header() {
    std::int32_t one = 1;
    ASSERT_EQ(oe_get_record(&one, oe_slot[1]), 0);
    oe_prep.order_rec = 1;
  }
  static double header(int field) {
    double v = 0;
    EXPECT_EQ(oe_get_header_field(field, &v), 0);
    return v;
  }
  static std::string header_text(int field) {
    char v[64] = {};
    EXPECT_EQ(oe_get_header_field(field, v), 0);
    return v;
  }
  static std::int32_t header_long(int field) {
    std::int32_t v = 0;
    EXPECT_EQ(oe_get_header_field(field, &v), 0);
    return v;
  }
  static void put_header_text(int field, const char* v) {
    ASSERT_EQ(oe_put_header_field(field, v), 0);
    std::int32_t one = 1;
    ASSERT_EQ(oe_put_record(&one, oe_slot[1]), 0);
  }
  static void read_line(std::int32_t recno) { ASSERT_EQ(oe_get_record(&recno, oe_slot[2]), 0); }
  static double line(int field) {
    double v = 0;
    EXPECT_EQ(oe_get_line_field(field, &v), 0);
    return v;
  }
  static std::int32_t line_long(int field) {
    std::int32_t v = 0;
    EXPECT_EQ(oe_get_line_field(field, &v), 0);
    return v;
  }
  static double item_committed(std::int32_t recno) {
    EXPECT_EQ(rec_op(2, &recno, oe_in_slot[1], 'G'), 0);
    double v = 0;
    EXPECT_EQ(dd_get_field(2, 142, &v, oe_in_slot[1]), 0);
    return v;
  }
  // A stock line of the item at its base price in the line buffer, as the
  // item look-up leaves it.
  static void new_stock_line(std::int32_t item, double qty, const char* drop_ship) {
    ASSERT_EQ(rec_op(2, &item, oe_in_slot[1], 'G'), 0);
    (void)oe_load_price_group(kToday);
    ASSERT_EQ(dd_clear_group(2, oe_slot[2]), 0);
    ASSERT_EQ(oe_put_line_field(71, &item), 0);
    ASSERT_EQ(oe_put_line_field(93, drop_ship), 0);
    ASSERT_EQ(oe_put_line_field(78, "Y"), 0);
    ASSERT_EQ(oe_put_line_field(73, &qty), 0);
    (void)oe_item_price(qty, 0, oe_slot[2]);
  }
  // Changes line recno's ordered quantity as the change page does.
  static int change_quantity(std::int32_t recno, double qty) {
    std::int32_t at = recno;
    if (oe_get_record(&at, oe_slot[2]) != 0) return -1;
    const OeLineBefore before = oe_line_before();
    (void)oe_put_line_field(73, &qty);
    read_header();
    return oe_store_changed_line(recno, before, false);
  }
};

// Add 5, change to 8 and to 6, delete, under each inventory setting: after
// each step the item's commitment, the line's 122 and 83 and the header's
// 123 and 50 as they are on file.
TEST_F(LineStore, EachStepOfALineReachesTheItemTheLineAndTheHeader) {
  struct Case {
    const char* what;
    std::int32_t item;
    const char* drop_ship;
    bool commitments;
    bool linked;
    double factor;  // stock units committed per selling unit
  };
  const Case cases[] = {
      {"plain", 1, "N", true, true, 1},
      {"a case of 24", 8, "N", true, true, 24},
      {"a drop-ship line", 1, "Y", true, true, 0},
      {"commitments off", 1, "N", false, true, 0},
      {"inventory not linked", 1, "N", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double start = item_committed(c.item);
    oe_prep.in_commitments = c.commitments ? 1 : 0;
    oe_prep.in_linked = c.linked;
    put_header_text(50, "P");
    new_stock_line(c.item, 5, c.drop_ship);
    std::int32_t recno = 0;
    ASSERT_EQ(oe_store_new_line(&recno, false), 0);
    struct Step {
      double qty;
      char status_before;
      char status_after;
    };
    const Step steps[] = {{5, 'P', 'N'}, {8, 'P', 'N'}, {6, 'P', 'P'}};
    for (const Step& s : steps) {
      SCOPED_TRACE(s.qty);
      if (s.qty != 5) {
        read_header();
        put_header_text(50, "P");
        const std::int16_t zero = 0;
        ASSERT_EQ(oe_put_header_field(123, &zero), 0);
        ASSERT_EQ(change_quantity(recno, s.qty), 0);
      }
      read_line(recno);
      EXPECT_DOUBLE_EQ(line(73), s.qty);
      EXPECT_DOUBLE_EQ(line(83), s.qty);
      EXPECT_DOUBLE_EQ(line(122), s.qty);
      EXPECT_NEAR(item_committed(c.item) - start, s.qty * c.factor, 1e-9);
      read_header();
      EXPECT_EQ(header_long(45), recno);
      EXPECT_EQ(header_text(50)[0], s.status_after);
      std::int16_t pending = 0;
      ASSERT_EQ(oe_get_header_field(123, &pending), 0);
      EXPECT_EQ(pending, 1);
    }
    read_line(recno);
    read_header();
    ASSERT_EQ(oe_store_deleted_line(recno, false), 0);
    read_line(recno);
    EXPECT_EQ(line_long(71), -2);
    EXPECT_NEAR(item_committed(c.item), start, 1e-9);
    read_header();
    EXPECT_EQ(header_long(45), recno);  // kept in the chain
    oe_prep.in_linked = true;
  }
}

// The header's totals follow every step, and what a recomputation of every
// tax finds is what the steps left: 38 the sum of its parts.
TEST_F(LineStore, AfterEveryKindOfChangeTheTaxesAreWhatARecomputationGives) {
  new_stock_line(1, 5, "N");
  std::int32_t first = 0;
  ASSERT_EQ(oe_store_new_line(&first, false), 0);
  ASSERT_EQ(dd_clear_group(2, oe_slot[2]), 0);
  ASSERT_EQ(oe_non_inventory_line(0, oe_slot[2], "GLUE-X", 0), 0);
  const double two = 2;
  const double price = 12.5;
  ASSERT_EQ(oe_put_line_field(73, &two), 0);
  ASSERT_EQ(oe_put_line_field(75, &price), 0);
  std::int32_t second = 0;
  ASSERT_EQ(oe_store_new_line(&second, false), 0);
  ASSERT_EQ(change_quantity(first, 8), 0);
  {
    std::int32_t at = second;
    ASSERT_EQ(oe_get_record(&at, oe_slot[2]), 0);
    const OeLineBefore before = oe_line_before();
    const double percent = 12.5;
    ASSERT_EQ(oe_put_line_field(76, &percent), 0);
    read_header();
    ASSERT_EQ(oe_store_changed_line(second, before, false), 0);
  }
  read_line(2);  // the demo's BRUSH-2 line
  read_header();
  ASSERT_EQ(oe_store_deleted_line(2, false), 0);
  read_header();
  ASSERT_EQ(oe_discount_all_lines(5), 0);
  const double merchandise = 70 - 25 + 8 * 4.5 + 25;
  EXPECT_NEAR(header(34), merchandise, 1e-9);

  const int taxes[] = {36, 116, 121, 186, 190, 191, 192, 193};
  double before[8];
  for (int i = 0; i < 8; ++i) before[i] = header(taxes[i]);
  ASSERT_EQ(oe_recompute_taxes(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(header(taxes[i]), before[i], 1e-9) << taxes[i];
  double sum = 0;
  for (int f : {34, 35, 36, 37, 53, 121, 186}) sum += header(f);
  EXPECT_NEAR(header(38), sum, 0.005);
}

// The credit test: past the customer's limit 132 is told; a limit of 0 is
// no limit.
TEST_F(LineStore, TheCreditLimitIsTestedOnlyWhenTheCustomerHasOne) {
  oe_prep.exposure = 500;
  oe_prep.credit_limit = 0;
  EXPECT_FALSE(oe_add_line_totals(1, 1000, 0, 0, 'N', false));
  oe_prep.credit_limit = 2000;
  EXPECT_FALSE(oe_add_line_totals(1, 10, 0, 0, 'N', false));
  EXPECT_TRUE(oe_add_line_totals(1, 1000, 0, 0, 'N', false));
}

TEST(LineRules, AChangedQuantityKeepsItsSignAndWhatIsBilledAndPicked) {
  struct Case {
    double old_qty, new_qty, billed, picked;
    int refusal;
  };
  const Case cases[] = {
      {5, 8, 0, 0, 0},    {5, -5, 0, 0, 309},    {5, 0, 0, 0, 309},
      {-5, 3, 0, 0, 309}, {0, 4, 0, 0, 0},       {5, 3, 2, 2, 600},
      {5, 4, 2, 2, 0},    {-5, -3, -2, -2, 600}, {-5, -4, -2, -2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(oe_quantity_refusal(c.old_qty, c.new_qty, c.billed, c.picked), c.refusal)
        << c.old_qty << " to " << c.new_qty << " with " << c.billed << " + " << c.picked;
}

TEST(LineRules, ANetAboveTheGrossIsANegativePercentDownToTheStoredBound) {
  double p = 99;
  EXPECT_TRUE(oe_percent_from_net(100, 90, &p));
  EXPECT_DOUBLE_EQ(p, 10);
  EXPECT_TRUE(oe_percent_from_net(100, 150, &p));
  EXPECT_DOUBLE_EQ(p, -50);
  EXPECT_TRUE(oe_percent_from_net(0, 150, &p));
  EXPECT_DOUBLE_EQ(p, 0);
  p = 7;
  EXPECT_FALSE(oe_percent_from_net(0.01, 30000, &p));  // past -214748.3647
  EXPECT_DOUBLE_EQ(p, 7);
}

// A line add that fails (the line file full) gives record 0 of the box file
// back: another station locks it at once.
TEST_F(LineStore, AFailedAddLeavesTheBoxFileFreeForOtherStations) {
  for (;;) {
    RecordFileHeader h{};
    ASSERT_EQ(rec_read_header(&h, oe_slot[2]), 0);
    if (h.in_use >= h.capacity) break;
    ASSERT_EQ(dd_clear_group(2, oe_slot[2]), 0);
    std::int32_t recno = 0;
    ASSERT_EQ(rec_op(2, &recno, oe_slot[2], 'A'), 0);
  }
  read_header();
  const std::int32_t last = header_long(45);
  new_stock_line(1, 5, "N");
  std::int32_t recno = 0;
  EXPECT_EQ(oe_store_new_line(&recno, false), -1);
  ChildStation other([](ChildStation&) {
    open_station();
    return lock_acquire_record(0, oe_slot[8]) == 0 ? 0 : 1;
  });
  EXPECT_EQ(other.join(), 0);
  read_header();
  EXPECT_EQ(header_long(45), last);
}

// Another station holding the item delays the commitment until it lets go;
// its own change of the item stands beside the line's.
TEST_F(LineStore, ACommitmentWaitsForTheItemAndBothChangesStand) {
  const double start = item_committed(1);
  const std::int32_t last = header_long(45);
  new_stock_line(1, 5, "N");
  ChildStation other([last](ChildStation& self) {
    open_station();
    std::int32_t item = 1;
    if (lock_acquire_record(item, oe_in_slot[1]) != 0) return 1;
    if (rec_op(2, &item, oe_in_slot[1], 'G') != 0) return 2;
    self.signal();
    // Held until the line is on file: its commitment is the next step.
    for (int n = 0; n < 5000; ++n) {
      std::int32_t one = 1;
      std::int32_t now = 0;
      if (rec_op(2, &one, oe_slot[1], 'g') == 0 && oe_get_header_field(45, &now) == 0 &&
          now != last)
        break;
      sys_delay();
    }
    double committed = 0;
    (void)dd_get_field(2, 142, &committed, oe_in_slot[1]);
    committed += 100;
    (void)dd_put_field(2, 142, &committed, oe_in_slot[1]);
    item = 1;
    const int rc = rec_op(2, &item, oe_in_slot[1], 'P');
    (void)lock_release_record(1, oe_in_slot[1]);
    return rc == 0 ? 0 : 3;
  });
  ASSERT_EQ(other.await(), '.');
  std::int32_t recno = 0;
  ASSERT_EQ(oe_store_new_line(&recno, false), 0);
  EXPECT_EQ(other.join(), 0);
  EXPECT_NEAR(item_committed(1), start + 100 + 5, 1e-9);
}

}  // namespace
