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
#include <fstream>
#include <iterator>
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
#include "tests/support/demo_invoices.h"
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

// On the demo's first two invoices, 5001 and 5002, which these runs were
// worked out on.
class UpdateArAndInEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kit_prepare(ctx_, dir_.path() + "d/", "", true), 0);
    ASSERT_EQ(kit_run(ctx_, false), 0);
    rec_close_all();
    ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK);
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
    dialogue(*t, "N");
    t->type("Q\r");
    t->settle(300);
  }

  // The dialogue from the Update menu line to its return, `history` the
  // answer to the history question.
  static void dialogue(Terminal& tt, const std::string& history) {
    Terminal* t = &tt;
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
    t->type(history + "\r");
    ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
    t->type("Y\r");
    ASSERT_TRUE(t->wait_for(kMenu, 8000, 22)) << t->screen();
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
// 5002's non-inventory and text lines are marked without any posting. Both
// go on to receivables and, posted, leave billing; a second run finds
// nothing to post.
TEST_F(UpdateArAndInEndToEnd, PrintedInvoicesArePostedIntoInventoryOnce) {
  mark(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_STATUS, "Y");
  const Item widget = item(1), laptop = item(20);
  const double widget_wh = warehouse_qty(1, 1);
  ASSERT_GE(widget_wh, 0) << "the demo keeps warehouse 1 of item 1";
  ASSERT_DOUBLE_EQ(serial_qty("LT14-0003"), 1.0);

  run_update();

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
  for (std::int32_t n = 1; n <= 4; ++n)
    EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_LINES, n)) << "line " << n;
  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 1));
  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 2));

  run_update();
  const Item w2 = item(1);
  EXPECT_DOUBLE_EQ(w2.on_hand, w1.on_hand);
  EXPECT_EQ(w2.transactions, w1.transactions);
  EXPECT_DOUBLE_EQ(warehouse_qty(1, 1), widget_wh - 10);
  EXPECT_EQ(kit_faults(), 0);
}

// A pass stopped after its inventory pass (headers still printed, lines
// 'I'): the lines stay as they are until receivables takes them.
TEST_F(UpdateArAndInEndToEnd, LinesArePostedToInventoryBeforeReceivables) {
  mark(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_STATUS, "Y");
  mark(BL_FILE_INVOICE_LINES, 1, BL_LINE_POSTING_STATUS, "I");
  mark(BL_FILE_INVOICE_LINES, 2, BL_LINE_POSTING_STATUS, "I");
  const Item widget = item(1);
  run_update();
  EXPECT_DOUBLE_EQ(item(1).on_hand, widget.on_hand) << "a line marked 'I' is not posted again";
  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 1));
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

namespace {

// The receivables records an invoice's posting leaves, read back through
// the record layer.
struct Detail {
  int type, account, code, salesperson;
  double amount, cost;
};
struct OpenItem {
  std::string number, reference;
  int kind;
  std::int32_t date, discount_date, due_date;
  double amount, open;
  std::vector<Detail> details;
};
struct Customer {
  double sales, charges, discounts, cost, balance;
  std::int32_t last_invoice;
};
struct Journal {
  std::string invoice, reference, source;
  std::int32_t customer, date, due;
  int kind, code, type, account;
  double amount, cost;
};
struct History {
  std::string item, customer, invoice;
  double qty, price, cost;
};

class UpdateReceivablesEndToEnd : public UpdateArAndInEndToEnd {
 protected:
  static int byte_of(int slot, int field) {
    std::uint8_t v = 0;
    EXPECT_EQ(dd_get_field(2, field, &v, slot), RC_OK) << field;
    return v;
  }
  static int word_of(int slot, int field) {
    std::int16_t v = 0;
    EXPECT_EQ(dd_get_field(2, field, &v, slot), RC_OK) << field;
    return v;
  }

