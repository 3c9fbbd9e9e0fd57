// The system-call table and its fault injection (see os_calls.h).
#include "platform/os_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/os_map.h"

// os_last_errno hands out the raw errno value, so comparing it with an OS_ code works only while
// the two numberings agree.
static_assert(OS_EINTR == EINTR && OS_EIO == EIO && OS_EAGAIN == EAGAIN && OS_ENOSPC == ENOSPC);
static_assert(OS_ENOENT == ENOENT && OS_ENOMEM == ENOMEM && OS_EACCES == EACCES);

namespace {

struct Fault {
  long nth = 0;  // 0: not armed
  int err = 0;
  bool repeat = false;
};

// Each array is indexed by OsCall, whose Count must therefore stay the last enumerator.
long g_calls[static_cast<int>(OsCall::Count)];
Fault g_faults[static_cast<int>(OsCall::Count)];
long g_fired = 0;
long g_mapped[static_cast<int>(OsCall::Count)];
// Kept apart from errno, which later library calls may overwrite. A successful call leaves it as
// it was.
int g_last_errno = 0;

// Counts a call of `which`; answers true (errno set) when an armed fault fires.
bool fault_fires(OsCall which) {
  const int k = static_cast<int>(which);
  const long n = ++g_calls[k];
  const Fault& f = g_faults[k];
  // With nth 3, calls 1 and 2 go through, call 3 fails and call 4 goes through again; with repeat,
  // call 4 and those after it fail too.
  if (f.nth == 0 || n < f.nth || (n > f.nth && !f.repeat)) return false;
  ++g_fired;
  errno = f.err;
  g_last_errno = f.err;
  return true;
}

// Has to wrap the system call directly, before anything else can change errno.
template <typename T>
T note(T result) {
  if (result < 0) g_last_errno = errno;
  return result;
}

int real_open(const char* path, int flags, int mode) {
  if (fault_fires(OsCall::Open)) return -1;
  // O_CLOEXEC keeps the descriptor from leaking into a program started by real_execv or
  // real_spawn_wait.
  return note(::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}
int real_close(int fd) {
  if (fault_fires(OsCall::Close)) return -1;
  return note(::close(fd));
}
// A transfer that the descriptor's shared mapping covers is a copy from or
// into the page cache that the system call would have used (os_map.h).
long real_pread(int fd, void* buf, std::size_t n, long off) {
  if (fault_fires(OsCall::Pread)) return -1;
  // The fault check comes first, so an armed fault also hits transfers served by the mapping. A
  // null answer falls through to the system call.
  if (const std::uint8_t* p = os_map_load(fd, off, static_cast<std::int64_t>(n))) {
    std::memcpy(buf, p, n);
    ++g_mapped[static_cast<int>(OsCall::Pread)];
    return static_cast<long>(n);
  }
  return note(static_cast<long>(::pread(fd, buf, n, off)));
}
long real_pwrite(int fd, const void* buf, std::size_t n, long off) {
  if (fault_fires(OsCall::Pwrite)) return -1;
  // A store into mapped memory has no return value to report a full disk, which is why
  // real_map_shared grants writing only to files without holes.
  if (std::uint8_t* p = os_map_store(fd, off, static_cast<std::int64_t>(n))) {
    std::memcpy(p, buf, n);
    ++g_mapped[static_cast<int>(OsCall::Pwrite)];
    return static_cast<long>(n);
  }
  return note(static_cast<long>(::pwrite(fd, buf, n, off)));
}
long real_read(int fd, void* buf, std::size_t n) {
  if (fault_fires(OsCall::Read)) return -1;
  return note(static_cast<long>(::read(fd, buf, n)));
}
long real_write(int fd, const void* buf, std::size_t n) {
  if (fault_fires(OsCall::Write)) return -1;
  return note(static_cast<long>(::write(fd, buf, n)));
}
int real_fcntl_lock(int fd, int cmd, void* fl) {
  if (fault_fires(OsCall::Fcntl)) return -1;
  return note(::fcntl(fd, cmd, static_cast<struct flock*>(fl)));
}
int real_unlink(const char* path) {
  if (fault_fires(OsCall::Unlink)) return -1;
  return note(::unlink(path));
}
int real_ftruncate(int fd, long len) {
  if (fault_fires(OsCall::Ftruncate)) return -1;
  return note(::ftruncate(fd, len));
}
int real_fsync(int fd) {
  if (fault_fires(OsCall::Fsync)) return -1;
  return note(::fsync(fd));
}
int real_fstat_size(int fd, long* size) {
  if (fault_fires(OsCall::Fstat)) return -1;
  struct stat st {};
  const int rc = note(::fstat(fd, &st));
  // The size is written on success only; after a failure the caller's variable keeps its old
  // value.
  if (rc == 0) *size = static_cast<long>(st.st_size);
  return rc;
}
long real_lseek(int fd, long off, int whence) {
  if (fault_fires(OsCall::Lseek)) return -1;
  return note(static_cast<long>(::lseek(fd, off, whence)));
}
int real_clock_realtime(long* sec, long* nsec) {
  if (fault_fires(OsCall::ClockGet)) return -1;
  struct timespec ts {};
  const int rc = note(::clock_gettime(CLOCK_REALTIME, &ts));
  if (rc == 0) {
    *sec = static_cast<long>(ts.tv_sec);
    *nsec = ts.tv_nsec;
  }
  return rc;
}
int real_sleep_ns(long nsec) {
  if (fault_fires(OsCall::Sleep)) return -1;
  struct timespec ts {};
  // nanosleep refuses a nanosecond part above 999,999,999, so 1,500,000,000 becomes 1 second and
  // 500,000,000. A signal ends the sleep early with -1 and EINTR, and the time left is not
  // reported.
  ts.tv_sec = nsec / 1000000000L;
  ts.tv_nsec = nsec % 1000000000L;
  return note(::nanosleep(&ts, nullptr));
}

int real_poll_in(int fd, int timeout_ms) {
  if (fault_fires(OsCall::Poll)) return -1;
  struct pollfd p {};
  p.fd = fd;
  p.events = POLLIN;
  const int rc = note(::poll(&p, 1, timeout_ms));
  if (rc <= 0) return rc;
  return 1;  // readable, or hung up: the read that follows tells which
}
int real_tcgetattr(int fd, void* t) {
  if (fault_fires(OsCall::TcGetAttr)) return -1;
  return note(::tcgetattr(fd, static_cast<struct termios*>(t)));
}
int real_tcsetattr(int fd, int when, const void* t) {
  if (fault_fires(OsCall::TcSetAttr)) return -1;
  return note(::tcsetattr(fd, when, static_cast<const struct termios*>(t)));
}
int real_tcflush(int fd, int queue) {
  if (fault_fires(OsCall::TcFlush)) return -1;
  return note(::tcflush(fd, queue));
}

int real_execv(const char* path, char* const argv[]) {
  if (fault_fires(OsCall::Execv)) return -1;
  return note(::execv(path, argv));
}
int real_access_exec(const char* path) {
  if (fault_fires(OsCall::Access)) return -1;
  struct stat st {};
  if (note(::stat(path, &st)) != 0) return -1;
  // A directory can pass the X_OK test, where the bit means search permission, so anything but a
  // regular file is refused first. No system call failed here, hence both error values are set by
  // hand.
  if (!S_ISREG(st.st_mode)) {
    errno = EACCES;
    g_last_errno = EACCES;
    return -1;
  }
  return note(::access(path, X_OK));
}
// readlink adds no terminating zero: the result is the length, and a result equal to n may mean a
// cut-off path.
long real_readlink(const char* path, char* buf, std::size_t n) {
  if (fault_fires(OsCall::Readlink)) return -1;
  return note(static_cast<long>(::readlink(path, buf, n)));
}
int real_sigaction(int sig, void (*handler)(int), bool ignore, const int* mask_sigs) {
  if (fault_fires(OsCall::Sigaction)) return -1;
  struct sigaction sa {};
  // A handler wins over ignore; with neither, the default action returns. No SA_RESTART is set, so
  // a blocking call interrupted by the handler can fail with EINTR.
  sa.sa_handler = handler != nullptr ? handler : ignore ? SIG_IGN : SIG_DFL;
  sigemptyset(&sa.sa_mask);
  // The list ends with a 0, and a null list blocks no additional signals.
  for (const int* m = mask_sigs; m != nullptr && *m != 0; ++m) sigaddset(&sa.sa_mask, *m);
  return note(::sigaction(sig, &sa, nullptr));
}
// Counted but never made to fail, as it must not return. _exit runs no atexit handlers and flushes
// no stdio buffers.
[[noreturn]] void real_exit_process(int status) {
  ++g_calls[static_cast<int>(OsCall::Exit)];
  ::_exit(status);
}

int real_mkdir(const char* path, int mode) {
  if (fault_fires(OsCall::Mkdir)) return -1;
  return note(::mkdir(path, static_cast<mode_t>(mode)));
}

int real_spawn_wait(const char* file, char* const argv[]) {
  if (fault_fires(OsCall::Spawn)) return -1;
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, file, nullptr, nullptr, argv, environ);
  // posix_spawnp returns its error number instead of setting errno, so it is copied to where the
  // other calls leave theirs.
  if (rc != 0) {
    errno = rc;
    g_last_errno = rc;
    return -1;
  }
  int status = 0;
  // A signal to this process must not end the wait, or the child would stay unreaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return note(-1);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int real_rename(const char* from, const char* to) {
  if (fault_fires(OsCall::Rename)) return -1;
  return note(::rename(from, to));
}

int real_winsize(int fd, int* rows, int* cols) {
  if (fault_fires(OsCall::WinSize)) return -1;
  struct winsize ws {};
  if (note(::ioctl(fd, TIOCGWINSZ, &ws)) != 0) return -1;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return 0;
}

// The caller owns the mapping and gives the same length to real_unmap. Both outputs are cleared
// first, so every failure leaves length 0 and not writable.
void* real_map_shared(int fd, long* len, bool* writable) {
  *len = 0;
  *writable = false;
  if (fault_fires(OsCall::Map)) return nullptr;
  struct stat st {};
  if (note(::fstat(fd, &st)) != 0) return nullptr;
  if (!S_ISREG(st.st_mode) || st.st_size <= 0) {
    // An errno of 0 marks a file that is unsuitable for mapping, as opposed to a system call that
    // failed.
    errno = 0;
    return nullptr;
  }
  // The first hole at the end means none: every page has its blocks.
  const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
  // Writing into a hole through a mapping needs a new disk block, and a full disk then raises
  // SIGBUS instead of returning an error. If lseek fails, its -1 never equals the size and the
  // mapping is read-only.
  const bool whole = hole == st.st_size;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size),
                   whole ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  // MAP_FAILED is not a null pointer, so it is turned into one for the caller.
  if (p == MAP_FAILED) {
    g_last_errno = errno;
    return nullptr;
  }
  *len = static_cast<long>(st.st_size);
  *writable = whole;
  return p;
}
int real_unmap(void* base, long len) {
  if (fault_fires(OsCall::Unmap)) return -1;
  return note(::munmap(base, static_cast<std::size_t>(len)));
}

