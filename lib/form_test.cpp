// Screen formats: loading from a screen-format file written byte by byte from
// its layout, repeat geometry, the field formatter's number styles, the frame's
// header row on a colour station, bound variables.
#include "lib/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/mem.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "platform/os_video.h"
#include "tests/support/ansi_station.h"
#include "tests/support/tmpdir.h"

namespace {

using Rec = std::vector<std::uint8_t>;

// Writes the high byte first, the order of the numbers in the file, whatever the machine's own
// order. For example 99 becomes 0, 0, 0, 99 and -1 becomes four 0xFF bytes.
void put32(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A stored definition record: program, layout 0, group, kind, row, column.
Rec def(int program, int group, int kind, int row, int col) {
  // A record is 36 bytes, and those not set here stay 0, among them byte 1, the layout.
  Rec r(36, 0);
  r[0] = static_cast<std::uint8_t>(program);
  r[2] = static_cast<std::uint8_t>(group);
  r[3] = static_cast<std::uint8_t>(kind);
  r[4] = static_cast<std::uint8_t>(row);
  r[5] = static_cast<std::uint8_t>(col);
  return r;
}

// The count covers the header record itself: program 5 with its one text has 2. Both numbers are
// stored in two bytes, high byte first.
Rec header(int program, int count, int vars) {
  Rec r = def(program, 0, 0, 0, 0);
  r[8] = static_cast<std::uint8_t>(count >> 8);
  r[9] = static_cast<std::uint8_t>(count);
  r[10] = static_cast<std::uint8_t>(vars >> 8);
  r[11] = static_cast<std::uint8_t>(vars);
  return r;
}

// The offsets are plain numbers here, not the FE_ names, so a changed constant in the library
// shows up as a failing load instead of being followed silently.
Rec var_field(int program, int group, int row, int col, int number, char type, int width) {
  Rec r = def(program, group, 3, row, col);
  r[8] = static_cast<std::uint8_t>(number >> 8);
  r[9] = static_cast<std::uint8_t>(number);
  r[17] = 'V';
  r[18] = static_cast<std::uint8_t>(width);
  r[19] = static_cast<std::uint8_t>(type);
  r[23] = 'I';
  r[24] = 'D';
  return r;
}

// Writes records 1.. after a header {1, n, n, n} and the directory records.
void write_file(const std::string& path, const std::vector<Rec>& recs,
                const std::vector<Rec>& directory) {
  int slot = -1;
  ASSERT_EQ(rec_create(path.c_str(), 1, &slot), 0);
  Rec head(36, 0);
  // Just the definitions are counted. With six of them the directory follows as records 7 and 8,
  // outside the count but inside the file.
  const auto n = static_cast<std::int32_t>(recs.size());
  put32(head.data(), 1);
  put32(head.data() + 4, n);
  put32(head.data() + 8, n);
  put32(head.data() + 12, n);
  ASSERT_EQ(rec_write(head.data(), 0, 36, slot), 0);
  std::int32_t at = 1;
  for (const Rec& r : recs) ASSERT_EQ(rec_write(r.data(), at++, 36, slot), 0);
  for (const Rec& r : directory) ASSERT_EQ(rec_write(r.data(), at++, 36, slot), 0);
  rec_close(slot);
}

// Copies the elements out, since the loaded table does not outlive the next mem_reset and load. A
// table must be loaded before the call, as the walk stops at its end element.
std::vector<Rec> table_bytes() {
  std::vector<Rec> out;
  for (FormElement* e = screen_context.table; !e->is_end(); ++e)
    out.emplace_back(e->b, e->b + FORM_ELEMENT_SIZE);
  return out;
}

class FormLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    mem_reset();
    rec_init_slots();
    os_env_set("QFILES", dir.path().c_str());
    // The file name below starts with this module code, and QFILES names its directory;
    // form_load_screens finds the file through these two, so they have to agree with the path.
    std::strcpy(ses_module_code, "KXOE");
    path = dir.path() + "KXOESCFM.DAT";
    // Program 5: header and one text; program 13: header, a text, a field.
    recs = {header(5, 2, 0),     def(5, 1, 1, 3, 4),   header(13, 4, 1),
            def(13, 1, 0, 2, 0), def(13, 1, 1, 2, 10), var_field(13, 1, 4, 20, 7, 'T', 12)};
    // Text starts at byte 10 of a record and keeps that place in the loaded element, where the
    // first load test looks for it again.
    std::memcpy(recs[1].data() + 10, "FIVE", 4);
    std::memcpy(recs[4].data() + 10, "Name:", 5);
  }
  void TearDown() override {
    rec_close_all();
    mem_reset();
  }
  // Directory records for programs 0-7 and 8-15.
  std::vector<Rec> directory(std::int32_t first13) {
    // A directory record holds one four-byte record number per program, eight programs to a
    // record. Program 5 is entry 5 of the first record and program 13 is entry 13 - 8 = 5 of the
    // second, both at byte 20. The number is that of the program's header: 1 for program 5, and 3
    // for program 13 when the directory is right.
    Rec d0(36, 0), d1(36, 0);
    put32(d0.data() + 4 * 5, 1);
    put32(d1.data() + 4 * 5, first13);
    return {d0, d1};
  }
  TempDir dir;
  std::string path;
  std::vector<Rec> recs;
};