  // Customer n's open items in chain order with their details.
  static std::vector<OpenItem> open_items(std::int32_t n) {
    const int c = open(AR_MODULE, AR_FILE_CUSTOMERS);
    const int o = open(AR_MODULE, AR_FILE_OPEN_ITEMS);
    const int d = open(AR_MODULE, AR_FILE_OPEN_ITEM_DETAIL);
    get(c, n);
    std::vector<OpenItem> items;
    std::int32_t prev = 0;
    for (std::int32_t r = lng(c, AR_CUST_FIRST_OPEN_ITEM); r > 0 && items.size() < 50;
         r = lng(o, AR_OI_NEXT)) {
      get(o, r);
      EXPECT_EQ(lng(o, AR_OI_PREV), prev) << "open item " << r;
      EXPECT_EQ(lng(o, AR_OI_CUSTOMER_REC), n);
      prev = r;
      OpenItem it{text(o, AR_OI_INVOICE_NUMBER),
                  text(o, AR_OI_REFERENCE),
                  byte_of(o, AR_OI_KIND.number),
                  lng(o, AR_OI_DATE),
                  lng(o, AR_OI_DISCOUNT_DATE),
                  lng(o, AR_OI_DUE_DATE),
                  dbl(o, AR_OI_AMOUNT),
                  dbl(o, AR_OI_OPEN_AMOUNT),
                  {}};
      std::int32_t dprev = 0, last = 0;
      for (std::int32_t x = lng(o, AR_OI_FIRST_DETAIL); x > 0 && it.details.size() < 50;
           x = lng(d, AR_OID_NEXT)) {
        get(d, x);
        EXPECT_EQ(lng(d, AR_OID_PREV), dprev) << "detail " << x;
        EXPECT_EQ(lng(d, AR_OID_OPEN_ITEM), r) << "detail " << x;
        dprev = last = x;
        it.details.push_back({byte_of(d, AR_OID_SALE_TYPE.number),
                              word_of(d, AR_OID_ACCOUNT.number), byte_of(d, AR_OID_CODE.number),
                              word_of(d, AR_OID_SALESPERSON.number), dbl(d, AR_OID_AMOUNT),
                              dbl(d, AR_OID_COST)});
      }
      get(o, r);
      EXPECT_EQ(lng(o, AR_OI_LAST_DETAIL), last);
      items.push_back(it);
    }
    get(c, n);
    EXPECT_EQ(lng(c, AR_CUST_LAST_OPEN_ITEM), prev);
    rec_close_all();
    return items;
  }

  static Customer customer(std::int32_t n) {
    const int c = open(AR_MODULE, AR_FILE_CUSTOMERS);
    get(c, n);
    Customer r{dbl(c, AR_CUST_SALES_CURRENT),     dbl(c, AR_CUST_CHARGES_CURRENT),
               dbl(c, AR_CUST_DISCOUNTS_CURRENT), dbl(c, AR_CUST_COST_CURRENT),
               dbl(c, AR_CUST_BALANCE),           lng(c, AR_CUST_LAST_INVOICE_DATE)};
    EXPECT_DOUBLE_EQ(dbl(c, AR_CUST_SALES_ACCUM), r.sales);
    EXPECT_DOUBLE_EQ(dbl(c, AR_CUST_CHARGES_ACCUM), r.charges);
    EXPECT_DOUBLE_EQ(dbl(c, AR_CUST_COST_ACCUM), r.cost);
    rec_close_all();
    return r;
  }

  static double control_total() {
    const int o = open(AR_MODULE, AR_FILE_OPEN_ITEMS);
    std::int32_t zero = 0;
    EXPECT_EQ(rec_op(REC_GROUP_CONTROL, &zero, o, 'G'), RC_OK);
    double v = 0;
    EXPECT_EQ(dd_get_field(1, AR_OI_CONTROL_TOTAL.number, &v, o), RC_OK);
    rec_close_all();
    return v;
  }

  static std::vector<Journal> journals() {
    const int j = open(AR_MODULE, AR_FILE_JOURNAL);
    std::vector<Journal> v;
    for (std::int32_t r = 1; r <= 200; ++r) {
      if (rec_is_free(r, j) != RC_IN_USE) continue;
      get(j, r);
      v.push_back({text(j, FieldRef{2, 72}), text(j, FieldRef{2, 158}), text(j, FieldRef{2, 221}),
                   lng(j, FieldRef{2, 69}), lng(j, FieldRef{2, 73}), lng(j, FieldRef{2, 75}),
                   byte_of(j, 76), byte_of(j, 77), byte_of(j, 87), word_of(j, 81),
                   dbl(j, FieldRef{2, 78}), dbl(j, FieldRef{2, 84})});
    }
    rec_close_all();
    return v;
  }

  static std::vector<History> history() {
    const int h = open(AR_MODULE, AR_FILE_SALES_HISTORY);
    std::vector<History> v;
    for (std::int32_t r = 1; r <= 200; ++r) {
      if (rec_is_free(r, h) != RC_IN_USE) continue;
      get(h, r);
      v.push_back({text(h, FieldRef{2, 159}), text(h, FieldRef{2, 18}), text(h, FieldRef{2, 72}),
                   dbl(h, FieldRef{2, 162}), dbl(h, FieldRef{2, 163}), dbl(h, FieldRef{2, 165})});
    }
    rec_close_all();
    return v;
  }

