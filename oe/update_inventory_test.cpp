// Update Inventory's posting on the demo company: the demo's pending
// changes become commitment records once, a rerun writes nothing, changes
// of one order merge and release, lines passed over or only cleared, a
// deleted line taken out of its order's chain wherever it stands, kits
// committed for what their stock does not cover, a kit that contains itself,
// the capacity check, and a post that meets a full file finished by a
// second run. A second process holding an order's header makes the update
// wait for the change it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "lib/pf.h"
#include "oe/oe_delete.h"
#include "oe/oe_delete_test.h"
#include "oe/oe_kit.h"
#include "oe/update_inventory.h"
#include "tests/support/demo_numbers.h"
#include "tests/support/station.h"

namespace {

using oe_delete_test::Commit;
using oe_delete_test::kLine1002;
using oe_delete_test::kOrder1002;
using oe_delete_test::kPaint;

constexpr Oe05Run kRun{true, false, 0};
constexpr char kAll[] = "zzzzzzzz";
constexpr std::int32_t kKitDesk = 26;  // components 12, 13, 17, one each
// What the demo orders commit, by item record (tape in its stock unit, 24 a
// case; drop-shipped lines commit nothing).
const std::map<std::int32_t, double> kDemoCommitted = {
    {1, 37}, {2, 6}, {5, 6}, {6, 2}, {7, 10}, {8, 240}, {9, 5}, {13, 4}, {20, 2}, {22, 2}, {23, 4}};

class UpdateInventory : public oe_delete_test::Orders {
 protected:
  static int update(const char* from = "", const char* to = kAll) {
    const int rc = oe05_check_capacity(kRun, "01", from, to);
    return rc != RC_OK ? rc : oe05_run(kRun, from, to);
  }
  static void mark(std::int32_t header, std::int16_t mark) {
    const int h = oe_slot[OE_FILE_ORDER_HEADERS];
    get(h, header);
    ASSERT_EQ(dd_put_field(2, OE_HDR_IN_UPDATE_PENDING.number, &mark, h), RC_OK);
    put(h, header);
  }
  static std::int16_t marked(std::int32_t header) {
    std::int16_t v = -1;
    get(oe_slot[1], header);
    EXPECT_EQ(dd_get_field(2, OE_HDR_IN_UPDATE_PENDING.number, &v, oe_slot[1]), RC_OK);
    return v;
  }
  static double pending(std::int32_t line) {
    get(oe_slot[2], line);
    return dbl(oe_slot[2], OE_LINE_QTY_TO_COMMIT);
  }
  // Only order 1002 marked, its line pending `q`.
  static void only_1002(double q) {
    for (std::int32_t h = 1; h <= demo::kOrders; ++h) mark(h, h == kOrder1002 ? 1 : 0);
    set_dbl(oe_slot[2], kLine1002, OE_LINE_QTY_TO_COMMIT, q);
  }
  // Order 1002's line turned into `quantity` kits (item 26) on hand `on_hand`.
  static void kit_line(double quantity, double on_hand) {
    const int l = oe_slot[2];
    set_lng(l, kLine1002, OE_LINE_ITEM_REC, kKitDesk);
    set_text(l, kLine1002, OE_LINE_ITEM_NUMBER, "KIT-DESK");
    set_line(kLine1002, quantity, 0, quantity, 0, quantity);
    set_dbl(items(), kKitDesk, IN_ITEM_QTY_ON_HAND, on_hand);
    only_1002(quantity);
  }
  // A component record of `kit` naming `item`, put first in the kit's list.
  static void add_component(std::int32_t kit, std::int32_t item) {
    const int c = oe_in_slot[IN_FILE_COMPONENTS];
    get(items(), kit);
    const std::int32_t first = lng(items(), IN_ITEM_FIRST_COMPONENT);
    const double one = 1;
    ASSERT_EQ(dd_clear_group(2, c), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMP_NEXT.number, &first, c), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMP_ITEM.number, &item, c), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMP_QTY.number, &one, c), RC_OK);
    std::int32_t r = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, c, 'A'), RC_OK);
    set_lng(items(), kit, IN_ITEM_FIRST_COMPONENT, r);
  }
};

