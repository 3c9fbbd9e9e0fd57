// Sales tax: the edge cases of brackets, limits, chains, rounding and
// returns, and that +a then -a leaves every tax field as it was.
#include "oe/oe_tax.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_round.h"
#include "tests/support/record_fixture.h"
#include "tests/support/tmpdir.h"

namespace {

// Taxes amounts through small record files in a temporary directory and reads the results back
// from the header and line buffers. The fixture points order entry's slots at its files, codes
// appends tax records, and areas names them in the header buffer for the next tax call. Codes must
// be in the file before a call looks them up, and the remembered code must be dropped when another
// tax file takes over. Several tests then tax the negated amount and expect the fields to return
// to 0.
const std::vector<FixtureField> kControl = {
    {1, 1, 'L', 4}, {1, 2, 'L', 4}, {1, 3, 'L', 4}, {1, 4, 'L', 4}};

// Takes the list by value, so the four fields of group 1 can go in front of a test's own group 2
// fields without touching the caller's list.
std::vector<FixtureField> with_control(std::vector<FixtureField> f) {
  f.insert(f.begin(), kControl.begin(), kControl.end());
  return f;
}

// The member order is the one the brace lists below rely on. Only the rate has no default: {7} is
// a code that taxes the whole base at 7 percent by amount, with rounding N and no chain.
struct Code {
  double rate;
  double bracket = 0;
  char limit_kind = ' ';
  double limit = 0;
  char rounding = 'N';
  // Position of the following code in the same list, counted from 1; 0 ends the chain.
  int next = 0;
  int basis = 1;
};

// Header fields that the tax touches.
const int kTaxFields[] = {36, 116, 121, 186, 190, 191, 192, 193};

class Tax : public ::testing::Test {
 protected:
  // Must stay the first member: the files below take their paths from it, and since members are
  // destroyed in reverse order, they are gone before the directory is.
  TempDir dir;
  FixtureFile header{dir.path() + "KXOE0101.DAT",
                     "KXOE",
                     "01",
                     1,
                     with_control({{2, 30, 'Y', 1},
                                   {2, 31, 'Y', 1},
                                   {2, 32, 'Y', 1},
                                   {2, 33, 'Y', 1},
                                   {2, 36, 'D', 8},
                                   {2, 116, 'D', 8},
                                   {2, 121, 'D', 8},
                                   {2, 186, 'D', 8},
                                   {2, 190, 'D', 8},
                                   {2, 191, 'D', 8},
                                   {2, 192, 'D', 8},
                                   {2, 193, 'D', 8}}),
                     4};
  FixtureFile line{dir.path() + "KXOE0102.DAT",
                   "KXOE",
                   "01",
                   2,
                   with_control({{2, 78, 'T', 1}, {2, 188, 'Y', 1}, {2, 189, 'D', 8}}),
                   4};
  // The record number is the tax code, so the order in which records are added decides which code
  // is which.
  FixtureFile taxes{dir.path() + "KXAR0112.DAT",
                    "KXAR",
                    "01",
                    12,
                    with_control({{2, 129, 'T', 20},
                                  {2, 130, 'D', 8},
                                  {2, 131, 'D', 8},
                                  {2, 132, 'T', 1},
                                  {2, 133, 'I', 2},
                                  {2, 134, 'D', 8},
                                  {2, 135, 'T', 1},
                                  {2, 137, 'Y', 1},
                                  {2, 225, 'Y', 1}}),
                    20};

  void SetUp() override {
    oe_clear_slots();
    oe_slot[OE_FILE_ORDER_HEADERS] = header.slot();
    oe_slot[OE_FILE_ORDER_LINES] = line.slot();
    oe_ar_slot[AR_FILE_TAX_CODES] = taxes.slot();
    // The remembered record is matched by code and slot alone. If this test's tax file gets a slot
    // number used by an earlier test, code 1 would otherwise be taxed at the old rate.
    oe_tax_forget();
    // Header and line exist only as buffers; no test adds them to their files. Clearing them gives
    // the tax sums a start of 0 and leaves the area codes at 0, which means no area.
    ASSERT_EQ(dd_clear_group(2, header.slot()), RC_OK);
    ASSERT_EQ(dd_clear_group(2, line.slot()), RC_OK);
  }

