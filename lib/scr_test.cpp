// Tests of the screen routines: terminal strings, direct video, mirroring,
// repaint, windows.
#include "lib/scr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/ses.h"
#include "platform/os_video.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"

namespace {

// The field is zeroed first so that no tail of an earlier, longer string survives. The text is
// copied without its terminator, so it must be shorter than SES_ST_STRING_SIZE for a NUL to
// remain.
void set_string(int offset, const char* s) {
  std::memset(ses_station_record + offset, 0, SES_ST_STRING_SIZE);
  std::memcpy(ses_station_record + offset, s, std::strlen(s));
}

// Runs the screen routines on a terminal station against the fake console. The console is a
// member, so it exists before SetUp and still takes the output of scr_shutdown in TearDown.
// Mirroring starts off; a test that reads save-buffer cells calls scr_clear_screen first.
class ScrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record must be filled before scr_choose_backend, which reads the display type from it.
    ansi_station_fill(ses_station_record);
    ses_screen_active = 0;
    scr_reset_windows();
    scr_mirror_level = 0;
    scr_attr_flags = 0;
    scr_choose_backend();
  }
  void TearDown() override {
    scr_shutdown();
    ses_screen_active = 0;
    ses_station_record[SES_ST_DISPLAY] = 0;
  }
  // Marks the attribute strings so that the order they are sent in shows.
  static void mark_attr_strings() {
    // Each string becomes its own index in brackets, so output such as "[0][2]" names the strings
    // sent and their order.
    char s[4] = "[0]";
    for (int i = 0; i < 7; ++i) {
      s[1] = static_cast<char>('0' + i);
      set_string(SES_ST_ATTR + i * SES_ST_STRING_SIZE, s);
    }
  }
  static int cell_char(int r, int c) { return window_table[0].buf[r * 80 + c] >> 8; }
  static int cell_flags(int r, int c) { return window_table[0].buf[r * 80 + c] & 0xFF; }
  // Flushes first, because up to 80 bytes may still wait in the console buffer. Taking the output
  // also empties it, so a bare call discards what the preparation of a test has sent.
  std::string sent() {
    scr_flush();
    return con_.take();
  }
  FakeConsole con_;
};

struct CoordCase {
  int form;
  char row_first;
  int row_offset;
  int col_offset;
  int row;
  int col;
  std::string expect;
};

TEST_F(ScrTest, CursorCoordinatesInEachFormRowFirstOrNot) {
  // The offsets are added before the value is formatted. With offsets of 32, column 7 becomes byte
  // 39 (') and row 5 byte 37 (%), column first because of 'N'. Form 0 stands for the forms other
  // than 1 and 3, which give two digits.
  const CoordCase cases[] = {
      {3, 'Y', 0, 0, 5, 7, "<005,007>"},
      {2, 'Y', 0, 0, 5, 7, "<05,07>"},
      {1, 'Y', 0, 0, 5, 7, std::string("<\x05,\x07>")},
      {3, 'N', 0, 0, 5, 7, "<007,005>"},
      {2, 'N', 0, 0, 5, 7, "<07,05>"},
      {1, 'N', 32, 32, 5, 7, "<',%>"},
      {0, 'Y', 1, 1, 23, 79, "<24,80>"},
      {3, 'Y', 1, 1, 0, 0, "<001,001>"},
  };
  set_string(SES_ST_CUR_PREFIX, "<");
  set_string(SES_ST_CUR_MIDDLE, ",");
  set_string(SES_ST_CUR_SUFFIX, ">");
  for (const CoordCase& c : cases) {
    ses_station_record[SES_ST_COORD_FORM] = static_cast<std::uint8_t>(c.form);
    ses_station_record[SES_ST_ROW_FIRST] = static_cast<std::uint8_t>(c.row_first);
    ses_station_record[SES_ST_ROW_OFFSET] = static_cast<std::uint8_t>(c.row_offset);
    ses_station_record[SES_ST_COL_OFFSET] = static_cast<std::uint8_t>(c.col_offset);
    EXPECT_EQ(scr_set_cursor(c.row, c.col), 0);
    EXPECT_EQ(sent(), c.expect) << "form " << c.form << " row first " << c.row_first;
  }
}

TEST_F(ScrTest, AnsiStationCursorAddressing) {
  // This station counts from 1, so (4, 9) is sent as 05;10.
  scr_set_cursor(4, 9);
  EXPECT_EQ(sent(), "\x1b[05;10H");
}

struct AttrCase {
  int flags;
  std::string expect;
};

