// End to end: Transfer Orders From OE (KXBL03) run from the billing menu on a
// data set written by the kit, in a pseudo-terminal: the demo orders with
// something picked are transferred by Range Orders with the start values and
// listed for Prepare Invoices; the access code hands the list on to Prepare
// Invoices, which offers the first invoice while the list stays whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/harness.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kTransferMenu[] = "Select- Quit,Range Orders,Specific Orders:";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

class Records {
 public:
  Records(const std::string& dir, const char* module, int file_no) {
    setenv("QUSER", (dir + "d/user/").c_str(), 1);
    setenv("QFILES", (dir + "d/files/").c_str(), 1);
    FileListEntry list[] = {{static_cast<std::int16_t>(-file_no), DD_SHARED, &slot_},
                            {0, 0, nullptr}};
    rc_ = dd_open_files(module, "01", list);
  }
  ~Records() { rec_close_all(); }
  int rc() const { return rc_; }
  bool get(std::int32_t n, int group = 2) { return rec_op(group, &n, slot_, 'G') == RC_OK; }
  bool put(std::int32_t n) { return rec_op(2, &n, slot_, 'P') == RC_OK; }
  double number(int f) {
    double v = 0;
    (void)dd_get_field(2, f, &v, slot_);
    return v;
  }
  void set(int f, double v) { (void)dd_put_field(2, f, &v, slot_); }
  std::string text(int f, int group = 2) {
    char v[256] = {};
    (void)dd_get_field(group, f, v, slot_);
    return v;
  }
  int rec_len() const { return file_slots[slot_].rec_len; }
  bool put_control(int f, const char* v) {
    std::int32_t zero = 0;
    return rec_op(1, &zero, slot_, 'G') == RC_OK && dd_put_field(1, f, v, slot_) == RC_OK &&
           rec_op(1, &zero, slot_, 'P') == RC_OK;
  }
  std::int32_t highest() {
    RecordFileHeader h{};
    (void)rec_read_header(&h, slot_);
    return h.highest;
  }

 private:
  int slot_ = -1;
  int rc_ = -1;
};

class TransferOrdersEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  std::string user() const { return dir_.path() + "d/user/"; }
  std::unique_ptr<Terminal> billing_menu() const {
    std::vector<std::string> argv = {bin_dir() + "KXBL0002.EXE"};
    auto t = std::make_unique<Terminal>(
        argv, Terminal::default_env({"QUSER=" + user(), "QFILES=" + dir_.path() + "d/files/",
                                     "QPROGS=" + bin_dir(), "TERMNO=1"}));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    return t;
  }
  static void step(Terminal& t, const std::string& keys, const char* text, int row = -1) {
    t.type(keys);
    ASSERT_TRUE(t.wait_for(text, 5000, row)) << "after " << keys << "\n" << t.screen();
  }
  TempDir dir_;
};

}  // namespace

