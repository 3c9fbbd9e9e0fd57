// Screen output (see scr.h): console buffer, terminal and direct-video back
// ends, mirroring into the windows' save buffers, repaint.
#include "lib/scr.h"

#include <cstdlib>
#include <cstring>

#include "lib/mem.h"
#include "lib/pf.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "platform/os_term.h"
#include "platform/os_video.h"

// Entry 0 is the whole screen and the others are pop-ups; window_depth is the index of the one
// that cursor moves and mirrored text go to.
WindowEntry window_table[SCR_WINDOWS];
int window_depth = 0;
// Above 0, each character sent is also stored in the current window's buffer. It is a counter so
// that code sending control strings can lower it and raise it again in pairs.
int scr_mirror_level = 0;
int scr_attr_flags = 0;
int scr_video_row = 0;
int scr_video_col = 0;
int scr_attr_word = 0;
std::uint8_t scr_colours[7];
ScrCellWriter scr_write_cell = scr_put_colour;

namespace {

// One word per cell with the character in the high byte and the attribute flags in the low byte.
// Video cells are the other way round: character low, colour high.
std::uint16_t g_screen_buffer[SCR_ROWS * SCR_COLS];
char g_console[SCR_CONSOLE_SIZE];
int g_console_len = 0;
bool g_console_ready = false;

int display_type() { return ses_station_record[SES_ST_DISPLAY]; }

// Writes a terminal string of the station record: up to its NUL, never past
// its 25 bytes.
void write_station_string(int offset) {
  const std::uint8_t* s = ses_station_record + offset;
  for (int i = 0; i < SES_ST_STRING_SIZE && s[i] != 0; ++i) scr_put_char(s[i]);
}

// Gives window w the whole-screen buffer shape when it has no buffer yet.
void ensure_buffer(int w) {
  WindowEntry& e = window_table[w];
  if (e.buf != nullptr) return;
  constexpr unsigned kBytes = SCR_ROWS * SCR_COLS * 2;
  if (w == 0) {
    e.buf = g_screen_buffer;
  } else {
    e.buf = static_cast<std::uint16_t*>(mem_alloc(kBytes));
    if (e.buf == nullptr) mem_out_of_memory(0, kBytes);
  }
  std::memset(e.buf, 0, kBytes);
  e.buf_size = static_cast<std::int16_t>(kBytes);
  e.last_row = SCR_ROWS - 1;
  e.last_col = SCR_COLS - 1;
}

// Stores ch at the window's own cursor. The cell is written only when it lies
// inside both the window and its buffer, whatever the cursor says.
void mirror(int ch) {
  ensure_buffer(window_depth);
  WindowEntry& w = window_table[window_depth];
  switch (ch) {
    case 8:
      if (w.col > 0) --w.col;
      return;
    case 10:
      w.col = 0;
      if (w.row < w.last_row) ++w.row;
      return;
    case 13:
      w.col = 0;
      return;
    default:
      if (ch < 0x20) return;
  }
  // The wrap waits for the next character, so filling the last column does not yet move the cursor
  // to a new row. On the last row the text starts over in column 0, as this buffer does not
  // scroll.
  if (w.col > w.last_col) {
    w.col = 0;
    if (w.row < w.last_row) ++w.row;
  }
  const int cells = w.buf_size / 2;
  // Rows are last_col + 1 words long: with last_col 79, row 2 and column 5 give 165. An 'A' with
  // flags 1 is stored there as 0x4101.
  const int index = w.row * (w.last_col + 1) + w.col;
  if (w.row >= 0 && w.row <= w.last_row && w.col >= 0 && index < cells) {
    w.buf[index] = static_cast<std::uint16_t>(ch << 8 | scr_attr_flags);
  }
  ++w.col;
}

void scroll_direct() {
  scr_scroll_bios(scr_attr_word);
  scr_video_row = SCR_ROWS - 1;
  scr_set_cursor_bios(scr_video_row, scr_video_col);
}

void put_direct(int ch) {
  switch (ch) {
    case 7:
      scr_bell_bios();
      return;
    case 8:
      if (scr_video_col > 0) --scr_video_col;
      return;
    case 10:
      scr_video_col = 0;
      if (++scr_video_row > SCR_ROWS - 1) scroll_direct();
      return;
    case 13:
      scr_video_col = 0;
      return;
    default:
      if (ch < 0x20) return;
  }
  if (scr_video_col > SCR_COLS - 1) {
    scr_video_col = 0;
    ++scr_video_row;
  }
  // This also catches a row set below the screen, and comes after the wrap so that a character
  // past the end of the last row scrolls first and then lands in column 0.
  if (scr_video_row > SCR_ROWS - 1) scroll_direct();
  scr_write_cell(scr_video_row, scr_video_col, ch | scr_attr_word);
  ++scr_video_col;
}

void pf_sink(void*, char ch) { scr_put_char(static_cast<unsigned char>(ch)); }

void free_popups() {
  for (int w = 1; w < SCR_WINDOWS; ++w) {
    if (window_table[w].buf != nullptr) mem_free(window_table[w].buf);
    window_table[w] = WindowEntry{};
  }
  window_depth = 0;
}

void video_cell(int segment, int row, int col, int cell) {
  if (row < 0 || row >= OS_VIDEO_ROWS || col < 0 || col >= OS_VIDEO_COLS) return;
  std::uint8_t* ram = os_video_ram(segment);
  const int off = 2 * (row * OS_VIDEO_COLS + col);
  ram[off] = static_cast<std::uint8_t>(cell & 0xFF);
  ram[off + 1] = static_cast<std::uint8_t>((cell >> 8) & 0xFF);
}

}  // namespace

