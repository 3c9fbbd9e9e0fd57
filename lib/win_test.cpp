// Pop-up windows on a colour station (direct video into the emulated adapter,
// so the test reads back what the screen shows).
#include "lib/win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/mem.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "platform/os_calls.h"
#include "platform/os_video.h"
#include "tests/support/ansi_station.h"

namespace {

// Claims every byte was written, so the screen code sees a working console while nothing reaches
// the terminal.
long discard_write(int, const void*, std::size_t n) { return static_cast<long>(n); }

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    os_calls.write = discard_write;  // the console: the adapter is the oracle
    (void)sys_station_init();        // as at process start, before any window
    mem_reset();
    ansi_station_fill(ses_station_record);
    ses_station_record[SES_ST_DISPLAY] = 2;
    scr_choose_backend();
    scr_clear_screen();
  }
  void TearDown() override {
    // A test stopped by a failed assertion may leave windows open. They are closed while console
    // output is still discarded and before the reset of the pool that holds their buffers.
    while (win_close() == 0) {
    }
    os_calls_reset();
    mem_reset();
  }

  // A copy of the whole video memory, attributes included, so comparing two pictures also catches
  // wrong colours.
  static std::vector<std::uint8_t> picture() {
    const std::uint8_t* ram = os_video_ram(OS_VIDEO_COLOUR);
    return std::vector<std::uint8_t>(ram, ram + OS_VIDEO_BYTES);
  }
  static char char_at(int row, int col) {
    // Two bytes a cell, the character first.
    return static_cast<char>(os_video_ram(OS_VIDEO_COLOUR)[2 * (row * OS_VIDEO_COLS + col)]);
  }
  // Fills the current window's inside (or the whole screen) with ch.
  static void fill(int rows, int cols, char ch, int first = 1) {
    // rows and cols are the values given to win_open, the last row and column, so starting at 1
    // and stopping short of them spares the border.
    for (int r = first; r < rows; ++r)
      for (int c = first; c < cols; ++c) scr_print_at(r, c, 32, "%c", ch);
  }
};

TEST_F(Windows, NinePopupsStackAndTheTenthIsRefused) {
  for (int i = 0; i < WIN_MAX_POPUPS; ++i) ASSERT_EQ(win_open(i, i, 5, 10, 16), 0) << i;
  EXPECT_EQ(window_depth, 9);
  EXPECT_EQ(win_open(10, 10, 5, 10, 16), -1);
  EXPECT_EQ(window_depth, 9);
  for (int i = 0; i < WIN_MAX_POPUPS; ++i) EXPECT_EQ(win_close(), 0);
  EXPECT_EQ(win_close(), -1);
  EXPECT_EQ(window_depth, 0);
}

// The third window, rows 4-16 and columns 10-50, covers the whole second window, part of the first
// and some bare screen, so closing it must draw from all three sources.
TEST_F(Windows, ClosingOneOverTwoOthersRestoresEveryCell) {
  fill(24, 80, '.', 0);
  ASSERT_EQ(win_open(2, 2, 10, 30, 16), 0);
  fill(10, 30, '1');
  ASSERT_EQ(win_open(6, 20, 10, 30, 16), 0);
  fill(10, 30, '2');
  const std::vector<std::uint8_t> before = picture();
  ASSERT_EQ(win_open(4, 10, 12, 40, 16), 0);
  fill(12, 40, '3');
  EXPECT_EQ(char_at(8, 25), '3');
  ASSERT_EQ(win_close(), 0);
  EXPECT_EQ(picture(), before);
  EXPECT_EQ(window_depth, 2);
  // The restored windows are still live: closing them uncovers the screen.
  ASSERT_EQ(win_close(), 0);
  ASSERT_EQ(win_close(), 0);
  EXPECT_EQ(char_at(8, 25), '.');
  // (3, 3) lay under the first window alone, (8, 25) under all three.
  EXPECT_EQ(char_at(3, 3), '.');
}

TEST_F(Windows, OutputGoesIntoTheWindowAtItsOwnCoordinates) {
  ASSERT_EQ(win_open(5, 10, 4, 20, 16), 0);
  scr_print_at(1, 2, 32, "%s", "hello");
  // Window cell (1, 2) is screen cell (5 + 1, 10 + 2), and the five letters end at column 16.
  EXPECT_EQ(char_at(6, 12), 'h');
  EXPECT_EQ(char_at(6, 16), 'o');
  EXPECT_EQ(char_at(5, 10), static_cast<char>(ses_station_record[SES_ST_CORNERS]));
  EXPECT_EQ(char_at(9, 30), static_cast<char>(ses_station_record[SES_ST_CORNERS + 2]));
}

TEST_F(Windows, ATallOrWideWindowIsCutToTheScreen) {
  ASSERT_EQ(win_open(20, 0, 10, 10, 16), 0);
  EXPECT_EQ(window_table[window_depth].last_row, 3);  // rows 20-23
  ASSERT_EQ(win_open(0, 70, 5, 20, 16), 0);
  EXPECT_EQ(window_table[window_depth].last_col, 9);  // columns 70-79
  ASSERT_EQ(win_open(5, 20, 30, 10, 16), 0);
  EXPECT_EQ(window_table[window_depth].last_row, 18);  // rows 5-23
  // The bottom border stands on row 23, so the cut height was used for drawing as well as in the
  // table.
  EXPECT_EQ(char_at(23, 20), static_cast<char>(ses_station_record[SES_ST_CORNERS + 3]));
  ASSERT_EQ(win_close(), 0);
  ASSERT_EQ(win_close(), 0);
  ASSERT_EQ(win_close(), 0);
  EXPECT_NE(char_at(24, 0), static_cast<char>(ses_station_record[SES_ST_CORNERS + 3]));
}

}  // namespace
