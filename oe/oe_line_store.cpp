// The writes of an order line added, changed or deleted (oe/oe_line_store.h).
#include "oe/oe_line_store.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "lib/lock.h"
#include "lib/rc.h"
#include "oe/oe_access.h"
#include "oe/oe_chain.h"
#include "oe/oe_line_items.h"
#include "oe/oe_prepare.h"
#include "oe/oe_round.h"
#include "oe/oe_tax.h"

namespace {

int header_slot() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int line_slot() { return oe_slot[OE_FILE_ORDER_LINES]; }
int box_slot() { return oe_slot[OE_FILE_BOXES]; }

// A read that fails and leaves v alone comes back as 0, since its code is dropped here.
double line_double(FieldRef f) {
  double v = 0;
  (void)oe_get_line_field(f.number, &v);
  return v;
}

std::int32_t line_item() {
  std::int32_t v = 0;
  (void)oe_get_line_field(OE_LINE_ITEM_REC.number, &v);
  return v;
}

// A non-inventory line, whose item record is -1, does have totals; the tests for stock lines
// elsewhere use item > 0 instead.
bool has_totals(std::int32_t item) {
  return item != ITEM_REC_TEXT_LINE && item != ITEM_REC_DELETED_LINE;
}

int put_header() {
  std::int32_t recno = oe_prep.order_rec;
  return oe_put_record(&recno, header_slot());
}

int mark_inventory_pending() {
  const std::int16_t one = 1;
  return oe_put_header_field(OE_HDR_IN_UPDATE_PENDING.number, &one);
}

// The line's totals and line tax, in (sign 1) or out (sign -1), from the
// values given; the line buffer's 75 and 76 value it.
void move_totals(const OeLineBefore& v, double net, int sign, bool show) {
  (void)oe_add_line_totals(sign * v.qty, v.price, v.weight, v.percent, v.flag, show);
  oe_sales_tax(v.qty, sign * net, v.flag, 1);
}

// The line valued at its quantity, 77 := net.
int value_line(double qty) {
  // The amounts land in the shared oe_line_amounts, and callers read net from there after this
  // returns, so no other line may be valued in between.
  int rc = oe_line_extension(qty);
  if (rc == RC_OK) rc = oe_put_line_field(OE_LINE_EXTENSION.number, &oe_line_amounts.net);
  return rc;
}

// The new line put into the order's chain under record 0 of the box file.
int chain_new_line(std::int32_t* recno) {
  OrderChain chain{};
  // With 0 the ends are taken from the header, with 1 below they are given back to it;
  // finish_new_line then puts the header on file.
  int rc = oe_chain_ends(0, OE_FILE_ORDER_HEADERS, &chain, OE_HDR_FIRST_LINE.number);
  if (rc != RC_OK) return rc;
  chain.slot = line_slot();
  chain.next_field = OE_LINE_NEXT.number;
  chain.prev_field = OE_LINE_PREV.number;
  // A full line file fails here, before the ends are given back, so the header keeps its old last
  // line.
  rc = oe_chain_append(&chain);
  if (rc != RC_OK) return rc;
  *recno = chain.new_record;
  return oe_chain_ends(1, OE_FILE_ORDER_HEADERS, &chain, OE_HDR_FIRST_LINE.number);
}

// What a new line is given before it is added.
int prepare_new_line() {
  const std::int32_t none = 0;
  // Nothing of a new line is billed yet, so the back-ordered quantity starts as the whole ordered
  // one.
  const double ordered = line_double(OE_LINE_QTY_ORDERED);
  int rc = oe_put_line_field(OE_LINE_QTY_BACKORDERED.number, &ordered);
  for (FieldRef f : {OE_LINE_NEXT, OE_LINE_PREV})
    if (rc == RC_OK) rc = oe_put_line_field(f.number, &none);
  if (rc == RC_OK) rc = oe_put_line_field(OE_LINE_ORDER_REC.number, &oe_prep.order_rec);
  return rc;
}

// Steps of a new line once it is in the chain: valued, taxed, put; the
// header's fields.
int finish_new_line(std::int32_t recno) {
  // Totals are left out here: oe_store_new_line adds them once the box file lock is free, and only
  // the line tax goes in now.
  const OeLineBefore v = oe_line_before();
  int rc = value_line(v.qty);
  if (rc == RC_OK && v.item > 0) rc = oe_put_line_field(OE_LINE_QTY_TO_COMMIT.number, &v.qty);
  if (rc != RC_OK) return rc;
  if (has_totals(v.item)) oe_sales_tax(v.qty, oe_line_amounts.net, v.flag, 1);
  std::int32_t at = recno;
  // The append has already added the record; this put rewrites it with the values worked out
  // since.
  rc = oe_put_record(&at, line_slot());
  if (rc != RC_OK) return rc;
  rc = mark_inventory_pending();
  const char open[2] = {OE_BILL_STATUS_OPEN, 0};
  if (rc == RC_OK) rc = oe_put_header_field(OE_HDR_BILL_STATUS.number, open);
  if (rc != RC_OK) return rc;
  return put_header();
}

}  // namespace

OeLineBefore oe_line_before() {
  OeLineBefore v;
  v.qty = line_double(OE_LINE_QTY_ORDERED);
  v.price = line_double(OE_LINE_PRICE);
  v.weight = line_double(OE_LINE_UNIT_WEIGHT);
  v.percent = line_double(OE_LINE_DISCOUNT_PCT);
  char flag[2] = {OE_TAX_FLAG_NO, 0};
  (void)oe_get_line_field(OE_LINE_TAX_FLAG.number, flag);
  v.flag = flag[0];
  v.item = line_item();
  return v;
}

