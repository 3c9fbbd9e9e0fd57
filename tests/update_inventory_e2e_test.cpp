// End to end: Update Inventory (KXOE05) on a data set written by the kit
// (kxkit demo), run in a pseudo-terminal from its overlay: "U", the default
// range (every order), ARE YOU SURE Y. The records are read back through
// the system's record layer: a commitment record per order, item and
// warehouse, the items' committed quantities their sums, every line's 122
// and every header's 123 cleared. Without a linked inventory the update
// says so and changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"
#include "tests/support/demo_numbers.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using harness::Terminal;

constexpr char kMenu[] = "Select- Quit,Update:";
constexpr char kSure[] = "ARE YOU SURE";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

class UpdateInventoryEndToEnd : public ::testing::Test {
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
    auto t = std::make_unique<Terminal>(
        std::vector<std::string>{bin_dir() + "KXOE0102.EXE", "KXOE0502.OVR"},
        Terminal::default_env(
            {"QUSER=" + ctx_.user, "QFILES=" + ctx_.files, "QPROGS=" + bin_dir(), "TERMNO=1"}));
    EXPECT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
    return t;
  }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << file;
    return slot;
  }
  template <typename T>
  static T field(int slot, std::int32_t r, FieldRef f) {
    T v{};
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &r, slot, 'G'), RC_OK) << r;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
    return v;
  }
  // The commitment records: the sum of each item's, and how many there are.
  static std::map<std::int32_t, double> commitment_sums(int* count) {
    const int c = open(IN_MODULE, IN_FILE_COMMITMENTS);
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, c), RC_OK);
    std::map<std::int32_t, double> sums;
    *count = 0;
    for (std::int32_t r = 1; r <= h.capacity; ++r) {
      if (rec_is_free(r, c) != RC_IN_USE) continue;
      ++*count;
      sums[field<std::int32_t>(c, r, IN_COMMIT_ITEM)] += field<double>(c, r, IN_COMMIT_QTY);
    }
    rec_close_all();
    return sums;
  }

  TempDir dir_;
  KitContext ctx_;
};

TEST_F(UpdateInventoryEndToEnd, EveryMarkedOrderIsPostedIntoTheCommitments) {
  auto t = start();
  t->type("U\r");
  ASSERT_TRUE(t->wait_for("zzzzzzzz", 3000)) << t->screen();
  t->type("\r\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kMenu, 8000, 22)) << t->screen();
  t->type("Q\r");
  t->settle(300);

  // Nineteen records of the orders (drop-shipped lines commit nothing)
  // beside the demo's two of order 1900 on item 2 (9 in all), which billing
  // releases.
  int count = 0;
  const std::map<std::int32_t, double> want = {{1, 37}, {2, 15},  {5, 6}, {6, 2},
                                               {7, 10}, {8, 240}, {9, 5}, {13, 4},
                                               {20, 2}, {22, 2},  {23, 4}};
  EXPECT_EQ(commitment_sums(&count), want);
  EXPECT_EQ(count, 21);
  const int it = open(IN_MODULE, IN_FILE_ITEMS);
  for (const auto& [item, q] : want)
    EXPECT_DOUBLE_EQ(field<double>(it, item, IN_ITEM_QTY_COMMITTED), q) << item;
  const int l = open(OE_MODULE, OE_FILE_ORDER_LINES);
  for (std::int32_t r = 1; r <= demo::kOrderLines; ++r)
    EXPECT_EQ(field<double>(l, r, OE_LINE_QTY_TO_COMMIT), 0) << r;
  const int h = open(OE_MODULE, OE_FILE_ORDER_HEADERS);
  for (std::int32_t r = 1; r <= demo::kOrders; ++r)
    EXPECT_EQ(field<std::int16_t>(h, r, OE_HDR_IN_UPDATE_PENDING), 0) << r;
  rec_close_all();
}

TEST_F(UpdateInventoryEndToEnd, WithoutALinkedInventoryItSaysSoAndPostsNothing) {
  const int l = open(OE_MODULE, OE_FILE_ORDER_LINES);
  std::int32_t zero = 0;
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, l, 'G'), RC_OK);
  ASSERT_EQ(dd_put_field(1, OE_CTL_IN_COMPANY.number, "00", l), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, l, 'P'), RC_OK);
  rec_close_all();
  auto t = start();
  t->type("U\r");
  ASSERT_TRUE(t->wait_for("Order Entry Not Linked To Inventory", 3000, 23)) << t->screen();
  t->type("Q\r");
  t->settle(300);
  int count = -1;  // the demo's two of order 1900 alone
  EXPECT_EQ(commitment_sums(&count), (std::map<std::int32_t, double>{{2, 9}}));
  EXPECT_EQ(count, 2);
}

}  // namespace
