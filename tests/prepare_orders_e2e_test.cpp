// End to end: Prepare Orders (KXOE01) run from the order-entry menu on a
// data set written by the kit (kxkit demo), in a pseudo-terminal, with the
// clock fixed on 05.10.04 (faketime): an AUTO order for a known customer, a
// customer added on the spot, and the aged account of the aging customer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/demo_numbers.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kOrderMenu[] = "Select- Quit,Add,Change,Turn Sure Off:";
constexpr char kSure[] = "ARE YOU SURE";
constexpr char kLineMenu[] = "Select- Quit,Add,Change,Delete,Edit 1st. Page,Totals:";
constexpr char kWorkingDay[] = "2004-05-10 08:30:00";
constexpr std::int32_t kToday = 38116;  // 05.10.04

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

// The fields of one record of a data file of the demo set, read through its
// dictionary in this process.
class DataFile {
 public:
  DataFile(const std::string& user, const std::string& files, const char* module, int file_no) {
    setenv("QUSER", user.c_str(), 1);
    setenv("QFILES", files.c_str(), 1);
    FileListEntry list[] = {{static_cast<std::int16_t>(-file_no), DD_LOOKUP, &slot_},
                            {0, 0, nullptr}};
    rc_ = dd_open_files(module, "01", list);
  }
  ~DataFile() { rec_close_all(); }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  int rc() const { return rc_; }
  int slot() const { return slot_; }
  bool get(std::int32_t recno, int group = 2) { return rec_op(group, &recno, slot_, 'G') == RC_OK; }
  std::string text(int field, int group = 2) {
    char v[256] = {};
    (void)dd_get_field(group, field, v, slot_);
    return v;
  }
  double number(int field) {
    double v = 0;
    (void)dd_get_field(2, field, &v, slot_);
    return v;
  }
  std::int32_t long_value(int field) {
    std::int32_t v = 0;
    (void)dd_get_field(2, field, &v, slot_);
    return v;
  }
  int short_value(int field) {
    std::int16_t v = 0;
    (void)dd_get_field(2, field, &v, slot_);
    return v;
  }
  int byte_value(int field) {
    std::uint8_t v = 0;
    (void)dd_get_field(2, field, &v, slot_);
    return v;
  }
  RecordFileHeader header() {
    RecordFileHeader h{};
    (void)rec_read_header(&h, slot_);
    return h;
  }

 private:
  int slot_ = -1;
  int rc_ = -1;
};

class PrepareOrdersEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }

  // The order-entry menu of station 1 on 05.10.04, then program 1.
  std::unique_ptr<Terminal> prepare_orders() const {
    std::vector<std::string> argv = {bin_dir() + "KXOE0002.EXE"};
    std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                    "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
    auto t = std::make_unique<Terminal>(argv, Terminal::default_env(env));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type("1\r");
    EXPECT_TRUE(t->wait_for(kOrderMenu, 5000, 22)) << t->screen();
    EXPECT_TRUE(t->wait_for("Prepare Orders", 2000, 0)) << t->screen();
    return t;
  }

  // Types keys and waits until the screen shows the text.
  static void step(Terminal& t, const std::string& keys, const char* text, int row = -1) {
    t.type(keys);
    ASSERT_TRUE(t.wait_for(text, 5000, row)) << "after " << keys << "\n" << t.screen();
  }

  // Types keys and waits until the cursor stands at the start of the field
  // at row, col (the next field asked).
  static void to_field(Terminal& t, const std::string& keys, int row, int col) {
    t.type(keys);
    for (int i = 0; i < 250; ++i) {
      if (t.cursor_row() == row && t.cursor_col() == col) return;
      t.settle(20, 100);
    }
    FAIL() << "after " << keys << " the cursor is at " << t.cursor_row() << "," << t.cursor_col()
           << ", not " << row << "," << col << "\n"
           << t.screen();
  }

  // A byte range of a file of the data set rewritten in place.
  void patch(const std::string& file, std::size_t at,
             const std::vector<std::uint8_t>& bytes) const {
    std::fstream f(user() + file, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good()) << file;
    f.seekp(static_cast<std::streamoff>(at));
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }

  // Change mode up to the header pages of order `number` (group 14 asked).
  void change_order(Terminal& t, const char* number) const {
    to_field(t, "C\r", 2, 11);
    to_field(t, std::string(number) + "\r", 20, 20);
  }

  // Change mode through the header pages of order `number` as they stand
  // to its line menu.
  void to_line_menu(Terminal& t, const char* number) const {
    change_order(t, number);
    to_field(t, "N\r", 4, 8);
    to_field(t, ";0\r", 3, 73);
    to_field(t, "\r", 4, 47);
    to_field(t, ";0\r", 10, 17);
    to_field(t, "\r", 10, 35);
    to_field(t, ";0\r", 10, 57);
    to_field(t, "\r", 11, 70);
    to_field(t, "\r", 13, 8);
    to_field(t, ";0\r", 15, 24);
    to_field(t, "\r\r\r\r", 18, 18);
    step(t, ";0\r", kSure, 22);
    step(t, "Y\r", kLineMenu, 22);
  }

  TempDir dir_;
};

constexpr int kCompanyRecord = 216;  // DS.DAT records

}  // namespace

