// The order total and the recomputation of every tax of an order
// (oe/oe_prepare.h).
//
// oe_recompute_taxes starts every tax field of the header from 0, area taxes
// included: oe_sales_tax adds to the area taxes of amounts taxed each by
// itself, so a recomputation over fields left as they were would count them
// twice. Two recomputations in a row leave the same bytes.
#include <cstdint>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_prepare.h"
#include "oe/oe_round.h"
#include "oe/oe_tax.h"

double oe_tax_shown = 0;

namespace {

// A chain longer than this has come back on itself.
constexpr int kChainLimit = 100000;

constexpr int kTotalParts[] = {34, 35, 36, 37, 53, 121, 186};
constexpr int kZeroed[] = {36, 116, 121, 186, 190, 191, 192, 193};

double header_double(int field) {
  double v = 0;
  (void)oe_get_header_field(field, &v);
  return v;
}

// Taxes one line again (read into the line buffer) and puts it.
int retax_line(std::int32_t recno) {
  const int line = oe_slot[OE_FILE_ORDER_LINES];
  std::int32_t item = 0;
  int rc = oe_get_line_field(OE_LINE_ITEM_REC.number, &item);
  if (rc != RC_OK || item == ITEM_REC_DELETED_LINE) return rc;
  char flag[2] = {OE_TAX_FLAG_NO, 0};
  if (oe_prep.exempt) {
    rc = oe_put_line_field(OE_LINE_TAX_FLAG.number, flag);
    if (rc != RC_OK) return rc;
  }
  (void)oe_get_line_field(OE_LINE_TAX_FLAG.number, flag);
  double qty = 0;
  double net = 0;
  (void)oe_get_line_field(OE_LINE_QTY_ORDERED.number, &qty);
  (void)oe_get_line_field(OE_LINE_EXTENSION.number, &net);
  oe_sales_tax(qty, net, flag[0], 0);
  const double zero = 0;
  rc = oe_put_line_field(OE_LINE_TAX.number, &zero);
  if (rc != RC_OK) return rc;
  oe_sales_tax(qty, net, flag[0], 1);
  return oe_put_record(&recno, line);
}

int retax_lines() {
  std::int32_t recno = 0;
  int rc = oe_get_header_field(OE_HDR_FIRST_LINE.number, &recno);
  for (int n = 0; rc == RC_OK && recno > 0 && n < kChainLimit; ++n) {
    std::int32_t at = recno;
    rc = oe_get_record(&at, oe_slot[OE_FILE_ORDER_LINES]);
    if (rc == RC_OK) rc = retax_line(recno);
    if (rc == RC_OK) rc = oe_get_line_field(OE_LINE_NEXT.number, &recno);
  }
  return rc;
}

int retax_boxes() {
  const int boxes = oe_slot[OE_FILE_BOXES];
  if (boxes < 0) return RC_OK;
  std::int32_t recno = 0;
  int rc = oe_get_header_field(OE_HDR_FIRST_BOX.number, &recno);
  for (int n = 0; rc == RC_OK && recno > 0 && n < kChainLimit; ++n) {
    std::int32_t at = recno;
    rc = oe_get_record(&at, boxes);
    double freight = 0;
    if (rc == RC_OK) rc = dd_get_field(OE_GROUP_DATA, OE_BOX_FREIGHT.number, &freight, boxes);
    if (rc == RC_OK) oe_sales_tax(1, freight, oe_prep.freight_taxable, 0);
    if (rc == RC_OK) rc = dd_get_field(OE_GROUP_DATA, OE_BOX_NEXT.number, &recno, boxes);
  }
  return rc;
}

}  // namespace

int oe_order_total() {
  double total = 0;
  for (int f : kTotalParts) total += header_double(f);
  oe_round_money(&total);
  oe_tax_shown = header_double(36) + header_double(121) + header_double(186);
  return oe_put_header_field(OE_HDR_ORDER_TOTAL.number, &total);
}

void oe_retax_charge(double before, double after) {
  if (oe_prep.exempt || before == after) return;
  oe_sales_tax(-1, -before, oe_prep.freight_taxable, 0);
  oe_sales_tax(1, after, oe_prep.freight_taxable, 0);
}

int oe_recompute_taxes() {
  const double zero = 0;
  for (int f : kZeroed) {
    const int rc = oe_put_header_field(f, &zero);
    if (rc != RC_OK) return rc;
  }
  oe_tax_forget();
  int rc = retax_lines();
  if (rc != RC_OK) return rc;
  const bool freight_taxed = oe_prep.freight_taxable == OE_TAX_FLAG_YES;
  if (freight_taxed && !oe_prep.exempt) {
    rc = retax_boxes();
    if (rc != RC_OK) return rc;
  }
  const double misc = header_double(OE_HDR_MISC_CHARGE.number);
  if (misc != 0 && freight_taxed)
    oe_sales_tax(1, misc, oe_prep.exempt ? OE_TAX_FLAG_NO : OE_TAX_FLAG_YES, 0);
  return oe_order_total();
}
