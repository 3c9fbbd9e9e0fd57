// Files, share modes and range locks of the platform layer, with two open file
// descriptions of one file standing for two stations.
#include "platform/os_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/rc.h"
#include "platform/os_calls.h"
#include "platform/os_lock.h"

namespace {

class OsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os_fault_clear();
    char tmpl[] = "/tmp/kxosfile.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    path_ = dir_ + "DATA.DAT";
    std::ofstream(path_, std::ios::binary) << std::string(100, 'a');
  }
  void TearDown() override {
    for (int fd : fds_) (void)os_file_close(fd);
    os_fault_clear();
    std::filesystem::remove_all(dir_);
  }
  int open_fd(bool exclusive, int expected = RC_OK) {
    int fd = -1;
    EXPECT_EQ(os_file_open(path_.c_str(), exclusive, &fd), expected);
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }
  std::string contents() const {
    std::ifstream f(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  std::string dir_, path_;
  std::vector<int> fds_;
};

TEST(OsErrorCode, TheOneTable) {
  struct Case {
    int err, code;
  } cases[] = {{0, RC_OK},
               {ENOENT, RC_NOT_FOUND},
               {ENOTDIR, RC_NOT_FOUND},
               {EEXIST, RC_EXISTS},
               {ENOSPC, RC_DISK_FULL},
               {EAGAIN, RC_LOCKED},
               {EACCES, RC_FILE_LOCKED},
               {EPERM, RC_FILE_LOCKED},
               {EROFS, RC_FILE_LOCKED},
               {EBADF, RC_BAD_HANDLE},
               {EMFILE, RC_TOO_MANY},
               {ENFILE, RC_TOO_MANY},
               {EXDEV, RC_NO_DRIVE},
               {EIO, RC_NOT_OPEN},
               {EINVAL, RC_NOT_OPEN}};
  for (const Case& c : cases) EXPECT_EQ(os_error_code(c.err), c.code) << c.err;
}

TEST(OsFileName, OnlyTheFileNamePartIsUpperCased) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"kxoe01.dat", "KXOE01.DAT"},
               {"data/files/kxoe01.dat", "data/files/KXOE01.DAT"},
               {"/Home/q.user/ds.dat", "/Home/q.user/DS.DAT"},
               {"dir/", "dir/"},
               {"", ""},
               {"a/b\xe9z.dat", "a/B\xe9Z.DAT"}};
  for (const Case& c : cases) EXPECT_EQ(os_file_upper_name(c.in), c.out) << c.in;
}

TEST_F(OsFileTest, ShareModesOfTwoDescriptions) {
  const int a = open_fd(false);
  open_fd(false);  // shared beside shared
  open_fd(true, RC_FILE_LOCKED);
  EXPECT_EQ(os_file_errno(), EACCES);
  ASSERT_EQ(os_file_close(a), RC_OK);
  fds_.erase(fds_.begin());
  ASSERT_EQ(os_file_close(fds_[0]), RC_OK);
  fds_.clear();
  open_fd(true);
  open_fd(false, RC_FILE_LOCKED);
  open_fd(true, RC_FILE_LOCKED);
}

// A file another description holds open, shared or exclusive, is not
// deleted: 7 with no system error behind it, the file and its bytes stay.
// Once that description is closed the same delete succeeds.
// Both a share-mode conflict and a refusal of the system answer 7; only the
// conflict is reported as one, so that only it is waited for.
TEST_F(OsFileTest, AShareConflictIsToldApartFromARefusalOfTheSystem) {
  open_fd(true);
  open_fd(false, RC_FILE_LOCKED);
  EXPECT_TRUE(os_file_share_conflict());
  int fd = -1;
  const std::string folder = dir_ + "FOLDER.DAT";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(os_file_open(folder.c_str(), false, &fd), RC_FILE_LOCKED);  // EISDIR
  EXPECT_FALSE(os_file_share_conflict());
  open_fd(false, RC_FILE_LOCKED);
  EXPECT_TRUE(os_file_share_conflict());
  os_fault_arm(OsCall::Open, 1, EACCES);
  EXPECT_EQ(os_file_open(path_.c_str(), false, &fd), RC_FILE_LOCKED);
  EXPECT_FALSE(os_file_share_conflict());
  EXPECT_EQ(os_file_errno(), EACCES);
  EXPECT_NE(std::string(os_error_text(EACCES)), "");
  if (geteuid() != 0) {  // root opens a file without write permission all the same
    const std::string ro = dir_ + "RO.DAT";
    std::ofstream(ro) << "x";
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    EXPECT_EQ(os_file_open(ro.c_str(), false, &fd), RC_FILE_LOCKED);
    EXPECT_FALSE(os_file_share_conflict());
  }
}

