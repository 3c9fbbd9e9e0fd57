// End to end on the demo as the kit writes it (kxkit demo), in a
// pseudo-terminal from the billing menu: Print Invoices prints the unprinted
// 5003 to 5005 to a file, then Update A/R And IN runs with its defaults
// (Escape at the history question back to the ranges, N at ARE YOU SURE
// back to the question, then Y) over the printed 5002 to 5006. The
// inventory afterwards, read through the record layer, is as worked out by
// hand from the invoices' lines: on-hand of every item, the heavy widget's
// cost layers and its order's commitments, the shortfall committed for
// 5003, the serial records sold (DR18-510 added) with their warehouse
// records, one transaction per movement; the invoices, posted in full, are
// gone from billing and `kxkit check` finds nothing wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/demo_numbers.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using harness::Terminal;
using harness::wait_in_output;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kPrintMenu[] = "Select- Quit,Print,Reprint:";
constexpr char kUpdateMenu[] = "Select- Quit,Update:";
constexpr char kSure[] = "ARE YOU SURE";
constexpr char kWorkingDay[] = "2004-05-10 08:30:00";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

struct SerialRec {
  std::int32_t record, next;
  std::string number, customer;
  double qty, cost, price;
  std::int32_t first_warehouse;
};

class UpdateDemoEndToEnd : public ::testing::Test {
 protected:
  // The posting was worked out by hand on the invoices from 5001: the
  // report demo's from 4001 (two of them printed) are taken out.
  void SetUp() override {
    ASSERT_EQ(kit_prepare(ctx_, dir_.path() + "d/", "", true), 0);
    ASSERT_EQ(kit_run(ctx_, false), 0);
    rec_close_all();
    ASSERT_EQ(demo_keep_invoices_to(kDemoNextInvoice - 1), RC_OK);
  }
  void TearDown() override { rec_close_all(); }

  std::unique_ptr<Terminal> billing_menu() const {
    std::vector<std::string> env = {"QUSER=" + ctx_.user, "QFILES=" + ctx_.files,
                                    "QPROGS=" + bin_dir(), "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
    auto t = std::make_unique<Terminal>(std::vector<std::string>{bin_dir() + "KXBL0002.EXE"},
                                        Terminal::default_env(env));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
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
    std::string t = v;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }

  // On hand of every item, by item record.
  static std::map<std::int32_t, double> on_hand() {
    std::map<std::int32_t, double> v;
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    for (std::int32_t r = 1; r <= 31; ++r) {
      get(it, r);
      v[r] = dbl(it, IN_ITEM_QTY_ON_HAND);
    }
    rec_close_all();
    return v;
  }
  static std::int32_t in_use(const char* module, int file) {
    const int s = open(module, file);
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, s), RC_OK);
    rec_close_all();
    return h.in_use;
  }
  // The stock records of item n's chain from owner field `first`:
  // {quantity, amount or warehouse}.
  static std::vector<std::pair<double, double>> chain(std::int32_t item, FieldRef first,
                                                      bool warehouses) {
    std::vector<std::pair<double, double>> v;
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    const int s = open(IN_MODULE, IN_FILE_ITEM_STOCK);
    get(it, item);
    for (std::int32_t r = lng(it, first); r > 0 && v.size() < 20; r = lng(s, IN_STOCK_NEXT)) {
      get(s, r);
      std::int16_t w = 0;
      EXPECT_EQ(dd_get_field(2, IN_STOCK_WAREHOUSE.number, &w, s), RC_OK);
      v.emplace_back(dbl(s, IN_STOCK_QTY), warehouses ? w : dbl(s, IN_STOCK_AMOUNT));
    }
    rec_close_all();
    return v;
  }
  struct Commit {
    std::string order, customer, kind;
    double qty;
  };
  static std::vector<Commit> commitments(std::int32_t item, double* committed) {
    std::vector<Commit> v;
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    const int c = open(IN_MODULE, IN_FILE_COMMITMENTS);
    get(it, item);
    *committed = dbl(it, IN_ITEM_QTY_COMMITTED);
    for (std::int32_t r = lng(it, IN_ITEM_FIRST_COMMIT); r > 0 && v.size() < 20;
         r = lng(c, IN_COMMIT_NEXT)) {
      get(c, r);
      v.push_back({text(c, IN_COMMIT_ORDER_NUMBER), text(c, IN_COMMIT_CUSTOMER),
                   text(c, IN_COMMIT_KIND), dbl(c, IN_COMMIT_QTY)});
    }
    rec_close_all();
    return v;
  }
  static std::vector<SerialRec> serials(std::int32_t item) {
    std::vector<SerialRec> v;
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    const int s = open(IN_MODULE, IN_FILE_SERIALS);
    get(it, item);
    for (std::int32_t r = lng(it, IN_ITEM_FIRST_SERIAL); r > 0 && v.size() < 20;
         r = lng(s, IN_SER_NEXT)) {
      get(s, r);
      v.push_back({r, lng(s, IN_SER_NEXT), text(s, IN_SER_NUMBER), text(s, IN_SER_CUSTOMER),
                   dbl(s, IN_SER_QTY), dbl(s, IN_SER_COST), dbl(s, IN_SER_PRICE),
                   lng(s, IN_SER_FIRST_WAREHOUSE)});
    }
    rec_close_all();
    return v;
  }
  static std::pair<double, int> stock(std::int32_t n) {
    const int s = open(IN_MODULE, IN_FILE_ITEM_STOCK);
    get(s, n);
    std::int16_t w = 0;
    EXPECT_EQ(dd_get_field(2, IN_STOCK_WAREHOUSE.number, &w, s), RC_OK);
    const std::pair<double, int> r{dbl(s, IN_STOCK_QTY), w};
    rec_close_all();
    return r;
  }
  static bool header_in_use(std::int32_t n) {
    const int s = open(BL_MODULE, BL_FILE_INVOICE_HEADERS);
    const bool used = rec_is_free(n, s) == RC_IN_USE;
    rec_close_all();
    return used;
  }
  int kit_faults() {
    KitContext check;
    if (kit_prepare(check, dir_.path() + "d/", "", false) != 0) return -1;
    return kit_run(check, true) != 0 ? -1 : check.faults;
  }

  KitContext ctx_;
  TempDir dir_;
};

