// Update A/R And IN (KXBL08), pass 1: the serial or lot numbers of a kit
// component taken from the operator while its kit line is posted. The
// component's quantity is shown in a frame below the pass screen; each
// number typed with its quantity is found among the item's serial records
// (confirmed) or added in number order (after message 149 and a Y), its
// quantity leaves the serial record and its warehouse record, and a
// transaction names it; the frame asks until the whole quantity is entered.
//
// Invariants: the entry cannot be left with Escape (message 151), since
// the kit line is half posted; the quantities entered never pass what is
// still to enter, and each is 1 or more unless it is all that is left, so
// no more numbers are entered than the quantity rounded up (the room the
// line's check counted). A negative component quantity (a return) is
// entered as its size and posted with its sign.
#include <cmath>
#include <cstdint>

#include "bl/update_ar_and_in.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"

namespace {
constexpr int kGFrame = 6;
constexpr int kGSerial = 7;
constexpr int kGStill = 8;
constexpr int kMsgInvalid = 62;
constexpr int kMsgMustEnter = 151;
// The status word that starts form entry at the group's last field.
constexpr int kLastField = -2;

int in(int file) { return bl08->in_slot[file]; }

double dbl(int slot, FieldRef f) {
  double v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}

int get(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'G'); }
int put(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'P'); }

// Whether the typed quantity may be taken: more than nothing, no more than
// what is left, and 1 or more unless it is all that is left.
bool quantity_allowed(double q, double left) {
  if (q <= 0 || q > left) return false;
  return q >= 1 || q == left;
}

// Takes one number and its quantity, from the field `status` names: 0
// when taken, the entry's failing code otherwise. Escape and a quantity not
// allowed are refused here.
int take_entry(int status) {
  for (;;) {
    const int rc = form_enter(kGSerial, 0, &status);
    if (rc == RC_BACK) {
      (void)msg_report(0, kMsgMustEnter, nullptr);
      status = 0;
      continue;
    }
    if (rc != RC_OK) return rc;
    if (quantity_allowed(bl08->component_serial_qty, bl08->still_to_enter)) return RC_OK;
    (void)msg_report(0, kMsgInvalid, nullptr);
    status = kLastField;
  }
}

// The serial record in hand (record `rec`) sold `q` (signed) to the
// invoice's customer: written, its warehouse record posted, a kind-1 'C'
// transaction of the component. 0 or a code.
int post_entered(std::int32_t rec, double q, double cost, std::int32_t item) {
  const int s = in(IN_FILE_SERIALS);
  const char* number = bl08->component_serial;
  (void)dd_put_field(2, IN_SER_CUSTOMER_NAME.number, bl08->customer_name, s);
  (void)dd_put_field(2, IN_SER_CUSTOMER.number, bl08->customer, s);
  (void)dd_put_field(2, IN_SER_SALE_DATE.number, &bl08->posting_date, s);
  const double have = dbl(s, IN_SER_QTY) - q;
  (void)dd_put_field(2, IN_SER_QTY.number, &have, s);
  const double price = dbl(s, IN_SER_PRICE);
  if (const int rc = put(s, rec); rc != RC_OK) return rc;
  if (const int rc = bl08_post_warehouse(s, q, rec, IN_STOCK_KIND_SERIAL_WAREHOUSE); rc != RC_OK)
    return rc;
  if (const int rc = get(in(IN_FILE_ITEMS), item); rc != RC_OK) return rc;
  const double amount = bl08_round_setting(cost * q, 1);
  return bl08_add_transaction(-q, amount, price, item, 1, 'C', number);
}

void show_frame(double c) {
  bl08->component_qty = std::fabs(c);
  bl08->still_to_enter = std::fabs(c);
  bl08->component_serial[0] = 0;
  bl08->component_serial_qty = bl08->still_to_enter;
  (void)form_paint(kGFrame);
  (void)form_show_group(kGFrame, 0);
  (void)form_show_group(kGStill, 0);
  (void)form_show_group(kGSerial, 0);
}
}  // namespace

int bl08_enter_component_serials(double c, double cost, std::int32_t item) {
  const int it = in(IN_FILE_ITEMS);
  std::int32_t first_warehouse = 0;
  (void)dd_get_field(2, IN_ITEM_FIRST_WAREHOUSE.number, &first_warehouse, it);
  if (first_warehouse != 0 || bl08->use_serials == 0 || c == 0) return 0;
  const double sign = c < 0 ? -1 : 1;
  show_frame(c);
  for (int start = 0;;) {
    const int taken = take_entry(start);
    start = 0;
    if (taken != RC_OK) {
      form_frame(kGFrame);
      return taken;
    }
    std::int32_t rec = 0;
    const int found = bl08_find_or_add_serial(1, bl08->component_serial, cost, item, &rec);
    if (found == -1) {
      start = kLastField;
      continue;
    }
    const double q = bl08->component_serial_qty;
    int rc = found;
    if (rc == RC_OK) rc = post_entered(rec, sign * q, cost, item);
    if (rc != RC_OK) {
      form_frame(kGFrame);
      return rc;
    }
    bl08->still_to_enter -= q;
    if (bl08->still_to_enter <= 0) {
      form_frame(kGFrame);
      return -1;
    }
    bl08->component_serial[0] = 0;
    bl08->component_serial_qty = bl08->still_to_enter;
    (void)form_show_group(kGStill, 0);
    (void)form_show_group(kGSerial, 0);
  }
}
