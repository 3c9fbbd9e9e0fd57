// Library start-up and the end of the run: station numbers from TERMNO, the
// type from OSTYPE, the directory checks (exclusive create, no following of
// links), exit statuses and the end signals. Whatever sets the process-wide
// start-up state runs in a child process.
#include "lib/sys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "tests/support/dialog_console.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace fs = std::filesystem;

namespace {

// The stream iterators copy each byte unformatted, so blanks and line ends survive. A file that
// cannot be opened gives an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs fn in a child process with a clean directory environment; its answer.
int in_child(const std::function<int()>& fn) {
  // The start-up flags are process-wide and set once, so each case needs its own process.
  // Inherited variables are cleared before fn runs. The answer is the exit status, whether fn
  // returns it or the run ends inside fn.
  ChildStation child([&](ChildStation&) {
    for (const char* v : {"QUSER", "QPROGS", "QFILES", "TERMNO", "OSTYPE"}) os_env_set(v, nullptr);
    return fn();
  });
  return child.join();
}

TEST(SysStation, TermnoIsTakenModulo32) {
  struct Case {
    const char* text;
    int station;
  };
  // For "-1" the digit gives 1 and the sign turns it into (32 - 1) % 32 = 31. The twenty nines do
  // not overflow because the remainder is taken at each digit: 9, 3, 7, 15, 31, and from there 319
  // % 32 stays 31.
  const Case cases[] = {
      {"0", 0},   {"5", 5},   {"31", 31}, {"32", 0},   {"33", 1},
      {"-1", 31}, {"abc", 0}, {"7x", 7},  {" 12", 12}, {"99999999999999999999", 31}};
  for (const Case& c : cases) EXPECT_EQ(sys_station_from_text(c.text), c.station) << c.text;
}

TEST(SysStation, FirstCallReadsTermnoOnceAndKeepsTheNumber) {
  EXPECT_EQ(in_child([] {
              os_env_set("TERMNO", "33");
              const int first = sys_station_init();
              os_env_set("TERMNO", "4");
              // Both calls give 33 % 32 = 1, hence 1 * 10 + 1 = 11. A second reading of TERMNO
              // would make it 14.
              return first * 10 + sys_station_number();
            }),
            11);
  EXPECT_EQ(in_child([] { return sys_station_number(); }), 0);
}

TEST(SysInit, OstypeReplacesTheDetectedTypeAndSetsThePrinterCount) {
  EXPECT_EQ(sys_detect_os(), 5);
  struct Case {
    const char* ostype;  // null: not set
    int type;
    int printers;
  };
  // Types 9, 19 and 8 have no branch of their own in sys_init and keep the count of 5. "junk" has
  // no digits, so it reads as type 0.
  const Case cases[] = {{nullptr, 5, 5}, {"6", 6, 10},  {"7", 7, 7}, {"23", 23, 31},
                        {"9", 9, 5},     {"19", 19, 5}, {"8", 8, 5}, {"junk", 0, 5}};
  for (const Case& c : cases) {
    const int answer = in_child([&] {
      if (c.ostype != nullptr) os_env_set("OSTYPE", c.ostype);
      sys_init();
      // Three results are packed into one exit status: bit 0 for the printer count, bit 1 for the
      // version, the type above them. The largest, 23 * 8 + 3 = 187, still fits in the eight bits
      // a status carries.
      return sys_os_type * 8 + (sys_printer_count == c.printers ? 1 : 0) +
             (sys_netware_version == 0 ? 2 : 0);
    });
    EXPECT_EQ(answer, c.type * 8 + 3) << (c.ostype ? c.ostype : "(unset)");
  }
}

// TERMNO as a terminal sets it: a number 0-99; anything else ends the run at
// start-up with a line that says what it must be.
TEST(SysInit, ATermnoThatIsNoNumberIsRefused) {
  struct Case {
    const char* text;
    bool valid;
  };
  // This check is stricter than sys_station_from_text, which would read "-1" as 31 and "7x" as 7.
  // The empty text is invalid here, but sys_check_termno lets it pass before asking.
  const Case cases[] = {{"0", true},    {"7", true},   {"31", true},   {"99", true},
                        {" 12 ", true}, {"", false},   {"100", false}, {"-1", false},
                        {"abc", false}, {"7x", false}, {"1 2", false}};
  for (const Case& c : cases) EXPECT_EQ(sys_termno_valid(c.text), c.valid) << c.text;
  EXPECT_EQ(in_child([] {
              os_env_set("TERMNO", "33");
              sys_init();
              return sys_station_number();
            }),
            1);
  for (const char* bad : {"abc", "-1", "100"}) {
    EXPECT_EQ(in_child([&] {
                os_env_set("TERMNO", bad);
                sys_init();
                // Reached only if sys_init returns, so 7 would mean the value was accepted; the
                // refusal ends the child with status 1.
                return 7;
              }),
              1)
        << bad;
  }
}

TEST(SysInit, EnvNumberReadsASignAndDigits) {
  EXPECT_EQ(sys_env_number("23"), 23);
  EXPECT_EQ(sys_env_number("-4"), -4);
  EXPECT_EQ(sys_env_number("6abc"), 6);
  EXPECT_EQ(sys_env_number(""), 0);
  // The running value is held at 32768 while digits follow, then cut to 32767 once the sign is
  // applied. That order keeps -32768 reachable.
  EXPECT_EQ(sys_env_number("999999"), 32767);
}

TEST(SysDirs, WritableDirectoryPassesAndLeavesNoTestFile) {
  TempDir d;
  EXPECT_EQ(sys_dir_writable(d.path().c_str()), 0);
  EXPECT_TRUE(fs::is_empty(d.path()));
  EXPECT_EQ(sys_dir_writable((d.path() + "missing/").c_str()), -1);
}

TEST(SysDirs, PrefixWithoutSlashTestsBesideIt) {
  TempDir d;
  // "DATA" without a slash: the test file is DATAQ2YXTF00.TMP beside it.
  EXPECT_EQ(sys_dir_writable((d.path() + "DATA").c_str()), 0);
  EXPECT_TRUE(fs::is_empty(d.path()));
}

TEST(SysDirs, PlantedLinkIsRemovedNotFollowedAndOldFileReplaced) {
  TempDir d;
  TempDir elsewhere;
  const std::string target = elsewhere.path() + "precious";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // probe runs.
  std::ofstream(target) << "keep";
  // The 00 is the station number as this process sees it, so the planted name matches the probe's
  // only while that number is 0.
  fs::create_symlink(target, d.path() + "Q2YXTF00.TMP");
  EXPECT_EQ(sys_dir_writable(d.path().c_str()), 0);
  EXPECT_EQ(read_all(target), "keep");
  // symlink_status looks at the link itself. A plain exists would follow it to the target, which
  // is still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(d.path() + "Q2YXTF00.TMP")));

  std::ofstream(d.path() + "Q2YXTF00.TMP") << "left by a crash";
  EXPECT_EQ(sys_dir_writable(d.path().c_str()), 0);
  EXPECT_TRUE(fs::is_empty(d.path()));
}

TEST(SysDirs, UnwritableVariableEndsTheRunWithStatusOne) {
  TempDir d;
  const std::string good = d.path();
  EXPECT_EQ(in_child([&] {
              os_env_set("QUSER", good.c_str());
              os_env_set("QFILES", good.c_str());
              sys_init();
              // QPROGS stays unset and is skipped, so 7 shows that unset and writable directories
              // both let sys_init return.
              return 7;
            }),
            7);
  for (const char* var : {"QUSER", "QPROGS", "QFILES"}) {
    EXPECT_EQ(in_child([&] {
                os_env_set(var, (good + "no/such/").c_str());
                sys_init();
                return 7;
              }),
              1)
        << var;
  }
}

// The message names the variable, the folder and the test file tried, and
// tells a value without its closing '/'.
TEST(SysDirs, TheMessageNamesTheVariableAndTheFolderTried) {
  TempDir d;
  const std::string missing = d.path() + "no/such";
  ChildStation child([&](ChildStation& me) {
    // The exit hook below captures nothing, so what it needs is reached through statics.
    static ChildStation* self = &me;
    static DialogConsole* console = nullptr;
    static std::string want;
    DialogConsole con;
    console = &con;
    want =
        "QFILES=" + missing + ": no file can be created there (tried " + missing + "Q2YXTF00.TMP).";
    for (const char* v : {"QUSER", "QPROGS", "QFILES", "TERMNO", "OSTYPE"}) os_env_set(v, nullptr);
    os_env_set("QFILES", missing.c_str());
    // The hook runs at the very end of the clean-up, after scr_flush, when the whole message has
    // been put out. It must not return, since the callers of the exit rely on that.
    os_calls.exit_process = [](int status) {
      const std::string& out = console->output();
      const bool ok = out.find("Invalid Environment Variable \"QFILES\".") != std::string::npos &&
                      out.find(want) != std::string::npos &&
                      out.find("end it with '/'") != std::string::npos;
      self->signal(ok ? 'y' : 'n');
      _exit(status);
    };
    sys_initialised = false;  // the console's set-up ran it before QFILES was set
    sys_init();
    return 7;
  });
  // The verdict on the text travels as a signal, leaving the exit status free to show the fatal
  // end's 1.
  EXPECT_EQ(child.await(), 'y');
  EXPECT_EQ(child.join(), 1);
}

TEST(SysExit, StatusOfEachEnd) {
  // The return type is spelled out because the body returns nothing: sys_exit never comes back,
  // and the lambda would otherwise be void and not fit the int function.
  EXPECT_EQ(in_child([]() -> int { sys_exit(0); }), 0);
  EXPECT_EQ(in_child([]() -> int { sys_exit(SIGTERM); }), 255);
  EXPECT_EQ(in_child([]() -> int { sys_fatal_exit(); }), 1);
}

TEST(SysExit, EndSignalsEndTheRunInterruptAndStopAreIgnored) {
  for (const int sig : {SIGHUP, SIGTERM, SIGQUIT}) {
    EXPECT_EQ(in_child([&] {
                (void)sys_station_init();
                // The handlers exist only after sys_station_init; without it the signal's default
                // action would kill the child before any clean-up. The 3 is returned only if the
                // signal did not end the run.
                std::raise(sig);
                return 3;
              }),
              255)
        << sig;
  }
  EXPECT_EQ(in_child([] {
              (void)sys_station_init();
              // By default the first signal would end the child and the second would stop it, so
              // reaching 3 shows both are ignored.
              std::raise(SIGINT);
              std::raise(SIGTSTP);
              return 3;
            }),
            3);
}

TEST(SysDelay, SleepsAboutAMillisecond) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) sys_delay();
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  // Five waits of a millisecond give at least 5000 microseconds. There is no upper bound, since a
  // sleep may last longer on a busy machine.
  EXPECT_GE(us, 5000);
}

}  // namespace
