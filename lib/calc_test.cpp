// The calculator driven by keystroke scripts through a recording screen: the
// display line, total, memory and tape after each script.
#include "lib/calc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/kbd.h"
#include "lib/mem.h"

namespace {

// A 15 x 54 window of characters, a key script and counters.
struct FakeScreen {
  char cells[15][55];
  std::vector<int> keys;
  size_t next = 0;
  int bells = 0;
  int refusals = 0;
  bool open_fails = false;
  // Keeps text that later output overwrites in the cells, so a test can still find an error mark
  // that has since been removed.
  std::vector<std::string> drawn;  // "row,col:text" of every output

  void clear() {
    for (auto& row : cells) {
      std::memset(row, ' ', 54);
      row[54] = 0;
    }
  }
  // Copies len characters starting at col, so col + len must stay within the 54 columns.
  std::string row(int r, int col, int len) const { return std::string(cells[r] + col, len); }
};

FakeScreen fake;

int fake_open(int, int, int, int, int) { return fake.open_fails ? -1 : 0; }
void fake_close() {}
void fake_text(int row, int col, int, const char* s) {
  fake.drawn.push_back(std::to_string(row) + "," + std::to_string(col) + ":" + s);
  // Text past column 53 is dropped, which keeps the row's terminator in place. The bell character
  // takes up no cell.
  for (; *s && col < 54; ++s) {
    if (*s == '\a') continue;
    fake.cells[row][col++] = *s;
  }
}
// An exhausted script keeps answering Q, so a popup ends even when its script does not quit.
int fake_key(int, int) { return fake.next < fake.keys.size() ? fake.keys[fake.next++] : 'Q'; }
void fake_bell() { ++fake.bells; }
void fake_help() {}
int fake_refuse() {
  ++fake.refusals;
  return 62;
}

const CalcScreen kFake = {fake_open, fake_close, fake_text,  fake_key,
                          fake_bell, fake_help,  fake_refuse};

// A script's characters are its keys; DEL stands for the delete-left key.
std::vector<int> keys_of(const std::string& script) {
  std::vector<int> keys;
  for (char c : script) keys.push_back(c == '\x7f' ? KEY_DEL_LEFT : c);
  keys.push_back('Q');
  return keys;
}

// Runs one script; answers what the field received.
std::string run(const std::vector<int>& keys, int width = 20, const char* field = "") {
  // Starts every script from a fresh pool, so the number of tape lines does not depend on earlier
  // tests.
  mem_reset();
  fake.clear();
  fake.keys = keys;
  fake.next = 0;
  fake.bells = fake.refusals = 0;
  fake.drawn.clear();
  calc_set_screen(&kFake);
  char out[64];
  // The field text must fit the 64 bytes together with its terminator. It is what the caller gets
  // back when nothing is selected.
  std::strcpy(out, field);
  EXPECT_EQ(calc_popup(out, width), 0);
  calc_set_screen(nullptr);
  return out;
}

std::string display() { return fake.row(3, 7, 18); }
std::string trimmed(std::string s) {
  const auto b = s.find_first_not_of(' ');
  const auto e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

struct Script {
  const char* keys;
  const char* display;  // the display line after the script, trimmed
  double total;
  double memory;
  int bells;
};

// GoogleTest finds this overload by its name and prints the key script instead of the raw bytes of
// the parameter.
void PrintTo(const Script& s, std::ostream* os) { *os << '"' << s.keys << '"'; }

class CalcScripts : public ::testing::TestWithParam<Script> {};

TEST_P(CalcScripts, DisplayTotalMemoryAfterScript) {
  const Script& s = GetParam();
  run(keys_of(s.keys));
  EXPECT_EQ(trimmed(display()), s.display) << s.keys;
  EXPECT_DOUBLE_EQ(calc_state().total, s.total) << s.keys;
  EXPECT_DOUBLE_EQ(calc_state().memory, s.memory) << s.keys;
  EXPECT_EQ(fake.bells, s.bells) << s.keys;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CalcScripts,
    ::testing::Values(Script{"2+3=", "5.0000", 5, 0, 0},        //
                      Script{"2+3==", "8.0000", 8, 0, 0},       // '=' repeats the last operation
                      Script{"2+3===", "11.0000", 11, 0, 0},    //
                      Script{"200+10%", "20.0000", 200, 0, 0},  // 10 % of 200
                      Script{"200+10%=", "220.0000", 220, 0, 0},
                      Script{"5+-3=", "2.0000", 2, 0, 0},      // '-' replaces '+'
                      Script{"2+5M+", "5.0000", 2, 5, 0},      // M+ of the entry
                      Script{"2+5+M+", "7.0000", 7, 7, 0},     // M+ after an operator: the total
                      Script{"9M+C4M-MR", "5.0000", 0, 5, 0},  // memory recall
                      Script{"9M+MC", "9.0000", 0, 0, 0},      // memory clear shows the memory
                      Script{"1234567", "1,234,567.0000", 0, 0, 0},
                      Script{"1234567N", "-1,234,567.0000", 0, 0, 0},
                      Script{"9999999999", "999,999,999.0000", 0, 0, 1},  // tenth digit refused
                      Script{"1.12345", "1.1234", 0, 0, 1},               // fifth decimal refused
                      Script{"12.34\x7f", "12.3000", 0, 0, 0},            // delete the last decimal
                      Script{"6*7=C", "0.0000", 0, 0, 0}, Script{"1.5*3=", "4.5000", 4.5, 0, 0}));

TEST(Calc, DivisionByZeroShowsErrorAndClearsEntryAndTotal) {
  run(keys_of("10/0="));
  // The mark is searched for in the drawing log because the closing Q has already blanked it in
  // the cells.
  EXPECT_NE(std::find(fake.drawn.begin(), fake.drawn.end(), "3,2:\aError"), fake.drawn.end());
  EXPECT_EQ(fake.drawn.back(), "3,2:     ");  // the next key (Q) removed the mark
  EXPECT_DOUBLE_EQ(calc_state().entry, 0);
  EXPECT_DOUBLE_EQ(calc_state().total, 0);
  EXPECT_EQ(calc_state().pending, 0);
}

TEST(Calc, NextKeyAfterAnErrorClearsTheMark) {
  run(keys_of("10/0=4"));
  // The digit 4 first clears the mark and then starts a new entry, so both columns 2-6 and the
  // number are checked.
  EXPECT_EQ(fake.row(3, 2, 5), "     ");
  EXPECT_EQ(trimmed(display()), "4.0000");
}

TEST(Calc, TapeRecordsEntriesResultsAndReplacedOperators) {
  run(keys_of("5+-3="));
  // The lines are 5 with '+', the lone '-', 3 with '=', the result 2 without a label, and the
  // blank line that follows a result.
  ASSERT_EQ(calc_state().lines_written, 5);
  // The view shows the lines, numbered from 1, at column 28 of rows 1-13.
  EXPECT_EQ(fake.row(1, 28, 26), "            5.0000  +|   1");
  EXPECT_EQ(fake.row(2, 28, 26), std::string(20, ' ') + "-|   2");
  EXPECT_EQ(fake.row(3, 28, 26), "            3.0000  =|   3");
  EXPECT_EQ(fake.row(4, 28, 26), "            2.0000   |   4");
  EXPECT_EQ(fake.row(5, 28, 26), std::string(21, ' ') + "|   5");
  // No tape line has reached row 6, so it still shows the empty row painted with the frame,
  // without a line number.
  EXPECT_EQ(fake.row(6, 28, 26), std::string(21, ' ') + "|    ");
}

TEST(Calc, TapeWrapsAroundItsRingAndFollowsTheNewestLine) {
  std::string script;
  // Each "1+" writes one tape line, so 140 lines pass through a ring of 130. The first held is 140
  // - 130 = 10, and the view starts at 140 - 13 = 127.
  for (int i = 0; i < 140; ++i) script += "1+";
  run(keys_of(script));
  const CalcState& s = calc_state();
  EXPECT_EQ(s.lines_written, 140);
  EXPECT_EQ(s.first_held, 10);
  EXPECT_EQ(s.first_shown, 127);
  EXPECT_EQ(fake.row(13, 28, 26), "            1.0000  +| 140");
}

TEST(Calc, TapeViewScrollsBackToTheOldestLineThenRings) {
  std::vector<int> keys;
  for (int i = 0; i < 20; ++i) keys.insert(keys.end(), {'1', '+'});  // 20 lines, view 7-19
  for (int i = 0; i < 8; ++i) keys.push_back(KEY_UP);                // the eighth rings
  keys.push_back(KEY_DOWN);
  keys.push_back('Q');
  run(keys);
  // Seven steps up take the view from 7 to 0, the eighth only rings, and the step down ends at 1.
  // Line numbers are printed from 1, so the top row reads 2.
  EXPECT_EQ(calc_state().first_shown, 1);
  EXPECT_EQ(fake.bells, 1);
  EXPECT_EQ(fake.row(1, 28, 26), "            1.0000  +|   2");
}

TEST(Calc, SelectPutsTheValueCutToTheFieldWidth) {
  EXPECT_EQ(run(keys_of("12.5S"), 6), "12.500");
  EXPECT_EQ(run(keys_of("2+3=S"), 10), "5.0000");
  EXPECT_EQ(run(keys_of("7S"), 1), "7");
  // Only decimals are cut, as they stand.
  EXPECT_EQ(run(keys_of("2/3=S"), 4), "0.66");
  EXPECT_EQ(run(keys_of("10/3=S"), 5), "3.333");
  EXPECT_EQ(run(keys_of("12.5S"), 3), "12");  // no lone point
  EXPECT_EQ(run(keys_of("12.5S"), 2), "12");
  // Operations run from left to right without precedence: 0-2 is -2, divided by 3 it is about
  // -0.667, and four characters keep "-0.6".
  EXPECT_EQ(run(keys_of("0-2/3=S"), 4), "-0.6");
}

TEST(Calc, SelectRefusesAValueTheFieldCannotHold) {
  // After the refusal the calculator stays open, and the Q appended to the script closes it with
  // the field unchanged.
  EXPECT_EQ(run(keys_of("1234567S"), 6, "old"), "old");
  EXPECT_EQ(fake.refusals, 1);
  EXPECT_EQ(run(keys_of("123.5S"), 2, "x"), "x");
  // The count is 1 again because run resets the counters before each script.
  EXPECT_EQ(fake.refusals, 1);
  EXPECT_EQ(run(keys_of("0-12=S"), 2, "y"), "y");  // "-12.0000": a digit would go
  EXPECT_EQ(fake.refusals, 1);
}

TEST(Calc, QuitLeavesTheFieldAsItWas) { EXPECT_EQ(run(keys_of("42"), 6, "abc"), "abc"); }

TEST(Calc, WorksWithoutATapeWhenThePoolIsFull) {
  mem_reset();
  std::vector<void*> hog;
  while (void* p = mem_alloc(1024)) hog.push_back(p);
  while (void* p = mem_alloc(6)) hog.push_back(p);
  // The popup is set up by hand here because run would reset the pool and undo the filling.
  fake.clear();
  fake.keys = keys_of("2+3=");
  fake.next = 0;
  calc_set_screen(&kFake);
  char out[16] = "";
  EXPECT_EQ(calc_popup(out, 10), 0);
  calc_set_screen(nullptr);
  EXPECT_EQ(calc_state().tape_size, 0);
  EXPECT_DOUBLE_EQ(calc_state().total, 5);
  // Resets the filled pool, so that the hogged blocks need not be freed one by one.
  mem_reset();
}

TEST(Calc, WindowFailureEndsAtOnce) {
  fake.open_fails = true;
  calc_set_screen(&kFake);
  char out[8] = "";
  EXPECT_EQ(calc_popup(out, 6), -1);
  calc_set_screen(nullptr);
  // The fake screen is shared by the whole file, so the flag must go back or every later popup
  // would fail to open.
  fake.open_fails = false;
}

}  // namespace