// Enter on "    AUTO", customer 100004, no account view, carrier 255 and the
// ARE YOU SURE: the header is on file with control 54's old number, the
// customer's fields, the ship date three days on, carrier 3 (ZIP 970 lies in
// zone 6) and C.O.D. 'N'; control 54 is one higher.
TEST_F(PrepareOrdersEndToEnd, AnAutoOrderForACustomerIsSavedWithTheNextNumber) {
  auto t = prepare_orders();
  to_field(*t, "A\r", 2, 11);        // group 2: "    AUTO"
  to_field(*t, "\r", 2, 32);         // the customer number
  to_field(*t, "100004\r", 20, 20);  // View Account (Y/N)
  EXPECT_TRUE(t->wait_for("DELTA BUILDERS", 1000, 4)) << t->screen();
  to_field(*t, "N\r", 4, 8);      // group 7
  to_field(*t, ";0\r", 3, 73);    // group 8, the ship-to number
  to_field(*t, "\r", 4, 47);      // group 9
  to_field(*t, ";0\r", 10, 17);   // group 28, the carrier
  to_field(*t, "255\r", 10, 35);  // group 10
  EXPECT_TRUE(t->wait_for("Carrier (0-10)     3", 1000, 10)) << t->screen();
  to_field(*t, ";0\r", 10, 57);      // group 53
  to_field(*t, "\r", 11, 70);        // group 54
  to_field(*t, "\r", 13, 8);         // group 11
  to_field(*t, ";0\r", 15, 24);      // group 57, area 1
  to_field(*t, "\r\r\r\r", 18, 18);  // group 58
  step(*t, ";0\r", kSure, 22);
  to_field(*t, "Y\r", 4, 2);  // saved: lines are added at once on row 1
  step(*t, std::string(harness::kUp), kLineMenu, 22);
  to_field(*t, "Q\r", 2, 11);  // the line menu's Quit: the next order is asked
  EXPECT_TRUE(t->wait_for("Customer:       ", 1000, 2)) << t->screen();
  t->type(harness::kUp);  // back out of the order number
  ASSERT_TRUE(t->wait_for(kOrderMenu, 5000, 22)) << t->screen();

  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_EQ(headers.rc(), 0);
  ASSERT_EQ(headers.header().highest, demo::kOrders + 1);  // after the demo orders
  ASSERT_TRUE(headers.get(demo::kOrders + 1));
  EXPECT_EQ(headers.text(5), demo::next_order_text());
  EXPECT_EQ(headers.text(6), "100004");
  EXPECT_EQ(headers.text(7).substr(0, 14), "DELTA BUILDERS");
  EXPECT_EQ(headers.text(17).substr(0, 5), "97024");
  EXPECT_EQ(headers.long_value(18), kToday);
  EXPECT_EQ(headers.long_value(20), kToday + 3);
  EXPECT_EQ(headers.byte_value(23), 3);
  EXPECT_EQ(headers.text(105), "N");
  EXPECT_EQ(headers.byte_value(30), 1);
  DataFile lines(user(), files(), "KXOE", 2);
  ASSERT_TRUE(lines.get(0, 1));
  EXPECT_EQ(lines.text(54, 1), demo::order_text(1));
  t->type("Q\r");
  EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
}

// A customer number not on file is added with Y: the customer record is
// written when the order is saved, with the header's name and address.
TEST_F(PrepareOrdersEndToEnd, ACustomerNotOnFileIsAddedWithTheOrder) {
  auto t = prepare_orders();
  to_field(*t, "A\r", 2, 11);
  to_field(*t, "\r", 2, 32);
  step(*t, "100099\r", "Not On File - Add Customer (Y/N)", 20);
  to_field(*t, "Y\r", 4, 8);  // group 7: no account view for a new customer
  to_field(*t, "NEW VENTURES\r1 HARBOR ROAD\r\r\r97015\r555-9999\r", 3, 73);
  to_field(*t, "\r", 4, 47);  // ship-to 0: group 9 holds the bill-to address
  EXPECT_TRUE(t->wait_for("Name: NEW VENTURES", 1000, 4)) << t->screen();
  to_field(*t, ";0\r", 10, 17);
  to_field(*t, "\r", 10, 35);
  to_field(*t, ";0\r", 10, 57);
  to_field(*t, "\r", 11, 70);
  to_field(*t, "2\r", 13, 8);
  to_field(*t, "NET 30\r30\rN\r0\r0\rN\r", 14, 43);  // group 11 up to ship via
  to_field(*t, ";0\r", 15, 24);
  to_field(*t, "1\r\r\r\r", 18, 18);
  step(*t, ";0\r", kSure, 22);
  to_field(*t, "Y\r", 4, 2);
  step(*t, std::string(harness::kUp), kLineMenu, 22);
  to_field(*t, "Q\r", 2, 11);
  t->type(harness::kUp);  // back out of the order number
  ASSERT_TRUE(t->wait_for(kOrderMenu, 5000, 22)) << t->screen();

  DataFile customers(user(), files(), "KXAR", 1);
  ASSERT_EQ(customers.rc(), 0);
  EXPECT_EQ(customers.header().in_use, 21);
  ASSERT_TRUE(customers.get(21));
  EXPECT_EQ(customers.text(18), "100099");
  EXPECT_EQ(customers.text(19).substr(0, 12), "NEW VENTURES");
  EXPECT_EQ(customers.text(20).substr(0, 13), "1 HARBOR ROAD");
  EXPECT_EQ(customers.text(23).substr(0, 5), "97015");
  EXPECT_EQ(customers.text(25).substr(0, 8), "555-9999");
  EXPECT_EQ(customers.text(66).substr(0, 6), "NET 30");
  EXPECT_EQ(customers.byte_value(40), 1);
  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_TRUE(headers.get(demo::kOrders + 1));  // after the demo orders
  EXPECT_EQ(headers.text(6), "100099");
}

