// Tests of the menu line and the program requests typed on it.
#include "lib/menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "lib/kbd.h"
#include "lib/msg.h"
#include "lib/pgm.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"
#include "tests/support/harness.h"
#include "tests/support/message_file.h"
#include "tests/support/tmpdir.h"

namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages (a refused request, a missing help file) as lines on row 23.
    write_line_messages(files_.path());
    setenv("QFILES", files_.path().c_str(), 1);
    ansi_station_fill(ses_station_record);
    scr_reset_windows();
    scr_choose_backend();
    kbd_discard_typeahead();
    scr_clear_screen();
    msg_shown = 0;
    std::strcpy(ses_module_code, "KXOE");
  }
  void TearDown() override {
    unsetenv("QFILES");
    kbd_discard_typeahead();
    scr_shutdown();
    ses_screen_active = 0;
    ses_module_code[0] = 0;
  }
  static std::string shown(int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) {
      const int ch = window_table[0].buf[row * 80 + c] >> 8;
      out.push_back(ch < 0x20 ? ' ' : static_cast<char>(ch));
    }
    return out;
  }
  int select(const std::string& keys, int mode) {
    con_.type(keys);
    const int choice = menu_select(items_, 4, mode);
    EXPECT_EQ(con_.keys_left(), 0u) << "keys left over";
    return choice;
  }
  const char* items_[5] = {nullptr, "Help", "Date", "New", "#"};
  FakeConsole con_;
  TempDir files_;
};

TEST_F(MenuTest, MenuLineText) {
  con_.type(harness::kF1);  // hands the answer field over: the line is still shown
  con_.type("d\r");
  EXPECT_EQ(menu_select(items_, 4, 1), 2);
  const std::string line = "Select- Quit,Help,Date,New,#:";
  EXPECT_NE(con_.output().find(line), std::string::npos);
  EXPECT_EQ(shown(22, 0, 29), "Date Selected." + std::string(15, ' '));
  con_.type("h");
  con_.type(harness::kF1);  // help, then the menu again
  con_.type(
      "\x7f"
      "n\r");
  EXPECT_EQ(menu_select(items_, 4, 1), 3);
}

struct AnswerCase {
  std::string keys;
  int mode;
  int choice;
};

TEST_F(MenuTest, Answers) {
  const AnswerCase cases[] = {
      {"d\r", 1, 2},
      {"DA\r", 1, 2},
      {"h\r", 0, 1},
      {"7\r", 1, 4 + 7},
      {"0\r", 1, 4 + 0},
      {"99\r", 1, 4 + 99},
      {"001\r", 1, 4 + 1},  // the number as atoi reads it: leading zeros
      {"5a\r", 1, 4 + 5},   // and anything after the digits
      {"100\rh\r", 1, 1},   // above 99: asked again
      {"099\r", 1, 4 + 99},
      {"#\rn\r", 1, 3},    // the number prompt, then an
                           // item
      {"\rx\rh\r", 1, 1},  // empty and unknown answers are asked again
      {"q\r", 1, 0},
      {"q\r", 3, 0},
      {"q\rn\r", 4, 3},      // Quit does nothing in another
                             // mode
      {"p5\rh\r", 3, 1},     // a program request refused in mode 3
      {"p1234\rh\r", 1, 1},  // not a program request: no item either
  };
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(select(c.keys, c.mode), c.choice) << c.keys << " mode " << c.mode;
  }
}

TEST_F(MenuTest, NumberPromptOnTheMessageLine) {
  EXPECT_EQ(select("#\rh\r", 1), 1);
  EXPECT_NE(con_.output().find("Please Enter A Number From The Above Menu\a"), std::string::npos);
  EXPECT_EQ(shown(23, 0, 41), std::string(41, ' '));  // cleared when the next answer was left
}

TEST_F(MenuTest, MenuLineIsCutToSixtyFourCharacters) {
  const char* items[] = {nullptr, "Alpha Bravo Charlie", "Delta Echo Foxtrot", "Golf Hotel India",
                         "Juliet Kilo"};
  con_.type("j\r");
  EXPECT_EQ(menu_select(items, 4, 1), 4);
  con_.type("q\r");
  EXPECT_EQ(menu_select(items, 4, 1), 0);
  EXPECT_EQ(shown(22, 0, 14), "Quit Selected.");
}

