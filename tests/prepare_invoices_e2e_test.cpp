// End to end: Prepare Invoices (KXBL04) in a pseudo-terminal on a data set
// written by the kit, reached as a user reaches it: Transfer Orders From OE
// lists two orders by Specific Orders, the Change/Edit code hands them on,
// Prepare Invoices offers them one by one (one taken through its header
// pages, ARE YOU SURE and its line menu, the other passed over) and deletes
// the list; then an invoice is added for a customer with ship-tos, the
// passed one is found by Change, and Change Process Sequence's new key
// leaves billing's index to be rebuilt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kTransferMenu[] = "Select- Quit,Range Orders,Specific Orders:";
constexpr char kMainMenu[] = "Select- Quit,Add,Change,Turn Sure Off:";
constexpr char kLineMenu[] = "Select- Quit,Add,Change,Delete,Edit 1st. Page,Totals,Print:";
constexpr char kTake[] = "Take This Invoice (Y/N/Q)";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

// One file of company 01 opened in the test (between screens).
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
  std::string text(int f, int group = 2) {
    char v[256] = {};
    (void)dd_get_field(group, f, v, slot_);
    return v;
  }
  std::int32_t day(int f) {
    std::int32_t v = 0;
    (void)dd_get_field(2, f, &v, slot_);
    return v;
  }
  std::int32_t link(int f) {
    std::int32_t v = 0;
    (void)dd_get_field(2, f, &v, slot_);
    return v;
  }
  double number(int f) {
    double v = 0;
    (void)dd_get_field(2, f, &v, slot_);
    return v;
  }
  int int16(int f) {
    std::int16_t v = 0;
    (void)dd_get_field(2, f, &v, slot_);
    return v;
  }
  int byte(int f) {
    std::uint8_t v = 0;
    (void)dd_get_field(2, f, &v, slot_);
    return v;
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

class PrepareInvoicesEndToEnd : public ::testing::Test {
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
    ASSERT_TRUE(t.wait_for(text, 8000, row)) << "after " << keys << "\n" << t.screen();
  }
  // The six header pages passed with the jump to their ends, then ARE YOU SURE.
  static void through_pages(Terminal& t) {
    step(t, ";0\r;0\r;0\r;0\r;0\r;0\r", "ARE YOU SURE", 22);
    step(t, "Y\r", kLineMenu, 22);
  }
  TempDir dir_;
};

std::int32_t day_of(const char* text) { return date_to_day(text); }

}  // namespace

