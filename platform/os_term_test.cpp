// Tests of the console layer: code page 437 both ways, raw mode and restore.
#include "platform/os_term.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <string>

#include "platform/os_calls.h"

namespace {

// Runs the console layer against fakes put into os_calls, so that the tests neither read nor
// change a real terminal. What the layer writes collects in g_out, what it reads comes from g_in
// one byte at a time, and the terminal settings it gets and sets are those in g_tty. The fixture
// installs the fakes before a test and takes them out after it.
std::string g_out;
std::string g_in;
std::size_t g_in_pos = 0;
struct termios g_tty;
// SetUp does not reset this count, so tests compare it with a value taken beforehand.
int g_sets = 0;

long cap_write(int, const void* b, std::size_t n) {
  g_out.append(static_cast<const char*>(b), n);
  return static_cast<long>(n);
}
// Reports input only while unread bytes remain; the 0 after that makes the layer return
// OS_TERM_TIMEOUT.
int in_poll(int, int) { return g_in_pos < g_in.size() ? 1 : 0; }
long in_read(int, void* b, std::size_t) {
  if (g_in_pos >= g_in.size()) return 0;
  *static_cast<char*>(b) = g_in[g_in_pos++];
  return 1;
}
int tty_get(int, void* t) {
  *static_cast<struct termios*>(t) = g_tty;
  return 0;
}
int tty_set(int, int, const void* t) {
  g_tty = *static_cast<const struct termios*>(t);
  ++g_sets;
  return 0;
}

class OsTermTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_out.clear();
    g_in.clear();
    g_in_pos = 0;
    os_calls.write = cap_write;
    os_calls.poll_in = in_poll;
    os_calls.read = in_read;
    os_calls.tcgetattr = tty_get;
    os_calls.tcsetattr = tty_set;
  }
  void TearDown() override {
    // Comes before os_calls_reset, so that settings still saved go back through tty_set into g_tty
    // and not to the real terminal.
    os_term_raw_off();
    os_calls_reset();
    os_term_set_utf8(false);
  }
};

TEST_F(OsTermTest, EveryHighByteRoundTripsThroughUnicode) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    char u[4];
    const int n = os_term_cp437_to_utf8(static_cast<std::uint8_t>(b), u);
    ASSERT_GE(n, 2);
    std::uint32_t cp = 0;
    // Decodes the UTF-8 by hand: 0x82 gives C3 A9, so 3 << 6 | 0x29 = 0xE9, which must map back to
    // 0x82. The masks also drop the sign extension of a signed char.
    if (n == 2) cp = (u[0] & 0x1Fu) << 6 | (u[1] & 0x3Fu);
    if (n == 3) cp = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
    EXPECT_EQ(os_term_cp437_from_unicode(cp), b) << b;
  }
  EXPECT_EQ(os_term_cp437_from_unicode(0x20AC), -1);  // the euro sign has no byte
  EXPECT_EQ(os_term_cp437_from_unicode('A'), 'A');
}

TEST_F(OsTermTest, OutputConvertedOnlyOnAUtf8Console) {
  os_term_set_utf8(true);
  os_term_write("A\xc4\xb3\xda\x82\x1b[0m", 9);
  EXPECT_EQ(g_out, "A\u2500\u2502\u250c\u00e9\x1b[0m");
  g_out.clear();
  os_term_set_utf8(false);
  os_term_write("A\xc4", 2);
  EXPECT_EQ(g_out, "A\xc4");
}

