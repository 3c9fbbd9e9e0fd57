// Drop Ship P.O.'s (KXOE52), the creating run: the capacity check over the
// sorted work records, then one purchase order per vendor, customer and
// ship-to, one line per order line.
//
// Each work record's order line is locked (waiting) and read again before
// anything is made from it: a line found free, no longer 'Y', or whose item,
// vendor, ship-to or customer differ from the record's is passed over, and a
// purchase order is started only for a record that passes. The line stays
// locked until its 'C' is written, so two stations creating over the same
// lines never make two purchase-order lines of one order line.
//
// Writes per line: the purchase-order line appended to its header's chain
// (93/94) and the header's total 61; the item's quantity on order 141 and
// its cost layers when they cost the line; the vendor's 15, 17, 18; the
// account's 84, 86; a history record; the order line's 93 := 'C'.
#include <cstring>

#include "bl/bl_routines.h"
#include "lib/buf.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/drop_ship_pos.h"
#include "oe/oe_access.h"
#include "oe/oe_chain.h"
#include "oe/oe_commit.h"
#include "oe/oe_linked.h"
#include "oe/oe_prepare.h"
#include "oe/oe_round.h"
#include "oe/oe_unit.h"

namespace {

constexpr int kGCreating = 4, kGAccount = 5;
constexpr int kVendorLen = 6;
constexpr int kPoNumberLen = 8;

int lines() { return oe_slot[OE_FILE_ORDER_LINES]; }
int headers() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int items() { return oe_in_slot[IN_FILE_ITEMS]; }
int stock() { return oe_in_slot[IN_FILE_ITEM_STOCK]; }
int vendors() { return oe_po_slot[PO_FILE_VENDORS]; }
int po_headers() { return oe_po_slot[PO_FILE_PO_HEADERS]; }
int po_lines() { return oe_po_slot[PO_FILE_PO_LINES]; }
int history() { return oe_po_slot[PO_FILE_PO_EXTRA]; }
int accounts() { return oe_po_slot[PO_FILE_ACCOUNTS]; }

int get(FieldRef f, void* v, int slot) { return dd_get_field(f.group, f.number, v, slot); }
int put(FieldRef f, const void* v, int slot) { return dd_put_field(f.group, f.number, v, slot); }

void pad(char* text, int n) {
  const int used = static_cast<int>(std::strlen(text));
  if (used < n) std::memset(text + used, ' ', static_cast<std::size_t>(n - used));
  text[n] = '\0';
}

int read_record(int slot, std::int32_t record) {
  std::int32_t n = record;
  return rec_op(REC_GROUP_DATA, &n, slot, 'G');
}

int read_work(int work_slot, std::int32_t n, DropShipWorkRecord* r) {
  std::uint8_t bytes[OE52_RECORD_SIZE];
  const int rc = rec_read(bytes, n, OE52_RECORD_SIZE, work_slot);
  if (rc == RC_OK) oe52_decode_record(bytes, r);
  return rc;
}

void key_of(const DropShipWorkRecord& r, std::uint8_t* key) {
  std::uint8_t bytes[OE52_RECORD_SIZE];
  oe52_encode_record(r, bytes);
  std::memcpy(key, bytes, OE52_PO_KEY);
}

// The vendor's record (vendor index, exact), read into the vendor slot's
// buffer: its number, or 0 when it is not on file.
std::int32_t find_vendor(const char* vendor) {
  std::uint8_t key[32] = {};
  std::memcpy(key, vendor, kVendorLen);
  const std::int32_t r = idx_search(key, kVendorLen, 0, oe_po_slot[PO_IDX_VENDOR_NUMBER]);
  if (r <= 0 || std::memcmp(key, vendor, kVendorLen) != 0) return 0;
  return read_record(vendors(), r) == RC_OK ? r : 0;
}

// Locked read, a change, put and unlock of one record.
template <typename Change>
int locked_update(int slot, std::int32_t record, Change change) {
  int rc = oe_lock_get(slot, record);
  if (rc != RC_OK) return rc;
  rc = change();
  if (rc != RC_OK) {
    (void)lock_release_record(record, slot);
    return rc;
  }
  return oe_put_unlock(slot, record);
}

int add_to(FieldRef f, double amount, int slot, int places) {
  double v = 0;
  int rc = get(f, &v, slot);
  v += amount;
  (void)num_round(&v, places, 'N');
  if (rc == RC_OK) rc = put(f, &v, slot);
  return rc;
}

}  // namespace

