// Form entry over variable fields typed on a fake console: navigation and
// jumps over one group, the type checks as a table, ranges and value lists.
#include "lib/form_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/form.h"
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

using namespace harness;

// Builds a screen table in memory, so these tests need no screen-format file. The elements belong
// to the vector; a Table has to stay in scope for as long as entry or the checks read the
// installed pointer.
struct Table {
  // The room is reserved up front because add returns references into the vector and later calls
  // push more elements. With the end element included, a test can use 64 elements before a push
  // could move them.
  Table() { el.reserve(64); }
  std::vector<FormElement> el;
  FormElement& add(int group, int kind, int row, int col) {
    FormElement e{};
    e.b[FE_GROUP] = static_cast<std::uint8_t>(group);
    e.b[FE_KIND] = static_cast<std::uint8_t>(kind);
    e.b[FE_ROW] = static_cast<std::uint8_t>(row);
    e.b[FE_COL] = static_cast<std::uint8_t>(col);
    el.push_back(e);
    return el.back();
  }
  // Makes a variable field of group 1 at column 10. A validation element added at the same row and
  // column 10 therefore belongs to it. Just the low byte of the number is written, which limits it
  // to 255.
  FormElement& field(int row, int number, char type, int width, char cls) {
    FormElement& e = add(1, FK_FIELD, row, 10);
    e.b[FE_NUMBER + 1] = static_cast<std::uint8_t>(number);
    e.b[FE_VARDATA] = 'V';
    e.b[FE_WIDTH] = static_cast<std::uint8_t>(width);
    e.b[FE_TYPE] = static_cast<std::uint8_t>(type);
    e.b[FE_CLASS] = static_cast<std::uint8_t>(cls);
    e.b[FE_SHOW] = 'D';
    e.b[FE_CASE] = 'l';
    return e;
  }
  // Closes the table with an element of all 0xFF bytes, the mark that ends a walk over it. Call it
  // once and last: elements added later would lie behind the end mark.
  void install() {
    FormElement end{};
    std::memset(end.b, 0xFF, sizeof end.b);
    el.push_back(end);
    screen_context.table = el.data();
  }
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { form_screen_up(dir_.path()); }
  void TearDown() override { form_screen_down(); }
  // Queues the keys before form_enter runs, then checks that they were all consumed. Entry that
  // returns too early is caught by the leftover keys even when its return code looks right.
  int enter(const std::string& keys, int* status, int group = 1) {
    con_.type(keys);
    const int rc = form_enter(group, 1, status);
    EXPECT_EQ(con_.keys_left(), 0u) << "keys left over";
    return rc;
  }
  // Searches the console output gathered so far for section 76, message 62, so it tells that a
  // refusal was shown, but not which field caused it.
  bool refused() { return con_.output().find("76/62") != std::string::npos; }
  TempDir dir_;
  FakeConsole con_;
};

// f0 I, f1 display only, f2 T, f3 T, f4 I, f5 T class 'M', f6 I.
class Navigation : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    t_.field(3, 1, 'I', 6, 'I');
    t_.field(4, 2, 'T', 5, 'X');
    t_.field(5, 3, 'T', 5, 'I');
    t_.field(6, 4, 'T', 5, 'I');
    t_.field(7, 5, 'I', 6, 'I');
    t_.field(8, 6, 'T', 5, 'M');
    t_.field(9, 7, 'I', 6, 'I');
    t_.install();
    // The letters must follow the field types set above, because each one decides the size passed
    // when binding. Letter i belongs to variable i + 1.
    const char types[] = "ITTTITI";
    for (int i = 0; i < 7; ++i)
      ASSERT_EQ(form_bind_var('S', 1, i + 1, cell_[i], form_cell_size(types[i], sizeof cell_[i])),
                0);
  }
  // Variable numbers start at 1 and the cells at 0. An 'I' variable is a 16-bit integer, so two
  // bytes are copied out of the character cell.
  std::int16_t num(int var) const {
    std::int16_t v = 0;
    std::memcpy(&v, cell_[var - 1], 2);
    return v;
  }
  std::string text(int var) const { return cell_[var - 1]; }
  Table t_;
  char cell_[7][16] = {};
};

