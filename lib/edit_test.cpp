// Tests of the field editor: keys, results, what the buffer and the screen get.
#include "lib/edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/kbd.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"
#include "tests/support/harness.h"

namespace {

using namespace harness;  // key sequences of the ANSI station

// Drives edit_field through a fake console: keys are queued first, the editor runs until one of
// them ends the edit, and the test then checks the result code, the buffer and the cells of
// window_table. The fixture resets the global screen, keyboard and message state around each test.
// One table covers keys against results and buffer text, while the separate tests cover what is
// drawn, the size limit, the break menu and a pop-up window.
std::string rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ansi_station_fill(ses_station_record);
    scr_reset_windows();
    scr_choose_backend();
    kbd_discard_typeahead();
    scr_clear_screen();
    msg_shown = 0;
  }
  void TearDown() override {
    kbd_discard_typeahead();
    scr_shutdown();
    ses_screen_active = 0;
  }
  // The text that the mirror holds for a row, from col, n cells.
  static std::string shown(int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) {
      // A cell keeps its character in the high byte and its attribute in the low byte, hence the
      // shift here and the 0xFF masks in the attribute checks.
      const int ch = window_table[0].buf[row * 80 + c] >> 8;
      out.push_back(ch < 0x20 ? ' ' : static_cast<char>(ch));
    }
    return out;
  }
  int edit(int row, int col, int attr, int len, const std::string& keys) {
    con_.type(keys);
    const int rc = edit_field(row, col, attr, len, buffer_);
    // Leftover keys mean that the editor returned sooner than the case expected, which the result
    // code alone might not show.
    EXPECT_EQ(con_.keys_left(), 0u) << "keys left over";
    return rc;
  }
  FakeConsole con_;
  // Sized for the longest field and its NUL. It keeps its text between calls, so a test can edit
  // the result of its previous edit.
  char buffer_[EDIT_MAX + 1] = "";
};

struct EditCase {
  const char* what;
  int row;  // negative: the cut flag
  // The value 80 is no attribute here but marks a case with look-up allowed; the loop below turns
  // it into column 90 and attribute 0.
  int attr;
  // Negative starts with an empty field although `before` is still in the buffer; 0 reads a single
  // key.
  int len;
  const char* before;
  std::string keys;
  int rc;
  const char* after;
};

