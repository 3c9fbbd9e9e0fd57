// Help texts (F1): keyed records of the module's help file "%sHELP.DAT"
// (module code) or of the library's "UTILHELP.DAT", both in QFILES.
//
// A help file is a record file of 70-byte records in ascending key order
// (record 0 holds the RecordFileHeader):
//   HelpRecord
//   OFFSET  SIZE  MEANING
//   0       1     program
//   1       1     group
//   2       1     kind letter ('O' module menu, 'X' standard keys or program
//                 help, 'Y' ARE YOU SURE, 'R' press return, 'C' calculator,
//                 form fields their own)
//   3       1     0
//   4       2     number, big-endian
//   6       1     line of the text, 1 for its first record
//   7       1     line count (in the first record of a text; 0 counts as 1)
//   8       62    text of the line, 60 characters shown
// A text is the record found by its key with line 1, followed by the next
// records of the file, one line each.
#pragma once

#include <cstdint>

inline constexpr int HLP_RECORD_SIZE = 70;
inline constexpr int HLP_KEY_SIZE = 7;
inline constexpr int HLP_TEXT_SIZE = 62;

// Help keys of the library's own dialogs (program, group and number 0).
inline constexpr char HLP_STANDARD_KEYS = 'X';
inline constexpr char HLP_MODULE_MENU = 'O';
inline constexpr char HLP_ARE_YOU_SURE = 'Y';
inline constexpr char HLP_PRESS_RETURN = 'R';
inline constexpr char HLP_CALCULATOR = 'C';
inline constexpr char HLP_ACCESS_CODE = 'A';
inline constexpr char HLP_COMPANY = 'M';
inline constexpr char HLP_DATE_FORMAT = 'F';
inline constexpr char HLP_DATE = 'D';

// The 7-byte key of a help text's first record.
void hlp_key(std::uint8_t* key, int program, int group, char kind, int number);

// The help file that a key lies in: "%sHELP.DAT" with the module code when
// program, group or number is not 0 or the kind is 'O', else "UTILHELP.DAT"
// (without the directory).
void hlp_file_name(char* out, int cap, int program, int group, char kind, int number);

// Shows a help text: 0 shown, -1 no such text, or the message number of a
// reported failure (the open code in section 0, others in section 149).
// With QHELP set, shows the key instead (hlp_show_key).
int hlp_show(int program, int group, char kind, int number);

// Shows the help key in a window until Escape; returns 0.
int hlp_show_key(int program, int group, char kind, int number);
