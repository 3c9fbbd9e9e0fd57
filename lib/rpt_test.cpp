// Print layouts printed to a file: a layout file written byte by byte from
// the record layout, loaded into memory and kept in its file (both must print
// the same lines), sections 'N' and 'R', placement limits, the negative-number
// styles, page padding and the destinations' line ends.
#include "lib/rpt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/mem.h"
#include "lib/prn.h"
#include "lib/rec.h"
#include "lib/rpt_out.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "platform/os_env.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"
#include "tests/support/tmpdir.h"

namespace {

using Record = std::array<std::uint8_t, 36>;

// A print-layout file, records in file order.
struct LayoutFile {
  // Each builder finishes with the reference from add before another record is added, because
  // push_back may move the vector's storage and leave older references dangling.
  std::vector<Record> recs;

  // Appends a 36-byte record that is zero except for its first six bytes: program, layout,
  // section, row, kind and column. The builders pass kind 0 for headers and section records, 1 for
  // text, 2 for a line of one character, 3 for a variable and 5 for repeat offsets.
  Record& add(int prog, int layout, int section, int row, int kind, int col) {
    Record r{};
    r[0] = static_cast<std::uint8_t>(prog);
    r[1] = static_cast<std::uint8_t>(layout);
    r[2] = static_cast<std::uint8_t>(section);
    r[3] = static_cast<std::uint8_t>(row);
    r[4] = static_cast<std::uint8_t>(kind);
    r[5] = static_cast<std::uint8_t>(col);
    recs.push_back(r);
    return recs.back();
  }
  // Section 0 marks the layout's own header. The two counts are stored high byte first, so 15
  // becomes 0 and 15; page, width and bottom have one byte each and must stay below 256.
  void header(int prog, int layout, int defs, int vars, int page, int width, const char* name,
              int bottom) {
    Record& r = add(prog, layout, 0, 0, 0, 0);
    r[8] = static_cast<std::uint8_t>(defs >> 8);
    r[9] = static_cast<std::uint8_t>(defs);
    r[10] = static_cast<std::uint8_t>(vars >> 8);
    r[11] = static_cast<std::uint8_t>(vars);
    r[13] = static_cast<std::uint8_t>(page);
    r[14] = static_cast<std::uint8_t>(width);
    // The terminating NUL is not copied; the zeroed record supplies it. Byte 31 takes the bottom
    // lines, so the name has bytes 15 to 30 and may be at most 16 characters long.
    std::memcpy(&r[15], name, std::strlen(name));
    r[31] = static_cast<std::uint8_t>(bottom);
  }
  void section(int prog, int layout, int s, char type, int lines) {
    Record& r = add(prog, layout, s, 0, 0, 0);
    r[12] = static_cast<std::uint8_t>(type);
    r[13] = static_cast<std::uint8_t>(lines);
  }
  void text(int prog, int layout, int s, int row, int col, const char* t) {
    Record& r = add(prog, layout, s, row, 1, col);
    // Text runs from byte 10 to the record's last byte, 35, which leaves 26. The alphabet in
    // section 4 fills that exactly and so has no NUL behind it.
    std::memcpy(&r[10], t, std::strlen(t) < 26 ? std::strlen(t) : 26);
  }
  void line(int prog, int layout, int s, int row, int col, int end, char ch) {
    Record& r = add(prog, layout, s, row, 2, col);
    r[11] = static_cast<std::uint8_t>(end);
    r[12] = static_cast<std::uint8_t>(ch);
  }
  void var(int prog, int layout, int s, int row, int col, int number, char type, int width,
           int decimals = 0, char code = 'D') {
    Record& r = add(prog, layout, s, row, 3, col);
    r[8] = static_cast<std::uint8_t>(number >> 8);
    r[9] = static_cast<std::uint8_t>(number);
    r[17] = 'V';
    r[18] = static_cast<std::uint8_t>(width);
    r[19] = static_cast<std::uint8_t>(type);
    r[20] = static_cast<std::uint8_t>(decimals);
    r[21] = 'N';
    r[22] = static_cast<std::uint8_t>(code);
  }
  // One record carries the whole row of offsets: byte 8 holds their count and they follow from
  // byte 9, so {0, 10, 20} is stored as 3, 0, 10, 20.
  void geometry(int prog, int layout, int s, std::initializer_list<int> offsets) {
    Record& r = add(prog, layout, s, 1, 5, 1);
    r[8] = static_cast<std::uint8_t>(offsets.size());
    int i = 9;
    for (int o : offsets) r[i++] = static_cast<std::uint8_t>(o);
  }

