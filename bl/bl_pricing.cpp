// The pricing of an invoice (bl/bl_pricing.h).
#include "bl/bl_pricing.h"

#include <initializer_list>

#include "bl/bl_chain.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"
#include "oe/oe_tax.h"

// Prices an invoice in the record buffers of its header, line and box files, one shared routine
// serving both programs with a Program value choosing the variant. Data runs from the current line
// or box through its extension or freight into the header's running totals, then its tax, and last
// the invoice total, which sums what the earlier steps left. Many steps change only a buffer, so a
// caller must know which routines also put the record. The wrappers at the end expose the
// variants. The three globals here carry settings and last results between calls.
BlPricing bl_pricing;
// Overwritten by the next extension, so a caller that needs an amount after another line is
// extended has to copy it first.
BlLineAmounts bl_line_amounts;
BlLineValues bl_line_values;

namespace {

// Which program's variant a shared routine runs.
enum class Program { kTransfer, kInvoice };

constexpr int kGroupLineTotals = 24;  // the line screen's running totals
constexpr int kGroupTotalsBlank = 47;
constexpr int kMsgOverMaxWeight = 173;
constexpr int kMsgCreditLimit = 132;
// Percents are held as whole numbers: 5 means 5 %, so a gross of 1350 at 5 gives a discount of
// 67.50.
constexpr double kPercent = 0.01;

// Looked up at each call instead of being cached, so the routines follow whatever bl_slot holds at
// that moment.
int header_slot() { return bl_slot[BL_FILE_INVOICE_HEADERS]; }
int line_slot() { return bl_slot[BL_FILE_INVOICE_LINES]; }
int box_slot() { return bl_slot[BL_FILE_BOXES]; }

void round2(double* v) { (void)num_round(v, 2, 'N'); }

int get(FieldRef f, void* v, int slot) { return dd_get_field(f.group, f.number, v, slot); }
int put(FieldRef f, const void* v, int slot) { return dd_put_field(f.group, f.number, v, slot); }
// Only the field number is passed on, not the group; the setting names the decimals to which the
// new sum is rounded.
int add(FieldRef f, int setting, double amount, int slot) {
  return oe_add_to_field(f.number, setting, amount, slot);
}

// A failed read gives a blank, so a test for 'Y' then fails instead of stopping the pricing.
char flag_of(FieldRef f, int slot) {
  char text[4] = {};
  if (get(f, text, slot) != RC_OK) return ' ';
  return text[0];
}

double value_of(FieldRef f, int slot) {
  double v = 0;
  if (get(f, &v, slot) != RC_OK) return 0;
  return v;
}

// The record number goes in as a copy because rec_op takes a writable pointer;
// bl_pricing.header_record must keep naming the header in the buffer.
int put_header() {
  std::int32_t n = bl_pricing.header_record;
  return rec_op(REC_GROUP_DATA, &n, header_slot(), 'P');
}

int line_extension(Program p, double quantity) {
  double price = 0;
  double pct = 0;
  int rc = get(BL_LINE_PRICE, &price, line_slot());
  if (rc == RC_OK) rc = get(BL_LINE_DISCOUNT_PCT, &pct, line_slot());
  if (rc != RC_OK) return rc;
  BlLineAmounts a{};
  // The order of rounding decides the cent. For 1 x 10.00 at 0.05 percent the discount is 0.005:
  // Transfer rounds it first to 0.01 and gets a net of 9.99, while Prepare Invoices rounds the net
  // 9.995 to 10.00 and derives a discount of 0 from it.
  if (p == Program::kTransfer) {
    a.gross = quantity * price;
    a.discount = a.gross * pct * kPercent;
    round2(&a.discount);
    a.net = a.gross - a.discount;
    bl_round_setting(&a.gross, OE_DEC_MONEY);
    bl_round_setting(&a.net, OE_DEC_MONEY);
  } else {
    a.gross = quantity * price;
    round2(&a.gross);
    a.net = a.gross - a.gross * kPercent * pct;
    round2(&a.net);
    a.discount = a.gross - a.net;
    round2(&a.discount);
  }
  // Stored only once both reads have succeeded, so after a failure the global still holds the
  // previous line's amounts.
  bl_line_amounts = a;
  return RC_OK;
}

int invoice_total(Program p, int show) {
  const int s = header_slot();
  const FieldRef parts[] = {BL_HDR_MERCH_TOTAL,   BL_HDR_DISCOUNT_TOTAL, BL_HDR_TAX_TOTAL,
                            BL_HDR_FREIGHT_TOTAL, BL_HDR_MISC_CHARGE,    BL_HDR_TAX_ON_TOTAL,
                            BL_HDR_LINE_TAX_TOTAL};
  // A plain sum works because the discount total is kept negative: the line totals add -discount
  // to it.
  double total = 0;
  for (FieldRef f : parts) {
    double v = 0;
    const int rc = get(f, &v, s);
    if (rc != RC_OK) return rc;
    total += v;
  }
  if (p == Program::kTransfer)
    bl_round_setting(&total, OE_DEC_MONEY);
  else
    round2(&total);
  const int rc = put(BL_HDR_INVOICE_TOTAL, &total, s);
  if (rc != RC_OK || p == Program::kTransfer) return rc;
  // Reached by Prepare Invoices alone, after the total is in the buffer; Transfer leaves tax_shown
  // as it was.
  bl_pricing.tax_shown = value_of(BL_HDR_TAX_TOTAL, s) + value_of(BL_HDR_TAX_ON_TOTAL, s) +
                         value_of(BL_HDR_LINE_TAX_TOTAL, s);
  if (show != 0) {
    (void)form_blank_group(kGroupTotalsBlank, 0);
    for (int g : {45, 46, 48, 49, 50}) (void)form_show_group(g, 0);
  }
  return RC_OK;
}

// The credit test of Prepare Invoices: a warning, nothing undone.
void check_credit() {
  if (bl_pricing.credit_limit == 0) return;
  const double total = value_of(BL_HDR_INVOICE_TOTAL, header_slot());
  // The total already contains the line just added. With a limit of 100, an exposure of 50 and a
  // total of 63.60, the sum 113.60 exceeds the limit and warns; a sum equal to the limit does not.
  if (total + bl_pricing.exposure > bl_pricing.credit_limit)
    msg_report(0, kMsgCreditLimit, nullptr);
}

int add_line_totals(Program p, double quantity, double price, double unit_weight, double pct,
                    char flag, int show) {
  const int s = header_slot();
  int rc = add(BL_HDR_WEIGHT, OE_DEC_WEIGHT, quantity * unit_weight, s);
  // For Prepare Invoices a zero quantity skips amounts, tax and total, but the header is still put
  // and the credit test still runs.
  if (rc == RC_OK && (p == Program::kTransfer || quantity != 0)) {
    double gross = quantity * price;
    double discount = gross * pct * kPercent;
    double net = gross - discount;
    if (p == Program::kInvoice) {
      round2(&gross);
      discount = gross * pct * kPercent;
      round2(&discount);
      net = gross - discount;
      round2(&net);
    }
    rc = add(BL_HDR_MERCH_TOTAL, OE_DEC_MONEY, gross, s);
    // The negated discount turns positive when a line is taken out with a negative quantity, which
    // cancels the earlier entry.
    if (rc == RC_OK) rc = add(BL_HDR_DISCOUNT_TOTAL, OE_DEC_MONEY, -discount, s);
    if (rc == RC_OK) {
      // Tax comes before invoice_total because the total reads the tax fields that these calls
      // change.
      bl_sales_tax(quantity, net, flag, 0);
      if (p == Program::kInvoice) bl_sales_tax(quantity, net, flag, 1);
      rc = invoice_total(p, 0);
    }
  }
  if (rc == RC_OK) rc = put_header();
  if (rc == RC_OK && show != 0) (void)form_show_group(kGroupLineTotals, 0);
  if (rc == RC_OK && p == Program::kInvoice) check_credit();
  return rc;
}

int box_freight(Program p, BoxFreightInput* in) {
  if (p == Program::kTransfer) {
    // Cleared before the early return, so a caller that stores in->freight writes 0 when boxes are
    // not kept.
    in->freight = 0;
    if (!bl_pricing.boxes_kept) return RC_OK;
    return bl_box_freight(in, BL_FREIGHT_TRANSFER, bl_pricing.carriers, nullptr);
  }
  BlFreightNotes notes;
  const int rc = bl_box_freight(in, BL_FREIGHT_INVOICE, bl_pricing.carriers, &notes);
  if (notes.over_max_weight) msg_report(0, kMsgOverMaxWeight, nullptr);
  return rc;
}

// The master box of that number in the box slot's buffer, added and linked
// in number order when the invoice has none. *record its number.
int master_box(Program p, int number, std::int32_t* record) {
  OrderChain chain = bl_chain_of(BL_FILE_BOXES);
  // Mode 0 fetches the chain's ends from the header and mode 1 below stores them back after an
  // insert. That changes the header's buffer only; merge_master_box puts the header later.
  int rc = bl04_chain_ends(0, BOX_OWNER_HEADER, &chain, BL_HDR_FIRST_BOX.number);
  const ChainBox want{number, BOX_OWNER_HEADER, bl_pricing.header_record,
                      p == Program::kTransfer ? 'N' : '\0'};
  if (rc == RC_OK) rc = oe_chain_find_box(&chain, want, record);
  // A record number other than 0 means the box was found and is in the buffer, so nothing is
  // inserted.
  if (rc != RC_OK || *record != 0) return rc;
  rc = oe_chain_insert(&chain);
  if (rc != RC_OK) return rc;
  *record = chain.new_record;
  return bl04_chain_ends(1, BOX_OWNER_HEADER, &chain, BL_HDR_FIRST_BOX.number);
}

int merge_master_box(Program p, int number, double value, double weight, bool recompute) {
  std::int32_t record = 0;
  int rc = master_box(p, number, &record);
  if (rc != RC_OK) return rc;
  const int b = box_slot();
  const double old_freight = value_of(BL_BOX_FREIGHT, b);
  // Starts equal to the old freight, so without re-pricing the tax entries cancel and the header's
  // freight moves by 0.
  double new_freight = old_freight;
  // Weight and value must be added before bl_freight_input, which reads both from this buffer. A
  // box of weight 5 at 7.40 that gains 1 is priced at weight 6, 10.95, and the header's freight
  // rises by 3.55.
  rc = add(BL_BOX_WEIGHT, OE_DEC_WEIGHT, weight, b);
  if (rc == RC_OK) rc = add(BL_BOX_VALUE, OE_DEC_MONEY, value, b);
  if (rc == RC_OK && (p == Program::kTransfer || recompute)) {
    BoxFreightInput in{};
    rc = bl_freight_input(&in);
    if (rc == RC_OK) rc = box_freight(p, &in);
    new_freight = in.freight;
    if (rc == RC_OK) rc = put(BL_BOX_FREIGHT, &new_freight, b);
  }
  if (rc != RC_OK) return rc;
  bl_tax_charge_change(old_freight, new_freight);
  rc = add(BL_HDR_FREIGHT_TOTAL, OE_DEC_MONEY, new_freight - old_freight, header_slot());
  if (rc == RC_OK) rc = invoice_total(p, 0);
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &record, b, 'P');
  if (rc == RC_OK) rc = put_header();
  return rc;
}

