// Files, share modes and transfers at an offset (see os_file.h).
#include "platform/os_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "lib/rc.h"
#include "platform/os_calls.h"
#include "platform/os_lock.h"
#include "platform/os_map.h"

namespace {

int g_errno = 0;
bool g_conflict = false;  // the last failure was another open's share lock

// Keeps `err` and answers its library code.
int fail(int err) {
  g_errno = err;
  g_conflict = false;
  return os_error_code(err);
}

// The share-mode lock of a fresh description: a read lock on the sentinel for a
// shared open, a write lock for an exclusive one. 0, 7 on a conflict, else a code.
int take_share_lock(int fd, bool exclusive) {
  struct flock fl {};
  fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(OS_SHARE_SENTINEL);
  fl.l_len = 1;
  for (;;) {
    if (os_calls.fcntl_lock(fd, F_OFD_SETLK, &fl) == 0) return RC_OK;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) {
      const int rc = fail(EACCES);
      g_conflict = true;
      return rc;
    }
    return fail(errno);
  }
}

// open() with EINTR retried; the descriptor or -1 with errno set.
int open_retry(const char* path, int flags) {
  for (;;) {
    const int fd = os_calls.open(path, flags, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Closes a description that failed to get its share lock, keeping the first errno.
void drop(int fd) {
  const int keep = g_errno;
  os_lock_forget_fd(fd);
  (void)os_calls.close(fd);
  g_errno = keep;
}

}  // namespace

int os_error_code(int err) {
  switch (err) {
    case 0:
      return RC_OK;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return RC_NOT_FOUND;
    case EEXIST:
      return RC_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return RC_DISK_FULL;
    case EAGAIN:
      return RC_LOCKED;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return RC_FILE_LOCKED;
    case EXDEV:
    case ENXIO:
    case ENODEV:
      return RC_NO_DRIVE;
    case EBADF:
      return RC_BAD_HANDLE;
    case EMFILE:
    case ENFILE:
      return RC_TOO_MANY;
    default:
      return RC_NOT_OPEN;
  }
}

int os_file_errno() { return g_errno; }

void os_file_set_errno(int err) {
  g_errno = err;
  g_conflict = false;
}

bool os_file_share_conflict() { return g_conflict; }

const char* os_error_text(int err) { return std::strerror(err); }

std::string os_file_upper_name(const char* path) {
  std::string out(path);
  const std::size_t slash = out.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  for (std::size_t i = start; i < out.size(); ++i) {
    const char c = out[i];
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

int os_file_open(const char* path, bool exclusive, int* fd) {
  *fd = -1;
  const std::string name = os_file_upper_name(path);
  const int f = open_retry(name.c_str(), O_RDWR);
  if (f < 0) return fail(errno);
  const int rc = take_share_lock(f, exclusive);
  if (rc != RC_OK) {
    drop(f);
    return rc;
  }
  os_map_attach(f);
  *fd = f;
  return RC_OK;
}

int os_file_create(const char* path, bool replace, int* fd) {
  *fd = -1;
  const std::string name = os_file_upper_name(path);
  const int f = open_retry(name.c_str(), O_RDWR | O_CREAT | (replace ? 0 : O_EXCL));
  if (f < 0) return fail(errno);
  int rc = take_share_lock(f, true);
  // Only a replacing create empties the file. A new file was empty when it
  // was made, but another station may have opened it and written its first
  // records before this one got the lock: truncating would lose them.
  while (replace && rc == RC_OK && os_calls.ftruncate(f, 0) != 0) {
    if (errno != EINTR) rc = fail(errno);
  }
  if (rc != RC_OK) {
    drop(f);
    return rc;
  }
  *fd = f;
  return RC_OK;
}

int os_file_close(int fd) {
  os_map_detach(fd);
  os_lock_forget_fd(fd);
  // Linux frees the descriptor even when close fails, so EINTR is not retried.
  if (os_calls.close(fd) != 0) return fail(errno);
  return RC_OK;
}

namespace {

// The file's own share lock decides whether a name may go: a description of
// our own holding the exclusive sentinel lock proves that no other open file
// (another station, or another open in this process) has the file, and keeps
// any from taking it until the name is gone. 0 with *fd that description, or
// -1 when the file cannot be opened at all (no such file, no right to open
// it: left to the call's own answer); 7 with errno 0 when it is in use.
int hold_unused(const std::string& name, int* fd) {
  int f = open_retry(name.c_str(), O_RDWR);
  if (f < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    f = open_retry(name.c_str(), O_RDONLY);
  *fd = f;
  if (f >= 0 && take_share_lock(f, true) != RC_OK) {
    drop(f);
    *fd = -1;
    g_errno = 0;  // no system error: the file is in use
    return RC_FILE_LOCKED;
  }
  return RC_OK;
}

void release(int fd) {
  if (fd >= 0) drop(fd);
}

}  // namespace

int os_file_delete(const char* path) {
  const std::string name = os_file_upper_name(path);
  int f = -1;
  if (hold_unused(name, &f) != RC_OK) return RC_FILE_LOCKED;
  int rc = RC_OK;
  if (os_calls.unlink(name.c_str()) != 0) rc = fail(errno);
  release(f);
  return rc;
}

int os_file_rename(const char* from, const char* to) {
  const std::string source = os_file_upper_name(from);
  const std::string target = os_file_upper_name(to);
  int s = -1;
  int t = -1;
  if (hold_unused(source, &s) != RC_OK) return RC_FILE_LOCKED;
  if (source != target && hold_unused(target, &t) != RC_OK) {
    release(s);
    g_errno = 0;
    return RC_FILE_LOCKED;
  }
  int rc = RC_OK;
  if (os_calls.rename(source.c_str(), target.c_str()) != 0) rc = fail(errno);
  release(t);
  release(s);
  return rc;
}

int os_file_size(int fd, std::int64_t* size) {
  long s = 0;
  if (os_calls.fstat_size(fd, &s) != 0) return fail(errno);
  *size = s;
  return RC_OK;
}

int os_file_read_at(int fd, void* buf, int n, std::int64_t off, bool test_locks, int* got) {
  *got = 0;
  if (test_locks) {
    const int rc = os_lock_test(fd, off, n);
    if (rc != RC_OK) return rc;
  }
  auto* p = static_cast<char*>(buf);
  while (*got < n) {
    const long r = os_calls.pread(fd, p + *got, static_cast<std::size_t>(n - *got),
                                  static_cast<long>(off + *got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (r == 0) break;
    *got += static_cast<int>(r);
  }
  if (*got < n) {
    g_errno = 0;
    return RC_SHORT;
  }
  return RC_OK;
}

void os_file_prefetch(int fd, std::int64_t off, int n) { os_map_prefetch(fd, off, n); }

int os_file_write_at(int fd, const void* buf, int n, std::int64_t off, bool test_locks, int* put) {
  *put = 0;
  if (test_locks) {
    const int rc = os_lock_test(fd, off, n);
    if (rc != RC_OK) return rc;
  }
  const auto* p = static_cast<const char*>(buf);
  while (*put < n) {
    const long r = os_calls.pwrite(fd, p + *put, static_cast<std::size_t>(n - *put),
                                   static_cast<long>(off + *put));
    if (r < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (r == 0) break;
    *put += static_cast<int>(r);
  }
  if (*put < n) {
    g_errno = 0;
    return RC_SHORT;
  }
  return RC_OK;
}
