// Sales tax of order entry (oe/oe_tax.h).
#include "oe/oe_tax.h"

#include <cmath>
#include <cstdint>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_round.h"

namespace {

// The fields of one tax code that the tax needs, copied out of the tax
// file's buffer so that other reads of that slot cannot change them.
struct TaxCode {
  int code = -1;
  int slot = -1;
  double rate = 0;
  double limit = 0;
  double bracket = 0;
  char limit_kind = ' ';
  char rounding = ' ';
  std::uint8_t next = 0;
  std::uint8_t basis = 0;
};

TaxCode remembered;

int get_tax(FieldRef f, void* dest, int slot) {
  return dd_get_field(f.group, f.number, dest, slot);
}

// Reads code into `remembered` unless it is there already. False for a code
// whose record is free, out of the file or unreadable.
bool load_code(int code, int slot) {
  if (code == remembered.code && slot == remembered.slot) return true;
  remembered.code = -1;
  const int free = rec_is_free(code, slot);
  if (free != RC_IN_USE && free != RC_LOCKED) return false;
  std::int32_t n = code;
  if (rec_op(REC_GROUP_DATA, &n, slot, 'G') != RC_OK) return false;
  TaxCode t;
  char kind[2] = {};
  char round[2] = {};
  int rc = get_tax(AR_TAX_RATE, &t.rate, slot);
  if (rc == RC_OK) rc = get_tax(AR_TAX_LIMIT, &t.limit, slot);
  if (rc == RC_OK) rc = get_tax(AR_TAX_LIMIT_KIND, kind, slot);
  if (rc == RC_OK) rc = get_tax(AR_TAX_BRACKET, &t.bracket, slot);
  if (rc == RC_OK) rc = get_tax(AR_TAX_ROUNDING, round, slot);
  if (rc == RC_OK) rc = get_tax(AR_TAX_NEXT_CODE, &t.next, slot);
  if (rc == RC_OK) rc = get_tax(AR_TAX_BASIS, &t.basis, slot);
  if (rc != RC_OK) return false;
  t.limit_kind = kind[0];
  t.rounding = round[0];
  t.code = code;
  t.slot = slot;
  remembered = t;
  return true;
}

double header_value(const OeTaxSlots& s, FieldRef f) {
  double v = 0;
  if (dd_get_field(2, f.number, &v, s.header) != RC_OK) return 0;
  return v;
}

void add_header(const OeTaxSlots& s, FieldRef f, double amount) {
  (void)oe_add_to_field(f.number, OE_DEC_MONEY, amount, s.header);
}

struct Totals {
  double amount = 0;   // taxes of bases 1 and 2, unsigned
  double taxable = 0;  // taxes of basis 0, unsigned
};

struct Area {
  const OeTaxSlots& slots;
  int number;                 // 1-4 at header level, 0 at line level
  int basis;                  // of the area's first code
  double base;                // unsigned
  double sign;                // of the taxes
  double units;               // |quantity| for basis 2
  double* collect = nullptr;  // when set, the area's tax goes here, not to its field
};

// One bracket of the current code: the tax of `portion`, added to its total
// and to the area's field. False when the area ends without tax ('B').
bool tax_portion(Area& a, double portion, Totals& t) {
  const TaxCode& c = remembered;
  if (c.limit_kind == AR_TAX_LIMIT_PER_BRACKET && c.limit < portion) portion = c.limit;
  if (c.limit_kind == AR_TAX_LIMIT_MINIMUM && c.limit > portion) return false;
  double tax = c.rate * 0.01 * portion;
  if (a.basis == AR_TAX_BASIS_UNIT) tax *= a.units;
  double& total = a.basis == AR_TAX_BASIS_TOTAL ? t.taxable : t.amount;
  total += tax;
  oe_round_stepwise(&total, 2, c.rounding);
  tax *= a.sign;
  oe_round_stepwise(&tax, 2, c.rounding);
  if (a.collect != nullptr) {
    *a.collect += tax;
    oe_round_money(a.collect);
  } else if (a.number > 0) {
    add_header(a.slots, {2, OE_HDR_AREA_TAX1.number + a.number - 1}, tax);
  }
  return true;
}

// Taxes the area's base along the chain from the code in `remembered`.
void tax_area(Area& a, Totals& t) {
  for (int step = 0; a.base > 0 && step < OE_TAX_CHAIN_LIMIT; ++step) {
    double portion = a.base;
    if (remembered.bracket > 0 && remembered.bracket < portion) portion = remembered.bracket;
    a.base -= portion;
    if (!tax_portion(a, portion, t)) return;
    const int next = remembered.next;
    if (next == 0 || !load_code(next, a.slots.tax_file)) return;
  }
}

// Sets up the area of `code` and taxes it; basis 0 taxes `taxable_total`
// (header 116 unless the caller names the total it will have).
void run_area(const OeTaxSlots& s, int number, int code, double quantity, double amount,
              bool line_level, Totals& t, const double* taxable_total = nullptr,
              double* collect = nullptr, int* basis_out = nullptr) {
  if (code == 0 || !load_code(code, s.tax_file)) return;
  int basis = remembered.basis;
  if (basis > AR_TAX_BASIS_UNIT) basis = AR_TAX_BASIS_AMOUNT;
  if (line_level && basis == AR_TAX_BASIS_TOTAL) basis = AR_TAX_BASIS_AMOUNT;
  if (basis_out != nullptr) *basis_out = basis;
  Area a{s, number, basis, std::fabs(amount), amount < 0 ? -1.0 : 1.0, std::fabs(quantity)};
  a.collect = collect;
  if (basis == AR_TAX_BASIS_TOTAL) {
    const double total =
        taxable_total != nullptr ? *taxable_total : header_value(s, OE_HDR_TAXABLE_TOTAL);
    a.base = std::fabs(total);
    a.sign = total < 0 ? -1.0 : 1.0;
    const double zero = 0;
    if (collect == nullptr)
      (void)dd_put_field(2, OE_HDR_AREA_TAX1.number + number - 1, &zero, s.header);
  } else if (basis == AR_TAX_BASIS_UNIT) {
    a.base = a.units == 0 ? 0 : std::fabs(amount) / a.units;
  }
  tax_area(a, t);
}

}  // namespace

