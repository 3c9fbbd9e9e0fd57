// Transfer Orders From OE, one order into one invoice (bl/transfer_orders.h):
// filters, room, the new invoice, lines, serial records and boxes, the
// order marked billed, the hand-over list.
//
// The order header stays in the buffer of order file 1 (locked by the
// caller) for the whole transfer; order lines, serials and boxes pass
// through the buffers of order files 2, 9 and 8, the invoice's records
// through those of billing files 1-4. Nothing is rolled back: the room check
// counts every record the transfer writes before the order is touched, and a
// failure after the invoice header was added leaves the invoice as far as it
// got.
#include <cstring>

#include "bl/bl_chain.h"
#include "bl/bl_invoice_numbers.h"
#include "bl/bl_pricing.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/bl_routines.h"
#include "bl/transfer_orders.h"
#include "lib/acc.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "oe/oe_access.h"
#include "oe/oe_chain.h"
#include "oe/oe_records.h"
#include "oe/oe_round.h"

// Bills an order by walking its line chain three times: bl03_order_flags looks for something to
// bill, bl03_check_room makes a count-only pass, and transfer_line then moves each line with its
// serials or boxes. Both later passes use the same tests and the same bl03_copy_serials and
// bl03_copy_boxes, so the counts match what gets written. Run state is shared in bl03, bl_pricing
// and bl_line_amounts, and records in the file buffers, so a step relies on what the step before
// left there. bl03_open_handoff must come before the first transfer that lists its invoice, and
// bl03_finish_handoff after the last.
Bl03State bl03;

namespace {

constexpr int kMsgNoRoom = 139;
// These two must stay equal to kGOrder and kGInvoice of transfer_orders.cpp, which loads and
// paints the same screen groups.
constexpr int kGroupOrder = 3;
constexpr int kGroupInvoice = 4;

// The header fields an invoice takes from its order, under the same numbers.
constexpr int kHeaderCopies[] = {5,  6,  7,  8,  9,  10, 11, 12,  13,  14,  15,  16,
                                 17, 20, 22, 23, 24, 25, 26, 27,  30,  31,  32,  33,
                                 39, 42, 43, 46, 49, 51, 53, 105, 107, 108, 148, 149};
// The line fields, likewise.
constexpr int kLineCopies[] = {18, 24, 68, 69, 70, 71, 73, 74, 75, 76, 77,  78, 79,
                               80, 81, 82, 83, 84, 86, 89, 90, 91, 93, 104, 188};
// Order serial fields carried into the invoice serial.
constexpr int kSerialCopies[] = {99, 101, 102, 103, 100, 115};

// The slots are looked up on each call because open_files fills the slot tables only at run time.
int oh() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int ol() { return oe_slot[OE_FILE_ORDER_LINES]; }
int ob() { return oe_slot[OE_FILE_BOXES]; }
int os() { return oe_slot[OE_FILE_LINE_SERIALS]; }
int bh() { return bl_slot[BL_FILE_INVOICE_HEADERS]; }
int bln() { return bl_slot[BL_FILE_INVOICE_LINES]; }
int bs() { return bl_slot[BL_FILE_LINE_SERIALS]; }
int bb() { return bl_slot[BL_FILE_BOXES]; }

// A field that cannot be read counts as 0, here and in lng, so callers can use the value in a sum
// or test without checking a code.
double dbl(FieldRef f, int slot) {
  double v = 0;
  if (dd_get_field(f.group, f.number, &v, slot) != RC_OK) return 0;
  return v;
}
std::int32_t lng(FieldRef f, int slot) {
  std::int32_t v = 0;
  if (dd_get_field(f.group, f.number, &v, slot) != RC_OK) return 0;
  return v;
}
// Gives the first character of a text field, or a blank when the read fails, so a test against 'Y'
// then comes out false.
char flag(FieldRef f, int slot) {
  char t[64] = {};
  if (dd_get_field(f.group, f.number, t, slot) != RC_OK) return ' ';
  return t[0];
}
int put(FieldRef f, const void* v, int slot) { return dd_put_field(f.group, f.number, v, slot); }
int put_dbl(FieldRef f, double v, int slot) { return put(f, &v, slot); }
int put_lng(FieldRef f, std::int32_t v, int slot) { return put(f, &v, slot); }
// The record number is passed by value because rec_op takes a pointer to it; the caller's own
// number stays as it was.
int get_rec(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'G'); }
int put_rec(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'P'); }
// Reads the record into the slot's buffer before deleting it, so whatever the buffer held is gone
// afterwards. A caller that still needs a field of the old record must take it first.
int del_rec(int slot, std::int32_t n) {
  int rc = get_rec(slot, n);
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, slot, 'D');
  return rc;
}

