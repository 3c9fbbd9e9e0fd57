// Print Detail (KXBL05) run in the test process on the kit's demo company
// (invoice 5001 of 05.14.04, not printed, with boxes, a stock line and a
// serialised line; 5002 of 05.15.04, printed, with a non-inventory line and
// a text line), printing to a file: which invoices the dates and the printed
// test let through in both orders, the sections a line takes, the line
// amount, the page breaks around the line heading, and an unusable index.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "platform/os_calls.h"
#include "platform/os_clock.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The five answers of the selection, typed in their order.
struct Selection {
  std::string order, date_from, date_to, printed_only, lines;
  std::string keys() const {
    return order + "\r" + date_from + "\r" + date_to + "\r" + printed_only + "\r" + lines + "\r";
  }
};

class PrintDetail : public ::testing::Test {
 protected:
  // Worked out on the invoices from 5001 (the report demo's from 4001 out).
  void SetUp() override {
    os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0});
    ASSERT_EQ(demo_keep_invoices_to(5006), RC_OK);
  }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }

  // Runs KXBL05: Print on layout 1 with the selection, to a file; the text.
  std::string run(const Selection& s) {
    const std::string out = demo_.user() + "DET.TXT";
    std::remove(out.c_str());
    con_.type("P\r1\r" + s.keys() + "F\r" + out + "\r!!Q\r");
    screen_ = run_program(KXBL05);
    return slurp(out);
  }
  static bool has(const std::string& out, const char* invoice) {
    return out.find(std::string("Invoice     ") + invoice) != std::string::npos;
  }

  void set_field(int file, std::int32_t record, int field, const void* value) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = record;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(2, field, value, slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }

  // Sets the page length of program 5's layout 1 in the default layout file.
  void set_page_length(int lines) {
    const std::string path = demo_.files() + "KXBL00PL.DAT";
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.is_open()) << path;
    for (std::streamoff at = 36;; at += 36) {
      unsigned char r[36];
      f.seekg(at);
      if (!f.read(reinterpret_cast<char*>(r), sizeof r)) break;
      if (r[0] == 5 && r[1] == 1 && r[2] == 0 && r[3] == 0 && r[4] == 0) {
        f.seekp(at + 13);
        f.put(static_cast<char>(lines));
        return;
      }
    }
    FAIL() << "no layout 1 of program 5";
  }

  DemoData demo_;
  DialogConsole con_;
  std::string screen_;
};

TEST_F(PrintDetail, DatesAndThePrintedTestChooseTheInvoicesInBothOrders) {
  struct Case {
    const char* what;
    Selection s;
    bool first, second;
  };
  const Case cases[] = {
      {"defaults: every date up to the last day", {}, true, true},
      {"from 05.15.04", {.date_from = "05.15.04"}, false, true},
      {"to 05.14.04", {.date_to = "05.14.04"}, true, false},
      {"one day, 05.14.04", {.date_from = "05.14.04", .date_to = "05.14.04"}, true, false},
      {"reversed bounds", {.date_from = "05.15.04", .date_to = "05.14.04"}, false, false},
      {"before every invoice", {.date_to = "12.31.03"}, false, false},
      {"printed only", {.printed_only = "N"}, false, true},
      {"Y is not printed only", {.printed_only = "Y"}, true, true},
  };
  for (const Case& c : cases) {
    for (const char* order : {"1", "2"}) {
      Selection s = c.s;
      s.order = order;
      const std::string out = run(s);
      EXPECT_EQ(has(out, "5001"), c.first) << c.what << ", order " << order << "\n" << out;
      EXPECT_EQ(has(out, "5002"), c.second) << c.what << ", order " << order;
      // Grand totals follow only what was printed.
      EXPECT_EQ(out.find("Invoice Totals") != std::string::npos, c.first || c.second) << c.what;
    }
  }
}

// A posted invoice ('U') is on file: listed by default, left out by 'N'.
TEST_F(PrintDetail, PrintedOnlyLeavesOutPostedAndUnprintedInvoices) {
  set_field(BL_FILE_INVOICE_HEADERS, 2, BL_HDR_STATUS.number, "U");
  EXPECT_TRUE(has(run({}), "5002"));
  const std::string out = run({.printed_only = "N"});
  EXPECT_FALSE(has(out, "5001"));
  EXPECT_FALSE(has(out, "5002")) << out;
}

