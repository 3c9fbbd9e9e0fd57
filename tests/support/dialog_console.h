// A console for unit tests of the screen dialogs: captures what the library
// writes to standard output and feeds it keys, through the system-call table
// (platform/os_calls.h), so no terminal is needed.
//
// While a DialogConsole lives, writes to descriptor 1 are kept in output(),
// reads of descriptor 0 take the typed bytes in order, and the console is not
// a terminal (raw mode is left alone). A read with no bytes left throws
// DialogConsole::OutOfKeys, so a dialog that asks for more than the test typed
// fails the test instead of waiting. The screen is set up as an active ANSI
// station (tests/support/ansi_station.h) with a cleared screen, so mirroring
// and pop-up windows work; screen() replays the output through the terminal
// emulator.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

class DialogConsole {
 public:
  struct OutOfKeys : std::runtime_error {
    OutOfKeys() : std::runtime_error("the dialog asked for more keys than were typed") {}
  };

  DialogConsole();
  ~DialogConsole();
  DialogConsole(const DialogConsole&) = delete;
  DialogConsole& operator=(const DialogConsole&) = delete;

  // Queues bytes as typed keys.
  void type(std::string_view keys);
  // Bytes typed and not yet read.
  std::size_t keys_left() const;

  // Everything written since construction or the last clear_output().
  const std::string& output() const;
  void clear_output();

  // Row r of the screen that the output (since construction) draws, 80
  // characters, UTF-8.
  std::string row(int r) const;
  std::string screen() const;

  // The same as the screen stood when typed key n (from 0) was read: what a
  // window showed while it waited for that key.
  std::string row_at_key(std::size_t n, int r) const;
  std::string screen_at_key(std::size_t n) const;
  // Where the cursor stood (row, column, from 0) when typed key n was read:
  // the field a dialog was waiting in; {-1, -1} for a key never read.
  std::pair<int, int> cursor_at_key(std::size_t n) const;
};