// A text field without its trailing blanks.
void text_of(FieldRef f, int slot, char* out, int cap) {
  char t[256] = {};
  if (dd_get_field(f.group, f.number, t, slot) != RC_OK) t[0] = '\0';
  int n = static_cast<int>(std::strlen(t));
  while (n > 0 && t[n - 1] == ' ') --n;
  // A longer text is cut to cap - 1 characters, which leaves room for the closing zero byte.
  if (n >= cap) n = cap - 1;
  std::memcpy(out, t, static_cast<std::size_t>(n));
  out[n] = '\0';
}

// Orders two texts by unsigned bytes with trailing blanks ignored. "AB  " equals "AB", and "AB"
// comes before "ABC" because the shared two bytes match and the shorter text is the lower.
int compare_trimmed(const char* a, const char* b) {
  std::size_t na = std::strlen(a);
  std::size_t nb = std::strlen(b);
  while (na > 0 && a[na - 1] == ' ') --na;
  while (nb > 0 && b[nb - 1] == ' ') --nb;
  const std::size_t n = na < nb ? na : nb;
  const int c = std::memcmp(a, b, n);
  if (c != 0) return c;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

// Both ends belong to the range. An empty low end admits every text, since nothing sorts below it;
// an empty high end admits only blank texts.
bool text_between(const char* v, const char* lo, const char* hi) {
  return compare_trimmed(v, lo) >= 0 && compare_trimmed(v, hi) <= 0;
}

// The quantity the transfer bills of the line in the buffer of order file 2.
double quantity_of(char bill_all) {
  // With ordered 10, billed 4 and picked 2, billing everything gives 6, and otherwise only the
  // picked 2 are billed.
  if (bill_all == 'Y') return dbl(OE_LINE_QTY_ORDERED, ol()) - dbl(OE_LINE_QTY_BILLED, ol());
  return dbl(OE_LINE_QTY_PICKED, ol());
}

// Calls fn(record) for each member of a chain from `first` (each read into
// `slot`'s buffer first, its next link taken before fn runs); stops at the
// first non-zero answer. Bounded by the member file's capacity.
template <typename Fn>
int walk(int slot, std::int32_t first, FieldRef next, Fn fn) {
  RecordFileHeader h{};
  int rc = rec_read_header(&h, slot);
  std::int32_t r = first;
  for (std::int32_t steps = 0; rc == RC_OK && r != 0; ++steps) {
    // A damaged chain that loops back on itself would never reach link 0; the file cannot hold
    // more members than its capacity, so a longer walk ends with RC_RANGE.
    if (steps > h.capacity) return RC_RANGE;
    rc = get_rec(slot, r);
    // The link is taken now because fn may delete this record or read another into the same
    // buffer.
    const std::int32_t after = lng(next, slot);
    if (rc == RC_OK) rc = fn(r);
    r = after;
  }
  return rc;
}

// One master box serves all boxes of the same number on the invoice, so each number counts once.
// Boxes 1 and 2 on one line and 1 and 3 on another need four box records and three masters, seven
// in all. The mask keeps the index inside the table of 256.
void count_master(int number) {
  const int n = number & 0xFF;
  if (bl03.master_counted[n]) return;
  bl03.master_counted[n] = true;
  ++bl03.count_masters;
}

// One order box (in the buffer of order file 8) moved to the invoice owner
// of kind `kind` in `target_slot`, record `target`.
int move_box(char kind, int target_slot, std::int32_t target) {
  std::uint8_t number = 0;
  (void)dd_get_field(2, OE_BOX_NUMBER.number, &number, ob());
  const double weight = dbl(OE_BOX_WEIGHT, ob());
  const double value = dbl(OE_BOX_VALUE, ob());
  const double qty = dbl(OE_BOX_QTY, ob());
  const double freight = dbl(OE_BOX_FREIGHT, ob());
  OrderChain c = bl_chain_of(BL_FILE_BOXES);
  // The box field number of the invoice line is used for serial owners as well, so both record
  // kinds must keep their box chain ends under the same numbers.
  int rc = oe_chain_ends_slot(0, target_slot, &c, BL_LINE_FIRST_BOX.number);
  std::int32_t found = 0;
  if (rc == RC_OK) rc = oe_chain_find_box(&c, {number, kind, target, 'N'}, &found);
  // Freight is carried over only for a box that is new to this owner, and only while boxes are not
  // kept.
  if (rc == RC_OK && found == 0 && !bl_pricing.boxes_kept)
    rc = put_dbl(BL_BOX_FREIGHT, freight, bb());
  if (rc == RC_OK) rc = put_dbl(BL_BOX_WEIGHT, weight, bb());
  if (rc == RC_OK) rc = put_dbl(BL_BOX_VALUE, value, bb());
  if (rc == RC_OK) rc = put_dbl(BL_BOX_QTY, qty, bb());
  // A box of this number already under the owner is overwritten in place; otherwise a new record
  // is linked into the chain.
  if (rc == RC_OK) rc = found != 0 ? put_rec(bb(), found) : oe_chain_insert(&c);
  // This changes only the owner's buffer. bl03_copy_boxes puts the owner record once all its boxes
  // are through.
  if (rc == RC_OK) rc = oe_chain_ends_slot(1, target_slot, &c, BL_LINE_FIRST_BOX.number);
  if (rc == RC_OK) rc = bl03_merge_master_box(number, value, weight);
  return rc;
}

// Box 1 of an owner whose order record had no boxes, while boxes are kept.
int first_box(char kind, int target_slot, std::int32_t target, double qty) {
  const double net = bl_line_amounts.net;
  double weight = qty * dbl(OE_LINE_UNIT_WEIGHT, ol());
  bl_round_setting(&weight, OE_DEC_WEIGHT);
  OrderChain c = bl_chain_of(BL_FILE_BOXES);
  int rc = oe_chain_ends_slot(0, target_slot, &c, BL_LINE_FIRST_BOX.number);
  std::int32_t found = 0;
  if (rc == RC_OK) rc = oe_chain_find_box(&c, {1, kind, target, 'N'}, &found);
  if (rc == RC_OK) rc = put_dbl(BL_BOX_VALUE, net, bb());
  if (rc == RC_OK) rc = put_dbl(BL_BOX_QTY, qty, bb());
  if (rc == RC_OK) rc = put_dbl(BL_BOX_WEIGHT, weight, bb());
  if (rc == RC_OK) rc = found != 0 ? put_rec(bb(), found) : oe_chain_insert(&c);
  if (rc == RC_OK) rc = oe_chain_ends_slot(1, target_slot, &c, BL_LINE_FIRST_BOX.number);
  // The owner is put here because bl03_copy_boxes returns straight after this function and skips
  // its own put.
  if (rc == RC_OK) rc = put_rec(target_slot, target);
  if (rc == RC_OK) rc = bl03_merge_master_box(1, net, weight);
  return rc;
}

// Writes the entry big-endian, so invoice record 300 becomes the bytes 0, 0, 1, 44. The order
// number fills eight bytes, padded with blanks.
int new_handoff_entry(std::int32_t invoice) {
  std::uint8_t rec[BL03_HANDOFF_RECORD] = {};
  rec[0] = static_cast<std::uint8_t>(invoice >> 24);
  rec[1] = static_cast<std::uint8_t>(invoice >> 16);
  rec[2] = static_cast<std::uint8_t>(invoice >> 8);
  rec[3] = static_cast<std::uint8_t>(invoice);
  char number[16] = {};
  if (dd_get_field(2, OE_HDR_ORDER_NUMBER.number, number, oh()) != RC_OK) number[0] = '\0';
  for (int i = 0; i < 8; ++i) rec[4 + i] = number[i] != '\0' ? number[i] : ' ';
  // Record 0 is the list's head, so the first entry, with the count still 0, goes to record 1. The
  // count rises only after a good write, which keeps the entries without gaps.
  const int rc = rec_write(rec, bl03.handoff_count + 1, BL03_HANDOFF_RECORD, bl03.work_slot);
  if (rc != RC_OK) return wk_error(3, rc);
  ++bl03.handoff_count;
  return RC_OK;
}

int copy_header_fields() {
  for (int f : kHeaderCopies) {
    const int rc = oe_copy_field(f, oh(), f, bh());
    if (rc != RC_OK) return rc;
  }
  // The payment fields have different numbers in the two files, so they cannot go through
  // kHeaderCopies.
  int rc = oe_copy_field(OE_HDR_PAYMENT_KIND.number, oh(), BL_HDR_PAYMENT_KIND.number, bh());
  if (rc == RC_OK)
    rc = oe_copy_field(OE_HDR_PAYMENT_AMOUNT.number, oh(), BL_HDR_PAYMENT_AMOUNT.number, bh());
  if (rc == RC_OK)
    rc = oe_copy_field(OE_HDR_PAYMENT_REF.number, oh(), BL_HDR_PAYMENT_REF.number, bh());
  // The order's payment is the invoice's now: cleared, all 21 characters.
  const std::uint8_t none = 0;
  // A partly billed order can be transferred again, and its next invoice would carry the same
  // payment a second time if it stayed here. The clearing reaches the file when
  // bl03_transfer_order puts the order header.
  if (rc == RC_OK) rc = put(OE_HDR_PAYMENT_KIND, &none, oh());
  if (rc == RC_OK) rc = put_dbl(OE_HDR_PAYMENT_AMOUNT, 0, oh());
  if (rc == RC_OK) rc = put(OE_HDR_PAYMENT_REF, "", oh());
  return rc;
}

// One order line (in the buffer of order file 2, record r) into the invoice.
int transfer_line(std::int32_t r, char bill_all) {
  // Must be read before the picked quantity is cleared below, or a normal run would bill 0.
  const double qty = quantity_of(bill_all);
  const std::int32_t item = lng(OE_LINE_ITEM_REC, ol());
  int rc = dd_clear_group(REC_GROUP_DATA, bln());
  for (int f : kLineCopies)
    if (rc == RC_OK) rc = oe_copy_field(f, ol(), f, bln());
  if (rc == RC_OK) rc = put_lng(BL_LINE_HEADER_REC, bl03.invoice_record, bln());
  if (rc == RC_OK) rc = put_dbl(OE_LINE_QTY_PICKED, 0, ol());
  if (rc != RC_OK) return rc;
  // An item line with nothing to bill gets no invoice line; so far only buffers have changed. If
  // 10 were ordered and 4 billed, the open 6 keep the order from counting as complete. Text lines,
  // which have no item, go on whatever their quantity.
  if (qty == 0 && item != 0) {
    if (quantity_of('Y') != 0) bl03.order_complete = false;
    return RC_OK;
  }
  if (item != 0) {
    rc = oe_add_to_field(OE_LINE_QTY_BILLED.number, OE_DEC_QUANTITY, qty, ol());
    if (rc == RC_OK && bill_all == 'Y') rc = put_dbl(OE_LINE_QTY_BACKORDERED, 0, ol());
    if (rc == RC_OK && bill_all == 'Y') rc = put_dbl(BL_LINE_QTY_BACKORDERED, 0, bln());
    // Tested after the back-order was cleared for billing everything, so in that case it cannot
    // hold the order open.
    if (dbl(OE_LINE_QTY_BACKORDERED, ol()) != 0) bl03.order_complete = false;
    // The order line must be on file before its serials move, because bl03_copy_serials reads it
    // again and would lose the new billed and picked quantities.
    if (rc == RC_OK) rc = put_rec(ol(), r);
    if (rc == RC_OK) rc = put_dbl(BL_LINE_QTY_SHIPPED, qty, bln());
    // Has to come before the extension is put, as it leaves the net in bl_line_amounts; first_box
    // also takes its value from there.
    if (rc == RC_OK) rc = bl03_line_extension(qty);
    if (rc == RC_OK) rc = put_dbl(BL_LINE_EXTENSION, bl_line_amounts.net, bln());
  }
  if (rc == RC_OK) rc = put_lng(BL_LINE_ORDER_LINE, r, bln());
  OrderChain c = bl_chain_of(BL_FILE_INVOICE_LINES);
  if (rc == RC_OK) rc = bl04_chain_ends(0, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_LINE.number);
  if (rc == RC_OK) rc = oe_chain_append(&c);
  if (rc == RC_OK) rc = bl04_chain_ends(1, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_LINE.number);
  if (rc != RC_OK) return rc;
  // The number of the line just appended; the line is put under it again below, and its serials or
  // boxes name it as their owner.
  const std::int32_t line = c.new_record;
  if (item == 0) return RC_OK;  // a text line keeps no boxes
  const char tax = flag(BL_LINE_TAX_FLAG, bln());
  rc = bl03_add_line_totals(qty, dbl(BL_LINE_PRICE, bln()), dbl(BL_LINE_UNIT_WEIGHT, bln()),
                            dbl(BL_LINE_DISCOUNT_PCT, bln()), tax, 0);
  if (rc != RC_OK) return rc;
  bl_sales_tax(qty, bl_line_amounts.net, tax, 1);
  rc = put_rec(bln(), line);
  if (rc != RC_OK) return rc;
  // A serialized line has its boxes under its serials, any other line directly under itself.
  // bl03_check_room makes the same choice, and the two must stay alike.
  if (flag(OE_LINE_SERIALIZED, ol()) == 'Y') return bl03_copy_serials(r, line, qty, false);
  return bl03_copy_boxes(BOX_OWNER_LINE, r, line, qty, false);
}

// Removes the boxes chained to the order header itself; those of lines and serials hang on their
// own chains. walk has just read each one, so it is deleted without another read. The cleared
// chain ends stay in the buffer until the caller puts the header.
int delete_order_boxes() {
  int rc = walk(ob(), lng(OE_HDR_FIRST_BOX, oh()), OE_BOX_NEXT,
                [](std::int32_t r) { return rec_op(REC_GROUP_DATA, &r, ob(), 'D'); });
  if (rc == RC_OK) rc = put_lng(OE_HDR_FIRST_BOX, 0, oh());
  if (rc == RC_OK) rc = put_lng(OE_HDR_LAST_BOX, 0, oh());
  return rc;
}

}  // namespace