// A line's amount is the quantity shipped x the price, whatever its
// discount; a line with neither item nor quantity ordered is a text line
// (no quantities); one with an item record or a quantity is a line.
TEST_F(PrintDetail, LinesTakeTheirSectionAndAmountWithoutTheDiscount) {
  const double ten = 10;
  set_field(BL_FILE_INVOICE_LINES, 1, BL_LINE_DISCOUNT_PCT.number, &ten);
  std::string out = run({.lines = "Y"});
  const std::size_t widget = out.find("WIDGET-100");
  ASSERT_NE(widget, std::string::npos) << out;
  const std::string line = out.substr(widget, out.find('\n', widget) - widget);
  EXPECT_NE(line.find("4.50       45.00   EA(s)"), std::string::npos) << line;
  // The text line prints its description alone.
  const std::size_t text = out.find("DELIVER TO GYM DOOR");
  ASSERT_NE(text, std::string::npos) << out;
  EXPECT_EQ(out.substr(text + 19, 40), std::string(40, ' '));
  // Given a quantity ordered, the text line is a line with its quantities.
  const double one = 1;
  for (std::int32_t r = 1; r <= 8; ++r) {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = r;
    char item[22] = {};
    const bool found = rec_op(REC_GROUP_DATA, &n, slot, 'G') == RC_OK &&
                       dd_get_field(2, BL_LINE_ITEM_NUMBER.number, item, slot) == RC_OK &&
                       std::string(item).rfind("DELIVER", 0) == 0;
    rec_close_all();
    if (!found) continue;
    set_field(BL_FILE_INVOICE_LINES, r, BL_LINE_QTY_ORDERED.number, &one);
    out = run({.lines = "Y"});
    EXPECT_NE(out.find("DELIVER TO GYM DOOR"), std::string::npos) << out;
    EXPECT_NE(out.find("1.00       0.00       0.00          0.00        0.00"), std::string::npos)
        << out;
    return;
  }
  FAIL() << "no text line in the demo's invoice lines";
}

// Usable lines 10 (page 16, 6 kept free): 5001's heading, header and two
// boxes take 8, so the line heading, needing room for a line too, goes to
// page 2; a break inside the lines prints the heading again.
TEST_F(PrintDetail, TheLineHeadingNeedsRoomForALineAndFollowsABreak) {
  set_page_length(16);
  const std::string out = run({.date_to = "05.14.04", .lines = "Y"});
  const std::size_t page2 = out.find("Page    2");
  ASSERT_NE(page2, std::string::npos) << out;
  EXPECT_EQ(out.substr(0, page2).find("Description"), std::string::npos)
      << "the line heading was left alone at the foot of page 1\n"
      << out;
  const std::size_t heading = out.find("Description", page2);
  const std::size_t widget = out.find("WIDGET-100", page2);
  ASSERT_NE(widget, std::string::npos);
  EXPECT_LT(heading, widget);
  const std::size_t page3 = out.find("Page    3");
  ASSERT_NE(page3, std::string::npos) << out;
  EXPECT_NE(out.find("Description", page3), std::string::npos) << "no heading after the break";
  // The grand totals' page has no line heading.
  const std::size_t page4 = out.find("Page    4");
  ASSERT_NE(page4, std::string::npos) << out;
  EXPECT_EQ(out.find("Description", page4), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "Description"), 2) << out;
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

// Another station holds 5001's header: the register waits for it, lists it
// once it is given back, and writes nothing.
TEST_F(PrintDetail, AHeaderHeldByAnotherStationIsWaitedFor) {
  const std::string headers = demo_.user() + "KXBL0101.DAT";
  const std::string before = slurp(headers);
  LockStation other("KXBL", "01", BL_FILE_INVOICE_HEADERS);
  ASSERT_TRUE(other.hold(1));
  bool waited = false;
  g_real_sleep = os_calls.sleep_ns;
  os_calls.sleep_ns = sleep_hook;
  g_on_sleep = [&] {
    waited = true;
    other.release();
  };
  const std::string out = run({});
  os_calls.sleep_ns = g_real_sleep;
  g_on_sleep = nullptr;
  EXPECT_TRUE(waited) << "the register did not wait for the held header";
  EXPECT_EQ(count_of(out, "Invoice     5001"), 1) << out;
  EXPECT_TRUE(has(out, "5002"));
  EXPECT_EQ(slurp(headers), before);
}

// The invoice-number index marked unusable once the program has opened it:
// the walk reports 32 naming the headers' file and ends; nothing is listed,
// and the program goes back to its menu.
TEST_F(PrintDetail, AnUnusableIndexIsReportedAndEndsTheWalk) {
  int slot = -1;
  FileListEntry list[] = {{BL_IDX_INVOICE_NUMBER, DD_LOOKUP, &slot}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
  const std::streamoff state = file_slots[slot].area_base + IDX_STATE_OFFSET;
  rec_close_all();
  const std::string out_path = demo_.user() + "DET.TXT";
  con_.type("P\r1\r" + Selection{}.keys() + "F\r" + out_path + "\r!!Q\r");
  screen_ = run_program(KXBL05, [&](std::size_t n) {
    if (n != 0) return;
    std::fstream f(demo_.user() + "KXBL0101.DAT", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(state);
    f.put(static_cast<char>(IDX_UNUSABLE));
  });
  EXPECT_FALSE(has(slurp(out_path), "5001"));
  EXPECT_NE(con_.output().find("KXBL0101.DAT"), std::string::npos) << screen_;
}

}  // namespace
