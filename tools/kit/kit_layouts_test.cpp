// The kit's print layouts: a drawn source turned into records compared with
// bytes written by hand from the layout, and the written file printed by the
// report routines to a file, compared with its expected text.
#include "tools/kit/kit_layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "lib/form.h"
#include "lib/mem.h"
#include "lib/rec.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using Record = std::array<std::uint8_t, 36>;

// The page is small on purpose: 6 lines with 1 kept at the bottom, 20 columns wide. The braces
// count as part of a field, so {nm______} covers columns 1-10, column 11 is blank and the run of =
// covers columns 12-15. The tests below take their byte values from these columns.
constexpr char kSource[] = R"(
module = "KXTS"
[[layout]]
program = 7
number = 2
name = "Names"
page_length = 6
width = 20
bottom = 1
[[layout.section]]
number = 1
type = "N"
picture = '''
LIST OF NAMES
{nm______} ====
'''
fields.nm = { var = 1, type = "T" }
)";

// Bytes past the given ones stay zero, so a comparison also demands zeros wherever a test sets
// nothing.
Record rec(std::initializer_list<int> first6) {
  Record r{};
  int i = 0;
  for (int v : first6) r[i++] = static_cast<std::uint8_t>(v);
  return r;
}

TEST(KitLayouts, DrawnSourceGivesTheRecordsOfTheLayout) {
  std::vector<Record> got;
  std::string why;
  ASSERT_TRUE(kit_layout_records(toml::parse(kSource), got, why)) << why;

  // Section and row are 0 here, which sorts the layout's header before the records of its
  // sections.
  Record header = rec({7, 2, 0, 0, 0, 0});
  // 5 = header, section, text, line and field.
  header[9] = 5;   // definitions, this one included
  header[11] = 1;  // variables
  header[13] = 6;
  header[14] = 20;
  // Five bytes without a NUL; the rest of the name's space stays zero.
  std::memcpy(&header[15], "Names", 5);
  header[31] = 1;
  Record section = rec({7, 2, 1, 0, 0, 0});
  // The picture has two rows, and the section record carries that count.
  section[12] = 'N';
  section[13] = 2;
  Record text = rec({7, 2, 1, 1, 1, 1});
  std::memcpy(&text[10], "LIST OF NAMES", 13);
  // The run of = becomes one record of kind 2 instead of text: it starts at column 12, in the sort
  // key, and ends at column 15, in byte 11.
  Record line = rec({7, 2, 1, 2, 2, 12});
  line[11] = 15;
  line[12] = '=';
  // The field starts at column 1 but follows the line that starts at column 12, because kind (3
  // after 2) sorts before column. Its width of 10 includes both braces.
  Record field = rec({7, 2, 1, 2, 3, 1});
  field[9] = 1;
  field[17] = 'V';
  field[18] = 10;
  field[19] = 'T';
  field[21] = 'N';
  field[22] = 'D';
  field[25] = ' ';
  // Comparing the whole vector checks the order and the number of records as well as their bytes.
  EXPECT_EQ(got, (std::vector<Record>{header, section, text, line, field}));
}

// The picture draws zz but the section has no fields entry for it. The reason has to name the
// field, so that the source's writer can find it.
TEST(KitLayouts, AFieldWithoutAttributesIsRefused) {
  std::vector<Record> got;
  std::string why;
  EXPECT_FALSE(
      kit_layout_records(toml::parse("module = \"KXTS\"\n[[layout]]\nprogram = 1\nnumber = 1\n"
                                     "[[layout.section]]\nnumber = 1\npicture = \"{zz_}\"\n"),
                         got, why));
  EXPECT_NE(why.find("zz"), std::string::npos);
}