// ---- the capacity check ----

int oe52_check_capacity(int work_slot, std::int32_t count) {
  const Oe52Settings& s = oe52.set;
  std::int32_t headers_needed = 0, lines_needed = 0;
  std::uint8_t key[OE52_PO_KEY] = {}, prev[OE52_PO_KEY] = {};
  int short_file = 0;
  for (std::int32_t n = 1; n <= count && short_file == 0; ++n) {
    DropShipWorkRecord r;
    const int rc = read_work(work_slot, n, &r);
    if (rc != RC_OK) return rc;
    key_of(r, key);
    if (n == 1 || std::memcmp(key, prev, OE52_PO_KEY) != 0) ++headers_needed;
    std::memcpy(prev, key, OE52_PO_KEY);
    ++lines_needed;
    if (headers_needed > s.free_headers) short_file = 3;
    if (lines_needed > s.free_lines) short_file = 4;
    if (lines_needed > s.free_history) short_file = 5;
  }
  if (short_file == 0) return RC_OK;
  char name[24];
  pf_snprintf(name, sizeof name, "KXPO%s%02d.DAT", s.po_company, short_file);
  (void)msg_report(0, OE52_NO_ROOM, name);
  return OE52_NO_ROOM;
}

// ---- purchase-order numbers ----

int oe52_take_po_number(char* number) {
  const int slot = po_headers();
  int rc = lock_acquire_record_wait(0, slot);
  if (rc != RC_OK) return rc;
  std::int32_t zero = 0;
  char text[16] = {};
  rc = rec_op(REC_GROUP_CONTROL, &zero, slot, 'G');
  if (rc == RC_OK) rc = get(PO_CTL_NEXT_PO_NUMBER, text, slot);
  if (rc == RC_OK) {
    pad(text, kPoNumberLen);
    if (buf_is_blank(text)) num_increment_text(text, kPoNumberLen);
    pf_snprintf(number, kPoNumberLen + 1, "%s", text);
    num_increment_text(text, kPoNumberLen);
    rc = put(PO_CTL_NEXT_PO_NUMBER, text, slot);
  }
  if (rc == RC_OK) rc = rec_op(REC_GROUP_CONTROL, &zero, slot, 'P');
  (void)lock_release_record(0, slot);
  return rc;
}

// ---- costs and units ----

