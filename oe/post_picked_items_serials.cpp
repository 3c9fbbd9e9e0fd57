// Post Picked Items: the serial dialog, the box dialog, the order's boxes
// with their freight, and the tax on freight (oe/post_picked_items.h).
//
// Serial records of a line (file 9) go to the front of the line's chain
// (87/88); the item's list of serial numbers (inventory file 8, chained from
// item 20/21 in ascending number) gains a number the user confirms. Boxes
// (file 8) hang from their owner's 47/48 in ascending box number: a line's
// ('D'), a serial record's ('S') and the order's ('M'), whose weight and
// value are the sums of the line and serial boxes of that number and whose
// freight (95) the carrier table prices. The header's freight total (37),
// order total (38) and the tax on freight follow each change of an order
// box, the tax taken off at the old total and put on at the new one.
//
// Every dialog question that refuses an answer (62) asks it again; every
// quantity entered lies between 0 (excluded) and what is left to
// distribute, with its sign, so each dialog ends.
#include <cmath>
#include <cstring>

#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_round.h"
#include "oe/oe_tax.h"
#include "oe/post_picked_items.h"

namespace {

constexpr int kQuantityGroup = 14;
constexpr int kConsecutiveGroup = 15;
constexpr int kSerialGroup = 16;
constexpr int kBoxQtyGroup = 20;
constexpr int kBoxGroup = 21;
constexpr int kChainLimit = 100000;
constexpr int kMaxBox = 255;
constexpr int kOwnerFirstBox = 47;  // 47/48 of a header, a line or a serial record

int items() { return oe_in_slot[IN_FILE_ITEMS]; }
int serials_slot() { return oe_slot[OE_FILE_LINE_SERIALS]; }
int boxes_slot() { return oe_slot[OE_FILE_BOXES]; }
int header_slot() { return oe_slot[OE_FILE_ORDER_HEADERS]; }

double round_setting(double v, int setting) {
  oe_round_setting(&v, setting);
  return v;
}

double round2(double v) { return round_setting(v, OE_DEC_MONEY); }

double get_double(int slot, FieldRef f) {
  double v = 0;
  (void)dd_get_field(2, f.number, &v, slot);
  return v;
}

void put_double(int slot, FieldRef f, double v) { (void)dd_put_field(2, f.number, &v, slot); }

std::int32_t get_long(int slot, FieldRef f) {
  std::int32_t v = 0;
  (void)dd_get_field(2, f.number, &v, slot);
  return v;
}

char get_char(int slot, FieldRef f) {
  char v[2] = " ";
  (void)dd_get_field(2, f.number, v, slot);
  return v[0];
}

void file_name(char (&out)[16], int file) { pf_sprintf(out, "KXOE%s%02d.DAT", ses_company, file); }

// Free records of a file (capacity - in use); 0 when its header cannot be read.
std::int32_t free_records(int slot) {
  RecordFileHeader h{};
  if (rec_read_header(&h, slot) != RC_OK) return 0;
  return h.capacity - h.in_use;
}

// A quantity entered against what is left: not 0, of the same sign, not more.
bool quantity_fits(double q, double left) {
  if (q == 0) return false;
  if ((q > 0) != (left > 0)) return false;
  return std::fabs(q) <= std::fabs(left) + 1e-9;
}

// The serial text padded to the field's width.
void padded(const char* text, char (&out)[OE04_SERIAL_WIDTH + 1]) {
  std::size_t n = 0;
  for (; n < OE04_SERIAL_WIDTH && text[n] != 0; ++n) out[n] = text[n];
  for (; n < OE04_SERIAL_WIDTH; ++n) out[n] = ' ';
  out[OE04_SERIAL_WIDTH] = 0;
}

void trim(char* text) {
  for (std::size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = 0;
}

bool blank(const char* t) {
  for (; *t; ++t)
    if (*t != ' ') return false;
  return true;
}

}  // namespace

// ---- the item's serial list ----

namespace {

struct SerialPlace {
  bool equal;
  std::int32_t after;  // the record the new number goes after (0 the front)
};

// Walks the item's serial list backwards from its last number (item in the
// buffer) to the first number not above the text.
SerialPlace find_serial_place(const char* text) {
  char want[OE04_SERIAL_WIDTH + 1];
  padded(text, want);
  const int slot = oe_in_slot[IN_FILE_SERIALS];
  std::int32_t r = get_long(items(), IN_ITEM_LAST_SERIAL);
  for (int n = 0; r > 0 && n < kChainLimit; ++n) {
    std::int32_t at = r;
    if (rec_op(REC_GROUP_DATA, &at, slot, 'G') != RC_OK) break;
    char have[OE04_SERIAL_WIDTH + 2] = {};
    (void)dd_get_field(2, IN_SER_NUMBER.number, have, slot);
    char have_padded[OE04_SERIAL_WIDTH + 1];
    padded(have, have_padded);
    const int c = std::memcmp(have_padded, want, OE04_SERIAL_WIDTH);
    if (c == 0) return {true, r};
    if (c < 0) return {false, r};
    r = get_long(slot, IN_SER_PREV);
  }
  return {false, 0};
}

// Adds the number to the item's list at its place, under the item's lock
// on the item read again. 0, or -1 when the record could not be added.
int add_item_serial(std::int32_t item, const char* text) {
  if (lock_acquire_record_wait(item, items()) != RC_OK) return -1;
  std::int32_t n = item;
  int rc = rec_op(REC_GROUP_DATA, &n, items(), 'G');
  const SerialPlace place = rc == RC_OK ? find_serial_place(text) : SerialPlace{};
  const int slot = oe_in_slot[IN_FILE_SERIALS];
  OrderChain chain{place.after, 0, 0, 0, slot, IN_SER_NEXT.number, IN_SER_PREV.number};
  if (rc == RC_OK) rc = oe_chain_ends_slot(0, items(), &chain, IN_ITEM_FIRST_SERIAL.number);
  if (rc == RC_OK && !place.equal) {
    char number[OE04_SERIAL_WIDTH + 1];
    padded(text, number);
    rc = dd_clear_group(REC_GROUP_DATA, slot);
    if (rc == RC_OK) rc = dd_put_field(2, IN_SER_NUMBER.number, number, slot);
    if (rc == RC_OK) rc = dd_put_field(2, IN_SER_ITEM.number, &item, slot);
    if (rc == RC_OK) rc = oe_chain_insert(&chain) == RC_OK ? RC_OK : -1;
    // The item's buffer is read again: the insert read its neighbours only.
    std::int32_t again = item;
    if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &again, items(), 'G');
    if (rc == RC_OK) rc = oe_chain_ends_slot(1, items(), &chain, IN_ITEM_FIRST_SERIAL.number);
    if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &again, items(), 'P');
  }
  (void)lock_release_record(item, items());
  return rc == RC_OK ? 0 : -1;
}

}  // namespace