TEST_F(MenuTest, PAnswersThatAreNoRequestSelectItems) {
  const char* items[] = {nullptr, "Print", "Purge"};
  con_.type("p\r");
  EXPECT_EQ(menu_select(items, 2, 1), 1);
  con_.type("pu\r");
  EXPECT_EQ(menu_select(items, 2, 1), 2);
  con_.type("pri\r");
  EXPECT_EQ(menu_select(items, 2, 3), 1);
}

// The request that a chaining answer leaves for the dispatcher (a module
// without company files, so that no program directory is looked up).
std::string chained(const std::function<void()>& run) {
  pgm_request_text[0] = 0;
  try {
    run();
  } catch (const PgmReturn&) {
    return pgm_request_text;
  }
  return "(no chain)";
}

TEST_F(MenuTest, QuitAndProgramRequestsChain) {
  std::strcpy(ses_module_code, "TQMV");
  EXPECT_EQ(chained([&] { select("q\r", 0); }), "TQMV0002.OVR");
  EXPECT_EQ(chained([&] { select("q\r", 2); }), "KORAX.OVR");
  EXPECT_EQ(chained([&] { select("p5\r", 1); }), "TQMV0502.OVR");
  EXPECT_EQ(chained([&] { select("ptqmv3\r", 0); }), "TQMV0302.OVR");
}

struct RequestCase {
  const char* answer;
  const char* name;  // null: not a program request
};

TEST_F(MenuTest, ProgramRequestForms) {
  const RequestCase cases[] = {
      {"P5", "PKXOE05"},      {"P05", "PKXOE05"},    {"P12", "PKXOE12"},    {"PKXBL3", "PKXBL03"},
      {"PKXBL03", "PKXBL03"}, {"PKXBL", "PKXBL00"},  {"PK1BL2", "PK1BL02"}, {"P1234", nullptr},
      {"P123", nullptr},      {"P", nullptr},        {"P1X", nullptr},      {"PX", nullptr},
      {"PKXB1", nullptr},     {"PKXBL123", nullptr}, {"PKXBLX", nullptr},   {"P1XBL03", nullptr},
      {"PKX-L03", nullptr},   {"Q5", nullptr},
  };
  for (const RequestCase& c : cases) {
    char out[8] = "";
    const bool ok = menu_program_request(c.answer, "KXOE", out);
    EXPECT_EQ(ok, c.name != nullptr) << c.answer;
    if (c.name && ok) {
      EXPECT_STREQ(out, c.name) << c.answer;
    }
  }
}

TEST_F(MenuTest, BreakMenuAsAConsoleLine) {
  con_.take();
  con_.type("A");
  menu_break(0);
  const std::string out = con_.take();
  EXPECT_NE(out.find("\r\nAbort exit, Quit, Product menu, Module menu:_\b"), std::string::npos);
  EXPECT_NE(out.find("\r" + std::string(70, ' ') + "\r"), std::string::npos);
}

TEST_F(MenuTest, BreakMenuRestoresTheWindowAndEnds) {
  std::uint16_t cells[4] = {};
  window_table[1] = WindowEntry{0, 0, 2, 10, 1, 1, sizeof cells, cells};
  window_depth = 1;
  con_.type("a");
  menu_break(1);
  EXPECT_EQ(window_depth, 1);
  window_depth = 0;
  window_table[1] = WindowEntry{};
  std::strcpy(ses_module_code, "TQMV");
  EXPECT_EQ(chained([&] {
              con_.type("m");
              menu_break(1);
            }),
            "TQMV0002.OVR");
  EXPECT_EQ(chained([&] {
              con_.type("p");
              menu_break(1);
            }),
            "KORAX.OVR");
  std::strcpy(ses_module_code, "ORAX");
  EXPECT_EQ(chained([&] {
              con_.type("M");
              menu_break(1);
            }),
            "KORAX.OVR");
  EXPECT_EXIT(
      {
        con_.type("q");
        menu_break(1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
