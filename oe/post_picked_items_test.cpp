// Post Picked Items on the kit's demo company with a picking order added to
// it (the demo's next order for 100002: a serial-tracked watch, widgets, tape in cases
// and a kit, committed as Update Inventory leaves them): the back-ordered
// quantity by mode, the line page, the order choice, Full, Partial and
// Exception posting through the program's dialogs, serial numbers, boxes,
// freight and its tax, and the commitment correction, with a second station
// where locks matter.
#include "oe/post_picked_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_boxes.h"
#include "oe/oe_chain.h"
#include "oe/oe_prepare.h"
#include "oe/oe_programs.h"
#include "oe/oe_tax.h"
#include "oe/post_picked_items_fixture.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"

namespace {

using namespace oe04_test;

class PostPicked : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(ses_company, "01");
    std::strcpy(ses_module_code, "KXOE");
    msg_shown = 0;
    open();
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
  }

  // The program's files and link state, as its start-up leaves them.
  void open() {
    rec_close_all();
    mem_reset();
    oe_clear_slots();
    oe04_reset();
    oe04_open_files();
    void* p = mem_alloc(sizeof(PickException) * OE04_EXCEPTIONS);
    ASSERT_NE(p, nullptr);
    oe04.exceptions = static_cast<PickException*>(p);
    oe04.exception_count = 0;
  }

  // The line records of an order in chain order.
  std::vector<std::int32_t> lines_of(std::int32_t order) {
    read(H(), order);
    std::vector<std::int32_t> out;
    for (std::int32_t r = get<std::int32_t>(H(), OE_HDR_FIRST_LINE); r != 0 && out.size() < 100;) {
      out.push_back(r);
      read(L(), r);
      r = get<std::int32_t>(L(), OE_LINE_NEXT);
    }
    return out;
  }
  double line_value(std::int32_t line, FieldRef f) {
    read(L(), line);
    return get<double>(L(), f);
  }

  // Runs the program with these keys; the files opened again afterwards.
  std::string run(const std::string& keys) {
    rec_close_all();
    con_.type(keys);
    const std::string r = run_program(KXOE04);
    std::strcpy(ses_company, "01");
    open();
    return r;
  }

  DemoData demo_;
  DialogConsole con_;
};

// ---- the back-ordered quantity by mode ----

// oe04_post_line on a line without dialogs (boxes off, not serial-tracked).
TEST_F(PostPicked, BackOrderedQuantityByMode) {
  struct Case {
    int mode;
    double ordered, billed, back, picked, q;
    double want_picked, want_back;
  } cases[] = {
      {OE04_FULL, 10, 0, 6, 4, 6, 10, 0},    // back-ordered 6 lowered by what is picked
      {OE04_FULL, 10, 2, 0, 0, 5, 5, 3},     // K 0: what is left after billed and picked
      {OE04_PARTIAL, 10, 0, 4, 0, 3, 3, 4},  // the typed back-order stays
      {OE04_EXCEPTION, 10, 0, 1, 0, 8, 8, 1},
      {OE04_FULL, 10, 0, 5, -3, 3, 0, 0},     // nothing picked in the end: K 0
      {OE04_PARTIAL, 10, 0, 5, -3, 3, 0, 5},  // ... but not in Partial Post
      {OE04_FULL, 10, 0, 2, 0, 5, 5, 0},      // 2 - 5 of the other sign: 0
      {OE04_FULL, -5, 0, -5, 0, -5, -5, 0},   // a return posts -5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " q " << c.q << " K " << c.back);
    const std::int32_t order = add_order(
        "    2001", {{kWidget, "WIDGET-100", c.ordered, 1, 1, 'N', c.billed, c.picked, c.back}},
        false);
    const std::int32_t line = lines_of(order)[0];
    oe04.mode = c.mode;
    oe04.use_boxes = 'N';
    oe04.order_rec = order;
    read(H(), order);
    read(L(), line);
    EXPECT_EQ(oe04_post_line(c.q, 1, line), 0);
    EXPECT_DOUBLE_EQ(line_value(line, OE_LINE_QTY_PICKED), c.want_picked);
    EXPECT_DOUBLE_EQ(line_value(line, OE_LINE_QTY_BACKORDERED), c.want_back);
  }
}

// Text and deleted lines are never posted; a quantity of 0 writes nothing.
TEST_F(PostPicked, NothingToPostLeavesTheLine) {
  const std::int32_t order = add_order(
      "    2001", {{0, "CALL FIRST", 0}, {-2, "WIDGET-100", 3}, {kWidget, "WIDGET-100", 3}}, false);
  oe04.mode = OE04_FULL;
  oe04.use_boxes = 'N';
  oe04.order_rec = order;
  read(H(), order);
  const std::vector<std::int32_t> lines = lines_of(order);
  for (std::int32_t line : lines) {
    read(L(), line);
    EXPECT_EQ(oe04_post_line(line == lines[2] ? 0 : 3, 1, line), 0);
    EXPECT_DOUBLE_EQ(line_value(line, OE_LINE_QTY_PICKED), 0);
  }
}

// ---- the page of lines ----

class PostPickedPages : public PostPicked {
 protected:
  // Twenty stock lines with a text line and a deleted line among them.
  std::int32_t long_order() {
    std::vector<LineSpec> lines;
    for (int i = 1; i <= 20; ++i) lines.push_back({kWidget, "WIDGET-100", double(i), 1, 1});
    lines.insert(lines.begin() + 3, LineSpec{0, "CALL BEFORE", 0});
    lines.insert(lines.begin() + 10, LineSpec{-2, "WIDGET-100", 7});
    return add_order("    2001", lines, false);
  }
};

TEST_F(PostPickedPages, PagesPassOverTextAndDeletedLinesAndWrap) {
  const std::int32_t order = long_order();
  const std::vector<std::int32_t> all = lines_of(order);
  std::vector<std::int32_t> listed;
  for (std::int32_t r : all) {
    read(L(), r);
    const auto item = get<std::int32_t>(L(), OE_LINE_ITEM_REC);
    if (item > 0) listed.push_back(r);
  }
  ASSERT_EQ(listed.size(), 20u);
  oe04.order_rec = order;
  read(H(), order);
  oe04_show_page(0);
  for (int row = 1; row <= 14; ++row) EXPECT_EQ(oe04.page[row], listed[row - 1]) << row;
  EXPECT_EQ(oe04.page[15], listed[14]);
  oe04_show_page(2);
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(oe04.page[row], listed[13 + row]) << row;
  for (int row = 7; row <= 14; ++row) EXPECT_EQ(oe04.page[row], 0) << row;
  EXPECT_EQ(oe04.page[0], listed[13]);
  EXPECT_EQ(oe04.page[15], 0);
  oe04_show_page(2);  // after the last page: the first again
  EXPECT_EQ(oe04.page[1], listed[0]);
  EXPECT_EQ(oe04.page[0], 0);
}

