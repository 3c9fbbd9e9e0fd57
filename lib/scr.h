// Screen output: the one character sink, cursor, attributes, windows' cells.
//
// Every character the library puts on the screen goes through scr_put_char.
// The station record (lib/ses.h) says how the screen is driven:
// - display type 0, a terminal: bytes collect in the 80-byte console buffer
//   and go to the console when it is full or at scr_flush; cursor moves and
//   attributes are the station's own strings;
// - 1 monochrome, 2 colour, 3 BIOS (direct video): cells are written into the
//   emulated adapter (platform/os_video.h), rendered to the console at
//   scr_flush and before every key is read.
// While ses_screen_active is 0 every byte goes to the console buffer.
//
// The screen has 80 columns and 24 usable rows (0-23); only a full clear
// touches row 24. A terminal cannot be read back, so while scr_mirror_level > 0
// every printable character is also stored in the save buffer of the current
// window: pop-up windows and look-up lists restore and re-show what they
// covered from these buffers.
//
// Window table (entry 0 the whole screen, 1-9 pop-up windows): a window's
// cursor is relative to its top-left corner. A save-buffer cell is 16 bits:
// the character in the high byte, the attribute flags current when it was
// written in the low byte; a cell whose character is below 0x20 is blank.
// Window 0's buffer is static (80 x 24 cells); the others come from the pool.
//
// Attribute flags (bits 0-5): 1 bright, 2 message, 4 reverse, 8 input field,
// 16 window frames, 32 window texts. Each bit selects one of the station's
// seven attribute strings: bit 0 chooses string 1 instead of string 0, bits 1-5
// add strings 2-6. In direct video the first byte of each string is a colour
// and only the highest set bit decides it.
//
// Order of calls: the first output call (character, cursor, attribute, back
// end, clear) or key sets the console up (the station init, which resets the
// window table once per process; raw mode); scr_choose_backend runs once the station record is
// loaded; scr_clear_screen (the screen frame's full clear) turns mirroring on; scr_shutdown before
// the process ends or starts another overlay.
#pragma once

#include <cstdint>

#include "lib/pf.h"

// One entry of the window table.
struct WindowEntry {
  std::int16_t row;       // cursor row within the window
  std::int16_t col;       // cursor column within the window
  std::int16_t top;       // top row on the screen
  std::int16_t left;      // left column on the screen
  std::int16_t last_row;  // rows - 1
  std::int16_t last_col;  // columns - 1
  std::int16_t buf_size;  // bytes of the save buffer, 0 = none
  std::uint16_t* buf;     // (last_row + 1) x (last_col + 1) cells, row by row
};

inline constexpr int SCR_WINDOWS = 10;
inline constexpr int SCR_ROWS = 24;
inline constexpr int SCR_COLS = 80;
inline constexpr int SCR_CONSOLE_SIZE = 80;

// Attribute flags.
inline constexpr int SCR_BRIGHT = 1;
inline constexpr int SCR_MESSAGE = 2;
inline constexpr int SCR_REVERSE = 4;
inline constexpr int SCR_INPUT = 8;
inline constexpr int SCR_FRAME = 16;
inline constexpr int SCR_WINTEXT = 32;

extern WindowEntry window_table[SCR_WINDOWS];
extern int window_depth;      // current window, 0 = the whole screen
extern int scr_mirror_level;  // mirroring while > 0
extern int scr_attr_flags;    // current attribute flags (bits 0-5)

// Direct-video state.
extern int scr_video_row;  // absolute cursor
extern int scr_video_col;
extern int scr_attr_word;  // colour attribute in the high byte
extern std::uint8_t scr_colours[7];
using ScrCellWriter = void (*)(int row, int col, int cell);
extern ScrCellWriter scr_write_cell;

// Writes one character (terminal: into the console buffer; direct video: BEL,
// BS, LF, CR handled, other control bytes ignored, printable bytes written
// with wrap at column 80 and scroll after row 23) and mirrors it. Returns 0.
int scr_put_char(int ch);

