// The item of an order line (oe/oe_line_items.h): price group, price,
// available quantity, non-inventory lines, commitments and line totals.
#include "oe/oe_line_items.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "lib/dd.h"
#include "lib/form.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_prepare.h"
#include "oe/oe_round.h"
#include "oe/oe_tax.h"
#include "oe/oe_unit.h"

// Prices an order line and posts its effects, passing state through record buffers and not through
// parameters. The item in the items buffer picks a unit class and a price group, and both then
// steer the level lookup, the price search and the conversions between stock and selling units. A
// line without a stock item is filled with fixed values instead. Commitments go back to the item
// record under a lock, while line totals accumulate in the order header and end in a credit test.
// Reading another item changes what the pricing routines see, so the price group has to be loaded
// again after it.
bool oe_price_group_loaded = false;

namespace {

// Ends a ring such as 3 to 5 to 3, which the test for a group naming itself does not catch. Group
// numbers are one byte, so 255 steps are enough to reach each nonzero group once.
constexpr int kGroupChainLimit = 255;
constexpr int kPriceChainLimit = 10000;
constexpr int kTotalsGroup = 24;
constexpr int kOverCreditLimit = 132;

int items() { return oe_in_slot[IN_FILE_ITEMS]; }

template <typename T>
T item_value(FieldRef f) {
  // The field is copied through a void pointer, so T must match its stored width: one byte for a
  // group or class, 32 bits for a record number, double for amounts.
  T v{};
  (void)dd_get_field(OE_GROUP_DATA, f.number, &v, items());
  return v;
}

bool in_use(std::int32_t recno, int slot) {
  // The slot and number tests come first, so a negative slot or a zero link never reaches the
  // file.
  return slot >= 0 && recno > 0 && rec_is_free(recno, slot) == RC_IN_USE;
}

void load_unit_class() {
  const int units = oe_in_slot[IN_FILE_UNIT_CLASSES];
  std::int32_t cls = item_value<std::uint8_t>(IN_ITEM_UNIT_CLASS);
  // Each failure falls back to class 0, so the previous item's units cannot convert this item's
  // quantities.
  if (!in_use(cls, units) || rec_op(OE_GROUP_DATA, &cls, units, 'G') != RC_OK ||
      oe_load_unit_class(units) != RC_OK)
    oe_set_unit_class(0, 0);
}

}  // namespace

std::int32_t oe_load_price_group(std::int32_t today) {
  const int groups = oe_in_slot[IN_FILE_PRICES];
  load_unit_class();
  oe_price_group_loaded = false;
  std::int32_t found = 0;
  std::int32_t p = item_value<std::uint8_t>(IN_ITEM_PRICE_GROUP);
  for (int n = 0; n < kGroupChainLimit && in_use(p, groups); ++n) {
    // The read gets a copy because it takes the record number by address; p stays the number that
    // was tested.
    std::int32_t at = p;
    if (rec_op(OE_GROUP_DATA, &at, groups, 'G') != RC_OK) break;
    // Moves only after a successful read, so a link to a free record leaves the group before it as
    // the answer.
    found = p;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::uint8_t next = 0;
    (void)dd_get_field(OE_GROUP_DATA, IN_PRICE_PERIOD_START.number, &start, groups);
    (void)dd_get_field(OE_GROUP_DATA, IN_PRICE_PERIOD_END.number, &end, groups);
    (void)dd_get_field(OE_GROUP_DATA, IN_PRICE_PERIOD_GROUP.number, &next, groups);
    // Both period ends count. With a period of 100 to 200 and next group 4, day 200 moves on to
    // group 4 and day 201 stays here.
    if (!(start <= today && today <= end) || next == 0 || next == p) break;
    p = next;
  }
  if (found == 0) {
    // Keeps the previous item's price group from lingering in the shared buffer.
    if (groups >= 0) (void)dd_clear_group(OE_GROUP_DATA, groups);
    return 0;
  }
  oe_price_group_loaded = true;
  return found;
}

int oe_price_level(int price_class) {
  if (price_class <= 0 || price_class > 9 || !oe_price_group_loaded) return 0;
  std::uint8_t level = 0;
  (void)dd_get_field(OE_GROUP_DATA, IN_PRICE_LEVEL_BASE + price_class, &level,
                     oe_in_slot[IN_FILE_PRICES]);
  return level;
}