// Full Post posts every line over both pages through the program.
TEST_F(PostPickedPages, FullPostPostsBothPages) {
  const std::int32_t order = long_order();
  rec_close_all();
  {
    int slot = -1;
    FileListEntry list[] = {{-OE_FILE_ORDER_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXOE", "01", list), RC_OK);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(1, OE_CTL_USE_BOXES.number, "N", slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'P'), RC_OK);
  }
  EXPECT_NE(run("F\r2001\rY\r" + kUp + "Q\r").find("KXOE0002.OVR"), std::string::npos);
  for (std::int32_t r : lines_of(order)) {
    read(L(), r);
    const auto item = get<std::int32_t>(L(), OE_LINE_ITEM_REC);
    const double want = item > 0 ? get<double>(L(), OE_LINE_QTY_ORDERED) : 0;
    EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_PICKED), want) << r;
    EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_BACKORDERED), item == -2 ? 7 : 0) << r;
  }
}

}  // namespace

namespace {

// ---- the picking order through the program ----

class PostPickedOrder : public PostPicked {
 protected:
  void SetUp() override {
    PostPicked::SetUp();
    order_ = add_order(kOrder, picking_lines());
    lines_ = lines_of(order_);
    read(H(), order_);
    for (FieldRef f : kTaxFields) before_[f.number] = get<double>(H(), f);
    for (std::int32_t item : {kWatch, kWidget, kTape, kKitDesk}) {
      read(I(), item);
      committed_[item] = get<double>(I(), IN_ITEM_QTY_COMMITTED);
    }
    rec_close_all();
  }

  // The serial numbers of a line (its chain) and of an item's list.
  std::vector<std::string> line_serials(std::int32_t line) {
    read(L(), line);
    std::vector<std::string> out;
    for (std::int32_t r = get<std::int32_t>(L(), OE_LINE_FIRST_SERIAL);
         r != 0 && out.size() < 50;) {
      read(S(), r);
      out.push_back(text(S(), OE_SER_NUMBER));
      r = get<std::int32_t>(S(), OE_SER_NEXT);
    }
    return out;
  }
  std::vector<std::string> item_serials(std::int32_t item) {
    read(I(), item);
    std::vector<std::string> out;
    for (std::int32_t r = get<std::int32_t>(I(), IN_ITEM_FIRST_SERIAL);
         r != 0 && out.size() < 50;) {
      read(IS(), r);
      out.push_back(text(IS(), IN_SER_NUMBER));
      r = get<std::int32_t>(IS(), IN_SER_NEXT);
    }
    return out;
  }
  struct Box {
    int number;
    char kind;
    double qty, weight, value, freight;
  };
  // The boxes chained from the owner's 47 in the slot.
  std::vector<Box> boxes(int owner_slot, std::int32_t owner) {
    read(owner_slot, owner);
    std::vector<Box> out;
    for (std::int32_t r = get<std::int32_t>(owner_slot, {2, 47}); r != 0 && out.size() < 50;) {
      read(B(), r);
      out.push_back({get<std::uint8_t>(B(), OE_BOX_NUMBER), text(B(), OE_BOX_OWNER_KIND)[0],
                     get<double>(B(), OE_BOX_QTY), get<double>(B(), OE_BOX_WEIGHT),
                     get<double>(B(), OE_BOX_VALUE), get<double>(B(), OE_BOX_FREIGHT)});
      r = get<std::int32_t>(B(), OE_BOX_NEXT);
    }
    return out;
  }
  std::int32_t first_serial(std::int32_t line) {
    read(L(), line);
    return get<std::int32_t>(L(), OE_LINE_FIRST_SERIAL);
  }

  static constexpr FieldRef kTaxFields[] = {
      OE_HDR_TAX_TOTAL, OE_HDR_TAXABLE_TOTAL, OE_HDR_TAX_ON_TOTAL, OE_HDR_AREA_TAX1,
      OE_HDR_AREA_TAX2, OE_HDR_AREA_TAX3,     OE_HDR_AREA_TAX4,    OE_HDR_ORDER_TOTAL};

  // The header's taxes as the order before posting plus a fresh tax of the
  // freight total through oe_sales_tax.
  std::map<int, double> fresh_taxes(double freight) {
    read(H(), order_);
    for (FieldRef f : kTaxFields) set(H(), f, before_[f.number]);
    oe_ar_slot[AR_FILE_TAX_CODES] = open_ar_taxes();
    oe_tax_forget();
    oe_sales_tax(1, freight, 'Y', 0);
    oe_tax_forget();
    std::map<int, double> out;
    for (FieldRef f : kTaxFields) out[f.number] = get<double>(H(), f);
    return out;
  }

