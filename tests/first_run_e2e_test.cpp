// End to end: what a new station meets on its first run, on a data set of
// the kit (kxkit demo): the product menu's help and break menu, the module
// menus' help windows, number answers, a station configuration that cannot be
// opened, a second station starting while the first sits on the Date prompt,
// terminals that cannot show the screens, escape sequences of keys the
// station does not know, and the console restored after every fatal signal.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

constexpr char kProductMenu[] = "Select- Quit,Order Entry,Billing,Customer Information:";
constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd = "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "data' >'" +
                            dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  std::string user() const { return dir_.path() + "data/user/"; }
  std::string files() const { return dir_.path() + "data/files/"; }

  std::vector<std::string> env(int termno = 1, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> extra = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                      "TERMNO=" + std::to_string(termno)};
    extra.insert(extra.end(), more.begin(), more.end());
    return Terminal::default_env(extra);
  }

  std::unique_ptr<Terminal> product_menu(int termno = 1, int rows = 25, int cols = 80) const {
    return std::make_unique<Terminal>(std::vector<std::string>{bin_dir() + "KORAX.EXE"},
                                      env(termno), rows, cols);
  }

  TempDir dir_;
};

TEST_F(FirstRun, TheProductMenuHasItsHelpAndItsBreakMenuComesBackToIt) {
  auto t = product_menu();
  ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
  EXPECT_NE(t->row(21).find("F1=Help"), std::string::npos) << t->screen();
  t->type(harness::kF1);
  ASSERT_TRUE(t->wait_for("PRODUCT MENU", 3000)) << t->screen();
  EXPECT_EQ(t->screen().find("HELP.DAT"), std::string::npos) << t->screen();
  t->type("x");  // closes the help
  t->settle(300);
  ASSERT_TRUE(t->wait_for(kProductMenu, 3000, 22)) << t->screen();
  EXPECT_EQ(t->screen().find("PRODUCT MENU"), std::string::npos) << t->screen();
  // Ctrl-Z, then Module menu: the product level's menu is the product menu.
  t->type("\x1a");
  ASSERT_TRUE(t->wait_for("Abort exit, Quit, Product menu, Module menu:", 3000)) << t->screen();
  t->type("M");
  t->settle(300);
  EXPECT_EQ(t->screen().find("Error in loading overlay"), std::string::npos) << t->screen();
  ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
  t->type("Q\r");
  EXPECT_EQ(t->wait_exit(5000), 0);
}

// Program numbers on a module menu as the menu line reads them: the leading
// digits, whatever follows; above 99 nothing is taken.
TEST_F(FirstRun, ProgramNumbersAreReadByTheirLeadingDigits) {
  auto t = product_menu();
  ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
  t->type("O\r");
  ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  struct Case {
    const char* answer;
    const char* shows;  // on row 23, or "" for the menu asking again silently
  };
  const Case cases[] = {{"010", "Invalid Entry"}, {"10x", "Invalid Entry"}, {"100", ""}};
  for (const Case& c : cases) {
    t->type(std::string(c.answer) + "\r");
    t->settle(200);
    if (c.shows[0] != 0) {
      EXPECT_TRUE(t->wait_for(c.shows, 2000, 23)) << c.answer << "\n" << t->screen();
    } else {
      EXPECT_EQ(t->row(23).find_first_not_of(' '), std::string::npos) << c.answer << t->screen();
    }
    EXPECT_TRUE(t->wait_for(kModuleMenu, 2000, 22)) << c.answer << t->screen();
    EXPECT_EQ(t->row(22).find(c.answer), std::string::npos) << c.answer << t->screen();
  }
  // 000 is program 0: the product menu.
  t->type("000\r");
  EXPECT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
}