// Clearing the structure gives empty from-texts and zero from-numbers, the lowest values in
// bl03_order_in_range. The to-texts are filled with 'z' to their full width, and 32767 is the
// largest 16-bit salesperson number.
void bl03_start_values(Bl03Ranges* r) {
  *r = Bl03Ranges{};
  pf_sprintf(r->order_to, "%*r", 8, 'z');
  pf_sprintf(r->customer_to, "%*r", 6, 'z');
  pf_sprintf(r->name_to, "%*r", 30, 'z');
  r->order_date_to = r->line_date_to = r->ship_date_to = DATE_LAST_DAY;
  r->salesperson_to = 32767;
  std::strcpy(r->complete_only, "N");
  std::strcpy(r->bill_all, "N");
  std::strcpy(r->list, "N");
}

// The order number is not tested here because range_walk already limits it through the index key.
// Specific orders skip this test altogether.
bool bl03_order_in_range() {
  const Bl03Ranges& r = bl03.ranges;
  char customer[8];
  char name[32];
  text_of(OE_HDR_CUSTOMER_NUMBER, oh(), customer, sizeof customer);
  text_of(OE_HDR_CUSTOMER_NAME, oh(), name, sizeof name);
  std::int16_t salesperson = 0;
  (void)dd_get_field(2, OE_HDR_SALESPERSON.number, &salesperson, oh());
  const std::int32_t date = lng(OE_HDR_ORDER_DATE, oh());
  return text_between(customer, r.customer_from, r.customer_to) &&
         text_between(name, r.name_from, r.name_to) && salesperson >= r.salesperson_from &&
         salesperson <= r.salesperson_to && date >= r.order_date_from && date <= r.order_date_to;
}

