// The boxes of an order and the discount for all lines (oe/oe_boxes.h).
#include "oe/oe_boxes.h"

#include <cstdint>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_chain.h"
#include "oe/oe_line_items.h"
#include "oe/oe_prepare.h"
#include "oe/oe_round.h"
#include "oe/oe_tax.h"

namespace {

// Bounds the walks over boxes and over lines, so links that run in a circle cannot keep a loop
// going forever.
constexpr int kChainLimit = 100000;

int boxes() { return oe_slot[OE_FILE_BOXES]; }

// The values of the line in the line buffer that its totals are made of.
struct LineValues {
  double qty = 0;
  double price = 0;
  double weight = 0;
  double percent = 0;
  char flag[2] = "N";
};

LineValues line_values() {
  LineValues v;
  (void)oe_get_line_field(OE_LINE_QTY_ORDERED.number, &v.qty);
  (void)oe_get_line_field(OE_LINE_PRICE.number, &v.price);
  (void)oe_get_line_field(OE_LINE_UNIT_WEIGHT.number, &v.weight);
  (void)oe_get_line_field(OE_LINE_DISCOUNT_PCT.number, &v.percent);
  (void)oe_get_line_field(OE_LINE_TAX_FLAG.number, v.flag);
  return v;
}

// One line's discount raised by p, its totals and line tax moved with it.
int discount_line(std::int32_t recno, double p) {
  LineValues v = line_values();
  // Works out the net amount at the old percent, still in the line buffer, because the old tax
  // below must be taken out with exactly that amount.
  int rc = oe_line_extension(v.qty);
  if (rc != RC_OK) return rc;
  (void)oe_add_line_totals(-v.qty, v.price, v.weight, v.percent, v.flag[0], false);
  oe_sales_tax(v.qty, -oe_line_amounts.net, v.flag[0], 1);
  // For a line of 4 x 6.25 at 10 %, p = 5 gives 15 %, and the extension goes from 22.50 to 21.25.
  double percent = v.percent + p;
  oe_round_setting(&percent, OE_DEC_PERCENT);
  // The limits apply after rounding: 10 % with p = 120 ends at 100, and with p = -50 at 0.
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // The new percent has to be in the line buffer before the second oe_line_extension, which is
  // handed only the quantity.
  rc = oe_put_line_field(OE_LINE_DISCOUNT_PCT.number, &percent);
  if (rc == RC_OK) rc = oe_line_extension(v.qty);
  if (rc == RC_OK) rc = oe_put_line_field(OE_LINE_EXTENSION.number, &oe_line_amounts.net);
  if (rc != RC_OK) return rc;
  (void)oe_add_line_totals(v.qty, v.price, v.weight, percent, v.flag[0], false);
  oe_sales_tax(v.qty, oe_line_amounts.net, v.flag[0], 1);
  return oe_put_record(&recno, oe_slot[OE_FILE_ORDER_LINES]);
}

}  // namespace

int oe_find_box(int number, OeBoxFound* found) {
  found->recno = 0;
  found->position = 0;
  std::int32_t recno = 0;
  int rc = oe_get_header_field(OE_HDR_FIRST_BOX.number, &recno);
  for (int n = 0; rc == RC_OK && recno > 0 && n < kChainLimit; ++n) {
    // The read gets a copy, so recno still names this box when it is stored in found.
    std::int32_t at = recno;
    rc = oe_get_record(&at, boxes());
    std::uint8_t this_number = 0;
    if (rc == RC_OK) rc = dd_get_field(OE_GROUP_DATA, OE_BOX_NUMBER.number, &this_number, boxes());
    if (rc != RC_OK) break;
    if (this_number == number) {
      found->recno = recno;
      return RC_OK;
    }
    // Numbers ascend, so a higher one proves the box is absent. Looking for 3 among 1, 2 and 5
    // stops at 5 with position at box 2.
    if (this_number > number) break;
    found->position = recno;
    rc = dd_get_field(OE_GROUP_DATA, OE_BOX_NEXT.number, &recno, boxes());
  }
  // A failed read must not pass for a new box, so the buffer is prepared only after a clean walk.
  if (rc != RC_OK) return rc;
  // The buffer may still hold the last box read, links included, and oe_chain_insert adds the
  // buffer as it stands.
  rc = dd_clear_group(OE_GROUP_DATA, boxes());
  const auto b = static_cast<std::uint8_t>(number);
  const char kind[2] = {BOX_OWNER_HEADER, 0};
  if (rc == RC_OK) rc = dd_put_field(OE_GROUP_DATA, OE_BOX_NUMBER.number, &b, boxes());
  if (rc == RC_OK)
    rc = dd_put_field(OE_GROUP_DATA, OE_BOX_OWNER_REC.number, &oe_prep.order_rec, boxes());
  if (rc == RC_OK) rc = dd_put_field(OE_GROUP_DATA, OE_BOX_OWNER_KIND.number, kind, boxes());
  return rc;
}

// Expects the result of an oe_find_box that found nothing, with the box buffer it prepared and the
// header buffer unchanged since.
int oe_add_box(const OeBoxFound& found) {
  OrderChain chain{};
  int rc = oe_chain_ends(0, OE_FILE_ORDER_HEADERS, &chain, OE_HDR_FIRST_BOX.number);
  if (rc != RC_OK) return rc;
  chain.position = found.position;
  chain.slot = boxes();
  chain.next_field = OE_BOX_NEXT.number;
  chain.prev_field = OE_BOX_PREV.number;
  rc = oe_chain_insert(&chain);
  if (rc != RC_OK) return rc;
  // The insert changes first and last only in the descriptor, so they go back to the header buffer
  // before its record is put.
  rc = oe_chain_ends(1, OE_FILE_ORDER_HEADERS, &chain, OE_HDR_FIRST_BOX.number);
  std::int32_t order = oe_prep.order_rec;
  if (rc == RC_OK) rc = oe_put_record(&order, oe_slot[OE_FILE_ORDER_HEADERS]);
  return rc;
}

int oe_discount_all_lines(double percent) {
  std::int32_t recno = 0;
  int rc = oe_get_header_field(OE_HDR_FIRST_LINE.number, &recno);
  for (int n = 0; rc == RC_OK && recno > 0 && n < kChainLimit; ++n) {
    std::int32_t at = recno;
    rc = oe_get_record(&at, oe_slot[OE_FILE_ORDER_LINES]);
    std::int32_t item = 0;
    if (rc == RC_OK) rc = oe_get_line_field(OE_LINE_ITEM_REC.number, &item);
    if (rc == RC_OK && item != ITEM_REC_TEXT_LINE && item != ITEM_REC_DELETED_LINE)
      rc = discount_line(recno, percent);
    // Skipped lines are still walked through: the next link comes from the line buffer, which
    // discount_line leaves on the same line.
    if (rc == RC_OK) rc = oe_get_line_field(OE_LINE_NEXT.number, &recno);
  }
  return rc;
}