TEST_F(PrepareInvoicesEndToEnd, HandOverAddChangeAndANewProcessSequence) {
  auto t = billing_menu();
  // Transfer lists 1003 (picked in full) and 1008 for Prepare Invoices.
  step(*t, "3\r", kTransferMenu, 22);
  step(*t, "S\r", "A=Add C=Change D=Delete R=Next Page Q=Process", 3);
  step(*t, "\r", "Order Number", 16);
  step(*t, "1003\r", "1003", 18);
  step(*t, "N\rY\r", "1003", 5);
  step(*t, "A\r", "Order Number", 16);
  step(*t, "1008\r", "BAYSIDE SUPPLY", 18);
  step(*t, "N\rY\r", "BAYSIDE SUPPLY", 6);
  step(*t, "Q\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Authorization For Change/Edit", 22);
  step(*t, "4321\r", kTake, 20);
  EXPECT_TRUE(t->wait_for("Prepare Invoices", 2000, 0)) << t->screen();
  EXPECT_TRUE(t->wait_for("1003", 1000, 20)) << t->screen();

  // 1003's invoice, the next number, taken: its header shown, its pages, the
  // line menu.
  step(*t, "Y\r", std::to_string(kDemoNextInvoice).c_str(), 2);
  EXPECT_TRUE(t->wait_for("100002", 2000, 3)) << t->screen();
  step(*t, "\r\r", "Name:", 5);  // the invoice number and order reference kept
  {
    // Taken entries are zeroed on disk before the invoice is edited.
    std::ifstream in(user() + "KXBL01WK.DAT", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 36u);
    for (int i = 12; i < 24; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(std::string(bytes.data() + 28, 8), "    1008");
  }
  through_pages(*t);
  step(*t, "Q\r", kTake, 20);  // the line menu left: the next entry
  EXPECT_TRUE(t->wait_for("1008", 1000, 20)) << t->screen();
  step(*t, "N\r", kMainMenu, 22);  // passed over: the list ends and is deleted
  EXPECT_FALSE(std::ifstream(user() + "KXBL01WK.DAT").good());

  // Add for 100001: its first ship-to, 255 for the zone's carrier, a new
  // invoice date with its due dates, the number taken from control 54.
  step(*t, "A\r", "AUTO", 2);
  step(*t, "\r\r", "Customer:", 3);
  step(*t, "100001\r", "ACME HARDWARE WAREHOUSE", 5);
  EXPECT_TRUE(t->wait_for("  1", 1000, 4)) << t->screen();  // ship-to 1
  step(*t, ";0\r;0\r;0\r", "Carrier (1-10)", 10);
  step(*t, "255\r", "Inv Date:", 10);
  step(*t, "02.10.04\r;0\r", "03.11.04", 11);                     // 30 days: the due date
  EXPECT_TRUE(t->wait_for("02.20.04", 1000, 11)) << t->screen();  // 10 days: the discount date
  step(*t, ";0\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Ln Item Number", 2);  // Add begins with a line
  step(*t, std::string(harness::kUp), kLineMenu, 22);
  step(*t, "Q\r", "AUTO", 2);  // the next new invoice
  step(*t, std::string(1, '\x1b') + "[A", kMainMenu, 22);

  // Change finds the passed invoice by its number (the Change/Edit code).
  step(*t, "C\r", "Authorization For Change/Edit", 22);
  step(*t, "4321\r", "Invoice:", 2);
  step(*t, std::to_string(kDemoNextInvoice + 1) + "\r", "BAYSIDE SUPPLY", 3);
  step(*t, "\r", "Name:", 5);
  through_pages(*t);
  step(*t, "Q\r", "Invoice:", 2);
  step(*t, std::string(1, '\x1b') + "[A", kMainMenu, 22);
  step(*t, "Q\r", kModuleMenu, 22);

  {
    Records invoices(dir_.path(), "KXBL", 1);
    ASSERT_EQ(invoices.rc(), 0);
    ASSERT_EQ(invoices.highest(), kDemoInvoiceHeaders + 3);
    ASSERT_TRUE(invoices.get(kDemoInvoiceHeaders + 1));
    EXPECT_EQ(invoices.text(124), demo_invoice_text(kDemoNextInvoice));
    EXPECT_EQ(invoices.text(5), "    1003");
    ASSERT_TRUE(invoices.get(kDemoInvoiceHeaders + 3));
    EXPECT_EQ(invoices.text(124), demo_invoice_text(kDemoNextInvoice + 2));
    EXPECT_EQ(invoices.text(6), "100001");
    EXPECT_EQ(invoices.byte(49), 1);
    EXPECT_EQ(invoices.text(13), "ACME HARDWARE WAREHOUSE       ");
    EXPECT_EQ(invoices.text(17), "80226     ");
    EXPECT_EQ(invoices.byte(23), 3);  // ZIP 802: zone 6, carrier 3
    EXPECT_EQ(invoices.day(19), day_of("02.10.04"));
    EXPECT_EQ(invoices.day(122), day_of("03.11.04"));
    EXPECT_EQ(invoices.day(123), day_of("02.20.04"));
    Records lines(dir_.path(), "KXBL", 2);
    ASSERT_TRUE(lines.get(0, 1));
    EXPECT_EQ(lines.text(54, 1), demo_invoice_text(kDemoNextInvoice + 3));
  }

  // Change Process Sequence to the ship-to ZIP code: the index is marked,
  // and Prepare Invoices is refused until it is rebuilt.
  step(*t, "52\r", "Change Process Sequence", 0);
  step(*t, "C\r", "Key Length", -1);
  step(*t, "14\rQ\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Key Index Unusable: KXBL0108.DAT", -1);
  step(*t, " ", "Select- Quit,Change:", 22);
  step(*t, "Q\r", kModuleMenu, 22);
  step(*t, "4\r", "Key Index Unusable: KXBL0108.DAT", -1);
  step(*t, " ", kModuleMenu, 22);
}

namespace {

constexpr char kStockPages[] = ";0\r;0\r;0\r;0\r;0\r;0\r;0\r;0\r;0\r;0\r;0\r";

// A number typed over a whole field of `width` characters.
std::string num(const char* text, int width) {
  std::string s = text;
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s + "\r";
}

}  // namespace

// Transfer bills 1007 (WIDGET-100 5 of 8 picked, a text line, two gloves)
// and hands its invoice over; its lines are changed, added (a price level,
// an extension overtyped, a serialized line with generated serials in two
// boxes) and deleted, then the totals page; the order lines follow.
TEST_F(PrepareInvoicesEndToEnd, LinesSerialsBoxesAndTotalsOfAHandedOverInvoice) {
  auto t = billing_menu();
  step(*t, "3\r", kTransferMenu, 22);
  step(*t, "S\r", "A=Add C=Change D=Delete R=Next Page Q=Process", 3);
  step(*t, "\r", "Order Number", 16);
  step(*t, "1007\r", "1007", 18);
  step(*t, "N\rY\r", "1007", 5);
  step(*t, "Q\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Authorization For Change/Edit", 22);
  step(*t, "4321\r", kTake, 20);
  step(*t, "Y\r", std::to_string(kDemoNextInvoice).c_str(), 2);
  step(*t, "\r\r", "Name:", 5);
  through_pages(*t);
  EXPECT_TRUE(t->wait_for("WIDGET-100", 2000, 3)) << t->screen();
  EXPECT_TRUE(t->wait_for("CALL BEFORE DELIVERY", 2000, 4)) << t->screen();
  EXPECT_TRUE(t->wait_for("GLOVES-L", 2000, 5)) << t->screen();

  // Line 1 from 5 to 6, its box with it.
  step(*t, "C\r", "Authorization For Change/Edit", 22);
  step(*t, "4321\r", "Line (Q=Quit R=Next Page)", 18);
  step(*t, "1\r", "Available:", 13);
  step(*t, num("6", 9), "Price", 2);
  step(*t, kStockPages, "ARE YOU SURE", 22);
  step(*t, "Y\r", "Box", 11);
  step(*t, num("1", 3), "Quantity", 12);
  step(*t, num("6.00", 10), "Box", 11);
  step(*t, std::string(harness::kUp), "Line (Q=Quit R=Next Page)", 18);
  EXPECT_TRUE(t->wait_for("6.00", 2000, 3)) << t->screen();
  step(*t, "Q\r", kLineMenu, 22);

  // Ten more widgets at price level 2 with the extension overtyped, then two
  // laptops with generated serial numbers in boxes 2 and 3.
  step(*t, "A\r", "Ln Item Number", 2);
  step(*t, "WIDGET-100\r", "STANDARD WIDGET", 13);
  step(*t, num("10", 9), "Price", 2);
  step(*t, "D2" + std::string(10, ' ') + "\r", "4.27", -1);
  step(*t, "\r", "42.70", -1);
  step(*t, num("40.00", 11), "Account:", 15);
  step(*t, std::string(kStockPages).substr(6), "ARE YOU SURE", 22);  // past the extension
  step(*t, "Y\r", "Box", 11);
  step(*t, num("1", 3), "Quantity", 12);
  step(*t, "\r", "Ln Item Number", 2);  // the box takes all ten: the next line
  step(*t, "LAPTOP-14\r", "LAPTOP COMPUTER 14 INCH", 13);
  step(*t, num("2", 9), "Price", 2);
  step(*t, kStockPages, "ARE YOU SURE", 22);
  step(*t, "Y\r", "Serial", 5);
  step(*t, "A100\r", "Serial Number Not On File For This Item", -1);
  step(*t, "\r", "Consecutive Numbers (Y/N)", 7);
  step(*t, "Y\r", "Box", 11);
  step(*t, num("2", 3), "Quantity", 12);
  step(*t, "\r", "A101", 5);  // the next serial generated
  step(*t, num("3", 3), "Quantity", 12);
  step(*t, "\r", "Ln Item Number", 2);
  step(*t, std::string(harness::kUp), kLineMenu, 22);

  // The gloves deleted: their two go back to the order line.
  step(*t, "D\r", "Line (Q=Quit R=Next Page)", 18);
  step(*t, "R\r", "GLOVES-L", 5);
  step(*t, "3\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Line (Q=Quit R=Next Page)", 18);
  step(*t, "Q\r", kLineMenu, 22);

  // Totals: master box 1 looked at, the payment kept, 5 % for all lines, a
  // charge of 7.50.
  step(*t, "T\r", "Work On Boxes (Y/N)", 3);
  step(*t, "Y\r", "Box:", 5);
  step(*t, num("1", 3), "Freight:", 6);
  step(*t, ";0\r", "ARE YOU SURE", 22);
  step(*t, "Y\r", "Box:", 5);
  step(*t, std::string(harness::kUp), "Work On Boxes (Y/N)", 3);
  step(*t, "N\r", "Payment (Y/N)", 13);
  step(*t, "\r", "Kind:", 14);
  step(*t, ";0\r", "Discount All Lines %:", 10);
  step(*t, num("5", 9), "Misc. Charge:", 11);
  step(*t, num("7.50", 12), "ARE YOU SURE", 22);
  step(*t, "Y\r", kLineMenu, 22);
  EXPECT_TRUE(t->wait_for("LAPTOP-14", 2000, -1)) << t->screen();
  step(*t, "Q\r", kMainMenu, 22);  // the list had one invoice
  step(*t, "Q\r", kModuleMenu, 22);

  Records invoices(dir_.path(), "KXBL", 1);
  ASSERT_TRUE(invoices.get(kDemoInvoiceHeaders + 1));
  EXPECT_EQ(invoices.text(124), demo_invoice_text(kDemoNextInvoice));
  EXPECT_EQ(invoices.number(53), 7.5);
  EXPECT_EQ(invoices.number(161), 50.0);
  Records lines(dir_.path(), "KXBL", 2);
  struct Line {
    const char* item;
    double shipped, price, discount;
  };
  const Line want[] = {{"WIDGET-100", 6, 4.5, 5},
                       {"CALL BEFORE DELIVERY", 0, 0, 0},
                       {"WIDGET-100", 10, 4.27, 11.3232},
                       {"LAPTOP-14", 2, 999, 5}};
  std::int32_t n = invoices.link(44);
  for (const Line& w : want) {
    SCOPED_TRACE(w.item);
    ASSERT_GT(n, 0);
    ASSERT_TRUE(lines.get(n));
    EXPECT_EQ(lines.text(68).substr(0, std::string(w.item).size()), w.item);
    EXPECT_EQ(lines.number(74), w.shipped);
    EXPECT_EQ(lines.number(75), w.price);
    EXPECT_NEAR(lines.number(76), w.discount, 0.00005);
    n = lines.link(66);
  }
  EXPECT_EQ(n, 0);  // the gloves are gone
  Records orders(dir_.path(), "KXOE", 2);
  ASSERT_TRUE(orders.get(10));
  EXPECT_EQ(orders.number(74), 6.0);
  EXPECT_EQ(orders.number(83), 2.0);
  ASSERT_TRUE(orders.get(12));
  EXPECT_EQ(orders.number(74), 0.0);
  EXPECT_EQ(orders.number(83), 2.0);
  Records order_headers(dir_.path(), "KXOE", 1);
  ASSERT_TRUE(order_headers.get(7));
  EXPECT_EQ(order_headers.int16(123), 1);
  Records serials(dir_.path(), "KXBL", 3);
  std::vector<std::string> made;
  for (std::int32_t s = kDemoInvoiceSerials + 1; s <= serials.highest(); ++s)  // past the demo's
    if (serials.get(s) && serials.text(99).substr(0, 1) == "A")
      made.push_back(serials.text(99).substr(0, 4));
  EXPECT_EQ(made, (std::vector<std::string>{"A100", "A101"}));
}