TEST_F(OsFileTest, ADeleteOfAFileAnotherDescriptionHoldsIsRefused) {
  for (bool exclusive : {false, true}) {
    std::ofstream(path_, std::ios::binary) << std::string(100, 'a');
    int fd = -1;
    ASSERT_EQ(os_file_open(path_.c_str(), exclusive, &fd), RC_OK);
    EXPECT_EQ(os_file_delete(path_.c_str()), RC_FILE_LOCKED) << exclusive;
    EXPECT_EQ(os_file_errno(), 0);
    EXPECT_EQ(contents(), std::string(100, 'a')) << exclusive;
    ASSERT_EQ(os_file_close(fd), RC_OK);
    EXPECT_EQ(os_file_delete(path_.c_str()), RC_OK) << exclusive;
    EXPECT_FALSE(std::filesystem::exists(path_)) << exclusive;
  }
  EXPECT_EQ(os_file_delete(path_.c_str()), RC_NOT_FOUND);
}

// A rename puts the new file in the old one's place in one step; while
// another description holds either file nothing is renamed (7, no system
// error); a failing call leaves both files as they were.
TEST_F(OsFileTest, ARenameReplacesTheTargetUnlessEitherFileIsHeld) {
  const std::string copy = dir_ + "DATA.TMP";
  auto fresh_copy = [&] { std::ofstream(copy, std::ios::binary) << "new bytes"; };
  fresh_copy();
  for (const char* held : {"DATA.DAT", "DATA.TMP"}) {
    for (bool exclusive : {false, true}) {
      SCOPED_TRACE(std::string(held) + (exclusive ? " exclusive" : " shared"));
      int fd = -1;
      ASSERT_EQ(os_file_open((dir_ + held).c_str(), exclusive, &fd), RC_OK);
      EXPECT_EQ(os_file_rename((dir_ + "data.tmp").c_str(), path_.c_str()), RC_FILE_LOCKED);
      EXPECT_EQ(os_file_errno(), 0);
      EXPECT_EQ(contents(), std::string(100, 'a'));
      EXPECT_TRUE(std::filesystem::exists(copy));
      ASSERT_EQ(os_file_close(fd), RC_OK);
    }
  }
  struct Fault {
    int err;
    int rc;
  } faults[] = {{EIO, RC_NOT_OPEN}, {EXDEV, RC_NO_DRIVE}, {EACCES, RC_FILE_LOCKED}};
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.err);
    os_fault_arm(OsCall::Rename, 1, f.err);
    EXPECT_EQ(os_file_rename(copy.c_str(), path_.c_str()), f.rc);
    EXPECT_EQ(os_file_errno(), f.err);
    EXPECT_EQ(contents(), std::string(100, 'a'));
    EXPECT_TRUE(std::filesystem::exists(copy));
  }
  os_fault_clear();
  // The file names are upper-cased as every open's are.
  EXPECT_EQ(os_file_rename((dir_ + "data.tmp").c_str(), (dir_ + "data.dat").c_str()), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Rename), 1);
  EXPECT_EQ(contents(), "new bytes");
  EXPECT_FALSE(std::filesystem::exists(copy));
  // No file to rename: 1, the target stays.
  EXPECT_EQ(os_file_rename(copy.c_str(), path_.c_str()), RC_NOT_FOUND);
  EXPECT_EQ(contents(), "new bytes");
  // A name of its own: nothing to replace, nothing lost.
  EXPECT_EQ(os_file_rename(path_.c_str(), path_.c_str()), RC_OK);
  EXPECT_EQ(contents(), "new bytes");
  // Onto a name that is not there yet.
  fresh_copy();
  EXPECT_EQ(os_file_rename(copy.c_str(), (dir_ + "OTHER.DAT").c_str()), RC_OK);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "OTHER.DAT"));
}

TEST_F(OsFileTest, CreateTruncatesOnlyUnderTheExclusiveLock) {
  int fd = -1;
  EXPECT_EQ(os_file_create(path_.c_str(), false, &fd), RC_EXISTS);
  EXPECT_EQ(fd, -1);
  open_fd(false);  // another station has it open
  EXPECT_EQ(os_file_create(path_.c_str(), true, &fd), RC_FILE_LOCKED);
  EXPECT_EQ(contents(), std::string(100, 'a'));  // untouched
  ASSERT_EQ(os_file_close(fds_[0]), RC_OK);
  fds_.clear();
  ASSERT_EQ(os_file_create(path_.c_str(), true, &fd), RC_OK);
  fds_.push_back(fd);
  EXPECT_EQ(contents(), "");
  open_fd(false, RC_FILE_LOCKED);
}

// Another station opens a file the moment it is created, takes it first and
// writes its records; the creating station, once it gets the lock, must not
// empty the file.
namespace {
std::string g_race_path;
int g_race_calls = 0;
int racing_lock(int fd, int cmd, void* fl) {
  if (g_race_calls++ == 0) {
    const int other = ::open(g_race_path.c_str(), O_RDWR);
    if (other >= 0) {
      (void)!::write(other, "records", 7);
      ::close(other);
    }
  }
  os_calls_reset();
  return os_calls.fcntl_lock(fd, cmd, fl);
}
}  // namespace

TEST_F(OsFileTest, ANewFileWrittenByAnotherStationBeforeTheLockIsNotEmptied) {
  const std::string fresh = dir_ + "FRESH.DAT";
  g_race_path = fresh;
  g_race_calls = 0;
  os_calls.fcntl_lock = racing_lock;
  int fd = -1;
  ASSERT_EQ(os_file_create(fresh.c_str(), false, &fd), RC_OK);
  os_calls_reset();
  fds_.push_back(fd);
  std::ifstream f(fresh, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()),
            "records");
}

