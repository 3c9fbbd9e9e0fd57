// End to end: Update A/R And IN (KXBL08) on a data set written by the kit
// (kxkit demo), run in a pseudo-terminal from its overlay: the ranges with
// their defaults, Escape on the history question back to the ranges, N at
// ARE YOU SURE back to the question, then the run. The records are read back
// through the system's own record layer: each printed invoice's lines are
// marked posted to inventory and the items' on-hand, warehouse quantities,
// serial records and transactions changed once; an invoice already posted to
// receivables is removed with its lines, serial records and boxes, one with
// a stock line not yet posted to receivables is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using harness::Terminal;

constexpr char kMenu[] = "Select- Quit,Update:";
constexpr char kSure[] = "ARE YOU SURE";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

class UpdateArAndInEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kit_prepare(ctx_, dir_.path() + "d/", "", true), 0);
    ASSERT_EQ(kit_run(ctx_, false), 0);
    rec_close_all();
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
  }

  std::unique_ptr<Terminal> start() const {
    auto t = std::make_unique<Terminal>(
        std::vector<std::string>{bin_dir() + "KXBL0202.EXE", "KXBL0802.OVR"},
        Terminal::default_env(
            {"QUSER=" + ctx_.user, "QFILES=" + ctx_.files, "QPROGS=" + bin_dir(), "TERMNO=1"}));
    EXPECT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
    return t;
  }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << file;
    return slot;
  }
  static void get(int slot, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK) << n;
  }
  static void put(int slot, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK) << n;
  }
  static std::string text(int slot, FieldRef f) {
    char v[64] = {};
    EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK);
    std::string t = v;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  static double dbl(int slot, FieldRef f) {
    double v = 0;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
    return v;
  }
  static std::int32_t lng(int slot, FieldRef f) {
    std::int32_t v = 0;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
    return v;
  }
  // Sets the status letter of header or line record n.
  static void mark(int file, std::int32_t n, FieldRef f, const char* letter) {
    const int s = open(BL_MODULE, file);
    get(s, n);
    ASSERT_EQ(dd_put_field(f.group, f.number, letter, s), RC_OK);
    put(s, n);
    rec_close_all();
  }

  // Runs the whole dialogue: the defaults of the ranges, Escape at the
  // history question, back to it by N at ARE YOU SURE, then Y.
  void run_update() const {
    auto t = start();
    t->type("U\r");
    t->type(std::string(6, '\r'));
    t->settle(100);
    t->type(std::string(harness::kUp));  // back to the ranges at their last field
    t->settle(100);
    t->type("\r");
    t->type("N\r");
    ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
    t->type("N\r");
    t->settle(100);
    t->type("N\r");
    ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
    t->type("Y\r");
    ASSERT_TRUE(t->wait_for(kMenu, 8000, 22)) << t->screen();
    t->type("Q\r");
    t->settle(300);
  }

  struct Item {
    double on_hand, sold;
    std::int32_t transactions;
  };
  static Item item(std::int32_t n) {
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    const int tr = open(IN_MODULE, IN_FILE_TRANSACTIONS);
    get(it, n);
    Item r{dbl(it, IN_ITEM_QTY_ON_HAND), dbl(it, IN_ITEM_QTY_SOLD), 0};
    std::int32_t zero = 0;
    EXPECT_EQ(rec_op(REC_GROUP_CONTROL, &zero, tr, 'G'), RC_OK);
    r.transactions = lng(tr, FieldRef{1, 2});
    rec_close_all();
    return r;
  }
  // The quantity of item n's warehouse record for warehouse w (-1 none).
  static double warehouse_qty(std::int32_t n, int w) {
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    const int st = open(IN_MODULE, IN_FILE_ITEM_STOCK);
    get(it, n);
    double q = -1;
    for (std::int32_t r = lng(it, IN_ITEM_FIRST_WAREHOUSE); r > 0; r = lng(st, IN_STOCK_NEXT)) {
      get(st, r);
      std::int16_t have = 0;
      EXPECT_EQ(dd_get_field(2, IN_STOCK_WAREHOUSE.number, &have, st), RC_OK);
      if (have == w) q = dbl(st, IN_STOCK_QTY);
    }
    rec_close_all();
    return q;
  }
  static double serial_qty(const char* number) {
    const int s = open(IN_MODULE, IN_FILE_SERIALS);
    double q = -99;
    for (std::int32_t r = 1; r <= 100; ++r) {
      if (rec_is_free(r, s) != RC_IN_USE) continue;
      get(s, r);
      if (text(s, IN_SER_NUMBER) == number) q = dbl(s, IN_SER_QTY);
    }
    rec_close_all();
    return q;
  }
  static bool in_use(const char* module, int file, std::int32_t n) {
    const int s = open(module, file);
    const bool used = rec_is_free(n, s) == RC_IN_USE;
    rec_close_all();
    return used;
  }
  static std::string line_status(std::int32_t n) {
    const int s = open(BL_MODULE, BL_FILE_INVOICE_LINES);
    get(s, n);
    std::string v = text(s, BL_LINE_POSTING_STATUS);
    rec_close_all();
    return v;
  }

  // The faults `kxkit check` finds in the data set (-1: it could not run).
  int kit_faults() {
    KitContext check;
    if (kit_prepare(check, dir_.path() + "d/", "", false) != 0) return -1;
    return kit_run(check, true) != 0 ? -1 : check.faults;
  }

  KitContext ctx_;
  TempDir dir_;
};