// Six entries serve seven fields, since the display-only f1 takes no keys. The bare Enter falls on
// f3, which may stay empty because its class is 'I'.
TEST_F(Navigation, EveryEnterableFieldInTurn) {
  int status = 0;
  EXPECT_EQ(enter("42\r"
                  "abc\r"
                  "\r"
                  "7\r"
                  "MM\r"
                  "9\r",
                  &status),
            0);
  EXPECT_EQ(num(1), 42);
  EXPECT_EQ(text(3), "abc");
  EXPECT_EQ(num(5), 7);
  EXPECT_EQ(text(6), "MM");
  EXPECT_EQ(num(7), 9);
  EXPECT_FALSE(refused());
}

TEST_F(Navigation, StatusStartsFurtherOnWithoutCountingDisplayFields) {
  // Counting enterable fields from f0 as 0 gives f2 as 1, f3 as 2 and f4 as 3, so the first text
  // typed lands in variable 5. Counting f1 as well would have stopped at f3.
  int status = 3;
  EXPECT_EQ(enter("8\r"
                  "Q\r"
                  "1\r",
                  &status),
            0);
  EXPECT_EQ(num(5), 8);
  EXPECT_EQ(num(1), 0);
  EXPECT_EQ(text(6), "Q");
}

TEST_F(Navigation, SemicolonZeroRunsToTheMField) {
  int status = 0;
  // The first ";0" is typed in f2 and stops at f5, the 'M' field, where "Z" is needed. The second
  // is typed in f6 with nothing left to hold it, so entry ends with 0.
  EXPECT_EQ(enter("1\r"
                  ";0\r"
                  "Z\r"
                  ";0\r",
                  &status),
            0);
  EXPECT_EQ(num(1), 1);
  EXPECT_EQ(text(3), "");
  EXPECT_EQ(text(6), "Z");
  EXPECT_FALSE(refused());
}

TEST_F(Navigation, JumpOnAnMFieldIsRefused) {
  int status = 0;
  // The jump out of f0 stops at f5. There ";5" is refused and the field edited again, "OK" is
  // accepted, and the last Enter leaves f6.
  EXPECT_EQ(enter(";0\r"
                  ";5\r"
                  "OK\r"
                  "\r",
                  &status),
            0);
  EXPECT_TRUE(refused());
  EXPECT_EQ(text(6), "OK");
}

TEST_F(Navigation, DownArrowOnABlankMFieldIsRefused) {
  int status = 0;
  EXPECT_EQ(enter(";0\r" + std::string(kDown) +
                      "X\r"
                      "\r",
                  &status),
            0);
  EXPECT_TRUE(refused());
  EXPECT_EQ(text(6), "X");
}

TEST_F(Navigation, UpArrowFromTheFirstFieldThenStartAtTheLast) {
  int status = 0;
  EXPECT_EQ(enter(std::string(kUp), &status), 45);
  EXPECT_EQ(status, -2);
  // The same status variable is passed on unchanged: its -2 from the backed-out call makes this
  // one start at f6, so "3" goes to variable 7.
  EXPECT_EQ(enter("3\r", &status), 0);
  EXPECT_EQ(num(7), 3);
  EXPECT_EQ(num(1), 0);
}

TEST_F(Navigation, UpArrowGoesBackOverDisplayFieldsStoringAChange) {
  int status = 0;
  // f0, then in f2 type "xy" and go back: stored first, then f0 again.
  EXPECT_EQ(enter("5\r"
                  "xy" +
                      std::string(kUp) +
                      "6\r"
                      "\r"
                      ";0\r"
                      "M\r"
                      "\r",
                  &status),
            0);
  EXPECT_EQ(text(3), "xy");
  // The 6 replaces the 5 stored on the first pass, which shows that f0 was really edited again.
  // The bare Enter in f2 afterwards keeps "xy".
  EXPECT_EQ(num(1), 6);
}

