// The field editor (see edit.h).
#include "lib/edit.h"

#include <cstring>

#include "lib/calc.h"
#include "lib/kbd.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/scr.h"
#include "lib/ses.h"

// Edits one screen field in a loop: edit_field unpacks its arguments into a Field, draws the text,
// then places the cursor, reads a key and passes it to handle_key until one ends the edit. Changes
// go to Field::work, with a redraw of the affected cells, while the caller's buffer stays as the
// original for restoring and comparing. The leave functions decide whether the work text is copied
// back and which result code is returned. The calculator flag and msg_shown are shared with code
// outside one edit.
int edit_calculator_open = 0;

namespace {

constexpr int kUpperCase = 0x40;
constexpr int kLegendRow = 21;
constexpr int kLegendCol = 17;

// One edit: the field on the screen and the work text.
struct Field {
  int row;
  int col;
  int attr;     // display attribute
  int iattr;    // input attribute (attr + input field)
  int len;      // field width
  bool cut;     // Enter always cuts at the cursor
  bool f6;      // look-up allowed
  bool insert;  // insert mode, else overwrite
  int ind_row;  // mode indicator
  int ind_col;
  char* buffer;
  char work[EDIT_MAX + 1];
  // Stays within 0..len, and work[n] is the NUL that the memmove counts below carry along.
  int n;    // text length
  // Ranges over 0..n, so on a full field it can equal len, one past the last cell.
  int pos;  // cursor within the text
};

int fill_char() {
  const int c = ses_station_record[SES_ST_FILL];
  return c == 0 ? ' ' : c;
}

// Shows work[from..n) at its place in the input attribute, then `fills` fill
// characters in the input-field attribute.
void show_rest(Field& f, int from, int fills) {
  scr_set_cursor(f.row, f.col + from);
  scr_change_attr(f.iattr);
  for (int i = from; i < f.n; ++i) scr_put_char(static_cast<unsigned char>(f.work[i]));
  if (fills > 0) {
    scr_change_attr(SCR_INPUT);
    scr_put_repeat(fill_char(), fills);
  }
  scr_flush();
}

void show_fills(Field& f, int from, int count) {
  scr_set_cursor(f.row, f.col + from);
  scr_change_attr(SCR_INPUT);
  scr_put_repeat(fill_char(), count);
  scr_flush();
}

// The text cut or blank-padded to the field's width, in the display attribute.
void show_final(Field& f, const char* text) {
  scr_set_cursor(f.row, f.col);
  scr_change_attr(f.attr);
  scr_put_text(text, f.len);
  scr_flush();
}

void show_text(int row, int col, int attr, const char* text) {
  scr_set_cursor(row, col);
  scr_change_attr(attr);
  scr_put_text(text, -1);
  scr_flush();
}

void erase_legend(Field& f) {
  if (!f.f6) return;
  scr_set_cursor(kLegendRow, kLegendCol);
  scr_change_attr(SCR_REVERSE);
  // The ten cells match the length of "F6=Look-Up"; the station's line character takes their place
  // again.
  scr_put_repeat(ses_station_record[SES_ST_HLINE], 10);
  scr_flush();
}

void load_work(Field& f, const char* text) {
  f.n = 0;
  // Text beyond the field's width is dropped, which also leaves room for the NUL because len is at
  // most EDIT_MAX.
  while (f.n < f.len && text[f.n] != 0) {
    f.work[f.n] = text[f.n];
    ++f.n;
  }
  f.work[f.n] = 0;
}

void copy_to_buffer(Field& f) { std::memcpy(f.buffer, f.work, static_cast<std::size_t>(f.n) + 1); }

void cut_at_cursor(Field& f) {
  if (f.pos < f.n) {
    f.n = f.pos;
    f.work[f.n] = 0;
  }
}

void clear_message() {
  if (msg_shown && window_depth == 0) scr_clear_line(23);
  msg_shown = 0;
}

bool escaped_text(const Field& f) { return f.work[0] == ';' || f.work[0] == '@'; }

int leave_back(Field& f, int key) {
  clear_message();
  // Tab drops the edit while the up arrow saves it, except for escaped text. Showing the buffer
  // afterwards puts the old text back on the screen when nothing was copied.
  if (key != 9 && !escaped_text(f)) copy_to_buffer(f);
  erase_legend(f);
  show_final(f, f.buffer);
  return RC_BACK;
}

int leave_forward(Field& f, int key) {
  clear_message();
  // The cut must precede both the display and the comparison: ";12345" with the cursor at 4 is
  // shown, compared and stored as ";123".
  if (escaped_text(f)) cut_at_cursor(f);
  erase_legend(f);
  show_final(f, f.work);
  if (std::strcmp(f.work, f.buffer) == 0) return key == 13 ? 0 : -RC_BACK;
  copy_to_buffer(f);
  return 0;
}

void run_calculator(Field& f) {
  char out[EDIT_MAX + 1] = "";
  edit_calculator_open = 1;
  (void)calc_popup(out, f.len);
  edit_calculator_open = 0;
  out[f.len] = 0;
  bool blank = true;
  for (const char* p = out; *p; ++p) blank = blank && *p == ' ';
  // An empty or all-blank result leaves the work text and the cursor as they were.
  if (blank) return;
  load_work(f, out);
  show_rest(f, 0, f.len - f.n);
  f.pos = f.n;
}

void toggle_insert(Field& f) {
  f.insert = !f.insert;
  show_text(f.ind_row, f.ind_col, SCR_REVERSE, f.insert ? "Ins" : "Chg");
}

void restore(Field& f) {
  load_work(f, f.buffer);
  show_rest(f, 0, f.len - f.n);
  f.pos = 0;
}

void clear_to_end(Field& f) {
  // Blanks replace the tail but n stays: "ABCDEF" cleared at 2 becomes "AB" and four blanks, which
  // counts as a changed text.
  for (int i = f.pos; i < f.n; ++i) f.work[i] = ' ';
  if (f.pos < f.len) show_fills(f, f.pos, f.len - f.pos);
}

void delete_left(Field& f) {
  if (f.pos == 0) return;
  if (f.pos == f.n) {
    f.work[--f.n] = 0;
    show_fills(f, f.n, 1);
  } else {
    // The count takes in the NUL: for "ABCDEF" at position 2, five bytes move from index 2 to 1
    // and give "ACDEF". The redraw then adds one fill for the freed cell.
    std::memmove(f.work + f.pos - 1, f.work + f.pos, static_cast<std::size_t>(f.n - f.pos) + 1);
    --f.n;
    show_rest(f, f.pos - 1, 1);
  }
  --f.pos;
}

void delete_char(Field& f) {
  if (f.pos >= f.n) return;
  std::memmove(f.work + f.pos, f.work + f.pos + 1, static_cast<std::size_t>(f.n - f.pos));
  --f.n;
  show_rest(f, f.pos, 1);
}

void bell() {
  scr_put_char(7);
  scr_flush();
}

void type_char(Field& f, int ch) {
  // Insert mode needs a spare cell, while overwrite may also replace text in a full field: with
  // "ABCDE" in five cells it works at position 4 and rings at 5.
  if (!(f.n < f.len || (!f.insert && f.pos < f.len))) {
    bell();
    return;
  }
  if ((f.attr & kUpperCase) && ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  if (f.insert) {
    std::memmove(f.work + f.pos + 1, f.work + f.pos, static_cast<std::size_t>(f.n - f.pos) + 1);
    f.work[f.pos] = static_cast<char>(ch);
    ++f.n;
    show_rest(f, f.pos, 0);
  } else {
    f.work[f.pos] = static_cast<char>(ch);
    if (f.pos == f.n) f.work[++f.n] = 0;
    scr_set_cursor(f.row, f.col + f.pos);
    scr_change_attr(f.iattr);
    scr_put_char(ch);
    scr_flush();
  }
  ++f.pos;
}

void place_cursor(Field& f) {
  // After the last cell is typed the cursor rests on it: position 5 of a five-cell field shows at
  // col + 4.
  const int at = f.len == 0 ? 0 : (f.pos >= f.len ? f.len - 1 : f.pos);
  scr_set_cursor(f.row, f.col + at);
  scr_change_attr(f.iattr);
  scr_flush();
}

void setup(Field& f) {
  if (window_depth == 0) {
    f.ind_row = 21;
    f.ind_col = 72;
  } else {
    f.ind_row = window_table[window_depth].last_row;
    f.ind_col = window_table[window_depth].last_col - 7;
  }
  if (f.f6) show_text(kLegendRow, kLegendCol, SCR_REVERSE, "F6=Look-Up");
  if (f.len != 0) show_text(f.ind_row, f.ind_col, SCR_REVERSE, "Chg");
}

// Handles one key; returns true with *result set when the field is left.
bool handle_key(Field& f, int key, int* result) {
  switch (key) {
    case 3:
      if (f.pos == 0 && !edit_calculator_open) run_calculator(f);
      return false;
    case 9:
      if (f.pos != 0) return false;
      *result = leave_back(f, key);
      return true;
    case KEY_UP:
      *result = leave_back(f, key);
      return true;
    case 13:
      // In overwrite mode Enter at position 0 keeps the whole text, so a default can be accepted
      // at once; only the cut flag empties it there.
      if ((!f.insert && f.pos > 0) || f.cut) cut_at_cursor(f);
      *result = leave_forward(f, key);
      return true;
    case KEY_DOWN:
      *result = leave_forward(f, key);
      return true;
    case 26:
      if (f.pos == 0) menu_break(1);
      return false;
    case KEY_RIGHT:
      if (f.pos < f.n && f.pos < f.len) ++f.pos;
      return false;
    case KEY_LEFT:
      if (f.pos > 0) --f.pos;
      return false;
    case KEY_INS_CHG:
      toggle_insert(f);
      return false;
    case KEY_RESTORE:
      restore(f);
      return false;
    case KEY_CLEAR_END:
      clear_to_end(f);
      return false;
    case KEY_DEL_LEFT:
      delete_left(f);
      return false;
    case KEY_DEL_CHAR:
      delete_char(f);
      return false;
    default:
      if (key >= 0x20 && key <= 0x7E) type_char(f, key);
      return false;
  }
}

}  // namespace

int edit_field(int row, int col, int attr, int len, char* buffer) {
  Field f{};
  f.cut = row < 0;
  f.row = f.cut ? -row : row;
  f.f6 = col >= 80;
  f.col = f.f6 ? col - 80 : col;
  f.len = len < 0 ? -len : len;
  if (f.len > EDIT_MAX) return RC_INVALID;
  f.attr = attr;
  f.iattr = attr | SCR_INPUT;
  f.buffer = buffer;
  setup(f);
  if (len > 0) {
    // A negative len skips this load, but the buffer's old text still serves restore and the
    // comparison on leaving.
    load_work(f, buffer);
    show_rest(f, 0, f.len - f.n);
  } else if (len < 0) {
    show_fills(f, 0, f.len);
  }
  for (;;) {
    place_cursor(f);
    const int key = kbd_read_key();
    const bool hand_over = len == 0 || key == KEY_F1 || (key == KEY_F6 && f.f6);
    if (hand_over) {
      // Without look-up the buffer is left alone on F1, and the field stays drawn for input either
      // way because show_final is not called.
      if (f.f6) {
        erase_legend(f);
        if (len != 0) copy_to_buffer(f);
      }
      return key;
    }
    int result = 0;
    if (handle_key(f, key, &result)) return result;
  }
}
