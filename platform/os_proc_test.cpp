// Processes and environment: own directory, executable checks, a failed exec
// answering its error, the directory probe never following a link.
#include "platform/os_proc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os_calls.h"
#include "platform/os_env.h"

namespace {

std::string temp_dir() {
  // mkdtemp writes the final name over the X characters, so the template must be a writable array.
  char tmpl[] = "/tmp/kxproc.XXXXXX";
  return std::string(mkdtemp(tmpl)) + "/";
}

TEST(OsProc, SelfDirIsTheFolderOfThisExecutable) {
  char d[4096];
  ASSERT_EQ(os_self_dir(d, sizeof d), 0);
  EXPECT_EQ(std::string(d), std::string(KX_BIN_DIR) + "/");
  // Four bytes cannot hold the directory and its terminator, so this takes the path where the
  // result does not fit.
  char small[4];
  EXPECT_EQ(os_self_dir(small, sizeof small), -1);
  EXPECT_STREQ(small, "");
}

TEST(OsProc, CanExecOnlyRegularExecutableFiles) {
  const std::string d = temp_dir();
  const std::string plain = d + "PLAIN", prog = d + "PROG";
  close(open(plain.c_str(), O_CREAT | O_WRONLY, 0644));
  close(open(prog.c_str(), O_CREAT | O_WRONLY, 0755));
  EXPECT_TRUE(os_can_exec(prog.c_str()));
  // A directory normally carries execute permission bits too, so this case shows that the
  // permission alone is not enough.
  EXPECT_FALSE(os_can_exec(d.c_str()));
  EXPECT_FALSE(os_can_exec((d + "MISSING").c_str()));
  EXPECT_FALSE(os_can_exec(""));
  if (geteuid() != 0) {
    EXPECT_FALSE(os_can_exec(plain.c_str()));
  }
  unlink(plain.c_str());
  unlink(prog.c_str());
  rmdir(d.c_str());
}

TEST(OsProc, FailedExecAnswersTheSystemError) {
  const char* const argv[] = {"X", nullptr};
  EXPECT_EQ(os_exec("/nonexistent/KORAXC.EXE", argv), OS_ENOENT);
  os_fault_clear();
  // The armed fault makes execv fail for a program that exists; a call that succeeded would
  // replace the test process with it.
  os_fault_arm(OsCall::Execv, 1, OS_ENOMEM);
  EXPECT_EQ(os_exec("/bin/true", argv), OS_ENOMEM);
  os_fault_clear();
}

TEST(OsEnv, ProbeCreatesExclusivelyAndNeverFollowsALink) {
  const std::string d = temp_dir();
  const std::string probe = d + "P.TMP", target = d + "TARGET";
  EXPECT_EQ(os_probe_create(probe.c_str()), 0);
  EXPECT_NE(access(probe.c_str(), F_OK), 0);
  // The link dangles: its target does not exist, so a create that followed it would make TARGET.
  ASSERT_EQ(symlink(target.c_str(), probe.c_str()), 0);
  EXPECT_EQ(os_probe_create(probe.c_str()), 0);
  EXPECT_NE(access(target.c_str(), F_OK), 0);  // nothing made through the link
  struct stat st {};
  // lstat looks at the link itself. access would fail on a dangling link even if it were still
  // there, and so prove nothing.
  EXPECT_NE(lstat(probe.c_str(), &st), 0);
  // The folder "no" was never made, so the probe cannot be created in it.
  EXPECT_EQ(os_probe_create((d + "no/P.TMP").c_str()), -1);
  rmdir(d.c_str());
}

TEST(OsEnv, GetAndSet) {
  ASSERT_EQ(os_env_set("KX_OS_ENV_TEST", "a/"), 0);
  EXPECT_STREQ(os_env_get("KX_OS_ENV_TEST"), "a/");
  // A null value removes the variable, so the get below answers null and not an empty text.
  ASSERT_EQ(os_env_set("KX_OS_ENV_TEST", nullptr), 0);
  EXPECT_EQ(os_env_get("KX_OS_ENV_TEST"), nullptr);
}

}  // namespace
