// Record operations: add, delete, get and put of whole records of a data file
// opened with dd_open_files, keeping the file's header and every key index
// current.
//
// Invariants:
// - Record 0's region is the file's header lock: an add or delete holds it
//   from reading the RecordFileHeader until writing it back, and the key
//   inserts or deletes of that record happen while it is held, so the header's
//   counts and the key areas change together for every other station.
// - A station adding a record locks the free record it takes; another station
//   scanning for a free record passes over it.
// - A record lives (its first six bytes not 0xFF) exactly while the header
//   counts it and every one of its keys is in its key areas, as far as the
//   index routines succeed; a failed key insert frees the record again.
// - Saved copies of key fields (lib/dd.h) are refreshed after every get, add
//   and put, so the next 'P' put knows which secondary keys changed.
//
// Order: dd_open_files; then rec_op on the file's master slot. A program that
// rewrites a shared record locks it (lock_acquire_record), reads it with 'G'
// or 'g', changes fields with dd_put_field and writes it with 'P'; 'D'
// releases the record's lock.
#pragma once

#include <cstdint>

#include "lib/rec.h"

inline constexpr int REC_GROUP_CONTROL = 1;  // record 0 of the file
inline constexpr int REC_GROUP_DATA = 2;     // records 1 to capacity

// One operation on the slot's record buffer: 'A' add (the new number comes
// back in *recno), 'D' delete, 'G' get (waiting while another station holds
// the record), 'g' get (6 at once), 'P' put (re-indexing keys whose parts
// changed), 'p' put (inserting every key). Returns 0; 34 for a record number
// below 1 or above the file's capacity in group 2 (nothing read, written or
// locked); 36 when the slot has no field of the
// group (35 for 'A' and 'D'); 31 when the file is full; 6 from 'g'; a read,
// write or lock code; for 'A' and 'D' a key index code. Every code but 6 from
// 'g' is reported (section 58) unless a message was already shown.
[[nodiscard]] int rec_op(int group, std::int32_t* recno, int slot, char op);

// Data record `record` into the slot's buffer (rec_op 'G'): whether it was
// read. A slot below 0 or a record below 1 reads nothing and reports nothing.
[[nodiscard]] bool rec_op_read(int slot, std::int32_t record);

// rec_op_read of a record in use: a free record (rec_is_free) is not read.
[[nodiscard]] bool rec_op_read_in_use(int slot, std::int32_t record);

// Inserts (mode 1) or deletes (mode 0) the record's keys built from the
// buffer, or deletes (mode -1) the before-image keys built from the saved
// copies; `key` 0-6 one key pair, -1 every 'P' and 'S' pair up to the first
// whose key file number is 0 or 0xFF. 12 (message in section 58) when a key
// file has no open slot. Returns 0 or the first error.
[[nodiscard]] int rec_update_keys(std::int32_t recno, int slot, int key, int mode);

// Finds and locks a free record, scanning from the header's hint to the
// capacity and from record 1 round again, passing over free records that
// another station holds. Returns its number, or minus a code (-31 after
// message 31 when none was found).
std::int32_t rec_find_free(const RecordFileHeader* header, int slot);

// Writes the header (big-endian, 16 bytes at byte 0) and unlocks record 0.
// A write error is reported (section 58) and returned; the caller then
// releases record 0.
[[nodiscard]] int rec_write_header(const RecordFileHeader* header, int slot);

// Swaps the four numbers of a header between native and big-endian order.
void rec_swap_header(RecordFileHeader* header);

// Reports the code in section 58 with the slot's file name unless a message
// was already shown in this step; returns the code.
int rec_error(int code, int slot);
