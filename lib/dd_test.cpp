// Tests of the dictionary's field access: stored forms, change flags, groups.
#include "lib/dd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/rec.h"

namespace {

// One slot with a hand-made field table over a 64-byte buffer and save area.
class FieldSlot : public ::testing::Test {
 protected:
  // No file is opened for this slot: SetUp fills its entry in file_slots by hand, which is all the
  // field access needs.
  static constexpr int kSlot = 40;
  // The first 64 bytes stand for the record, the last 32 for the save area, where fields 8 and 9
  // have their saved copies at 64 and 68.
  std::uint8_t buf[64 + 32] = {};
  std::vector<FieldEntry> table;

  void SetUp() override {
    // The 0xEE fill differs from blanks and zeros, so a byte that was never written, or written by
    // mistake, shows up.
    std::memset(buf, 0xEE, sizeof buf);
    // {number, group, type, value, saved, len, flag}
    table = {
        {1, 2, 'T', buf + 0, nullptr, 10, 'X'},   // text
        {2, 2, 'I', buf + 10, nullptr, 2, 'X'},   // int16
        {3, 2, 'L', buf + 12, nullptr, 4, 'X'},   // int32
        {4, 2, 'J', buf + 16, nullptr, 4, 'X'},   // date
        {5, 2, 'F', buf + 20, nullptr, 4, 'X'},   // fixed point
        {6, 2, 'D', buf + 24, nullptr, 8, 'X'},   // double
        {7, 2, 'Y', buf + 32, nullptr, 3, 'X'},   // raw
        {8, 2, 'T', buf + 35, buf + 64, 4, 'N'},  // secondary-key part
        {9, 2, 'T', buf + 39, buf + 68, 4, 'P'},  // primary-key part
        {1, 1, 'L', buf + 0, nullptr, 4, 'X'},    // control record view
        {-1, 0xFF, 0, buf, nullptr, 0, 'X'},
    };
    // The slot only points at the vector's storage, so a test must not add or remove rows while
    // the slot is in use.
    FileSlot& s = file_slots[kSlot];
    s.fields = table.data();
    std::memcpy(s.module, "KXOE", 5);
    std::memcpy(s.company, "01", 3);
    s.file_no = 2;
    s.type = 'M';
  }
  // file_slots outlives the fixture, so the pointer is dropped before the vector it points into is
  // destroyed.
  void TearDown() override { file_slots[kSlot].fields = nullptr; }

