// Update A/R And IN (KXBL08) run in the test process on a copy of the demo
// company whose KIT-DESK holds two DRILL-18V (kept by serial number, serial
// records DR18-501 and DR18-502, no warehouse records) in place of its
// stapler, and whose printed invoice 5002 sells one KIT-DESK on its line 3:
// the serial numbers of the drills are asked while the kit line is posted.
// What the frame refuses and asks, and what each number entered leaves on
// file: the serial record, its warehouse record, a transaction naming it,
// the drill's on-hand, and a number not on file added in number order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

namespace {

constexpr std::int32_t kDrill = 21;       // DRILL-18V
constexpr std::int32_t kKitDesk = 26;     // KIT-DESK
constexpr std::int32_t kStaplerComp = 3;  // KIT-DESK's third component
constexpr std::int32_t kLine = 3;         // 5002's non-inventory line
constexpr std::int32_t kDr501 = 8;        // serial record DR18-501
// Up out of the first field: the form's Escape.
const std::string kEscape = "\x1b[A";

struct Transaction {
  int kind;
  std::int32_t item;
  double qty;
  char source;
  std::string serial;
};

struct Serial {
  std::int32_t record, prev, next;
  std::string number, customer;
  double qty, cost, price;
  std::int32_t first_warehouse;
};

std::string trim(const char* v) {
  std::string t = v;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// On the demo's first two invoices.
class ComponentSerials : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK);
    int comp = open(IN_MODULE, IN_FILE_COMPONENTS);
    get(comp, kStaplerComp);
    put_long(comp, IN_COMP_ITEM, kDrill);
    put_double(comp, IN_COMP_QTY, 2);
    put(comp, kStaplerComp);
    const int l = open(BL_MODULE, BL_FILE_INVOICE_LINES);
    get(l, kLine);
    put_long(l, BL_LINE_ITEM_REC, kKitDesk);
    ASSERT_EQ(dd_put_field(2, BL_LINE_ITEM_NUMBER.number, "KIT-DESK", l), RC_OK);
    put_double(l, BL_LINE_COST, 0);
    put(l, kLine);
    rec_close_all();
  }
  void TearDown() override { rec_close_all(); }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << " " << file;
    return slot;
  }
  static void get(int slot, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK) << n;
  }
  static void put(int slot, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK) << n;
  }
  static void put_long(int slot, FieldRef f, std::int32_t v) {
    ASSERT_EQ(dd_put_field(f.group, f.number, &v, slot), RC_OK);
  }
  static void put_double(int slot, FieldRef f, double v) {
    ASSERT_EQ(dd_put_field(f.group, f.number, &v, slot), RC_OK);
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
  static std::string text(int slot, FieldRef f) {
    char v[64] = {};
    EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK);
    return trim(v);
  }

  // The records of a file in use, in record order, read by `read`.
  template <typename Read>
  static void each(const char* module, int file, Read read) {
    const int s = open(module, file);
    for (std::int32_t r = 1; r <= 2000; ++r) {
      if (rec_is_free(r, s) != RC_IN_USE) continue;
      get(s, r);
      read(s, r);
    }
    rec_close_all();
  }
  static std::vector<Transaction> transactions() {
    std::vector<Transaction> v;
    each(IN_MODULE, IN_FILE_TRANSACTIONS, [&v](int s, std::int32_t) {
      std::uint8_t kind = 0;
      EXPECT_EQ(dd_get_field(2, IN_TRN_KIND.number, &kind, s), RC_OK);
      v.push_back({kind, lng(s, IN_TRN_ITEM_REC), dbl(s, IN_TRN_QTY), text(s, IN_TRN_SOURCE)[0],
                   text(s, IN_TRN_SERIAL)});
    });
    return v;
  }
  // The drill's serial records in their chain from the item's first.
  static std::vector<Serial> drill_serials() {
    std::vector<Serial> v;
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    const int s = open(IN_MODULE, IN_FILE_SERIALS);
    get(it, kDrill);
    for (std::int32_t r = lng(it, IN_ITEM_FIRST_SERIAL); r > 0 && v.size() < 10;
         r = lng(s, IN_SER_NEXT)) {
      get(s, r);
      v.push_back({r, lng(s, IN_SER_PREV), lng(s, IN_SER_NEXT), text(s, IN_SER_NUMBER),
                   text(s, IN_SER_CUSTOMER), dbl(s, IN_SER_QTY), dbl(s, IN_SER_COST),
                   dbl(s, IN_SER_PRICE), lng(s, IN_SER_FIRST_WAREHOUSE)});
    }
    EXPECT_EQ(lng(it, IN_ITEM_LAST_SERIAL), v.empty() ? 0 : v.back().record);
    rec_close_all();
    return v;
  }
  // Quantity and warehouse of stock record n.
  static std::pair<double, int> stock(std::int32_t n) {
    const int s = open(IN_MODULE, IN_FILE_ITEM_STOCK);
    get(s, n);
    std::int16_t w = 0;
    EXPECT_EQ(dd_get_field(2, IN_STOCK_WAREHOUSE.number, &w, s), RC_OK);
    const std::pair<double, int> r{dbl(s, IN_STOCK_QTY), w};
    rec_close_all();
    return r;
  }
  static double item_field(std::int32_t item, FieldRef f) {
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    get(it, item);
    const double v = dbl(it, f);
    rec_close_all();
    return v;
  }
  static std::string line_status() {
    const int l = open(BL_MODULE, BL_FILE_INVOICE_LINES);
    std::string v;
    if (rec_is_free(kLine, l) == RC_IN_USE) {
      get(l, kLine);
      v = text(l, BL_LINE_POSTING_STATUS);
    } else {
      v = "(deleted)";
    }
    rec_close_all();
    return v;
  }

  // Keys from the menu line to the first serial number: Update, the
  // ranges' defaults, N to the history question, Y to ARE YOU SURE.
  void start() { keys("U\r" + std::string(6, '\r') + "N\rY\r"); }
  void keys(const std::string& k) { script_ += k; }
  // The number of the next key typed: the screen as it stood before it.
  std::size_t here() const { return script_.size(); }
  void run() {
    keys("Q\r");
    con_.type(script_);
    (void)run_program(KXBL08);
    EXPECT_EQ(con_.keys_left(), 0u) << con_.screen();
  }
  static bool shows(const std::string& screen, const std::string& what) {
    return screen.find(what) != std::string::npos;
  }

  DemoData demo_;
  DialogConsole con_;
  std::string script_;
};