  // Print Invoices prints every unprinted invoice to a file, then Update
  // runs from the billing menu with the history answer 'Y'.
  void print_then_update() const {
    std::vector<std::string> env = {"QUSER=" + ctx_.user, "QFILES=" + ctx_.files,
                                    "QPROGS=" + bin_dir(), "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env("2004-05-10 08:30:00")) env.push_back(e);
    Terminal t({bin_dir() + "KXBL0002.EXE"}, Terminal::default_env(env));
    ASSERT_TRUE(t.wait_for("Select- Quit,Help,Date,New,#:", 5000, 22)) << t.screen();
    t.type("10\r");
    ASSERT_TRUE(t.wait_for("Select- Quit,Print,Reprint:", 5000, 22)) << t.screen();
    // "Selected." is on the screen only until the print goes on: it is looked
    // for in what the program wrote, not on the screen.
    const std::size_t from = t.output().size();
    t.type("P\r1\r\r\r\r" + std::string(11, '\r') + "F\r" + ctx_.user + "INV.TXT\r");
    for (int i = 0; i < 400 && t.output().find("Selected.", from) == std::string::npos; ++i)
      t.settle(10, 20);
    ASSERT_NE(t.output().find("Selected.", from), std::string::npos) << t.screen();
    ASSERT_TRUE(t.wait_for("Select- Quit,Print,Reprint:", 8000, 22)) << t.screen();
    t.type("Q\r");
    ASSERT_TRUE(t.wait_for("Select- Quit,Help,Date,New,#:", 5000, 22)) << t.screen();
    t.type("8\r");
    ASSERT_TRUE(t.wait_for(kMenu, 5000, 22)) << t.screen();
    t.settle(150);
    dialogue(t, "Y");
    t.type("Q\r");
    t.settle(300);
  }
};

// Two more printed invoices, priced as the billing routines price them
// (headers 3 and 4, lines 5-7, box 6): 5007, a credit for 100021, whom
// receivables does not hold yet: ten widgets back, freight in master box 1
// and a restocking charge; 5008 for 100008 on tax codes 1, 5 (per unit,
// at most 50 a unit) and 6 (nothing below 100): four heavy widgets less
// 10 % and two ladders, with a card payment of kind 4, which A/R control 14
// charges to 100020. Each record is "field = value" pairs as the kit's
// sources write them.
const char* const kInvoice5007 =
    R"(124 = "    5007", 5 = "", 6 = "100021", 7 = "UPLAND GARDEN CENTER", 8 = "457 MAIN STREET", 9 = "SUITE 21", 10 = "SPRINGFIELD", 11 = "62701", 12 = "555-1021", 13 = "UPLAND GARDEN CENTER", 14 = "457 MAIN STREET", 15 = "SUITE 21", 16 = "LAKEWOOD", 17 = "80226", 19 = 38122, 20 = 38122, 22 = "2% 10 NET 30", 23 = 1, 24 = 1, 25 = 1, 26 = "FREIGHT", 27 = "ORIGIN", 28 = 10.0, 30 = 1, 31 = 0, 32 = 0, 33 = 0, 34 = -45.0, 35 = 0.0, 36 = -1.86, 37 = 10.95, 38 = -32.91, 39 = "N", 42 = 2.0, 43 = "RETURNED WIDGETS", 44 = 5, 45 = 5, 46 = "UGC-21", 47 = 6, 48 = 6, 49 = 0, 50 = "Y", 51 = "N", 53 = 3.0, 105 = "N", 107 = "", 108 = "555-1021", 116 = -31.05, 121 = 0.0, 122 = 38152, 123 = 38132, 148 = "N", 149 = "N", 160 = 0, 161 = 0.0, 162 = "", 186 = 0.0, 190 = -1.86, 191 = 0.0, 192 = 0.0, 193 = 0.0)";
const char* const kInvoice5008 =
    R"(124 = "    5008", 5 = "", 6 = "100008", 7 = "HILLTOP MOTORS", 8 = "236 MAIN STREET", 9 = "SUITE 8", 10 = "SALEM", 11 = "97301", 12 = "555-1008", 13 = "HILLTOP MOTORS", 14 = "236 MAIN STREET", 15 = "SUITE 8", 16 = "SALEM", 17 = "97301", 19 = 38123, 20 = 38123, 22 = "2% 10 NET 30", 23 = 2, 24 = 3, 25 = 0, 26 = "GROUND", 27 = "ORIGIN", 28 = 0.0, 30 = 1, 31 = 0, 32 = 5, 33 = 6, 34 = 217.0, 35 = -3.9, 36 = 31.64, 37 = 0.0, 38 = 244.74, 39 = "N", 42 = 2.0, 43 = "SPRING STOCK", 44 = 6, 45 = 7, 46 = "HM-0508", 47 = 0, 48 = 0, 49 = 0, 50 = "Y", 51 = "N", 53 = 0.0, 105 = "N", 107 = "", 108 = "555-1008", 116 = 213.1, 121 = 0.0, 122 = 38153, 123 = 38133, 148 = "N", 149 = "N", 160 = 4, 161 = 100.0, 162 = "CARD 5008", 186 = 0.0, 190 = 12.79, 191 = 0.0, 192 = 13.51, 193 = 5.34)";
const char* const kLine5007 =
    R"(18 = 38122, 24 = 1, 47 = 0, 48 = 0, 65 = 3, 66 = 0, 67 = 0, 68 = "WIDGET-100", 69 = "STANDARD WIDGET", 70 = "N", 71 = 1, 73 = -10.0, 74 = -10.0, 75 = 4.5, 76 = 0.0, 77 = -45.0, 78 = "Y", 79 = 2.1, 80 = 1.0, 81 = 1, 82 = 1, 83 = 0.0, 84 = 0, 86 = 4.5, 87 = 0, 88 = 0, 89 = 38122, 90 = "", 91 = 1, 93 = "N", 104 = "WIDG-1", 125 = 0, 188 = 0, 189 = 0.0)";
const char* const kLine5008a =
    R"(18 = 38123, 24 = 3, 47 = 0, 48 = 0, 65 = 4, 66 = 7, 67 = 0, 68 = "WIDGET-200", 69 = "HEAVY WIDGET", 70 = "N", 71 = 2, 73 = 4.0, 74 = 4.0, 75 = 9.75, 76 = 10.0, 77 = 35.1, 78 = "Y", 79 = 4.8, 80 = 2.5, 81 = 1, 82 = 1, 83 = 0.0, 84 = 0, 86 = 9.75, 87 = 0, 88 = 0, 89 = 38123, 90 = "", 91 = 1, 93 = "N", 104 = "WIDG-2", 125 = 0, 188 = 0, 189 = 0.0)";
const char* const kLine5008b =
    R"(18 = 38123, 24 = 3, 47 = 0, 48 = 0, 65 = 4, 66 = 0, 67 = 6, 68 = "LADDER-6", 69 = "STEP LADDER 6 FT", 70 = "N", 71 = 10, 73 = 2.0, 74 = 2.0, 75 = 89.0, 76 = 0.0, 77 = 178.0, 78 = "Y", 79 = 52.0, 80 = 18.0, 81 = 1, 82 = 1, 83 = 0.0, 84 = 0, 86 = 89.0, 87 = 0, 88 = 0, 89 = 38123, 90 = "", 91 = 1, 93 = "N", 104 = "LADD-10", 125 = 0, 188 = 0, 189 = 0.0)";
const char* const kBox5007 =
    R"(28 = 10.0, 65 = 3, 66 = 0, 67 = 0, 94 = 1, 95 = 10.95, 96 = 0.0, 97 = 0.0, 98 = "M", 150 = "")";

// Adds a record of billing file `file` from its pairs; its record number.
std::int32_t add_pairs(int slot, const std::string& pairs) {
  EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, slot), RC_OK);
  std::size_t at = 0;
  while (at < pairs.size()) {
    const std::size_t eq = pairs.find(" = ", at);
    const int field = std::atoi(pairs.c_str() + at);
    std::size_t next = eq + 3;
    std::string value;
    if (pairs[next] == '"') {
      const std::size_t end = pairs.find('"', next + 1);
      value = pairs.substr(next + 1, end - next - 1);
      next = end + 1;
    } else {
      const std::size_t end = pairs.find(',', next);
      value = pairs.substr(next, end == std::string::npos ? std::string::npos : end - next);
      next = end == std::string::npos ? pairs.size() : end;
    }
    const FieldEntry* f = dd_find_field(2, field, slot);
    EXPECT_NE(f, nullptr) << field;
    if (f == nullptr) return 0;
    int rc = RC_OK;
    if (f->type == 'T') {
      rc = dd_put_field(2, field, value.c_str(), slot);
    } else if (f->type == 'D') {
      const double v = std::atof(value.c_str());
      rc = dd_put_field(2, field, &v, slot);
    } else if (f->type == 'I') {
      const auto v = static_cast<std::int16_t>(std::atoi(value.c_str()));
      rc = dd_put_field(2, field, &v, slot);
    } else if (f->type == 'L' || f->type == 'J') {
      const std::int32_t v = std::atoi(value.c_str());
      rc = dd_put_field(2, field, &v, slot);
    } else {
      const auto v = static_cast<std::uint8_t>(std::atoi(value.c_str()));
      rc = dd_put_field(2, field, &v, slot);
    }
    EXPECT_EQ(rc, RC_OK) << field;
    at = pairs.find_first_not_of(", ", next);
    if (at == std::string::npos) break;
  }
  std::int32_t n = 0;
  EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'A'), RC_OK);
  return n;
}

