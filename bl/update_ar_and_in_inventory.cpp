// Update A/R And IN (KXBL08), pass 1: the lines of the invoice in hand
// posted into the linked inventory company: on-hand and sales totals of the
// item, the cost of goods sold from its cost layers or average cost, its
// warehouse quantity, its serial records, a transaction per movement and its
// commitments; each posted line marked 'I'.
//
// Invariants: a line is checked for room in every inventory file it writes
// before its first write, so it is posted in full or not at all (a file
// short gives message 31 naming it and the run ends with the line
// untouched). Lines already 'I' or 'B' are never posted again. A kit line
// posts its components at every depth (the walk bounded: a kit met again on
// its own path or nested deeper than 254 levels gives 610 before any
// write); the serial numbers of a component that keeps serial records and
// no warehouse records are taken from the operator as it is posted.
#include <cmath>
#include <cstring>

#include "bl/bl_records.h"
#include "bl/bl_routines.h"
#include "bl/update_ar_and_in.h"
#include "lib/dd.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"

namespace {
constexpr int kMsgSerialUnknown = 149;

int in(int file) { return bl08->in_slot[file]; }
int lines() { return bl_slot[BL_FILE_INVOICE_LINES]; }

int get(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'G'); }
int put(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'P'); }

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
std::int16_t word(int slot, FieldRef f) {
  std::int16_t v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
char letter(int slot, FieldRef f) {
  char v[4] = {};
  (void)dd_get_field(f.group, f.number, v, slot);
  return v[0];
}
void set(int slot, FieldRef f, double v) { (void)dd_put_field(f.group, f.number, &v, slot); }
void set_long(int slot, FieldRef f, std::int32_t v) {
  (void)dd_put_field(f.group, f.number, &v, slot);
}
void add(int slot, FieldRef f, double v) { set(slot, f, dbl(slot, f) + v); }

// The values of the line in hand, in stock units.
struct Line {
  std::int32_t record = 0, item = 0, first_serial = 0, date = 0;
  std::int16_t warehouse = 0;
  double shipped = 0, ordered = 0, price = 0, cost = 0, discount = 0;
  double cogs = 0;
};
Line ln;
}  // namespace

void bl08_load_unit_class() {
  bl08->factor = 0;
  bl08->direction = 0;
  const std::uint8_t cls = [] {
    std::uint8_t c = 0;
    (void)dd_get_field(2, IN_ITEM_UNIT_CLASS.number, &c, in(IN_FILE_ITEMS));
    return c;
  }();
  const int u = in(IN_FILE_UNIT_CLASSES);
  if (cls == 0 || u < 0 || rec_is_free(cls, u) != RC_IN_USE || get(u, cls) != RC_OK) return;
  bl08->factor = dbl(u, IN_UNIT_FACTOR);
  (void)dd_get_field(2, IN_UNIT_DIRECTION.number, &bl08->direction, u);
}

double bl08_convert_units(double v, int kind, int direction) {
  if (kind == 0 || kind == 1) direction = direction != 0 ? 0 : 1;
  if (bl08->factor == 0) return v;
  return bl08->direction + direction == 1 ? v / bl08->factor : v * bl08->factor;
}

int bl08_add_transaction(double qty, double amount, double price, std::int32_t item, int kind,
                         char source, const char* serial) {
  if (bl08->keep_history == 0) return RC_OK;
  const int t = in(IN_FILE_TRANSACTIONS);
  char number[24] = {};
  (void)dd_get_field(2, IN_ITEM_NUMBER.number, number, in(IN_FILE_ITEMS));
  (void)dd_clear_group(REC_GROUP_DATA, t);
  const auto k = static_cast<std::uint8_t>(kind);
  const char src[2] = {source, 0};
  (void)dd_put_field(2, IN_TRN_KIND.number, &k, t);
  set_long(t, IN_TRN_DATE, ln.date);
  set_long(t, IN_TRN_ITEM_REC, item);
  (void)dd_put_field(2, IN_TRN_ITEM_NUMBER.number, number, t);
  set(t, IN_TRN_QTY, qty);
  set(t, IN_TRN_AMOUNT, amount);
  set(t, IN_TRN_PRICE, price);
  (void)dd_put_field(2, IN_TRN_SOURCE.number, src, t);
  (void)dd_put_field(2, IN_TRN_WAREHOUSE.number, &ln.warehouse, t);
  (void)dd_put_field(2, IN_TRN_SERIAL.number, serial, t);
  std::int32_t n = 0;
  return rec_op(REC_GROUP_DATA, &n, t, 'A');
}

namespace {
// The warehouse record of the owner in `slot` for the line's warehouse, or
// 0; *before := the last record with a lower warehouse number.
std::int32_t find_warehouse(int owner_slot, FieldRef first, std::int32_t* before) {
  const int s = in(IN_FILE_ITEM_STOCK);
  *before = 0;
  for (std::int32_t r = lng(owner_slot, first); r > 0; r = lng(s, IN_STOCK_NEXT)) {
    if (get(s, r) != RC_OK) return 0;
    const std::int16_t w = word(s, IN_STOCK_WAREHOUSE);
    if (w == ln.warehouse) return r;
    if (w < ln.warehouse) *before = r;
  }
  return 0;
}
}  // namespace

