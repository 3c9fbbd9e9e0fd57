// The library's result codes: the one table.
//
// Every routine of the library that can fail answers one of these (an int,
// 0 for success). The programs hand a non-zero code to msg_report with their
// section number, and the code doubles as the number of the message shown, so
// the numbers are fixed by the message file and must not change.
#pragma once

inline constexpr int RC_OK = 0;             // success
inline constexpr int RC_NOT_FOUND = 1;      // file or record not found, path not found
inline constexpr int RC_EXISTS = 2;         // file already exists (create without replace)
inline constexpr int RC_DISK_FULL = 4;      // disk full
inline constexpr int RC_SHORT = 5;          // short or empty transfer: beyond the end of the file
inline constexpr int RC_LOCKED = 6;         // record locked by another station, any lock conflict
inline constexpr int RC_FILE_LOCKED = 7;    // file locked or access denied
inline constexpr int RC_NO_DRIVE = 9;       // drive or volume not available; printer not available
inline constexpr int RC_PRINTER_SETUP = 10; // printer attach or capture set-up failed
inline constexpr int RC_NOT_OPEN = 11;      // slot not open, or an unknown system error
inline constexpr int RC_BAD_HANDLE = 12;    // bad handle; key file not open
inline constexpr int RC_TOO_MANY = 13;      // too many open files (no slot or no handle)
inline constexpr int RC_IN_USE = 14;        // record in use (not free)
inline constexpr int RC_BAD_NUMBER = 21;    // a number text that cannot be read
inline constexpr int RC_ACCESS = 22;        // access refused
inline constexpr int RC_NO_COMPANY = 25;    // no company entry for the module
inline constexpr int RC_NO_MEMORY = 26;     // out of pool memory
inline constexpr int RC_FULL = 31;          // file full: no free record or node
inline constexpr int RC_INDEX_BAD = 32;     // key index unusable
inline constexpr int RC_KEY_NOT_FOUND = 33; // key not found
inline constexpr int RC_RANGE = 34;         // record number out of range
inline constexpr int RC_NO_FIELD = 35;      // no such field in the dictionary description
inline constexpr int RC_NO_GROUP = 36;      // no such field group; lock table full
inline constexpr int RC_BACK = 45;          // back or escape from an input routine
inline constexpr int RC_INVALID = 62;       // invalid entry
inline constexpr int RC_NO_DS = 66;         // company file (DS.DAT) missing
inline constexpr int RC_HELP = -1;          // F1 from an input routine

// The lock table is full: answered by the lock layer instead of RC_LOCKED so
// that no caller retries it for ever.
inline constexpr int RC_LOCK_TABLE_FULL = RC_NO_GROUP;
