// The pop-up calculator: Ctrl-C at the start of a field opens it over the
// screen, S hands its value back to the field.
//
// The calculator lives inside one calc_popup call: a window of 14 rows by 54
// columns at row 4, column 12, a display line (row 3), a memory line (row 1),
// the keypad legend (rows 5-13, columns 1-25) and a paper tape (columns 28-53)
// that records every entry and result in a ring of up to 130 lines of 26 bytes
// taken from the pool. With no room in the pool the tape has fewer lines, or
// none, and the calculator works all the same.
//
// Values are doubles; the display range is -999,999,999.999 to
// 999,999,999.9999, and a value outside it shows "Error" and is reset. Results
// and percentages are rounded to 4 decimals. A division by zero is never
// made: it yields -9,999,999,999, which shows as an error.
//
// Order of calls: calc_popup runs everything; the other routines are its steps
// and are called only while it runs (the state below lives for one popup).
// Keys come through the field editor (length 0) and output goes through the
// screen routines in window coordinates; tests replace both through
// `CalcScreen` to drive the calculator from a keystroke script.
#pragma once

#include <cstdint>

inline constexpr int CALC_TAPE_MAX = 130;  // tape lines at most
inline constexpr int CALC_LINE_SIZE = 26;  // bytes of one tape line
inline constexpr int CALC_TAPE_RESTART = 32766;
inline constexpr double CALC_DIV_ZERO = -9999999999.0;

// What the calculator draws and reads; the default goes to the screen.
struct CalcScreen {
  int (*open)(int top, int left, int height, int width, int attr);  // 0 or a failure code
  void (*close)();
  void (*text)(int row, int col, int attr, const char* s);  // window coordinates
  int (*key)(int row, int col);  // one key through the field editor, length 0
  void (*bell)();
  void (*help)();   // F1: help of kind 'C'
  int (*refuse)();  // a value that does not fit the field: message 62
};

// The calculator's state for one popup (exposed for tests).
struct CalcState {
  double entry = 0, total = 0, last_operand = 0, memory = 0;
  int pending = 0;       // '+', '-', '*', '/' or 0
  int eq_count = 0;      // '=' presses since the last operator
  int decimal_mode = 0;  // 0 integer digits; 1 after '.', +1 per decimal typed
  int prev_key = 0;      // the key handled last (for operator after operator)
  int before_cmd = 0;    // the key before the one that made the last command
  bool started = false;  // a new entry was started in this key-loop call
  bool error_mark = false, mem_error_mark = false;
  int cursor_col = 25;         // display column where the editor waits for a key
  char number_text[16] = {};   // 14 digits/point columns and the sign column
  char display_text[19] = {};  // 18 characters, grouped, right-aligned
  char* tape[CALC_TAPE_MAX] = {};
  int tape_size = 0;      // lines the pool gave
  int lines_written = 0;  // lines written since the tape was last emptied
  int first_held = 0;     // first line still held in the ring
  int first_shown = 0;    // first line in the tape view
};

// Runs the calculator. On 'S' the entry as "%.4lf", cut to width characters,
// goes into out (only decimals are cut: 2/3 into 4 is "0.66", never rounded;
// a point left last goes too); a value whose digits before the point do not
// fit is refused (message 62) and the calculator stays open. Otherwise out is
// left as it was.
// Returns 0, or the window's failure code when the window cannot be opened.
int calc_popup(char* out, int width);

// One command from the keys: '+', '-', '*', '/', '=', 'C', 'T', 'Y' (memory
// recall), 'Z' (memory clear), -1 quit, -2 select.
int calc_key_loop();

// Builds the number text and the display text of a value into the state.
void calc_format_number(double value);

// Shows a value on the display line, or the error mark when out of range.
void calc_show_entry(double value);

// Shows the memory, or its error mark when out of range.
void calc_show_memory();

// Adds a tape line: code < 0 a blank line with the operator -code; 255 a blank
// line; otherwise the value with the legend label of key letter `code`.
void calc_tape_add(double value, int code);

// Repaints tape lines first..last.
void calc_tape_show(int first, int last);

// Test hooks: the screen used by the next calc_popup (null: the real screen),
// and the state of the running or last popup.
void calc_set_screen(const CalcScreen* screen);
const CalcState& calc_state();
