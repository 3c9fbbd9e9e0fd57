// The field editor: edits one text field in place on the screen.
//
// Every form field, look-up list, calculator and report prompt reads its input
// here. The editor shows the field, reads editing keys (lib/kbd.h) until the
// field is left, and hands the result back in the caller's buffer.
//
// Invariants: the work text holds at most EDIT_MAX characters; a field longer
// than that is refused before anything is shown. The insert flag is reset to
// overwrite ("Chg") at every call. The caller's buffer is written only when
// the field is left with a changed text (or, with F6 allowed, on F1 and F6).
#pragma once

inline constexpr int EDIT_MAX = 80;

// Set while the pop-up calculator runs, so that Ctrl-C does not open a second.
extern int edit_calculator_open;

// Edits a field at (row, col) of the current window.
// - row < 0 sets the cut flag (Enter always cuts the text at the cursor); the
//   field is at -row.
// - col >= 80 allows F6 look-up; the field is at col - 80.
// - attr: the field's attribute flags (lib/scr.h); bit 0x40 turns typed
//   lower-case letters to upper case.
// - len > 0 edits the buffer's text in a field of len characters; len < 0 an
//   empty field of -len characters; len 0 reads one key and returns it.
// - buffer: the caller's NUL-terminated text; it must hold the field's
//   characters and a NUL.
// Returns 0 accepted (Enter, or down arrow with a changed text), -45 down arrow
// with the text unchanged, 45 back (up arrow, or Tab at the first position),
// -1 F1, -6 F6 (only when allowed), the key itself when len is 0, and 62
// (RC_INVALID, nothing shown) for a field longer than EDIT_MAX.
[[nodiscard]] int edit_field(int row, int col, int attr, int len, char* buffer);