// Escape is refused (151); more than is left and less than 1 with more
// left are refused (62) in the quantity; DR18-501 on file is taken after Y;
// DR18-499 not on file gives 149, N goes back to the quantity, Enter asks
// again and Y adds it before DR18-501. Each number leaves its serial record
// (sold to 100005), gets a warehouse 1 record at -1 and a kind-1 'C'
// transaction naming it; the drill leaves on-hand by 2 without a
// transaction of its own; the line is posted and the invoice goes on.
TEST_F(ComponentSerials, EachNumberEnteredPostsItsSerialOnce) {
  const double on_hand = item_field(kDrill, IN_ITEM_QTY_ON_HAND);
  const std::size_t before_transactions = transactions().size();
  start();
  const std::size_t frame = here();
  keys(kEscape);
  const std::size_t after_escape = here();
  keys("DR18-501\r3\r");
  const std::size_t too_many = here();
  keys("0.5\r");
  const std::size_t below_one = here();
  keys("1\r");
  const std::size_t sure_found = here();
  keys("Y\r");
  const std::size_t second = here();
  keys("DR18-499\r\r");
  const std::size_t unknown = here();
  keys("N\r");
  const std::size_t back_to_qty = here();
  keys("\r");
  keys("Y\r");
  run();

  const std::string at_frame = con_.screen_at_key(frame);
  EXPECT_TRUE(shows(at_frame, "Component Quantity") && shows(at_frame, "2.00") &&
              shows(at_frame, "Serial/Lot") && shows(at_frame, "Still To Enter"))
      << at_frame;
  EXPECT_TRUE(
      shows(con_.screen_at_key(after_escape), "Serial Numbers Must Be Entered For This Component"))
      << con_.screen_at_key(after_escape);
  const int qty_col = con_.cursor_at_key(below_one).second;
  EXPECT_TRUE(shows(con_.row_at_key(too_many, 23), "Invalid Entry"))
      << con_.screen_at_key(too_many);
  EXPECT_EQ(con_.cursor_at_key(too_many).first, 18);
  EXPECT_GT(con_.cursor_at_key(too_many).second, 40) << "back at the quantity";
  EXPECT_TRUE(shows(con_.row_at_key(below_one, 23), "Invalid Entry"))
      << con_.screen_at_key(below_one);
  EXPECT_TRUE(shows(con_.screen_at_key(sure_found), "ARE YOU SURE"))
      << con_.screen_at_key(sure_found);
  const std::string at_second = con_.screen_at_key(second);
  EXPECT_TRUE(shows(at_second, "Still To Enter") && shows(at_second, "1.00")) << at_second;
  const std::string at_unknown = con_.screen_at_key(unknown);
  EXPECT_TRUE(shows(at_unknown, "Serial Number Not On File For This Item") &&
              shows(at_unknown, "ARE YOU SURE"))
      << at_unknown;
  EXPECT_EQ(con_.cursor_at_key(back_to_qty).second, qty_col) << "N goes back to the quantity";

  const std::vector<Serial> serials = drill_serials();
  ASSERT_EQ(serials.size(), 3u);
  EXPECT_EQ(serials[0].number, "DR18-499");
  EXPECT_EQ(serials[0].prev, 0);
  EXPECT_EQ(serials[0].next, kDr501);
  EXPECT_EQ(serials[1].number, "DR18-501");
  EXPECT_EQ(serials[1].prev, serials[0].record);
  EXPECT_EQ(serials[2].number, "DR18-502");
  EXPECT_DOUBLE_EQ(serials[0].qty, -1) << "a number added is sold from nothing";
  EXPECT_DOUBLE_EQ(serials[0].cost, 70.0) << "the component's cost of sale";
  EXPECT_DOUBLE_EQ(serials[0].price, 129.0) << "the item's price";
  EXPECT_DOUBLE_EQ(serials[1].qty, 0);
  EXPECT_DOUBLE_EQ(serials[2].qty, 1) << "DR18-502 was not entered";
  for (int i : {0, 1}) {
    EXPECT_EQ(serials[i].customer, "100005") << serials[i].number;
    ASSERT_NE(serials[i].first_warehouse, 0) << serials[i].number;
    EXPECT_EQ(stock(serials[i].first_warehouse), (std::pair<double, int>{-1, 1}));
  }
  EXPECT_EQ(serials[2].first_warehouse, 0);
  EXPECT_DOUBLE_EQ(item_field(kDrill, IN_ITEM_QTY_ON_HAND), on_hand - 2);

  std::vector<Transaction> drill;
  const std::vector<Transaction> all = transactions();
  for (std::size_t i = before_transactions; i < all.size(); ++i)
    if (all[i].item == kDrill) drill.push_back(all[i]);
  ASSERT_EQ(drill.size(), 2u) << "one per number, none for the drill alone";
  EXPECT_EQ(drill[0].serial, "DR18-501");
  EXPECT_EQ(drill[1].serial, "DR18-499");
  for (const Transaction& t : drill) {
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.source, 'C');
    EXPECT_DOUBLE_EQ(t.qty, -1);
  }
  EXPECT_EQ(line_status(), "(deleted)") << "posted through every pass and removed";
  EXPECT_EQ(demo_.check(), 0);
}

