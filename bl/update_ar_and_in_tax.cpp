// Update A/R And IN (KXBL08), pass 2's tax step: the sales tax of the
// invoice in hand computed again per tax code (the receivables tax-code
// file, record n = code n), from its lines, its freight and charge and its
// taxable total, and posted as one detail and one journal record per code
// that carries tax or a taxable amount, in ascending code order.
//
// Invariants: the three tables (tax, basis, account by code) are cleared at
// the start of each invoice; the tax-code file is open only during the step
// (and the room check's count); every chain walk ends after
// OE_TAX_CHAIN_LIMIT codes, and a bracket not above 0 taxes the whole
// amount still to tax at once, so no walk can run for ever.
#include <cmath>
#include <cstring>

#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/update_ar_and_in.h"
#include "lib/dd.h"
#include "lib/num.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"
#include "oe/oe_tax.h"

namespace {
int headers() { return bl_slot[BL_FILE_INVOICE_HEADERS]; }
int lines() { return bl_slot[BL_FILE_INVOICE_LINES]; }
int tax_file() { return bl08->ar_slot[AR_FILE_TAX_CODES]; }

int get(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'G'); }
double dbl(int slot, FieldRef f) {
  double v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
std::int32_t lng(int slot, FieldRef f) {
  std::int32_t v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
std::uint8_t byte(int slot, FieldRef f) {
  std::uint8_t v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
char letter(int slot, FieldRef f) {
  char v[4] = {};
  (void)dd_get_field(f.group, f.number, v, slot);
  return v[0];
}

// One tax code as read from the file.
struct Code {
  double rate = 0, limit = 0, bracket = 0;
  char limit_kind = 0, rounding = 0;
  std::int16_t account = 0;
  int next = 0, basis = 0;
};

// Reads code n: false when it is 0, past the file or not in use.
bool read_code(int n, Code* c) {
  const int t = tax_file();
  if (n <= 0 || t < 0 || rec_is_free(n, t) != RC_IN_USE || get(t, n) != RC_OK) return false;
  c->rate = dbl(t, AR_TAX_RATE);
  c->limit = dbl(t, AR_TAX_LIMIT);
  c->bracket = dbl(t, AR_TAX_BRACKET);
  c->limit_kind = letter(t, AR_TAX_LIMIT_KIND);
  c->rounding = letter(t, AR_TAX_ROUNDING);
  (void)dd_get_field(2, AR_TAX_ACCOUNT.number, &c->account, t);
  c->next = byte(t, AR_TAX_NEXT_CODE);
  c->basis = byte(t, AR_TAX_BASIS);
  return true;
}

// The code of area 0-3 (header 30-33) or 4 (the line's 188).
int area_code(int area) {
  static constexpr FieldRef kAreas[] = {BL_HDR_TAX_AREA1, BL_HDR_TAX_AREA2, BL_HDR_TAX_AREA3,
                                        BL_HDR_TAX_AREA4};
  return area < 4 ? byte(headers(), kAreas[area]) : byte(lines(), BL_LINE_TAX_CODE);
}

// The portion of `*remaining` the code taxes next (its bracket), taken off
// the remainder; false when a minimum limit ('B') is not reached.
bool next_portion(const Code& c, double* remaining, double* portion) {
  *portion = *remaining;
  if (c.bracket > 0 && c.bracket < *portion) *portion = c.bracket;
  *remaining -= *portion;
  if (c.limit_kind == AR_TAX_LIMIT_PER_BRACKET && *portion > c.limit) *portion = c.limit;
  return !(c.limit_kind == AR_TAX_LIMIT_MINIMUM && *portion < c.limit);
}

int amount_places() { return bl08->ar_decimals[1]; }

void open_tax_file() {
  FileListEntry list[] = {{AR_FILE_TAX_CODES, DD_LOOKUP, &bl08->ar_slot[AR_FILE_TAX_CODES]},
                          {0, 0, nullptr}};
  (void)dd_open_files(AR_MODULE, bl08->ar_company, list);
}

void close_tax_file() {
  FileListEntry list[] = {{AR_FILE_TAX_CODES, 0, &bl08->ar_slot[AR_FILE_TAX_CODES]},
                          {0, 0, nullptr}};
  (void)rec_close_list(list);
  bl08->ar_slot[AR_FILE_TAX_CODES] = -1;
}
}  // namespace

void bl08_tax_amount(double q, double a, char flag, int line) {
  if (flag == 'N' || flag == 'I') return;
  const double sign = a < 0 ? -1 : 1;
  a = std::fabs(a);
  q = std::fabs(q);
  int first = 0, last = 3;
  if (line != 0) {
    last = 4;
    if (flag == 'P') first = 4;
  }
  for (int area = first; area <= last; ++area) {
    int code = area_code(area);
    Code c;
    if (!read_code(code, &c)) continue;
    int basis = c.basis;
    if (basis == AR_TAX_BASIS_TOTAL) {
      if (area < 4) continue;
      basis = AR_TAX_BASIS_AMOUNT;
    }
    if (basis != AR_TAX_BASIS_AMOUNT && basis != AR_TAX_BASIS_UNIT) continue;
    double remaining = basis == AR_TAX_BASIS_AMOUNT ? a : (q != 0 ? a / q : 0);
    for (int steps = 0; remaining > 0 && steps < OE_TAX_CHAIN_LIMIT; ++steps) {
      bl08->account[code] = c.account;
      double portion = 0;
      if (!next_portion(c, &remaining, &portion)) break;
      double tax = portion * c.rate * 0.01 * sign;
      portion *= sign;
      if (basis == AR_TAX_BASIS_UNIT) {
        tax *= q;
        portion *= q;
      }
      bl08->tax[code] += tax;
      bl_round_stepwise(&bl08->tax[code], amount_places(), c.rounding);
      bl08->basis[code] += portion;
      (void)num_round(&bl08->tax[code], 2, 'N');
      bl08->basis[code] = bl08_round_setting(bl08->basis[code], 7);
      if (c.next == 0) break;
      code = c.next;
      if (!read_code(code, &c)) break;
    }
  }
}

namespace {
// Step 4: the areas whose code is on the taxable total (basis 0).
void tax_on_total() {
  const double t = dbl(headers(), BL_HDR_TAXABLE_TOTAL);
  const double sign = t < 0 ? -1 : 1;
  for (int area = 0; area < 4; ++area) {
    int code = area_code(area);
    Code c;
    if (!read_code(code, &c) || c.basis != AR_TAX_BASIS_TOTAL) continue;
    double remaining = std::fabs(t);
    for (int steps = 0; remaining > 0 && steps < OE_TAX_CHAIN_LIMIT; ++steps) {
      bl08->account[code] = c.account;
      double portion = 0;
      if (!next_portion(c, &remaining, &portion)) break;
      double tax = portion * c.rate * 0.01 * sign;
      portion *= sign;
      bl_round_stepwise(&tax, amount_places(), c.rounding);
      portion = bl08_round_setting(portion, 7);
      bl08->tax[code] = bl08_round_setting(bl08->tax[code] + tax, 7);
      bl08->basis[code] = bl08_round_setting(bl08->basis[code] + portion, 7);
      if (c.next == 0) break;
      code = c.next;
      if (!read_code(code, &c)) break;
    }
  }
}

// Steps 2-4 on the invoice in hand: every amount into the tables.
void compute() {
  const int h = headers();
  const int l = lines();
  for (std::int32_t n = lng(h, BL_HDR_FIRST_LINE); n > 0 && get(l, n) == RC_OK;
       n = lng(l, BL_LINE_NEXT)) {
    if (lng(l, BL_LINE_ITEM_REC) == 0) continue;
    bl08_tax_amount(dbl(l, BL_LINE_QTY_SHIPPED), dbl(l, BL_LINE_EXTENSION),
                    letter(l, BL_LINE_TAX_FLAG), 1);
  }
  if (!bl08->exempt) {
    bl08_tax_amount(1, dbl(h, BL_HDR_FREIGHT_TOTAL), bl08->freight_taxed, 0);
    bl08_tax_amount(1, dbl(h, BL_HDR_MISC_CHARGE), bl08->freight_taxed, 0);
  }
  tax_on_total();
}

void clear_tables() {
  std::memset(bl08->tax, 0, sizeof bl08->tax);
  std::memset(bl08->basis, 0, sizeof bl08->basis);
  std::memset(bl08->account, 0, sizeof bl08->account);
}

// Step 6: a detail and its journal record and amounts per code.
int post_codes() {
  const int dt = bl08->ar_slot[AR_FILE_OPEN_ITEM_DETAIL];
  for (int code = 1; code < BL08_TAX_CODES; ++code) {
    const double tax = bl08->tax[code], basis = bl08->basis[code];
    if (tax == 0 && basis == 0) continue;
    (void)dd_clear_group(REC_GROUP_DATA, dt);
    const auto c = static_cast<std::uint8_t>(code);
    const std::uint8_t type = 7;
    (void)dd_put_field(2, AR_OID_CODE.number, &c, dt);
    (void)dd_put_field(2, AR_OID_ACCOUNT.number, &bl08->account[code], dt);
    (void)dd_put_field(2, AR_OID_AMOUNT.number, &tax, dt);
    (void)dd_put_field(2, AR_OID_SALE_TYPE.number, &type, dt);
    (void)dd_put_field(2, AR_OID_COST.number, &basis, dt);
    if (const int rc = bl08_append_detail(); rc != RC_OK) return rc;
    if (const int rc = bl08_add_journal(type, tax, basis); rc != RC_OK) return rc;
    if (const int rc = bl08_add_to_open_item(tax); rc != RC_OK) return rc;
    if (const int rc = bl08_add_to_customer(type, tax, 0); rc != RC_OK) return rc;
    if (const int rc = bl08_add_to_ar_control(tax); rc != RC_OK) return rc;
  }
  return RC_OK;
}
}  // namespace

int bl08_post_tax() {
  clear_tables();
  open_tax_file();
  compute();
  close_tax_file();
  (void)get(headers(), bl08->header);
  return post_codes();
}

namespace {
// Marks code n and every code of its chain in `seen`.
void reach(int code, bool* seen) {
  Code c;
  for (int steps = 0; steps < OE_TAX_CHAIN_LIMIT && read_code(code, &c); ++steps) {
    seen[code] = true;
    if (c.next == 0) break;
    code = c.next;
  }
}
}  // namespace

int bl08_tax_codes_reached() {
  bool seen[BL08_TAX_CODES] = {};
  const bool opened = tax_file() < 0;
  if (opened) open_tax_file();
  const int h = headers();
  const int l = lines();
  for (int area = 0; area < 4; ++area) reach(area_code(area), seen);
  for (std::int32_t n = lng(h, BL_HDR_FIRST_LINE); n > 0 && get(l, n) == RC_OK;
       n = lng(l, BL_LINE_NEXT))
    if (lng(l, BL_LINE_ITEM_REC) != 0) reach(area_code(4), seen);
  if (opened) close_tax_file();
  int count = 0;
  for (int code = 1; code < BL08_TAX_CODES; ++code) count += seen[code] ? 1 : 0;
  return count;
}