// Cases ending with the down arrow avoid the cut that Enter makes in overwrite mode: "X" and down
// give "XBCDEF", where "X" and Enter would leave just "X".
TEST_F(EditTest, KeysAndResults) {
  const EditCase cases[] = {
      {"Enter in overwrite cuts at the cursor", 5, 0, 10, "ABCDEF", rep(kRight, 3) + "\r", 0,
       "ABC"},
      {"Enter in insert mode keeps the text", 5, 0, 10, "ABCDEF",
       std::string(kInsert) + rep(kRight, 3) + "\r", 0, "ABCDEF"},
      {"Enter at position 0 keeps the text", 5, 0, 10, "ABCDEF", "\r", 0, "ABCDEF"},
      {"the cut flag cuts at position 0", -5, 0, 10, "ABCDEF", "\r", 0, ""},
      {"the cut flag cuts in insert mode", -5, 0, 10, "ABCDEF",
       std::string(kInsert) + rep(kRight, 2) + "\r", 0, "AB"},
      {"down arrow unchanged", 5, 0, 10, "ABCDEF", std::string(kDown), -RC_BACK, "ABCDEF"},
      {"down arrow changed, no cut", 5, 0, 10, "ABCDEF", "X" + std::string(kDown), 0, "XBCDEF"},
      {"up arrow keeps the typed text", 5, 0, 10, "ABCDEF", "XY" + std::string(kUp), RC_BACK,
       "XYCDEF"},
      {"Tab at position 0 does not", 5, 0, 10, "ABCDEF", "X" + std::string(kLeft) + "\t", RC_BACK,
       "ABCDEF"},
      {"Tab elsewhere is ignored", 5, 0, 10, "ABCDEF", "X\t\r", 0, "X"},
      {"up arrow with ';' keeps the buffer", 5, 0, 10, "ABCDEF", ";" + std::string(kUp), RC_BACK,
       "ABCDEF"},
      {"up arrow with '@' keeps the buffer", 5, 0, 10, "ABCDEF", "@" + std::string(kUp), RC_BACK,
       "ABCDEF"},
      {"';' cut at the cursor leaving forwards", 5, 0, -10, "old",
       ";12345" + rep(kLeft, 2) + std::string(kDown), 0, ";123"},
      {"'@' cut at the cursor in insert mode", 5, 0, 10, "",
       std::string(kInsert) + "@AB" + std::string(kLeft) + "\r", 0, "@A"},
      {"Enter unchanged is 0, not -45", 5, 0, 10, "ABC", rep(kRight, 3) + "\r", 0, "ABC"},
      {"insert mode on a full field rings", 5, 0, 5, "ABCDE", std::string(kInsert) + "X\r", 0,
       "ABCDE"},
      {"overwrite on a full field replaces", 5, 0, 5, "ABCDE", "X" + std::string(kDown), 0,
       "XBCDE"},
      {"overwrite grows at the end", 5, 0, 5, "AB", rep(kRight, 2) + "CDEFG" + std::string(kDown),
       0, "ABCDE"},
      {"Delete under the cursor", 5, 0, 10, "ABCDEF",
       rep(kRight, 2) + std::string(kDelete) + std::string(kDown), 0, "ABDEF"},
      {"Delete at the end does nothing", 5, 0, 10, "AB",
       rep(kRight, 2) + std::string(kDelete) + std::string(kDown), -RC_BACK, "AB"},
      {"Backspace inside the text", 5, 0, 10, "ABCDEF",
       rep(kRight, 2) + std::string(kBackspace) + std::string(kDown), 0, "ACDEF"},
      {"Backspace at the end", 5, 0, 10, "ABCDEF",
       rep(kRight, 6) + std::string(kBackspace) + std::string(kDown), 0, "ABCDE"},
      {"Backspace at position 0 does nothing", 5, 0, 10, "AB",
       std::string(kBackspace) + std::string(kDown), -RC_BACK, "AB"},
      {"clear to end blanks the rest", 5, 0, 10, "ABCDEF",
       rep(kRight, 2) + "\x1b[20~" + std::string(kDown), 0, "AB    "},
      {"restore brings the buffer back", 5, 0, 10, "ABCDEF", "XY\x1b[21~" + std::string(kDown),
       -RC_BACK, "ABCDEF"},
      {"right stops at the end of the text", 5, 0, 10, "AB", rep(kRight, 5) + "Z\r", 0, "ABZ"},
      {"left stops at position 0", 5, 0, 10, "AB", rep(kLeft, 3) + "Z" + std::string(kDown), 0,
       "ZB"},
      {"bit 0x40 upper-cases letters", 5, 0x40, 10, "", "ab1c\r", 0, "AB1C"},
      {"other keys are ignored", 5, 0, 10, "AB",
       std::string("\x1b"
                   "\x01"
                   "\xe9"
                   "\x1b[17~"
                   "\x1bOQ"
                   "~") +
           std::string(kDown),
       0, "~B"},
      {"F1 hands over", 5, 0, 10, "AB", std::string(kF1), RC_HELP, "AB"},
      {"F6 hands over when allowed", 5, 80, 10, "AB", "X" + std::string(kF6), -6, "XB"},
      {"len 0 returns the key", 5, 0, 0, "AB", "x", 'x', "AB"},
      {"len 0 returns Escape", 5, 0, 0, "AB", std::string(kEscape), KEY_ESC, "AB"},
      {"len 0 returns the up arrow", 5, 0, 0, "AB", std::string(kUp), KEY_UP, "AB"},
  };
  for (const EditCase& c : cases) {
    // Each case starts from its own text, so no result depends on the order of the table.
    std::strcpy(buffer_, c.before);
    const int col = c.attr == 80 ? 80 + 10 : 10;
    const int attr = c.attr == 80 ? 0 : c.attr;
    EXPECT_EQ(edit(c.row, col, attr, c.len, c.keys), c.rc) << c.what;
    EXPECT_STREQ(buffer_, c.after) << c.what;
    // Keys that a failed case did not consume must not run into the next one.
    kbd_discard_typeahead();
  }
}

TEST_F(EditTest, FieldShownWithFillCharactersThenInItsAttribute) {
  std::strcpy(buffer_, "ABC");
  con_.type("X");
  con_.type(kF1);  // hands over while the field is still shown for input
  EXPECT_EQ(edit_field(5, 10, 1, 8, buffer_), RC_HELP);
  // The typed X replaces the A on the screen only. F1 without look-up copies nothing, which is why
  // the second edit shows ABC again.
  EXPECT_EQ(shown(5, 10, 8), "XBC_____");
  EXPECT_EQ(window_table[0].buf[5 * 80 + 10] & 0xFF, 1 | SCR_INPUT);
  // Column 13 is the first cell after the three characters, so it has the plain input attribute
  // without the field's own attribute 1.
  EXPECT_EQ(window_table[0].buf[5 * 80 + 13] & 0xFF, SCR_INPUT);
  EXPECT_EQ(shown(21, 72, 3), "Chg");
  con_.type(std::string(kInsert) + "\r");
  EXPECT_EQ(edit_field(5, 10, 1, 8, buffer_), 0);
  EXPECT_EQ(shown(21, 72, 3), "Ins");
  EXPECT_EQ(shown(5, 10, 8), "ABC     ");  // the last key was F1: the buffer kept ABC
  EXPECT_EQ(window_table[0].buf[5 * 80 + 10] & 0xFF, 1);
}

