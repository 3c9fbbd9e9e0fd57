// View Orders (KXOE06) run in the test process on the kit's demo company,
// its screens read as they stood when each typed key was read: the browse
// of each key kind, the pages of the index lists and of the chains, the
// refusals of the lines page and the serial list, "T" and the stored tax,
// records held by another station, and the line parts without the
// inventory link.
//
// The demo: orders 1001-1008 (records 1-8), 1003 and 1008 of customer
// 100002, every order of salesperson 1; WIDGET-100 on lines 1 (1001), 5
// (1003), 10 (1007) and 13 (1008); 1003 with master boxes 1 and 2, its
// laptops (line 4) with serial records 1 and 2 and its widgets (line 5) in
// boxes 1 and 2.
#include "oe/view_orders.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/rc.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/order_reports_fixture.h"
#include "tests/support/program_run.h"

namespace {

using oe_reports_test::count_of;

const std::string kUp = "\x1b[A";  // Escape in the fields

// Keys typed in steps; each step's index is the key read next, when the
// screen shows what the steps before it did.
struct Script {
  std::string keys;
  std::size_t then(const std::string& k) {
    keys += k;
    return keys.size();
  }
};

class ViewOrders : public oe_reports_test::OrderReportTest {
 protected:
  // Runs KXOE06 with the script and Escapes back to the menu's Quit (the
  // screen of a step is taken when the key after it is read).
  void view(const Script& s, const std::function<void(std::size_t)>& hook = {}) {
    con_.type(s.keys + kUp + kUp + kUp + kUp + kUp + "Q\r");
    (void)run_program(KXOE06, hook);
  }
  std::string row(std::size_t at, int r) const { return con_.row_at_key(at, r); }
  bool has(std::size_t at, const std::string& text) const {
    return con_.screen_at_key(at).find(text) != std::string::npos;
  }
  // The order number shown in row n (from 1) of a list of orders.
  std::string order_in_row(std::size_t at, int n) const { return row(at, 3 + n).substr(5, 4); }
};

// An empty entry goes on from the last record found: customers and items
// to the next customer or item, orders to the next order in the key order
// (also of the same customer), and after ";0" on in the new key order from
// the order shown.
TEST_F(ViewOrders, AnEmptyEntryBrowsesOnByTheKeyKind) {
  Script s;
  const std::size_t first_customer = s.then("C\r\r");
  const std::size_t next_customer = s.then(kUp + "\r");
  const std::size_t first_order = s.then(kUp + kUp + "O\r\r");
  const std::size_t next_order = s.then(kUp + "\r");
  const std::size_t typed = s.then(kUp + "1003\r");
  const std::size_t switched = s.then(kUp + ";0\r\r");
  const std::size_t first_item = s.then(kUp + kUp + "I\r\r");
  const std::size_t next_item = s.then(kUp + "\r");
  view(s);
  EXPECT_NE(row(first_customer, 2).find("100001"), std::string::npos) << row(first_customer, 2);
  EXPECT_EQ(order_in_row(first_customer, 1), "1001") << con_.screen_at_key(first_customer);
  EXPECT_NE(row(next_customer, 2).find("100002"), std::string::npos) << row(next_customer, 2);
  EXPECT_EQ(order_in_row(next_customer, 1), "1003");
  EXPECT_EQ(order_in_row(next_customer, 2), "1008");
  EXPECT_NE(row(first_order, 2).find("1001"), std::string::npos) << row(first_order, 2);
  EXPECT_NE(row(next_order, 2).find("1002"), std::string::npos) << row(next_order, 2);
  EXPECT_NE(row(typed, 2).find("1003"), std::string::npos) << row(typed, 2);
  EXPECT_NE(row(switched, 2).find("1008"), std::string::npos)
      << "by customer, 1003 is followed by 1008 of the same customer\n"
      << row(switched, 2);
  EXPECT_NE(row(first_item, 2).find("BRUSH-2"), std::string::npos) << row(first_item, 2);
  EXPECT_EQ(order_in_row(first_item, 1), "1001");
  EXPECT_EQ(order_in_row(first_item, 2), "1004");
  EXPECT_EQ(row(next_item, 2).find("BRUSH-2"), std::string::npos) << row(next_item, 2);
}

// A list from an index whose records fill its last page exactly shows an
// empty page after it, then the first page again: 16 orders of a customer,
// 17 of a salesperson, 17 lines of an item.
TEST_F(ViewOrders, AFullLastPageIsFollowedByAnEmptyPageThenTheFirst) {
  const std::int16_t seven = 7;
  for (int i = 0; i < 14; ++i) (void)add_order(3, ("    20" + std::to_string(10 + i)).c_str());
  for (int i = 0; i < 17; ++i)
    (void)add_order(1, ("    30" + std::to_string(10 + i)).c_str(),
                    [&](int h) { (void)dd_put_field(2, OE_HDR_SALESPERSON.number, &seven, h); });
  for (int i = 0; i < 15; ++i) (void)append_line(4, 7);
  Script s;
  const std::size_t customer = s.then("C\r100002\r");
  const std::size_t customer_empty = s.then("\r");
  const std::size_t customer_again = s.then("\r");
  const std::size_t sales = s.then(kUp + kUp + "S\r7\r");
  const std::size_t sales_empty = s.then("\r");
  const std::size_t sales_again = s.then("\r");
  const std::size_t item = s.then(kUp + kUp + "I\rGLOVES-L\r");
  const std::size_t item_empty = s.then("\r");
  const std::size_t item_again = s.then("\r");
  view(s);
  EXPECT_EQ(order_in_row(customer, 1), "1003") << con_.screen_at_key(customer);
  EXPECT_EQ(order_in_row(customer, 16), "2023");
  for (int n : {1, 16}) EXPECT_EQ(order_in_row(customer_empty, n), "    ") << n;
  EXPECT_EQ(order_in_row(customer_again, 1), "1003");
  EXPECT_EQ(order_in_row(sales, 1), "3010") << con_.screen_at_key(sales);
  EXPECT_EQ(order_in_row(sales, 17), "3026");
  EXPECT_EQ(order_in_row(sales_empty, 1), "    ");
  EXPECT_EQ(order_in_row(sales_again, 1), "3010");
  EXPECT_EQ(order_in_row(item, 1), "1004") << con_.screen_at_key(item);
  EXPECT_EQ(order_in_row(item, 2), "1007");
  EXPECT_EQ(order_in_row(item, 17), "1004");
  EXPECT_EQ(order_in_row(item_empty, 1), "    ");
  EXPECT_EQ(order_in_row(item_again, 1), "1004");
}

// The chains start again with their first record right after their last
// page: 1003's boxes, 1001's lines, the laptops' serial records. A deleted
// line takes no row.
TEST_F(ViewOrders, ChainListsWrapAtOnceAndDeletedLinesTakeNoRow) {
  const std::int32_t deleted = ITEM_REC_DELETED_LINE;
  set_field(OE_FILE_ORDER_LINES, 1, OE_LINE_ITEM_REC.number, &deleted);
  Script s;
  const std::size_t boxes = s.then("O\r1003\rY\r");
  const std::size_t boxes_again = s.then("\r");
  const std::size_t lines = s.then("Q\rY\r");
  const std::size_t serials = s.then("1\rY\r");
  const std::size_t serials_again = s.then("R\r");
  // Up: the serial list, the serials question, the command, the lines and
  // the boxes questions, to the key.
  const std::size_t lines_1001 = s.then(kUp + kUp + kUp + kUp + kUp + "1001\rY\r");
  const std::size_t lines_again = s.then("R\r");
  view(s);
  EXPECT_NE(row(boxes, 4).find("  1 "), std::string::npos) << con_.screen_at_key(boxes);
  EXPECT_NE(row(boxes, 5).find("  2 "), std::string::npos);
  EXPECT_EQ(row(boxes_again, 4), row(boxes, 4));
  EXPECT_EQ(row(boxes_again, 5), row(boxes, 5));
  EXPECT_NE(row(lines, 3).find("LAPTOP-14"), std::string::npos) << con_.screen_at_key(lines);
  EXPECT_NE(con_.screen_at_key(serials).find("Serial Records Of LAPTOP-14"), std::string::npos)
      << con_.screen_at_key(serials);
  EXPECT_NE(row(serials, 4).find("  N"), std::string::npos) << "no boxes: N";
  EXPECT_EQ(row(serials_again, 4), row(serials, 4));
  EXPECT_EQ(row(serials_again, 5), row(serials, 5));
  EXPECT_NE(row(lines_1001, 3).find("BRUSH-2"), std::string::npos)
      << con_.screen_at_key(lines_1001);
  EXPECT_EQ(row(lines_1001, 4).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(row(lines_again, 3), row(lines_1001, 3));
}

// Row 0, row 18 and a row without a line give 62; in the serial list so do
// "Q" and a serial record without boxes; one with a box opens its list.
TEST_F(ViewOrders, RowsWithoutARecordAreRefused) {
  serial_box(2, 3, 1.0);
  Script s;
  s.then("O\r1003\r\rY\r");
  const std::size_t refused = s.then("0\r18\r3\r");
  const std::size_t serials = s.then("1\rY\r");
  const std::size_t serial_refused = s.then("Q\r1\r9\r");
  const std::size_t serial_boxes = s.then("2\r");
  view(s);
  EXPECT_EQ(count_of(con_.output(), "Invalid Entry"), 6) << con_.screen_at_key(serial_boxes);
  EXPECT_TRUE(has(refused, "LAPTOP-14"));
  EXPECT_NE(row(serials, 5).find("  Y"), std::string::npos) << con_.screen_at_key(serials);
  EXPECT_TRUE(has(serial_refused, "Serial Records Of"));
  EXPECT_TRUE(has(serial_boxes, "Boxes Of Serial")) << con_.screen_at_key(serial_boxes);
  EXPECT_NE(row(serial_boxes, 4).find("  3 "), std::string::npos)
      << con_.screen_at_key(serial_boxes);
}

// "T" shows 36 + 121 + 186 as the tax; the order shown afterwards has its
// stored tax again, also when the header cannot be read again (another
// station holds it).
TEST_F(ViewOrders, TotalsAddEveryTaxAndLeaveTheStoredTax) {
  const double on_total = 1.00, line_taxes = 0.50;
  set_field(OE_FILE_ORDER_HEADERS, 1, OE_HDR_TAX_ON_TOTAL.number, &on_total);
  set_field(OE_FILE_ORDER_HEADERS, 1, OE_HDR_LINE_TAX_TOTAL.number, &line_taxes);
  LockStation other("KXOE", "01", OE_FILE_ORDER_HEADERS);
  Script s;
  s.then("O\r1001\rY\r");
  const std::size_t totals = s.then("T\r");
  const std::size_t order = s.then("Q\r");
  const std::size_t held_at = s.then("1001\rY\r");
  s.then("T\r");
  const std::size_t held_order = s.then("Q\r");
  view(s, [&](std::size_t n) {
    if (n == held_at) {
      ASSERT_TRUE(other.hold(1));
    }
  });
  other.release();
  EXPECT_NE(row(totals, 10).find("6.41"), std::string::npos) << con_.screen_at_key(totals);
  EXPECT_NE(row(order, 11).find("Tax        4.91"), std::string::npos) << row(order, 11);
  EXPECT_EQ(count_of(con_.output(), "Record In Use"), 1) << "the failed read is reported";
  EXPECT_NE(row(held_order, 11).find("Tax        4.91"), std::string::npos) << row(held_order, 11);
}

// A record another station holds: a key entry asks again, the customers'
// page ends there, the salesperson's and the item's pages pass it over.
TEST_F(ViewOrders, AHeldRecordIsReportedAndEachViewGoesOnItsWay) {
  LockStation headers("KXOE", "01", OE_FILE_ORDER_HEADERS);
  LockStation lines("KXOE", "01", OE_FILE_ORDER_LINES);
  ASSERT_TRUE(headers.hold(2));
  ASSERT_TRUE(lines.hold(5));
  Script s;
  const std::size_t key = s.then("O\r1002\r");
  const std::size_t sales = s.then(kUp + "S\r1\r");
  const std::size_t item = s.then(kUp + kUp + "I\rWIDGET-100\r");
  view(s);
  headers.release();
  lines.release();
  EXPECT_EQ(count_of(con_.output(), "Record In Use"), 3) << "1002 twice, line 5 once";
  EXPECT_FALSE(has(key, "FIRST STREET CAFE")) << "1002 not shown";
  EXPECT_EQ(order_in_row(sales, 1), "1001") << con_.screen_at_key(sales);
  EXPECT_EQ(order_in_row(sales, 2), "1003") << "1002 passed over";
  EXPECT_EQ(order_in_row(item, 1), "1001") << con_.screen_at_key(item);
  EXPECT_EQ(order_in_row(item, 2), "1007") << "1003's line passed over";
  EXPECT_EQ(order_in_row(item, 3), "1008");
}

TEST_F(ViewOrders, AHeldOrderEndsTheCustomersPage) {
  LockStation headers("KXOE", "01", OE_FILE_ORDER_HEADERS);
  ASSERT_TRUE(headers.hold(8));
  Script s;
  const std::size_t page = s.then("C\r100002\r");
  view(s);
  headers.release();
  EXPECT_EQ(order_in_row(page, 1), "1003") << con_.screen_at_key(page);
  EXPECT_EQ(order_in_row(page, 2), "    ");
  EXPECT_EQ(count_of(con_.output(), "Record In Use"), 1);
}

// A typed salesperson is a number 0-32767; any other gets 62 and shows no
// orders.
TEST_F(ViewOrders, ASalespersonOutsideTheRangeIsRefused) {
  Script s;
  const std::size_t big = s.then("S\r40000\r");
  const std::size_t negative = s.then("-1\r");
  view(s);
  EXPECT_EQ(count_of(con_.output(), "Invalid Entry"), 2);
  EXPECT_EQ(order_in_row(big, 1), "    ") << con_.screen_at_key(big);
  EXPECT_EQ(order_in_row(negative, 1), "    ");
}

// Inventory keeping neither serials nor warehouses: the lines page has no
// warehouse part and asks no serials question.
TEST_F(ViewOrders, InventoryFlagsHideTheWarehouseAndSerialParts) {
  const std::uint8_t off = 0;
  set_field(IN_FILE_ITEMS, 0, IN_CTL_USE_SERIALS.number, &off, 1, "KXIN");
  set_field(IN_FILE_ITEMS, 0, IN_CTL_USE_WAREHOUSES.number, &off, 1, "KXIN");
  Script s;
  const std::size_t chosen = s.then("O\r1003\r\rY\r1\r");
  view(s);
  EXPECT_FALSE(has(chosen, "Serials (Y/N)")) << con_.screen_at_key(chosen);
  EXPECT_FALSE(has(chosen, "Whse"));
  EXPECT_TRUE(has(chosen, "LAPTOP-14"));
}

// Without the inventory link the warehouse and serial parts show and the
// serials question is asked for a line with serial records, whatever the
// inventory's flags.
TEST_F(ViewOrders, WithoutTheInventoryLinkTheWarehouseAndSerialPartsShow) {
  const std::uint8_t off = 0;
  set_field(IN_FILE_ITEMS, 0, IN_CTL_USE_SERIALS.number, &off, 1, "KXIN");
  set_field(OE_FILE_ORDER_LINES, 0, OE_CTL_IN_COMPANY.number, "00", 1);
  Script s;
  const std::size_t chosen = s.then("O\r1003\r\rY\r1\r");
  view(s);
  EXPECT_TRUE(has(chosen, "Serials (Y/N)")) << con_.screen_at_key(chosen);
  EXPECT_NE(row(chosen, 20).find("Whse    1"), std::string::npos) << row(chosen, 20);
}

}  // namespace