TEST(KitLayouts, TheWrittenLayoutPrintsItsPage) {
  TempDir dir;
  (void)os_env_set("QUSER", dir.path().c_str());
  (void)os_env_set("QFILES", dir.path().c_str());
  std::vector<Record> recs;
  std::string why;
  ASSERT_TRUE(kit_layout_records(toml::parse(kSource), recs, why));
  // The file carries company 00 while the session below is company 01, so the load has to fall
  // back to the default layouts.
  ASSERT_EQ(kit_write_layout_file(dir.path() + "KXTS00PL.DAT", recs), 0);

  mem_reset();
  // rpt_load_layout takes no arguments: module, company, program and layout number reach it
  // through these globals, so they are set before the call.
  std::strcpy(ses_module_code, "KXTS");
  std::strcpy(ses_company, "01");
  ses_program_number = 7;
  rpt_layout_number = 2;
  ASSERT_EQ(rpt_load_layout(), 0);
  // Ten columns and the NUL. The report keeps the address and not the text: the later strcpy
  // changes what the second print shows without a new binding, so the buffer must live until
  // printing ends.
  char name[11] = "ANN";
  ASSERT_EQ(form_bind_var('R', 1, 1, name), 0);
  const std::string out = dir.path() + "NAMES.TXT";
  // The temporary stream creates an empty file and closes it at the end of the statement, so the
  // file is there before the output starts.
  std::ofstream(out).flush();
  std::strcpy(rpt_file_name, out.c_str());
  report_context.dest = 'F';
  report_context.output_slot = RPT_SLOT_CLOSED;
  ASSERT_EQ(rpt_start_output(), 0);
  rpt_print_section(1, 0, 'N');
  std::strcpy(name, "BOB");
  rpt_print_section(1, 0, 'N');
  // The report is ended and its output finished before the file is read back; the closing blank
  // lines are part of the expected text.
  rpt_end_report();
  rpt_finish_output();
  rpt_release_layout();
  std::ifstream in(out, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Two prints of a two-row section give 4 lines, and the end of the report fills the 6-line page
  // with 2 blank ones. Each line is padded to the width of 20, as in 13 characters of title and 7
  // blanks.
  EXPECT_EQ(text.str(),
            "LIST OF NAMES       \r\n"
            "ANN        ====     \r\n"
            "LIST OF NAMES       \r\n"
            "BOB        ====     \r\n"
            "                    \r\n"
            "                    \r\n");
  rec_close_all();
  mem_reset();
}

}  // namespace

// The layout list on the program's screens: group 2 lists the layouts (three
// rows), group 3 takes the number. Layouts 1, 2 and 4 exist; 2 has no section.
constexpr char kListScreens[] = R"(
module = "KXTS"
[[program]]
number = 7
[[program.group]]
number = 2
top = 5
repeat = [[6, 2], [7, 2]]
picture = '''
 {N_}  {M______________}
'''
[program.group.fields]
N = { var = 1, type = "T", class = "X" }
M = { var = 2, type = "T", class = "X" }
[[program.group]]
number = 3
top = 20
picture = '''
Layout: {A_}
'''
[program.group.fields]
A = { var = 1, type = "T", class = "I" }
)";

// Number 3 is left out and layout 2 has no section, which gives the chooser two different numbers
// to refuse. No layout states a page length or width, so the source must be accepted without them.
constexpr char kListLayouts[] = R"(
module = "KXTS"
[[layout]]
program = 7
number = 1
name = "First"
[[layout.section]]
number = 1
picture = "ONE"
[[layout]]
program = 7
number = 2
name = "No sections"
[[layout]]
program = 7
number = 4
name = "Fourth"
[[layout.section]]
number = 1
picture = "FOUR"
)";

// Builds a data set with one screen file and one layout file, then sets up the session, the
// station and the screen as a program would have them. The files must be written before
// form_load_screens and the chooser read them. A failed ASSERT in SetUp skips the test body, but
// TearDown still runs.
class LayoutList : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)os_env_set("QUSER", dir.path().c_str());
    (void)os_env_set("QFILES", dir.path().c_str());
    std::string module;
    std::vector<std::vector<std::uint8_t>> screens;
    std::int32_t defs = 0;
    std::string why;
    ASSERT_TRUE(kit_compile_screens(toml::parse(kListScreens), module, screens, defs, why)) << why;
    ASSERT_EQ(kit_write_screen_file(dir.path() + "KXTSSCFM.DAT", defs, screens), 0);
    std::vector<Record> recs;
    ASSERT_TRUE(kit_layout_records(toml::parse(kListLayouts), recs, why)) << why;
    ASSERT_EQ(kit_write_layout_file(dir.path() + "KXTS00PL.DAT", recs), 0);
    mem_reset();
    std::strcpy(ses_module_code, "KXTS");
    std::strcpy(ses_company, "01");
    ses_program_number = 7;
    ansi_station_fill(ses_station_record);
    scr_choose_backend();
    scr_clear_screen();
    ASSERT_EQ(form_load_screens(), 0);
  }
  // Forms and layout are released before the record files are closed and the memory is reset. The
  // members are destroyed only after TearDown, so this is done before the destructor of TempDir
  // runs.
  void TearDown() override {
    form_release_context('S');
    rpt_release_layout();
    rec_close_all();
    mem_reset();
  }
  TempDir dir;
  FakeConsole console;
};

