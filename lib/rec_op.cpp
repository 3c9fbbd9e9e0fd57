// Record operations (lib/rec_op.h): add, delete, get and put through the
// slot's record buffer, with the header and the key indexes kept current.
//
// Locks taken here, and when:
// - 'A': record 0 (the header lock) from reading the header until it is
//   written back; the free record taken, from the scan until the add ends.
//   Keys are inserted while both are held.
// - 'D': record 0 and the record itself from reading the header until the
//   keys are deleted, the free mark and the header written; only then are
//   the record and record 0 released, so no other station can take the
//   record's number while its old keys are still in the indexes.
// - 'G', 'g', 'P', 'p': none; a program that rewrites a shared record holds
//   its lock (lock_acquire_record) around the get and the put.
// - While a record and its keys change ('A', 'D', and a 'P' or 'p' that
//   re-indexes): node 0 of every key area of the file, with one lock over the
//   areas (idx_hold_marked, waiting while another station holds any of
//   them), from before the record's first write until after the header's.
//   The first key area is marked unusable for that time: a station killed
//   inside it leaves the mark, and the next open refuses the file (32) until
//   kxkit reindex. Areas that cannot be held together are locked one by one
//   inside each index call, unmarked; either way every index read and write
//   happens under its area's node 0 lock.
// - Lock order: record 0 and a record before the hold, never the other way
//   round; inside the hold nothing waits.
// Every wait is a retry while the answer is 6, with sys_delay between tries;
// any other answer (a full lock table among them) ends the wait.
#include "lib/rec_op.h"

#include <cassert>
#include <cstring>
#include <vector>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/sys.h"

namespace {

constexpr int kSection = 58;

bool slot_ok(int slot) {
  return slot >= 0 && slot < REC_SLOT_COUNT && file_slots[slot].handle != REC_HANDLE_FREE &&
         file_slots[slot].fields != nullptr;
}

std::uint8_t* buffer_of(int slot) { return file_slots[slot].fields[0].value; }

void put_be32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
}

// Locks one record, retrying while another station holds it. 0 or the code.
int lock_waiting(std::int32_t recno, int slot) {
  for (;;) {
    const int rc = lock_acquire_record(recno, slot);
    if (rc != RC_LOCKED) return rc;
    sys_delay();
  }
}

// Reads the record, waiting while it is held when `wait`.
int read_record(std::int32_t recno, int slot, bool wait) {
  for (;;) {
    const int rc = rec_read(buffer_of(slot), recno, file_slots[slot].rec_len, slot);
    if (rc != RC_LOCKED || !wait) return rc;
    sys_delay();
  }
}

bool key_pair_ends(const FileSlot& s, int i) { return s.key_file[i] == 0 || s.key_file[i] == 0xFF; }

// The key file's slot of pair i, or -1.
int key_slot_of(int slot, int i) {
  const FileSlot& s = file_slots[slot];
  return rec_find_slot(s.module, s.company, s.key_file[i]);
}

// A key buffer big enough for any key of the key slot (a key fits its node).
std::uint8_t* key_buffer(int key_slot) {
  static std::vector<std::uint8_t> buf;
  const std::size_t need = static_cast<std::size_t>(file_slots[key_slot].rec_len) + 16;
  if (buf.size() < need) buf.resize(need);
  return buf.data();
}

int update_one_key(std::int32_t recno, int slot, int i, int mode) {
  const int ks = key_slot_of(slot, i);
  if (ks < 0) return rec_error(RC_BAD_HANDLE, slot);
  std::uint8_t* key = key_buffer(ks);
  int len = 0;
  int rc = idx_build_key(key, mode == -1 ? -recno : recno, slot, ks, &len);
  if (rc != RC_OK) return rc;
  return mode == 1 ? idx_insert(key, ks) : idx_delete(key, ks);
}