  // Adds tax codes 1..n in order.
  void codes(const std::vector<Code>& list) {
    const int s = taxes.slot();
    for (const Code& c : list) {
      // Clears what the previous code left in the buffer, including fields 129 and 133, which are
      // not written here.
      ASSERT_EQ(dd_clear_group(2, s), RC_OK);
      const char kind[2] = {c.limit_kind, 0};
      const char round[2] = {c.rounding, 0};
      // Fields 137 and 225 are one byte wide, so the value is narrowed to a byte before its
      // address is handed over.
      const auto next = static_cast<std::uint8_t>(c.next);
      const auto basis = static_cast<std::uint8_t>(c.basis);
      ASSERT_EQ(dd_put_field(2, 130, &c.rate, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 131, &c.limit, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 132, kind, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 134, &c.bracket, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 135, round, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 137, &next, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 225, &basis, s), RC_OK);
      std::int32_t n = 0;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'A'), RC_OK);
    }
  }

  // Codes that are not named become 0, so a call also switches off areas set earlier.
  void areas(int a1, int a2 = 0, int a3 = 0, int a4 = 0) {
    const int a[4] = {a1, a2, a3, a4};
    for (int i = 0; i < 4; ++i) {
      const auto b = static_cast<std::uint8_t>(a[i]);
      ASSERT_EQ(dd_put_field(2, 30 + i, &b, header.slot()), RC_OK);
    }
  }

  double hdr(int field) {
    double v = 0;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. A
    // failed read marks the test as failed and yields 0.
    EXPECT_EQ(dd_get_field(2, field, &v, header.slot()), RC_OK);
    return v;
  }
  double ln(int field) {
    double v = 0;
    EXPECT_EQ(dd_get_field(2, field, &v, line.slot()), RC_OK);
    return v;
  }
};

