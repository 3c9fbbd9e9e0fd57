// End to end through the dispatcher: a program writes a station work file,
// hands it to SORT00 through a sort request, and is started again by SORT00
// with the file sorted (the test overlay sort/e2e/sort_e2e_overlay.cpp).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/rec.h"
#include "tests/support/tmpdir.h"

namespace {

// Runs the overlay in `dir` (its current directory, which holds the control
// file for company "00") as station 5; returns its exit status.
int run_overlay(const std::string& dir, const std::string& data = "",
                const std::string& name = "sort_e2e_overlay", const char* request = nullptr,
                const char* buffer = nullptr) {
  const std::string exe = std::string(KX_BIN_DIR) + "/" + name;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    const int out = open((dir + "console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    setenv("QUSER", dir.c_str(), 1);
    setenv("TERMNO", "5", 1);
    unsetenv("OSTYPE");
    if (!data.empty()) setenv("KXTS_DATA", data.c_str(), 1);
    if (buffer != nullptr) setenv("KXTS_BUFFER", buffer, 1);
    execl(exe.c_str(), exe.c_str(), request, static_cast<char*>(nullptr));
    _exit(122);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::string s;
  std::getline(f, s);
  return s;
}

TEST(SortEndToEnd, TheProgramIsStartedAgainWithItsWorkFileSorted) {
  TempDir dir;
  ASSERT_EQ(run_overlay(dir.path()), 0) << read_text(dir.path() + "console.txt");
  EXPECT_EQ(read_text(dir.path() + "RESULT.TXT"), "sorted 5000");
  // SORT00 deleted its control and temporary files, the program its work file.
  for (const char* name :
       {"WORK05.DAT", "SORT005.DAT", "SORT105.DAT", "SORT205.DAT", "KXTS05WK.DAT"})
    EXPECT_FALSE(std::filesystem::exists(dir.path() + name)) << name;
  // The console shows SORT00's banner and progress.
  std::ifstream f(dir.path() + "console.txt");
  const std::string console((std::istreambuf_iterator<char>(f)), {});
  EXPECT_NE(console.find("SORT Ver. 03.00"), std::string::npos);
  EXPECT_NE(console.find("Sorting 5000 Records."), std::string::npos);
}

// With a buffer of 600 bytes the 5,000 items of 12 bytes take 105 runs of 48,
// merged in 6 groups of 18 runs and a second pass; the console shows each.
TEST(SortEndToEnd, ASmallBufferSortsInRunsAndTwoMergePasses) {
  TempDir dir;
  ASSERT_EQ(run_overlay(dir.path(), "", "sort_e2e_overlay", nullptr, "600"), 0)
      << read_text(dir.path() + "console.txt");
  EXPECT_EQ(read_text(dir.path() + "RESULT.TXT"), "sorted 5000");
  std::ifstream f(dir.path() + "console.txt");
  const std::string console((std::istreambuf_iterator<char>(f)), {});
  for (const char* line : {"\rSORT Ver. 03.00  Phase   1. Run 1 of 105.      ",
                           "\rSORT Ver. 03.00  Phase   3. Run 105 of 105.      ",
                           "\rSORT Ver. 03.00  Phase   4. Run 6 of 7.          ",
                           "\rSORT Ver. 03.00  Phase   4. Run 7 of 7.          ",
                           "\rSORT Ver. 03.00  Phase   6. Sorting 5000 Records.     "})
    EXPECT_NE(console.find(line), std::string::npos) << line;
}

TEST(SortEndToEnd, AFailedSortEndsTheRunWithStatusOneAndLeavesNoWorkFiles) {
  TempDir dir;
  EXPECT_EQ(run_overlay(dir.path(), dir.path() + "NONE.DAT"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "RESULT.TXT"));  // not started again
  for (const char* name : {"WORK05.DAT", "SORT005.DAT", "SORT105.DAT", "SORT205.DAT"})
    EXPECT_FALSE(std::filesystem::exists(dir.path() + name)) << name;
  std::ifstream f(dir.path() + "console.txt");
  const std::string console((std::istreambuf_iterator<char>(f)), {});
  EXPECT_NE(console.find("Can't open '" + dir.path() + "NONE.DAT'. sts=1."), std::string::npos)
      << console;
}

TEST(SortEndToEnd, ADataFileThatAnotherStationHoldsIsLeftAlone) {
  TempDir dir;
  const std::string data = dir.path() + "HELD.DAT";
  const std::string before =
      "000000000000000000000000zzzzzzzzyyyyyyyyxxxxxxxxaaaaaaaabbbbbbbbcccccccc";
  std::ofstream(data) << before;
  int slot = -1;
  ASSERT_EQ(rec_open(data.c_str(), 0, &slot), 0);  // this station shares it
  EXPECT_EQ(run_overlay(dir.path(), data), 1);
  rec_close(slot);
  std::ifstream f(data);
  const std::string after((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(after, before);
  for (const char* name : {"WORK05.DAT", "SORT005.DAT", "SORT105.DAT", "SORT205.DAT"})
    EXPECT_FALSE(std::filesystem::exists(dir.path() + name)) << name;
  std::ifstream c(dir.path() + "console.txt");
  const std::string console((std::istreambuf_iterator<char>(c)), {});
  EXPECT_NE(console.find("sts=7."), std::string::npos) << console;
}

// Each deliverable that holds SORT00 runs it for the request "SORT0002.OVR":
// a control file with one request of 300 records and no next program is
// sorted, deleted, and the run ends with status 0.
TEST(SortEndToEnd, SortRunsInEachOfItsDeliverables) {
  for (const char* exe : {"KXOE0302.EXE", "KXBL0202.EXE", "KXBL0302.EXE"}) {
    SCOPED_TRACE(exe);
    TempDir dir;
    std::string data(16, '\0');
    for (int i = 300; i >= 1; --i) {
      std::string rec = "K" + std::to_string(100000 + (i * 7919) % 300000) + "-rec";
      rec.resize(16, '.');
      data += rec;
    }
    std::ofstream(dir.path() + "DATA.DAT", std::ios::binary) << data;
    // The 198-byte request, laid out by hand: path at 0, first record 1 at
    // 140, end 301 at 144, record length 16 at 148, key length 7 at 150, key
    // offset 0 at 152 (little-endian); no next program.
    std::uint8_t bytes[198] = {};
    const std::string path = dir.path() + "DATA.DAT";
    ASSERT_LT(path.size(), 70u);
    std::memcpy(bytes, path.data(), path.size());
    bytes[140] = 1;
    bytes[144] = 301 & 0xFF;
    bytes[145] = 301 >> 8;
    bytes[148] = 16;
    bytes[150] = 7;
    std::ofstream(dir.path() + "WORK05.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    ASSERT_EQ(run_overlay(dir.path(), "", exe, "SORT0002.OVR"), 0)
        << read_text(dir.path() + "console.txt");
    std::ifstream f(dir.path() + "DATA.DAT", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(after.size(), data.size());
    for (std::size_t r = 2; r <= 300; ++r)
      EXPECT_LE(after.compare((r - 1) * 16, 7, after, r * 16, 7), 0) << "record " << r;
    std::vector<std::string> want, got;
    for (std::size_t r = 1; r <= 300; ++r) {
      want.push_back(data.substr(r * 16, 16));
      got.push_back(after.substr(r * 16, 16));
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    for (const char* name : {"WORK05.DAT", "SORT005.DAT", "SORT105.DAT", "SORT205.DAT"})
      EXPECT_FALSE(std::filesystem::exists(dir.path() + name)) << name;
  }
}

}  // namespace
