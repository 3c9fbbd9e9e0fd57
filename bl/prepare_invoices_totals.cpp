// Prepare Invoices' serial numbers, boxes and totals page
// (bl/prepare_invoices.h): the serial or lot numbers of a line, the boxes of
// a line or serial record with their share in the invoice's master boxes,
// the deletion of what a line owns, the totals page (master boxes and
// freight, payment, a discount for all lines, the miscellaneous charge).
//
// Form 34 (over the line list): 34 the box number, 35 its quantity, 52 the
// serial text, 37 its quantity, 51 the consecutive-numbers question. Form 42,
// the totals page: 42 the boxes question, 43 a master box, 44 its fields,
// 45-50 the totals, the discount for all lines and the charge, 60-61 the
// payment.
//
// Invariant of the master boxes: box number by box number, a master box
// carries the sums of the weights and values of the line and serial boxes of
// that number (bl04_merge_master_box); it stays when it becomes empty.
#include <cstdint>
#include <cstring>

#include "bl/bl_chain.h"
#include "bl/bl_pricing.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/prepare_invoices.h"
#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_chain.h"
#include "oe/oe_linked.h"

namespace {

constexpr int kSection = 0;
constexpr int kMsgRecordEnd = 5;
constexpr int kMsgSerialUnknown = 149;
// Serial texts are cut or blank-padded to this width before select_serial compares them. Buffers
// for padded text need one byte more for the closing zero.
constexpr int kSerialLen = 21;
// A chain longer than this has come back on itself.
constexpr int kChainLimit = 100000;

enum Group {
  kGBox = 34,
  kGBoxQty = 35,
  kGSerialQty = 37,
  kGBoxes = 42,
  kGMaster = 43,
  kGMasterPage = 44,
  kGCharges = 45,
  kGDiscountAll = 47,
  kGCharge = 49,
  kGConsecutive = 51,
  kGSerial = 52,
  kGPayment = 60,
  kGPaymentPage = 61,
  kGLines = 15,
  kGTotals = 24,
};

// The slot helpers look in bl_slot at each call, so no slot number is kept here that could go
// stale when a file is opened again.
int bh() { return bl_slot[BL_FILE_INVOICE_HEADERS]; }
int bln() { return bl_slot[BL_FILE_INVOICE_LINES]; }
int bls() { return bl_slot[BL_FILE_LINE_SERIALS]; }
int blb() { return bl_slot[BL_FILE_BOXES]; }

void put_dbl(FieldRef f, double v, int slot) {
  (void)dd_put_field(REC_GROUP_DATA, f.number, &v, slot);
}
// The record number comes in by value, so rec_op works on a copy and the caller's number cannot
// change. A read replaces what the slot's buffer held: take fields still needed, and put changes
// worth keeping, before reading another record of the same file.
bool get(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'G') == RC_OK; }
bool put_rec(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'P') == RC_OK; }

// Owner kinds are 1 for the invoice header (master boxes), 2 for the line, and any other value, in
// practice 3, for a serial record. owner_slot must keep the same mapping.
char owner_letter(int owner_kind) {
  return owner_kind == 1 ? BOX_OWNER_HEADER : owner_kind == 2 ? BOX_OWNER_LINE : BOX_OWNER_SERIAL;
}
int owner_slot(int owner_kind) { return owner_kind == 1 ? bh() : owner_kind == 2 ? bln() : bls(); }

// What bl04_select_record left for its caller: the chain of the owner's
// boxes or of the line's serial records, positioned for a new member.
struct Selected {
  OrderChain chain{};
  // The caller sets this before entering boxes with owner kind 3; select_box and put_owner_ends
  // then take it as the owner.
  std::int32_t serial_record = 0;  // the serial record in hand
};
Selected sel;

// An empty string counts as blank too, so plain Enter in a cleared field is recognised.
bool blank(const char* t) {
  for (; *t != 0; ++t)
    if (*t != ' ') return false;
  return true;
}

void box_file_message() {
  char name[16];
  pf_sprintf(name, "KXBL%s04.DAT", ses_company);
  (void)msg_report(kSection, kMsgRecordEnd, name);
}

