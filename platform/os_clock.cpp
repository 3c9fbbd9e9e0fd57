// The one clock (see os_clock.h).
#include "platform/os_clock.h"

#include <time.h>

#include "platform/os_calls.h"

namespace {

// Answers local time from a process-wide override when one is set, otherwise from the call table,
// converted afresh each time.
bool g_fixed = false;
OsClockTime g_fixed_time{};

}  // namespace

OsClockTime os_clock_now() {
  if (g_fixed) return g_fixed_time;
  long sec = 0, nsec = 0;
  // A failed read becomes second 0, which localtime_r still shifts by TZ, so west of Greenwich the
  // year is 1969.
  if (os_calls.clock_realtime(&sec, &nsec) != 0) sec = 0;
  const time_t t = static_cast<time_t>(sec);
  struct tm tm {};
  if (!::localtime_r(&t, &tm)) return OsClockTime{1970, 1, 1, 0, 0, 0};
  return OsClockTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

void os_clock_fix(const OsClockTime& t) {
  g_fixed_time = t;
  g_fixed = true;
}

void os_clock_unfix() { g_fixed = false; }

void os_sleep_ms(int ms) {
  if (ms > 0) (void)os_calls.sleep_ns(static_cast<long>(ms) * 1000000L);
}