double oe_item_price(double quantity, int level, int line_slot) {
  const int stock = oe_in_slot[IN_FILE_ITEM_STOCK];
  double price = oe_unit_convert(item_value<double>(IN_ITEM_PRICE), OE_DEC_PRICE, 0);
  (void)dd_put_field(OE_GROUP_DATA, OE_LINE_LIST_PRICE.number, &price, line_slot);
  // Breaks are compared in the stock unit, while the amounts found are converted to the selling
  // unit.
  const double qty = oe_unit_convert(quantity, OE_DEC_QUANTITY, 1);
  std::int32_t recno = item_value<std::int32_t>(IN_ITEM_FIRST_PRICE);
  for (int n = 0; n < kPriceChainLimit && in_use(recno, stock); ++n) {
    std::int32_t at = recno;
    if (rec_op(OE_GROUP_DATA, &at, stock, 'G') != RC_OK) break;
    std::uint8_t this_level = 0;
    double brk = 0;
    double amount = 0;
    (void)dd_get_field(OE_GROUP_DATA, IN_STOCK_LEVEL.number, &this_level, stock);
    (void)dd_get_field(OE_GROUP_DATA, IN_STOCK_QTY.number, &brk, stock);
    (void)dd_get_field(OE_GROUP_DATA, IN_STOCK_AMOUNT.number, &amount, stock);
    // Relies on the chain being in ascending level order: the first higher level ends the search,
    // and the base price stands if nothing matched.
    if (this_level > level) break;
    if (level == IN_STOCK_LEVEL_QTY_BREAK) {
      // With breaks at 10 and 50 and a quantity of 30, the first sets the price and the second
      // ends the loop.
      if (brk > qty) break;
      if (brk != 0) price = oe_unit_convert(amount, OE_DEC_PRICE, 0);
    } else if (this_level == level) {
      // The loop goes on after a match, so the last of several records with the same level wins.
      price = oe_unit_convert(amount, OE_DEC_PRICE, 0);
    }
    (void)dd_get_field(OE_GROUP_DATA, IN_STOCK_NEXT.number, &recno, stock);
  }
  (void)dd_put_field(OE_GROUP_DATA, OE_LINE_PRICE.number, &price, line_slot);
  return price;
}

double oe_available_quantity() {
  double qty = item_value<double>(IN_ITEM_QTY_ON_HAND);
  if (oe_prep.in_commitments != 0) qty -= item_value<double>(IN_ITEM_QTY_COMMITTED);
  // Nothing stops at zero: 5 on hand with 8 committed gives -3 before conversion.
  return oe_unit_convert(qty, OE_DEC_QUANTITY, 0);
}

int oe_non_inventory_line(int mode, int line_slot, const char* typed, double charge) {
  const auto put = [line_slot](FieldRef f, const void* v) {
    return dd_put_field(OE_GROUP_DATA, f.number, v, line_slot);
  };
  char flag[2] = {OE_TAX_FLAG_YES, 0};
  // Exemption is tested first, so it overrides the control's flag.
  if (oe_prep.exempt)
    flag[0] = OE_TAX_FLAG_NO;
  else if (mode > 0 && oe_prep.ni_tax_flag[0] != 0)
    flag[0] = oe_prep.ni_tax_flag[0];
  double price = 0;
  int rc = RC_OK;
  if (mode > 0) {
    rc = put(OE_LINE_ITEM_NUMBER, oe_prep.ni_item);
    if (rc == RC_OK) rc = put(OE_LINE_DESCRIPTION, oe_prep.ni_description);
    if (rc == RC_OK) rc = put(OE_LINE_SALES_ACCOUNT, &oe_prep.ni_account);
    price = charge;
  } else {
    rc = put(OE_LINE_ITEM_NUMBER, typed);
    if (rc == RC_OK) rc = put(OE_LINE_DESCRIPTION, "Non-Inventory Item");
  }
  if (rc != RC_OK) return rc;
  const double zero = 0;
  const std::int32_t non_inventory = ITEM_REC_NON_INVENTORY;
  const std::uint8_t no_code = 0;
  rc = put(OE_LINE_PRICE, &price);
  if (rc == RC_OK) rc = put(OE_LINE_LIST_PRICE, &price);
  if (rc == RC_OK) rc = put(OE_LINE_SERIALIZED, "N");
  if (rc == RC_OK) rc = put(OE_LINE_ITEM_REC, &non_inventory);
  if (rc == RC_OK) rc = put(OE_LINE_TAX_FLAG, flag);
  for (FieldRef f : {OE_LINE_QTY_BILLED, OE_LINE_DISCOUNT_PCT, OE_LINE_EXTENSION, OE_LINE_COST,
                     OE_LINE_UNIT_WEIGHT, OE_LINE_QTY_BACKORDERED})
    if (rc == RC_OK) rc = put(f, &zero);
  // An invoice line (billing keeps the order line's numbers) has no
  // quantities to commit or picked.
  for (FieldRef f : {OE_LINE_QTY_TO_COMMIT, OE_LINE_QTY_PICKED})
    if (rc == RC_OK && dd_find_field(OE_GROUP_DATA, f.number, line_slot) != nullptr)
      rc = put(f, &zero);
  const std::int32_t none = 0;
  for (FieldRef f :
       {OE_LINE_FIRST_BOX, OE_LINE_LAST_BOX, OE_LINE_FIRST_SERIAL, OE_LINE_LAST_SERIAL})
    if (rc == RC_OK) rc = put(f, &none);
  if (rc == RC_OK && mode <= 0) rc = put(OE_LINE_QTY_ORDERED, &zero);
  if (rc == RC_OK) rc = put(OE_LINE_ITEM_CODE2, "");
  if (rc == RC_OK) rc = put(OE_LINE_TAX_CODE, &no_code);
  return rc;
}

