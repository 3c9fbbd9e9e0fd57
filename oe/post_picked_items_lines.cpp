// Post Picked Items: posting a line and every line of an order
// (oe/post_picked_items.h).
//
// A line posting raises the picked quantity (92) by what was picked, sets
// the back-ordered quantity (83) by the mode's rule and, for a line whose
// item is serial-tracked or boxed, hands the quantity to the serial or box
// dialog piece by piece. A billed quantity changed by the user is corrected
// in the order's commitment before anything else, even when nothing is
// picked. The line's quantity rule (73 = 74 + 92 + 83) holds after every
// write whose quantities the user did not type.
#include <cstring>

#include "lib/dd.h"
#include "lib/form.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/post_picked_items.h"

namespace {

constexpr int kClearFrame = 13;
constexpr int kSerialGroup = 16;
constexpr int kBoxQtyGroup = 20;
constexpr int kBoxGroup = 21;
constexpr int kRows = 4;
constexpr int kPickedGroup = 8;
constexpr int kSerialColumn = 23;
constexpr int kWarehouseColumn = 24;
constexpr int kLoopLimit = 100000;

double sign_clamped(double v, double ordered) {
  if ((ordered > 0 && v < 0) || (ordered < 0 && v > 0)) return 0;
  return v;
}

// The line settled from what a dialog recorded: 92 := picked before the
// posting + done, 83 := what is left, never of the other sign.
void settle_line(std::int32_t line, double picked_before, double done) {
  double o = 0, b = 0, k = 0, p = 0;
  oe04_line_quantities(&o, &b, &k, &p);
  const double picked = oe04_round_qty(picked_before + done);
  oe04_set_line_value(OE_LINE_QTY_PICKED, picked);
  oe04_set_line_value(OE_LINE_QTY_BACKORDERED, sign_clamped(oe04_round_qty(o - picked - b), o));
  (void)oe04_write_line(line);
}

// Step 3: the back-ordered quantity by mode.
double backorder_by_mode(double o, double b, double k, double q, double np) {
  if (np == 0 && oe04.mode != OE04_PARTIAL) {
    k = 0;
  } else if (oe04.mode == OE04_FULL) {
    if (k == 0) {
      k = o - np - b;
      oe04_clamp_to_ordered(&k);
    } else {
      k -= q;
    }
  }
  return sign_clamped(oe04_round_qty(k), o);
}

// Step 5: a billed quantity the user changed corrects the order's
// commitment of the item (never in Full Post): the commitment of the order
// found on the item's chain gives its date and price; none, nothing.
void correct_billed(std::int32_t item) {
  const double amount = oe04.billed_change;
  oe04.billed_change = 0;
  if (amount == 0 || oe04.mode == OE04_FULL || !oe04.in_linked || item <= 0) return;
  Oe04CommitKey key{};
  (void)oe_get_header_field(OE_HDR_ORDER_NUMBER.number, key.order_number);
  (void)oe_get_header_field(OE_HDR_CUSTOMER_NUMBER.number, key.customer);
  (void)oe_get_line_field(OE_LINE_WAREHOUSE.number, &key.warehouse);
  const int items = oe_in_slot[IN_FILE_ITEMS];
  const int commits = oe_in_slot[IN_FILE_COMMITMENTS];
  std::int32_t n = item;
  std::int32_t first = 0;
  if (rec_op(REC_GROUP_DATA, &n, items, 'G') != RC_OK ||
      dd_get_field(2, IN_ITEM_FIRST_COMMIT.number, &first, items) != RC_OK)
    return;
  std::int32_t found = 0;
  if (oe04_find_commitment(first, key, false, &found) != 1) return;
  if (rec_op(REC_GROUP_DATA, &found, commits, 'G') != RC_OK) return;
  (void)dd_get_field(2, IN_COMMIT_DATE.number, &key.date, commits);
  (void)dd_get_field(2, IN_COMMIT_PRICE.number, &key.price, commits);
  (void)oe04_correct_commitment(item, amount, key, "O", "", true);
}

bool serial_line() {
  return oe04_line_char(OE_LINE_SERIALIZED) == 'Y' && oe04.in_linked && oe04.in_serials != 0;
}

bool boxed_line() {
  if (oe04.use_boxes != 'Y') return false;
  const char serialized = oe04_line_char(OE_LINE_SERIALIZED);
  return serialized == 'N' || (serialized == 'Y' && oe04.in_linked && oe04.in_serials == 0);
}

}  // namespace

const PickException* oe04_find_exception(std::int32_t line) {
  if (oe04.exceptions == nullptr || line == 0) return nullptr;
  for (int i = 0; i < oe04.exception_count; ++i)
    if (oe04.exceptions[i].line == line) return &oe04.exceptions[i];
  return nullptr;
}

bool oe04_record_exception(const PickException& entry) {
  int i = 0;
  while (i < oe04.exception_count && oe04.exceptions[i].line != entry.line) ++i;
  if (i >= OE04_EXCEPTIONS) {
    (void)msg_report(0, OE04_MSG_INVALID, nullptr);
    return false;
  }
  oe04.exceptions[i] = entry;
  if (oe04.exception_count < i + 1) oe04.exception_count = i + 1;
  return true;
}