  std::int32_t order_ = 0;
  std::vector<std::int32_t> lines_;
  std::map<int, double> before_;
  std::map<std::int32_t, double> committed_;
};

// The watch from GW-1003 (on file: Y) with consecutive numbers to GW-1004
// (not on file: 149, Y), each in its own box; the other lines in boxes 1
// and 2. Every line picked in full, the serials on the line and the new
// number in the item's list, line, serial and order boxes with the order
// boxes priced (box 2 over carrier 1's maximum: 173, priced on), the freight
// and its tax on the header, no commitment changed.
TEST_F(PostPickedOrder, FullPostWithSerialsAndBoxes) {
  const std::string keys = "F\r" + kTyped +
                           "\rY\r"
                           "GW-1003\rY\r1\rY\r1\r\r"  // serial 1, consecutive, box 1
                           "Y\r\r2\r\r"               // GW-1004: 149, Y; quantity 1; box 2
                           "1\r\r"                    // widgets: box 1
                           "2\r\r"                    // tape: box 2
                           "2\r\r"                    // kits: box 2
                           + kUp + "Q\r";
  EXPECT_NE(run(keys).find("KXOE0002.OVR"), std::string::npos) << con_.screen();
  for (std::int32_t line : lines_) {
    read(L(), line);
    EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_PICKED), get<double>(L(), OE_LINE_QTY_ORDERED));
    EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_BACKORDERED), 0);
  }
  EXPECT_EQ(line_serials(lines_[0]), (std::vector<std::string>{"GW-1004", "GW-1003"}));
  EXPECT_EQ(item_serials(kWatch),
            (std::vector<std::string>{"GW-1001", "GW-1002", "GW-1003", "GW-1004"}));
  const std::int32_t s1 = first_serial(lines_[0]);
  read(S(), s1);
  EXPECT_DOUBLE_EQ(get<double>(S(), OE_SER_QTY), 1);
  EXPECT_DOUBLE_EQ(get<double>(S(), OE_SER_COST), 2.0);
  EXPECT_DOUBLE_EQ(get<double>(S(), OE_SER_PRICE), 650);
  const std::int32_t s2 = get<std::int32_t>(S(), OE_SER_NEXT);
  ASSERT_EQ(boxes(S(), s1).size(), 1u);
  EXPECT_EQ(boxes(S(), s1)[0].number, 2);
  EXPECT_EQ(boxes(S(), s1)[0].kind, 'S');
  EXPECT_EQ(boxes(S(), s2)[0].number, 1);
  const std::vector<Box> widget = boxes(L(), lines_[1]);
  ASSERT_EQ(widget.size(), 1u);
  EXPECT_EQ(widget[0].kind, 'D');
  EXPECT_DOUBLE_EQ(widget[0].qty, 5);
  EXPECT_DOUBLE_EQ(widget[0].weight, 5);
  EXPECT_DOUBLE_EQ(widget[0].value, 22.5);
  const std::vector<Box> order = boxes(H(), order_);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].number, 1);
  EXPECT_EQ(order[0].kind, 'M');
  EXPECT_DOUBLE_EQ(order[0].qty, 0);
  EXPECT_NEAR(order[0].weight, 5.3, 1e-9);
  EXPECT_NEAR(order[0].value, 672.5, 1e-9);
  EXPECT_NEAR(order[0].freight, 10.95, 1e-9);  // carrier 1: the break of 10
  EXPECT_EQ(order[1].number, 2);
  EXPECT_NEAR(order[1].weight, 491.3, 1e-9);
  EXPECT_NEAR(order[1].value, 3242, 1e-9);
  // Carrier 1 has no break that high; carrier 3 by value: 65 at 1000 and
  // five steps of 12 to 3500.
  EXPECT_NEAR(order[1].freight, 125, 1e-9);
  read(H(), order_);
  EXPECT_NEAR(get<double>(H(), OE_HDR_FREIGHT_TOTAL), 135.95, 1e-9);
  const std::map<int, double> want = fresh_taxes(135.95);
  read(H(), order_);
  for (FieldRef f : kTaxFields) {
    if (f.number == OE_HDR_ORDER_TOTAL.number) continue;
    EXPECT_NEAR(get<double>(H(), f), want.at(f.number), 1e-9) << f.number;
  }
  EXPECT_NEAR(get<double>(H(), OE_HDR_ORDER_TOTAL),
              before_[OE_HDR_ORDER_TOTAL.number] + 135.95 +
                  (want.at(OE_HDR_TAX_TOTAL.number) - before_[OE_HDR_TAX_TOTAL.number]),
              1e-9);
  for (auto [item, qty] : committed_) {
    read(I(), item);
    EXPECT_DOUBLE_EQ(get<double>(I(), IN_ITEM_QTY_COMMITTED), qty) << item;
  }
  std::string faults;
  EXPECT_EQ(demo_.check(&faults), 0) << faults;
}

}  // namespace

namespace {

// ---- the commitment correction ----

class PostPickedCommit : public PostPicked {
 protected:
  Oe04CommitKey key(const char* order = kOrder) {
    Oe04CommitKey k{};
    std::strcpy(k.order_number, order);
    std::strcpy(k.customer, "100002");
    k.warehouse = 1;
    k.date = 38117;
    k.price = 4.5;
    return k;
  }
  struct Commitment {
    std::int32_t record;
    std::string order;
    double qty;
    std::string kind;
    std::int32_t parent;
  };
  // The item's chain walked forwards, checked against the walk backwards.
  std::vector<Commitment> chain(std::int32_t item) {
    read(I(), item);
    const auto first = get<std::int32_t>(I(), IN_ITEM_FIRST_COMMIT);
    const auto last = get<std::int32_t>(I(), IN_ITEM_LAST_COMMIT);
    std::vector<Commitment> out;
    std::int32_t prev = 0;
    for (std::int32_t r = first; r != 0 && out.size() < 50;) {
      read(C(), r);
      EXPECT_EQ(get<std::int32_t>(C(), IN_COMMIT_PREV), prev) << r;
      EXPECT_EQ(get<std::int32_t>(C(), IN_COMMIT_ITEM), item) << r;
      out.push_back({r, text(C(), IN_COMMIT_ORDER_NUMBER), get<double>(C(), IN_COMMIT_QTY),
                     text(C(), IN_COMMIT_KIND), get<std::int32_t>(C(), IN_COMMIT_PARENT)});
      prev = r;
      r = get<std::int32_t>(C(), IN_COMMIT_NEXT);
    }
    EXPECT_EQ(last, prev);
    return out;
  }
  double committed(std::int32_t item) {
    read(I(), item);
    return get<double>(I(), IN_ITEM_QTY_COMMITTED);
  }
  std::int32_t commitments_in_use() {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, C()), RC_OK);
    return h.in_use;
  }
};

