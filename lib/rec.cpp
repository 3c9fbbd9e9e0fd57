// Record files and file slots (see rec.h for the bytes on disk and the slot
// invariants).
#include "lib/rec.h"

#include <cerrno>
#include <cstring>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/sys.h"
#include "platform/os_file.h"

namespace {

constexpr FileSlot kFreeSlot = {
    .fields = nullptr,
    .handle = REC_HANDLE_FREE,
    .rec_len = 0xFF,
    .file_no = 0xFF,
    .list_mode = 0xFF,
    .module = {},
    .company = {},
    .type = 0,
    .open_flags = 0,
    .key_file = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    .key_kind = {},
    .key_slot = {-1, -1, -1, -1, -1, -1, -1},
    .area_base = 0,
    .use_count = -1,
};

// Per slot, beside the fixed FileSlot layout: the file position (an absolute
// byte offset in the descriptor's file) and whether the slot holds its file
// exclusively (then no other station can hold a lock on any of it).
std::int64_t g_pos[REC_SLOT_COUNT];
bool g_exclusive[REC_SLOT_COUNT];

bool in_range(int slot) { return slot >= 0 && slot < REC_SLOT_COUNT; }

// Where a slot's transfers go: the slot itself, or a key area's master.
struct Io {
  int slot;  // the slot whose descriptor and position are used
  int fd;
  std::int64_t base;
};

// 0 with the descriptor of `slot`; 11 when the slot is not open (or a key area's
// master is not); 12 when it has no descriptor (a memory-only file).
int resolve(int slot, Io* io) {
  if (!in_range(slot) || file_slots[slot].handle == REC_HANDLE_FREE) return RC_NOT_OPEN;
  const FileSlot& s = file_slots[slot];
  io->slot = slot;
  io->base = 0;
  if (s.handle == REC_HANDLE_AREA) {
    const int m = s.use_count;
    if (!in_range(m) || file_slots[m].handle == REC_HANDLE_FREE) return RC_NOT_OPEN;
    io->slot = m;
    io->base = s.area_base;
  }
  io->fd = file_slots[io->slot].handle;  // io->slot is valid from here on, also for 12
  return io->fd < 0 ? RC_BAD_HANDLE : RC_OK;
}

// The absolute offset of record recno (or the position) for a transfer.
int transfer_offset(const Io& io, std::int32_t recno, int len, std::int64_t* off) {
  if (recno == REC_AT_POSITION) {
    *off = g_pos[io.slot];
  } else {
    *off = io.base + std::int64_t{recno} * len;
  }
  return *off < 0 ? RC_NOT_OPEN : RC_OK;
}

// Maps a failed platform call: short transfers stay 5, the rest by errno.
int mapped(int rc, int function) {
  if (rc == RC_OK || rc == RC_SHORT) return rc;
  return rec_map_error(function, os_file_errno());
}

void free_slot(int slot) {
  file_slots[slot] = kFreeSlot;
  g_pos[slot] = 0;
  g_exclusive[slot] = false;
}

void release_fields(FieldEntry* fields, bool with_buffer) {
  if (fields == nullptr) return;
  if (with_buffer && fields[0].value != nullptr) mem_free(fields[0].value);
  mem_free(fields);
}

// Fills a free slot with a descriptor opened by the platform.
void take_slot(int slot, int fd, int flags) {
  free_slot(slot);
  file_slots[slot].handle = fd;
  file_slots[slot].open_flags = flags;
  file_slots[slot].use_count = 0;
  g_exclusive[slot] = flags != 0;
}

// Frees a master (use count at 0) with its key areas and closes its descriptor.
int close_master(int m) {
  FileSlot& s = file_slots[m];
  for (int k = 0; k < REC_KEY_AREAS; ++k) {
    const int a = s.key_slot[k];
    if (!in_range(a) || a == m || file_slots[a].type != 'K') continue;
    release_fields(file_slots[a].fields, false);
    lock_forget_slot(a);
    free_slot(a);
  }
  release_fields(s.fields, true);
  lock_forget_slot(m);
  int rc = RC_OK;
  if (s.handle >= 0) rc = mapped(os_file_close(s.handle), REC_FN_CLOSE);
  free_slot(m);
  return rc;
}

bool is_free_mark(const unsigned char* p) {
  for (int i = 0; i < REC_FREE_MARK; ++i) {
    if (p[i] != 0xFF) return false;
  }
  return true;
}

std::int32_t get_be32(const unsigned char* p) {
  return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                   (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

// Compares the key at key_offset of a record with `key` as unsigned bytes.
int compare_key(const void* rec, int key_offset, const void* key, int key_len) {
  return std::memcmp(static_cast<const unsigned char*>(rec) + key_offset, key,
                     static_cast<std::size_t>(key_len));
}

}  // namespace

#define KX_FREE5 kFreeSlot, kFreeSlot, kFreeSlot, kFreeSlot, kFreeSlot
#define KX_FREE25 KX_FREE5, KX_FREE5, KX_FREE5, KX_FREE5, KX_FREE5
FileSlot file_slots[REC_SLOT_COUNT] = {KX_FREE25, KX_FREE25};
#undef KX_FREE25
#undef KX_FREE5
static_assert(REC_SLOT_COUNT == 50, "the initializer above lists 50 free slots");

void rec_init_slots() {
  for (int i = 0; i < REC_SLOT_COUNT; ++i) free_slot(i);
}

int rec_create(const char* path, int mode, int* slot) {
  *slot = -1;
  int fd = -1;
  const int rc = os_file_create(path, mode != 0, &fd);
  if (rc != RC_OK) return rec_map_error(REC_FN_CREATE, os_file_errno());
  const int s = rec_free_slot();
  if (s < 0) {
    (void)os_file_close(fd);
    return RC_TOO_MANY;
  }
  take_slot(s, fd, 1);
  *slot = s;
  return RC_OK;
}

int rec_file_size(int slot, std::int64_t* size) {
  *size = 0;
  Io io{};
  const int rc = resolve(slot, &io);
  if (rc != RC_OK) return rc;
  if (os_file_size(io.fd, size) != RC_OK) return rec_map_error(REC_FN_SEEK, os_file_errno());
  return RC_OK;
}

std::int32_t rec_layout_capacity(int slot) {
  if (!in_range(slot)) return -1;
  const FileSlot& m = file_slots[slot];
  if (m.type != 'M' || m.handle < 0 || m.rec_len < 1) return -1;
  const int ks = m.key_slot[0];
  if (!in_range(ks) || file_slots[ks].handle != REC_HANDLE_AREA) return -1;
  const std::int32_t base = file_slots[ks].area_base;
  if (base < 1 || base % m.rec_len != 0 || base / m.rec_len < 3) return -1;
  return base / m.rec_len - 3;
}

int rec_delete_file(const char* path) {
  const int rc = os_file_delete(path);
  if (rc == RC_OK) return RC_OK;
  // A file in use answers as an open in use does (7), not through the
  // delete's table, where a denial is "not found".
  if (os_file_errno() == 0) return rc;
  return rec_map_error(REC_FN_DELETE, os_file_errno());
}

int rec_rename(const char* from, const char* to) {
  const int rc = os_file_rename(from, to);
  if (rc == RC_OK) return RC_OK;
  if (os_file_errno() == 0) return rc;  // in use, as for a delete
  return rec_map_error(REC_FN_RENAME, os_file_errno());
}

bool rec_open_conflict() { return os_file_share_conflict(); }

int rec_open(const char* path, int flags, int* slot) {
  *slot = -1;
  int fd = -1;
  if (os_file_open(path, flags != 0, &fd) != RC_OK) {
    return rec_map_error(REC_FN_OPEN, os_file_errno());
  }
  const int s = rec_free_slot();
  if (s < 0) {
    (void)os_file_close(fd);
    return RC_TOO_MANY;
  }
  std::int64_t size = 0;
  if ((flags & REC_OPEN_AT_END) != 0 && os_file_size(fd, &size) != RC_OK) {
    const int rc = rec_map_error(REC_FN_SEEK, os_file_errno());
    (void)os_file_close(fd);
    return rc;
  }
  take_slot(s, fd, flags);
  g_pos[s] = size;
  *slot = s;
  return RC_OK;
}

int rec_close(int slot) {
  if (!in_range(slot)) return RC_OK;
  FileSlot& s = file_slots[slot];
  if (s.handle == REC_HANDLE_FREE) return RC_OK;
  if (s.type == 'M' || s.type == 'K') {
    const int m = s.type == 'K' ? s.use_count : slot;
    if (!in_range(m) || file_slots[m].type != 'M') {
      // A key area whose master is gone: free the area alone.
      release_fields(s.fields, false);
      lock_forget_slot(slot);
      free_slot(slot);
      return RC_OK;
    }
    if (--file_slots[m].use_count > 0) return RC_OK;
    return close_master(m);
  }
  lock_forget_slot(slot);
  int rc = RC_OK;
  if (s.handle >= 0) rc = mapped(os_file_close(s.handle), REC_FN_CLOSE);
  free_slot(slot);
  return rc;
}

int rec_close_list(FileListEntry* list) {
  if (list == nullptr) return RC_OK;
  for (FileListEntry* e = list; e->file_no != 0; ++e) {
    if (e->slot != nullptr) (void)rec_close(*e->slot);
  }
  return RC_OK;
}

void rec_close_all() {
  for (int i = 0; i < REC_SLOT_COUNT; ++i) {
    if (file_slots[i].handle == REC_HANDLE_FREE) continue;
    if (file_slots[i].type == 'M') file_slots[i].use_count = 0;
    (void)rec_close(i);
  }
}

int rec_free_slot() {
  for (int i = 0; i < REC_SLOT_COUNT; ++i) {
    if (file_slots[i].handle == REC_HANDLE_FREE) return i;
  }
  return -1;
}

int rec_find_slot(const char* module, const char* company, int file_no) {
  const bool any_company = std::strcmp(company, "00") == 0;
  for (int i = 0; i < REC_SLOT_COUNT; ++i) {
    const FileSlot& s = file_slots[i];
    if (s.handle == REC_HANDLE_FREE || s.file_no != file_no) continue;
    if (std::strncmp(s.module, module, 4) != 0) continue;
    if (any_company || std::strncmp(s.company, company, 2) == 0) return i;
  }
  return -1;
}

int rec_read(void* buf, std::int32_t recno, int len, int slot) {
  Io io;
  int rc = resolve(slot, &io);
  if (rc != RC_OK) return rc;
  std::int64_t off = 0;
  rc = transfer_offset(io, recno, len, &off);
  if (rc != RC_OK) return rc;
  if (len < 0) return RC_SHORT;
  int got = 0;
  rc = os_file_read_at(io.fd, buf, len, off, !g_exclusive[io.slot], &got);
  g_pos[io.slot] = off + got;
  return mapped(rc, REC_FN_TRANSFER);
}

int rec_write(const void* buf, std::int32_t recno, int len, int slot) {
  Io io;
  int rc = resolve(slot, &io);
  if (rc != RC_OK) return rc;
  std::int64_t off = 0;
  rc = transfer_offset(io, recno, len, &off);
  if (rc != RC_OK) return rc;
  if (len < 0) return RC_SHORT;
  int put = 0;
  rc = os_file_write_at(io.fd, buf, len, off, !g_exclusive[io.slot], &put);
  g_pos[io.slot] = off + put;
  return mapped(rc, REC_FN_TRANSFER);
}

void rec_prefetch(std::int32_t recno, int len, int slot) {
  Io io;
  if (len <= 0 || resolve(slot, &io) != RC_OK) return;
  std::int64_t off = 0;
  if (transfer_offset(io, recno, len, &off) != RC_OK) return;
  os_file_prefetch(io.fd, off, len);
}

int rec_seek(int slot, std::int32_t offset) {
  Io io;
  const int rc = resolve(slot, &io);
  if (rc == RC_NOT_OPEN) return RC_NOT_OPEN;
  const std::int64_t pos = io.base + offset;
  if (pos < 0) return rec_map_error(REC_FN_SEEK, EINVAL);
  g_pos[io.slot] = pos;
  return RC_OK;
}

int rec_test_free(std::int32_t recno, int len, int slot) {
  unsigned char mark[REC_FREE_MARK];
  Io io;
  int rc = resolve(slot, &io);
  if (rc != RC_OK) return rc;
  std::int64_t off = 0;
  rc = transfer_offset(io, recno, len, &off);
  if (rc != RC_OK) return rc;
  int got = 0;
  rc = os_file_read_at(io.fd, mark, REC_FREE_MARK, off, !g_exclusive[io.slot], &got);
  g_pos[io.slot] = off + got;
  rc = mapped(rc, REC_FN_TRANSFER);
  if (rc != RC_OK) return rc;
  return is_free_mark(mark) ? RC_OK : RC_IN_USE;
}

int rec_is_free(std::int32_t recno, int slot) {
  if (!in_range(slot)) return RC_NOT_OPEN;
  return rec_test_free(recno, file_slots[slot].rec_len, slot);
}

void rec_clear_buffer(int slot) {
  if (!in_range(slot)) return;
  const FileSlot& s = file_slots[slot];
  if (s.fields == nullptr || s.fields[0].value == nullptr || s.rec_len <= 0) return;
  std::memset(s.fields[0].value, 0xFF, static_cast<std::size_t>(s.rec_len));
}

int rec_read_header(RecordFileHeader* header, int slot) {
  unsigned char b[REC_HEADER_SIZE];
  int rc = rec_read(b, 0, REC_HEADER_SIZE, slot);
  while (rc == RC_LOCKED) {  // another station's add or delete holds record 0
    sys_delay();
    rc = rec_read(b, 0, REC_HEADER_SIZE, slot);
  }
  if (rc != RC_OK) {
    msg_report(REC_HEADER_SECTION, rc, nullptr);
    return rc;
  }
  header->next_free = get_be32(b);
  header->in_use = get_be32(b + 4);
  header->capacity = get_be32(b + 8);
  header->highest = get_be32(b + 12);
  return RC_OK;
}

const char* rec_file_name(int slot) {
  static char name[32];
  if (!in_range(slot)) {
    name[0] = 0;
    return name;
  }
  const FileSlot& s = file_slots[slot];
  char module[5] = {};
  char company[3] = {};
  std::memcpy(module, s.module, 4);
  std::memcpy(company, s.company, 2);
  pf_sprintf(name, "%s%s%02d.DAT", module, company, static_cast<int>(s.file_no));
  return name;
}

std::int32_t rec_search(std::int32_t first, std::int32_t last, const void* key, int key_len,
                        void* buf, int rec_len, int key_offset, int slot, int section,
                        int message) {
  if (rec_len < REC_FREE_MARK || key_len < 0 || key_offset < 0 || key_offset + key_len > rec_len) {
    msg_report(section, message, "");  // a key that no record can hold is not found
    return 0;
  }
  // Mend: where the records from the middle up to `last` are all free, the key
  // may still lie left of the middle; the search goes on in the left half
  // instead of answering "not found".
  while (first <= last) {
    const std::int32_t middle = first + (last - first) / 2;
    std::int32_t probe = middle;
    bool all_free = false;
    for (;;) {
      const int rc = rec_read(buf, probe, rec_len, slot);
      if (rc != RC_OK) {
        msg_report(section, rc, "");
        return -rc;
      }
      if (!is_free_mark(static_cast<const unsigned char*>(buf))) break;
      if (++probe > last) {
        all_free = true;
        break;
      }
    }
    if (all_free) {
      last = middle - 1;
      continue;
    }
    const int cmp = compare_key(buf, key_offset, key, key_len);
    if (cmp == 0) return probe;
    if (cmp > 0) {
      last = middle - 1;
    } else {
      first = probe + 1;
    }
  }
  msg_report(section, message, "");
  return 0;
}

std::int32_t rec_search_first(std::int32_t first, std::int32_t last, const void* key, int key_len,
                              void* buf, int rec_len, int key_offset, int slot, int section,
                              int message) {
  const std::int32_t found =
      rec_search(first, last, key, key_len, buf, rec_len, key_offset, slot, section, message);
  if (found <= 1) return found;
  // Mend: free records between equal keys are stepped over, so that a hole in a
  // run of duplicates does not hide the run's first record.
  std::int32_t r = found;
  for (std::int32_t p = found - 1; p > 0; --p) {
    const int rc = rec_read(buf, p, rec_len, slot);
    if (rc != RC_OK) return -rc;
    if (is_free_mark(static_cast<const unsigned char*>(buf))) continue;
    if (compare_key(buf, key_offset, key, key_len) != 0) break;
    r = p;
  }
  const int rc = rec_read(buf, r, rec_len, slot);
  if (rc != RC_OK) return -rc;
  return r;
}

namespace {

struct ErrMap {
  int err;
  int code;
};

// The lists of each function (system error: library code), checked before the
// one table of the platform (os_error_code).
constexpr ErrMap kCreate[] = {{ENOENT, RC_NOT_FOUND},   {EEXIST, RC_EXISTS},
                              {EACCES, RC_FILE_LOCKED}, {ENOTDIR, RC_NOT_FOUND},
                              {EMFILE, RC_TOO_MANY},    {ENOSPC, RC_DISK_FULL},
                              {EXDEV, RC_NO_DRIVE}};
constexpr ErrMap kDelete[] = {
    {ENOENT, RC_NOT_FOUND}, {EACCES, RC_NOT_FOUND}, {ENOTDIR, RC_NOT_FOUND}, {EXDEV, RC_NO_DRIVE}};
constexpr ErrMap kOpen[] = {{ENOENT, RC_NOT_FOUND},   {EEXIST, RC_EXISTS},
                            {EACCES, RC_FILE_LOCKED}, {EMFILE, RC_TOO_MANY},
                            {ENOSPC, RC_DISK_FULL},   {EBADF, RC_FILE_LOCKED},
                            {EXDEV, RC_NO_DRIVE}};
constexpr ErrMap kClose[] = {{EBADF, RC_BAD_HANDLE}};
constexpr ErrMap kTransfer[] = {
    {EBADF, RC_BAD_HANDLE}, {ENOSPC, RC_DISK_FULL}, {EACCES, RC_LOCKED}, {EAGAIN, RC_LOCKED}};
constexpr ErrMap kLock[] = {
    {EBADF, RC_BAD_HANDLE}, {EACCES, RC_LOCKED}, {EDEADLK, RC_LOCKED}, {EAGAIN, RC_LOCKED}};

template <std::size_t N>
int look_up(const ErrMap (&list)[N], int err) {
  for (const ErrMap& m : list) {
    if (m.err == err) return m.code;
  }
  return -1;
}

int function_list(int function, int err) {
  switch (function) {
    case REC_FN_CREATE:
      return look_up(kCreate, err);
    case REC_FN_DELETE:
      return look_up(kDelete, err);
    case REC_FN_OPEN:
      return look_up(kOpen, err);
    case REC_FN_CLOSE:
      return look_up(kClose, err);
    case REC_FN_TRANSFER:
      return look_up(kTransfer, err);
    case REC_FN_LOCK:
    case REC_FN_UNLOCK:
      return look_up(kLock, err);
    default:
      return -1;
  }
}

bool g_reporting = false;  // the unknown-error report is not re-entered

}  // namespace

int rec_map_error(int function, int sys_errno) {
  if (function == REC_FN_SEEK) return RC_NOT_OPEN;
  int code = function_list(function, sys_errno);
  if (code < 0 && sys_errno > 0 && os_error_code(sys_errno) != RC_NOT_OPEN) {
    code = os_error_code(sys_errno);
  }
  if (code >= 0) return code;
  // Mend: the unknown error is reported as message 11, not by a console prompt
  // that waits for a key under a program's screen.
  if (!g_reporting) {
    g_reporting = true;
    char text[64];
    pf_sprintf(text, "Function Code:%d: errno:%d:", function, sys_errno);
    msg_report(REC_HEADER_SECTION, RC_NOT_OPEN, text);
    g_reporting = false;
  }
  return RC_NOT_OPEN;
}