// Loads the same program three times, through the directory, past a free directory record and with
// no directory, and expects identical bytes each time.
TEST_F(FormLoad, DirectoryAndKeyedSearchGiveTheSameTable) {
  write_file(path, recs, directory(3));
  ses_program_number = 13;
  ASSERT_EQ(form_load_screens(), 0);
  const std::vector<Rec> by_directory = table_bytes();
  // Four elements: the program's header record, the group header, the text and the field. The
  // field is therefore element 3.
  ASSERT_EQ(by_directory.size(), 4u);
  // Rearranged: group, kind, row, column first, bytes 4-7 cleared.
  EXPECT_EQ(by_directory[3][0], 1);
  EXPECT_EQ(by_directory[3][1], 3);
  EXPECT_EQ(by_directory[3][2], 4);
  EXPECT_EQ(by_directory[3][3], 20);
  EXPECT_EQ(by_directory[3][4], 0);
  EXPECT_EQ(by_directory[3][5], 0);
  EXPECT_EQ(std::memcmp(by_directory[2].data() + 10, "Name:", 5), 0);
  // The 'V' field has its own cell, as wide as the field.
  EXPECT_NE(screen_context.table[3].value, nullptr);
  // A field of width 12 needs 13 bytes, one of them for the closing NUL.
  EXPECT_GE(mem_block_size(screen_context.cells), 13u);

  // The second directory record free: the keyed search finds the same.
  std::vector<Rec> dirs = directory(3);
  // Six 0xFF bytes mark the record as free. The entry at byte 20 still says 3, so it is the mark
  // alone that must turn the loader to the search.
  std::memset(dirs[1].data(), 0xFF, 6);
  write_file(path, recs, dirs);
  mem_reset();
  ASSERT_EQ(form_load_screens(), 0);
  EXPECT_EQ(table_bytes(), by_directory);

  // No directory at all.
  write_file(path, recs, {});
  // Drops the table of the previous load, so that the comparison below cannot be met by what was
  // left in memory.
  mem_reset();
  ASSERT_EQ(form_load_screens(), 0);
  EXPECT_EQ(table_bytes(), by_directory);
}

TEST_F(FormLoad, MissingProgramOrBadDirectoryEntryIsRefused) {
  write_file(path, recs, {});
  // Neither the records nor a directory know program 9, so this is the keyed search coming back
  // empty.
  ses_program_number = 9;
  EXPECT_EQ(form_load_screens(), FORM_RC_NO_FORMAT);
  EXPECT_EQ(screen_context.table, nullptr);
  // A directory entry beyond the records in use.
  write_file(path, recs, directory(99));
  ses_program_number = 13;
  // Record 99 lies beyond the six definitions. The keyed search would find program 13, yet a wrong
  // entry is refused and not searched around.
  EXPECT_EQ(form_load_screens(), FORM_RC_NO_FORMAT);
  EXPECT_EQ(screen_context.table, nullptr);
  // One pointing at another program's records.
  write_file(path, recs, directory(1));
  // Record 1 is the header of program 5. The loader has to compare the program number, or it would
  // paint another program's screens.
  EXPECT_EQ(form_load_screens(), FORM_RC_NO_FORMAT);
  // A definition count that runs past the records in use.
  recs[2] = header(13, 9, 1);
  // The header is record 3 and claims 9 records, so the last would be 3 + 9 - 1 = 11, past the six
  // in use.
  write_file(path, recs, directory(3));
  EXPECT_EQ(form_load_screens(), FORM_RC_NO_FORMAT);
}