// All three walks over the order's lines use this test, so a line left out of the room count is
// also left out of the transfer. Text lines can pass it.
bool bl03_line_selected() {
  const Bl03Ranges& r = bl03.ranges;
  const std::int32_t ship = lng(OE_LINE_SHIP_DATE, ol());
  const std::int32_t date = lng(OE_LINE_DATE, ol());
  return ship >= r.ship_date_from && ship <= r.ship_date_to && date >= r.line_date_from &&
         date <= r.line_date_to && lng(OE_LINE_ITEM_REC, ol()) != ITEM_REC_DELETED_LINE;
}

int bl03_order_flags(char bill_all) {
  bl03.something_to_bill = false;
  bl03.every_line_complete = true;
  const int rc = walk(ol(), lng(OE_HDR_FIRST_LINE, oh()), OE_LINE_NEXT, [&](std::int32_t) {
    if (lng(OE_LINE_ITEM_REC, ol()) == 0 || !bl03_line_selected()) return RC_OK;
    const double ordered = dbl(OE_LINE_QTY_ORDERED, ol());
    const double billed = dbl(OE_LINE_QTY_BILLED, ol());
    const double picked = dbl(OE_LINE_QTY_PICKED, ol());
    const double back = dbl(OE_LINE_QTY_BACKORDERED, ol());
    if (bill_all == 'Y') {
      // A line never billed counts with its ordered quantity, a partly billed one with what is
      // back-ordered or picked. This branch leaves every_line_complete true, so billing everything
      // is not stopped by a ship-complete order.
      if ((billed == 0 ? ordered : back + picked) != 0) bl03.something_to_bill = true;
    } else {
      if (picked != 0) bl03.something_to_bill = true;
      // A line is incomplete when something is back-ordered, or when it was ordered but neither
      // billed nor picked so far.
      if (back != 0 || (ordered != 0 && billed == 0 && picked == 0))
        bl03.every_line_complete = false;
    }
    // The -1 only ends the walk early, once no further line could change either flag; it is turned
    // back into RC_OK below.
    return bl03.something_to_bill && !bl03.every_line_complete ? -1 : RC_OK;  // enough known
  });
  return rc == -1 ? RC_OK : rc;
}

