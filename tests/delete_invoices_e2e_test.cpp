// End to end: Delete Invoices (KXBL51) on a data set written by the kit
// (kxkit demo), run in a pseudo-terminal from its overlay. Invoice 5001's
// widget line is made, on this copy, from order 1001's widget line (10
// billed): the invoice found by its number, shown, and deleted after ARE
// YOU SURE with its lines, serial records and boxes; the order line shows
// the 10 back-ordered again. The records are read back through the
// system's record layer and the data set passes `kxkit check`.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_records.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using harness::Terminal;

constexpr char kMenu[] = "Select- Quit,Delete:";
constexpr char kSure[] = "ARE YOU SURE";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

class DeleteInvoicesEndToEnd : public ::testing::Test {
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
    return std::make_unique<Terminal>(
        std::vector<std::string>{bin_dir() + "KXBL0202.EXE", "KXBL5102.OVR"},
        Terminal::default_env(
            {"QUSER=" + ctx_.user, "QFILES=" + ctx_.files, "QPROGS=" + bin_dir(), "TERMNO=1"}));
  }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << file;
    return slot;
  }
  template <typename T>
  static void set(const char* module, int file, std::int32_t n, FieldRef f, const T& v) {
    const int s = open(module, file);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(f.group, f.number, &v, s), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'P'), RC_OK);
    rec_close_all();
  }
  static double get(const char* module, int file, std::int32_t n, FieldRef f) {
    const int s = open(module, file);
    double v = -1;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'G'), RC_OK);
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, s), RC_OK);
    rec_close_all();
    return v;
  }
  static bool in_use(int file, std::int32_t r) {
    const int s = open(BL_MODULE, file);
    const bool used = rec_is_free(r, s) == RC_IN_USE;
    rec_close_all();
    return used;
  }
  int check() {
    KitContext c;
    int rc = kit_prepare(c, dir_.path() + "d/", "", false);
    if (rc == 0) rc = kit_run(c, true);
    rec_close_all();
    return rc != 0 ? rc : c.faults;
  }

  TempDir dir_;
  KitContext ctx_;
};

TEST_F(DeleteInvoicesEndToEnd, TheInvoiceGoesAndItsOrderLineTakesBackWhatItShipped) {
  constexpr std::int32_t kWidgetLine = 1;
  set(BL_MODULE, BL_FILE_INVOICE_LINES, 1, BL_LINE_ORDER_LINE, kWidgetLine);
  set(OE_MODULE, OE_FILE_ORDER_LINES, kWidgetLine, OE_LINE_QTY_BILLED, 10.0);
  set(OE_MODULE, OE_FILE_ORDER_LINES, kWidgetLine, OE_LINE_QTY_BACKORDERED, 0.0);
  ASSERT_EQ(check(), 0);

  auto t = start();
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("D\r");
  ASSERT_TRUE(t->wait_for("Invoice No.", 3000, 4)) << t->screen();
  t->type("5001\r");
  ASSERT_TRUE(t->wait_for("ACME HARDWARE", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  EXPECT_NE(t->screen().find("100001"), std::string::npos) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  EXPECT_EQ(t->screen().find("ACME HARDWARE"), std::string::npos) << t->screen();
  t->type("Q\r");
  t->settle(300);

  EXPECT_FALSE(in_use(BL_FILE_INVOICE_HEADERS, 1));
  for (std::int32_t r : {1, 2}) EXPECT_FALSE(in_use(BL_FILE_INVOICE_LINES, r)) << r;
  for (std::int32_t r : {1, 2}) EXPECT_FALSE(in_use(BL_FILE_LINE_SERIALS, r)) << r;
  for (std::int32_t r = 1; r <= 5; ++r) EXPECT_FALSE(in_use(BL_FILE_BOXES, r)) << r;
  EXPECT_TRUE(in_use(BL_FILE_INVOICE_HEADERS, 2));
  EXPECT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_LINES, kWidgetLine, OE_LINE_QTY_BILLED), 0);
  EXPECT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_LINES, kWidgetLine, OE_LINE_QTY_BACKORDERED), 10);
  EXPECT_EQ(check(), 0);
}

// On the demo as the kit writes it: invoice 5007 was made from order 1009,
// its lines naming the order's lines 15 (six of six heavy widgets) and 16
// (three of four lamps). Deleted, the order lines show the shipped
// quantities back-ordered again; the order header is left as it was.
TEST_F(DeleteInvoicesEndToEnd, TheInvoiceMadeFromADemoOrderGivesItsLinesBack) {
  constexpr std::int32_t kInvoice = 7, kOrder = 9, kWidgets = 15, kLamps = 16;
  ASSERT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_LINES, kWidgets, OE_LINE_QTY_BILLED), 6);
  ASSERT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_LINES, kLamps, OE_LINE_QTY_BACKORDERED), 1);
  const double order_total = get(OE_MODULE, OE_FILE_ORDER_HEADERS, kOrder, OE_HDR_ORDER_TOTAL);

  auto t = start();
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("D\r");
  ASSERT_TRUE(t->wait_for("Invoice No.", 3000, 4)) << t->screen();
  t->type("5007\r");
  ASSERT_TRUE(t->wait_for("TWIN PINES LODGE", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  EXPECT_NE(t->screen().find("1009"), std::string::npos) << "the order it came from\n"
                                                         << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("Q\r");
  t->settle(300);

  EXPECT_FALSE(in_use(BL_FILE_INVOICE_HEADERS, kInvoice));
  for (std::int32_t r : {45, 46}) EXPECT_FALSE(in_use(BL_FILE_INVOICE_LINES, r)) << r;
  EXPECT_TRUE(in_use(BL_FILE_INVOICE_HEADERS, kInvoice + 1));
  EXPECT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_LINES, kWidgets, OE_LINE_QTY_BILLED), 0);
  EXPECT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_LINES, kWidgets, OE_LINE_QTY_BACKORDERED), 6);
  EXPECT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_LINES, kLamps, OE_LINE_QTY_BILLED), 0);
  EXPECT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_LINES, kLamps, OE_LINE_QTY_BACKORDERED), 4);
  EXPECT_DOUBLE_EQ(get(OE_MODULE, OE_FILE_ORDER_HEADERS, kOrder, OE_HDR_ORDER_TOTAL), order_total);
  EXPECT_EQ(check(), 0);
}

}  // namespace
