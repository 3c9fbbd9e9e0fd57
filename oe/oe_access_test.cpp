// Field copies between record types, sums, the line amounts and the
// quantity rule, on hand-made record files.
#include "oe/oe_access.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_round.h"
#include "tests/support/record_fixture.h"
#include "tests/support/tmpdir.h"

namespace {

// Runs the access routines against two temporary record files, one laid out as an order header and
// one as an order line. The fixture class opens both, enters their slots in the shared table and
// clears their data fields, so each test starts from empty buffers. Tests then put values into the
// buffers, call a routine and read the fields back. Each layout entry gives group, field number,
// type and length, and the types are mixed so that copies must convert.
const std::vector<FixtureField> kHeader = {
    {1, 1, 'L', 4},  {1, 2, 'L', 4},  {1, 3, 'L', 4},  {1, 4, 'L', 4},
    {2, 6, 'T', 6},  {2, 7, 'T', 30}, {2, 23, 'Y', 1}, {2, 24, 'I', 2},
    {2, 42, 'D', 8}, {2, 40, 'I', 2}, {2, 18, 'J', 4}, {2, 43, 'T', 20},
};
const std::vector<FixtureField> kLine = {
    {1, 1, 'L', 4},  {1, 2, 'L', 4},  {1, 3, 'L', 4},   {1, 4, 'L', 4},  {2, 71, 'L', 4},
    {2, 73, 'D', 8}, {2, 75, 'D', 8}, {2, 76, 'D', 8},  {2, 83, 'D', 8}, {2, 122, 'D', 8},
    {2, 89, 'J', 4}, {2, 24, 'I', 2}, {2, 68, 'T', 21}, {2, 81, 'F', 4}, {2, 82, 'Y', 1},
};

// The directory is declared before the two files because their paths are built from it; members
// are constructed in declaration order and destroyed in reverse. The slot table is cleared before
// the two entries are set, so the other entries stay at -1.
class Access : public ::testing::Test {
 protected:
  TempDir dir;
  FixtureFile header{dir.path() + "KXOE0101.DAT", "KXOE", "01", 1, kHeader, 4};
  FixtureFile line{dir.path() + "KXOE0102.DAT", "KXOE", "01", 2, kLine, 4};
  void SetUp() override {
    oe_clear_slots();
    oe_slot[OE_FILE_ORDER_HEADERS] = header.slot();
    oe_slot[OE_FILE_ORDER_LINES] = line.slot();
    ASSERT_EQ(dd_clear_group(2, header.slot()), RC_OK);
    ASSERT_EQ(dd_clear_group(2, line.slot()), RC_OK);
    const std::uint8_t two[4] = {2, 2, 2, 2};
    oe_set_decimals(two);
  }
  double line_d(int f) {
    double v = 0;
    EXPECT_EQ(oe_get_line_field(f, &v), RC_OK);
    return v;
  }
};

TEST_F(Access, CopiesConvertByBothFieldsTypes) {
  const std::int16_t sp = 3;
  const std::int32_t date = 38117;
  const std::uint8_t carrier = 7;
  const double pct = 2.5;
  ASSERT_EQ(oe_put_header_field(24, &sp), RC_OK);
  ASSERT_EQ(oe_put_header_field(18, &date), RC_OK);
  ASSERT_EQ(oe_put_header_field(23, &carrier), RC_OK);
  ASSERT_EQ(oe_put_header_field(42, &pct), RC_OK);
  ASSERT_EQ(oe_put_header_field(6, "100001"), RC_OK);
  ASSERT_EQ(oe_put_header_field(43, "12.75"), RC_OK);
  // Order matters for field 68: the text from field 6 goes in first and the integer from field 24
  // then overwrites it, so the later check sees the integer's digits.
  struct Case {
    int from, to;
  } cases[] = {{24, 24}, {18, 89}, {6, 68}, {23, 82}, {42, 81}, {43, 76}, {24, 68}};
  for (const Case& c : cases) ASSERT_EQ(oe_copy_header_to_line(c.from, c.to), RC_OK) << c.from;
  std::int16_t sp2 = 0;
  std::int32_t date2 = 0;
  std::uint8_t code = 0;
  char text[32] = {};
  ASSERT_EQ(oe_get_line_field(24, &sp2), RC_OK);
  ASSERT_EQ(oe_get_line_field(89, &date2), RC_OK);
  ASSERT_EQ(oe_get_line_field(82, &code), RC_OK);
  ASSERT_EQ(oe_get_line_field(68, text), RC_OK);
  EXPECT_EQ(sp2, 3);
  EXPECT_EQ(date2, 38117);
  EXPECT_EQ(code, 7);
  // Comparing two characters also proves that the old "100001" is gone, as its second character
  // would be 0 instead of a blank.
  EXPECT_EQ(std::strncmp(text, "3 ", 2), 0);  // an integer into a text: its digits
  EXPECT_DOUBLE_EQ(line_d(76), 12.75);        // a text into a number
  double fixed = 0;
  ASSERT_EQ(oe_get_line_field(81, &fixed), RC_OK);
  // 2.5 has an exact four-byte float form, so the exact comparison holds after the narrowing.
  EXPECT_DOUBLE_EQ(fixed, 2.5);  // D into F
  // A missing source and a missing target are tried separately, since each has its own check in
  // oe_copy_field.
  EXPECT_EQ(oe_copy_header_to_line(99, 24), RC_NO_FIELD);
  EXPECT_EQ(oe_copy_header_to_line(24, 99), RC_NO_FIELD);
}

TEST_F(Access, AddToFieldRoundsBySetting) {
  // 1.005 lies just under the half cent in binary, yet it must round up to 1.01. Adding 2.004
  // gives 3.014, stored as 3.01; had the first step given 1.00, the result would be 3.00.
  ASSERT_EQ(oe_add_to_field(75, OE_DEC_MONEY, 1.005, line.slot()), RC_OK);
  ASSERT_EQ(oe_add_to_field(75, OE_DEC_MONEY, 2.004, line.slot()), RC_OK);
  EXPECT_DOUBLE_EQ(line_d(75), 3.01);
  // SetUp passes 2 for all four decimals, but the percent setting still keeps four places.
  ASSERT_EQ(oe_add_to_field(76, OE_DEC_PERCENT, 1.23456, line.slot()), RC_OK);
  EXPECT_DOUBLE_EQ(line_d(76), 1.2346);
}

TEST_F(Access, LineAmountsRoundEachStepToTwoPlaces) {
  struct Case {
    double qty, price, pct, gross, discount, net;
  } cases[] = {
      {3, 1.333, 0, 4.00, 0, 4.00},
      {10, 4.50, 10, 45.00, 4.50, 40.50},
      {7, 2.15, 12.5, 15.05, 1.88, 13.17},
      {-2, 9.99, 5, -19.98, -1.00, -18.98},
  };
  // Third row: 7 x 2.15 is 15.05, 12.5 percent of it is 1.88125, cut to 1.88, and the net is
  // 13.17. In the last row the discount of -0.999 becomes -1.00, so negative amounts round away
  // from zero as well.
  for (const Case& c : cases) {
    ASSERT_EQ(oe_put_line_field(75, &c.price), RC_OK);
    ASSERT_EQ(oe_put_line_field(76, &c.pct), RC_OK);
    ASSERT_EQ(oe_line_extension(c.qty), RC_OK);
    EXPECT_DOUBLE_EQ(oe_line_amounts.gross, c.gross) << c.qty << " x " << c.price;
    EXPECT_DOUBLE_EQ(oe_line_amounts.discount, c.discount) << c.qty << " x " << c.price;
    EXPECT_DOUBLE_EQ(oe_line_amounts.net, c.net) << c.qty << " x " << c.price;
  }
}

TEST_F(Access, QuantityChangesGoToBackOrderAndStockCommitment) {
  struct Case {
    std::int32_t item;
    double from, to, backordered, to_commit;
  } cases[] = {
      {12, 0, 10, 10, 10},                   // a new stock line
      {12, 10, 15, 15, 15},                  // grows
      {12, 15, 4, 4, 4},                     // shrinks
      {ITEM_REC_NON_INVENTORY, 0, 8, 8, 0},  // nothing to commit
      {0, 0, 2, 2, 0},                       // text line
  };
  for (const Case& c : cases) {
    // Rows starting from 0 begin with a cleared line, while the others continue from the row
    // before, so the row order must stay. From 15 to 4 the difference is -11, which takes both
    // sums from 15 down to 4. Clearing also wipes the item number, so it is stored again.
    if (c.from == 0) {
      ASSERT_EQ(dd_clear_group(2, line.slot()), RC_OK);
      ASSERT_EQ(oe_put_line_field(71, &c.item), RC_OK);
    }
    double delta = 0;
    ASSERT_EQ(oe_set_line_quantity(c.to, &delta), RC_OK);
    EXPECT_DOUBLE_EQ(delta, c.to - c.from);
    EXPECT_DOUBLE_EQ(line_d(73), c.to);
    EXPECT_DOUBLE_EQ(line_d(83), c.backordered);
    EXPECT_DOUBLE_EQ(line_d(122), c.to_commit);
  }
}

TEST_F(Access, LoadFieldsByGroupFromTheList) {
  const std::int16_t sp = 4;
  ASSERT_EQ(oe_put_header_field(24, &sp), RC_OK);
  ASSERT_EQ(oe_put_header_field(7, "ACME"), RC_OK);
  std::int16_t got_sp = 0;
  char name[31] = {};
  const int* hs = &oe_slot[OE_FILE_ORDER_HEADERS];
  // The third entry names a field the header lacks. A count of 2 stops short of it; the last call,
  // with 3, reaches it and must return its code.
  const OeFieldLoad list[] = {{24, &got_sp, hs}, {7, name, hs}, {99, nullptr, hs}};
  ASSERT_EQ(oe_load_fields(list, 2), RC_OK);
  EXPECT_EQ(got_sp, 4);
  EXPECT_EQ(std::strncmp(name, "ACME ", 5), 0);
  std::int32_t capacity = 0;
  const OeFieldLoad control[] = {{3, &capacity, hs}};
  std::int32_t zero = 0;
  // Group 1 is filled from record 0 first, because oe_load_fields copies out of the buffer and
  // reads no record itself. The count of -1 then selects group 1 with one entry.
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, header.slot(), 'G'), RC_OK);
  ASSERT_EQ(oe_load_fields(control, -1), RC_OK);
  EXPECT_EQ(capacity, 4);
  EXPECT_EQ(oe_load_fields(list, 3), RC_NO_FIELD);
}

}  // namespace