TEST_F(LayoutList, AGapInTheNumbersStillLetsEveryLayoutBeChosen) {
  int position = -1;
  // 3 and 2 have no section (message 458, shown here without a message
  // file, in a window that waits for a key); 4 follows the gap.
  // The type-ahead is kept through the window's discard, so the script can
  // hold every answer.
  os_calls.tcflush = [](int, int) { return 0; };
  // 3 is refused and the blank answers its message window, 2 is refused and the second blank
  // answers that one, then 4 is taken.
  console.type("3\r 2\r 4\r");
  ASSERT_EQ(rpt_choose_layout(&position), 0);
  EXPECT_EQ(rpt_layout_number, 4);
  // The range reaches from 1 to 4, so the missing number 3 does not end the search for layouts.
  EXPECT_EQ(rpt_list_smallest, 1);
  EXPECT_EQ(rpt_list_largest, 4);
  const std::string shown = console.take();
  EXPECT_NE(shown.find("Fourth"), std::string::npos);
  EXPECT_NE(shown.find("82/458"), std::string::npos);
  // No key left over shows that both refusals opened a window and took their blank.
  EXPECT_EQ(console.keys_left(), 0u);
}

// Leaving gives code 45 instead of 0, and the layout number must read 0 even though an earlier
// test in the same process may have chosen 4.
TEST_F(LayoutList, EscapeLeavesWithoutALayout) {
  int position = -1;
  console.type("\x1b[A");  // up arrow out of the first field
  EXPECT_EQ(rpt_choose_layout(&position), 45);
  EXPECT_EQ(rpt_layout_number, 0);
}

// The example layouts of tools/kit/testdata/layouts: the module's defaults
// and company 01's own, written by `demo` byte for byte as drawn.
namespace {

using Record = std::array<std::uint8_t, 36>;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison. The stream-buffer iterator takes every byte, white space included.
Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A record: its first six bytes, then (offset, byte) pairs.
Record make(std::initializer_list<int> first6, std::initializer_list<std::pair<int, int>> bytes) {
  Record r{};
  int i = 0;
  for (int v : first6) r[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(v);
  // These pairs are stored after the first six bytes, and a repeated offset keeps its last value.
  for (auto [off, v] : bytes) r[static_cast<std::size_t>(off)] = static_cast<std::uint8_t>(v);
  return r;
}

// Works on its own copy and writes no NUL. The caller keeps offset plus length within 36: "Labels
// 2 across" at offset 15 fills bytes 15-29.
Record with_text(Record r, int off, const char* s) {
  std::memcpy(&r[static_cast<std::size_t>(off)], s, std::strlen(s));
  return r;
}

// A variable field: number, width, type, decimals, rounding, code, setting.
Record var_field(std::initializer_list<int> first6, int number, int width, char type,
                 int decimals = 0, char rounding = 'N', char code = 'D', int setting = 0) {
  // The defaults are what a field with only var and type gets, as in the first test. Bytes 10-16
  // stay zero here; the data field of the invoice layout uses them.
  return make(first6, {{9, number},
                       {17, 'V'},
                       {18, width},
                       {19, type},
                       {20, decimals},
                       {21, rounding},
                       {22, code},
                       {25, ' '},
                       {26, setting}});
}

// The file: record 0 the record-file header, then the records.
Bytes layout_file(const std::vector<Record>& recs) {
  // The header holds four 32-bit numbers, high byte first, and only their low bytes are set here,
  // so this works for fewer than 255 records. The 14 records of the example files give 15, 14, 14,
  // 14.
  Bytes b(36, 0);
  const auto n = static_cast<std::uint8_t>(recs.size());
  b[3] = static_cast<std::uint8_t>(n + 1);
  b[7] = n;
  b[11] = n;
  b[15] = n;
  for (const Record& r : recs) b.insert(b.end(), r.begin(), r.end());
  return b;
}

std::vector<Record> invoice_layout() {
  // Ten records, as byte 9 of the header says. Byte 11 counts the four variable fields only; the
  // data field (D in byte 17) is not among them, although its byte 9 holds a number too.
  return {
      with_text(make({4, 1, 0, 0, 0, 0}, {{9, 10}, {11, 4}, {13, 12}, {14, 40}, {31, 2}}), 15,
                "Invoice"),
      make({4, 1, 1, 0, 0, 0}, {{12, 'N'}, {13, 2}}),
      with_text(make({4, 1, 1, 1, 1, 1}, {}), 10, "INVOICE"),
      var_field({4, 1, 1, 1, 3, 9}, 1, 7, 'L'),
      var_field({4, 1, 1, 1, 3, 26}, 2, 10, 'J'),
      make({4, 1, 1, 2, 2, 1}, {{11, 40}, {12, '='}}),
      make({4, 1, 2, 0, 0, 0}, {{12, 'N'}, {13, 1}}),
      with_text(make({4, 1, 2, 1, 3, 1}, {{9, 3},
                                          {15, 2},
                                          {16, 2},
                                          {17, 'D'},
                                          {18, 14},
                                          {19, 'T'},
                                          {21, 'N'},
                                          {22, 'D'},
                                          {25, ' '}}),
                10, "KXTS"),
      var_field({4, 1, 2, 1, 3, 16}, 3, 8, 'D', 2, 'N', 'D', 1),
      var_field({4, 1, 2, 1, 3, 25}, 4, 10, 'D', 2, 'U', 'F'),
  };
}

// Runs the whole kit on the example sources, anew for each test. The context ends with SetUp, so
// the tests judge only the files left on disk.
class KitLayoutFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, dir.path(),
                          std::string(KX_SOURCE_DIR) + "/tools/kit/testdata/layouts", true),
              0);
    ASSERT_EQ(kit_run(ctx, false), 0);
  }
  TempDir dir;
};

