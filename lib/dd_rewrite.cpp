// Rewriting a module's dictionary beside itself (lib/dd_rewrite.h): the copy,
// the changed records over it, the index marked, the rename.
#include "lib/dd_rewrite.h"

#include <cstring>

#include "lib/idx.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"

namespace {

constexpr int kSection = 0;
constexpr int kNoDescription = 37;  // "File Not Described In Dictionary"

// Fails the dictionary's header read with its report, closing the slot.
int read_highest(const char* module, const char* company, int slot, std::int32_t* highest) {
  // Both callers rely on the slot being closed here when the header cannot be read: they return
  // the code without closing it themselves.
  RecordFileHeader h{};
  const int rc = rec_read_header(&h, slot);
  if (rc != RC_OK) {
    (void)rec_close(slot);
    return dd_report_dictionary(module, company, rc);
  }
  *highest = h.highest;
  return RC_OK;
}

// The dictionary's bytes copied whole into the open `copy`, then the
// changed records over them. 0 or the failing code.
int write_copy(const DictRewrite& d, const DictChange* changes, int count, int copy) {
  // The copy goes through one record-sized buffer, and the last piece may be shorter: 300 bytes
  // move as 148, 148 and 4, so the copy ends at the same length.
  std::int64_t size = 0;
  int rc = rec_file_size(d.slot, &size);
  if (rc != RC_OK) return rc;
  DictRecord buf{};
  for (std::int64_t at = 0; at < size; at += DD_RECORD_SIZE) {
    const int n = size - at < DD_RECORD_SIZE ? static_cast<int>(size - at) : DD_RECORD_SIZE;
    // Positions in this loop are byte offsets set by a seek before each transfer, not record
    // numbers.
    if ((rc = rec_seek(d.slot, static_cast<std::int32_t>(at))) != RC_OK) return rc;
    if ((rc = rec_read(buf, REC_AT_POSITION, n, d.slot)) != RC_OK) return rc;
    if ((rc = rec_seek(copy, static_cast<std::int32_t>(at))) != RC_OK) return rc;
    if ((rc = rec_write(buf, REC_AT_POSITION, n, copy)) != RC_OK) return rc;
  }
  // Here `at` is a record number: record 3 starts at byte 444. The changes must follow the whole
  // copy, or the old bytes would cover them; of two changes to one record the later stays.
  for (int i = 0; i < count; ++i)
    if ((rc = rec_write(changes[i].record, changes[i].at, DD_RECORD_SIZE, copy)) != RC_OK)
      return rc;
  return RC_OK;
}

// The copy's name beside the dictionary: "...FR.NEW".
void copy_path(const char* path, char* out, int cap) {
  pf_snprintf(out, static_cast<std::size_t>(cap), "%s", path);
  const std::size_t n = std::strlen(out);
  // Overwriting the last three characters keeps the length and the ending NUL, so "FR.DAT" becomes
  // "FR.NEW" in the same directory.
  if (n >= 3) std::memcpy(out + n - 3, "NEW", 3);
}

}  // namespace

int dd_report_dictionary(const char* module, const char* company, int code) {
  char name[20];
  pf_snprintf(name, sizeof name, "%4s%2sFR.DAT", module, company);
  (void)msg_report(kSection, code, name);
  return code;
}

int dd_rewrite_open(DictRewrite* d, const char* module, const char* company) {
  pf_sprintf(d->module, "%s", module);
  pf_sprintf(d->company, "%s", company);
  dd_dict_path(module, company, d->path);
  d->slot = -1;
  const int rc = rec_open(d->path, 1, &d->slot);
  if (rc != RC_OK) {
    d->slot = -1;
    return dd_report_dictionary(module, company, rc);
  }
  const int read = read_highest(module, company, d->slot, &d->highest);
  // read_highest has already closed the slot, so only its number is dropped; otherwise
  // dd_rewrite_close would close it a second time.
  if (read != RC_OK) d->slot = -1;
  return read;
}

void dd_rewrite_close(DictRewrite* d) {
  // The -1 left behind makes a second call harmless, for instance after dd_rewrite_replace.
  if (d->slot >= 0) (void)rec_close(d->slot);
  d->slot = -1;
}

std::int32_t dd_rewrite_find(const DictRewrite& d, int file, int group, std::uint8_t* buf) {
  const std::uint8_t key[2] = {static_cast<std::uint8_t>(file), static_cast<std::uint8_t>(group)};
  // The search starts at record 1 because record 0 is the header; that also leaves 0 free to mean
  // not found, while a negative result carries the code, -25 for code 25.
  const std::int32_t at =
      rec_search_first(1, d.highest, key, 2, buf, DD_RECORD_SIZE, 0, d.slot, kSection, 0);
  if (at < 0)
    (void)dd_report_dictionary(d.module, d.company, static_cast<int>(-at));
  else if (at == 0)
    (void)msg_report(kSection, RC_NO_GROUP, "");
  return at;
}

int dd_rewrite_read(const DictRewrite& d, std::int32_t at, std::uint8_t* buf) {
  const int rc = rec_read(buf, at, DD_RECORD_SIZE, d.slot);
  return rc == RC_OK ? RC_OK : dd_report_dictionary(d.module, d.company, rc);
}

int dd_rewrite_replace(DictRewrite* d, const DictChange* changes, int count, int key_slot) {
  char copy[256];
  copy_path(d->path, copy, sizeof copy);
  int cslot = -1;
  int rc = rec_create(copy, 1, &cslot);
  if (rc == RC_OK) {
    rc = write_copy(*d, changes, count, cslot);
    // The copy is closed even after a failed write, and a failing close counts as a failed copy,
    // but the first code is the one kept.
    const int closed = rec_close(cslot);
    if (rc == RC_OK) rc = closed;
  }
  if (rc == RC_OK) rc = dd_mark_index_unusable(key_slot);
  // Closing leaves d->path, module and company in place for the rename and the report below.
  dd_rewrite_close(d);
  if (rc == RC_OK) rc = rec_rename(copy, d->path);
  if (rc != RC_OK) {
    (void)rec_delete_file(copy);
    return dd_report_dictionary(d->module, d->company, rc);
  }
  return RC_OK;
}

int dd_mark_index_unusable(int key_slot) {
  std::uint8_t bytes[IDX_HEADER_SIZE];
  int rc = rec_read(bytes, 0, IDX_HEADER_SIZE, key_slot);
  if (rc != RC_OK) return rc;
  IndexHeader h{};
  idx_header_get(bytes, &h);
  // Only the state changes; the other header values go back as they were read.
  h.state = IDX_UNUSABLE;
  idx_header_put(h, bytes);
  return rec_write(bytes, 0, IDX_HEADER_SIZE, key_slot);
}

int dd_read_key_parts(const char* module, const char* company, int key_file, std::uint8_t* record) {
  char path[256];
  dd_dict_path(module, company, path);
  int slot = -1;
  int rc = rec_open(path, 0, &slot);
  if (rc != RC_OK) return dd_report_dictionary(module, company, rc);
  std::int32_t highest = 0;
  if ((rc = read_highest(module, company, slot, &highest)) != RC_OK) return rc;
  const std::uint8_t want[2] = {static_cast<std::uint8_t>(key_file), 1};
  // The message number goes along with the search, so its failures are only turned into codes
  // below and not reported again.
  const std::int32_t at =
      rec_search(1, highest, want, 2, record, DD_RECORD_SIZE, 0, slot, kSection, kNoDescription);
  (void)rec_close(slot);
  if (at < 0) return static_cast<int>(-at);
  if (at == 0) return kNoDescription;
  return RC_OK;
}
