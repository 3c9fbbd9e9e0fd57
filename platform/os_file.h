// Files for the record layer: open shared or exclusive, create, transfer at an
// offset, close, delete, rename, size.
//
// Share modes. Every open file description carries an OFD lock on one sentinel
// byte far beyond any record (OS_SHARE_SENTINEL): a read lock for a shared open,
// a write lock for an exclusive one. A shared open against an exclusive one, or
// an exclusive open against any other, fails with 7, as a sharing violation did
// under DOS. The sentinel lies outside every range that a record or region lock
// (platform/os_lock.h) can take, so the two never meet.
//
// Reads and writes. os_file_read_at and os_file_write_at move bytes with
// pread/pwrite at an explicit offset (no file position, no seek call). With
// `test_locks` they first ask whether another open file holds a lock on the
// range (os_lock_test) and answer 6 without moving a byte when it does, which is
// what DOS did for a region another station had locked. The caller passes false
// where no other lock can exist (the file is open exclusively). os_file_open
// maps the file shared (platform/os_map.h), and the table's pread and pwrite
// copy through that mapping where it covers the transfer: the same bytes of
// the same page cache, without the system call.
//
// Names. Only the file-name part of a path (after the last '/') is upper-cased;
// directories are used as given. New files get mode 0666 (the umask decides).
//
// Result codes. Every function answers a library code (lib/rc.h) from the one
// table of os_error_code, and keeps the system's errno of the failure for
// messages and for lib/rec's per-call mapping (os_file_errno). EINTR is retried.
// Order: open or create, then any reads, writes and locks, then close; delete
// and rename closed files.
#pragma once

#include <cstdint>
#include <string>

// The byte whose OFD lock stands for the share mode of an open file.
inline constexpr std::int64_t OS_SHARE_SENTINEL = std::int64_t{1} << 62;

// The library code for a system errno: ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP 1;
// EEXIST 2; ENOSPC, EDQUOT 4; EAGAIN 6; EACCES, EPERM, EROFS, EISDIR, ETXTBSY 7;
// EXDEV, ENXIO, ENODEV 9; EBADF 12; EMFILE, ENFILE 13; anything else 11.
int os_error_code(int err);

// The errno that the last failing os_file_* or os_lock_* call kept (EAGAIN for a
// range held by another open file, EACCES for a share-mode conflict, 0 for a
// short transfer and for a delete refused because the file is in use).
int os_file_errno();

// The path with its file-name part upper-cased.
std::string os_file_upper_name(const char* path);

// Opens an existing file for reading and writing, shared or exclusive.
// 0 with *fd; 7 when the share mode conflicts with another open; else the code
// of the failed open (1 missing, 7 denied, 13 no descriptors, ...). *fd is -1 on
// failure.
[[nodiscard]] int os_file_open(const char* path, bool exclusive, int* fd);

// Creates a file (mode 0666) and leaves it open exclusively and empty. Without
// `replace` an existing file gives 2 and is not touched; with it an existing file
// is truncated, but only once the exclusive share lock is held (7 otherwise, the
// file untouched). *fd is -1 on failure.
[[nodiscard]] int os_file_create(const char* path, bool replace, int* fd);

// Closes a descriptor (its OFD locks go with it). 0, or the code of the failure
// (the descriptor is gone either way).
[[nodiscard]] int os_file_close(int fd);

// Deletes a file by path, unless another open file holds it (another station,
// or another open of this process, in either share mode): that gives 7 with
// os_file_errno() 0, as a sharing violation did, and the file stays. 0, or 1
// missing, 7 denied (errno kept), ...
[[nodiscard]] int os_file_delete(const char* path);

// Gives the file `from` the name `to` (both paths; only their file-name parts
// are upper-cased), replacing a file of that name at once: a station opening
// `to` finds the old file or the new one, never a part of either. Refused with
// 7 (os_file_errno() 0, nothing renamed) while another open file holds either
// file, as a delete is. 0, or 1 `from` missing, 9 another file system, 7
// denied, ...
[[nodiscard]] int os_file_rename(const char* from, const char* to);

// The file's size in bytes. 0, or the code of the failed fstat.
[[nodiscard]] int os_file_size(int fd, std::int64_t* size);

// Reads n bytes at offset `off`; *got is the count moved. 0 when all n moved;
// 5 when fewer (end of file); 6 (test_locks) when another open file holds a lock
// on the range (nothing moved); else the code of the failed read.
[[nodiscard]] int os_file_read_at(int fd, void* buf, int n, std::int64_t off, bool test_locks,
                                  int* got);

// Writes n bytes at offset `off`; *put is the count moved. 0 when all n moved;
// 6 as for reads; else the code of the failed write (4 disk full, ...).
[[nodiscard]] int os_file_write_at(int fd, const void* buf, int n, std::int64_t off,
                                   bool test_locks, int* put);

// A hint that n bytes at offset `off` will be read soon: where the file is
// mapped, they are fetched towards the processor (platform/os_map.h); no
// system call, no lock test, nothing moved.
void os_file_prefetch(int fd, std::int64_t off, int n);

// Whether the last failure of os_file_open, os_file_create or os_file_delete
// was another open file's share lock (a sharing violation, which is worth
// waiting for), rather than the system refusing the file (no right to it, a
// read-only file or file system, a folder in its place), which both answer 7.
// Meaningful right after a call that answered 7.
bool os_file_share_conflict();

// The system's text for an errno, for messages that name a failure.
const char* os_error_text(int err);

// Sets the errno that os_file_errno answers (the lock layer shares it).
void os_file_set_errno(int err);