TEST_F(TransferOrdersEndToEnd, RangeOrdersBillsThePickedOrderAndHandsItOn) {
  std::vector<std::string> argv = {bin_dir() + "KXBL0002.EXE"};
  auto t = std::make_unique<Terminal>(
      argv, Terminal::default_env({"QUSER=" + user(), "QFILES=" + dir_.path() + "d/files/",
                                   "QPROGS=" + bin_dir(), "TERMNO=1"}));
  ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  step(*t, "3\r", kTransferMenu, 22);
  EXPECT_TRUE(t->wait_for("Transfer Orders From OE", 2000, 0)) << t->screen();
  step(*t, "R\r", "Order Number", 4);
  EXPECT_TRUE(t->wait_for("zzzzzzzz", 2000, 4)) << t->screen();
  // Sixteen fields as they start, then 'Y' to list the invoice.
  step(*t, ";16\r", "List For Prepare Invoices", 12);
  step(*t, "Y\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Authorization For Change/Edit", 22);
  EXPECT_TRUE(t->wait_for("SUMMIT CONSULTING", 2000, 18)) << t->screen();  // 1012, the last
  step(*t, "4321\r", "Take This Invoice (Y/N/Q)", 20);  // Prepare Invoices offers 1003's

  // The demo orders with something picked, in number order: 1003 picked in
  // full, 1006 two of ten picked, 1007 five of eight and two, 1008 in full,
  // 1011 two of ten (five billed before), 1012 in full. 1001, 1002 and 1010
  // have nothing picked, 1004 is ship-complete with a back-order, 1005 is
  // billed in full, 1009 billed in part with nothing picked.
  struct Billed {
    std::int32_t order_rec;
    const char* order;
    const char* customer;
    double merchandise;
    const char* status;
  } const billed[] = {
      {3, "    1003", "100002", 2 * 999.0 + 5 * 4.5, "Y"},
      {6, "    1006", "100010", 2 * 96.0, "P"},
      {7, "    1007", "100005", 5 * 4.5 + 2 * 8.5, "P"},
      {8, "    1008", "100002", 4 * 4.5 + 24.99, "Y"},
      {11, "    1011", "100013", 2 * 4.0, "P"},
      {12, "    1012", "100019", 2 * 39.0 + 4 * 14.0, "Y"},
  };
  constexpr std::int32_t kBilled = std::size(billed);
  Records invoices(dir_.path(), "KXBL", 1);
  ASSERT_EQ(invoices.rc(), 0);
  ASSERT_EQ(invoices.highest(), kDemoInvoiceHeaders + kBilled);
  Records orders(dir_.path(), "KXOE", 1);
  std::vector<std::uint8_t> want = {0, 0, 0, kBilled, 'K', 'X', 'B', 'L', '0', '3', 0, 0};
  for (std::int32_t i = 0; i < kBilled; ++i) {
    const Billed& b = billed[i];
    SCOPED_TRACE(b.order);
    ASSERT_TRUE(invoices.get(kDemoInvoiceHeaders + 1 + i));
    EXPECT_EQ(invoices.text(124), demo_invoice_text(kDemoNextInvoice + i));
    EXPECT_EQ(invoices.text(5), b.order);
    EXPECT_EQ(invoices.text(6), b.customer);
    EXPECT_DOUBLE_EQ(invoices.number(34), b.merchandise);
    ASSERT_TRUE(orders.get(b.order_rec));
    EXPECT_EQ(orders.text(50), b.status);
    want.insert(want.end(), {0, 0, 0, static_cast<std::uint8_t>(kDemoInvoiceHeaders + 1 + i)});
    want.insert(want.end(), b.order, b.order + 8);
  }
  for (std::int32_t n : {1, 2, 4, 5, 9, 10}) {  // left as they were
    ASSERT_TRUE(orders.get(n));
    EXPECT_EQ(orders.text(50), n == 5 ? "Y" : n == 9 ? "P" : "N") << n;
  }
  // The lines: picked quantities billed, back-orders kept (73 = 74 + 92 + 83).
  struct Line {
    std::int32_t rec;
    double billed, backordered;
  } const lines[] = {{4, 2, 0},  {5, 5, 0},  {9, 6, 4},  {10, 5, 3}, {12, 2, 0},
                     {13, 4, 0}, {14, 1, 0}, {23, 7, 3}, {25, 2, 0}, {26, 4, 0}};
  Records order_lines(dir_.path(), "KXOE", 2);
  for (const Line& l : lines) {
    ASSERT_TRUE(order_lines.get(l.rec));
    EXPECT_EQ(order_lines.number(92), 0) << l.rec;
    EXPECT_EQ(order_lines.number(74), l.billed) << l.rec;
    EXPECT_EQ(order_lines.number(83), l.backordered) << l.rec;
  }
  // 1007's payment went to its invoice (the third) and is cleared on the order.
  ASSERT_TRUE(invoices.get(kDemoInvoiceHeaders + 3));
  EXPECT_EQ(invoices.number(161), 50.0);
  EXPECT_EQ(invoices.text(162).substr(0, 10), "CHECK 4417");
  ASSERT_TRUE(orders.get(7));
  EXPECT_EQ(orders.number(131), 0);
  // 1003's two laptop serials and 1012's two cable lots are on their invoices,
  // each with its posted quantity.
  Records serials(dir_.path(), "KXBL", 3);
  ASSERT_EQ(serials.highest(), kDemoInvoiceSerials + 4);
  const char* const serial_numbers[] = {"LT14-0011", "LT14-0012", "LOT-2004-01", "LOT-2004-02"};
  for (std::int32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(serials.get(kDemoInvoiceSerials + 1 + i));
    const std::string number = serial_numbers[i];
    EXPECT_EQ(serials.text(99).substr(0, number.size()), number);
    EXPECT_EQ(serials.number(114), 1.0);
  }
  // The hand-over list stays for Prepare Invoices: every invoice made.
  std::ifstream in(user() + "KXBL01WK.DAT", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, want);
}