// Node 0 of every key area of the file, held with one lock while a record
// and its keys change, with the first area marked (idx_hold_marked), and given
// back when the guard ends. When the areas cannot be held together (they are
// not laid out next to each other) the index calls lock their areas one by
// one and nothing is marked.
class KeyHold {
 public:
  explicit KeyHold(int slot) : slot_(slot) {}
  KeyHold(const KeyHold&) = delete;
  KeyHold& operator=(const KeyHold&) = delete;
  ~KeyHold() { (void)release(); }
  // 0 (held and marked, or no hold to be had), or the code that kept the
  // hold or the mark from being had (nothing held; report it and change
  // nothing).
  int take() {
    int areas[REC_KEY_AREAS];
    int n = 0;
    const FileSlot& s = file_slots[slot_];
    for (int i = 0; i < REC_KEY_AREAS && !key_pair_ends(s, i); ++i) {
      const int ks = key_slot_of(slot_, i);
      if (ks < 0) return RC_OK;
      areas[n++] = ks;
    }
    if (n == 0) return RC_OK;
    const int rc = idx_hold_marked(areas, n);
    held_ = rc == RC_OK;
    return rc == RC_NOT_OPEN ? RC_OK : rc;
  }
  // The change is left half done: the hold's end keeps the mark.
  void keep() {
    if (held_) idx_keep_mark();
  }
  // Ends the hold (unmarking unless kept): 0 or the unmarking write's code.
  int release() {
    if (!held_) return RC_OK;
    held_ = false;
    return idx_release_hold();
  }

 private:
  int slot_;
  bool held_ = false;
};

// Step 3 of a put, before anything is written: which key pairs a put must
// re-index (the 'p' put every one with key parts, the 'P' put those with a
// part whose flag is 'Y'). 0 with *count, or 35 when a key part is no field
// of the file (reported).
int keys_to_reindex(int slot, char op, bool* which, int* count) {
  const FileSlot& s = file_slots[slot];
  *count = 0;
  for (int i = 0; i < REC_KEY_AREAS; ++i) which[i] = false;
  for (int i = 0; i < REC_KEY_AREAS && !key_pair_ends(s, i); ++i) {
    const int ks = key_slot_of(slot, i);
    if (ks < 0 || file_slots[ks].fields == nullptr) continue;
    bool changed = op == 'p';
    bool any = false;
    for (FieldEntry* part = file_slots[ks].fields; !(part->number == -1 && part->group == 0xFF);
         ++part) {
      if (part->group != 1) continue;
      any = true;
      FieldEntry* f = dd_find_field(REC_GROUP_DATA, part->number, slot);
      if (f == nullptr) return rec_error(RC_NO_FIELD, slot);
      if (f->flag == DD_FLAG_CHANGED) changed = true;
    }
    which[i] = any && changed;
    if (which[i]) ++*count;
  }
  return RC_OK;
}

int op_get(int group, std::int32_t recno, int slot, char op) {
  if (dd_find_field(group, 0, slot) == nullptr) return rec_error(RC_NO_GROUP, slot);
  const int rc = read_record(group == REC_GROUP_CONTROL ? 0 : recno, slot, op == 'G');
  if (rc == RC_LOCKED && op == 'g') return rc;
  if (rc != RC_OK) return rec_error(rc, slot);
  dd_refresh_saved(group, slot);
  return RC_OK;
}

// The record and the keys it re-indexes change inside one marked hold; the
// key calls' own failures are not returned (the index routines have reported
// them and marked their areas).
int op_put(int group, std::int32_t recno, int slot, char op) {
  if (dd_find_field(group, 0, slot) == nullptr) return rec_error(RC_NO_GROUP, slot);
  const int len = file_slots[slot].rec_len;
  if (group == REC_GROUP_CONTROL) {
    const int rc = rec_write(buffer_of(slot), 0, len, slot);
    return rc != RC_OK ? rec_error(rc, slot) : RC_OK;
  }
  bool which[REC_KEY_AREAS];
  int count = 0;
  int rc = keys_to_reindex(slot, op, which, &count);
  if (rc != RC_OK) return rc;
  KeyHold hold(slot);
  if (count > 0 && (rc = hold.take()) != RC_OK) return rec_error(rc, slot);
  rc = rec_write(buffer_of(slot), recno, len, slot);
  if (rc != RC_OK) return rec_error(rc, slot);
  for (int i = 0; i < REC_KEY_AREAS; ++i) {
    if (!which[i]) continue;
    if (op == 'P') (void)rec_update_keys(recno, slot, i, -1);
    (void)rec_update_keys(recno, slot, i, 1);
  }
  rc = hold.release();
  dd_refresh_saved(group, slot);
  return rc != RC_OK ? rec_error(rc, slot) : RC_OK;
}