// Every demo order is marked with its lines' quantities pending: one record
// per order, item and warehouse, kind 'O', each item's 142 their sum (the
// case of tape converted to its stock unit, 24 a case), every 122 and 123
// cleared (drop-shipped lines only cleared). A second update finds nothing and leaves every file as
// it was.
TEST_F(UpdateInventory, TheDemoOrdersArePostedOnceAndARerunWritesNothing) {
  ASSERT_EQ(update(), RC_OK);
  const std::map<std::int32_t, double>& want = kDemoCommitted;
  std::map<std::int32_t, double> sums;
  for (const Commit& c : all_commits()) {
    EXPECT_EQ(c.kind, 'O');
    EXPECT_EQ(c.parent, c.item);
    sums[c.item] += c.quantity;
  }
  EXPECT_EQ(sums, want);
  EXPECT_EQ(all_commits().size(), 19u);
  for (const auto& [item, q] : want) EXPECT_DOUBLE_EQ(committed(item), q) << item;
  for (std::int32_t line = 1; line <= demo::kOrderLines; ++line)
    EXPECT_EQ(pending(line), 0) << line;
  for (std::int32_t h = 1; h <= demo::kOrders; ++h) EXPECT_EQ(marked(h), 0) << h;
  EXPECT_EQ(kit_check(), 0);

  rec_close_all();
  const auto before = snapshot();
  open();
  ASSERT_EQ(update(), RC_OK);
  rec_close_all();
  EXPECT_TRUE(snapshot() == before);
}

// +5 then +3 of one order, item and warehouse is one record of 8; -8 then
// deletes it. A release finds the record after the order date changed.
TEST_F(UpdateInventory, ChangesMergeIntoOneRecordAndAReleaseFindsItWhateverItsDate) {
  only_1002(5);
  ASSERT_EQ(update(), RC_OK);
  only_1002(3);
  ASSERT_EQ(update(), RC_OK);
  ASSERT_EQ(commits_of("    1002").size(), 1u);
  EXPECT_DOUBLE_EQ(commits_of("    1002")[0].quantity, 8);
  EXPECT_DOUBLE_EQ(committed(kPaint), 8);
  set_lng(oe_slot[1], kOrder1002, OE_HDR_ORDER_DATE, 38200);
  only_1002(-8);
  ASSERT_EQ(update(), RC_OK);
  EXPECT_TRUE(commits_of("    1002").empty());
  EXPECT_DOUBLE_EQ(committed(kPaint), 0);
  EXPECT_EQ(chain_of(kPaint).size(), 0u);
}