// A header whose highest record lies beyond the file (the fuzz target's
// 2147483647 among them) is refused before any record number is computed.
TEST_F(FormLoad, AHeaderClaimingRecordsTheFileDoesNotHoldIsRefused) {
  ses_program_number = 13;
  // Records are numbered from 0, so a file of nine ends at record 8, and 9 is the smallest claim
  // that is too high. The two large values would overflow 32 bits if something were added to them
  // first, and -1 would slip through a test of the upper bound alone.
  for (const std::int32_t highest :
       {std::int32_t{2147483647}, std::int32_t{2147483640}, std::int32_t{-1}, std::int32_t{9}}) {
    SCOPED_TRACE(highest);
    write_file(path, recs, directory(3));  // 9 records: the header, 6 definitions, 2 directory
    int slot = -1;
    ASSERT_EQ(rec_open(path.c_str(), 1, &slot), 0);
    Rec head(36, 0);
    put32(head.data(), 1);
    // The other two counts keep their true value 6, so that a refusal can come only from the
    // number at byte 12.
    put32(head.data() + 4, 6);
    put32(head.data() + 8, 6);
    put32(head.data() + 12, highest);
    ASSERT_EQ(rec_write(head.data(), 0, 36, slot), 0);
    // The file is closed before loading, since form_load_screens opens it by itself.
    ASSERT_EQ(rec_close(slot), 0);
    mem_reset();
    EXPECT_EQ(form_load_screens(), FORM_RC_NO_FORMAT);
    EXPECT_EQ(screen_context.table, nullptr);
  }
}

TEST_F(FormLoad, MissingFileReportsItsCode) {
  // No file was written in this test. The code of the failed open comes through as it is and is
  // not turned into FORM_RC_NO_FORMAT.
  ses_program_number = 13;
  EXPECT_EQ(form_load_screens(), RC_NOT_FOUND);
  EXPECT_EQ(screen_context.table, nullptr);
}

// ---- tables built in memory ----

struct Table {
  Table() { el.reserve(64); }  // references stay valid
  std::vector<FormElement> el;
  FormElement& add(int group, int kind, int row, int col) {
    FormElement e{};
    e.b[0] = static_cast<std::uint8_t>(group);
    e.b[1] = static_cast<std::uint8_t>(kind);
    e.b[2] = static_cast<std::uint8_t>(row);
    e.b[3] = static_cast<std::uint8_t>(col);
    el.push_back(e);
    return el.back();
  }
  // Unlike var_field, this builds an element in its loaded form, with group and kind first.
  // Setting, rounding and repeat bytes stay 0 until a test sets them.
  FormElement& field(int group, int row, int col, int number, char type, int width, int dec) {
    FormElement& e = add(group, FK_FIELD, row, col);
    e.b[FE_NUMBER] = static_cast<std::uint8_t>(number >> 8);
    e.b[FE_NUMBER + 1] = static_cast<std::uint8_t>(number);
    e.b[FE_VARDATA] = 'V';
    e.b[FE_WIDTH] = static_cast<std::uint8_t>(width);
    e.b[FE_TYPE] = static_cast<std::uint8_t>(type);
    e.b[FE_DECIMALS] = static_cast<std::uint8_t>(dec);
    e.b[FE_SHOW] = 'D';
    e.b[FE_CASE] = 'D';
    e.b[FE_CLASS] = 'I';
    return e;
  }
  // The context is chosen by the caller because report and screen tables are separate. Add the
  // elements first: the end mark pushed here closes the table.
  void install(FormatContext* ctx) {
    FormElement end{};
    std::memset(end.b, 0xFF, sizeof end.b);
    el.push_back(end);
    ctx->table = el.data();
  }
};