void expect_detail(const Detail& d, const Detail& want, const std::string& what) {
  EXPECT_EQ(d.type, want.type) << what;
  EXPECT_EQ(d.account, want.account) << what;
  EXPECT_EQ(d.code, want.code) << what;
  EXPECT_EQ(d.salesperson, want.salesperson) << what;
  EXPECT_NEAR(d.amount, want.amount, 1e-9) << what;
  EXPECT_NEAR(d.cost, want.cost, 1e-9) << what;
}

void expect_item(const OpenItem& it, const char* number, int kind, std::int32_t date,
                 std::int32_t due, double amount, const std::vector<Detail>& details) {
  EXPECT_EQ(it.number, number);
  EXPECT_EQ(it.kind, kind) << number;
  EXPECT_EQ(it.date, date) << number;
  EXPECT_EQ(it.due_date, due) << number;
  EXPECT_NEAR(it.amount, amount, 1e-9) << number;
  EXPECT_NEAR(it.open, amount, 1e-9) << number;
  ASSERT_EQ(it.details.size(), details.size()) << number;
  for (std::size_t i = 0; i < details.size(); ++i)
    expect_detail(it.details[i], details[i], std::string(number) + " detail " + std::to_string(i));
}

void expect_customer(const Customer& c, double sales, double charges, double discounts, double cost,
                     double balance, const char* who) {
  EXPECT_NEAR(c.sales, sales, 1e-9) << who;
  EXPECT_NEAR(c.charges, charges, 1e-9) << who;
  EXPECT_NEAR(c.discounts, discounts, 1e-9) << who;
  EXPECT_NEAR(c.cost, cost, 1e-9) << who;
  EXPECT_NEAR(c.balance, balance, 1e-9) << who;
}

