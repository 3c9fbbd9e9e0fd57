// Day numbers and date texts: the round trip over both centuries against the
// civil calendar, the typed forms of date_check with working dates in both
// centuries, texts that do not check, and today's date from a fixed clock.
#include "lib/date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "lib/pf.h"
#include "lib/ses.h"
#include "platform/os_clock.h"

namespace {

// Date order, clock and session texts are globals shared by the whole test program, so the fixture
// sets the order before a test and puts order and clock back afterwards.
class DateTest : public ::testing::Test {
 protected:
  void SetUp() override { ses_date_format = 1; }
  void TearDown() override {
    ses_date_format = 0;
    os_clock_unfix();
  }
  // Writes the working date and the typed text into the session globals, since date_check takes no
  // arguments and rewrites the scratch text in place. The result is returned as a std::string
  // copy, so a later call cannot change it.
  static std::string check(const char* typed, const char* work) {
    pf_sprintf(ses_work_date_text, "%s", work);
    pf_sprintf(ses_scratch_text, "%s", typed);
    EXPECT_EQ(date_check(), 0);
    return ses_scratch_text;
  }
};

// The 1900s hold 25 leap years, 1900 included: 100 * 365 + 25 = 36525. The 2000s hold 24, as 2000
// is not one: 36525 + 36500 + 24 = 73049.
TEST_F(DateTest, DayNumbersAtTheCenturyEdges) {
  struct D {
    const char* text;
    std::int32_t day;
  };
  const D cases[] = {
      {"01/01/00", 1},     {"01/31/00", 31},    {"02/28/00", 59},    {"02/29/00", 60},
      {"03/01/00", 61},    {"12/31/00", 366},   {"01/01/01", 367},   {"12/31/99", 36525},
      {"01.01.00", 36526}, {"02.28.00", 36584}, {"03.01.00", 36585}, {"01.01.01", 36891},
      {"02.29.04", 38045}, {"12.31.98", 72684}, {"01.01.99", 72685}, {"12.31.99", 73049},
  };
  for (const D& c : cases) {
    EXPECT_EQ(date_to_day(c.text), c.day) << c.text;
    EXPECT_STREQ(date_from_day(c.day), c.text) << c.day;
  }
  // Days outside 1 to 73049 are clamped or answered with the invalid text, so these cases have no
  // round trip.
  EXPECT_STREQ(date_from_day(0), "00/00/00");
  EXPECT_STREQ(date_from_day(-7), "00/00/00");
  EXPECT_STREQ(date_from_day(100000), "12.31.99");
  EXPECT_STREQ(date_from_day(73050), "12.31.99");
}

TEST_F(DateTest, EveryDayRoundTripsAndAgreesWithTheCivilCalendar) {
  // The system counts 1900 as a leap year and 2000 not, so from 1 March 1900
  // to 28 February 2000 its day number is one more than the civil count.
  using namespace std::chrono;
  // Base is 31 December 1899, so base + 1 day is day 1.
  const sys_days base = sys_days{year{1900} / January / 1} - days{1};
  std::int32_t expected = 1;
  for (sys_days d = base + days{1}; d <= sys_days{year{2099} / December / 31}; d += days{1}) {
    const year_month_day ymd{d};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
    // Day 60 has no civil counterpart: 28 February 1900 is 59, the counter then stands at 60, and
    // this step makes 1 March 61.
    if (y == 1900 && m == 3 && dd == 1) ++expected;  // the system's 02/29/00
    // The continue also skips the increment at the loop's end, so 28 February 2000 is 36584 and 1
    // March 36585.
    if (y == 2000 && m == 2 && dd == 29) continue;   // a day the system does not have
    char text[9];
    pf_sprintf(text, "%02d%c%02d%c%02d", m, y >= 2000 ? '.' : '/', dd, y >= 2000 ? '.' : '/',
               y % 100);
    // An assertion that stops the test is used because one slip in the count would make the days
    // after it fail too.
    ASSERT_EQ(date_to_day(text), expected) << text;
    ASSERT_STREQ(date_from_day(expected), text) << expected;
    ++expected;
  }
  // The counter ends one past the last day checked, which proves that the loop reached 31 December
  // 2099.
  EXPECT_EQ(expected, DATE_LAST_DAY + 1);
}

TEST_F(DateTest, DayFirstOrderReadsAndWritesDayFirst) {
  ses_date_format = 2;
  // 31 days of January plus 14 give 45.
  EXPECT_EQ(date_to_day("14/02/00"), 45);
  EXPECT_STREQ(date_from_day(45), "14/02/00");
  EXPECT_STREQ(date_from_day(36526), "01.01.00");
  EXPECT_EQ(date_to_day("31.12.99"), 73049);
  EXPECT_EQ(date_to_day("12/31/99"), 0);  // month 31
}

TEST_F(DateTest, TextsThatDoNotCheckAreDayZero) {
  // Among these, "02.29.00" fails because 2000 has no leap day here, and "12/31.99" because its
  // two separators differ.
  const char* bad[] = {"00/00/00", "13/01/99", "00/10/99", "02.29.00", "04/31/99", "12-31-99",
                       "12/31.99", "",         "1/1/99",   "ab/cd/ef", "12/00/99", "02/30/04"};
  for (const char* t : bad) EXPECT_EQ(date_to_day(t), 0) << t;
  EXPECT_EQ(date_to_day(nullptr), 0);
}

TEST_F(DateTest, CheckTakesEveryTypedForm) {
  struct C {
    const char* typed;
    const char* work;
    const char* out;
  };
  // A typed separator settles the century even without a year: on the working date 05.10.04,
  // "12/31" gives "12/31/04" but "1231" gives "12.31.04". "0229" depends on the working year:
  // valid for 84, not for 83.
  const C cases[] = {
      // 1900s working date
      {"1231", "05/10/84", "12/31/84"},
      {"12/31", "05/10/84", "12/31/84"},
      {"12.31", "05/10/84", "12.31.84"},
      {"123199", "05/10/84", "12/31/99"},
      {"12/31/99", "05/10/84", "12/31/99"},
      {"12.31.99", "05/10/84", "12.31.99"},
      {".", "05/10/84", "05/10/84"},
      {"0229", "05/10/84", "02/29/84"},
      {"0229", "05/10/83", "00/00/00"},
      {"02/29/00", "05/10/84", "02/29/00"},
      {"1231  ", "05/10/84", "12/31/84"},
      // 2000s working date
      {"1231", "05.10.04", "12.31.04"},
      {"12/31", "05.10.04", "12/31/04"},
      {"12.31", "05.10.04", "12.31.04"},
      {"123199", "05.10.04", "12.31.99"},
      {"12/31/99", "05.10.04", "12/31/99"},
      {".", "05.10.04", "05.10.04"},
      {"0229", "05.10.00", "00/00/00"},
      {"02.29.00", "05.10.04", "00/00/00"},
      {"02.29.04", "05.10.04", "02.29.04"},
      {"022900", "05.10.04", "00/00/00"},
      // not dates
      {"1332", "05/10/84", "00/00/00"},
      {"1200", "05/10/84", "00/00/00"},
      {"0015", "05/10/84", "00/00/00"},
      {"12/3", "05/10/84", "00/00/00"},
      {"abcd", "05/10/84", "00/00/00"},
      {"", "05/10/84", "00/00/00"},
      {"1231999", "05/10/84", "00/00/00"},
      {"12/31/999", "05/10/84", "00/00/00"},
      {"1231", "", "00/00/00"},
      {".", "", "00/00/00"},
  };
  for (const C& c : cases) EXPECT_EQ(check(c.typed, c.work), c.out) << c.typed << " on " << c.work;
}

TEST_F(DateTest, CheckUnderDayFirstOrder) {
  ses_date_format = 2;
  EXPECT_EQ(check("3112", "10.05.04"), "31.12.04");
  EXPECT_EQ(check("31/12/99", "10.05.04"), "31/12/99");
  EXPECT_EQ(check("1231", "10.05.04"), "00/00/00");
  EXPECT_EQ(check("29.02.00", "10.05.04"), "00/00/00");
  // Without separators the century comes from the working date, here the 1900s, so 29 February 00
  // exists; the dotted form above means 2000 and fails.
  EXPECT_EQ(check("290200", "10/05/84"), "29/02/00");
}

TEST_F(DateTest, CheckNeverRunsOffTheScratchText) {
  // The fill leaves no terminating zero, so the check has to stop at the buffer's size. The helper
  // is bypassed because it would write a terminated text.
  std::memset(ses_scratch_text, '1', SES_SCRATCH_SIZE);
  pf_sprintf(ses_work_date_text, "%s", "05/10/84");
  EXPECT_EQ(date_check(), 0);
  EXPECT_STREQ(ses_scratch_text, "00/00/00");
}

TEST_F(DateTest, NowFromTheFixedClock) {
  char date[9], time[6];
  // The 59 seconds are dropped, not rounded up: the time stays 13:07.
  os_clock_fix(OsClockTime{2004, 5, 10, 13, 7, 59});
  date_now_text(date, time);
  EXPECT_STREQ(date, "05.10.04");
  EXPECT_STREQ(time, "13:07");
  os_clock_fix(OsClockTime{1999, 12, 31, 0, 5, 0});
  date_now_text(date, time);
  EXPECT_STREQ(date, "12/31/99");
  EXPECT_STREQ(time, "00:05");
  ses_date_format = 2;
  os_clock_fix(OsClockTime{2004, 5, 10, 23, 59, 0});
  // Each output is asked for alone here, with null for the other.
  date_now_text(date, nullptr);
  EXPECT_STREQ(date, "10.05.04");
  date_now_text(nullptr, time);
  EXPECT_STREQ(time, "23:59");
}

}  // namespace
