// End to end: Outstanding Orders (KXOE07) and Backorder Notices (KXOE08) run
// from the order-entry menu on a data set written by the kit (kxkit demo), in
// a pseudo-terminal, with the clock fixed on 05.10.04 (faketime). "Order" in
// each of the four sorts and "Item" with the default ranges, and "Print" of
// the notices, each to a file on layout 1 whose text is the golden one. No
// order-entry file changes by a byte.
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

class OrderReportsEndToEnd : public ::testing::Test {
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

  // Program `number` from the order-entry menu of station 1 on 05.10.04,
  // waiting for its menu.
  std::unique_ptr<Terminal> start(const std::string& number, const std::string& menu) const {
    std::vector<std::string> argv = {bin_dir() + "KXOE0002.EXE"};
    std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                    "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
    auto t = std::make_unique<Terminal>(argv, Terminal::default_env(env));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type(number + "\r");
    EXPECT_TRUE(t->wait_for(menu, 5000, 22)) << t->screen();
    return t;
  }

  // The layout, the fields typed, the destination F with the file (a short
  // name: the destination holds at most 50 characters); back at the menu,
  // the file's text.
  std::string print(Terminal& t, const std::string& choice, const std::string& fields,
                    const std::string& menu, const std::string& file) {
    t.type(choice + "\r");
    EXPECT_TRUE(t.wait_for("Layout Number", 3000)) << t.screen();
    std::size_t at = t.output().size();
    t.type("1\r" + fields);
    EXPECT_TRUE(t.wait_for("Select- Screen,Printer", 3000, 22)) << t.screen();
    at = t.output().size();
    t.type("F\r" + user() + file + "\r");
    EXPECT_TRUE(wait_in_output(t, &at, menu)) << t.screen();
    return text_of(user() + file);
  }

  TempDir dir_;
};

constexpr char kOutstandingMenu[] = "Select- Quit,Order,Item:";
constexpr char kNoticesMenu[] = "Select- Quit,Print:";

// The twelve order ranges and the six line ranges kept; the sort typed.
TEST_F(OrderReportsEndToEnd, OutstandingOrdersInEachSortAndByItemMatchTheirGoldenTexts) {
  const auto before = order_files();
  auto t = start("7", kOutstandingMenu);
  const std::string keep(18, '\r');
  for (const char* sort : {"1", "2", "3", "4"}) {
    const std::string name = std::string("outstanding_orders_sort") + sort + ".txt";
    const std::string printed =
        print(*t, "O", std::string(sort) + "\r" + keep, kOutstandingMenu, std::string("S") + sort);
    EXPECT_NE(printed.find("OUTSTANDING ORDERS"), std::string::npos) << sort;
    EXPECT_EQ(printed, golden(name, printed)) << "sort " << sort;
  }
  const std::string printed = print(*t, "I", keep, kOutstandingMenu, "ITEMS.TXT");
  EXPECT_EQ(printed, golden("outstanding_orders_items.txt", printed));
  t->type("Q\r");
  EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  EXPECT_EQ(order_files(), before) << "an order-entry file changed";
}

TEST_F(OrderReportsEndToEnd, BackorderNoticesMatchTheirGoldenText) {
  const auto before = order_files();
  auto t = start("8", kNoticesMenu);
  const std::string printed = print(*t, "P", std::string(11, '\r'), kNoticesMenu, "NOTICES.TXT");
  EXPECT_NE(printed.find("BACKORDER NOTICE"), std::string::npos);
  EXPECT_EQ(printed, golden("backorder_notices_demo.txt", printed));
  EXPECT_EQ(order_files(), before) << "an order-entry file changed";
}

}  // namespace
