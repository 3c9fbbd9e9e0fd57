// The fake console for unit tests (see console.h).
#include "tests/support/dialog_console.h"

#include <cstring>
#include <vector>

#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "platform/os_term.h"
#include "tests/support/ansi_station.h"
#include "tests/support/harness.h"

namespace {

std::string g_out;
// Everything written since construction. It is never cut while a console lives, because g_marks
// holds positions in it and the replays start from its beginning.
std::string g_all;
std::string g_keys;
std::size_t g_next = 0;
std::vector<std::size_t> g_marks;  // output length when key n was read
OsCallTable g_saved;

// Only standard output is captured; other descriptors go to the saved calls. Reporting all n bytes
// as written spares the caller a partial write.
long fake_write(int fd, const void* buf, std::size_t n) {
  if (fd != 1) return g_saved.write(fd, buf, n);
  g_out.append(static_cast<const char*>(buf), n);
  g_all.append(static_cast<const char*>(buf), n);
  return static_cast<long>(n);
}

// Hands out one byte per call whatever n is, so marks count bytes, not keys: an arrow sent as ESC
// [ A takes three.
long fake_read(int fd, void* buf, std::size_t n) {
  if (fd != 0) return g_saved.read(fd, buf, n);
  if (g_next >= g_keys.size()) throw DialogConsole::OutOfKeys();
  if (n == 0) return 0;
  g_marks.push_back(g_all.size());
  static_cast<char*>(buf)[0] = g_keys[g_next++];
  return 1;
}

int fake_poll(int fd, int timeout_ms) {
  if (fd != 0) return g_saved.poll_in(fd, timeout_ms);
  if (g_next < g_keys.size()) return 1;
  if (timeout_ms < 0) throw DialogConsole::OutOfKeys();  // a wait that would never end
  // Running out of keys counts as a timeout at once, without sleeping, so a lone Escape is settled
  // without delay.
  return 0;
}

int fake_tcgetattr(int, void*) { return -1; }
int fake_tcsetattr(int, int, const void*) { return -1; }
int fake_tcflush(int, int) { return 0; }

// Feeds the first len bytes to a new emulator; a negative r asks for the whole screen.
std::string replay(int r, std::size_t len = std::string::npos) {
  harness::Emulator emu;
  emu.feed(std::string_view(g_all).substr(0, len));
  return r < 0 ? emu.screen() : emu.row(r);
}

}  // namespace

DialogConsole::DialogConsole() {
  // The real calls are saved before the fakes go in. As this state is shared by the whole file,
  // only one console may exist at a time.
  g_saved = os_calls;
  g_out.clear();
  g_all.clear();
  g_keys.clear();
  g_next = 0;
  g_marks.clear();
  os_calls.write = fake_write;
  os_calls.read = fake_read;
  os_calls.poll_in = fake_poll;
  os_calls.tcgetattr = fake_tcgetattr;
  os_calls.tcsetattr = fake_tcsetattr;
  os_calls.tcflush = fake_tcflush;
  os_term_set_utf8(true);
  os_term_set_interactive(true);
  ansi_station_fill(ses_station_record);
  ses_screen_active = 1;
  scr_reset_windows();
  // The station record and the fake calls must be in place by now, so that the clearing is
  // captured too.
  scr_clear_screen();
  scr_flush();
}

DialogConsole::~DialogConsole() {
  // Flushed while the fakes are still installed; otherwise pending output would reach the real
  // terminal.
  scr_flush();
  scr_reset_windows();
  ses_screen_active = 0;
  os_term_set_interactive(false);
  os_calls = g_saved;
}

void DialogConsole::type(std::string_view keys) { g_keys.append(keys); }
std::size_t DialogConsole::keys_left() const { return g_keys.size() - g_next; }
const std::string& DialogConsole::output() const { return g_out; }
// Leaves g_all alone, so row() and screen() still show the full picture.
void DialogConsole::clear_output() { g_out.clear(); }
std::string DialogConsole::row(int r) const { return replay(r); }
std::string DialogConsole::screen() const { return replay(-1); }
// n counts key bytes from 0; a byte not yet read gives an empty string.
std::string DialogConsole::row_at_key(std::size_t n, int r) const {
  return n < g_marks.size() ? replay(r, g_marks[n]) : std::string();
}
std::string DialogConsole::screen_at_key(std::size_t n) const {
  return n < g_marks.size() ? replay(-1, g_marks[n]) : std::string();
}
std::pair<int, int> DialogConsole::cursor_at_key(std::size_t n) const {
  if (n >= g_marks.size()) return {-1, -1};
  harness::Emulator emu;
  emu.feed(std::string_view(g_all).substr(0, g_marks[n]));
  return {emu.cursor_row(), emu.cursor_col()};
}
