// End to end: the screen, keyboard, editor and menu routines in a real
// pseudo-terminal, read back through the terminal emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using harness::Terminal;

// The environment variable KX_BIN_DIR, read at run time, wins over the macro of the same name that
// was fixed when the test was built.
std::string demo_path() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/scr_demo";
}

// Seeing this prompt on row 22 is the sign that the demo is ready for the next choice; keys typed
// earlier could land in a dialog that is still open.
constexpr char kMenu[] = "Select- Quit,Edit,Key,Lines,Sure:";

// Each test gets a fresh fixture and so its own demo process. term_ is empty until start() has
// run, so a test calls start() before anything else.
class ScrDemo : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {demo_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    term_ = std::make_unique<Terminal>(argv, Terminal::default_env());
    ASSERT_TRUE(term_->wait_for(kMenu, 5000, 22)) << term_->screen();
  }
  // Call this only when the menu is waiting: inside a field the q would be taken as text. The
  // status check also makes a demo that ends abnormally fail the test.
  void quit() {
    term_->type("q\r");
    EXPECT_EQ(term_->wait_exit(5000), 0) << term_->screen();
  }
  std::unique_ptr<Terminal> term_;
};

TEST_F(ScrDemo, MenuAnsweredAndFieldEditedWithArrowsAndDelete) {
  start();
  EXPECT_TRUE(term_->cell(22, 0).text == "S");
  term_->type("e\r");
  ASSERT_TRUE(term_->wait_for("HELLO WORLD", 5000, 5)) << term_->screen();
  // Row 21 shows the typing mode: Chg while typed characters overwrite, Ins after the Insert key.
  EXPECT_TRUE(term_->wait_for("Chg", 2000, 21));
  EXPECT_EQ(term_->row(22).substr(0, 14), "Edit Selected.");
  // Overwrite mode: five right, Delete the blank, Insert, a '-', Enter keeps
  // the whole text in insert mode.
  for (int i = 0; i < 5; ++i) term_->type(harness::kRight);
  term_->type(harness::kDelete);
  ASSERT_TRUE(term_->wait_for("HELLOWORLD", 2000, 5)) << term_->screen();
  term_->type(harness::kInsert);
  ASSERT_TRUE(term_->wait_for("Ins", 2000, 21));
  term_->type("-");
  ASSERT_TRUE(term_->wait_for("HELLO-WORLD", 2000, 5));
  // After the '-' the cursor stands on the W, position 6 of HELLO-WORLD; two steps left put it on
  // the O at 4. Enter from there must still return all 11 characters, not just those before the
  // cursor.
  term_->type(harness::kLeft);
  term_->type(harness::kLeft);
  term_->type(harness::kEnter);
  ASSERT_TRUE(term_->wait_for("Result 0 [HELLO-WORLD]", 2000, 7)) << term_->screen();
  // The field is shown again in its own attribute (bright), padded with blanks.
  EXPECT_EQ(term_->row(5).substr(10, 20), "HELLO-WORLD         ");
  EXPECT_TRUE(term_->cell(5, 10).bold);
  // Underline belongs to the input attribute, so its absence shows that the field was redrawn
  // after the edit.
  EXPECT_FALSE(term_->cell(5, 10).underline);
  ASSERT_TRUE(term_->wait_for(kMenu, 2000, 22));
  quit();
}

TEST_F(ScrDemo, FillCharactersAndInputAttributeWhileEditing) {
  start();
  term_->type("e\r");
  // The field is 20 places wide: 11 characters of text and 9 fill characters.
  ASSERT_TRUE(term_->wait_for("HELLO WORLD_________", 5000, 5)) << term_->screen();
  term_->settle(30, 2000);                    // the cursor move follows the text
  EXPECT_TRUE(term_->cell(5, 10).underline);  // input field
  EXPECT_TRUE(term_->cell(5, 10).bold);       // and the field's own bright
  EXPECT_EQ(term_->cursor_row(), 5);
  EXPECT_EQ(term_->cursor_col(), 10);
  term_->type(harness::kUp);
  // Up ends the edit with its own code, 45, and the fill characters are not part of the returned
  // text.
  ASSERT_TRUE(term_->wait_for("Result 45 [HELLO WORLD]", 2000, 7)) << term_->screen();
  quit();
}

// Arrow keys also begin with the Escape byte, so a lone Escape can be told from them only by
// nothing following it. The test checks that this decision is quick and that a real arrow still
// arrives as one key.
TEST_F(ScrDemo, LoneEscapeIsAKeyAtOnce) {
  start();
  term_->type("k\r");
  ASSERT_TRUE(term_->wait_for("Key Selected.", 5000, 22));
  term_->settle(20, 500);
  const auto t0 = std::chrono::steady_clock::now();
  term_->type(harness::kEscape);
  ASSERT_TRUE(term_->wait_for("Key -17", 3000, 9)) << term_->screen();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  // The limit is tighter than the wait of 3000 above, so a key that arrives late is reported as
  // slow rather than as missing.
  EXPECT_LT(ms, 1000);
  ASSERT_TRUE(term_->wait_for(kMenu, 2000, 22));
  term_->type("k\r");
  ASSERT_TRUE(term_->wait_for("Key Selected.", 5000, 22));
  term_->type(harness::kUp);
  ASSERT_TRUE(term_->wait_for("Key -11", 3000, 9)) << term_->screen();
  quit();
}