int oe04_check_serial(const char* text) {
  const std::int32_t item = oe04_line_long(OE_LINE_ITEM_REC);
  std::int32_t n = item;
  if (rec_op(REC_GROUP_DATA, &n, items(), 'G') != RC_OK) return -1;
  const bool has_list = get_long(items(), IN_ITEM_FIRST_SERIAL) != 0;
  if (blank(text)) {
    if (!has_list) return 0;
    (void)msg_report(0, OE04_MSG_INVALID, nullptr);
    return RC_BACK;
  }
  const SerialPlace place = find_serial_place(text);
  if (place.equal) return msg_are_you_sure() != 0 ? 0 : RC_BACK;
  (void)msg_report(0, OE04_MSG_SERIAL_NEW, nullptr);
  if (oe04.sure && msg_are_you_sure() == 0) return RC_BACK;
  return add_item_serial(item, text);
}

// ---- the serial dialog ----

namespace {

double consecutive_quantity() {
  const double d = oe04.to_distribute;
  return d < 1 ? d : 1;
}

bool consecutive() { return oe04.screen.consecutive[0] == 'Y'; }

// Steps 2 and 3: the number proposed or typed, checked. 0, or -1 abandoned.
int ask_number(bool propose) {
  Oe04Screen& s = oe04.screen;
  bool typed = !(propose && consecutive());
  if (!typed) {
    char text[OE04_SERIAL_WIDTH + 1];
    padded(s.serial, text);
    num_increment_text(text, -OE04_SERIAL_WIDTH);
    trim(text);
    pf_sprintf(s.serial, "%s", text);
    s.serial_qty = consecutive_quantity();
  } else if (propose) {
    s.serial[0] = 0;
  }
  (void)form_show_group(kSerialGroup, 1);
  (void)form_show_group(kQuantityGroup, 1);
  for (;;) {
    if (typed) {
      int status = 0;
      if (form_enter(kSerialGroup, 1, &status) == RC_BACK) {
        form_frame(kSerialGroup);
        return -1;
      }
    }
    const int rc = oe04_check_serial(s.serial);
    if (rc == -1) return -1;
    if (rc == RC_OK) return 0;
    typed = true;
  }
}

// Steps 4 and 5: the quantity (and the consecutive answer). 0 with the
// quantity in the screen variable; 45 back to the number.
int ask_quantity() {
  Oe04Screen& s = oe04.screen;
  for (;;) {
    int status = 0;
    (void)form_show_group(kQuantityGroup, 1);
    if (form_enter(kQuantityGroup, 1, &status) == RC_BACK) return RC_BACK;
    if (!quantity_fits(s.serial_qty, oe04.to_distribute)) {
      (void)msg_report(0, OE04_MSG_INVALID, nullptr);
      continue;
    }
    (void)form_show_group(kConsecutiveGroup, 1);
    if (!consecutive() && form_enter(kConsecutiveGroup, 1, &status) == RC_BACK) continue;
    if (free_records(serials_slot()) < 2) {
      char name[16];
      file_name(name, OE_FILE_LINE_SERIALS);
      (void)msg_report(0, OE04_MSG_FILE_FULL, name);
      s.consecutive[0] = 'N';
      continue;
    }
    if (consecutive()) s.serial_qty = consecutive_quantity();
    return RC_OK;
  }
}

// Step 6: the line's new serial record at the front of its chain. Its
// record, or 0 when it could not be added.
std::int32_t add_line_serial(std::int32_t line, double q) {
  const int slot = serials_slot();
  OrderChain chain{0, 0, 0, 0, slot, OE_SER_NEXT.number, OE_SER_PREV.number};
  if (oe_chain_ends(0, OE_FILE_ORDER_LINES, &chain, OE_LINE_FIRST_SERIAL.number) != RC_OK) return 0;
  char number[OE04_SERIAL_WIDTH + 1];
  padded(oe04.screen.serial, number);
  const double price = oe04_line_value(OE_LINE_PRICE);
  int rc = dd_clear_group(REC_GROUP_DATA, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_SER_LINE_REC.number, &line, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_SER_NUMBER.number, number, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_SER_COST.number, &oe04.unit_cost, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_SER_PRICE.number, &price, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_SER_QTY.number, &q, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_SER_QTY_POSTED.number, &q, slot);
  if (rc != RC_OK || oe_chain_insert(&chain) != RC_OK) return 0;
  (void)oe_chain_ends(1, OE_FILE_ORDER_LINES, &chain, OE_LINE_FIRST_SERIAL.number);
  return chain.new_record;
}

// Step 7: the line's picked quantity raised by the serial's.
double raise_line(std::int32_t line, double q) {
  const double before = oe04_line_value(OE_LINE_QTY_PICKED);
  (void)oe_add_to_field(OE_LINE_QTY_PICKED.number, OE_DEC_QUANTITY, q, oe_slot[2]);
  double o = 0, b = 0, k = 0, p = 0;
  oe04_line_quantities(&o, &b, &k, &p);
  double left = oe04_round_qty(o - p - b);
  oe04_clamp_to_ordered(&left);
  oe04_set_line_value(OE_LINE_QTY_BACKORDERED, left);
  (void)oe04_write_line(line);
  oe04.serial_sum = oe04_round_qty(oe04.serial_sum + q);
  return before;
}

// Step 8: the serial's boxes. 0, or -2 after settling an abandoned dialog.
int box_serial(std::int32_t line, std::int32_t serial, double q, double picked_before) {
  if (oe04.use_boxes != 'Y') {
    std::int32_t n = serial;
    (void)rec_op(REC_GROUP_DATA, &n, serials_slot(), 'P');
    return 0;
  }
  form_frame(kBoxQtyGroup);
  (void)form_paint(kBoxQtyGroup);
  if (oe04.screen.box_number == 0) oe04.screen.box_number = 1;
  (void)form_show_group(kBoxGroup, 1);
  oe04.boxed = 0;
  std::int32_t n = serial;
  if (oe04_enter_boxes(q, OE04_OWNER_SERIAL, serial) == RC_OK) {
    (void)rec_op(REC_GROUP_DATA, &n, serials_slot(), 'P');
    return 0;
  }
  form_frame(kBoxQtyGroup);
  double o = 0, b = 0, k = 0, p = 0;
  oe04_line_quantities(&o, &b, &k, &p);
  const double picked = oe04_round_qty(picked_before + oe04.boxed);
  oe04_set_line_value(OE_LINE_QTY_PICKED, picked);
  double left = oe04_round_qty(o - picked - b);
  oe04_clamp_to_ordered(&left);
  oe04_set_line_value(OE_LINE_QTY_BACKORDERED, left);
  (void)oe04_write_line(line);
  oe04.serial_sum = oe04_round_qty(oe04.serial_sum - q + oe04.boxed);
  (void)rec_op(REC_GROUP_DATA, &n, serials_slot(), 'G');
  put_double(serials_slot(), OE_SER_QTY, oe04.boxed);
  put_double(serials_slot(), OE_SER_QTY_POSTED, oe04.boxed);
  (void)rec_op(REC_GROUP_DATA, &n, serials_slot(), 'P');
  return -2;
}

}  // namespace