int bl03_copy_boxes(char owner_kind, std::int32_t source_record, std::int32_t target, double qty,
                    bool count_only) {
  const int source = owner_kind == BOX_OWNER_SERIAL ? os() : ol();
  const int target_slot = owner_kind == BOX_OWNER_SERIAL ? bs() : bln();
  const std::int32_t first = lng(OE_LINE_FIRST_BOX, source);
  // When boxes are kept, an owner without any gets a box 1, and the count-only pass allows for
  // that box and its master.
  if (first == 0 && bl_pricing.boxes_kept) {
    if (!count_only) return first_box(owner_kind, target_slot, target, qty) == RC_OK ? 0 : -1;
    ++bl03.count_boxes;
    count_master(1);
    return 0;
  }
  int rc = walk(ob(), first, OE_BOX_NEXT, [&](std::int32_t r) {
    if (count_only) {
      std::uint8_t number = 0;
      (void)dd_get_field(2, OE_BOX_NUMBER.number, &number, ob());
      ++bl03.count_boxes;
      count_master(number);
      return RC_OK;
    }
    int m = move_box(owner_kind, target_slot, target);
    // The order's box is deleted only after its copy is in place, so a failed move leaves it where
    // it was.
    if (m == RC_OK) m = del_rec(ob(), r);
    return m;
  });
  if (count_only) return rc == RC_OK ? 0 : -1;
  if (rc == RC_OK) rc = put_rec(target_slot, target);
  // The boxes are deleted by now, so the source must stop pointing at them, and it is put at once
  // to bring the file into line.
  if (rc == RC_OK) rc = put_lng(OE_LINE_FIRST_BOX, 0, source);
  if (rc == RC_OK) rc = put_lng(OE_LINE_LAST_BOX, 0, source);
  if (rc == RC_OK) rc = put_rec(source, source_record);
  return rc == RC_OK ? 0 : -1;
}