int bl08_post_warehouse(int owner_slot, double q, std::int32_t owner, int kind) {
  if (bl08->use_warehouses == 0 || ln.warehouse == 0) return RC_OK;
  const int s = in(IN_FILE_ITEM_STOCK);
  std::int32_t before = 0;
  const FieldRef first =
      kind == IN_STOCK_KIND_ITEM_WAREHOUSE ? IN_ITEM_FIRST_WAREHOUSE : IN_SER_FIRST_WAREHOUSE;
  if (const std::int32_t r = find_warehouse(owner_slot, first, &before); r != 0) {
    add(s, IN_STOCK_QTY, -q);
    return put(s, r);
  }
  OrderChain d{before,
               lng(owner_slot, first),
               lng(owner_slot, FieldRef{2, first.number + 1}),
               0,
               s,
               IN_STOCK_NEXT.number,
               IN_STOCK_PREV.number};
  (void)dd_clear_group(REC_GROUP_DATA, s);
  const auto k = static_cast<std::uint8_t>(kind);
  (void)dd_put_field(2, IN_STOCK_KIND.number, &k, s);
  set_long(s, IN_STOCK_OWNER, owner);
  set(s, IN_STOCK_QTY, -q);
  (void)dd_put_field(2, IN_STOCK_WAREHOUSE.number, &ln.warehouse, s);
  int rc = bl08_chain_insert(d, 1);
  if (rc != RC_OK) return rc;
  if ((rc = get(owner_slot, owner)) != RC_OK) return rc;
  set_long(owner_slot, first, d.first);
  set_long(owner_slot, FieldRef{2, first.number + 1}, d.last);
  return put(owner_slot, owner);
}

int bl08_cost_of_sale(double* out, double q, std::int32_t item) {
  const int it = in(IN_FILE_ITEMS);
  const int s = in(IN_FILE_ITEM_STOCK);
  if (bl08->fifo == 0) {
    *out = dbl(it, IN_ITEM_AVERAGE_COST);
    ln.cogs = *out * q;
    return RC_OK;
  }
  if (q < 0) {
    const std::int32_t first = lng(it, IN_ITEM_FIRST_LAYER);
    if (first == 0) {
      OrderChain d{
          0, 0, lng(it, IN_ITEM_LAST_LAYER), 0, s, IN_STOCK_NEXT.number, IN_STOCK_PREV.number};
      (void)dd_clear_group(REC_GROUP_DATA, s);
      set(s, IN_STOCK_AMOUNT, dbl(it, IN_ITEM_COST));
      set(s, IN_STOCK_QTY, -q);
      set_long(s, IN_STOCK_OWNER, item);
      if (const int rc = bl08_chain_insert(d, 1); rc != RC_OK) return rc;
      if (const int rc = get(it, item); rc != RC_OK) return rc;
      set_long(it, IN_ITEM_FIRST_LAYER, d.first);
      set_long(it, IN_ITEM_LAST_LAYER, d.last);
      *out = dbl(it, IN_ITEM_COST);
      ln.cogs = *out * q;
      return put(it, item);
    }
    if (const int rc = get(s, first); rc != RC_OK) return rc;
    add(s, IN_STOCK_QTY, -q);
    *out = dbl(s, IN_STOCK_AMOUNT);
    ln.cogs = *out * q;
    return put(s, first);
  }
  double remaining = q, total = 0;
  for (std::int32_t r = lng(it, IN_ITEM_FIRST_LAYER); r > 0 && remaining > 0;) {
    if (const int rc = get(s, r); rc != RC_OK) return rc;
    const double lq = dbl(s, IN_STOCK_QTY), lc = dbl(s, IN_STOCK_AMOUNT);
    const std::int32_t next = lng(s, IN_STOCK_NEXT);
    if (remaining >= lq) {
      OrderChain d{0, lng(it, IN_ITEM_FIRST_LAYER), lng(it, IN_ITEM_LAST_LAYER), r,
                   s, IN_STOCK_NEXT.number,         IN_STOCK_PREV.number};
      if (const int rc = bl08_chain_remove(d); rc != RC_OK) return rc;
      if (const int rc = get(it, item); rc != RC_OK) return rc;
      set_long(it, IN_ITEM_FIRST_LAYER, d.first);
      set_long(it, IN_ITEM_LAST_LAYER, d.last);
      if (const int rc = put(it, item); rc != RC_OK) return rc;
      remaining -= lq;
      total = bl08_round_setting(total + lq * lc, 1);
    } else {
      set(s, IN_STOCK_QTY, lq - remaining);
      if (const int rc = put(s, r); rc != RC_OK) return rc;
      total = bl08_round_setting(total + remaining * lc, 1);
      remaining = 0;
    }
    r = next;
  }
  if (remaining > 0) total = bl08_round_setting(total + remaining * dbl(it, IN_ITEM_COST), 1);
  ln.cogs = total;
  *out = bl08_round_setting(q != 0 ? total / q : total, 1);
  return RC_OK;
}