int oe04_enter_serials(int row, std::int32_t line) {
  Oe04Screen& s = oe04.screen;
  (void)form_paint(kSerialGroup);
  s.serial_row = static_cast<std::int16_t>(row);
  if (oe04.item_has_serials) (void)form_show_group(kSerialGroup, 1);
  if (!consecutive()) s.serial_qty = oe04.to_distribute;
  bool propose = true;
  for (;;) {
    if (ask_number(propose) != 0) return -1;
    propose = false;
    if (ask_quantity() == RC_OK) break;
  }
  const double q = s.serial_qty;
  const std::int32_t serial = add_line_serial(line, q);
  if (serial == 0) return -1;
  const double before = raise_line(line, q);
  if (box_serial(line, serial, q, before) != 0) return -2;
  oe04.handled = q;
  return 0;
}

// ---- boxes ----

int oe04_find_box(OrderChain* chain, int number, char kind, std::int32_t owner,
                  std::int32_t* record) {
  const ChainBox want{number, kind, owner, 0};
  return oe_chain_find_box(chain, want, record);
}

namespace {

int owner_slot(int kind) {
  if (kind == OE04_OWNER_ORDER) return header_slot();
  if (kind == OE04_OWNER_LINE) return oe_slot[OE_FILE_ORDER_LINES];
  return serials_slot();
}

char owner_letter(int kind) {
  if (kind == OE04_OWNER_ORDER) return BOX_OWNER_HEADER;
  if (kind == OE04_OWNER_LINE) return BOX_OWNER_LINE;
  return BOX_OWNER_SERIAL;
}

// The box number asked: 0 counts as box 1, above 255 is refused (62). 0
// with the number, 45 back.
int ask_box_number(int* number) {
  for (;;) {
    int status = 0;
    if (form_enter(kBoxGroup, 1, &status) == RC_BACK) return RC_BACK;
    const double n = std::floor(oe04.screen.box_number);
    if (n < 0 || n > kMaxBox) {
      (void)msg_report(0, OE04_MSG_INVALID, nullptr);
      continue;
    }
    *number = n == 0 ? 1 : static_cast<int>(n);
    return RC_OK;
  }
}

// The box quantity asked, proposed as what is left unboxed. 0 with the
// quantity, 45 back.
int ask_box_quantity(double left, double* q) {
  oe04.screen.box_qty = round2(left);
  for (;;) {
    (void)form_show_group(kBoxQtyGroup, 1);
    int status = 0;
    if (form_enter(kBoxQtyGroup, 1, &status) == RC_BACK) return RC_BACK;
    if (quantity_fits(oe04.screen.box_qty, left)) break;
    (void)msg_report(0, OE04_MSG_INVALID, nullptr);
  }
  *q = oe04.screen.box_qty;
  return RC_OK;
}

struct BoxAmounts {
  double quantity, weight, value;
};

// Step 6: the weight and value of q of the line in the buffer.
BoxAmounts amounts_of(double q) {
  const double weight = round_setting(q * oe04_line_value(OE_LINE_UNIT_WEIGHT), OE_DEC_PRICE);
  const double gross = round2(q * oe04_line_value(OE_LINE_PRICE));
  const double discount = round2(gross * oe04_line_value(OE_LINE_DISCOUNT_PCT) * 0.01);
  return {q, weight, round_setting(gross - discount, OE_DEC_COST)};
}

// Adds the amounts to box `record` under its lock, the box read again.
int add_to_box(std::int32_t record, const BoxAmounts& a) {
  const int slot = boxes_slot();
  int rc = lock_acquire_record_wait(record, slot);
  if (rc != RC_OK) return rc;
  std::int32_t n = record;
  rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
  if (rc == RC_OK) {
    put_double(slot, OE_BOX_QTY, get_double(slot, OE_BOX_QTY) + a.quantity);
    put_double(slot, OE_BOX_WEIGHT, get_double(slot, OE_BOX_WEIGHT) + a.weight);
    put_double(slot, OE_BOX_VALUE, get_double(slot, OE_BOX_VALUE) + a.value);
    rc = rec_op(REC_GROUP_DATA, &n, slot, 'P');
  }
  (void)lock_release_record(record, slot);
  return rc;
}

// Step 7 for a new box: the box in the buffer inserted at its place and the
// owner's ends written. 0, or -1 when it could not be added.
int insert_box(OrderChain* chain, int kind, std::int32_t owner, const BoxAmounts& a) {
  const int slot = boxes_slot();
  put_double(slot, OE_BOX_QTY, a.quantity);
  put_double(slot, OE_BOX_WEIGHT, a.weight);
  put_double(slot, OE_BOX_VALUE, a.value);
  if (oe_chain_insert(chain) != RC_OK) return -1;
  const int os = owner_slot(kind);
  std::int32_t n = owner;
  int rc = oe_chain_ends_slot(1, os, chain, kOwnerFirstBox);
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, os, 'P');
  return rc;
}

}  // namespace