// Calls fn(record) for each member of a chain from first, reading it into
// the member slot's buffer first; stops at the first failure. The walk is
// bounded by the member file's capacity.
template <typename Fn>
int each_member(int slot, std::int32_t first, FieldRef next, Fn fn) {
  RecordFileHeader h{};
  int rc = rec_read_header(&h, slot);
  std::int32_t r = first;
  for (std::int32_t steps = 0; rc == RC_OK && r != 0; ++steps) {
    // A chain that loops back on itself would never reach 0; this ends the walk with RC_RANGE.
    if (steps > h.capacity) return RC_RANGE;
    std::int32_t n = r;
    rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
    std::int32_t after = 0;
    // The link is taken before fn runs, so the walk does not depend on what fn leaves in the
    // buffer.
    if (rc == RC_OK) rc = get(next, &after, slot);
    if (rc == RC_OK) rc = fn(r);
    r = after;
  }
  return rc;
}

// The tax routine adds to these fields, so a recalculation that did not start from zero would
// count the old taxes twice. Only the buffer changes.
int clear_taxes() {
  const FieldRef fields[] = {BL_HDR_TAX_TOTAL,      BL_HDR_TAXABLE_TOTAL, BL_HDR_TAX_ON_TOTAL,
                             BL_HDR_LINE_TAX_TOTAL, BL_HDR_AREA_TAX1,     BL_HDR_AREA_TAX2,
                             BL_HDR_AREA_TAX3,      BL_HDR_AREA_TAX4};
  const double zero = 0;
  for (FieldRef f : fields) {
    const int rc = put(f, &zero, header_slot());
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

int retax_line(std::int32_t record) {
  int rc = bl04_load_line_values();
  if (rc != RC_OK) return rc;
  const BlLineValues& v = bl_line_values;
  const double net = bl_line_amounts.net;
  const double zero = 0;
  bl_sales_tax(v.quantity, net, v.tax_flag, 0);
  // The line-level pass adds to the line's own tax, so the old amount has to go first. The
  // header's line tax total was already cleared by clear_taxes.
  rc = put(BL_LINE_TAX, &zero, line_slot());
  if (rc != RC_OK) return rc;
  bl_sales_tax(v.quantity, net, v.tax_flag, 1);
  std::int32_t n = record;
  return rec_op(REC_GROUP_DATA, &n, line_slot(), 'P');
}

int reprice_box(std::int32_t record) {
  const int b = box_slot();
  // Read before the put below overwrites it; both the tax change and the header's freight need the
  // difference.
  const double old_freight = value_of(BL_BOX_FREIGHT, b);
  BoxFreightInput in{};
  int rc = bl_freight_input(&in);
  if (rc == RC_OK) rc = bl04_box_freight(&in);
  if (rc == RC_OK) rc = put(BL_BOX_FREIGHT, &in.freight, b);
  if (rc != RC_OK) return rc;
  if (in.freight != old_freight) bl_tax_charge_change(old_freight, in.freight);
  rc = add(BL_HDR_FREIGHT_TOTAL, OE_DEC_MONEY, in.freight - old_freight, header_slot());
  std::int32_t n = record;
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, b, 'P');
  // Putting the header after each box keeps its stored freight total in step with the boxes
  // already stored if a later one fails.
  if (rc == RC_OK) rc = put_header();
  return rc;
}

// A failed read gives 0, which each_member takes as an empty chain.
std::int32_t header_long(FieldRef f) {
  std::int32_t v = 0;
  if (get(f, &v, header_slot()) != RC_OK) return 0;
  return v;
}

}  // namespace