// Y on the account question of the aging customer shows the aged account
// (one charge in each bucket after its credits and payments) and the RTN
// pause, then the header pages again.
TEST_F(PrepareOrdersEndToEnd, TheAccountViewShowsTheAgedAccount) {
  auto t = prepare_orders();
  to_field(*t, "A\r", 2, 11);
  to_field(*t, "\r", 2, 32);
  to_field(*t, "100015\r", 20, 20);
  step(*t, "Y\r", "Please Enter RTN To Continue:");
  const std::string screen = t->screen();
  EXPECT_NE(screen.find("CUSTOMER ACCOUNT AGING"), std::string::npos) << screen;
  EXPECT_NE(t->row(9).find("Under  30"), std::string::npos) << screen;
  EXPECT_NE(t->row(9).find("30 -  59"), std::string::npos) << screen;
  EXPECT_NE(t->row(9).find("120  & Over"), std::string::npos) << screen;
  for (const char* amount : {"250.00", "220.00", "150.00", "120.00", "500.00", "1240.00"})
    EXPECT_NE(t->row(11).find(amount), std::string::npos) << amount << "\n" << screen;
  to_field(*t, "\r", 4, 8);  // group 7 of the header pages, painted again
  EXPECT_TRUE(t->wait_for("OAKWOOD TENANTS", 1000, 4)) << t->screen();
  EXPECT_TRUE(t->wait_for("Order No:", 1000, 2)) << t->screen();
}

// F6 on the customer number lists the customers; the one chosen is taken as
// found, without a search.
TEST_F(PrepareOrdersEndToEnd, ACustomerChosenInTheLookUpListIsTaken) {
  auto t = prepare_orders();
  to_field(*t, "A\r", 2, 11);
  to_field(*t, "\r", 2, 32);
  step(*t, std::string(harness::kF6), "<RTN>=Select");
  step(*t, "\r", "Customer: 100001", 2);  // the first entry chosen, then accepted
  to_field(*t, "\r", 20, 20);
  EXPECT_TRUE(t->wait_for("ACME HARDWARE", 1000, 4)) << t->screen();
  EXPECT_TRUE(t->wait_for("Ship-To No.:    1", 1000, 3)) << t->screen();  // its first ship-to
  EXPECT_TRUE(t->wait_for("ACME HARDWARE WAREHOUSE", 1000, 4)) << t->screen();
}

// An empty order number browses from the last order found; past the last
// one the look-up says so with the file's name and asks again.
TEST_F(PrepareOrdersEndToEnd, BrowsingOrdersPastTheLastOneNamesTheFile) {
  auto t = prepare_orders();
  to_field(*t, "C\r", 2, 11);
  // The demo orders 1001-1012 in number order; after each the order is left
  // and another asked.
  const char* const names[] = {"ACME HARDWARE",
                               "FIRST STREET CAFE",
                               "BAYSIDE SUPPLY",
                               "DELTA BUILDERS",
                               "GRANITE WORKS",
                               "JUNCTION PRINTING",
                               "EASTSIDE SCHOOL DISTRICT",
                               "BAYSIDE SUPPLY",
                               "TWIN PINES LODGE",
                               "ACME HARDWARE",
                               "MERIDIAN LABS",
                               "SUMMIT CONSULTING"};
  for (const char* name : names) {
    to_field(*t, "\r", 20, 20);
    EXPECT_TRUE(t->wait_for(name, 1000, 4)) << name << "\n" << t->screen();
    to_field(*t, std::string(harness::kUp), 2, 11);
  }
  step(*t, "\r", "No More Records In KXOE0101.DAT");
  to_field(*t, " ", 2, 11);  // the message's key; the number is asked again
  to_field(*t, "1002\r", 20,
           20);  // a typed number is found exactly  // a typed number is found exactly
  EXPECT_TRUE(t->wait_for("FIRST STREET CAFE", 1000, 4)) << t->screen();
}

// An order that another station holds is reported and its number asked
// again; once free it is found.
TEST_F(PrepareOrdersEndToEnd, AnOrderAnotherStationHoldsIsReportedAndAskedAgain) {
  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_EQ(headers.rc(), 0);
  ASSERT_EQ(lock_acquire_record(1, headers.slot()), 0);
  auto t = prepare_orders();
  to_field(*t, "C\r", 2, 11);
  step(*t, "1001\r", "Record In Use By Another Station");
  to_field(*t, "", 2, 11);
  (void)lock_release_record(1, headers.slot());
  to_field(*t, "1001\r", 20, 20);
  EXPECT_TRUE(t->wait_for("ACME HARDWARE", 1000, 4)) << t->screen();
}

// The quick addition needs the receivables Add code: a wrong code is refused
// and the customer asked again.
TEST_F(PrepareOrdersEndToEnd, TheReceivablesAddCodeGuardsTheQuickAddition) {
  patch("KXAR01DS.DAT", 2 * kCompanyRecord + 2 * 105, {0x04, 0xD2});  // code 1234
  auto t = prepare_orders();
  to_field(*t, "A\r", 2, 11);
  to_field(*t, "\r", 2, 32);
  step(*t, "100099\r", "Not On File - Add Customer (Y/N)", 20);
  step(*t, "Y\r", "Authorization For Add:", 22);
  step(*t, "99\r", "Access Refused");
  to_field(*t, " ", 2, 32);
  DataFile customers(user(), files(), "KXAR", 1);
  EXPECT_EQ(customers.header().in_use, 20);
}

