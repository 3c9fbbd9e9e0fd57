// End to end: Prepare Orders (KXOE01) run from the order-entry menu on a
// data set written by the kit (kxkit demo), in a pseudo-terminal, with the
// clock fixed on 05.10.04 (faketime): an AUTO order for a known customer, a
// customer added on the spot, and the aged account of the aging customer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kOrderMenu[] = "Select- Quit,Add,Change,Turn Sure Off:";
constexpr char kSure[] = "ARE YOU SURE";
constexpr char kFaketime[] = "/usr/bin/faketime";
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
    std::vector<std::string> argv = {kFaketime, kWorkingDay, bin_dir() + "KXOE0002.EXE"};
    auto t = std::make_unique<Terminal>(
        argv, Terminal::default_env(
                  {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(), "TERMNO=1"}));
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

  TempDir dir_;
};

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
  to_field(*t, "Y\r", 2, 11);  // saved: the next order is asked
  EXPECT_TRUE(t->wait_for("Customer:       ", 1000, 2)) << t->screen();
  t->type(harness::kUp);  // back out of the order number
  ASSERT_TRUE(t->wait_for(kOrderMenu, 5000, 22)) << t->screen();

  DataFile headers(user(), files(), "KXOE", 1);
  ASSERT_EQ(headers.rc(), 0);
  ASSERT_EQ(headers.header().highest, 3);
  ASSERT_TRUE(headers.get(3));
  EXPECT_EQ(headers.text(5), "    1003");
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
  EXPECT_EQ(lines.text(54, 1), "    1004");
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
  to_field(*t, "Y\r", 2, 11);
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
  ASSERT_TRUE(headers.get(3));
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