// Until ses_screen_active is set, even a direct-video station writes to the console buffer.
bool scr_direct_video() { return ses_screen_active != 0 && display_type() != 0; }

const char* scr_station_text(int offset) {
  return reinterpret_cast<const char*>(ses_station_record + offset);
}

void scr_console_setup() {
  if (g_console_ready) return;
  // Set before the calls below, so that output made during them comes back here without starting
  // the setup again.
  g_console_ready = true;
  (void)sys_station_init();
  (void)os_term_raw_on();
}

void scr_reset_windows() {
  free_popups();
  window_table[0] = WindowEntry{};
  window_table[0].buf = g_screen_buffer;
  window_table[0].buf_size = sizeof g_screen_buffer;
  window_table[0].last_row = SCR_ROWS - 1;
  window_table[0].last_col = SCR_COLS - 1;
  // Waiting console bytes are dropped, not sent, and the screen buffer keeps its old contents;
  // only the window entries are rebuilt.
  g_console_len = 0;
}

int scr_put_char(int ch) {
  scr_console_setup();
  if (g_console_len >= SCR_CONSOLE_SIZE) scr_flush();
  const int b = ch & 0xFF;
  if (scr_direct_video()) {
    put_direct(b);
  } else {
    g_console[g_console_len++] = static_cast<char>(b);
  }
  if (scr_mirror_level > 0) mirror(b);
  return 0;
}

void scr_flush() {
  if (g_console_len > 0) {
    os_term_write(g_console, static_cast<std::size_t>(g_console_len));
    os_video_forget_console_state();
  }
  g_console_len = 0;
  if (scr_direct_video()) os_video_present();
}

// Form 1 sends the value as one raw byte, form 3 three digits, others two: 7 becomes "007" or
// "07". Two digits drop the hundreds, so 123 would be sent as "23".
void scr_send_coordinate(int value) {
  switch (ses_station_record[SES_ST_COORD_FORM]) {
    case 1:
      scr_put_char(value);
      break;
    case 3:
      scr_put_char('0' + value / 100 % 10);
      scr_put_char('0' + value / 10 % 10);
      scr_put_char('0' + value % 10);
      break;
    default:
      scr_put_char('0' + value / 10 % 10);
      scr_put_char('0' + value % 10);
  }
}

int scr_set_cursor(int row, int col) {
  scr_console_setup();
  WindowEntry& w = window_table[window_depth];
  // Pop-up positions are limited to the window, then stored relative to it and sent with its
  // origin added: row 3 in a window with top 5 is screen row 8. For window 0 the values are taken
  // as given.
  if (window_depth > 0) {
    if (row > w.last_row) row = w.last_row;
    if (col > w.last_col) col = w.last_col;
  }
  w.row = static_cast<std::int16_t>(row);
  w.col = static_cast<std::int16_t>(col);
  if (window_depth > 0) {
    row += w.top;
    col += w.left;
  }
  // Cursor strings pass through scr_put_char like text; with the level lowered from 1 to 0 they
  // stay out of the window's buffer.
  --scr_mirror_level;
  if (scr_direct_video()) {
    scr_video_row = row;
    scr_video_col = col;
    scr_set_cursor_bios(row, col);
  } else if (ses_screen_active) {
    const std::uint8_t* st = ses_station_record;
    const bool row_first = st[SES_ST_ROW_FIRST] == 'Y';
    const int r = row + st[SES_ST_ROW_OFFSET];
    const int c = col + st[SES_ST_COL_OFFSET];
    write_station_string(SES_ST_CUR_PREFIX);
    scr_send_coordinate(row_first ? r : c);
    write_station_string(SES_ST_CUR_MIDDLE);
    scr_send_coordinate(row_first ? c : r);
    write_station_string(SES_ST_CUR_SUFFIX);
  }
  ++scr_mirror_level;
  return 0;
}