// The entries are matched to the table's members by position. real_close and real_fsync have the
// same type, so swapping them would still compile.
constexpr OsCallTable kRealCalls = {
    real_open,       real_close,          real_pread,        real_pwrite,    real_read,
    real_write,      real_fcntl_lock,     real_unlink,       real_ftruncate, real_fsync,
    real_fstat_size, real_lseek,          real_poll_in,      real_tcgetattr, real_tcsetattr,
    real_tcflush,    real_clock_realtime, real_sleep_ns,     real_execv,     real_access_exec,
    real_readlink,   real_sigaction,      real_exit_process, real_mkdir,     real_spawn_wait,
    real_rename,     real_winsize,        real_map_shared,   real_unmap};

}  // namespace

OsCallTable os_calls = kRealCalls;

// Puts back the functions only; armed faults and counters remain until os_fault_clear.
void os_calls_reset() { os_calls = kRealCalls; }

// The count restarts here, so nth is counted from the arming and not from the program's start. An
// nth of 0 disarms the call.
void os_fault_arm(OsCall which, long nth, int err, bool repeat) {
  const int k = static_cast<int>(which);
  g_calls[k] = 0;
  g_faults[k] = Fault{nth, err, repeat};
}

// Leaves g_last_errno alone, so the last error can still be read afterwards.
void os_fault_clear() {
  for (int k = 0; k < static_cast<int>(OsCall::Count); ++k) {
    g_calls[k] = 0;
    g_mapped[k] = 0;
    g_faults[k] = Fault{};
  }
  g_fired = 0;
}

// Includes calls that an injected fault stopped, counted since the last arming or clearing.
long os_fault_calls(OsCall which) { return g_calls[static_cast<int>(which)]; }

// One total over all kinds of call; arming another fault does not reset it.
long os_fault_fired() { return g_fired; }

// Transfers copied through a mapping, which os_fault_calls counts too: after a clear, 5 reads with
// 3 mapped and no faults mean 2 reached pread.
long os_fault_mapped(OsCall which) { return g_mapped[static_cast<int>(which)]; }

int os_last_errno() { return g_last_errno; }
