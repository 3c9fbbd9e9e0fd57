// The console (see os_term.h): termios raw mode, console bytes and code page 437.
#include "platform/os_term.h"

#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/os_calls.h"

namespace {

constexpr int kIn = 0;
constexpr int kOut = 1;
// A typed UTF-8 character arrives in one write; its continuation bytes are
// waited for this long at most.
constexpr int kContinuationWaitMs = 50;

volatile std::sig_atomic_t g_resized = 0;  // a SIGWINCH came since the last look
struct termios g_saved;
volatile bool g_saved_valid = false;
bool g_atexit_done = false;
int g_utf8 = -1;         // the character set (kRaw, kUtf8, kAscii); -1 not decided yet
int g_interactive = -1;  // -1 not decided yet
std::uint64_t g_written = 0;

// Unicode code points of the code page 437 bytes 0x80-0xFF.
constexpr std::uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr int kRaw = 0;    // code page 437 bytes as they stand
constexpr int kUtf8 = 1;   // converted to UTF-8 and back
constexpr int kAscii = 2;  // bytes from 0x80 sent as their nearest ASCII

// The locale's name as the C library picks it: LC_ALL, LC_CTYPE, then LANG;
// null when none is set.
const char* locale_name() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != 0) return v;
  }
  return nullptr;
}

bool names_utf8(const char* v) {
  return std::strstr(v, "UTF-8") || std::strstr(v, "utf-8") || std::strstr(v, "UTF8") ||
         std::strstr(v, "utf8");
}

// UTF-8 when the locale names it; the bytes as they stand when it names
// another character set ("de_DE.ISO-8859-1") or when the output is no
// terminal (a file keeps the system's bytes); else (no locale, "C",
// "POSIX", a locale without a character set) the terminal's character set
// is unknown and only ASCII is sure to show.
int decide_charset() {
  const char* v = locale_name();
  if (v != nullptr && names_utf8(v)) return kUtf8;
  if (v != nullptr && std::strchr(v, '.') != nullptr) return kRaw;
  struct termios t;
  return os_calls.tcgetattr(kOut, &t) == 0 ? kAscii : kRaw;
}

