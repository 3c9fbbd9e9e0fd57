// The byte-buffer utilities: exact bytes, unsigned comparison, the blank and
// all-equal answers, and the byte-order swaps on bytes laid out by hand.
#include "lib/buf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Buf, FillCopySwapTouchExactlyTheirBytes) {
  unsigned char b[6] = {1, 2, 3, 4, 5, 6};
  // The value 0x1FF is wider than a byte, and only its low eight bits, 0xFF, are expected in b[1]
  // to b[3]. The neighbours 1 and 5 must survive.
  buf_fill(b + 1, 3, 0x1FF);
  EXPECT_EQ(std::memcmp(b, "\x01\xff\xff\xff\x05\x06", 6), 0);
  buf_fill(b, 0, 0);
  // A zero or a negative count writes nothing, so b[0] is still 1 afterwards.
  buf_fill(b, -4, 0);
  EXPECT_EQ(b[0], 1);

  char dst[5] = "wxyz";
  buf_copy("ab", dst + 1, 2);
  EXPECT_STREQ(dst, "wabz");

  char x[4] = "abc", y[4] = "XYZ";
  buf_swap(x, y, 2);
  EXPECT_STREQ(x, "XYc");
  EXPECT_STREQ(y, "abZ");
}

TEST(Buf, CompareIsUnsignedAndAnswersTheDifference) {
  EXPECT_EQ(buf_compare("ab", "aB", 2), 32);
  EXPECT_EQ(buf_compare("aB", "ab", 2), -32);
  // The texts differ only in their third byte, which a length of 2 leaves out.
  EXPECT_EQ(buf_compare("abc", "abd", 2), 0);
  // As unsigned bytes this is 255 - 1 = 254; signed chars would give -2.
  EXPECT_EQ(buf_compare("\xff", "\x01", 1), 254);
  EXPECT_EQ(buf_compare("x", "y", 0), 0);
}

TEST(Buf, BlankAndAllEqualTests) {
  EXPECT_EQ(buf_is_blank(""), -1);
  EXPECT_EQ(buf_is_blank("   "), -1);
  EXPECT_EQ(buf_is_blank(" a"), 0);
  EXPECT_EQ(buf_is_blank("\t"), 0);

  const unsigned char freed[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const unsigned char used[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(buf_all_equal(freed, 6, 0xFF), 0);
  EXPECT_EQ(buf_all_equal(used, 6, 0xFF), -1);
  EXPECT_EQ(buf_all_equal(used, 5, 0xFF), 0);
  // A length of zero counts as all equal, even though no byte of the array is 0x00.
  EXPECT_EQ(buf_all_equal(used, 0, 0x00), 0);
}

TEST(Buf, ByteOrderSwaps) {
  const unsigned char be[4] = {0x01, 0x02, 0x03, 0x04};
  std::uint32_t v;
  // Copying through memory lets the test check byte positions, so it holds on hosts of either byte
  // order.
  std::memcpy(&v, be, 4);
  const std::uint32_t s = buf_swap32(v);
  unsigned char out[4];
  std::memcpy(out, &s, 4);
  EXPECT_EQ(out[0], 0x04);
  EXPECT_EQ(out[1], 0x03);
  EXPECT_EQ(out[2], 0x02);
  EXPECT_EQ(out[3], 0x01);
  EXPECT_EQ(buf_swap32(buf_swap32(0xDEADBEEFu)), 0xDEADBEEFu);
  EXPECT_EQ(buf_swap16(0x1234), 0x3412);
  EXPECT_EQ(buf_swap16(0x00FF), 0xFF00);
}

TEST(Buf, RepeatAndUpperCase) {
  EXPECT_STREQ(buf_repeat_char('z', 3), "zzz");
  EXPECT_STREQ(buf_repeat_char('z', 0), "");
  // A count of 400 is cut to 255 characters.
  EXPECT_EQ(std::strlen(buf_repeat_char('-', 400)), 255u);
  EXPECT_STREQ(buf_repeat_char('x', -1), "");

  char t[] = "abc XYZ 1{}\xe1";
  EXPECT_EQ(buf_upper(t), t);
  EXPECT_STREQ(t, "ABC XYZ 1{}\xe1");
  EXPECT_EQ(buf_upper_char('q'), 'Q');
  // The backquote and the opening brace are the ASCII neighbours of 'a' and 'z', so these two
  // lines catch a range that is one too wide.
  EXPECT_EQ(buf_upper_char('`'), '`');
  EXPECT_EQ(buf_upper_char('{'), '{');
}

}  // namespace
