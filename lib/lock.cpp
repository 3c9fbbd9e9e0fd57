// Record and region locks and the lock table (see lock.h).
#include "lib/lock.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "lib/mem.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/sys.h"
#include "platform/os_file.h"
#include "platform/os_lock.h"

LockEntry* lock_table[LOCK_TABLE_SIZE];

namespace {

int g_code = RC_OK;
int g_errno = 0;

int failed(int code, int err) {
  g_code = code;
  g_errno = err;
  return -1;
}

bool slot_open(int slot) {
  return slot >= 0 && slot < REC_SLOT_COUNT && file_slots[slot].handle != REC_HANDLE_FREE;
}

// The descriptor for a slot's regions (a key area's master's), or -1.
int region_fd(int slot) {
  if (!slot_open(slot)) return -1;
  const FileSlot& s = file_slots[slot];
  if (s.handle != REC_HANDLE_AREA) return s.handle;
  return slot_open(s.use_count) ? file_slots[s.use_count].handle : -1;
}

// Whether the type's locks are entered in the table.
bool tracked_type(int type) {
  return type == 6 || type == 7 || type == 8 || type == 9 || type == 23;
}

bool same(const LockEntry& a, const LockEntry& b) {
  return a.slot == b.slot && a.offset == b.offset && a.length == b.length &&
         std::memcmp(a.name, b.name, LOCK_NAME_SIZE) == 0;
}

// Asks the platform for the OFD lock or unlock. 0, or -1 with the code set.
int system_lock(int fd, std::int32_t offset, int len, bool unlock) {
  if (fd < 0) return failed(RC_BAD_HANDLE, EBADF);
  const int rc = unlock ? os_unlock_range(fd, offset, len) : os_lock_range(fd, offset, len);
  if (rc == RC_OK) return 0;
  const int err = os_file_errno();
  return failed(rec_map_error(unlock ? REC_FN_UNLOCK : REC_FN_LOCK, err), err);
}

// The absolute region of a slot's offset: 0, 11 not open, 34 beyond 2 GB.
int absolute(int slot, std::int32_t offset, std::int32_t* abs) {
  if (!slot_open(slot)) return RC_NOT_OPEN;
  const FileSlot& s = file_slots[slot];
  const std::int64_t a = std::int64_t{offset} + (s.handle == REC_HANDLE_AREA ? s.area_base : 0);
  if (a < 0 || a > std::numeric_limits<std::int32_t>::max()) return RC_RANGE;
  *abs = static_cast<std::int32_t>(a);
  return RC_OK;
}

int region(int slot, std::int32_t offset, int len, bool unlock) {
  std::int32_t abs = 0;
  const int rc = absolute(slot, offset, &abs);
  if (rc == RC_NOT_OPEN) return RC_NOT_OPEN;
  if (rc != RC_OK) return failed(rc, 0);
  (void)rec_seek(slot, offset);
  if (tracked_type(sys_os_type)) return lock_os_call(slot, abs, len, unlock);
  return system_lock(region_fd(slot), abs, len, unlock);
}

// The region of record recno of length len as an int32 offset: 0 or 34.
int span_offset(std::int32_t recno, int len, std::int32_t* offset) {
  const std::int64_t off = std::int64_t{recno} * len;
  if (recno < 0 || len <= 0 || off > std::numeric_limits<std::int32_t>::max()) {
    return RC_RANGE;
  }
  *offset = static_cast<std::int32_t>(off);
  return RC_OK;
}

// Writes `value` (not negative) in at least `width` decimal digits; the end.
char* put_digits(char* p, std::int64_t value, int width) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 20);
  while (n < width) digits[n++] = '0';
  while (n > 0) *p++ = digits[--n];
  return p;
}

}  // namespace

int lock_error() { return g_code; }

int lock_errno() { return g_errno; }

void lock_make_entry(int slot, std::int32_t offset, int len, LockEntry* entry) {
  std::memset(entry, 0, sizeof *entry);
  entry->slot = slot;
  entry->offset = offset;
  entry->length = len;
  // "%s%s%02d%010ld": module, company, file number, record number. Built by hand:
  // it is a key compared on every tracked lock, not a text anyone reads.
  char* p = entry->name;
  if (slot >= 0 && slot < REC_SLOT_COUNT) {
    const FileSlot& s = file_slots[slot];
    for (int i = 0; i < 4 && s.module[i] != 0; ++i) *p++ = s.module[i];
    for (int i = 0; i < 2 && s.company[i] != 0; ++i) *p++ = s.company[i];
    p = put_digits(p, s.file_no, 2);
  } else {
    p = put_digits(p, 0, 2);
  }
  (void)put_digits(p, len > 0 && offset >= 0 ? offset / len : 0, 10);
}

