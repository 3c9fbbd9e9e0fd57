// OFD byte-range locks and the ranges each descriptor holds (see os_lock.h).
#include "platform/os_lock.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <vector>

#include "lib/rc.h"
#include "platform/os_calls.h"
#include "platform/os_file.h"

namespace {

struct Held {
  int fd;
  std::int64_t off;
  std::int64_t len;
};

// The write locks this process took, per descriptor. Small: a station holds a
// handful of record locks at a time.
std::vector<Held> g_held;

int fail(int err) {
  os_file_set_errno(err);
  return os_error_code(err);
}

// One fcntl lock call with EINTR retried; 0 or -1 with errno set.
int lock_call(int fd, int cmd, short type, std::int64_t off, std::int64_t len, struct flock* fl) {
  for (;;) {
    *fl = {};
    fl->l_type = type;
    fl->l_whence = SEEK_SET;
    fl->l_start = static_cast<off_t>(off);
    fl->l_len = static_cast<off_t>(len);
    if (os_calls.fcntl_lock(fd, cmd, fl) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

bool covered(int fd, std::int64_t off, std::int64_t len) {
  for (const Held& h : g_held) {
    if (h.fd == fd && h.off <= off && off + len <= h.off + h.len) return true;
  }
  return false;
}

void remember(int fd, std::int64_t off, std::int64_t len) {
  for (const Held& h : g_held) {
    if (h.fd == fd && h.off == off && h.len == len) return;
  }
  g_held.push_back(Held{fd, off, len});
}

void forget_overlapping(int fd, std::int64_t off, std::int64_t len) {
  std::erase_if(g_held, [&](const Held& h) {
    return h.fd == fd && h.off < off + len && off < h.off + h.len;
  });
}

}  // namespace

int os_lock_range(int fd, std::int64_t off, std::int64_t len) {
  if (len <= 0) return fail(EINVAL);  // length 0 would lock to the end of all files
  struct flock fl {};
  if (lock_call(fd, F_OFD_SETLK, F_WRLCK, off, len, &fl) != 0) {
    if (errno == EAGAIN || errno == EACCES) return fail(EAGAIN);
    return fail(errno);
  }
  remember(fd, off, len);
  return RC_OK;
}

int os_unlock_range(int fd, std::int64_t off, std::int64_t len) {
  if (len <= 0) return fail(EINVAL);
  forget_overlapping(fd, off, len);
  struct flock fl {};
  if (lock_call(fd, F_OFD_SETLK, F_UNLCK, off, len, &fl) != 0) return fail(errno);
  return RC_OK;
}

int os_lock_test(int fd, std::int64_t off, std::int64_t len) {
  if (len <= 0 || covered(fd, off, len)) return RC_OK;
  struct flock fl {};
  if (lock_call(fd, F_OFD_GETLK, F_WRLCK, off, len, &fl) != 0) return fail(errno);
  if (fl.l_type == F_UNLCK) return RC_OK;
  return fail(EAGAIN);
}

void os_lock_forget_fd(int fd) {
  std::erase_if(g_held, [fd](const Held& h) { return h.fd == fd; });
}
