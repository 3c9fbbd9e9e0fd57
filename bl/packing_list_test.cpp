// Packing List (KXBL11) in the test process on the kit's demo company
// (5001: ACME HARDWARE, carrier 1 with a maximum of 70, a widget line in box
// 1 and a laptop line with two serial numbers in box 2; 5002: EASTSIDE
// SCHOOL DISTRICT, carrier 2, a non-inventory line and a text line): a page
// per invoice, the filters of invoices and lines, and the overweight list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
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

// The seventeen answers of the selection, in their order on the screen.
struct Selection {
  std::string order, invoice_from, invoice_to, customer_from, customer_to, name_from, name_to;
  std::string date_from, date_to, ship_from, ship_to, carrier_from, carrier_to;
  std::string item_from, item_to, code_from, code_to;
  std::string keys() const {
    std::string k;
    for (const std::string* s :
         {&order, &invoice_from, &invoice_to, &customer_from, &customer_to, &name_from, &name_to,
          &date_from, &date_to, &ship_from, &ship_to, &carrier_from, &carrier_to, &item_from,
          &item_to, &code_from, &code_to})
      k += *s + "\r";
    return k;
  }
};

// On the demo's first two invoices.
class PackingList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK);
    os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0});
  }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }

  std::string run(const Selection& s) {
    const std::string out = demo_.user() + "PACK.TXT";
    std::remove(out.c_str());
    con_.type("P\r1\r" + s.keys() + "F\r" + out + "\r!!Q\r");
    (void)run_program(KXBL11);
    return slurp(out);
  }
  static bool has(const std::string& out, const char* invoice) {
    return out.find(std::string("Invoice     ") + invoice) != std::string::npos;
  }

  void set_field(int file, std::int32_t record, FieldRef f, const void* value) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = record;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(f.group, f.number, value, slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }
  // The record of the line whose item number begins with `item`, 0 when none.
  std::int32_t line_of(const std::string& item) {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_LOOKUP, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t found = 0;
    for (std::int32_t r = 1; r < 64 && found == 0; ++r) {
      if (rec_is_free(r, slot) != RC_IN_USE) continue;
      std::int32_t n = r;
      char number[22] = {};
      if (rec_op(REC_GROUP_DATA, &n, slot, 'G') == RC_OK &&
          dd_get_field(2, BL_LINE_ITEM_NUMBER.number, number, slot) == RC_OK &&
          std::string(number).rfind(item, 0) == 0)
        found = r;
    }
    rec_close_all();
    return found;
  }

  DemoData demo_;
  DialogConsole con_;
};

TEST_F(PackingList, EachInvoiceHasItsPageWithLinesSerialsAndBoxes) {
  const std::string out = run({});
  ASSERT_TRUE(has(out, "5001")) << out;
  ASSERT_TRUE(has(out, "5002")) << out;
  const std::size_t second = out.find("Invoice     5002");
  // Page numbers start again with each invoice.
  EXPECT_NE(out.find("Page    1", second - 200), std::string::npos) << out;
  EXPECT_EQ(out.find("Page    2"), std::string::npos) << out;
  const std::size_t widget = out.find("WIDGET-100");
  const std::size_t laptop = out.find("LAPTOP-14");
  ASSERT_NE(widget, std::string::npos);
  ASSERT_NE(laptop, std::string::npos);
  EXPECT_NE(out.find("Box   1", widget), std::string::npos) << out;
  const std::size_t serial = out.find("Serial/Lot LT14-0003", laptop);
  ASSERT_NE(serial, std::string::npos) << out;
  EXPECT_LT(out.find("Box   2", serial), out.find("Serial/Lot LT14-0007", serial)) << out;
  // The text line of 5002 prints its description alone.
  EXPECT_NE(out.find("DELIVER TO GYM DOOR", second), std::string::npos) << out;
  EXPECT_EQ(out.find("BOXES OVER"), std::string::npos) << "no box is too heavy";
}

TEST_F(PackingList, TheBoundsChooseInvoicesAndLines) {
  struct Case {
    const char* what;
    Selection s;
    bool first, second, widget;
  };
  const Case cases[] = {
      {"invoice from 5002", {.invoice_from = "5002"}, false, true, false},
      {"invoice to 5001", {.invoice_to = "5001"}, true, false, true},
      {"last name ACME HARDWARE keeps it", {.name_to = "ACME HARDWARE"}, true, false, true},
      {"last name ACME does not", {.name_to = "ACME"}, false, false, false},
      {"customer to 100001", {.customer_to = "100001"}, true, false, true},
      {"invoice date from 05.15.04", {.date_from = "05.15.04"}, false, true, false},
      {"carrier 2 on", {.carrier_from = "2"}, false, true, false},
      {"carrier to 1", {.carrier_to = "1"}, true, false, true},
      // 5002 has no line in the range: nothing of it prints.
      {"items from LAPTOP to LAPTOPZ",
       {.item_from = "LAPTOP", .item_to = "LAPTOPZ"},
       true,
       false,
       false},
  };
  for (const Case& c : cases) {
    for (const char* order : {"1", "2"}) {
      Selection s = c.s;
      s.order = order;
      const std::string out = run(s);
      EXPECT_EQ(has(out, "5001"), c.first) << c.what << ", order " << order << "\n" << out;
      EXPECT_EQ(has(out, "5002"), c.second) << c.what << ", order " << order;
      EXPECT_EQ(out.find("WIDGET-100") != std::string::npos, c.widget) << c.what;
    }
  }
}

// A drop-ship invoice and a drop-ship line never print.
TEST_F(PackingList, DropShipInvoicesAndLinesAreLeftOut) {
  const std::int32_t widget = line_of("WIDGET-100");
  ASSERT_GT(widget, 0);
  set_field(BL_FILE_INVOICE_LINES, widget, BL_LINE_DROP_SHIP, "Y");
  std::string out = run({});
  EXPECT_TRUE(has(out, "5001"));
  EXPECT_EQ(out.find("WIDGET-100"), std::string::npos) << out;
  EXPECT_NE(out.find("LAPTOP-14"), std::string::npos);
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_DROP_SHIP, "Y");
  out = run({});
  EXPECT_FALSE(has(out, "5001")) << out;
  EXPECT_TRUE(has(out, "5002"));
}

// A box of 80 on carrier 1 (maximum 70) is listed after the packing lists,
// one of exactly 70 is not.
TEST_F(PackingList, BoxesAboveTheirCarriersMaximumAreListed) {
  int h = -1, b = -1;
  FileListEntry list[] = {
      {-BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &h}, {-BL_FILE_BOXES, DD_LOOKUP, &b}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
  std::int32_t n = 1, first = 0, second = 0;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, h, 'G'), RC_OK);
  (void)dd_get_field(2, BL_HDR_FIRST_BOX.number, &first, h);
  n = first;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, b, 'G'), RC_OK);
  (void)dd_get_field(2, BL_BOX_NEXT.number, &second, b);
  rec_close_all();
  const double heavy = 80, limit = 70;
  set_field(BL_FILE_BOXES, first, BL_BOX_WEIGHT, &heavy);
  set_field(BL_FILE_BOXES, second, BL_BOX_WEIGHT, &limit);
  const std::string out = run({});
  const std::size_t list_at = out.find("BOXES OVER THEIR CARRIER'S WEIGHT");
  ASSERT_NE(list_at, std::string::npos) << out;
  const std::string rest = out.substr(list_at);
  EXPECT_NE(rest.find("UPS02 GROUND            1   80.00"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("  2   70.00"), std::string::npos) << rest;
}

}  // namespace