// A full customer file stops the save: message 31 with the file's name,
// nothing written, and record 0 of the order-line file free at once.
TEST_F(PrepareOrdersEndToEnd, AFullCustomerFileStopsTheSaveAndFreesTheControlRecord) {
  {
    DataFile customers(user(), files(), "KXAR", 1);
    ASSERT_EQ(customers.rc(), 0);
    for (int n = 200001; customers.header().in_use < customers.header().capacity; ++n) {
      ASSERT_EQ(dd_clear_group(2, customers.slot()), 0);
      const std::string number = std::to_string(n);
      ASSERT_EQ(dd_put_field(2, 18, number.c_str(), customers.slot()), 0);
      std::int32_t recno = 0;
      ASSERT_EQ(rec_op(2, &recno, customers.slot(), 'A'), 0);
    }
  }
  auto t = prepare_orders();
  to_field(*t, "A\r", 2, 11);
  to_field(*t, "\r", 2, 32);
  step(*t, "100099\r", "Not On File - Add Customer (Y/N)", 20);
  to_field(*t, "Y\r", 4, 8);
  to_field(*t, "NEW VENTURES\r;0\r", 3, 73);
  to_field(*t, "\r", 4, 47);
  to_field(*t, ";0\r", 10, 17);
  to_field(*t, "\r", 10, 35);
  to_field(*t, ";0\r", 10, 57);
  to_field(*t, "\r", 11, 70);
  to_field(*t, "\r", 13, 8);
  to_field(*t, "\r\r\rN\r\r\rN\r", 14, 43);
  to_field(*t, ";0\r", 15, 24);
  to_field(*t, "\r\r\r\r", 18, 18);
  step(*t, ";0\r", kSure, 22);
  step(*t, "Y\r", "File Full: KXAR0101.DAT");
  DataFile lines(user(), files(), "KXOE", 2);
  ASSERT_EQ(lines.rc(), 0);
  EXPECT_EQ(lock_acquire_record(0, lines.slot()), 0);  // another station may number
  (void)lock_release_record(0, lines.slot());
  DataFile headers(user(), files(), "KXOE", 1);
  EXPECT_EQ(headers.header().highest, demo::kOrders);  // the demo orders only
  DataFile customers(user(), files(), "KXAR", 1);
  EXPECT_EQ(customers.header().in_use, customers.header().capacity);
}

// A ship-to number that is none of the customer's is refused.
TEST_F(PrepareOrdersEndToEnd, AShipToNumberNotTheCustomersIsRefused) {
  auto t = prepare_orders();
  change_order(*t, "1001");
  to_field(*t, "N\r", 4, 8);
  to_field(*t, ";0\r", 3, 73);
  step(*t, "5\r", "Invalid Entry");
  to_field(*t, "", 3, 73);
  to_field(*t, "2\r", 4, 47);  // a ship-to of its own brings its address
  EXPECT_TRUE(t->wait_for("ACME HARDWARE DOWNTOWN", 1000, 4)) << t->screen();
}

// A changed ship date goes into every line of the order, a deleted one too;
// a drop-ship flag changed on an order with lines is told (208).
TEST_F(PrepareOrdersEndToEnd, AChangedOrderCarriesItsShipDateToEveryLine) {
  {
    DataFile lines(user(), files(), "KXOE", 2);
    ASSERT_EQ(lines.rc(), 0);
    ASSERT_TRUE(lines.get(2));
    const std::int32_t deleted = -2;
    ASSERT_EQ(dd_put_field(2, 71, &deleted, lines.slot()), 0);
    std::int32_t two = 2;
    ASSERT_EQ(rec_op(2, &two, lines.slot(), 'P'), 0);
  }
  auto t = prepare_orders();
  change_order(*t, "1001");
  to_field(*t, "N\r", 4, 8);
  to_field(*t, ";0\r", 3, 73);
  to_field(*t, "\r", 4, 47);
  to_field(*t, ";0\r", 10, 17);
  to_field(*t, "\r", 10, 35);
  to_field(*t, ";0\r", 10, 57);
  to_field(*t, "05.20.04\r", 11, 70);
  to_field(*t, "\r", 13, 8);
  to_field(*t, "\r\r\r\r\r\r\r\r\r\r", 17, 41);  // group 11's drop-ship flag
  to_field(*t, "Y\r;0\r", 15, 24);
  to_field(*t, "\r\r\r\r", 18, 18);
  step(*t, ";0\r", kSure, 22);
  step(*t, "Y\r", "Drop Ship Changed - Check The Lines");
  step(*t, "", kLineMenu, 22);
  to_field(*t, "Q\r", 2, 11);  // the next order is asked

  DataFile lines(user(), files(), "KXOE", 2);
  for (std::int32_t n : {1, 2}) {
    ASSERT_TRUE(lines.get(n));
    EXPECT_EQ(lines.long_value(89), kToday + 10) << "line " << n;
  }
  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_TRUE(headers.get(1));
  EXPECT_EQ(headers.long_value(20), kToday + 10);
  EXPECT_EQ(headers.text(51), "Y");
  EXPECT_EQ(headers.text(5), "    1001");
  DataFile control(user(), files(), "KXOE", 2);
  ASSERT_TRUE(control.get(0, 1));
  EXPECT_EQ(control.text(54, 1), demo::next_order_text());  // a change takes no number
}

