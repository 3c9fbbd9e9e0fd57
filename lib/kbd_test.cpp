// Tests of the keyboard: held keys, the station's key sequences, replay.
#include "lib/kbd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/scr.h"
#include "lib/ses.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"

namespace {

class KbdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ansi_station_fill(ses_station_record);
    scr_reset_windows();
    scr_choose_backend();
    kbd_discard_typeahead();
  }
  void TearDown() override {
    kbd_discard_typeahead();
    scr_shutdown();
    ses_screen_active = 0;
  }
  // Every key kbd_read_key gives for the typed bytes.
  std::vector<int> keys_of(const std::string& typed) {
    con_.type(typed);
    std::vector<int> keys;
    while (con_.keys_left() > 0 || kbd_get_key(-1) != 0) keys.push_back(kbd_read_key());
    return keys;
  }
  static void set_key(int slot, const char* s) {
    std::uint8_t* p = ses_station_record + SES_ST_KEYS + slot * SES_ST_STRING_SIZE;
    std::memset(p, 0, SES_ST_STRING_SIZE);
    std::memcpy(p, s, std::strlen(s));
  }
  FakeConsole con_;
};

struct SeqCase {
  std::string typed;
  std::vector<int> keys;
};

TEST_F(KbdTest, SequencesMatchedAndReplayed) {
  const SeqCase cases[] = {
      {"\x1b[A", {KEY_UP}},
      {"\x1b[B\x1b[C\x1b[D", {KEY_DOWN, KEY_RIGHT, KEY_LEFT}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {KEY_F1, KEY_F2, KEY_F3, KEY_F4}},
      {"\x1b[15~\x1b[17~", {KEY_F5, KEY_F6}},
      {"\x1b[20~\x1b[21~", {KEY_CLEAR_END, KEY_RESTORE}},
      {"\x1b[2~\x1b[3~\x7f", {KEY_INS_CHG, KEY_DEL_CHAR, KEY_DEL_LEFT}},
      {"abc", {'a', 'b', 'c'}},
      {"\x1bx", {27, 'x'}},          // continues no sequence
      {"\x1b", {KEY_ESC}},           // a lone Escape, at once
      {"\x1b\x1b[A", {27, KEY_UP}},  // the replayed bytes are matched again
      // A terminal's sequence that the station does not know is read to its
      // end and dropped whole (PgUp, Home, End, F12, Ctrl-Right, F7).
      {"\x1b[5~z", {'z'}},
      {"\x1b[1~\x1bOHz", {'z'}},
      {"\x1b[24~\x1b[1;5C\x1b[A", {KEY_UP}},
      {"\x1b[18~\x1b[2~", {KEY_INS_CHG}},
      {"\x9b[A", {KEY_UP}},  // the first byte by its low 7 bits
      {std::string("\0q", 2), {0, 'q'}},
  };
  for (const SeqCase& c : cases) {
    EXPECT_EQ(keys_of(c.typed), c.keys) << "typed " << c.typed.substr(1);
  }
}

TEST_F(KbdTest, LinuxConsoleFunctionKeys) {
  linux_console_station_fill(ses_station_record);
  EXPECT_EQ(keys_of("\x1b[[A\x1b[[E\x1b[17~\x1b[A"),
            (std::vector<int>{KEY_F1, KEY_F5, KEY_F6, KEY_UP}));
  EXPECT_EQ(keys_of("\x1bOPz"), (std::vector<int>{'z'}));  // the ANSI F1: not this station's
  EXPECT_EQ(keys_of("\x1b[[Fz"), (std::vector<int>{'z'}));
}

TEST_F(KbdTest, FirstWholeSequenceInTableOrderWins) {
  set_key(4, "\x1bO");   // F1
  set_key(5, "\x1bOQ");  // F2 can never complete: F1 is whole first
  EXPECT_EQ(keys_of("\x1bOQ"), (std::vector<int>{KEY_F1, 'Q'}));
  set_key(13, "\x08");  // delete under the cursor
  set_key(14, "\x08");  // delete left: tried first
  EXPECT_EQ(keys_of("\x08"), (std::vector<int>{KEY_DEL_LEFT}));
}

TEST_F(KbdTest, EmptySlotsMatchNothing) {
  set_key(15, "");
  EXPECT_EQ(keys_of(std::string("\0", 1)), (std::vector<int>{0}));
  EXPECT_EQ(keys_of("\x1b"), (std::vector<int>{27}));  // no Escape sequence any more
}

TEST_F(KbdTest, PollPeeksAndTheHeldKeyIsReadNext) {
  EXPECT_EQ(kbd_get_key(-1), 0);
  con_.type("z");
  EXPECT_EQ(kbd_get_key(-1), 'z');
  EXPECT_EQ(kbd_get_key(-1), 'z');
  EXPECT_EQ(kbd_get_key(0), 'z');
  EXPECT_EQ(kbd_get_key(-1), 0);
  con_.type(std::string("\0", 1));
  EXPECT_EQ(kbd_get_key(-1), 0);
  EXPECT_EQ(con_.keys_left(), 0u);  // held
  EXPECT_EQ(kbd_get_key(0), 0);
  EXPECT_THROW(kbd_get_key(0), std::runtime_error);  // nothing held any more
}

TEST_F(KbdTest, EchoAndPendingOutputFlushedFirst) {
  scr_put_char('Q');
  EXPECT_EQ(con_.output(), "");
  con_.type("m");
  EXPECT_EQ(kbd_get_key(1), 'm');
  EXPECT_EQ(con_.output(), "Qm");
}

TEST_F(KbdTest, DiscardTypeAhead) {
  con_.type("abc");
  EXPECT_EQ(kbd_get_key(-1), 'a');
  kbd_discard_typeahead();
  EXPECT_EQ(con_.flushes(), 2);  // SetUp's and this one
  EXPECT_EQ(kbd_get_key(-1), 0);
  con_.type("\x1b[");
  EXPECT_EQ(kbd_read_key(), 27);  // '[' now pending
  kbd_discard_typeahead();
  EXPECT_EQ(kbd_get_key(-1), 0);
}

}  // namespace