  // Record 0: the RecordFileHeader (big-endian), then the records.
  void write(const std::string& path) const {
    std::string bytes(36, '\0');
    const std::uint32_t n = static_cast<std::uint32_t>(recs.size());
    // The first number counts record 0 too, the other three do not. test_layouts has 16 records,
    // so they are 17, 16, 16, 16 and the file is 612 bytes long.
    const std::uint32_t h[4] = {n + 1, n, n, n};
    for (int k = 0; k < 4; ++k)
      for (int b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<char>(h[k] >> (24 - 8 * b));
    for (const Record& r : recs) bytes.append(reinterpret_cast<const char*>(r.data()), 36);
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

// Binary mode keeps the "\r\n" and "\f" bytes that the tests compare. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Program 5, layout 1: width 30, page 12 lines with 2 kept free.
//   section 1 'N' 3 lines: "TITLE" at line 2, column 3
//   section 2 'N' 1 line: text variable 1 (8) at 1, double variable 2 (10.2)
//             at 12, variable 1 again at 23
//   section 3 'R' 1 line, 3 across at offsets 0, 10, 20: variable 1 (8)
//   section 4 'N' 1 line: a text of 26 at 1, a line of '=' from 20 to 40,
//             a text at 31 (beyond the width)
LayoutFile test_layouts() {
  LayoutFile f;
  f.header(5, 1, 15, 5, 12, 30, "Test layout", 2);
  f.section(5, 1, 1, 'N', 3);
  f.text(5, 1, 1, 2, 3, "TITLE");
  f.section(5, 1, 2, 'N', 1);
  f.var(5, 1, 2, 1, 1, 1, 'T', 8);
  f.var(5, 1, 2, 1, 12, 2, 'D', 10, 2);
  f.var(5, 1, 2, 1, 23, 1, 'T', 8);
  f.section(5, 1, 3, 'R', 1);
  f.geometry(5, 1, 3, {0, 10, 20});
  f.var(5, 1, 3, 1, 1, 1, 'T', 8);
  f.section(5, 1, 4, 'N', 1);
  f.text(5, 1, 4, 1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  f.line(5, 1, 4, 1, 20, 40, '=');
  f.text(5, 1, 4, 1, 31, "LOST");
  // Layouts 2 and 4 consist of a header alone and number 3 is left out, which gives the lookup
  // tests an empty layout and a gap.
  f.header(5, 2, 1, 0, 66, 80, "Second", 0);
  f.header(5, 4, 1, 0, 66, 80, "Fourth", 0);
  return f;
}

class Layouts : public ::testing::TestWithParam<bool> {
 protected:
  // The order matters: the folders, module, company and program are set before the layout is
  // looked up, the force switch before rpt_load_layout, and the destination, file name and closed
  // slot before rpt_start_output opens the report.
  void SetUp() override {
    (void)os_env_set("QUSER", dir.path().c_str());
    (void)os_env_set("QFILES", dir.path().c_str());
    std::strcpy(ses_module_code, "KXOE");
    std::strcpy(ses_company, "01");
    ses_program_number = 5;
    mem_reset();
    test_layouts().write(dir.path() + "KXOE01PL.DAT");
    rpt_force_file_layouts(GetParam());
    rpt_layout_number = 1;
    ASSERT_EQ(rpt_load_layout(), 0);
    out = dir.path() + "REPORT.TXT";
    // rpt_select_destination would normally create the report file; it is skipped here, so an
    // empty file is made for rpt_start_output to open at its end.
    std::ofstream(out).flush();
    std::strcpy(rpt_file_name, out.c_str());
    report_context.dest = 'F';
    report_context.output_slot = RPT_SLOT_CLOSED;
    ASSERT_EQ(rpt_start_output(), 0);
  }
  void TearDown() override {
    rpt_finish_output();
    rpt_release_layout();
    rpt_force_file_layouts(false);
    rec_close_all();
    mem_reset();
  }
  std::string finish() {
    rpt_end_report();
    rpt_finish_output();
    return slurp(out);
  }
  TempDir dir;
  std::string out;
  // form_bind_var is given the address of these members, so a test changes what prints by writing
  // to them after binding. Eight characters and a NUL match the width of variable 1.
  char name[9] = "SMITH";
  double amount = -12.5;
};

TEST_P(Layouts, HeaderValuesComeFromTheLayout) {
  EXPECT_EQ(rpt_line_width, 30);
  EXPECT_EQ(rpt_page_length, 12);
  EXPECT_EQ(rpt_bottom_lines, 2);
  int usable = 0, current = 0, lines = 0, repeats = 0;
  ASSERT_EQ(rpt_page_status(3, &usable, &current, &lines, &repeats), 0);
  EXPECT_EQ(usable, 10);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(repeats, 3);
  EXPECT_EQ(rpt_page_status(9, &usable, &current, &lines, &repeats), 52);
}

TEST_P(Layouts, SectionsPrintTheirLinesAtTheirColumns) {
  ASSERT_EQ(form_bind_var('R', 2, 1, name), 0);
  ASSERT_EQ(form_bind_var('R', 2, 2, &amount), 0);
  rpt_print_section(1, 0, 'N');
  rpt_print_section(2, 0, 'N');
  rpt_print_section(4, 0, 'N');
  const std::string blank(30, ' ');
  std::string padding;
  // Sections 1, 2 and 4 print 3 + 1 + 1 = 5 lines, and 12 - 5 leaves 7. Padding covers the full
  // page length, not just the 10 usable lines.
  for (int i = 0; i < 7; ++i) padding += blank + "\r\n";  // the page padded to its 12 lines
  // In section 4 the '=' line starts at column 20 and replaces the letters from T on, leaving 19
  // letters. It is cut at column 30, so 11 of its 21 characters print, and "LOST" at column 31 is
  // dropped.
  EXPECT_EQ(finish(), blank + "\r\n" +                    // line 1 of section 1
                          "  TITLE" + std::string(23, ' ') + "\r\n" +  // line 2
                          blank + "\r\n" +                             // line 3
                          "SMITH         12.50-  SMITH   \r\n" +       // own sign, shared cell
                          "ABCDEFGHIJKLMNOPQRS===========\r\n" +       // 24 placed, then the line
                          padding);
}

TEST_P(Layouts, RepeatedSectionOutputsAfterEveryThirdCall) {
  ASSERT_EQ(form_bind_var('R', 3, 1, name), 0);
  const char* names[] = {"ANN", "BOB", "CY", "DEE"};
  for (const char* n : names) {
    std::strcpy(name, n);
    rpt_print_section(3, 1, 'N');
  }
  // Four calls make one full row of three cells; DEE waits in the first cell of the next row, and
  // a waiting row does not count as a line.
  EXPECT_EQ(rpt_line_counter, 1);
  rpt_print_section(3, 1, 'N');
  rpt_print_section(3, 1, 'N');
  EXPECT_EQ(rpt_line_counter, 2);
  const std::string text = finish();
  EXPECT_EQ(text.substr(0, 64), std::string("ANN       BOB       CY        \r\n") +
                                    "DEE       DEE       DEE       \r\n");
}

TEST_P(Layouts, NegativeStylesAndAlignmentPattern) {
  ASSERT_EQ(form_bind_var('R', 2, 2, &amount), 0);
  struct Case {
    int mode;
    const char* shown;  // columns 12-21
  } cases[] = {{'N', "   12.50- "}, {'0', "   12.50- "}, {'1', "   12.50CR"},
               {'2', "(  12.50) "}, {'3', "   12.50  "}, {'X', "XXXXXXXXXX"}};
  for (const Case& c : cases) {
    rpt_print_section(-2, 0, c.mode);
  }
  const std::string text = finish();
  // Six lines fit on the page, so no page end comes between them and case i starts at i * 32: 30
  // columns and "\r\n". Position 11 in a line is column 12.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string line = text.substr(i * 32, 30);
    EXPECT_EQ(line.substr(11, std::strlen(cases[i].shown)), cases[i].shown) << cases[i].mode;
  }
}

// A pause while printing to a file: S then Continue closes and reopens the
// file, and the page goes on where it was.
TEST_P(Layouts, APauseAndContinueKeepThePage) {
  FakeConsole console;
  rpt_print_section(1, 0, 'N');  // 3 lines
  console.type("SC");
  rpt_check_keyboard();
  EXPECT_EQ(console.keys_left(), 0u);
  EXPECT_NE(console.take().find("Select- Continue,Abort Print,Module Menu:"), std::string::npos);
  rpt_print_section(4, 0, 'N');  // 1 line
  const std::string text = finish();
  EXPECT_EQ(text.size(), 12u * 32u);  // 4 lines and 8 of padding: one page, not two
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndInFile, Layouts, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "InFile" : "InMemory";
                         });

class LayoutFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)os_env_set("QUSER", dir.path().c_str());
    // Here QFILES is a folder of its own, unlike in Layouts, so a company file and the module
    // default can exist separately.
    std::filesystem::create_directory(dir.path() + "files");
    (void)os_env_set("QFILES", (dir.path() + "files/").c_str());
    std::strcpy(ses_module_code, "KXOE");
    std::strcpy(ses_company, "01");
    ses_program_number = 5;
    test_layouts().write(dir.path() + "KXOE01PL.DAT");
  }
  TempDir dir;
};