// Takes the header lock and reads the header. 0 (record 0 held) or the code
// (reported; nothing held).
int begin_header(RecordFileHeader* h, int slot) {
  int rc = lock_waiting(0, slot);
  if (rc != RC_OK) return rec_error(rc, slot);
  rc = rec_read_header(h, slot);
  if (rc != RC_OK) lock_release_record(0, slot);
  return rc;
}

// A work record of len bytes (one per process; no call here nests).
std::uint8_t* scratch(int len) {
  static std::vector<std::uint8_t> buf;
  if (buf.size() < static_cast<std::size_t>(len)) buf.resize(static_cast<std::size_t>(len));
  return buf.data();
}

// Writes the free mark over the record's first bytes, keeping the rest as
// the buffer holds it (the record as just written).
int write_free_mark(std::int32_t recno, int slot, const std::uint8_t* record) {
  const int len = file_slots[slot].rec_len;
  std::uint8_t* copy = scratch(len);
  std::memcpy(copy, record, static_cast<std::size_t>(len));
  std::memset(copy, 0xFF, len < REC_FREE_MARK ? len : REC_FREE_MARK);
  return rec_write(copy, recno, len, slot);
}

// Releases the new record and the header lock of a failed add; the code.
int add_failed(int rc, std::int32_t n, int slot) {
  lock_release_record(n, slot);
  lock_release_record(0, slot);
  return rc;
}

// The record, its keys and the header change inside one marked hold.
int op_add(int group, std::int32_t* recno, int slot) {
  if (dd_find_field(group, 0, slot) == nullptr) return rec_error(RC_NO_FIELD, slot);
  RecordFileHeader h{};
  int rc = begin_header(&h, slot);
  if (rc != RC_OK) return rc;
  if (h.in_use >= h.capacity) {
    lock_release_record(0, slot);
    return rec_error(RC_FULL, slot);
  }
  const std::int32_t n = rec_find_free(&h, slot);
  if (n < 0) {
    lock_release_record(0, slot);
    return static_cast<int>(-n);
  }
  KeyHold hold(slot);
  rc = hold.take();
  if (rc != RC_OK) return add_failed(rec_error(rc, slot), n, slot);
  rc = rec_write(buffer_of(slot), n, file_slots[slot].rec_len, slot);
  if (rc != RC_OK) {
    (void)hold.release();
    return add_failed(rec_error(rc, slot), n, slot);
  }
  rc = rec_update_keys(n, slot, -1, 1);
  if (rc != RC_OK) {
    // The record must not stay live outside the header's counts: take back
    // the keys that went in and free it again.
    (void)rec_update_keys(n, slot, -1, 0);
    if (write_free_mark(n, slot, buffer_of(slot)) != RC_OK) hold.keep();
    (void)hold.release();
    return add_failed(rc, n, slot);
  }
  if (n > h.highest) h.highest = n;
  ++h.in_use;
  h.next_free = n + 1;
  rc = rec_write_header(&h, slot);
  if (rc != RC_OK) {
    hold.keep();  // the record and its keys are in, the counts are not
    lock_release_record(0, slot);
  }
  const int unmark = hold.release();
  lock_release_record(n, slot);
  dd_refresh_saved(group, slot);
  *recno = n;
  if (rc == RC_OK && unmark != RC_OK) rc = rec_error(unmark, slot);
  return rc;
}

// True when the record is free; a record another station holds counts as in
// use.
bool is_free(std::int32_t recno, int slot) { return rec_is_free(recno, slot) == RC_OK; }

