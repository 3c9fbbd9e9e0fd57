// Day numbers and date texts (see date.h). The month tables are indexed
// only after the month was checked to be 1..12.
#include "lib/date.h"

#include <cstring>

#include "lib/pf.h"
#include "lib/ses.h"
#include "platform/os_clock.h"

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool day_first() { return ses_date_format == 2; }

// Leap years of the system: two digits dividing by 4, but not 2000.
bool is_leap(int yy, bool in_2000s) { return yy % 4 == 0 && !(in_2000s && yy == 0); }

int month_length(int m, int yy, bool in_2000s) {
  return m == 2 && is_leap(yy, in_2000s) ? 29 : kMonthDays[m - 1];
}

int year_length(int yy, bool in_2000s) { return is_leap(yy, in_2000s) ? 366 : 365; }

// Two decimal digits at p into *v; false when either is not a digit.
bool two_digits(const char* p, int* v) {
  if (!pf_is_digit(p[0]) || !pf_is_digit(p[1])) return false;
  *v = (p[0] - '0') * 10 + (p[1] - '0');
  return true;
}

bool valid(int m, int d, int yy, bool in_2000s) {
  return m >= 1 && m <= 12 && d >= 1 && d <= month_length(m, yy, in_2000s);
}

// Writes the date text of month, day, year in the configured order (9 bytes).
void write_date(char* out, int m, int d, int yy, char sep) {
  const int first = day_first() ? d : m;
  const int second = day_first() ? m : d;
  pf_snprintf(out, 9, "%02d%c%02d%c%02d", first, sep, second, sep, yy);
}

// Parses the numbers of a typed date by its length; false when the form is
// not one of the five.
bool parse_typed(const char* t, int* first, int* second, int* yy, char* sep) {
  const char* w = ses_work_date_text;
  const char work_sep = w[0] && w[1] && w[2] == '.' ? '.' : '/';
  if (!two_digits(t, first)) return false;
  switch (std::strlen(t)) {
    case 4:
      *sep = work_sep;
      return two_digits(t + 2, second) && std::strlen(w) >= 8 && two_digits(w + 6, yy);
    case 5:
      *sep = t[2] == '.' ? '.' : '/';
      return two_digits(t + 3, second) && std::strlen(w) >= 8 && two_digits(w + 6, yy);
    case 6:
      *sep = work_sep;
      return two_digits(t + 2, second) && two_digits(t + 4, yy);
    case 8:
      *sep = t[2] == '.' ? '.' : '/';
      return two_digits(t + 3, second) && two_digits(t + 6, yy);
    default:
      return false;
  }
}

}  // namespace

int date_check() {
  char* t = ses_scratch_text;
  t[SES_SCRATCH_SIZE - 1] = '\0';
  if (t[0] == '.') pf_snprintf(t, SES_SCRATCH_SIZE, "%.8s", ses_work_date_text);
  std::size_t n = std::strlen(t);
  while (n > 0 && t[n - 1] == ' ') t[--n] = '\0';
  int first = 0, second = 0, yy = 0;
  char sep = '/';
  if (parse_typed(t, &first, &second, &yy, &sep)) {
    const int m = day_first() ? second : first;
    const int d = day_first() ? first : second;
    if (valid(m, d, yy, sep == '.')) {
      write_date(t, m, d, yy, sep);
      return 0;
    }
  }
  pf_snprintf(t, SES_SCRATCH_SIZE, "%s", DATE_INVALID_TEXT);
  return 0;
}

std::int32_t date_to_day(const char* text) {
  int first = 0, second = 0, yy = 0;
  if (!text || !two_digits(text, &first) || !two_digits(text + 3, &second) ||
      !two_digits(text + 6, &yy))
    return 0;
  const char sep = text[2];
  if ((sep != '/' && sep != '.') || text[5] != sep) return 0;
  const bool in_2000s = sep == '.';
  const int m = day_first() ? second : first;
  const int d = day_first() ? first : second;
  if (!valid(m, d, yy, in_2000s)) return 0;
  // Leap days of the years before yy: 1900 counts, 2000 does not.
  const int leap_days = in_2000s ? (yy > 0 ? (yy - 1) / 4 : 0) : (yy + 3) / 4;
  const int this_leap = m > 2 && is_leap(yy, in_2000s) ? 1 : 0;
  const std::int32_t n = 365 * yy + leap_days + kDaysBefore[m - 1] + this_leap + d;
  return in_2000s ? DATE_FIRST_OF_2000 - 1 + n : n;
}

const char* date_from_day(std::int32_t day) {
  static char text[9];
  if (day <= 0) {
    pf_sprintf(text, "%s", DATE_INVALID_TEXT);
    return text;
  }
  if (day > DATE_LAST_DAY) day = DATE_LAST_DAY;
  const bool in_2000s = day >= DATE_FIRST_OF_2000;
  std::int32_t r = in_2000s ? day - (DATE_FIRST_OF_2000 - 1) : day;
  int yy = 0;
  while (r > year_length(yy, in_2000s)) r -= year_length(yy++, in_2000s);
  int m = 1;
  while (r > month_length(m, yy, in_2000s)) r -= month_length(m++, yy, in_2000s);
  write_date(text, m, static_cast<int>(r), yy, in_2000s ? '.' : '/');
  return text;
}

void date_now_text(char* date_out, char* time_out) {
  const OsClockTime now = os_clock_now();
  if (date_out)
    write_date(date_out, now.month, now.day, now.year % 100, now.year >= 2000 ? '.' : '/');
  if (time_out) pf_snprintf(time_out, 6, "%02d:%02d", now.hour, now.minute);
}