int bl_pricing_load_control(int slot) {
  bl_pricing.charge_tax_flag = flag_of(BL_CTL_FREIGHT_TAXABLE, slot);
  bl_pricing.boxes_kept = flag_of(BL_CTL_USE_BOXES, slot) == 'Y';
  return bl_load_decimals(slot);
}

int bl_pricing_load_carriers() {
  bl_pricing.carriers.slot = bl_slot[BL_FILE_CARRIERS];
  return bl_carrier_get_control(bl_pricing.carriers.slot, &bl_pricing.carriers.control);
}

// A field of spaces counts as not exempt, as does one that is empty or cannot be read; one other
// character, such as "E", makes the invoice exempt.
void bl_pricing_note_exempt() {
  char text[64] = {};
  if (get(BL_HDR_TAX_EXEMPT, text, header_slot()) != RC_OK) text[0] = '\0';
  bool blank = true;
  for (const char* c = text; *c != '\0'; ++c) blank = blank && *c == ' ';
  bl_pricing.tax_exempt = !blank;
}

int bl03_line_extension(double quantity) { return line_extension(Program::kTransfer, quantity); }
int bl04_line_extension(double quantity) { return line_extension(Program::kInvoice, quantity); }

int bl04_load_line_values() {
  const int s = line_slot();
  BlLineValues v{};
  char flag[4] = {};
  int rc = get(BL_LINE_QTY_SHIPPED, &v.quantity, s);
  if (rc == RC_OK) rc = get(BL_LINE_PRICE, &v.price, s);
  if (rc == RC_OK) rc = get(BL_LINE_DISCOUNT_PCT, &v.discount_pct, s);
  if (rc == RC_OK) rc = get(BL_LINE_TAX_FLAG, flag, s);
  if (rc == RC_OK) rc = get(BL_LINE_UNIT_WEIGHT, &v.unit_weight, s);
  if (rc != RC_OK) return rc;
  v.tax_flag = flag[0];
  // Published only after the five reads succeed. The extension then reads price and percent from
  // the line's buffer again, so that buffer must still hold the same line.
  bl_line_values = v;
  return bl04_line_extension(v.quantity);
}