TEST_F(ScrTest, AttributeStringsSentInOrder) {
  mark_attr_strings();
  // 0x0A has bits 1 and 3 set: string 0 is the base, then strings 2 and 4 follow. In 0x3F bit 0
  // replaces string 0 by string 1, so [0] is missing there.
  const AttrCase cases[] = {
      {0, "[0]"},
      {1, "[1]"},
      {2, "[0][2]"},
      {0x0A, "[0][2][4]"},
      {0x3F, "[1][2][3][4][5][6]"},
      {0x30, "[0][5][6]"},
      {0x41, "[1]"},  // only bits 0-5 count
  };
  for (const AttrCase& c : cases) {
    EXPECT_EQ(scr_set_attr(c.flags), 0);
    EXPECT_EQ(sent(), c.expect) << "flags " << c.flags;
    EXPECT_EQ(scr_attr_flags, c.flags & 0x3F);
  }
}

TEST_F(ScrTest, ChangeAttrSendsOnlyADifferentAttribute) {
  mark_attr_strings();
  scr_set_attr(4);
  sent();
  scr_change_attr(4);
  scr_change_attr(0x44);  // the same flags once bit 6 is dropped
  EXPECT_EQ(sent(), "");
  // Going from 4 to 5 changes only bit 0, yet the whole sequence is sent again: base string 1,
  // then string 3 for the reverse bit that was already on.
  scr_change_attr(5);
  EXPECT_EQ(sent(), "[1][3]");
}

TEST_F(ScrTest, ControlStringsAreNeverMirrored) {
  scr_clear_screen();
  ASSERT_EQ(scr_mirror_level, 1);
  // The cursor and attribute strings hold printable characters too, such as digits. If they passed
  // through the mirror they would fill cells and move the window's cursor, so the loop checks all
  // 1920 cells and the end column must be 6, two past the start.
  scr_set_cursor(3, 4);
  scr_set_attr(0x3F);
  scr_put_char('A');
  scr_put_char('B');
  scr_flush();
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) {
      const bool text = r == 3 && (c == 4 || c == 5);
      EXPECT_EQ(cell_char(r, c) != 0, text) << r << "," << c;
    }
  }
  EXPECT_EQ(cell_char(3, 4), 'A');
  EXPECT_EQ(cell_flags(3, 4), 0x3F);
  EXPECT_EQ(window_table[0].row, 3);
  EXPECT_EQ(window_table[0].col, 6);
}

TEST_F(ScrTest, MirroringFollowsControlBytesAndWraps) {
  scr_clear_screen();
  scr_set_cursor(23, 78);
  scr_put_char('x');
  scr_put_char('y');
  scr_put_char('z');  // wraps: the row is capped at the last row
  EXPECT_EQ(cell_char(23, 78), 'x');
  EXPECT_EQ(cell_char(23, 79), 'y');
  EXPECT_EQ(cell_char(23, 0), 'z');
  // The wrapped z left the cursor at column 1; the backspace returns it to 0, so w replaces z.
  scr_put_char('\b');
  scr_put_char('w');
  EXPECT_EQ(cell_char(23, 0), 'w');
  scr_put_char('\r');
  EXPECT_EQ(window_table[0].col, 0);
  scr_put_char('\n');
  EXPECT_EQ(window_table[0].row, 23);
}

TEST_F(ScrTest, MirroringNeverWritesOutsideTheSaveBuffer) {
  scr_clear_screen();
  // Row 40 would be cell 40 * 80 + 5 = 3205 of a 1920-cell buffer, and row -3 a negative index.
  // The mirror has to drop such characters, not cap them to an edge cell.
  scr_set_cursor(40, 5);  // the whole screen does not cap its cursor
  scr_put_char('Q');
  scr_set_cursor(-3, 5);
  scr_put_char('Q');
  for (int i = 0; i < 24 * 80; ++i) EXPECT_EQ(window_table[0].buf[i], 0) << i;
}

TEST_F(ScrTest, PopUpCursorIsCappedToTheWindow) {
  // A window of 6 rows and 21 columns whose corner is at (2, 10). The cursor is capped to (5, 20)
  // before the corner is added, giving (7, 30), and the station's offset of 1 makes that 08;31.
  window_table[1] = WindowEntry{0, 0, 2, 10, 5, 20, 0, nullptr};
  window_depth = 1;
  scr_set_cursor(30, 100);
  EXPECT_EQ(window_table[1].row, 5);
  EXPECT_EQ(window_table[1].col, 20);
  EXPECT_EQ(sent(), "\x1b[08;31H");  // (7, 30) on the screen
  window_depth = 0;
  window_table[1] = WindowEntry{};
}

