// An order's boxes kept in number order on disk, and a discount added to all
// its lines with the totals and taxes moving with it, on the demo company.
#include "oe/oe_boxes.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/dd.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_demo_test.h"
#include "oe/oe_prepare.h"

namespace {

using oe_test::DemoCompany;

// Order 1001 (record 1): lines 1 (10 x 4.50) and 2 (4 x 6.25 at 10 %).
class OrderBoxes : public DemoCompany {
 protected:
  // The functions under test take the order from the header buffer and its record number from
  // oe_prep, so both are set before each test.
  void SetUp() override {
    DemoCompany::SetUp();
    std::int32_t one = 1;
    ASSERT_EQ(oe_get_record(&one, oe_slot[1]), 0);
    oe_prep.order_rec = 1;
  }
  // Reads the header buffer, not the disk, and so sees totals that have not been put.
  static double header(int field) {
    double v = 0;
    EXPECT_EQ(oe_get_header_field(field, &v), 0);
    return v;
  }
  // Reads the line's record again, so the value is the one that was put; this replaces the line in
  // the buffer.
  static double line(std::int32_t n, int field) {
    EXPECT_EQ(oe_get_record(&n, oe_slot[2]), 0);
    double v = 0;
    EXPECT_EQ(oe_get_line_field(field, &v), 0);
    return v;
  }
};

// The order 3, 1, 2 takes the insert through an empty chain, then the front, then between two
// members.
TEST_F(OrderBoxes, BoxesAddedThreeOneTwoAreChainedOneTwoThreeOnDisk) {
  for (int number : {3, 1, 2}) {
    OeBoxFound found{};
    ASSERT_EQ(oe_find_box(number, &found), 0);
    ASSERT_EQ(found.recno, 0) << number;
    ASSERT_EQ(oe_add_box(found), 0) << number;
  }
  std::int32_t one = 1;
  ASSERT_EQ(oe_get_record(&one, oe_slot[1]), 0);  // the header as written
  std::int32_t recno = 0;
  std::int32_t last = 0;
  ASSERT_EQ(oe_get_header_field(47, &recno), 0);
  ASSERT_EQ(oe_get_header_field(48, &last), 0);
  std::vector<int> numbers;
  std::int32_t prev = 0;
  std::int32_t tail = 0;
  // The guard ends the walk after ten boxes should the links run in a circle.
  for (int guard = 0; recno > 0 && guard < 10; ++guard) {
    std::int32_t at = recno;
    ASSERT_EQ(oe_get_record(&at, oe_slot[8]), 0);
    std::uint8_t number = 0;
    // Starts at -1 because 0 is the right answer for the first box and would hide a field that was
    // not filled.
    std::int32_t back = -1;
    std::int32_t owner = 0;
    char kind[2] = {};
    ASSERT_EQ(dd_get_field(2, 94, &number, oe_slot[8]), 0);
    ASSERT_EQ(dd_get_field(2, 67, &back, oe_slot[8]), 0);
    ASSERT_EQ(dd_get_field(2, 65, &owner, oe_slot[8]), 0);
    ASSERT_EQ(dd_get_field(2, 98, kind, oe_slot[8]), 0);
    EXPECT_EQ(back, prev);
    EXPECT_EQ(owner, 1);
    EXPECT_STREQ(kind, "M");
    numbers.push_back(number);
    prev = tail = recno;
    ASSERT_EQ(dd_get_field(2, 66, &recno, oe_slot[8]), 0);
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
  // The header's last box must be the one the forward walk ended on.
  EXPECT_EQ(last, tail);
  OeBoxFound found{};
  ASSERT_EQ(oe_find_box(2, &found), 0);
  EXPECT_GT(found.recno, 0);
}

// 0 + 120 and 10 + 120 both exceed the limit, so both lines end at 100 % with an extension of 0.
TEST_F(OrderBoxes, ADiscountForAllLinesStopsAtAHundredPercentAndMovesTheTotals) {
  ASSERT_EQ(oe_discount_all_lines(120), 0);  // 0 % and 10 % lines
  for (std::int32_t n : {1, 2}) {
    EXPECT_DOUBLE_EQ(line(n, 76), 100) << n;
    EXPECT_DOUBLE_EQ(line(n, 77), 0) << n;
  }
  // 10 x 4.50 + 4 x 6.25 = 70 before discount, and field 35 carries the discount as a negative
  // amount.
  EXPECT_DOUBLE_EQ(header(34), 70);
  EXPECT_DOUBLE_EQ(header(35), -70);
  EXPECT_DOUBLE_EQ(header(36), 0);
  EXPECT_DOUBLE_EQ(header(116), 0);
  EXPECT_DOUBLE_EQ(header(38), 0);
}

TEST_F(OrderBoxes, AfterADiscountTheRecomputedTaxesAreTheSame) {
  ASSERT_EQ(oe_discount_all_lines(5), 0);  // 5 % and 15 %
  EXPECT_DOUBLE_EQ(line(2, 76), 15);
  // 25.00 less 15 % is 21.25.
  EXPECT_DOUBLE_EQ(line(2, 77), 21.25);
  const int kTaxes[] = {36, 116, 121, 186, 190, 191, 192, 193, 38};
  // The values reached by moving each line's share are kept before the recomputation replaces
  // them.
  std::vector<double> before;
  for (int f : kTaxes) before.push_back(header(f));
  ASSERT_EQ(oe_recompute_taxes(), 0);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_DOUBLE_EQ(header(kTaxes[i]), before[i]) << kTaxes[i];
  EXPECT_DOUBLE_EQ(header(38), header(34) + header(35) + header(36) + header(37) + header(53) +
                                   header(121) + header(186));
  ASSERT_EQ(oe_discount_all_lines(-50), 0);
  EXPECT_DOUBLE_EQ(line(1, 76), 0);  // never below 0
}

}  // namespace
