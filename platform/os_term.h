// The console: raw mode, bytes out, bytes in, type-ahead, code page 437.
//
// The system reads its keys from standard input and writes its screen to
// standard output. While the system runs the console is in raw mode: no line
// editing, no echo, no signals from keys (Ctrl-C and Ctrl-Z are keys of the
// system), no flow control, no CR-to-LF mapping, and no output processing (the
// screen routines send their own CR LF).
//
// Characters: the system's character set is code page 437. On a UTF-8 console
// (the locale's LC_ALL, LC_CTYPE or LANG names UTF-8) every output byte from
// 0x80 up is sent as its UTF-8 character, and a typed UTF-8 character comes back
// as its code page 437 byte; one without a code page 437 form is dropped. A
// terminal whose locale names no character set gets ASCII (os_term_ascii).
//
// Invariants and order of calls:
// - os_term_raw_on saves the settings it found once; os_term_raw_off and
//   os_term_restore put them back. Both may be called any number of times, in
//   any state; without a saved state they do nothing.
// - os_term_restore is async-signal-safe: the signal handlers call it before
//   the process ends. An exit handler restores the console too, so no way out
//   leaves it raw.
// - When standard input is not a terminal (a pipe in a test) raw mode is not
//   set and reading and writing still work.
#pragma once

#include <cstddef>
#include <cstdint>

// os_term_read_byte's answers besides a byte 0-255.
inline constexpr int OS_TERM_TIMEOUT = -1;  // nothing came within the time limit
inline constexpr int OS_TERM_EOF = -2;      // the console is gone (hang-up, end of input)
inline constexpr int OS_TERM_RESIZED = -3;  // the terminal changed its size meanwhile

// Puts the console into raw mode, saving its settings first. Returns 0, or -1
// when standard input is not a terminal (nothing changed).
int os_term_raw_on();

// Puts back the settings saved by os_term_raw_on (when any).
void os_term_raw_off();

// The same for the signal handlers: async-signal-safe, keeps errno.
void os_term_restore();

// Whether os_term_raw_on changed the console (async-signal-safe).
bool os_term_is_raw();

// The rows and columns of the console when standard output is a terminal
// that tells them: 0, else -1 (a file, a pipe: nothing to check).
int os_term_size(int* rows, int* cols);

// Watches (on) or stops watching the terminal's changes of size (SIGWINCH):
// after one, the next os_term_read_byte answers OS_TERM_RESIZED once.
void os_term_watch_resize(bool on);

// Writes n bytes to the console, code page 437 turned into UTF-8 on a UTF-8
// console; retries interrupted and partial writes. A console that refuses the
// bytes loses them (there is nowhere to report it).
void os_term_write(const char* bytes, std::size_t n);

// The count of bytes that os_term_write has sent to the console since the start
// of the process (after the UTF-8 conversion); for measurements.
std::uint64_t os_term_bytes_written();

// Reads one byte (a code page 437 byte on a UTF-8 console). timeout_ms < 0
// waits without a limit. Returns the byte, OS_TERM_TIMEOUT, OS_TERM_EOF, or
// OS_TERM_RESIZED when the terminal changed its size (os_term_watch_resize)
// before a byte came.
int os_term_read_byte(int timeout_ms);

// True when a byte is waiting to be read.
bool os_term_key_waiting();

// Discards the bytes typed ahead and not yet read.
void os_term_flush_input();

// Whether standard input is a terminal, that is whether anybody can answer a
// prompt: decided at the first use; tests may set it.
bool os_term_interactive();
void os_term_set_interactive(bool on);

// Whether output and input are converted (see above): decided from the locale
// at the first use; tests may set it.
bool os_term_utf8();
void os_term_set_utf8(bool on);

// Whether output bytes from 0x80 go out as ASCII: when the locale names no
// character set (none set, "C", "POSIX", a name without one) and the output
// is a terminal, whose character set is then unknown. Lines become '-' and
// '|', corners '+', accented letters their plain letter, the rest '?'.
// Decided with os_term_utf8; tests may set it (off: bytes as they stand).
bool os_term_ascii();
void os_term_set_ascii(bool on);

// The ASCII stand-in of one code page 437 byte (bytes below 0x80: themselves).
char os_term_cp437_to_ascii(std::uint8_t ch);

// The UTF-8 form of one code page 437 byte into out (up to 3 bytes); returns
// the count. Bytes below 0x80 are themselves.
int os_term_cp437_to_utf8(std::uint8_t ch, char* out);

// The code page 437 byte of a Unicode code point, or -1 when it has none.
int os_term_cp437_from_unicode(std::uint32_t cp);