int oe04_enter_boxes(double quantity, int kind, std::int32_t owner) {
  double left = quantity;
  const int os = owner_slot(kind);
  for (int rounds = 0; rounds < kChainLimit; ++rounds) {
    OrderChain chain{0, 0, 0, 0, boxes_slot(), OE_BOX_NEXT.number, OE_BOX_PREV.number};
    (void)oe_chain_ends_slot(0, os, &chain, kOwnerFirstBox);
    int number = 1;
    if (ask_box_number(&number) == RC_BACK) return -1;
    std::int32_t record = 0;
    if (oe04_find_box(&chain, number, owner_letter(kind), owner, &record) != RC_OK) continue;
    if (record == 0 && free_records(boxes_slot()) <= 0) {
      char name[16];
      file_name(name, OE_FILE_BOXES);
      (void)msg_report(0, OE04_MSG_NO_BOX_ROOM, name);
      return -1;
    }
    double q = 0;
    if (ask_box_quantity(left, &q) == RC_BACK) continue;
    const BoxAmounts a = amounts_of(q);
    const int rc = record != 0 ? add_to_box(record, a) : insert_box(&chain, kind, owner, a);
    if (rc != RC_OK) continue;
    oe04.boxed = oe04_round_qty(oe04.boxed + q);
    left = round2(left - q);
    (void)oe04_update_order_box(number, a.value, a.weight);
    if (left == 0) {
      oe04.handled = quantity;
      form_frame(kBoxQtyGroup);
      return RC_OK;
    }
  }
  return -1;
}