void bl_sales_tax(double quantity, double amount, char flag, int line_level) {
  const OeTaxSlots slots{header_slot(), line_slot(), oe_ar_slot[AR_FILE_TAX_CODES]};
  oe_sales_tax_on(slots, quantity, amount, flag, line_level);
}

void bl_tax_charge_change(double old_charge, double new_charge) {
  if (bl_pricing.tax_exempt) return;
  // Two entries, not one for the difference, because each tax is rounded by itself. At 6 %, going
  // from 7.40 to 10.95 takes out 0.44 and adds 0.66, a change of 0.22; taxing the difference of
  // 3.55 would give 0.21 and leave a cent behind.
  bl_sales_tax(-1, -old_charge, bl_pricing.charge_tax_flag, 0);
  bl_sales_tax(1, new_charge, bl_pricing.charge_tax_flag, 0);
}

int bl03_add_line_totals(double quantity, double price, double unit_weight, double discount_pct,
                         char tax_flag, int show) {
  return add_line_totals(Program::kTransfer, quantity, price, unit_weight, discount_pct, tax_flag,
                         show);
}

int bl04_add_line_totals(double quantity, double price, double unit_weight, double discount_pct,
                         char tax_flag, int show) {
  return add_line_totals(Program::kInvoice, quantity, price, unit_weight, discount_pct, tax_flag,
                         show);
}

