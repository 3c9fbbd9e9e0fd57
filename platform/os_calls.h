// The one table of system calls that the platform layer makes.
//
// Every system call of platform/ goes through `os_calls`, never straight to the
// C library, so that a test can replace one entry or make the Nth call of one
// kind fail with a chosen error (EIO, ENOSPC, EINTR, EAGAIN) and watch how the
// library above copes. The table and the fault counters belong to the process;
// there are no threads.
//
// Invariants:
// - Only platform/*.cpp include this header's POSIX counterpart; the table's
//   types are plain integers and pointers, so the library and its tests can arm
//   faults without including a POSIX header.
// - An armed fault fires on call number `nth` (counted from 1 since it was
//   armed) of its kind, sets errno and answers -1 without making the call; with
//   `repeat` every later call of that kind fails too, until os_fault_clear().
// - The pread and pwrite entries copy from and into the descriptor's shared
//   mapping where it covers the whole transfer (platform/os_map.h): the same
//   page cache, so the same bytes; they count and fail as the system call.
#pragma once

#include <cstddef>
#include <cstdint>

// The kinds of system call that can be counted and made to fail.
enum class OsCall : int {
  Open,
  Close,
  Pread,
  Pwrite,
  Read,
  Write,
  Fcntl,  // record and share-mode locks (F_OFD_SETLK, F_OFD_GETLK)
  Unlink,
  Ftruncate,
  Fsync,
  Fstat,
  Lseek,
  Poll,  // waiting for a byte on the console (POLLIN with a time limit)
  TcGetAttr,
  TcSetAttr,
  TcFlush,
  ClockGet,  // clock_gettime(CLOCK_REALTIME)
  Sleep,     // nanosleep
  Execv,     // starting another executable in this process
  Access,    // whether a file may be executed
  Readlink,  // the path of this process's own executable
  Sigaction,
  Exit,  // counted only; never made to fail
  Mkdir,
  Spawn,    // running a program (the print queue's command) and waiting for it
  Rename,   // a file's new name, replacing a file of that name
  WinSize,  // the rows and columns of a terminal (TIOCGWINSZ)
  Map,      // a shared mapping of an open file (fstat, SEEK_HOLE, mmap)
  Unmap,    // munmap
  Count
};

// Linux errno values that tests inject, named here so that code above the
// platform layer needs no <cerrno> of the system's (checked in os_calls.cpp).
inline constexpr int OS_ENOENT = 2;
inline constexpr int OS_EINTR = 4;
inline constexpr int OS_EIO = 5;
inline constexpr int OS_EAGAIN = 11;
inline constexpr int OS_ENOMEM = 12;
inline constexpr int OS_EACCES = 13;
inline constexpr int OS_ENOSPC = 28;

// GCC takes [[noreturn]] on the exit entry's pointer; clang takes it on
// functions only (the fuzz targets' build).
#if defined(__clang__)
#define OS_CALLS_NORETURN
#else
#define OS_CALLS_NORETURN [[noreturn]]
#endif

struct OsCallTable {
  int (*open)(const char* path, int flags, int mode);
  int (*close)(int fd);
  long (*pread)(int fd, void* buf, std::size_t n, long offset);
  long (*pwrite)(int fd, const void* buf, std::size_t n, long offset);
  long (*read)(int fd, void* buf, std::size_t n);
  long (*write)(int fd, const void* buf, std::size_t n);
  int (*fcntl_lock)(int fd, int cmd, void* flock);
  int (*unlink)(const char* path);
  int (*ftruncate)(int fd, long length);
  int (*fsync)(int fd);
  int (*fstat_size)(int fd, long* size);
  long (*lseek)(int fd, long offset, int whence);
  // 1 when fd is readable within timeout_ms (-1: no limit), 0 when not, -1 on error.
  int (*poll_in)(int fd, int timeout_ms);
  // The terminal settings of fd into / from a `struct termios` the caller holds.
  int (*tcgetattr)(int fd, void* termios);
  int (*tcsetattr)(int fd, int when, const void* termios);
  int (*tcflush)(int fd, int queue);
  int (*clock_realtime)(long* sec, long* nsec);
  int (*sleep_ns)(long nsec);
  // Answers only when the executable could not be started (-1, errno set).
  int (*execv)(const char* path, char* const argv[]);
  // 0 when path is a file this process may execute, -1 (errno set) when not.
  int (*access_exec)(const char* path);
  long (*readlink)(const char* path, char* buf, std::size_t n);
  // Sets the handling of signal sig: handler null and ignore false the
  // default, handler null and ignore true ignored, else handler, which runs
  // with the signals of `mask_sigs` (0-terminated, may be null) blocked.
  int (*sigaction)(int sig, void (*handler)(int), bool ignore, const int* mask_sigs);
  OS_CALLS_NORETURN void (*exit_process)(int status);
  int (*mkdir)(const char* path, int mode);
  // Runs the program `file` (looked up on PATH, never through a shell) with
  // argv, waits for it and answers its exit status (0-255), or -1 when it
  // could not be started or ended by a signal.
  int (*spawn_wait)(const char* file, char* const argv[]);
  // Gives the file `from` the name `to`, replacing a file of that name.
  int (*rename)(const char* from, const char* to);
  // The rows and columns of the terminal at fd: 0, or -1 (errno set).
  int (*winsize)(int fd, int* rows, int* cols);
  // Maps the whole of the open file fd shared, for reading and writing when
  // the file has no hole (*writable), else for reading; *len is its size.
  // The address, or null (errno set; also for an empty file, errno 0).
  void* (*map_shared)(int fd, long* len, bool* writable);
  int (*unmap)(void* base, long len);
};

// The live table. Platform code calls through it; tests may swap entries.
extern OsCallTable os_calls;

// Restores every entry of `os_calls` to the real system call.
void os_calls_reset();

// Arms a fault: call number `nth` (1-based) of `which` fails with `err`.
void os_fault_arm(OsCall which, long nth, int err, bool repeat = false);

// Disarms every fault and zeroes the call counters.
void os_fault_clear();

// Calls of `which` made since the last os_fault_clear() (or process start).
long os_fault_calls(OsCall which);

// Faults that fired since the last os_fault_clear().
long os_fault_fired();

// Of the calls of `which` (Pread, Pwrite) since the last os_fault_clear(),
// those that a shared mapping served without a system call (os_map.h).
long os_fault_mapped(OsCall which);

// The errno of the last failed system call made through the table.
int os_last_errno();
