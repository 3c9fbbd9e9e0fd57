// The shared billing routines: names turned round, the twelve-hour time, a
// range set at run time, and free records.
#include "bl/bl_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/form.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "platform/os_clock.h"
#include "platform/os_env.h"
#include "tests/support/fake_console.h"
#include "tests/support/record_fixture.h"
#include "tests/support/tmpdir.h"

namespace {

// A turned name comes back padded to the width, while a refused one keeps its own length, so the
// expected texts differ in trailing blanks. "DOE, JOHN" in width 10 gives five characters from
// after the comma, the joining blank and "DOE", which is 9, and one blank of padding.
TEST(BlNameFirstLast, TurnsLastCommaFirstRoundWithinTheWidth) {
  struct Case {
    const char* text;
    int width;
    const char* want;
  } cases[] = {
      {"DOE,JOHN", 10, "JOHN DOE  "},
      {"DOE ,JOHN", 10, "DOE ,JOHN"},   // a blank before the comma
      {"DOE JOHN", 10, "DOE JOHN"},     // no comma
      {",JOHN", 10, ",JOHN"},           // the comma first
      {"DOE, JOHN", 10, " JOHN DOE "},  // the blank after the comma stays
      {"SMITH,JANE   ", 13, "JANE SMITH   "},
      {"A,B", 3, "B A"},
      {"DOE,", 6, " DOE  "},
      {"ABCDEFGHIJ,K", 10, "ABCDEFGHIJ,K"},  // the comma lies beyond the width
      {"DOE,JOHN", 2, "DOE,JOHN"},
      {"DOE,JOHN", 81, "DOE,JOHN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    // The buffer is larger than the widest width tried, so the cases with widths 2 and 81 test the
    // refusal and not the room.
    char text[100] = {};
    std::strcpy(text, c.text);
    EXPECT_EQ(bl_name_first_last(text, c.width), 0);
    EXPECT_STREQ(text, c.want);
  }
}

TEST(BlTime12h, ShowsTheHourOfTwelve) {
  struct Case {
    int hour;
    int minute;
    const char* want;
  } cases[] = {{0, 30, "12:30 AM"}, {12, 5, "12:05 PM"}, {13, 0, "01:00 PM"},
               {19, 5, "07:05 PM"}, {9, 41, "09:41 AM"}, {23, 59, "11:59 PM"}};
  for (const Case& c : cases) {
    os_clock_fix(OsClockTime{2004, 5, 10, c.hour, c.minute, 0});
    char text[BL_TIME_12H_SIZE];
    // The buffer starts full of 'x', so the comparison also shows that the routine replaces the
    // old text and ends its own with a NUL.
    std::memset(text, 'x', sizeof text);
    bl_time_12h(text);
    EXPECT_STREQ(text, c.want) << c.hour << ":" << c.minute;
  }
  // The fixed time is global state and would otherwise carry over into later tests.
  os_clock_unfix();
}

TEST(BlFreeRecordCount, CapacityLessRecordsInUse) {
  TempDir dir;
  FixtureFile f{dir.path() + "KXBL0102.DAT",
                "KXBL",
                "01",
                2,
                {{1, 1, 'L', 4}, {1, 2, 'L', 4}, {1, 3, 'L', 4}, {1, 4, 'L', 4}},
                100};
  std::int32_t count = -1;
  ASSERT_EQ(bl_free_record_count(&count, f.slot()), RC_OK);
  // The fixture file has a capacity of 100 and no record in use yet.
  EXPECT_EQ(count, 100);
  RecordFileHeader h{1, 100, 100, 100};
  // The header goes out as plain bytes through rec_write, so it is first put through
  // rec_swap_header into the form that the header read expects. Capacity and records in use are
  // then both 100, which leaves 0 free.
  rec_swap_header(&h);
  ASSERT_EQ(rec_write(&h, 0, sizeof h, f.slot()), RC_OK);
  ASSERT_EQ(bl_free_record_count(&count, f.slot()), RC_OK);
  EXPECT_EQ(count, 0);
}

TEST(BlFreeRecordCount, AHeaderThatCannotBeReadLeavesTheCount) {
  FakeConsole con;  // the read error's report
  // The 7 is a marker: it must survive the failed read.
  std::int32_t count = 7;
  EXPECT_NE(bl_free_record_count(&count, REC_SLOT_COUNT - 1), RC_OK);  // a slot not open
  EXPECT_EQ(count, 7);
}

// A screen of two groups: group 5 holds field 12 with a range of kind 'F'
// and field 13 with a fixed range ('R'); group 6 field 12 a settable range
// of kind '4'.
class FieldRange : public ::testing::Test {
 protected:
  std::vector<FormElement> el;
  TempDir dir;
  FakeConsole con;

  FormElement& add(int group, int kind, int row, int col) {
    FormElement e{};
    e.b[FE_GROUP] = static_cast<std::uint8_t>(group);
    e.b[FE_KIND] = static_cast<std::uint8_t>(kind);
    e.b[FE_ROW] = static_cast<std::uint8_t>(row);
    e.b[FE_COL] = static_cast<std::uint8_t>(col);
    // The returned reference is good until the next add, since push_back may move the elements.
    // The callers fill the element in at once.
    el.push_back(e);
    return el.back();
  }
  void field(int group, int number, int row, int col) {
    FormElement& f = add(group, FK_FIELD, row, col);
    // The field number is stored in two bytes, the high one first.
    f.b[FE_NUMBER] = static_cast<std::uint8_t>(number >> 8);
    f.b[FE_NUMBER + 1] = static_cast<std::uint8_t>(number);
  }
  void range(int group, int row, int col, char kind, const char* low, const char* high) {
    FormElement& v = add(group, FK_VALID, row, col);
    // The texts are copied without their NUL; the element that add made is all zeros, so they end
    // properly all the same.
    std::memcpy(v.b + FE_VLOW, low, std::strlen(low));
    std::memcpy(v.b + FE_VHIGH, high, std::strlen(high));
    v.b[FE_VKIND] = static_cast<std::uint8_t>(kind);
  }
  void SetUp() override {
    os_env_set("QFILES", dir.path().c_str());
    ses_screen_active = 0;
    msg_shown = 0;
    el.reserve(16);
    field(5, 12, 4, 10);
    field(5, 13, 5, 10);
    range(5, 4, 10, 'F', "1", "3");
    range(5, 5, 10, 'R', "0", "9");
    field(6, 12, 8, 10);
    range(6, 8, 10, '4', "1", "3");
    FormElement end{};
    std::memset(end.b, 0xFF, sizeof end.b);
    el.push_back(end);
    // The table's address is taken after the last push_back, because a vector that grows would
    // leave it pointing at the old storage.
    screen_context.table = el.data();
  }
  // screen_context holds a pointer into el, so it is cleared before the fixture and its vector go
  // away.
  void TearDown() override { form_clear_context(&screen_context); }
  std::string bytes(int i) const { return std::string(el[i].b, el[i].b + FORM_ELEMENT_SIZE); }
};

TEST_F(FieldRange, SetsTheTextsOfASettableRange) {
  ASSERT_EQ(bl_set_field_range(5, 12, "1", "10)"), 0);
  // SetUp's order fixes the indexes: 2 is the 'F' range of group 5, 3 the fixed range and 5 the
  // '4' range of group 6.
  const FormElement& v = el[2];
  EXPECT_STREQ(reinterpret_cast<const char*>(v.b + FE_VLOW), "1");
  EXPECT_STREQ(reinterpret_cast<const char*>(v.b + FE_VHIGH), "10)");
  EXPECT_EQ(v.b[FE_VKIND], 'F');
  ASSERT_EQ(bl_set_field_range(6, 12, "2", "255"), 0);  // kind '4'
  EXPECT_STREQ(reinterpret_cast<const char*>(el[5].b + FE_VHIGH), "255");
  // Long texts are cut to their rooms; the kind byte stays.
  ASSERT_EQ(bl_set_field_range(5, 12, "123456789012345", "12345678901234567"), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(v.b + FE_VLOW), "12345678901");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.b + FE_VHIGH)), "1234567890123");
  EXPECT_EQ(v.b[FE_VKIND], 'F');
}

TEST_F(FieldRange, AMissingGroupFieldOrSettableRangeIs42InSection94) {
  std::vector<std::string> before;
  // The whole table is copied beforehand, so a stray write into any element would show, not just
  // one into the range asked for.
  for (std::size_t i = 0; i < el.size(); ++i) before.push_back(bytes(static_cast<int>(i)));
  const struct {
    int group;
    int field;
  } missing[] = {{7, 12}, {5, 14}, {5, 13}};  // no group; no field; a fixed range
  for (const auto& m : missing) {
    // The message flag and the console text are reset for each case, so one case's report cannot
    // satisfy the next.
    msg_shown = 0;
    con.take();
    EXPECT_EQ(bl_set_field_range(m.group, m.field, "1", "2"), 42) << m.group << "/" << m.field;
    EXPECT_NE(con.output().find(":94/42"), std::string::npos) << con.output();
  }
  for (std::size_t i = 0; i < el.size(); ++i) EXPECT_EQ(bytes(static_cast<int>(i)), before[i]);
}

}  // namespace