// The record is both input and result. On entry it is the box last in hand, where a blank answer
// steps on from; on return it is the box chosen, and callers treat 0 as a new box still to be
// inserted through sel.chain. Bad input asks again, so the caller sees just RC_OK or RC_BACK.
int select_box(int group, std::int32_t* record, int owner_kind) {
  sel.chain = bl_chain_of(BL_FILE_BOXES);
  const char kind = owner_letter(owner_kind);
  for (;;) {
    bl04l.box_text[0] = 0;
    int status = 0;
    if (form_enter(group, 1, &status) == RC_BACK) return RC_BACK;
    (void)bl04_chain_ends(0, kind, &sel.chain, BL_LINE_FIRST_BOX.number);
    std::int16_t number = 0;
    if (blank(bl04l.box_text)) {
      // A blank answer takes the box after the one in hand, or the first of the chain when none is
      // in hand. The box in hand is read again because its link must come from its own record.
      const std::int32_t next = *record > 0 && get(blb(), *record)
                                    ? dd_field<std::int32_t>(BL_BOX_NEXT, blb())
                                    : sel.chain.first;
      // At the end of the chain, or with no boxes at all, the message appears and the record goes
      // back to 0, so the next blank answer starts again at the first box.
      if (next <= 0 || !get(blb(), next)) {
        box_file_message();
        *record = 0;
        continue;
      }
      *record = next;
      // The number is held in one byte, so at most three digits and the closing zero fill the four
      // characters exactly.
      char n[4] = {};
      std::uint8_t v = 0;
      (void)dd_get_field(REC_GROUP_DATA, BL_BOX_NUMBER.number, &v, blb());
      pf_sprintf(n, "%3d", v);
      pf_sprintf(bl04l.box_text, "%s", n);
      (void)form_show_group(group, 1);
      return RC_OK;
    }
    // The upper limit of 255 is what the one-byte box number can hold. Zero passes this test and
    // gets its own message below.
    if (num_parse_int(bl04l.box_text, &number) != RC_OK || number < 0 || number > 255) {
      (void)msg_report(kSection, RC_INVALID, nullptr);
      continue;
    }
    if (number == 0) {
      box_file_message();
      continue;
    }
    // The owner goes into the search along with the number and the owner letter, because the same
    // box number can occur under the header, a line and a serial record.
    const std::int32_t owner = owner_kind == 1   ? bl04.header_record
                               : owner_kind == 2 ? bl04l.record
                                                 : sel.serial_record;
    std::int32_t found = 0;
    if (oe_chain_find_box(&sel.chain, {number, kind, owner, 'N'}, &found) != RC_OK) continue;
    *record = found;
    pf_sprintf(bl04l.box_text, "%3d", number);
    (void)form_show_group(group, 1);
    return RC_OK;
  }
}

// Whether inventory knows the serial text for the line's item (item field
// 20, serial records by field 34, their text 38).
bool serial_in_inventory(const char* text) {
  const int items = oe_in_slot[IN_FILE_ITEMS];
  const int serials = oe_in_slot[IN_FILE_SERIALS];
  // When inventory cannot be asked, because it is not linked, not open, or the line has no item,
  // the serial counts as known. The same holds for a failed read below, so false means that the
  // item's chain was walked without a match.
  if (!bl04.in_linked || items < 0 || serials < 0 || bl04l.item <= 0) return true;
  std::int32_t at = bl04l.item;
  if (rec_op(REC_GROUP_DATA, &at, items, 'G') != RC_OK) return true;
  std::int32_t n = dd_field<std::int32_t>(IN_ITEM_FIRST_SERIAL, items);
  for (int i = 0; n > 0 && i < kChainLimit; ++i) {
    if (!get(serials, n)) return true;
    char t[32] = {};
    (void)dd_get_field(REC_GROUP_DATA, IN_SER_NUMBER.number, t, serials);
    if (std::strncmp(t, text, kSerialLen) == 0) return true;
    n = dd_field<std::int32_t>(IN_SER_NEXT, serials);
  }
  return false;
}

// Fills the whole width with blanks first, then copies at most 21 characters. "AB1" becomes AB1
// and 18 blanks, so two texts that differ just in trailing blanks compare equal; a longer text is
// cut.
void pad_serial(const char* in, char (&out)[kSerialLen + 1]) {
  std::memset(out, ' ', kSerialLen);
  out[kSerialLen] = 0;
  const std::size_t n = std::strlen(in);
  std::memcpy(out, in, n < kSerialLen ? n : kSerialLen);
}

