// An ANSI terminal station (xterm, tmux, the Linux console) for tests.
//
// The strings here are the ones the kit writes into the demo's UTCONFIG.DAT
// station records: one table, kAnsiStationStrings, offset by offset of the
// 810-byte station record (lib/ses.h SES_ST_*).
#pragma once

#include <cstdint>

struct AnsiStationString {
  int offset;         // in the station record
  const char* bytes;  // NUL-terminated, at most 24 bytes
  const char* what;
};

extern const AnsiStationString kAnsiStationStrings[];
extern const int kAnsiStationStringCount;

// What differs on the Linux console: its F1-F5 send ESC [ [ A to E.
extern const AnsiStationString kLinuxConsoleStrings[];
extern const int kLinuxConsoleStringCount;

// Fills rec (810 bytes) for an ANSI terminal: zeroes it, then the name
// "ANSI", the terminal strings, key sequences, line and fill characters,
// cursor addressing and display type 0.
void ansi_station_fill(std::uint8_t* rec);

// The same for the Linux console: the ANSI station with the name "LINUX" and
// the console's own F1-F5.
void linux_console_station_fill(std::uint8_t* rec);