TEST_F(TransferOrdersEndToEnd, SpecificOrdersFindsAnOrderByCustomerNameAndTransfersIt) {
  auto t = billing_menu();
  step(*t, "3\r", kTransferMenu, 22);
  step(*t, "S\r", "A=Add C=Change D=Delete R=Next Page Q=Process", 3);
  step(*t, "\r", "Order Number", 16);            // A: the order-number key
  step(*t, ";0\r", "Customer Number", 16);       // the next key
  step(*t, ";0\r", "Customer Name", 16);         // and the next
  step(*t, "FIRST\r", "FIRST STREET CAFE", 18);  // order 1002 of 100006 found
  EXPECT_TRUE(t->wait_for("1002", 1000, 18)) << t->screen();
  step(*t, "Y\rY\r", "FIRST STREET CAFE", 5);  // entry 1 with its options
  step(*t, "Q\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Authorization For Change/Edit", 22);
  step(*t, "4321\r", "Take This Invoice (Y/N/Q)", 20);
  Records invoices(dir_.path(), "KXBL", 1);
  ASSERT_EQ(invoices.highest(), kDemoInvoiceHeaders + 1);
  ASSERT_TRUE(invoices.get(kDemoInvoiceHeaders + 1));
  EXPECT_EQ(invoices.text(5), "    1002");
  EXPECT_DOUBLE_EQ(invoices.number(34), 49.98);  // billed everything: 2 x 24.99
  Records orders(dir_.path(), "KXOE", 1);
  ASSERT_TRUE(orders.get(2));
  EXPECT_EQ(orders.text(50), "Y");
}

TEST_F(TransferOrdersEndToEnd, AnOrderAnotherStationHoldsIsPassedOverAndLeftAsItWas) {
  const std::string path = user() + "KXOE0101.DAT";
  int len = 0;
  std::vector<std::uint8_t> before;
  {
    Records orders(dir_.path(), "KXOE", 1);
    len = orders.rec_len();
  }
  ChildStation other([&](ChildStation& me) {
    int s = -1;
    if (rec_open(path.c_str(), 0, &s) != RC_OK) return 1;
    if (lock_acquire_span(3, len, s) != RC_OK) return 2;  // 1003, picked in full
    me.signal('L');
    (void)me.await();
    (void)lock_release_span(3, len, s);
    return 0;
  });
  ASSERT_EQ(other.await(), 'L');
  auto t = billing_menu();
  step(*t, "3\r", kTransferMenu, 22);
  step(*t, "R\r", "Order Number", 4);
  step(*t, "1003\r1003\r;0\r", "ARE YOU SURE", 22);  // 1003 alone
  step(*t, "Y\r", kTransferMenu, 22);                // nothing listed: back to the menu
  other.signal('G');
  EXPECT_EQ(other.join(), 0);
  Records invoices(dir_.path(), "KXBL", 1);
  EXPECT_EQ(invoices.highest(), kDemoInvoiceHeaders);
  Records orders(dir_.path(), "KXOE", 1);
  ASSERT_TRUE(orders.get(3));
  EXPECT_EQ(orders.text(50), "N");
  Records lines(dir_.path(), "KXOE", 2);
  ASSERT_TRUE(lines.get(5));
  EXPECT_EQ(lines.number(92), 5.0);  // still picked
  EXPECT_FALSE(std::ifstream(user() + "KXBL01WK.DAT").good());
}