namespace {
// The text without its trailing blanks (a kept number is blank-filled, a
// typed one is not), at most 23 characters.
void trimmed(const char* text, char* out) {
  std::size_t n = std::strlen(text);
  if (n > 23) n = 23;
  while (n > 0 && text[n - 1] == ' ') --n;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// The item's serial record numbered `number`, or 0; *after := the record a
// new one goes after (0: the front).
std::int32_t find_serial(const char* typed, std::int32_t* after) {
  const int s = in(IN_FILE_SERIALS);
  char number[24];
  trimmed(typed, number);
  *after = 0;
  for (std::int32_t r = lng(in(IN_FILE_ITEMS), IN_ITEM_LAST_SERIAL); r > 0;
       r = lng(s, IN_SER_PREV)) {
    if (get(s, r) != RC_OK) return 0;
    char kept[24] = {}, have[24];
    (void)dd_get_field(2, IN_SER_NUMBER.number, kept, s);
    trimmed(kept, have);
    const int c = std::strcmp(have, number);
    if (c == 0) return r;
    if (c < 0) {
      *after = r;
      return 0;
    }
  }
  return 0;
}
}  // namespace

int bl08_find_or_add_serial(int ask, const char* number, double value, std::int32_t item,
                            std::int32_t* record) {
  const int s = in(IN_FILE_SERIALS);
  const int it = in(IN_FILE_ITEMS);
  std::int32_t after = 0;
  if ((*record = find_serial(number, &after)) != 0) {
    if (ask != 0 && msg_are_you_sure() != 1) return -1;
    return get(s, *record);
  }
  if (ask != 0) {
    (void)msg_report(0, kMsgSerialUnknown, nullptr);
    if (msg_are_you_sure() != 1) return -1;
  }
  const double price = dbl(it, IN_ITEM_PRICE);
  const int bs = bl_slot[BL_FILE_LINE_SERIALS];
  (void)dd_clear_group(REC_GROUP_DATA, s);
  (void)dd_put_field(2, IN_SER_NUMBER.number, number, s);
  set_long(s, IN_SER_ITEM, item);
  set_long(s, IN_SER_CREATED, bl08->posting_date);
  set(s, IN_SER_COST, ask != 0 ? value : bl08_convert_units(dbl(bs, BL_SER_COST), 0, 1));
  set(s, IN_SER_PRICE, ask != 0 ? price : bl08_convert_units(dbl(bs, BL_SER_PRICE), 1, 1));
  OrderChain d{after,
               lng(it, IN_ITEM_FIRST_SERIAL),
               lng(it, IN_ITEM_LAST_SERIAL),
               0,
               s,
               IN_SER_NEXT.number,
               IN_SER_PREV.number};
  if (const int rc = bl08_chain_insert(d, 1); rc != RC_OK) return rc;
  *record = d.new_record;
  if (const int rc = get(it, item); rc != RC_OK) return rc;
  set_long(it, IN_ITEM_FIRST_SERIAL, d.first);
  set_long(it, IN_ITEM_LAST_SERIAL, d.last);
  if (const int rc = put(it, item); rc != RC_OK) return rc;
  return get(s, *record);
}

int bl08_post_serials(double cost) {
  const int bs = bl_slot[BL_FILE_LINE_SERIALS];
  const int s = in(IN_FILE_SERIALS);
  const double price = ln.price;
  for (std::int32_t r = ln.first_serial; r > 0;) {
    if (const int rc = get(bs, r); rc != RC_OK) return rc;
    const std::int32_t next = lng(bs, BL_SER_NEXT);
    const double q = bl08_convert_units(dbl(bs, BL_SER_QTY), 2, 1);
    char number[24] = {};
    (void)dd_get_field(2, BL_SER_NUMBER.number, number, bs);
    std::int32_t rec = 0;
    if (const int rc = bl08_find_or_add_serial(0, number, cost, ln.item, &rec); rc != RC_OK)
      return rc;
    set_long(s, IN_SER_SALE_DATE, ln.date);
    (void)dd_put_field(2, IN_SER_CUSTOMER_NAME.number, bl08->customer_name, s);
    (void)dd_put_field(2, IN_SER_CUSTOMER.number, bl08->customer, s);
    add(s, IN_SER_QTY, -q);
    set(s, IN_SER_COST, cost);
    set(s, IN_SER_PRICE, price);
    if (const int rc = put(s, rec); rc != RC_OK) return rc;
    if (const int rc = bl08_post_warehouse(s, q, rec, IN_STOCK_KIND_SERIAL_WAREHOUSE); rc != RC_OK)
      return rc;
    if (const int rc = get(in(IN_FILE_ITEMS), ln.item); rc != RC_OK) return rc;
    if (const int rc = bl08_add_transaction(-q, cost * q, price, ln.item, 2, 'P', number);
        rc != RC_OK)
      return rc;
    r = next;
  }
  return RC_OK;
}

// The item's first commitment from `from` with the order, customer and
// warehouse given: 1 with *record set, 0 when there is none.
int bl08_find_commitment(std::int32_t* record, const char* order, const char* customer,
                         std::int16_t warehouse) {
  const int c = in(IN_FILE_COMMITMENTS);
  for (std::int32_t r = lng(in(IN_FILE_ITEMS), IN_ITEM_FIRST_COMMIT); r > 0;
       r = lng(c, IN_COMMIT_NEXT)) {
    if (get(c, r) != RC_OK) return 0;
    char o[12] = {}, cu[8] = {};
    (void)dd_get_field(2, IN_COMMIT_ORDER_NUMBER.number, o, c);
    (void)dd_get_field(2, IN_COMMIT_CUSTOMER.number, cu, c);
    if (std::strcmp(o, order) == 0 && std::strcmp(cu, customer) == 0 &&
        word(c, IN_COMMIT_WAREHOUSE) == warehouse) {
      *record = r;
      return 1;
    }
  }
  return 0;
}

// The item's commitments changed by `change`: added (change > 0, after the
// last) or released oldest first. 0 or a code.
int bl08_post_commitments(std::int32_t item, double change, double price, const char* kind) {
  if (bl08->use_commitments == 0) return RC_OK;
  const int it = in(IN_FILE_ITEMS);
  const int c = in(IN_FILE_COMMITMENTS);
  double committed = dbl(it, IN_ITEM_QTY_COMMITTED);
  if (change > 0) {
    (void)dd_clear_group(REC_GROUP_DATA, c);
    set_long(c, IN_COMMIT_ITEM, item);
    (void)dd_put_field(2, IN_COMMIT_CUSTOMER.number, bl08->customer, c);
    set_long(c, IN_COMMIT_DATE, ln.date);
    (void)dd_put_field(2, IN_COMMIT_ORDER_NUMBER.number, bl08->order, c);
    set(c, IN_COMMIT_QTY, change);
    set(c, IN_COMMIT_PRICE, price);
    (void)dd_put_field(2, IN_COMMIT_KIND.number, kind, c);
    (void)dd_put_field(2, IN_COMMIT_WAREHOUSE.number, &ln.warehouse, c);
    OrderChain d{lng(it, IN_ITEM_LAST_COMMIT),
                 lng(it, IN_ITEM_FIRST_COMMIT),
                 lng(it, IN_ITEM_LAST_COMMIT),
                 0,
                 c,
                 IN_COMMIT_NEXT.number,
                 IN_COMMIT_PREV.number};
    if (bl08_chain_insert(d, 1) != RC_OK) return -1;
    if (const int rc = get(it, item); rc != RC_OK) return rc;
    set_long(it, IN_ITEM_FIRST_COMMIT, d.first);
    set_long(it, IN_ITEM_LAST_COMMIT, d.last);
    committed += change;
  } else {
    double release = -change;
    std::int32_t r = 0;
    while (release > 0 && bl08_find_commitment(&r, bl08->order, bl08->customer, ln.warehouse)) {
      const double q = dbl(c, IN_COMMIT_QTY);
      if (q > release) {
        set(c, IN_COMMIT_QTY, q - release);
        if (const int rc = put(c, r); rc != RC_OK) return rc;
        committed -= release;
        release = 0;
        break;
      }
      OrderChain d{0, lng(it, IN_ITEM_FIRST_COMMIT), lng(it, IN_ITEM_LAST_COMMIT), r,
                   c, IN_COMMIT_NEXT.number,         IN_COMMIT_PREV.number};
      if (const int rc = bl08_chain_remove(d); rc != RC_OK) return rc;
      if (const int rc = get(it, item); rc != RC_OK) return rc;
      set_long(it, IN_ITEM_FIRST_COMMIT, d.first);
      set_long(it, IN_ITEM_LAST_COMMIT, d.last);
      if (const int rc = put(it, item); rc != RC_OK) return rc;
      committed -= q;
      release -= q;
    }
    if (committed < 0) committed = 0;
  }
  set(it, IN_ITEM_QTY_COMMITTED, committed);
  return put(it, item);
}

namespace {
// The kit stack: level 0 the kit's own quantity, level n the component
// record posted at depth n with its quantity (level n - 1's times the
// component's quantity per kit).
struct KitLevel {
  double qty;
  std::int32_t component;
};
constexpr int kKitLevels = 255;
KitLevel kit_stack[kKitLevels];
// A kit met again on its own path, or one deeper than kKitLevels - 1.
constexpr int kKitLoop = -610;

// Walks the components of kit `kit` at quantity q depth first, visiting
// each (its item in the items buffer) with visit(item, quantity, is_kit);
// a kit component is descended into after its visit. A component whose
// item is not in use is passed over. 0, the first code of a visit or a
// read, or kKitLoop with *bad := the kit's item record. The kit's own item
// is read again at the end.
template <typename Visit>
int walk_kit(std::int32_t kit, double q, Visit&& visit, std::int32_t* bad) {
  const int it = in(IN_FILE_ITEMS);
  const int k = in(IN_FILE_COMPONENTS);
  static std::int32_t path[kKitLevels], next[kKitLevels];
  if (const int rc = get(it, kit); rc != RC_OK) return rc;
  kit_stack[0] = {q, 0};
  path[0] = kit;
  next[0] = lng(it, IN_ITEM_FIRST_COMPONENT);
  int rc = RC_OK;
  for (int level = 0; level >= 0 && rc == RC_OK;) {
    const std::int32_t r = next[level];
    if (r <= 0 || k < 0) {
      --level;
      continue;
    }
    if ((rc = get(k, r)) != RC_OK) break;
    next[level] = lng(k, IN_COMP_NEXT);
    const std::int32_t item = lng(k, IN_COMP_ITEM);
    const double c = kit_stack[level].qty * dbl(k, IN_COMP_QTY);
    if (item <= 0 || rec_is_free(item, it) != RC_IN_USE) continue;
    if ((rc = get(it, item)) != RC_OK) break;
    const bool is_kit = letter(it, IN_ITEM_IS_KIT) == 'Y';
    if (is_kit) {
      for (int i = 0; i <= level; ++i)
        if (path[i] == item) rc = kKitLoop;
      if (level + 2 >= kKitLevels) rc = kKitLoop;
      if (rc == kKitLoop) {
        *bad = item;
        break;
      }
    }
    kit_stack[level + 1] = {c, r};
    if ((rc = visit(item, c, is_kit)) != RC_OK) break;
    if (!is_kit) continue;
    if ((rc = get(it, item)) != RC_OK) break;
    if (const std::int32_t first = lng(it, IN_ITEM_FIRST_COMPONENT); first > 0) {
      ++level;
      path[level] = item;
      next[level] = first;
    }
  }
  const int reread = get(it, kit);
  return rc != RC_OK ? rc : reread;
}

// Message 610 naming the item of record `item`; 1.
int report_kit_loop(std::int32_t item) {
  char number[24] = {};
  if (get(in(IN_FILE_ITEMS), item) == RC_OK)
    (void)dd_get_field(2, IN_ITEM_NUMBER.number, number, in(IN_FILE_ITEMS));
  (void)msg_report(0, 610, number);
  return 1;
}

// The cost of quantity c of the item in the items buffer from its layers
// (or its cost), the layers left as they are.
double component_cost(double c) {
  const int it = in(IN_FILE_ITEMS);
  const int s = in(IN_FILE_ITEM_STOCK);
  const double base = bl08->fifo != 0 ? dbl(it, IN_ITEM_COST) : dbl(it, IN_ITEM_AVERAGE_COST);
  const std::int32_t first = bl08->fifo != 0 ? lng(it, IN_ITEM_FIRST_LAYER) : 0;
  if (c < 0) {
    if (first != 0 && get(s, first) == RC_OK) return dbl(s, IN_STOCK_AMOUNT) * c;
    return base * c;
  }
  double total = 0, left = c;
  for (std::int32_t r = first; r > 0 && left > 0 && get(s, r) == RC_OK; r = lng(s, IN_STOCK_NEXT)) {
    const double take = std::fmin(left, dbl(s, IN_STOCK_QTY));
    total = bl08_round_setting(total + take * dbl(s, IN_STOCK_AMOUNT), 1);
    left -= take;
  }
  return bl08_round_setting(total + left * base, 1);
}
}  // namespace

// The kit's cost: its components that are not kits, at every depth, each
// costed from its layers without consuming them; the extended cost in the
// cost of sale, *out the unit cost (setting 1). 0 or a code (1 after 610).
int bl08_kit_cost(double* out, double q) {
  double sum = 0;
  std::int32_t bad = 0;
  const int rc = walk_kit(
      ln.item, q,
      [&sum](std::int32_t, double c, bool is_kit) {
        if (!is_kit) sum = bl08_round_setting(sum + component_cost(c), 1);
        return RC_OK;
      },
      &bad);
  if (rc == kKitLoop) return report_kit_loop(bad);
  ln.cogs = sum;
  *out = bl08_round_setting(q != 0 ? sum / q : sum, 1);
  return rc;
}

// Posts the kit's components at quantity q, depth first: a component that
// is not a kit leaves on-hand and is costed from its layers; then either
// its serial numbers are entered (each with its warehouse record and
// transaction) or, when none are asked, its warehouse is posted and a
// kind-1 'C' transaction written. A kit component takes the sold
// quantities alone. 0 or a code.
int bl08_post_kit_components(double q) {
  const int it = in(IN_FILE_ITEMS);
  const double line_cogs = ln.cogs;
  std::int32_t bad = 0;
  const int rc = walk_kit(
      ln.item, q,
      [it](std::int32_t item, double c, bool is_kit) {
        if (!is_kit) add(it, IN_ITEM_QTY_ON_HAND, -c);
        add(it, IN_ITEM_QTY_SOLD, c);
        add(it, IN_ITEM_QTY_SOLD_ACCUM, c);
        if (const int r = put(it, item); r != RC_OK) return r;
        if (is_kit) return RC_OK;
        double unit = 0;
        if (const int r = bl08_cost_of_sale(&unit, c, item); r != RC_OK) return r;
        const double extended = bl08_round_setting(ln.cogs, 1);
        if (const int r = get(it, item); r != RC_OK) return r;
        int entered = 0;
        if (lng(it, IN_ITEM_FIRST_SERIAL) != 0) {
          entered = bl08_enter_component_serials(c, unit, item);
          if (entered > 0) return entered;
        }
        if (entered != 0) return RC_OK;
        if (const int r = get(it, item); r != RC_OK) return r;
        if (const int r = bl08_post_warehouse(it, c, item, IN_STOCK_KIND_ITEM_WAREHOUSE);
            r != RC_OK)
          return r;
        if (const int r = get(it, item); r != RC_OK) return r;
        return bl08_add_transaction(-c, extended, dbl(it, IN_ITEM_PRICE), item, 1, 'C', "");
      },
      &bad);
  ln.cogs = line_cogs;
  if (rc == kKitLoop) return report_kit_loop(bad);
  return rc;
}

namespace {
struct Need {
  int file;
  std::int32_t count;
};

// The free records the line needs before its first write, file by file:
// 1 with message 31 when one is short.
int check_needs(const Need* needs, int n) {
  for (int i = 0; i < n; ++i) {
    if (needs[i].count <= 0) continue;
    std::int32_t free = 0;
    if (bl_free_record_count(&free, in(needs[i].file)) != RC_OK || free < needs[i].count)
      return bl08_file_full("IN", bl08->in_company, needs[i].file);
  }
  return 0;
}

// Counts the line's serial records, those not on file and those whose
// record lacks the line's warehouse.
void count_serials(std::int32_t* all, std::int32_t* missing, std::int32_t* no_wh) {
  const int bs = bl_slot[BL_FILE_LINE_SERIALS];
  *all = *missing = *no_wh = 0;
  for (std::int32_t r = ln.first_serial; r > 0 && get(bs, r) == RC_OK; r = lng(bs, BL_SER_NEXT)) {
    ++*all;
    char number[24] = {};
    (void)dd_get_field(2, BL_SER_NUMBER.number, number, bs);
    std::int32_t after = 0, before = 0;
    const std::int32_t rec = find_serial(number, &after);
    if (rec == 0) {
      ++*missing;
      ++*no_wh;
    } else if (find_warehouse(in(IN_FILE_SERIALS), IN_SER_FIRST_WAREHOUSE, &before) == 0) {
      ++*no_wh;
    }
  }
}
}  // namespace

// Room for everything the line in hand writes (the item is in its buffer):
// 0, or 1 with message 31 naming the file that is short.
namespace {
// What a kit line's components write: transactions, stock records
// (warehouse records missing, layers of a return without layers), serial
// records and "B" commitments at every depth. A component whose serial
// numbers are entered counts its quantity rounded up, each number entered
// being a transaction, a serial record that may be new and a warehouse
// record of it that may be new. 0, a read's code, or 1 after message 610.
struct KitNeeds {
  std::int32_t transactions = 0, stock = 0, serials = 0, components = 0;
};

// Whether the component in the items buffer has its serial numbers
// entered at quantity c.
bool enters_serials(double c) {
  const int it = in(IN_FILE_ITEMS);
  return bl08->use_serials != 0 && c != 0 && lng(it, IN_ITEM_FIRST_SERIAL) != 0 &&
         lng(it, IN_ITEM_FIRST_WAREHOUSE) == 0;
}

int count_kit(KitNeeds* n) {
  if (bl08->use_components == 0) return RC_OK;
  const int it = in(IN_FILE_ITEMS);
  std::int32_t bad = 0;
  const int rc = walk_kit(
      ln.item, ln.shipped,
      [n, it](std::int32_t, double c, bool is_kit) {
        ++n->components;
        if (is_kit) return RC_OK;
        if (bl08->fifo != 0 && c < 0 && lng(it, IN_ITEM_FIRST_LAYER) == 0) ++n->stock;
        const bool warehouses = bl08->use_warehouses != 0 && ln.warehouse != 0;
        if (enters_serials(c)) {
          const auto numbers = static_cast<std::int32_t>(std::ceil(std::fabs(c)));
          n->transactions += numbers;
          n->serials += numbers;
          if (warehouses) n->stock += numbers;
          return RC_OK;
        }
        ++n->transactions;
        std::int32_t before = 0;
        if (warehouses && find_warehouse(it, IN_ITEM_FIRST_WAREHOUSE, &before) == 0) ++n->stock;
        return RC_OK;
      },
      &bad);
  return rc == kKitLoop ? report_kit_loop(bad) : rc;
}

bool is_kit_line() { return letter(in(IN_FILE_ITEMS), IN_ITEM_IS_KIT) == 'Y'; }

bool back_order() {
  return bl08->order[0] == 0 || std::strspn(bl08->order, " ") == std::strlen(bl08->order);
}
}  // namespace

// Room for everything the line in hand writes (the item is in its buffer):
// 0, or 1 with message 31 naming the file that is short (or 610 for a kit
// that contains itself).
int bl08_check_in_capacity() {
  const int it = in(IN_FILE_ITEMS);
  (void)get(it, ln.item);
  const bool commits = bl08->use_commitments != 0 && back_order() && ln.ordered - ln.shipped > 0;
  if (is_kit_line()) {
    KitNeeds k;
    if (const int rc = count_kit(&k); rc != RC_OK) return rc;
    const Need needs[] = {
        {IN_FILE_TRANSACTIONS, bl08->keep_history != 0 ? 2 + k.transactions : 0},
        {IN_FILE_ITEM_STOCK, k.stock},
        {IN_FILE_SERIALS, k.serials},
        {IN_FILE_COMMITMENTS, commits ? 1 + k.components : 0},
    };
    const int rc = check_needs(needs, 4);
    (void)get(it, ln.item);
    return rc;
  }
  const bool serials = ln.first_serial != 0 && bl08->use_serials != 0;
  std::int32_t all = 0, missing = 0, no_wh = 0;
  if (serials) count_serials(&all, &missing, &no_wh);
  (void)get(it, ln.item);
  std::int32_t stock = 0;
  if (bl08->fifo != 0 && ln.shipped < 0 && lng(it, IN_ITEM_FIRST_LAYER) == 0) ++stock;
  if (bl08->use_warehouses != 0 && ln.warehouse != 0) {
    std::int32_t before = 0;
    if (serials)
      stock += no_wh;
    else if (lng(it, IN_ITEM_FIRST_SERIAL) == 0 &&
             find_warehouse(it, IN_ITEM_FIRST_WAREHOUSE, &before) == 0)
      ++stock;
  }
  const Need needs[] = {
      {IN_FILE_TRANSACTIONS, bl08->keep_history != 0 ? (serials ? all : 1) : 0},
      {IN_FILE_ITEM_STOCK, stock},
      {IN_FILE_SERIALS, serials ? missing : 0},
      {IN_FILE_COMMITMENTS, commits ? 1 : 0},
  };
  const int rc = check_needs(needs, 4);
  (void)get(it, ln.item);
  return rc;
}

namespace {
void read_line(std::int32_t n) {
  const int l = lines();
  ln = Line{};
  ln.record = n;
  ln.item = lng(l, BL_LINE_ITEM_REC);
  ln.first_serial = lng(l, BL_LINE_FIRST_SERIAL);
  ln.date = lng(l, BL_LINE_DATE);
  ln.warehouse = word(l, BL_LINE_WAREHOUSE);
  ln.discount = dbl(l, BL_LINE_DISCOUNT_PCT);
}

void convert_line() {
  const int l = lines();
  ln.shipped = bl08_convert_units(dbl(l, BL_LINE_QTY_SHIPPED), 2, 1);
  ln.ordered = bl08_convert_units(dbl(l, BL_LINE_QTY_ORDERED), 2, 1);
  ln.price = bl08_convert_units(dbl(l, BL_LINE_PRICE), 1, 1);
  ln.cost = bl08_convert_units(dbl(l, BL_LINE_COST), 0, 1);
}

int mark_line(std::int32_t n) {
  const int l = lines();
  if (const int rc = get(l, n); rc != RC_OK) return rc;
  const char mark[2] = {BL_POST_STATUS_INVENTORY, 0};
  (void)dd_put_field(2, BL_LINE_POSTING_STATUS.number, mark, l);
  return put(l, n);
}

// The item totals of step 5: on-hand, sold, cost of sales, sales and
// discounts; the item written.
int post_item_totals() {
  const int it = in(IN_FILE_ITEMS);
  if (const int rc = get(it, ln.item); rc != RC_OK) return rc;
  if (!is_kit_line()) add(it, IN_ITEM_QTY_ON_HAND, -ln.shipped);
  add(it, IN_ITEM_QTY_SOLD, ln.shipped);
  add(it, IN_ITEM_QTY_SOLD_ACCUM, ln.shipped);
  add(it, IN_ITEM_COST_OF_SALES, ln.cogs);
  add(it, IN_ITEM_COST_OF_SALES_ACCUM, ln.cogs);
  const double sales = bl08_round_setting(ln.price * ln.shipped, 7);
  add(it, IN_ITEM_SALES, sales);
  add(it, IN_ITEM_SALES_ACCUM, sales);
  const double discount = bl08_round_setting(sales * ln.discount * 0.01, 7);
  add(it, IN_ITEM_DISCOUNTS, discount);
  add(it, IN_ITEM_DISCOUNTS_ACCUM, discount);
  return put(it, ln.item);
}

// The line's commitments: released from the order's records (an invoice
// from an order) or a "B" record for the shortfall; a kit's components too
// at every depth, their kind letters in lower case and their own prices.
int post_commitments_of_line() {
  const bool from_order = !back_order();
  const double change = from_order ? (ln.shipped > 0 ? -ln.shipped : 0) : ln.ordered - ln.shipped;
  if (change == 0 || bl08->use_commitments == 0) return RC_OK;
  const int it = in(IN_FILE_ITEMS);
  if (const int rc = get(it, ln.item); rc != RC_OK) return rc;
  const bool kit = is_kit_line();
  if (const int rc = bl08_post_commitments(ln.item, change, ln.price, from_order ? "O" : "B");
      rc != RC_OK)
    return rc;
  if (!kit || bl08->use_components == 0) return RC_OK;
  std::int32_t bad = 0;
  const int rc = walk_kit(
      ln.item, change,
      [it, from_order](std::int32_t item, double c, bool) {
        return bl08_post_commitments(item, c, dbl(it, IN_ITEM_PRICE), from_order ? "o" : "b");
      },
      &bad);
  return rc == kKitLoop ? report_kit_loop(bad) : rc;
}

// Posts the line in hand (its item in use). 0 or a code.
int post_line() {
  const int it = in(IN_FILE_ITEMS);
  if (const int rc = bl08_check_in_capacity(); rc != 0) return rc;
  (void)get(it, ln.item);
  const bool kit = is_kit_line();
  double unit = 0;
  if (kit) {
    if (const int rc = bl08_kit_cost(&unit, ln.shipped); rc != RC_OK) return rc;
  } else if (const int rc = bl08_cost_of_sale(&unit, ln.shipped, ln.item); rc != RC_OK) {
    return rc;
  }
  if (ln.cost == 0)
    ln.cost = unit;
  else
    ln.cogs = ln.cost * ln.shipped;
  ln.cogs = bl08_round_setting(ln.cogs, 1);
  if (const int rc = post_item_totals(); rc != RC_OK) return rc;
  if (kit && bl08->use_components != 0)
    if (const int rc = bl08_post_kit_components(ln.shipped); rc != RC_OK) return rc;
  if (!kit && ln.first_serial != 0 && bl08->use_serials != 0) {
    if (const int rc = bl08_post_serials(ln.cost); rc != RC_OK) return rc;
  } else {
    if (!kit && lng(it, IN_ITEM_FIRST_SERIAL) == 0) {
      if (const int rc = bl08_post_warehouse(it, ln.shipped, ln.item, IN_STOCK_KIND_ITEM_WAREHOUSE);
          rc != RC_OK)
        return rc;
    }
    if (const int rc = get(it, ln.item); rc != RC_OK) return rc;
    if (kit)
      if (const int rc = bl08_add_transaction(ln.shipped, ln.cogs, ln.price, ln.item, 1, 'P', "");
          rc != RC_OK)
        return rc;
    if (const int rc = get(it, ln.item); rc != RC_OK) return rc;
    if (const int rc = bl08_add_transaction(-ln.shipped, ln.cogs, ln.price, ln.item, 2, 'P', "");
        rc != RC_OK)
      return rc;
  }
  return post_commitments_of_line();
}

// Whether the line in hand is posted into inventory (else only marked).
bool posts(char status) {
  if (!bl08->in_linked || ln.item <= 0 || (status != ' ' && status != 0)) return false;
  return rec_is_free(ln.item, in(IN_FILE_ITEMS)) == RC_IN_USE;
}

// Writes the line's price and cost back in selling units with its mark.
int finish_line() {
  const int l = lines();
  if (const int rc = get(l, ln.record); rc != RC_OK) return rc;
  set(l, BL_LINE_PRICE, bl08_convert_units(ln.price, 1, 0));
  set(l, BL_LINE_COST, bl08_convert_units(ln.cost, 0, 0));
  if (const int rc = put(l, ln.record); rc != RC_OK) return rc;
  return mark_line(ln.record);
}
}  // namespace

int bl08_post_lines_in() {
  const int l = lines();
  const int h = bl_slot[BL_FILE_INVOICE_HEADERS];
  std::int32_t n = lng(h, BL_HDR_FIRST_LINE);
  while (n > 0) {
    if (const int rc = get(l, n); rc != RC_OK) return rc;
    const std::int32_t next = lng(l, BL_LINE_NEXT);
    const char status = letter(l, BL_LINE_POSTING_STATUS);
    if (status == BL_POST_STATUS_INVENTORY || status == BL_POST_STATUS_AR) {
      n = next;
      continue;
    }
    read_line(n);
    if (!posts(status)) {
      if (const int rc = mark_line(n); rc != RC_OK) return rc;
      n = next;
      continue;
    }
    if (const int rc = get(in(IN_FILE_ITEMS), ln.item); rc != RC_OK) return rc;
    bl08_load_unit_class();
    (void)get(l, n);
    convert_line();
    if (const int rc = post_line(); rc != RC_OK) return rc;
    if (const int rc = finish_line(); rc != RC_OK) return rc;
    n = next;
  }
  return RC_OK;
}
