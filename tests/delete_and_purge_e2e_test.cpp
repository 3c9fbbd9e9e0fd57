// End to end: Delete Orders (KXOE51) and Purge Expired/Completed (KXOE53)
// on a data set written by the kit (kxkit demo), run in a pseudo-terminal
// from their overlay. Delete: the order found by customer number after ";0"
// moved on from the order number, shown, and deleted after ARE YOU SURE with
// its lines and commitment records. Purge: "Completed" with the defaults
// removes the order billed in full and keeps the one billed in part;
// without a linked inventory "Expired" removes every order and needs no
// inventory file. The records are read back through the system's record
// layer. A station that holds the order files open keeps both out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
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
#include "tools/kit/kit.h"

namespace {

using harness::Terminal;

constexpr char kMenu[] = "Select- Quit,Delete:";
constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kSure[] = "ARE YOU SURE";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

class OrderRemovalEndToEnd : public ::testing::Test {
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

  std::unique_ptr<Terminal> start(const char* request = "KXOE5102.OVR") const {
    return std::make_unique<Terminal>(
        std::vector<std::string>{bin_dir() + "KXOE0202.EXE", request},
        Terminal::default_env(
            {"QUSER=" + ctx_.user, "QFILES=" + ctx_.files, "QPROGS=" + bin_dir(), "TERMNO=1"}));
  }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << file;
    return slot;
  }
  static bool in_use(const char* module, int file, std::int32_t r) {
    const int s = open(module, file);
    const bool used = rec_is_free(r, s) == RC_IN_USE;
    rec_close_all();
    return used;
  }
  static double committed(std::int32_t item) {
    const int s = open(IN_MODULE, IN_FILE_ITEMS);
    std::int32_t n = item;
    double q = -1;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'G'), RC_OK);
    EXPECT_EQ(dd_get_field(2, IN_ITEM_QTY_COMMITTED.number, &q, s), RC_OK);
    rec_close_all();
    return q;
  }
  // Order 1002's line posted: its 2 in a commitment record of item 5, the
  // item's only one, and nothing pending on the line.
  static std::int32_t post_order_1002() {
    const int c = open(IN_MODULE, IN_FILE_COMMITMENTS);
    const int it = open(IN_MODULE, IN_FILE_ITEMS);
    const int l = open(OE_MODULE, OE_FILE_ORDER_LINES);
    std::int32_t item = 5, r = 0, line = 3;
    const std::int16_t warehouse = 1;
    const double qty = 2, zero = 0;
    EXPECT_EQ(dd_clear_group(2, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_ITEM.number, &item, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_CUSTOMER.number, "100006", c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_ORDER_NUMBER.number, "    1002", c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_WAREHOUSE.number, &warehouse, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_QTY.number, &qty, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_KIND.number, "O", c), RC_OK);
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &r, c, 'A'), RC_OK);
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &item, it, 'G'), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_ITEM_FIRST_COMMIT.number, &r, it), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_ITEM_LAST_COMMIT.number, &r, it), RC_OK);
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &item, it, 'P'), RC_OK);
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &line, l, 'G'), RC_OK);
    EXPECT_EQ(dd_put_field(2, OE_LINE_QTY_TO_COMMIT.number, &zero, l), RC_OK);
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &line, l, 'P'), RC_OK);
    rec_close_all();
    return r;
  }

  TempDir dir_;
  KitContext ctx_;
};

// ";0" moves from the order number to the customer number; the order of
// customer 100006 is shown, and Y deletes its header, its line and its
// commitment record; item 5's committed quantity is what its records hold.
TEST_F(OrderRemovalEndToEnd, FoundByCustomerShownAndDeletedWithItsCommitments) {
  const std::int32_t record = post_order_1002();
  auto t = start();
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("D\r");
  ASSERT_TRUE(t->wait_for("Order No.", 3000, 4)) << t->screen();
  t->type(";0\r");
  ASSERT_TRUE(t->wait_for("Customer No.", 3000, 4)) << t->screen();
  t->type("100006\r");
  ASSERT_TRUE(t->wait_for("FIRST STREET CAFE", 3000)) << t->screen();
  EXPECT_NE(t->screen().find("CAFE-22"), std::string::npos) << t->screen();
  EXPECT_NE(t->screen().find("1002"), std::string::npos) << t->screen();
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  EXPECT_EQ(t->screen().find("FIRST STREET CAFE"), std::string::npos) << t->screen();
  t->type("Q\r");
  t->settle(300);

  EXPECT_FALSE(in_use(OE_MODULE, OE_FILE_ORDER_HEADERS, 2));
  EXPECT_FALSE(in_use(OE_MODULE, OE_FILE_ORDER_LINES, 3));
  EXPECT_FALSE(in_use(IN_MODULE, IN_FILE_COMMITMENTS, record));
  EXPECT_DOUBLE_EQ(committed(5), 0);
  for (std::int32_t h : {1, 3, 4, 5, 6, 7, 8}) EXPECT_TRUE(in_use(OE_MODULE, 1, h)) << h;
}

