// Outstanding Orders (KXOE07) run in the test process on the kit's demo
// company, printing to a file: the line values and their rounding, the order
// and line tests over the ranges (whole texts, prefixes, dates, warehouse),
// the outstanding rule, headings and totals of orders and items, the bounds
// back to their defaults at every report, the line-range group chosen by the
// warehouse flag, and the wait for an order another station holds.
//
// The demo's outstanding lines: 1001 WIDGET-100 (10 back-ordered at 4.50)
// and BRUSH-2 (4 at 6.25 less 10 %), 1002 PAINT-WHT (2 back-ordered), 1003
// LAPTOP-14 and WIDGET-100 picked, 1004 BRUSH-2 and GLOVES-L, 1006 TAPE-BLUE,
// 1007 WIDGET-100 and GLOVES-L, 1008 WIDGET-100 and PAINT-WHT (dated
// 06.15.04, shipping 06.18.04); 1005 is billed in full, its one line neither
// picked nor back-ordered.
#include "oe/outstanding_orders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/order_reports_fixture.h"
#include "platform/os_calls.h"
#include "tests/support/program_run.h"

namespace {

using oe_reports_test::count_of;
using oe_reports_test::slurp;

// The selection fields in their order on the screen (empty: RTN keeps the
// default).
struct Selection {
  std::string sort, order_from, order_to, sales_from, sales_to, ship_from, ship_to;
  std::string customer_from, customer_to, item_from, item_to, name_from, name_to;
  std::string warehouse_from, warehouse_to, line_from, line_to, vendor_from, vendor_to;
  std::string keys(bool by_item, bool warehouses = true) const {
    std::string k;
    if (!by_item) k += sort + "\r";
    for (const std::string* s :
         {&order_from, &order_to, &sales_from, &sales_to, &ship_from, &ship_to, &customer_from,
          &customer_to, &item_from, &item_to, &name_from, &name_to})
      k += *s + "\r";
    if (warehouses) k += warehouse_from + "\r" + warehouse_to + "\r";
    for (const std::string* s : {&line_from, &line_to, &vendor_from, &vendor_to}) k += *s + "\r";
    return k;
  }
};

class OutstandingOrders : public oe_reports_test::OrderReportTest {
 protected:
  // The keys of one report ("Order", or "Item") on layout 1 to a file; "!!"
  // ends the keyboard check of its output, which would take the keys typed
  // after it.
  std::string report_keys(const Selection& s, bool by_item, bool warehouses = true,
                          const std::string& file = "") const {
    return std::string(by_item ? "I\r" : "O\r") + "1\r" + s.keys(by_item, warehouses) + "F\r" +
           (file.empty() ? out_path() : file) + "\r!!";
  }
  std::string report(const Selection& s, bool by_item = false) {
    return run(KXOE07, report_keys(s, by_item) + "Q\r");
  }