class FormShow : public ::testing::Test {
 protected:
  void TearDown() override {
    // Both contexts are cleared, because one test installs its table in the two of them and the
    // next test must not find it there.
    form_clear_context(&screen_context);
    form_clear_context(&report_context);
  }
};

// Position 1 is the field itself; the following ones come from the pairs, which hold absolute rows
// and columns. The offset is the pair less the field's own place at row 5, column 10.
TEST_F(FormShow, RepeatOffsetsWrapAndPassTwelvePositions) {
  Table t;
  FormElement& f = t.field(2, 5, 10, 1, 'T', 4, 0);
  f.b[FE_REPEATS + 3] = 1;
  FormElement& g1 = t.add(2, FK_REPEAT, 5, 10);
  g1.b[FE_RPT_LAST] = 14;  // 15 positions
  for (int p = 0; p < 12; ++p) {
    g1.b[FE_RPT_PAIRS + 2 * p] = static_cast<std::uint8_t>(6 + p);
    g1.b[FE_RPT_PAIRS + 2 * p + 1] = 10;
  }
  // The first repeat element is full with twelve pairs, so positions 14 and 15 are found in this
  // one. Position 14 is row 5, column 40, giving the offsets 0 and 30.
  FormElement& g2 = t.add(2, FK_REPEAT, 5, 10);
  g2.b[FE_RPT_PAIRS] = 5;
  g2.b[FE_RPT_PAIRS + 1] = 40;
  g2.b[FE_RPT_PAIRS + 2] = 6;
  g2.b[FE_RPT_PAIRS + 3] = 40;
  t.install(&screen_context);
  struct Case {
    int repeat, row, col;
  } cases[] = {{1, 0, 0}, {2, 1, 0}, {13, 12, 0}, {14, 0, 30}, {15, 1, 30}, {16, 0, 0}, {17, 1, 0}};
  // Position 13 uses the twelfth pair: row 17 - 5 = 12. Position 16 is one past the fifteen, so it
  // wraps to position 1, and 17 to position 2.
  for (const Case& c : cases) {
    FormElement* first = nullptr;
    // The starting values match no expected offset, so an output left unset fails the test.
    int r = -9, col = -9;
    ASSERT_EQ(form_find_group(2, c.repeat, &first, &r, &col), 0);
    EXPECT_EQ(first, &t.el[0]);
    EXPECT_EQ(r, c.row) << c.repeat;
    EXPECT_EQ(col, c.col) << c.repeat;
  }
  int count = 0;
  ASSERT_EQ(form_repeat_count(2, &count), 0);
  EXPECT_EQ(count, 15);
  EXPECT_EQ(form_find_group(3, 1, nullptr, nullptr, nullptr), FORM_RC_NO_GROUP);
}

TEST_F(FormShow, GeometryOfThreeUsesPairsThenWraps) {
  Table t;
  FormElement& f = t.field(1, 8, 2, 1, 'I', 5, 0);
  f.b[FE_REPEATS] = 1;
  FormElement& g = t.add(1, FK_REPEAT, 8, 2);
  // The last index is 3, counted from 0, which makes four positions: the field and three pairs in
  // rows 9 to 11. The offsets are 0, 1, 2 and 3, and repeat 5 starts again at 0.
  g.b[FE_RPT_LAST] = 3;
  for (int p = 0; p < 3; ++p) g.b[FE_RPT_PAIRS + 2 * p] = static_cast<std::uint8_t>(9 + p);
  for (int p = 0; p < 3; ++p) g.b[FE_RPT_PAIRS + 2 * p + 1] = 2;
  t.install(&screen_context);
  const int want[] = {0, 1, 2, 3, 0};
  for (int repeat = 1; repeat <= 5; ++repeat) {
    int r = -1, c = -1;
    ASSERT_EQ(form_find_group(1, repeat, nullptr, &r, &c), 0);
    EXPECT_EQ(r, want[repeat - 1]) << repeat;
    EXPECT_EQ(c, 0);
  }
}