// Works like select_box, but by text: a blank answer steps through the line's serial records, a
// typed text is searched for in the line's chain. When it is not there, the serial buffer is
// prepared as a new record and the record is set to 0.
int select_serial(std::int32_t* record) {
  sel.chain = bl_chain_of(BL_FILE_LINE_SERIALS);
  for (;;) {
    bl04l.serial_text[0] = 0;
    int status = 0;
    if (form_enter(kGSerial, 1, &status) == RC_BACK) return RC_BACK;
    (void)bl04_chain_ends(0, BOX_OWNER_LINE, &sel.chain, BL_LINE_FIRST_SERIAL.number);
    sel.chain.position = sel.chain.last;
    if (blank(bl04l.serial_text)) {
      const std::int32_t next = *record > 0 && get(bls(), *record)
                                    ? dd_field<std::int32_t>(BL_SER_NEXT, bls())
                                    : sel.chain.first;
      if (next <= 0 || !get(bls(), next)) {
        box_file_message();
        *record = 0;
        continue;
      }
      *record = next;
      (void)dd_get_field(REC_GROUP_DATA, BL_SER_NUMBER.number, bl04l.serial_text, bls());
      (void)form_show_group(kGSerial, 1);
      return RC_OK;
    }
    char want[kSerialLen + 1];
    pad_serial(bl04l.serial_text, want);
    std::int32_t n = sel.chain.first;
    for (int i = 0; n > 0 && i < kChainLimit; ++i) {
      if (!get(bls(), n)) break;
      char t[32] = {};
      (void)dd_get_field(REC_GROUP_DATA, BL_SER_NUMBER.number, t, bls());
      char have[kSerialLen + 1];
      pad_serial(t, have);
      // The match leaves the loop with the found record still in the serial buffer, which
      // bl04_enter_serials relies on when it reads the old quantity.
      if (std::strcmp(have, want) == 0) {
        *record = n;
        return RC_OK;
      }
      n = dd_field<std::int32_t>(BL_SER_NEXT, bls());
    }
    // An unknown serial brings up a message but is not refused; the entry goes on as a new record.
    if (!serial_in_inventory(want)) (void)msg_report(kSection, kMsgSerialUnknown, nullptr);
    (void)dd_clear_group(REC_GROUP_DATA, bls());
    (void)dd_put_field(REC_GROUP_DATA, BL_SER_NUMBER.number, bl04l.serial_text, bls());
    (void)dd_put_field(REC_GROUP_DATA, BL_SER_LINE_REC.number, &bl04l.record, bls());
    *record = 0;
    // Nothing has been written yet. The buffer holds the text and the line's record number, and
    // bl04_enter_serials inserts it once the quantity is accepted.
    return RC_OK;
  }
}

// Writes the owner's box chain ends and puts the owner.
void put_owner_ends(int owner_kind, OrderChain* chain) {
  const std::int32_t owner = owner_kind == 1   ? bl04.header_record
                             : owner_kind == 2 ? bl04l.record
                                               : sel.serial_record;
  const int slot = owner_slot(owner_kind);
  // The chain ends are fields of the owner, so the owner is read, changed and put as one step.
  // Changes to the owner's buffer that were not yet put are lost by this read.
  if (!get(slot, owner)) return;
  (void)bl04_chain_ends(1, owner_letter(owner_kind), chain, BL_LINE_FIRST_BOX.number);
  (void)put_rec(slot, owner);
}

// Reads the drop-ship flag from the line buffer, so the line must be in hand. A drop-shipped line
// gets no box window even when boxes are kept.
bool boxes_offered() {
  char drop[4] = {};
  (void)dd_get_field(REC_GROUP_DATA, BL_LINE_DROP_SHIP.number, drop, bln());
  return bl_pricing.boxes_kept && drop[0] != 'Y';
}

// Lets the in-place rounding of bl_round_setting be used inside an expression; the setting chooses
// the decimals of quantity, weight or money.
double round_to(double v, int setting) {
  bl_round_setting(&v, setting);
  return v;
}

}  // namespace

// Besides the record, the result is sel.chain, which callers use to insert a new member. The owner
// kind plays no part for serials, since their owner is the line in hand.
int bl04_select_record(int group, std::int32_t* record, int owner_kind) {
  if (group == kGSerial) return select_serial(record);
  return select_box(group, record, owner_kind);
}