// A billed quantity raised by 3 of 5 lowers the order's commitment to 2; by
// 5 it removes the record, wherever it stands in the item's chain, its
// neighbours linked past it.
TEST_F(PostPickedCommit, ReleasingLowersOrRemovesTheOrdersRecord) {
  for (const char* where : {"first", "middle", "last"}) {
    SCOPED_TRACE(where);
    open();
    if (std::strcmp(where, "first") != 0) commit(kWidget, 3, "    0001", "100001");
    add_order(kOrder, {{kWidget, "WIDGET-100", 5, 4.5}});
    if (std::strcmp(where, "last") != 0) commit(kWidget, 4, "    0002", "100001");
    const double before = committed(kWidget);
    std::vector<Commitment> start = chain(kWidget);
    EXPECT_EQ(oe04_correct_commitment(kWidget, -3, key(), "O", "", true), RC_OK);
    std::vector<Commitment> after = chain(kWidget);
    ASSERT_EQ(after.size(), start.size());
    for (std::size_t i = 0; i < after.size(); ++i)
      EXPECT_DOUBLE_EQ(after[i].qty, start[i].qty - (after[i].order == kOrder ? 3 : 0));
    EXPECT_DOUBLE_EQ(committed(kWidget), before - 3);
    EXPECT_EQ(oe04_correct_commitment(kWidget, -2, key(), "O", "", true), RC_OK);
    after = chain(kWidget);
    ASSERT_EQ(after.size(), start.size() - 1);
    for (const Commitment& c : after) EXPECT_NE(c.order, kOrder);
    EXPECT_DOUBLE_EQ(committed(kWidget), before - 5);
    // Delete the others so the next round starts with an empty chain.
    for (const Commitment& c : after) {
      OrderChain ch{0, 0, 0, 0, C(), IN_COMMIT_NEXT.number, IN_COMMIT_PREV.number};
      read(I(), kWidget);
      ASSERT_EQ(oe_chain_ends_slot(0, I(), &ch, IN_ITEM_FIRST_COMMIT.number), RC_OK);
      ASSERT_EQ(oe04_chain_remove(&ch, c.record), RC_OK);
      read(I(), kWidget);
      ASSERT_EQ(oe_chain_ends_slot(1, I(), &ch, IN_ITEM_FIRST_COMMIT.number), RC_OK);
      write(I(), kWidget);
    }
  }
}

// A billed quantity lowered by 2 commits 2 again: a new record of the item
// itself, kind O, after the others.
TEST_F(PostPickedCommit, AddingAppendsARecordOfTheItem) {
  add_order(kOrder, {{kWidget, "WIDGET-100", 5, 4.5}});
  const double before = committed(kWidget);
  EXPECT_EQ(oe04_correct_commitment(kWidget, 2, key(), "O", "", true), RC_OK);
  const std::vector<Commitment> c = chain(kWidget);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_DOUBLE_EQ(c[1].qty, 2);
  EXPECT_EQ(c[1].kind, "O");
  EXPECT_EQ(c[1].parent, kWidget);
  EXPECT_EQ(c[1].order, kOrder);
  EXPECT_DOUBLE_EQ(committed(kWidget), before + 2);
}

// Two cases of tape are 48 in stock: billing 2 cases releases the whole
// record of 48.
TEST_F(PostPickedCommit, TheAmountIsConvertedToTheStockUnit) {
  add_order(kOrder, {{kTape, "TAPE-BLUE", 2, 96}});
  ASSERT_EQ(chain(kTape).size(), 1u);
  EXPECT_DOUBLE_EQ(chain(kTape)[0].qty, 48);
  const double before = committed(kTape);
  EXPECT_EQ(oe04_correct_commitment(kTape, -2, key(), "O", "", true), RC_OK);
  EXPECT_TRUE(chain(kTape).empty());
  EXPECT_DOUBLE_EQ(committed(kTape), before - 48);
}

// A kit whose stock covers what is added commits nothing for its
// components; one without stock commits each component (quantity per kit
// times the shortfall, kind o, 231 the kit), down through a kit of kits.
TEST_F(PostPickedCommit, KitsPassOnlyTheShortfallToTheirComponents) {
  constexpr std::int32_t kOffice = 27;  // KIT-DESK, CHAIR-OFF, FILE-CAB, 2 PAPER-A4
  read(I(), kKitDesk);
  set(I(), IN_ITEM_QTY_ON_HAND, 10.0);
  write(I(), kKitDesk);
  const std::int32_t records = commitments_in_use();
  EXPECT_EQ(oe04_correct_commitment(kKitDesk, 3, key(), "O", "", true), RC_OK);
  EXPECT_EQ(commitments_in_use(), records + 1);  // the kit's own record only
  for (std::int32_t part : {12, 13, 17}) EXPECT_TRUE(chain(part).empty()) << part;
  read(I(), kKitDesk);
  set(I(), IN_ITEM_QTY_ON_HAND, 0.0);
  write(I(), kKitDesk);
  EXPECT_EQ(oe04_correct_commitment(kOffice, 2, key(), "O", "", true), RC_OK);
  struct Want {
    std::int32_t item;
    double qty;
    std::int32_t parent;
  };
  // The office kit has no stock: 2 of each part (4 paper), and the desk
  // kit, having none beyond its 3 committed, passes 2 to its own parts.
  for (const Want& w : {Want{kOffice, 2, kOffice}, Want{kKitDesk, 2, kOffice}, Want{11, 2, kOffice},
                        Want{14, 2, kOffice}, Want{15, 4, kOffice}, Want{12, 2, kKitDesk},
                        Want{13, 2, kKitDesk}, Want{17, 2, kKitDesk}}) {
    SCOPED_TRACE(w.item);
    const std::vector<Commitment> c = chain(w.item);
    ASSERT_FALSE(c.empty());
    EXPECT_DOUBLE_EQ(c.back().qty, w.qty);
    EXPECT_EQ(c.back().kind, w.item == kOffice ? "O" : "o");
    EXPECT_EQ(c.back().parent, w.parent);
  }
}

// A kit that contains itself: 610 names it, that branch stops, the walk
// ends.
TEST_F(PostPickedCommit, AKitThatContainsItselfIsReported) {
  const int comps = oe_in_slot[IN_FILE_COMPONENTS];
  std::int32_t fresh = 0;
  ASSERT_EQ(dd_clear_group(2, comps), RC_OK);
  set(comps, IN_COMP_ITEM, kKitDesk);
  set(comps, IN_COMP_QTY, 1.0);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &fresh, comps, 'A'), RC_OK);
  read(comps, 3);  // the desk kit's last part (STAPLER) now leads to itself
  set(comps, IN_COMP_NEXT, fresh);
  write(comps, 3);
  con_.type("\r\r\r");
  EXPECT_EQ(oe04_correct_commitment(kKitDesk, 1, key(), "O", "", true), RC_OK);
  EXPECT_NE(con_.output().find("Kit Contains Itself Or Is Nested Too Deep: KIT-DESK"),
            std::string::npos);
  ASSERT_EQ(chain(kKitDesk).size(), 1u);  // its own record, none below it
  EXPECT_EQ(chain(17).size(), 1u);
}

