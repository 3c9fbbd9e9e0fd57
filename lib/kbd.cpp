// Keyboard input (see kbd.h): held key, pending bytes, sequence matching.
#include "lib/kbd.h"

#include <cstdint>
#include <cstring>

#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "lib/win.h"
#include "platform/os_term.h"

namespace {

// The order the station's sequences are tried in: {slot, key code}.
struct KeySlot {
  int slot;
  int code;
};
constexpr KeySlot kKeyOrder[SES_ST_KEY_COUNT] = {
    {0, KEY_UP},       {1, KEY_DOWN},      {2, KEY_LEFT},       {3, KEY_RIGHT},
    {4, KEY_F1},       {5, KEY_F2},        {6, KEY_F3},         {7, KEY_F4},
    {8, KEY_F5},       {9, KEY_F6},        {10, KEY_CLEAR_END}, {11, KEY_RESTORE},
    {12, KEY_INS_CHG}, {14, KEY_DEL_LEFT}, {13, KEY_DEL_CHAR},  {15, KEY_ESC},
};

constexpr int kSeqMax = SES_ST_STRING_SIZE;
constexpr int kHangUp = 1;  // the hang-up signal's number

int g_held = -1;  // -1: no key held
std::uint8_t g_pending[2 * kSeqMax];
int g_pending_len = 0;

const std::uint8_t* sequence(int slot) {
  return ses_station_record + SES_ST_KEYS + slot * SES_ST_STRING_SIZE;
}

int sequence_length(const std::uint8_t* s) {
  int n = 0;
  while (n < kSeqMax && s[n] != 0) ++n;
  return n;
}

// Byte i of a sequence matches b: the first byte by its low 7 bits.
bool byte_matches(const std::uint8_t* s, int i, int b) {
  return i == 0 ? (s[0] & 0x7F) == (b & 0x7F) : s[i] == b;
}

bool prefix_matches(const std::uint8_t* s, const std::uint8_t* got, int n) {
  if (sequence_length(s) < n) return false;
  for (int i = 0; i < n; ++i) {
    if (!byte_matches(s, i, got[i])) return false;
  }
  return true;
}

bool any_prefix(const std::uint8_t* got, int n) {
  for (const KeySlot& k : kKeyOrder) {
    if (prefix_matches(sequence(k.slot), got, n)) return true;
  }
  return false;
}

// The code of the first sequence equal to got[0..n), else 0.
int whole_match(const std::uint8_t* got, int n) {
  for (const KeySlot& k : kKeyOrder) {
    const std::uint8_t* s = sequence(k.slot);
    if (sequence_length(s) == n && prefix_matches(s, got, n)) return k.code;
  }
  return 0;
}

// Puts bytes back in front of the pending ones.
void push_back(const std::uint8_t* bytes, int n) {
  if (n <= 0) return;
  if (n + g_pending_len > static_cast<int>(sizeof g_pending)) n = sizeof g_pending - g_pending_len;
  std::memmove(g_pending + n, g_pending, static_cast<std::size_t>(g_pending_len));
  std::memcpy(g_pending, bytes, static_cast<std::size_t>(n));
  g_pending_len += n;
}

int pop_pending() {
  const int b = g_pending[0];
  --g_pending_len;
  std::memmove(g_pending, g_pending + 1, static_cast<std::size_t>(g_pending_len));
  return b;
}

// The next byte from the pending bytes, the held key or the console, waiting
// at most timeout_ms (< 0: no limit). OS_TERM_TIMEOUT when none came.
int next_byte(int timeout_ms) {
  if (g_pending_len > 0) return pop_pending();
  if (g_held >= 0) {
    const int b = g_held;
    g_held = -1;
    return b;
  }
  for (;;) {
    const int b = os_term_read_byte(timeout_ms);
    if (b == OS_TERM_EOF) sys_exit(kHangUp);
    if (b != OS_TERM_RESIZED) return b;
    win_repaint_screen();  // the terminal changed its size: everything again
  }
}

void prepare_console() {
  scr_console_setup();
  if (scr_direct_video()) scr_set_cursor_bios(scr_video_row, scr_video_col);
  scr_flush();
}

int poll_key() {
  if (g_pending_len > 0) return g_pending[0];
  if (g_held >= 0) return g_held;
  if (!os_term_key_waiting()) return 0;
  const int b = os_term_read_byte(0);
  if (b == OS_TERM_RESIZED) win_repaint_screen();
  if (b < 0) return 0;
  g_held = b;
  return b;
}

void echo(int b) {
  if (scr_direct_video()) {
    scr_put_char(b);
    scr_flush();
    return;
  }
  const char c = static_cast<char>(b);
  os_term_write(&c, 1);
}

// Escape sequences of a terminal: ESC '[' (CSI) or ESC 'O' (SS3) and what
// follows. Of the bytes read so far (n >= 2), whether they begin one.
bool is_terminal_sequence(const std::uint8_t* got, int n) {
  return n >= 2 && got[0] == 0x1B && (got[1] == '[' || got[1] == 'O');
}

// Whether the bytes of a terminal sequence read so far end it: SS3 takes one
// byte after the 'O'; CSI takes parameter and intermediate bytes (0x20-0x3F)
// up to a final byte (0x40-0x7E), and the Linux console's "ESC [ [" one more.
bool sequence_ended(const std::uint8_t* got, int n) {
  if (got[1] == 'O') return n >= 3;
  if (n == 2) return false;
  if (n == 3 && got[2] == '[') return false;
  const int last = got[n - 1];
  return last < 0x20 || last >= 0x40;
}

// Reads the rest of a terminal sequence that no station sequence begins and
// drops it whole: a key the station does not know (Home, End, PgUp, F7, ...)
// types nothing. A pause longer than the sequence wait ends it early.
void drop_rest_of_sequence(std::uint8_t* got, int n) {
  while (n < kSeqMax && !sequence_ended(got, n)) {
    const int b = next_byte(KBD_SEQUENCE_WAIT_MS);
    if (b == OS_TERM_TIMEOUT) return;
    got[n++] = static_cast<std::uint8_t>(b);
  }
}

}  // namespace

