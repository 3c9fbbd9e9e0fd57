// The emulated video adapters (see os_video.h).
#include "platform/os_video.h"

#include <cstring>

#include "platform/os_term.h"

namespace {

constexpr int kCells = OS_VIDEO_ROWS * OS_VIDEO_COLS;

std::uint8_t g_mono[OS_VIDEO_BYTES];
std::uint8_t g_colour[OS_VIDEO_BYTES];
int g_shown = OS_VIDEO_COLOUR;
int g_cur_row = 0;
int g_cur_col = 0;
bool g_bell = false;

// The picture on the console: per cell the character and attribute last sent,
// and the adapter it was rendered for (a switch renders everything again).
std::uint16_t g_rendered[kCells];
bool g_rendered_valid = false;
int g_rendered_for = 0;

// What the console shows now: its attribute (-1 unknown) and the cell its
// cursor is at (-1 unknown, or pending a wrap after the last column).
int g_term_sgr = -1;
int g_term_at = -1;

constexpr std::uint16_t kBlank = ' ' | 0x07 << 8;
// A tail of blanks at least this long is erased rather than written.
constexpr int kEraseMin = 8;

// CGA colour number -> ANSI colour number.
constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint8_t* shown_ram() { return g_shown == OS_VIDEO_MONO ? g_mono : g_colour; }

void blank_rows(std::uint8_t* ram, int first, int last, int attr) {
  for (int i = first * OS_VIDEO_COLS; i < (last + 1) * OS_VIDEO_COLS; ++i) {
    ram[2 * i] = ' ';
    ram[2 * i + 1] = static_cast<std::uint8_t>(attr);
  }
}

void append_number(std::string& out, int n) {
  if (n >= 10) append_number(out, n / 10);
  out.push_back(static_cast<char>('0' + n % 10));
}

void append_cup(std::string& out, int row, int col) {
  out += "\x1b[";
  append_number(out, row + 1);
  out.push_back(';');
  append_number(out, col + 1);
  out.push_back('H');
}

// The SGR sequence of one attribute byte.
void append_sgr(std::string& out, int attr, bool mono) {
  out += "\x1b[0";
  if (mono) {
    if (attr & 0x08) out += ";1";
    if ((attr & 0x77) == 0x70) out += ";7";
    if ((attr & 0x77) == 0x01) out += ";4";
    if ((attr & 0x77) == 0) out += ";8";
  } else {
    const int fg = attr & 0x07;
    const int bg = (attr >> 4) & 0x07;
    out += (attr & 0x08) ? ";9" : ";3";
    out.push_back(static_cast<char>('0' + kCgaToAnsi[fg]));
    out += ";4";
    out.push_back(static_cast<char>('0' + kCgaToAnsi[bg]));
  }
  if (attr & 0x80) out += ";5";
  out.push_back('m');
}

std::uint16_t cell_at(const std::uint8_t* ram, int i) {
  int ch = ram[2 * i];
  if (ch < 0x20) ch = ' ';
  return static_cast<std::uint16_t>(ch | ram[2 * i + 1] << 8);
}

// Sends one cell (its attribute first when the console's differs).
void render_cell(std::string& out, int i, std::uint16_t cell, bool mono) {
  if (g_term_at != i) append_cup(out, i / OS_VIDEO_COLS, i % OS_VIDEO_COLS);
  const int attr = cell >> 8;
  if (attr != g_term_sgr) append_sgr(out, attr, mono);
  out.push_back(static_cast<char>(cell & 0xFF));
  g_rendered[i] = cell;
  g_term_sgr = attr;
  g_term_at = (i % OS_VIDEO_COLS == OS_VIDEO_COLS - 1) ? -1 : i + 1;
}

// Whether an erased cell in this attribute looks like a blank of it: colours
// are erased in the background colour; the monochrome reverse is not erased.
bool erase_shows(int attr, bool mono) { return !mono || (attr & 0x70) == 0; }

// Sends the changed cells of one row; a changed tail of blanks of one
// attribute is erased to the end of the line instead.
void render_row(std::string& out, const std::uint8_t* ram, int row, bool mono) {
  const int first = row * OS_VIDEO_COLS;
  const std::uint16_t last = cell_at(ram, first + OS_VIDEO_COLS - 1);
  int tail = OS_VIDEO_COLS;
  if ((last & 0xFF) == ' ' && erase_shows(last >> 8, mono)) {
    while (tail > 0 && cell_at(ram, first + tail - 1) == last) --tail;
  }
  bool tail_changed = false;
  for (int c = tail; c < OS_VIDEO_COLS && !tail_changed; ++c) {
    tail_changed = g_rendered[first + c] != last;
  }
  const bool erase = tail_changed && OS_VIDEO_COLS - tail >= kEraseMin;
  const int end = erase ? tail : OS_VIDEO_COLS;
  for (int c = 0; c < end; ++c) {
    const std::uint16_t cell = cell_at(ram, first + c);
    if (cell != g_rendered[first + c]) render_cell(out, first + c, cell, mono);
  }
  if (!erase) return;
  if (g_term_at != first + tail) append_cup(out, row, tail);
  if ((last >> 8) != g_term_sgr) append_sgr(out, last >> 8, mono);
  out += "[K";
  g_term_sgr = last >> 8;
  g_term_at = first + tail;
  for (int c = tail; c < OS_VIDEO_COLS; ++c) g_rendered[first + c] = last;
}

}  // namespace