// A terminal whose locale names no character set gets ASCII: lines, corners
// and letters that show anywhere, so that frames keep their places.
TEST_F(OsTermTest, WithoutACharacterSetTheTerminalGetsAscii) {
  struct Case {
    std::uint8_t ch;
    char ascii;
  };
  const Case cases[] = {{0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'}, {0xDA, '+'},
                        {0xBF, '+'}, {0xD9, '+'}, {0xC5, '+'}, {0xC9, '+'}, {0xB1, '#'},
                        {0xDB, '#'}, {0x82, 'e'}, {0x80, 'C'}, {0x9A, 'U'}, {0xA4, 'n'},
                        {0xA5, 'N'}, {0xE1, 's'}, {0xE3, '?'}, {0xFF, ' '}, {'A', 'A'}};
  for (const Case& c : cases) EXPECT_EQ(os_term_cp437_to_ascii(c.ch), c.ascii) << int(c.ch);
  os_term_set_ascii(true);
  EXPECT_TRUE(os_term_ascii());
  EXPECT_FALSE(os_term_utf8());
  const std::string many = "A" + std::string(300, '\xc4') + "\xda\x1b[0m";
  os_term_write(many.data(), many.size());
  EXPECT_EQ(g_out, "A" + std::string(300, '-') + "+\x1b[0m");
  // TearDown makes no call that names ASCII mode, so the test leaves it itself.
  os_term_set_ascii(false);
}

TEST_F(OsTermTest, LongOutputIsSentWhole) {
  os_term_set_utf8(true);
  const std::string many(1000, '\xc4');
  const std::uint64_t before = os_term_bytes_written();
  os_term_write(many.data(), many.size());
  // Each 0xC4 becomes the three bytes E2 94 80, so 1000 characters make 3000; the counter counts
  // bytes after conversion.
  EXPECT_EQ(g_out.size(), 3000u);
  EXPECT_EQ(os_term_bytes_written() - before, 3000u);
}

TEST_F(OsTermTest, TypedUtf8ComesBackAsCodePage437) {
  os_term_set_utf8(true);
  g_in =
      "\u00e9\u2500\u20acx\xff"
      "y";
  EXPECT_EQ(os_term_read_byte(-1), 0x82);
  EXPECT_EQ(os_term_read_byte(-1), 0xC4);
  EXPECT_EQ(os_term_read_byte(-1), 'x');  // the euro sign is dropped
  EXPECT_EQ(os_term_read_byte(-1), 'y');  // so is a byte that is no UTF-8
  EXPECT_EQ(os_term_read_byte(0), OS_TERM_TIMEOUT);
  g_in = "\xc3";  // a character cut short
  g_in_pos = 0;
  // 0xC3 calls for a second byte, but in_poll reports none, so the wait ends in a timeout and no
  // byte is returned.
  EXPECT_EQ(os_term_read_byte(0), OS_TERM_TIMEOUT);
  os_term_set_utf8(false);
  g_in = "\xc3\xa9";
  g_in_pos = 0;
  // Outside UTF-8 mode the two bytes are not joined into 0x82: the first comes back unchanged.
  EXPECT_EQ(os_term_read_byte(-1), 0xC3);
}

TEST_F(OsTermTest, EndOfInputIsReported) {
  // Poll claims input although g_in is empty, so in_read returns 0, which must count as end of
  // input and not as a timeout.
  os_calls.poll_in = [](int, int) { return 1; };
  EXPECT_EQ(os_term_read_byte(-1), OS_TERM_EOF);
}

TEST_F(OsTermTest, RawModeSetAndTheSavedSettingsRestored) {
  g_tty = {};
  g_tty.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  g_tty.c_iflag = IXON | ICRNL;
  g_tty.c_oflag = OPOST;
  const struct termios cooked = g_tty;
  ASSERT_EQ(os_term_raw_on(), 0);
  EXPECT_EQ(g_tty.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(g_tty.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(g_tty.c_oflag & OPOST, 0u);
  EXPECT_EQ(g_tty.c_cc[VMIN], 1);
  os_term_restore();  // what a signal handler does
  EXPECT_EQ(g_tty.c_lflag, cooked.c_lflag);
  ASSERT_EQ(os_term_raw_on(), 0);  // the settings saved first are kept
  os_term_raw_off();
  EXPECT_EQ(g_tty.c_lflag, cooked.c_lflag);
  EXPECT_EQ(g_tty.c_iflag, cooked.c_iflag);
  const int sets = g_sets;
  os_term_raw_off();
  os_term_restore();
  EXPECT_EQ(g_sets, sets);  // nothing saved any more: nothing done
}

TEST_F(OsTermTest, NotATerminalLeavesEverythingAsItWas) {
  // When the settings cannot be read, none are saved, so the restore below must not call
  // tcsetattr.
  os_calls.tcgetattr = [](int, void*) { return -1; };
  const int sets = g_sets;
  EXPECT_EQ(os_term_raw_on(), -1);
  os_term_restore();
  EXPECT_EQ(g_sets, sets);
}

}  // namespace