int oe_commit_change(double quantity, int line_slot) {
  std::int32_t item = 0;
  int rc = dd_get_field(OE_GROUP_DATA, OE_LINE_ITEM_REC.number, &item, line_slot);
  if (rc != RC_OK || !oe_prep.in_linked || item <= 0 || items() < 0) return rc;
  char drop_ship[2] = "";
  (void)dd_get_field(OE_GROUP_DATA, OE_LINE_DROP_SHIP.number, drop_ship, line_slot);
  // The lock precedes the read so that the addition starts from the current figure; otherwise two
  // sessions adding 3 and 4 could each overwrite the other's change.
  rc = lock_acquire_record_wait(item, items());
  if (rc != RC_OK) return rc;
  std::int32_t at = item;
  rc = rec_op(OE_GROUP_DATA, &at, items(), 'G');
  if (rc == RC_OK) {
    const double stock_qty = oe_unit_convert(quantity, OE_DEC_QUANTITY, 1);
    if (drop_ship[0] != OE_DROP_SHIP_PENDING && oe_prep.in_commitments != 0)
      rc = oe_add_to_field(IN_ITEM_QTY_COMMITTED.number, OE_DEC_PERCENT, stock_qty, items());
    if (rc == RC_OK) rc = rec_op(OE_GROUP_DATA, &at, items(), 'P');
  }
  (void)lock_release_record(item, items());
  return rc;
}

bool oe_add_line_totals(double quantity, double price, double unit_weight, double percent,
                        char tax_flag, bool show) {
  const int header = oe_slot[OE_FILE_ORDER_HEADERS];
  double gross = quantity * price;
  // Each amount is rounded before the next uses it, so the net agrees with the posted gross and
  // discount. At cents, 3 x 9.99 less 10 percent gives 29.97, 3.00 and 26.97.
  oe_round_money(&gross);
  double discount = gross * 0.01 * percent;
  oe_round_money(&discount);
  double net = gross - discount;
  oe_round_money(&net);
  (void)oe_add_to_field(OE_HDR_WEIGHT.number, OE_DEC_WEIGHT, quantity * unit_weight, header);
  (void)oe_add_to_field(OE_HDR_MERCH_TOTAL.number, OE_DEC_MONEY, gross, header);
  (void)oe_add_to_field(OE_HDR_DISCOUNT_TOTAL.number, OE_DEC_MONEY, -discount, header);
  oe_sales_tax(quantity, net, tax_flag, 0);
  (void)oe_order_total();
  if (show) (void)form_show_group(kTotalsGroup, 1);
  double total = 0;
  (void)oe_get_header_field(OE_HDR_ORDER_TOTAL.number, &total);
  // A limit of 0 means no test, and reaching the limit exactly passes: with limit 1000 and
  // exposure 800, a total of 200 is accepted and 201 is over. The line's amounts stay in the
  // header either way.
  const bool over = oe_prep.credit_limit != 0 && total + oe_prep.exposure > oe_prep.credit_limit;
  if (over) (void)msg_report(0, kOverCreditLimit, nullptr);
  return over;
}