// 5001 marked printed: its widgets (item 1, warehouse 1) and its two
// laptops (serial records LT14-0003 and LT14-0007) leave inventory once;
// 5002's non-inventory and text lines are marked without any posting. A
// second run posts nothing again.
TEST_F(UpdateArAndInEndToEnd, PrintedInvoicesArePostedIntoInventoryOnce) {
  mark(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_STATUS, "Y");
  const Item widget = item(1), laptop = item(20);
  const double widget_wh = warehouse_qty(1, 1);
  ASSERT_GE(widget_wh, 0) << "the demo keeps warehouse 1 of item 1";
  ASSERT_DOUBLE_EQ(serial_qty("LT14-0003"), 1.0);

  run_update();

  for (std::int32_t n = 1; n <= 4; ++n) EXPECT_EQ(line_status(n), "I") << "line " << n;
  const Item w1 = item(1), l1 = item(20);
  EXPECT_DOUBLE_EQ(w1.on_hand, widget.on_hand - 10);
  EXPECT_DOUBLE_EQ(w1.sold, widget.sold + 10);
  EXPECT_DOUBLE_EQ(warehouse_qty(1, 1), widget_wh - 10);
  EXPECT_DOUBLE_EQ(l1.on_hand, laptop.on_hand - 2);
  EXPECT_DOUBLE_EQ(serial_qty("LT14-0003"), 0.0);
  EXPECT_DOUBLE_EQ(serial_qty("LT14-0007"), 0.0);
  EXPECT_DOUBLE_EQ(serial_qty("LT14-0011"), 1.0);
  // One transaction for the widgets and one per laptop serial.
  EXPECT_EQ(w1.transactions, widget.transactions + 3);
  // Headers stay printed until the receivables pass.
  EXPECT_TRUE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 1));
  EXPECT_TRUE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 2));

  run_update();
  const Item w2 = item(1);
  EXPECT_DOUBLE_EQ(w2.on_hand, w1.on_hand);
  EXPECT_EQ(w2.transactions, w1.transactions);
  EXPECT_DOUBLE_EQ(warehouse_qty(1, 1), widget_wh - 10);
  EXPECT_EQ(kit_faults(), 0);
}

// Posted to receivables ('U'): 5002, whose lines hold no stock item, is
// deleted whatever their status; 5001 with its laptop line still 'I' is
// kept, with every line, serial record and box.
TEST_F(UpdateArAndInEndToEnd, PostedInvoicesWithEveryStockLineDoneAreRemoved) {
  mark(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_STATUS, "U");
  mark(BL_FILE_INVOICE_LINES, 1, BL_LINE_POSTING_STATUS, "B");
  mark(BL_FILE_INVOICE_LINES, 2, BL_LINE_POSTING_STATUS, "I");
  mark(BL_FILE_INVOICE_HEADERS, 2, BL_HDR_STATUS, "U");
  const Item widget = item(1);

  run_update();

  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 2));
  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_LINES, 3));
  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_LINES, 4));
  EXPECT_TRUE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 1));
  for (std::int32_t n : {1, 2}) EXPECT_TRUE(in_use(BL_MODULE, BL_FILE_INVOICE_LINES, n));
  for (std::int32_t n : {1, 2}) EXPECT_TRUE(in_use(BL_MODULE, BL_FILE_LINE_SERIALS, n));
  for (std::int32_t n = 1; n <= 5; ++n) EXPECT_TRUE(in_use(BL_MODULE, BL_FILE_BOXES, n));
  EXPECT_DOUBLE_EQ(item(1).on_hand, widget.on_hand) << "'U' invoices are not posted again";

  // Once the laptop line is done too, 5001 goes with its serials and boxes.
  mark(BL_FILE_INVOICE_LINES, 2, BL_LINE_POSTING_STATUS, "B");
  run_update();
  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 1));
  for (std::int32_t n : {1, 2}) EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_LINES, n));
  for (std::int32_t n : {1, 2}) EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_LINE_SERIALS, n));
  for (std::int32_t n = 1; n <= 5; ++n) EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_BOXES, n));
  EXPECT_EQ(kit_faults(), 0) << "nothing of a deleted invoice is left";
}

}  // namespace
