// Print layouts and report output: a program's reports are numbered layouts
// of the print-layout file, built of sections of lines with texts, lines and
// fields placed by column, printed once per call ('N' sections) or repeated
// across the page ('R' sections, labels side by side).
//
// "%s%4s%2sPL.DAT" (QUSER, module, company), else the module's default
// "%s%4s00PL.DAT" (QFILES): a record file of 36-byte definition records
// (record 0 the RecordFileHeader), sorted by program, layout, section, row.
// A stored record:
//   OFFSET SIZE MEANING
//   0      1    program number
//   1      1    layout number (1-255)
//   2      1    section (the element's group)
//   3      1    row (line of the section, from 1; 0 for the section header)
//   4      1    kind (as in screen formats, lib/form.h)
//   5      1    column (from 1)
//   6      2    not used
//   8      28   the element's bytes 8-35
// Layout header (section 0, row 0, kind 0, the layout's first record):
//   8-9 BE number of definition records (this one included); 10-11 BE number
//   of variable fields; 13 page length; 14 line width; 15-30 name (NUL-ended);
//   31 lines kept free at the bottom of a page.
// Section header (kind 0 of section s > 0): 12 'N' or 'R'; 13 lines.
// Text (kind 1): 10.. text, at most 24 characters placed. Line (kind 2): 11
// end column, 12 the character. Field (kind 3): as on screens, with byte 22
// the display code and byte 26 the decimals-settings index. Repeat geometry
// (kind 5) of an 'R' section: 8 repeats across, 9.. one column offset each.
//
// Variable cells: every 'V' field has a cell in the pool (8 bytes, or its
// width and a NUL for a text field); fields of one section with the same
// variable number (numbers above 255 count as 255) share it.
//
// Order of calls: rpt_choose_layout, rpt_load_layout, form_bind_var ('R', ...)
// for the variables, rpt_select_destination and rpt_start_output
// (lib/rpt_out.h), then per section rpt_page_status, rpt_end_page when it does
// not fit, rpt_print_section; at the end rpt_end_page, rpt_end_report,
// rpt_finish_output and rpt_release_layout.
#pragma once

#include "lib/form.h"

inline constexpr int RPT_RECORD_SIZE = 36;
inline constexpr int RPT_LINE_MAX = 255;

// Header offsets (stored record and loaded element alike).
inline constexpr int RPT_PAGE_LENGTH = 13;
inline constexpr int RPT_LINE_WIDTH = 14;
inline constexpr int RPT_NAME = 15;
inline constexpr int RPT_NAME_SIZE = 16;
inline constexpr int RPT_BOTTOM = 31;
inline constexpr int RPT_SECTION_TYPE = 12;
inline constexpr int RPT_SECTION_LINES = 13;
inline constexpr int RPT_TEXT_MAX = 24;
inline constexpr int RPT_SETTING = 26;  // decimals-settings index of a field

extern int rpt_layout_number;
extern int rpt_line_width;
extern int rpt_page_length;
extern int rpt_bottom_lines;
extern int rpt_repeat_index;
extern int rpt_list_smallest;
extern int rpt_list_largest;
extern char rpt_line_buffer[RPT_LINE_MAX + 1];

// Chooses a layout from the list (screen group 2 the list, group 3 the
// answer): 0 with rpt_layout_number set, or 45. Position -1 starts a new list.
int rpt_choose_layout(int* position);

// Shows the next page of layouts in screen group 2.
void rpt_list_layouts(int* position);

// Looks a layout up. test 0: 0 with the name (16 bytes) copied, 55 when it
// does not exist; test 1: 1 when the layout has a section 1, else 0; or a
// file error (an open failure reported in section 52).
int rpt_find_layout(const char* module, const char* company, int number, char* name, int test);

// Loads layout rpt_layout_number of the program: 0, or the code reported in
// section 62 (55 when the layout does not exist). Kept in its file when the
// element table does not fit in the pool.
[[nodiscard]] int rpt_load_layout();

// Builds the variable index of a layout kept in its file from its first
// record: 0 or the reported code.
[[nodiscard]] int rpt_load_layout_file(int first);

// Mode 0 the section's header, 1 the next element of the section, 2 the
// section's repeat geometry, copied to out: 0; 5 no more elements or no
// geometry; 52 the section is not in the layout; a file error (section 66).
int rpt_read_def(int mode, int section, FormElement* out);

// Stored order {program, layout, section, row, kind, column} to loaded order
// {group, kind, row, column}, bytes 4-7 and the value pointer cleared.
void rpt_unpack_def(const unsigned char* stored, FormElement* out);

// Prints a section's line (see the modes in the file comment of rpt.cpp).
// A negative section prints without the keyboard check. Returns 0.
int rpt_print_section(int section, int line, int mode);

// Puts element e into the line buffer at its column plus `offset`.
void rpt_place_item(const FormElement* e, int offset, int mode);

// usable = page length - bottom lines; current = the line counter; lines =
// the section's line count; repeats = the repeats across of an 'R' section,
// else 0. 0, or 52 when the section is not in the layout.
int rpt_page_status(int section, int* usable, int* current, int* lines, int* repeats);

// Releases the layout (the report context).
void rpt_release_layout();

// Test hook: keep the next layouts in their file even when the pool has room.
void rpt_force_file_layouts(bool on);