namespace {

// The unit class `cls` of file 13 loaded (none when 0 or free).
int load_class(std::uint8_t cls) {
  oe_set_unit_class(0, 0);
  const int u = oe_in_slot[IN_FILE_UNIT_CLASSES];
  if (cls == 0 || u < 0 || rec_is_free(cls, u) != RC_IN_USE) return RC_OK;
  const int rc = read_record(u, cls);
  return rc == RC_OK ? oe_load_unit_class(u) : rc;
}

// The vendor record of the item in the items buffer for `vendor` (chain
// from item 26 through 34), read into the stock slot's buffer: its number
// or 0.
std::int32_t vendor_record(const char* vendor) {
  RecordFileHeader fh{};
  const std::int32_t limit = rec_read_header(&fh, stock()) == RC_OK ? fh.capacity : 0;
  std::int32_t r = dd_field<std::int32_t>(IN_ITEM_FIRST_VENDOR_REC, items());
  for (std::int32_t steps = 0; r > 0 && steps < limit; ++steps) {
    if (rec_is_free(r, stock()) != RC_IN_USE || read_record(stock(), r) != RC_OK) return 0;
    char number[16] = {};
    (void)get(IN_STOCK_BIN, number, stock());
    pad(number, kVendorLen);
    if (std::memcmp(number, vendor, kVendorLen) == 0) return r;
    r = dd_field<std::int32_t>(IN_STOCK_NEXT, stock());
  }
  return 0;
}

// One cost layer used by up to *left: used whole, it leaves the chain and
// is deleted; used in part, it is lowered and written. *sum gains its cost.
int use_layer(OrderChain* chain, std::int32_t r, double* left, double* sum) {
  const int s = stock();
  int rc = oe_lock_get(s, r);
  if (rc != RC_OK) return rc;
  const double q = dd_field<double>(IN_STOCK_QTY, s);
  const double c = dd_field<double>(IN_STOCK_AMOUNT, s);
  if (q <= *left) {
    *sum += q * c;
    *left -= q;
    rc = oe_chain_remove(chain, r);
    if (rc != RC_OK) (void)lock_release_record(r, s);
    return rc;
  }
  *sum += *left * c;
  double rest = q - *left;
  (void)num_round(&rest, oe52.set.quantity_places, 'N');
  *left = 0;
  rc = put(IN_STOCK_QTY, &rest, s);
  if (rc != RC_OK) {
    (void)lock_release_record(r, s);
    return rc;
  }
  return oe_put_unlock(s, r);
}

// The FIFO cost of S from the item's cost layers, oldest first, beyond
// them at item 100: the item locked while its layers are used.
int fifo_cost(std::int32_t item, double s_qty, double* cost) {
  int rc = oe_lock_get(items(), item);
  if (rc != RC_OK) return rc;
  OrderChain chain{0, 0, 0, 0, stock(), IN_STOCK_NEXT.number, IN_STOCK_PREV.number};
  rc = oe_chain_ends_slot(0, items(), &chain, IN_ITEM_FIRST_LAYER.number);
  const double beyond = dd_field<double>(IN_ITEM_COST, items());
  RecordFileHeader fh{};
  const std::int32_t limit = rec_read_header(&fh, stock()) == RC_OK ? fh.capacity : 0;
  double left = s_qty, sum = 0;
  std::int32_t r = chain.first;
  for (std::int32_t steps = 0; rc == RC_OK && left > 0 && r > 0 && steps < limit; ++steps) {
    if (rec_is_free(r, stock()) != RC_IN_USE) break;
    rc = read_record(stock(), r);
    const std::int32_t next = dd_field<std::int32_t>(IN_STOCK_NEXT, stock());
    if (rc == RC_OK) rc = use_layer(&chain, r, &left, &sum);
    r = next;
  }
  if (rc == RC_OK) rc = read_record(items(), item);  // the item again, as it is now
  if (rc == RC_OK) rc = oe_chain_ends_slot(1, items(), &chain, IN_ITEM_FIRST_LAYER.number);
  if (rc != RC_OK) {
    (void)lock_release_record(item, items());
    return rc;
  }
  sum += left * beyond;
  (void)num_round(&sum, oe52.set.cost_places, 'N');
  *cost = sum / s_qty;
  (void)num_round(cost, oe52.set.cost_places, 'N');
  return oe_put_unlock(items(), item);
}

// Whether inventory is linked and holds item record `item`.
bool item_on_file(std::int32_t item) {
  return oe52.set.inventory && item > 0 && items() >= 0 && rec_is_free(item, items()) == RC_IN_USE;
}

}  // namespace