TEST_F(ScrTest, RepaintUsesTheAttributePassedAndBlanksLowCells) {
  mark_attr_strings();
  scr_clear_screen();
  scr_set_cursor(2, 0);
  scr_set_attr(1);
  for (const char* p = "HELLO"; *p; ++p) scr_put_char(*p);
  // 0x1F is the character and 01 its attribute. Being below 0x20 it must come out as a blank, as
  // do the two zero cells after HELLO, which gives seven characters for columns 0 to 6.
  window_table[0].buf[2 * 80 + 2] = 0x1F01;  // a stored control character
  set_string(SES_ST_CUR_PREFIX, "<");
  set_string(SES_ST_CUR_MIDDLE, ",");
  set_string(SES_ST_CUR_SUFFIX, ">");
  ses_station_record[SES_ST_ROW_OFFSET] = 0;
  ses_station_record[SES_ST_COL_OFFSET] = 0;
  sent();
  // The cells were stored bright (1), but the repaint sends strings 0 and 3 for the attribute
  // passed and leaves the stored one unused.
  EXPECT_EQ(scr_repaint(2, 0, 2, 6, SCR_REVERSE), 0);
  EXPECT_EQ(sent(), "<02,00>[0][3]HE LO  ");
  EXPECT_EQ(cell_flags(2, 0), SCR_REVERSE);  // mirrored again in the new attribute
}

TEST_F(ScrTest, RepaintCapsItsLimitsAndNeedsABuffer) {
  scr_clear_screen();
  sent();
  window_table[1] = WindowEntry{0, 0, 2, 10, 1, 2, 0, nullptr};
  window_depth = 1;
  // Without a save buffer the call must fail before it sends even a cursor move.
  EXPECT_EQ(scr_repaint(0, 0, 1, 2, 0), -1);
  EXPECT_EQ(sent(), "");
  std::uint16_t cells[6] = {'a' << 8, 'b' << 8, 'c' << 8, 'd' << 8, 'e' << 8, 'f' << 8};
  window_table[1].buf = cells;
  window_table[1].buf_size = sizeof cells;
  // Set directly so that attribute 0 is already current: the repaint then sends cursor moves and
  // text only.
  scr_attr_flags = 0;
  // The limits 9, 9 are capped to the window's last row 1 and last column 2, so exactly the six
  // cells are read.
  EXPECT_EQ(scr_repaint(0, 0, 9, 9, 0), 0);
  EXPECT_EQ(sent(), "\x1b[03;11Habc\x1b[04;11Hdef");
  // The entry points at an array on the stack. It must be cleared before TearDown, because
  // scr_shutdown frees the buffers of pop-up windows.
  window_table[1] = WindowEntry{};
  window_depth = 0;
}

TEST_F(ScrTest, ClearLineCounts) {
  // Makes attribute 0 current beforehand, so that the expected output of scr_clear_line holds no
  // attribute string.
  scr_set_attr(0);
  sent();
  EXPECT_EQ(scr_clear_line(5), 5);
  EXPECT_EQ(sent(), "\x1b[06;01H" + std::string(80, ' '));
  // Row 23 gets 79 blanks, not 80: a character in the bottom right corner can make a terminal
  // scroll. The pop-up below likewise gets 20 blanks, its last column number, although it is 21
  // columns wide.
  EXPECT_EQ(scr_clear_line(23), 23);
  EXPECT_EQ(sent(), "\x1b[24;01H" + std::string(79, ' '));
  window_table[1] = WindowEntry{0, 0, 2, 10, 5, 20, 0, nullptr};
  window_depth = 1;
  EXPECT_EQ(scr_clear_line(1), 1);
  EXPECT_EQ(sent(), "\x1b[04;11H" + std::string(20, ' '));
  window_table[1] = WindowEntry{};
  window_depth = 0;
}

TEST_F(ScrTest, PrintAtFormatsThroughTheEngine) {
  scr_clear_screen();
  // The text is N=007 from column 4, so the 7 lands in column 8.
  scr_print_at(3, 4, 1, "%s=%03d", "N", 7);
  EXPECT_EQ(cell_char(3, 4), 'N');
  EXPECT_EQ(cell_char(3, 5), '=');
  EXPECT_EQ(cell_char(3, 8), '7');
  EXPECT_EQ(cell_flags(3, 8), 1);
}

