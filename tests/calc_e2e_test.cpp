// End to end: Ctrl-C at the start of a field opens the calculator; "2+3=" and
// S put the result into the field in the field's width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/harness.h"

namespace {

using harness::Terminal;

std::string demo_path() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/calc_demo";
}

TEST(CalcE2e, CtrlCInAFieldThenTwoPlusThreeAndSelectFillsTheField) {
  Terminal term({demo_path()}, Terminal::default_env());
  ASSERT_TRUE(term.wait_for("Calculator demo", 5000, 0)) << term.screen();
  term.type("\x03");
  ASSERT_TRUE(term.wait_for("Calculator-03.10", 5000, 4)) << term.screen();
  ASSERT_TRUE(term.wait_for("F1=Help", 2000, 18)) << term.screen();
  term.type("2+3=");
  // The display (window row 3) shows the total; the tape beside it the
  // entries and the result, numbered.
  ASSERT_TRUE(term.wait_for("5.0000 \u2502", 2000, 7)) << term.screen();
  EXPECT_NE(term.row(5).find("2.0000  +\u2502   1"), std::string::npos) << term.screen();
  EXPECT_NE(term.row(6).find("3.0000  =\u2502   2"), std::string::npos) << term.screen();
  EXPECT_NE(term.row(7).find("5.0000   \u2502   3"), std::string::npos) << term.screen();
  term.type("s");
  ASSERT_TRUE(term.wait_for("5.0000____", 2000, 5)) << term.screen();
  // The window is gone and what it covered is back.
  EXPECT_EQ(term.row(4).find("Calculator-"), std::string::npos) << term.screen();
  term.type(harness::kEnter);
  ASSERT_TRUE(term.wait_for("Result 0 [5.0000]", 2000, 7)) << term.screen();
  EXPECT_EQ(term.wait_exit(5000), 0);
}

}  // namespace
