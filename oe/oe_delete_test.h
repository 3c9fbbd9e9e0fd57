// A test fixture of order deletion and commitments: the kit's demo company
// written into a temporary folder, the order files and inventory files 1, 3,
// 6, 9, 10 and 13 open in oe_slot and oe_in_slot as one station, and helpers
// that set line quantities, add commitment records to an item's chain and
// read back what is left. For tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_commit.h"
#include "oe/oe_linked.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace oe_delete_test {

// One commitment record as the tests see it.
struct Commit {
  std::int32_t record;
  std::int32_t item;
  std::string order;
  std::int16_t warehouse;
  double quantity;
  char kind;
  std::int32_t parent;
};

constexpr std::int32_t kOrder1002 = 2;  // header record of order 1002
constexpr std::int32_t kLine1002 = 3;   // its one line: item 5, warehouse 1
constexpr std::int32_t kPaint = 5;
constexpr char kCustomer1002[] = "100006";

class Orders : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A new demo data set in a new folder, its files open.
  void fresh() {
    lock_release_all();
    rec_close_all();
    dir_ = std::make_unique<TempDir>();
    ctx_ = KitContext{};
    ASSERT_EQ(kit_prepare(ctx_, data_dir(), "", true), 0);
    ASSERT_EQ(kit_run(ctx_, false), 0);
    rec_close_all();
    std::memcpy(ses_module_code, "KXOE", 5);
    std::memcpy(ses_company, "01", 3);
    open();
    drop_billed_commitments();
  }
  // The demo's commitments of order 1900, which billing posts from invoice
  // 5006, taken out: these tests follow what order entry writes into an
  // empty commitment file.
  static void drop_billed_commitments() {
    constexpr std::int32_t kHeavyWidget = 2;
    RecordFileHeader h{};
    ASSERT_EQ(rec_read_header(&h, commits()), RC_OK);
    for (std::int32_t r = 1; r <= h.highest; ++r) {
      if (rec_is_free(r, commits()) != RC_IN_USE) continue;
      get(commits(), r);
      std::int32_t n = r;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, commits(), 'D'), RC_OK);
    }
    set_lng(items(), kHeavyWidget, IN_ITEM_FIRST_COMMIT, 0);
    set_lng(items(), kHeavyWidget, IN_ITEM_LAST_COMMIT, 0);
    set_dbl(items(), kHeavyWidget, IN_ITEM_QTY_COMMITTED, 0);
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
  }

  static void open_list(const char* module, std::vector<int> files, int* table) {
    std::vector<FileListEntry> list;
    for (int f : files) list.push_back({static_cast<std::int16_t>(-f), DD_SHARED, &table[f]});
    list.push_back({0, 0, nullptr});
    ASSERT_EQ(dd_open_files(module, "01", list.data()), RC_OK) << module;
  }
  static void open() {
    rec_close_all();
    for (LockEntry*& p : lock_table) p = nullptr;
    oe_clear_slots();
    open_list(OE_MODULE, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, oe_slot);
    open_list(IN_MODULE, {1, 3, 6, 9, 10, 13}, oe_in_slot);
  }

  static int items() { return oe_in_slot[IN_FILE_ITEMS]; }
  static int commits() { return oe_in_slot[IN_FILE_COMMITMENTS]; }

  static void get(int slot, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK) << n;
  }
  static void put(int slot, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK) << n;
  }
  static double dbl(int slot, FieldRef f) {
    double v = 0;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
    return v;
  }
  static std::int32_t lng(int slot, FieldRef f) {
    std::int32_t v = 0;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
    return v;
  }
  static std::string text(int slot, FieldRef f) {
    char v[64] = {};
    EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK);
    return v;
  }
  static void set_dbl(int slot, std::int32_t n, FieldRef f, double v) {
    get(slot, n);
    ASSERT_EQ(dd_put_field(f.group, f.number, &v, slot), RC_OK);
    put(slot, n);
  }
  static void set_lng(int slot, std::int32_t n, FieldRef f, std::int32_t v) {
    get(slot, n);
    ASSERT_EQ(dd_put_field(f.group, f.number, &v, slot), RC_OK);
    put(slot, n);
  }
  static void set_text(int slot, std::int32_t n, FieldRef f, const char* v) {
    get(slot, n);
    ASSERT_EQ(dd_put_field(f.group, f.number, v, slot), RC_OK);
    put(slot, n);
  }

  // The line's quantities: ordered, billed, back-ordered, picked, to commit.
  static void set_line(std::int32_t line, double ordered, double billed, double back, double picked,
                       double pending) {
    const int l = oe_slot[OE_FILE_ORDER_LINES];
    set_dbl(l, line, OE_LINE_QTY_ORDERED, ordered);
    set_dbl(l, line, OE_LINE_QTY_BILLED, billed);
    set_dbl(l, line, OE_LINE_QTY_BACKORDERED, back);
    set_dbl(l, line, OE_LINE_QTY_PICKED, picked);
    set_dbl(l, line, OE_LINE_QTY_TO_COMMIT, pending);
  }

  // Appends a commitment record to item `item`'s chain (parent -1: the item
  // itself, as Update Inventory writes the line's own item); its record
  // number.
  static std::int32_t add_commit(std::int32_t item, const char* customer, const char* order,
                                 std::int16_t warehouse, double qty, char kind = 'O',
                                 std::int32_t parent = -1, std::int32_t date = 38117) {
    if (parent < 0) parent = item;
    std::int32_t n = item;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, items(), 'G'), RC_OK);
    OrderChain chain{};
    EXPECT_EQ(oe_commit_chain(&chain), RC_OK);
    const int c = commits();
    const char k[2] = {kind, 0};
    EXPECT_EQ(dd_clear_group(2, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_ITEM.number, &item, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_CUSTOMER.number, customer, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_ORDER_NUMBER.number, order, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_WAREHOUSE.number, &warehouse, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_QTY.number, &qty, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_KIND.number, k, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_PARENT.number, &parent, c), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_COMMIT_DATE.number, &date, c), RC_OK);
    EXPECT_EQ(oe_chain_append(&chain), RC_OK);
    n = item;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, items(), 'G'), RC_OK);
    EXPECT_EQ(oe_chain_ends_slot(1, items(), &chain, IN_ITEM_FIRST_COMMIT.number), RC_OK);
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, items(), 'P'), RC_OK);
    return chain.new_record;
  }

  static double committed(std::int32_t item) {
    std::int32_t n = item;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, items(), 'G'), RC_OK);
    return dbl(items(), IN_ITEM_QTY_COMMITTED);
  }
  static void set_committed(std::int32_t item, double q) {
    set_dbl(items(), item, IN_ITEM_QTY_COMMITTED, q);
  }

  // Every commitment record in use, in record order.
  static std::vector<Commit> all_commits() {
    std::vector<Commit> out;
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, commits()), RC_OK);
    for (std::int32_t r = 1; r <= h.capacity; ++r) {
      if (rec_is_free(r, commits()) != RC_IN_USE) continue;
      get(commits(), r);
      std::int16_t w = 0;
      EXPECT_EQ(dd_get_field(2, IN_COMMIT_WAREHOUSE.number, &w, commits()), RC_OK);
      out.push_back({r, lng(commits(), IN_COMMIT_ITEM), text(commits(), IN_COMMIT_ORDER_NUMBER), w,
                     dbl(commits(), IN_COMMIT_QTY), text(commits(), IN_COMMIT_KIND)[0],
                     lng(commits(), IN_COMMIT_PARENT)});
    }
    return out;
  }
  static std::vector<Commit> commits_of(const std::string& order) {
    std::vector<Commit> out;
    for (const Commit& c : all_commits())
      if (c.order == order) out.push_back(c);
    return out;
  }

  // The item's chain from 18 along 34, each link checked against 35 and 19.
  static std::vector<std::int32_t> chain_of(std::int32_t item) {
    get(items(), item);
    const std::int32_t first = lng(items(), IN_ITEM_FIRST_COMMIT);
    const std::int32_t last = lng(items(), IN_ITEM_LAST_COMMIT);
    std::vector<std::int32_t> out;
    std::int32_t prev = 0;
    for (std::int32_t r = first; r != 0 && out.size() < 100;) {
      get(commits(), r);
      EXPECT_EQ(lng(commits(), IN_COMMIT_PREV), prev) << "record " << r;
      out.push_back(r);
      prev = r;
      r = lng(commits(), IN_COMMIT_NEXT);
    }
    EXPECT_EQ(prev, last) << "item " << item;
    return out;
  }

  static bool in_use(int slot, std::int32_t r) { return rec_is_free(r, slot) == RC_IN_USE; }

  // kxkit check on the data set: 0 when it finds nothing wrong.
  int kit_check() {
    rec_close_all();
    KitContext check;
    int rc = kit_prepare(check, data_dir(), "", false);
    if (rc == 0) rc = kit_run(check, true);
    const int faults = check.faults;
    rec_close_all();
    open();
    return rc != 0 ? rc : faults;
  }

  // The give-back table, one row a state of order 1002's line: `remove`
  // takes the order away on a fresh data set, and what is left of its
  // commitment record and of item 5's committed quantity is checked; another
  // order's record of 7 stays.
  // With `deleted_line` every row's line is one deleted in Prepare Orders
  // (71 = -2) and only the line goes, as Update Inventory removes it.
  template <typename Remove>
  void check_give_back(Remove remove, bool deleted_line = false) {
    struct Case {
      const char* what;
      double ordered, billed, back, picked, pending;
      std::int32_t item_rec;  // line field 71
      double posted;          // the order's record before
      double left;            // the order's record after (0: deleted)
    };
    const Case cases[] = {
        {"10 ordered, 6 picked, 2 pending", 10, 0, 4, 6, 2, kPaint, 8, 0},
        {"billed 6, 4 back-ordered", 10, 6, 4, 0, 0, kPaint, 4, 0},
        {"billed 6, record of 6", 10, 6, 4, 0, 0, kPaint, 6, 2},
        {"lowered by 4 pending", 10, 0, 10, 0, -4, kPaint, 14, 0},
        {"never posted", 10, 0, 10, 0, 10, kPaint, 0, 0},
        {"deleted in Prepare with 5 posted", 5, 0, 5, 0, 0, -2, 5, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      fresh();
      const int l = oe_slot[OE_FILE_ORDER_LINES];
      const std::int32_t item_rec = deleted_line ? -2 : c.item_rec;
      set_line(kLine1002, c.ordered, c.billed, c.back, c.picked, c.pending);
      set_lng(l, kLine1002, OE_LINE_ITEM_REC, item_rec);
      add_commit(kPaint, "100001", "    1001", 1, 7);
      if (c.posted > 0) add_commit(kPaint, kCustomer1002, "    1002", 1, c.posted);
      // Prepare committed the pending change at once; a deleted line's
      // posted quantity was taken off the item already.
      const double pending_in = item_rec > 0 && c.pending > 0 ? c.pending : 0;
      set_committed(kPaint, 7 + (item_rec > 0 ? c.posted : 0) + pending_in);

      ASSERT_EQ(remove(), RC_OK);

      const std::vector<Commit> left = commits_of("    1002");
      if (c.left == 0) {
        EXPECT_TRUE(left.empty());
      } else {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_DOUBLE_EQ(left[0].quantity, c.left);
      }
      EXPECT_DOUBLE_EQ(committed(kPaint), 7 + c.left);
      ASSERT_EQ(commits_of("    1001").size(), 1u);
      EXPECT_DOUBLE_EQ(commits_of("    1001")[0].quantity, 7);
      EXPECT_EQ(in_use(oe_slot[OE_FILE_ORDER_HEADERS], kOrder1002), deleted_line);
      EXPECT_FALSE(in_use(oe_slot[OE_FILE_ORDER_LINES], kLine1002));
    }
  }

  // Every data file of the company: its name and bytes.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(data_dir() + "user/")) {
      std::ifstream in(e.path(), std::ios::binary);
      out[e.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }

  std::string data_dir() const { return dir_->path() + "d/"; }

  std::unique_ptr<TempDir> dir_;
  KitContext ctx_;
};

}  // namespace oe_delete_test