TEST_F(ScrTest, ConsoleBufferFlushesAtEightyBytes) {
  for (int i = 0; i < 80; ++i) scr_put_char('a');
  // Reads the console without flushing, unlike sent(). The 80th byte only fills the buffer; the
  // 81st sends it and then waits there itself.
  EXPECT_EQ(con_.output(), "");
  scr_put_char('b');
  EXPECT_EQ(con_.output(), std::string(80, 'a'));
  EXPECT_EQ(sent(), std::string(80, 'a') + "b");
}

// The figure of a full clear and a repaint of every cell of an 80 x 24 form.
TEST_F(ScrTest, BytesOfAFullClearAndRepaint) {
  scr_clear_screen();
  for (int r = 0; r < 24; ++r) {
    scr_set_cursor(r, 0);
    for (int c = 0; c < 80; ++c) scr_put_char('A' + (r + c) % 26);
  }
  sent();
  scr_clear_screen();
  const std::size_t clear_bytes = sent().size();
  // The second clear zeroed the save buffer, so the cells are filled again directly, which sends
  // nothing and keeps the repaint's byte count apart.
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) window_table[0].buf[r * 80 + c] = ('A' + (r + c) % 26) << 8;
  }
  EXPECT_EQ(scr_repaint(0, 0, 23, 79, 0), 0);
  const std::size_t repaint_bytes = sent().size();
  // A cursor move such as ESC[05;10H is 8 bytes, so the sum is 24 * 88 + 4 = 2116.
  EXPECT_EQ(repaint_bytes, 24u * (8 + 80) + 4);  // a cursor move per row, one attribute
  std::printf("terminal: full clear %zu bytes, repaint of 80x24 %zu bytes, total %zu\n",
              clear_bytes, repaint_bytes, clear_bytes + repaint_bytes);
}

// The same fixture on an emulated colour adapter. SetUp replaces the terminal one entirely and
// does not call it, while TearDown is inherited. The attribute strings are reduced to their first
// byte, the colour.
class ScrVideoTest : public ScrTest {
 protected:
  void SetUp() override {
    ansi_station_fill(ses_station_record);
    const std::uint8_t colours[7] = {0x07, 0x0F, 0x4E, 0x70, 0x1F, 0x17, 0x2F};
    for (int i = 0; i < 7; ++i) {
      ses_station_record[SES_ST_ATTR + i * SES_ST_STRING_SIZE] = colours[i];
    }
    ses_station_record[SES_ST_DISPLAY] = 2;
    ses_screen_active = 0;
    scr_reset_windows();
    scr_mirror_level = 0;
    scr_choose_backend();
    ram_ = os_video_ram(OS_VIDEO_COLOUR);
    os_video_clear(0x07);
    scr_video_row = 0;
    scr_video_col = 0;
    // Comes after the back end is chosen and the colours are in the record, so that scr_attr_word
    // starts with colour 0x07.
    scr_set_attr(0);
  }
  // An adapter cell is two bytes, the character at the even address and its attribute after it.
  int ch(int r, int c) const { return ram_[2 * (r * 80 + c)]; }
  int at(int r, int c) const { return ram_[2 * (r * 80 + c) + 1]; }
  std::uint8_t* ram_ = nullptr;
};

TEST_F(ScrVideoTest, ColourAdapterChosenAndDisplayTypeRewritten) {
  EXPECT_EQ(ses_station_record[SES_ST_DISPLAY], 2);
  EXPECT_EQ(ses_screen_active, 1);
  EXPECT_TRUE(scr_direct_video());
  EXPECT_EQ(scr_colours[2], 0x4E);
}

TEST_F(ScrVideoTest, MonochromeFirstFindsTheMonochromeBuffer) {
  ses_station_record[SES_ST_DISPLAY] = 1;
  scr_choose_backend();
  EXPECT_EQ(ses_station_record[SES_ST_DISPLAY], 1);
  EXPECT_EQ(scr_write_cell, scr_put_mono);
  // A display type other than 1 and 2 ends as 3, written through the BIOS routine.
  ses_station_record[SES_ST_DISPLAY] = 9;
  scr_choose_backend();
  EXPECT_EQ(ses_station_record[SES_ST_DISPLAY], 3);
  EXPECT_EQ(scr_write_cell, scr_put_bios);
}

TEST_F(ScrVideoTest, OnlyTheHighestAttributeBitDecidesTheColour) {
  const struct {
    int flags;
    int colour;
  } cases[] = {{0, 0x07},    {1, 0x0F},    {2, 0x4E},    {0x0A, 0x1F},
               {0x0B, 0x1F}, {0x20, 0x2F}, {0x3F, 0x2F}, {0x14, 0x17}};
  for (const auto& c : cases) {
    scr_set_attr(c.flags);
    EXPECT_EQ(scr_attr_word, c.colour << 8) << "flags " << c.flags;
    scr_video_row = 4;
    scr_video_col = 0;
    scr_put_char('Z');
    EXPECT_EQ(at(4, 0), c.colour);
    EXPECT_EQ(ch(4, 0), 'Z');
  }
  EXPECT_EQ(con_.output().find("[0m"), std::string::npos);  // no terminal strings
}

