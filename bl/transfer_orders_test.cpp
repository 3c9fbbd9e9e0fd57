// Transfer Orders From OE, one order at a time, on orders added to the demo's
// order files: which orders are transferable, the quantities on the order
// and the invoice, due dates, the room check, boxes and serial records moved
// over, invoice numbers, and the hand-over list.
#include "bl/transfer_orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bl/bl_chain.h"
#include "bl/bl_demo_fixture.h"
#include "lib/date.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "lib/wk.h"
#include "oe/oe_chain.h"
#include "tests/support/fake_console.h"
#include "tests/support/station.h"

namespace {

// These are file numbers, not open slots; slot() turns one into the slot that the record calls
// take, and get_record() takes the file number itself.
constexpr int H = BL_FILE_INVOICE_HEADERS;
constexpr int L = BL_FILE_INVOICE_LINES;
constexpr int S = BL_FILE_LINE_SERIALS;
constexpr int B = BL_FILE_BOXES;

// Rows are written as {ordered, billed, picked, back-ordered} with the rest defaulted, so {5, 0,
// 3, 2} is 5 ordered, none billed, 3 picked and 2 back-ordered. The default date 38117 lies before
// the fixture's today, 38200.
struct LineSpec {
  double ordered, billed, picked, back;
  std::int32_t item = 1;  // 0 a text line
  char serialized = 'N';
  std::int32_t date = 38117;
  double price = 4.5;
  double weight = 1.0;
};

// On the demo's first two invoices, 5003 the next number.
class Transfer : public BillingDemo {
 protected:
  FakeConsole con;

  // keep_invoices_to has to be set before the base SetUp runs. The order files are opened after
  // it, each into the oe_slot entry of its own file number, which is what os() looks up.
  void SetUp() override {
    keep_invoices_to = 5002;
    BillingDemo::SetUp();
    for (int f : {1, 2, 3, 6, 7, 8, 9}) oe_slot[f] = open(OE_MODULE, f);
    bl_slot[BL_IDX_INVOICE_NUMBER] = open(BL_MODULE, BL_IDX_INVOICE_NUMBER);
    // bl03 is a global that outlives a test, so it is emptied first and given its starting ranges
    // after that; the other way round would wipe the ranges.
    bl03 = Bl03State{};
    bl03_start_values(&bl03.ranges);
    // A fixed today makes the expected dates constants: the billed date is 38200 and 30 due days
    // give 38230.
    bl03.today = 38200;
    ses_screen_active = 0;
    msg_shown = 0;
    std::strcpy(ses_module_code, "KXBL");
    std::strcpy(ses_company, "01");
  }