// Raw mode: Ctrl-Z is a key of the system (the break menu), not a stop.
TEST_F(ScrDemo, CtrlZOpensTheBreakMenuAndAbortExitReturns) {
  start();
  term_->type("e\r");
  ASSERT_TRUE(term_->wait_for("HELLO WORLD", 5000, 5));
  term_->type("\x1a");
  ASSERT_TRUE(term_->wait_for("Abort exit, Quit, Product menu, Module menu:", 3000, 23))
      << term_->screen();
  // The break menu takes the single letter; no Enter follows it.
  term_->type("a");
  ASSERT_TRUE(term_->wait_for(std::string(79, ' '), 3000, 23)) << term_->screen();
  // Down ends the edit with -45. The unchanged text shows that the field was still being edited
  // after the menu closed, and that neither Ctrl-Z nor the 'a' went into it.
  term_->type(harness::kDown);
  ASSERT_TRUE(term_->wait_for("Result -45 [HELLO WORLD]", 3000, 7)) << term_->screen();
  quit();
}

TEST_F(ScrDemo, YesNoQuestion) {
  start();
  term_->type("s\r");
  ASSERT_TRUE(term_->wait_for("ARE YOU SURE _ (Y/N)", 5000, 22))
      << term_->screen();  // the answer field
  EXPECT_TRUE(term_->cell(22, 60).bold);
  term_->type("n\r");
  ASSERT_TRUE(term_->wait_for("Sure 0", 3000, 9)) << term_->screen();
  // The second round starts only once the menu is back, so that its "s" is read as a menu choice.
  ASSERT_TRUE(term_->wait_for(kMenu, 2000, 22));
  term_->type("s\r");
  ASSERT_TRUE(term_->wait_for("ARE YOU SURE", 5000, 22));
  term_->type("y\r");
  ASSERT_TRUE(term_->wait_for("Sure 1", 3000, 9)) << term_->screen();
  // The question uses the menu's row, so it must be gone by the time the answer is shown.
  EXPECT_EQ(term_->row(22).find("ARE YOU SURE"), std::string::npos);
  quit();
}

TEST_F(ScrDemo, LineCharactersShowAsBoxDrawing) {
  start();
  term_->type("l\r");
  // The two frame rows are adjacent, 11 and 12, so this box has no inside rows.
  ASSERT_TRUE(term_->wait_for("┌────────┐", 5000, 11)) << term_->screen();
  EXPECT_TRUE(term_->wait_for("└────────┘", 2000, 12));
  EXPECT_EQ(term_->cell(11, 10).fg, 7);  // window frames: white on blue
  EXPECT_EQ(term_->cell(11, 10).bg, 4);
  quit();
}

TEST_F(ScrDemo, DirectVideoColourAdapterRendersTheSameDialog) {
  // The "2" follows the program path and so reaches the demo as its first argument.
  start({"2"});
  term_->type("e\r");
  ASSERT_TRUE(term_->wait_for("HELLO WORLD", 5000, 5)) << term_->screen();
  term_->type(harness::kDelete);
  ASSERT_TRUE(term_->wait_for("ELLO WORLD", 2000, 5));
  term_->type(harness::kEnter);
  // The opening bracket makes the match exact: with the H still in place, this text could not be
  // found.
  ASSERT_TRUE(term_->wait_for("Result 0 [ELLO WORLD]", 2000, 7)) << term_->screen();
  quit();
}

// The time from a typed key to its echo on the screen, reported for the
// record; the bound only catches a key that waits for the next one.
TEST_F(ScrDemo, KeyToEchoTime) {
  start();
  term_->type("e\r");
  ASSERT_TRUE(term_->wait_for("HELLO WORLD", 5000, 5));
  // In insert mode each letter pushes the rest to the right, so the expected text grows by one per
  // key: "aHELLO WORLD", then "abHELLO WORLD". Eight letters make 19 characters, which still fit
  // the field's 20 places.
  term_->type(harness::kInsert);
  ASSERT_TRUE(term_->wait_for("Ins", 2000, 21));
  std::vector<double> us;
  std::string expect = "HELLO WORLD";
  for (int i = 0; i < 8; ++i) {
    // Letting the screen go quiet first keeps output of the previous key out of the next
    // measurement.
    term_->settle(5, 200);
    const char ch = static_cast<char>('a' + i);
    expect.insert(expect.begin() + i, ch);
    const auto t0 = std::chrono::steady_clock::now();
    term_->type(std::string(1, ch));
    ASSERT_TRUE(term_->wait_for(expect, 2000, 5)) << term_->screen();
    us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  std::printf("key-to-echo: median %.0f us, max %.0f us over %zu keys\n", us[us.size() / 2],
              us.back(), us.size());
  // The median, here the fifth smallest of eight times, is tested instead of the maximum, so that
  // one slow sample on a busy machine does not fail the test. The limit is a tenth of a second.
  EXPECT_LT(us[us.size() / 2], 100000.0);
  term_->type(harness::kEnter);
  ASSERT_TRUE(term_->wait_for(kMenu, 2000, 22));
  quit();
}

}  // namespace