// A work file that cannot be made leaves the buckets blank: five zeros would
// read as an account without debts.
TEST_F(PrepareOrdersEndToEnd, AnAccountThatCannotBeAgedShowsNoBuckets) {
  std::filesystem::create_directory(user() + "KXOE01WK.DAT");  // station 1's work file
  auto t = prepare_orders();
  to_field(*t, "A\r", 2, 11);
  to_field(*t, "\r", 2, 32);
  to_field(*t, "100015\r", 20, 20);
  step(*t, "Y\r", "KXOE01WK.DAT");  // the work file's own message
  step(*t, " ", "Please Enter RTN To Continue:");
  EXPECT_NE(t->row(9).find("Under  30"), std::string::npos) << t->screen();
  EXPECT_EQ(t->row(11).find("0.00"), std::string::npos) << t->screen();
}

// Change mode: an order whose customer is not on file is reported (99) and
// left unlocked before another order is asked.
TEST_F(PrepareOrdersEndToEnd, AnOrderWithoutItsCustomerIsLeftUnlocked) {
  {
    DataFile headers(user(), files(), "KXOE", 1);
    ASSERT_TRUE(headers.get(2));
    ASSERT_EQ(dd_put_field(2, 6, "999999", headers.slot()), 0);
    std::int32_t two = 2;
    ASSERT_EQ(rec_op(2, &two, headers.slot(), 'P'), 0);
  }
  auto t = prepare_orders();
  to_field(*t, "C\r", 2, 11);
  step(*t, "1002\r", "Customer Not On File");
  EXPECT_TRUE(t->wait_for("999999", 1000, 2)) << t->screen();  // group 56
  to_field(*t, "", 2, 11);
  DataFile headers(user(), files(), "KXOE", 1);
  EXPECT_EQ(lock_acquire_record(2, headers.slot()), 0);
  (void)lock_release_record(2, headers.slot());
}

// Order 1001 (lines WIDGET-100 10 x 4.50 and BRUSH-2 4 x 6.25 at 10 %):
// Add a stock line at price level 2 and a non-inventory line. Each line is
// on file with the header as soon as it is accepted: the line's quantities
// and amounts, the item's commitment, the order's first and last line and
// its totals.
TEST_F(PrepareOrdersEndToEnd, LinesAddedReachTheFileWithTheHeaderAndTheCommitment) {
  auto t = prepare_orders();
  to_line_menu(*t, "1001");
  EXPECT_NE(t->row(4).find("WIDGET-100"), std::string::npos) << t->screen();
  to_field(*t, "A\r", 5, 2);            // the item of row 2 below the last line
  to_field(*t, "WIDGET-100\r", 5, 45);  // its quantity
  to_field(*t, "5\r", 5, 55);           // the price as text
  to_field(*t, "D2\r", 5, 68);          // level 2: 4.27
  EXPECT_NE(t->row(5).find("4.27"), std::string::npos) << t->screen();
  to_field(*t, "\r", 15, 10);      // the sales account
  to_field(*t, "\r\r\r", 15, 54);  // tax flag, salesperson, the A/R code
  // A message on row 23 takes no key: the field is asked again at once.
  step(*t, "9\r", "Code Not On File");
  to_field(*t, "", 15, 54);
  to_field(*t, "1\r\r\r\r\r\r", 22, 73);  // percent, ship date, weight, warehouse, serial
  to_field(*t, "Y\r", 6, 2);              // accepted: the next line on row 3
  to_field(*t, "XYZ-1\r", 6, 45);         // not in inventory: a non-inventory line
  EXPECT_NE(t->row(6).find("Non-Inventory Item"), std::string::npos) << t->screen();
  to_field(*t, "2\r12.50\r\r", 15, 10);
  to_field(*t, "1\r\r\r1\r\r5\r\r\r\r", 22, 73);  // ... unit cost 5, warehouse
  to_field(*t, "Y\r", 7, 2);
  step(*t, std::string(harness::kUp), kLineMenu, 22);
  EXPECT_NE(t->row(13).find("116.35"), std::string::npos) << t->screen();
  to_field(*t, "Q\r", 2, 11);  // the order is left: another is asked

  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_TRUE(headers.get(1));
  EXPECT_EQ(headers.long_value(44), 1);
  const std::int32_t last = headers.long_value(45);
  EXPECT_DOUBLE_EQ(headers.number(34), 70.0 + 21.35 + 25.0);
  EXPECT_DOUBLE_EQ(headers.number(35), -2.5);
  EXPECT_EQ(headers.text(50), "N");
  DataFile lines(user(), files(), "KXOE", 2);
  ASSERT_TRUE(lines.get(last));
  EXPECT_EQ(lines.text(68).substr(0, 5), "XYZ-1");
  EXPECT_EQ(lines.long_value(71), -1);
  EXPECT_EQ(lines.text(93), "N");
  EXPECT_DOUBLE_EQ(lines.number(73), 2.0);
  EXPECT_DOUBLE_EQ(lines.number(83), 2.0);
  EXPECT_DOUBLE_EQ(lines.number(79), 5.0);
  const std::int32_t stock = lines.long_value(67);
  ASSERT_TRUE(lines.get(stock));
  EXPECT_EQ(lines.long_value(71), 1);
  EXPECT_EQ(lines.long_value(66), last);
  EXPECT_DOUBLE_EQ(lines.number(73), 5.0);
  EXPECT_DOUBLE_EQ(lines.number(83), 5.0);
  EXPECT_DOUBLE_EQ(lines.number(122), 5.0);
  EXPECT_DOUBLE_EQ(lines.number(75), 4.27);
  EXPECT_DOUBLE_EQ(lines.number(77), 21.35);
  EXPECT_EQ(lines.short_value(84), 1);
  DataFile items(user(), files(), "KXIN", 1);
  ASSERT_TRUE(items.get(1));
  EXPECT_DOUBLE_EQ(items.number(142), demo::kWidgetCommitted + 5.0);
}

