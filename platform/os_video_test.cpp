// Tests of the emulated adapters and their ANSI rendering.
#include "platform/os_video.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Changes adapter memory directly or through the BIOS services, then compares the ANSI string that
// os_video_render returns. The adapters and the record of the console are process-wide, so SetUp
// blanks the colour screen, homes the cursor and discards one full render; after that a render
// holds only a test's own changes.
class OsVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os_video_show(OS_VIDEO_COLOUR);
    os_video_clear(0x07);
    os_video_set_cursor(0, 0);
    os_video_invalidate();
    os_video_render();
  }
  static void put(int segment, int row, int col, char ch, int attr) {
    std::uint8_t* ram = os_video_ram(segment);
    ram[2 * (row * 80 + col)] = static_cast<std::uint8_t>(ch);
    ram[2 * (row * 80 + col) + 1] = static_cast<std::uint8_t>(attr);
  }
};

TEST_F(OsVideoTest, NothingChangedSendsNothing) { EXPECT_EQ(os_video_render(), ""); }

TEST_F(OsVideoTest, ChangedCellsWithCgaColours) {
  put(OS_VIDEO_COLOUR, 2, 5, 'A', 0x1E);  // yellow on blue
  put(OS_VIDEO_COLOUR, 2, 6, 'B', 0x1E);
  put(OS_VIDEO_COLOUR, 2, 8, 'C', 0x47);  // grey on red
  // 0x1E is bright colour 6 on 1, which map to ANSI 3 and 4: 93;44. B follows A without a move,
  // the gap before C needs one, and the cursor goes home last.
  EXPECT_EQ(os_video_render(), "\x1b[3;6H\x1b[0;93;44mAB\x1b[3;9H\x1b[0;37;41mC\x1b[1;1H");
  put(OS_VIDEO_COLOUR, 2, 9, 'D', 0x47);  // the attribute is still the console's
  os_video_set_cursor(2, 10);
  EXPECT_EQ(os_video_render(), "\x1b[3;10HD");
}

TEST_F(OsVideoTest, MonochromeAttributes) {
  os_video_show(OS_VIDEO_MONO);
  os_video_clear(0x07);
  // Takes up the screen clear that switching adapters causes, so the next render shows only the
  // four cells.
  os_video_render();
  put(OS_VIDEO_MONO, 0, 0, 'r', 0x70);
  put(OS_VIDEO_MONO, 0, 1, 'u', 0x01);
  put(OS_VIDEO_MONO, 0, 2, 'b', 0x0F);
  put(OS_VIDEO_MONO, 0, 3, 'n', 0x07);
  EXPECT_EQ(os_video_render(), "\x1b[0;7mr\x1b[0;4mu\x1b[0;1mb\x1b[0mn\x1b[1;1H");
  os_video_show(OS_VIDEO_COLOUR);
}

TEST_F(OsVideoTest, BlankTailsAreErased) {
  put(OS_VIDEO_COLOUR, 4, 0, 'x', 0x07);
  os_video_render();
  os_video_clear(0x17);
  const std::string out = os_video_render();
  EXPECT_NE(out.find("\x1b[0;37;44m\x1b[K"), std::string::npos);
  // One erase per row, with a cursor move where needed, comes to 251 bytes; writing out the 2000
  // blanks would exceed the limit of 500.
  EXPECT_LT(out.size(), 25u * 20);
  EXPECT_EQ(os_video_render(), "");
}

TEST_F(OsVideoTest, ScrollMovesRowsUpAndBlanksRowTwentyThree) {
  put(OS_VIDEO_COLOUR, 1, 0, 'a', 0x07);
  put(OS_VIDEO_COLOUR, 23, 0, 'z', 0x07);
  put(OS_VIDEO_COLOUR, 24, 0, 'y', 0x07);
  os_video_scroll_up(0x70);
  const std::uint8_t* ram = os_video_ram(OS_VIDEO_COLOUR);
  EXPECT_EQ(ram[0], 'a');
  EXPECT_EQ(ram[2 * 22 * 80], 'z');
  EXPECT_EQ(ram[2 * 23 * 80], ' ');
  EXPECT_EQ(ram[2 * 23 * 80 + 1], 0x70);
  EXPECT_EQ(ram[2 * 24 * 80], 'y');  // row 24 stays
}

TEST_F(OsVideoTest, BiosWriteAtTheCursorAndBell) {
  os_video_set_cursor(3, 4);
  os_video_write_char('Q', 0x2F);
  // The rejected call leaves the cursor at row 3, column 4.
  os_video_set_cursor(30, 4);  // outside: ignored
  os_video_bell();
  const std::string out = os_video_render();
  EXPECT_NE(out.find("\x1b[4;5H\x1b[0;97;42mQ"), std::string::npos);
  EXPECT_NE(out.find('\a'), std::string::npos);
  EXPECT_EQ(os_video_ram(0xA000), nullptr);
}

}  // namespace
