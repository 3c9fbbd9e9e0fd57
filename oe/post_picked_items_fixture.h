// A picking order for the tests of Post Picked Items (oe/post_picked_items.h):
// added to a kit-made demo copy through the record layer, on the slots the
// program opens (oe04_open_files), with its lines' taxes through
// oe_sales_tax and its stock lines committed as Update Inventory leaves
// them (a commitment record per item, 231 the item, the item's 142 raised).
// The order of the tests takes the demo's next number (kOrder) for 100002
// (tax area 1, carrier 1, warehouse 1): a serial-tracked watch, widgets, tape in cases of 24 and a
// kit whose stock is 0. For tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_chain.h"
#include "oe/oe_prepare.h"
#include "oe/oe_tax.h"
#include "tests/support/demo_numbers.h"

namespace oe04_test {

constexpr std::int32_t kWatch = 19;
constexpr std::int32_t kWidget = 1;
constexpr std::int32_t kTape = 8;
constexpr std::int32_t kKitDesk = 26;
const std::string kUp = "\x1b[A";
// The test order's number as stored and as typed: the demo's next one.
inline const std::string kOrderText = demo::next_order_text();
inline const char* const kOrder = kOrderText.c_str();
inline const std::string kTyped = demo::next_order_typed();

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
inline std::vector<LineSpec> picking_lines() {
  return {{kWatch, "WATCH-GLD", 2, 650, 0.3, 'Y'},
          {kWidget, "WIDGET-100", 5, 4.5, 1.0},
          {kTape, "TAPE-BLUE", 2, 96, 0.5},
          {kKitDesk, "KIT-DESK", 5, 480, 98}};
}

template <typename T>
inline T get(int slot, FieldRef f) {
  T v{};
  EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK) << f.number;
  return v;
}

inline std::string text(int slot, FieldRef f) {
  char v[64] = {};
  EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK) << f.number;
  std::string t = v;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

inline void read(int slot, std::int32_t n) {
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK) << n;
}
inline void write(int slot, std::int32_t n) {
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK) << n;
}
template <typename T>
inline void set(int slot, FieldRef f, T v) {
  ASSERT_EQ(dd_put_field(f.group, f.number, &v, slot), RC_OK) << f.number;
}
inline void set_text(int slot, FieldRef f, const char* v) {
  ASSERT_EQ(dd_put_field(f.group, f.number, v, slot), RC_OK) << f.number;
}

inline int H() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
inline int L() { return oe_slot[OE_FILE_ORDER_LINES]; }
inline int B() { return oe_slot[OE_FILE_BOXES]; }
inline int S() { return oe_slot[OE_FILE_LINE_SERIALS]; }
inline int I() { return oe_in_slot[IN_FILE_ITEMS]; }
inline int C() { return oe_in_slot[IN_FILE_COMMITMENTS]; }
inline int IS() { return oe_in_slot[IN_FILE_SERIALS]; }

// The order-entry and inventory files of company 01 that the picking order
// is written through, into oe_slot and oe_in_slot (for a test that does not
// start the program's routines).
inline void open_order_files() {
  oe_clear_slots();
  std::vector<FileListEntry> oe, in;
  for (int f : {1, 2, 3, 8, 9})
    oe.push_back({static_cast<std::int16_t>(-f), DD_SHARED, &oe_slot[f]});
  for (int f : {1, 3, 4, 8, 9, 10, 13})
    in.push_back({static_cast<std::int16_t>(-f), DD_SHARED, &oe_in_slot[f]});
  oe.push_back({0, 0, nullptr});
  in.push_back({0, 0, nullptr});
  ASSERT_EQ(dd_open_files(OE_MODULE, "01", oe.data()), RC_OK);
  ASSERT_EQ(dd_open_files(IN_MODULE, "01", in.data()), RC_OK);
}

inline double stock_qty(const LineSpec& s) { return s.item == kTape ? s.ordered * 24 : s.ordered; }
inline int open_ar_taxes() {
  int slot = -1;
  FileListEntry list[] = {{-AR_FILE_TAX_CODES, DD_LOOKUP, &slot}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files(AR_MODULE, "01", list), RC_OK);
  return slot;
}

// A commitment record as Update Inventory leaves it, appended to the
// item's chain, and the item's 142 raised by it.
inline void commit(std::int32_t item, double qty, const char* order, const char* customer,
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
inline std::int32_t add_order(const char* number, const std::vector<LineSpec>& lines,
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
    if (s.item > 0) {
      oe_sales_tax(s.ordered, s.price * s.ordered, 'Y', 0);
      (void)oe_add_to_field(OE_HDR_MERCH_TOTAL.number, OE_DEC_MONEY, s.price * s.ordered, H());
    }
  }
  oe_tax_forget();
  EXPECT_EQ(oe_order_total(), RC_OK);
  EXPECT_EQ(oe_chain_ends(1, OE_FILE_ORDER_HEADERS, &chain, OE_HDR_FIRST_LINE.number), RC_OK);
  write(H(), order);
  if (with_commitments)
    for (const LineSpec& s : lines)
      if (s.item > 0) commit(s.item, stock_qty(s), number, "100002");
  return order;
}
}  // namespace oe04_test