TEST_F(LayoutFiles, FindLayoutByNumberWithGaps) {
  char nm[16] = "";
  EXPECT_EQ(rpt_find_layout("KXOE", "01", 1, nm, 0), 0);
  EXPECT_STREQ(nm, "Test layout");
  EXPECT_EQ(rpt_find_layout("KXOE", "01", 4, nm, 0), 0);
  EXPECT_STREQ(nm, "Fourth");
  EXPECT_EQ(rpt_find_layout("KXOE", "01", 3, nm, 0), 55);
  EXPECT_EQ(rpt_find_layout("KXOE", "01", 1, nm, 1), 1);  // has a section 1
  EXPECT_EQ(rpt_find_layout("KXOE", "01", 2, nm, 1), 0);  // a header alone
}

TEST_F(LayoutFiles, AMissingLayoutIsReported) {
  rpt_layout_number = 3;
  EXPECT_EQ(rpt_load_layout(), 55);
  rpt_layout_number = 0;
  EXPECT_EQ(rpt_load_layout(), 55);
  rpt_release_layout();
}

TEST_F(LayoutFiles, TheCompanyFileFallsBackToTheModuleDefault) {
  std::strcpy(ses_company, "02");
  char nm[16] = "";
  EXPECT_EQ(rpt_find_layout("KXOE", "02", 1, nm, 0), 1);  // neither file exists
  test_layouts().write(dir.path() + "files/KXOE00PL.DAT");
  EXPECT_EQ(rpt_find_layout("KXOE", "02", 4, nm, 0), 0);
}