TEST_F(EditTest, EmptyFieldAndDeleteKeysOnTheScreen) {
  std::strcpy(buffer_, "zz");
  // Two steps left from position 4 put the cursor on the C; Delete closes the gap and one more
  // fill appears, giving "ABD___".
  con_.type("ABCD" + rep(kLeft, 2) + std::string(kDelete) + std::string(kF1));
  EXPECT_EQ(edit_field(6, 0, 0, -6, buffer_), RC_HELP);
  EXPECT_EQ(shown(6, 0, 6), "ABD___");
  con_.type(std::string(kBackspace) + std::string(kF1));
  // F1 left the buffer at "zz" in the first edit, and that is the text this edit loads and shows.
  EXPECT_EQ(edit_field(6, 0, 0, 6, buffer_), RC_HELP);  // from position 0: nothing
  EXPECT_EQ(shown(6, 0, 6), "zz____");
}

TEST_F(EditTest, BellOnAFullFieldInInsertMode) {
  std::strcpy(buffer_, "ABCDE");
  con_.type(std::string(kInsert));
  con_.take();
  con_.type("X\r");
  EXPECT_EQ(edit_field(5, 10, 0, 5, buffer_), 0);
  // The bell goes out as a character and is not part of the field, so it is looked for in the
  // console output instead of the mirror.
  EXPECT_NE(con_.output().find('\a'), std::string::npos);
  EXPECT_STREQ(buffer_, "ABCDE");
}

TEST_F(EditTest, LookUpLegendShownAndErased) {
  con_.type("\r");
  // Column 90 means column 10 with look-up allowed. Both Enter and F6 must put the line back over
  // the ten legend cells.
  EXPECT_EQ(edit_field(5, 90, 0, 4, buffer_), 0);
  const char hline = static_cast<char>(ses_station_record[SES_ST_HLINE]);
  EXPECT_EQ(shown(21, 17, 10), std::string(10, hline));
  con_.type(kF6);
  EXPECT_EQ(edit_field(5, 90, 0, 4, buffer_), -6);
  EXPECT_EQ(shown(21, 17, 10), std::string(10, hline));
  con_.type(std::string(kF6) + "\r");  // F6 without the column flag is ignored
  EXPECT_EQ(edit_field(5, 10, 0, 4, buffer_), 0);
  EXPECT_EQ(shown(21, 17, 10), std::string(10, hline));
}

TEST_F(EditTest, LeavingClearsTheMessageLine) {
  scr_print_at(23, 0, 2, "A message");
  msg_shown = 1;
  con_.type("\r");
  EXPECT_EQ(edit_field(5, 10, 0, 4, buffer_), 0);
  EXPECT_EQ(msg_shown, 0);
  EXPECT_EQ(shown(23, 0, 9), "         ");
}

TEST_F(EditTest, FieldLongerThanTheWorkTextIsRefused) {
  // Output from the set-up is taken away first, because the check below expects that a refused
  // field writes nothing at all.
  con_.take();
  EXPECT_EQ(edit_field(5, 0, 0, EDIT_MAX + 1, buffer_), RC_INVALID);
  EXPECT_EQ(edit_field(5, 0, 0, -(EDIT_MAX + 1), buffer_), RC_INVALID);
  EXPECT_EQ(con_.output(), "");
  char big[EDIT_MAX + 1];
  std::memset(big, 'x', EDIT_MAX);
  big[EDIT_MAX] = 0;
  // The field is full, so insert mode refuses the y, and Enter in that mode does not cut; the
  // length therefore stays at EDIT_MAX.
  con_.type(std::string(kInsert) + "y\r");
  EXPECT_EQ(edit_field(5, 0, 0, EDIT_MAX, big), 0);  // the longest field works
  EXPECT_EQ(std::strlen(big), static_cast<std::size_t>(EDIT_MAX));
}

TEST_F(EditTest, BreakMenuAtPositionZeroAndAbortExit) {
  std::strcpy(buffer_, "AB");
  con_.type("\x1a");
  con_.type("x");  // not an answer: a bell, asked again
  con_.type("a");
  // The edit goes on after the menu is answered, and the untouched text makes the down arrow
  // return -45.
  con_.type(std::string(kDown));
  EXPECT_EQ(edit_field(5, 10, 0, 4, buffer_), -RC_BACK);
  EXPECT_EQ(shown(23, 0, 10), std::string(10, ' '));
}

TEST_F(EditTest, IndicatorInAPopUpWindow) {
  std::uint16_t cells[6 * 21] = {};
  // Six rows of 21 cells, with last row 5 and last column 20, so the indicator starts at column 13
  // of row 5.
  window_table[1] = WindowEntry{0, 0, 2, 10, 5, 20, sizeof cells, cells};
  window_depth = 1;
  con_.type("\r");
  EXPECT_EQ(edit_field(1, 1, 0, 4, buffer_), 0);
  EXPECT_EQ(cells[5 * 21 + 13] >> 8, 'C');  // "Chg" at (last row, last column - 7)
  // The window entry points at a local array, so it must be gone before the test returns and
  // TearDown shuts the screen down.
  window_depth = 0;
  window_table[1] = WindowEntry{};
}

}  // namespace
