// The failure ladder run for real: test overlays and the real launcher in a
// temporary folder, started with exec all the way. A request that cannot be
// run shows the load error, then the module menu runs, then the product
// menu; a product menu that cannot be started ends the run with status 1.
// The current directory holds a planted launcher that must never run. Also:
// each real overlay executable, alone, fails its way down to the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tmpdir.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;  // exit status, or -1 when a signal ended it
  std::string out;
};

std::string bin(const char* name) { return std::string(KX_BIN_DIR) + "/" + name; }

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs path with args in cwd and the given variables (others of the
// configuration removed), keys on its input; its status and output.
Outcome run_program(const std::string& path, const std::vector<std::string>& args,
                    const std::string& cwd, const std::map<std::string, std::string>& env,
                    const std::string& keys = "\r\r\r\r\r\r") {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[1]);
    close(out[0]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const char* v : {"QUSER", "QPROGS", "QFILES", "TERMNO", "OSTYPE", "QHELP"}) unsetenv(v);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // A program that ends before it reads its keys (a fatal stop at start-up)
  // closes the pipe first: the write then fails with EPIPE instead of
  // killing the test with SIGPIPE. The child was forked with the default
  // action, so the program's own handling of the signal is unchanged.
  struct sigaction quiet{}, saved{};
  quiet.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &quiet, &saved);
  (void)!write(in[1], keys.data(), keys.size());
  sigaction(SIGPIPE, &saved, nullptr);
  close(in[1]);
  Outcome r;
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "no end within 20 s: " << r.out;
      break;
    }
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return r;
}

class Ladder : public ::testing::Test {
 protected:
  void SetUp() override {
    install("KORAXC.EXE", bin("KORAXC.EXE"));
    // A launcher planted in the current (data) directory: must never run.
    const std::string planted = cwd_.path() + "KORAXC.EXE";
    std::ofstream(planted) << "#!/bin/sh\ntouch " << cwd_.path() << "PLANTED\n";
    fs::permissions(planted, fs::perms::owner_all);
  }
  void TearDown() override { EXPECT_FALSE(fs::exists(cwd_.path() + "PLANTED")); }

  void install(const std::string& as, const std::string& from = bin("ladder_prog")) {
    fs::copy_file(from, progs_.path() + as, fs::copy_options::overwrite_existing);
  }
  Outcome start(const std::string& exe, const std::string& request, const std::string& plan,
                bool qprogs = false) {
    std::map<std::string, std::string> env{{"LADDER_PLAN", plan}, {"LADDER_TRACE", trace_file()}};
    if (qprogs) env["QPROGS"] = progs_.path();
    return run_program(progs_.path() + exe, {request}, cwd_.path(), env);
  }
  std::string trace_file() const { return cwd_.path() + "TRACE"; }
  std::string trace() const { return read_file(trace_file()); }

  TempDir progs_;  // where the overlays and the launcher are installed
  TempDir cwd_;    // the current directory
};