TEST_F(TransferOrdersEndToEnd, WithoutOrderEntryEveryRoundSays172) {
  {
    Records lines(dir_.path(), "KXBL", 2);
    ASSERT_TRUE(lines.put_control(56, "00"));
  }
  auto t = billing_menu();
  step(*t, "3\r", "Order Entry Not Linked To This Company", -1);
  t->type("R\r");
  t->settle(200, 2000);
  EXPECT_TRUE(t->wait_for("Order Entry Not Linked To This Company", 3000, -1)) << t->screen();
  EXPECT_TRUE(t->wait_for(kTransferMenu, 3000, 22)) << t->screen();
  EXPECT_EQ(t->screen().find("From                            To"), std::string::npos);
}

TEST_F(TransferOrdersEndToEnd, ARefusedCodeDeletesTheListAndKeepsTheInvoice) {
  auto t = billing_menu();
  step(*t, "3\r", kTransferMenu, 22);
  step(*t, "R\r", "Order Number", 4);
  step(*t, ";16\r", "List For Prepare Invoices", 12);
  step(*t, "Y\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Authorization For Change/Edit", 22);
  step(*t, "1111\r", kTransferMenu, 22);  // refused: back to the menu
  EXPECT_FALSE(std::ifstream(user() + "KXBL01WK.DAT").good());
  Records invoices(dir_.path(), "KXBL", 1);
  EXPECT_EQ(invoices.highest(),
            kDemoInvoiceHeaders + 6);  // the six demo orders with something picked
}

TEST_F(TransferOrdersEndToEnd, SpecificSearchesStepOnAndSayWhenNothingIsFound) {
  auto t = billing_menu();
  step(*t, "3\r", kTransferMenu, 22);
  step(*t, "S\r", "A=Add C=Change D=Delete R=Next Page Q=Process", 3);
  step(*t, "\r", "Order Number", 16);
  step(*t, "9999\r", "Not On File", 23);   // a typed number no order holds: 33
  step(*t, "\r", "ACME HARDWARE", 18);     // blank: the first order, 1001
  step(*t, "N\rN\r", "ACME HARDWARE", 5);  // entry 1
  step(*t, "A\r", "Order Number", 16);
  step(*t, "\r", "FIRST STREET CAFE", 18);  // the next after 1001
  step(*t, "N\rN\r", "FIRST STREET CAFE", 6);
  step(*t, "A\r", "Order Number", 16);
  step(*t, "1012\r", "SUMMIT CONSULTING", 18);  // typed: the last demo order
  step(*t, "N\rN\r", "SUMMIT CONSULTING", 7);
  step(*t, "A\r", "Order Number", 16);
  step(*t, "\r", "No More Records In KXOE0101.DAT", -1);  // past the last: 5
}

TEST_F(TransferOrdersEndToEnd, TheTableHoldsAHundredEntriesOnTenPages) {
  auto t = billing_menu();
  step(*t, "3\r", kTransferMenu, 22);
  step(*t, "S\r", "A=Add C=Change D=Delete R=Next Page Q=Process", 3);
  for (int page = 1; page <= 10; ++page) {
    std::string keys;
    for (int i = 0; i < 10; ++i) keys += "A\r1001\rN\rN\r";
    t->type(keys);
    const std::string last = page == 10 ? " 00" : std::to_string(page * 10);
    ASSERT_TRUE(t->wait_for(last, 8000, 14)) << "page " << page << "\n" << t->screen();
    ASSERT_TRUE(t->wait_for("ACME HARDWARE", 8000, 14)) << "page " << page << "\n" << t->screen();
  }
  step(*t, "A\r", "Invalid Entry", 23);  // a 101st entry
  step(*t, "R\r", "  1 ", 5);            // after page 10 the first page again
  EXPECT_TRUE(t->wait_for("ACME HARDWARE", 2000, 5)) << t->screen();
  step(*t, "D\r", "Entry", 3);
  t->type("01\r");  // entry 1 freed
  for (int i = 0; i < 100 && t->row(5).find("ACME") != std::string::npos; ++i) t->settle(20, 100);
  EXPECT_EQ(t->row(5).find("ACME"), std::string::npos) << t->screen();
  EXPECT_NE(t->row(6).find("ACME"), std::string::npos) << t->screen();
}