// Spreads a quantity over boxes. With add set, each box is offered what is left and the window
// closes when nothing is: for 10 pieces, 4 typed in box 1 leave 6 to be offered in box 2. Without
// add, existing quantities are edited until Escape. Weight and value follow the change in
// quantity, on the box and on the master box of the same number.
int bl04_enter_boxes(double quantity, int owner_kind, bool add) {
  if (!boxes_offered()) return RC_OK;
  (void)form_paint(kGBox);
  double left = quantity;
  std::int32_t record = 0;
  for (;;) {
    if (bl04_select_record(kGBox, &record, owner_kind) == RC_BACK) break;
    // The old quantity must be taken before the form writes into the same buffer. A box holding 3
    // with 5 left is offered as 8; accepting gives a change of 8 - 3 = 5.
    const double old_qty = record > 0 ? dd_field<double>(BL_BOX_QTY, blb()) : 0;
    if (add) put_dbl(BL_BOX_QTY, old_qty + left, blb());
    (void)form_show_group(kGBoxQty, 1);
    int status = 0;
    // Escape here goes back to the choice of a box without putting anything or reducing what is
    // left.
    if (form_enter(kGBoxQty, 1, &status) == RC_BACK) continue;
    // Just the difference is extended and weighed. Using the full quantity would count the earlier
    // part of an existing box twice, on the box and on its master box.
    const double change = round_to(dd_field<double>(BL_BOX_QTY, blb()) - old_qty, OE_DEC_QUANTITY);
    (void)bl04_line_extension(change);
    const double net = bl_line_amounts.net;
    const double weight =
        round_to(change * dd_field<double>(BL_LINE_UNIT_WEIGHT, bln()), OE_DEC_WEIGHT);
    put_dbl(BL_BOX_WEIGHT, round_to(dd_field<double>(BL_BOX_WEIGHT, blb()) + weight, OE_DEC_WEIGHT),
            blb());
    put_dbl(BL_BOX_VALUE, round_to(dd_field<double>(BL_BOX_VALUE, blb()) + net, OE_DEC_MONEY),
            blb());
    // The number is read while this box is still in the buffer. Master boxes are records of the
    // same file, so the buffer cannot be relied on after the merge.
    std::uint8_t number = 0;
    (void)dd_get_field(REC_GROUP_DATA, BL_BOX_NUMBER.number, &number, blb());
    if (record > 0) {
      (void)put_rec(blb(), record);
    } else {
      // When the insert fails, the loop goes back before the master box and the remaining quantity
      // are touched, so neither counts a box that was not stored.
      if (bl04_chain_insert(&sel.chain, 0) != RC_OK) continue;
      record = sel.chain.new_record;
      put_owner_ends(owner_kind, &sel.chain);
    }
    // Rounding makes the test against 0 below dependable. In binary, 0.3 - 0.1 - 0.2 leaves a tiny
    // remainder instead of 0, and the window would stay open.
    if (add) left = round_to(left - change, OE_DEC_QUANTITY);
    (void)bl04_merge_master_box(number, net, weight, 1);
    // Typing more than what is left makes the rest negative, which does not end the loop; a box
    // has to be reduced or Escape pressed.
    if (add && left == 0) break;
  }
  form_frame(kGBox);
  return RC_OK;
}

