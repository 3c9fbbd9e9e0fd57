// Pop-up windows: boxes drawn over the screen that stack up to nine deep over
// the whole-screen window and close in reverse order, giving back exactly what
// they covered.
//
// The window table, `WindowEntry` and `window_depth` are the screen's
// (lib/scr.h). A pop-up opened with (top, left, height, width) covers rows top
// to top + height and columns left to left + width, border included; its
// cursor positions are relative to its top-left corner, and its save buffer
// ((height + 1) x (width + 1) cells from the pool) mirrors what was written
// into it. Closing one repaints each cell it covered from the topmost window
// left open that covers the cell, else from the whole screen's buffer.
//
// Order of calls: win_open, output into the window, win_close; windows close
// in reverse order of opening. The pool's reset (program end) forgets them all.
#pragma once

inline constexpr int WIN_MAX_POPUPS = 9;

// Opens a pop-up window and draws its border with attr in the station's line
// and corner characters. A height that would pass row 23 or a width that
// would reach column 80 is cut to fit. Returns 0, or -1 when nine pop-ups are
// already open. No room in the pool for its save buffer ends the run.
[[nodiscard]] int win_open(int top, int left, int height, int width, int attr);

// Repaints the whole screen from the save buffers, each cell from the
// topmost window that covers it, and puts the cursor and attribute back: for
// a terminal that changed its size or lost its picture.
void win_repaint_screen();

// Closes the topmost pop-up, repainting what it covered; the window below
// becomes current. Returns 0, or -1 when no pop-up is open.
int win_close();
