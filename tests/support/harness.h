// The terminal harness: runs a program in a pseudo-terminal and reads its
// screen through a real terminal emulator (libvterm).
//
// A Terminal starts the executable at once in a pseudo-terminal of 25 x 80
// (the size the system expects) with exactly the environment given, and
// feeds everything the program writes to a libvterm screen. Tests type bytes,
// wait (always with a time limit) until the screen shows a text, and read rows,
// cells and the cursor. Texts are UTF-8: a program writing code page 437 on a
// UTF-8 console shows its line characters as Unicode box drawing.
//
// Order of calls: construct, then any of type / wait_for / row / cell, then
// wait_exit (or let the destructor end the program with SIGKILL).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harness {

// Key sequences of the ANSI station (tests/support/ansi_station.h).
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF6 = "\x1b[17~";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kEnter = "\r";

// What one cell shows.
struct Cell {
  std::string text;  // UTF-8, " " for an empty cell
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  int fg = -1;  // palette index, -1 the default colour
  int bg = -1;
};

// A terminal emulator alone: bytes in, screen out (for unit tests that
// capture a routine's output).
class Emulator {
 public:
  explicit Emulator(int rows = 25, int cols = 80);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(std::string_view bytes);
  std::string row(int r) const;
  std::string screen() const;
  Cell cell(int r, int c) const;
  int cursor_row() const;
  int cursor_col() const;

  // Where the emulator's answers (cursor reports) go: a descriptor, -1 none.
  void answer_to(int fd) { answer_fd_ = fd; }
  int answer_fd() const { return answer_fd_; }

 private:
  void* vt_;
  int rows_;
  int cols_;
  int answer_fd_ = -1;
};

class Terminal {
 public:
  // argv[0] is the executable's path; env is the whole environment
  // ("NAME=value"). Throws std::runtime_error when the program cannot start.
  Terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env, int rows = 25,
           int cols = 80);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // An environment for the system's programs: TERM=xterm, LANG=C.UTF-8 and
  // the given extra entries.
  static std::vector<std::string> default_env(const std::vector<std::string>& extra = {});
  // The environment entries that fix the program's clock at `when`
  // ("2004-05-10 08:30:00"), the clock running on from there: faketime's
  // library preloaded directly, so no named semaphore of its wrapper (left
  // behind by a killed run, met again when a process number comes round) can
  // stop the program from starting. Monotonic time is not faked, so waits and
  // the Escape timeout keep their length.
  static std::vector<std::string> fixed_clock_env(const std::string& when);

  // Writes bytes to the program as typed keys.
  void type(std::string_view keys);

  // Reads the program's output until the screen shows text (anywhere, or on
  // `row` when row >= 0) or the wait ran out (a few times timeout_ms: see
  // harness.cpp). True when it showed.
  bool wait_for(std::string_view text, int timeout_ms = 5000, int row = -1);

  // Reads output until none came for quiet_ms (at most timeout_ms in all).
  void settle(int quiet_ms = 50, int timeout_ms = 2000);

  // The text of a row (trailing blanks kept: cols cells), of the whole screen
  // (rows joined by '\n'), and one cell.
  std::string row(int r) const { return emu_.row(r); }
  std::string screen() const { return emu_.screen(); }
  Cell cell(int r, int c) const { return emu_.cell(r, c); }
  int cursor_row() const { return emu_.cursor_row(); }
  int cursor_col() const { return emu_.cursor_col(); }

  // Waits for the program to end: its exit status (128 + signal when killed by
  // one), or -1 when it still runs after the wait (a few times timeout_ms).
  int wait_exit(int timeout_ms = 5000);

  // Every byte the program wrote so far.
  const std::string& output() const { return output_; }

  // The program's process id, and the pseudo-terminal's master side (its
  // terminal settings are the program's console settings).
  int pid() const;
  int master_fd() const;

  struct Impl;  // the pseudo-terminal and the emulator

 private:
  // Reads what is available within timeout_ms; false when nothing came.
  bool pump(int timeout_ms);
  Impl* impl_;
  Emulator emu_;
  std::string output_;
};

// Waits until the program's output after *from holds text; *from moves past
// it. For a text the program shows only for a moment (a row-23 message that
// takes no key), which the screen may already have painted over when
// wait_for looks.
bool wait_in_output(Terminal& t, std::size_t* from, std::string_view text);

}  // namespace harness