TEST_F(UpdateDemoEndToEnd, PrintedInvoicesPostIntoInventoryAsWorkedOutByHand) {
  const std::map<std::int32_t, double> before = on_hand();
  const std::int32_t transactions = in_use(IN_MODULE, IN_FILE_TRANSACTIONS);
  auto t = billing_menu();

  // Print Invoices: 5003 to 5005, the other ranges kept, to a file.
  t->type("10\r");
  ASSERT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
  std::size_t at = t->output().size();
  t->type("P\r1\r\r5003\r5005\r" + std::string(11, '\r') + "F\r" + ctx_.user + "INV.TXT\r");
  ASSERT_TRUE(wait_in_output(*t, &at, kPrintMenu)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  {
    std::ifstream f(ctx_.user + "INV.TXT", std::ios::binary);
    const std::string printed{std::istreambuf_iterator<char>(f), {}};
    for (const char* n : {"    5003", "    5004", "    5005"})
      EXPECT_NE(printed.find(n), std::string::npos) << n << " printed";
  }

  // Update A/R And IN with its defaults.
  t->type("8\r");
  ASSERT_TRUE(t->wait_for(kUpdateMenu, 5000, 22)) << t->screen();
  t->type("U\r" + std::string(6, '\r'));
  t->settle(100);
  t->type(std::string(harness::kUp));  // Escape: back to the ranges at their last field
  t->settle(100);
  t->type("\rN\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("N\r");  // back to the history question
  t->settle(100);
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  at = t->output().size();
  t->type("Y\r");
  ASSERT_TRUE(wait_in_output(*t, &at, "Posting Inventory")) << t->screen();
  for (const char* n : {"5002", "5003", "5004", "5005", "5006"})
    EXPECT_TRUE(wait_in_output(*t, &at, n)) << "pass 1 shows " << n << "\n" << t->screen();
  ASSERT_TRUE(wait_in_output(*t, &at, "Posting Receivables")) << t->screen();
  ASSERT_TRUE(wait_in_output(*t, &at, "Deleting Posted Invoices")) << t->screen();
  ASSERT_TRUE(t->wait_for(kUpdateMenu, 8000, 22)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  t->type("Q\r");
  t->settle(300);
  setenv("QUSER", ctx_.user.c_str(), 1);
  setenv("QFILES", ctx_.files.c_str(), 1);

  // On hand: 5003 LAPTOP-14 1, WIDGET-100 8; 5004 WIDGET-100 12, BRUSH-2 8,
  // WATCH-GLD 1; 5005 five times WIDGET-200 1, BRUSH-2 2, SCREW-KIT 3,
  // PAINT-BLK 1, LADDER-6 2, WIDGET-100 3; 5006 WIDGET-200 6, DRILL-18V 2
  // and KIT-OFFICE 1: KIT-DESK (DESK-OAK, LAMP-DESK, STAPLER), CHAIR-OFF,
  // FILE-CAB, two PAPER-A4; the kits keep no stock. 5002 holds no stock.
  const std::map<std::int32_t, double> taken = {{1, 35}, {2, 11}, {6, 5},  {7, 18}, {10, 10},
                                                {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 2},
                                                {17, 1}, {19, 1}, {20, 1}, {21, 2}, {23, 15}};
  const std::map<std::int32_t, double> after = on_hand();
  for (const auto& [item, was] : before) {
    const auto it = taken.find(item);
    EXPECT_DOUBLE_EQ(after.at(item), was - (it == taken.end() ? 0 : it->second)) << "item " << item;
  }

  // WIDGET-100's warehouse 1 gives the 35 (60 to 25), warehouse 2 keeps 40.
  EXPECT_EQ(chain(1, IN_ITEM_FIRST_WAREHOUSE, true),
            (std::vector<std::pair<double, double>>{{25, 1}, {40, 2}}));
  // WIDGET-200's 11 come out of its oldest layer (60 at 4.60); 40 at 4.80 kept.
  EXPECT_EQ(chain(2, IN_ITEM_FIRST_LAYER, false),
            (std::vector<std::pair<double, double>>{{49, 4.6}, {40, 4.8}}));

  // Order 1900's commitments of WIDGET-200 (4, then 5) release 6: the 4
  // goes, the 5 keeps 3; 9 committed become 3, beside the 6 order 1009's
  // line still has pending.
  double committed = 0;
  std::vector<Commit> c = commitments(2, &committed);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].order, "    1900");
  EXPECT_DOUBLE_EQ(c[0].qty, 3);
  EXPECT_DOUBLE_EQ(committed, 3 + 6);
  // 5003 without an order ships 8 of 10 WIDGET-100: "B" 2 for 100014.
  c = commitments(1, &committed);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].kind, "B");
  EXPECT_EQ(c[0].customer, "100014");
  EXPECT_EQ(c[0].order, "");
  EXPECT_DOUBLE_EQ(c[0].qty, 2);
  EXPECT_DOUBLE_EQ(committed, demo::kWidgetCommitted + 2);

  // Serial records sold: LT14-0015 (5003), GW-1001 (5004), DR18-501 and
  // DR18-510 (5006), which was not on file and is added after DR18-502;
  // each with a warehouse 1 record of -1.
  const struct {
    std::int32_t item;
    const char* number;
    const char* customer;
    double qty;
  } sold[] = {{20, "LT14-0015", "100014", 0},
              {19, "GW-1001", "100001", 0},
              {21, "DR18-501", "100002", 0},
              {21, "DR18-510", "100002", -1}};
  for (const auto& s : sold) {
    SCOPED_TRACE(s.number);
    bool found = false;
    for (const SerialRec& r : serials(s.item)) {
      if (r.number != s.number) continue;
      found = true;
      EXPECT_EQ(r.customer, s.customer);
      EXPECT_DOUBLE_EQ(r.qty, s.qty);
      ASSERT_NE(r.first_warehouse, 0);
      EXPECT_EQ(stock(r.first_warehouse), (std::pair<double, int>{-1, 1}));
    }
    EXPECT_TRUE(found);
  }
  const std::vector<SerialRec> drills = serials(21);
  ASSERT_EQ(drills.size(), 3u);
  EXPECT_EQ(drills[1].number, "DR18-502");
  EXPECT_DOUBLE_EQ(drills[1].qty, 1);
  EXPECT_EQ(drills[2].number, "DR18-510");
  EXPECT_DOUBLE_EQ(drills[2].cost, 70.0);
  EXPECT_DOUBLE_EQ(drills[2].price, 122.55);

  // One transaction for each stock line and each serial: 5003 2, 5004 3,
  // 5005 30, 5006 1 + 2 + the kit's 2 and its six components' 6.
  EXPECT_EQ(in_use(IN_MODULE, IN_FILE_TRANSACTIONS), transactions + 46);

  // Posted through receivables and removed; 5001, never printed, stays.
  EXPECT_TRUE(header_in_use(1));
  for (std::int32_t n = 2; n <= 6; ++n) EXPECT_FALSE(header_in_use(n)) << "header " << n;
  EXPECT_EQ(kit_faults(), 0);
}

}  // namespace
