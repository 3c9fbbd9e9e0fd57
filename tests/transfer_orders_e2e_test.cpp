// End to end: Transfer Orders From OE (KXBL03) run from the billing menu on a
// data set written by the kit, in a pseudo-terminal: demo order 1001 picked
// in full is transferred by Range Orders with the start values and listed
// for Prepare Invoices; the access code hands the list on (Prepare Invoices
// is not built yet, so its load error follows and the list stays).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/harness.h"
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
    // Order 1001's two lines picked in full (73 = 74 + 92 + 83).
    Records lines(dir_.path(), "KXOE", 2);
    ASSERT_EQ(lines.rc(), 0);
    for (std::int32_t n : {1, 2}) {
      ASSERT_TRUE(lines.get(n));
      lines.set(92, lines.number(73));
      lines.set(83, 0);
      ASSERT_TRUE(lines.put(n));
    }
  }
  std::string user() const { return dir_.path() + "d/user/"; }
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
  EXPECT_TRUE(t->wait_for("ACME HARDWARE", 2000, 18)) << t->screen();
  step(*t, "4321\r", "KXBL0402", -1);  // Prepare Invoices is not there yet

  Records invoices(dir_.path(), "KXBL", 1);
  ASSERT_EQ(invoices.rc(), 0);
  ASSERT_EQ(invoices.highest(), 3);
  ASSERT_TRUE(invoices.get(3));
  EXPECT_EQ(invoices.text(124), "    5003");
  EXPECT_EQ(invoices.text(5), "    1001");
  EXPECT_EQ(invoices.text(6), "100001");
  EXPECT_DOUBLE_EQ(invoices.number(34), 45.0 + 25.0);  // 10 widgets, 4 brushes
  Records orders(dir_.path(), "KXOE", 1);
  ASSERT_TRUE(orders.get(1));
  EXPECT_EQ(orders.text(50), "Y");
  Records order_lines(dir_.path(), "KXOE", 2);
  for (std::int32_t n : {1, 2}) {
    ASSERT_TRUE(order_lines.get(n));
    EXPECT_EQ(order_lines.number(92), 0);
    EXPECT_EQ(order_lines.number(74), order_lines.number(73));
  }
  // The hand-over list stays for Prepare Invoices: one entry.
  std::ifstream in(user() + "KXBL01WK.DAT", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::uint8_t> want = {0, 0, 0, 1, 'K', 'X', 'B', 'L', '0', '3', 0,   0,
                                    0, 0, 0, 3, ' ', ' ', ' ', ' ', '1', '0', '0', '1'};
  EXPECT_EQ(bytes, want);
}