TEST_F(KitLayoutFiles, TheDefaultFileHoldsTheModulesLayoutsAsDrawn) {
  std::vector<Record> want = invoice_layout();
  // The record of kind 5 belongs to the repeating section: byte 8 counts the labels across and the
  // next bytes give their offsets, here 0, 20 and 40. A field of 19 columns leaves one blank
  // between labels, and three times 20 is the width of 60.
  const std::vector<Record> labels = {
      with_text(make({4, 2, 0, 0, 0, 0}, {{9, 4}, {11, 1}, {13, 66}, {14, 60}}), 15, "Labels"),
      make({4, 2, 1, 0, 0, 0}, {{12, 'R'}, {13, 1}}),
      make({4, 2, 1, 0, 5, 0}, {{8, 3}, {9, 0}, {10, 20}, {11, 40}}),
      var_field({4, 2, 1, 1, 3, 1}, 1, 19, 'T'),
  };
  // Layout 2 sorts after the invoice, which is layout 1 of the same program, so appending keeps
  // the order of the file.
  want.insert(want.end(), labels.begin(), labels.end());
  EXPECT_EQ(file_bytes(dir.path() + "files/KXTS00PL.DAT"), layout_file(want));
}

// The company's source replaces layout 2, now two labels across and 40 wide, while the invoice
// comes unchanged from the defaults. A replaced layout must not appear twice: the file has 14
// records, like the default one.
TEST_F(KitLayoutFiles, ACompanysFileHoldsTheDefaultsWithItsOwnLayoutsInTheirPlace) {
  std::vector<Record> want = invoice_layout();
  const std::vector<Record> labels = {
      with_text(make({4, 2, 0, 0, 0, 0}, {{9, 4}, {11, 1}, {13, 66}, {14, 40}}), 15,
                "Labels 2 across"),
      make({4, 2, 1, 0, 0, 0}, {{12, 'R'}, {13, 1}}),
      make({4, 2, 1, 0, 5, 0}, {{8, 2}, {9, 0}, {10, 20}}),
      var_field({4, 2, 1, 1, 3, 1}, 1, 19, 'T'),
  };
  want.insert(want.end(), labels.begin(), labels.end());
  EXPECT_EQ(file_bytes(dir.path() + "user/KXTS01PL.DAT"), layout_file(want));
  // A company's file belongs in the user folder only.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "files/KXTS01PL.DAT"));
}