LockEntry* lock_table_add(const LockEntry& entry, int* status) {
  int free_at = -1;
  for (int i = 0; i < LOCK_TABLE_SIZE; ++i) {
    if (lock_table[i] == nullptr) {
      if (free_at < 0) free_at = i;
    } else if (same(*lock_table[i], entry)) {
      *status = 0;
      return lock_table[i];
    }
  }
  if (free_at < 0) {
    *status = failed(RC_LOCK_TABLE_FULL, EDEADLK);
    return nullptr;
  }
  auto* block = static_cast<LockEntry*>(mem_alloc(sizeof(LockEntry)));
  if (block == nullptr) {
    *status = failed(RC_NO_MEMORY, 0);
    return nullptr;
  }
  *block = entry;
  lock_table[free_at] = block;
  *status = 0;
  return nullptr;
}

int lock_table_remove(const LockEntry& entry) {
  for (LockEntry*& p : lock_table) {
    if (p != nullptr && same(*p, entry)) {
      mem_free(p);
      p = nullptr;
      break;
    }
  }
  return -1;
}

int lock_os_call(int slot, std::int32_t offset, int len, bool unlock) {
  LockEntry entry;
  lock_make_entry(slot, offset, len, &entry);
  if (unlock) {
    (void)lock_table_remove(entry);
    (void)system_lock(region_fd(slot), offset, len, true);
    return 0;
  }
  int status = 0;
  if (lock_table_add(entry, &status) != nullptr) return 0;  // held already
  if (status != 0) return -1;
  if (system_lock(region_fd(slot), offset, len, false) != 0) {
    const int code = g_code;
    const int err = g_errno;
    (void)lock_table_remove(entry);
    return failed(code, err);
  }
  g_code = RC_OK;
  g_errno = 0;
  return 0;
}

int lock_acquire_region(int slot, std::int32_t offset, int len) {
  return region(slot, offset, len, false);
}

int lock_release_region(int slot, std::int32_t offset, int len) {
  return region(slot, offset, len, true);
}

int lock_acquire_span(std::int32_t recno, int len, int slot) {
  if (!slot_open(slot)) return RC_OK;
  std::int32_t offset = 0;
  const int rc = span_offset(recno, len, &offset);
  if (rc != RC_OK) return rc;
  const int r = lock_acquire_region(slot, offset, len);
  if (r == 0 || r == RC_NOT_OPEN) return r == 0 ? RC_OK : RC_NOT_OPEN;
  // Mend: every failure keeps its own code; none is turned into success, and a
  // full table is not reported as a conflict.
  return g_code;
}

int lock_release_span(std::int32_t recno, int len, int slot) {
  if (!slot_open(slot)) return RC_OK;
  std::int32_t offset = 0;
  const int rc = span_offset(recno, len, &offset);
  if (rc != RC_OK) return rc;
  return lock_release_region(slot, offset, len) == 0 ? RC_OK : g_code;
}

int lock_acquire_record(std::int32_t recno, int slot) {
  if (!slot_open(slot)) return RC_OK;
  // Above a master's capacity lie its key areas, whose bytes only the index
  // routines lock.
  const std::int32_t cap = rec_layout_capacity(slot);
  if (cap >= 0 && recno > cap) return RC_RANGE;
  return lock_acquire_span(recno, file_slots[slot].rec_len, slot);
}

int lock_acquire_record_wait(std::int32_t recno, int slot) {
  int rc = lock_acquire_record(recno, slot);
  while (rc == RC_LOCKED) {
    sys_delay();
    rc = lock_acquire_record(recno, slot);
  }
  return rc;
}

int lock_release_record(std::int32_t recno, int slot) {
  if (slot_open(slot)) (void)lock_release_span(recno, file_slots[slot].rec_len, slot);
  return RC_OK;
}

void lock_release_all() {
  for (LockEntry*& p : lock_table) {
    if (p == nullptr) continue;
    const LockEntry e = *p;
    mem_free(p);
    p = nullptr;
    (void)system_lock(region_fd(e.slot), e.offset, e.length, true);
  }
}

void lock_forget_slot(int slot) {
  for (LockEntry*& p : lock_table) {
    if (p != nullptr && p->slot == slot) {
      mem_free(p);
      p = nullptr;
    }
  }
}
