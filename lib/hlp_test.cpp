// Help texts: the file chosen, the key search, paging, line counts, QHELP.
#include "lib/hlp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "tests/support/dialog_console.h"
#include "tests/support/tmpdir.h"

namespace {

// One help text as test input. The count byte is held apart from the lines so that a test can make
// them disagree, as with a count of 6 over three lines.
struct Text {
  int program, group;
  char kind;
  int number;
  int stored_count;  // the line count byte of the first record
  std::vector<std::string> lines;
};

// One 70-byte help record, built by hand from the layout.
std::string help_record(const Text& t, int line, const std::string& text) {
  std::string r(HLP_RECORD_SIZE, '\0');
  r[0] = static_cast<char>(t.program);
  r[1] = static_cast<char>(t.group);
  r[2] = t.kind;
  r[3] = 0;
  r[4] = static_cast<char>((t.number >> 8) & 0xFF);
  r[5] = static_cast<char>(t.number & 0xFF);
  r[6] = static_cast<char>(line);
  // Records after the first carry 0 here; hlp_show takes the count from the record that the key
  // search found.
  r[7] = line == 1 ? static_cast<char>(t.stored_count) : 0;
  // At most 61 of the 62 text bytes are filled, so the last byte of the record stays 0 and the
  // text is always terminated.
  std::memcpy(&r[8], text.data(), std::min<std::size_t>(text.size(), HLP_TEXT_SIZE - 1));
  return r;
}

// Writes a help file of the texts (sorted by key, as the file keeps them).
void write_help(const std::string& path, std::vector<Text> texts) {
  // The search in hlp_show is binary, so records out of key order could be missed. Callers may
  // list texts in any order: O, then program 2, then Y is written as O, Y, program 2.
  std::sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
    return std::make_tuple(a.program, a.group, a.kind, a.number) <
           std::make_tuple(b.program, b.group, b.kind, b.number);
  });
  std::string body;
  // Counts the records of all texts together. Record 0 is the header, so the final count is also
  // the highest record number.
  int n = 0;
  for (const Text& t : texts)
    for (std::size_t i = 0; i < t.lines.size(); ++i, ++n)
      body += help_record(t, static_cast<int>(i) + 1, t.lines[i]);
  std::string head(HLP_RECORD_SIZE, '\0');
  // hlp_show takes the highest record from bytes 12 to 15, the fourth value. One text of 19 lines
  // gives 20, 19, 19, 19.
  const int v[4] = {n + 1, n, n, n};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) head[4 * i + b] = static_cast<char>((v[i] >> (24 - 8 * b)) & 0xFF);
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // hlp_show opens it.
  std::ofstream(path, std::ios::binary) << head << body;
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("Line " + std::to_string(i));
  return v;
}

// Builds a text whose count byte matches its lines; tests of a wrong count overwrite stored_count
// afterwards.
Text text_of(int rows, char kind = 'X', int program = 0, int group = 0) {
  return Text{program, group, kind, 0, rows, numbered(rows)};
}

// Gives each test its own help directory and resets the process-wide state that hlp_show depends
// on: two environment variables, the module code and the message counter.
class HlpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QFILES", dir_.path().c_str(), 1);
    // hlp_show tests just whether QHELP exists, so even an empty value left in the environment
    // would replace the help texts with the key window.
    unsetenv("QHELP");
    std::strcpy(ses_module_code, "KXOE");
    ses_program_number = 1;
    msg_shown = 0;
  }
  void TearDown() override {
    unsetenv("QFILES");
    unsetenv("QHELP");
    msg_shown = 0;
  }
  // The name is appended without a separator, so the directory path has to end in one.
  std::string util() const { return dir_.path() + "UTILHELP.DAT"; }
  std::string module() const { return dir_.path() + "KXOEHELP.DAT"; }
  TempDir dir_;
};