// A UTCONFIG.DAT that the system refuses is no other station's hold: one
// clear message naming it, then status 1, with no wait for a lock.
TEST_F(FirstRun, AConfigurationThatCannotBeOpenedEndsTheRunAtOnce) {
  const std::string config = user() + "UTCONFIG.DAT";
  struct Case {
    const char* what;
    std::string make;  // shell command that spoils the file
    bool as_root;      // also meaningful when the tests run as root
  };
  const Case cases[] = {
      {"read-only", "chmod 0444 '" + config + "'", false},
      {"a folder in its place", "rm -f '" + config + "' && mkdir '" + config + "'", true},
  };
  for (const Case& c : cases) {
    if (!c.as_root && geteuid() == 0) continue;  // root writes a read-only file
    ASSERT_EQ(std::system(c.make.c_str()), 0) << c.what;
    auto t = product_menu();
    EXPECT_EQ(t->wait_exit(5000), 1) << c.what << "\n" << t->screen();
    const std::string& out = t->output();
    EXPECT_NE(out.find("The station configuration cannot be opened"), std::string::npos)
        << c.what << "\n"
        << out;
    EXPECT_NE(out.find(config), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(out.find("is locked"), std::string::npos) << c.what << "\n" << out;
  }
}

// A station on the Date prompt does not keep the others out: a second
// station starts the product menu and a module menu meanwhile.
TEST_F(FirstRun, ASecondStationStartsWhileTheFirstSitsOnTheDatePrompt) {
  auto first = product_menu(1);
  ASSERT_TRUE(first->wait_for(kProductMenu, 5000, 22)) << first->screen();
  first->type("O\r");
  ASSERT_TRUE(first->wait_for(kModuleMenu, 5000, 22)) << first->screen();
  first->type("D\r");
  ASSERT_TRUE(first->wait_for("Enter New Date", 3000, 22)) << first->screen();
  auto second = product_menu(2);
  ASSERT_TRUE(second->wait_for(kProductMenu, 5000, 22)) << second->screen();
  second->type("B\r");
  ASSERT_TRUE(second->wait_for(kModuleMenu, 5000, 22)) << second->screen();
  EXPECT_EQ(second->output().find("is locked"), std::string::npos) << second->output();
  // The first station's answer still lands.
  first->type("12/24/99\r");
  EXPECT_TRUE(first->wait_for("12/24/99", 3000, 0)) << first->screen();
}

// Keys the station has no sequence for (PgUp, Home, End, F7, F12 of an ANSI
// terminal) type nothing into a field.
TEST_F(FirstRun, AnUnknownEscapeSequenceTypesNothingIntoAField) {
  auto t = product_menu();
  ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
  const int col = static_cast<int>(std::string(kProductMenu).size());
  t->type("\x1b[5~\x1b[1~\x1bOF\x1b[18~\x1b[24~");
  t->type("b");
  ASSERT_TRUE(t->wait_for("B", 2000, 22)) << t->screen();
  t->settle(150);
  EXPECT_EQ(t->row(22).substr(col, 4), "B___") << t->screen();
  t->type("\r");
  EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
}

// Without a locale that names a character set the terminal's set is
// unknown: frames and lines go out as ASCII and keep their places.
TEST_F(FirstRun, WithoutALocaleTheScreenIsDrawnInAscii) {
  std::vector<std::string> e = {"TERM=xterm", "QUSER=" + user(), "QFILES=" + files(),
                                "QPROGS=" + bin_dir(), "TERMNO=1"};
  Terminal t({bin_dir() + "KORAX.EXE"}, e);
  ASSERT_TRUE(t.wait_for(kProductMenu, 5000, 22)) << t.screen();
  t.type(harness::kF1);
  ASSERT_TRUE(t.wait_for("PRODUCT MENU", 3000)) << t.screen();
  t.settle(100);
  for (unsigned char c : t.output()) ASSERT_LT(c, 0x80) << t.screen();
  EXPECT_EQ(t.row(1), std::string(80, '-'));
  EXPECT_NE(t.screen().find("+------"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("|PRODUCT MENU"), std::string::npos) << t.screen();
}

// The console settings that count: line editing, echo, signals from keys,
// CR-to-LF on input and output processing.
struct ConsoleModes {
  bool icanon, echo, isig, icrnl, opost;
  bool operator==(const ConsoleModes&) const = default;
};

ConsoleModes modes_of(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return {(t.c_lflag & ICANON) != 0, (t.c_lflag & ECHO) != 0, (t.c_lflag & ISIG) != 0,
          (t.c_iflag & ICRNL) != 0, (t.c_oflag & OPOST) != 0};
}

// Every fatal signal leaves the console as it was before the program
// started, and the process still ends by that signal.
TEST_F(FirstRun, EveryFatalSignalLeavesTheConsoleAsItWas) {
  rlimit no_core{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);  // the children dump no core
  // The settings of a fresh pseudo-terminal, as the harness makes them.
  int ref_master = -1, ref_slave = -1;
  ASSERT_EQ(openpty(&ref_master, &ref_slave, nullptr, nullptr, nullptr), 0);
  const ConsoleModes before = modes_of(ref_slave);
  close(ref_master);
  close(ref_slave);
  ASSERT_TRUE(before.icanon && before.echo);
  const int signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
  for (const int sig : signals) {
    auto t = product_menu();
    ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
    ASSERT_FALSE(modes_of(t->master_fd()).echo) << "raw while it runs";
    ASSERT_EQ(kill(t->pid(), sig), 0);
    EXPECT_EQ(t->wait_exit(5000), 128 + sig) << strsignal(sig);
    EXPECT_EQ(modes_of(t->master_fd()), before) << strsignal(sig);
  }
}

// A terminal that cannot show the screens gets one line before any screen
// is drawn, and the run ends with status 1.
TEST_F(FirstRun, ATerminalThatCannotShowTheScreensGetsOneLine) {
  struct Case {
    const char* what;
    int rows, cols;
    const char* term;
    const char* says;
  };
  const Case cases[] = {
      {"40 columns", 25, 40, "xterm", "the screens need 24 x 80"},
      {"20 rows", 20, 80, "xterm", "the screens need 24 x 80"},
      {"no cursor addressing", 25, 80, "dumb", "cannot move the cursor"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> e = env();
    for (std::string& v : e)
      if (v.rfind("TERM=", 0) == 0) v = std::string("TERM=") + c.term;
    Terminal t({bin_dir() + "KORAX.EXE"}, e, c.rows, c.cols);
    EXPECT_EQ(t.wait_exit(5000), 1) << c.what << "\n" << t.output();
    EXPECT_NE(t.output().find(c.says), std::string::npos) << c.what << "\n" << t.output();
    EXPECT_EQ(t.output().find("Select-"), std::string::npos) << c.what << "\n" << t.output();
  }
}

// A change of the terminal's size repaints the whole screen, pop-up windows
// included, from what the screen routines keep.
TEST_F(FirstRun, AResizeRepaintsTheWholeScreen) {
  auto t = product_menu();
  ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
  t->type(harness::kF1);
  ASSERT_TRUE(t->wait_for("PRODUCT MENU", 3000)) << t->screen();
  t->settle(100);
  const std::size_t mark = t->output().size();
  winsize ws{};
  ws.ws_row = 30;
  ws.ws_col = 100;
  ASSERT_EQ(ioctl(t->master_fd(), TIOCSWINSZ, &ws), 0);
  t->settle(300);
  const std::string again = t->output().substr(mark);
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos) << again;
  EXPECT_NE(again.find("Customer Information"), std::string::npos) << again;
  EXPECT_NE(again.find("PRODUCT MENU"), std::string::npos) << again;
  EXPECT_NE(again.find("Touch any key to continue:"), std::string::npos) << again;
  // The window still takes its key, and the menu answers.
  t->type("x");
  t->settle(200);
  t->type("Q\r");
  EXPECT_EQ(t->wait_exit(5000), 0) << t->screen();
}

}  // namespace
