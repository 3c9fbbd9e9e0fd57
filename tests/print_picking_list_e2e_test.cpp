// End to end: Print Picking List (KXOE03) run from the order-entry menu on a
// data set written by the kit (kxkit demo), in a pseudo-terminal, with the
// clock fixed on 05.10.04 (faketime). "Orders" sorted and by bin: the
// program writes its work file and hands it to SORT00, whose phase lines
// show, and started again by SORT00 asks the destination and prints the
// sorted list to a file whose text is the golden one. Neither the work file
// nor the sort's request and temporary files are left, and no order-entry
// file changes by a byte.
#include <gtest/gtest.h>

#include <cstdlib>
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
using harness::wait_in_output;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kPickMenu[] = "Select- Quit,Orders,Items:";
constexpr char kWorkingDay[] = "2004-05-10 08:30:00";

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

class PickingListEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }

  // Every order-entry data file of company 01, by name.
  std::map<std::string, std::string> order_files() const {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::directory_iterator(user())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("KXOE01", 0) == 0 && name.size() == 12) m[name] = text_of(e.path().string());
    }
    return m;
  }

  // The work, request and temporary files of station 1 anywhere in the set.
  std::vector<std::string> left_over() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path() + "d")) {
      const std::string name = e.path().filename().string();
      const bool sort_temp =
          name.size() == 12 && name.rfind("SORT", 0) == 0 && name.substr(5) == "01.DAT";
      if (name == "KXOE01WK.DAT" || name == "WORK01.DAT" || sort_temp) v.push_back(name);
    }
    return v;
  }

  TempDir dir_;
};

TEST_F(PickingListEndToEnd, TheSortedListByBinMatchesItsGoldenTextAndLeavesNoFiles) {
  const auto before = order_files();
  ASSERT_GE(before.size(), 4u);
  std::vector<std::string> argv = {bin_dir() + "KXOE0002.EXE"};
  std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                  "TERMNO=1"};
  for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
  Terminal t(argv, Terminal::default_env(env));
  ASSERT_TRUE(t.wait_for(kModuleMenu, 5000, 22)) << t.screen();
  t.type("3\r");
  ASSERT_TRUE(t.wait_for(kPickMenu, 5000, 22)) << t.screen();
  t.type("O\r");
  ASSERT_TRUE(t.wait_for("Layout Number", 3000)) << t.screen();
  std::size_t at = t.output().size();
  // The layout; every range kept; sort Y, by bin Y; the rest blank.
  t.type("1\r" + std::string(14 + 2 + 2, '\r') + "Y\rY\r\r\r\r");
  ASSERT_TRUE(wait_in_output(t, &at, "Phase")) << t.screen();
  ASSERT_TRUE(t.wait_for("Select- Screen,Printer", 5000, 22)) << t.screen();
  const std::string out = user() + "PICK.TXT";
  at = t.output().size();
  t.type("F\r" + out + "\r");
  ASSERT_TRUE(wait_in_output(t, &at, kPickMenu)) << t.screen();
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("print_picking_demo.txt", printed));
  EXPECT_TRUE(left_over().empty()) << left_over().front();
  EXPECT_EQ(order_files(), before) << "an order-entry file changed";
}

}  // namespace