TEST_F(Navigation, ARefusedValueIsEditedAgain) {
  int status = 0;
  // 99999 fits the width of 6 but not a 16-bit integer, whose highest value is 32767. The field
  // stays current, so "12" is typed into the same one.
  EXPECT_EQ(enter("99999\r"
                  "12\r"
                  ";0\r"
                  "M\r"
                  "\r",
                  &status),
            0);
  EXPECT_TRUE(refused());
  EXPECT_EQ(num(1), 12);
}

TEST_F(EntryTest, AFieldWiderThanTheEditorIsReportedNotLoopedOn) {
  Table t;
  t.field(3, 1, 'T', 90, 'I');
  t.field(4, 2, 'T', 0, 'I');  // nothing to edit: passed
  t.install();
  int status = 0;
  EXPECT_EQ(enter("", &status), RC_INVALID);
  // Starting one field further on skips the wide field. The field of width 0 is then passed
  // without a key, and entry runs off the end of the group.
  status = 1;
  EXPECT_EQ(enter("", &status), 0);
}

// ---- the checks, as a table ----

struct TypeCase {
  char type;
  int width;
  int decimals;
  char justify;
  const char* text;
  int result;
  const char* stored;  // the text after the check (T and J), or null
};

class TypeChecks : public EntryTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TypeChecks, ValidateInput) {
  const TypeCase& c = GetParam();
  Table t;
  FormElement& f = t.field(3, 1, c.type, c.width, 'I');
  f.b[FE_DECIMALS] = static_cast<std::uint8_t>(c.decimals);
  f.b[FE_JUSTIFY] = static_cast<std::uint8_t>(c.justify);
  // Byte 26 is set just for the date cases; for the other types form_check_entry has nothing to
  // test, and the result comes from the type check alone.
  if (c.type == 'J') f.b[FE_VALIDATE] = 'Y';
  t.install();
  alignas(8) char cell[32] = {};
  ASSERT_EQ(form_bind_var('S', 1, 1, cell, form_cell_size(c.type, sizeof cell)), 0);
  // No form_enter has run here, so the test sets the current field that form_validate_input works
  // on.
  form_entry_position = &t.el[0];
  char text[256];
  std::strcpy(text, c.text);
  EXPECT_EQ(form_validate_input(1, text), c.result) << c.type << " " << c.text;
  // A 'T' result is compared in the bound cell. A date's cell holds a double, so its rewritten
  // text is compared instead, and that is rewritten even on refusal: "13/45/99" becomes
  // "00/00/00".
  if (c.stored != nullptr && c.type == 'T') {
    EXPECT_STREQ(cell, c.stored);
  }
  if (c.stored != nullptr && c.type == 'J') {
    EXPECT_STREQ(text, c.stored);
  }
}

// A 'D' field of width 8 with 2 decimals gives one column to the sign and one to the point,
// leaving four whole digits: 9999.99 fits, 10000 does not. Bit 0x80 in the decimals frees the sign
// column, so 99999.99 fits. Without decimals there is no point either, and width 4 takes 999 at
// most.
INSTANTIATE_TEST_SUITE_P(Types, TypeChecks,
                         ::testing::Values(TypeCase{'I', 6, 0, ' ', "1.5", -1, nullptr},
                                           TypeCase{'I', 6, 0, ' ', "40000", -1, nullptr},
                                           TypeCase{'I', 6, 0, ' ', "-32768", 0, nullptr},
                                           TypeCase{'Y', 4, 0, ' ', "256", -1, nullptr},
                                           TypeCase{'Y', 4, 0, ' ', "255", 0, nullptr},
                                           TypeCase{'F', 10, 2, ' ', "214748.37", -1, nullptr},
                                           TypeCase{'F', 10, 2, ' ', "-214748.37", -1, nullptr},
                                           TypeCase{'F', 10, 2, ' ', "214748.36", 0, nullptr},
                                           TypeCase{'D', 8, 2, ' ', "-9999.99", 0, nullptr},
                                           TypeCase{'D', 8, 2, ' ', "10000", -1, nullptr},
                                           TypeCase{'D', 8, 2 | 0x80, ' ', "99999.99", 0, nullptr},
                                           TypeCase{'D', 4, 0, ' ', "999", 0, nullptr},
                                           TypeCase{'D', 4, 0, ' ', "1000", -1, nullptr},
                                           TypeCase{'T', 6, 0, 'R', "AB", 0, "    AB"},
                                           TypeCase{'T', 6, 0, 'L', "AB", 0, "AB    "},
                                           TypeCase{'T', 6, 0, ' ', "AB", 0, "AB"},
                                           TypeCase{'J', 8, 0, ' ', "13/45/99", -1, "00/00/00"},
                                           TypeCase{'J', 8, 0, ' ', "011504", 0, "01/15/04"}));