TEST_F(Ladder, FailingProgramRunsTheModuleMenuWhichRunsTheProductMenu) {
  install("KXOE0002.EXE");
  install("KORAX.EXE");
  const Outcome r = start("KXOE0002.EXE", "KXOE0102.OVR", "KXOE01=P04,KXOE00=MAINMENU");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(trace(), "KXOE01\nKXOE00\nKORAX\n");
  EXPECT_NE(r.out.find("Error in loading overlay -KXOE0402.OVR, code: x'0001' errno:2:"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Touch any key to continue:"), std::string::npos);
}

TEST_F(Ladder, FailingModuleMenuRunsTheProductMenu) {
  install("KXOE0002.EXE");
  install("KORAX.EXE");
  const Outcome r = start("KXOE0002.EXE", "KXOE0102.OVR", "KXOE01=P04");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(trace(), "KXOE01\nKORAX\n");
  EXPECT_NE(r.out.find("Error in loading overlay -KXOE0402.OVR"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error in loading overlay -KXOE0002.OVR, code: x'0001' errno:0:"),
            std::string::npos)
      << r.out;
}

TEST_F(Ladder, ProductMenuThatCannotStartEndsTheRunWithStatusOne) {
  install("KXOE0002.EXE");
  const Outcome r = start("KXOE0002.EXE", "KXOE0102.OVR", "KXOE01=P04,KXOE00=MAINMENU");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(trace(), "KXOE01\nKXOE00\n");
  EXPECT_NE(r.out.find("Error in loading overlay -KORAX.OVR, code: x'0001' errno:2: status -1."),
            std::string::npos)
      << r.out;
}

TEST_F(Ladder, ProgramsOfOtherOverlaysRunThroughTheLauncher) {
  install("KXOE0002.EXE");
  install("KXOE0102.EXE");
  install("KORAX.EXE");
  for (const bool qprogs : {false, true}) {
    fs::remove(trace_file());
    const Outcome r =
        start("KXOE0002.EXE", "KXOE0102.OVR", "KXOE01=P04,KXOE04=PKXOE02,KXOE02=MAINMENU", qprogs);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(trace(), "KXOE01\nKXOE04\nKXOE02\nKORAX\n") << "QPROGS " << qprogs;
    EXPECT_EQ(r.out.find("Error in loading overlay"), std::string::npos) << r.out;
  }
}

TEST_F(Ladder, TooLongARequestIsRefusedNotCut) {
  install("KXOE0002.EXE");
  install("KORAX.EXE");
  const std::string request = std::string(60, 'd') + "/KXOE0102.OVR";
  const Outcome r = start("KXOE0002.EXE", request, "KXOE01=END");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(trace(), "KORAX\n");  // never KXOE01 from a cut request
  EXPECT_NE(r.out.find("Error in loading overlay -"), std::string::npos) << r.out;
}

// A running overlay, talked to while it runs.
class Session {
 public:
  Session(const std::string& path, const std::string& request,
          const std::map<std::string, std::string>& env, const std::string& cwd) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      execl(path.c_str(), path.c_str(), request.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Session() {
    if (in_ >= 0) close(in_);
    close(out_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Reads output until it holds `text`; false when the output ends first.
  bool read_until(const std::string& text) {
    while (output.find(text) == std::string::npos) {
      if (!read_some()) return false;
    }
    return true;
  }
  void keys(const std::string& k) { (void)!write(in_, k.data(), k.size()); }
  void signal(int sig) { kill(pid_, sig); }
  int finish() {
    while (read_some()) {
    }
    int ws = 0;
    waitpid(pid_, &ws, 0);
    reaped_ = true;
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  }
  std::string output;

 private:
  bool read_some() {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) return false;
    char buf[1024];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool reaped_ = false;
};

TEST_F(Ladder, EndSignalsEndTheRunWith255AndInterruptIsIgnored) {
  install("KXOE0002.EXE");
  const std::map<std::string, std::string> env{{"LADDER_PLAN", "KXOE01=WAIT"},
                                               {"LADDER_TRACE", trace_file()}};
  for (const int sig : {SIGHUP, SIGTERM, SIGQUIT}) {
    Session s(progs_.path() + "KXOE0002.EXE", "KXOE0102.OVR", env, cwd_.path());
    ASSERT_TRUE(s.read_until("READY")) << s.output;
    s.signal(sig);
    EXPECT_EQ(s.finish(), 255) << sig;
    EXPECT_NE(s.output.find("  SIGNAL " + std::to_string(sig) + " CAUGHT!"), std::string::npos)
        << s.output;
  }
  fs::remove(trace_file());
  Session s(progs_.path() + "KXOE0002.EXE", "KXOE0102.OVR", env, cwd_.path());
  ASSERT_TRUE(s.read_until("READY")) << s.output;
  s.signal(SIGINT);
  s.signal(SIGTSTP);
  s.keys("\r");
  EXPECT_EQ(s.finish(), 0) << s.output;
  EXPECT_EQ(trace(), "KXOE01\nKEY\n");
}

TEST_F(Ladder, PoolStopsShowTheirTextAndEndWithStatusOne) {
  install("KXOE0002.EXE");
  Outcome r = start("KXOE0002.EXE", "KXOE0102.OVR", "KXOE01=OOM");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\aKXOE01:     :5/26R Out Of Memory. Size Needed - 70000"),
            std::string::npos)
      << r.out;
  r = start("KXOE0002.EXE", "KXOE0102.OVR", "KXOE01=DOUBLEFREE");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Allocation Error. "), std::string::npos) << r.out;
}

// On a real terminal: raw mode while the program waits for a key, the
// terminal's own settings back after an end signal and after an orderly end.
TEST_F(Ladder, TheTerminalIsRestoredOnEveryEnd) {
  install("KXOE0002.EXE");
  for (const int sig : {SIGTERM, SIGHUP, 0}) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(master, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    const std::string path = progs_.path() + "KXOE0002.EXE";
    const std::string trace = trace_file();
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(master);
      close(slave);
      setenv("LADDER_PLAN", "KXOE01=WAIT", 1);
      setenv("LADDER_TRACE", trace.c_str(), 1);
      execl(path.c_str(), path.c_str(), "KXOE0102.OVR", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    std::string out;
    char buf[512];
    while (out.find("READY") == std::string::npos) {
      pollfd p{master, POLLIN, 0};
      ASSERT_GT(poll(&p, 1, 20000), 0) << out;
      const ssize_t n = read(master, buf, sizeof buf);
      ASSERT_GT(n, 0) << out;
      out.append(buf, static_cast<std::size_t>(n));
    }
    termios during{};
    ASSERT_EQ(tcgetattr(master, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw while it runs";
    if (sig != 0) {
      kill(pid, sig);
    } else {
      (void)!write(master, "\r", 1);
    }
    for (;;) {  // drain until the program is gone
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      if (read(master, buf, sizeof buf) <= 0) break;
    }
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), sig != 0 ? 255 : 0) << sig;
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG))
        << "restored after " << sig;
    EXPECT_EQ(after.c_iflag & (IXON | ICRNL), before.c_iflag & (IXON | ICRNL));
    close(master);
  }
}

TEST(Overlays, EachExecutableAloneFailsDownToTheEndOfTheRun) {
  for (const char* name : {"KXOE0002", "KXOE0102", "KXOE0202", "KXOE0302", "KXBL0002", "KXBL0102",
                           "KXBL0202", "KXBL0302", "KXBL0402", "KXCI0002"}) {
    TempDir d;
    const std::string exe = d.path() + name + ".EXE";
    fs::copy_file(bin((std::string(name) + ".EXE").c_str()), exe);
    const Outcome r = run_program(exe, {}, d.path(), {});
    EXPECT_EQ(r.status, 1) << name << r.out;
    // The executables that hold their own number's program (the module menus,
    // program 0 in each module's first executable; Print Picking List, program
    // 3 in KXOE0302) run it, and it sends the station, which has no
    // configuration, to the station utility.
    const bool menu = std::string(name).substr(4) == "0002" || std::string(name) == "KXOE0302";
    const std::string failed = menu ? "UTIL0202" : name;
    EXPECT_NE(r.out.find("Error in loading overlay -" + failed + ".OVR, code: x'0001'"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Error in loading overlay -KORAX.OVR"), std::string::npos) << r.out;
  }
}

}  // namespace