// A negative row is no place on the screen but selects how form_show_field formats the number; the
// result is read from ses_scratch_text.
struct StyleCase {
  int row;
  double value;
  const char* text;
};

TEST_F(FormShow, NumberStylesInReportMode) {
  Table t;
  FormElement& f = t.field(1, 0, 0, 1, 'D', 10, 2);
  f.b[FE_ROUNDING] = 'N';
  t.install(&report_context);
  screen_context.table = report_context.table;  // rows -1 read the screens
  // The variable is bound once and changed for each case. The field keeps its address, so a later
  // show sees the new value.
  double cell = 0;
  ASSERT_EQ(form_bind_var('R', 1, 1, &cell), 0);
  // Rows -3 to -6 mark a negative amount with a minus behind it, with CR, with brackets or not at
  // all; -7 to -10 do the same for a positive one. Rounding goes first to four places and then to
  // the field's two: 2.004999 becomes 2.0050 and then 2.01, while 2.0049 stays below the half and
  // gives 2.00.
  const StyleCase cases[] = {
      {-3, -12.5, "   12.50-"},   {-4, -12.5, "   12.50CR"},
      {-5, -12.5, "(  12.50)"},   {-6, -12.5, "   12.50"},
      {-7, 12.5, "   12.50-"},    {-8, 12.5, "   12.50CR"},
      {-9, 12.5, "(  12.50)"},    {-10, 12.5, "   12.50"},
      {-3, 12.5, "   12.50 "},    {-1, -12.5, "    12.50-"},
      {-1, 1.005, "     1.01 "},  {-1, 2.004999, "     2.01 "},  // to four places first
      {-1, 2.0049, "     2.00 "}, {-1, 0, "     0.00 "},
  };
  for (const StyleCase& c : cases) {
    cell = c.value;
    ASSERT_EQ(form_show_field(&t.el[0], c.row, 0), 0);
    EXPECT_STREQ(ses_scratch_text, c.text) << c.row << " " << c.value;
  }
}

TEST_F(FormShow, ZeroBlankNoSignAndOtherTypes) {
  Table t;
  FormElement& z = t.field(1, 0, 0, 1, 'D', 8, 2);
  // This field and the next are bound to the same zero and differ in the show byte alone, so the
  // blank result comes from 'Z'.
  z.b[FE_SHOW] = 'Z';
  FormElement& d = t.field(1, 0, 10, 2, 'D', 8, 2);
  // With bit 0x80 the minus stands before the digits and the full width is used, "   -3.50".
  // Without it the last column is kept for the sign and stays blank for zero and above.
  FormElement& ns = t.field(1, 0, 20, 3, 'D', 8, 2 | 0x80);
  t.field(1, 0, 30, 4, 'I', 6, 0);
  t.field(1, 0, 40, 5, 'Y', 4, 0);
  t.field(1, 0, 50, 6, 'T', 5, 0);
  t.install(&screen_context);
  double zero = 0, neg = -3.5;
  std::int16_t i = -42;
  std::uint8_t y = 200;
  char text[6] = "ABCDE";
  ASSERT_EQ(form_bind_var('S', 1, 1, &zero), 0);
  ASSERT_EQ(form_bind_var('S', 1, 2, &zero), 0);
  ASSERT_EQ(form_bind_var('S', 1, 3, &neg), 0);
  ASSERT_EQ(form_bind_var('S', 1, 4, &i), 0);
  ASSERT_EQ(form_bind_var('S', 1, 5, &y), 0);
  ASSERT_EQ(form_bind_var('S', 1, 6, &text), 0);
  // Old text is planted in the shared buffer, because a formatter that merely returned early for
  // the blank zero would leave it there.
  std::strcpy(ses_scratch_text, "previous");
  ASSERT_EQ(form_show_field(&z, -1, 0), 0);
  EXPECT_STREQ(ses_scratch_text, "");  // 'Z' and 0: nothing, not the last text
  ASSERT_EQ(form_show_field(&d, -1, 0), 0);
  EXPECT_STREQ(ses_scratch_text, "   0.00 ");
  ASSERT_EQ(form_show_field(&ns, -1, 0), 0);
  EXPECT_STREQ(ses_scratch_text, "   -3.50");
  ASSERT_EQ(form_show_field(&t.el[3], -1, 0), 0);
  EXPECT_STREQ(ses_scratch_text, "   42-");
  ASSERT_EQ(form_show_field(&t.el[4], -1, 0), 0);
  EXPECT_STREQ(ses_scratch_text, " 200");
  ASSERT_EQ(form_show_field(&t.el[5], -1, 0), 0);
  EXPECT_STREQ(ses_scratch_text, "ABCDE");
  // Row -2 fills the width with X and does not show the variable, which still holds "ABCDE".
  ASSERT_EQ(form_show_field(&t.el[5], -2, 0), 0);
  EXPECT_STREQ(ses_scratch_text, "XXXXX");
  // A text variable longer than its field never shows past the width.
  char longer[12] = "ABCDEFGHIJK";
  ASSERT_EQ(form_bind_var('S', 1, 6, &longer), 0);
  // Binding again replaced the earlier variable. The field takes five of the eleven characters,
  // since its width decides and not the NUL of the text.
  ASSERT_EQ(form_show_field(&t.el[5], -1, 0), 0);
  EXPECT_STREQ(ses_scratch_text, "ABCDE");
}

