// The one clock: a fixed time wins until it is given back, the system clock
// agrees with the C library's local time, and the sleep waits.
#include "platform/os_clock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os_calls.h"

namespace {

// Run as the child of FaketimeFixesTheClockOfAWholeProcess: prints what the
// clock says and ends before any test runs.
const bool g_child_printed = [] {
  if (!::getenv("KX_OS_CLOCK_CHILD")) return false;
  const OsClockTime t = os_clock_now();
  ::printf("TODAY=%d-%d-%d\n", t.year, t.month, t.day);
  ::fflush(stdout);
  ::_exit(0);
}();

TEST(OsClock, FixedTimeWinsUntilUnfixed) {
  os_clock_fix(OsClockTime{2004, 5, 10, 13, 7, 9});
  const OsClockTime a = os_clock_now();
  EXPECT_EQ(a.year, 2004);
  EXPECT_EQ(a.month, 5);
  EXPECT_EQ(a.day, 10);
  EXPECT_EQ(a.hour, 13);
  EXPECT_EQ(a.minute, 7);
  EXPECT_EQ(a.second, 9);
  os_clock_unfix();
  const time_t now = ::time(nullptr);
  struct tm tm {};
  ::localtime_r(&now, &tm);
  const OsClockTime b = os_clock_now();
  EXPECT_EQ(b.year, tm.tm_year + 1900);
  EXPECT_GE(b.month, 1);
  EXPECT_LE(b.month, 12);
}

TEST(OsClock, ReadsGoThroughTheCallTable) {
  os_fault_clear();
  (void)os_clock_now();
  EXPECT_EQ(os_fault_calls(OsCall::ClockGet), 1);
  os_fault_arm(OsCall::ClockGet, 1, OS_EIO);
  const OsClockTime t = os_clock_now();  // falls back to the epoch
  EXPECT_LE(t.year, 1970);
  os_fault_clear();
}

TEST(OsClock, FaketimeFixesTheClockOfAWholeProcess) {
  // A child run under faketime sees the faked date through os_clock_now().
  // faketime's library preloaded directly (its wrapper's named semaphores,
  // left behind by killed runs, can stop a start when a process number
  // comes round again).
  const char* lib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  if (::access(lib, R_OK) != 0) GTEST_SKIP() << "faketime not installed";
  int fd[2];
  ASSERT_EQ(::pipe(fd), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fd[1], 1);
    ::close(fd[0]);
    ::setenv("KX_OS_CLOCK_CHILD", "1", 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    const std::string self = "/proc/self/exe";
    char exe[4096];
    const long n = ::readlink(self.c_str(), exe, sizeof exe - 1);
    if (n <= 0) ::_exit(3);
    exe[n] = 0;
    ::setenv("LD_PRELOAD", lib, 1);
    ::setenv("FAKETIME", "@2004-05-10 13:07:00", 1);
    ::execl(exe, exe, static_cast<char*>(nullptr));
    ::_exit(4);
  }
  ::close(fd[1]);
  std::string out;
  char buf[256];
  long n;
  while ((n = ::read(fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_NE(out.find("TODAY=2004-5-10"), std::string::npos) << out;
}

TEST(OsClock, SleepWaitsAboutTheTimeAsked) {
  struct timespec a {
  }, b{};
  ::clock_gettime(CLOCK_MONOTONIC, &a);
  os_sleep_ms(3);
  ::clock_gettime(CLOCK_MONOTONIC, &b);
  const long us = (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_nsec - a.tv_nsec) / 1000;
  EXPECT_GE(us, 2500);
  os_sleep_ms(0);
  os_sleep_ms(-5);
}

}  // namespace