bool shows(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

// Needs no files, because hlp_file_name just builds a name. The cases make program, group and
// number nonzero separately; a nonzero program sends even the calculator's kind to the module
// file.
TEST(HlpFile, ModuleFileUnlessEverythingIsZeroAndNotTheMenu) {
  std::strcpy(ses_module_code, "KXBL");
  struct Case {
    int program, group;
    char kind;
    int number;
    const char* want;
  } cases[] = {
      {0, 0, 'X', 0, "UTILHELP.DAT"}, {0, 0, 'Y', 0, "UTILHELP.DAT"},
      {0, 0, 'O', 0, "KXBLHELP.DAT"}, {3, 3, 'X', 0, "KXBLHELP.DAT"},
      {0, 4, 'X', 0, "KXBLHELP.DAT"}, {0, 0, 'V', 12, "KXBLHELP.DAT"},
      {7, 0, 'C', 0, "KXBLHELP.DAT"},
  };
  for (const Case& c : cases) {
    char name[32];
    hlp_file_name(name, sizeof name, c.program, c.group, c.kind, c.number);
    EXPECT_STREQ(name, c.want) << c.program << c.group << c.kind << c.number;
  }
}

TEST(HlpFile, KeyBytes) {
  std::uint8_t key[HLP_KEY_SIZE];
  // The number has two different bytes, so a swapped order would fail. The final 1 in the expected
  // key is the line number, not part of the number.
  hlp_key(key, 4, 2, 'V', 0x0102);
  const std::uint8_t want[HLP_KEY_SIZE] = {4, 2, 'V', 0, 1, 2, 1};
  EXPECT_EQ(std::memcmp(key, want, HLP_KEY_SIZE), 0);
}

TEST_F(HlpTest, ShowChoosesTheModuleFileOrTheLibrarys) {
  write_help(util(), {Text{0, 0, 'X', 0, 1, {"Library standard keys"}},
                      Text{0, 0, 'Y', 0, 1, {"Library yes or no"}}});
  // The module file holds a Y text too, so choosing the wrong file shows the wrong words instead
  // of merely finding nothing.
  write_help(module(), {Text{0, 0, 'O', 0, 1, {"Order entry menu"}},
                        Text{2, 2, 'X', 0, 1, {"Print Orders help"}},
                        Text{0, 0, 'Y', 0, 1, {"Not this one"}}});
  struct Case {
    int program, group;
    char kind;
    const char* want;
  } cases[] = {
      {0, 0, 'Y', "Library yes or no"},
      {0, 0, 'O', "Order entry menu"},
      {2, 2, 'X', "Print Orders help"},
  };
  for (const Case& c : cases) {
    DialogConsole con;
    con.type("x");
    EXPECT_EQ(hlp_show(c.program, c.group, c.kind, 0), 0) << c.want;
    EXPECT_TRUE(shows(con.screen_at_key(0), c.want)) << con.screen_at_key(0);
    EXPECT_EQ(con.keys_left(), 0u);
  }
}

TEST_F(HlpTest, NoSuchTextShowsNothing) {
  // Y sorts between the two stored kinds, so the search must fail inside the range of keys, not
  // beyond an end.
  write_help(util(), {text_of(2, 'X'), text_of(2, 'Z')});
  DialogConsole con;
  con.clear_output();
  EXPECT_EQ(hlp_show(0, 0, 'Y', 0), -1);
  EXPECT_EQ(con.output(), "");
  EXPECT_EQ(msg_shown, 0);
}

TEST_F(HlpTest, MissingFileIsReportedInSectionZero) {
  DialogConsole con;
  con.type("x");
  EXPECT_EQ(hlp_show(0, 0, 'Y', 0), RC_NOT_FOUND);
  EXPECT_EQ(msg_shown, 1);
  // No message file either: the built-in explanation names section 0.
  EXPECT_TRUE(shows(con.screen_at_key(0), "Message Number:  0/  1R:")) << con.screen_at_key(0);
}

TEST_F(HlpTest, EighteenRowsAreOnePage) {
  write_help(util(), {text_of(18, 'R')});
  DialogConsole con;
  con.type("\x1b[B");  // without paging an arrow closes the window
  EXPECT_EQ(hlp_show(0, 0, 'R', 0), 0);
  EXPECT_EQ(con.keys_left(), 0u);
  const std::string s = con.screen_at_key(0);
  EXPECT_TRUE(shows(s, "Line 1 ")) << s;
  EXPECT_TRUE(shows(s, "Line 18")) << s;
  EXPECT_FALSE(shows(s, "Up/Dn Arrows"));
  // 18 rows: the window opens at row 10 - 19 / 2 = 1; its first row is row 2.
  EXPECT_TRUE(shows(con.row_at_key(0, 2), "Line 1 ")) << con.row_at_key(0, 2);
  EXPECT_TRUE(shows(con.row_at_key(0, 19), "Line 18")) << con.row_at_key(0, 19);
  EXPECT_TRUE(shows(con.row_at_key(0, 20), "Touch any key to continue:"));
}

TEST_F(HlpTest, NineteenRowsPageByEighteen) {
  write_help(util(), {text_of(19, 'R')});
  DialogConsole con;
  // The arrows start at bytes 0, 3 and 6 and the closing key is byte 9; the screen at byte 3 is
  // thus the result of the first arrow.
  con.type(std::string("\x1b[B") + "\x1b[B" + "\x1b[A" + "x");
  EXPECT_EQ(hlp_show(0, 0, 'R', 0), 0);
  EXPECT_EQ(con.keys_left(), 0u);
  // Page 1 while the first key is read; page 2 while the second one is; the
  // down arrow on the last page waits; up goes back to page 1.
  EXPECT_TRUE(shows(con.screen_at_key(0), "Line 18"));
  EXPECT_FALSE(shows(con.screen_at_key(0), "Line 19"));
  EXPECT_TRUE(shows(con.screen_at_key(0), "Up/Dn Arrows to see more."));
  EXPECT_TRUE(shows(con.row_at_key(3, 2), "Line 19")) << con.screen_at_key(3);
  EXPECT_FALSE(shows(con.screen_at_key(3), "Line 18"));
  EXPECT_TRUE(shows(con.row_at_key(6, 2), "Line 19")) << con.screen_at_key(6);
  EXPECT_TRUE(shows(con.row_at_key(9, 2), "Line 1 ")) << con.screen_at_key(9);
}

TEST_F(HlpTest, FortyRowsPageByEighteenAndUpOnTheFirstPageWaits) {
  write_help(util(), {text_of(40, 'R')});
  DialogConsole con;
  const std::string up = "\x1b[A", down = "\x1b[B";
  con.type(up + down + down + down + "x");
  EXPECT_EQ(hlp_show(0, 0, 'R', 0), 0);
  EXPECT_EQ(con.keys_left(), 0u);
  // Keys are read three bytes an arrow: key n of the arrows is byte 3n.
  EXPECT_TRUE(shows(con.row_at_key(3, 2), "Line 1 ")) << con.screen_at_key(3);  // up waited
  EXPECT_TRUE(shows(con.row_at_key(6, 2), "Line 19")) << con.screen_at_key(6);
  EXPECT_TRUE(shows(con.row_at_key(9, 2), "Line 37")) << con.screen_at_key(9);
  EXPECT_TRUE(shows(con.row_at_key(9, 5), "Line 40"));
  EXPECT_FALSE(shows(con.screen_at_key(9), "Line 41"));
  EXPECT_TRUE(shows(con.row_at_key(12, 2), "Line 37")) << con.screen_at_key(12);  // last page
}

TEST_F(HlpTest, LineCountZeroShowsOneLine) {
  Text t = text_of(1, 'R');
  t.stored_count = 0;
  write_help(util(), {t});
  DialogConsole con;
  con.type("x");
  EXPECT_EQ(hlp_show(0, 0, 'R', 0), 0);
  EXPECT_TRUE(shows(con.screen_at_key(0), "Line 1")) << con.screen_at_key(0);
}

TEST_F(HlpTest, ShortFileLeavesNoRowUnset) {
  Text t = text_of(3, 'R');
  // Records 2 and 3 are read, record 4 fails and ends the loop; rows four to six keep the blanks
  // they were given before reading.
  t.stored_count = 6;  // claims more lines than the file holds
  write_help(util(), {t});
  DialogConsole con;
  con.type("x");
  EXPECT_EQ(hlp_show(0, 0, 'R', 0), 0);
  const std::string s = con.screen_at_key(0);
  EXPECT_TRUE(shows(s, "Line 3")) << s;
  // Six rows: the window's rows 4-6 are blank, not garbage.
  for (int r = 0; r < 25; ++r) {
    const std::string row = con.row_at_key(0, r);
    for (unsigned char ch : row) EXPECT_TRUE(ch == ' ' || ch >= 0x20) << r;
  }
}

TEST_F(HlpTest, StandardKeysOfferNoF1AndOthersDo) {
  // Both texts are needed: F1 inside the R help looks up the X text in the same file.
  write_help(util(), {text_of(2, 'X'), text_of(2, 'R')});
  {
    DialogConsole con;
    con.type("x");
    EXPECT_EQ(hlp_show(0, 0, 'X', 0), 0);
    EXPECT_FALSE(shows(con.screen_at_key(0), "F1=Standard Keys"));
  }
  DialogConsole con;
  // F1 in the press-return help shows the standard keys over it.
  con.type(std::string("\x1bOP") + "x" + "x");
  EXPECT_EQ(hlp_show(0, 0, 'R', 0), 0);
  EXPECT_TRUE(shows(con.screen_at_key(0), "F1=Standard Keys"));
  EXPECT_EQ(con.keys_left(), 0u);
  // The first x closes the standard keys and the second the help beneath, so no window may remain
  // open.
  EXPECT_EQ(window_depth, 0);
}

TEST_F(HlpTest, QhelpShowsTheKeyUntilEscape) {
  setenv("QHELP", "1", 1);
  DialogConsole con;
  // No help file is written, since hlp_show branches off before opening one. Its loop ends on
  // Escape alone, so the letter and the return must leave the window up; byte 2 is the Escape.
  con.type(std::string("a") + "\r" + "\x1b");
  EXPECT_EQ(hlp_show(3, 4, 'V', 17), 0);
  EXPECT_EQ(con.keys_left(), 0u);
  const std::string s = con.screen_at_key(2);
  EXPECT_TRUE(shows(s, "Help for application:KXOE:")) << s;
  EXPECT_TRUE(shows(s, "Program:3:"));
  EXPECT_TRUE(shows(s, "Section:4:"));
  EXPECT_TRUE(shows(s, "Data or Value:V:"));
  EXPECT_TRUE(shows(s, "Data Number:17:"));
  EXPECT_TRUE(shows(s, "<ESC>=Quit"));
  EXPECT_EQ(window_depth, 0);
}

}  // namespace
