// Numbered messages: the message file UTMESSAG.DAT, the line form on row 23,
// the window form, the built-in fallback, fatal messages, the RTN pause and
// the ARE YOU SURE question.
//
// UTMESSAG.DAT (QFILES directory) is a record file of 68-byte records: record 0
// holds the RecordFileHeader, record n is message n.
//   MessageRecord
//   OFFSET  SIZE  MEANING
//   0       1     type letter: 'F' fatal (chains to the module menu); others
//                 are shown as they are ('R', 'W', ...)
//   1       1     'W' = show in a window
//   2       1     line count (0 counts as 1)
//   3       61    text, NUL-terminated; in the window form the caller's text
//                 fills its first %s (every other % shows as it stands)
//   64      4     big-endian record number of the continuation line (0 none)
//
// One message per step: msg_report shows nothing while msg_shown is set. The
// field editor clears it when a field is left, msg_press_return clears it.
// Texts from the file are never a format: at most one %s is filled with the
// caller's text, every other character is shown as it stands.
//
// A message waits for a key (the console prompt, the window) only when a
// terminal can answer it; in a batch run it is shown and the run goes on.
#pragma once

#include <cstdint>

inline constexpr int MSG_RECORD_SIZE = 68;
inline constexpr int MSG_TEXT_SIZE = 61;
inline constexpr int MSG_ROW_SIZE = 61;  // window rows: 60 characters and a NUL
inline constexpr int MSG_OVERRIDE_COUNT = 20;

struct MessageRecord {
  char type;           // 'F' fatal
  char window;         // 'W' window form
  std::uint8_t lines;  // line count, 0 counts as 1
  char text[MSG_TEXT_SIZE];
  std::int32_t next;  // continuation record, 0 none
};

// A message copy loaded once per process (message 62 only).
struct MessageOverride {
  std::int32_t number;  // 0: unused
  MessageRecord record;
};

// Set once a message was shown in this step; cleared by the input routines.
extern int msg_shown;
extern MessageOverride msg_overrides[MSG_OVERRIDE_COUNT];
extern int msg_overrides_loaded;

// Codecs of the 68-byte record (the text is always NUL-terminated in memory).
void msg_decode(const std::uint8_t* bytes, MessageRecord* out);
void msg_encode(const MessageRecord& rec, std::uint8_t* bytes);

// The record's text with the caller's text in its first %s (null counts as
// ""), cut to cap - 1 characters. Every other % is copied as it stands.
void msg_fill_text(char* out, int cap, const char* text, const char* arg);

// Shows message `number` of section `section` with an optional text; returns
// the number. 0, or a message already shown in this step, shows nothing. A
// fatal message (type 'F') does not return.
int msg_report(int section, int number, const char* text);

// Shows a loaded record: console lines before the screen is active, the window
// form for 'W' or while a pop-up is open, else the line on row 23. `slot` is
// the open message file for continuation lines, or -1. Returns 0.
int msg_show(int section, int number, const MessageRecord& rec, int slot, const char* text);

// Shows the built-in explanation of a message file that cannot be used.
void msg_show_fallback(int section, int number);

// Chains to the module menu ("MAINMENU" for the product level ORAX).
[[noreturn]] void msg_fatal();

// Shows `lines` rows of MSG_ROW_SIZE bytes in a centred pop-up window and
// waits for a key; more than 18 rows page. A negative count offers no F1.
// A last row that begins with "Message" makes the last two rows a footer.
// Without a terminal to answer (os_term_interactive) the window is shown and
// closed at once. Returns 0.
int msg_window(int lines, int attr, const char* rows);

// The "Please Enter RTN To Continue:" pause on row 22; clears msg_shown.
// Returns 0.
int msg_press_return();

// "ARE YOU SURE   (Y/N)" on row 22: 1 for Y, 0 for N.
int msg_are_you_sure();

// Loads the message copies from UTMESSAG.DAT once per process.
void msg_load_overrides();
