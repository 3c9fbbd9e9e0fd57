// Purge Expired/Completed on the demo company: what a line gives back (the
// give-back table Delete passes too), the "Completed" test of a line's
// quantities with billing linked and not, the ranges in byte order with both
// bounds included, and the defaults that purge every order and leave a data
// set the kit's checks pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/pf.h"
#include "oe/oe_delete_test.h"
#include "oe/purge_orders.h"

namespace {

using oe_delete_test::kLine1002;
using oe_delete_test::kOrder1002;

class PurgeOrders : public oe_delete_test::Orders {
 protected:
  static Oe53Selection all(bool completed = false) {
    Oe53Selection s;
    oe53_defaults(&s);
    s.completed = completed;
    return s;
  }
  // The orders still on file, by order number ("1001" ...).
  static std::string orders_left() {
    std::string out;
    for (std::int32_t h = 1; h <= 8; ++h) {
      if (!in_use(oe_slot[OE_FILE_ORDER_HEADERS], h)) continue;
      get(oe_slot[OE_FILE_ORDER_HEADERS], h);
      std::string n = text(oe_slot[OE_FILE_ORDER_HEADERS], OE_HDR_ORDER_NUMBER);
      out += (out.empty() ? "" : " ") + n.substr(n.find_first_not_of(' '));
    }
    return out;
  }
};

TEST_F(PurgeOrders, ALineGivesBackWhatItsRecordsHoldForEachStateOfItsQuantities) {
  check_give_back([] {
    Oe53Selection s = all();
    pf_snprintf(s.from_order, sizeof s.from_order, "    1002");
    pf_snprintf(s.to_order, sizeof s.to_order, "    1002");
    return oe53_purge(s, true);
  });
}

// "Completed", line by line: with billing linked a line is finished when
// nothing was ordered or billed, or when it is billed with nothing
// back-ordered or picked; without billing unless ordered and back-ordered
// are both non-zero.
TEST_F(PurgeOrders, CompletedFollowsTheLinesQuantitiesWithBillingLinkedOrNot) {
  struct Case {
    bool billing;
    double ordered, billed, back, picked;
    bool completed;
  } cases[] = {
      {true, 10, 0, 10, 0, false}, {true, 0, 0, 0, 0, true},     {true, 3, 3, 0, 0, true},
      {true, 10, 4, 4, 2, false},  {true, 10, 6, 0, 4, false},   {true, 10, 6, 4, 0, false},
      {true, 0, 0, 5, 0, true},    {false, 10, 0, 10, 0, false}, {false, 10, 10, 0, 0, true},
      {false, 0, 0, 5, 0, true},   {false, 10, 4, 4, 2, false},  {false, 10, 0, 0, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.billing ? "billing " : "no billing ") << c.ordered << "/"
                                    << c.billed << "/" << c.back << "/" << c.picked);
    set_line(kLine1002, c.ordered, c.billed, c.back, c.picked, 0);
    get(oe_slot[OE_FILE_ORDER_HEADERS], kOrder1002);
    EXPECT_EQ(oe53_order_completed(kOrder1002, c.billing), c.completed);
  }
}

// The demo with billing linked: "Completed" with the defaults purges 1005,
// billed in full, and keeps 1006, billed in part with 4 back-ordered, and
// every open order; a text line does not keep an order.
TEST_F(PurgeOrders, CompletedWithTheDefaultsPurgesOnlyTheOrderBilledInFull) {
  ASSERT_EQ(oe53_purge(all(true), true), RC_OK);
  EXPECT_EQ(orders_left(), "1001 1002 1003 1004 1006 1007 1008");
  // Order 1007's stock lines finished: its text line is no line to finish.
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  for (std::int32_t line : {10, 12}) {
    get(l, line);
    const double ordered = dbl(l, OE_LINE_QTY_ORDERED);
    set_line(line, ordered, ordered, 0, 0, 0);
  }
  ASSERT_EQ(oe53_purge(all(true), true), RC_OK);
  EXPECT_EQ(orders_left(), "1001 1002 1003 1004 1006 1008");
}

