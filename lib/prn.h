// Printer devices: one printer open at a time, chosen by number, and the
// print-mode strings of its printer record.
//
// What a number means depends on the operating-system type (sys_os_type):
//   type 5, 9, 19 and others  0-5: 0 and 1 "LPT1", 2-3 "LPT2"-"LPT3", 4-5 "COM1"-"COM2"
//   type 6 (network)          0 "PRN" (no capture); 1-5 network queues "NET1"-"NET5";
//                             6-8 "LPT1"-"LPT3"; 9-10 "COM1"-"COM2"
//   type 7                    0-7 "PRN0"-"PRN7", the system's printers
//   type 23                   0-31 "PRN0"-"PRN31" (printer n - 1, 0 for 0)
// Each name goes to a file, a device or a print queue (platform/os_print.h).
//
// PrinterRecord (810 bytes, record 33 + n of UTCONFIG.DAT; printer 99, the
// default, uses record 33 like printer 0), held in ses_printer_record:
//   OFFSET  SIZE     MEANING
//   0       25       not read
//   25      10 x 15  mode-on strings of print modes 0-9, NUL-terminated in 15
//   175     10 x 15  mode-off strings of print modes 0-9
//
// Order of calls: prn_setup (printer) to load the record, prn_open, prn_setup
// (-1/-2, mode) and prn_write, prn_close. A printer stays open until
// prn_close, a signal exit, or the next prn_open.
#pragma once

inline constexpr int PRN_DEFAULT = 99;
inline constexpr int PRN_RECORD_BASE = 33;
inline constexpr int PRN_MODE_ON = 25;
inline constexpr int PRN_MODE_OFF = 175;
inline constexpr int PRN_MODE_SIZE = 15;
inline constexpr int PRN_MODES = 10;

// The number of the open printer, -1 when none is open.
extern int prn_current;

// Opens printer n (99: the default, printer 0). 0; 9 when the number is out
// of range, the device cannot be opened or another station holds it; 10 when
// the set-up of a network capture or system printer fails.
[[nodiscard]] int prn_open(int n);

// Releases the open printer; nothing when none is open.
void prn_close();

// Writes to the open printer. With none open, the default printer is opened
// for this call and closed again; -10 when that open fails. Otherwise 0, or
// the code of a failed write.
int prn_write(const void* buf, int len);

// printer >= 0: loads that printer's record from UTCONFIG.DAT (errors reported
// in section 78 and returned); -1 sends the mode-on string of `mode`, -2 its
// mode-off string. Returns 0 or the reported code.
int prn_setup(int printer, int mode);

// The device name printer n maps to under the current operating-system type,
// or null when n is out of range (for messages and tests).
const char* prn_device_name(int n);
