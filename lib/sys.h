// Library start-up, operating-system type, station number and the end of the
// run.
//
// The library initialises itself lazily: the first file operation runs
// sys_init (once per process; later calls do nothing), the first need of the
// console or of the station number runs sys_station_init. On Linux there are
// no DOS, NetWare or Concurrent DOS services to ask: the detected type is 5
// (plain DOS semantics), which OSTYPE replaces when set; the station number is
// TERMNO taken modulo 32 into 0-31, else 0.
//
// The run ends only here: sys_exit(0) for an orderly end (status 0), the end
// signals (hang-up, terminate, quit) through sys_exit(signal) (status 255),
// sys_fatal_exit for every fatal stop (status 1). Each releases the lock
// table, closes every file slot, tears the screen down and restores the
// console first.
//
// Order of calls: sys_init, then sys_station_init (which runs sys_init itself
// when needed); sys_exit / sys_fatal_exit at any time.
#pragma once

#include <cstdint>

extern int sys_os_type;          // 5 plain, 6 NetWare, 7 Alloy, 9, 19, 23 Concurrent DOS
extern int sys_printer_count;    // highest printer number offered (31 before sys_init)
extern int sys_netware_version;  // 0 unless a NetWare server answered (never on Linux)
extern int sys_netware_subversion;
extern int sys_current_station;       // 0-31
extern bool sys_initialised;          // set by sys_init
extern bool sys_console_initialised;  // set by sys_station_init

// The overlay release, always written as two digits.
inline constexpr int SYS_OVERLAY_RELEASE = 2;
// The launcher that starts another overlay.
inline constexpr const char* SYS_LAUNCHER_NAME = "KORAXC.EXE";

// This executable's built-in request: module code, overlay number, release
// and ".OVR" ("KXOE0002.OVR"); set once at process start (pgm_install).
inline constexpr int SYS_OVERLAY_NAME_SIZE = 16;
extern char sys_own_overlay_name[SYS_OVERLAY_NAME_SIZE];

// Initialises the library once: operating-system type (OSTYPE replaces the
// detected one), printer count, TERMNO (a number 0-99), then the directories
// of QUSER, QPROGS and QFILES, each of which must be writable when set (else the run ends with
// "Invalid Environment Variable", status 1).
void sys_init();

// The detected operating-system type: always 5 (plain) on Linux.
int sys_detect_os();

// Checks the directory that environment variable `name` names: when it is
// set and no file can be created in it, shows "Invalid Environment Variable"
// with a line naming the variable, its value and the test file tried, and
// ends the run (status 1).
void sys_check_env_dir(const char* name);

// Whether a TERMNO text is a station number as a terminal sets it: one or
// two decimal digits (0-99, taken modulo 32), blanks around them allowed.
bool sys_termno_valid(const char* text);

// A TERMNO that is set, not empty and not a number 0-99 is refused with
// "Invalid Environment Variable" and a line saying what it must be; the run
// ends (status 1). Run by sys_init before the directories are checked.
void sys_check_termno();

// 0 when a file can be created in the directory `prefix` names (the prefix is
// put in front of the test file name as it stands), -1 when not. The test file
// "%sQ2YXTF%02d.TMP" (prefix, station number) is created exclusively without
// following links, then deleted.
int sys_dir_writable(const char* prefix);

// The station number 0-31 (TERMNO modulo 32, else 0 on Linux). The first call
// runs sys_init when needed, finds the number and installs the signals; later
// calls return the number found. The console's raw mode is the screen's: it is
// set on the first output (lib/scr).
int sys_station_init();

// The station number, running sys_init first when the library is not
// initialised.
int sys_station_number();

// The station number that a TERMNO text gives: its decimal value (an optional
// sign, then digits; anything else ends it; no digits: 0) modulo 32 into 0-31.
int sys_station_from_text(const char* text);

// The value of a decimal environment text as OSTYPE is read: an optional sign
// and digits, anything else ends it; no digits give 0. Bounded to int16.
int sys_env_number(const char* text);

// Ends the process: 0 orderly (status 0), a signal number (status 255, after
// "  SIGNAL n CAUGHT!").
[[noreturn]] void sys_exit(int signal);

// Ends the run after a fatal stop: the same clean-up as sys_exit, status 1.
[[noreturn]] void sys_fatal_exit();

// The short wait between retries of a lock answered 6 (about a millisecond).
void sys_delay();
