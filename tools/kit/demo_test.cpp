// The demo company written from the repository's kit sources: it passes the
// kit's check, its control records carry the decimals and links, and the
// carrier, tax and item data read back through the system's own routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bl/bl_carrier.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_kit.h"
#include "oe/oe_linked.h"
#include "oe/oe_round.h"
#include "oe/oe_tax.h"
#include "tests/support/demo_numbers.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

// The demo set is written once for the suite and shared by its tests, so a test that writes to it
// must put it back. Before each test kit_prepare runs again with false, and no kit_run follows.
class Demo : public ::testing::Test {
 protected:
  static TempDir* dir;

  static void SetUpTestSuite() {
    dir = new TempDir;
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, dir->path(), "", true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
  }
  static void TearDownTestSuite() {
    rec_close_all();
    delete dir;
  }
  void SetUp() override {
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, dir->path(), "", false), 0);
  }
  void TearDown() override { rec_close_all(); }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << " " << file;
    return slot;
  }
  static int faults() {
    // Ends with rec_close_all, so slots a test opened earlier cannot be used after a call; the
    // files have to be opened again.
    KitContext ctx;
    EXPECT_EQ(kit_prepare(ctx, dir->path(), "", false), 0);
    EXPECT_EQ(kit_run(ctx, true), 0);
    rec_close_all();
    return ctx.faults;
  }
  static std::string text(FieldRef f, int slot) {
    // The zeroed buffer ends the text and trailing blanks are cut, so a field of blanks gives an
    // empty string.
    char buf[256] = {};
    EXPECT_EQ(dd_get_field(f.group, f.number, buf, slot), RC_OK);
    std::string s(buf);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TempDir* Demo::dir = nullptr;

TEST_F(Demo, PassesTheKitsCheck) { EXPECT_EQ(faults(), 0); }

TEST_F(Demo, OrderControlRecordHasTheDecimalsAndLinks) {
  const int s = open(OE_MODULE, OE_FILE_ORDER_LINES);
  // Reads the control record into the slot, where text() later finds the next order number: the
  // field calls take a slot but no record number.
  std::int32_t zero = 0;
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, s, 'G'), RC_OK);
  ASSERT_EQ(oe_load_decimals(s), RC_OK);
  EXPECT_EQ(oe_decimals[OE_DEC_PRICE], 2);
  EXPECT_EQ(oe_decimals[OE_DEC_WEIGHT], 2);
  for (FieldRef f : {OE_CTL_AR_COMPANY, OE_CTL_BL_COMPANY, OE_CTL_IN_COMPANY, OE_CTL_PO_COMPANY}) {
    char code[3];
    EXPECT_TRUE(oe_linked_company(f, s, code)) << f.number;
    EXPECT_STREQ(code, "01");
  }
  EXPECT_EQ(text(OE_CTL_NEXT_ORDER_NUMBER, s), demo::next_order_text());  // after the demo orders
}

TEST_F(Demo, CarriersAndTheZoneChartReadBack) {
  const int s = open(BL_MODULE, BL_FILE_CARRIERS);
  CarrierControl ctl{};
  ASSERT_EQ(bl_carrier_get_control(s, &ctl), RC_OK);
  // The count bounds the carrier numbers, free ones included: 4 is within it but free, 11 is past
  // it, and both give RC_NOT_FOUND below.
  EXPECT_EQ(ctl.count, 10);
  EXPECT_EQ(ctl.rows_used, 5);
  // The first three ZIP digits pick the zone, and the zone picks the carrier: 627 gives zone 5,
  // which gives carrier 1, the record read next.
  const int zone = bl_zone_for_zip3(ctl, 627);  // Springfield 62701
  EXPECT_EQ(zone, 5);
  EXPECT_EQ(bl_zone_carrier(ctl, zone), 1);
  CarrierRecord c{};
  ASSERT_EQ(bl_carrier_get(1, ctl, s, &c), RC_OK);
  EXPECT_EQ(std::strncmp(c.name, "UPS02 GROUND", 12), 0);
  EXPECT_EQ(bl_carrier_breaks_used(c), 7);
  EXPECT_EQ(c.rates[6], 31.60);
  // Carrier 1 continues at 3, which is the record read next; its rates go by value.
  EXPECT_EQ(c.continuation, 3);
  ASSERT_EQ(bl_carrier_get(3, ctl, s, &c), RC_OK);
  EXPECT_EQ(c.rate_basis, BL_CAR_RATE_BY_VALUE);
  EXPECT_EQ(bl_carrier_get(4, ctl, s, &c), RC_NOT_FOUND);   // free
  EXPECT_EQ(bl_carrier_get(11, ctl, s, &c), RC_NOT_FOUND);  // above the count
}