// Takes serial numbers with their quantities, and the boxes of each, until the quantity is used up
// (add) or Escape is pressed. Each turn gets its record by typing or, after a Y to the consecutive
// question, by counting up the last text; both ways then share the storing and the box entry
// below.
int bl04_enter_serials(double quantity, bool add) {
  double left = quantity;
  bool generating = false;
  std::int32_t record = 0;
  (void)form_paint(kGSerial);
  while (!add || left != 0) {
    double qty = 0;
    double old_qty = 0;
    if (generating && !blank(bl04l.serial_text)) {
      char text[kSerialLen + 1];
      pad_serial(bl04l.serial_text, text);
      num_increment_text(text, -kSerialLen);
      pf_sprintf(bl04l.serial_text, "%s", text);
      (void)dd_clear_group(REC_GROUP_DATA, bls());
      (void)dd_put_field(REC_GROUP_DATA, BL_SER_NUMBER.number, text, bls());
      (void)dd_put_field(REC_GROUP_DATA, BL_SER_LINE_REC.number, &bl04l.record, bls());
      // Consecutive serials carry one piece each, and the last takes the fraction. A quantity of
      // 2.5 gives 1, 1 and 0.5.
      qty = left < 1 ? left : 1;
      record = 0;
      (void)form_show_group(kGSerial, 1);
    } else {
      generating = false;
      if (bl04_select_record(kGSerial, &record, 3) == RC_BACK) break;
      old_qty = record > 0 ? dd_field<double>(BL_SER_QTY, bls()) : 0;
      // The field shows the new total of the record, not the addition: with 2 already on the
      // serial and 3 left, 5 is offered.
      bl04l.serial_qty = add ? left + old_qty : old_qty;
      (void)form_paint(kGSerialQty);
      (void)form_show_group(kGSerialQty, 1);
      int status = 0;
      if (form_enter(kGSerialQty, 1, &status) == RC_BACK) continue;
      qty = bl04l.serial_qty;
      // Consecutive numbers are offered just for a new serial with more than one piece while
      // adding; an existing record keeps its single text and quantity.
      if (qty > 1 && record == 0 && add) {
        pf_sprintf(bl04l.consecutive, "N");
        (void)form_paint(kGConsecutive);
        (void)form_show_group(kGConsecutive, 1);
        status = 0;
        const int rc = form_enter(kGConsecutive, 1, &status);
        form_frame(kGConsecutive);
        if (rc == RC_BACK) continue;
        if (bl04l.consecutive[0] == 'Y') {
          generating = true;
          // From here the typed quantity drives the loop: this turn stores one piece, and the
          // generating branch makes the rest.
          left = qty;
          qty = 1;
        }
      }
    }
    put_dbl(BL_SER_QTY, qty, bls());
    if (record > 0) {
      (void)put_rec(bls(), record);
    } else {
      // A new serial record must start with an empty box chain, as the box entry below reads these
      // ends to find and insert boxes.
      const std::int32_t none = 0;
      (void)dd_put_field(REC_GROUP_DATA, BL_SER_FIRST_BOX.number, &none, bls());
      (void)dd_put_field(REC_GROUP_DATA, BL_SER_LAST_BOX.number, &none, bls());
      OrderChain chain = bl_chain_of(BL_FILE_LINE_SERIALS);
      if (!get(bln(), bl04l.record)) break;
      (void)bl04_chain_ends(0, BOX_OWNER_LINE, &chain, BL_LINE_FIRST_SERIAL.number);
      // The serial buffer still holds the new record; reading the line
      // does not touch it.
      if (bl04_chain_insert(&chain, 1) != RC_OK) break;
      record = chain.new_record;
      // The line is read again and put with the new chain ends, so that the new serial can be
      // reached from it.
      if (get(bln(), bl04l.record)) {
        (void)bl04_chain_ends(1, BOX_OWNER_LINE, &chain, BL_LINE_FIRST_SERIAL.number);
        (void)put_rec(bln(), bl04l.record);
      }
      (void)get(bls(), record);
    }
    const double change = round_to(qty - old_qty, OE_DEC_QUANTITY);
    // This must be set before the box entry, which takes the owner of its boxes from here.
    sel.serial_record = record;
    (void)bl04_enter_boxes(change, 3, add);
    if (get(bls(), record)) (void)put_rec(bls(), record);
    left = round_to(left - change, OE_DEC_QUANTITY);
  }
  for (int g : {kGConsecutive, kGSerial, kGSerialQty}) (void)form_blank_group(g, 1);
  form_frame(kGSerial);
  return RC_OK;
}

// Boxes of a serialized line belong to its serial records, those of other lines to the line
// itself. A line without an item has neither. Afterwards the invoice total is worked out again and
// the line screen is painted back.
int bl04_line_serials_boxes(double quantity, bool add) {
  if (bl04l.item == 0) return RC_OK;
  char serialized[4] = {};
  (void)dd_get_field(REC_GROUP_DATA, BL_LINE_SERIALIZED.number, serialized, bln());
  if (serialized[0] == 'Y')
    (void)bl04_enter_serials(quantity, add);
  else
    (void)bl04_enter_boxes(quantity, 2, add);
  std::int32_t header = bl04.header_record;
  if (get(bh(), header)) {
    (void)bl04_invoice_total(0);
    (void)put_rec(bh(), header);
  }
  if (get(bln(), bl04l.record)) (void)put_rec(bln(), bl04l.record);
  // The windows covered part of the line screen.
  if (form_find_entry(kGLines, FK_HEADER) != nullptr) (void)form_paint(kGLines);
  bl04_show_line_page(1);
  return RC_OK;
}

