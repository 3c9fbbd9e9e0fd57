// Backorder Notices (KXOE08) run in the test process on the kit's demo
// company, printing to a file: which orders get a notice (back-ordered lines
// only, deleted lines left out, the ranges), the pages of a long notice on
// the 20-line layout (section 3 at the foot of a full page, 4 at the top of
// the next, 5 ending on the last usable line), and the wait for an order
// another station holds.
//
// The demo's back-ordered lines: 1001 WIDGET-100 (10) and BRUSH-2 (4), 1002
// PAINT-WHT (2), 1004 BRUSH-2 (2), 1006 TAPE-BLUE (4), 1007 WIDGET-100 (3).
#include "oe/backorder_notices.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "lib/rc.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/order_reports_fixture.h"
#include "platform/os_calls.h"
#include "tests/support/program_run.h"

namespace {

using oe_reports_test::count_of;
using oe_reports_test::lines_of;

struct Selection {
  std::string sort, order_from, order_to, customer_from, customer_to, name_from, name_to;
  std::string sales_from, sales_to, date_from, date_to;
  std::string keys() const {
    std::string k;
    for (const std::string* s :
         {&sort, &order_from, &order_to, &customer_from, &customer_to, &name_from, &name_to,
          &sales_from, &sales_to, &date_from, &date_to})
      k += *s + "\r";
    return k;
  }
};

class BackorderNotices : public oe_reports_test::OrderReportTest {
 protected:
  std::string print(const Selection& s, int layout = 1) {
    return run(KXOE08,
               "P\r" + std::to_string(layout) + "\r" + s.keys() + "F\r" + out_path() + "\r!!Q\r");
  }

  // The orders whose notice began, in their order (layout 1).
  static std::vector<std::string> notices(const std::string& out) {
    std::vector<std::string> v;
    const std::regex first("Order     ([0-9]{4})         Order Date");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), first);
         it != std::sregex_iterator(); ++it)
      v.push_back((*it)[1]);
    return v;
  }
};

TEST_F(BackorderNotices, OrdersWithBackOrderedLinesGetANoticeInsideTheRanges) {
  struct Case {
    const char* what;
    Selection s;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {"defaults", {}, {"1001", "1002", "1004", "1006", "1007", "1009", "1010", "1011"}},
      {"from 1002 to 1006", {.order_from = "1002", .order_to = "1006"}, {"1002", "1004", "1006"}},
      {"by customer",
       {.sort = "2"},
       {"1001", "1010", "1004", "1007", "1002", "1006", "1011", "1009"}},
      {"name prefix E", {.sort = "3", .name_from = "E", .name_to = "E"}, {"1007"}},
      {"order date to 05.10.04", {.date_to = "05.10.04"}, {}},
      {"salesperson from 2", {.sort = "4", .sales_from = "2"}, {"1011", "1009"}},
  };
  for (const Case& c : cases) EXPECT_EQ(notices(print(c.s)), c.printed) << c.what;
}

TEST_F(BackorderNotices, ANoticeListsTheBackOrderedLinesButNotDeletedOnes) {
  const std::int32_t deleted = ITEM_REC_DELETED_LINE;
  set_field(OE_FILE_ORDER_LINES, 2, OE_LINE_ITEM_REC.number, &deleted);
  const std::string out = print({.order_to = "1001"});
  ASSERT_EQ(notices(out), std::vector<std::string>{"1001"}) << out;
  EXPECT_NE(out.find("WIDGET-100             STANDARD WIDGET"), std::string::npos) << out;
  EXPECT_EQ(out.find("BRUSH-2"), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "These Items Will Be Shipped As Soon As They Arrive"), 1);
  EXPECT_EQ(count_of(out, "Continued On Next Page"), 0);
  EXPECT_EQ(lines_of(out).size(), 66u);
}

// 1001 grown to 32 back-ordered lines on the 20-line layout (17 usable
// lines; heading 1 of 3 lines, 4 of 2, feet 3 of 1 and 5 of 2): 13 lines on
// the first page and 14 on the second, each ending with section 3 on line
// 17; the third page starts with section 4 and ends with blank lines and
// section 5 on lines 16-17. 1002's notice starts on the fourth page.
TEST_F(BackorderNotices, ALongNoticeRunsOverPagesWithItsFeetOnTheLastUsableLine) {
  for (int i = 0; i < 30; ++i) (void)append_line(1, 1);
  const std::vector<std::string> l = lines_of(print({.order_to = "1002"}, 2));
  ASSERT_EQ(l.size(), 80u);
  auto at = [&](int page, int line) { return l[static_cast<std::size_t>(20 * page + line - 1)]; };
  auto starts = [](const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; };
  EXPECT_TRUE(starts(at(0, 1), "BACKORDER NOTICE  Order     1001")) << at(0, 1);
  EXPECT_TRUE(starts(at(0, 4), "WIDGET-100"));
  EXPECT_TRUE(starts(at(0, 16), "WIDGET-100")) << at(0, 16);
  EXPECT_TRUE(starts(at(0, 17), "Continued On Next Page")) << at(0, 17);
  EXPECT_TRUE(starts(at(1, 1), "BACKORDER NOTICE - Continued  Order     1001")) << at(1, 1);
  EXPECT_TRUE(starts(at(1, 16), "WIDGET-100"));
  EXPECT_TRUE(starts(at(1, 17), "Continued On Next Page"));
  EXPECT_TRUE(starts(at(2, 1), "BACKORDER NOTICE - Continued"));
  EXPECT_TRUE(starts(at(2, 7), "WIDGET-100")) << at(2, 7);
  EXPECT_EQ(at(2, 8).find_first_not_of(' '), std::string::npos) << at(2, 8);
  EXPECT_TRUE(starts(at(2, 16), "These Items Will Be Shipped")) << at(2, 16);
  EXPECT_TRUE(starts(at(3, 1), "BACKORDER NOTICE  Order     1002"));
  EXPECT_TRUE(starts(at(3, 4), "PAINT-WHT"));
  EXPECT_TRUE(starts(at(3, 16), "These Items Will Be Shipped")) << at(3, 16);
  int lines = 0;
  for (const std::string& s : l) lines += starts(s, "WIDGET-100") || starts(s, "BRUSH-2");
  EXPECT_EQ(lines, 32);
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

TEST_F(BackorderNotices, NoticesWaitForAnOrderAnotherStationHoldsThenPrintIt) {
  LockStation other("KXOE", "01", OE_FILE_ORDER_HEADERS);
  ASSERT_TRUE(other.hold(2));
  bool waited = false;
  g_real_sleep = os_calls.sleep_ns;
  os_calls.sleep_ns = sleep_hook;
  g_on_sleep = [&] {
    waited = true;
    other.release();
  };
  const std::string out = print({.order_to = "1002"});
  os_calls.sleep_ns = g_real_sleep;
  g_on_sleep = nullptr;
  EXPECT_TRUE(waited) << "the notices did not wait for the held order";
  EXPECT_EQ(notices(out), (std::vector<std::string>{"1001", "1002"})) << out;
}

}  // namespace