// ---- the order's boxes and their freight ----

namespace {

char header_char(FieldRef f) { return get_char(header_slot(), f); }

// The order's exemption: its tax-exempt number (107), the one Prepare
// Orders taxes its freight by.
bool order_exempt() {
  char v[32] = {};
  (void)dd_get_field(2, OE_HDR_TAX_EXEMPT.number, v, header_slot());
  return !blank(v);
}

bool freight_taxed() {
  return oe04.ar_linked && oe04.freight_taxable == OE_TAX_FLAG_YES && !order_exempt();
}

// The order box of that number: found or added at its place in the order's
// chain. 0 with its record; a failing add's or read's code.
int order_box(int number, std::int32_t* record) {
  OrderChain chain{0, 0, 0, 0, boxes_slot(), OE_BOX_NEXT.number, OE_BOX_PREV.number};
  int rc = oe_chain_ends_slot(0, header_slot(), &chain, kOwnerFirstBox);
  if (rc == RC_OK) rc = oe04_find_box(&chain, number, BOX_OWNER_HEADER, oe04.order_rec, record);
  if (rc != RC_OK || *record != 0) return rc;
  if (oe_chain_insert(&chain) != RC_OK) return RC_FULL;
  *record = chain.new_record;
  return oe_chain_ends_slot(1, header_slot(), &chain, kOwnerFirstBox);
}

}  // namespace