TEST_F(LayoutFiles, AHeaderClaimingRecordsTheFileLacksIsCutToTheFile) {
  // The header's highest record says 2147483647; the file holds a few dozen.
  // Finding and loading still answer from the records that are there.
  const std::string path = dir.path() + "KXOE01PL.DAT";
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  const unsigned char claim[4] = {0x7F, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(std::fseek(f, 12, SEEK_SET), 0);  // the header's highest in use
  ASSERT_EQ(std::fwrite(claim, 1, 4, f), 4u);
  std::fclose(f);
  char nm[16] = "";
  EXPECT_EQ(rpt_find_layout("KXOE", "01", 4, nm, 0), 0);
  EXPECT_STREQ(nm, "Fourth");
  // A miss is the hard case: the search cannot stop at a match and has to end at the file's real
  // end.
  EXPECT_EQ(rpt_find_layout("KXOE", "01", 3, nm, 0), 55);
  rpt_layout_number = 1;
  EXPECT_EQ(rpt_load_layout(), 0);
  rpt_release_layout();
}

// Destinations: what one line and one page end send.
class Destinations : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)os_env_set("QUSER", dir.path().c_str());
    sys_os_type = 5;
    sys_printer_count = 5;
    rpt_line_width = 10;
    rpt_page_length = 4;
    std::memset(rpt_line_buffer, ' ', 10);
  }
  void TearDown() override { rpt_finish_output(); }
  TempDir dir;
};

TEST_F(Destinations, PrinterSendsBlankLinesEmptyAndAFormFeedWithoutALayout) {
  report_context.dest = 'P';
  ASSERT_EQ(prn_open(1), 0);
  rpt_line_counter = 0;
  rpt_output_line_checked("HELLO     ", false);
  rpt_output_line_checked("          ", false);
  EXPECT_EQ(rpt_line_counter, 2);
  rpt_finish_output();  // the last page ended, the printer released
  // A line with text keeps its trailing blanks, while an all-blank line shrinks to "\r\n". With no
  // layout loaded, the page ends with a form feed instead of two blank lines up to length 4.
  EXPECT_EQ(slurp(dir.path() + "SPOOL/LPT1.PRN"), "HELLO     \r\n\r\n\f\r\n");
  EXPECT_EQ(prn_current, -1);
}

TEST_F(Destinations, ScreenPausesEveryTwentyLinesAndBangBangStopsTheKeyCheck) {
  FakeConsole console;
  ansi_station_fill(ses_station_record);
  scr_choose_backend();
  scr_clear_screen();
  report_context.dest = 'S';
  ASSERT_EQ(rpt_start_output(), 0);
  console.type("!!\r");  // '!!' switches the check off; the pause takes the rest
  for (int i = 0; i < 25; ++i) rpt_output_line_checked("LINE      ", true);
  EXPECT_EQ(rpt_check_on, 0);
  EXPECT_EQ(console.keys_left(), 0u);
  console.type("\r");  // each pause discards what was typed ahead of it
  for (int i = 0; i < 20; ++i) rpt_output_line_checked("LINE      ", true);
  EXPECT_EQ(console.keys_left(), 0u);
  EXPECT_EQ(console.flushes(), 2);
  const std::string shown = console.take();
  size_t pauses = 0;
  for (size_t at = shown.find("Please Enter RTN"); at != std::string::npos;
       at = shown.find("Please Enter RTN", at + 1))
    ++pauses;
  EXPECT_EQ(pauses, 2u);
  EXPECT_NE(shown.find("LINE      \n"), std::string::npos);
  // The fake console goes out of scope before TearDown runs rpt_finish_output, so the screen
  // destination is dropped here first.
  report_context.dest = 0;
  ses_screen_active = 1;
}

}  // namespace