int op_delete(int group, std::int32_t recno, int slot) {
  // An already free record is found under the locks below (answer 0).
  if (dd_find_field(group, 0, slot) == nullptr) return rec_error(RC_NO_FIELD, slot);
  int rc;
  RecordFileHeader h{};
  rc = begin_header(&h, slot);
  if (rc != RC_OK) return rc;
  const int len = file_slots[slot].rec_len;
  std::uint8_t* rec = scratch(len);
  rc = lock_acquire_record(recno, slot);
  if (rc == RC_OK) rc = rec_read(rec, recno, len, slot);
  if (rc != RC_OK) {
    lock_release_record(recno, slot);
    lock_release_record(0, slot);
    return rec_error(rc, slot);
  }
  bool already_free = true;
  for (int i = 0; i < REC_FREE_MARK && i < len; ++i)
    if (rec[i] != 0xFF) already_free = false;
  if (already_free) {  // nothing to do, and the buffer stays as it was
    lock_release_record(recno, slot);
    lock_release_record(0, slot);
    return RC_OK;
  }
  // The keys are built from the record as it is now. The keys, the free
  // mark and the header change inside one marked hold.
  std::memcpy(buffer_of(slot), rec, static_cast<std::size_t>(len));
  KeyHold hold(slot);
  rc = hold.take();
  if (rc != RC_OK) {
    lock_release_record(recno, slot);
    lock_release_record(0, slot);
    return rec_error(rc, slot);
  }
  const int key_rc = rec_update_keys(recno, slot, -1, 0);
  std::memset(rec, 0xFF, len < REC_FREE_MARK ? len : REC_FREE_MARK);
  rc = rec_write(rec, recno, len, slot);
  if (rc != RC_OK) {
    hold.keep();  // the keys are gone, the record is not
    (void)hold.release();
    lock_release_record(recno, slot);
    lock_release_record(0, slot);
    return rec_error(rc, slot);
  }
  if (recno == h.highest) {
    std::int32_t top = recno - 1;
    while (top > 0 && is_free(top, slot)) --top;
    h.highest = top;
  }
  if (recno < h.next_free) h.next_free = recno;
  --h.in_use;
  rc = rec_write_header(&h, slot);
  if (rc != RC_OK) {
    hold.keep();  // the record is free, the counts still hold it
    lock_release_record(0, slot);
  }
  const int unmark = hold.release();
  lock_release_record(recno, slot);
  if (rc != RC_OK) return rc;
  if (key_rc != RC_OK) return key_rc;
  return unmark != RC_OK ? rec_error(unmark, slot) : RC_OK;
}

// The file's capacity: fixed by where its first key area starts, else read
// from its header (waiting while an add or delete holds it). 0 or a code.
int capacity_of(int slot, std::int32_t* cap) {
  *cap = rec_layout_capacity(slot);
  if (*cap >= 0) return RC_OK;
  if (file_slots[slot].handle < 0) {  // kept in memory: no header to go by
    *cap = INT32_MAX;
    return RC_OK;
  }
  std::uint8_t raw[REC_HEADER_SIZE];
  int rc;
  while ((rc = rec_read(raw, 0, REC_HEADER_SIZE, slot)) == RC_LOCKED) sys_delay();
  if (rc != RC_OK) return rc;
  *cap = static_cast<std::int32_t>((std::uint32_t{raw[8]} << 24) | (std::uint32_t{raw[9]} << 16) |
                                   (std::uint32_t{raw[10]} << 8) | raw[11]);
  return RC_OK;
}

}  // namespace

int rec_error(int code, int slot) {
  if (!msg_shown) msg_report(kSection, code, rec_file_name(slot));
  return code;
}

void rec_swap_header(RecordFileHeader* header) {
  std::int32_t* v[4] = {&header->next_free, &header->in_use, &header->capacity, &header->highest};
  for (std::int32_t* p : v) {
    const auto u = static_cast<std::uint32_t>(*p);
    *p = static_cast<std::int32_t>((u >> 24) | ((u >> 8) & 0xFF00) | ((u << 8) & 0xFF0000) |
                                   (u << 24));
  }
}