// Print Invoices prints 5001 (the one invoice not printed), then Update
// posts 5001, 5002, 5007 and 5008 with the history answer Y. Every open
// item, detail (order, type, account, code, salesperson, amount, cost),
// journal and history record, each customer's totals and balance and the
// control total are as worked out by hand:
// - 5001 (100001): widgets 45.00 and laptops 1998.00 (type 1), freight
//   21.90 taxed (type 5, account 3), tax code 1 at 6 % 123.89 and code 2 at
//   1.25 % rounded up 25.83, each on 2064.90;
// - 5002 (100005, exempt): a non-inventory line of type 2, the charge
//   untaxed (type 6, account 4), the check of kind 1 as a payment item;
// - 5007 (100021, added from the invoice): the credit -45.00, freight
//   10.95 and the charge 3.00 taxed, code 1 -1.86 on -31.05;
// - 5008 (100008): 39.00 less 3.90 (type 8, account 5) and 178.00; code 1
//   12.79 on 213.10, code 5 3.51 + 10.00 on 135.10, code 6 only the
//   ladders' 5.34; the card payment of 100.00 an item of kind 6 and, for
//   100020, a charge of kind 7 due 12.31.99.
TEST_F(UpdateReceivablesEndToEnd, PrintedInvoicesArePostedToTheirCustomers) {
  {
    const int h = open(BL_MODULE, BL_FILE_INVOICE_HEADERS);
    const int l = open(BL_MODULE, BL_FILE_INVOICE_LINES);
    const int b = open(BL_MODULE, BL_FILE_BOXES);
    EXPECT_EQ(add_pairs(h, kInvoice5007), 3);
    EXPECT_EQ(add_pairs(h, kInvoice5008), 4);
    EXPECT_EQ(add_pairs(l, kLine5007), 5);
    EXPECT_EQ(add_pairs(l, kLine5008a), 6);
    EXPECT_EQ(add_pairs(l, kLine5008b), 7);
    EXPECT_EQ(add_pairs(b, kBox5007), 6);
    rec_close_all();
  }
  ASSERT_EQ(kit_faults(), 0) << "the fixture invoices are whole";
  const double control_before = control_total();
  const Item widget = item(1), heavy = item(2), ladder = item(10), laptop = item(20);
  print_then_update();

  const std::vector<OpenItem> acme = open_items(1);
  ASSERT_EQ(acme.size(), 1u);
  expect_item(acme[0], "    5001", 0, 38120, 38150, 2214.62,
              {{1, 1, 1, 1, 45.0, 21.0},
               {1, 1, 1, 1, 1998.0, 1440.0},
               {5, 3, 0, 0, 21.9, 0},
               {7, 6, 1, 0, 123.89, 2064.9},
               {7, 6, 2, 0, 25.83, 2064.9}});
  EXPECT_EQ(acme[0].discount_date, 38130);
  const Customer c1 = customer(1);
  expect_customer(c1, 2043.0, 21.9 + 123.89 + 25.83, 0, 1461.0, 2214.62, "100001");
  EXPECT_EQ(c1.last_invoice, 38120);

  const std::vector<OpenItem> esd = open_items(5);
  ASSERT_EQ(esd.size(), 2u);
  expect_item(esd[0], "    5002", 0, 38121, 38151, 175.0,
              {{2, 4, 2, 5, 150.0, 90.0}, {6, 4, 0, 0, 25.0, 0}});
  EXPECT_EQ(esd[0].reference, "SUMMER SETUP");
  expect_item(esd[1], "    5002", 6, 38121, 38121, 100.0, {{0, 7, 0, 0, 100.0, 0}});
  EXPECT_EQ(esd[1].reference, "CHECK 4417");
  expect_customer(customer(5), 150.0, 25.0, 0, 90.0, 75.0, "100005");

  const std::vector<OpenItem> upland = open_items(21);
  ASSERT_EQ(upland.size(), 1u) << "100021 is record 21";
  expect_item(upland[0], "    5007", 0, 38122, 38152, -32.91,
              {{1, 1, 1, 1, -45.0, -21.0},
               {5, 3, 0, 0, 10.95, 0},
               {5, 4, 0, 0, 3.0, 0},
               {7, 6, 1, 0, -1.86, -31.05}});
  expect_customer(customer(21), -45.0, 10.95 + 3.0 - 1.86, 0, -21.0, -32.91, "100021");

  const std::vector<OpenItem> hilltop = open_items(8);
  ASSERT_EQ(hilltop.size(), 2u);
  expect_item(hilltop[0], "    5008", 0, 38123, 38153, 244.74,
              {{1, 1, 2, 3, 39.0, 19.2},
               {8, 5, 2, 3, -3.9, 0},
               {1, 1, 2, 3, 178.0, 104.0},
               {7, 6, 1, 0, 12.79, 213.1},
               {7, 6, 5, 0, 13.51, 135.1},
               {7, 6, 6, 0, 5.34, 178.0}});
  expect_item(hilltop[1], "    5008", 6, 38123, 38123, 100.0, {{0, 7, 3, 0, 100.0, 0}});
  expect_customer(customer(8), 217.0, 31.64, 3.9, 123.2, 144.74, "100008");
  const std::vector<OpenItem> twin = open_items(20);
  ASSERT_EQ(twin.size(), 1u);
  expect_item(twin[0], "    5008", 7, 38123, 73049, 100.0, {{6, 7, 3, 0, 100.0, 0}});
  expect_customer(customer(20), 0, 0, 0, 0, 100.0, "100020");

  EXPECT_NEAR(control_total(), control_before + 2214.62 + 175.0 - 100.0 - 32.91 + 244.74, 1e-6)
      << "a payment charged to another customer leaves the control total";

  // A journal record per detail, in posting order, and the payments'.
  const std::vector<Journal> jr = journals();
  const struct {
    const char* invoice;
    std::int32_t customer;
    int type, account, code, kind;
    double amount, cost;
    std::int32_t due;
  } want[] = {
      {"    5001", 1, 1, 1, 1, 0, 45.0, 21.0, 38150},
      {"    5001", 1, 1, 1, 1, 0, 1998.0, 1440.0, 38150},
      {"    5001", 1, 5, 3, 0, 0, 21.9, 0, 38150},
      {"    5001", 1, 7, 6, 1, 0, 123.89, 2064.9, 38150},
      {"    5001", 1, 7, 6, 2, 0, 25.83, 2064.9, 38150},
      {"    5002", 5, 2, 4, 2, 0, 150.0, 90.0, 38151},
      {"    5002", 5, 6, 4, 0, 0, 25.0, 0, 38151},
      {"    5002", 5, 0, 7, 0, 6, 100.0, 0, 38121},
      {"    5007", 21, 1, 1, 1, 0, -45.0, -21.0, 38152},
      {"    5007", 21, 5, 3, 0, 0, 10.95, 0, 38152},
      {"    5007", 21, 5, 4, 0, 0, 3.0, 0, 38152},
      {"    5007", 21, 7, 6, 1, 0, -1.86, -31.05, 38152},
      {"    5008", 8, 1, 1, 2, 0, 39.0, 19.2, 38153},
      {"    5008", 8, 8, 5, 2, 0, -3.9, 0, 38153},
      {"    5008", 8, 1, 1, 2, 0, 178.0, 104.0, 38153},
      {"    5008", 8, 7, 6, 1, 0, 12.79, 213.1, 38153},
      {"    5008", 8, 7, 6, 5, 0, 13.51, 135.1, 38153},
      {"    5008", 8, 7, 6, 6, 0, 5.34, 178.0, 38153},
      {"    5008", 8, 0, 7, 3, 6, 100.0, 0, 38123},
      {"    5008", 20, 6, 7, 3, 7, 100.0, 0, 73049},
  };
  ASSERT_EQ(jr.size(), std::size(want));
  for (std::size_t i = 0; i < jr.size(); ++i) {
    SCOPED_TRACE("journal " + std::to_string(i));
    EXPECT_EQ(jr[i].invoice, want[i].invoice);
    EXPECT_EQ(jr[i].customer, want[i].customer);
    EXPECT_EQ(jr[i].type, want[i].type);
    EXPECT_EQ(jr[i].account, want[i].account);
    EXPECT_EQ(jr[i].code, want[i].code);
    EXPECT_EQ(jr[i].kind, want[i].kind);
    EXPECT_NEAR(jr[i].amount, want[i].amount, 1e-9);
    EXPECT_NEAR(jr[i].cost, want[i].cost, 1e-9);
    EXPECT_EQ(jr[i].due, want[i].due);
    EXPECT_EQ(jr[i].source, "B");
  }
  EXPECT_EQ(jr[5].reference, "SUMMER SETUP");
  EXPECT_EQ(jr[7].reference, "CHECK 4417");
  EXPECT_EQ(jr[19].reference, "CARD 5008");

  const std::vector<History> hi = history();
  const struct {
    const char* item;
    const char* customer;
    const char* invoice;
    double qty, price, cost;
  } want_history[] = {
      {"WIDGET-100", "100001", "    5001", 10, 4.5, 2.1},
      {"LAPTOP-14", "100001", "    5001", 2, 999.0, 720.0},
      {"NON-INVENTORY", "100005", "    5002", 1, 150.0, 90.0},
      {"WIDGET-100", "100021", "    5007", -10, 4.5, 2.1},
      {"WIDGET-200", "100008", "    5008", 4, 8.78, 4.8},
      {"LADDER-6", "100008", "    5008", 2, 89.0, 52.0},
  };
  ASSERT_EQ(hi.size(), std::size(want_history));
  for (std::size_t i = 0; i < hi.size(); ++i) {
    SCOPED_TRACE("history " + std::to_string(i));
    EXPECT_EQ(hi[i].item, want_history[i].item);
    EXPECT_EQ(hi[i].customer, want_history[i].customer);
    EXPECT_EQ(hi[i].invoice, want_history[i].invoice);
    EXPECT_NEAR(hi[i].qty, want_history[i].qty, 1e-9);
    EXPECT_NEAR(hi[i].price, want_history[i].price, 1e-9);
    EXPECT_NEAR(hi[i].cost, want_history[i].cost, 1e-9);
  }

  // Inventory took every stock line once; billing holds none of them.
  EXPECT_DOUBLE_EQ(item(1).on_hand, widget.on_hand - 10 + 10);
  EXPECT_DOUBLE_EQ(item(2).on_hand, heavy.on_hand - 4);
  EXPECT_DOUBLE_EQ(item(10).on_hand, ladder.on_hand - 2);
  EXPECT_DOUBLE_EQ(item(20).on_hand, laptop.on_hand - 2);
  for (std::int32_t n = 1; n <= 4; ++n)
    EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, n)) << "header " << n;
  for (std::int32_t n = 1; n <= 7; ++n)
    EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_LINES, n)) << "line " << n;
  EXPECT_EQ(kit_faults(), 0);
}