int oe52_cost_line(std::int32_t item, const char* vendor, double quantity, Oe52Costing* out) {
  *out = Oe52Costing{};
  out->stock_qty = out->purchase_qty = quantity;
  const Oe52Settings& s = oe52.set;
  if (!item_on_file(item)) return RC_OK;
  int rc = read_record(items(), item);
  if (rc == RC_OK) rc = load_class(dd_field<std::uint8_t>(IN_ITEM_UNIT_CLASS, items()));
  if (rc != RC_OK) return rc;
  out->stock_qty = oe_unit_convert(quantity, OE_DEC_QUANTITY, 1);
  const std::int32_t vr = s.vendor_records ? vendor_record(vendor) : 0;
  std::uint8_t purchase_class = 0;
  if (vr != 0) {
    out->stock_cost = dd_field<double>(IN_STOCK_AMOUNT, stock());
    purchase_class = dd_field<std::uint8_t>(IN_STOCK_LEVEL, stock());
  } else if (s.fifo && out->stock_qty != 0) {
    rc = fifo_cost(item, out->stock_qty, &out->stock_cost);
  } else {
    out->stock_cost = dd_field<double>(IN_ITEM_AVERAGE_COST, items());
  }
  if (rc == RC_OK) rc = load_class(purchase_class);
  if (rc != RC_OK) return rc;
  out->purchase_qty = oe_unit_convert(out->stock_qty, OE_DEC_QUANTITY, 1);
  out->unit_cost = oe_unit_convert(out->stock_cost, OE_DEC_COST, 1);
  out->amount = out->unit_cost * out->purchase_qty;
  oe_round_money(&out->amount);
  oe_set_unit_class(0, 0);
  return RC_OK;
}

// ---- creating ----

namespace {

// The record passes when its line is in use, still 'Y', and holds the
// record's item, vendor and ship-to on an order of the record's customer
// (the line locked and in the line buffer, its order in the header buffer).
bool still_pending(const DropShipWorkRecord& r) {
  if (r.line <= 0 || rec_is_free(r.line, lines()) != RC_IN_USE) return false;
  if (read_record(lines(), r.line) != RC_OK) return false;
  char drop[4] = {}, vendor[16] = {}, customer[16] = {};
  (void)get(OE_LINE_DROP_SHIP, drop, lines());
  (void)get(OE_LINE_VENDOR, vendor, lines());
  pad(vendor, kVendorLen);
  if (drop[0] != OE_DROP_SHIP_PENDING ||
      dd_field<std::int32_t>(OE_LINE_ITEM_REC, lines()) != r.item ||
      std::memcmp(vendor, r.vendor, kVendorLen) != 0 ||
      dd_field<std::uint8_t>(OE_LINE_DROP_SHIP_TO, lines()) != r.ship_to)
    return false;
  const std::int32_t order = dd_field<std::int32_t>(OE_LINE_ORDER_REC, lines());
  if (order <= 0 || rec_is_free(order, headers()) != RC_IN_USE ||
      read_record(headers(), order) != RC_OK)
    return false;
  (void)get(OE_HDR_CUSTOMER_NUMBER, customer, headers());
  pad(customer, 6);
  return std::memcmp(customer, r.customer, 6) == 0;
}

int copy(int from_field, int from_slot, int to_field, int to_slot) {
  return oe_copy_field(from_field, from_slot, to_field, to_slot);
}

// Header 28-32 from the customer's ship-to with the line's code when the
// line ships elsewhere than the order, else from the order (13-17, 108).
int ship_to_address(std::uint8_t code) {
  const int h = po_headers();
  const std::uint8_t own = dd_field<std::uint8_t>(OE_HDR_SHIP_TO_NUMBER, headers());
  if (oe52.set.receivables && code != 0 && code != own && oe_ar_slot[AR_FILE_CUSTOMERS] >= 0) {
    char customer[16] = {};
    (void)get(OE_HDR_CUSTOMER_NUMBER, customer, headers());
    pad(customer, 6);
    std::uint8_t key[32] = {};
    std::memcpy(key, customer, 6);
    std::int32_t c = idx_search(key, 6, 0, oe_ar_slot[AR_IDX_CUSTOMER_NUMBER]);
    if (c > 0 && std::memcmp(key, customer, 6) == 0 &&
        read_record(oe_ar_slot[AR_FILE_CUSTOMERS], c) == RC_OK && oe_find_ship_to(code) > 0) {
      int rc = RC_OK;
      for (int i = 0; rc == RC_OK && i < 5; ++i)
        rc = copy(AR_SHIP_NAME.number + i, oe_ar_slot[AR_FILE_SHIP_TO], PO_HDR_SHIP_NAME.number + i,
                  h);
      return rc;
    }
  }
  int rc = RC_OK;
  for (int i = 0; rc == RC_OK && i < 5; ++i)
    rc = copy(OE_HDR_SHIP_NAME.number + i, headers(), PO_HDR_SHIP_NAME.number + i, h);
  if (rc == RC_OK) rc = copy(OE_HDR_SHIP_PHONE.number, headers(), PO_HDR_SHIP_PHONE.number, h);
  return rc;
}

int fill_header(const DropShipWorkRecord& r) {
  const int h = po_headers();
  int rc = dd_clear_group(REC_GROUP_DATA, h);
  if (rc == RC_OK) rc = put(PO_HDR_NUMBER, oe52.po_number, h);
  if (rc == RC_OK) rc = put(PO_HDR_VENDOR, r.vendor, h);
  for (int f = PO_VEND_FIRST_ADDRESS; rc == RC_OK && f <= PO_VEND_LAST_ADDRESS; ++f)
    rc = copy(f, vendors(), f, h);
  if (rc == RC_OK) rc = ship_to_address(r.ship_to);
  if (rc == RC_OK) rc = copy(OE_HDR_ORDER_NUMBER.number, headers(), PO_HDR_ORDER_NUMBER.number, h);
  if (rc == RC_OK) rc = copy(OE_HDR_SHIP_VIA.number, headers(), PO_HDR_SHIP_VIA.number, h);
  if (rc == RC_OK) rc = copy(OE_HDR_FOB.number, headers(), PO_HDR_FOB.number, h);
  if (rc == RC_OK) rc = copy(OE_LINE_WAREHOUSE.number, lines(), PO_HDR_WAREHOUSE.number, h);
  if (rc == RC_OK) rc = copy(PO_VEND_TERMS.number, vendors(), PO_HDR_TERMS.number, h);
  if (rc == RC_OK) rc = put(PO_HDR_DATE, &oe52.set.today, h);
  for (FieldRef f : {PO_HDR_FLAG58, PO_HDR_FLAG59, PO_HDR_FLAG51})
    if (rc == RC_OK) rc = put(f, "N", h);
  return rc;
}

void release_po() {
  if (oe52.po_header > 0) (void)lock_release_record(oe52.po_header, po_headers());
  oe52.po_header = 0;
}

// Starting a purchase order for the record (its line and order in their
// buffers): 0 with the header added and held, 1 when its vendor is no
// longer on file (nothing started), or a failing code.
int start_po(const DropShipWorkRecord& r) {
  release_po();
  if (find_vendor(r.vendor) == 0) return 1;
  int rc = oe52_take_po_number(oe52.po_number);
  if (rc == RC_OK) rc = fill_header(r);
  std::int32_t recno = 0;
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &recno, po_headers(), 'A');
  if (rc == RC_OK) rc = lock_acquire_record_wait(recno, po_headers());
  if (rc != RC_OK) return rc;
  oe52.po_header = recno;
  key_of(r, oe52.po_key);
  ++oe52.created;
  if (oe52.screen) {
    (void)form_paint(kGCreating);
    (void)form_show_group(kGCreating, 0);
  }
  return RC_OK;
}