// Lines that post nothing: an unmarked order keeps its 122; an item not on
// file and a drop-ship line get 122 := 0 and no record.
TEST_F(UpdateInventory, UnmarkedOrdersWaitAndUnknownOrDropShipLinesAreOnlyCleared) {
  only_1002(2);
  mark(kOrder1002, 0);
  ASSERT_EQ(update(), RC_OK);
  EXPECT_DOUBLE_EQ(pending(kLine1002), 2);
  EXPECT_TRUE(all_commits().empty());
  struct Case {
    const char* what;
    const char* item;
    const char* drop;
  } cases[] = {{"item not on file", "NO-SUCH-ITEM", "N"},
               {"drop ship pending", "PAINT-WHT", "Y"},
               {"drop ship ordered", "PAINT-WHT", "C"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    set_text(oe_slot[2], kLine1002, OE_LINE_ITEM_NUMBER, c.item);
    set_text(oe_slot[2], kLine1002, OE_LINE_DROP_SHIP, c.drop);
    only_1002(2);
    ASSERT_EQ(update(), RC_OK);
    EXPECT_DOUBLE_EQ(pending(kLine1002), 0);
    EXPECT_EQ(marked(kOrder1002), 0);
    EXPECT_TRUE(all_commits().empty());
  }
}

// A line deleted in Prepare gives back G - 122 of what Update posted (the
// table Delete and Purge pass) and leaves its order.
TEST_F(UpdateInventory, ADeletedLineGivesBackWhatItsRecordsHold) {
  check_give_back(
      [] {
        mark(kOrder1002, 1);
        return update("    1002", "    1002");
      },
      true);
}

// A deleted line first, in the middle or last of order 1007's three lines
// is taken out of the chain: the header's ends and the neighbours' links
// follow.
TEST_F(UpdateInventory, ADeletedLineIsUnlinkedWhereverItStands) {
  constexpr std::int32_t kOrder1007 = 7;
  struct Case {
    std::int32_t deleted;
    std::vector<std::int32_t> left;
  } cases[] = {{10, {11, 12}}, {11, {10, 12}}, {12, {10, 11}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    fresh();
    set_lng(oe_slot[2], c.deleted, OE_LINE_ITEM_REC, ITEM_REC_DELETED_LINE);
    ASSERT_EQ(update("    1007", "    1007"), RC_OK);
    EXPECT_FALSE(in_use(oe_slot[2], c.deleted));
    get(oe_slot[1], kOrder1007);
    const std::int32_t first = lng(oe_slot[1], OE_HDR_FIRST_LINE);
    const std::int32_t last = lng(oe_slot[1], OE_HDR_LAST_LINE);
    std::vector<std::int32_t> walked;
    std::int32_t prev = 0;
    for (std::int32_t r = first; r != 0 && walked.size() < 5; r = lng(oe_slot[2], OE_LINE_NEXT)) {
      get(oe_slot[2], r);
      EXPECT_EQ(lng(oe_slot[2], OE_LINE_PREV), prev);
      walked.push_back(r);
      prev = r;
    }
    EXPECT_EQ(walked, c.left);
    EXPECT_EQ(last, c.left.back());
    EXPECT_EQ(kit_check(), 0);
  }
}

// A kit whose own stock covers the line commits nothing for its
// components; a shortfall of 2 commits 2 of each component, kind 'o' with
// the kit as parent. Deleting the order then takes off a component's 142
// only what its records of the order held.
TEST_F(UpdateInventory, KitsCommitTheirComponentsForWhatTheirStockDoesNotCover) {
  struct Case {
    double quantity, on_hand, components;
  } cases[] = {{5, 5, 0}, {5, 3, 2}, {2, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quantity << " kits, " << c.on_hand << " on hand");
    fresh();
    kit_line(c.quantity, c.on_hand);
    ASSERT_EQ(update(), RC_OK);
    for (std::int32_t item : {12, 13, 17}) {
      std::vector<Commit> mine;
      for (const Commit& k : commits_of("    1002"))
        if (k.item == item) mine.push_back(k);
      if (c.components == 0) {
        EXPECT_TRUE(mine.empty()) << item;
        continue;
      }
      ASSERT_EQ(mine.size(), 1u) << item;
      EXPECT_DOUBLE_EQ(mine[0].quantity, c.components);
      EXPECT_EQ(mine[0].kind, 'o');
      EXPECT_EQ(mine[0].parent, kKitDesk);
      EXPECT_DOUBLE_EQ(committed(item), c.components);
    }
    if (c.components == 0) continue;
    set_committed(12, c.components + 50);  // other orders' pending changes
    ASSERT_EQ(oe_delete_order(OeDeleteRun{true, false, 0}, kOrder1002), RC_OK);
    EXPECT_TRUE(commits_of("    1002").empty());
    EXPECT_DOUBLE_EQ(committed(12), 50);
  }
}

// A kit that contains itself (KIT-DESK's desk made a kit of KIT-DESK): the
// capacity check names it (610) and the update writes nothing; Delete still
// deletes the order.
TEST_F(UpdateInventory, AKitThatContainsItselfStopsTheUpdateAndDeleteStillDeletes) {
  kit_line(2, 0);
  add_component(12, kKitDesk);
  set_text(items(), 12, IN_ITEM_IS_KIT, "Y");
  rec_close_all();
  const auto before = snapshot();
  open();
  EXPECT_EQ(update(), OE_MSG_KIT_NESTED);
  rec_close_all();
  EXPECT_TRUE(snapshot() == before);
  open();
  add_commit(kKitDesk, "100006", "    1002", 1, 2, 'O', kKitDesk);
  set_dbl(oe_slot[2], kLine1002, OE_LINE_QTY_TO_COMMIT, 0);
  ASSERT_EQ(oe_delete_order(OeDeleteRun{true, false, 0}, kOrder1002), RC_OK);
  EXPECT_FALSE(in_use(oe_slot[1], kOrder1002));
  EXPECT_TRUE(commits_of("    1002").empty());
}

// Fewer free commitment records than the run would add: 179 naming the
// file, nothing written. A post that meets a full file after the check
// (another station took the room) stops with the line and its order still
// pending; once there is room a second run finishes with the records a
// clean run writes.
TEST_F(UpdateInventory, TooLittleRoomIsRefusedAndAPostThatMeetsAFullFileIsFinishedLater) {
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, commits()), RC_OK);
  h.capacity = 18;  // the demo run adds 19
  ASSERT_EQ(rec_write_header(&h, commits()), RC_OK);
  rec_close_all();
  const auto before = snapshot();
  open();
  EXPECT_EQ(update(), 179);
  rec_close_all();
  EXPECT_TRUE(snapshot() == before);

  for (int taken : {1, 5, 12}) {
    SCOPED_TRACE(testing::Message() << taken << " records taken after the check");
    fresh();
    ASSERT_EQ(rec_read_header(&h, commits()), RC_OK);
    h.capacity = 19;
    ASSERT_EQ(rec_write_header(&h, commits()), RC_OK);
    ASSERT_EQ(oe05_check_capacity(kRun, "01", "", kAll), RC_OK);
    std::vector<std::int32_t> others;
    for (int i = 0; i < taken; ++i) others.push_back(add_commit(30, "999999", "    9999", 1, 1));
    EXPECT_EQ(oe05_run(kRun, "", kAll), RC_FULL);
    int still_marked = 0;
    for (std::int32_t o = 1; o <= demo::kOrders; ++o) still_marked += marked(o) != 0 ? 1 : 0;
    EXPECT_GT(still_marked, 0);
    for (std::int32_t r : others) {
      get(items(), 30);
      OrderChain chain{};
      ASSERT_EQ(oe_commit_chain(&chain), RC_OK);
      ASSERT_EQ(oe_chain_remove(&chain, r), RC_OK);
      get(items(), 30);
      ASSERT_EQ(oe_chain_ends_slot(1, items(), &chain, IN_ITEM_FIRST_COMMIT.number), RC_OK);
      put(items(), 30);
    }
    ASSERT_EQ(update(), RC_OK);
    std::map<std::int32_t, double> sums;
    for (const Commit& c : all_commits()) sums[c.item] += c.quantity;
    const std::map<std::int32_t, double>& want = kDemoCommitted;
    EXPECT_EQ(sums, want);
    EXPECT_EQ(all_commits().size(), 19u);
    for (std::int32_t o = 1; o <= demo::kOrders; ++o) EXPECT_EQ(marked(o), 0) << o;
    EXPECT_EQ(kit_check(), 0);
  }
}

// While another station holds order 1002's header (as Prepare Orders does
// while it changes the order), the update waits; the line change that
// station writes before it lets go is what the update posts.
TEST_F(UpdateInventory, AnUpdateWaitsForAHeldOrderAndPostsWhatItsHolderWrote) {
  only_1002(2);
  const int h = oe_slot[1];
  ASSERT_EQ(lock_acquire_record(kOrder1002, h), RC_OK);
  ChildStation update_station([&](ChildStation& me) {
    open();
    me.signal();
    return update("    1002", "    1002") == RC_OK ? 0 : 1;  // waits for the header
  });
  ASSERT_EQ(update_station.await(), '.');
  // This station, holding the header, changes the line: 2 more kept pending.
  set_dbl(oe_slot[2], kLine1002, OE_LINE_QTY_TO_COMMIT, 4);
  (void)lock_release_record(kOrder1002, h);
  ASSERT_EQ(update_station.join(), 0);
  ASSERT_EQ(commits_of("    1002").size(), 1u);
  EXPECT_DOUBLE_EQ(commits_of("    1002")[0].quantity, 4);
  EXPECT_DOUBLE_EQ(pending(kLine1002), 0);
}

}  // namespace
