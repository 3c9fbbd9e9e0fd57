// The terminal harness (see harness.h): a pseudo-terminal and libvterm.
#include "tests/support/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program on a pseudo-terminal and keeps a libvterm screen in step with what it writes.
// Terminal forks the program, and pump is where its output is read: the bytes go both to output_
// and to the Emulator. The waiting methods call pump until a deadline on the steady clock passes,
// so the screen moves on only while one of them runs. Answers from the emulator travel the other
// way, through the master descriptor back to the program.
int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Encodes one code point as one to four bytes, the lead byte holding the top bits and each later
// byte six more. The line character U+2500 becomes E2 94 80.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

int colour_index(const VTermColor& c, bool fg) {
  // The default flag is tested first because libvterm keeps it beside an ordinary colour value,
  // which would otherwise be reported as a palette index.
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // an RGB colour: not used by the system
}

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    // A signal may interrupt the write before a byte has gone, so it is tried again. On other
    // errors the rest of the bytes is dropped without a report.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

struct Terminal::Impl {
  int master = -1;
  pid_t pid = -1;
  // Stays -1 until wait_exit has collected the program's status; the destructor takes -1 to mean
  // that there is still a process to kill.
  int status = -1;
};

namespace {
VTerm* as_vt(void* p) { return static_cast<VTerm*>(p); }

// Answers of the emulator (cursor position reports and the like) go back to
// the program.
void vterm_output(const char* s, size_t len, void* user) {
  const int fd = static_cast<Emulator*>(user)->answer_fd();
  if (fd >= 0) write_all(fd, s, len);
}
}  // namespace

Emulator::Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
  vterm_set_utf8(as_vt(vt_), 1);
  // The callback is given this as its user pointer, so the Emulator has to stay at one address for
  // as long as vt_ lives.
  vterm_output_set_callback(as_vt(vt_), vterm_output, this);
  vterm_screen_reset(vterm_obtain_screen(as_vt(vt_)), 1);
}

Emulator::~Emulator() { vterm_free(as_vt(vt_)); }

void Emulator::feed(std::string_view bytes) {
  vterm_input_write(as_vt(vt_), bytes.data(), bytes.size());
}

Terminal::Terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   int rows, int cols)
    : impl_(new Impl), emu_(rows, cols) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // Both pointer arrays are built before the fork, which leaves the child nothing to do but
  // execve. They point into the caller's strings and end with the null that execve needs.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    delete impl_;
    throw std::runtime_error("forkpty failed");
  }
  if (pid == 0) {
    execve(args[0], args.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and the buffered output copied
    // from the test process; the failure shows as status 127 from wait_exit.
    _exit(127);
  }
  impl_->master = master;
  impl_->pid = pid;
  // Keeps programs started later from inheriting this master side, which would hold the terminal
  // open after this Terminal closes it.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  emu_.answer_to(master);
}

Terminal::~Terminal() {
  // A collected process number may already belong to another process, so the kill is sent only
  // while status is unset. The waitpid then keeps the killed program from staying as a zombie.
  if (impl_->status < 0 && impl_->pid > 0) {
    kill(impl_->pid, SIGKILL);
    waitpid(impl_->pid, nullptr, 0);
  }
  if (impl_->master >= 0) close(impl_->master);
  delete impl_;
}