int bl03_copy_serials(std::int32_t order_line, std::int32_t invoice_line, double qty,
                      bool count_only) {
  int rc = walk(os(), lng(OE_LINE_FIRST_SERIAL, ol()), OE_SER_NEXT, [&](std::int32_t r) {
    if (count_only) {
      ++bl03.count_serials;
      // No invoice record exists in the count-only pass, so the target is 0 and goes unused.
      return bl03_copy_boxes(BOX_OWNER_SERIAL, r, 0, qty, true);
    }
    int s = dd_clear_group(REC_GROUP_DATA, bs());
    if (s == RC_OK) s = put_lng(BL_SER_LINE_REC, invoice_line, bs());
    for (int f : kSerialCopies)
      if (s == RC_OK) s = oe_copy_field(f, os(), f, bs());
    if (s == RC_OK) s = put_dbl(BL_SER_QTY, dbl(OE_SER_QTY_POSTED, os()), bs());
    OrderChain c = bl_chain_of(BL_FILE_LINE_SERIALS);
    if (s == RC_OK) s = oe_chain_ends_slot(0, bln(), &c, BL_LINE_FIRST_SERIAL.number);
    if (s == RC_OK) s = oe_chain_append(&c);
    if (s == RC_OK) s = oe_chain_ends_slot(1, bln(), &c, BL_LINE_FIRST_SERIAL.number);
    // The invoice serial has to be appended first, because its boxes name its record number as
    // their owner. The order serial is deleted last, after its boxes have left it.
    if (s == RC_OK) s = bl03_copy_boxes(BOX_OWNER_SERIAL, r, c.new_record, qty, false);
    if (s == RC_OK) s = del_rec(os(), r);
    return s;
  });
  if (count_only) return rc == RC_OK ? 0 : -1;
  // Appending the serials changed the chain ends in the invoice line's buffer, and this puts them
  // on file.
  if (rc == RC_OK) rc = put_rec(bln(), invoice_line);
  if (rc == RC_OK) rc = get_rec(ol(), order_line);
  if (rc == RC_OK) rc = put_lng(OE_LINE_FIRST_SERIAL, 0, ol());
  if (rc == RC_OK) rc = put_lng(OE_LINE_LAST_SERIAL, 0, ol());
  if (rc == RC_OK) rc = put_rec(ol(), order_line);
  return rc == RC_OK ? 0 : -1;
}