TEST_F(ScrVideoTest, WrapAtColumnEightyAndScrollAtRowTwentyThree) {
  // The 81st character, i = 80, no longer fits in row 0 and goes to (1, 0).
  for (int i = 0; i < 81; ++i) scr_put_char('a' + i % 26);
  EXPECT_EQ(ch(0, 79), 'a' + 79 % 26);
  EXPECT_EQ(ch(1, 0), 'a' + 80 % 26);
  scr_video_row = 23;
  scr_video_col = 0;
  scr_put_char('L');
  scr_put_char('\n');
  EXPECT_EQ(scr_video_row, 23);
  EXPECT_EQ(ch(22, 0), 'L');
  EXPECT_EQ(ch(23, 0), ' ');
  EXPECT_EQ(ch(0, 0), 'a' + 80 % 26);  // row 1 moved up
  // Column 80 is the position after the last cell. The next character wraps before it is written,
  // so M must appear in column 0 of the scrolled row.
  scr_video_col = 80;
  scr_put_char('M');  // wraps to row 24, which scrolls back to row 23
  EXPECT_EQ(scr_video_row, 23);
  EXPECT_EQ(ch(23, 0), 'M');
}

TEST_F(ScrVideoTest, ControlBytes) {
  scr_video_row = 2;
  scr_video_col = 5;
  scr_put_char('\b');
  EXPECT_EQ(scr_video_col, 4);
  scr_put_char('\r');
  EXPECT_EQ(scr_video_col, 0);
  scr_put_char('\b');
  EXPECT_EQ(scr_video_col, 0);
  // An ignored control byte must neither move the cursor nor change the cell under it.
  scr_put_char(1);
  EXPECT_EQ(scr_video_col, 0);
  EXPECT_EQ(ch(2, 0), ' ');
  scr_put_char(7);
  const std::string out = sent();
  // Searched for instead of compared, because the flush also renders the adapter's cells to the
  // same output.
  EXPECT_NE(out.find('\a'), std::string::npos);
}

TEST_F(ScrVideoTest, BeforeTheScreenIsActiveOutputGoesToTheConsole) {
  // The display type is still 2; the cleared flag alone sends the character to the console and
  // leaves the adapter untouched.
  ses_screen_active = 0;
  scr_put_char('X');
  EXPECT_EQ(sent(), "X");
  EXPECT_EQ(ch(0, 0), ' ');
}

TEST_F(ScrVideoTest, ProbesFindTheEmulatedAdaptersAndLeaveTheirMemory) {
  // A known character and attribute in the first cell show whether a probe leaves the memory as it
  // found it. No adapter is emulated at 0xA000, so that probe must answer 0.
  ram_[0] = 'q';
  ram_[1] = 0x1E;
  EXPECT_EQ(scr_probe_colour(), 1);
  EXPECT_EQ(scr_probe_mono(), 1);
  EXPECT_EQ(scr_probe_video_ram(0xA000), 0);
  EXPECT_EQ(ram_[0], 'q');
  EXPECT_EQ(ram_[1], 0x1E);
}

TEST_F(ScrVideoTest, BytesOfAFullClearAndRepaint) {
  scr_clear_screen();
  for (int r = 0; r < 24; ++r) {
    scr_set_cursor(r, 0);
    for (int c = 0; c < 80; ++c) scr_put_char('A' + (r + c) % 26);
  }
  // Renders the first form now, so that its cells are not counted with the clear that follows.
  sent();
  scr_clear_screen();
  const std::size_t clear_bytes = sent().size();
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) window_table[0].buf[r * 80 + c] = ('A' + (r + c) % 26) << 8;
  }
  EXPECT_EQ(scr_repaint(0, 0, 23, 79, 0), 0);
  const std::size_t repaint_bytes = sent().size();
  // The byte counts are only printed. What is checked is the last cell: 102 % 26 = 24, the letter
  // Y, still in row 23, so filling the corner did not scroll the screen.
  EXPECT_EQ(ch(23, 79), 'A' + (23 + 79) % 26);
  std::printf("direct video: full clear %zu bytes, repaint of 80x24 %zu bytes\n", clear_bytes,
              repaint_bytes);
}

}  // namespace