int bl03_invoice_total(int show) { return invoice_total(Program::kTransfer, show); }
int bl04_invoice_total(int show) { return invoice_total(Program::kInvoice, show); }

int bl03_box_freight(BoxFreightInput* in) { return box_freight(Program::kTransfer, in); }
int bl04_box_freight(BoxFreightInput* in) { return box_freight(Program::kInvoice, in); }

// Works from buffers alone, so the box and its invoice header must both be current. On a failure
// the input may be partly filled.
int bl_freight_input(BoxFreightInput* in) {
  const int h = header_slot();
  const int b = box_slot();
  int rc = get(BL_BOX_WEIGHT, &in->weight, b);
  if (rc == RC_OK) rc = get(BL_BOX_VALUE, &in->value, b);
  if (rc == RC_OK) rc = get(BL_HDR_CARRIER, &in->carrier, h);
  if (rc != RC_OK) return rc;
  in->min_weight = flag_of(BL_BOX_MIN_WEIGHT, b);
  in->cod = flag_of(BL_HDR_COD, h);
  in->extra = flag_of(BL_HDR_EXTRA_CHARGE, h);
  in->insured = flag_of(BL_HDR_INSURED, h);
  in->freight = 0;
  return RC_OK;
}

int bl03_merge_master_box(int number, double value, double weight) {
  return merge_master_box(Program::kTransfer, number, value, weight, true);
}

int bl04_merge_master_box(int number, double value_change, double weight_change, int recompute) {
  return merge_master_box(Program::kInvoice, number, value_change, weight_change, recompute != 0);
}

// Relies on bl_pricing.tax_exempt matching this header. The walks reuse the line and box buffers,
// so a line or box being edited must be put beforehand.
int bl04_recompute_taxes() {
  int rc = clear_taxes();
  if (rc == RC_OK)
    rc = each_member(line_slot(), header_long(BL_HDR_FIRST_LINE), BL_LINE_NEXT, retax_line);
  const char flag = bl_pricing.charge_tax_flag;
  if (rc == RC_OK && flag == 'Y' && !bl_pricing.tax_exempt)
    rc = each_member(box_slot(), header_long(BL_HDR_FIRST_BOX), BL_BOX_NEXT, [&](std::int32_t) {
      bl_sales_tax(1, value_of(BL_BOX_FREIGHT, box_slot()), flag, 0);
      return RC_OK;
    });
  if (rc == RC_OK && !bl_pricing.tax_exempt)
    bl_sales_tax(1, value_of(BL_HDR_MISC_CHARGE, header_slot()), flag, 0);
  if (rc == RC_OK) rc = bl04_invoice_total(0);
  return rc;
}

// Each box's step puts the header while its invoice total is still the old one, so the header is
// put once more after the total is renewed.
int bl04_recompute_freight() {
  int rc = each_member(box_slot(), header_long(BL_HDR_FIRST_BOX), BL_BOX_NEXT, reprice_box);
  if (rc == RC_OK) rc = bl04_invoice_total(0);
  if (rc == RC_OK) rc = put_header();
  return rc;
}