std::uint8_t* os_video_ram(int segment) {
  if (segment == OS_VIDEO_MONO) return g_mono;
  if (segment == OS_VIDEO_COLOUR) return g_colour;
  return nullptr;
}

void os_video_show(int segment) {
  if (segment == OS_VIDEO_MONO || segment == OS_VIDEO_COLOUR) g_shown = segment;
}

void os_video_set_cursor(int row, int col) {
  if (row < 0 || row >= OS_VIDEO_ROWS || col < 0 || col >= OS_VIDEO_COLS) return;
  g_cur_row = row;
  g_cur_col = col;
}

void os_video_write_char(int ch, int attr) {
  std::uint8_t* ram = shown_ram();
  const int i = g_cur_row * OS_VIDEO_COLS + g_cur_col;
  ram[2 * i] = static_cast<std::uint8_t>(ch);
  ram[2 * i + 1] = static_cast<std::uint8_t>(attr);
}

void os_video_scroll_up(int attr) {
  std::uint8_t* ram = shown_ram();
  std::memmove(ram, ram + 2 * OS_VIDEO_COLS, 2 * OS_VIDEO_COLS * 23);
  blank_rows(ram, 23, 23, attr);
}

void os_video_clear(int attr) { blank_rows(shown_ram(), 0, OS_VIDEO_ROWS - 1, attr); }

void os_video_bell() { g_bell = true; }

void os_video_invalidate() { g_rendered_valid = false; }

void os_video_forget_console_state() {
  g_term_sgr = -1;
  g_term_at = -1;
}

std::string os_video_render() {
  const std::uint8_t* ram = shown_ram();
  const bool mono = g_shown == OS_VIDEO_MONO;
  std::string out;
  if (!g_rendered_valid || g_rendered_for != g_shown) {
    out += "\x1b[0m\x1b[2J";
    for (std::uint16_t& c : g_rendered) c = kBlank;
    g_rendered_valid = true;
    g_rendered_for = g_shown;
    g_term_sgr = -1;
    g_term_at = -1;
  }
  for (int row = 0; row < OS_VIDEO_ROWS; ++row) render_row(out, ram, row, mono);
  if (g_bell) out.push_back('\a');
  g_bell = false;
  const int cursor = g_cur_row * OS_VIDEO_COLS + g_cur_col;
  if (cursor != g_term_at) {
    append_cup(out, g_cur_row, g_cur_col);
    g_term_at = cursor;
  }
  return out;
}

void os_video_present() {
  const std::string out = os_video_render();
  os_term_write(out.data(), out.size());
}
