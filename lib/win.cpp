// Pop-up windows over the screen's window table (see win.h).
#include "lib/win.h"

#include <cstdint>
#include <cstring>

#include "lib/mem.h"
#include "lib/scr.h"
#include "lib/ses.h"

namespace {

char station_char(int offset, char fallback) {
  const char c = static_cast<char>(ses_station_record[offset]);
  return c ? c : fallback;
}

// One border row: left end, width - 1 copies of the middle, right end.
void border_row(int row, int width, char left, char middle, char right) {
  scr_set_cursor(row, 0);
  scr_put_char(static_cast<unsigned char>(left));
  scr_put_repeat(static_cast<unsigned char>(middle), width - 1);
  scr_put_char(static_cast<unsigned char>(right));
}

void draw_border(int height, int width, int attr) {
  const char v = station_char(SES_ST_VLINE, '|');
  const char h = station_char(SES_ST_HLINE, '-');
  // Corners in the station record: top-left, top-right, bottom-right, bottom-left.
  const char tl = station_char(SES_ST_CORNERS, '+');
  const char tr = station_char(SES_ST_CORNERS + 1, '+');
  const char br = station_char(SES_ST_CORNERS + 2, '+');
  const char bl = station_char(SES_ST_CORNERS + 3, '+');
  scr_set_attr(attr);
  border_row(0, width, tl, h, tr);
  // The spaces also clear the inside of the box in the window's attribute.
  for (int row = 1; row < height; ++row) border_row(row, width, v, ' ', v);
  border_row(height, width, bl, h, br);
  scr_flush();
}

// The cell that shows at screen (row, col) once windows above `below` are gone.
std::uint16_t covering_cell(int below, int row, int col) {
  // Searches from the top down, so where windows overlap the first hit is the one that shows.
  for (int w = below; w >= 1; --w) {
    const WindowEntry& e = window_table[w];
    if (e.buf == nullptr || row < e.top || row > e.top + e.last_row || col < e.left ||
        col > e.left + e.last_col)
      continue;
    // Rows are last_col + 1 cells long: in a window at (2, 2) with last_col 30, screen cell (4, 5)
    // is cell 2 * 31 + 3 = 65.
    return e.buf[(row - e.top) * (e.last_col + 1) + (col - e.left)];
  }
  const WindowEntry& screen = window_table[0];
  if (screen.buf == nullptr || row >= SCR_ROWS || col >= SCR_COLS) return 0;
  return screen.buf[row * SCR_COLS + col];
}

void repaint_row(int depth, int row, int left, int right) {
  scr_set_cursor(row, left);
  for (int col = left; col <= right; ++col) {
    // The search starts one below depth: win_close passes the closing window's own depth to leave
    // it out, win_repaint_screen one more than the current depth to keep that window in.
    const std::uint16_t cell = covering_cell(depth - 1, row, col);
    // A cell holds the character in its high byte and the attribute in the low one. Cells never
    // written are 0 and come out as spaces.
    const int ch = cell >> 8;
    scr_change_attr(cell & 0x3F);
    scr_put_char(ch < 0x20 ? ' ' : ch);
  }
  scr_flush();
}

}  // namespace

int win_open(int top, int left, int height, int width, int attr) {
  if (window_depth >= WIN_MAX_POPUPS) return -1;
  // height and width are the last row and column, not counts: top 20 with height 10 is cut to 3,
  // which is four rows, 20 to 23.
  if (top + height > SCR_ROWS - 1) height = SCR_ROWS - 1 - top;
  if (left + width >= SCR_COLS) width = SCR_COLS - 1 - left;
  if (height < 1) height = 1;
  if (width < 1) width = 1;
  const unsigned bytes = static_cast<unsigned>((height + 1) * (width + 1) * 2);
  auto* buf = static_cast<std::uint16_t*>(mem_alloc(bytes));
  if (buf == nullptr) mem_out_of_memory(0, bytes);
  std::memset(buf, 0, bytes);
  // The new window must be current before draw_border, whose coordinates start at the window's own
  // corner.
  ++window_depth;
  WindowEntry& w = window_table[window_depth];
  w = WindowEntry{0,
                  0,
                  static_cast<std::int16_t>(top),
                  static_cast<std::int16_t>(left),
                  static_cast<std::int16_t>(height),
                  static_cast<std::int16_t>(width),
                  static_cast<std::int16_t>(bytes),
                  buf};
  draw_border(height, width, attr);
  return 0;
}

void win_repaint_screen() {
  if (!ses_screen_active || window_table[0].buf == nullptr) return;
  const int depth = window_depth;
  const int attr = scr_attr_flags;
  // The cursors (window coordinates) of the current window and of window 0,
  // which the repaint moves.
  const int row = window_table[depth].row, col = window_table[depth].col;
  const std::int16_t row0 = window_table[0].row, col0 = window_table[0].col;
  scr_clear_console();
  // Mirroring is held off while window 0 is current, or pop-up cells would overwrite the picture
  // kept under them in window 0's buffer.
  --scr_mirror_level;
  window_depth = 0;
  for (int r = 0; r < SCR_ROWS; ++r) repaint_row(depth + 1, r, 0, SCR_COLS - 1);
  window_table[0].row = row0;
  window_table[0].col = col0;
  // The depth goes back before the cursor is set, since row and col count from this window's
  // corner.
  window_depth = depth;
  scr_set_attr(attr);
  scr_set_cursor(row, col);
  ++scr_mirror_level;
  scr_flush();
}

int win_close() {
  if (window_depth < 1) return -1;
  const int depth = window_depth;
  const WindowEntry closing = window_table[depth];
  --scr_mirror_level;
  // Puts the output in screen coordinates, which is why the rows below add the window's top and
  // left.
  window_depth = 0;
  scr_set_attr(0);
  for (int r = 0; r <= closing.last_row; ++r)
    repaint_row(depth, closing.top + r, closing.left, closing.left + closing.last_col);
  mem_free(closing.buf);
  window_table[depth] = WindowEntry{};
  ++scr_mirror_level;
  window_depth = depth - 1;
  return 0;
}
