// The formatting engine's own rules, checked against exact output: the
// precision cut, zero fill before the sign, 16-bit plain integers, %r, the
// engine's double conversion, and the bounded callers.
#include "lib/pf.h"

#include "platform/os_calls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* fmt;
  std::vector<PfArg> args;
  std::string out;
};

// Collects the engine's output through the callback, whose void pointer carries the string, so no
// buffer limit of a caller can hide a wrong length. The returned count must equal the number of
// characters delivered. The arguments go in as pointer and count, which lets a row give fewer than
// its format asks for.
std::string run(const char* fmt, const std::vector<PfArg>& args) {
  std::string s;
  const int n = pf_format([](void* c, char ch) { static_cast<std::string*>(c)->push_back(ch); }, &s,
                          fmt, args.data(), static_cast<int>(args.size()));
  EXPECT_EQ(n, static_cast<int>(s.size())) << fmt;
  return s;
}

// Longer than the 255 characters a converted text may have. The cycling letters make the place of
// the cut visible: the last one kept, index 254, is 'u'.
const std::string k300 = [] {
  std::string s;
  for (int i = 0; i < 300; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}();

TEST(PfFormat, ConversionsGiveTheEnginesExactText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each row differs in one rule. A plain %d keeps 16 bits, so 40000 gives 40000 - 65536 = -25536,
  // while %ld keeps 40000. Precision cuts the finished text ("1234" to "12"), and zeros fill in
  // front of the sign ("-5" to "000-5"). A negative width taken from an argument pads nothing, and
  // a missing argument reads as 0 or empty text. Doubles carry 16 significant digits, with zeros
  // after them.
  const std::vector<Case> cases = {
      {"plain text", {}, "plain text"},
      {"%d", {1234}, "1234"},
      {"%.2d", {1234}, "12"},
      {"%02d", {7}, "07"},
      {"[%-4d]", {7}, "[7   ]"},
      {"[%4.1s]", {"abc"}, "[   a]"},
      {"%05d", {-5}, "000-5"},
      {"%-05d|", {-5}, "-5   |"},
      {"%d", {-32768}, "-32768"},
      {"%d", {40000}, "-25536"},
      {"%d", {65536 + 3}, "3"},
      {"%ld", {40000}, "40000"},
      {"%ld", {-2147483647L - 1}, "-2147483648"},
      {"%lu", {-1}, "4294967295"},
      {"%u", {-1}, "65535"},
      {"%x", {-1}, "ffff"},
      {"%lx", {65535L}, "ffff"},
      {"%lx", {0x7fabcdefL}, "7fabcdef"},
      {"%o", {8}, "10"},
      {"%d", {0}, "0"},
      {"%*.*d", {6, 3, 12345}, "   123"},
      {"%*d|", {-5, 7}, "7|"},
      {"%.*s|", {-1, "abc"}, "|"},
      {"%*.*s", {5, 2, "abcdef"}, "   ab"},
      {"%c%c", {'A', 0x142}, "AB"},
      {"%5c", {'z'}, "    z"},
      {"%%", {}, "%"},
      {"%5%", {}, "    %"},
      {"%-5%|", {}, "%    |"},
      {"%q", {}, "q"},
      {"%3r", {'x'}, "xxx"},
      {"[%0r]", {'x'}, "[]"},
      {"%*r", {10, '-'}, "----------"},
      {"%-3r|", {'x'}, "xxx|"},
      {"%*R", {4, '='}, "===="},
      {"%s", {k300}, k300.substr(0, 255)},
      {"%300s", {"ab"}, std::string(298, ' ') + "ab"},
      {"%-25.25s|", {k300}, k300.substr(0, 25) + "|"},
      {"%s|%s", {"x"}, "x|"},
      {"%d %s", {}, "0 "},
      {"%s", {static_cast<const char*>(nullptr)}, ""},
      {"%s", {5}, ""},
      {"%d", {"text"}, "0"},
      {"%d", {12.7}, "12"},
      {"%f", {3}, "3.000000"},
      {"abc%", {}, "abc"},
      {"%-", {}, ""},
      {"%s%4s%2s%02d.DAT", {"/q/", "KXOE", "01", 7}, "/q/KXOE0107.DAT"},
      // Doubles: f
      {"%f", {0.0}, "0.000000"},
      {"%f", {-1.5}, "-1.500000"},
      {"%.2lf", {9.999}, "10.00"},
      {"%.2f", {99.996}, "100.00"},
      {"%.2f", {1.005}, "1.00"},  // binary 1.00499999999999989...
      {"%.2f", {2.345}, "2.35"},  // binary 2.34500000000000019...
      {"%.2f", {0.125}, "0.13"},  // exactly half way: up
      {"%.0f", {2.5}, "3"},
      {"%.1f", {-0.25}, "-0.3"},
      {"%.3e", {1.0625}, "1.063e+00"},
      {"%.2f", {0.004}, "0.00"},
      {"%.2f", {0.006}, "0.01"},
      {"%.0f", {0.4}, "0"},
      {"%.0f", {0.6}, "1"},
      {"%.3f", {0.05}, "0.050"},
      {"%8.2f", {3.14159}, "    3.14"},
      {"%08.2f", {-3.14159}, "000-3.14"},
      {"%.20f", {0.1}, "0.10000000000000000000"},
      {"%.3f", {123456789012345678.0}, "123456789012345700.000"},
      {"%.4s", {"abcdef"}, "abcd"},
      {"%.4f", {2.5}, "2.5000"},
      {"%f", {-0.0}, "0.000000"},
      // Doubles: e and g
      {"%e", {12345.678}, "1.234568e+04"},
      {"%e", {1e100}, "1.000000e+100"},
      {"%.2e", {0.0}, "0.00e+00"},
      {"%.0e", {9.6}, "1e+01"},
      {"%e", {-0.00012345}, "-1.234500e-04"},
      {"%g", {0.0001}, "0.000100000"},
      {"%g", {0.00001}, "1.00000e-05"},
      {"%g", {100.0}, "100.000"},
      {"%g", {1234567.0}, "1234570"},
      {"%g", {12345678.0}, "1.23457e+07"},
      {"%.3g", {9.9999}, "10.0"},
      // Not numbers
      {"%f", {nan}, "nan"},
      {"%8.2f", {inf}, "     inf"},
      {"%e", {-inf}, "-inf"},
  };
  // A failing row doesn't stop the loop, so one run shows every broken rule.
  for (const Case& c : cases) EXPECT_EQ(run(c.fmt, c.args), c.out) << "format " << c.fmt;
}

TEST(PfFormat, WideDoubleTextsAreCutNotOverrun) {
  // 1e300 in f has 301 integer digits: the text is cut at 255 characters.
  const std::string s = run("%f", {1e300});
  ASSERT_EQ(s.size(), 255u);
  EXPECT_EQ(s.substr(0, 17), "10000000000000000");
  // Zeros up to the cut show that digits past the engine's precision are filled in, not taken from
  // the binary value, and that the decimal point isn't reached.
  EXPECT_EQ(s.find_first_not_of('0', 1), std::string::npos);
  // A precision above the engine's largest is clamped, never overrun.
  EXPECT_EQ(run("%.300f", {1.0}).size(), 255u);
  EXPECT_EQ(run("%.9f", {1.0}), "1.000000000");
  const std::string m = run("%f", {-1.7976931348623157e308});
  EXPECT_EQ(m.size(), 255u);
  // The sign takes one of the 17 characters, leaving 16 digits: 1.7976931348623157 rounds to
  // ...2316.
  EXPECT_EQ(m.substr(0, 17), "-1797693134862316");
}

TEST(PfDoubleText, BoundedByItsCapacity) {
  char out[4];
  // The capacity counts the NUL, so three characters of "123.46" fit. The result is the length
  // stored, unlike pf_sprintf, which returns the full length. The last two arguments are the
  // decimals and the form, 1 for f and 0 for e.
  EXPECT_EQ(pf_double_text(123.456, out, sizeof out, 2, 1), 3);
  EXPECT_STREQ(out, "123");
  char one[1] = {'x'};
  EXPECT_EQ(pf_double_text(5.0, one, 1, 2, 1), 0);
  EXPECT_EQ(one[0], '\0');
  char big[PF_DOUBLE_TEXT_MAX];
  EXPECT_EQ(pf_double_text(2.0, big, sizeof big, 1, 0), 7);
  EXPECT_STREQ(big, "2.0e+00");
  // Sign, 309 integer digits, point and 254 decimals make 565 characters, so the buffer constant
  // must be at least 566.
  EXPECT_EQ(pf_double_text(-1.7976931348623157e308, big, sizeof big, 254, 1), 1 + 309 + 1 + 254);
}

TEST(PfIntegerDigits, WritesBackwardsBeforeTheEnd) {
  struct D {
    long long v;
    // A negative radix asks for a signed reading: the 16-bit value -1 gives "-1" with -10 but
    // "65535" with 10.
    int radix;
    int size;
    const char* out;
  };
  const D cases[] = {
      {-1, -10, 2, "-1"},         {-1, 16, 2, "ffff"},
      {-1, 10, 2, "65535"},       {0, 10, 2, "0"},
      {-32768, -10, 2, "-32768"}, {5, 2, 4, "101"},
      {-1, 16, 4, "ffffffff"},    {-2147483647 - 1, -10, 4, "-2147483648"},
      {255, 8, 4, "377"},
  };
  for (const D& c : cases) {
    char buf[40];
    // One byte stays behind the digits for the '#' marker. The 39 before it hold even 32 binary
    // digits.
    char* end = buf + sizeof buf - 1;
    *end = '#';
    // The function reads through a pointer and a size, so the value must sit in an object of
    // exactly that width.
    const std::int16_t h = static_cast<std::int16_t>(c.v);
    const std::int32_t w = static_cast<std::int32_t>(c.v);
    const char* first = c.size == 2 ? pf_integer_digits(&h, c.radix, end, 2)
                                    : pf_integer_digits(&w, c.radix, end, 4);
    EXPECT_EQ(std::string(first, static_cast<const char*>(end)), c.out)
        << c.v << " radix " << c.radix;
    // The digits end just before this position and no NUL is added, so a caller must place its own
    // terminator.
    EXPECT_EQ(*end, '#');
  }
  EXPECT_EQ(pf_is_digit('0'), 1);
  EXPECT_EQ(pf_is_digit('9'), 1);
  EXPECT_EQ(pf_is_digit('a'), 0);
  // '/' is the character code directly below '0', which checks the lower edge of the range.
  EXPECT_EQ(pf_is_digit('/'), 0);
}

TEST(PfSprintf, BoundedCallersStopAtTheEndAndLeaveANul) {
  char small[5];
  // Filled beforehand so that the NUL found below must have been written by the call.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(pf_sprintf(small, "%s", "abcdefgh"), 8);
  EXPECT_STREQ(small, "abcd");

  // Eight characters and the NUL fill the array completely, with nothing cut.
  char exact[9];
  EXPECT_EQ(pf_sprintf(exact, "%02d%c%02d%c%02d", 12, '/', 31, '/', 99), 8);
  EXPECT_STREQ(exact, "12/31/99");

  char guard[8] = {'a', 'a', 'a', 'a', 'Z', 'Z', 'Z', 'Z'};
  // The capacity given is half the array, so a write past it would change the first 'Z'. The
  // result still counts all 50 characters.
  EXPECT_EQ(pf_snprintf(guard, 4, "%*r", 50, '-'), 50);
  EXPECT_STREQ(guard, "---");
  EXPECT_EQ(guard[4], 'Z');

  char none[2] = {'q', 'q'};
  // With capacity 0 not even the NUL may be stored, yet the length is still counted.
  EXPECT_EQ(pf_snprintf(none, 0, "abc"), 3);
  EXPECT_EQ(none[0], 'q');

  EXPECT_EQ(pf_string("%s-%ld", "KXOE", 70000L), "KXOE-70000");
  // A repeat count isn't held to the 255-character cut of a converted text.
  EXPECT_EQ(pf_string("%*r", 3000, '.').size(), 3000u);
}

TEST(PfSprintf, TheSinkAppendsAtItsPosition) {
  char buf[4];
  PfSprintfTarget t{buf, sizeof buf, 0};
  for (char c : std::string("abcdef")) pf_sprintf_put(&t, c);
  // The position stops one short of the size, keeping the last byte for a NUL. The sink is called
  // alone here, so the text is compared by length.
  EXPECT_EQ(t.pos, 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

}  // namespace

namespace {

// At namespace scope because the replacement write function is a lambda without captures and can
// reach no local string.
std::string g_console;

TEST(PfPrintf, WritesThroughTheScreenWithACarriageReturnBeforeEachLineFeed) {
  // The console's writes are caught at the system-call table.
  const OsCallTable saved = os_calls;
  g_console.clear();
  os_calls.write = [](int, const void* p, std::size_t n) -> long {
    g_console.append(static_cast<const char*>(p), n);
    return static_cast<long>(n);
  };
  const int n = pf_printf("\nThe %s file is locked.%c\n", "UTCONFIG.DAT", '\a');
  // Restored before the checks, so later tests get the real table whatever the outcome.
  os_calls = saved;
  EXPECT_EQ(n, 35);  // the carriage returns are the sink's, not counted
  EXPECT_EQ(g_console, "\r\nThe UTCONFIG.DAT file is locked.\a\r\n");
}

}  // namespace

namespace {

// Whether v lies exactly half way between two texts of `decimals` decimals.
bool exact_half(double v, int decimals) {
  char t[600];
  std::snprintf(t, sizeof t, "%.400f", v);
  // Keeps the digits after the requested decimals: 0.125 with 2 leaves "5000...", a half, while
  // 0.126 leaves "6...".
  const std::string s = std::strchr(t, '.') + 1 + decimals;
  return s[0] == '5' && s.find_first_not_of('0', 1) == std::string::npos;
}

// Where the engine's rules and the C library's agree (no precision cut, no
// zero fill of a negative, 16-bit values given as 16-bit), both must give the
// same text; a fixed sequence of values is the oracle's input.
TEST(PfFormat, AgreesWithTheCLibraryWhereTheRulesCoincide) {
  // The seed must not be zero, since the shifts and exclusive-ors below would then yield zero
  // forever.
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  char c_text[128];
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t r = next();
    const auto h = static_cast<std::int16_t>(r);
    const auto w = static_cast<std::int32_t>(r >> 16);
    // A negative short is widened with its sign when passed, so the C library needs the mask to
    // print -1 as "ffff"; the engine narrows by itself. The 32-bit cast does the same for %lx
    // where long has 64 bits.
    std::snprintf(c_text, sizeof c_text, "%7d|%x|%o|%-9u|%ld|%lx", h,
                  static_cast<unsigned>(h) & 0xFFFF, static_cast<unsigned>(h) & 0xFFFF,
                  static_cast<unsigned>(h) & 0xFFFF, static_cast<long>(w),
                  static_cast<unsigned long>(static_cast<std::uint32_t>(w)));
    ASSERT_EQ(
        pf_string("%7d|%x|%o|%-9u|%ld|%lx", h, h, h, h, static_cast<long>(w), static_cast<long>(w)),
        c_text);
    // A double of 1 to 17 significant digits and a wide range of exponents.
    const double mant = static_cast<double>(r >> 11) / 9007199254740992.0;
    const int e10 = static_cast<int>(r % 41) - 20;
    const double v = (r & 1 ? -1 : 1) * mant * std::pow(10.0, e10);
    std::snprintf(c_text, sizeof c_text, "%.6e|%.3e", v, v);
    ASSERT_EQ(pf_string("%.6e|%.3e", v, v), c_text) << v;
    // Exact halves go up here and to even in the C library: left out.
    if (std::fabs(v) < 1e12 && !exact_half(v, 4) && !exact_half(v, 2)) {
      // Below 1e12 four decimals need at most 16 significant digits, which is as many as the
      // engine carries; larger values would differ by its zero fill.
      std::snprintf(c_text, sizeof c_text, "%.4f|%12.2f", v, v);
      ASSERT_EQ(pf_string("%.4f|%12.2f", v, v), c_text) << v;
    }
  }
}

}  // namespace
