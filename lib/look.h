// The F6 look-up list: the library's record browser for a form field.
//
// A field's look-up is a kind-6 element of its group at the field's row and
// column (lib/form.h):
//   OFFSET SIZE MEANING
//   8      2    field number of the data record shown as the value (BE; 0 =
//                browse by record number; the sign is ignored)
//   10     2    field number of the description shown beside it (BE)
//   12     5    module code of the files (blank: the field's module)
//   17     1    data file number
//   18     1    key file number (0 = browse by record number)
//   19     1    'R': values are right-justified in the field's width
// The list shows seven entries at a time in a pop-up window, in key order
// through the key file or in record-number order, narrows as the user types
// the beginning of a value, and puts the chosen value into the field.
//
// Window: width W = max(33, field width + description length + 4, field width
// + 9), at row 5, column 40 - W / 2, 11 rows; entry lines 1-7, row 8 a line,
// row 9 "UP/DN", "<RTN>=Select", "<ESC>=Quit", row 10 "Select:" and the
// selection text. A window wider than the screen is clipped on both sides.
//
// State: one list lives inside one look_select call (entries, current line,
// start key or record, typed prefix, the data file's saved record buffer).
//
// Order of calls: look_select from form entry (or a program's own field);
// the page routines only inside it.
#pragma once

#include <cstdint>

struct FormElement;

inline constexpr int LOOK_SECTION = 152;
inline constexpr int LOOK_LINES = 7;

// The record number of the entry chosen by the last look-up (0 while the list
// waits for a key). Programs clear it before entry and read it afterwards.
extern std::int32_t look_selected_record;

// mode 0: 0 when the field has a usable look-up, 45 when not (nothing shown).
// mode 1: shows the list; 0 when an entry was chosen (its value in `value`,
// which holds the field's width and a NUL), 45 on escape, an empty list or a
// failure (messages 12, 35, 36 or 84 in section 152).
[[nodiscard]] int look_select(FormElement* field, char* value, int mode);

// Loads the next (1) or the previous (-1) page and paints it.
void look_load_page(int direction);

// Paints the loaded entries, stopping early when a key is waiting.
void look_show_page();

// Shows one entry line highlighted (attribute 32) or normal (16).
void look_mark_line(int line);
void look_unmark_line(int line);

// Frees the list, reports a non-zero code in section 152, restores the data
// record buffer and closes the window. Returns code.
int look_finish(int code);