  static int os(int f) { return oe_slot[f]; }
  // Reads from the file's record buffer, not from disk, so the wanted record must have been
  // brought in with oget() or left there by an earlier step. The 2 selects the data record's
  // fields; the control record's fields are reached with 1.
  static double odbl(int f, FieldRef r) {
    double v = 0;
    EXPECT_EQ(dd_get_field(2, r.number, &v, os(f)), RC_OK);
    return v;
  }
  static std::int32_t olng(int f, FieldRef r) {
    std::int32_t v = 0;
    EXPECT_EQ(dd_get_field(2, r.number, &v, os(f)), RC_OK);
    return v;
  }
  static std::string otext(int f, FieldRef r) {
    char t[64] = {};
    EXPECT_EQ(dd_get_field(2, r.number, t, os(f)), RC_OK);
    return t;
  }
  // A failed ASSERT leaves only this helper, not the test that called it: the failure is recorded
  // and the caller runs on. The same holds for the other void helpers.
  static void oset(int f, FieldRef r, double v) {
    ASSERT_EQ(dd_put_field(2, r.number, &v, os(f)), RC_OK) << r.number;
  }
  // dd_put_field gets the value by address, so the C++ type has to match the field's own. A
  // whole-number field therefore needs this helper and not oset(), which passes a double.
  static void oset_long(int f, FieldRef r, std::int32_t v) {
    ASSERT_EQ(dd_put_field(2, r.number, &v, os(f)), RC_OK) << r.number;
  }
  static void oset_text(int f, FieldRef r, const char* v) {
    ASSERT_EQ(dd_put_field(2, r.number, v, os(f)), RC_OK) << r.number;
  }
  // Replaces whatever the file's buffer held, so changes not yet written with oput() are lost.
  static void oget(int f, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, os(f), 'G'), RC_OK) << f << " " << n;
  }
  static void oput(int f, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, os(f), 'P'), RC_OK) << f << " " << n;
  }
  // Reads the raw record into memory of its own and leaves the buffers out of it, so two calls
  // show whether the stored bytes changed.
  static std::vector<std::uint8_t> odisk(int f, std::int32_t n) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(file_slots[os(f)].rec_len));
    EXPECT_EQ(rec_read(r.data(), n, file_slots[os(f)].rec_len, os(f)), RC_OK);
    return r;
  }

  // Record numbers, not order numbers, of the order added last. add_order() sets both, with lines
  // in the order of the specs, and transfer() works on this order.
  std::int32_t order = 0;
  std::vector<std::int32_t> lines;

  // Adds an order with its lines (the order header left in its buffer).
  void add_order(const char* number, const std::vector<LineSpec>& specs, char ship_complete = 'N') {
    const int h = os(1);
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, h), RC_OK);
    oset_text(1, OE_HDR_ORDER_NUMBER, number);
    oset_text(1, OE_HDR_CUSTOMER_NUMBER, "100001");
    oset_text(1, OE_HDR_CUSTOMER_NAME, "ACME HARDWARE");
    oset_long(1, OE_HDR_ORDER_DATE, 38117);
    // One-byte and, below, two-byte fields are put from variables of exactly that width, since
    // only an address is passed.
    const std::uint8_t carrier = 1, area = 1;
    ASSERT_EQ(dd_put_field(2, OE_HDR_CARRIER.number, &carrier, h), RC_OK);
    ASSERT_EQ(dd_put_field(2, OE_HDR_TAX_AREA1.number, &area, h), RC_OK);
    const std::int16_t one = 1, thirty = 30, ten = 10;
    ASSERT_EQ(dd_put_field(2, OE_HDR_SALESPERSON.number, &one, h), RC_OK);
    ASSERT_EQ(dd_put_field(2, OE_HDR_DUE_DAYS.number, &thirty, h), RC_OK);
    ASSERT_EQ(dd_put_field(2, OE_HDR_DISCOUNT_DAYS.number, &ten, h), RC_OK);
    const char sc[2] = {ship_complete, 0};
    oset_text(1, OE_HDR_SHIP_COMPLETE, sc);
    // All these flags start as N, so due and discount dates are plain day offsets until a test
    // sets one of them to Y.
    for (FieldRef f :
         {OE_HDR_BILL_STATUS, OE_HDR_COD, OE_HDR_EXTRA_CHARGE, OE_HDR_INSURED, OE_HDR_RESALE,
          OE_HDR_DROP_SHIP, OE_HDR_DUE_DAY_OF_MONTH, OE_HDR_DISCOUNT_DAY_OF_MONTH})
      oset_text(1, f, "N");
    // The add call gives back the new record number through this variable; the lines below store
    // it as their owner.
    order = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &order, h, 'A'), RC_OK);
    lines.clear();
    for (const LineSpec& s : specs) {
      // For each line the chain's ends are loaded from the header buffer (0), the line is
      // appended, and the ends are put back (1). The next round thus starts from the line just
      // added. The header itself reaches the disk only once, with oput() after the loop.
      OrderChain c{0, 0, 0, 0, os(2), 66, 67};
      ASSERT_EQ(oe_chain_ends_slot(0, h, &c, OE_HDR_FIRST_LINE.number), RC_OK);
      ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, os(2)), RC_OK);
      oset_long(2, OE_LINE_ORDER_REC, order);
      oset_long(2, OE_LINE_ITEM_REC, s.item);
      oset_text(2, OE_LINE_ITEM_NUMBER, s.item == 0 ? "A TEXT LINE" : "WIDGET-100");
      oset(2, OE_LINE_QTY_ORDERED, s.ordered);
      oset(2, OE_LINE_QTY_BILLED, s.billed);
      oset(2, OE_LINE_QTY_PICKED, s.picked);
      oset(2, OE_LINE_QTY_BACKORDERED, s.back);
      oset(2, OE_LINE_PRICE, s.price);
      oset(2, OE_LINE_UNIT_WEIGHT, s.weight);
      oset_long(2, OE_LINE_DATE, s.date);
      oset_long(2, OE_LINE_SHIP_DATE, s.date);
      oset_text(2, OE_LINE_TAX_FLAG, s.item == 0 ? "N" : "Y");
      const char ser[2] = {s.serialized, 0};
      oset_text(2, OE_LINE_SERIALIZED, ser);
      oset_text(2, OE_LINE_DROP_SHIP, "N");
      ASSERT_EQ(oe_chain_append(&c), RC_OK);
      // The append reports where the line was stored, so lines[0] is the record of the first spec.
      lines.push_back(c.new_record);
      ASSERT_EQ(oe_chain_ends_slot(1, h, &c, OE_HDR_FIRST_LINE.number), RC_OK);
    }
    oput(1, order);
  }

  // Adds box `number` to the owner in `owner_file`'s buffer (record owner).
  void add_box(int owner_file, std::int32_t owner, char kind, int number, double weight,
               double value, double qty, double freight = 0) {
    // The owner's record must already be in its buffer, because the chain ends are read from there
    // and the whole buffer is written back at the end. Field 47 holds the first box in each owner
    // used here: order, line and serial.
    OrderChain c{0, 0, 0, 0, os(8), 66, 67};
    ASSERT_EQ(oe_chain_ends_slot(0, os(owner_file), &c, 47), RC_OK);
    std::int32_t found = -1;
    // The search must come before the insert: it leaves the place for the new box in c, and a
    // found value of 0 confirms that the owner has no box of that number yet.
    ASSERT_EQ(oe_chain_find_box(&c, {number, kind, owner, 'N'}, &found), RC_OK);
    ASSERT_EQ(found, 0);
    oset(8, OE_BOX_WEIGHT, weight);
    oset(8, OE_BOX_VALUE, value);
    oset(8, OE_BOX_QTY, qty);
    oset(8, OE_BOX_FREIGHT, freight);
    ASSERT_EQ(oe_chain_insert(&c), RC_OK);
    ASSERT_EQ(oe_chain_ends_slot(1, os(owner_file), &c, 47), RC_OK);
    oput(owner_file, owner);
  }

  // Unlike add_box(), this reads the owner itself. It leaves the line in the buffer of file 2 with
  // its new chain ends, so a caller can pick up the first serial's record number straight away.
  void add_serial(std::int32_t line, const char* number, double qty) {
    oget(2, line);
    OrderChain c{0, 0, 0, 0, os(9), 66, 67};
    ASSERT_EQ(oe_chain_ends_slot(0, os(2), &c, OE_LINE_FIRST_SERIAL.number), RC_OK);
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, os(9)), RC_OK);
    oset_long(9, OE_SER_LINE_REC, line);
    oset_text(9, OE_SER_NUMBER, number);
    oset(9, OE_SER_QTY, qty);
    oset(9, OE_SER_QTY_POSTED, qty);
    oset(9, OE_SER_PRICE, 4.5);
    ASSERT_EQ(oe_chain_append(&c), RC_OK);
    ASSERT_EQ(oe_chain_ends_slot(1, os(2), &c, OE_LINE_FIRST_SERIAL.number), RC_OK);
    oput(2, line);
  }

  // Transfers the order (read again and locked as the program does).
  int transfer(char bill_all = 'N', char list = 'N') {
    // Tests change the header buffer while preparing, so the order is read afresh. Both the buffer
    // and bl03.order_record must name the same order before the call. The result is 0 also for an
    // order that is passed over, and -1 when a file is short of room.
    oget(1, order);
    bl03.order_record = order;
    return bl03_transfer_order(bill_all, list);
  }
  bool reported(int number) {
    const std::string out = con.take();
    msg_shown = 0;
    return out.find("/" + std::to_string(number)) != std::string::npos;
  }
  // Counts the records in use according to the file header, so a test compares the count before
  // and after a transfer.
  std::int32_t invoices() {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, slot(H)), RC_OK);
    return h.in_use;
  }
};