  std::vector<std::uint8_t> bytes(int off, int n) { return {buf + off, buf + off + n}; }
};

TEST_F(FieldSlot, TextIsPaddedCutAndGivenBackWithNul) {
  ASSERT_EQ(dd_put_field(2, 1, "AB", kSlot), 0);
  EXPECT_EQ(std::memcmp(buf, "AB        ", 10), 0);
  char out[16];
  // With 'z' in every byte, the NUL expected at out[10] can only come from the get.
  std::memset(out, 'z', sizeof out);
  ASSERT_EQ(dd_get_field(2, 1, out, kSlot), 0);
  EXPECT_EQ(std::memcmp(out, "AB        \0", 11), 0);
  // A text longer than the field stops at the field's length.
  ASSERT_EQ(dd_put_field(2, 1, "ABCDEFGHIJKLMN", kSlot), 0);
  EXPECT_EQ(std::memcmp(buf, "ABCDEFGHIJ", 10), 0);
  // Byte 10 is the first byte of field 2, so its fill proves that the long text did not run into
  // the next field.
  EXPECT_EQ(buf[10], 0xEE);
}

TEST_F(FieldSlot, IntegersAndDatesAreBigEndian) {
  const std::int16_t i = -2;
  const std::int32_t l = 0x01020304;
  const std::int32_t j = 36525;
  ASSERT_EQ(dd_put_field(2, 2, &i, kSlot), 0);
  ASSERT_EQ(dd_put_field(2, 3, &l, kSlot), 0);
  ASSERT_EQ(dd_put_field(2, 4, &j, kSlot), 0);
  EXPECT_EQ(bytes(10, 2), (std::vector<std::uint8_t>{0xFF, 0xFE}));
  EXPECT_EQ(bytes(12, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // 36525 is 0x8EAD, stored with the high byte first.
  EXPECT_EQ(bytes(16, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x8E, 0xAD}));
  std::int16_t i2 = 0;
  std::int32_t l2 = 0, j2 = 0;
  ASSERT_EQ(dd_get_field(2, 2, &i2, kSlot), 0);
  ASSERT_EQ(dd_get_field(2, 3, &l2, kSlot), 0);
  ASSERT_EQ(dd_get_field(2, 4, &j2, kSlot), 0);
  EXPECT_EQ(i2, -2);
  EXPECT_EQ(l2, l);
  EXPECT_EQ(j2, j);
}

// Halves round away from zero on both sides: 1.00005 x 10000 is 10000.5 and is stored as 10001,
// its negative as -10001. The case 214748.3647 gives the largest int32, and 0.00004 gives 0.4,
// stored as 0.
TEST_F(FieldSlot, FixedPointRoundsToFourDecimals) {
  struct Case {
    double put;
    std::int32_t stored;
    double got;
  };
  const Case cases[] = {
      {12.34567, 123457, 12.3457},
      {1.00005, 10001, 1.0001},
      {-12.34567, -123457, -12.3457},
      {-1.00005, -10001, -1.0001},
      {0.0, 0, 0.0},
      {214748.3647, 2147483647, 214748.3647},
      {0.00004, 0, 0.0},
      {99.99995, 1000000, 100.0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(dd_put_field(2, 5, &c.put, kSlot), 0);
    // The unsigned form lets the shifts below pick out the bytes of negative values too.
    const std::uint32_t u = static_cast<std::uint32_t>(c.stored);
    EXPECT_EQ(bytes(20, 4), (std::vector<std::uint8_t>{std::uint8_t(u >> 24), std::uint8_t(u >> 16),
                                                       std::uint8_t(u >> 8), std::uint8_t(u)}))
        << c.put;
    // A start value that no case expects makes a get that writes nothing fail, even for the 0.0
    // case.
    double got = 1e9;
    ASSERT_EQ(dd_get_field(2, 5, &got, kSlot), 0);
    EXPECT_DOUBLE_EQ(got, c.got) << c.put;
  }
}

TEST_F(FieldSlot, DoubleIsLittleEndianAndRounded) {
  const double v = 1.5;  // 0x3FF8000000000000
  ASSERT_EQ(dd_put_field(2, 6, &v, kSlot), 0);
  EXPECT_EQ(bytes(24, 8), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  const double w = 2.123456;
  ASSERT_EQ(dd_put_field(2, 6, &w, kSlot), 0);
  double got = 0;
  ASSERT_EQ(dd_get_field(2, 6, &got, kSlot), 0);
  // The put has already rounded 2.123456 to 2.1235, so the lost decimals cannot come back.
  EXPECT_DOUBLE_EQ(got, 2.1235);
}

TEST_F(FieldSlot, RawBytesAreCopied) {
  // The leading zero byte shows that raw fields do not stop at a NUL as texts do.
  const std::uint8_t raw[3] = {0, 0x80, 0xFF};
  ASSERT_EQ(dd_put_field(2, 7, raw, kSlot), 0);
  EXPECT_EQ(bytes(32, 3), (std::vector<std::uint8_t>{0, 0x80, 0xFF}));
}

TEST_F(FieldSlot, ChangeFlagsFollowTheSavedCopy) {
  std::memcpy(buf + 64, "OLD ", 4);
  std::memcpy(buf + 35, "OLD ", 4);
  FieldEntry* f = dd_find_field(2, 8, kSlot);
  ASSERT_NE(f, nullptr);
  // The text is padded to "OLD " before it counts as equal to the saved copy, so the flag stays
  // 'N'.
  ASSERT_EQ(dd_put_field(2, 8, "OLD", kSlot), 0);
  EXPECT_EQ(f->flag, 'N');
  ASSERT_EQ(dd_put_field(2, 8, "NEW", kSlot), 0);
  EXPECT_EQ(f->flag, 'Y');
  // The flag compares with the saved copy, not with the value put before. Had the put of "NEW"
  // altered the saved copy, this one would give 'Y'.
  ASSERT_EQ(dd_put_field(2, 8, "OLD", kSlot), 0);
  EXPECT_EQ(f->flag, 'N');
  // A primary-key part keeps 'P' whatever is put.
  ASSERT_EQ(dd_put_field(2, 9, "XYZ", kSlot), 0);
  // The saved copy of field 9 still holds the 0xEE fill, so the value does differ from it and the
  // flag stays 'P' all the same.
  EXPECT_EQ(dd_find_field(2, 9, kSlot)->flag, 'P');
}

TEST_F(FieldSlot, RefreshCopiesValuesAndClearsFlags) {
  // The saved copy is still fill here, so this put counts as a change and gives the refresh a 'Y'
  // to reset.
  ASSERT_EQ(dd_put_field(2, 8, "NEW", kSlot), 0);
  EXPECT_EQ(dd_find_field(2, 8, kSlot)->flag, 'Y');
  dd_refresh_saved(2, kSlot);
  EXPECT_EQ(dd_find_field(2, 8, kSlot)->flag, 'N');
  EXPECT_EQ(std::memcmp(buf + 64, "NEW ", 4), 0);
}

TEST_F(FieldSlot, MissingFieldsAndGroupsAreRefused) {
  char out[16];
  EXPECT_EQ(dd_get_field(2, 99, out, kSlot), 35);
  EXPECT_EQ(dd_put_field(3, 1, "A", kSlot), 35);
  EXPECT_EQ(dd_clear_group(5, kSlot), 36);
  EXPECT_EQ(dd_get_field(2, 1, out, 49), 35);  // a slot without a table
  // A negative slot number gives null instead of being used as an index.
  EXPECT_EQ(dd_find_field(0, 0, -1), nullptr);
  // Number 0 matches any field, so the search passes the nine rows of group 2 and stops at the
  // first row of group 1.
  EXPECT_EQ(dd_find_field(1, 0, kSlot)->number, 1);
  EXPECT_EQ(dd_find_field(1, 0, kSlot)->group, 1);
  EXPECT_EQ(dd_find_field(0, 3, kSlot)->type, 'L');
}

TEST_F(FieldSlot, ClearGroupBlanksTextsAndZeroesTheRest) {
  // This put sets the flag to 'Y', so the 'N' expected at the end must come from the clear.
  ASSERT_EQ(dd_put_field(2, 8, "NEW", kSlot), 0);
  ASSERT_EQ(dd_clear_group(2, kSlot), 0);
  EXPECT_EQ(std::memcmp(buf, "          ", 10), 0);
  EXPECT_EQ(bytes(10, 2), (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(bytes(24, 8), std::vector<std::uint8_t>(8, 0));
  // After a clear, 'N' does not mean equal to the saved copy: the field is blank while its copy
  // still holds the fill.
  EXPECT_EQ(dd_find_field(2, 8, kSlot)->flag, 'N');
  EXPECT_EQ(buf[64], 0xEE);  // saved copies are left alone
}

}  // namespace
