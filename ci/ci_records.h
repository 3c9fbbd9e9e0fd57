// The customer-information files and records, by the numbers that the
// module's dictionary "%s%4s%2sFR.DAT" (module KXCI) gives them, and the two
// routines that read and write the numeric value of a screen or report
// variable.
//
// Files 1, 5 and 6 are record files "%s%4s%2s%02d.DAT" (record 0 the
// RecordFileHeader, no control record); files 2, 3 and 4 are the key areas of
// file 1 (opening any of 1-4 opens file 1 with all three). A key is the
// blank-padded field text followed by the record number (4 bytes BE).
//
// CiRecord (file 1, group 2): 18 fields addressed by position 1..18; the
// field number of position p is p + 4:
//   POS FIELD TYPE LEN  MEANING (default caption)
//   1   5     T    6    Record Number (key of file 2)
//   2   6     T    30   Customer Name (key of file 3)
//   3   7     T    25   Street Address
//   4   8     T    25   Other Address
//   5   9     T    25   City Address
//   6   10    T    2    State
//   7   11    T    10   Zip Code
//   8   12    T    25   Key Contact
//   9   13    T    20   Telephone Number
//   10  14    I    2    Category Code 1 (11-13: codes 2-4, fields 15-17)
//   14  18    D    8    Dollar Amount (four places)
//   15  19    T    25   Comment 1 (16, 17: comments 2 and 3, fields 20, 21)
//   18  22    J    4    Reference Date
// CiFieldDesc (file 5, record n = position n): field 23 caption (T, at most
// 20 characters), field 24 receivables source field (I, 0 none, 1..28).
// CiQuickEditEntry (file 6, record n = row n): field 25 position (Y, 0 none),
// field 26 mode (T 1: 'E' editable, 'V' view only).
//
// Order of calls: ci_var_get_double / ci_var_put_double after the program's
// screens (form_load_screens) or print layout (rpt_load_layout) are loaded.
#pragma once

// File numbers.
inline constexpr int CI_FILE_RECORDS = 1;
inline constexpr int CI_IDX_NUMBER = 2;
inline constexpr int CI_IDX_NAME = 3;
inline constexpr int CI_IDX_PROCESS_SEQUENCE = 4;
inline constexpr int CI_FILE_FIELD_DESCS = 5;
inline constexpr int CI_FILE_QUICK_EDIT = 6;

// CiRecord fields.
inline constexpr int CI_FLD_NUMBER = 5;
inline constexpr int CI_FLD_NAME = 6;
inline constexpr int CI_FLD_STREET = 7;
inline constexpr int CI_FLD_OTHER_ADDRESS = 8;
inline constexpr int CI_FLD_CITY = 9;
inline constexpr int CI_FLD_STATE = 10;
inline constexpr int CI_FLD_ZIP = 11;
inline constexpr int CI_FLD_CONTACT = 12;
inline constexpr int CI_FLD_PHONE = 13;
inline constexpr int CI_FLD_CATEGORY1 = 14;  // + 0..3
inline constexpr int CI_FLD_AMOUNT = 18;
inline constexpr int CI_FLD_COMMENT1 = 19;  // + 0..2
inline constexpr int CI_FLD_REFERENCE_DATE = 22;

// CiFieldDesc and CiQuickEditEntry fields.
inline constexpr int CI_DESC_CAPTION = 23;
inline constexpr int CI_DESC_AR_SOURCE = 24;
inline constexpr int CI_QE_POSITION = 25;
inline constexpr int CI_QE_MODE = 26;

inline constexpr int CI_POSITIONS = 18;
inline constexpr int CI_CAPTION_MAX = 20;
inline constexpr int CI_POSITION_FIELD_OFFSET = 4;  // field = position + 4

// The field number of position p (1..18).
constexpr int ci_position_field(int p) { return p + CI_POSITION_FIELD_OFFSET; }

// The default captions of positions 1..18 (entry 0 empty).
extern const char* const CI_DEFAULT_CAPTIONS[CI_POSITIONS + 1];

// Message sections of the value routines.
inline constexpr int CI_SECTION_VAR_GET = 55;
inline constexpr int CI_SECTION_VAR_PUT = 71;

// Copies the value of variable `number` of group `group` of the loaded
// screens (kind 'S') or print layout ('R') into *out. 0; 1 when a layout kept
// in its file has no such variable (its index lookup reported it); 42 (group
// without elements) or 46 (no such bound variable), reported in section 55.
// *out is unchanged unless 0 comes back.
int ci_var_get_double(char kind, int group, int number, double* out);

// Rounds value to four places (nearest) and stores it as the variable's
// value. Results as ci_var_get_double (messages in section 71); nothing is
// changed unless 0 comes back.
int ci_var_put_double(char kind, int group, int number, double value);