  // The order numbers whose heading printed, in their order.
  static std::vector<std::string> orders(const std::string& out) {
    std::vector<std::string> v;
    const std::string mark = "\nOrder     ";
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
      v.push_back(out.substr(at + mark.size(), 4));
    return v;
  }
};

// The values of one line: each of the four quantities at the price less the
// discount, rounded once to 2 places ('N'), added to the group and grand
// totals.
TEST_F(OutstandingOrders, LineValuesAreNetOfTheDiscountAndRoundedOnce) {
  int lines = -1;
  FileListEntry list[] = {{OE_FILE_ORDER_LINES, DD_LOOKUP, &lines}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
  struct Case {
    double ordered, picked, back, billed, price, discount;
    Oe07Values want;
  };
  const Case cases[] = {
      {10, 2, 3, 5, 4.00, 10, {36.00, 7.20, 18.00, 10.80}},
      {1, 0, 0, 0, 0.125, 10, {0.11, 0, 0, 0}},
      {3, 3, 0, 0, 0.335, 0, {1.01, 1.01, 0, 0}},
  };
  for (const Case& c : cases) {
    oe07 = Oe07State{};
    oe07.files.lines = lines;
    oe07.out.grand = {1, 1, 1, 1};
    (void)dd_put_field(2, OE_LINE_QTY_ORDERED.number, &c.ordered, lines);
    (void)dd_put_field(2, OE_LINE_QTY_PICKED.number, &c.picked, lines);
    (void)dd_put_field(2, OE_LINE_QTY_BACKORDERED.number, &c.back, lines);
    (void)dd_put_field(2, OE_LINE_QTY_BILLED.number, &c.billed, lines);
    (void)dd_put_field(2, OE_LINE_PRICE.number, &c.price, lines);
    (void)dd_put_field(2, OE_LINE_DISCOUNT_PCT.number, &c.discount, lines);
    oe07_line_values();
    const Oe07Values& v = oe07.out.line;
    EXPECT_DOUBLE_EQ(v.ordered, c.want.ordered) << c.price;
    EXPECT_DOUBLE_EQ(v.picked, c.want.picked) << c.price;
    EXPECT_DOUBLE_EQ(v.billed, c.want.billed) << c.price;
    EXPECT_DOUBLE_EQ(v.back_ordered, c.want.back_ordered) << c.price;
    EXPECT_DOUBLE_EQ(oe07.out.group.ordered, c.want.ordered);
    EXPECT_DOUBLE_EQ(oe07.out.grand.back_ordered, 1 + c.want.back_ordered);
    EXPECT_EQ(oe07.out.group_lines, 1);
  }
}

// Which orders print under each selection, by order in each sort.
TEST_F(OutstandingOrders, TheRangesChooseTheOrdersAndLines) {
  const std::int16_t two = 2;
  set_field(OE_FILE_ORDER_HEADERS, 4, OE_HDR_SALESPERSON.number, &two);
  set_field(OE_FILE_ORDER_LINES, 9, OE_LINE_VENDOR.number, "V100");
  const std::int16_t three = 3;
  set_field(OE_FILE_ORDER_LINES, 7, OE_LINE_WAREHOUSE.number, &three);
  struct Case {
    const char* what;
    Selection s;
    std::vector<std::string> printed;
  };
  const std::vector<std::string> all = {"1001", "1002", "1003", "1004", "1006", "1007",
                                        "1008", "1009", "1010", "1011", "1012"};
  const Case cases[] = {
      {"defaults: 1005 has nothing outstanding", {}, all},
      {"to 1003", {.order_to = "1003"}, {"1001", "1002", "1003"}},
      {"to 100 leaves out 1001", {.order_to = "100"}, {}},
      {"by customer",
       {.sort = "2"},
       {"1001", "1010", "1003", "1008", "1004", "1007", "1002", "1006", "1011", "1012", "1009"}},
      {"customer 100002", {.customer_from = "100002", .customer_to = "100002"}, {"1003", "1008"}},
      {"name by prefix",
       {.sort = "3", .name_from = "BA", .name_to = "DE"},
       {"1003", "1008", "1004"}},
      {"name SM takes none", {.name_from = "SM", .name_to = "SM"}, {}},
      {"salesperson 2", {.sort = "4", .sales_from = "2", .sales_to = "2"}, {"1004"}},
      {"ship date from 05.15.04", {.ship_from = "05.15.04"}, {}},
      {"item prefix GL", {.item_from = "GL", .item_to = "GL"}, {"1004", "1007"}},
      {"line date from 06.01.04", {.line_from = "06.01.04"}, {"1008"}},
      {"vendor V1", {.vendor_from = "V1", .vendor_to = "V1"}, {"1006"}},
      {"warehouse 3", {.warehouse_from = "3", .warehouse_to = "3"}, {"1004"}},
  };
  for (const Case& c : cases) EXPECT_EQ(orders(report(c.s)), c.printed) << c.what;
}

// A line is listed only while something is picked or back-ordered, and an
// order without a listed line has neither heading nor totals.
TEST_F(OutstandingOrders, OnlyOutstandingLinesPrintAndEmptyOrdersLeaveNoTrace) {
  const double zero = 0;
  set_field(OE_FILE_ORDER_LINES, 7, OE_LINE_QTY_PICKED.number, &zero);
  const std::string out = report({.order_from = "1004", .order_to = "1005"});
  EXPECT_EQ(orders(out), std::vector<std::string>{"1004"}) << out;
  EXPECT_NE(out.find("BRUSH-2"), std::string::npos) << out;
  EXPECT_EQ(out.find("GLOVES-L"), std::string::npos) << out;
  EXPECT_EQ(out.find("PAINT-WHT"), std::string::npos) << "1005's line" << out;
  EXPECT_EQ(count_of(out, "Order Totals"), 1) << out;
  // 1004's brush: 6 ordered, 4 picked, 2 back-ordered at 6.25.
  EXPECT_NE(out.find("Order Totals    37.50       0.00      12.50      25.00"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Grand Totals    37.50       0.00      12.50      25.00"), std::string::npos)
      << out;
}

// By item: GLOVES-L has two outstanding lines (1004, 1007) and gets item
// totals, LAMP-DESK (1009: 3 of 4 billed, 1 back-ordered) and LAPTOP-14 one
// line each and none; the grand totals close the report.
TEST_F(OutstandingOrders, ItemTotalsOnlyForItemsOfMoreThanOneLine) {
  std::string out = report({.item_from = "GLOVES-L", .item_to = "LAPTOP-14"}, true);
  EXPECT_NE(out.find("OUTSTANDING ORDERS BY ITEM"), std::string::npos) << out;
  const std::size_t gloves = out.find("\nGLOVES-L");
  const std::size_t laptop = out.find("\nLAPTOP-14");
  ASSERT_NE(gloves, std::string::npos) << out;
  ASSERT_NE(laptop, std::string::npos) << out;
  EXPECT_EQ(count_of(out, "Item Totals"), 1) << out;
  const std::size_t totals = out.find("Item Totals");
  EXPECT_LT(gloves, totals);
  EXPECT_LT(totals, laptop);
  // Gloves: 3 + 2 ordered, 3 + 2 picked at 8.50.
  EXPECT_NE(out.find("Item Totals    42.50       0.00       0.00      42.50"), std::string::npos)
      << out;
  EXPECT_EQ(count_of(out, "Grand Totals"), 1);
  EXPECT_NE(out.find("Grand Totals  2176.50     102.00      34.00    2040.50"), std::string::npos)
      << out;
}

// A bound typed for one report is gone at the next: both run in one session.
TEST_F(OutstandingOrders, EveryBoundTakesItsDefaultAtTheNextReport) {
  const std::string second_path = demo_.user() + "REP2.TXT";
  std::remove(out_path().c_str());
  con_.type(report_keys({.sort = "4", .order_to = "1001", .item_to = "B"}, false));
  con_.type(report_keys({}, false, true, second_path) + "Q\r");
  (void)run_program(KXOE07);
  const std::string first = slurp(out_path());
  const std::string second = slurp(second_path);
  EXPECT_EQ(orders(first), std::vector<std::string>{"1001"}) << first;
  EXPECT_EQ(first.find("WIDGET-100"), std::string::npos) << first;
  EXPECT_EQ(orders(second),
            (std::vector<std::string>{"1001", "1002", "1003", "1004", "1006", "1007", "1008",
                                      "1009", "1010", "1011", "1012"}))
      << second;
  EXPECT_NE(second.find("WIDGET-100"), std::string::npos) << "item bound left over";
}

// Warehouses not kept: the line ranges without the warehouse (group 8) and
// no notice; inventory not linked: the warehouse range and its notice.
TEST_F(OutstandingOrders, TheWarehouseRangeIsAskedWhenWarehousesCount) {
  const std::string notice = "Only the lines of the";  // a text of at most 24 characters
  const std::uint8_t off = 0;
  set_field(IN_FILE_ITEMS, 0, IN_CTL_USE_WAREHOUSES.number, &off, 1, "KXIN");
  std::string out = run(KXOE07, report_keys({.order_to = "1001"}, false, false) + "Q\r");
  EXPECT_EQ(orders(out), std::vector<std::string>{"1001"}) << screen_;
  EXPECT_EQ(con_.output().find(notice), std::string::npos);
  EXPECT_EQ(con_.output().find("Warehouse"), std::string::npos);
  set_field(OE_FILE_ORDER_LINES, 0, OE_CTL_IN_COMPANY.number, "00", 1);
  con_.clear_output();
  out = run(KXOE07, report_keys({.order_to = "1001", .warehouse_from = "2"}, false) + "Q\r");
  EXPECT_TRUE(orders(out).empty()) << "warehouse 1 is out of the range\n" << out;
  EXPECT_NE(con_.output().find(notice), std::string::npos);
}

// The waits of a held record's read go through the sleep entry of the call
// table: the first gives the other station's lock back.
std::function<void()> g_on_sleep;
int (*g_real_sleep)(long) = nullptr;
int sleep_hook(long ns) {
  if (g_on_sleep) {
    const auto f = std::move(g_on_sleep);
    g_on_sleep = nullptr;
    f();
  }
  return g_real_sleep(ns);
}

TEST_F(OutstandingOrders, AReportWaitsForAnOrderAnotherStationHoldsThenPrintsIt) {
  LockStation other("KXOE", "01", OE_FILE_ORDER_HEADERS);
  ASSERT_TRUE(other.hold(3));
  bool waited = false;
  g_real_sleep = os_calls.sleep_ns;
  os_calls.sleep_ns = sleep_hook;
  g_on_sleep = [&] {
    waited = true;
    other.release();
  };
  const std::string out = report({.order_from = "1003", .order_to = "1004"});
  os_calls.sleep_ns = g_real_sleep;
  g_on_sleep = nullptr;
  EXPECT_TRUE(waited) << "the report did not wait for the held order";
  EXPECT_EQ(orders(out), (std::vector<std::string>{"1003", "1004"})) << out;
}

}  // namespace