// Each range on its own, bounds included, texts in byte order.
TEST_F(PurgeOrders, EachRangeSelectsInByteOrderWithBothBoundsIncluded) {
  struct Case {
    const char* what;
    void (*set)(Oe53Selection&);
    const char* left;
  } cases[] = {
      {"order numbers 1002-1004",
       [](Oe53Selection& s) {
         pf_snprintf(s.from_order, sizeof s.from_order, "    1002");
         pf_snprintf(s.to_order, sizeof s.to_order, "    1004");
       },
       "1001 1005 1006 1007 1008"},
      {"customers 100002-100005",
       [](Oe53Selection& s) {
         pf_snprintf(s.from_customer, sizeof s.from_customer, "100002");
         pf_snprintf(s.to_customer, sizeof s.to_customer, "100005");
       },
       "1001 1002 1005 1006"},
      {"names BAYSIDE SUPPLY to DELTA BUILDERS",
       [](Oe53Selection& s) {
         pf_snprintf(s.from_name, sizeof s.from_name, "BAYSIDE SUPPLY");
         pf_snprintf(s.to_name, sizeof s.to_name, "DELTA BUILDERS");
       },
       "1001 1002 1005 1006 1007"},
      {"names up to DELTA, a shorter text",
       [](Oe53Selection& s) { pf_snprintf(s.to_name, sizeof s.to_name, "DELTA"); },
       "1002 1004 1005 1006 1007"},
      {"salespersons 2-3",
       [](Oe53Selection& s) {
         s.from_salesperson = 2;
         s.to_salesperson = 3;
       },
       "1001 1002 1003 1005 1006 1007 1008"},
      {"ship dates 38125-38130",
       [](Oe53Selection& s) {
         s.from_date = 38125;
         s.to_date = 38130;
       },
       "1001 1002 1003 1004 1006 1007 1008"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    const int h = oe_slot[OE_FILE_ORDER_HEADERS];
    const std::int16_t three = 3;
    get(h, 4);
    ASSERT_EQ(dd_put_field(2, OE_HDR_SALESPERSON.number, &three, h), RC_OK);
    put(h, 4);
    set_lng(h, 5, OE_HDR_SHIP_DATE, 38130);
    Oe53Selection s = all();
    c.set(s);
    ASSERT_EQ(oe53_purge(s, true), RC_OK);
    EXPECT_EQ(orders_left(), c.left);
  }
}

// "Expired" with the defaults purges every order; nothing of them is left
// and the data set passes the kit's checks.
TEST_F(PurgeOrders, ExpiredWithTheDefaultsPurgesEveryOrderCleanly) {
  ASSERT_EQ(oe53_purge(all(), true), RC_OK);
  EXPECT_EQ(orders_left(), "");
  RecordFileHeader header{};
  for (int f : {OE_FILE_ORDER_HEADERS, OE_FILE_ORDER_LINES, OE_FILE_BOXES, OE_FILE_LINE_SERIALS}) {
    ASSERT_EQ(rec_read_header(&header, oe_slot[f]), RC_OK);
    EXPECT_EQ(header.in_use, 0) << "file " << f;
  }
  EXPECT_EQ(kit_check(), 0);
}

// Inventory not linked: the orders go and no item or commitment changes.
TEST_F(PurgeOrders, WithoutInventoryTheOrdersGoAndInventoryStaysAsItWas) {
  const std::int32_t record = add_commit(5, "100006", "    1002", 1, 2);
  const double before = committed(5);
  ASSERT_EQ(oe53_purge(all(), false), RC_OK);
  EXPECT_EQ(orders_left(), "");
  EXPECT_TRUE(in_use(commits(), record));
  EXPECT_DOUBLE_EQ(committed(5), before);
}

}  // namespace