int oe_quantity_refusal(double old_qty, double new_qty, double billed, double picked) {
  // From 5, both 0 and -5 are refused; from 0 every quantity passes this test, so 0 to 4 stands.
  if (old_qty != 0 && (new_qty == 0 || (old_qty > 0) != (new_qty > 0))) return OE_MSG_QUANTITY_SIGN;
  // Magnitudes are compared so that returns work too: -5 to -3 with -2 billed and -2 picked is
  // refused (3 < 4), while -4 stands.
  if (std::fabs(new_qty) < std::fabs(billed + picked)) return OE_MSG_BELOW_BILLED_PICKED;
  return 0;
}

bool oe_percent_from_net(double gross, double net, double* percent) {
  if (gross == 0) {
    *percent = 0;
    return true;
  }
  // A net of 150 on a gross of 100 gives -50. The floor is tested after rounding, on the value
  // that would be stored.
  double p = (1 - net / gross) * 100;
  oe_round_setting(&p, OE_DEC_PERCENT);
  if (p < OE_PERCENT_FLOOR) return false;
  *percent = p;
  return true;
}

int oe_store_new_line(std::int32_t* recno, bool show) {
  *recno = 0;
  // Only the line buffer changes here, so a failure can return before there is a lock to give
  // back.
  int rc = prepare_new_line();
  if (rc != RC_OK) return rc;
  rc = lock_acquire_record_wait(0, box_slot());
  if (rc != RC_OK) return rc;
  rc = chain_new_line(recno);
  if (rc == RC_OK) rc = finish_new_line(*recno);
  (void)lock_release_record(0, box_slot());
  if (rc != RC_OK) return rc;
  // The totals (whose credit test may wait for a key) once record 0 is free.
  const OeLineBefore v = oe_line_before();
  if (has_totals(v.item)) {
    (void)oe_add_line_totals(v.qty, v.price, v.weight, v.percent, v.flag, show);
    // The header went on file before the totals were added, so it is put a second time.
    rc = put_header();
  }
  if (rc == RC_OK && v.qty > 0) rc = oe_commit_change(v.qty, line_slot());
  return rc;
}

int oe_store_changed_line(std::int32_t recno, const OeLineBefore& before, bool show) {
  const double entered = line_double(OE_LINE_QTY_ORDERED);
  // The old quantity goes back first because oe_set_line_quantity works out the difference from
  // what field 73 holds: 5 changed to 8 gives a delta of 3.
  int rc = oe_put_line_field(OE_LINE_QTY_ORDERED.number, &before.qty);
  double delta = 0;
  if (rc == RC_OK) rc = oe_set_line_quantity(entered, &delta);
  if (rc != RC_OK) return rc;
  const std::int32_t item = line_item();
  if (item > 0) {
    rc = mark_inventory_pending();
    const char open[2] = {OE_BILL_STATUS_OPEN, 0};
    // A smaller quantity leaves the status alone: 8 cut to 6 keeps a 'P', 5 raised to 8 turns it
    // into 'N'.
    if (rc == RC_OK && delta > 0) rc = oe_put_header_field(OE_HDR_BILL_STATUS.number, open);
    if (rc != RC_OK) return rc;
  }
  const OeLineBefore now = oe_line_before();
  if (has_totals(before.item)) {
    // The buffer already holds the new values, so the old net is rebuilt from `before`, rounded at
    // each step: 5 at 4.50 less 10 percent is 22.50 - 2.25 = 20.25.
    double gross = before.qty * before.price;
    oe_round_money(&gross);
    double discount = gross * 0.01 * before.percent;
    oe_round_money(&discount);
    double net = gross - discount;
    oe_round_money(&net);
    move_totals(before, net, -1, false);
  }
  rc = value_line(now.qty);
  if (rc != RC_OK) return rc;
  if (has_totals(now.item)) move_totals(now, oe_line_amounts.net, 1, show);
  std::int32_t at = recno;
  rc = oe_put_record(&at, line_slot());
  if (rc == RC_OK) rc = put_header();
  if (rc == RC_OK && before.qty > 0 && delta != 0) rc = oe_commit_change(delta, line_slot());
  return rc;
}

int oe_store_deleted_line(std::int32_t recno, bool show) {
  const OeLineBefore v = oe_line_before();
  int rc = oe_line_extension(v.qty);
  if (rc != RC_OK) return rc;
  if (has_totals(v.item)) move_totals(v, oe_line_amounts.net, -1, show);
  // The commitment is taken back while field 71 still names the item; the next step overwrites it
  // with -2.
  if (v.qty > 0) rc = oe_commit_change(-v.qty, line_slot());
  const std::int32_t deleted = ITEM_REC_DELETED_LINE;
  if (rc == RC_OK) rc = oe_put_line_field(OE_LINE_ITEM_REC.number, &deleted);
  std::int32_t at = recno;
  if (rc == RC_OK) rc = oe_put_record(&at, line_slot());
  if (rc == RC_OK) rc = mark_inventory_pending();
  if (rc == RC_OK) rc = oe_order_total();
  if (rc == RC_OK) rc = put_header();
  return rc;
}