// The correction of a posting: in Partial Post a billed change is corrected
// even when nothing is picked; Full Post corrects nothing.
TEST_F(PostPickedCommit, APostingCorrectsItsBilledChange) {
  const std::int32_t order = add_order(kOrder, {{kWidget, "WIDGET-100", 5, 4.5}});
  const std::int32_t line = lines_of(order)[0];
  oe04.use_boxes = 'N';
  oe04.order_rec = order;
  for (int mode : {OE04_FULL, OE04_PARTIAL}) {
    oe04.mode = mode;
    read(H(), order);
    read(L(), line);
    oe04.billed_change = -3;
    EXPECT_EQ(oe04_post_line(0, 1, line), 0);
    EXPECT_DOUBLE_EQ(chain(kWidget).at(0).qty, mode == OE04_FULL ? 5 : 2) << mode;
  }
}

// ---- stations ----

// Another station's change to the item's committed quantity between this
// station's read and its correction is kept.
TEST_F(PostPickedCommit, AnotherStationsChangeToTheItemIsKept) {
  add_order(kOrder, {{kWidget, "WIDGET-100", 5, 4.5}});
  const double before = committed(kWidget);  // this station's read
  ChildStation other([](ChildStation& self) {
    int slot = -1;
    FileListEntry list[] = {{-IN_FILE_ITEMS, DD_SHARED, &slot}, {0, 0, nullptr}};
    if (dd_open_files(IN_MODULE, "01", list) != RC_OK) return 1;
    std::int32_t n = kWidget;
    if (lock_acquire_record_wait(n, slot) != RC_OK) return 2;
    if (rec_op(REC_GROUP_DATA, &n, slot, 'G') != RC_OK) return 3;
    if (oe_add_to_field(IN_ITEM_QTY_COMMITTED.number, OE_DEC_PERCENT, 7, slot) != RC_OK) return 4;
    if (rec_op(REC_GROUP_DATA, &n, slot, 'P') != RC_OK) return 5;
    (void)lock_release_record(n, slot);
    self.signal();
    return 0;
  });
  ASSERT_EQ(other.await(), '.');
  EXPECT_EQ(other.join(), 0);
  EXPECT_EQ(oe04_correct_commitment(kWidget, -3, key(), "O", "", true), RC_OK);
  EXPECT_DOUBLE_EQ(committed(kWidget), before + 7 - 3);
}

// Removing the order's record waits while another station holds its
// neighbour, and relinks it once it is given back.
TEST_F(PostPickedCommit, RemovalWaitsForAHeldNeighbour) {
  add_order(kOrder, {{kWidget, "WIDGET-100", 5, 4.5}});
  commit(kWidget, 4, "    0002", "100001");
  const std::vector<Commitment> start = chain(kWidget);
  ASSERT_EQ(start.size(), 2u);
  LockStation other(IN_MODULE, "01", IN_FILE_COMMITMENTS);
  ASSERT_TRUE(other.hold(start[1].record));
  rec_close_all();
  ChildStation poster([this](ChildStation& self) {
    open();
    self.signal('s');
    const int rc = oe04_correct_commitment(kWidget, -5, key(), "O", "", true);
    self.signal('d');
    return rc;
  });
  ASSERT_EQ(poster.await(), 's');
  open();
  // While the neighbour is held the order's record is still there.
  EXPECT_EQ(rec_is_free(start[0].record, C()), RC_IN_USE);
  other.release();
  ASSERT_EQ(poster.await(), 'd');
  EXPECT_EQ(poster.join(), 0);
  const std::vector<Commitment> after = chain(kWidget);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].order, "    0002");
}

}  // namespace

namespace {

// ---- Partial Post and Exception through the program ----

class PostPickedTyped : public PostPicked {
 protected:
  void SetUp() override {
    PostPicked::SetUp();
    // Billing not linked (the billed quantity is asked), no boxes.
    std::int32_t zero = 0;
    ASSERT_EQ(lock_acquire_record_wait(0, L()), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, L(), 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(1, OE_CTL_BL_COMPANY.number, "00", L()), RC_OK);
    ASSERT_EQ(dd_put_field(1, OE_CTL_USE_BOXES.number, "N", L()), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, L(), 'P'), RC_OK);
    (void)lock_release_record(0, L());
    order_ = add_order(
        kOrder,
        {{kWidget, "WIDGET-100", 5, 4.5}, {kTape, "TAPE-BLUE", 2, 96}, {9, "GLOVES-L", 3, 8.5}});
    lines_ = lines_of(order_);
  }
  std::vector<std::uint8_t> bytes(std::int32_t line) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(file_slots[L()].rec_len));
    EXPECT_EQ(rec_read(r.data(), line, file_slots[L()].rec_len, L()), RC_OK);
    return r;
  }
  std::int32_t order_ = 0;
  std::vector<std::int32_t> lines_;
};

// Row 1 typed: 3 picked, a cost of 2.5, 1 back-ordered, 1 billed; kept
// (Y). Leaving the order: N writes nothing at all; Y posts row 1 as typed
// (its billed change released from the commitment) and the others in full.
TEST_F(PostPickedTyped, ExceptionWritesOnlyWhenTheOrderIsPosted) {
  const std::string row1 = "1\r3\r\r2.5\r1\r1\rY\r";
  std::vector<std::vector<std::uint8_t>> before;
  for (std::int32_t l : lines_) before.push_back(bytes(l));
  EXPECT_NE(run("E\r" + kTyped + "\r" + row1 + "Q\rN\r" + kUp + "Q\r").find("KXOE0002.OVR"),
            std::string::npos)
      << con_.screen();
  for (std::size_t i = 0; i < lines_.size(); ++i) EXPECT_EQ(bytes(lines_[i]), before[i]) << i;
  EXPECT_NE(run("E\r" + kTyped + "\r" + row1 + "Q\rY\r" + kUp + "Q\r").find("KXOE0002.OVR"),
            std::string::npos)
      << con_.screen();
  read(L(), lines_[0]);
  EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_PICKED), 3);
  EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_BACKORDERED), 1);
  EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_BILLED), 1);
  EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_COST), 2.5);
  EXPECT_EQ(get<std::int32_t>(L(), OE_LINE_SHIP_DATE), 38120);
  read(I(), kWidget);
  read(C(), get<std::int32_t>(I(), IN_ITEM_FIRST_COMMIT));
  EXPECT_DOUBLE_EQ(get<double>(C(), IN_COMMIT_QTY), 4);
  for (std::size_t i = 1; i < lines_.size(); ++i) {
    read(L(), lines_[i]);
    EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_PICKED), get<double>(L(), OE_LINE_QTY_ORDERED));
    EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_BACKORDERED), 0);
  }
}