TEST_F(Transfer, WhichOrdersAreTransferred) {
  // Billed in full leaves nothing to invoice, even with bill-all Y. A back-order of 2 holds a
  // ship-complete order unless bill-all is Y. In the dated case the second line's 38300 is past
  // the range's end of 38250, so its back-order of 4 does not hold the order.
  struct Case {
    const char* name;
    std::vector<LineSpec> lines;
    char ship_complete;
    char complete_only;
    char bill_all;
    bool transferred;
  } cases[] = {
      {"billed in full, nothing picked", {{5, 5, 0, 0}}, 'N', 'N', 'N', false},
      {"billed in full, bill everything", {{5, 5, 0, 0}}, 'N', 'N', 'Y', false},
      {"ship-complete with a back-order", {{5, 0, 3, 2}}, 'Y', 'N', 'N', false},
      {"ship-complete, bill everything", {{5, 0, 3, 2}}, 'Y', 'N', 'Y', true},
      {"complete orders only", {{5, 0, 3, 2}}, 'N', 'Y', 'N', false},
      {"picked, not ship-complete", {{5, 0, 3, 2}}, 'N', 'N', 'N', true},
      {"a back-order dated after the range",
       {{5, 0, 5, 0}, {4, 0, 0, 4, 1, 'N', 38300}},
       'Y',
       'N',
       'N',
       true},
      {"nothing picked, never billed", {{5, 0, 0, 5}}, 'N', 'N', 'N', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    add_order("    7001", c.lines, c.ship_complete);
    bl03.ranges.complete_only[0] = c.complete_only;
    // Lies between the default line date 38117 and the 38300 of the late line, so only that line
    // falls outside the range.
    bl03.ranges.line_date_to = 38250;
    const auto before = odisk(1, order);
    const std::int32_t count = invoices();
    ASSERT_EQ(transfer(c.bill_all), 0);
    EXPECT_EQ(invoices(), count + (c.transferred ? 1 : 0));
    // An order passed over must keep its stored header byte for byte, not merely produce no
    // invoice.
    if (!c.transferred) {
      EXPECT_EQ(odisk(1, order), before);
    }
  }
}

TEST_F(Transfer, QuantitiesOnTheOrderAndTheInvoice) {
  for (char bill_all : {'Y', 'N'}) {
    SCOPED_TRACE(bill_all);
    // Of 10 ordered, 4 are billed, 2 picked and 4 back-ordered. Bill-all invoices the open 10 - 4
    // = 6, bringing billed to 10 and the back-order to 0. Otherwise only the picked 2 go, giving 6
    // billed and 4 still back-ordered.
    add_order("    7002", {{10, 4, 2, 4}});
    oget(1, order);
    const std::uint8_t kind = 2;
    ASSERT_EQ(dd_put_field(2, OE_HDR_PAYMENT_KIND.number, &kind, os(1)), RC_OK);
    oset(1, OE_HDR_PAYMENT_AMOUNT, 25);
    oset_text(1, OE_HDR_PAYMENT_REF, "CHECK 123456789012345");
    // The reference is 21 characters, as long as the blank value expected on the order afterwards,
    // so a copy cut short would show up on the invoice.
    oput(1, order);
    add_box(1, order, 'M', 1, 2, 9, 0, 4.25);  // the order's master box goes
    ASSERT_EQ(transfer(bill_all), 0);
    const double billed = bill_all == 'Y' ? 6 : 2;
    oget(2, lines[0]);
    EXPECT_EQ(odbl(2, OE_LINE_QTY_BILLED), 4 + billed);
    EXPECT_EQ(odbl(2, OE_LINE_QTY_PICKED), 0);
    EXPECT_EQ(odbl(2, OE_LINE_QTY_BACKORDERED), bill_all == 'Y' ? 0 : 4);
    oget(1, order);
    EXPECT_EQ(otext(1, OE_HDR_BILL_STATUS), bill_all == 'Y' ? "Y" : "P");
    EXPECT_EQ(olng(1, OE_HDR_BILLED_DATE), 38200);
    // The payment moves rather than being copied: were it left on the order, the invoice for the
    // remaining quantity would carry it a second time.
    EXPECT_EQ(odbl(1, OE_HDR_PAYMENT_AMOUNT), 0);
    EXPECT_EQ(otext(1, OE_HDR_PAYMENT_REF), std::string(21, ' '));
    EXPECT_EQ(olng(1, OE_HDR_FIRST_BOX), 0);
    EXPECT_EQ(olng(1, OE_HDR_LAST_BOX), 0);
    get_record(H, bl03.invoice_record);
    EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_PAYMENT_AMOUNT), 25);
    char ref[32] = {};
    ASSERT_EQ(dd_get_field(2, BL_HDR_PAYMENT_REF.number, ref, slot(H)), RC_OK);
    EXPECT_STREQ(ref, "CHECK 123456789012345");
    const std::int32_t line = lng(H, BL_HDR_FIRST_LINE);
    get_record(L, line);
    EXPECT_EQ(dbl(L, BL_LINE_QTY_SHIPPED), billed);
    EXPECT_DOUBLE_EQ(dbl(L, BL_LINE_EXTENSION), billed * 4.5);
    EXPECT_EQ(dbl(L, BL_LINE_QTY_BACKORDERED), bill_all == 'Y' ? 0 : 4);
    EXPECT_EQ(lng(L, BL_LINE_ORDER_LINE), lines[0]);
    // The header buffer still holds the invoice read above. With a single line the merchandise
    // total equals its extension: 6 * 4.5 = 27 or 2 * 4.5 = 9.
    EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_MERCH_TOTAL), billed * 4.5);
  }
}

