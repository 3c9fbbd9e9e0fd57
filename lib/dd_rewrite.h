// Rewriting a module's dictionary (lib/dd.h) beside itself: the programs that
// change an index's key read the records they change into an image, change
// them in memory and hand them back here, which writes the dictionary whole
// into a copy with those records over it, marks the index unusable and
// renames the copy over the dictionary.
//
// Invariants:
// - The dictionary is never written where it stands. The copy is
//   "...FR.NEW" beside "...FR.DAT"; a failure before the rename deletes the
//   copy and leaves the dictionary and the index as they were; a failed
//   rename leaves the old dictionary with the index marked unusable (state
//   IDX_UNUSABLE in its record 0), which a reindex repairs.
// - The index is marked before the dictionary is closed and the copy renamed,
//   so no station opens the index under the new key while it is built for the
//   old one.
// - Every failure is reported (section 0) naming the dictionary
//   "%4s%2sFR.DAT" of the module and company, unless said otherwise.
//
// Order of calls: dd_rewrite_open (exclusive); dd_rewrite_find and
// dd_rewrite_read for every record to change; then either dd_rewrite_replace
// (which closes the dictionary) or dd_rewrite_close when nothing is written.
// dd_read_key_parts stands alone: it opens the dictionary shared and closes it.
#pragma once

#include <cstdint>

#include "lib/dd.h"

using DictRecord = std::uint8_t[DD_RECORD_SIZE];

// The dictionary's big-endian 16-bit numbers and its field definitions.
[[nodiscard]] inline int dd_get16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }
inline void dd_put16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  p[1] = static_cast<std::uint8_t>(v & 0xFF);
}
// Definition i (0-22) of a field record.
[[nodiscard]] inline std::uint8_t* dd_def_at(std::uint8_t* record, int i) {
  return record + DD_DEFS + i * DD_DEF_SIZE;
}

// The dictionary open for a rewrite: where it lies and its last record in use.
struct DictRewrite {
  char module[5] = {};
  char company[3] = {};
  char path[256] = {};
  int slot = -1;
  std::int32_t highest = 0;
};

// One changed record, written over the copy at record `at`.
struct DictChange {
  std::int32_t at;
  const std::uint8_t* record;
};

// Reports `code` (section 0) naming the dictionary of module and company;
// returns the code.
int dd_report_dictionary(const char* module, const char* company, int code);

// Opens the dictionary of module and company exclusively and reads its
// header: 0 with d->slot and d->highest set, or the code after its report
// (nothing left open).
[[nodiscard]] int dd_rewrite_open(DictRewrite* d, const char* module, const char* company);

// Closes the dictionary without writing anything.
void dd_rewrite_close(DictRewrite* d);

// The first record with key {file, group} by rec_search_first, into buf: its
// position; 0 after message 36 when there is none; minus the code of a failed
// search after its report.
[[nodiscard]] std::int32_t dd_rewrite_find(const DictRewrite& d, int file, int group,
                                           std::uint8_t* buf);

// Record `at` of the dictionary into buf: 0, or the code after its report.
[[nodiscard]] int dd_rewrite_read(const DictRewrite& d, std::int32_t at, std::uint8_t* buf);

// Writes the copy (the dictionary's bytes whole, then the `count` changes
// over them), marks the index open in key_slot unusable, closes the
// dictionary and renames the copy over it. 0, or the failing code after its
// report (the copy deleted). The dictionary is closed either way.
[[nodiscard]] int dd_rewrite_replace(DictRewrite* d, const DictChange* changes, int count,
                                     int key_slot);

// Record 0 of the open key file gets the state IDX_UNUSABLE: 0 or the read or
// write code (not reported).
[[nodiscard]] int dd_mark_index_unusable(int key_slot);

// The key-part record {key_file, 1} of the dictionary of module and company,
// opened shared and closed again, into record: 0; 37 after message 37 when
// there is none; or an open, header or search code after its report.
[[nodiscard]] int dd_read_key_parts(const char* module, const char* company, int key_file,
                                    std::uint8_t* record);