// The 201st exception of an order has no place: 62, the table unchanged.
TEST_F(PostPickedTyped, TheExceptionTableRefusesA201stLine) {
  for (int i = 1; i <= OE04_EXCEPTIONS; ++i) {
    PickException e{};
    e.line = i;
    e.picked = i;
    ASSERT_TRUE(oe04_record_exception(e)) << i;
  }
  PickException again{};
  again.line = 7;
  again.picked = 70;
  EXPECT_TRUE(oe04_record_exception(again));  // an entry of its own is updated
  EXPECT_DOUBLE_EQ(oe04_find_exception(7)->picked, 70);
  PickException extra{};
  extra.line = OE04_EXCEPTIONS + 1;
  EXPECT_FALSE(oe04_record_exception(extra));
  EXPECT_EQ(oe04_find_exception(OE04_EXCEPTIONS + 1), nullptr);
  EXPECT_EQ(oe04.exception_count, OE04_EXCEPTIONS);
  EXPECT_NE(con_.output().find("Invalid Entry"), std::string::npos);
}

// Partial Post: 2 of 5 picked, the back-order proposed as 3, posted; then a
// return line refuses a positive quantity with 309.
TEST_F(PostPickedTyped, PartialPostPostsTheTypedQuantities) {
  EXPECT_NE(run("P\r" + kTyped + "\r1\r2\r\r\r\r\rY\rQ\r" + kUp + "Q\r").find("KXOE0002.OVR"),
            std::string::npos)
      << con_.screen();
  read(L(), lines_[0]);
  EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_PICKED), 2);
  EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_BACKORDERED), 3);
  read(L(), lines_[1]);
  EXPECT_DOUBLE_EQ(get<double>(L(), OE_LINE_QTY_PICKED), 0);
  const std::int32_t returned = add_order(demo::order_text(1).c_str(), {{kWidget, "WIDGET-100", -5, 4.5}}, false);
  const std::int32_t line = lines_of(returned)[0];
  EXPECT_NE(run("P\r" + demo::order_typed(1) + "\r1\r2\r" + kUp + "Q\r" + kUp + "Q\r").find("KXOE0002.OVR"),
            std::string::npos)
      << con_.screen();
  EXPECT_NE(con_.output().find("Quantity Sign May Not Change"), std::string::npos);
  EXPECT_DOUBLE_EQ(line_value(line, OE_LINE_QTY_PICKED), 0);
}

// ---- choosing an order ----

// A typed number is found exactly (33 when not on file); RTN takes the next
// order after the one found last, and after the last order message 5; an
// order another station holds is refused with 6.
TEST_F(PostPickedTyped, TheOrderIsChosenByNumberOrTheNextOne) {
  const std::string keys = "P\r" + demo::last_order_typed() + "\rQ\r\rQ\r\r777\r" + kUp + "Q\r";
  // The line choice of the order that RTN found after leaving the demo's last.
  const std::size_t at_next = keys.find("Q\r\rQ") + 3;
  EXPECT_NE(run(keys).find("KXOE0002.OVR"), std::string::npos) << con_.screen();
  EXPECT_NE(con_.row_at_key(at_next, 2).find(kTyped), std::string::npos)
      << con_.screen_at_key(at_next);
  EXPECT_NE(con_.output().find("No More Records In KXOE0101.DAT"), std::string::npos);
  EXPECT_NE(con_.output().find("Not On File"), std::string::npos);
  LockStation other(OE_MODULE, "01", OE_FILE_ORDER_HEADERS);
  ASSERT_TRUE(other.hold(order_));
  EXPECT_NE(run("P\r" + kTyped + "\r" + kUp + "Q\r").find("KXOE0002.OVR"), std::string::npos);
  EXPECT_NE(con_.output().find("Record In Use By Another Station"), std::string::npos);
  other.release();
}

}  // namespace

namespace {

// ---- serial numbers ----

class PostPickedSerials : public PostPicked {
 protected:
  void SetUp() override {
    PostPicked::SetUp();
    set_control(OE_CTL_USE_BOXES, "N");
  }
  void set_control(FieldRef f, const char* v) {
    std::int32_t zero = 0;
    ASSERT_EQ(lock_acquire_record_wait(0, L()), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, L(), 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(1, f.number, v, L()), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, L(), 'P'), RC_OK);
    (void)lock_release_record(0, L());
  }
  std::vector<std::string> serials_of(int owner_slot, FieldRef first, int member_slot,
                                      FieldRef number, FieldRef next, std::int32_t owner) {
    read(owner_slot, owner);
    std::vector<std::string> out;
    for (std::int32_t r = get<std::int32_t>(owner_slot, first); r != 0 && out.size() < 20;) {
      read(member_slot, r);
      out.push_back(text(member_slot, number));
      r = get<std::int32_t>(member_slot, next);
    }
    return out;
  }
  std::vector<std::string> item_list(std::int32_t item) {
    return serials_of(I(), IN_ITEM_FIRST_SERIAL, IS(), IN_SER_NUMBER, IN_SER_NEXT, item);
  }
  std::vector<std::string> line_list(std::int32_t line) {
    return serials_of(L(), OE_LINE_FIRST_SERIAL, S(), OE_SER_NUMBER, OE_SER_NEXT, line);
  }
};

