// Screen formats and form display: a program's screens loaded from the
// module's screen-format file, the standard frame and header line, painting
// of backgrounds, the field formatter (also used by print layouts), groups,
// repeat positions, bound variables and decimals settings.
//
// "%s%4sSCFM.DAT" (QFILES, module code) is a record file of 36-byte records
// (record 0 holds the RecordFileHeader). Records 1..highest are
// FormDefRecords sorted by {program, layout, group, kind, row, column}; a
// program's records follow one another, its header record (group 0, kind 0)
// first. FormDefRecord:
//   OFFSET SIZE MEANING
//   0      1    program number
//   1      1    layout number (0 in screen formats)
//   2      1    group
//   3      1    kind (table below)
//   4      1    row
//   5      1    column
//   6      2    not used
//   8      28   the element's own bytes (FormElement bytes 8-35)
// Screen directory: record highest + 1 + k (k = 0, 1, ...) holds 8 big-endian
// 32-bit numbers, the first record of programs 8k..8k+7 (entry program % 8).
// A directory record that is free or unreadable is passed over and the
// program's header record is found by a binary search instead.
//
// FormElement (in memory): bytes 0-3 group, kind, row, column; 4-7 cleared
// (the bound value is the separate `value` pointer); 8-35 as stored. Kinds:
//   0 header: group 0: 8-9 definition count (BE, header included), 10-11
//     variable count (BE); other groups: the group's box, top row 2, left
//     column 3, bottom row 13, right column 14
//   1 text: 8 'H'/'h' bright; 10.. NUL-terminated text (25 shown); '|' and '~'
//     are the station's vertical and horizontal line characters
//   2 line: 8 bright; 9 step; 10 end row; 11 end column; 12.. line character
//     or, for numbered rows (step > 128), the first number as text; 34 width
//   3 field: 8-9 field or variable number (BE); 10-14 module code; 15 file
//     number; 16 record group; 17 'V' variable or 'D' data field; 18 width;
//     19 type; 20 decimals (0x80 no sign column); 21 rounding; 22 highlight
//     and input case (print layouts: display code); 23 input class; 24 display
//     code ('D' shown, 'Z' blank when zero); 25 justification; 26 'Y' check
//     the validation entry; 28-31 nonzero: heads a repeating group; 32
//     decimals-settings index (1-based, 0 none)
//   4 validation (at its field's row and column): 34 kind; look-ups 8-12
//     module, 13 file; value lists 8 count, 9.. items each ended by '|';
//     ranges 8.. low text, 20.. high text
//   5 repeat geometry (at the group's first field): 8 positions - 1; 9-32
//     twelve (row, column) pairs for positions 2-13; further kind-5 elements
//     carry twelve more pairs each
//   6 look-up (at its field): lib/look.h
// A table ends with an element of 36 bytes 0xFF.
//
// Every 'V' field gets a default cell from the pool when the formats are
// loaded, as wide as the field can need (8 bytes, or its width and a NUL for
// a text), so that it can be shown and entered before a program binds its own
// variable with form_bind_var; a program's text variable must be as wide.
//
// Order of calls: pgm_startup; form_load_screens; form_bind_var for each
// variable; form_set_decimals after the control record is read; form_frame,
// form_paint, form_show_group and form_enter (lib/form_entry.h) as the
// program goes. The pool's reset at program end forgets the tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int FORM_ELEMENT_SIZE = 36;

// Element byte offsets.
inline constexpr int FE_GROUP = 0;
inline constexpr int FE_KIND = 1;
inline constexpr int FE_ROW = 2;
inline constexpr int FE_COL = 3;
inline constexpr int FE_COUNT = 8;      // header (group 0): definitions
inline constexpr int FE_VARCOUNT = 10;  // header (group 0): variables
inline constexpr int FE_BOX_BOTTOM = 13;
inline constexpr int FE_BOX_RIGHT = 14;
inline constexpr int FE_BRIGHT = 8;  // texts and lines
inline constexpr int FE_TEXT = 10;   // texts
inline constexpr int FE_STEP = 9;    // lines
inline constexpr int FE_END_ROW = 10;
inline constexpr int FE_END_COL = 11;
inline constexpr int FE_LINE_CHAR = 12;
inline constexpr int FE_NUM_WIDTH = 34;
inline constexpr int FE_NUMBER = 8;  // fields
inline constexpr int FE_MODULE = 10;
inline constexpr int FE_FILE = 15;
inline constexpr int FE_RECGROUP = 16;
inline constexpr int FE_VARDATA = 17;
inline constexpr int FE_WIDTH = 18;
inline constexpr int FE_TYPE = 19;
inline constexpr int FE_DECIMALS = 20;
inline constexpr int FE_ROUNDING = 21;
inline constexpr int FE_CASE = 22;
inline constexpr int FE_CLASS = 23;
inline constexpr int FE_SHOW = 24;
inline constexpr int FE_JUSTIFY = 25;
inline constexpr int FE_VALIDATE = 26;
inline constexpr int FE_REPEATS = 28;
inline constexpr int FE_SETTING = 32;
inline constexpr int FE_VKIND = 34;   // validations
inline constexpr int FE_VMODULE = 8;  // look-up validations
inline constexpr int FE_VFILE = 13;
inline constexpr int FE_VLIST_COUNT = 8;  // value lists
inline constexpr int FE_VLIST = 9;
inline constexpr int FE_VLOW = 8;  // ranges
inline constexpr int FE_VHIGH = 20;
inline constexpr int FE_RPT_LAST = 8;  // repeat geometry
inline constexpr int FE_RPT_PAIRS = 9;

