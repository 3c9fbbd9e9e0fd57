// Bad keys: for every field type of the form engine, typed inputs that must
// be refused. Each is checked twice: form_validate_input answers -1 and
// leaves every byte of the bound cell as it was (a cell bound to a record
// field is the record buffer itself), and typed on a console into
// form_enter, the input shows message 62 (section 76) and the field is
// asked again, where a good value then goes in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_env.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"
#include "tests/support/form_screen.h"
#include "tests/support/message_file.h"
#include "tests/support/tmpdir.h"

namespace {

// The field under test, and its validation element when it has one.
struct FieldCase {
  char type;
  int width;
  int decimals;
  char check;        // 'R' range, '3' value list, ' ' none
  const char* low;   // range, or the list's items ended by '|'
  const char* high;  // range
  const char* good;  // a value that goes in
  std::vector<const char*> bad;
};

const std::vector<FieldCase>& cases() {
  static const std::vector<FieldCase> all = {
      {'I',
       6,
       0,
       ' ',
       "",
       "",
       "-32768",
       {"1.5", "32768", "40000", "-32769", "12a", "a", "--1", "-1-", "1e3", "+ 1"}},
      {'I', 6, 0, 'R', "10", "20", "15", {"9", "21", "-15", "x"}},
      {'Y', 4, 0, ' ', "", "", "255", {"256", "-1", "1.5", "a", "999"}},
      {'L', 11, 0, ' ', "", "", "-2147483648", {"2147483648", "-2147483649", "1.5", "abc", "1x"}},
      {'L', 11, 0, 'R', "100", "200", "150", {"99", "201", "0"}},
      {'F', 10, 2, ' ', "", "", "214748.36", {"214748.37", "-214748.37", "abc", "1..2", "1,5"}},
      {'D', 8, 2, ' ', "", "", "-9999.99", {"10000", "-10000", "1.2.3", "abc", "12-3"}},
      {'D', 8, 2, 'R', "0", "50", "25", {"-1", "50.01", "x"}},
      {'J', 8, 0, 'Y', "", "", "011504", {"13/45/99", "02/30/01", "abcdef", "99/99/99", "0115"}},
      {'T', 4, 0, 'R', "B", "D", "C", {"A", "E", "DA"}},
      {'T', 4, 0, '3', "A|BB|C|", "", "BB", {"B", "AB", "CC", "X"}},
      {'C', 4, 0, 'R', "B", "D", "C", {"A", "E"}},
  };
  return all;
}

class BadKeys : public ::testing::Test {
 protected:
  void SetUp() override { form_screen_up(dir_.path()); }
  void TearDown() override { form_screen_down(); }
  // The one field of group 1 (with its validation) as the screen table.
  void install(const FieldCase& c) {
    el_.clear();
    el_.reserve(4);
    FormElement f{};
    f.b[FE_GROUP] = 1;
    f.b[FE_KIND] = FK_FIELD;
    f.b[FE_ROW] = 3;
    f.b[FE_COL] = 10;
    f.b[FE_NUMBER + 1] = 1;
    f.b[FE_VARDATA] = 'V';
    f.b[FE_WIDTH] = static_cast<std::uint8_t>(c.width);
    f.b[FE_TYPE] = static_cast<std::uint8_t>(c.type);
    f.b[FE_DECIMALS] = static_cast<std::uint8_t>(c.decimals);
    f.b[FE_CLASS] = 'I';
    f.b[FE_SHOW] = 'D';
    f.b[FE_CASE] = 'l';
    if (c.check != ' ') f.b[FE_VALIDATE] = 'Y';
    el_.push_back(f);
    if (c.check == 'R' || c.check == '3') {
      FormElement v{};
      v.b[FE_GROUP] = 1;
      v.b[FE_KIND] = FK_VALID;
      v.b[FE_ROW] = 3;
      v.b[FE_COL] = 10;
      if (c.check == 'R') {
        std::memcpy(v.b + FE_VLOW, c.low, std::strlen(c.low));
        std::memcpy(v.b + FE_VHIGH, c.high, std::strlen(c.high));
        v.b[FE_VKIND] = 'R';
      } else {
        v.b[FE_VKIND] = '3';
        int count = 0;
        for (const char* p = c.low; *p; ++p) count += *p == '|';
        v.b[FE_VLIST_COUNT] = static_cast<std::uint8_t>(count);
        std::memcpy(v.b + FE_VLIST, c.low, std::strlen(c.low));
      }
      el_.push_back(v);
    }
    FormElement end{};
    std::memset(end.b, 0xFF, sizeof end.b);
    el_.push_back(end);
    screen_context.table = el_.data();
    std::memset(cell_, 0x5A, sizeof cell_);
    ASSERT_EQ(form_bind_var('S', 1, 1, cell_, form_cell_size(c.type, sizeof cell_)), 0);
  }
  std::string where(const FieldCase& c, const char* text) const {
    return std::string("type ") + c.type +
           (c.check != ' ' ? std::string(" check ") + c.check : "") + ", input \"" + text + "\"";
  }
  TempDir dir_;
  FakeConsole con_;
  std::vector<FormElement> el_;
  alignas(8) unsigned char cell_[32];
};

TEST_F(BadKeys, EveryTypeRefusesItsBadInputsAndKeepsTheValue) {
  for (const FieldCase& c : cases()) {
    for (const char* bad : c.bad) {
      install(c);
      if (HasFatalFailure()) return;
      unsigned char before[sizeof cell_];
      std::memcpy(before, cell_, sizeof cell_);
      form_entry_position = &el_[0];
      char text[256];
      std::strcpy(text, bad);
      EXPECT_EQ(form_validate_input(1, text), -1) << where(c, bad);
      EXPECT_EQ(std::memcmp(before, cell_, sizeof cell_), 0)
          << where(c, bad) << " changed the value";
    }
    // The good value goes in, so the table's field is a working one.
    install(c);
    form_entry_position = &el_[0];
    char text[256];
    std::strcpy(text, c.good);
    EXPECT_EQ(form_validate_input(1, text), 0) << where(c, c.good);
  }
}

TEST_F(BadKeys, TypedIntoTheFormEachShowsMessage62AndIsAskedAgain) {
  for (const FieldCase& c : cases()) {
    for (const char* bad : c.bad) {
      install(c);
      if (HasFatalFailure()) return;
      (void)con_.take();
      msg_shown = 0;
      // The bad input, refused; then the good one, which ends the group.
      con_.type(std::string(bad) + "\r" + c.good + "\r");
      int status = 0;
      int rc = -99;
      try {
        rc = form_enter(1, 1, &status);
      } catch (const std::exception& e) {
        ADD_FAILURE() << where(c, bad) << ": " << e.what();
      }
      EXPECT_EQ(rc, 0) << where(c, bad);
      EXPECT_EQ(con_.keys_left(), 0u) << where(c, bad) << " was not asked again";
      EXPECT_NE(con_.output().find("76/62"), std::string::npos) << where(c, bad) << " not refused";
      kbd_discard_typeahead();
    }
  }
}

}  // namespace