TEST_F(Transfer, DueDatesOnTheNextMonthOrAnOffset) {
  // Day 0 counts as the 1st. A day the next month lacks runs on into the month after: day 31 from
  // 03/20/04 would be April 31, so it becomes 05/01/04. February 2004 has 29 days, so day 29 stays
  // 02/29/04. December goes into the next year.
  struct Case {
    const char* invoice;
    int day;
    const char* want;
  } cases[] = {
      {"12/15/03", 10, "01/10/04"}, {"05/10/04", 0, "06/01/04"},  {"03/20/04", 31, "05/01/04"},
      {"12/31/99", 5, "01/05/00"},  {"01/31/04", 29, "02/29/04"},
  };
  ses_date_format = 1;
  for (const Case& c : cases) {
    std::string t = c.invoice;
    // Index 6 is the tens digit of the year. A 0 there switches the separators to dots, which is
    // how 2000s dates are told apart, so 12/31/99 keeps its slashes while the expected result is
    // 01.05.00.
    if (t[6] == '0') t[2] = t[5] = '.';  // the 2000s
    std::string w = c.want;
    if (w[6] == '0') w[2] = w[5] = '.';
    const std::int32_t day = bl03_day_of_next_month(date_to_day(t.c_str()), c.day);
    EXPECT_STREQ(date_from_day(day), w.c_str()) << c.invoice << " day " << c.day;
  }
  // Plain offsets and the rule on the order's terms.
  add_order("    7003", {{2, 0, 2, 0}});
  oget(1, order);
  // Only the discount gets the day-of-month rule. Its 10 then means the 10th of next month, while
  // the due days stay an offset of 30 days from today.
  oset_text(1, OE_HDR_DISCOUNT_DAY_OF_MONTH, "Y");
  oput(1, order);
  ASSERT_EQ(transfer(), 0);
  get_record(H, bl03.invoice_record);
  EXPECT_EQ(lng(H, BL_HDR_DUE_DATE), 38200 + 30);
  EXPECT_EQ(lng(H, BL_HDR_DISCOUNT_DATE), bl03_day_of_next_month(38200, 10));
}