// Kinds.
inline constexpr int FK_HEADER = 0;
inline constexpr int FK_TEXT = 1;
inline constexpr int FK_LINE = 2;
inline constexpr int FK_FIELD = 3;
inline constexpr int FK_VALID = 4;
inline constexpr int FK_REPEAT = 5;
inline constexpr int FK_LOOKUP = 6;

// Message sections of the form routines.
inline constexpr int FORM_SECTION_LOAD = 63;
inline constexpr int FORM_SECTION_SHOW = 37;
inline constexpr int FORM_SECTION_DATA = 38;
inline constexpr int FORM_SECTION_PAINT = 39;
inline constexpr int FORM_SECTION_GROUP = 59;
inline constexpr int FORM_SECTION_VAR = 79;
inline constexpr int FORM_SECTION_REPEAT = 110;

// Codes the form routines report.
inline constexpr int FORM_RC_NO_GROUP = 42;
inline constexpr int FORM_RC_NO_FORMAT = 44;
inline constexpr int FORM_RC_NO_VAR = 46;

struct FormElement {
  std::uint8_t b[FORM_ELEMENT_SIZE];  // the element's bytes (4-7 zero)
  void* value;                        // fields: the bound value

  int group() const { return b[FE_GROUP]; }
  int kind() const { return b[FE_KIND]; }
  int row() const { return b[FE_ROW]; }
  int col() const { return b[FE_COL]; }
  int u16(int off) const { return (b[off] << 8) | b[off + 1]; }
  int s16(int off) const { return static_cast<std::int16_t>(u16(off)); }
  char ch(int off) const { return static_cast<char>(b[off]); }
  bool is_end() const;  // the table's end (36 bytes 0xFF)
  bool is_field() const { return !is_end() && kind() == FK_FIELD; }
  int width() const { return b[FE_WIDTH]; }
  char type() const { return ch(FE_TYPE); }
  int number() const { return s16(FE_NUMBER); }
};

// A format context: `screen_context` (kind 'S') for the program's screens,
// `report_context` (kind 'R') for the current print layout. Empty: slots -1,
// bound -1, pointers null, destination 0xFF.
struct FormatContext {
  std::int16_t format_slot;  // the open format file, -1 none
  std::int16_t output_slot;  // reports: the output file (lib/rpt_out)
  std::int32_t bound;        // highest record in use of the format file
  FormElement* table;        // element table (pool), ended by the end element
  void* var_index;           // print layouts kept in their file (lib/rpt)
  std::uint8_t* cells;       // default cells of the 'V' fields (pool)
  std::uint8_t dest;         // reports: destination letter
};

extern FormatContext screen_context;
extern FormatContext report_context;

// A print layout kept in its file finds its variables through its own index
// (lib/rpt sets this): 0 with *ptr, or 1 when the index has no such variable.
using FormLayoutVarLookup = int (*)(int group, int number, void*** cell);
extern FormLayoutVarLookup form_layout_var_lookup;

// Loads the program's (ses_program_number) screens of module ses_module_code
// into screen_context. 0; the open code after reporting it in section 63 with
// "%4sSCFM.DAT"; the header read's code (no message); 44 after message 44 in
// section 63 when the program has no formats or its directory entry points
// outside the file or at another program's records; a read code of the
// definitions after reporting it. No pool room ends the run.
[[nodiscard]] int form_load_screens();

// Loads the program's elements from records of an open format file whose
// highest record in use is `highest` into `ctx` (what form_load_screens does
// once the file is open). Same results; the slot is left open.
[[nodiscard]] int form_load_from_slot(int slot, int program, std::int32_t highest,
                                      FormatContext* ctx);

