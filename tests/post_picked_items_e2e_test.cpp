// End to end: Post Picked Items (KXOE04) from the order-entry menu, in a
// pseudo-terminal, on a data set written by the kit (kxkit demo) with the
// picking order after the demo's added (oe/post_picked_items_fixture.h). Full Post of
// the order: the watch's serial numbers from GW-1003 (on file, Y) with
// consecutive numbers to GW-1004 (not on file, 149, Y), boxes 1 and 2 for
// the lines. The screen shows each step; the records are read back through
// the record layer: every line picked in full, the serial records, the
// item's list with GW-1004 in its place, line, serial and order boxes, the
// header's freight, total and taxes, the commitments untouched, and the
// data set passes the kit's checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib/lock.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "oe/post_picked_items_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using harness::Terminal;
using namespace oe04_test;

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

class PostPickedEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kit_prepare(ctx_, dir_.path() + "d/", "", true), 0);
    ASSERT_EQ(kit_run(ctx_, false), 0);
    rec_close_all();
    setenv("QUSER", ctx_.user.c_str(), 1);
    setenv("QFILES", ctx_.files.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(open_order_files());
    order_ = add_order(kOrder, picking_lines());
    lines_ = lines_of(order_);
    for (std::int32_t item : {19, 1, 8, 26}) {
      read(I(), item);
      committed_.push_back(get<double>(I(), IN_ITEM_QTY_COMMITTED));
    }
    rec_close_all();
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
  }

  std::vector<std::int32_t> lines_of(std::int32_t order) {
    read(H(), order);
    std::vector<std::int32_t> out;
    for (std::int32_t r = get<std::int32_t>(H(), OE_HDR_FIRST_LINE); r != 0 && out.size() < 10;) {
      out.push_back(r);
      read(L(), r);
      r = get<std::int32_t>(L(), OE_LINE_NEXT);
    }
    return out;
  }

  // Types keys and waits for a text on a row (-1 anywhere).
  static void step(Terminal& t, const std::string& keys, const char* want, int row = -1) {
    t.type(keys);
    ASSERT_TRUE(t.wait_for(want, 3000, row)) << "waiting for " << want << "\n" << t.screen();
  }

  KitContext ctx_;
  TempDir dir_;
  std::int32_t order_ = 0;
  std::vector<std::int32_t> lines_;
  std::vector<double> committed_;
};