TEST_F(EntryTest, DateFieldStoresItsDayNumber) {
  Table t;
  t.field(3, 1, 'J', 8, 'I');
  t.install();
  double day = 0;
  ASSERT_EQ(form_bind_var('S', 1, 1, &day), 0);
  form_entry_position = &t.el[0];
  char text[256] = "02/01/00";
  ASSERT_EQ(form_validate_input(1, text), 0);
  EXPECT_EQ(day, date_to_day("02/01/00"));
}

TEST_F(EntryTest, RangesAndValueLists) {
  Table t;
  FormElement& n = t.field(3, 1, 'I', 6, 'I');
  n.b[FE_VALIDATE] = 'Y';
  FormElement& s = t.field(4, 2, 'T', 4, 'I');
  s.b[FE_VALIDATE] = 'Y';
  FormElement& l = t.field(5, 3, 'T', 4, 'I');
  l.b[FE_VALIDATE] = 'Y';
  // A validation element shares the group, row and column of its field. The bytes behind the
  // copied limits are zero from the element's initialisation, so the short texts end properly.
  FormElement& r1 = t.add(1, FK_VALID, 3, 10);
  std::memcpy(r1.b + FE_VLOW, "10", 2);
  std::memcpy(r1.b + FE_VHIGH, "20", 2);
  r1.b[FE_VKIND] = 'R';
  FormElement& r2 = t.add(1, FK_VALID, 4, 10);
  std::memcpy(r2.b + FE_VLOW, "B", 1);
  std::memcpy(r2.b + FE_VHIGH, "D", 1);
  FormElement& vl = t.add(1, FK_VALID, 5, 10);
  vl.b[FE_VKIND] = '3';
  vl.b[FE_VLIST_COUNT] = 3;
  // Each item ends with '|', the last one too. Whole items are compared: "B" is refused although
  // "BB" is listed, and so is "CC" although "C" is.
  std::memcpy(vl.b + FE_VLIST, "A|BB|C|", 7);
  t.install();
  struct Case {
    int field;
    const char* text;
    int result;
  } cases[] = {{0, "15", 0}, {0, "20", 0}, {0, "25", -1}, {0, "9", -1}, {0, "x", -1},
               {1, "C", 0},  {1, "B", 0},  {1, "E", -1},  {1, "A", -1}, {2, "BB", 0},
               {2, "B", -1}, {2, "C", 0},  {2, "CC", -1}, {2, "", -1}};
  // "9" is refused for the range 10 to 20 because an 'I' field compares as numbers; as text it
  // would sort after "10". Both limits count as inside.
  for (const Case& c : cases) {
    form_entry_position = &t.el[static_cast<std::size_t>(c.field)];
    char text[256];
    std::strcpy(text, c.text);
    EXPECT_EQ(form_check_entry(1, text), c.result) << c.field << " " << c.text;
  }
  EXPECT_EQ(form_check_range("1", "abc", "5"), 1);
  EXPECT_EQ(form_check_range("1", "5", "5"), 0);
}

}  // namespace
