// SORT00, the sort program: sorts ranges of record files in place for the
// programs that hand it a sort control file (sort/sort_request.h).
//
// For each request the range's records are cut into runs that fit the sort
// buffer; each run's items (the key and the record number, or in whole-record
// mode the record itself) are sorted in memory into sort_quicksort's order
// (sort_items) and written to
// temporary file 0; several runs are merged in one pass, or in two when more
// runs than fit the buffer at once; the sorted order is then put back into the
// range. Then SORT00 starts the program named in the request.
//
// Sort buffer (one block of the memory pool, allocated once by SORT00):
//   OFFSET           SIZE                 MEANING
//   0                round4(rec_len)      one record
//   round4(rec_len)  usable = B - that    the items of a run; during a merge the
//                                         run descriptors (16 bytes each) and
//                                         the runs' equal buffer shares
//   B                SORT_STAGE_SIZE      staging for batched reads and writes
//   B + stage        4 x (B / 24 + 1)     the merge's tree of losers over the
//                                         runs; while runs are sorted, the
//                                         entries of sort_items
// B is 40,960 bytes in the original, a limit of DOS memory; on Linux it is
// SORT_BUFFER_SIZE, 1 MiB of the 4 MiB pool (12,288 under operating-system type
// 7, as there), so that a run holds 12,000 picking-list items and a million of
// them merge in one pass with 150 items a share. The run arithmetic uses B alone;
// the staging area and the tree only change how many bytes move per system
// call and how the smallest run is found, never the result. In the key mode's
// write-back the whole block is free and holds a chunk of record numbers and
// records, fetched in ascending record order.
//
// Sort item: key (key length bytes: from the key offset, or from the record's
// start with key parts), then the record number (native 32-bit) in the last 4
// bytes; item size = round4(key length + 4).
//
// Temporary files of station s, in the work directory: "SORT0%02d.DAT" the
// sorted runs, "SORT1%02d.DAT" the merge output (the two change roles in a
// second pass); in key mode the records in sorted order then go to the one of
// the two that does not hold the sorted items (its runs are used up);
// "SORT2%02d.DAT" is made and deleted with them. Plain files of fixed-size
// entries without header.
//
// Ordering: equal keys keep the order of their runs (the earlier run first);
// within one run their order is that of the quicksort.
//
// Safety: the data file is written only once the whole range is sorted in a
// temporary file (also in whole-record mode), so a failure leaves the data file
// as it was; when a transfer fails while the sorted range is copied back, the
// records already overwritten are put back from the temporary files (only a
// data file that refuses those writes too stays mixed). A failed sort deletes
// the temporary and control files and ends the process with status 1.
//
// Order of calls: SORT00 runs as a program (dispatcher); sort_run is its
// request loop (tests call it with their own paths); sort_plan_for,
// sort_set_key, sort_compare and sort_quicksort may be called alone.
#pragma once

#include <cstdint>

#include "sort/sort_request.h"

inline constexpr int SORT_BUFFER_DOS = 40960;     // the original's buffer
inline constexpr int SORT_BUFFER_ALLOY = 12288;   // operating-system type 7
inline constexpr int SORT_BUFFER_SIZE = 1048576;  // the buffer on Linux
inline constexpr int SORT_STAGE_SIZE = 65536;
inline constexpr int SORT_DESCRIPTOR_SIZE = 16;
inline constexpr char SORT_VERSION[] = "03.00";

// Tests: a buffer size to use instead of the default (0: the default), and a
// limit to the bytes moved per staged transfer (0: SORT_STAGE_SIZE).
extern int sort_buffer_size;
extern int sort_stage_limit;

// The run arithmetic of one request.
struct SortPlan {
  int item_size = 0;            // round4(key length + 4)
  int usable = 0;               // buffer less the record area
  std::uint32_t per_run = 0;    // items per run
  std::uint32_t runs = 0;       // runs of the range
  std::uint32_t at_once = 0;    // runs one merge can take
  std::uint32_t groups = 0;     // merges of the first pass
  std::uint32_t per_group = 0;  // runs per group (the last takes the rest)
};

// The arithmetic for buffer size `buffer`, records of `rec_len` bytes, keys of
// `key_len` bytes and `count` records. per_run is 0 when not one item fits.
SortPlan sort_plan_for(int buffer, int rec_len, int key_len, std::uint32_t count);

// Items one run's buffer share holds when `runs` runs are merged at once.
std::uint32_t sort_share_items(const SortPlan& plan, std::uint32_t runs);

// The key that sort_compare uses: with parts = false the key bytes; else the
// typed parts (types and orders NUL-terminated, as in the request).
struct SortKey {
  int key_len = 0;
  bool parts = false;
  char types[SORT_MAX_PARTS + 1] = {};
  char orders[SORT_MAX_PARTS + 1] = {};
  std::int16_t lens[SORT_MAX_PARTS] = {};
};

// Checks the key of a request (key parts in range of the key, numbers wide
// enough for their type) and makes it current: 0, or 62 for a key that does
// not fit.
[[nodiscard]] int sort_set_key(const SortKey& key);

// Compares two items by the current key: negative, 0 or positive.
int sort_compare(const void* a, const void* b);

// Sorts `count` items of `size` bytes (a multiple of 4) in place: the
// iterative quicksort with the middle item as pivot, smaller part first.
void sort_quicksort(std::uint8_t* items, std::uint32_t count, int size,
                    int (*compare)(const void*, const void*));

// Sorts the items of one run in place into exactly the bytes that
// sort_quicksort with sort_compare gives: a run whose keys are all distinct
// has that one sorted order, which a faster sort of 12-byte entries (the
// first eight key bytes and the item's place) finds in `work`
// (count x 12 + size bytes, 4-aligned); a run with two equal keys, or too
// little room in `work`, is sorted by the quicksort itself.
void sort_items(std::uint8_t* items, std::uint32_t count, int size, std::uint8_t* work,
                std::size_t work_bytes);

// "\rSORT Ver. %s  Phase %3d." and the run or record count line.
void sort_show_progress(int phase);

// The request loop over the control file `control`, with the temporary files
// `temps[0..2]`: opens the control file exclusively, creates the temporary
// files, sorts every request and deletes all of them at the end. The buffer
// is allocated by the caller: sort_block_bytes(buffer_size) bytes, aligned as
// a pool block. A request of fewer than two records is passed over; a request
// whose key does not fit its record or the buffer ends the loop ("Work file
// read error. sts=62.", or 34 for a range too large). Returns 0 when every
// request was handled (next program in `next`, SORT_PATH_SIZE bytes, empty
// when none was named), 1 after a failure (its console line printed).
[[nodiscard]] int sort_run(const char* control, const char* const temps[3], std::uint8_t* buffer,
                           int buffer_size, char* next);

// The sort buffer size for this station (the default or sort_buffer_size),
// and the pool block it needs with the staging area and the merge's tree.
int sort_buffer_default();
unsigned sort_block_bytes(int buffer_size);

// The temporary files are named by the same rule as the control file, and
// their failures reported the same way (sort/sort_request.h).
[[nodiscard]] inline int sort_temp_path(char* out, int n) { return sort_work_path(out, n); }
inline int sort_temp_path_error(int kind, int code) { return sort_request_error(kind, code); }

// The sort program: entry routine of the overlays that print through the sort
// (KXOE0302, KXBL0202, KXBL0302). Sorts every request of this station's
// control file, then chains to the last program a request named ("P..." by
// pgm_chain, any other text as the next request); with none named the run
// ends with status 0, after a failure with status 1. Never returns.
[[noreturn]] void SORT00();
