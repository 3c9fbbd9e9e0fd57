// A second station for tests: a forked process that runs a function, ordered
// against the test by a pipe handshake (never by sleeps).
//
// Both sides hold the same object: the test calls signal()/await() to talk to
// the child, the child (inside its function) calls the same two to talk back.
// The child ends with its function's answer as exit status (0-255), without
// running the parent's destructors or exit handlers. Lib tests use it so that
// they need no POSIX header of their own.
#pragma once

#include <functional>

class ChildStation {
 public:
  // Forks; the child runs fn(*this) and exits with its answer.
  explicit ChildStation(std::function<int(ChildStation&)> fn);
  ~ChildStation();  // kills and reaps a child that is still running
  ChildStation(const ChildStation&) = delete;
  ChildStation& operator=(const ChildStation&) = delete;

  // Sends one byte to the other side.
  void signal(char c = '.');
  // Waits for one byte from the other side; 0 when the other side is gone.
  char await();
  // Waits for the child's end: its exit status, or -1 when a signal ended it.
  int join();

 private:
  int pid_ = -1;
  bool child_ = false;
  int to_child_[2] = {-1, -1};
  int to_parent_[2] = {-1, -1};
};