// DRILL-18V given a warehouse record besides its serial records: no
// serial number is asked, and its warehouse record takes the two drills
// with one kind-1 'C' transaction of its own.
TEST_F(ComponentSerials, AComponentWithWarehouseRecordsIsPostedAsAnItem) {
  {
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    const int s = open(IN_MODULE, IN_FILE_ITEM_STOCK);
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, s), RC_OK);
    const std::uint8_t kind = IN_STOCK_KIND_ITEM_WAREHOUSE;
    const std::int16_t warehouse = 1;
    ASSERT_EQ(dd_put_field(2, IN_STOCK_KIND.number, &kind, s), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_STOCK_WAREHOUSE.number, &warehouse, s), RC_OK);
    put_long(s, IN_STOCK_OWNER, kDrill);
    put_double(s, IN_STOCK_QTY, 2);
    std::int32_t n = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'A'), RC_OK);
    get(it, kDrill);
    put_long(it, IN_ITEM_FIRST_WAREHOUSE, n);
    put_long(it, FieldRef{2, IN_ITEM_FIRST_WAREHOUSE.number + 1}, n);
    put(it, kDrill);
    rec_close_all();
  }
  const std::size_t before_transactions = transactions().size();
  start();
  run();
  EXPECT_FALSE(shows(con_.output(), "Serial/Lot"));
  const int it = open(IN_MODULE, IN_FILE_ITEMS);
  get(it, kDrill);
  const std::int32_t first = lng(it, IN_ITEM_FIRST_WAREHOUSE);
  rec_close_all();
  EXPECT_EQ(stock(first), (std::pair<double, int>{0, 1}));
  std::vector<Transaction> drill;
  const std::vector<Transaction> all = transactions();
  for (std::size_t i = before_transactions; i < all.size(); ++i)
    if (all[i].item == kDrill) drill.push_back(all[i]);
  ASSERT_EQ(drill.size(), 1u);
  EXPECT_EQ(drill[0].kind, 1);
  EXPECT_EQ(drill[0].source, 'C');
  EXPECT_DOUBLE_EQ(drill[0].qty, -2);
  EXPECT_EQ(drill[0].serial, "");
  for (const Serial& s : drill_serials()) EXPECT_DOUBLE_EQ(s.qty, 1) << s.number;
  EXPECT_EQ(demo_.check(), 0);
}

}  // namespace
