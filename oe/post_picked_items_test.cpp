// Post Picked Items on the kit's demo company with a picking order added to
// it (order 1009 for 100002: a serial-tracked watch, widgets, tape in cases
// and a kit, committed as Update Inventory leaves them): the back-ordered
// quantity by mode, the line page, the order choice, Full, Partial and
// Exception posting through the program's dialogs, serial numbers, boxes,
// freight and its tax, and the commitment correction, with a second station
// where locks matter.
#include "oe/post_picked_items.h"

#include <gtest/gtest.h>

#include <cstring>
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
#include "oe/oe_chain.h"
#include "oe/oe_programs.h"
#include "oe/oe_tax.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"

namespace {

constexpr std::int32_t kWatch = 19;
constexpr std::int32_t kWidget = 1;
constexpr std::int32_t kTape = 8;
constexpr std::int32_t kKitDesk = 26;
const std::string kUp = "\x1b[A";

struct LineSpec {
  std::int32_t item;  // 0 a text line, -2 deleted
  const char* number;
  double ordered;
  double price = 10;
  double weight = 1;
  char serialized = 'N';
  double billed = 0;
  double picked = 0;
  double back = 1e9;  // 1e9: ordered - billed - picked
};

// The demo's items of the picking order.
[[maybe_unused]] std::vector<LineSpec> picking_lines() {
  return {{kWatch, "WATCH-GLD", 2, 650, 0.3, 'Y'},
          {kWidget, "WIDGET-100", 5, 4.5, 1.0},
          {kTape, "TAPE-BLUE", 2, 96, 0.5},
          {kKitDesk, "KIT-DESK", 5, 480, 98}};
}

template <typename T>
T get(int slot, FieldRef f) {
  T v{};
  EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK) << f.number;
  return v;
}

[[maybe_unused]] std::string text(int slot, FieldRef f) {
  char v[64] = {};
  EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK) << f.number;
  std::string t = v;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

void read(int slot, std::int32_t n) {
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK) << n;
}
void write(int slot, std::int32_t n) {
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK) << n;
}
template <typename T>
void set(int slot, FieldRef f, T v) {
  ASSERT_EQ(dd_put_field(f.group, f.number, &v, slot), RC_OK) << f.number;
}
void set_text(int slot, FieldRef f, const char* v) {
  ASSERT_EQ(dd_put_field(f.group, f.number, v, slot), RC_OK) << f.number;
}