TEST_F(Transfer, AShortFileStopsBeforeTheOrderIsTouched) {
  for (int file : {H, L, S, B}) {
    SCOPED_TRACE(file);
    add_order("    7004", {{2, 0, 2, 0, 1, 'Y'}, {3, 0, 3, 0}});
    add_serial(lines[0], "SN-1", 1);
    add_serial(lines[0], "SN-2", 1);
    // add_box() works on the owner in the buffer, and add_serial() left the first line there, so
    // the second line is read in first.
    oget(2, lines[1]);
    add_box(2, lines[1], 'D', 2, 3, 13.5, 3);
    // Needs: 1 header, 2 lines, 2 serials, 3 boxes (box 1 of each serial,
    // line box 2) and 2 master boxes.
    const std::int32_t need[] = {0, 1, 2, 2, 5};
    RecordFileHeader h{};
    ASSERT_EQ(rec_read_header(&h, slot(file)), RC_OK);
    const RecordFileHeader saved = h;
    // Makes the file look one record too full: in use = capacity - need + 1 leaves need - 1 free.
    // For the boxes that is 4 free where 5 are needed.
    h.in_use = h.capacity - need[file] + 1;
    RecordFileHeader disk_h = h;
    // rec_write stores the bytes as given, so the header must be turned into its disk byte order
    // first. A copy is swapped, which leaves h readable.
    rec_swap_header(&disk_h);
    ASSERT_EQ(rec_write(&disk_h, 0, sizeof disk_h, slot(file)), RC_OK);
    std::vector<std::vector<std::uint8_t>> before;
    before.push_back(odisk(1, order));
    for (std::int32_t l : lines) before.push_back(odisk(2, l));
    // Empties the console, so the message looked for below can come only from this transfer.
    con.take();
    EXPECT_EQ(transfer(), -1);
    const std::string out = con.take();
    EXPECT_NE(out.find("/139"), std::string::npos) << out;
    msg_shown = 0;
    std::vector<std::vector<std::uint8_t>> after;
    after.push_back(odisk(1, order));
    for (std::int32_t l : lines) after.push_back(odisk(2, l));
    // The order header and both lines must be unchanged on disk, which holds only if room is
    // checked in all four files before anything on the order is written.
    EXPECT_EQ(after, before);
    // Puts the true counts back; otherwise the next round would stop on this file instead of the
    // one it is testing.
    disk_h = saved;
    rec_swap_header(&disk_h);
    ASSERT_EQ(rec_write(&disk_h, 0, sizeof disk_h, slot(file)), RC_OK);
  }
  // With room again the same order goes over whole.
  ASSERT_EQ(transfer(), 0);
  EXPECT_EQ(bl03.count_boxes + bl03.count_masters, 5);
}

