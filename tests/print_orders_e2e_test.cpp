// End to end: Print Orders (KXOE02) run from the order-entry menu on a data
// set written by the kit (kxkit demo), in a pseudo-terminal, with the clock
// fixed on 05.10.04 (faketime). "Orders" on layout 1 with the default ranges
// and "Print Lines" Y prints the demo's eight orders to a file whose text is
// the golden one; "Report" with "Totals Only" prints the grand totals alone.
// No order-entry file changes by a byte.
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
constexpr char kPrintMenu[] = "Select- Quit,Orders,Report:";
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

class PrintOrdersEndToEnd : public ::testing::Test {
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

  // Print Orders from the order-entry menu of station 1 on 05.10.04.
  std::unique_ptr<Terminal> print_orders() const {
    std::vector<std::string> argv = {bin_dir() + "KXOE0002.EXE"};
    std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                    "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
    auto t = std::make_unique<Terminal>(argv, Terminal::default_env(env));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type("2\r");
    EXPECT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
    return t;
  }

  // The destination F with the file, then the menu again.
  static void to_file(Terminal& t, std::size_t at, const std::string& file) {
    t.type("F\r" + file + "\r");
    ASSERT_TRUE(wait_in_output(t, &at, kPrintMenu)) << t.screen();
  }

  TempDir dir_;
};

TEST_F(PrintOrdersEndToEnd, OrderFormsOfTheDemoOrdersMatchTheirGoldenText) {
  const auto before = order_files();
  ASSERT_GE(before.size(), 4u);
  auto t = print_orders();
  t->type("O\r");
  ASSERT_TRUE(t->wait_for("Layout Number", 3000)) << t->screen();
  const std::size_t at = t->output().size();
  // The layout; the sequence and every range kept, Flagged Only blank,
  // Print Lines Y; the ship dates kept.
  t->type("1\r" + std::string(14, '\r') + "Y\r\r\r");
  ASSERT_TRUE(t->wait_for("Select- Screen,Printer", 3000, 22)) << t->screen();
  const std::string out = user() + "ORDERS.TXT";
  to_file(*t, at, out);
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("print_orders_demo.txt", printed));
  EXPECT_EQ(order_files(), before) << "an order-entry file changed";
}

TEST_F(PrintOrdersEndToEnd, TheReportWithTotalsOnlyPrintsTheGrandTotals) {
  const auto before = order_files();
  auto t = print_orders();
  t->type("R\r");
  ASSERT_TRUE(t->wait_for("Layout Number", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for("Totals Only", 3000)) << t->screen();
  const std::size_t at = t->output().size();
  t->type("1\r" + std::string(17, '\r') + "Y\r");
  ASSERT_TRUE(t->wait_for("Select- Screen,Printer", 3000, 22)) << t->screen();
  const std::string out = user() + "REPORT.TXT";
  to_file(*t, at, out);
  const std::string printed = text_of(out);
  EXPECT_NE(printed.find("ORDER REPORT"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Orders    12    Tax     268.04     Freight      12.50"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("WIDGET-100"), std::string::npos);
  EXPECT_EQ(order_files(), before);
}

}  // namespace