// Deletes the boxes or serial records of a chain and takes the boxes' shares out of the master
// boxes. The line must still be in its buffer, as its unit weight and extension give those shares.
// The owner's own chain ends are not changed here, so a caller that keeps the owner must reset
// them.
int bl04_delete_owned(OrderChain* chain) {
  const bool serials = chain->slot == bls();
  std::int32_t n = chain->first;
  for (int i = 0; n > 0 && i < kChainLimit; ++i) {
    if (!get(chain->slot, n)) return RC_NOT_FOUND;
    const std::int32_t next = dd_field<std::int32_t>(BL_BOX_NEXT, chain->slot);
    if (serials) {
      // The boxes go before their serial record, because the chain ends leading to them are stored
      // in it. The nested call handles boxes, so the recursion goes no deeper.
      OrderChain boxes = bl_chain_of(BL_FILE_BOXES);
      (void)bl04_chain_ends(0, BOX_OWNER_SERIAL, &boxes, BL_SER_FIRST_BOX.number);
      (void)bl04_delete_owned(&boxes);
    } else {
      // The share is worked out anew from the box's quantity and merged with the sign reversed: 4
      // pieces at a net of 10 take 40 off the value of the master box.
      const double qty = dd_field<double>(BL_BOX_QTY, blb());
      std::uint8_t number = 0;
      (void)dd_get_field(REC_GROUP_DATA, BL_BOX_NUMBER.number, &number, blb());
      (void)bl04_line_extension(qty);
      const double weight =
          round_to(qty * dd_field<double>(BL_LINE_UNIT_WEIGHT, bln()), OE_DEC_WEIGHT);
      (void)bl04_merge_master_box(number, -bl_line_amounts.net, -weight, 1);
    }
    std::int32_t at = n;
    const int rc = rec_op(REC_GROUP_DATA, &at, chain->slot, 'D');
    // A failed deletion stops at once; members already handled are gone and the rest of the chain
    // remains.
    if (rc != RC_OK) return rc;
    n = next;
  }
  return RC_OK;
}

// ---- a discount for all lines ----

namespace {

// Values each box of a chain anew at the discount now on the line and passes just the difference
// to the master box. The owner's record must be in its buffer, since the first box is read from
// there.
void discount_box_chain(int owner_slot_, int first_field) {
  std::int32_t n = dd_field<std::int32_t>({2, first_field}, owner_slot_);
  for (int i = 0; n > 0 && i < kChainLimit; ++i) {
    if (!get(blb(), n)) return;
    (void)bl04_line_extension(dd_field<double>(BL_BOX_QTY, blb()));
    const double value = round_to(bl_line_amounts.net, OE_DEC_MONEY);
    // A box that falls from 100 to 90 gives -10 for the master box. The weight passed along is 0,
    // as a discount does not change it.
    const double change = value - dd_field<double>(BL_BOX_VALUE, blb());
    put_dbl(BL_BOX_VALUE, value, blb());
    // The link and the number are taken before the merge, which deals with another record of the
    // same box file.
    const std::int32_t next = dd_field<std::int32_t>(BL_BOX_NEXT, blb());
    std::uint8_t number = 0;
    (void)dd_get_field(REC_GROUP_DATA, BL_BOX_NUMBER.number, &number, blb());
    (void)put_rec(blb(), n);
    (void)bl04_merge_master_box(number, change, 0, 0);
    n = next;
  }
}

}  // namespace

void bl04_discount_boxes(int owner_kind) {
  discount_box_chain(owner_slot(owner_kind), BL_LINE_FIRST_BOX.number);
}

// The line must be in its buffer. Each serial record is read before its boxes are walked, because
// its buffer supplies the start of that box chain.
void bl04_discount_serial_boxes() {
  std::int32_t n = dd_field<std::int32_t>(BL_LINE_FIRST_SERIAL, bln());
  for (int i = 0; n > 0 && i < kChainLimit; ++i) {
    if (!get(bls(), n)) return;
    const std::int32_t next = dd_field<std::int32_t>(BL_SER_NEXT, bls());
    discount_box_chain(bls(), BL_SER_FIRST_BOX.number);
    n = next;
  }
}

// Adds the percentage to the discount of each line that has an item. A line's old amounts leave
// the totals before the discount changes and its new ones enter afterwards, so the totals need no
// full recount. The header must be in its buffer, as the chain of lines starts there.
void bl04_discount_all_lines(double percent) {
  std::int32_t n = dd_field<std::int32_t>(BL_HDR_FIRST_LINE, bh());
  for (int i = 0; n > 0 && i < kChainLimit; ++i) {
    if (!get(bln(), n)) return;
    const std::int32_t next = dd_field<std::int32_t>(BL_LINE_NEXT, bln());
    if (dd_field<std::int32_t>(BL_LINE_ITEM_REC, bln()) != 0) {
      (void)bl04_load_line_values();
      // A copy is needed because the values are loaded again below with the new discount.
      const BlLineValues v = bl_line_values;
      (void)bl04_add_line_totals(-v.quantity, v.price, v.unit_weight, v.discount_pct, v.tax_flag,
                                 0);
      double pct = v.discount_pct + percent;
      (void)num_round(&pct, 4, 'N');
      // The sum is kept within 0 to 100: 10 plus 5 gives 15, 98 plus 5 gives 100, and 10 with -15
      // gives 0.
      if (pct < 0) pct = 0;
      if (pct > 100) pct = 100;
      // The new discount must be in the line buffer before the values are loaded again; the net
      // amount stored as the extension comes from that second load.
      put_dbl(BL_LINE_DISCOUNT_PCT, pct, bln());
      (void)bl04_load_line_values();
      put_dbl(BL_LINE_EXTENSION, bl_line_amounts.net, bln());
      const BlLineValues w = bl_line_values;
      (void)bl04_add_line_totals(w.quantity, w.price, w.unit_weight, w.discount_pct, w.tax_flag, 0);
      (void)put_rec(bln(), n);
      char serialized[4] = {};
      (void)dd_get_field(REC_GROUP_DATA, BL_LINE_SERIALIZED.number, serialized, bln());
      if (serialized[0] == 'Y')
        bl04_discount_serial_boxes();
      else
        bl04_discount_boxes(2);
    }
    n = next;
  }
}

