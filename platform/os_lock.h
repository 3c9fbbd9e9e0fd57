// Record and region locks between stations: non-blocking OFD write locks
// (F_OFD_SETLK) on exact byte ranges of an open file.
//
// OFD locks belong to the open file description, as DOS locks belonged to the
// handle: two opens of one file (two stations, or two descriptions in one
// process) exclude each other; locking a range twice through one description
// succeeds and one unlock frees it; closing the description drops its locks,
// and closing some other descriptor of the same file does not.
//
// Held ranges. The layer remembers the ranges it locked per descriptor, so that
// os_lock_test can answer "free" without a system call when this description
// already holds a write lock over the whole range (no other description can
// then hold any part of it). An unlock forgets every remembered range that it
// overlaps, which errs towards asking the kernel, never towards a wrong answer.
// os_file_close forgets every range of the descriptor.
//
// Result codes: 0; 6 when another open file holds a lock on (part of) the range;
// else the library code of the system's errno (os_error_code), which is kept for
// os_file_errno. A negative offset or length is refused by the kernel (EINVAL,
// which the table answers with 11).
#pragma once

#include <cstdint>

// Locks [off, off + len) for writing without waiting. 0, 6 conflict, or a code.
[[nodiscard]] int os_lock_range(int fd, std::int64_t off, std::int64_t len);

// Unlocks [off, off + len). 0 or a code.
[[nodiscard]] int os_unlock_range(int fd, std::int64_t off, std::int64_t len);

// Whether another open file holds a lock on any byte of [off, off + len):
// 0 free, 6 held (errno kept as EAGAIN), or the code of the failed test.
[[nodiscard]] int os_lock_test(int fd, std::int64_t off, std::int64_t len);

// Forgets the remembered ranges of a descriptor that is being closed.
void os_lock_forget_fd(int fd);
