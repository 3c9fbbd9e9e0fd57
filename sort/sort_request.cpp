// The sort request: its codec, the control file and the work directory that
// the requesting program and SORT00 share (layout in sort_request.h).
#include "sort/sort_request.h"

#include <cstring>

#include "lib/msg.h"
#include "lib/path.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "lib/sys.h"

namespace {

// Turns sort requests into the records of a control file and ends the calling program so that
// SORT00 runs next. sort_request gets the file name from sort_work_path, which lets work_directory
// follow the dictionary's last record to a path-table entry, then encodes and writes one record
// per request. The name depends on the session's module and company and on the station number, so
// these must be set before the call. Failures come back as return codes.
constexpr int kDictRecordSize = 148;  // a DictFileRecord of the dictionary
constexpr int kDictPathEntry = 28;    // its path-table entry byte
constexpr int kSection = 80;

// Going through the unsigned type keeps the two's complement bytes of a negative number: -2
// becomes FE FF.
void put_le16(std::uint8_t* p, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

void put_le32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int16_t get_le16(const std::uint8_t* p) {
  // The bytes are joined as an int, so the narrowing casts are what restore the sign: 00 80 gives
  // 0x8000, which is -32768.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

std::int32_t get_le32(const std::uint8_t* p) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | p[i];
  return static_cast<std::int32_t>(u);
}

// Copies a text field of `size` bytes, cut so that it ends with a NUL.
void put_text(std::uint8_t* out, const char* text, int size) {
  std::memset(out, 0, static_cast<std::size_t>(size));
  // At most size - 1 characters are taken, so the last byte keeps the zero of the memset: a
  // 70-byte path field holds 69 characters.
  const std::size_t n = strnlen(text, static_cast<std::size_t>(size - 1));
  std::memcpy(out, text, n);
}

void get_text(char* out, const std::uint8_t* in, int size) {
  std::memcpy(out, in, static_cast<std::size_t>(size - 1));
  out[size - 1] = 0;
}

// Opens the dictionary shared, retrying while another station holds it
// exclusively (7 from a share-mode conflict; a 7 of the system is answered). Returns the open's
// code.
int open_dictionary(const char* path, int* slot) {
  for (;;) {
    const int rc = rec_open(path, 0, slot);
    // The number of tries has no limit; the loop lasts as long as the conflict does.
    if (rc != RC_FILE_LOCKED || !rec_open_conflict()) return rc;
    sys_delay();
  }
}

// The work directory into dir (SORT_PATH_SIZE bytes): "" when there is none.
// Returns 0 or a reported code.
int work_directory(char* dir) {
  dir[0] = 0;
  if (std::strcmp(ses_company, "00") == 0 || ses_company[0] == 0) return RC_OK;
  char quser[256];
  path_env_dir("QUSER", quser);
  char dict[256];
  pf_sprintf(dict, "%s%4s%2sFR.DAT", quser, ses_module_code, ses_company);
  int slot = -1;
  if (open_dictionary(dict, &slot) != RC_OK) return RC_OK;  // no dictionary: no directory
  RecordFileHeader header{};
  int rc = rec_read_header(&header, slot);
  // The zeros matter when the header gives no highest record: nothing is read, the entry byte
  // stays 0, and path_get then answers that there is no directory.
  std::uint8_t rec[kDictRecordSize] = {};
  if (rc == RC_OK && header.highest > 0) {
    rc = rec_read(rec, header.highest, kDictRecordSize, slot);
    if (rc != RC_OK) sort_request_error(1, rc);
  }
  // Closed before the code is looked at, so a failed read does not leave the slot open.
  rec_close(slot);
  if (rc != RC_OK) return rc;
  char entry[PATH_ENTRY_SIZE] = {};
  rc = path_get(rec[kDictPathEntry], entry);
  if (rc == -1) return RC_OK;  // entry 0 or no such entry: no directory
  if (rc != RC_OK) return sort_request_error(2, rc);
  entry[PATH_ENTRY_SIZE - 1] = 0;
  if (pf_snprintf(dir, SORT_PATH_SIZE, "%s", entry) >= SORT_PATH_SIZE) return RC_NOT_FOUND;
  return RC_OK;
}

}  // namespace

// `out` needs room for 198 bytes. The fields follow each other without gaps, so every byte of it
// is written.
void sort_request_encode(const SortRequest& req, std::uint8_t* out) {
  put_text(out + SORT_REQ_DATA_PATH, req.data_path, SORT_PATH_SIZE);
  put_text(out + SORT_REQ_NEXT_PROGRAM, req.next_program, SORT_PATH_SIZE);
  put_le32(out + SORT_REQ_FIRST, req.first);
  put_le32(out + SORT_REQ_END, req.end);
  put_le16(out + SORT_REQ_REC_LEN, req.rec_len);
  put_le16(out + SORT_REQ_KEY_LEN, req.key_len);
  put_le16(out + SORT_REQ_KEY_OFFSET, req.key_offset);
  put_text(out + SORT_REQ_PART_TYPES, req.part_types, SORT_MAX_PARTS + 1);
  put_text(out + SORT_REQ_PART_ORDERS, req.part_orders, SORT_MAX_PARTS + 1);
  for (int i = 0; i < SORT_MAX_PARTS; ++i)
    put_le16(out + SORT_REQ_PART_LENS + 2 * i, req.part_lens[i]);
  put_le16(out + SORT_REQ_UNUSED, 0);
}

void sort_request_decode(const std::uint8_t* in, SortRequest* req) {
  get_text(req->data_path, in + SORT_REQ_DATA_PATH, SORT_PATH_SIZE);
  get_text(req->next_program, in + SORT_REQ_NEXT_PROGRAM, SORT_PATH_SIZE);
  req->first = get_le32(in + SORT_REQ_FIRST);
  req->end = get_le32(in + SORT_REQ_END);
  req->rec_len = get_le16(in + SORT_REQ_REC_LEN);
  req->key_len = get_le16(in + SORT_REQ_KEY_LEN);
  req->key_offset = get_le16(in + SORT_REQ_KEY_OFFSET);
  get_text(req->part_types, in + SORT_REQ_PART_TYPES, SORT_MAX_PARTS + 1);
  get_text(req->part_orders, in + SORT_REQ_PART_ORDERS, SORT_MAX_PARTS + 1);
  for (int i = 0; i < SORT_MAX_PARTS; ++i)
    req->part_lens[i] = get_le16(in + SORT_REQ_PART_LENS + 2 * i);
}

int sort_work_path(char* out, int n) {
  // Emptied first, so that an early return leaves no name behind.
  out[0] = 0;
  char dir[SORT_PATH_SIZE];
  const int rc = work_directory(dir);
  if (rc != RC_OK) return rc;
  const int station = sys_station_number();
  // For station 7, a negative n gives WORK07.DAT and n = 1 gives SORT107.DAT.
  const int len = n < 0 ? pf_snprintf(out, SORT_PATH_SIZE, "%sWORK%02d.DAT", dir, station)
                        : pf_snprintf(out, SORT_PATH_SIZE, "%sSORT%1d%02d.DAT", dir, n, station);
  if (len >= SORT_PATH_SIZE) {  // a cut name would be another file
    out[0] = 0;
    return RC_NOT_FOUND;
  }
  return RC_OK;
}

int sort_request_error(int kind, int code) {
  char text[64];
  if (kind == 1)
    pf_sprintf(text, " - %s%sFR.DAT", ses_module_code, ses_company);
  else if (kind == 2)
    pf_sprintf(text, " - UTPATHTB.DAT");
  else
    pf_sprintf(text, "WORK%02d.DAT", sys_station_number());
  return msg_report(kSection, code, text);
}

// An empty list still creates a control file, with no records, and ends the program.
int sort_request(const SortRequest* const* requests) {
  char path[SORT_PATH_SIZE];
  int rc = sort_work_path(path, SORT_CONTROL_FILE);
  if (rc != RC_OK) return rc;
  int slot = -1;
  rc = rec_create(path, 1, &slot);
  if (rc != RC_OK) return sort_request_error(3, rc);
  std::uint8_t bytes[SORT_REQUEST_SIZE];
  // The index is also the record number, so the second request starts at byte 198.
  for (std::int32_t i = 0; requests[i] != nullptr; ++i) {
    sort_request_encode(*requests[i], bytes);
    rc = rec_write(bytes, i, SORT_REQUEST_SIZE, slot);
    if (rc != RC_OK) {
      // Closed and deleted so that no partly written request list remains; the caller gets the
      // code of the write.
      rec_close(slot);
      (void)rec_delete_file(path);
      return rc;
    }
  }
  // This has to come before pgm_end, which does not return here.
  rec_close(slot);
  pf_snprintf(pgm_request_text, PGM_REQUEST_SIZE, "SORT00%02d.OVR", 2);
  pgm_end();
}
