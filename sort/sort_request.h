// The sort request: how a program hands a range of a record file to SORT00.
//
// A program that prints in another order than an index gives writes the records
// to sort into a file, fills one SortRequest per range, and calls sort_request,
// which writes the requests into this station's sort control file "WORK%02d.DAT"
// and ends the program so that the dispatcher runs SORT00 in the same overlay.
// SORT00 reads the control file back, sorts each range in place, deletes the
// file and starts the program named in the request.
//
// SortRequest on disk: 198 bytes, numbers little-endian (unlike the record
// files, which are big-endian), texts NUL-terminated:
//
//   OFFSET  SIZE  MEANING
//        0    70  path of the data file to sort
//       70    70  program to run afterwards: "P" + module + two digits, or any
//                 other request text; empty = none
//      140     4  first record number of the range (signed 32)
//      144     4  end of the range: the first record number after it (signed 32)
//      148     2  record length in bytes (signed 16)
//      150     2  key length in bytes (signed 16)
//      152     2  key offset in the record; negative = typed key parts (signed 16)
//      154    11  key-part types, one letter a part, NUL after the last:
//                 'D','H' 8-byte double (little-endian), 'F','J','L' big-endian
//                 signed 32, 'I' big-endian signed 16, 'T','Y' unsigned bytes
//      165    11  key-part orders, one letter a part: 'D' descending, else ascending
//      176    20  key-part lengths, 10 x signed 16
//      196     2  not used (written as 0)
//
// With key parts the parts lie one after another from the start of the record.
//
// The control file is a plain file of 198-byte requests without a header:
// request 1 in record 0, request 2 in record 1, ... It lives in the station's
// work directory (sort_work_path): none for company "00"; otherwise the
// directory of the path-table entry that byte 28 of the last record of the
// module's dictionary names (entry 0, or a dictionary that cannot be opened:
// none). SORT00 builds its temporary files "SORT%1d%02d.DAT" in the same place.
//
// Order of calls: fill the requests, then sort_request (which ends the program
// on success). sort_work_path and sort_request_error may be called at any time.
#pragma once

#include <cstdint>

inline constexpr int SORT_REQUEST_SIZE = 198;
inline constexpr int SORT_PATH_SIZE = 70;
inline constexpr int SORT_MAX_PARTS = 10;
inline constexpr int SORT_CONTROL_FILE = -1;  // sort_work_path: the control file

// Offsets of the fields of the 198-byte record.
inline constexpr int SORT_REQ_DATA_PATH = 0;
inline constexpr int SORT_REQ_NEXT_PROGRAM = 70;
inline constexpr int SORT_REQ_FIRST = 140;
inline constexpr int SORT_REQ_END = 144;
inline constexpr int SORT_REQ_REC_LEN = 148;
inline constexpr int SORT_REQ_KEY_LEN = 150;
inline constexpr int SORT_REQ_KEY_OFFSET = 152;
inline constexpr int SORT_REQ_PART_TYPES = 154;
inline constexpr int SORT_REQ_PART_ORDERS = 165;
inline constexpr int SORT_REQ_PART_LENS = 176;
inline constexpr int SORT_REQ_UNUSED = 196;

// A request in memory (native numbers). The texts are always NUL-terminated
// after sort_request_decode.
struct SortRequest {
  char data_path[SORT_PATH_SIZE] = {};
  char next_program[SORT_PATH_SIZE] = {};
  std::int32_t first = 0;  // first record of the range
  std::int32_t end = 0;    // first record after the range
  std::int16_t rec_len = 0;
  std::int16_t key_len = 0;
  std::int16_t key_offset = 0;  // negative: key parts
  char part_types[SORT_MAX_PARTS + 1] = {};
  char part_orders[SORT_MAX_PARTS + 1] = {};
  std::int16_t part_lens[SORT_MAX_PARTS] = {};
};

// Writes `req` as its 198 bytes into `out`.
void sort_request_encode(const SortRequest& req, std::uint8_t* out);

// Reads 198 bytes into `req`; the texts are cut at their last byte so that
// they always end with a NUL. Any byte values are accepted (SORT00 checks the
// numbers before it uses them).
void sort_request_decode(const std::uint8_t* in, SortRequest* req);

// Hands the requests (an array of pointers ended by a null pointer) to SORT00:
// writes the control file and ends the program with the request for SORT00
// in the request buffer. Returns only on failure: the code of a failed path,
// create (reported, kind 3) or write (the file is closed and deleted).
[[nodiscard]] int sort_request(const SortRequest* const* requests);

// Builds into `out` (SORT_PATH_SIZE bytes) the work directory followed by
// "WORK%02d.DAT" (station) for n = -1, or "SORT%1d%02d.DAT" (n, station) for
// n = 0, 1, 2. Returns 0, or the code of a dictionary header or record read
// (the record read reported with kind 1) or of the path table (reported with
// kind 2), or 1 when the name would not fit the 70 bytes; `out` is then empty.
[[nodiscard]] int sort_work_path(char* out, int n);

// Reports `code` in section 80 with the name of what failed: kind 1 the
// dictionary " - %s%sFR.DAT" (module, company), kind 2 " - UTPATHTB.DAT",
// kind 3 the control file "WORK%02d.DAT" (station). Returns `code`.
int sort_request_error(int kind, int code);