TEST_F(Transfer, BoxesOfALineWithoutBoxesAndSerialsMoveOver) {
  // The first line has neither boxes nor serials, the second is serialized, and the third is a
  // text line, marked by item record 0.
  add_order("    7005", {{10, 0, 10, 0}, {2, 0, 2, 0, 1, 'Y'}, {0, 0, 0, 0, 0}});
  add_serial(lines[1], "LT-1", 1);
  // The line is still in its buffer from add_serial(), so its first serial can be looked up. That
  // serial must then be in the buffer of file 9 before it can own a box.
  oget(9, olng(2, OE_LINE_FIRST_SERIAL));
  add_box(9, olng(2, OE_LINE_FIRST_SERIAL), 'S', 2, 4.5, 9, 1);
  add_serial(lines[1], "LT-2", 1);
  ASSERT_EQ(transfer(), 0);
  get_record(H, bl03.invoice_record);
  // Line 1: box 1 holding its whole quantity, weight and net.
  const std::int32_t first = lng(H, BL_HDR_FIRST_LINE);
  get_record(L, first);
  get_record(B, lng(L, BL_LINE_FIRST_BOX));
  // The box is made from the line: quantity 10, weight 10 * 1.0 = 10 and value 10 * 4.5 = 45.
  EXPECT_EQ(dbl(B, BL_BOX_QTY), 10);
  EXPECT_EQ(dbl(B, BL_BOX_WEIGHT), 10);
  EXPECT_DOUBLE_EQ(dbl(B, BL_BOX_VALUE), 45);
  // Line 2: its serials with their boxes (LT-1's box 2, LT-2's new box 1).
  const std::int32_t second = lng(L, BL_LINE_NEXT);
  get_record(L, second);
  get_record(S, lng(L, BL_LINE_FIRST_SERIAL));
  EXPECT_EQ(dbl(S, BL_SER_QTY), 1);
  const std::int32_t serial_box = lng(S, BL_SER_FIRST_BOX);
  ASSERT_NE(serial_box, 0);
  get_record(B, serial_box);
  // The weight 4.5 proves that the order's own box came across; one made from the serial's
  // quantity of 1 at unit weight 1.0 would weigh 1.
  EXPECT_EQ(dbl(B, BL_BOX_WEIGHT), 4.5);
  // The text line is copied without a box.
  const std::int32_t third = lng(L, BL_LINE_NEXT);
  get_record(L, third);
  EXPECT_EQ(lng(L, BL_LINE_FIRST_BOX), 0);
  // Master boxes 1 and 2 priced by carrier 1, the freight in 37.
  get_record(H, bl03.invoice_record);
  const double freight = dbl(H, BL_HDR_FREIGHT_TOTAL);
  EXPECT_GT(freight, 0);
  // The order's serials and boxes are gone.
  oget(2, lines[1]);
  EXPECT_EQ(olng(2, OE_LINE_FIRST_SERIAL), 0);
  EXPECT_EQ(olng(2, OE_LINE_LAST_SERIAL), 0);
  // The invoice recomputed gives the same totals.
  bl_pricing_note_exempt();
  // Kept before the recompute, because that works on the invoice header in the buffer, from which
  // the total is read again afterwards.
  const double total = dbl(H, BL_HDR_INVOICE_TOTAL);
  ASSERT_EQ(bl04_recompute_taxes(), RC_OK);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_INVOICE_TOTAL), total);
}

TEST_F(Transfer, BoxesNotKeptCopyTheOrderBoxesFreight) {
  bl_pricing.boxes_kept = false;
  add_order("    7006", {{3, 0, 3, 0}});
  oget(2, lines[0]);
  // The freight of 6.75 is set by hand, so finding it on the invoice box shows a copy and not a
  // price worked out from the carrier.
  add_box(2, lines[0], 'D', 1, 3, 13.5, 3, 6.75);
  ASSERT_EQ(transfer(), 0);
  get_record(H, bl03.invoice_record);
  get_record(L, lng(H, BL_HDR_FIRST_LINE));
  get_record(B, lng(L, BL_LINE_FIRST_BOX));
  EXPECT_EQ(dbl(B, BL_BOX_FREIGHT), 6.75);
  EXPECT_EQ(dbl(B, BL_BOX_QTY), 3);
  get_record(H, bl03.invoice_record);
  EXPECT_EQ(dbl(H, BL_HDR_FREIGHT_TOTAL), 0);  // Transfer prices no box then
}

