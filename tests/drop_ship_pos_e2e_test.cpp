// End to end: Drop Ship P.O.'s (KXOE52) on a data set written by the kit
// (kxkit demo), run in a pseudo-terminal from the order-entry menu with the
// clock on 05.10.04: 52, "Create", RTN through the ranges, Y; the vendor
// not on file listed and RTN; SORT00 sorts the lines and KXOE52, started
// again, creates the purchase orders, asking the account of the line whose
// account is not on file (answered 1); Quit to the menu. Then, through the
// record layer, the purchase orders, lines and history records, the
// vendors', accounts' and items' totals, the order lines 'C' (the unknown
// vendor's still 'Y'), the next number, and no work or sort file left.
//
// The demo's drop-ship order 1010 (customer 100001, its own ship-to 1):
// line 17 WIDGET-100 20 and line 18 WIDGET-200 10 of V00001 to ship-to 1,
// line 19 WIDGET-100 5 of V00001 to ship-to 2, line 20 CHAIR-OFF 2 of
// V00002 on account 4 (not on file), line 21 STAPLER 3 of V00003 (no
// vendor record: item 103), line 22 PEN-BLUE of "V09999" (not on file).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;
using harness::wait_in_output;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kMenu[] = "Select- Quit,Create:";
constexpr char kWorkingDay[] = "2004-05-10 08:30:00";
constexpr std::int32_t kToday = 38116;  // 05.10.04

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

class DropShipEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
  }

  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }

  // The work, request and temporary files of station 1 anywhere in the set.
  std::vector<std::string> left_over() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path() + "d")) {
      const std::string name = e.path().filename().string();
      const bool sort_temp =
          name.size() == 12 && name.rfind("SORT", 0) == 0 && name.substr(5) == "01.DAT";
      if (name == "KXOE01WK.DAT" || name == "WORK01.DAT" || sort_temp) v.push_back(name);
    }
    return v;
  }

  void open_set() {
    setenv("QUSER", user().c_str(), 1);
    setenv("QFILES", files().c_str(), 1);
  }
  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_LOOKUP, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << file;
    return slot;
  }
  template <typename T>
  static T get(const char* module, int file, std::int32_t r, FieldRef f) {
    const int slot = open(module, file);
    T v{};
    EXPECT_EQ(rec_op(f.group, &r, slot, 'G'), RC_OK) << module << file << " " << r;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
    rec_close_all();
    return v;
  }
  static std::string text(const char* module, int file, std::int32_t r, FieldRef f) {
    const int slot = open(module, file);
    char v[256] = {};
    EXPECT_EQ(rec_op(f.group, &r, slot, 'G'), RC_OK) << module << file << " " << r;
    EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK);
    rec_close_all();
    std::string s(v);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  static std::vector<std::int32_t> in_use(const char* module, int file) {
    const int slot = open(module, file);
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, slot), RC_OK);
    std::vector<std::int32_t> v;
    for (std::int32_t r = 1; r <= h.capacity; ++r)
      if (rec_is_free(r, slot) == RC_IN_USE) v.push_back(r);
    rec_close_all();
    return v;
  }

  TempDir dir_;
};