int bl03_check_room(char bill_all) {
  bl03.count_lines = bl03.count_serials = bl03.count_boxes = bl03.count_masters = 0;
  std::memset(bl03.master_counted, 0, sizeof bl03.master_counted);
  int rc = walk(ol(), lng(OE_HDR_FIRST_LINE, oh()), OE_LINE_NEXT, [&](std::int32_t r) {
    if (!bl03_line_selected()) return RC_OK;
    const double qty = quantity_of(bill_all);
    const std::int32_t item = lng(OE_LINE_ITEM_REC, ol());
    // The same skip as in transfer_line: an item line with nothing to bill needs no records, while
    // a text line still needs one.
    if (qty == 0 && item != 0) return RC_OK;
    ++bl03.count_lines;
    if (item == 0) return RC_OK;
    const int c = flag(OE_LINE_SERIALIZED, ol()) == 'Y'
                      ? bl03_copy_serials(r, 0, qty, true)
                      : bl03_copy_boxes(BOX_OWNER_LINE, r, 0, qty, true);
    return c == 0 ? RC_OK : RC_INVALID;
  });
  if (rc != RC_OK) return rc;
  const struct {
    int file;
    std::int32_t need;
  } needs[] = {{BL_FILE_INVOICE_HEADERS, 1},
               {BL_FILE_INVOICE_LINES, bl03.count_lines},
               {BL_FILE_LINE_SERIALS, bl03.count_serials},
               {BL_FILE_BOXES, bl03.count_boxes + bl03.count_masters}};
  for (const auto& n : needs) {
    std::int32_t free = 0;
    rc = bl_free_record_count(&free, bl_slot[n.file]);
    if (rc != RC_OK) return rc;
    if (free < n.need) {
      char name[16];
      pf_sprintf(name, "%s%s%02d.DAT", BL_MODULE, ses_company, n.file);
      msg_report(0, kMsgNoRoom, name);
      return 0;
    }
  }
  return -1;
}

int bl03_new_invoice_header() {
  int rc = dd_clear_group(REC_GROUP_DATA, bh());
  if (rc == RC_OK) rc = put(BL_HDR_INVOICE_NUMBER, AUTO_NUMBER_TEXT, bh());
  if (rc == RC_OK) rc = put_lng(BL_HDR_INVOICE_DATE, bl03.today, bh());
  if (rc == RC_OK) rc = put_lng(BL_HDR_SHIP_DATE, bl03.today, bh());
  for (FieldRef f :
       {BL_HDR_RESALE, BL_HDR_DROP_SHIP, BL_HDR_COD, BL_HDR_EXTRA_CHARGE, BL_HDR_INSURED})
    if (rc == RC_OK) rc = put(f, "N", bh());
  return rc;
}

int bl03_take_invoice_number() {
  char number[16] = {};
  if (dd_get_field(2, BL_HDR_INVOICE_NUMBER.number, number, bh()) != RC_OK) return RC_NO_FIELD;
  // Only a header still carrying the automatic text takes a number; any other number is kept and
  // the counter is left alone.
  if (std::strncmp(number, AUTO_NUMBER_TEXT, 8) != 0) return RC_OK;
  // The lock keeps two stations from taking the same number. It is released as soon as the number
  // is taken, before it goes into the header.
  int rc = lock_acquire_record_wait(0, bln());
  if (rc != RC_OK) return rc;
  rc = bl_take_next_invoice_number(number);
  (void)lock_release_record(0, bln());
  if (rc == RC_OK) rc = put(BL_HDR_INVOICE_NUMBER, number, bh());
  return rc;
}

std::int32_t bl03_day_of_next_month(std::int32_t date, int day) {
  return bl_day_of_next_month(date, day);
}

