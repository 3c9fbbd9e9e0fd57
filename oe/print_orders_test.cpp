// Print Orders (KXOE02) run in the test process on the kit's demo company,
// printing to a file: the walk of each key sequence over its ranges, the
// line-date range dropping lines and not orders, the tax lines and the "Tax
// Totals" block under each setting of control 187, the print-lines answer,
// and the report in full and totals only. The order form of a two-page order
// with every kind of line is compared with its golden text
// (tests/golden/print_orders_form.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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
#include "tests/support/demo_numbers.h"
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

  // Appends a copy of line `from` to the chain of order header `order`,
  // with `change` applied before it is added: its record.
  std::int32_t append_line(std::int32_t order, std::int32_t from,
                           const std::function<void(int)>& change = {}) {
    int h = -1, l = -1;
    FileListEntry list[] = {{-OE_FILE_ORDER_HEADERS, DD_SHARED, &h},
                            {OE_FILE_ORDER_LINES, DD_SHARED, &l},
                            {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    std::int32_t n = order;
    EXPECT_EQ(rec_op(2, &n, h, 'G'), RC_OK);
    std::int32_t last = 0, zero = 0, added = 0;
    (void)dd_get_field(2, OE_HDR_LAST_LINE.number, &last, h);
    n = from;
    EXPECT_EQ(rec_op(2, &n, l, 'G'), RC_OK);
    (void)dd_put_field(2, OE_LINE_ORDER_REC.number, &order, l);
    (void)dd_put_field(2, OE_LINE_NEXT.number, &zero, l);
    (void)dd_put_field(2, OE_LINE_PREV.number, &last, l);
    for (FieldRef f :
         {OE_LINE_FIRST_BOX, OE_LINE_LAST_BOX, OE_LINE_FIRST_SERIAL, OE_LINE_LAST_SERIAL})
      (void)dd_put_field(2, f.number, &zero, l);
    if (change) change(l);
    EXPECT_EQ(rec_op(2, &added, l, 'A'), RC_OK);
    n = last;
    EXPECT_EQ(rec_op(2, &n, l, 'G'), RC_OK);
    (void)dd_put_field(2, OE_LINE_NEXT.number, &added, l);
    EXPECT_EQ(rec_op(2, &n, l, 'P'), RC_OK);
    (void)dd_put_field(2, OE_HDR_LAST_LINE.number, &added, h);
    n = order;
    EXPECT_EQ(rec_op(2, &n, h, 'P'), RC_OK);
    rec_close_all();
    return added;
  }

  // A box of serial record `serial` (box number, quantity), its only one.
  void serial_box(std::int32_t serial, std::uint8_t number, double quantity) {
    int b = -1, sl = -1;
    FileListEntry list[] = {
        {-OE_FILE_BOXES, DD_SHARED, &b}, {OE_FILE_LINE_SERIALS, DD_SHARED, &sl}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    rec_clear_buffer(b);
    std::int32_t zero = 0, added = 0;
    (void)dd_put_field(2, OE_BOX_OWNER_REC.number, &serial, b);
    (void)dd_put_field(2, OE_BOX_NEXT.number, &zero, b);
    (void)dd_put_field(2, OE_BOX_PREV.number, &zero, b);
    (void)dd_put_field(2, OE_BOX_NUMBER.number, &number, b);
    (void)dd_put_field(2, OE_BOX_QTY.number, &quantity, b);
    (void)dd_put_field(2, OE_BOX_OWNER_KIND.number, "S", b);
    ASSERT_EQ(rec_op(2, &added, b, 'A'), RC_OK);
    std::int32_t n = serial;
    ASSERT_EQ(rec_op(2, &n, sl, 'G'), RC_OK);
    (void)dd_put_field(2, OE_SER_FIRST_BOX.number, &added, sl);
    (void)dd_put_field(2, OE_SER_LAST_BOX.number, &added, sl);
    ASSERT_EQ(rec_op(2, &n, sl, 'P'), RC_OK);
    rec_close_all();
  }

  DemoData demo_;
  DialogConsole con_;
};

// The demo's orders: 1001 (record 1) for 100001 ACME HARDWARE, 1002 for
// 100006 FIRST STREET CAFE, 1003 and 1008 for 100002 BAYSIDE SUPPLY, 1004
// for 100004 DELTA BUILDERS, 1005 for 100007, 1006 for 100010, 1007 for
// 100005; all dated 05.11.04, shipping 05.14.04, salesperson 1, flagged.
// Here 1002 has salesperson 2, 1004 salesperson 3, 1005 ships 05.20.04,
// 1006 is dated 05.12.04 and 1007 is not flagged.
TEST_F(PrintOrders, EachSequenceWalksItsKeysInsideTheRangesAndStopsAfterTheLast) {
  const std::int16_t two = 2, three = 3;
  const std::int32_t ship = 38126, date = 38118;
  set_field(OE_FILE_ORDER_HEADERS, 2, OE_HDR_SALESPERSON.number, &two);
  set_field(OE_FILE_ORDER_HEADERS, 4, OE_HDR_SALESPERSON.number, &three);
  set_field(OE_FILE_ORDER_HEADERS, 5, OE_HDR_SHIP_DATE.number, &ship);
  set_field(OE_FILE_ORDER_HEADERS, 6, OE_HDR_ORDER_DATE.number, &date);
  set_field(OE_FILE_ORDER_HEADERS, 7, OE_HDR_PRINT_FLAG.number, "N");
  struct Case {
    const char* what;
    Selection s;
    std::vector<std::string> printed;
  };
  const std::vector<std::string> all = {"1001", "1002", "1003", "1004", "1005", "1006",
                                        "1007", "1008", "1009", "1010", "1011", "1012"};
  const Case cases[] = {
      {"defaults", {}, all},
      {"numbers 1002-1004", {.order_from = "1002", .order_to = "1004"}, {"1002", "1003", "1004"}},
      {"number to 1001", {.order_to = "1001"}, {"1001"}},
      {"number from the next", {.order_from = demo::next_order_typed()}, {}},
      {"customer 100002 by customer",
       {.sequence = "2", .customer_from = "100002", .customer_to = "100002"},
       {"1003", "1008"}},
      {"customers to 100004 by customer",
       {.sequence = "2", .customer_to = "100004"},
       {"1001", "1010", "1003", "1008", "1004"}},
      {"customer from 100007 by number",
       {.customer_from = "100007"},
       {"1005", "1006", "1009", "1011", "1012"}},
      {"names by name",
       {.sequence = "3", .name_from = "BAYSIDE SUPPLY", .name_to = "EASTSIDE SCHOOL DISTRICT"},
       {"1003", "1008", "1004", "1007"}},
      {"salesperson 2 by salesperson",
       {.sequence = "4", .sales_from = "2", .sales_to = "2"},
       {"1002"}},
      {"salespersons to 2 by salesperson",
       {.sequence = "4", .sales_to = "2"},
       {"1001", "1003", "1005", "1006", "1007", "1008", "1010", "1002"}},
      {"order date from 05.12.04", {.date_from = "05.12.04"}, {"1006"}},
      {"order date to 05.11.04",
       {.date_to = "05.11.04"},
       {"1001", "1002", "1003", "1004", "1005", "1007", "1008", "1009", "1010", "1011", "1012"}},
      {"ship date from 05.15.04", {.ship_from = "05.15.04"}, {"1005"}},
      {"ship date to 05.14.04 by name",
       {.sequence = "3", .ship_to = "05.14.04"},
       {"1001", "1010", "1003", "1008", "1004", "1007", "1002", "1006", "1011", "1012", "1009"}},
      {"flagged only",
       {.flagged = "Y"},
       {"1001", "1002", "1003", "1004", "1005", "1006", "1008", "1009", "1010", "1011", "1012"}},
  };
  for (const Case& c : cases) {
    const std::string out = run(c.s);
    EXPECT_EQ(orders(out), c.printed) << c.what;
  }
}

// 1008's second line (PAINT-WHT) is dated 06.15.04: a line-date range that
// ends before it leaves the line off, not the order; one that starts after
// every line prints the orders without lines (so without footers).
TEST_F(PrintOrders, TheLineDateRangeDropsLinesNotOrders) {
  std::string out = run({.order_from = "1008", .order_to = "1008", .line_to = "06.14.04"});
  EXPECT_EQ(orders(out), std::vector<std::string>{"1008"});
  EXPECT_NE(out.find("WIDGET-100       STANDARD WIDGET"), std::string::npos) << out;
  EXPECT_EQ(out.find("PAINT-WHT"), std::string::npos) << out;
  out = run({.order_from = "1008", .order_to = "1008", .line_from = "06.15.04"});
  EXPECT_EQ(out.find("WIDGET-100       STANDARD WIDGET"), std::string::npos) << out;
  EXPECT_NE(out.find("PAINT-WHT        WHITE PAINT 1 GAL"), std::string::npos) << out;
  out = run({.order_from = "1007", .order_to = "1007", .line_from = "07.01.04"});
  EXPECT_EQ(orders(out), std::vector<std::string>{"1007"}) << "its boxes print";
  EXPECT_EQ(out.find("TOTAL"), std::string::npos) << out;
}

// Lines 4 and 5 of order 1003 (laptops and widgets) carry 1.25 and 2.00 of
// tax code 3; the header's area 1 holds 121.23 of code 1. 'Y': the lines'
// tax lines and one "Tax Totals" line for code 3 summing both, the caption
// on its first line only; 'L': the tax lines without the block; 'N':
// neither.
TEST_F(PrintOrders, TaxLinesAndTheTaxTotalsBlockFollowControl187) {
  const std::uint8_t code = 3;
  const double first = 1.25, second = 2.0;
  set_field(OE_FILE_ORDER_LINES, 4, OE_LINE_TAX_CODE.number, &code);
  set_field(OE_FILE_ORDER_LINES, 4, OE_LINE_TAX.number, &first);
  set_field(OE_FILE_ORDER_LINES, 5, OE_LINE_TAX_CODE.number, &code);
  set_field(OE_FILE_ORDER_LINES, 5, OE_LINE_TAX.number, &second);
  struct Case {
    char setting;
    bool line_tax, block;
  };
  for (const Case c : {Case{'Y', true, true}, Case{'L', true, false}, Case{'N', false, false}}) {
    const char v[2] = {c.setting, '\0'};
    set_field(OE_FILE_ORDER_LINES, 0, OE_CTL_TAX_TOTALS.number, v, 1);
    const std::string out = run({.order_from = "1003", .order_to = "1003"});
    ASSERT_EQ(orders(out), std::vector<std::string>{"1003"}) << c.setting;
    EXPECT_EQ(out.find("Tax CITY TAX 1     1.25") != std::string::npos, c.line_tax)
        << c.setting << "\n"
        << out;
    EXPECT_EQ(out.find("Tax CITY TAX 1     2.00") != std::string::npos, c.line_tax) << c.setting;
    const std::size_t caption = out.find("Tax Totals");
    EXPECT_EQ(caption != std::string::npos, c.block) << c.setting;
    if (c.block) {
      EXPECT_EQ(out.find("Tax Totals", caption + 1), std::string::npos) << "caption twice";
      EXPECT_NE(out.find("Tax Totals STATE SALE     121.23"), std::string::npos) << out;
      EXPECT_NE(out.find("           CITY TAX 1       3.25"), std::string::npos) << out;
    }
    EXPECT_NE(out.find("TOTAL           2141.73"), std::string::npos) << "the footer";
  }
}

// Without "Print Lines" an order prints its first page and boxes alone: no
// line, no block, no footer; an order without boxes prints nothing, and
// each order that printed starts a page of its own.
TEST_F(PrintOrders, WithoutPrintLinesNoLineBlockOrFooterIsPrinted) {
  const std::string out = run({.order_from = "1002", .order_to = "1003", .lines = "N"});
  EXPECT_EQ(orders(out), std::vector<std::string>{"1003"}) << out;
  EXPECT_NE(out.find("    1     3.00       13.50"), std::string::npos) << "the boxes\n" << out;
  for (const char* absent : {"LAPTOP-14", "Tax Totals", "TOTAL", "Item "})
    EXPECT_EQ(out.find(absent), std::string::npos) << absent;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n') % 66, 0) << "whole pages";
}

// The report: every order with its lines and totals, then the grand totals
// (orders, taxes 36 + 121 + 186, freight 37 + 53, weight, amount, payments);
// totals only: the page heading and the grand totals alone; no order
// selected: nothing at all.
TEST_F(PrintOrders, TheReportInFullAndTotalsOnly) {
  std::string out = run({}, true);
  EXPECT_EQ(orders(out).size(), static_cast<std::size_t>(demo::kOrders)) << out;
  EXPECT_NE(out.find("Orders    12    Tax     268.04     Freight      12.50     Weight     "
                     "272.04"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Amount    4314.87     Payments      50.00"), std::string::npos) << out;
  EXPECT_NE(out.find("  Freight          12.50    Total         65.50"), std::string::npos)
      << "1007's freight with its charge";
  out = run({.totals_only = "Y"}, true);
  EXPECT_TRUE(orders(out).empty()) << out;
  EXPECT_NE(out.find("ORDER REPORT"), std::string::npos);
  EXPECT_NE(out.find("Orders    12    Tax     268.04"), std::string::npos) << out;
  EXPECT_EQ(out.find("WIDGET"), std::string::npos);
  out = run({.order_from = demo::next_order_typed(), .totals_only = "Y"}, true);
  EXPECT_EQ(out.find("Orders "), std::string::npos) << out;
}

// Order 1003 grown to two pages: its laptops (two serial records, the
// first in box 3) and widgets (item texts, line boxes), each line with 1.25
// of tax code 3, then 1007's text line and thirty lines of gloves. The first
// page ends with the filler and "Continued", the second starts with the
// continuation heading; the "Tax Totals" block (code 1 from the header's
// area 1, code 3 the two lines summed) and the footer close the last page.
// The header's totals are the demo's, not those of the lines added.
TEST_F(PrintOrders, ATwoPageOrderFormMatchesItsGoldenText) {
  const std::uint8_t code = 3;
  const double tax = 1.25;
  for (std::int32_t line : {4, 5}) {
    set_field(OE_FILE_ORDER_LINES, line, OE_LINE_TAX_CODE.number, &code);
    set_field(OE_FILE_ORDER_LINES, line, OE_LINE_TAX.number, &tax);
  }
  serial_box(1, 3, 1.0);
  (void)append_line(3, 11);
  for (int i = 0; i < 30; ++i) (void)append_line(3, 7);
  const std::string out = run({.order_from = "1003", .order_to = "1003"});
  EXPECT_EQ(out, golden("print_orders_form.txt", out));
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 * 66);
  const std::size_t continued = out.find("Continued");
  ASSERT_NE(continued, std::string::npos);
  EXPECT_LT(continued, out.find("ORDER     1003"));
  EXPECT_LT(out.find("ORDER     1003"), out.find("Tax Totals"));
}

// Up on group 4's first field goes back to the layout list; up at the
// destination goes back to the last group asked (6 for order forms, 5 for
// the report), whose answer then counts.
TEST_F(PrintOrders, TheSelectionGoesBackOneStep) {
  const std::string up = "\x1b[A";
  const std::string out_file = demo_.user() + "ORD.TXT";
  const std::string ranges = "\r1003\r1003\r" + std::string(11, '\r') + "Y\r";
  con_.type("O\r1\r" + up + "1\r" + ranges + "\r\r" + up + "\rF\r" + out_file + "\r!!Q\r");
  (void)run_program(KXOE02);
  std::string out = slurp(out_file);
  EXPECT_EQ(orders(out), std::vector<std::string>{"1003"}) << out;
  std::remove(out_file.c_str());
  con_.type("R\r1\r" + ranges + "\r\r\r" + up + "Y\rF\r" + out_file + "\r!!Q\r");
  (void)run_program(KXOE02);
  out = slurp(out_file);
  EXPECT_TRUE(orders(out).empty()) << "totals only\n" << out;
  EXPECT_NE(out.find("Orders     1    Tax     121.23"), std::string::npos) << out;
}

}  // namespace
