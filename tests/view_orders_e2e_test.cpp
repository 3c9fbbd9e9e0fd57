// End to end: View Orders (KXOE06) run from the order-entry menu on a data
// set written by the kit (kxkit demo), in a pseudo-terminal: each view with
// a key, a page, "R" and Escape, the orders view down to its boxes, lines,
// totals ("T") and a line's serial records, with the rows checked. No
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

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kMenu[] = "Select- Quit,Customers,Orders,Salesperson,Items:";
const std::string kUp(harness::kUp);

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::string text_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class ViewOrdersEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }

  std::map<std::string, std::string> order_files() const {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::directory_iterator(user())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("KXOE01", 0) == 0 && name.size() == 12) m[name] = text_of(e.path().string());
    }
    return m;
  }

  std::unique_ptr<Terminal> start() const {
    std::vector<std::string> argv = {bin_dir() + "KXOE0002.EXE"};
    std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                    "TERMNO=1"};
    auto t = std::make_unique<Terminal>(argv, Terminal::default_env(env));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type("6\r");
    EXPECT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
    return t;
  }

  // The order number in row n (from 1) of a list of orders.
  static std::string order_in_row(const Terminal& t, int n) { return t.row(3 + n).substr(5, 4); }

  TempDir dir_;
};

TEST_F(ViewOrdersEndToEnd, EachViewFromItsKeyToItsPagesAndRows) {
  const auto before = order_files();
  auto t = start();
  // Customers: RTN the first customer, a page, then 100002's two orders.
  t->type("C\r\r");
  ASSERT_TRUE(t->wait_for("ACME HARDWARE", 3000, 2)) << t->screen();
  ASSERT_TRUE(t->wait_for("    1001", 3000, 4)) << t->screen();
  t->type(kUp + "100002\r");
  ASSERT_TRUE(t->wait_for("BAYSIDE SUPPLY", 3000, 2)) << t->screen();
  ASSERT_TRUE(t->wait_for("1008", 3000, 5)) << t->screen();
  EXPECT_EQ(order_in_row(*t, 1), "1003");
  t->type(kUp + kUp);
  ASSERT_TRUE(t->wait_for(kMenu, 3000, 22)) << t->screen();
  // Orders: 1003's boxes, its lines, the totals, the laptops' serials.
  t->type("O\r1003\r");
  ASSERT_TRUE(t->wait_for("Boxes (Y/N)", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("Boxes Of The Order", 3000, 2)) << t->screen();
  ASSERT_TRUE(t->wait_for("  2 ", 3000, 5)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for("Lines (Y/N)", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("LAPTOP-14", 3000, 3)) << t->screen();
  ASSERT_TRUE(t->wait_for("WIDGET-100", 3000, 4)) << t->screen();
  t->type("T\r");
  ASSERT_TRUE(t->wait_for("Order Totals", 3000, 8)) << t->screen();
  t->type("1\r");
  ASSERT_TRUE(t->wait_for("Serials (Y/N)", 3000)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("Serial Records Of LAPTOP-14", 3000, 2)) << t->screen();
  ASSERT_TRUE(t->wait_for("LT14-", 3000, 5)) << t->screen();
  t->type(kUp + kUp + "R\r");
  t->settle(200);
  EXPECT_NE(t->row(3).find("LAPTOP-14"), std::string::npos) << "two lines: R wraps\n"
                                                            << t->screen();
  t->type("Q\r" + kUp);
  ASSERT_TRUE(t->wait_for(kMenu, 3000, 22)) << t->screen();
  // Salesperson 1: every demo order.
  t->type("S\r1\r");
  ASSERT_TRUE(t->wait_for("1008", 3000, 11)) << t->screen();
  EXPECT_EQ(order_in_row(*t, 1), "1001");
  EXPECT_EQ(order_in_row(*t, 2), "1002");
  t->type(kUp + kUp);
  ASSERT_TRUE(t->wait_for(kMenu, 3000, 22)) << t->screen();
  // Items: WIDGET-100's four lines.
  t->type("I\rWIDGET-100\r");
  ASSERT_TRUE(t->wait_for("1008", 3000, 7)) << t->screen();
  EXPECT_EQ(order_in_row(*t, 1), "1001");
  EXPECT_EQ(order_in_row(*t, 2), "1003");
  EXPECT_EQ(order_in_row(*t, 3), "1007");
  t->type(kUp + kUp);
  ASSERT_TRUE(t->wait_for(kMenu, 3000, 22)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  EXPECT_EQ(order_files(), before) << "an order-entry file changed";
}

}  // namespace