// An invoice of one KIT-OFFICE (a kit of KIT-DESK and three items), for
// 100002 (header 3, line 5).
const char* const kKitInvoice =
    R"(124 = "    5009", 6 = "100002", 7 = "BAYSIDE SUPPLY", 19 = 38124, 20 = 38124, 22 = "NET 30", 23 = 1, 24 = 2, 30 = 0, 34 = 760.0, 38 = 760.0, 39 = "N", 44 = 5, 45 = 5, 50 = "Y", 51 = "N", 105 = "N", 107 = "", 122 = 38154, 123 = 38134, 148 = "N", 149 = "N", 160 = 0)";
const char* const kKitLine =
    R"pairs(18 = 38124, 24 = 2, 65 = 3, 66 = 0, 67 = 0, 68 = "KIT-OFFICE", 69 = "OFFICE STARTER (KIT OF KITS)", 70 = "N", 71 = 27, 73 = 1.0, 74 = 1.0, 75 = 760.0, 77 = 760.0, 78 = "Y", 79 = 0.0, 81 = 1, 82 = 1, 89 = 38124, 90 = "", 91 = 1, 93 = "N")pairs";

class UpdateKitsEndToEnd : public UpdateReceivablesEndToEnd {
 protected:
  void SetUp() override {
    UpdateReceivablesEndToEnd::SetUp();
    const int h = open(BL_MODULE, BL_FILE_INVOICE_HEADERS);
    const int l = open(BL_MODULE, BL_FILE_INVOICE_LINES);
    EXPECT_EQ(add_pairs(h, kKitInvoice), 3);
    EXPECT_EQ(add_pairs(l, kKitLine), 5);
    rec_close_all();
  }
};