TEST_F(Demo, TaxCodesCustomersAndItemsAreThere) {
  const int tax = open(AR_MODULE, AR_FILE_TAX_CODES);
  std::int32_t three = 3;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &three, tax, 'G'), RC_OK);
  // dd_get_field is told no type or size, so each variable has to match its field: one byte for
  // the next code, a double for the bracket.
  std::uint8_t next = 0;
  double bracket = 0;
  ASSERT_EQ(dd_get_field(2, AR_TAX_NEXT_CODE.number, &next, tax), RC_OK);
  ASSERT_EQ(dd_get_field(2, AR_TAX_BRACKET.number, &bracket, tax), RC_OK);
  EXPECT_EQ(next, 4);
  EXPECT_EQ(bracket, 1000.0);

  const int cust = open(AR_MODULE, AR_FILE_CUSTOMERS);
  std::int32_t five = 5;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &five, cust, 'G'), RC_OK);
  EXPECT_FALSE(text(AR_CUST_TAX_EXEMPT, cust).empty());
  std::int32_t three_c = 3;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &three_c, cust, 'G'), RC_OK);
  double limit = 0, balance = 0;
  ASSERT_EQ(dd_get_field(2, AR_CUST_CREDIT_LIMIT.number, &limit, cust), RC_OK);
  ASSERT_EQ(dd_get_field(2, AR_CUST_BALANCE.number, &balance, cust), RC_OK);
  EXPECT_GT(balance, limit);

  const int items = open(IN_MODULE, IN_FILE_ITEMS);
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, items), RC_OK);
  EXPECT_EQ(h.in_use, 31);
  std::int32_t kit = 27;  // the kit of kits
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &kit, items, 'G'), RC_OK);
  EXPECT_EQ(text(IN_ITEM_IS_KIT, items), "Y");
}