int scr_set_attr(int flags) {
  scr_console_setup();
  scr_attr_flags = flags & 0x3F;
  if (scr_direct_video()) {
    scr_attr_word = scr_colours[0] << 8;
    // One cell has one colour byte, so the highest flag set wins: flags 5, bits 0 and 2, pick
    // scr_colours[3]. A terminal combines them instead: string 1 for bit 0, then string 3 for bit
    // 2.
    for (int n = 5; n >= 0; --n) {
      if (scr_attr_flags & (1 << n)) {
        scr_attr_word = scr_colours[n + 1] << 8;
        break;
      }
    }
    return 0;
  }
  --scr_mirror_level;
  const int first = (scr_attr_flags & 1) ? 1 : 0;
  write_station_string(SES_ST_ATTR + first * SES_ST_STRING_SIZE);
  for (int n = 1; n <= 5; ++n) {
    if (scr_attr_flags & (1 << n)) {
      write_station_string(SES_ST_ATTR + (n + 1) * SES_ST_STRING_SIZE);
    }
  }
  scr_flush();
  ++scr_mirror_level;
  return 0;
}

int scr_change_attr(int flags) {
  if ((flags & 0x3F) != scr_attr_flags) scr_set_attr(flags);
  return 0;
}

int scr_vprint_at(int row, int col, int attr, const char* fmt, const PfArg* args, int nargs) {
  scr_set_cursor(row, col);
  scr_change_attr(attr);
  pf_format(pf_sink, nullptr, fmt, args, nargs);
  scr_flush();
  return 0;
}

int scr_clear_line(int row) {
  int count = SCR_COLS;
  if (window_depth > 0) {
    // last_col is one less than the window's width, so a pop-up keeps the contents of its last
    // column.
    count = window_table[window_depth].last_col;
  } else if (row == SCR_ROWS - 1) {
    // On the bottom row the last cell is left out, because writing it can make a terminal scroll.
    count = SCR_COLS - 1;
  }
  scr_set_cursor(row, 0);
  scr_change_attr(0);
  scr_put_repeat(' ', count);
  scr_flush();
  return row;
}

// Redraws part of the current window from its buffer, in window coordinates. The given attr
// applies to the whole area; the flags stored with each cell are not used. Cells outside the
// buffer and control codes, including the 0 of a cleared cell, come out as blanks.
int scr_repaint(int top, int left, int bottom, int right, int attr) {
  const WindowEntry& w = window_table[window_depth];
  if (w.buf == nullptr) return -1;
  if (top > w.last_row) top = w.last_row;
  if (bottom > w.last_row) bottom = w.last_row;
  if (left > w.last_col) left = w.last_col;
  if (right > w.last_col) right = w.last_col;
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  const int cells = w.buf_size / 2;
  for (int row = top; row <= bottom; ++row) {
    scr_set_cursor(row, left);
    scr_change_attr(attr);
    for (int col = left; col <= right; ++col) {
      const int index = row * (w.last_col + 1) + col;
      const int ch = index < cells ? w.buf[index] >> 8 : 0;
      scr_put_char(ch < 0x20 ? ' ' : ch);
    }
    scr_flush();
  }
  return 0;
}

void scr_shutdown() {
  if (!g_console_ready) return;
  scr_flush();
  if (scr_direct_video()) {
    os_term_write("\x1b[0m", 4);
    ses_screen_active = 0;
  }
  free_popups();
  g_console_ready = false;
  os_term_raw_off();
}

// Unlike free_popups this does not return the buffers to the heap, so it suits only callers for
// whom that memory is already gone or released elsewhere.
void scr_forget_popups() {
  for (int w = 1; w < SCR_WINDOWS; ++w) window_table[w] = WindowEntry{};
  window_depth = 0;
}

void scr_put_repeat(int ch, int n) {
  for (int i = 0; i < n; ++i) scr_put_char(ch);
}

// A negative width sends the whole string; otherwise the text is cut or padded to it: "AB" with 4
// gets two blanks added, "ABCDE" with 3 gives "ABC".
void scr_put_text(const char* s, int width) {
  int i = 0;
  for (; s[i] != 0 && (width < 0 || i < width); ++i) scr_put_char(static_cast<unsigned char>(s[i]));
  if (width > i) scr_put_repeat(' ', width - i);
}

