// Shared mappings under the file transfers: another process sees each mapped
// store at once and each mapped load sees its writes; a file that grows, a
// file with a hole and a mapping that fails all still move the right bytes.
#include "platform/os_map.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/rc.h"
#include "platform/os_calls.h"
#include "platform/os_file.h"

namespace {

class OsMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os_fault_clear();
    char tmpl[] = "/tmp/kxosmap.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    path_ = dir_ + "DATA.DAT";
    std::ofstream(path_, std::ios::binary) << std::string(8192, 'a');
  }
  void TearDown() override {
    os_fault_clear();
    std::filesystem::remove_all(dir_);
  }
  std::string contents() const {
    std::ifstream f(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  static std::string read_at(int fd, std::int64_t off, int n) {
    std::string s(static_cast<std::size_t>(n), '?');
    int got = 0;
    EXPECT_EQ(os_file_read_at(fd, s.data(), n, off, true, &got), RC_OK);
    return s;
  }
  static void write_at(int fd, std::int64_t off, const std::string& s) {
    int put = 0;
    EXPECT_EQ(os_file_write_at(fd, s.data(), static_cast<int>(s.size()), off, true, &put), RC_OK);
  }

  std::string dir_, path_;
};

// A second station (a forked process with its own open of the file) and this
// one take turns through two pipes: each change is read by the other side
// right after it was made, whichever side wrote it through its mapping.
TEST_F(OsMapTest, TwoStationsSeeEachOthersMappedTransfersAtOnce) {
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(to_child[1]);
    close(to_parent[0]);
    int fd = -1;
    char c = 0;
    int status = 0;
    if (os_file_open(path_.c_str(), false, &fd) != RC_OK || !os_map_writable(fd)) status = 1;
    for (int round = 0; round < 50 && status == 0; ++round) {
      if (read(to_child[0], &c, 1) != 1) status = 2;
      // The parent wrote round's bytes at 100 * round: they are here now.
      char got[4] = {};
      int n = 0;
      if (os_file_read_at(fd, got, 4, 100 * round, true, &n) != RC_OK) status = 3;
      const std::string want = "P" + std::to_string(1000 + round).substr(1);
      if (std::string(got, 4) != want) status = 4;
      const std::string mine = "C" + std::to_string(1000 + round).substr(1);
      if (os_file_write_at(fd, mine.data(), 4, 4000 + 100 * round, true, &n) != RC_OK) status = 5;
      if (write(to_parent[1], "x", 1) != 1) status = 6;
    }
    (void)os_file_close(fd);
    _exit(status);
  }
  // Only the other side keeps these ends: a station that ends closes its pipe.
  close(to_child[0]);
  close(to_parent[1]);
  int fd = -1;
  ASSERT_EQ(os_file_open(path_.c_str(), false, &fd), RC_OK);
  ASSERT_EQ(os_map_size(fd), 8192);
  ASSERT_TRUE(os_map_writable(fd));
  os_fault_clear();
  char c = 0;
  for (int round = 0; round < 50; ++round) {
    write_at(fd, 100 * round, "P" + std::to_string(1000 + round).substr(1));
    ASSERT_EQ(write(to_child[1], "x", 1), 1);
    ASSERT_EQ(read(to_parent[0], &c, 1), 1) << "the other station ended at round " << round;
    EXPECT_EQ(read_at(fd, 4000 + 100 * round, 4), "C" + std::to_string(1000 + round).substr(1))
        << round;
  }
  // Every transfer still counts as the table's call, and the file holds the bytes.
  EXPECT_EQ(os_fault_calls(OsCall::Pwrite), 50);
  EXPECT_EQ(os_fault_calls(OsCall::Pread), 50);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(contents().substr(4000 + 100 * 49, 4), "C049");
  EXPECT_EQ(os_file_close(fd), RC_OK);
  EXPECT_EQ(os_map_size(fd), 0);  // the close took the mapping away
}

// Bytes written past the end of the mapping (the file grown by this station
// or another) are read back: the read past the end maps the file afresh.
TEST_F(OsMapTest, AFileThatGrowsIsReadPastItsFirstMapping) {
  int fd = -1, other = -1;
  ASSERT_EQ(os_file_open(path_.c_str(), false, &fd), RC_OK);
  ASSERT_EQ(os_file_open(path_.c_str(), false, &other), RC_OK);
  ASSERT_EQ(os_map_size(fd), 8192);
  write_at(fd, 8192, std::string(100, 'b'));     // this description
  write_at(other, 20000, std::string(10, 'c'));  // another one
  EXPECT_EQ(read_at(fd, 8192, 100), std::string(100, 'b'));
  EXPECT_EQ(read_at(fd, 20000, 10), std::string(10, 'c'));
  EXPECT_EQ(os_map_size(fd), 20010);
  // The grown file has a hole (the blocks between byte 8292 and 20000): its mapping takes no
  // stores, and a write into the hole goes by system call and reads back through it.
  EXPECT_FALSE(os_map_writable(fd));
  write_at(fd, 13000, "hole");
  EXPECT_EQ(read_at(other, 13000, 4), "hole");
  EXPECT_EQ(read_at(fd, 12998, 8), std::string("\0\0hole\0\0", 8));
  // A read beyond the real end stays short (5), as without a mapping.
  char buf[8];
  int got = -1;
  EXPECT_EQ(os_file_read_at(fd, buf, 8, 20005, true, &got), RC_SHORT);
  EXPECT_EQ(got, 5);
  EXPECT_EQ(os_file_close(other), RC_OK);
  EXPECT_EQ(os_file_close(fd), RC_OK);
  EXPECT_EQ(contents().substr(13000, 4), "hole");
}

// Without a mapping (the mapping failed, or the file was empty at its open)
// the transfers go by system call and move the same bytes.
TEST_F(OsMapTest, TransfersWithoutAMappingMoveTheSameBytes) {
  struct Case {
    const char* what;
    bool fail_map;
    bool empty;
  } cases[] = {{"failed mapping", true, false}, {"empty at open", false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.empty) std::ofstream(path_, std::ios::binary | std::ios::trunc);
    os_fault_clear();
    if (k.fail_map) os_fault_arm(OsCall::Map, 1, OS_ENOMEM);
    int fd = -1;
    ASSERT_EQ(os_file_open(path_.c_str(), false, &fd), RC_OK);
    EXPECT_EQ(os_map_size(fd), 0);
    if (k.fail_map) {
      EXPECT_EQ(os_fault_fired(), 1);
    }
    os_fault_clear();
    write_at(fd, 10, "0123456789");
    EXPECT_EQ(read_at(fd, 12, 4), "2345");
    EXPECT_EQ(os_file_close(fd), RC_OK);
    EXPECT_EQ(contents().substr(10, 10), "0123456789");
  }
}

}  // namespace