// ---- the totals page ----

namespace {

// The stations of the totals page. Escape leads back one station, except at the boxes question,
// where it goes straight to Save.
enum class TStep { Boxes, MasterBoxes, Charges, Payment, DiscountAll, Charge, Save };

bool ask(int group) {
  (void)form_show_group(group, 1);
  int status = 0;
  return form_enter(group, 1, &status) != RC_BACK;
}

// One master box after another until Escape.
void master_boxes() {
  // Kept from one turn to the next, so a blank box number steps through the master boxes.
  std::int32_t record = 0;
  for (;;) {
    if (bl04_select_record(kGMaster, &record, 1) == RC_BACK) return;
    (void)form_show_group(kGMasterPage, 1);
    // The old freight is read before the form can overwrite it; the tax and the header's freight
    // total are later moved by the difference.
    const double old_freight = record > 0 ? dd_field<double>(BL_BOX_FREIGHT, blb()) : 0;
    int status = 0;
    bool accepted = false;
    while (!accepted) {
      if (form_enter(kGMasterPage, 1, &status) == RC_BACK) break;
      // A freight of 0 is taken as not entered and is worked out from the box, if that succeeds.
      // It is shown before the confirmation, so the user confirms the final amount.
      if (dd_field<double>(BL_BOX_FREIGHT, blb()) == 0) {
        BoxFreightInput in{};
        if (bl_freight_input(&in) == RC_OK && bl04_box_freight(&in) == RC_OK)
          put_dbl(BL_BOX_FREIGHT, in.freight, blb());
        (void)form_show_group(kGMasterPage, 1);
      }
      // Without the confirmation setting the entry counts at once. With it, any answer other than
      // 1 leads back to the same fields.
      accepted = bl04.sure != 'Y' || msg_are_you_sure() == 1;
      status = 0;
    }
    // Escape arrives here with nothing put, and another box can be chosen.
    if (!accepted) continue;
    const double freight = dd_field<double>(BL_BOX_FREIGHT, blb());
    if (record > 0) {
      (void)put_rec(blb(), record);
    } else {
      if (bl04_chain_insert(&sel.chain, 0) != RC_OK) continue;
      record = sel.chain.new_record;
      put_owner_ends(1, &sel.chain);
    }
    if (!get(bh(), bl04.header_record)) continue;
    bl_tax_charge_change(old_freight, freight);
    // With a total of 30 and a box going from 10 to 12, the header gets 32. The other master boxes
    // need not be read.
    put_dbl(BL_HDR_FREIGHT_TOTAL,
            round_to(dd_field<double>(BL_HDR_FREIGHT_TOTAL, bh()) + freight - old_freight,
                     OE_DEC_MONEY),
            bh());
    (void)bl04_invoice_total(1);
    (void)put_rec(bh(), bl04.header_record);
  }
}

// Changes just the header buffer; the payment step puts the record afterwards.
void clear_payment() {
  const std::uint8_t none = 0;
  (void)dd_put_field(REC_GROUP_DATA, BL_HDR_PAYMENT_KIND.number, &none, bh());
  put_dbl(BL_HDR_PAYMENT_AMOUNT, 0, bh());
  // The reference is cleared over its full length in the buffer, so that no part of an earlier
  // text remains.
  FieldEntry* ref = dd_find_field(REC_GROUP_DATA, BL_HDR_PAYMENT_REF.number, bh());
  if (ref != nullptr && ref->value != nullptr) std::memset(ref->value, 0, ref->len);
}

// The discount for all lines, under the Price Change code.
void discount_all() {
  // No discount means no access check, so users without the Price Change code can pass this field
  // by leaving it 0.
  if (bl04l.discount_all == 0) return;
  if (acc_check(BL_MODULE, ses_company, ACC_PRICE_CHANGE) != RC_OK) {
    (void)msg_report(kSection, RC_ACCESS, nullptr);
    return;
  }
  bl04_discount_all_lines(bl04l.discount_all);
  if (get(bh(), bl04.header_record)) {
    (void)bl04_invoice_total(1);
    (void)put_rec(bh(), bl04.header_record);
  }
}

// Returns the station to go to next. When the confirmation is refused, the charge the page began
// with is restored and put, and the question comes again.
TStep charge_step(double old_charge) {
  for (;;) {
    (void)form_show_group(kGCharge, 1);
    int status = 0;
    if (form_enter(kGCharge, 1, &status) == RC_BACK) return TStep::DiscountAll;
    if (bl04.sure != 'Y' || msg_are_you_sure() == 1) return TStep::Save;
    put_dbl(BL_HDR_MISC_CHARGE, old_charge, bh());
    (void)put_rec(bh(), bl04.header_record);
  }
}

void back_to_lines() {
  bl04_frame(0, kGLines);
  (void)get(bh(), bl04.header_record);
  bl04_show_line_page(0);
  (void)form_show_group(kGLines, 1);
  (void)form_show_group(kGTotals, 1);
}

}  // namespace

