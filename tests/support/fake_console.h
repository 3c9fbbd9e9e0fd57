// A console for unit tests of the screen and keyboard routines: the system-call
// table's console entries are swapped so that everything written to standard
// output is collected here and keys are typed from a queue.
//
// A blocking read with nothing queued throws std::runtime_error ("no more
// keys"), so a test that runs out of keys fails instead of hanging; a read with
// a time limit answers the timeout at once. Code page 437 conversion is off
// unless a test turns it on (os_term_set_utf8).
//
// One FakeConsole at a time; the destructor restores the real table.
#pragma once

#include <string>
#include <string_view>

class FakeConsole {
 public:
  FakeConsole();
  ~FakeConsole();
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  // Queues bytes to be read as typed keys.
  void type(std::string_view keys);
  // Bytes still queued.
  std::size_t keys_left() const { return input_.size() - read_pos_; }
  // Everything written since the start or the last take().
  const std::string& output() const { return output_; }
  std::string take();
  // Count of console input flushes (tcflush) asked for.
  int flushes() const { return flushes_; }

  static FakeConsole* current;

  std::string input_;
  std::size_t read_pos_ = 0;
  std::string output_;
  int flushes_ = 0;
};
