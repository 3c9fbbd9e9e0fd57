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

std::string os_video_render() {
  const std::uint8_t* ram = shown_ram();
  const bool mono = g_shown == OS_VIDEO_MONO;
  std::string out;
  if (!g_rendered_valid || g_rendered_for != g_shown) {
    out += "\x1b[0m\x1b[2J";
    for (std::uint16_t& c : g_rendered) c = static_cast<std::uint16_t>(' ' | 0x07 << 8);
    g_rendered_valid = true;
    g_rendered_for = g_shown;
  }
  int at = -1;  // cell index the console cursor is at, -1 unknown
  int sgr = -1;
  for (int i = 0; i < kCells; ++i) {
    int ch = ram[2 * i];
    const int attr = ram[2 * i + 1];
    if (ch < 0x20) ch = ' ';
    const auto cell = static_cast<std::uint16_t>(ch | attr << 8);
    if (cell == g_rendered[i]) continue;
    if (at != i) append_cup(out, i / OS_VIDEO_COLS, i % OS_VIDEO_COLS);
    if (attr != sgr) append_sgr(out, attr, mono);
    out.push_back(static_cast<char>(ch));
    g_rendered[i] = cell;
    sgr = attr;
    at = (i % OS_VIDEO_COLS == OS_VIDEO_COLS - 1) ? -1 : i + 1;
  }
  if (sgr >= 0) out += "\x1b[0m";
  if (g_bell) out.push_back('\a');
  g_bell = false;
  append_cup(out, g_cur_row, g_cur_col);
  return out;
}

void os_video_present() {
  const std::string out = os_video_render();
  os_term_write(out.data(), out.size());
}