TEST_F(FormShow, BindingAnUnknownVariableOrGroupFails) {
  Table t;
  t.field(1, 0, 0, 1, 'I', 4, 0);
  t.install(&screen_context);
  std::int16_t v = 0;
  // A missing variable in a known group and a missing group have different codes, so a caller can
  // tell the two apart.
  EXPECT_EQ(form_bind_var('S', 1, 2, &v), FORM_RC_NO_VAR);
  EXPECT_EQ(form_bind_var('S', 4, 1, &v), FORM_RC_NO_GROUP);
  void* p = nullptr;
  // The field exists but was never bound successfully; asking for its pointer still returns 0.
  EXPECT_EQ(form_variable_ptr('S', 1, 1, &p), 0);
}

TEST_F(FormShow, AVariableHasTheSizeOfItsFieldsType) {
  struct Case {
    char type;
    char cls;   // input class
    char kind;  // 'S' screen, 'R' print layout
    std::size_t size;
    bool fits;
  };
  // Number and date types need the exact size on screens and print layouts alike. Text that can be
  // entered, class 'I', 'M' or 'V', needs the width plus a NUL: 5 + 1 = 6. Text that is just shown
  // may be shorter, as nothing is stored into it.
  const Case cases[] = {
      {'I', 'I', 'S', 2, true},
      {'I', 'I', 'S', 4, false},
      {'L', 'I', 'S', 4, true},
      {'L', 'I', 'S', 8, false},
      {'Y', 'I', 'S', 1, true},
      {'Y', 'I', 'S', 2, false},
      {'D', 'I', 'S', 8, true},
      {'F', 'I', 'S', 8, true},
      {'F', 'I', 'S', 4, false},
      {'J', 'I', 'S', 8, true},  // a date variable is a double holding the day number
      {'J', 'I', 'S', 4, false},
      {'T', 'I', 'S', 6, true},
      {'T', 'I', 'S', 5, false},  // its NUL
      {'C', 'M', 'S', 5, false},
      {'T', 'V', 'S', 5, false},
      {'T', 'X', 'S', 2, true},  // only shown: read up to its NUL
      {'T', 'I', 'R', 2, true},  // a print layout's field is never entered
      {'I', 'X', 'R', 4, false},
      {'Y', 'X', 'R', 1, true},
  };
  // The table is built but not installed: form_var_size_fits judges the element it is given and
  // needs no context.
  for (const Case& c : cases) {
    Table t;
    FormElement& f = t.field(1, 0, 0, 1, c.type, 5, 0);
    f.b[FE_CLASS] = static_cast<std::uint8_t>(c.cls);
    EXPECT_EQ(form_var_size_fits(c.kind, f, c.size), c.fits)
        << c.type << " class " << c.cls << " kind " << c.kind << " size " << c.size;
  }
}