// Whether account n is a record in use of purchasing file 6 (1..highest).
bool account_in_use(std::int16_t n, std::int32_t highest) {
  return n >= 1 && n <= highest && rec_is_free(n, accounts()) == RC_IN_USE;
}

// The line's account: 0 stays 0; one that is not a record in use is asked
// in group 5 until one is (Escape keeps 0 and no account changes; with no
// account in use it is not asked).
std::int16_t line_account() {
  const std::int16_t n = dd_field<std::int16_t>(OE_LINE_SALES_ACCOUNT, lines());
  if (n == 0) return 0;
  std::int32_t zero = 0, highest = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, accounts(), 'G') == RC_OK)
    (void)get(PO_ACCT_HIGHEST, &highest, accounts());
  if (account_in_use(n, highest)) return n;
  (void)msg_report(0, OE52_NO_ACCOUNT, nullptr);
  bool any = false;
  for (std::int32_t a = 1; a <= highest && a <= 32767 && !any; ++a)
    any = account_in_use(static_cast<std::int16_t>(a), highest);
  if (!any || !oe52.screen) return 0;
  char high[16];
  pf_snprintf(high, sizeof high, "%ld", static_cast<long>(highest));
  (void)bl_set_field_range(kGAccount, 1, "1", high);
  (void)form_paint(kGAccount);
  oe52.account = n;
  std::int16_t chosen = 0;
  for (;;) {
    int status = 0;
    if (form_enter(kGAccount, 0, &status) == RC_BACK) break;
    if (account_in_use(oe52.account, highest)) {
      chosen = oe52.account;
      break;
    }
    (void)msg_report(0, OE52_NO_ACCOUNT, nullptr);
  }
  form_frame(kGAccount);
  return chosen;
}

