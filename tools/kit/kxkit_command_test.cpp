// The kxkit command as a user runs it: it never waits for a key whatever its
// standard input is, and its exit status tells a fault (1) from a command it
// could not carry out on what it was given (2).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

std::string kxkit() { return std::string(KX_BIN_DIR) + "/kxkit"; }

// Runs kxkit with args, its standard input a pipe that is held open and never
// written, its output into `log`. The exit status, or -1 when it still ran
// after `limit_ms` (it is killed then).
int run_with_silent_stdin(const std::vector<std::string>& args, const std::string& log,
                          int limit_ms = 30000) {
  int fds[2];
  if (pipe(fds) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    std::string exe = kxkit();
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(fds[0]);
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(fds[1]);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  close(fds[1]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

int run(const std::string& args) {
  const int rc = std::system((kxkit() + " " + args + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The demo data set with the order header file's header overwritten: the
// check meets a key index that the library reports unusable.
class DamagedSet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run("demo " + set()), 0);
    std::fstream f(set() + "/user/KXOE0101.DAT", std::ios::in | std::ios::out | std::ios::binary);
    f.write(std::string(16, '\xff').data(), 16);
  }
  std::string set() const { return dir_.path() + "d"; }
  TempDir dir_;
};

TEST_F(DamagedSet, CheckEndsByItselfWithStatusOneWhateverItsInput) {
  const std::string log = dir_.path() + "check.log";
  EXPECT_EQ(run_with_silent_stdin({"check", set()}, log), 1);
  const std::string out = read_text(log);
  EXPECT_NE(out.find("KXOE0101.DAT"), std::string::npos) << out;
  EXPECT_EQ(out.find("Press"), std::string::npos) << out;
  // On a terminal nobody answers either: no prompt, no wait.
  harness::Terminal t({kxkit(), "check", set()}, harness::Terminal::default_env());
  EXPECT_EQ(t.wait_exit(30000), 1) << t.screen();
  EXPECT_EQ(t.output().find("Press"), std::string::npos) << t.output();
}

TEST(KxkitCommand, SourcesThatAreMissingOrIncompleteWriteNothing) {
  TempDir tmp;
  const std::string target = tmp.path() + "set";
  EXPECT_EQ(run("demo " + target + " --sources " + tmp.path() + "missing"), 2);
  EXPECT_FALSE(std::filesystem::exists(target));
  // demo.toml names a module whose dictionary source is not there.
  std::filesystem::create_directories(tmp.path() + "src/dict");
  std::ofstream(tmp.path() + "src/demo.toml") << "[[company]]\nmodule = \"KXTS\"\ncode = \"01\"\n";
  const std::string log = tmp.path() + "demo.log";
  EXPECT_EQ(run_with_silent_stdin({"demo", target, "--sources", tmp.path() + "src"}, log), 2);
  EXPECT_NE(read_text(log).find("dict/KXTS.toml"), std::string::npos) << read_text(log);
  EXPECT_FALSE(std::filesystem::exists(target));
  // Without demo.toml there is no data set to write.
  std::filesystem::remove(tmp.path() + "src/demo.toml");
  EXPECT_EQ(run("demo " + target + " --sources " + tmp.path() + "src"), 2);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(KxkitCommand, CheckOfAFolderWithoutADataSetSaysSo) {
  TempDir tmp;
  const std::string log = tmp.path() + "check.log";
  std::filesystem::create_directories(tmp.path() + "empty/user");
  EXPECT_EQ(run_with_silent_stdin({"check", tmp.path() + "empty"}, log), 2);
  const std::string out = read_text(log);
  EXPECT_NE(out.find("no data set"), std::string::npos) << out;
  EXPECT_EQ(out.find("0 faults"), std::string::npos) << out;
  EXPECT_EQ(run("check " + tmp.path() + "nowhere"), 2);
}

TEST(KxkitCommand, HelpPrintsTheUsageAndAWrongCommandIsRefused) {
  TempDir tmp;
  const std::string log = tmp.path() + "help.log";
  EXPECT_EQ(run_with_silent_stdin({"--help"}, log), 0);
  const std::string out = read_text(log);
  for (const char* cmd : {"kxkit demo DIR", "kxkit check DIR", "kxkit reindex DIR FILE"})
    EXPECT_NE(out.find(cmd), std::string::npos) << out;
  EXPECT_EQ(run("frobnicate"), 2);
  EXPECT_EQ(run(""), 2);
}

// A help line wider than the help window (60 characters) is refused by
// name, and no data set is left behind.
TEST(KxkitCommand, AHelpLineWiderThanItsWindowIsRefused) {
  TempDir tmp;
  std::filesystem::copy(std::string(KX_SOURCE_DIR) + "/kit", tmp.path() + "src",
                        std::filesystem::copy_options::recursive);
  std::ofstream(tmp.path() + "src/help/ORAXHELP.toml", std::ios::trunc)
      << "[menu]\nlines = [\"" << std::string(60, 'x') << "\", \"" << std::string(61, 'y')
      << "\"]\n";
  const std::string log = tmp.path() + "demo.log";
  EXPECT_EQ(
      run_with_silent_stdin({"demo", tmp.path() + "set", "--sources", tmp.path() + "src"}, log), 1);
  EXPECT_NE(read_text(log).find(std::string(61, 'y')), std::string::npos) << read_text(log);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() + "set"));
}

}  // namespace