int oe04_update_order_box(int number, double value, double weight) {
  std::int32_t record = 0;
  int rc = order_box(number, &record);
  if (rc != RC_OK) return rc;
  const int slot = boxes_slot();
  rc = lock_acquire_record_wait(record, slot);
  if (rc != RC_OK) return rc;
  std::int32_t n = record;
  rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
  if (rc == RC_OK) {
    const double old_freight = get_double(slot, OE_BOX_FREIGHT);
    (void)oe_add_to_field(OE_BOX_WEIGHT.number, OE_DEC_WEIGHT, weight, slot);
    (void)oe_add_to_field(OE_BOX_VALUE.number, OE_DEC_PRICE, value, slot);
    const bool taxed = freight_taxed();
    if (taxed)
      oe04_freight_tax(1, get_double(header_slot(), OE_HDR_FREIGHT_TOTAL), OE_TAX_FLAG_YES, true);
    std::uint8_t carrier = 0;
    (void)dd_get_field(2, OE_HDR_CARRIER.number, &carrier, header_slot());
    double freight = 0;
    (void)oe04_box_freight(carrier, get_double(slot, OE_BOX_WEIGHT), get_double(slot, OE_BOX_VALUE),
                           header_char(OE_HDR_COD), &freight);
    put_double(slot, OE_BOX_FREIGHT, freight);
    rc = rec_op(REC_GROUP_DATA, &n, slot, 'P');
    const double change = freight - old_freight;
    (void)oe_add_to_field(OE_HDR_FREIGHT_TOTAL.number, OE_DEC_PRICE, change, header_slot());
    (void)oe_add_to_field(OE_HDR_ORDER_TOTAL.number, OE_DEC_PRICE, change, header_slot());
    if (taxed)
      oe04_freight_tax(1, get_double(header_slot(), OE_HDR_FREIGHT_TOTAL), OE_TAX_FLAG_YES, false);
    std::int32_t order = oe04.order_rec;
    if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &order, header_slot(), 'P');
  }
  (void)lock_release_record(record, slot);
  return rc;
}