int bl03_due_dates() {
  const std::int32_t invoice_date = lng(BL_HDR_INVOICE_DATE, bh());
  const FieldRef days[2] = {OE_HDR_DUE_DAYS, OE_HDR_DISCOUNT_DAYS};
  const FieldRef rules[2] = {OE_HDR_DUE_DAY_OF_MONTH, OE_HDR_DISCOUNT_DAY_OF_MONTH};
  const FieldRef dates[2] = {BL_HDR_DUE_DATE, BL_HDR_DISCOUNT_DATE};
  for (int i = 0; i < 2; ++i) {
    std::int16_t d = 0;
    (void)dd_get_field(2, days[i].number, &d, oh());
    // For an invoice of 15 March and 10 days, 'Y' gives 10 April and anything else gives 25 March.
    const std::int32_t date =
        flag(rules[i], oh()) == 'Y' ? bl03_day_of_next_month(invoice_date, d) : invoice_date + d;
    const int rc = put_lng(dates[i], date, bh());
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

int bl03_transfer_order(char bill_all, char list) {
  if (bl03_order_flags(bill_all) != RC_OK) return -1;
  const char ship_complete = flag(OE_HDR_SHIP_COMPLETE, oh());
  const bool whole_only = ship_complete == 'Y' || bl03.ranges.complete_only[0] == 'Y';
  // Answering 0 lets the run go on to the next order, while the non-zero answers below end it. The
  // order's own ship-complete flag and the run's complete-only option each demand that every
  // selected line be complete.
  if (!bl03.something_to_bill || (whole_only && !bl03.every_line_complete)) return 0;
  // Only -1 means there is room; the 0 after the no-room message and any read error both stop the
  // run here, before anything is written.
  if (bl03_check_room(bill_all) != -1) return -1;
  (void)form_show_group(kGroupOrder, 0);
  int rc = bl03_new_invoice_header();
  if (rc == RC_OK) rc = copy_header_fields();
  if (rc != RC_OK) return -1;
  bl_pricing_note_exempt();
  rc = bl03_due_dates();
  // Set to "P" for now in the buffer only; it becomes "Y" further down if no line leaves a
  // quantity open. A ship-complete order skips this step.
  if (rc == RC_OK && ship_complete != 'Y') rc = put(OE_HDR_BILL_STATUS, "P", oh());
  const double misc = dbl(BL_HDR_MISC_CHARGE, bh());
  // The charge is taxed as a quantity of 1 at its full amount. The exemption must have been noted
  // by bl_pricing_note_exempt before this test.
  if (misc != 0 && !bl_pricing.tax_exempt) bl_sales_tax(1, misc, bl_pricing.charge_tax_flag, 0);
  if (rc == RC_OK) rc = bl03_take_invoice_number();
  if (rc != RC_OK) return -1;
  std::int32_t invoice = 0;
  // The header is added before the lines because each line stores its record number.
  if (rec_op(REC_GROUP_DATA, &invoice, bh(), 'A') != RC_OK) return RC_BACK;
  bl03.invoice_record = bl_pricing.header_record = invoice;
  (void)form_show_group(kGroupInvoice, 0);
  bl03.order_complete = true;
  rc = walk(ol(), lng(OE_HDR_FIRST_LINE, oh()), OE_LINE_NEXT, [&](std::int32_t r) {
    if (!bl03_line_selected()) return RC_OK;
    return transfer_line(r, bill_all);
  });
  if (rc == RC_OK) rc = bl03_invoice_total(0);
  // The header was added without its lines and total, so it is put again now that they are known.
  if (rc == RC_OK) rc = put_rec(bh(), invoice);
  if (rc == RC_OK && bl03.order_complete) rc = put(OE_HDR_BILL_STATUS, "Y", oh());
  if (rc == RC_OK) rc = put_lng(OE_HDR_BILLED_DATE, bl03.today, oh());
  if (rc == RC_OK) rc = delete_order_boxes();
  // The status, billed date, cleared payment and box ends all reach the file with this one put.
  // After an earlier failure the order header on file is still as it was, even if some of its
  // lines have moved.
  if (rc == RC_OK) rc = put_rec(oh(), bl03.order_record);
  // The entry comes last, so only a finished invoice is handed on.
  if (rc == RC_OK && list == 'Y') rc = new_handoff_entry(invoice);
  (void)form_blank_group(kGroupInvoice, 0);
  return rc == RC_OK ? 0 : -1;
}

int bl03_open_handoff() {
  const std::uint8_t zero[BL03_HANDOFF_RECORD] = {};
  bl03.handoff_count = 0;
  bl03.work_slot = -1;
  // Record 0 stays zero until bl03_finish_handoff, so the list of an interrupted run shows no
  // entries.
  return wk_create(zero, BL03_HANDOFF_RECORD, &bl03.work_slot);
}

void bl03_finish_handoff() {
  bool chain = false;
  if (bl03.work_slot >= 0 && bl03.handoff_count > 0) {
    std::uint8_t head[BL03_HANDOFF_RECORD] = {};
    const std::int32_t n = bl03.handoff_count;
    head[0] = static_cast<std::uint8_t>(n >> 24);
    head[1] = static_cast<std::uint8_t>(n >> 16);
    head[2] = static_cast<std::uint8_t>(n >> 8);
    head[3] = static_cast<std::uint8_t>(n);
    std::memcpy(head + 4, BL03_PROGRAM_ID, 6);
    const int rc = rec_write(head, 0, BL03_HANDOFF_RECORD, bl03.work_slot);
    if (rc != RC_OK) (void)wk_error(3, rc);
    // Without a good head record the list cannot be used, so the program does not chain and the
    // file is deleted.
    chain = rc == RC_OK;
  }
  // Closed before chaining, since the next program works from the file itself.
  if (bl03.work_slot >= 0) (void)rec_close(bl03.work_slot);
  bl03.work_slot = -1;
  // A successful chain does not come back, so the deletion below is reached only when the list is
  // empty, its head failed or access was refused.
  if (chain && acc_check(ses_module_code, ses_company, ACC_CHANGE) == RC_OK) pgm_chain("PKXBL04");
  (void)wk_delete();
}
