// Delete Orders' deletion on the demo company: what a line gives back for
// each state of its quantities, which commitment records go and how the
// item's chain is relinked, lines of one item in two warehouses, and an
// order with serials and boxes removed without a trace (kxkit check clean).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "lib/idx.h"
#include "oe/delete_orders.h"
#include "oe/oe_delete.h"
#include "oe/oe_delete_test.h"
#include "platform/os_calls.h"

namespace {

using oe_delete_test::Commit;

using oe_delete_test::kCustomer1002;
using oe_delete_test::kLine1002;
using oe_delete_test::kOrder1002;
using oe_delete_test::kPaint;

class DeleteOrders : public oe_delete_test::Orders {
 protected:
  static int delete_order(std::int32_t header, bool kit_flag = false) {
    return oe_delete_order(OeDeleteRun{true, kit_flag, 0}, header);
  }
};

// Delete gives back G - 122 from the order's records (G: ordered when above
// 0 and nothing billed, else back-ordered), and the item's committed
// quantity becomes the sum of the records left: another order's 7 stays.
TEST_F(DeleteOrders, ALineGivesBackWhatItsRecordsHoldForEachStateOfItsQuantities) {
  check_give_back([] { return oe_delete_order(OeDeleteRun{true, false, 0}, kOrder1002); });
}

// Records of 5 and 7 of the order with 8 to give back: the 5 goes, the 7 is
// lowered to 4; the chain around them is relinked and the item's ends
// follow, whether the 5 was first or in the middle.
TEST_F(DeleteOrders, TheFirstRecordGoesAndTheNextIsLoweredWithTheChainRelinked) {
  for (bool in_middle : {false, true}) {
    SCOPED_TRACE(in_middle ? "between other orders' records" : "first of the chain");
    fresh();
    set_line(kLine1002, 8, 0, 8, 0, 0);
    const std::int32_t before = in_middle ? add_commit(kPaint, "100001", "    1001", 1, 3) : 0;
    const std::int32_t five = add_commit(kPaint, kCustomer1002, "    1002", 1, 5);
    const std::int32_t seven = add_commit(kPaint, kCustomer1002, "    1002", 1, 7);
    const std::int32_t after = in_middle ? add_commit(kPaint, "100001", "    1001", 1, 2) : 0;

    ASSERT_EQ(delete_order(kOrder1002), RC_OK);

    EXPECT_FALSE(in_use(commits(), five));
    get(commits(), seven);
    EXPECT_DOUBLE_EQ(dbl(commits(), IN_COMMIT_QTY), 4);
    const std::vector<std::int32_t> want = in_middle
                                               ? std::vector<std::int32_t>{before, seven, after}
                                               : std::vector<std::int32_t>{seven};
    EXPECT_EQ(chain_of(kPaint), want);
    EXPECT_DOUBLE_EQ(committed(kPaint), in_middle ? 9 : 4);
  }
}

// Two lines of one item in warehouses 1 and 2: each gives back its own
// warehouse's record, whichever comes first in the item's chain.
TEST_F(DeleteOrders, LinesOfOneItemInTwoWarehousesGiveBackBothRecords) {
  constexpr std::int32_t kOrder1001 = 1;
  constexpr std::int32_t kWidget = 1;
  for (bool second_first : {false, true}) {
    SCOPED_TRACE(second_first ? "warehouse 2 first" : "warehouse 1 first");
    fresh();
    const int l = oe_slot[OE_FILE_ORDER_LINES];
    set_line(1, 10, 0, 10, 0, 0);
    set_line(2, 4, 0, 4, 0, 0);
    set_lng(l, 2, OE_LINE_ITEM_REC, kWidget);
    set_text(l, 2, OE_LINE_ITEM_NUMBER, "WIDGET-100");
    std::int16_t two = 2;
    get(l, 2);
    ASSERT_EQ(dd_put_field(2, OE_LINE_WAREHOUSE.number, &two, l), RC_OK);
    put(l, 2);
    if (second_first) add_commit(kWidget, "100001", "    1001", 2, 4);
    add_commit(kWidget, "100001", "    1001", 1, 10);
    if (!second_first) add_commit(kWidget, "100001", "    1001", 2, 4);
    add_commit(kWidget, "100002", "    1003", 1, 5);

    ASSERT_EQ(delete_order(kOrder1001), RC_OK);

    EXPECT_TRUE(commits_of("    1001").empty());
    EXPECT_EQ(commits_of("    1003").size(), 1u);
    EXPECT_DOUBLE_EQ(committed(kWidget), 5);
  }
}

// Order 1003 owns lines with serial records, line boxes, a serial's box
// and master boxes: after the delete none of its records is in use, no key
// names it and the data set passes the kit's checks; the other orders keep
// every record.
TEST_F(DeleteOrders, NothingOfTheOrderIsLeftAndTheDataSetChecksClean) {
  constexpr std::int32_t kOrder1003 = 3;
  // A box of serial record 1 (line 4 of order 1003).
  const int b = oe_slot[OE_FILE_BOXES];
  const int s = oe_slot[OE_FILE_LINE_SERIALS];
  OrderChain boxes{0, 0, 0, 0, b, OE_BOX_NEXT.number, OE_BOX_PREV.number};
  get(s, 1);
  ASSERT_EQ(dd_clear_group(2, b), RC_OK);
  std::int32_t owner = 1;
  std::uint8_t number = 1;
  ASSERT_EQ(dd_put_field(2, OE_BOX_OWNER_REC.number, &owner, b), RC_OK);
  ASSERT_EQ(dd_put_field(2, OE_BOX_NUMBER.number, &number, b), RC_OK);
  ASSERT_EQ(dd_put_field(2, OE_BOX_OWNER_KIND.number, "S", b), RC_OK);
  ASSERT_EQ(oe_chain_insert(&boxes), RC_OK);
  get(s, 1);
  ASSERT_EQ(oe_chain_ends_slot(1, s, &boxes, OE_SER_FIRST_BOX.number), RC_OK);
  put(s, 1);
  const std::int32_t serial_box = boxes.new_record;
  // The lines' quantities posted: the records below hold them.
  for (std::int32_t line : {4, 5})
    set_dbl(oe_slot[OE_FILE_ORDER_LINES], line, OE_LINE_QTY_TO_COMMIT, 0);
  ASSERT_EQ(kit_check(), 0);
  add_commit(20, "100002", "    1003", 1, 2);
  add_commit(1, "100002", "    1003", 1, 5);
  add_commit(1, "100002", "    1008", 1, 4);

  ASSERT_EQ(delete_order(kOrder1003), RC_OK);

  EXPECT_FALSE(in_use(oe_slot[OE_FILE_ORDER_HEADERS], kOrder1003));
  for (std::int32_t line : {4, 5}) EXPECT_FALSE(in_use(oe_slot[OE_FILE_ORDER_LINES], line));
  for (std::int32_t serial : {1, 2}) EXPECT_FALSE(in_use(s, serial));
  for (std::int32_t box : {1, 2, 3, 4, serial_box}) EXPECT_FALSE(in_use(b, box)) << box;
  EXPECT_TRUE(commits_of("    1003").empty());
  EXPECT_EQ(commits_of("    1008").size(), 1u);
  // The other orders' records are all there: the two boxes of order 1007.
  for (std::int32_t box : {5, 6}) EXPECT_TRUE(in_use(b, box)) << box;
  for (std::int32_t h : {1, 2, 4, 5, 6, 7, 8}) EXPECT_TRUE(in_use(oe_slot[1], h)) << h;
  // No key of the order-number index names it.
  std::uint8_t key[16] = {};
  std::memcpy(key, "    1003", 8);
  EXPECT_LT(idx_search(key, 8, 0, oe_slot[OE_IDX_ORDER_NUMBER]), 1);
  EXPECT_EQ(kit_check(), 0);
}

// A lock or lock test that fails at the Nth call of order 1003's delete
// (N = 1, 2, ... until a delete meets none): the delete stops there, and
// deleting the order again removes the rest of it; no other order loses a
// record.
TEST_F(DeleteOrders, AFailureAtAnyStepLeavesAnOrderThatASecondDeleteRemoves) {
  constexpr std::int32_t kOrder1003 = 3;
  const OeDeleteRun run{true, false, 0};
  const std::string user = data_dir() + "user/";
  const std::string saved = data_dir() + "saved/";
  rec_close_all();
  std::filesystem::copy(user, saved);
  for (long n = 1; n < 1000; ++n) {
    SCOPED_TRACE(testing::Message() << "failure at call " << n);
    rec_close_all();
    std::filesystem::copy(saved, user,
                          std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::recursive);
    open();
    os_fault_arm(OsCall::Fcntl, n, OS_EIO);
    const int first = oe_delete_order(run, kOrder1003);
    const bool fired = os_fault_fired() > 0;
    os_fault_clear();
    if (in_use(oe_slot[OE_FILE_ORDER_HEADERS], kOrder1003)) {
      EXPECT_NE(first, RC_OK);
      ASSERT_EQ(oe_delete_order(run, kOrder1003), RC_OK);
    }
    const int h = oe_slot[OE_FILE_ORDER_HEADERS], l = oe_slot[OE_FILE_ORDER_LINES];
    const int s = oe_slot[OE_FILE_LINE_SERIALS], b = oe_slot[OE_FILE_BOXES];
    EXPECT_FALSE(in_use(h, kOrder1003));
    for (std::int32_t r : {4, 5}) EXPECT_FALSE(in_use(l, r)) << "line " << r;
    for (std::int32_t r : {1, 2}) EXPECT_FALSE(in_use(s, r)) << "serial " << r;
    for (std::int32_t r : {1, 2, 3, 4}) EXPECT_FALSE(in_use(b, r)) << "box " << r;
    for (std::int32_t r : {1, 2, 4, 5, 6, 7, 8}) EXPECT_TRUE(in_use(h, r)) << "order " << r;
    for (std::int32_t r : {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14})
      EXPECT_TRUE(in_use(l, r)) << "line " << r;
    for (std::int32_t r : {5, 6}) EXPECT_TRUE(in_use(b, r)) << "box " << r;
    if (!fired) break;
  }
}

// The release amount rule that Delete, Purge and Update share.
TEST(OeReleaseAmount, GIsOrderedUntilSomethingIsBilledThenBackOrdered) {
  struct Case {
    double ordered, billed, back, pending, g, amount;
  } cases[] = {
      {10, 0, 4, 2, 10, 8},   {10, 6, 4, 0, 4, 4}, {10, 0, 10, -4, 10, 14},
      {10, 0, 10, 10, 10, 0}, {0, 0, 3, 0, 3, 3},  {4, 6, 2, 5, 2, 0},
  };
  for (const Case& c : cases) {
    double g = -1;
    EXPECT_DOUBLE_EQ(oe_release_amount(c.ordered, c.billed, c.back, c.pending, &g), c.amount);
    EXPECT_DOUBLE_EQ(g, c.g);
  }
}

TEST(OeDeleteInLinked, OnlyTwoLettersOrDigitsOtherThanZerosLink) {
  struct Case {
    const char* code;
    bool linked;
  } cases[] = {{"01", true},  {"A9", true},  {"00", false}, {"  ", false},
               {"0 ", false}, {"0-", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(oe_delete_in_linked(c.code), c.linked) << c.code;
}

}  // namespace