// Each row gets a fresh tax file, so its codes count from 1 again, and is taxed once forward and
// once back.
TEST_F(Tax, EdgeCasesAtHeaderLevel) {
  struct Case {
    const char* name;
    // In the chain row, code 1 taxes the first 100 of 250 at 5 percent, 5.00, and code 2, having
    // no bracket, the other 150 at 3 percent, 4.50: together 9.50. Without the chain the other 150
    // stay untaxed. Limit L cuts the portion of 100 to 50; limit B of 200 exceeds the portion and
    // ends the area without tax.
    std::vector<Code> codes;
    int area;  // code of tax area 1
    // Counts only for basis 2, and without its sign: 30 for 3 is 10 a unit, the bracket keeps 5 of
    // it, 10 percent is 0.50, times 3 is 1.50. With quantity 0 the base is 0 and nothing is taxed.
    double quantity;
    // Its sign becomes the sign of the tax. In the row whose code names itself, each step taxes 1
    // of the 1000 at 1 percent, and the walk stops after 255 steps with 2.55.
    double amount;
    double area_tax;  // header 190
    double tax;       // header 36
    // Basis 0 puts its tax here and in the area field but not in field 36, hence 6, 0 and 6 in
    // that row.
    double on_total;  // header 121
  } cases[] = {
      {"whole base once", {{7}}, 1, 1, 100, 7, 7, 0},
      {"bracket with a chain of two", {{5, 100, ' ', 0, 'N', 2}, {3}}, 1, 1, 250, 9.5, 9.5, 0},
      {"bracket without chain", {{5, 100}}, 1, 1, 250, 5, 5, 0},
      {"limit L per bracket", {{10, 100, 'L', 50}}, 1, 1, 100, 5, 5, 0},
      {"limit B above the portion", {{10, 100, 'B', 200}}, 1, 1, 100, 0, 0, 0},
      {"limit B below the portion", {{10, 100, 'B', 50}}, 1, 1, 100, 10, 10, 0},
      {"return", {{7}}, 1, -1, -100, -7, -7, 0},
      {"rounding U", {{1.2301, 0, ' ', 0, 'U'}}, 1, 1, 100, 1.24, 1.24, 0},
      {"rounding N", {{1.2301, 0, ' ', 0, 'N'}}, 1, 1, 100, 1.23, 1.23, 0},
      {"rounding blank cuts", {{1.2399, 0, ' ', 0, ' '}}, 1, 1, 100, 1.23, 1.23, 0},
      {"7 % of 100.00 rounded up", {{7, 0, ' ', 0, 'U'}}, 1, 1, 100, 7, 7, 0},
      {"per unit", {{10, 5, ' ', 0, 'N', 0, 2}}, 1, 3, 30, 1.5, 1.5, 0},
      {"per unit return", {{10, 5, ' ', 0, 'N', 0, 2}}, 1, -3, -30, -1.5, -1.5, 0},
      {"per unit without quantity", {{10, 0, ' ', 0, 'N', 0, 2}}, 1, 0, 30, 0, 0, 0},
      {"on the taxable total", {{6, 0, ' ', 0, 'N', 0, 0}}, 1, 1, 100, 6, 0, 6},
      {"unknown basis counts as each amount", {{6, 0, ' ', 0, 'N', 0, 7}}, 1, 1, 100, 6, 6, 0},
      {"code 0 is no area", {{7}}, 0, 1, 100, 0, 0, 0},
      {"a free code is passed over", {{7}}, 9, 1, 100, 0, 0, 0},
      {"negative bracket taxes the whole base", {{10, -5}}, 1, 1, 100, 10, 10, 0},
      {"a chain back on itself ends", {{1, 1, ' ', 0, 'N', 1}}, 1, 1, 1000, 2.55, 2.55, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    FixtureFile t{d.path() + "KXAR0112.DAT",
                  "KXAR",
                  "01",
                  12,
                  with_control({{2, 129, 'T', 20},
                                {2, 130, 'D', 8},
                                {2, 131, 'D', 8},
                                {2, 132, 'T', 1},
                                {2, 133, 'I', 2},
                                {2, 134, 'D', 8},
                                {2, 135, 'T', 1},
                                {2, 137, 'Y', 1},
                                {2, 225, 'Y', 1}}),
                  20};
    oe_ar_slot[AR_FILE_TAX_CODES] = t.slot();
    // The new file may get the slot of the previous row's file, and code 1 would then match the
    // remembered copy and keep that row's rate.
    oe_tax_forget();
    const int s = t.slot();
    for (const Code& k : c.codes) {
      ASSERT_EQ(dd_clear_group(2, s), RC_OK);
      const char kind[2] = {k.limit_kind, 0};
      const char round[2] = {k.rounding, 0};
      const auto next = static_cast<std::uint8_t>(k.next);
      const auto basis = static_cast<std::uint8_t>(k.basis);
      ASSERT_EQ(dd_put_field(2, 130, &k.rate, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 131, &k.limit, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 132, kind, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 134, &k.bracket, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 135, round, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 137, &next, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, 225, &basis, s), RC_OK);
      std::int32_t n = 0;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'A'), RC_OK);
    }
    // Starts each row from 0 even if the row before failed and left amounts behind.
    ASSERT_EQ(dd_clear_group(2, header.slot()), RC_OK);
    areas(c.area);
    oe_sales_tax(c.quantity, c.amount, 'Y', 0);
    EXPECT_DOUBLE_EQ(hdr(116), c.amount);
    EXPECT_DOUBLE_EQ(hdr(190), c.area_tax);
    EXPECT_DOUBLE_EQ(hdr(36), c.tax);
    EXPECT_DOUBLE_EQ(hdr(121), c.on_total);
    // Taking the amount back leaves every tax field as it was.
    oe_sales_tax(-c.quantity, -c.amount, 'Y', 0);
    // In the basis 0 row the second call brings field 116 back to 0, so the area field is reset
    // and nothing is taxed, and field 121 is written anew as 0.
    for (int f : kTaxFields) EXPECT_DOUBLE_EQ(hdr(f), 0) << "field " << f;
  }
}