TEST_F(FormShow, BindingAWrongSizeStopsTheDebugBuild) {
#ifdef NDEBUG
  // The check is an assert, so with NDEBUG the process would not stop and there is nothing to
  // observe.
  GTEST_SKIP() << "this build leaves the assert out";
#else
  Table t;
  t.field(1, 0, 0, 1, 'J', 8, 0);
  t.field(1, 0, 10, 2, 'T', 5, 0);
  t.install(&screen_context);
  std::int32_t day = 0;
  char four[5] = {};
  // The statement runs in a child process, so the failed assert ends that one and the test goes
  // on. A four-byte day does not suit a 'J' variable, and five characters leave no room for the
  // NUL of a field of width 5.
  EXPECT_DEATH((void)form_bind_var('S', 1, 1, &day), "size does not suit");
  EXPECT_DEATH((void)form_bind_var('S', 1, 2, four), "size does not suit");
  double date = 0;
  char five[6] = {};
  // The right sizes are accepted for the same two fields, so the stops above came from the size
  // and not from the table.
  EXPECT_EQ(form_bind_var('S', 1, 1, &date), 0);
  EXPECT_EQ(form_bind_var('S', 1, 2, five), 0);
#endif
}

TEST_F(FormShow, DecimalsSettingsReachTheFields) {
  Table t;
  FormElement& a = t.field(1, 0, 0, 1, 'D', 8, 4);
  // Settings are numbered from 1: setting 2 takes the second entry, 3. The other field has setting
  // 0, meaning none, and keeps its own 4 decimals.
  a.b[FE_SETTING] = 2;
  FormElement& b = t.field(1, 0, 10, 2, 'D', 8, 4);
  t.install(&screen_context);
  const int settings[11] = {1, 3, 2, 2, 4, 4, 4, 4, 4, 4, 2};
  form_set_decimals(settings);
  EXPECT_EQ(t.el[0].b[FE_DECIMALS], 3);
  EXPECT_EQ(t.el[1].b[FE_DECIMALS], 4);
  (void)b;
}

// ---- on the screen: a colour station whose adapter the test reads back ----

long discard_write(int, const void*, std::size_t n) { return static_cast<long>(n); }

// Runs the screen code against the colour adapter's memory, where a test can read back what was
// painted. The replaced write call reports each block as fully written, so nothing reaches a real
// terminal.
class FormScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    os_calls.write = discard_write;
    mem_reset();
    ansi_station_fill(ses_station_record);
    // The display byte is set after the station record is filled and before the backend is chosen,
    // because the choice reads the record.
    ses_station_record[SES_ST_DISPLAY] = 2;
    scr_choose_backend();
  }
  void TearDown() override {
    os_calls_reset();
    form_clear_context(&screen_context);
    mem_reset();
  }
  // A screen cell takes two bytes, the character and then its attribute, so the even bytes alone
  // make the text. Row 3, column 2 is at 2 * (3 * 80 + 2) = 484.
  static std::string row_text(int row) {
    const std::uint8_t* ram = os_video_ram(OS_VIDEO_COLOUR);
    std::string s;
    for (int c = 0; c < 80; ++c) s.push_back(static_cast<char>(ram[2 * (row * 80 + c)]));
    return s;
  }
};

