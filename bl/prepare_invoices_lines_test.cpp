// Prepare Invoices' lines on the demo data set: the write-back into order
// lines (routine calls on files opened as the program opens them), and runs
// of the program in this process through its line menu: entry checks,
// generated serial numbers, boxes and master boxes, a deleted line, the
// discount for all lines, the totals page, and a line another station holds.
//
// The demo's invoice 5001 (record 1): line 1 ten WIDGET-100 at 4.50 in line
// box 1 (box record 1), line 2 two LAPTOP-14 at 999.00 whose serial records
// 1 and 2 sit in box 2 (box records 2 and 3); master boxes 1 (record 4: 10.0
// lb, 45.00) and 2 (record 5: 9.0 lb, 1998.00). Order 1007's line 10:
// WIDGET-100 ordered 8, picked 5, back-ordered 3.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bl/bl_pricing.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/prepare_invoices.h"
#include "ci/ci_program_test.h"
#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/harness.h"

namespace {

using harness::kUp;

constexpr char kPages[] = ";0\r;0\r;0\r;0\r;0\r;0\r";
// A stock line's pages after its quantity: price, extension, account, dates,
// salesperson, codes, ordered, back-ordered, discount, list price, warehouse.
constexpr char kStockPages[] = ";0\r;0\r;0\r;0\r;0\r;0\r;0\r;0\r;0\r;0\r;0\r";
constexpr char kChange5001[] = "C\r4321\r5001\r\r";

// A number typed over a whole field of `width` characters.
std::string num(const char* text, int width) {
  std::string s = text;
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s + "\r";
}

// One file of a module of company 01 opened in the test between runs.
struct File {
  int slot = -1;
  File(const char* module, int file_no) {
    FileListEntry list[] = {{static_cast<std::int16_t>(-file_no), DD_SHARED, &slot},
                            {0, 0, nullptr}};
    msg_shown = 1;
    EXPECT_EQ(dd_open_files(module, "01", list), 0);
    msg_shown = 0;
  }
  ~File() {
    lock_release_all();
    rec_close_all();
    mem_reset();
  }
  bool get(std::int32_t n) const { return rec_op(2, &n, slot, 'G') == 0; }
  bool in_use(std::int32_t n) const { return rec_is_free(n, slot) == RC_IN_USE; }
  double number(std::int32_t n, int field) const {
    double v = 0;
    if (!get(n)) return -999;
    (void)dd_get_field(2, field, &v, slot);
    return v;
  }
  std::int32_t link(std::int32_t n, int field) const {
    std::int32_t v = 0;
    if (!get(n)) return -999;
    (void)dd_get_field(2, field, &v, slot);
    return v;
  }
  std::string text(std::int32_t n, int field) const {
    char t[64] = {};
    if (!get(n)) return "(unreadable)";
    (void)dd_get_field(2, field, t, slot);
    std::string s = t;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::int32_t highest() const {
    RecordFileHeader h{};
    return rec_read_header(&h, slot) == 0 ? h.highest : -1;
  }
};

// On the demo's first two invoices: new lines, serial records and boxes
// take the records after theirs.
class Lines : public CiProgramTest<KXBL04> {
 protected:
  void SetUp() override { ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK); }
  static bool at_module_menu(const std::string& end) {
    return end == "P00" || end.ends_with("KXBL0002.OVR");
  }
  bool screen_has(std::size_t at, const std::string& t) const {
    return con_.screen_at_key(at).find(t) != std::string::npos;
  }
  // The end of a Change run from the line menu: Quit, Escape at the invoice
  // number, Quit.
  static void leave(Keys& k) { k << "Q\r" << kUp << "Q\r"; }
};

// ---- the write-back ----

// The program's files as Prepare Invoices opens them, for routine calls.
class WriteBack : public ::testing::Test {
 protected:
  DemoData demo_;
  void SetUp() override {
    std::memcpy(ses_company, "01", 3);
    std::memcpy(ses_module_code, "KXBL", 5);
    msg_shown = 1;
    bl_clear_slots();
    oe_clear_slots();
    FileListEntry bl[] = {
        {-1, DD_SHARED, &bl_slot[1]}, {2, DD_SHARED, &bl_slot[2]}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXBL", "01", bl), 0);
    FileListEntry ar[] = {
        {-9, DD_LOOKUP, &oe_ar_slot[9]}, {12, DD_LOOKUP, &oe_ar_slot[12]}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXAR", "01", ar), 0);
    bl04 = Bl04State{};
    bl04l = Bl04Lines{};
    bl04.oe_linked = bl04.ar_linked = true;
    std::memcpy(bl04.oe_company, "01", 3);
    std::memcpy(bl04.ar_company, "01", 3);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(1, &zero, bl_slot[2], 'G'), 0);
    ASSERT_EQ(bl_pricing_load_control(bl_slot[2]), 0);
    // Order line 10 as Transfer left it: 5 of 8 billed, 3 back-ordered.
    set_order_line(5, 3, 0);
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
    mem_reset();
    msg_shown = 0;
  }
  static void set_order_line(double billed, double back, double picked) {
    int lines = -1;
    FileListEntry list[] = {{-2, DD_SHARED, &lines}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXOE", "01", list), 0);
    std::int32_t n = 10;
    ASSERT_EQ(rec_op(2, &n, lines, 'G'), 0);
    ASSERT_EQ(dd_put_field(2, 74, &billed, lines), 0);
    ASSERT_EQ(dd_put_field(2, 83, &back, lines), 0);
    ASSERT_EQ(dd_put_field(2, 92, &picked, lines), 0);
    ASSERT_EQ(rec_op(2, &n, lines, 'P'), 0);
    (void)rec_close(lines);
  }
  // The invoice line in the line slot's buffer: from order line `order_line`.
  static void invoice_line(std::int32_t order_line, const char* item, double shipped) {
    const int l = bl_slot[2];
    ASSERT_EQ(dd_clear_group(2, l), 0);
    ASSERT_EQ(dd_put_field(2, BL_LINE_ORDER_LINE.number, &order_line, l), 0);
    ASSERT_EQ(dd_put_field(2, BL_LINE_ITEM_NUMBER.number, item, l), 0);
    ASSERT_EQ(dd_put_field(2, BL_LINE_QTY_SHIPPED.number, &shipped, l), 0);
    bl04l.old_shipped = shipped;
  }
  struct OrderState {
    double billed, back;
    int pending;
  };
  static OrderState order_state() {
    int headers = -1, lines = -1;
    FileListEntry list[] = {{-1, DD_SHARED, &headers}, {2, DD_SHARED, &lines}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files("KXOE", "01", list), 0);
    OrderState s{};
    std::int32_t n = 10, h = 7;
    EXPECT_EQ(rec_op(2, &n, lines, 'G'), 0);
    (void)dd_get_field(2, 74, &s.billed, lines);
    (void)dd_get_field(2, 83, &s.back, lines);
    EXPECT_EQ(rec_op(2, &h, headers, 'G'), 0);
    std::int16_t p = 0;
    (void)dd_get_field(2, 123, &p, headers);
    s.pending = p;
    (void)rec_close(headers);
    (void)rec_close(lines);
    return s;
  }
};

TEST_F(WriteBack, TheChangeOfTheShippedQuantityReachesTheOrderLineOnce) {
  struct Case {
    const char* name;
    double picked;       // order line 92 before
    double old_shipped;  // the invoice line before the change
    double new_shipped;
    double billed, back;  // the order line after
  } const cases[] = {
      {"5 of 8 changed to 6", 0, 5, 6, 6, 2},
      {"6 changed to 4", 0, 6, 4, 4, 4},
      {"a delete gives the 4 back once", 0, 4, 0, 0, 8},
      {"picked units stay out of the back-order", 2, 0, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OrderState before = order_state();
    set_order_line(before.billed, before.back, c.picked);
    invoice_line(10, "WIDGET-100", c.old_shipped);
    ASSERT_EQ(bl04_write_back(c.new_shipped), 0);
    const OrderState after = order_state();
    EXPECT_EQ(after.billed, c.billed);
    EXPECT_EQ(after.back, c.back);
    EXPECT_EQ(after.pending, 1);
    // Receivables 9 and 12 are open again.
    EXPECT_GE(oe_ar_slot[9], 0);
    EXPECT_GE(oe_ar_slot[12], 0);
  }
}

TEST_F(WriteBack, LinesWithoutTheirOrderLineWriteNothing) {
  struct Case {
    const char* name;
    std::int32_t order_line;
    const char* item;
    bool linked;
  } const cases[] = {
      {"a typed line", 0, "WIDGET-100", true},
      {"order entry not linked", 10, "WIDGET-100", false},
      {"an order line no longer in use", 150, "WIDGET-100", true},
      {"an order line of another item", 10, "PAINT-WHT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bl04.oe_linked = c.linked;
    invoice_line(c.order_line, c.item, 5);
    std::vector<std::uint8_t> before;
    {
      int lines = -1;
      FileListEntry list[] = {{-2, DD_SHARED, &lines}, {0, 0, nullptr}};
      ASSERT_EQ(dd_open_files("KXOE", "01", list), 0);
      before.resize(static_cast<std::size_t>(file_slots[lines].rec_len));
      ASSERT_EQ(rec_read(before.data(), 10, file_slots[lines].rec_len, lines), 0);
      (void)rec_close(lines);
    }
    EXPECT_EQ(bl04_write_back(7), 0);
    int lines = -1;
    FileListEntry list[] = {{-2, DD_SHARED, &lines}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXOE", "01", list), 0);
    std::vector<std::uint8_t> after(before.size());
    ASSERT_EQ(rec_read(after.data(), 10, file_slots[lines].rec_len, lines), 0);
    (void)rec_close(lines);
    EXPECT_EQ(after, before);
  }
}

// ---- line entry ----

// A non-inventory line on 5001: an extension of 90.00 on 100.00 is a 10 %
// discount; a bad account and salesperson give 62, a free line code 418
// (receivables 9 open again after its check).
TEST_F(Lines, EntryChecksOfANonInventoryLine) {
  Keys k;
  k << kChange5001 << kPages << "Y\r"
    << "A\r"
    << "MISC\r"
    << ";0\r;0\r" << num("1", 9) << num("100.00", 12) << num("90.00", 11);
  const std::size_t account = k.mark();
  k << num("99", 5);
  const std::size_t bad_account = k.mark();
  k << num("1", 5) << ";0\r" << num("99", 5);
  const std::size_t bad_salesperson = k.mark();
  k << num("1", 5) << "\r" << num("5", 5);
  const std::size_t free_code = k.mark();
  k << num("0", 5);
  const std::size_t after_code = k.mark();
  k << ";0\r;0\r";
  const std::size_t discount = k.mark();
  k << ";0\r;0\r;0\r;0\r;0\rY\r" << num("1", 3) << "\r" << kUp;
  leave(k);
  bool nine_open = false;
  EXPECT_TRUE(at_module_menu(run(k, [&](std::size_t n) {
    if (n == after_code) nine_open = oe_ar_slot[AR_FILE_SALESPERSONS] >= 0;
  })));
  EXPECT_TRUE(screen_has(account, "Account:")) << con_.screen_at_key(account);
  EXPECT_TRUE(screen_has(bad_account, "Invalid Entry")) << con_.screen_at_key(bad_account);
  EXPECT_TRUE(screen_has(bad_salesperson, "Invalid Entry")) << con_.screen_at_key(bad_salesperson);
  EXPECT_TRUE(screen_has(free_code, "Code Not On File")) << con_.screen_at_key(free_code);
  EXPECT_TRUE(nine_open);
  EXPECT_TRUE(screen_has(discount, "10.0000")) << con_.screen_at_key(discount);
  File lines("KXBL", 2);
  const std::int32_t n = lines.highest();
  ASSERT_EQ(lines.text(n, 68), "MISC");
  EXPECT_EQ(lines.link(n, 71), -1);
  EXPECT_EQ(lines.number(n, 76), 10.0);
  EXPECT_EQ(lines.number(n, 77), 90.0);
  EXPECT_EQ(lines.number(n, 75), 100.0);
}

// Changing line 1: a negative quantity against its ordered 10 gives 309; a
// blank price keeps 4.50; the line's box follows its new quantity.
TEST_F(Lines, AChangedLineKeepsItsSignPriceAndMovesItsBox) {
  Keys k;
  k << kChange5001 << kPages << "Y\r"
    << "C\r4321\r1\r" << num("-1", 9);
  const std::size_t sign = k.mark();
  k << num("6", 9) << std::string(12, ' ') << "\r" << std::string(kStockPages).substr(3) << "Y\r";
  const std::size_t box = k.mark();
  k << num("256", 3);
  const std::size_t too_big = k.mark();
  k << num("1", 3) << num("6.00", 10) << kUp << "Q\r";
  leave(k);
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_TRUE(screen_has(sign, "Quantity Sign May Not Change")) << con_.screen_at_key(sign);
  EXPECT_TRUE(screen_has(box, "Box")) << con_.screen_at_key(box);
  EXPECT_TRUE(screen_has(too_big, "Invalid Entry")) << con_.screen_at_key(too_big);
  File lines("KXBL", 2);
  EXPECT_EQ(lines.number(1, 74), 6.0);
  EXPECT_EQ(lines.number(1, 75), 4.5);
  EXPECT_EQ(lines.number(1, 77), 27.0);
  File boxes("KXBL", 4);
  EXPECT_EQ(boxes.number(1, 97), 6.0);
  EXPECT_EQ(boxes.number(1, 28), 6.0);
  EXPECT_EQ(boxes.number(1, 96), 27.0);
  EXPECT_EQ(boxes.number(4, 28), 6.0);  // master box 1
  EXPECT_EQ(boxes.number(4, 96), 27.0);
}

// ---- serial numbers ----

struct SerialCase {
  const char* name;
  const char* quantity;
  std::vector<std::pair<std::string, double>> made;
};

TEST_F(Lines, ConsecutiveSerialNumbersAreGenerated) {
  const std::vector<SerialCase> cases = {
      {"five from A100", "5", {{"A100", 1}, {"A101", 1}, {"A102", 1}, {"A103", 1}, {"A104", 1}}},
      {"2.5 from B100", "2.50", {{"B100", 1}, {"B101", 1}, {"B102", 0.5}}},
  };
  Keys k;
  k << kChange5001 << kPages << "Y\r";
  std::vector<std::size_t> warned;
  for (const SerialCase& c : cases) {
    k << "A\rLAPTOP-14\r" << num(c.quantity, 9) << kStockPages << "Y\r" << c.made[0].first << "\r";
    warned.push_back(k.mark());
    k << "\rY\r";
    for (std::size_t i = 0; i < c.made.size(); ++i) k << num("3", 3) << "\r";
    k << kUp;
  }
  leave(k);
  EXPECT_TRUE(at_module_menu(run(k)));
  for (std::size_t at : warned)
    EXPECT_TRUE(screen_has(at, "Serial Number Not On File For This Item"))
        << con_.screen_at_key(at);
  File serials("KXBL", 3);
  std::int32_t n = 3;  // after the demo's two
  for (const SerialCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [text, qty] : c.made) {
      EXPECT_EQ(serials.text(n, 99), text);
      EXPECT_EQ(serials.number(n, 114), qty);
      ++n;
    }
  }
  // Box 3 of 5001 holds every laptop: 7.5 of them at 4.5 lb.
  File boxes("KXBL", 4);
  bool found = false;
  for (std::int32_t b = 1; b <= boxes.highest(); ++b) {
    if (!boxes.in_use(b) || boxes.text(b, 98) != "M") continue;
    std::uint8_t number = 0;
    ASSERT_TRUE(boxes.get(b));
    (void)dd_get_field(2, 94, &number, boxes.slot);
    if (number != 3) continue;
    found = true;
    EXPECT_EQ(boxes.number(b, 28), 33.75);
    EXPECT_EQ(boxes.number(b, 96), 7.5 * 999.0);
  }
  EXPECT_TRUE(found);
}

// ---- deleting a line ----

TEST_F(Lines, ADeletedLineGivesBackItsTotalsBoxesAndSerials) {
  Keys k;
  k << kChange5001 << kPages << "Y\r"
    << "D\r2\rY\rQ\r";
  leave(k);
  double merchandise_before = 0, weight_before = 0;
  {
    File headers("KXBL", 1);
    merchandise_before = headers.number(1, 34);
    weight_before = headers.number(1, 28);
  }
  EXPECT_TRUE(at_module_menu(run(k)));
  File headers("KXBL", 1);
  EXPECT_EQ(headers.number(1, 34), merchandise_before - 1998.0);
  EXPECT_EQ(headers.number(1, 28), weight_before - 9.0);
  EXPECT_EQ(headers.link(1, 44), 1);
  EXPECT_EQ(headers.link(1, 45), 1);
  File lines("KXBL", 2);
  EXPECT_FALSE(lines.in_use(2));
  EXPECT_EQ(lines.link(1, 66), 0);
  File serials("KXBL", 3);
  EXPECT_FALSE(serials.in_use(1));
  EXPECT_FALSE(serials.in_use(2));
  File boxes("KXBL", 4);
  EXPECT_FALSE(boxes.in_use(2));
  EXPECT_FALSE(boxes.in_use(3));
  ASSERT_TRUE(boxes.in_use(5));  // master box 2 stays, empty
  EXPECT_EQ(boxes.number(5, 28), 0);
  EXPECT_EQ(boxes.number(5, 96), 0);
}

// ---- the totals page ----

// A discount for all lines is added to each line's own (within 0-100), and
// each box's value is the net of its quantity at the new discount.
TEST_F(Lines, ADiscountForAllLinesNeverCompoundsTheBoxValues) {
  Keys k;
  k << kChange5001 << kPages << "Y\r";
  for (const char* pct : {"5", "5", "95"}) {
    k << "T\r"
      << "N\r"
      << "\r" << num(pct, 9) << "\rY\r";
  }
  leave(k);
  EXPECT_TRUE(at_module_menu(run(k)));
  File lines("KXBL", 2);
  EXPECT_EQ(lines.number(1, 76), 100.0);
  EXPECT_EQ(lines.number(2, 76), 100.0);
  File boxes("KXBL", 4);
  EXPECT_EQ(boxes.number(1, 96), 0.0);
  EXPECT_EQ(boxes.number(4, 96), 0.0);
}

TEST_F(Lines, TwoDiscountsForAllLinesGiveTheNetOfEachBox) {
  Keys k;
  k << kChange5001 << kPages << "Y\r";
  for (int i = 0; i < 2; ++i) k << "T\rN\r\r" << num("5", 9) << "\rY\r";
  leave(k);
  EXPECT_TRUE(at_module_menu(run(k)));
  File lines("KXBL", 2);
  EXPECT_EQ(lines.number(1, 76), 10.0);
  File boxes("KXBL", 4);
  EXPECT_EQ(boxes.number(1, 96), 40.5);    // 45.00 less 10 %, not 45 x 0.95 x 0.90
  EXPECT_EQ(boxes.number(2, 96), 899.1);   // a laptop's box
  EXPECT_EQ(boxes.number(4, 96), 40.5);    // master box 1
  EXPECT_EQ(boxes.number(5, 96), 1798.2);  // master box 2
}

// 5002's payment cleared by 'N' (162 as zero bytes); a charge refused at
// ARE YOU SURE puts the old one back.
TEST_F(Lines, PaymentNoClearsItAndARefusedChargeIsPutBack) {
  Keys k;
  k << "C\r4321\r5002\r\r" << kPages << "Y\r"
    << "T\rN\r"
    << "N\r\r" << num("99.00", 12) << "N\r"
    << "\rY\r";
  leave(k);
  EXPECT_TRUE(at_module_menu(run(k)));
  File headers("KXBL", 1);
  ASSERT_TRUE(headers.get(2));
  std::uint8_t kind = 9;
  (void)dd_get_field(2, 160, &kind, headers.slot);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(headers.number(2, 161), 0);
  EXPECT_EQ(headers.number(2, 53), 25.0);
  FieldEntry* ref = dd_find_field(2, 162, headers.slot);
  ASSERT_NE(ref, nullptr);
  ASSERT_TRUE(headers.get(2));
  for (int i = 0; i < ref->len; ++i) EXPECT_EQ(ref->value[i], 0) << i;
}

// ---- stations ----

TEST_F(Lines, ALineAnotherStationHoldsCannotBeChosen) {
  LockStation other("KXBL", "01", 2);
  ASSERT_TRUE(other.hold(1));
  Keys k;
  k << kChange5001 << kPages << "Y\r"
    << "C\r4321\r1\r";
  const std::size_t refused = k.mark();
  k << "Q\r";
  leave(k);
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_NE(con_.output().find("Record In Use By Another Station"), std::string::npos);
  EXPECT_TRUE(screen_has(refused, "Line (Q=Quit R=Next Page)")) << con_.screen_at_key(refused);
  other.release();
}

// ---- boxes not offered ----

TEST_F(Lines, NoBoxIsAskedWithoutBoxesKeptOrOnADropShipLine) {
  struct Case {
    const char* name;
    bool boxes_kept;
    bool drop_ship;
  } const cases[] = {{"boxes not kept", false, false}, {"a drop-ship invoice", true, true}};
  Keys k;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      File lines("KXBL", 2);
      std::int32_t zero = 0;
      ASSERT_EQ(rec_op(1, &zero, lines.slot, 'G'), 0);
      ASSERT_EQ(dd_put_field(1, 63, c.boxes_kept ? "Y" : "N", lines.slot), 0);
      ASSERT_EQ(rec_op(1, &zero, lines.slot, 'P'), 0);
      File headers("KXBL", 1);
      std::int32_t one = 1;
      ASSERT_EQ(rec_op(2, &one, headers.slot, 'G'), 0);
      ASSERT_EQ(dd_put_field(2, 51, c.drop_ship ? "Y" : "N", headers.slot), 0);
      ASSERT_EQ(rec_op(2, &one, headers.slot, 'P'), 0);
    }
    k << kChange5001 << kPages << "Y\r"
      << "A\rWIDGET-100\r" << num("1", 9) << kStockPages << (c.drop_ship ? ";0\r" : "") << "Y\r";
    const std::size_t next = k.mark();
    k << kUp;
    leave(k);
    EXPECT_TRUE(at_module_menu(run(k)));
    EXPECT_FALSE(screen_has(next, "Quantity")) << con_.screen_at_key(next);
    EXPECT_TRUE(screen_has(next, "Ln Item Number")) << con_.screen_at_key(next);
    File lines("KXBL", 2);
    const std::int32_t n = lines.highest();
    EXPECT_EQ(lines.text(n, 68), "WIDGET-100");
    EXPECT_EQ(lines.link(n, 47), 0);  // no box of its own
    EXPECT_EQ(lines.text(n, 93), c.drop_ship ? "Y" : "N");
  }
}

// A master box's freight typed as 0 is priced again; header 37 follows.
TEST_F(Lines, AFreightOfZeroOnTheTotalsPageIsPriced) {
  Keys k;
  k << kChange5001 << kPages << "Y\r"
    << "T\rY\r" << num("1", 3) << "\r\rN\r" << num("0", 12) << "Y\r" << kUp << "N\r\r"
    << num("0", 9) << "\rY\r";
  leave(k);
  EXPECT_TRUE(at_module_menu(run(k)));
  File boxes("KXBL", 4);
  const double first = boxes.number(4, 95);
  const double second = boxes.number(5, 95);
  EXPECT_GT(first, 0);
  File headers("KXBL", 1);
  EXPECT_NEAR(headers.number(1, 37), first + second, 0.005);
}

}  // namespace