TEST_F(DropShipEndToEnd, TheDemosDropShipOrderBecomesItsPurchaseOrders) {
  std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                  "TERMNO=1"};
  for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
  Terminal t({bin_dir() + "KXOE0002.EXE"}, Terminal::default_env(env));
  ASSERT_TRUE(t.wait_for(kModuleMenu, 5000, 22)) << t.screen();
  t.type("52\r");
  ASSERT_TRUE(t.wait_for(kMenu, 5000, 22)) << t.screen();
  EXPECT_TRUE(t.wait_for("Vendors Not On File", 1000)) << t.screen();
  t.type("C\r");
  ASSERT_TRUE(t.wait_for("zzzzzzzz", 3000)) << t.screen();
  t.type(std::string(18, '\r'));
  ASSERT_TRUE(t.wait_for("ARE YOU SURE", 3000, 22)) << t.screen();
  t.type("Y\r");
  ASSERT_TRUE(t.wait_for("Please Enter RTN To Continue:", 5000, 22)) << t.screen();
  EXPECT_NE(t.row(12).find("V09999"), std::string::npos) << t.screen();
  std::size_t at = t.output().size();
  t.type("\r");
  ASSERT_TRUE(wait_in_output(t, &at, "Phase")) << t.screen();
  ASSERT_TRUE(t.wait_for("Account Not On File", 8000, 23)) << t.screen();
  EXPECT_NE(t.screen().find("Creating P.O.     5003"), std::string::npos) << t.screen();
  for (const char* n : {"    5001", "    5002"})
    EXPECT_NE(t.output().find(n), std::string::npos) << n;
  t.type("1\r");
  ASSERT_TRUE(t.wait_for(kMenu, 8000, 22)) << t.screen();
  EXPECT_NE(t.output().find("    5004"), std::string::npos);
  t.type("Q\r");
  ASSERT_TRUE(t.wait_for(kModuleMenu, 5000, 22)) << t.screen();
  t.type("Q\r");
  t.settle(300);
  EXPECT_TRUE(left_over().empty()) << left_over().front();

  open_set();
  const char* po = PO_MODULE;
  ASSERT_EQ(in_use(po, PO_FILE_PO_HEADERS), (std::vector<std::int32_t>{1, 2, 3, 4}));
  ASSERT_EQ(in_use(po, PO_FILE_PO_LINES), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(in_use(po, PO_FILE_PO_EXTRA), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  struct Po {
    const char* number;
    const char* vendor;
    const char* ship_name;
    const char* phone;
    std::int32_t first, last;
    double total;
  };
  const Po pos[] = {
      {"    5001", "V00001", "ACME HARDWARE WAREHOUSE", "555-2001", 1, 2, 589.6},
      {"    5002", "V00001", "ACME HARDWARE DOWNTOWN", "", 3, 3, 10.0},
      {"    5003", "V00002", "ACME HARDWARE WAREHOUSE", "555-2001", 4, 4, 156.0},
      {"    5004", "V00003", "ACME HARDWARE WAREHOUSE", "555-2001", 5, 5, 16.5},
  };
  for (std::int32_t h = 1; h <= 4; ++h) {
    const Po& p = pos[h - 1];
    EXPECT_EQ(text(po, 3, h, PO_HDR_NUMBER), p.number);
    EXPECT_EQ(text(po, 3, h, PO_HDR_VENDOR), p.vendor) << p.number;
    EXPECT_EQ(text(po, 3, h, PO_HDR_SHIP_NAME), p.ship_name) << p.number;
    EXPECT_EQ(text(po, 3, h, PO_HDR_SHIP_PHONE), p.phone) << p.number;
    EXPECT_EQ(text(po, 3, h, PO_HDR_ORDER_NUMBER), "    1010") << p.number;
    EXPECT_EQ(get<std::int32_t>(po, 3, h, PO_HDR_DATE), kToday) << p.number;
    EXPECT_EQ(get<std::int32_t>(po, 3, h, PO_HDR_FIRST_LINE), p.first) << p.number;
    EXPECT_EQ(get<std::int32_t>(po, 3, h, PO_HDR_LAST_LINE), p.last) << p.number;
    EXPECT_NEAR(get<double>(po, 3, h, PO_HDR_TOTAL), p.total, 1e-9) << p.number;
  }
  struct Line {
    std::int32_t header, item;
    double qty, cost;
    std::int16_t account;
  };
  const Line lines[] = {
      {1, 1, 20, 2.0, 1},    // WIDGET-100, the vendor record's 2.00 each
      {1, 2, 120, 4.58, 1},  // WIDGET-200 bought by the twelfth: 10 x 12 at 55.00 / 12
      {2, 1, 5, 2.0, 1},     // to the other ship-to
      {3, 11, 2, 78.0, 1},   // CHAIR-OFF, the account asked: 1
      {4, 17, 3, 5.5, 1},    // STAPLER without a vendor record: item 103
  };
  for (std::int32_t r = 1; r <= 5; ++r) {
    const Line& l = lines[r - 1];
    EXPECT_EQ(get<std::int32_t>(po, 4, r, PO_LINE_HEADER), l.header) << r;
    EXPECT_EQ(get<std::int32_t>(po, 4, r, PO_LINE_ITEM_REC), l.item) << r;
    EXPECT_DOUBLE_EQ(get<double>(po, 4, r, PO_LINE_QTY), l.qty) << r;
    EXPECT_DOUBLE_EQ(get<double>(po, 4, r, PO_LINE_UNIT_COST), l.cost) << r;
    EXPECT_EQ(get<std::int16_t>(po, 4, r, PO_LINE_ACCOUNT), l.account) << r;
    EXPECT_DOUBLE_EQ(get<double>(po, 5, r, PO_HIST_QTY), l.qty) << r;
    EXPECT_EQ(text(po, 5, r, PO_HIST_KIND), "O") << r;
    EXPECT_EQ(get<std::int32_t>(po, 5, r, PO_HIST_DATE), kToday) << r;
  }
  EXPECT_EQ(text(po, 3, 0, PO_CTL_NEXT_PO_NUMBER), "    5005");
  const struct {
    std::int32_t record;
    double purchases;
  } vendors[] = {{1, 599.6}, {2, 156.0}, {3, 16.5}, {4, 0}};
  for (const auto& v : vendors) {
    EXPECT_NEAR(get<double>(po, 1, v.record, PO_VEND_PURCHASES), v.purchases, 1e-9) << v.record;
    EXPECT_NEAR(get<double>(po, 1, v.record, PO_VEND_PURCHASES_ACCUM), v.purchases, 1e-9);
    EXPECT_EQ(get<std::int32_t>(po, 1, v.record, PO_VEND_LAST_PURCHASE), v.purchases ? kToday : 0);
  }
  EXPECT_NEAR(get<double>(po, 6, 1, PO_ACCT_PURCHASES), 772.1, 1e-9);
  EXPECT_NEAR(get<double>(po, 6, 1, PO_ACCT_PURCHASES_ACCUM), 772.1, 1e-9);
  EXPECT_EQ(get<double>(po, 6, 2, PO_ACCT_PURCHASES), 0.0);
  const struct {
    std::int32_t item;
    double on_order;
  } items[] = {{1, 25}, {2, 10}, {11, 2}, {17, 3}, {16, 0}};
  for (const auto& i : items)
    EXPECT_DOUBLE_EQ(get<double>(IN_MODULE, 1, i.item, IN_ITEM_QTY_ON_ORDER), i.on_order) << i.item;
  for (std::int32_t l = 17; l <= 21; ++l)
    EXPECT_EQ(text(OE_MODULE, 2, l, OE_LINE_DROP_SHIP), "C") << l;
  EXPECT_EQ(text(OE_MODULE, 2, 22, OE_LINE_DROP_SHIP), "Y");
}

}  // namespace