int rec_write_header(const RecordFileHeader* header, int slot) {
  std::uint8_t raw[REC_HEADER_SIZE];
  put_be32(raw + 0, header->next_free);
  put_be32(raw + 4, header->in_use);
  put_be32(raw + 8, header->capacity);
  put_be32(raw + 12, header->highest);
  const int rc = rec_write(raw, 0, REC_HEADER_SIZE, slot);
  if (rc != RC_OK) return rec_error(rc, slot);
  lock_release_record(0, slot);
  return RC_OK;
}

std::int32_t rec_find_free(const RecordFileHeader* header, int slot) {
  const std::int32_t cap = header->capacity;
  std::int32_t start = header->next_free;
  if (start < 1 || start > cap) start = 1;
  for (std::int32_t k = 0; k < cap; ++k) {
    const std::int32_t n = (start - 1 + k) % cap + 1;
    if (n > header->highest) {
      // Above the highest record in use every record is free (adds and
      // deletes keep the highest under record 0, which this station holds),
      // so no other station holds it for an update: lock it first (the lock
      // is the test for another station's lock) and check the mark under it.
      int rc = lock_acquire_record(n, slot);
      if (rc == RC_LOCKED) continue;
      if (rc != RC_OK) return -rec_error(rc, slot);
      rc = rec_is_free(n, slot);
      if (rc == RC_OK) return n;
      lock_release_record(n, slot);  // a header wrong about the highest
      if (rc == RC_IN_USE) continue;
      return -rec_error(rc, slot);
    }
    // Test, then lock: locking first would make another station's lock of a
    // record in use fail for a moment. While this station holds record 0 no
    // other one can take a free record (adds and deletes hold it), so a free
    // record stays free once tested.
    int rc = rec_is_free(n, slot);
    if (rc == RC_IN_USE || rc == RC_LOCKED) continue;
    if (rc != RC_OK) return -rec_error(rc, slot);
    rc = lock_acquire_record(n, slot);
    if (rc == RC_OK) return n;
    if (rc != RC_LOCKED) return -rec_error(rc, slot);
  }
  return -rec_error(RC_FULL, slot);
}

int rec_update_keys(std::int32_t recno, int slot, int key, int mode) {
  if (!slot_ok(slot)) return RC_BAD_HANDLE;
  const FileSlot& s = file_slots[slot];
  if (key >= 0) return key < REC_KEY_AREAS ? update_one_key(recno, slot, key, mode) : RC_BAD_HANDLE;
  int first = RC_OK;
  for (int i = 0; i < REC_KEY_AREAS && !key_pair_ends(s, i); ++i) {
    if (s.key_kind[i] != 'P' && s.key_kind[i] != 'S') continue;
    const int rc = update_one_key(recno, slot, i, mode);
    if (rc == RC_OK) continue;
    if (mode == 1) return rc;  // an add stops here and takes its keys back
    if (first == RC_OK) first = rc;
  }
  return first;
}

int rec_op(int group, std::int32_t* recno, int slot, char op) {
  if (!slot_ok(slot)) return rec_error(RC_NOT_OPEN, slot);
  if (op != 'A' && group == REC_GROUP_DATA) {
    if (*recno < 1) return rec_error(RC_RANGE, slot);
    std::int32_t cap = 0;
    const int rc = capacity_of(slot, &cap);
    if (rc != RC_OK) return rec_error(rc, slot);
    if (*recno > cap) return rec_error(RC_RANGE, slot);
  }
  switch (op) {
    case 'G':
    case 'g':
      return op_get(group, *recno, slot, op);
    case 'P':
    case 'p':
      return op_put(group, *recno, slot, op);
    case 'A':
      return op_add(group, recno, slot);
    case 'D':
      return op_delete(group, *recno, slot);
    default:
      assert(false && "rec_op: unknown operation");
      return RC_NOT_OPEN;
  }
}

bool rec_op_read(int slot, std::int32_t record) {
  std::int32_t n = record;
  return slot >= 0 && record > 0 && rec_op(REC_GROUP_DATA, &n, slot, 'G') == RC_OK;
}

bool rec_op_read_in_use(int slot, std::int32_t record) {
  return slot >= 0 && record > 0 && rec_is_free(record, slot) == RC_IN_USE &&
         rec_op_read(slot, record);
}
