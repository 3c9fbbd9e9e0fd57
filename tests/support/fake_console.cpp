// The fake console (see fake_console.h).
#include "tests/support/fake_console.h"

#include <cstring>
#include <stdexcept>

#include "platform/os_calls.h"
#include "platform/os_term.h"

// Replaces five entries of the system-call table with functions that serve the FakeConsole in
// current. The entries are plain functions that get no object, so current is set before they are
// installed. Typed bytes stay in input_ and read_pos_ moves through them; written bytes gather in
// output_ until take() empties it.
FakeConsole* FakeConsole::current = nullptr;

namespace {

long fake_write(int fd, const void* buf, std::size_t n) {
  if (fd != 1) return static_cast<long>(n);
  FakeConsole::current->output_.append(static_cast<const char*>(buf), n);
  return static_cast<long>(n);
}

int fake_poll_in(int, int timeout_ms) {
  FakeConsole* c = FakeConsole::current;
  if (c->read_pos_ < c->input_.size()) return 1;
  if (timeout_ms < 0) throw std::runtime_error("no more keys");
  return 0;
}

long fake_read(int fd, void* buf, std::size_t n) {
  FakeConsole* c = FakeConsole::current;
  if (fd != 0 || n == 0) return 0;
  if (c->read_pos_ >= c->input_.size()) throw std::runtime_error("no more keys");
  // One byte is handed over per call, however large n is.
  static_cast<char*>(buf)[0] = c->input_[c->read_pos_++];
  return 1;
}

int fake_tcgetattr(int, void*) { return -1; }  // not a terminal: raw mode stays off
int fake_tcflush(int, int) {
  FakeConsole* c = FakeConsole::current;
  ++c->flushes_;
  // Keys typed before a flush are lost; keys typed after it are still read.
  c->read_pos_ = c->input_.size();
  return 0;
}

}  // namespace

FakeConsole::FakeConsole() {
  current = this;
  os_calls.write = fake_write;
  os_calls.read = fake_read;
  os_calls.poll_in = fake_poll_in;
  os_calls.tcgetattr = fake_tcgetattr;
  os_calls.tcflush = fake_tcflush;
  os_term_set_utf8(false);
}

FakeConsole::~FakeConsole() {
  os_calls_reset();
  current = nullptr;
}

void FakeConsole::type(std::string_view keys) { input_.append(keys); }

std::string FakeConsole::take() {
  std::string out;
  out.swap(output_);
  return out;
}
