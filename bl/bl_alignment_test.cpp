// The alignment test on a small label layout (three across, two lines) over
// the kit's demo message and help files: what each answer does, what a test
// print sends, the printer closed and opened again between tries (each test
// print its own job on a print queue), a reopen that fails, and a wait while
// every printer handle is taken.
#include "bl/bl_alignment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/mem.h"
#include "lib/prn.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "platform/os_print.h"
#include "tests/support/dialog_console.h"
#include "tests/support/harness.h"
#include "tests/support/program_run.h"
#include "tools/kit/kit_layouts.h"

namespace {

// Layout 9 of program 11: three labels of ten columns, a variable on line 1,
// a text and a data field on line 2.
constexpr char kLabels[] = R"(
module = "KXBL"
company = "07"
[[layout]]
program = 11
number = 9
name = "Test Labels"
page_length = 6
width = 30
[[layout.section]]
number = 1
type = "R"
across = [0, 10, 20]
picture = '''
{a_____}
BOX {b___}
'''
fields.a = { var = 1, type = "T" }
fields.b = { data = ["KXBL", 1, 2, 6], type = "T" }
)";

// One test print: each line of the section for each of the three labels.
constexpr char kPattern[] =
    "XXXXXXXX  XXXXXXXX  XXXXXXXX  \r\n"
    "BOX XXXXXXBOX XXXXXXBOX XXXXXX\r\n";

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// What the print queue was handed, one entry per job.
std::vector<std::string> g_jobs;
int fake_lp(const char*, char* const argv[]) {
  g_jobs.push_back(slurp(argv[3]));
  return 0;
}

// The printer handles the test takes, and the moments it takes or frees one.
std::vector<int> g_taken;
bool g_take_on_close = false;
int g_free_after_sleeps = 0;
int g_sleeps = 0;
OsCallTable g_real;

void take_handle() {
  int h = -1;
  static const char* const kNames[] = {"LPT2", "LPT3", "COM1", "COM2"};
  const char* name = kNames[g_taken.size() % 4];
  ASSERT_EQ(os_print_open(name, os_env_get("QUSER"), sys_station_number(), &h), 0) << name;
  g_taken.push_back(h);
}

int close_then_take(int fd) {
  const int rc = g_real.close(fd);
  if (g_take_on_close) {
    g_take_on_close = false;
    take_handle();
  }
  return rc;
}

int sleep_then_free(long ns) {
  if (++g_sleeps == g_free_after_sleeps && !g_taken.empty()) {
    (void)os_print_close(g_taken.back());
    g_taken.pop_back();
  }
  return g_real.sleep_ns(ns);
}

// An Open fault armed for the printer's own file (the settings file is read
// before it).
int refuse_the_printer(const char* path, int flags, int mode) {
  if (std::strstr(path, "LPT1.PRN") != nullptr) os_fault_arm(OsCall::Open, 1, OS_EACCES);
  return g_real.open(path, flags, mode);
}

class Alignment : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::array<std::uint8_t, 36>> recs;
    std::string why;
    ASSERT_TRUE(kit_layout_records(toml::parse(kLabels), recs, why)) << why;
    ASSERT_EQ(kit_write_layout_file(demo_.user() + "KXBL07PL.DAT", recs), 0);
    mem_reset();
    std::strcpy(ses_module_code, "KXBL");
    std::strcpy(ses_company, "07");
    ses_program_number = 11;
    sys_os_type = 5;
    sys_printer_count = 5;
    rpt_layout_number = 9;
    ASSERT_EQ(rpt_load_layout(), 0);
    g_real = os_calls;
    g_jobs.clear();
    g_taken.clear();
    g_take_on_close = false;
    g_free_after_sleeps = 0;
    g_sleeps = 0;
  }
  void TearDown() override {
    os_calls = g_real;
    prn_close();
    for (int h : g_taken) (void)os_print_close(h);
    g_taken.clear();
    os_fault_clear();
    rpt_finish_output();
    rpt_release_layout();
    rec_close_all();
    mem_reset();
  }

  // The destination as rpt_select_destination leaves it.
  void choose(char dest) {
    report_context.dest = static_cast<std::uint8_t>(dest);
    rpt_line_counter = 0;
    if (dest == 'P' || dest == 'C') {
      ASSERT_EQ(prn_open(1), 0);
    }
  }
  // Types keys; the number of keys typed before them.
  std::size_t type(std::string_view keys) {
    const std::size_t before = typed_;
    con_.type(keys);
    typed_ += keys.size();
    return before;
  }
  std::string spool() const { return slurp(demo_.user() + "SPOOL/LPT1.PRN"); }
  void forget_spool() const { std::remove((demo_.user() + "SPOOL/LPT1.PRN").c_str()); }

  DemoData demo_;
  DialogConsole con_;
  std::size_t typed_ = 0;
};

