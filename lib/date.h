// Day numbers and date texts.
//
// A day number (int32) counts from day 1 = 1 January 1900 to day 73049 = 31
// December 2099. Every year whose last two digits divide by 4 is a leap year,
// except 2000, which is not; 1900 counts as one. So 12/31/99 is day 36525 and
// 01.01.00 (1 January 2000) day 36526. Day 0 stands for "no date".
//
// A date text is eight characters: two digits each of month, day and year
// with a separator that tells the century, '/' for 1900-1999 and '.' for
// 2000-2099 ("01.15.04" is 15 January 2004). The order is the station's date
// format as these routines read it, ses_date_format: day first when it is 2,
// month first for every other value (1, and 0 while no format is chosen).
// ses_date_order, which the station set-up and the date dialog keep equal to
// it, is not read here. "00/00/00" is the invalid date.
//
// Every routine here reads ses_date_format when it is called; date_check also
// reads the working date text ses_work_date_text (configured order) and works
// on ses_scratch_text in place. date_from_day answers a static buffer that the
// next call overwrites. Today's date comes from the platform clock
// (os_clock_now), which tests can fix.
#pragma once

#include <cstdint>

inline constexpr std::int32_t DATE_FIRST_OF_2000 = 36526;
inline constexpr std::int32_t DATE_LAST_DAY = 73049;  // 12.31.99, 31 December 2099
inline constexpr const char* DATE_INVALID_TEXT = "00/00/00";

// Checks the date typed in ses_scratch_text and rewrites it as a full date
// text in the configured order, or "00/00/00" when it is not a date. Forms:
// "." (the working date), MMDD and MM/DD (the working date's year and
// century), MMDDYY (the working date's century) and MM/DD/YY ('.' as the
// third character: 2000s); day first under date format 2. Trailing blanks
// are ignored. Always returns 0.
int date_check();

// The day number of a date text in the configured order; 0 for a text that
// does not check (month 0, "00/00/00", a day past the month's end, a
// separator other than '/' or '.').
std::int32_t date_to_day(const char* text);

// The date text of a day number in the configured order (static buffer): a
// day above 73049 is 73049, a day of 0 or below gives "00/00/00".
const char* date_from_day(std::int32_t day);

// Today's date from the clock as a date text in the configured order into
// date_out (9 bytes), and the time as "HH:MM" into time_out (6 bytes); either
// may be null.
void date_now_text(char* date_out, char* time_out);
