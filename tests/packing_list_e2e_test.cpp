// End to end: Packing List (KXBL11) from the billing menu on a data set
// written by the kit (kxkit demo), in a pseudo-terminal, with the clock fixed
// on 05.10.04 (faketime). A page per box: the selection answered "One Page
// Per Box" Y goes through SORT00, which starts the program again; the box
// pages go to a file against their golden text, the work file gone after and
// the billing files unchanged. Labels: layout 2 to the printer, the alignment
// test answered N (a test print of 'X's) and then Y, the labels in
// SPOOL/LPT1.PRN under QUSER against their golden text; of the billing files
// only the declared value of 4007's box changes, whose box (135.00 declared,
// 79.90 freight) falls short of its 555.00 of merchandise.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kPrintMenu[] = "Select- Quit,Print:";
constexpr char kDestination[] = "Select- Screen,Printer";
constexpr char kAlignment[] = "Alignment Correct";
constexpr char kWorkingDay[] = "2004-05-10 08:30:00";
// The box file's records (kit/dict/KXBL.toml): 47 bytes, the declared value
// (field 96) at 29-36, a little-endian double. Record 34 is invoice 4007's
// only box.
constexpr std::size_t kBoxRecord = 47, kValueFrom = 29, kValueTo = 37;
constexpr std::size_t kBoxOf4007 = 34;

double value_at(const std::string& boxes, std::size_t record) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = (bits << 8) | static_cast<unsigned char>(boxes[record * kBoxRecord + kValueFrom + i]);
  return std::bit_cast<double>(bits);
}

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::string text_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The golden text of a report (tests/golden/). With KX_UPDATE_GOLDEN set the
// printed text replaces it, to be checked by eye before it is committed.
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/tests/golden/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return text_of(path);
}

// Every billing file of company 01, by name.
std::map<std::string, std::string> billing_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("KXBL01", 0) == 0) files[name] = text_of(e.path().string());
  }
  return files;
}

// Every work file of billing left anywhere in the data set.
std::vector<std::string> work_files(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    if (name.size() == 12 && name.rfind("KXBL", 0) == 0 && name.find("WK.DAT") == 6)
      found.push_back(e.path().string());
  }
  return found;
}

// Reads the program's output until it has written `text` n times in all.
bool written(Terminal& t, const std::string& text, int n) {
  for (int tries = 0; tries < 100; ++tries) {
    int count = 0;
    for (std::size_t at = t.output().find(text); at != std::string::npos;
         at = t.output().find(text, at + 1))
      ++count;
    if (count >= n) return true;
    t.settle(20, 100);
  }
  return false;
}

class PackingListEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  std::string root() const { return dir_.path() + "d"; }
  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }

  // Packing List from the billing menu of station 1 on 05.10.04.
  std::unique_ptr<Terminal> packing_list() const {
    std::vector<std::string> argv = {bin_dir() + "KXBL0002.EXE"};
    std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                    "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
    auto t = std::make_unique<Terminal>(argv, Terminal::default_env(env));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type("11\r");
    EXPECT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
    return t;
  }

  // Print, the layout, the selection of every invoice.
  static void select_all(Terminal& t, const std::string& layout) {
    t.type("P\r");
    ASSERT_TRUE(t.wait_for("Layout Number", 3000)) << t.screen();
    t.type(layout + "\r");
    ASSERT_TRUE(t.wait_for("Second Item Code", 3000)) << t.screen();
    t.type(std::string(17, '\r'));
  }

  TempDir dir_;
};