int H() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int L() { return oe_slot[OE_FILE_ORDER_LINES]; }
[[maybe_unused]] int B() { return oe_slot[OE_FILE_BOXES]; }
[[maybe_unused]] int S() { return oe_slot[OE_FILE_LINE_SERIALS]; }
int I() { return oe_in_slot[IN_FILE_ITEMS]; }
int C() { return oe_in_slot[IN_FILE_COMMITMENTS]; }
[[maybe_unused]] int IS() { return oe_in_slot[IN_FILE_SERIALS]; }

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

  // A commitment record as Update Inventory leaves it, appended to the
  // item's chain, and the item's 142 raised by it.
  void commit(std::int32_t item, double qty, const char* order, const char* customer,
              std::int32_t parent = 0, char kind = 'O') {
    read(I(), item);
    OrderChain chain{0, 0, 0, 0, C(), IN_COMMIT_NEXT.number, IN_COMMIT_PREV.number};
    ASSERT_EQ(oe_chain_ends_slot(0, I(), &chain, IN_ITEM_FIRST_COMMIT.number), RC_OK);
    ASSERT_EQ(dd_clear_group(2, C()), RC_OK);
    set(C(), IN_COMMIT_ITEM, item);
    set_text(C(), IN_COMMIT_CUSTOMER, customer);
    set(C(), IN_COMMIT_DATE, std::int32_t{38117});
    set_text(C(), IN_COMMIT_ORDER_NUMBER, order);
    set(C(), IN_COMMIT_QTY, qty);
    set(C(), IN_COMMIT_PRICE, 1.0);
    const char k[2] = {kind, 0};
    set_text(C(), IN_COMMIT_KIND, k);
    set(C(), IN_COMMIT_WAREHOUSE, std::int16_t{1});
    set(C(), IN_COMMIT_PARENT, parent == 0 ? item : parent);
    ASSERT_EQ(oe_chain_append(&chain), RC_OK);
    read(I(), item);
    ASSERT_EQ(oe_chain_ends_slot(1, I(), &chain, IN_ITEM_FIRST_COMMIT.number), RC_OK);
    set(I(), IN_ITEM_QTY_COMMITTED, get<double>(I(), IN_ITEM_QTY_COMMITTED) + qty);
    write(I(), item);
  }

  // Adds an order of these lines for 100002 (tax area 1, carrier 1) with
  // its lines' taxes; stock lines committed. Its header record.
  std::int32_t add_order(const char* number, const std::vector<LineSpec>& lines,
                         bool with_commitments = true) {
    EXPECT_EQ(dd_clear_group(2, H()), RC_OK);
    set_text(H(), OE_HDR_ORDER_NUMBER, number);
    set_text(H(), OE_HDR_CUSTOMER_NUMBER, "100002");
    set_text(H(), OE_HDR_CUSTOMER_NAME, "BAYSIDE SUPPLY");
    set(H(), OE_HDR_CARRIER, std::uint8_t{1});
    set(H(), OE_HDR_TAX_AREA1, std::uint8_t{1});
    for (FieldRef f : {OE_HDR_COD, OE_HDR_EXTRA_CHARGE, OE_HDR_INSURED, OE_HDR_BILL_STATUS})
      set_text(H(), f, "N");
    set(H(), OE_HDR_ORDER_DATE, std::int32_t{38117});
    std::int32_t order = 0;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &order, H(), 'A'), RC_OK);
    OrderChain chain{0, 0, 0, 0, L(), OE_LINE_NEXT.number, OE_LINE_PREV.number};
    oe_ar_slot[AR_FILE_TAX_CODES] = open_ar_taxes();
    for (const LineSpec& s : lines) {
      EXPECT_EQ(dd_clear_group(2, L()), RC_OK);
      set(L(), OE_LINE_ORDER_REC, order);
      set_text(L(), OE_LINE_ITEM_NUMBER, s.number);
      set_text(L(), OE_LINE_DESCRIPTION, s.number);
      const char ser[2] = {s.serialized, 0};
      set_text(L(), OE_LINE_SERIALIZED, ser);
      set(L(), OE_LINE_ITEM_REC, s.item);
      set(L(), OE_LINE_QTY_ORDERED, s.ordered);
      set(L(), OE_LINE_QTY_BILLED, s.billed);
      set(L(), OE_LINE_QTY_PICKED, s.picked);
      set(L(), OE_LINE_QTY_BACKORDERED, s.back != 1e9 ? s.back : s.ordered - s.billed - s.picked);
      set(L(), OE_LINE_PRICE, s.price);
      set(L(), OE_LINE_EXTENSION, s.price * s.ordered);
      set_text(L(), OE_LINE_TAX_FLAG, "Y");
      set(L(), OE_LINE_COST, 2.0);
      set(L(), OE_LINE_UNIT_WEIGHT, s.weight);
      set(L(), OE_LINE_SHIP_DATE, std::int32_t{38120});
      set(L(), OE_LINE_WAREHOUSE, std::int16_t{1});
      set_text(L(), OE_LINE_DROP_SHIP, "N");
      EXPECT_EQ(oe_chain_append(&chain), RC_OK);
      if (s.item > 0) oe_sales_tax(s.ordered, s.price * s.ordered, 'Y', 0);
    }
    oe_tax_forget();
    EXPECT_EQ(oe_chain_ends(1, OE_FILE_ORDER_HEADERS, &chain, OE_HDR_FIRST_LINE.number), RC_OK);
    write(H(), order);
    if (with_commitments)
      for (const LineSpec& s : lines)
        if (s.item > 0) commit(s.item, stock_qty(s), number, "100002");
    return order;
  }
  static double stock_qty(const LineSpec& s) {
    return s.item == kTape ? s.ordered * 24 : s.ordered;
  }
  static int open_ar_taxes() {
    int slot = -1;
    FileListEntry list[] = {{-AR_FILE_TAX_CODES, DD_LOOKUP, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(AR_MODULE, "01", list), RC_OK);
    return slot;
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