// The whole job on order 1001: a stock line at price level 2 and a
// non-inventory line added, the stock line's quantity changed, BRUSH-2
// deleted, then the totals page with box 1 (its freight from carrier 1),
// box 2 (its freight typed) and the charges. On file: the lines' quantities and commitments, the
// deleted line kept in the chain, the box, and the header's totals, 38 the sum of its parts.
TEST_F(PrepareOrdersEndToEnd, AnOrderIsWorkedThroughItsLinesAndItsTotalsPage) {
  auto t = prepare_orders();
  to_line_menu(*t, "1001");
  to_field(*t, "A\r", 5, 2);
  to_field(*t, "WIDGET-100\r5\rD2\r", 5, 68);
  to_field(*t, "\r\r\r\r1\r\r\r\r\r\r", 22, 73);  // net ... serial
  to_field(*t, "Y\r", 6, 2);
  to_field(*t, "XYZ-1\r2\r12.50\r\r", 15, 10);
  to_field(*t, "1\r\r\r1\r\r5\r\r\r\r", 22, 73);
  to_field(*t, "Y\r", 7, 2);
  step(*t, std::string(harness::kUp), kLineMenu, 22);

  // Change: the next page after the last one is the first; row 3 is the
  // new stock line, 5 to 8.
  to_field(*t, "C\r", 20, 27);
  step(*t, "R\r", "WIDGET-100", 6);
  to_field(*t, "3\r", 6, 45);
  step(*t, "-8\r", "Quantity Sign May Not Change");
  to_field(*t, "", 6, 45);
  to_field(*t, "8\r", 6, 55);
  to_field(*t, "\r\r\r\r\r\r\r\r\r\r\r", 22, 73);  // price ... serial
  to_field(*t, "Y\r", 20, 27);
  EXPECT_NE(t->row(6).find("34.16"), std::string::npos) << t->screen();
  to_field(*t, "Q\r", 22, 53);

  // Delete row 2, BRUSH-2.
  to_field(*t, "D\r", 20, 27);
  EXPECT_NE(t->row(5).find("BRUSH-2"), std::string::npos) << t->screen();
  step(*t, "2\r", kSure, 22);
  to_field(*t, "Y\r", 20, 27);
  EXPECT_EQ(t->row(5).find("BRUSH-2"), std::string::npos) << t->screen();
  EXPECT_NE(t->row(5).find("WIDGET-100"), std::string::npos) << t->screen();
  to_field(*t, "Q\r", 22, 53);

  // Totals: box 1 of weight 3 on carrier 1 (break 5: 7.40), then a charge
  // of 10 and no payment.
  to_field(*t, "T\r", 4, 21);
  to_field(*t, "Y\r", 6, 6);
  for (const char* refused : {"0\r", "256\r", "\r"}) {  // "\r": no box yet
    t->type(refused);
    ASSERT_TRUE(t->wait_for("Invalid Entry", 5000, 23)) << refused << "\n" << t->screen();
    t->settle(100, 1000);
    EXPECT_EQ(t->cursor_row(), 6) << refused << "\n" << t->screen();
  }
  to_field(*t, "1\r", 7, 9);
  step(*t, "3\r0\rN\r0\r", kSure, 22);
  EXPECT_NE(t->row(7).find("7.40"), std::string::npos) << t->screen();
  to_field(*t, "Y\r", 6, 6);
  to_field(*t, "2\r", 7, 9);  // box 2 with its freight typed: kept
  step(*t, "1\r0\rN\r5.00\r", kSure, 22);
  EXPECT_NE(t->row(7).find("5.00"), std::string::npos) << t->screen();
  to_field(*t, "Y\r", 6, 6);
  step(*t, "\r", "No More Records In KXOE0108.DAT");
  to_field(*t, " ", 6, 6);
  to_field(*t, std::string(harness::kUp), 4, 21);
  to_field(*t, "N\r", 9, 15);
  to_field(*t, "10\r", 16, 15);
  to_field(*t, "N\r", 11, 22);
  step(*t, "\r", kSure, 22);
  step(*t, "Y\r", kLineMenu, 22);
  EXPECT_NE(t->row(13).find("12.40"), std::string::npos) << t->screen();
  to_field(*t, "Q\r", 2, 11);

  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_TRUE(headers.get(1));
  EXPECT_EQ(headers.long_value(44), 1);
  const std::int32_t last = headers.long_value(45);
  EXPECT_NEAR(headers.number(34), 45.0 + 34.16 + 25.0, 1e-9);
  EXPECT_NEAR(headers.number(35), 0.0, 1e-9);
  EXPECT_NEAR(headers.number(37), 7.40 + 5.00, 1e-9);
  EXPECT_NEAR(headers.number(53), 10.0, 1e-9);
  double sum = 0;
  for (int f : {34, 35, 36, 37, 53, 121, 186}) sum += headers.number(f);
  EXPECT_NEAR(headers.number(38), sum, 0.005);
  EXPECT_GT(headers.number(36), 0);
  const std::int32_t box = headers.long_value(47);

  DataFile lines(user(), files(), "KXOE", 2);
  ASSERT_TRUE(lines.get(2));  // BRUSH-2: deleted, kept in the chain
  EXPECT_EQ(lines.long_value(71), -2);
  ASSERT_TRUE(lines.get(last));
  EXPECT_EQ(lines.long_value(71), -1);
  const std::int32_t stock = lines.long_value(67);
  ASSERT_TRUE(lines.get(stock));
  EXPECT_EQ(lines.long_value(71), 1);
  EXPECT_NEAR(lines.number(73), 8.0, 1e-9);
  EXPECT_NEAR(lines.number(83), 8.0, 1e-9);
  EXPECT_NEAR(lines.number(122), 8.0, 1e-9);
  EXPECT_NEAR(lines.number(77), 34.16, 1e-9);
  EXPECT_EQ(lines.long_value(67), 2);  // after the deleted line

  DataFile boxes(user(), files(), "KXOE", 8);
  ASSERT_TRUE(boxes.get(box));
  EXPECT_EQ(boxes.byte_value(94), 1);
  EXPECT_NEAR(boxes.number(95), 7.40, 1e-9);
  EXPECT_NEAR(boxes.number(28), 3.0, 1e-9);
  EXPECT_EQ(boxes.long_value(65), 1);
  EXPECT_EQ(boxes.text(98), "M");
  ASSERT_EQ(boxes.long_value(66), headers.long_value(48));
  ASSERT_TRUE(boxes.get(headers.long_value(48)));
  EXPECT_EQ(boxes.byte_value(94), 2);
  EXPECT_NEAR(boxes.number(95), 5.00, 1e-9);

  DataFile items(user(), files(), "KXIN", 1);
  ASSERT_TRUE(items.get(1));
  EXPECT_NEAR(items.number(142), demo::kWidgetCommitted + 8.0, 1e-9);  // WIDGET-100
  ASSERT_TRUE(items.get(7));
  EXPECT_NEAR(items.number(142), 10.0 - 4.0, 1e-9);  // BRUSH-2 given back
}