TEST_F(FormScreen, HeaderRowIsExact) {
  // The record is filled with blanks and the name gets no NUL, so the frame has to cut the
  // trailing blanks itself before it puts the closing space and the line behind the name.
  std::memset(ses_company_record, ' ', SES_COMPANY_RECORD_SIZE);
  std::memcpy(ses_company_record + SES_CO_TITLE, "WESTERN SUPPLY CO.", 18);
  ses_company_record[SES_CO_TITLE + 18] = 0;
  std::memcpy(ses_company_record + SES_CO_NAME, "Western Supply", 14);
  std::strcpy(ses_module_code, "KXOE");
  std::strcpy(ses_version, "03.02");
  std::strcpy(ses_title, "Prepare Orders");
  std::strcpy(ses_company, "01");
  std::strcpy(ses_work_date_text, "12/26/26");
  ses_program_number = 1;
  form_frame(0);
  std::string want =
      "WESTERN SUPPLY CO.       " + std::string(30, ' ') + "Ver.KXOE01:03.02 12/26/26";
  // The title is centred: (80 - 14) / 2 = 33. The company title on the left and the version with
  // the date on the right, 25 characters, fill the rest of the 80 columns. Program number 1
  // appears as two digits behind the module code.
  want.replace(33, 14, "Prepare Orders");
  EXPECT_EQ(row_text(0), want);
  const char h = static_cast<char>(ses_station_record[SES_ST_HLINE]);
  std::string line1(80, h);
  const std::string co = " 01-Western Supply ";
  // The text is 19 characters long and half of it rounds down to 9, so it starts at column 31 with
  // the line running on at both sides.
  line1.replace(40 - co.size() / 2, co.size(), co);
  EXPECT_EQ(row_text(1), line1);
  std::string line21(80, h);
  line21.replace(5, 7, "F1=Help");
  EXPECT_EQ(row_text(21), line21);
}

TEST_F(FormScreen, PaintShowsTextsLinesAndNumberedRows) {
  Table t;
  t.add(1, FK_HEADER, 3, 0);
  FormElement& text = t.add(1, FK_TEXT, 3, 2);
  std::memcpy(text.b + FE_TEXT, "Item|Qty", 8);
  FormElement& nums = t.add(1, FK_LINE, 5, 0);
  // Numbering starts at 7 in row 5 and goes up by one for each numbered row, which gives 7, 8 and
  // 9 in rows 5, 7 and 9. The end row is included, and row 6 between them stays blank.
  nums.b[FE_STEP] = 254;  // every second row
  nums.b[FE_END_ROW] = 9;
  std::memcpy(nums.b + FE_LINE_CHAR, "7", 1);
  nums.b[FE_NUM_WIDTH] = 2;
  FormElement& hl = t.add(1, FK_LINE, 4, 2);
  hl.b[FE_END_ROW] = 4;
  hl.b[FE_END_COL] = 6;
  // '~' stands for the station's horizontal line character, as '|' in the text above stands for
  // the vertical one. The end column counts too: columns 2 to 6 are five characters.
  hl.b[FE_LINE_CHAR] = '~';
  FormElement& f = t.field(1, 3, 20, 1, 'T', 6, 0);
  f.b[FE_SHOW] = 'N';  // not shown by form_show_group
  t.install(&screen_context);
  // Clears what an earlier test may have left in the adapter's memory; the checks for blank cells
  // below depend on it.
  scr_clear_screen();
  ASSERT_EQ(form_paint(1), 0);
  const char v = static_cast<char>(ses_station_record[SES_ST_VLINE]);
  const char h = static_cast<char>(ses_station_record[SES_ST_HLINE]);
  EXPECT_EQ(row_text(3).substr(2, 8), std::string("Item") + v + "Qty");
  EXPECT_EQ(row_text(4).substr(2, 5), std::string(5, h));
  EXPECT_EQ(row_text(5).substr(0, 2), " 7");
  EXPECT_EQ(row_text(7).substr(0, 2), " 8");
  EXPECT_EQ(row_text(9).substr(0, 2), " 9");
  EXPECT_EQ(row_text(6).substr(0, 2), "  ");
  char cell[8] = "HIDDEN";
  ASSERT_EQ(form_bind_var('S', 1, 1, cell), 0);
  ASSERT_EQ(form_show_group(1, 1), 0);
  EXPECT_EQ(row_text(3).substr(20, 6), "      ");
  // The reference still points into the installed table, so the change takes effect without a new
  // install and the same call now shows the field.
  f.b[FE_SHOW] = 'D';
  ASSERT_EQ(form_show_group(1, 1), 0);
  EXPECT_EQ(row_text(3).substr(20, 6), "HIDDEN");
  // Painting an unknown group gives FORM_RC_NO_FORMAT, whereas form_find_group answers
  // FORM_RC_NO_GROUP for one.
  EXPECT_EQ(form_paint(7), FORM_RC_NO_FORMAT);
}

}  // namespace