TEST_F(KitLayoutFiles, EachCompanyLoadsItsOwnFileElseTheDefault) {
  (void)os_env_set("QUSER", (dir.path() + "user/").c_str());
  (void)os_env_set("QFILES", (dir.path() + "files/").c_str());
  struct Case {
    const char* company;
    int layout;
    int width;
    int page_length;
  };
  // Company 01 gets its own labels (40 wide) and the default invoice from its own file; company 02
  // gets the default labels (60 wide). Both layouts of company 01 are 40 wide, so the page length,
  // 66 or 12, tells them apart.
  const Case cases[] = {{"01", 2, 40, 66}, {"01", 1, 40, 12}, {"02", 2, 60, 66}};
  for (const Case& c : cases) {
    // Each pass starts from reset memory and sets the session again, and the layout is released at
    // its end, so that no case sees the layout of the one before.
    mem_reset();
    std::strcpy(ses_module_code, "KXTS");
    std::strcpy(ses_company, c.company);
    ses_program_number = 4;
    rpt_layout_number = c.layout;
    ASSERT_EQ(rpt_load_layout(), 0) << c.company << " " << c.layout;
    EXPECT_EQ(rpt_line_width, c.width) << c.company << " " << c.layout;
    EXPECT_EQ(rpt_page_length, c.page_length) << c.company << " " << c.layout;
    rpt_release_layout();
  }
  rec_close_all();
  mem_reset();
}

TEST(KitLayoutSources, WrongLayoutsAreRefused) {
  // The pieces are joined in TOML order: keys added after this text fall into the open layout
  // table, and keys added after the section text fall into that section.
  const std::string layout = "module = 'KXTS'\n[[layout]]\nprogram = 1\nnumber = 1\n";
  const std::string narrow = layout + "width = 10\n";
  const std::string section = "[[layout.section]]\nnumber = 1\n";
  const std::string bad[] = {
      layout + "name = '1234567890123456'\n",    // name longer than 15
      layout + "page_length = 6\nbottom = 6\n",  // no line left on a page
      layout + "width = 0\n",                    // no line width
      layout + "width = 256\n",                  // wider than a line can be
      "module = 'KXTS'\n[[layout]]\nprogram = 100\nnumber = 1\n",
      narrow + section + "picture = '12345678901'\n",    // wider than the layout
      narrow + section + "type = 'X'\n",                 // neither N nor R
      narrow + section + "across = [0, 5]\n",            // across on an N section
      narrow + section + section,                        // one section twice
      narrow + "[[layout]]\nprogram = 1\nnumber = 1\n",  // one layout twice
      narrow + section + "picture = '{a__}'\nfields.a = { data = ['KX', 1, 2, 3] }\n",
      narrow + section + "picture = '{a__}'\n",  // a field without attributes
  };
  // Both variables are new for each source, so a reason left by an earlier one cannot satisfy the
  // second check.
  for (const std::string& s : bad) {
    std::vector<Record> got;
    std::string why;
    EXPECT_FALSE(kit_layout_records(toml::parse(s), got, why)) << s;
    EXPECT_FALSE(why.empty()) << s;
  }
}

// The code becomes two characters of a file name, as in KXTS01PL.DAT. 00 has the right length but
// is the name of the default file; 1 is too short, and the other two hold characters of a path.
TEST(KitLayoutSources, ACompanyCodeThatCannotNameAFileIsRefused) {
  for (const char* company : {"00", "1", "A/", ".."}) {
    TempDir src;
    TempDir out;
    // An output stream does not create folders, so this comes before X.toml is written.
    std::filesystem::create_directory(src.path() + "layouts");
    std::ofstream(src.path() + "demo.toml") << "[paths]\nentries = ['user/']\n";
    std::ofstream(src.path() + "layouts/X.toml")
        << "module = 'KXTS'\ncompany = '" << company << "'\n"
        << "[[layout]]\nprogram = 1\nnumber = 1\n";
    KitContext ctx;
    // Preparing must succeed, so that the refusal is known to come from the run, where the layout
    // source is turned into a file.
    ASSERT_EQ(kit_prepare(ctx, out.path(), src.path(), true), 0);
    EXPECT_NE(kit_run(ctx, false), 0) << company;
  }
}

}  // namespace