// Sends the console buffer to the console and empties it; in direct video
// renders the adapter's changes.
void scr_flush();

// Moves the cursor within the current window (capped to a pop-up window);
// terminal: the station's prefix, coordinates, middle and suffix. Returns 0.
int scr_set_cursor(int row, int col);

// Sends one coordinate in the station's form: 1 one byte, 3 three digits,
// otherwise two digits.
void scr_send_coordinate(int value);

// Makes flags & 0x3F current and applies it. Returns 0.
int scr_set_attr(int flags);
// scr_set_attr only when flags & 0x3F differs from the current flags. Returns 0.
int scr_change_attr(int flags);

// Blanks a line of the current window in attribute 0; returns the row.
int scr_clear_line(int row);

// Repaints a rectangle of the current window from its save buffer in the
// attribute passed; -1 when the window has no save buffer, else 0.
int scr_repaint(int top, int left, int bottom, int right, int attr);

// Screen teardown before the process ends or starts another overlay: frees the
// pop-up buffers, console back to its state before set-up.
void scr_shutdown();

// scr_print_at(row, col, attr, format, ...): cursor, attribute, formatted text
// through scr_put_char, then a flush.
int scr_vprint_at(int row, int col, int attr, const char* fmt, const PfArg* args, int nargs);

template <typename... A>
int scr_print_at(int row, int col, int attr, const char* fmt, const A&... a) {
  const PfArg args[] = {PfArg(a)..., PfArg(0)};
  return scr_vprint_at(row, col, attr, fmt, args, static_cast<int>(sizeof...(A)));
}

// Sets the console up when it is not (station init, raw mode).
void scr_console_setup();

// The window table cleared, window 0 pointed at the static buffer, the console
// buffer emptied (the console set-up of the station init).
void scr_reset_windows();

// Forgets the pop-up windows without freeing their buffers (the pool was
// emptied under them) and makes the whole screen current.
void scr_forget_popups();

// Writes n copies of ch, or the text s cut or blank-padded to width
// characters (width < 0: the whole text), at the current cursor.
void scr_put_repeat(int ch, int n);
void scr_put_text(const char* s, int width);

// Chooses the back end from the station record's display type (probing the
// adapters for 1 and 2), rewrites the display type with the kind chosen and
// sets ses_screen_active. Runs once the station record is read.
void scr_choose_backend();

// The screen frame's full clear: attribute 0, pop-up windows freed, window 0
// current with cursor (0, 0) and its buffer zeroed, the screen cleared (direct
// video: the BIOS clear; terminal: the station's clear string at (0, 0) in
// attribute 4), mirroring on.
void scr_clear_screen();

// Clears the terminal itself (the station's clear string; direct video: the
// next present sends every cell), leaving every save buffer as it is: the
// first step of repainting the whole screen after the terminal changed.
void scr_clear_console();

// Before any screen is drawn: a terminal that cannot show the screens (fewer
// than 24 rows or 80 columns, or TERM unset or "dumb": no cursor addressing)
// gets one line saying so and the run ends (status 1). Output that is no
// terminal is not checked.
void scr_check_terminal();

// True when the station is driven by direct video and the screen is active.
bool scr_direct_video();

// A text field of the station record (NUL-terminated within its width).
const char* scr_station_text(int offset);

// Direct-video cell routines: (row, column, cell = char | attribute << 8).
void scr_put_mono(int row, int col, int cell);
void scr_put_colour(int row, int col, int cell);
void scr_put_bios(int row, int col, int cell);

// BIOS routines.
void scr_set_cursor_bios(int row, int col);
void scr_scroll_bios(int attr_word);
void scr_clear_bios(int attr_word);
void scr_bell_bios();

// Adapter probes: 1 when adapter memory answers at the segment, else 0.
int scr_probe_video_ram(int segment);
int scr_probe_colour();
int scr_probe_mono();