// The kit of kits explodes into the desk kit's components and its own.
TEST_F(Demo, TheKitOfKitsExplodesDepthFirst) {
  const int items = open(IN_MODULE, IN_FILE_ITEMS);
  const int components = open(IN_MODULE, IN_FILE_COMPONENTS);
  struct Seen {
    std::int32_t item;
    int level;
    double quantity;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  // Having no captures, the lambda can be passed as a plain function pointer, and the vector
  // reaches it through ctx. It returns 0 on each visit, and the walk goes on through all seven
  // components.
  auto visit = [](void* ctx, OeKitComponent& c) {
    static_cast<std::vector<Seen>*>(ctx)->push_back({c.item, c.level, c.quantity});
    return 0;
  };
  ASSERT_EQ(oe_kit_walk({items, components, 0}, 27, 3, visit, &seen), RC_OK);
  // Three of item 27 are asked for. Item 26 comes first at level 1, followed at once by its own
  // 12, 13 and 17 at level 2; then the walk returns to level 1 for 11, 14 and 15. Item 15 shows 6
  // because each kit takes two.
  const std::vector<Seen> want = {{26, 1, 3}, {12, 2, 3}, {13, 2, 3}, {17, 2, 3},
                                  {11, 1, 3}, {14, 1, 3}, {15, 1, 6}};
  EXPECT_TRUE(seen == want);
  ASSERT_EQ(seen.size(), want.size());
}

// Recomputes each order's taxes: eight header fields are saved and zeroed, the order's lines go
// through oe_sales_tax one by one, and the header must then hold the saved amounts again. The test
// itself puts no record back, so the shared set keeps its stored values.
TEST_F(Demo, OrderTaxesAreWhatTheTaxRoutineGives) {
  oe_clear_slots();
  oe_slot[OE_FILE_ORDER_HEADERS] = open(OE_MODULE, OE_FILE_ORDER_HEADERS);
  oe_slot[OE_FILE_ORDER_LINES] = open(OE_MODULE, OE_FILE_ORDER_LINES);
  oe_ar_slot[AR_FILE_TAX_CODES] = open(AR_MODULE, AR_FILE_TAX_CODES);
  oe_tax_forget();
  const int fields[] = {36, 116, 121, 186, 190, 191, 192, 193};
  RecordFileHeader orders{};
  ASSERT_EQ(rec_read_header(&orders, oe_slot[OE_FILE_ORDER_HEADERS]), RC_OK);
  // With the highest number equal to the count of demo orders, the loop covers them all, and a gap
  // in the numbers would fail its read.
  ASSERT_EQ(orders.highest, demo::kOrders);
  for (std::int32_t order = 1; order <= orders.highest; ++order) {
    SCOPED_TRACE(order);
    std::int32_t h = order;
    ASSERT_EQ(oe_get_record(&h, oe_slot[OE_FILE_ORDER_HEADERS]), RC_OK);
    double stored[8];
    const double zero = 0;
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(oe_get_header_field(fields[i], &stored[i]), RC_OK);
      ASSERT_EQ(oe_put_header_field(fields[i], &zero), RC_OK);
    }
    // Record 0 ends the chain: the header gives the first line and each line gives the next, so an
    // order without lines skips the loop.
    std::int32_t line = 0;
    ASSERT_EQ(oe_get_header_field(OE_HDR_FIRST_LINE.number, &line), RC_OK);
    while (line != 0) {
      ASSERT_EQ(oe_get_record(&line, oe_slot[OE_FILE_ORDER_LINES]), RC_OK);
      double qty = 0, net = 0;
      char flag[2] = {};
      ASSERT_EQ(oe_get_line_field(OE_LINE_QTY_ORDERED.number, &qty), RC_OK);
      ASSERT_EQ(oe_get_line_field(OE_LINE_TAX_FLAG.number, flag), RC_OK);
      // Must come before the comparison, since it fills oe_line_amounts; the extension in the
      // record has to agree with that net before it is taxed.
      ASSERT_EQ(oe_line_extension(qty), RC_OK);
      ASSERT_EQ(oe_get_line_field(OE_LINE_EXTENSION.number, &net), RC_OK);
      EXPECT_EQ(net, oe_line_amounts.net);
      oe_sales_tax(qty, net, flag[0], 0);
      ASSERT_EQ(oe_get_line_field(OE_LINE_NEXT.number, &line), RC_OK);
    }
    for (int i = 0; i < 8; ++i) {
      double now = 0;
      ASSERT_EQ(oe_get_header_field(fields[i], &now), RC_OK);
      EXPECT_DOUBLE_EQ(now, stored[i]) << "field " << fields[i];
    }
  }
}

TEST_F(Demo, CheckFindsABrokenChain) {
  // Item 1's second warehouse record points back at the wrong record.
  const int s = open(IN_MODULE, IN_FILE_ITEM_STOCK);
  const int items = open(IN_MODULE, IN_FILE_ITEMS);
  std::int32_t one = 1;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &one, items, 'G'), RC_OK);
  std::int32_t last = 0;
  ASSERT_EQ(dd_get_field(2, IN_ITEM_LAST_WAREHOUSE.number, &last, items), RC_OK);
  ASSERT_GT(last, 0);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &last, s, 'G'), RC_OK);
  // The true link is kept for the repair at the end, and 999 is written in its place.
  std::int32_t prev = 0, wrong = 999;
  ASSERT_EQ(dd_get_field(2, IN_STOCK_PREV.number, &prev, s), RC_OK);
  ASSERT_EQ(dd_put_field(2, IN_STOCK_PREV.number, &wrong, s), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &last, s, 'P'), RC_OK);
  rec_close_all();
  EXPECT_GT(faults(), 0);
  // faults() closed the slots, so the file is opened again. The repair keeps the shared set whole
  // for the other tests, whatever order they run in.
  const int again = open(IN_MODULE, IN_FILE_ITEM_STOCK);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &last, again, 'G'), RC_OK);
  ASSERT_EQ(dd_put_field(2, IN_STOCK_PREV.number, &prev, again), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &last, again, 'P'), RC_OK);
  rec_close_all();
  EXPECT_EQ(faults(), 0);
}

}  // namespace