TEST_F(Tax, FlagsDecideWhatIsTaxed) {
  codes({{10}});
  // Both areas name code 1, so the same 100 is taxed twice and field 36 gets 20.
  areas(1, 1);
  oe_sales_tax(1, 100, 'N', 0);
  for (int f : kTaxFields) EXPECT_DOUBLE_EQ(hdr(f), 0);
  oe_sales_tax(1, 100, 'I', 0);  // header areas only: still taxed at header level
  EXPECT_DOUBLE_EQ(hdr(116), 100);
  EXPECT_DOUBLE_EQ(hdr(190), 10);
  EXPECT_DOUBLE_EQ(hdr(191), 10);
  EXPECT_DOUBLE_EQ(hdr(36), 20);
  // The line's code is set before the call with I, so the zeros expected after it come from the
  // flag and not from a missing code.
  const std::uint8_t code = 1;
  ASSERT_EQ(dd_put_field(2, 188, &code, line.slot()), RC_OK);
  oe_sales_tax(1, 50, 'I', 1);  // 'I' is not taxed by the line's code
  EXPECT_DOUBLE_EQ(ln(189), 0);
  EXPECT_DOUBLE_EQ(hdr(186), 0);
  oe_sales_tax(1, 50, 'Y', 1);
  EXPECT_DOUBLE_EQ(ln(189), 5);
  EXPECT_DOUBLE_EQ(hdr(186), 5);
  EXPECT_DOUBLE_EQ(hdr(116), 100);  // the line level leaves the taxable total
  oe_sales_tax(-1, -50, 'Y', 1);
  EXPECT_DOUBLE_EQ(ln(189), 0);
  EXPECT_DOUBLE_EQ(hdr(186), 0);
}

TEST_F(Tax, TaxableTotalIsTaxedWholeEachTime) {
  // Code 1 has basis 0 and code 2 basis 1, which puts a tax that is recomputed beside one that is
  // added up.
  codes({{6, 0, ' ', 0, 'N', 0, 0}, {5}});
  areas(1, 2);
  oe_sales_tax(1, 60, 'Y', 0);
  // The first call left 3.60 in field 190. This one sets the field to 0 before taxing the whole
  // 100; without that reset it would hold 9.60.
  oe_sales_tax(1, 40, 'Y', 0);
  EXPECT_DOUBLE_EQ(hdr(116), 100);
  EXPECT_DOUBLE_EQ(hdr(190), 6);  // recomputed on the whole 100
  EXPECT_DOUBLE_EQ(hdr(191), 5);  // 3 + 2 added per amount
  EXPECT_DOUBLE_EQ(hdr(121), 6);
  EXPECT_DOUBLE_EQ(hdr(36), 5);
  // The quantity stays 1 here, since the sign comes from the amount. Field 116 goes from 100 to 60
  // to 0, field 190 from 6 to 3.60 to 0, and field 191 from 5 to 3 to 0.
  oe_sales_tax(1, -40, 'Y', 0);
  oe_sales_tax(1, -60, 'Y', 0);
  for (int f : kTaxFields) EXPECT_DOUBLE_EQ(hdr(f), 0) << "field " << f;
}

TEST_F(Tax, RemembersItsOwnCopyOfTheCode) {
  // The rates lie far apart so that a mistake shows: a second call that used code 2's rate from
  // the buffer would bring field 190 to 60 instead of 20.
  codes({{10}, {50}});
  areas(1);
  oe_sales_tax(1, 100, 'Y', 0);
  // Another read of the tax file overwrites the slot's buffer with code 2.
  std::int32_t two = 2;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &two, taxes.slot(), 'G'), RC_OK);
  oe_sales_tax(1, 100, 'Y', 0);
  EXPECT_DOUBLE_EQ(hdr(190), 20);
  EXPECT_DOUBLE_EQ(hdr(36), 20);
}

TEST_F(Tax, TaxExemptOrdersStillAddTheirTaxableAmounts) {
  // The code exists, so the missing tax can only come from the header naming no area.
  codes({{10}});
  oe_sales_tax(1, 80, 'Y', 0);  // no areas: no tax, but the taxable total grows
  EXPECT_DOUBLE_EQ(hdr(116), 80);
  EXPECT_DOUBLE_EQ(hdr(36), 0);
}