// Runs the page as a loop over the stations until Save, which puts the header and returns to the
// lines. Every way out passes through Save, Escape at the first question included.
void bl04_totals_page() {
  bl04_frame(0, kGBoxes);
  (void)get(bh(), bl04.header_record);
  (void)bl04_invoice_total(1);
  // Taken once on entry, so that Save can adjust the tax by the whole change of the charge,
  // however often the field was revisited.
  const double old_charge = dd_field<double>(BL_HDR_MISC_CHARGE, bh());
  for (int g : {45, 46, 48, 49, 50}) (void)form_show_group(g, 1);
  TStep step = TStep::Boxes;
  for (;;) {
    switch (step) {
      case TStep::Boxes:
        pf_sprintf(bl04l.work_on_boxes, "N");
        if (!ask(kGBoxes)) {
          step = TStep::Save;
          break;
        }
        step = bl04l.work_on_boxes[0] == 'Y' ? TStep::MasterBoxes : TStep::Charges;
        break;
      case TStep::MasterBoxes:
        master_boxes();
        // After the master boxes the question returns with N as its answer, so Enter moves on to
        // the charges.
        step = TStep::Boxes;
        break;
      case TStep::Charges: {
        int status = 0;
        step = form_enter(kGCharges, 1, &status) == RC_BACK ? TStep::Boxes : TStep::Payment;
        break;
      }
      case TStep::Payment: {
        std::uint8_t kind = 0;
        (void)dd_get_field(REC_GROUP_DATA, BL_HDR_PAYMENT_KIND.number, &kind, bh());
        // The suggested answer follows the stored payment kind; answering N over an existing
        // payment clears it below.
        pf_sprintf(bl04l.payment, "%s", kind != 0 ? "Y" : "N");
        if (!ask(kGPayment)) {
          step = TStep::Charges;
          break;
        }
        if (bl04l.payment[0] == 'Y') {
          int status = 0;
          // The break leaves the step unchanged, so Escape from the payment fields asks the
          // payment question again.
          if (form_enter(kGPaymentPage, 1, &status) == RC_BACK) break;
        } else {
          clear_payment();
          (void)form_show_group(kGPaymentPage, 1);
        }
        (void)put_rec(bh(), bl04.header_record);
        step = TStep::DiscountAll;
        break;
      }
      case TStep::DiscountAll: {
        // Reset on each visit: a discount already applied is not applied again when the user comes
        // back from the charge, while a newly typed one is added to it.
        bl04l.discount_all = 0;
        (void)form_show_group(kGDiscountAll, 1);
        int status = 0;
        if (form_enter(kGDiscountAll, 1, &status) == RC_BACK) {
          step = TStep::Payment;
          break;
        }
        discount_all();
        step = TStep::Charge;
        break;
      }
      case TStep::Charge:
        step = charge_step(old_charge);
        break;
      case TStep::Save:
        // When the charge was not changed, both amounts are equal.
        bl_tax_charge_change(old_charge, dd_field<double>(BL_HDR_MISC_CHARGE, bh()));
        (void)bl04_invoice_total(1);
        (void)put_rec(bh(), bl04.header_record);
        back_to_lines();
        return;
    }
  }
}