void oe_tax_forget() { remembered = TaxCode{}; }

void oe_sales_tax(double quantity, double amount, char flag, int line_level) {
  const OeTaxSlots slots{oe_slot[OE_FILE_ORDER_HEADERS], oe_slot[OE_FILE_ORDER_LINES],
                         oe_ar_slot[AR_FILE_TAX_CODES]};
  oe_sales_tax_on(slots, quantity, amount, flag, line_level);
}

void oe_sales_tax_on(const OeTaxSlots& slots, double quantity, double amount, char flag,
                     int line_level) {
  if (flag != OE_TAX_FLAG_YES && flag != OE_TAX_FLAG_AREAS_ONLY) return;
  if (line_level != 0 && flag == OE_TAX_FLAG_AREAS_ONLY) return;
  Totals t;
  const double sign = amount < 0 ? -1.0 : 1.0;
  if (line_level != 0) {
    std::uint8_t code = 0;
    if (dd_get_field(2, OE_LINE_TAX_CODE.number, &code, slots.line) != RC_OK) return;
    run_area(slots, 0, code, quantity, amount, true, t);
    const double tax = t.amount * sign;
    add_header(slots, OE_HDR_LINE_TAX_TOTAL, tax);
    (void)oe_add_to_field(OE_LINE_TAX.number, OE_DEC_MONEY, tax, slots.line);
    return;
  }
  add_header(slots, OE_HDR_TAXABLE_TOTAL, amount);
  for (int area = 1; area <= 4; ++area) {
    std::uint8_t code = 0;
    if (dd_get_field(2, OE_HDR_TAX_AREA1.number + area - 1, &code, slots.header) != RC_OK) continue;
    run_area(slots, area, code, quantity, amount, false, t);
  }
  add_header(slots, OE_HDR_TAX_TOTAL, t.amount * sign);
  const double taxable = t.taxable * (header_value(slots, OE_HDR_TAXABLE_TOTAL) < 0 ? -1.0 : 1.0);
  (void)dd_put_field(2, OE_HDR_TAX_ON_TOTAL.number, &taxable, slots.header);
}

void oe_sales_tax_areas(const OeTaxSlots& slots, double quantity, double amount,
                        double taxable_total, OeAreaTaxes* out) {
  *out = OeAreaTaxes{};
  Totals t;
  for (int area = 1; area <= 4; ++area) {
    std::uint8_t code = 0;
    if (dd_get_field(2, OE_HDR_TAX_AREA1.number + area - 1, &code, slots.header) != RC_OK) continue;
    if (code == 0) continue;
    out->used[area - 1] = true;
    run_area(slots, area, code, quantity, amount, false, t, &taxable_total, &out->tax[area - 1],
             &out->basis[area - 1]);
  }
  out->amount_total = t.amount * (amount < 0 ? -1.0 : 1.0);
}