TEST_F(OsFileTest, TransfersAtOffsets) {
  const int fd = open_fd(false);
  char buf[20];
  int n = 0;
  ASSERT_EQ(os_file_write_at(fd, "0123456789", 10, 95, true, &n), RC_OK);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(contents().size(), 105u);
  ASSERT_EQ(os_file_read_at(fd, buf, 5, 97, true, &n), RC_OK);
  EXPECT_EQ(std::string(buf, 5), "23456");
  EXPECT_EQ(os_file_read_at(fd, buf, 20, 100, true, &n), RC_SHORT);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::string(buf, 5), "56789");
  EXPECT_EQ(os_file_read_at(fd, buf, 20, 500, true, &n), RC_SHORT);
  EXPECT_EQ(n, 0);
  std::int64_t size = 0;
  ASSERT_EQ(os_file_size(fd, &size), RC_OK);
  EXPECT_EQ(size, 105);
  os_fault_arm(OsCall::Pwrite, 1, OS_ENOSPC);
  EXPECT_EQ(os_file_write_at(fd, "x", 1, 0, false, &n), RC_DISK_FULL);
  EXPECT_EQ(os_file_errno(), ENOSPC);
  os_fault_arm(OsCall::Open, 1, OS_EINTR);
  open_fd(false);  // an interrupted open is retried
}

TEST_F(OsFileTest, ATransferOfARangeAnotherDescriptionHoldsAnswers6) {
  const int mine = open_fd(false);
  const int other = open_fd(false);
  ASSERT_EQ(os_lock_range(other, 10, 10), RC_OK);
  char buf[10] = {};
  int n = -1;
  EXPECT_EQ(os_file_read_at(mine, buf, 5, 15, true, &n), RC_LOCKED);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(os_file_errno(), EAGAIN);
  EXPECT_EQ(os_file_write_at(mine, "zz", 2, 19, true, &n), RC_LOCKED);
  EXPECT_EQ(contents()[19], 'a');
  EXPECT_EQ(os_file_read_at(mine, buf, 10, 0, true, &n), RC_OK);    // 0..9
  EXPECT_EQ(os_file_read_at(mine, buf, 10, 20, true, &n), RC_OK);   // 20..29
  EXPECT_EQ(os_file_read_at(other, buf, 10, 10, true, &n), RC_OK);  // the holder
  EXPECT_EQ(os_file_read_at(mine, buf, 10, 10, false, &n), RC_OK);  // not tested
}

TEST_F(OsFileTest, RangeLocksBetweenDescriptions) {
  const int a = open_fd(false);
  const int b = open_fd(false);
  ASSERT_EQ(os_lock_range(a, 0, 16), RC_OK);
  EXPECT_EQ(os_lock_range(a, 0, 16), RC_OK);  // again through the same description
  EXPECT_EQ(os_lock_range(b, 15, 1), RC_LOCKED);
  EXPECT_EQ(os_lock_range(b, 16, 16), RC_OK);
  ASSERT_EQ(os_unlock_range(a, 0, 16), RC_OK);  // one unlock frees it
  EXPECT_EQ(os_lock_range(b, 0, 16), RC_OK);
  // The share-mode sentinel is no record range: record locks leave it alone.
  EXPECT_EQ(os_lock_range(a, 0x7FFFFFF0, 16), RC_OK);
  open_fd(false);
  // Length 0 would lock everything to the end of all files: refused.
  EXPECT_EQ(os_lock_range(a, 100, 0), RC_NOT_OPEN);
  EXPECT_EQ(os_lock_range(a, -1, 4), RC_NOT_OPEN);
  os_fault_arm(OsCall::Fcntl, 1, OS_EIO);
  EXPECT_EQ(os_lock_range(a, 200, 4), RC_NOT_OPEN);  // not a conflict: not 6
}

TEST_F(OsFileTest, TheTestIsSkippedOnlyUnderAHeldLockOverTheWholeRange) {
  const int fd = open_fd(false);
  ASSERT_EQ(os_lock_range(fd, 0, 100), RC_OK);
  os_fault_clear();
  EXPECT_EQ(os_lock_test(fd, 10, 10), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 0);
  EXPECT_EQ(os_lock_test(fd, 90, 20), RC_OK);  // reaches past the held range
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 1);
  ASSERT_EQ(os_unlock_range(fd, 50, 10), RC_OK);  // a hole: the rest is asked again
  os_fault_clear();
  EXPECT_EQ(os_lock_test(fd, 10, 10), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 1);
  ASSERT_EQ(os_lock_range(fd, 0, 10), RC_OK);
  ASSERT_EQ(os_file_close(fd), RC_OK);  // closing forgets the ranges
  fds_.clear();
  const int again = open_fd(false);  // may well get the same number
  os_fault_clear();
  EXPECT_EQ(os_lock_test(again, 0, 10), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 1);
}

}  // namespace