// KIT-OFFICE holds KIT-DESK (DESK-OAK, LAMP-DESK, STAPLER), CHAIR-OFF,
// FILE-CAB and two PAPER-A4: only the items that are not kits leave
// on-hand and get a kind-1 transaction; the two kits count the sale; the
// kit itself gets its two transactions. Its cost is its components' (250 +
// 15 + 5.50 + 80 + 120 + 2 x 28 = 526.50), which receivables gets with the
// line.
TEST_F(UpdateKitsEndToEnd, AKitOfKitsPostsItsComponentsAtEveryDepth) {
  const std::int32_t parts[] = {12, 13, 17, 11, 14, 15};
  const double taken[] = {1, 1, 1, 1, 1, 2};
  std::vector<Item> before;
  for (std::int32_t p : parts) before.push_back(item(p));
  const Item office = item(27), desk = item(26);
  run_update();
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    const Item now = item(parts[i]);
    EXPECT_DOUBLE_EQ(now.on_hand, before[i].on_hand - taken[i]) << "item " << parts[i];
    EXPECT_DOUBLE_EQ(now.sold, before[i].sold + taken[i]) << "item " << parts[i];
  }
  const Item office_now = item(27), desk_now = item(26);
  EXPECT_DOUBLE_EQ(office_now.on_hand, office.on_hand) << "a kit holds no stock of its own";
  EXPECT_DOUBLE_EQ(office_now.sold, office.sold + 1);
  EXPECT_DOUBLE_EQ(desk_now.on_hand, desk.on_hand);
  EXPECT_DOUBLE_EQ(desk_now.sold, desk.sold + 1);
  EXPECT_EQ(office_now.transactions, office.transactions + 2 + 6);
  const std::vector<OpenItem> bayside = open_items(2);
  ASSERT_EQ(bayside.size(), 1u);
  ASSERT_FALSE(bayside[0].details.empty());
  EXPECT_NEAR(bayside[0].details[0].amount, 760.0, 1e-9);
  EXPECT_NEAR(bayside[0].details[0].cost, 526.5, 1e-9);
  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 3)) << "posted in full and removed";
  EXPECT_EQ(kit_faults(), 0);
}