// N at ARE YOU SURE keeps the order and asks again; an order number not on
// file gives "Not On File"; RTN on an empty field goes on from the last
// order found by that key; a salesperson number that is no 16-bit number is
// refused.
TEST_F(OrderRemovalEndToEnd, NoKeepsTheOrderAndAMissingNumberIsNotOnFile) {
  auto t = start();
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("D\r");
  ASSERT_TRUE(t->wait_for("Order No.", 3000, 4)) << t->screen();
  t->type("9999\r");
  ASSERT_TRUE(t->wait_for("Not On File", 3000, 23)) << t->screen();
  t->type("1001\r");
  ASSERT_TRUE(t->wait_for("ACME HARDWARE", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("N\r");
  ASSERT_TRUE(t->wait_for("Order No.", 3000, 4)) << t->screen();
  // RTN on an empty customer number: the orders in customer-number order.
  t->type(";0\r");
  ASSERT_TRUE(t->wait_for("Customer No.", 3000, 4)) << t->screen();
  for (const char* order : {"1001", "1010"}) {  // 100001's two orders
    t->type("\r");
    ASSERT_TRUE(t->wait_for("ACME HARDWARE", 3000)) << t->screen();
    ASSERT_TRUE(t->wait_for(order, 3000)) << t->screen();
    ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
    t->type("N\r");
    ASSERT_TRUE(t->wait_for("Customer No.", 3000, 4)) << t->screen();
  }
  t->type("\r");
  ASSERT_TRUE(t->wait_for("BAYSIDE SUPPLY", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("N\r");
  // On to the salesperson: a number outside 0-32767 is refused.
  t->type(";0\r");
  ASSERT_TRUE(t->wait_for("Customer Name", 3000, 4)) << t->screen();
  t->type(";0\r");
  ASSERT_TRUE(t->wait_for("Customer P.O.", 3000, 4)) << t->screen();
  t->type(";0\r");
  ASSERT_TRUE(t->wait_for("Salesperson", 3000, 4)) << t->screen();
  t->type("99999\r");
  ASSERT_TRUE(t->wait_for("Invalid Entry", 3000, 23)) << t->screen();
  t->type(std::string(harness::kUp));
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("Q\r");
  t->settle(300);
  EXPECT_TRUE(in_use(OE_MODULE, OE_FILE_ORDER_HEADERS, 1));
  EXPECT_TRUE(in_use(OE_MODULE, OE_FILE_ORDER_HEADERS, 3));
  EXPECT_TRUE(in_use(OE_MODULE, OE_FILE_ORDER_LINES, 1));
}

// Another station with an order file open: the exclusive open is refused,
// the module menu comes, nothing is deleted.
TEST_F(OrderRemovalEndToEnd, AStationWithTheOrderFilesOpenKeepsDeleteAndPurgeOut) {
  for (const char* request : {"KXOE5102.OVR", "KXOE5302.OVR"}) {
    SCOPED_TRACE(request);
    const int held = open(OE_MODULE, OE_FILE_ORDER_HEADERS);
    ASSERT_GE(held, 0);
    auto t = start(request);
    ASSERT_TRUE(t->wait_for("File Locked Or Access Denied: KXOE0101.DAT", 8000)) << t->screen();
    ASSERT_TRUE(t->wait_for("Touch any key", 3000)) << t->screen();
    t->type(" ");
    ASSERT_TRUE(t->wait_for(kModuleMenu, 8000, 22)) << t->screen();
    t->type("Q\r");
    t->settle(300);
    rec_close_all();
    for (std::int32_t h = 1; h <= 8; ++h) EXPECT_TRUE(in_use(OE_MODULE, 1, h)) << h;
  }
}

constexpr char kPurgeMenu[] = "Select- Quit,Expired,Completed:";

// Runs Purge with every range at its default: `choice` "E" or "C".
void purge_with_defaults(Terminal& t, const char* choice) {
  ASSERT_TRUE(t.wait_for(kPurgeMenu, 5000, 22)) << t.screen();
  t.type(std::string(choice) + "\r");
  ASSERT_TRUE(t.wait_for("zzzzzzzz", 3000)) << t.screen();
  t.type(std::string(10, '\r'));
  ASSERT_TRUE(t.wait_for(kSure, 3000, 22)) << t.screen();
  t.type("Y\r");
  ASSERT_TRUE(t.wait_for(kPurgeMenu, 8000, 22)) << t.screen();
  t.type("Q\r");
  t.settle(300);
}

// "Completed" with the defaults: order 1005, billed in full, goes with its
// line; 1006, billed in part with 4 back-ordered, and the open orders stay.
TEST_F(OrderRemovalEndToEnd, CompletedPurgesTheOrderBilledInFullAndKeepsThePartlyBilled) {
  auto t = start("KXOE5302.OVR");
  purge_with_defaults(*t, "C");
  EXPECT_FALSE(in_use(OE_MODULE, OE_FILE_ORDER_HEADERS, 5));
  EXPECT_FALSE(in_use(OE_MODULE, OE_FILE_ORDER_LINES, 8));
  for (std::int32_t h : {1, 2, 3, 4, 6, 7, 8}) EXPECT_TRUE(in_use(OE_MODULE, 1, h)) << h;
  EXPECT_TRUE(in_use(OE_MODULE, OE_FILE_ORDER_LINES, 9));
}

// Inventory company "00" or blank: "Expired" purges every order, and the
// inventory's dictionary is not even needed.
TEST_F(OrderRemovalEndToEnd, WithoutInventoryExpiredPurgesEveryOrderAndOpensNoInventoryFile) {
  for (const char* code : {"00", "  "}) {
    SCOPED_TRACE(std::string("inventory company '") + code + "'");
    TearDown();
    SetUp();
    const int l = open(OE_MODULE, OE_FILE_ORDER_LINES);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, l, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(1, OE_CTL_IN_COMPANY.number, code, l), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, l, 'P'), RC_OK);
    rec_close_all();
    ASSERT_EQ(std::remove((ctx_.user + "KXIN01FR.DAT").c_str()), 0);
    auto t = start("KXOE5302.OVR");
    purge_with_defaults(*t, "E");
    for (std::int32_t h = 1; h <= 8; ++h) EXPECT_FALSE(in_use(OE_MODULE, 1, h)) << h;
  }
}

// With the company's Delete and Purge codes set, each program asks for its
// code: a wrong one is refused and the menu comes back with nothing
// deleted; the right one leads on to the program's first field.
TEST_F(OrderRemovalEndToEnd, DeleteAndPurgeAskForTheirAccessCodes) {
  struct Case {
    const char* request;
    const char* menu;
    const char* choice;
    int operation;  // the access code's entry in the company file
    const char* prompt;
    const char* right;
    const char* first_field;
  } cases[] = {
      {"KXOE5102.OVR", kMenu, "D\r", 102, "Authorization For Delete:", "1111\r", "Order No."},
      {"KXOE5302.OVR", kPurgeMenu, "E\r", 101, "Authorization For Purge:", "2222\r", "zzzzzzzz"},
  };
  {
    const std::string ds = ctx_.user + "KXOE01DS.DAT";
    std::fstream f(ds, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good()) << ds;
    for (const Case& c : cases) {
      const int code = std::atoi(c.right);
      const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      f.seekp(2 * 216 + 2 * c.operation);
      f.write(bytes, 2);
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    auto t = start(c.request);
    ASSERT_TRUE(t->wait_for(c.menu, 5000, 22)) << t->screen();
    t->type(c.choice);
    ASSERT_TRUE(t->wait_for(c.prompt, 3000, 22)) << t->screen();
    t->type("9\r");
    ASSERT_TRUE(t->wait_for("Access Refused", 3000)) << t->screen();
    // The refusal is reported in section 4.
    ASSERT_TRUE(t->wait_for("Message Number:  4/ 22", 3000)) << t->screen();
    ASSERT_TRUE(t->wait_for("Touch any key", 3000)) << t->screen();
    t->type(" ");
    ASSERT_TRUE(t->wait_for(c.menu, 5000, 22)) << t->screen();
    EXPECT_EQ(t->screen().find(c.first_field), std::string::npos) << t->screen();
    t->type(c.choice);
    ASSERT_TRUE(t->wait_for(c.prompt, 3000, 22)) << t->screen();
    t->type(c.right);
    ASSERT_TRUE(t->wait_for(c.first_field, 3000)) << t->screen();
    t->type(std::string(harness::kUp));
    t->settle(200);
  }
  for (std::int32_t h = 1; h <= 8; ++h) EXPECT_TRUE(in_use(OE_MODULE, 1, h)) << h;
}

}  // namespace