TEST_F(Transfer, InvoiceNumbersComeFromTheControlAndPassOverOnesInUse) {
  std::int32_t zero = 0;
  const int s = slot(L);
  // The control record is record 0 of the invoice lines file. It is read whole before one field is
  // changed, so that writing it back keeps the other fields.
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, s, 'G'), RC_OK);
  ASSERT_EQ(dd_put_field(1, BL_CTL_NEXT_INVOICE_NUMBER.number, "    5002", s), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, s, 'P'), RC_OK);  // 5002 is the demo's
  add_order("    7007", {{1, 0, 1, 0}});
  ASSERT_EQ(transfer(), 0);
  get_record(H, bl03.invoice_record);
  char number[16] = {};
  ASSERT_EQ(dd_get_field(2, 124, number, slot(H)), RC_OK);
  // The control offers 5002, which an invoice already has, so the transfer moves on to 5003.
  EXPECT_STREQ(number, "    5003");
  add_order("    7008", {{1, 0, 1, 0}});
  ASSERT_EQ(transfer(), 0);
  get_record(H, bl03.invoice_record);
  ASSERT_EQ(dd_get_field(2, 124, number, slot(H)), RC_OK);
  EXPECT_STREQ(number, "    5004");
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, s, 'G'), RC_OK);
  ASSERT_EQ(dd_get_field(1, BL_CTL_NEXT_INVOICE_NUMBER.number, number, s), RC_OK);
  // The control always ends one past the last number given: 5004 was used, so 5005 is next.
  EXPECT_STREQ(number, "    5005");
}

TEST_F(Transfer, TheNumberIsTakenUnderTheControlsLockAndReadAgain) {
  add_order("    7009", {{1, 0, 1, 0}});
  const std::string path = dir.path() + "user/KXBL0102.DAT";
  const int len = file_slots[slot(L)].rec_len;
  // The child opens the file itself and locks only the span of the control record. Each step that
  // can fail returns its own code, which join() hands back, so a failure tells which step it was.
  ChildStation other([&](ChildStation& me) {
    int s = -1;
    if (rec_open(path.c_str(), 0, &s) != RC_OK) return 1;
    if (lock_acquire_span(0, len, s) != RC_OK) return 2;
    std::vector<std::uint8_t> r(static_cast<std::size_t>(len));
    if (rec_read(r.data(), 0, len, s) != RC_OK) return 3;
    std::memcpy(r.data() + 16, "    6000", 8);  // field 54: another station took numbers
    if (rec_write(r.data(), 0, len, s) != RC_OK) return 4;
    // Signalled only after the write, so the parent goes on when the lock is held and 6000 is
    // already on disk.
    me.signal('L');
    if (me.await() != 'G') return 5;
    (void)lock_release_span(0, len, s);
    return 0;
  });
  ASSERT_EQ(other.await(), 'L');
  oget(1, order);
  bl03.order_record = order;
  // The invoice header must exist in the buffer first, because the number is put into it.
  ASSERT_EQ(bl03_new_invoice_header(), RC_OK);
  // This has to come before the call below: the child keeps the lock until it gets the G, so
  // taking the number first would leave both stations waiting.
  other.signal('G');  // let go while we wait for the lock
  ASSERT_EQ(bl03_take_invoice_number(), RC_OK);
  EXPECT_EQ(other.join(), 0);
  char number[16] = {};
  ASSERT_EQ(dd_get_field(2, 124, number, slot(H)), RC_OK);
  // Getting 6000 and not 5003 shows that the control is read again after the lock is gained,
  // rather than used from an earlier read.
  EXPECT_STREQ(number, "    6000");
}

