// Printers and ports: where each printer name of the system goes on Linux.
//
// The system prints to names: "LPT1"-"LPT3", "COM1"-"COM4", "PRN", "AUX" (the
// auxiliary port), and for the network and multi-user printer services
// "NET1"-"NET5" (network print queues) and "PRN0"-"PRN31" (attached system
// printers). Each name maps, through the settings file "PRINTERS.CFG" in the
// QUSER directory, to one of:
//
//   NAME = file PATH     appended to a file (a relative PATH lies under QUSER)
//   NAME = device PATH   written to a device (a printer port, a serial line)
//   NAME = queue QUEUE   spooled to a file, which is handed to `lp -d QUEUE FILE`
//                        (run directly, never through a shell) when the printer
//                        is closed, then deleted
//
// One setting per line; blank lines and lines starting with '#' are passed
// over; a name without a setting (and every name when the file is missing)
// prints to the file "SPOOL/<NAME>.PRN" under QUSER, appended. A QUEUE is a
// name of letters, digits, '_', '-' and '.'; a setting with any other
// character, or an unknown kind, is ignored (the name keeps its default).
//
// A printer is held by one station at a time: the open takes an exclusive OFD
// lock on the file or device, and another station's open answers 9 until it
// is closed. Queue spool files are per station ("SPOOL/<NAME>-<station>.PRN"),
// so a queue never refuses a station.
//
// Order of calls: os_print_open, any os_print_write, os_print_close.
#pragma once

inline constexpr int OS_PRINT_HANDLES = 4;

// Opens printer `name` for station `station` with the settings of the
// directory prefix `quser` (put in front of file names as it stands).
// 0 with *handle; 9 when the name is unknown, the file or device cannot be
// opened, or another station holds it; 13 when every handle is in use.
[[nodiscard]] int os_print_open(const char* name, const char* quser, int station, int* handle);

// Writes n bytes to the printer. 0, or the code of the failed write.
[[nodiscard]] int os_print_write(int handle, const void* buf, int n);

// Closes the printer (a queue's spool file goes to `lp`, and is deleted when
// `lp` took it). 0, or 9 when the queue's command failed (the spool file is
// kept).
int os_print_close(int handle);

// Where a printer name goes under the settings of `quser`, for messages and
// tests: "file PATH", "device PATH" or "queue QUEUE".
const char* os_print_target(const char* name, const char* quser);