int kbd_get_key(int mode) {
  prepare_console();
  if (mode < 0) return poll_key();
  const int b = next_byte(-1);
  if (mode > 0) echo(b);
  return b;
}

int kbd_match_sequence(int first) {
  std::uint8_t got[kSeqMax];
  got[0] = static_cast<std::uint8_t>(first);
  int n = 1;
  for (;;) {
    const int b = next_byte(KBD_SEQUENCE_WAIT_MS);
    if (b == OS_TERM_TIMEOUT) {
      const int code = whole_match(got, n);
      if (code != 0) return code;
      push_back(got + 1, n - 1);
      return first;
    }
    got[n++] = static_cast<std::uint8_t>(b);
    if (!any_prefix(got, n)) {
      if (is_terminal_sequence(got, n)) {
        drop_rest_of_sequence(got, n);
        return KEY_NONE;
      }
      push_back(got + 1, n - 1);
      return first;
    }
    const int code = whole_match(got, n);
    if (code != 0) return code;
    if (n == kSeqMax) {  // only a sequence of 25 bytes without a NUL gets here
      push_back(got + 1, n - 1);
      return first;
    }
  }
}

int kbd_read_key() {
  for (;;) {
    const int b = kbd_get_key(0);
    int key = b;
    for (const KeySlot& k : kKeyOrder) {
      const std::uint8_t* s = sequence(k.slot);
      if (s[0] == 0 || !byte_matches(s, 0, b)) continue;
      key = sequence_length(s) == 1 ? k.code : kbd_match_sequence(b);
      break;
    }
    if (key != KEY_NONE || b == 0) return key;  // a dropped sequence: the next key
  }
}

void kbd_discard_typeahead() {
  g_held = -1;
  g_pending_len = 0;
  os_term_flush_input();
}