// Lines added one after another: the first screenful on rows 2-9 below the
// last line, then each further line at the places of rows 1-9, the row it
// goes on and the next one blanked first (text lines: an unknown item
// number of quantity 0).
TEST_F(PrepareOrdersEndToEnd, LinesPastTheScreenfulGoOnTheRowsAgainFromTheTop) {
  auto t = prepare_orders();
  to_line_menu(*t, "1002");  // one line
  to_field(*t, "A\r", 5, 2);
  for (int n = 2; n <= 19; ++n) {
    const int row = 3 + ((n - 1) % 9) + 1;  // screen row of position n, 1002's line on row 1
    SCOPED_TRACE(n);
    ASSERT_EQ(t->cursor_row(), n <= 9 ? 3 + n : row) << t->screen();
    if (n == 10 || n == 19) {
      EXPECT_EQ(t->row(4).substr(0, 22).find_first_not_of(" _", 2), std::string::npos)
          << t->screen();
      EXPECT_EQ(t->row(5).find("T"), std::string::npos) << t->screen();
    }
    const std::string text = "T" + std::to_string(n);
    to_field(*t, text + "\r", t->cursor_row(), 45);
    to_field(*t, "0\r", t->cursor_row(), 2);  // a text line: its texts
    to_field(*t, "\r", t->cursor_row(), 24);
    step(*t, "\r", kSure, 22);
    const int next = 3 + ((n % 18 == 0 ? 10 : n + 1) - 1) % 9 + 1;
    to_field(*t, "Y\r", next, 2);
    EXPECT_NE(t->row(n <= 9 ? 3 + n : row).find(text), std::string::npos) << t->screen();
  }
  step(*t, std::string(harness::kUp), kLineMenu, 22);
  to_field(*t, "Q\r", 2, 11);
  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_TRUE(headers.get(2));
  DataFile lines(user(), files(), "KXOE", 2);
  std::int32_t recno = headers.long_value(44);
  int count = 0;
  for (; recno > 0 && count < 40; ++count) {
    ASSERT_TRUE(lines.get(recno));
    if (count > 0) {
      EXPECT_EQ(lines.long_value(71), 0);
      std::string text = lines.text(68);
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_EQ(text, "T" + std::to_string(count + 1));
    }
    recno = lines.long_value(66);
  }
  EXPECT_EQ(count, 19);
}

// A line whose drop-ship purchase order exists (93 'C') is told (447) and
// still deleted: kept in the chain as -2, its commitment given back and the
// order's totals without it.
TEST_F(PrepareOrdersEndToEnd, ALineWithItsPurchaseOrderIsToldAndStillDeleted) {
  {
    DataFile lines(user(), files(), "KXOE", 2);
    ASSERT_TRUE(lines.get(1));
    ASSERT_EQ(dd_put_field(2, 93, "C", lines.slot()), 0);
    std::int32_t one = 1;
    ASSERT_EQ(rec_op(2, &one, lines.slot(), 'P'), 0);
  }
  auto t = prepare_orders();
  to_line_menu(*t, "1001");
  to_field(*t, "D\r", 20, 27);
  step(*t, "1\r", "Drop Ship P.O. Exists For This Line");
  step(*t, "", kSure, 22);
  to_field(*t, "Y\r", 20, 27);
  EXPECT_NE(t->row(4).find("BRUSH-2"), std::string::npos) << t->screen();
  EXPECT_NE(t->row(13).find("Merch:       25.00"), std::string::npos) << t->screen();
  to_field(*t, "Q\r", 22, 53);
  to_field(*t, "Q\r", 2, 11);
  DataFile lines(user(), files(), "KXOE", 2);
  ASSERT_TRUE(lines.get(1));
  EXPECT_EQ(lines.long_value(71), -2);
  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_TRUE(headers.get(1));
  EXPECT_EQ(headers.long_value(44), 1);
  EXPECT_NEAR(headers.number(34), 25.0, 1e-9);
  DataFile items(user(), files(), "KXIN", 1);
  ASSERT_TRUE(items.get(1));
  EXPECT_NEAR(items.number(142), demo::kWidgetCommitted - 10.0, 1e-9);
}

