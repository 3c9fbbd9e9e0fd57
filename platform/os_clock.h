// The one clock of the system: the local date and time, and a short sleep.
//
// Every routine that needs today's date or the time of day asks
// os_clock_now(); nothing else reads the system clock. The clock is the
// process's local time (TZ), read through the system-call table
// (os_calls.clock_realtime), so Debian's faketime fixes it for whole
// processes. Unit tests fix it inside the process with os_clock_fix() and give
// it back with os_clock_unfix(); a fixed time does not advance.
//
// os_sleep_ms waits about the given number of milliseconds (the retry delay
// of lock loops); a signal may end the wait early.
#pragma once

struct OsClockTime {
  int year;    // e.g. 2004
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-60
};

// The local date and time now: the fixed time when one is set, else the
// system clock (the Unix epoch in local time should the clock not answer).
OsClockTime os_clock_now();

// Fixes the clock at t until os_clock_unfix() (for unit tests).
void os_clock_fix(const OsClockTime& t);

// Gives the clock back to the system.
void os_clock_unfix();

// Sleeps about ms milliseconds (nothing for ms <= 0).
void os_sleep_ms(int ms);
