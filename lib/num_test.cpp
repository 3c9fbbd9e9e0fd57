// Number texts, parsing, decimal rounding and the running-number increment,
// each as a table of exact results.
#include "lib/num.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "lib/rc.h"

namespace {

// The parameter is a copy that num_round changes in place, so the table's constants stay
// untouched. A nonzero return is recorded as a failure, but the value still comes back for the
// caller's own check.
double rounded(double v, int decimals, int mode) {
  EXPECT_EQ(num_round(&v, decimals, mode), 0);
  return v;
}

TEST(NumRound, DecimalRoundingOnTheSixDecimalText) {
  struct R {
    double v;
    int decimals;
    int mode;
    double out;
  };
  // 2.3401 with 'U' stays 2.34 because its text is "2.340100" and the first dropped digit is 0,
  // while 2.341 drops a 1 and goes up. 1.4999999 is already "1.500000" as text, so it gives 2. For
  // the same reason 'T' at nine places still yields 1.234568: making the text rounds before the
  // mode applies.
  const R cases[] = {
      {2.345, 2, 'N', 2.35},
      {2.345, 2, 'U', 2.35},
      {2.345, 2, 'T', 2.34},
      {2.341, 2, 'N', 2.34},
      {2.341, 2, 'U', 2.35},
      {2.3401, 2, 'U', 2.34},
      {2.34, 2, 'U', 2.34},
      {2.349, 2, 0, 2.34},
      {-2.345, 2, 'N', -2.35},
      {-2.341, 2, 'U', -2.35},
      {-2.349, 2, 'X', -2.34},
      {-9.995, 2, 'N', -10.0},
      {9.995, 2, 'N', 10.0},
      {-0.5, 0, 'N', -1.0},
      {0.5, 0, 'N', 1.0},
      {0.49, 0, 'N', 0.0},
      {999999.995, 2, 'N', 1000000.0},
      // where rounding the binary value (std::round(v * 100) / 100) goes wrong
      {1.005, 2, 'N', 1.01},
      {2.675, 2, 'N', 2.68},
      {0.285, 2, 'N', 0.29},
      {1.015, 2, 'N', 1.02},
      {8.345, 2, 'N', 8.35},
      {-1.005, 2, 'N', -1.01},
      // only the first dropped digit of six decimals counts
      {1.4999999, 0, 'N', 2.0},
      {2.0000001, 2, 'U', 2.0},
      {2.00005, 4, 'N', 2.0001},
      {2.00001, 4, 'U', 2.0001},
      // only the low four bits of the decimals count; six and more keep six
      {2.345, 0x12, 'N', 2.35},
      {1.23456789, 6, 'U', 1.234568},
      {1.23456789, 9, 'T', 1.234568},
      {0.0000004, 15, 'N', 0.0},
      {123456789.125, 2, 'N', 123456789.13},
      {1e20, 2, 'N', 1e20},
      {-1e30, 0, 'U', -1e30},
  };
  // The comparison is exact, without a tolerance, so a result must be the very double that the
  // expected literal denotes.
  for (const R& c : cases)
    EXPECT_EQ(rounded(c.v, c.decimals, c.mode), c.out)
        << c.v << " to " << c.decimals << " mode " << static_cast<char>(c.mode);
  EXPECT_NE(std::round(1.005 * 100) / 100, 1.01);  // the fault the text rounding avoids
  // NaN compares unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(rounded(std::numeric_limits<double>::quiet_NaN(), 2, 'N')));
  EXPECT_EQ(rounded(-std::numeric_limits<double>::infinity(), 2, 'N'),
            -std::numeric_limits<double>::infinity());
  // The largest finite double has 309 integer digits, so this also needs room for a very long
  // intermediate text.
  EXPECT_EQ(rounded(1.7976931348623157e308, 2, 'U'), 1.7976931348623157e308);
  // -0.0 == 0.0 holds, so only signbit shows that a negative value rounded to zero keeps its sign.
  EXPECT_TRUE(std::signbit(rounded(-0.004, 2, 'N')));
}

TEST(NumFormat, ColumnsWithATrailingSign) {
  char out[64];
  struct I {
    int value;
    int width;
    int flags;
    const char* text;
  };
  // The sign column is set aside first: 12345 in width 4 leaves three digits and a blank, "123 ",
  // and width 1 leaves the sign column alone. -32768 needs its magnitude held in more than 16
  // signed bits. In 0x82 only the NUM_NO_SIGN bit matters; the 2 has no effect on integers.
  const I ints[] = {
      {-5, 4, 0, "  5-"},
      {5, 4, 0, "  5 "},
      {-5, 4, NUM_NO_SIGN, "  -5"},
      {12345, 4, 0, "123 "},
      {0, 3, 0, " 0 "},
      {7, 2, NUM_NO_SIGN, " 7"},
      {7, 2, 0x82, " 7"},
      {-32768, 7, 0, " 32768-"},
      {-32768, 4, 0, "327-"},
      {-32768, 7, NUM_NO_SIGN, " -32768"},
      {32767, 6, 0, "32767 "},
      {7, 1, 0, " "},
  };
  for (const I& c : ints) {
    EXPECT_EQ(num_format_int(static_cast<std::int16_t>(c.value), out, c.width, c.flags),
              static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(out, c.text) << c.value << " width " << c.width;
  }
  // The smallest 32-bit value is written as -2147483647 - 1 because 2147483648 does not fit an
  // int. Its magnitude does not fit either, yet the text must show it in full.
  const I longs[] = {
      {-70000, 8, 0, "  70000-"},
      {-70000, 8, NUM_NO_SIGN, "  -70000"},
      {123456789, 6, 0, "12345 "},
      {2147483647, 11, 0, "2147483647 "},
      {static_cast<int>(-2147483647 - 1), 12, 0, " 2147483648-"},
  };
  for (const I& c : longs) {
    num_format_long(c.value, out, c.width, c.flags);
    EXPECT_STREQ(out, c.text) << c.value << " width " << c.width;
  }
  struct D {
    double value;
    int width;
    int decimals;
    int mode;
    const char* text;
  };
  // Doubles widen instead of being cut: 12345.678 in width 6 gives eight characters. The sign is
  // chosen after rounding, so -0.004 to two places shows a blank and not '-'.
  const D doubles[] = {
      {-5.5, 8, 2, 'N', "   5.50-"},
      {5.5, 8, 2, 'N', "   5.50 "},
      {-5.5, 8, 0x82, 'N', "   -5.50"},
      {2.345, 10, 2, 'T', "     2.34 "},
      {2.345, 10, 2, 'N', "     2.35 "},
      {-0.004, 6, 2, 'N', " 0.00 "},
      {12345.678, 6, 1, 'N', "12345.7 "},
      {1.0, 4, 9, 'N', "1.000000000 "},
      {std::numeric_limits<double>::quiet_NaN(), 6, 2, 'N', "  nan "},
      {-std::numeric_limits<double>::infinity(), 6, 2, 'N', "  inf-"},
  };
  for (const D& c : doubles) {
    num_format_double(c.value, out, c.width, c.decimals, c.mode);
    EXPECT_STREQ(out, c.text) << c.value;
  }
  // The return value is the full length, 12, not the count stored: of "  123456.25 " only five
  // characters and the NUL fit here. A caller can detect a cut text by comparing the result with
  // its capacity.
  char small[6];
  EXPECT_EQ(num_format_double(123456.25, small, 12, 2, 'N'), 12);
  EXPECT_STREQ(small, "  123");
}

TEST(NumParse, TypedNumbers) {
  struct P {
    const char* text;
    int type;
    int rc;
    double value;
  };
  // On rows with RC_BAD_NUMBER the value column is a filler that is not compared. Two minus signs
  // do not cancel, so "-3-" is -3. Exponents are applied before the range check: "2.5e2" fits an
  // int16 as 250, while "1e10" is too large for an int32.
  const P cases[] = {
      {"12-", 'D', RC_OK, -12},
      {" 3.5 ", 'D', RC_OK, 3.5},
      {"a1", 'D', RC_BAD_NUMBER, 0},
      {"", 'D', RC_OK, 0},
      {"   ", 'I', RC_OK, 0},
      {"-7", 'I', RC_OK, -7},
      {"+4", 'L', RC_OK, 4},
      {".5", 'F', RC_OK, 0.5},
      {"12.9", 'I', RC_OK, 12},
      {"-12.9", 'L', RC_OK, -12},
      {"32767", 'I', RC_OK, 32767},
      {"-32768", 'I', RC_OK, -32768},
      {"32768", 'I', RC_BAD_NUMBER, 0},
      {"-32769", 'I', RC_BAD_NUMBER, 0},
      {"40000-", 'I', RC_BAD_NUMBER, 0},
      {"2147483647", 'L', RC_OK, 2147483647.0},
      {"-2147483648", 'L', RC_OK, -2147483648.0},
      {"2147483648", 'L', RC_BAD_NUMBER, 0},
      {"99999999999", 'L', RC_BAD_NUMBER, 0},
      {"1e999", 'D', RC_BAD_NUMBER, 0},
      {"5abc", 'D', RC_OK, 5},
      {"1 2", 'D', RC_OK, 1},
      {"12", 'X', RC_BAD_NUMBER, 0},
      {"*5", 'I', RC_BAD_NUMBER, 0},
      {"-3-", 'D', RC_OK, -3},
      {"007", 'I', RC_OK, 7},
      {"0", 'L', RC_OK, 0},
      // Only decimal numbers: no hexadecimal, infinity or not-a-number.
      {"0x1A", 'L', RC_BAD_NUMBER, 0},
      {"0X10", 'D', RC_BAD_NUMBER, 0},
      {"-0x10", 'I', RC_BAD_NUMBER, 0},
      {"inf", 'D', RC_BAD_NUMBER, 0},
      {"+inf", 'D', RC_BAD_NUMBER, 0},
      {"-infinity", 'L', RC_BAD_NUMBER, 0},
      {"nan", 'D', RC_BAD_NUMBER, 0},
      {"-nan", 'L', RC_BAD_NUMBER, 0},
      {"+nan", 'I', RC_BAD_NUMBER, 0},
      {"+-5", 'D', RC_BAD_NUMBER, 0},
      {"1e10", 'L', RC_BAD_NUMBER, 0},
      {"-1e10", 'I', RC_BAD_NUMBER, 0},
      {"1e999", 'L', RC_BAD_NUMBER, 0},
      {"2.5e2", 'I', RC_OK, 250},
  };
  for (const P& c : cases) {
    // These starting values differ from all the expected results, so a success that stores nothing
    // and a failure that writes to dest both show up.
    const std::int16_t i0 = 111;
    const std::int32_t l0 = 222;
    const double d0 = 333;
    std::int16_t i = i0;
    std::int32_t l = l0;
    double d = d0;
    // The pointer must match the type letter, since num_parse sees only a void*. 'F' and the
    // unknown 'X' share the double cell.
    void* dest = c.type == 'I'   ? static_cast<void*>(&i)
                 : c.type == 'L' ? static_cast<void*>(&l)
                                 : static_cast<void*>(&d);
    ASSERT_EQ(num_parse(c.text, dest, c.type), c.rc) << '"' << c.text << '"';
    // A double holds any int16 or int32 exactly, so one comparison serves all the types.
    const double got = c.type == 'I' ? i : c.type == 'L' ? l : d;
    const double unchanged = c.type == 'I' ? i0 : c.type == 'L' ? l0 : d0;
    EXPECT_EQ(got, c.rc == RC_OK ? c.value : unchanged) << '"' << c.text << '"';
  }
  std::int16_t i = 0;
  std::int32_t l = 0;
  double d = 0;
  EXPECT_EQ(num_parse_int("  -12", &i), RC_OK);
  EXPECT_EQ(i, -12);
  EXPECT_EQ(num_parse_long("70000", &l), RC_OK);
  EXPECT_EQ(l, 70000);
  EXPECT_EQ(num_parse_double("1.25-", &d), RC_OK);
  EXPECT_EQ(d, -1.25);
}

TEST(NumIncrementText, CarriesRoomAndOverflow) {
  struct T {
    const char* field;
    int length;
    const char* out;
  };
  // In "1.9" the 9 becomes 0, the carry passes over the point and 1 becomes 2, giving "2.0". In
  // "XA9" the carry meets 'A', so 'A' moves left over the lost 'X' and the new 1 takes its place:
  // "A10".
  const T cases[] = {
      {"  99", 4, " 100"},         {"A9", 2, "10"},
      {"1.9", 3, "2.0"},           {"99", 2, " 1"},
      {"    ", 4, "   1"},         {"00000099", 8, "00000100"},
      {"12345678", 8, "12345679"}, {"99999999", 8, "       1"},
      {"  SN99", 6, " SN100"},     {"SN0099    ", -10, "SN0100    "},
      {"ABC   ", -6, "ABC1  "},    {"999", -3, "1  "},
      {"7   ", -4, "8   "},        {"    ", -4, "1   "},
      {"XA9", 3, "A10"},
  };
  for (const T& c : cases) {
    char buf[32] = {};
    std::memcpy(buf, c.field, std::strlen(c.field));
    // The '#' takes the place of the NUL right after the field, so the routine has to work from
    // the length alone, and a write one character too far is caught below.
    buf[std::strlen(c.field)] = '#';
    num_increment_text(buf, c.length);
    EXPECT_EQ(std::string(buf, std::strlen(c.out)), c.out) << '"' << c.field << '"';
    EXPECT_EQ(buf[std::strlen(c.field)], '#');
  }
  // Here the field holds NULs after "AB1". Comparing exactly seven characters checks that they
  // come out as blanks.
  char serial[8] = "AB1";  // a NUL-ended text in a 7-character field
  num_increment_text(serial, -7);
  EXPECT_EQ(std::string(serial, 7), "AB2    ");
}

// The first pointer reads -2.0 after the second call, so a caller that needs both values must copy
// the first one before calling again.
TEST(NumDoubleRef, OneStaticCell) {
  double* a = num_double_ref(1.5);
  EXPECT_EQ(*a, 1.5);
  double* b = num_double_ref(-2.0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(*a, -2.0);
}

}  // namespace