TEST_F(Alignment, EachAnswerAsksPrintsOrLeaves) {
  struct Case {
    const char* what;
    char dest;
    const char* keys;  // Escape (up arrow) follows when the result is 45
    int result;
    int prints;         // test prints in the spool file
    const char* shown;  // row 23 when the answer after the first was read
  };
  const Case cases[] = {
      {"Y at once", 'P', "Y\r", 0, 0, nullptr},
      {"N offered, then y", 'P', "\ry\r", 1, 1, nullptr},
      {"N twice, then Y", 'P', "N\rN\rY\r", 2, 2, nullptr},
      {"in a print mode", 'C', "N\rY\r", 1, 1, nullptr},
      {"Escape", 'P', "", RC_BACK, 0, nullptr},
      {"Escape after a test print", 'P', "N\r", RC_BACK, 1, nullptr},
      {"another answer", 'P', "Q\rY\r", 0, 0, "81/62R-Invalid Entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forget_spool();
    choose(c.dest);
    const std::size_t first = type(c.keys);
    if (c.result == RC_BACK) (void)type(harness::kUp);
    EXPECT_EQ(bl_alignment_test(1, 3, 2), c.result);
    EXPECT_EQ(con_.keys_left(), 0u);
    // The question stood on row 22 with the answer's cursor at column 73.
    EXPECT_EQ(con_.row_at_key(first, 22).substr(55), "Alignment Correct N (Y/N)");
    EXPECT_EQ(con_.cursor_at_key(first), std::make_pair(22, 73));
    EXPECT_EQ(con_.row(22).find("Alignment"), std::string::npos) << "blanked after the answer";
    // Escape leaves the printer closed; otherwise it is open for the labels.
    EXPECT_EQ(prn_current, c.result == RC_BACK ? -1 : 1);
    prn_close();
    EXPECT_EQ(spool(), times(kPattern, c.prints));
    if (c.shown) {
      EXPECT_NE(con_.row_at_key(first + 2, 23).find(c.shown), std::string::npos);
    }
  }
}

TEST_F(Alignment, TheScreenAndAFileNeedNoTest) {
  for (const char dest : {'S', 'F'}) {
    choose(dest);
    EXPECT_EQ(bl_alignment_test(1, 3, 2), 0) << dest;
    EXPECT_EQ(con_.row(22).find("Alignment"), std::string::npos) << dest;
  }
  EXPECT_EQ(con_.keys_left(), 0u);
}

TEST_F(Alignment, TheAuxiliaryPortPrintsToTheConsoleWithoutAPrinter) {
  choose('A');
  con_.clear_output();
  (void)type("N\rN\rY\r");
  EXPECT_EQ(bl_alignment_test(1, 3, 2), 2);
  EXPECT_EQ(prn_current, -1);
  EXPECT_FALSE(std::ifstream(demo_.user() + "SPOOL/LPT1.PRN").good());
  const std::string out = con_.output();
  const std::size_t one = out.find("XXXXXXXX  XXXXXXXX  XXXXXXXX");
  ASSERT_NE(one, std::string::npos) << out;
  EXPECT_NE(out.find("BOX XXXXXXBOX XXXXXXBOX XXXXXX", one), std::string::npos);
  EXPECT_NE(out.find("XXXXXXXX  XXXXXXXX  XXXXXXXX", one + 1), std::string::npos) << "twice";
}

TEST_F(Alignment, EachTestPrintLeavesThePrinterAsAJobOfItsOwn) {
  std::ofstream(demo_.user() + "PRINTERS.CFG") << "LPT1 = queue labels\n";
  os_calls.spawn_wait = fake_lp;
  choose('P');
  (void)type("N\rN\rY\r");
  EXPECT_EQ(bl_alignment_test(1, 3, 2), 2);
  ASSERT_EQ(g_jobs.size(), 2u) << "closed after each test print";
  EXPECT_EQ(g_jobs[0], kPattern);
  EXPECT_EQ(g_jobs[1], kPattern);
  EXPECT_EQ(prn_current, 1) << "opened again for the labels";
}

TEST_F(Alignment, APrinterThatCannotBeOpenedAgainEndsTheTestWith9) {
  choose('P');
  (void)type("N\r");
  // From now on the printer's file refuses to open.
  os_calls.open = refuse_the_printer;
  EXPECT_EQ(bl_alignment_test(1, 3, 2), RC_NO_DRIVE);
  EXPECT_EQ(prn_current, -1);
  EXPECT_EQ(con_.keys_left(), 0u) << "not asked again";
  EXPECT_NE(con_.row(23).find("81/9R-Printer Or Drive Not Available"), std::string::npos)
      << con_.row(23);
  EXPECT_EQ(spool(), kPattern);
}

TEST_F(Alignment, WhileEveryHandleIsTakenItWaitsUntilOneIsFreeOrEscape) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "a handle freed");
    choose('P');
    while (g_taken.size() + 1 < OS_PRINT_HANDLES) take_handle();
    // The handle the test print gives back is taken at once.
    g_take_on_close = true;
    g_sleeps = 0;
    g_free_after_sleeps = escape ? 0 : 3;
    os_calls.close = close_then_take;
    os_calls.sleep_ns = sleep_then_free;
    (void)type("N\r");
    const std::size_t wait = type(escape ? harness::kEscape : "Y\r");
    const int rc = bl_alignment_test(1, 3, 2);
    os_calls.close = g_real.close;
    os_calls.sleep_ns = g_real.sleep_ns;
    EXPECT_EQ(con_.keys_left(), 0u);
    if (escape) {
      EXPECT_EQ(rc, RC_BACK);
      EXPECT_EQ(prn_current, -1);
      EXPECT_EQ(g_sleeps, 0) << "Escape was already typed";
      EXPECT_NE(con_.row(23).find("81/10R-Printer Busy - Waiting"), std::string::npos);
    } else {
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(prn_current, 1);
      EXPECT_EQ(g_sleeps, 3) << "a sleep between tries, opened once a handle was free";
      EXPECT_NE(con_.row_at_key(wait, 23).find("81/10R-Printer Busy - Waiting"), std::string::npos)
          << con_.row_at_key(wait, 23);
    }
    prn_close();
    for (int h : g_taken) (void)os_print_close(h);
    g_taken.clear();
  }
}

}  // namespace