// KIT-DESK's last component changed to KIT-OFFICE: the kit contains itself.
// The walk finds it before anything is written: 610 naming the kit, the
// run ends with the line unmarked and every item as it was.
TEST_F(UpdateKitsEndToEnd, AKitThatContainsItselfStopsBeforeAnyWrite) {
  {
    const int k = open(IN_MODULE, IN_FILE_COMPONENTS);
    get(k, 3);
    const std::int32_t office = 27;
    ASSERT_EQ(dd_put_field(2, IN_COMP_ITEM.number, &office, k), RC_OK);
    put(k, 3);
    rec_close_all();
  }
  const std::int32_t parts[] = {12, 13, 11, 14, 15, 26, 27};
  std::vector<Item> before;
  for (std::int32_t p : parts) before.push_back(item(p));
  auto t = start();
  t->type("U\r" + std::string(6, '\r'));
  t->settle(100);
  t->type("N\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("Kit Contains Itself Or Is Nested Too Deep: KIT-OFFICE", 5000))
      << t->screen();
  t->type("\r");
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("Q\r");
  t->settle(300);
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    const Item now = item(parts[i]);
    EXPECT_DOUBLE_EQ(now.on_hand, before[i].on_hand) << "item " << parts[i];
    EXPECT_DOUBLE_EQ(now.sold, before[i].sold) << "item " << parts[i];
    EXPECT_EQ(now.transactions, before[i].transactions);
  }
  EXPECT_EQ(line_status(5), "");
  EXPECT_TRUE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 3));
}

// Inventory not linked (BlControl 57 "00"): the stock lines are posted to
// receivables without touching a byte of the inventory files.
TEST_F(UpdateReceivablesEndToEnd, WithoutInventoryNoInventoryFileChanges) {
  {
    const int l = open(BL_MODULE, BL_FILE_INVOICE_LINES);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, l, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(1, BL_CTL_IN_COMPANY.number, "00", l), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, l, 'P'), RC_OK);
    rec_close_all();
  }
  mark(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_STATUS, "Y");
  const auto inventory = [this] {
    std::vector<std::string> v;
    for (const char* f :
         {"KXIN0101.DAT", "KXIN0106.DAT", "KXIN0108.DAT", "KXIN0110.DAT", "KXIN0112.DAT"}) {
      std::ifstream in(ctx_.user + f, std::ios::binary);
      v.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      EXPECT_FALSE(v.back().empty()) << f;
    }
    return v;
  };
  const std::vector<std::string> before = inventory();
  run_update();
  EXPECT_EQ(inventory(), before);
  EXPECT_EQ(open_items(1).size(), 1u) << "5001 reached receivables";
  EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 1));
  EXPECT_EQ(kit_faults(), 0);
}

// Another station holds the invoice headers exclusively: Update answers
// 7 and returns to the billing menu; nothing is posted.
TEST_F(UpdateReceivablesEndToEnd, ABillingFileHeldElsewhereStopsBeforeAnyPosting) {
  int held = -1;
  FileListEntry list[] = {{-BL_FILE_INVOICE_HEADERS, DD_EXCLUSIVE, &held}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
  auto t = start();
  t->type("U\r");
  ASSERT_TRUE(t->wait_for("File Locked Or Access Denied", 5000)) << t->screen();
  t->type("\r");
  ASSERT_TRUE(t->wait_for("Select- Quit,Help,Date,New,#:", 5000, 22)) << t->screen();
  t->type("Q\r");
  t->settle(300);
  rec_close_all();
  EXPECT_TRUE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, 2));
  EXPECT_TRUE(open_items(5).empty()) << "5002 was not posted";
}

}  // namespace
