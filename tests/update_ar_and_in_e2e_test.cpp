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

void expect_detail(const Detail& d, const Detail& want, const char* what) {
  EXPECT_EQ(d.type, want.type) << what;
  EXPECT_EQ(d.account, want.account) << what;
  EXPECT_EQ(d.code, want.code) << what;
  EXPECT_EQ(d.salesperson, want.salesperson) << what;
  EXPECT_NEAR(d.amount, want.amount, 1e-9) << what;
  EXPECT_NEAR(d.cost, want.cost, 1e-9) << what;
}

// 5001 (printed by Print Invoices) and 5002 posted: 5001's lines of types 1,
// its freight taxed on the freight account, the taxes of codes 1 (6 %) and
// 2 (1.25 % rounded up) on lines and freight; 5002 for the exempt 100005: a
// line of type 2, the charge untaxed on the charge account, and the check
// taken with it as a payment item of its own. Worked out by hand.
TEST_F(UpdateReceivablesEndToEnd, PrintedInvoicesArePostedToTheirCustomers) {
  const double control_before = control_total();
  print_then_update();

  const std::vector<OpenItem> acme = open_items(1);
  ASSERT_EQ(acme.size(), 1u);
  const OpenItem& i1 = acme[0];
  EXPECT_EQ(i1.number, "    5001");
  EXPECT_EQ(i1.kind, 0);
  EXPECT_EQ(i1.date, 38120);
  EXPECT_EQ(i1.discount_date, 38130);
  EXPECT_EQ(i1.due_date, 38150);
  EXPECT_NEAR(i1.amount, 2214.62, 1e-9);
  EXPECT_NEAR(i1.open, 2214.62, 1e-9);
  ASSERT_EQ(i1.details.size(), 5u);
  expect_detail(i1.details[0], {1, 1, 1, 1, 45.0, 21.0}, "widgets");
  expect_detail(i1.details[1], {1, 1, 1, 1, 1998.0, 1440.0}, "laptops");
  expect_detail(i1.details[2], {5, 3, 0, 0, 21.9, 0}, "freight");
  expect_detail(i1.details[3], {7, 6, 1, 0, 123.89, 2064.9}, "tax code 1");
  expect_detail(i1.details[4], {7, 6, 2, 0, 25.83, 2064.9}, "tax code 2");
  const Customer c1 = customer(1);
  EXPECT_NEAR(c1.sales, 2043.0, 1e-9);
  EXPECT_NEAR(c1.charges, 21.9 + 123.89 + 25.83, 1e-9);
  EXPECT_NEAR(c1.discounts, 0, 1e-9);
  EXPECT_NEAR(c1.cost, 1461.0, 1e-9);
  EXPECT_NEAR(c1.balance, 2214.62, 1e-9);
  EXPECT_EQ(c1.last_invoice, 38120);

  const std::vector<OpenItem> esd = open_items(5);
  ASSERT_EQ(esd.size(), 2u);
  EXPECT_EQ(esd[0].number, "    5002");
  EXPECT_EQ(esd[0].kind, 0);
  EXPECT_EQ(esd[0].reference, "SUMMER SETUP");
  EXPECT_NEAR(esd[0].amount, 175.0, 1e-9);
  ASSERT_EQ(esd[0].details.size(), 2u);
  expect_detail(esd[0].details[0], {2, 4, 2, 5, 150.0, 90.0}, "non-inventory line");
  expect_detail(esd[0].details[1], {6, 4, 0, 0, 25.0, 0}, "charge");
  EXPECT_EQ(esd[1].number, "    5002");
  EXPECT_EQ(esd[1].kind, 6);
  EXPECT_EQ(esd[1].reference, "CHECK 4417");
  EXPECT_EQ(esd[1].date, 38121);
  EXPECT_EQ(esd[1].due_date, 38121);
  EXPECT_NEAR(esd[1].amount, 100.0, 1e-9);
  ASSERT_EQ(esd[1].details.size(), 1u);
  expect_detail(esd[1].details[0], {0, 7, 0, 0, 100.0, 0}, "payment");
  const Customer c5 = customer(5);
  EXPECT_NEAR(c5.sales, 150.0, 1e-9);
  EXPECT_NEAR(c5.charges, 25.0, 1e-9);
  EXPECT_NEAR(c5.cost, 90.0, 1e-9);
  EXPECT_NEAR(c5.balance, 75.0, 1e-9);

  EXPECT_NEAR(control_total(), control_before + 2214.62 + 175.0 - 100.0, 1e-6);

  // A journal record per detail, in posting order, and the payment's.
  const std::vector<Journal> jr = journals();
  ASSERT_EQ(jr.size(), 8u);
  const struct {
    const char* invoice;
    std::int32_t customer;
    int type, account, code, kind;
    double amount, cost;
  } want[] = {
      {"    5001", 1, 1, 1, 1, 0, 45.0, 21.0},    {"    5001", 1, 1, 1, 1, 0, 1998.0, 1440.0},
      {"    5001", 1, 5, 3, 0, 0, 21.9, 0},       {"    5001", 1, 7, 6, 1, 0, 123.89, 2064.9},
      {"    5001", 1, 7, 6, 2, 0, 25.83, 2064.9}, {"    5002", 5, 2, 4, 2, 0, 150.0, 90.0},
      {"    5002", 5, 6, 4, 0, 0, 25.0, 0},       {"    5002", 5, 0, 7, 0, 6, 100.0, 0},
  };
  for (std::size_t i = 0; i < jr.size(); ++i) {
    EXPECT_EQ(jr[i].invoice, want[i].invoice) << i;
    EXPECT_EQ(jr[i].customer, want[i].customer) << i;
    EXPECT_EQ(jr[i].type, want[i].type) << i;
    EXPECT_EQ(jr[i].account, want[i].account) << i;
    EXPECT_EQ(jr[i].code, want[i].code) << i;
    EXPECT_EQ(jr[i].kind, want[i].kind) << i;
    EXPECT_NEAR(jr[i].amount, want[i].amount, 1e-9) << i;
    EXPECT_NEAR(jr[i].cost, want[i].cost, 1e-9) << i;
    EXPECT_EQ(jr[i].source, "B") << i;
  }
  EXPECT_EQ(jr[5].reference, "SUMMER SETUP");
  EXPECT_EQ(jr[7].reference, "CHECK 4417");
  EXPECT_EQ(jr[7].date, 38121);

  const std::vector<History> hi = history();
  ASSERT_EQ(hi.size(), 3u);
  EXPECT_EQ(hi[0].item, "WIDGET-100");
  EXPECT_EQ(hi[0].customer, "100001");
  EXPECT_NEAR(hi[0].qty, 10.0, 1e-9);
  EXPECT_NEAR(hi[0].price, 4.5, 1e-9);
  EXPECT_NEAR(hi[0].cost, 2.1, 1e-9);
  EXPECT_EQ(hi[1].item, "LAPTOP-14");
  EXPECT_EQ(hi[2].item, "NON-INVENTORY");
  EXPECT_EQ(hi[2].invoice, "    5002");

  for (std::int32_t n : {1, 2}) EXPECT_FALSE(in_use(BL_MODULE, BL_FILE_INVOICE_HEADERS, n));
  EXPECT_EQ(kit_faults(), 0);
}

}  // namespace
