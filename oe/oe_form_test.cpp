// Entering and showing order-entry pages over variable fields typed on a
// fake console.
#include "oe/oe_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_env.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"
#include "tests/support/form_screen.h"
#include "tests/support/harness.h"
#include "tests/support/message_file.h"
#include "tests/support/tmpdir.h"

namespace {

// Groups 1 and 2 of one text field each, bound to program variables.
class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    form_screen_up(dir_.path());
    el_.reserve(8);
    field(1, 3);
    field(2, 5);
    FormElement end{};
    std::memset(end.b, 0xFF, sizeof end.b);
    el_.push_back(end);
    // Taken only after the last push_back, because a vector that grows moves its elements and
    // would leave this pointer dangling.
    screen_context.table = el_.data();
    ASSERT_EQ(form_bind_var('S', 1, 1, one_), 0);
    ASSERT_EQ(form_bind_var('S', 2, 1, two_), 0);
    // The status word is global and outlives a test; the back-out test leaves -2 in it, so each
    // test starts from 0.
    oe_page_status = 0;
  }
  void TearDown() override { form_screen_down(); }
  // Appends one element to the table; the two pages differ only in group and row, and both fields
  // carry number 1, so the group tells their bindings apart.
  void field(int group, int row) {
    FormElement e{};
    e.b[FE_GROUP] = static_cast<std::uint8_t>(group);
    e.b[FE_KIND] = FK_FIELD;
    e.b[FE_ROW] = static_cast<std::uint8_t>(row);
    e.b[FE_COL] = 10;
    e.b[FE_NUMBER + 1] = 1;
    e.b[FE_VARDATA] = 'V';
    e.b[FE_WIDTH] = 6;
    e.b[FE_TYPE] = 'T';
    e.b[FE_CLASS] = 'I';
    e.b[FE_SHOW] = 'D';
    e.b[FE_CASE] = 'l';
    el_.push_back(e);
  }
  TempDir dir_;
  FakeConsole con_;
  std::vector<FormElement> el_;
  char one_[16] = {};
  char two_[16] = {};
};

TEST_F(Pages, EnterFillsThePageAndBackGivesBack) {
  con_.type("abc\r");
  EXPECT_EQ(oe_enter_page(1), RC_OK);
  EXPECT_STREQ(one_, "abc");
  // The page has a single field, so moving up from it leaves the page.
  con_.type(std::string(harness::kUp));
  EXPECT_EQ(oe_enter_page(2), RC_BACK);
  EXPECT_EQ(oe_page_status, -2);  // the shared status word as form entry left it
}

TEST_F(Pages, NegativeGroupIsShownFirstAndShowPagesShowsTheRange) {
  std::strcpy(one_, "OLD1");
  std::strcpy(two_, "OLD2");
  // Counts over all console output so far, not just since the last call, so later expectations
  // must include earlier showings.
  auto count = [&](const char* s) {
    int n = 0;
    for (std::size_t at = con_.output().find(s); at != std::string::npos;
         at = con_.output().find(s, at + 1))
      ++n;
    return n;
  };
  con_.type("\r");
  EXPECT_EQ(oe_enter_page(1), RC_OK);
  const int edited = count("OLD1");  // what the editor shows by itself
  con_.type("\r");
  EXPECT_EQ(oe_enter_page(-1), RC_OK);
  // With one showing per entry the total would be 3: one from each entry and one from the negative
  // group.
  EXPECT_EQ(count("OLD1"), 2 * edited + 1);  // shown once more before entry
  // Group 2 has not been shown yet, so finding its text below proves that the range includes its
  // last group.
  EXPECT_EQ(count("OLD2"), 0);
  oe_show_pages(1, 2);
  EXPECT_NE(con_.output().find("OLD2"), std::string::npos);
}

}  // namespace
