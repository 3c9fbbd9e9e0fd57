// Minimal stand-in: the two dictionary types that the record layer (lib/rec)
// reads, laid out as the dictionary describes them; replaced whole by this
// component's own header.
#pragma once

#include <cstdint>

// One field of a slot's field table; a table ends with number -1, group 0xFF.
// The value pointer of a master's first entry is the start of its record buffer.
struct FieldEntry {
  std::int16_t number;  // field number
  std::uint8_t group;   // field group
  char type;            // type letter
  std::uint8_t* value;  // the value inside the slot's record buffer
  std::uint8_t* saved;  // the saved copy, null when none
  std::uint8_t len;     // length
  char flag;            // 'X' no saved copy, 'P', 'N', 'Y'
};

// One entry of a program's file list; a list ends with file number 0.
struct FileListEntry {
  std::int16_t file_no;  // negative: report and return failures instead of chaining
  std::uint16_t mode;    // OpenMode: low byte list mode, high byte open flag
  int* slot;             // the program's slot variable, -1 until the file is open
};
