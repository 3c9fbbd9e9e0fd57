// The launcher's look-up (QPROGS, then its own directory; a directory in the
// name kept; never the current directory) and its answers to a start that
// fails: lack of memory ends the run, anything else falls back to the product
// menu. Starting is recorded by a stand-in for the exec call.
#include "tools/launcher/launcher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "platform/os_proc.h"
#include "tests/support/station.h"

namespace {

struct Start {
  std::string path, arg0, arg1;
  int argc;
};
std::vector<Start> g_starts;
int g_errno = OS_ENOENT;
ChildStation* g_child = nullptr;  // in a child: tells the test of each start

int fake_execv(const char* path, char* const argv[]) {
  int n = 0;
  while (argv[n] != nullptr) ++n;
  g_starts.push_back({path, argv[0], n > 1 ? argv[1] : "", n});
  if (g_child != nullptr) g_child->signal(std::string(argv[0]) == "KORAX.EXE" ? 'P' : 'O');
  errno = g_errno;
  return -1;
}

std::string self_dir() {
  char d[4096];
  EXPECT_EQ(os_self_dir(d, sizeof d), 0);
  return d;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    os_env_set("QPROGS", nullptr);
    os_calls.execv = fake_execv;
    g_starts.clear();
    g_errno = OS_ENOENT;
  }
  void TearDown() override {
    os_calls_reset();
    os_env_set("QPROGS", nullptr);
  }
};

TEST_F(Launcher, LooksInQprogsThenBesideItselfAndKeepsADirectory) {
  struct Case {
    const char* qprogs;
    const char* exe;
    std::vector<std::string> paths;
  };
  const std::string self = self_dir();
  const Case cases[] = {
      {nullptr, "KXOE0102.EXE", {self + "KXOE0102.EXE"}},
      {"/q/", "KXOE0102.EXE", {"/q/KXOE0102.EXE", self + "KXOE0102.EXE"}},
      {"/q/", "/opt/kx/KXBL0002.EXE", {"/opt/kx/KXBL0002.EXE"}},
      {nullptr, "", {}},
  };
  for (const Case& c : cases) {
    os_env_set("QPROGS", c.qprogs);
    g_starts.clear();
    EXPECT_EQ(launcher_start(c.exe, "KXOE0402.OVR"), OS_ENOENT);
    ASSERT_EQ(g_starts.size(), c.paths.size()) << c.exe;
    for (std::size_t i = 0; i < c.paths.size(); ++i) {
      EXPECT_EQ(g_starts[i].path, c.paths[i]);
      EXPECT_EQ(g_starts[i].argc, 2);
      EXPECT_EQ(g_starts[i].arg1, "KXOE0402.OVR");
    }
  }
}

TEST_F(Launcher, WithoutARequestTheExecutableGetsNoArgument) {
  EXPECT_EQ(launcher_start("KXOE0002.EXE", nullptr), OS_ENOENT);
  ASSERT_EQ(g_starts.size(), 1u);
  EXPECT_EQ(g_starts[0].argc, 1);
}

TEST_F(Launcher, LackOfMemoryEndsTheRunWithStatusOne) {
  g_errno = OS_ENOMEM;
  ChildStation child([](ChildStation&) { return launcher_start("KXOE0002.EXE", "X") + 10; });
  EXPECT_EQ(child.join(), 1);
}

TEST_F(Launcher, AnotherFailureStartsTheProductMenuWhichFailingEndsTheRun) {
  ChildStation child([](ChildStation& self) -> int {
    g_child = &self;
    char name[] = "KORAXC.EXE", exe[] = "KXBL0002.EXE", req[] = "KXBL0602.OVR";
    char* argv[] = {name, exe, req, nullptr};
    launcher_main(3, argv);
  });
  std::string starts;
  for (char c = child.await(); c != 0; c = child.await()) starts += c;
  EXPECT_EQ(starts, "OP");  // the overlay, then the product menu in its place
  EXPECT_EQ(child.join(), 1);
}

TEST_F(Launcher, AProductMenuThatCannotStartEndsTheRunAtOnce) {
  ChildStation child([](ChildStation& self) -> int {
    g_child = &self;
    char name[] = "KORAXC.EXE", exe[] = "KORAX.EXE", req[] = "KORAX.OVR";
    char* argv[] = {name, exe, req, nullptr};
    launcher_main(3, argv);
  });
  std::string starts;
  for (char c = child.await(); c != 0; c = child.await()) starts += c;
  EXPECT_EQ(starts, "P");
  EXPECT_EQ(child.join(), 1);
}

}  // namespace
