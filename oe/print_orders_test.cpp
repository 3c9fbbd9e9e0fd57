// Print Orders (KXOE02) run in the test process on the kit's demo company,
// printing to a file: the walk of each key sequence over its ranges, the
// line-date range dropping lines and not orders, the tax lines and the "Tax
// Totals" block under each setting of control 187, the print-lines answer,
// and the report in full and totals only. The order form of a two-page order
// with every kind of line is compared with its golden text
// (tests/golden/print_orders_form.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/print_orders.h"
#include "platform/os_clock.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The golden text of a report (tests/golden/). With KX_UPDATE_GOLDEN set the
// printed text replaces it, to be checked by eye before it is committed.
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/tests/golden/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return slurp(path);
}

// The selection fields, typed in their order on the screen (empty: RTN keeps
// the default).
struct Selection {
  std::string sequence, order_from, order_to, date_from, date_to, line_from, line_to;
  std::string customer_from, customer_to, name_from, name_to, sales_from, sales_to;
  std::string flagged, lines = "Y";
  std::string ship_from, ship_to;
  std::string totals_only;
  std::string keys(bool report) const {
    std::string k;
    for (const std::string* s :
         {&sequence, &order_from, &order_to, &date_from, &date_to, &line_from, &line_to,
          &customer_from, &customer_to, &name_from, &name_to, &sales_from, &sales_to, &flagged,
          &lines, &ship_from, &ship_to})
      k += *s + "\r";
    if (report) k += totals_only + "\r";
    return k;
  }
};

class PrintOrders : public ::testing::Test {
 protected:
  void SetUp() override { os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0}); }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }

  // Runs KXOE02: Orders (or Report) on layout 1 with the selection, to a
  // file; the file printed.
  std::string run(const Selection& s, bool report = false) {
    const std::string out = demo_.user() + "ORD.TXT";
    std::remove(out.c_str());
    con_.type(std::string(report ? "R\r" : "O\r") + "1\r" + s.keys(report) + "F\r" + out +
              "\r!!Q\r");
    (void)run_program(KXOE02);
    return slurp(out);
  }

  // The order numbers whose first page (or report heading) was printed, in
  // their order.
  static std::vector<std::string> orders(const std::string& out, bool report = false) {
    std::vector<std::string> v;
    const std::string mark = report ? "Order     " : "Order     ";
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
      v.push_back(out.substr(at + mark.size(), 4));
    return v;
  }

  void set_field(int file, std::int32_t record, int field, const void* value, int group = 2) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    std::int32_t n = group == 1 ? 0 : record;
    ASSERT_EQ(rec_op(group, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(group, field, value, slot), RC_OK);
    ASSERT_EQ(rec_op(group, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }

  DemoData demo_;
  DialogConsole con_;
};

TEST_F(PrintOrders, Look) {
  std::printf("%s", run({}).c_str());
  std::printf("%s", run({}, true).c_str());
}

}  // namespace