TEST_F(Transfer, TheHandOverListHoldsTheInvoicesAskedFor) {
  // The list must be open before the first transfer, since each invoice asked for with Y is added
  // as it is made.
  ASSERT_EQ(bl03_open_handoff(), RC_OK);
  add_order("    7010", {{1, 0, 1, 0}});
  ASSERT_EQ(transfer('N', 'Y'), 0);
  const std::int32_t first = bl03.invoice_record;
  add_order("    7011", {{1, 0, 1, 0}});
  ASSERT_EQ(transfer('N', 'N'), 0);
  add_order("    7012", {{1, 0, 1, 0}});
  ASSERT_EQ(transfer('N', 'Y'), 0);
  const std::int32_t third = bl03.invoice_record;
  EXPECT_EQ(bl03.handoff_count, 2);
  char name[256];
  ASSERT_EQ(wk_name(name), 0);
  std::ifstream in(name, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // Three records of 12 bytes: a 4-byte record number, high byte first, then the 8-character order
  // number. Record 0 is all zero here, and the two listed invoices start at 12 and 24; 7011 was
  // not asked for and leaves no gap.
  std::vector<std::uint8_t> want(36, 0);
  auto be = [&](int at, std::int32_t v) {
    // Writes the high byte first whatever the machine's own order: 258 becomes 0, 0, 1, 2.
    for (int i = 0; i < 4; ++i) want[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  be(12, first);
  std::memcpy(want.data() + 16, "    7010", 8);
  be(24, third);
  std::memcpy(want.data() + 28, "    7012", 8);
  EXPECT_EQ(bytes, want);  // record 0 still zero until the end
  // An empty list deletes the work file.
  bl03.handoff_count = 0;
  bl03_finish_handoff();
  EXPECT_FALSE(std::ifstream(name).good());
}

}  // namespace

namespace {

// Opens the files of a transfer again (a second station's own open files).
void reopen_for_transfer() {
  // The files are closed before the slot tables are cleared, and both come before the opens, so no
  // old slot number stays in use.
  rec_close_all();
  bl_clear_slots();
  oe_clear_slots();
  oe_tax_forget();
  auto open = [](const char* module, int file) {
    int s = -1;
    // The file number is passed negated, the slot comes back through the pointer, and the entry
    // with 0 ends the list. A failed open yields -1.
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &s}, {0, 0, nullptr}};
    return dd_open_files(module, "01", list) == RC_OK ? s : -1;
  };
  for (int f = 1; f <= 6; ++f) bl_slot[f] = open(BL_MODULE, f);
  for (int f : {1, 2, 3, 6, 7, 8, 9}) oe_slot[f] = open(OE_MODULE, f);
  oe_ar_slot[AR_FILE_TAX_CODES] = open(AR_MODULE, AR_FILE_TAX_CODES);
  (void)bl_pricing_load_carriers();
}

}  // namespace

TEST_F(Transfer, TwoStationsTransferringAtOnceTakeDistinctConsecutiveNumbers) {
  std::vector<std::int32_t> orders;
  for (int i = 0; i < 10; ++i) {
    // Order numbers repeat, but each call adds a new record. The first five records go to the
    // child and the last five to this station, so the two never want the same order and compete
    // only for invoice numbers.
    add_order(i < 5 ? "    7101" : "    7102", {{1, 0, 1, 0}});
    orders.push_back(order);
  }
  auto run = [&](int from) {
    for (int i = from; i < from + 5; ++i) {
      std::int32_t n = orders[static_cast<std::size_t>(i)];
      // The order is locked before it is read, so the buffer cannot go stale before the transfer.
      // The lock is released before the result is checked, so a failed transfer does not leave the
      // record locked.
      if (lock_acquire_record_wait(n, oe_slot[1]) != RC_OK) return 1;
      if (rec_op(REC_GROUP_DATA, &n, oe_slot[1], 'G') != RC_OK) return 2;
      bl03.order_record = n;
      const int rc = bl03_transfer_order('N', 'N');
      (void)lock_release_record(n, oe_slot[1]);
      if (rc != 0) return 3;
    }
    return 0;
  };
  ChildStation other([&](ChildStation& me) {
    reopen_for_transfer();
    me.signal('R');
    // The child reports R once its files are open and then waits, so opening does not use up the
    // time in which the two loops should overlap.
    if (me.await() != 'G') return 9;
    return run(0);
  });
  ASSERT_EQ(other.await(), 'R');
  other.signal('G');
  EXPECT_EQ(run(5), 0);
  EXPECT_EQ(other.join(), 0);
  std::vector<std::string> numbers;
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, slot(H)), RC_OK);
  // Records 1 and 2 are the demo's invoices, so the new ones are looked for from 3 on, skipping
  // free records.
  for (std::int32_t r = 3; r <= h.highest; ++r) {
    if (rec_is_free(r, slot(H)) != RC_IN_USE) continue;
    get_record(H, r);
    char number[16] = {};
    ASSERT_EQ(dd_get_field(2, 124, number, slot(H)), RC_OK);
    numbers.push_back(number);
  }
  // Which station gets which number depends on timing, so only the sorted set is compared. The
  // numbers are padded to one width, so text order is number order.
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> want;
  // Ten transfers must give exactly 5003 to 5012; a number given twice or passed over would make
  // the lists differ.
  for (int n = 5003; n <= 5012; ++n) want.push_back("    " + std::to_string(n));
  EXPECT_EQ(numbers, want);
}