// SOLVENT carries a charge record: once its line is accepted the charge
// follows as a line of the control's non-inventory item at the charge.
TEST_F(PrepareOrdersEndToEnd, AnAttachedChargeFollowsItsItemAsALineOfItsOwn) {
  auto t = prepare_orders();
  to_line_menu(*t, "1001");
  to_field(*t, "A\r", 5, 2);
  to_field(*t, "SOLVENT\r2\r\r", 5, 68);
  to_field(*t, "\r\r\r\r1\r\r\r\r\r\r", 22, 73);
  to_field(*t, "Y\r", 6, 45);  // the charge's line: its quantity asked
  EXPECT_EQ(t->row(6).find("SOLVENT"), std::string::npos) << t->screen();
  to_field(*t, "2\r\r\r", 15, 10);
  to_field(*t, "\r\r\r1\r\r\r\r\r\r", 22, 73);
  to_field(*t, "Y\r", 7, 2);
  step(*t, std::string(harness::kUp), kLineMenu, 22);
  to_field(*t, "Q\r", 2, 11);
  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_TRUE(headers.get(1));
  DataFile lines(user(), files(), "KXOE", 2);
  ASSERT_TRUE(lines.get(headers.long_value(45)));
  EXPECT_EQ(lines.long_value(71), -1);
  EXPECT_GT(lines.number(75), 0);
  EXPECT_NEAR(lines.number(73), 2.0, 1e-9);
  ASSERT_TRUE(lines.get(lines.long_value(67)));
  EXPECT_EQ(lines.text(68).substr(0, 7), "SOLVENT");
}

// With a Price Change code set, a changed price of a stock line is refused
// without it and the old price stays; a discount for all lines asks it too.
TEST_F(PrepareOrdersEndToEnd, ThePriceChangeCodeGuardsPricesAndTheDiscountForAllLines) {
  patch("KXOE01DS.DAT", 2 * kCompanyRecord + 2 * 107, {0x04, 0xD2});  // code 1234
  auto t = prepare_orders();
  to_line_menu(*t, "1001");
  to_field(*t, "C\r", 20, 27);
  to_field(*t, "1\r", 4, 45);
  to_field(*t, "\r", 4, 55);
  step(*t, "5.00\r", "Authorization For Price Change:", 22);
  step(*t, "99\r", "Access Refused");
  to_field(*t, " ", 4, 55);  // the message's key: the price again
  EXPECT_NE(t->row(4).find("4.50"), std::string::npos) << t->screen();
  to_field(*t, std::string(harness::kUp), 4, 45);
  to_field(*t, std::string(harness::kUp), 4, 24);   // the second code
  to_field(*t, std::string(harness::kUp), 20, 27);  // the line cancelled
  to_field(*t, "Q\r", 22, 53);
  to_field(*t, "T\r", 4, 21);
  to_field(*t, "N\r", 9, 15);
  to_field(*t, "\r", 16, 15);
  to_field(*t, "N\r", 11, 22);
  step(*t, "5\r", "Authorization For Price Change:", 22);
  step(*t, "99\r", "Access Refused");
  to_field(*t, " ", 11, 22);
  to_field(*t, std::string(harness::kUp), 16, 15);
  to_field(*t, std::string(harness::kUp), 9, 15);
  to_field(*t, std::string(harness::kUp), 4, 21);
  step(*t, std::string(harness::kUp), kLineMenu, 22);
  to_field(*t, "Q\r", 2, 11);
  DataFile lines(user(), files(), "KXOE", 2);
  ASSERT_TRUE(lines.get(1));
  EXPECT_NEAR(lines.number(75), 4.50, 1e-9);
  EXPECT_NEAR(lines.number(76), 0.0, 1e-9);
  ASSERT_TRUE(lines.get(2));
  EXPECT_NEAR(lines.number(76), 10.0, 1e-9);
}

// Without inventory linked the item look-up has no second key (62), and an
// item number is a non-inventory line.
TEST_F(PrepareOrdersEndToEnd, WithoutInventoryTheItemLookUpHasOneKey) {
  {
    DataFile lines(user(), files(), "KXOE", 2);
    ASSERT_TRUE(lines.get(0, 1));
    ASSERT_EQ(dd_put_field(1, 57, "00", lines.slot()), 0);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(1, &zero, lines.slot(), 'P'), 0);
  }
  auto t = prepare_orders();
  to_line_menu(*t, "1001");
  to_field(*t, "A\r", 5, 2);
  step(*t, ";0\r", "Invalid Entry");
  to_field(*t, "", 5, 2);
  to_field(*t, "WIDGET-100\r", 5, 45);
  EXPECT_NE(t->row(5).find("Non-Inventory Item"), std::string::npos) << t->screen();
}