TEST_F(PackingListEndToEnd, APageForEachBoxThroughTheSortAndTheRestart) {
  const auto before = billing_files(user());
  auto t = packing_list();
  select_all(*t, "1");
  ASSERT_TRUE(t->wait_for("One Page Per Box (Y/N)", 3000)) << t->screen();
  t->type("Y\r");
  // SORT00 orders the boxes and starts the program again, which asks where
  // the box pages go.
  ASSERT_TRUE(t->wait_for(kDestination, 10000)) << t->screen();
  const std::string out = user() + "BOXES.TXT";
  t->type("F\r" + out + "\r");
  ASSERT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("packing_list_boxes.txt", printed));
  EXPECT_NE(printed.find("PACKING LIST - BOX"), std::string::npos) << printed;
  // 4006's widgets lie in boxes 1 and 3: box 3 names box 1.
  const std::size_t box3 = printed.find("Box   3      Invoice     4006");
  ASSERT_NE(box3, std::string::npos) << printed;
  EXPECT_NE(printed.find("For Above Quantities See Box   1", box3), std::string::npos);
  EXPECT_NE(printed.find("    4009  UPS02 GROUND            1   80.00      70.00"),
            std::string::npos);
  EXPECT_TRUE(work_files(root()).empty()) << work_files(root())[0];
  EXPECT_EQ(billing_files(user()), before) << "the box pages wrote to a billing file";
}

TEST_F(PackingListEndToEnd, LabelsToThePrinterAfterTheAlignmentTest) {
  const std::string box_file = user() + "KXBL0104.DAT";
  ASSERT_DOUBLE_EQ(value_at(text_of(box_file), kBoxOf4007), 135.0);
  auto before = billing_files(user());
  auto t = packing_list();
  select_all(*t, "2");
  ASSERT_TRUE(t->wait_for("COD Invoices Only (Y/N)", 3000)) << t->screen();
  t->type("\r");
  ASSERT_TRUE(t->wait_for(kDestination, 5000)) << t->screen();
  t->type("P\r");
  ASSERT_TRUE(t->wait_for("Printer No.", 5000, 22)) << t->screen();
  t->type("1\r");  // LPT1
  ASSERT_TRUE(written(*t, kAlignment, 1)) << t->screen();
  EXPECT_NE(t->row(22).find("Alignment Correct N (Y/N)"), std::string::npos) << t->row(22);
  t->type("N\r");
  // The test print went out; the question comes again.
  ASSERT_TRUE(written(*t, kAlignment, 2)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
  const std::string printed = text_of(user() + "SPOOL/LPT1.PRN");
  EXPECT_EQ(printed, golden("packing_list_labels.txt", printed));
  EXPECT_EQ(printed.find("XXXXXXXX"), 0u) << "the test print comes first\n" << printed;
  // 4005, C.O.D. of three boxes paid in part, for the cash-only 100014: the
  // first box takes the rounding remainder.
  EXPECT_NE(printed.find("Box  1  Of  3  UPS02 GROUN Box  2  Of  3  UPS02 GROUN"),
            std::string::npos);
  EXPECT_NE(printed.find("COD Amt:       116.63:     COD Amt:       116.62:"), std::string::npos);
  EXPECT_NE(printed.find("X  Cash/Cashier Check Only"), std::string::npos);
  EXPECT_TRUE(work_files(root()).empty()) << work_files(root())[0];
  // The shortfall is on the last box; nothing else of the billing files changed.
  EXPECT_DOUBLE_EQ(value_at(text_of(box_file), kBoxOf4007), 555.0);
  auto after = billing_files(user());
  const std::string old_boxes = before.at("KXBL0104.DAT");
  const std::string new_boxes = after.at("KXBL0104.DAT");
  ASSERT_EQ(old_boxes.size(), new_boxes.size());
  for (std::size_t i = 0; i < old_boxes.size(); ++i)
    if (old_boxes[i] != new_boxes[i]) {
      const std::size_t at = i % kBoxRecord;
      EXPECT_TRUE(i / kBoxRecord == kBoxOf4007 && at >= kValueFrom && at < kValueTo)
          << "box record " << i / kBoxRecord << " byte " << at;
    }
  before.erase("KXBL0104.DAT");
  after.erase("KXBL0104.DAT");
  EXPECT_EQ(after, before) << "the labels wrote to another billing file";
}

}  // namespace