int update_account(std::int16_t account, double amount) {
  if (account == 0) return RC_OK;
  return locked_update(accounts(), account, [&] {
    int rc = add_to(PO_ACCT_PURCHASES, amount, accounts(), 2);
    if (rc == RC_OK) rc = add_to(PO_ACCT_PURCHASES_ACCUM, amount, accounts(), 2);
    return rc;
  });
}

int fill_line(const DropShipWorkRecord& r, const Oe52Costing& c, std::int16_t account) {
  const int p = po_lines();
  int rc = dd_clear_group(REC_GROUP_DATA, p);
  if (rc == RC_OK) rc = put(PO_LINE_HEADER, &oe52.po_header, p);
  if (rc == RC_OK) rc = put(PO_LINE_ITEM_REC, &r.item, p);
  if (rc == RC_OK) rc = put(PO_LINE_QTY, &c.purchase_qty, p);
  if (rc == RC_OK) rc = put(PO_LINE_UNIT_COST, &c.unit_cost, p);
  if (rc == RC_OK) rc = copy(OE_LINE_ITEM_NUMBER.number, lines(), PO_LINE_ITEM_NUMBER.number, p);
  if (rc == RC_OK) rc = copy(OE_LINE_DESCRIPTION.number, lines(), PO_LINE_DESCRIPTION.number, p);
  if (rc == RC_OK) rc = copy(OE_LINE_ITEM_CODE2.number, lines(), PO_LINE_ITEM_CODE2.number, p);
  if (rc == RC_OK) rc = copy(OE_LINE_SERIALIZED.number, lines(), PO_LINE_SERIALIZED.number, p);
  if (rc == RC_OK) rc = put(PO_LINE_ACCOUNT, &account, p);
  return rc;
}

// The line appended after header 94; the header's 93/94 and 61 written.
int append_line(double amount) {
  const int h = po_headers();
  OrderChain chain{0, 0, 0, 0, po_lines(), PO_LINE_NEXT.number, PO_LINE_PREV.number};
  int rc = oe_chain_ends_slot(0, h, &chain, PO_HDR_FIRST_LINE.number);
  if (rc == RC_OK) rc = oe_chain_append(&chain);
  if (rc == -1) rc = RC_FULL;
  if (rc == RC_OK) rc = read_record(h, oe52.po_header);
  if (rc == RC_OK) rc = oe_chain_ends_slot(1, h, &chain, PO_HDR_FIRST_LINE.number);
  if (rc == RC_OK) rc = add_to(PO_HDR_TOTAL, amount, h, 2);
  std::int32_t n = oe52.po_header;
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, h, 'P');
  return rc;
}

// The history record of the line in the purchase-order line buffer.
int add_history() {
  const int y = history(), h = po_headers(), p = po_lines();
  int rc = dd_clear_group(REC_GROUP_DATA, y);
  if (rc == RC_OK) rc = put(PO_HIST_KIND, PO_HIST_KIND_ORDERED, y);
  for (FieldRef f : {PO_HDR_NUMBER, PO_HDR_VENDOR, PO_HDR_FLAG59, PO_HDR_FLAG60, PO_HDR_WAREHOUSE,
                     PO_HDR_ORDER_NUMBER})
    if (rc == RC_OK) rc = copy(f.number, h, f.number, y);
  for (FieldRef f : {PO_LINE_ITEM_NUMBER, PO_LINE_DESCRIPTION, PO_LINE_UNIT_COST,
                     PO_LINE_QTY_RECEIVED, PO_LINE_QTY_OPEN, PO_LINE_ACCOUNT, PO_LINE_ITEM_CODE2})
    if (rc == RC_OK) rc = copy(f.number, p, f.number, y);
  if (rc == RC_OK) rc = copy(PO_LINE_QTY.number, p, PO_HIST_QTY.number, y);
  if (rc == RC_OK) rc = put(PO_HIST_DATE, &oe52.set.today, y);
  std::int32_t n = 0;
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, y, 'A');
  return rc;
}