// n 0: clears the screen and paints the frame and header; -1 only clears; -2
// only paints the frame and header; n > 0 blanks the box of group n (a group
// without a box is passed over).
void form_frame(int n);

// Paints the background (texts and lines) of a group: 0, or 44 after message
// 44 in section 39 when the group has no header element.
int form_paint(int group);

// Replaces '|' and '~' in place by the station's line characters.
void form_line_chars(char* text);

// Formats the element's current value into ses_scratch_text and, with row
// and col >= 0, shows it there. Row -1: format only (screen mode); -2: the
// alignment pattern (width 'X's); below -2: report mode (display code byte
// 22), -3..-6 negative styles trailing '-', "CR", parentheses, no sign, -7..-10
// the same for the negated value. 0, or: a 'V' field's form_variable_ptr
// code; 12 after message 12 (section 38) when a data field's file is not open;
// dd_get_field's code.
[[nodiscard]] int form_show_field(FormElement* e, int row, int col);

// Shows every field of the group at the repeat position: 0, or 42 when the
// group has no field (reported in section 59). A field's failure is reported
// in section 37 and the next field shown.
int form_show_group(int group, int repeat);

// Blanks each field of the group at the repeat position (attribute 1): 0 or 42.
int form_blank_group(int group, int repeat);

// The first element of the loaded screens with that group and kind, or null.
FormElement* form_find_entry(int group, int kind);

// The group's first field and the offsets of a repeat position (1-based): 0,
// or 42 after message 42 in section 59. Any output pointer may be null.
int form_find_group(int group, int repeat, FormElement** first, int* row_off, int* col_off);

// The repeat positions of the group (0 without geometry): 0, or 42 after
// message 42 in section 110.
int form_repeat_count(int group, int* count);

// The bound value of variable `number` of the group (kind 'S' screens, 'R'
// the print layout): 0 with *ptr; 1 layout kept in its file without that
// variable; 42 after message 42 (section 79) no such group; 46 after message
// 46 (section 79) no such variable.
[[nodiscard]] int form_variable_ptr(char kind, int group, int number, void** ptr);

// Binds the program's variable, `size` bytes at `value`, so that the field
// shows and receives it (same results as form_variable_ptr). The forms read
// and write a variable by its field's type letter, so its C type is:
//   'I' std::int16_t        'L' std::int32_t        'Y' std::uint8_t
//   'D', 'F' double         'J' double holding the day number (shown
//                           truncated to a whole day; entry stores a whole one)
//   'T', 'C' char[width + 1] at least: the text and its NUL, for a field
//            that is entered (class 'I', 'M' or 'V'); a field only shown
//            (display classes, every print-layout field) reads up to the NUL,
//            so any NUL-terminated text suits it
// Other letters are neither shown nor stored from a variable (any size). The
// size must suit every field the binding reaches (on a print layout, the
// fields of the section that share the variable's cell); a size that does
// not stops the debug build with an assert. A layout read from its file
// (too large for the pool) is not checked: its fields are not in memory.
int form_bind_var(char kind, int group, int number, void* value, std::size_t size);

// The same with the size taken from the variable's own type: a pointer to a
// typed variable (&amount, &count) or an array (a text buffer). A char
// pointer or an untyped pointer says nothing of its size: pass the size.
template <typename T>
requires(!std::is_void_v<T> &&
         !std::is_same_v<std::remove_cv_t<T>, char>) int form_bind_var(char kind, int group,
                                                                       int number, T* value) {
  return form_bind_var(kind, group, number, value, sizeof(T));
}
template <typename A>
requires std::is_array_v<A>
int form_bind_var(char kind, int group, int number, A& value) {
  return form_bind_var(kind, group, number, value, sizeof value);
}

// Whether a variable of `size` bytes suits the field of a screen (kind 'S')
// or print layout ('R'), by the table above.
bool form_var_size_fits(char kind, const FormElement& field, std::size_t size);

// For every field whose settings index is not 0: decimals := settings[index - 1]
// (settings holds at least 11 counts; an index above 11 is passed over).
void form_set_decimals(const int* settings);

// Returns the context's table and cells to the pool, closes its slot and
// empties it; an empty context is left as it is.
void form_release_context(char kind);

// The context of a kind ('R' report, anything else screens).
FormatContext* form_context(char kind);

// Empties a context (slots -1, bound -1, pointers null).
void form_clear_context(FormatContext* ctx);

// The element after e in its table (never past the end element).
FormElement* form_next(FormElement* e);