// Billing's invoice records carry the tax fields under the same numbers but
// laid out among fields of their own; the tax goes to the slots it is handed
// and leaves order entry's records and tax slot alone.
TEST_F(Tax, TaxesTheRecordsOfTheSlotsItIsHanded) {
  // The extra text fields 5 and 124 shift the tax fields against the order header, so the tax has
  // to find them by number through the slot.
  FixtureFile invoice{dir.path() + "KXBL0101.DAT",
                      "KXBL",
                      "01",
                      1,
                      with_control({{2, 5, 'T', 8},
                                    {2, 30, 'Y', 1},
                                    {2, 31, 'Y', 1},
                                    {2, 32, 'Y', 1},
                                    {2, 33, 'Y', 1},
                                    {2, 36, 'D', 8},
                                    {2, 116, 'D', 8},
                                    {2, 121, 'D', 8},
                                    {2, 124, 'T', 8},
                                    {2, 186, 'D', 8},
                                    {2, 190, 'D', 8},
                                    {2, 191, 'D', 8},
                                    {2, 192, 'D', 8},
                                    {2, 193, 'D', 8}}),
                      4};
  FixtureFile invoice_line{
      dir.path() + "KXBL0102.DAT",
      "KXBL",
      "01",
      2,
      with_control(
          {{2, 65, 'L', 4}, {2, 78, 'T', 1}, {2, 125, 'L', 4}, {2, 188, 'Y', 1}, {2, 189, 'D', 8}}),
      4};
  // Code 1 taxes the amount and code 2 the taxable total, so both kinds of area tax are tried on
  // the invoice.
  codes({{10}, {6, 0, ' ', 0, 'N', 0, 0}});
  ASSERT_EQ(dd_clear_group(2, invoice.slot()), RC_OK);
  ASSERT_EQ(dd_clear_group(2, invoice_line.slot()), RC_OK);
  const std::uint8_t one = 1;
  const std::uint8_t two = 2;
  ASSERT_EQ(dd_put_field(2, 30, &one, invoice.slot()), RC_OK);
  ASSERT_EQ(dd_put_field(2, 31, &two, invoice.slot()), RC_OK);
  ASSERT_EQ(dd_put_field(2, 188, &one, invoice_line.slot()), RC_OK);
  areas(1, 1, 1, 1);  // the order header would be taxed four times over
  // With order entry's own tax slot unset, the codes can only be read through the slot in billing.
  oe_ar_slot[AR_FILE_TAX_CODES] = -1;
  const OeTaxSlots billing{invoice.slot(), invoice_line.slot(), taxes.slot()};
  auto inv = [&](int field) {
    double v = 0;
    EXPECT_EQ(dd_get_field(2, field, &v, invoice.slot()), RC_OK);
    return v;
  };
  oe_sales_tax_on(billing, 2, 100, 'Y', 0);
  // The line's 50 at 10 percent puts 5 in header field 186 and line field 189, and leaves field
  // 116 at the 100 of the call before.
  oe_sales_tax_on(billing, 2, 50, 'Y', 1);
  EXPECT_DOUBLE_EQ(inv(116), 100);
  EXPECT_DOUBLE_EQ(inv(190), 10);
  EXPECT_DOUBLE_EQ(inv(191), 6);
  EXPECT_DOUBLE_EQ(inv(36), 10);
  EXPECT_DOUBLE_EQ(inv(121), 6);
  EXPECT_DOUBLE_EQ(inv(186), 5);
  double line_tax = 0;
  ASSERT_EQ(dd_get_field(2, 189, &line_tax, invoice_line.slot()), RC_OK);
  EXPECT_DOUBLE_EQ(line_tax, 5);
  for (int f : kTaxFields) EXPECT_DOUBLE_EQ(hdr(f), 0) << "order header field " << f;
  EXPECT_DOUBLE_EQ(ln(189), 0);
  // Both levels are taken back, since each wrote fields of its own; the loop below includes field
  // 186 from the line level.
  oe_sales_tax_on(billing, -2, -100, 'Y', 0);
  oe_sales_tax_on(billing, -2, -50, 'Y', 1);
  for (int f : kTaxFields) EXPECT_DOUBLE_EQ(inv(f), 0) << "invoice field " << f;
}

}  // namespace