int oe04_box_freight(std::uint8_t carrier, double weight, double value, char cod, double* freight) {
  *freight = 0;
  if (!oe04.bl_linked || oe04.carriers.slot < 0) return RC_OK;
  BoxFreightInput in{};
  in.weight = weight;
  in.value = value;
  in.cod = cod;
  in.min_weight = get_char(boxes_slot(), OE_BOX_MIN_WEIGHT);
  in.extra = header_char(OE_HDR_EXTRA_CHARGE);
  in.insured = header_char(OE_HDR_INSURED);
  in.carrier = carrier;
  const BlFreightRules rules{false,
                             false,
                             true,
                             BlMaxWeight::kSetBelowWeight,
                             BlStepFrom::kFiftiethBreak,
                             oe_decimals[OE_DEC_COST]};
  BlFreightNotes notes;
  const int rc = bl_box_freight(&in, rules, oe04.carriers, &notes);
  if (notes.over_max_weight) (void)msg_report(0, OE04_MSG_OVER_MAX_WEIGHT, nullptr);
  *freight = in.freight;
  return rc;
}

// ---- the tax on freight ----

namespace {

// The receivables tax-code file of the control's receivables company,
// opened for this calculation. -1 when it cannot be opened.
int open_tax_file() {
  int slot = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(-AR_FILE_TAX_CODES), DD_LOOKUP, &slot},
                          {0, 0, nullptr}};
  if (dd_open_files(AR_MODULE, oe04.ar_company, list) != RC_OK) return -1;
  return slot;
}

void add_header(FieldRef f, double amount) {
  (void)oe_add_to_field(f.number, OE_DEC_PRICE, amount, header_slot());
}

}  // namespace

void oe04_freight_tax(double quantity, double amount, char flag, bool remove) {
  if (flag != OE_TAX_FLAG_YES || !oe04.ar_linked) return;
  const int tax_file = open_tax_file();
  if (tax_file < 0) return;
  const OeTaxSlots slots{header_slot(), oe_slot[OE_FILE_ORDER_LINES], tax_file};
  const double taxable = get_double(header_slot(), OE_HDR_TAXABLE_TOTAL);
  const double taxable_after = round2(remove ? taxable - amount : taxable + amount);
  OeAreaTaxes t{};
  oe_sales_tax_areas(slots, quantity, amount, taxable_after, &t);
  const double sign = remove ? -1.0 : 1.0;
  double basis0_change = 0;
  for (int a = 0; a < 4; ++a) {
    if (!t.used[a]) continue;
    const FieldRef area{2, OE_HDR_AREA_TAX1.number + a};
    if (t.basis[a] == 0) {
      // A tax on the taxable total is set anew from the total after the change.
      basis0_change += t.tax[a] - get_double(header_slot(), area);
      put_double(header_slot(), area, round2(t.tax[a]));
    } else {
      add_header(area, sign * t.tax[a]);
    }
  }
  put_double(header_slot(), OE_HDR_TAXABLE_TOTAL, taxable_after);
  add_header(OE_HDR_TAX_ON_TOTAL, basis0_change);
  add_header(OE_HDR_TAX_TOTAL, sign * t.amount_total);
  add_header(OE_HDR_ORDER_TOTAL, basis0_change + sign * t.amount_total);
  (void)rec_close(tax_file);
  oe_tax_forget();
}
