// ChildStation: fork, two pipes, _exit with the function's answer.
#include "tests/support/station.h"

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Forks in the constructor and links both processes with one pipe per direction. The child sets
// child_ in its own copy, which makes signal() and await() pick its ends. It leaves by _exit, so
// code after the constructor runs in the parent alone.
ChildStation::ChildStation(std::function<int(ChildStation&)> fn) {
  if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) std::abort();
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    child_ = true;
    // A reader that kept its own copy of the write end would never see end of file in await().
    close(to_child_[1]);
    close(to_parent_[0]);
    int rc = 255;
    try {
      rc = fn(*this);
    } catch (...) {
      rc = 254;
    }
    _exit(rc & 0xFF);
  }
  close(to_child_[0]);
  close(to_parent_[1]);
}

ChildStation::~ChildStation() {
  if (child_) return;
  close(to_child_[1]);
  close(to_parent_[0]);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void ChildStation::signal(char c) {
  const int fd = child_ ? to_parent_[1] : to_child_[1];
  while (write(fd, &c, 1) < 0 && errno == EINTR) {
  }
}

char ChildStation::await() {
  const int fd = child_ ? to_child_[0] : to_parent_[0];
  char c = 0;
  for (;;) {
    const ssize_t n = read(fd, &c, 1);
    if (n == 1) return c;
    if (n == 0 || errno != EINTR) return 0;
  }
}

int ChildStation::join() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Once reaped, the pid may be reused, so the destructor must not kill it.
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}