// The nearest ASCII of code page 437's letters 0x80-0xA5.
constexpr char kLatinAscii[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";

// The ASCII stand-in of one code page 437 byte from 0x80: lines '-' and
// '|', corners and crossings '+', shades and blocks '#', letters without
// their accents, anything else '?'.
char ascii_of(std::uint8_t ch) {
  if (ch < 0x80) return static_cast<char>(ch);
  if (ch <= 0xA5) return kLatinAscii[ch - 0x80];
  const std::uint32_t cp = kCp437High[ch - 0x80];
  if (cp == 0x2500 || cp == 0x2550) return '-';
  if (cp == 0x2502 || cp == 0x2551) return '|';
  if (cp > 0x2500 && cp < 0x2580) return '+';
  if (cp >= 0x2580 && cp < 0x25A0) return '#';
  if (cp == 0x00DF) return 's';
  if (cp == 0x00A0) return ' ';
  return '?';
}

void restore_at_exit() { os_term_restore(); }

// Writes all n bytes unconverted; gives up on a write that fails otherwise
// than by an interruption.
void write_all(const char* p, std::size_t n) {
  while (n > 0) {
    const long w = os_calls.write(kOut, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
    g_written += static_cast<std::uint64_t>(w);
  }
}

void on_resize(int) { g_resized = 1; }

// One raw byte, or OS_TERM_TIMEOUT / OS_TERM_EOF / OS_TERM_RESIZED.
int read_raw(int timeout_ms) {
  for (;;) {
    if (g_resized) {
      g_resized = 0;
      return OS_TERM_RESIZED;
    }
    const int ready = os_calls.poll_in(kIn, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return OS_TERM_EOF;
    if (ready == 0) return OS_TERM_TIMEOUT;
    unsigned char b = 0;
    const long n = os_calls.read(kIn, &b, 1);
    if (n == 1) return b;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return OS_TERM_EOF;
  }
}

// The count of continuation bytes after a UTF-8 lead byte, -1 for a byte that
// cannot lead.
int continuation_count(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// Decodes the character that begins with `lead`; returns its code page 437
// byte, -1 when it has none or is malformed, or OS_TERM_EOF.
int read_utf8_rest(int lead) {
  const int more = continuation_count(lead);
  if (more < 0) return -1;
  std::uint32_t cp = static_cast<std::uint32_t>(lead) & (0x3Fu >> more);
  for (int i = 0; i < more; ++i) {
    const int b = read_raw(kContinuationWaitMs);
    if (b == OS_TERM_EOF) return OS_TERM_EOF;
    if (b < 0 || (b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (static_cast<std::uint32_t>(b) & 0x3F);
  }
  return os_term_cp437_from_unicode(cp);
}

}  // namespace

int os_term_raw_on() {
  struct termios t;
  if (!g_saved_valid) {
    if (os_calls.tcgetattr(kIn, &t) != 0) return -1;
    g_saved = t;
    g_saved_valid = true;
    if (!g_atexit_done) {
      g_atexit_done = true;
      std::atexit(restore_at_exit);
    }
  }
  t = g_saved;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return os_calls.tcsetattr(kIn, TCSADRAIN, &t) == 0 ? 0 : -1;  // keeps type-ahead
}

void os_term_raw_off() {
  if (!g_saved_valid) return;
  (void)os_calls.tcsetattr(kIn, TCSADRAIN, &g_saved);
  g_saved_valid = false;
}

void os_term_restore() {
  const int saved_errno = errno;
  if (g_saved_valid) (void)os_calls.tcsetattr(kIn, TCSANOW, &g_saved);
  errno = saved_errno;
}

bool os_term_is_raw() { return g_saved_valid; }

int os_term_size(int* rows, int* cols) {
  struct termios t;
  if (os_calls.tcgetattr(kOut, &t) != 0) return -1;
  if (os_calls.winsize(kOut, rows, cols) != 0 || *rows <= 0 || *cols <= 0) return -1;
  return 0;
}

void os_term_watch_resize(bool on) {
  (void)os_calls.sigaction(SIGWINCH, on ? on_resize : nullptr, false, nullptr);
}

bool os_term_interactive() {
  if (g_interactive < 0) {
    struct termios t;
    g_interactive = os_calls.tcgetattr(kIn, &t) == 0 ? 1 : 0;
  }
  return g_interactive == 1;
}

void os_term_set_interactive(bool on) { g_interactive = on ? 1 : 0; }

bool os_term_utf8() {
  if (g_utf8 < 0) g_utf8 = decide_charset();
  return g_utf8 == kUtf8;
}

void os_term_set_utf8(bool on) { g_utf8 = on ? kUtf8 : kRaw; }

bool os_term_ascii() {
  if (g_utf8 < 0) g_utf8 = decide_charset();
  return g_utf8 == kAscii;
}

void os_term_set_ascii(bool on) { g_utf8 = on ? kAscii : kRaw; }

char os_term_cp437_to_ascii(std::uint8_t ch) { return ascii_of(ch); }

int os_term_cp437_to_utf8(std::uint8_t ch, char* out) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    return 1;
  }
  const std::uint32_t cp = kCp437High[ch - 0x80];
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

int os_term_cp437_from_unicode(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i) {
    if (kCp437High[i] == cp) return 0x80 + i;
  }
  return -1;
}

void os_term_write(const char* bytes, std::size_t n) {
  if (os_term_ascii()) {
    char out[256];
    while (n > 0) {
      const std::size_t k = n < sizeof out ? n : sizeof out;
      for (std::size_t i = 0; i < k; ++i) out[i] = ascii_of(static_cast<std::uint8_t>(bytes[i]));
      write_all(out, k);
      bytes += k;
      n -= k;
    }
    return;
  }
  if (!os_term_utf8()) {
    write_all(bytes, n);
    return;
  }
  char out[256];
  std::size_t used = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (used + 3 > sizeof out) {
      write_all(out, used);
      used = 0;
    }
    used += static_cast<std::size_t>(
        os_term_cp437_to_utf8(static_cast<std::uint8_t>(bytes[i]), out + used));
  }
  write_all(out, used);
}

std::uint64_t os_term_bytes_written() { return g_written; }

int os_term_read_byte(int timeout_ms) {
  for (;;) {
    const int b = read_raw(timeout_ms);
    if (b < 0x80 || !os_term_utf8()) return b;
    const int ch = read_utf8_rest(b);
    if (ch >= 0 || ch == OS_TERM_EOF) return ch;
    // A character without a code page 437 form is dropped; wait on for the next.
  }
}

bool os_term_key_waiting() {
  for (;;) {
    const int ready = os_calls.poll_in(kIn, 0);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

void os_term_flush_input() { (void)os_calls.tcflush(kIn, TCIFLUSH); }