// Sure off: A100 is added to the lamp's list at once (149), consecutive
// numbers go on with A101 and A102 of 1 each and a last A103 of 0.5.
TEST_F(PostPickedSerials, ConsecutiveNumbersEndWithTheRest) {
  constexpr std::int32_t kLamp = 13;
  const std::int32_t order = add_order(kOrder, {{kLamp, "LAMP-DESK", 3.5, 34, 3, 'Y'}}, false);
  const std::int32_t line = lines_of(order)[0];
  EXPECT_NE(run("T\rF\r" + kTyped + "\rA100\r1\rY\r\r\r\r" + kUp + "Q\r").find("KXOE0002.OVR"),
            std::string::npos)
      << con_.screen();
  EXPECT_EQ(item_list(kLamp), (std::vector<std::string>{"A100", "A101", "A102", "A103"}));
  EXPECT_EQ(line_list(line), (std::vector<std::string>{"A103", "A102", "A101", "A100"}));
  read(L(), line);
  read(S(), get<std::int32_t>(L(), OE_LINE_FIRST_SERIAL));
  EXPECT_DOUBLE_EQ(get<double>(S(), OE_SER_QTY), 0.5);
  EXPECT_DOUBLE_EQ(line_value(line, OE_LINE_QTY_PICKED), 3.5);
  EXPECT_NE(con_.output().find("Serial Number Not On File For This Item"), std::string::npos);
}

// A number not on the list goes to its place in ascending order; a blank
// number for an item with numbers on file is refused.
TEST_F(PostPickedSerials, NewNumbersTakeTheirPlaceInTheList) {
  const std::int32_t order = add_order(kOrder, {{kWatch, "WATCH-GLD", 1, 650, 0.3, 'Y'}}, false);
  read(L(), lines_of(order)[0]);
  oe04.sure = false;
  for (const char* n : {"GW-2000", "GW-0999", "GW-10015"}) EXPECT_EQ(oe04_check_serial(n), 0) << n;
  EXPECT_EQ(item_list(kWatch), (std::vector<std::string>{"GW-0999", "GW-1001", "GW-10015",
                                                         "GW-1002", "GW-1003", "GW-2000"}));
  read(L(), lines_of(order)[0]);
  msg_shown = 0;
  EXPECT_EQ(oe04_check_serial(""), RC_BACK);
  EXPECT_NE(con_.output().find("Invalid Entry"), std::string::npos);
  EXPECT_EQ(item_list(kWatch).size(), 6u);
}

// A serial quantity above what is left is refused and asked again; a line
// abandoned after one serial keeps its own serial only, not those of the
// line posted before it.
TEST_F(PostPickedSerials, AnAbandonedLineKeepsItsOwnSerials) {
  constexpr std::int32_t kLamp = 13, kStapler = 17;
  const std::int32_t order = add_order(
      kOrder, {{kLamp, "LAMP-DESK", 2, 34, 3, 'Y'}, {kStapler, "STAPLER", 2, 13, 1, 'Y'}}, false);
  const std::vector<std::int32_t> lines = lines_of(order);
  const std::string keys = "T\rF\r" + kTyped +
                           "\r"
                           "L1\r1\rN\rL2\r\rN\r"  // the lamps: L1 and L2
                           "S1\r5\r1\rN\r"        // a stapler: 5 refused, 1
                           + kUp + kUp + "Q\r";   // the next number abandoned, the menu
  EXPECT_NE(run(keys).find("KXOE0002.OVR"), std::string::npos) << con_.screen();
  EXPECT_DOUBLE_EQ(line_value(lines[0], OE_LINE_QTY_PICKED), 2);
  EXPECT_DOUBLE_EQ(line_value(lines[1], OE_LINE_QTY_PICKED), 1);
  EXPECT_DOUBLE_EQ(line_value(lines[1], OE_LINE_QTY_BACKORDERED), 1);
  EXPECT_EQ(line_list(lines[1]), std::vector<std::string>{"S1"});
  EXPECT_NE(con_.output().find("Invalid Entry"), std::string::npos);
}

// ---- boxes and freight ----

class PostPickedBoxes : public PostPicked {
 protected:
  std::vector<int> order_boxes(std::int32_t order) {
    read(H(), order);
    std::vector<int> out;
    for (std::int32_t r = get<std::int32_t>(H(), OE_HDR_FIRST_BOX); r != 0 && out.size() < 20;) {
      read(B(), r);
      EXPECT_EQ(text(B(), OE_BOX_OWNER_KIND), "M");
      out.push_back(get<std::uint8_t>(B(), OE_BOX_NUMBER));
      r = get<std::int32_t>(B(), OE_BOX_NEXT);
    }
    return out;
  }
};

// Boxes 3, then 2: the order's boxes stay ascending and Prepare Orders'
// walk finds box 2; 256 is refused and 0 is box 1; the tape is proposed in
// its own unit, cases.
TEST_F(PostPickedBoxes, OrderBoxesStayInNumberOrder) {
  const std::int32_t order = add_order(
      kOrder,
      {{kWidget, "WIDGET-100", 5, 4.5}, {9, "GLOVES-L", 3, 8.5}, {kTape, "TAPE-BLUE", 2, 96}},
      false);
  const std::string keys = "F\r" + kTyped + "\rY\r3\r\r256\r2\r\r0\r";
  const std::size_t tape_quantity = keys.size();
  EXPECT_NE(run(keys + "\r" + kUp + "Q\r").find("KXOE0002.OVR"), std::string::npos)
      << con_.screen();
  EXPECT_EQ(order_boxes(order), (std::vector<int>{1, 2, 3}));
  EXPECT_NE(con_.output().find("Invalid Entry"), std::string::npos);
  EXPECT_NE(con_.row_at_key(tape_quantity, 20).find("2.00"), std::string::npos)
      << con_.row_at_key(tape_quantity, 20);
  read(H(), order);
  oe_prep.order_rec = order;
  OeBoxFound found{};
  ASSERT_EQ(oe_find_box(2, &found), RC_OK);
  EXPECT_NE(found.recno, 0);
  EXPECT_EQ(get<std::uint8_t>(B(), OE_BOX_NUMBER), 2);
}