void scr_choose_backend() {
  scr_console_setup();
  std::uint8_t& type = ses_station_record[SES_ST_DISPLAY];
  if (type != 0) {
    int kind = 3;
    // Type 1 tries mono first and type 2 colour first; each falls back to the other and then to 3,
    // which writes at the cursor instead of into video memory. The kind found replaces the type in
    // the station record.
    if (type == 1) kind = scr_probe_mono() ? 1 : scr_probe_colour() ? 2 : 3;
    if (type == 2) kind = scr_probe_colour() ? 2 : scr_probe_mono() ? 1 : 3;
    scr_write_cell = kind == 1 ? scr_put_mono : kind == 2 ? scr_put_colour : scr_put_bios;
    os_video_show(kind == 1 ? OS_VIDEO_MONO : OS_VIDEO_COLOUR);
    os_video_invalidate();
    type = static_cast<std::uint8_t>(kind);
    for (int i = 0; i < 7; ++i) scr_colours[i] = ses_station_record[SES_ST_ATTR + i * 25];
    scr_video_row = 0;
    scr_video_col = 0;
    scr_attr_word = scr_colours[0] << 8;
  }
  ses_screen_active = 1;
}

// Freeing the pop-ups brings window_depth to 0, and mirroring is off until the end so that the
// clear string does not land in the emptied buffer. Leaving the level at 1 makes text after this
// call part of window 0's contents.
void scr_clear_screen() {
  scr_console_setup();
  scr_set_attr(0);
  free_popups();
  scr_mirror_level = 0;
  WindowEntry& w = window_table[0];
  if (w.buf == nullptr) ensure_buffer(0);
  std::memset(w.buf, 0, static_cast<std::size_t>(w.buf_size));
  w.row = 0;
  w.col = 0;
  if (scr_direct_video()) {
    scr_clear_bios(scr_attr_word);
    scr_set_cursor(0, 0);
    scr_flush();
  } else {
    scr_set_cursor(0, 0);
    scr_change_attr(SCR_REVERSE);
    write_station_string(SES_ST_CLEAR);
    scr_flush();
  }
  scr_mirror_level = 1;
}

// Works on the display alone and keeps the window buffers and pop-ups, so scr_repaint can still
// draw them again.
void scr_clear_console() {
  if (scr_direct_video()) {
    os_video_invalidate();  // the next present sends every cell
    return;
  }
  --scr_mirror_level;
  scr_set_cursor(0, 0);
  write_station_string(SES_ST_CLEAR);
  scr_flush();
  ++scr_mirror_level;
}

void scr_check_terminal() {
  int rows = 0, cols = 0;
  if (os_term_size(&rows, &cols) != 0) return;  // no terminal: nothing is drawn on one
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0 || std::strcmp(term, "dumb") == 0) {
    pf_printf("\nThis terminal (TERM=%s) cannot move the cursor; run the system in a",
              term != nullptr ? term : "");
    pf_printf("\nterminal such as xterm, tmux or the Linux console.\n");
    sys_fatal_exit();
  }
  if (rows < SCR_ROWS || cols < SCR_COLS) {
    pf_printf("\nThis terminal has %d rows and %d columns; the screens need %d x %d.", rows, cols,
              SCR_ROWS, SCR_COLS);
    pf_printf("\nEnlarge the window and start again.\n");
    sys_fatal_exit();
  }
}

void scr_put_mono(int row, int col, int cell) { video_cell(OS_VIDEO_MONO, row, col, cell); }
void scr_put_colour(int row, int col, int cell) { video_cell(OS_VIDEO_COLOUR, row, col, cell); }
void scr_put_bios(int row, int col, int cell) {
  scr_set_cursor_bios(row, col);
  os_video_write_char(cell & 0xFF, (cell >> 8) & 0xFF);
}

void scr_set_cursor_bios(int row, int col) { os_video_set_cursor(row, col); }
void scr_scroll_bios(int attr_word) { os_video_scroll_up((attr_word >> 8) & 0xFF); }
void scr_clear_bios(int attr_word) { os_video_clear((attr_word >> 8) & 0xFF); }
void scr_bell_bios() { os_video_bell(); }

// A segment counts as present when a byte set to 0, raised and lowered reads back as 0. The first
// cell's two bytes are put back afterwards, so probing leaves the picture as it was.
int scr_probe_video_ram(int segment) {
  std::uint8_t* ram = os_video_ram(segment);
  if (ram == nullptr) return 0;
  const std::uint8_t saved[2] = {ram[0], ram[1]};
  ram[0] = 0;
  ram[1] = 0;
  ++ram[0];
  --ram[0];
  const int present = ram[0] == 0 ? 1 : 0;
  ram[0] = saved[0];
  ram[1] = saved[1];
  return present;
}

int scr_probe_colour() { return scr_probe_video_ram(OS_VIDEO_COLOUR); }
int scr_probe_mono() { return scr_probe_video_ram(OS_VIDEO_MONO); }
