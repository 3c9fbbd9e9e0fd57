// Change Process Sequence (KXBL52): the rows of invoice-header fields a user
// may put into the process-sequence key (billing index 8), and the reading
// and rewriting of that key in the module's dictionary.
//
// The key is stored in the dictionary "%s%4s%2sFR.DAT" (lib/dd.h): the
// key-part record of file 8 (key {8, 1}) holds its parts and node size, file
// 8's file record its node size and part count, and the invoice header's
// definitions (the three records after file 1's successor) their key flags;
// file 1's save area holds the key's length. A rewrite keeps those in step:
// node size = 10 x key length + 86, and the save area changes by the
// difference of the key lengths.
//
// Invariant of a rewrite: the new dictionary is written whole to a copy
// beside it ("FR.NEW"), index 8 is marked unusable, and the copy is then
// renamed over the dictionary, so that a failure at any step leaves the old
// dictionary whole (at worst with an index to rebuild by `kxkit reindex`).
#pragma once

#include <cstdint>

struct BlSequenceField {
  std::int16_t field;   // invoice-header field number
  const char* caption;  // as the field list shows it
  std::int16_t length;  // its length in the key
};

inline constexpr int BL52_ROWS = 36;
inline constexpr int BL52_POSITIONS = 10;
inline constexpr int BL52_MAX_KEY = 75;

// Rows 1-36 as the user types them; row 0 is field 0, length 0.
extern const BlSequenceField bl52_field_table[BL52_ROWS + 1];

// Row 1-36 that holds the field, 0 when none.
[[nodiscard]] int bl52_row_of_field(int field);

// A key as positions 1-10 (rows[0..9], 0 = empty) and the number of chosen
// positions (as stored it may be more than ten).
struct Bl52Key {
  int rows[BL52_POSITIONS] = {};
  int count = 0;
};

// Reads the stored key of index 8 from the dictionary of the session's
// company: 0; 37 when file 8's key-part record is missing (after message 37);
// or an open or read code (after reporting it naming "%4s%2sFR.DAT").
[[nodiscard]] int bl52_read_key(Bl52Key* key);

// Rewrites the dictionary for the key (rows[0..count-1]) and marks the
// index of key_slot (billing file 8, open) unusable. 0 when done or when the
// stored key is the same; else the code after reporting it (section 0).
[[nodiscard]] int bl52_write_key(const Bl52Key& key, int key_slot);