// With the box file full the first new box is refused with 115 naming the
// file; the line keeps what was boxed (nothing) and the posting stops.
TEST_F(PostPickedBoxes, AFullBoxFileSettlesTheLine) {
  const std::int32_t order =
      add_order(kOrder, {{kWidget, "WIDGET-100", 5, 4.5}, {9, "GLOVES-L", 3, 8.5}}, false);
  msg_shown = 1;  // the last add's "File Full" is not the test's
  for (int n = 0; n < 1000; ++n) {
    std::int32_t r = 0;
    ASSERT_EQ(dd_clear_group(2, B()), RC_OK);
    if (rec_op(REC_GROUP_DATA, &r, B(), 'A') != RC_OK) break;
  }

  msg_shown = 0;
  // The window of 115 waits for a key.
  EXPECT_NE(run("F\r" + kTyped + "\rY\r1\r\r" + kUp + "Q\r").find("KXOE0002.OVR"),
            std::string::npos)
      << con_.screen();
  EXPECT_NE(con_.output().find("No Room For Another Box: KXOE0108.DAT"), std::string::npos);
  for (std::int32_t line : lines_of(order)) {
    EXPECT_DOUBLE_EQ(line_value(line, OE_LINE_QTY_PICKED), 0);
    EXPECT_DOUBLE_EQ(line_value(line, OE_LINE_QTY_BACKORDERED),
                     line_value(line, OE_LINE_QTY_ORDERED));
  }
}

// The freight of an empty box is priced (carrier 1's first break), and
// nothing without billing.
TEST_F(PostPickedBoxes, AnEmptyBoxIsPriced) {
  double f = 0;
  ASSERT_EQ(dd_clear_group(2, B()), RC_OK);
  EXPECT_EQ(oe04_box_freight(1, 0, 0, 'N', &f), RC_OK);
  EXPECT_DOUBLE_EQ(f, 4.25);
  EXPECT_EQ(oe04_box_freight(1, 0, 0, 'Y', &f), RC_OK);
  EXPECT_DOUBLE_EQ(f, 4.25 + 5.50);  // with C.O.D.
  oe04.bl_linked = false;
  EXPECT_EQ(oe04_box_freight(1, 10, 10, 'N', &f), RC_OK);
  EXPECT_DOUBLE_EQ(f, 0);
}

// The order box's freight changes the freight and order totals; its tax
// follows only when the order is not exempt (107) and receivables is
// linked.
TEST_F(PostPickedBoxes, FreightIsTaxedUnlessTheOrderIsExemptOrNotLinked) {
  struct Case {
    const char* exempt;
    bool ar_linked;
    bool taxed;
  } cases[] = {{"", true, true}, {"EX-1", true, false}, {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "exempt '" << c.exempt << "' linked " << c.ar_linked);
    const std::int32_t order = add_order(kOrder, {{kWidget, "WIDGET-100", 5, 4.5}}, false);
    read(H(), order);
    set_text(H(), OE_HDR_TAX_EXEMPT, c.exempt);
    write(H(), order);
    const double tax = get<double>(H(), OE_HDR_TAX_TOTAL);
    const double area = get<double>(H(), OE_HDR_AREA_TAX1);
    const double total = get<double>(H(), OE_HDR_ORDER_TOTAL);
    oe04.order_rec = order;
    oe04.ar_linked = c.ar_linked;
    ASSERT_EQ(oe04_update_order_box(1, 9, 2), RC_OK);
    ASSERT_EQ(oe04_update_order_box(1, 4.5, 1), RC_OK);  // weight 3: the break of 5
    read(H(), order);
    EXPECT_DOUBLE_EQ(get<double>(H(), OE_HDR_FREIGHT_TOTAL), 7.40);
    const double freight_tax = c.taxed ? 0.44 : 0;  // 6 % of 7.40
    EXPECT_NEAR(get<double>(H(), OE_HDR_TAX_TOTAL), tax + freight_tax, 1e-9);
    EXPECT_NEAR(get<double>(H(), OE_HDR_AREA_TAX1), area + freight_tax, 1e-9);
    EXPECT_NEAR(get<double>(H(), OE_HDR_ORDER_TOTAL), total + 7.40 + freight_tax, 1e-9);
    open();
  }
}

}  // namespace

namespace {

// With a single free record left in the serial file the serial is refused
// with 31 naming the file and the quantity asked again; backing out of it
// and of the number abandons the line with nothing recorded.
TEST_F(PostPickedSerials, AlmostFullSerialFileRefusesTheSerial) {
  const std::int32_t order = add_order(kOrder, {{kWatch, "WATCH-GLD", 1, 650, 0.3, 'Y'}}, false);
  const std::int32_t line = lines_of(order)[0];
  msg_shown = 1;
  for (int n = 0; n < 1000; ++n) {
    RecordFileHeader h{};
    ASSERT_EQ(rec_read_header(&h, S()), RC_OK);
    if (h.capacity - h.in_use <= 1) break;
    std::int32_t r = 0;
    ASSERT_EQ(dd_clear_group(2, S()), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, S(), 'A'), RC_OK);
  }
  const std::string keys = "F\r" + kTyped + "\rY\rGW-1001\rY\r\r\r\r" + kUp + kUp + kUp + "Q\r";
  EXPECT_NE(run(keys).find("KXOE0002.OVR"), std::string::npos) << con_.screen();
  EXPECT_NE(con_.output().find("File Full: KXOE0109.DAT"), std::string::npos);
  EXPECT_TRUE(line_list(line).empty());
  EXPECT_DOUBLE_EQ(line_value(line, OE_LINE_QTY_PICKED), 0);
}

}  // namespace

namespace {

// Full Post stops after a line whose box dialog was abandoned: that line
// keeps what was boxed, the lines after it are not posted.
TEST_F(PostPickedBoxes, FullPostStopsAfterAnAbandonedLine) {
  const std::int32_t order = add_order(
      kOrder,
      {{kWidget, "WIDGET-100", 5, 4.5}, {9, "GLOVES-L", 3, 8.5}, {kTape, "TAPE-BLUE", 2, 96}},
      false);
  const std::vector<std::int32_t> lines = lines_of(order);
  // Widgets: 2 in box 1, then back out of the box number.
  EXPECT_NE(run("F\r" + kTyped + "\rY\r1\r2\r" + kUp + kUp + "Q\r").find("KXOE0002.OVR"),
            std::string::npos)
      << con_.screen();
  EXPECT_DOUBLE_EQ(line_value(lines[0], OE_LINE_QTY_PICKED), 2);
  EXPECT_DOUBLE_EQ(line_value(lines[0], OE_LINE_QTY_BACKORDERED), 3);
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_DOUBLE_EQ(line_value(lines[i], OE_LINE_QTY_PICKED), 0) << i;
}

}  // namespace