TEST_F(PostPickedEndToEnd, FullPostWithSerialNumbersAndBoxes) {
  auto t = std::make_unique<Terminal>(
      std::vector<std::string>{bin_dir() + "KXOE0002.EXE"},
      Terminal::default_env(
          {"QUSER=" + ctx_.user, "QFILES=" + ctx_.files, "QPROGS=" + bin_dir(), "TERMNO=1"}));
  ASSERT_TRUE(t->wait_for("Post Picked Items", 5000)) << t->screen();
  step(*t, "4\r", "Full Post,Partial Post,Exception,Turn Sure Off", 22);
  step(*t, "F\r", "Order No.", 2);
  step(*t, kTyped + "\r", "ARE YOU SURE", 22);
  EXPECT_NE(t->row(2).find("BAYSIDE SUPPLY"), std::string::npos) << t->row(2);
  for (const char* item : {"WATCH-GLD", "WIDGET-100", "TAPE-BLUE", "KIT-DESK"})
    EXPECT_NE(t->screen().find(item), std::string::npos) << item << "\n" << t->screen();
  step(*t, "Y\r", "Serial/Lot No.", 19);
  // The row of the line being posted shows what it posts.
  EXPECT_NE(t->row(5).find("WATCH-GLD"), std::string::npos) << t->row(5);
  EXPECT_NE(t->row(5).find("2.00"), std::string::npos) << t->row(5);
  step(*t, "GW-1003\r", "ARE YOU SURE", 22);  // on the item's list
  step(*t, "Y\r1\r", "Consecutive Numbers", 20);
  step(*t, "Y\r", "Box No.", 20);
  step(*t, "1\r\r", "GW-1004", 19);
  EXPECT_TRUE(t->wait_for("Serial Number Not On File For This Item", 3000, 23)) << t->screen();
  step(*t, "Y\r\r", "Box No.", 20);
  step(*t, "1\r\r", "WIDGET-100", 6);  // GW-1004 in box 1; the widgets next
  step(*t, "1\r1\r", "Box No.", 20);   // one widget in box 1
  step(*t, "2\r\r", "Box No.", 20);    // the other four in box 2
  step(*t, "1\r\r", "Box No.", 20);    // the tape in box 1
  t->type("2\r\r");                    // the kits in box 2, over carrier 1's maximum
  ASSERT_TRUE(t->wait_for("Box Weight Exceeds Carrier Maximum", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for("Order No.", 3000, 2)) << t->screen();
  t->settle(200);
  t->type(std::string(harness::kUp));
  ASSERT_TRUE(t->wait_for("Select- Quit,Full Post", 3000, 22)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for("Type a program number", 5000)) << t->screen();  // the module menu
  t->settle(200);
  t.reset();

  ASSERT_NO_FATAL_FAILURE(open_order_files());
  for (std::int32_t line : lines_) {
    read(L(), line);
    EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_PICKED), get<double>(L(), OE_LINE_QTY_ORDERED));
    EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_BACKORDERED), 0);
  }
  // The serial records, the newest first, each in its box.
  read(L(), lines_[0]);
  std::vector<std::string> serials;
  std::vector<int> serial_boxes;
  for (std::int32_t r = get<std::int32_t>(L(), OE_LINE_FIRST_SERIAL);
       r != 0 && serials.size() < 5;) {
    read(S(), r);
    serials.push_back(text(S(), OE_SER_NUMBER));
    EXPECT_DOUBLE_EQ(get<double>(S(), OE_SER_QTY), 1);
    const std::int32_t box = get<std::int32_t>(S(), OE_SER_FIRST_BOX);
    r = get<std::int32_t>(S(), OE_SER_NEXT);
    read(B(), box);
    EXPECT_EQ(text(B(), OE_BOX_OWNER_KIND), "S");
    serial_boxes.push_back(get<std::uint8_t>(B(), OE_BOX_NUMBER));
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"GW-1004", "GW-1003"}));
  EXPECT_EQ(serial_boxes, (std::vector<int>{1, 1}));
  read(I(), 19);
  std::vector<std::string> list;
  for (std::int32_t r = get<std::int32_t>(I(), IN_ITEM_FIRST_SERIAL); r != 0 && list.size() < 9;) {
    read(IS(), r);
    list.push_back(text(IS(), IN_SER_NUMBER));
    r = get<std::int32_t>(IS(), IN_SER_NEXT);
  }
  EXPECT_EQ(list, (std::vector<std::string>{"GW-1001", "GW-1002", "GW-1003", "GW-1004"}));
  // The widgets in boxes 1 and 2, the tape in 1, the kits in 2.
  const std::vector<std::vector<int>> want_boxes = {{2}, {1, 2}, {1}, {2}};
  for (std::size_t i = 1; i < lines_.size(); ++i) {
    read(L(), lines_[i]);
    std::vector<int> got;
    for (std::int32_t r = get<std::int32_t>(L(), OE_LINE_FIRST_BOX); r != 0 && got.size() < 5;) {
      read(B(), r);
      EXPECT_EQ(text(B(), OE_BOX_OWNER_KIND), "D");
      got.push_back(get<std::uint8_t>(B(), OE_BOX_NUMBER));
      r = get<std::int32_t>(B(), OE_BOX_NEXT);
    }
    EXPECT_EQ(got, want_boxes[i]) << i;
  }
  // Order boxes 1 (two watches, 1 widget, the tape: 0.6 + 1 + 1 = 2.6) and
  // 2 (4 widgets and the kits: 4 + 490 = 494).
  read(H(), order_);
  std::vector<double> weights, freights;
  for (std::int32_t r = get<std::int32_t>(H(), OE_HDR_FIRST_BOX); r != 0 && weights.size() < 5;) {
    read(B(), r);
    EXPECT_EQ(text(B(), OE_BOX_OWNER_KIND), "M");
    EXPECT_DOUBLE_EQ(get<double>(B(), OE_BOX_QTY), 0);
    weights.push_back(get<double>(B(), OE_BOX_WEIGHT));
    freights.push_back(get<double>(B(), OE_BOX_FREIGHT));
    r = get<std::int32_t>(B(), OE_BOX_NEXT);
  }
  ASSERT_EQ(weights.size(), 2u);
  EXPECT_NEAR(weights[0], 2.6, 1e-9);
  EXPECT_NEAR(weights[1], 494, 1e-9);
  EXPECT_NEAR(freights[0], 7.40, 1e-9);  // carrier 1: the break of 5
  read(H(), order_);
  const double freight = get<double>(H(), OE_HDR_FREIGHT_TOTAL);
  EXPECT_NEAR(freight, freights[0] + freights[1], 1e-9);
  // The freight is taxed at 6 % in the order's area 1 (a plain rate).
  const double merchandise = 2 * 650 + 5 * 4.5 + 2 * 96 + 5 * 480;
  EXPECT_NEAR(get<double>(H(), OE_HDR_TAXABLE_TOTAL), merchandise + freight, 1e-6);
  const double area1 = get<double>(H(), OE_HDR_AREA_TAX1);
  EXPECT_NEAR(area1, 0.06 * (merchandise + freight), 0.011);
  EXPECT_NEAR(get<double>(H(), OE_HDR_TAX_TOTAL), area1, 1e-9);
  EXPECT_NEAR(get<double>(H(), OE_HDR_ORDER_TOTAL), merchandise + freight + area1, 1e-6);
  // Commitments as they were.
  std::vector<double> committed;
  for (std::int32_t item : {19, 1, 8, 26}) {
    read(I(), item);
    committed.push_back(get<double>(I(), IN_ITEM_QTY_COMMITTED));
  }
  EXPECT_EQ(committed, committed_);
  rec_close_all();
  KitContext check;
  ASSERT_EQ(kit_prepare(check, dir_.path() + "d/", "", false), 0);
  ASSERT_EQ(kit_run(check, true), 0);
  EXPECT_EQ(check.faults, 0);
}

}  // namespace