std::vector<std::string> Terminal::default_env(const std::vector<std::string>& extra) {
  // A program run under faketime has faketime's library preloaded ahead of
  // the sanitizer runtime; the sanitizer build then needs its link-order
  // check off (a plain build ignores the variable).
  std::vector<std::string> env = {"TERM=xterm", "LANG=C.UTF-8",
                                  "ASAN_OPTIONS=verify_asan_link_order=0"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<std::string> Terminal::fixed_clock_env(const std::string& when) {
  const char* lib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                                "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                                "/usr/lib/faketime/libfaketime.so.1"}) {
    // The first readable library wins; when none is readable the first path stays in use.
    if (access(candidate, R_OK) == 0) {
      lib = candidate;
      break;
    }
  }
  return {std::string("LD_PRELOAD=") + lib, "FAKETIME=@" + when, "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

void Terminal::type(std::string_view keys) { write_all(impl_->master, keys.data(), keys.size()); }

namespace {

// A wait for something that must come (a text, the program's exit) is given
// several times the time the test names: it ends as soon as the thing shows,
// so the margin costs nothing when all is well, and a loaded machine (the
// whole suite run on every core, the sanitizer build) does not turn a slow
// screen into a failure. No test waits for a text that must not come.
constexpr int kPatience = 4;

std::chrono::milliseconds patience(int timeout_ms) {
  // The product is taken in long long so that a large timeout does not overflow an int. A timeout
  // of 5000 gives a wait of 20000 ms.
  return std::chrono::milliseconds(static_cast<long long>(timeout_ms) * kPatience);
}

}  // namespace

bool Terminal::pump(int timeout_ms) {
  struct pollfd p {};
  p.fd = impl_->master;
  p.events = POLLIN;
  // One call does one poll and at most one read of 4096 bytes, so callers loop for longer output.
  // A timeout, a poll error and a closed terminal all give false.
  const int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return false;
  char buf[4096];
  const ssize_t n = read(impl_->master, buf, sizeof buf);
  if (n <= 0) {
    // The program is gone (EIO on Linux once the slave side is closed).
    if (timeout_ms > 0) usleep(1000);
    return false;
  }
  output_.append(buf, static_cast<size_t>(n));
  emu_.feed(std::string_view(buf, static_cast<size_t>(n)));
  return true;
}

bool Terminal::wait_for(std::string_view text, int timeout_ms, int on_row) {
  const auto deadline = Clock::now() + patience(timeout_ms);
  for (;;) {
    // The screen is looked at before the first read, so a text already showing succeeds at once,
    // and again after every pump.
    const std::string shown = on_row >= 0 ? row(on_row) : screen();
    if (shown.find(text) != std::string::npos) return true;
    const int left = ms_left(deadline);
    if (left == 0) return false;
    pump(left);
  }
}

void Terminal::settle(int quiet_ms, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // Each pump waits for the quiet time or for what is left of the whole limit, whichever is
  // shorter, so a program that never stops writing cannot hold the test here.
  while (ms_left(deadline) > 0 &&
         pump(quiet_ms < ms_left(deadline) ? quiet_ms : ms_left(deadline))) {
  }
}

Cell Emulator::cell(int r, int c) const {
  VTermScreenCell vc;
  VTermPos pos{r, c};
  Cell out;
  // A position off the screen gives a default Cell, whose text is empty and not a blank.
  if (!vterm_screen_get_cell(vterm_obtain_screen(as_vt(vt_)), pos, &vc)) return out;
  if (vc.chars[0] == 0) {
    out.text.push_back(' ');
  } else {
    // A cell can hold a base character followed by combining ones; they are joined into one text.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; ++i) {
      append_utf8(out.text, vc.chars[i]);
    }
  }
  out.bold = vc.attrs.bold;
  out.underline = vc.attrs.underline != 0;
  out.reverse = vc.attrs.reverse;
  out.fg = colour_index(vc.fg, true);
  out.bg = colour_index(vc.bg, false);
  return out;
}

std::string Emulator::row(int r) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) out += cell(r, c).text;
  return out;
}

std::string Emulator::screen() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    if (r) out.push_back('\n');
    out += row(r);
  }
  return out;
}

int Emulator::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(as_vt(vt_)), &pos);
  return pos.row;
}

int Emulator::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(as_vt(vt_)), &pos);
  return pos.col;
}

int Terminal::wait_exit(int timeout_ms) {
  const auto deadline = Clock::now() + patience(timeout_ms);
  // The program's output is read while waiting for its end, because a program blocked on a full
  // terminal buffer would never exit. An exit with 3 gives 3; an end by SIGKILL, signal 9, gives
  // 137.
  while (impl_->status < 0) {
    int st = 0;
    const pid_t r = waitpid(impl_->pid, &st, WNOHANG);
    if (r == impl_->pid) {
      impl_->status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (ms_left(deadline) == 0) return -1;
    if (!pump(10)) usleep(2000);
  }
  // The last bytes can still lie in the terminal after the program has ended; they are read here
  // so that screen() and output() are complete.
  settle(5, 200);
  return impl_->status;
}

int Terminal::pid() const { return impl_->pid; }

int Terminal::master_fd() const { return impl_->master; }

bool wait_in_output(Terminal& t, std::size_t* from, std::string_view text) {
  // At most 500 rounds of about 20 ms, so roughly ten seconds. When the text is not found *from
  // keeps its value, and a later call searches the same bytes again.
  for (int i = 0; i < 500; ++i) {
    const std::size_t at = t.output().find(text, *from);
    if (at != std::string::npos) {
      *from = at + text.size();
      return true;
    }
    t.settle(10, 20);
  }
  return false;
}

}  // namespace harness