// Writing the purchase-order line of the record (its line locked and read,
// its order read).
int write_line(const DropShipWorkRecord& r) {
  const double quantity = oe52_line_quantity(dd_field<double>(OE_LINE_QTY_ORDERED, lines()),
                                             dd_field<double>(OE_LINE_QTY_BILLED, lines()),
                                             dd_field<double>(OE_LINE_QTY_BACKORDERED, lines()));
  Oe52Costing c;
  int rc = oe52_cost_line(r.item, r.vendor, quantity, &c);
  if (rc != RC_OK) return rc;
  rc = read_record(lines(), r.line);  // the line again in its buffer
  const std::int16_t account = rc == RC_OK ? line_account() : 0;
  if (rc == RC_OK) rc = update_account(account, c.amount);
  if (rc == RC_OK) rc = fill_line(r, c, account);
  if (rc == RC_OK) rc = append_line(c.amount);
  if (rc == RC_OK && item_on_file(r.item))
    rc = locked_update(items(), r.item, [&] {
      return add_to(IN_ITEM_QTY_ON_ORDER, c.stock_qty, items(), oe52.set.quantity_places);
    });
  const std::int32_t vendor = rc == RC_OK ? find_vendor(r.vendor) : 0;
  if (rc == RC_OK && vendor > 0)
    rc = locked_update(vendors(), vendor, [&] {
      int v = add_to(PO_VEND_PURCHASES, c.amount, vendors(), 2);
      if (v == RC_OK) v = add_to(PO_VEND_PURCHASES_ACCUM, c.amount, vendors(), 2);
      if (v == RC_OK) v = put(PO_VEND_LAST_PURCHASE, &oe52.set.today, vendors());
      return v;
    });
  if (rc == RC_OK) rc = add_history();
  return rc;
}

// One work record: its line locked from the check to its 'C'.
int create_one(const DropShipWorkRecord& r) {
  int rc = lock_acquire_record_wait(r.line, lines());
  if (rc == 34) return RC_OK;  // no such record: nothing to make
  if (rc != RC_OK) return rc;
  if (!still_pending(r)) {
    (void)lock_release_record(r.line, lines());
    return RC_OK;
  }
  std::uint8_t key[OE52_PO_KEY];
  key_of(r, key);
  if (oe52.po_header == 0 || std::memcmp(key, oe52.po_key, OE52_PO_KEY) != 0) {
    rc = start_po(r);
    if (rc == 1) {
      (void)lock_release_record(r.line, lines());
      return RC_OK;
    }
  }
  if (rc == RC_OK) rc = write_line(r);
  if (rc == RC_OK) rc = read_record(lines(), r.line);
  const char ordered[2] = {OE_DROP_SHIP_ORDERED, 0};
  if (rc == RC_OK) rc = put(OE_LINE_DROP_SHIP, ordered, lines());
  if (rc == RC_OK) {
    std::int32_t n = r.line;
    rc = rec_op(REC_GROUP_DATA, &n, lines(), 'P');
  }
  (void)lock_release_record(r.line, lines());
  return rc;
}

}  // namespace

int oe52_create(int work_slot, std::int32_t count) {
  oe52.po_header = 0;
  int rc = RC_OK;
  for (std::int32_t n = 1; rc == RC_OK && n <= count; ++n) {
    DropShipWorkRecord r;
    rc = read_work(work_slot, n, &r);
    if (rc == RC_OK) rc = create_one(r);
  }
  release_po();
  return rc;
}