int oe04_post_line(double q, int row, std::int32_t line) {
  const std::int32_t item = oe04_line_long(OE_LINE_ITEM_REC);
  if (item == ITEM_REC_TEXT_LINE || item == ITEM_REC_DELETED_LINE) return 0;
  correct_billed(item);
  if (q == 0) return 0;
  double o = 0, b = 0, k = 0, p = 0;
  oe04_line_quantities(&o, &b, &k, &p);
  const double np = oe04_round_qty(p + q);
  k = backorder_by_mode(o, b, k, q, np);
  oe04.serial_sum = 0;
  oe04.boxed = 0;
  oe04.item_has_serials = false;
  if (oe04.in_linked && item > 0) {
    std::int32_t n = item;
    if (rec_op(REC_GROUP_DATA, &n, oe_in_slot[IN_FILE_ITEMS], 'G') == RC_OK) {
      std::int32_t first = 0;
      (void)dd_get_field(2, IN_ITEM_FIRST_SERIAL.number, &first, oe_in_slot[IN_FILE_ITEMS]);
      oe04.item_has_serials = first != 0;
    }
  }
  oe04.to_distribute = q;
  oe04.unit_cost = oe04_line_value(OE_LINE_COST);
  oe04.screen.consecutive[0] = 'N';
  oe04.screen.serial[0] = 0;
  const bool serials = serial_line();
  const bool boxes = !serials && boxed_line();
  for (int n = 0; oe04.to_distribute != 0 && n < kLoopLimit; ++n) {
    (void)oe04_write_line(line);
    double handled = oe04.to_distribute;
    if (serials) {
      const int rc = oe04_enter_serials(row, line);
      if (rc == -1) settle_line(line, p, oe04.serial_sum);
      if (rc != 0) return -1;
      handled = oe04.handled;
    } else if (boxes) {
      form_frame(kBoxQtyGroup);
      (void)form_paint(kBoxQtyGroup);
      (void)form_show_group(kBoxGroup, 1);
      oe04.boxed = 0;
      if (oe04_enter_boxes(oe04.to_distribute, OE04_OWNER_LINE, line) != RC_OK) {
        settle_line(line, p, oe04.boxed);
        form_frame(kBoxQtyGroup);
        return -1;
      }
    }
    oe04.to_distribute = oe04_round_qty(oe04.to_distribute - handled);
    if (oe04.to_distribute == 0) {
      oe04_set_line_value(OE_LINE_QTY_BACKORDERED, k);
      oe04_set_line_value(OE_LINE_QTY_PICKED, np);
    }
    (void)oe04_write_line(line);
  }
  form_frame(kClearFrame);
  form_frame(kSerialGroup);
  std::int32_t order = oe04.order_rec;
  (void)oe_put_record(&order, oe_slot[OE_FILE_ORDER_HEADERS]);
  return 0;
}

namespace {

void blank_posted(int row) {
  (void)form_blank_group(kRows, row);
  (void)form_blank_group(kPickedGroup, row);
  (void)form_blank_group(kSerialColumn, row);
  (void)form_blank_group(kWarehouseColumn, row);
}

// Steps 1 and 2 for the line in the buffer: the quantity to post, and in
// Exception mode what the line's entry holds.
double quantity_for(int mode, std::int32_t line) {
  double o = 0, b = 0, k = 0, p = 0;
  oe04_line_quantities(&o, &b, &k, &p);
  double q = o - p - b;
  oe04_clamp_to_ordered(&q);
  q = oe04_round_qty(q);
  oe04.billed_change = 0;
  if (mode != -1) return q;
  const PickException* e = oe04_find_exception(line);
  if (e == nullptr) {
    oe04_set_line_value(OE_LINE_QTY_BACKORDERED, 0);
    return q;
  }
  oe04_set_line_value(OE_LINE_QTY_BACKORDERED, e->backordered);
  oe04_set_line_value(OE_LINE_QTY_BILLED, e->billed_now);
  oe04_set_line_value(OE_LINE_COST, e->cost);
  (void)oe_put_line_field(OE_LINE_SHIP_DATE.number, &e->ship_date);
  oe04.billed_change = e->billed_before - e->billed_now;
  return e->picked;
}

}  // namespace

void oe04_post_all(int mode) {
  for (int pages = 0; pages < kLoopLimit; ++pages) {
    for (int row = 1; row <= OE04_PAGE_ROWS; ++row) {
      const std::int32_t line = oe04.page[row];
      if (line == 0) continue;
      if (oe04_read_line(line) != RC_OK) continue;
      const double q = quantity_for(mode, line);
      oe04.serial_sum = 0;
      const int rc = oe04_post_line(q, row, line);
      (void)oe04_write_line(line);
      if (rc != 0) return;
      blank_posted(row);
    }
    if (oe04.page[OE04_PAGE_ROWS + 1] == 0) return;
    oe04_show_page(2);
  }
}
