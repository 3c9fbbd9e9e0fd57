// Post Picked Items: the commitment correction of a changed billed
// quantity (oe/post_picked_items.h).
//
// A line's billed quantity raised by the user releases that much of the
// order's commitment of the item; lowered, it commits it again. The amount
// is converted once from the line's unit to the item's stock unit, as
// Prepare Orders and Update Inventory commit. Commitment records are those
// Update Inventory writes (inventory file 10, chained from item 18/19 by
// 34/35): the order's customer (48), date (49), number (50), kind (51, 'O'
// for the item, 'o' for a kit's component), warehouse (70), price (120),
// quantity (142) and the item itself or, for a component, its kit (231).
// The item's committed quantity (142) moves by what the records gained or
// lost, never below 0.
//
// A kit adds its own record first; only what its stock on hand beyond what
// was committed before cannot cover passes to its components, at quantity
// per kit times that, through the bounded kit walk (oe/oe_kit.h: 610 for a
// kit met again on its path or nested too deep). Releasing passes the whole
// amount down.
//
// Each item is rewritten under its waiting lock on the item read again, so
// a change another station made in between is kept; commitment records are
// lowered under their own lock, and a record removed has its neighbours
// relinked under theirs before it is deleted.
#include <cstring>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_kit.h"
#include "oe/oe_round.h"
#include "oe/oe_unit.h"
#include "oe/post_picked_items.h"

namespace {

constexpr int kChainLimit = 100000;

int items() { return oe_in_slot[IN_FILE_ITEMS]; }
int commits() { return oe_in_slot[IN_FILE_COMMITMENTS]; }

template <typename T>
T field(int slot, FieldRef f) {
  T v{};
  (void)dd_get_field(2, f.number, &v, slot);
  return v;
}

// Whether the text of a record's field equals `want` over the field's length.
bool same_text(int slot, FieldRef f, const char* want, int len) {
  char have[32] = {};
  (void)dd_get_field(2, f.number, have, slot);
  bool want_ended = false;
  bool have_ended = false;
  for (int i = 0; i < len; ++i) {
    want_ended = want_ended || want[i] == 0;
    have_ended = have_ended || have[i] == 0;
    const char w = want_ended ? ' ' : want[i];
    const char h = have_ended ? ' ' : have[i];
    if (w != h) return false;
  }
  return true;
}

// The unit class of the item in the buffer loaded for the conversions.
void load_unit_class() {
  const int units = oe_in_slot[IN_FILE_UNIT_CLASSES];
  std::int32_t cls = field<std::uint8_t>(items(), IN_ITEM_UNIT_CLASS);
  if (units < 0 || cls <= 0 || rec_is_free(cls, units) != RC_IN_USE ||
      rec_op(REC_GROUP_DATA, &cls, units, 'G') != RC_OK || oe_load_unit_class(units) != RC_OK)
    oe_set_unit_class(0, 0);
}

struct Correction {
  const Oe04CommitKey& key;
  const char* serial;
  char kind;  // of the item corrected first
  int rc;
};

// A new commitment record of q for the item appended to its chain (item in
// the buffer, locked). 0, or the add's code after its message.
int append_commitment(std::int32_t item, std::int32_t parent, double q, char kind,
                      const Correction& c) {
  const int slot = commits();
  OrderChain chain{0, 0, 0, 0, slot, IN_COMMIT_NEXT.number, IN_COMMIT_PREV.number};
  int rc = oe_chain_ends_slot(0, items(), &chain, IN_ITEM_FIRST_COMMIT.number);
  const char kind_text[2] = {kind, 0};
  if (rc == RC_OK) rc = dd_clear_group(REC_GROUP_DATA, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_ITEM.number, &item, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_CUSTOMER.number, c.key.customer, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_DATE.number, &c.key.date, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_ORDER_NUMBER.number, c.key.order_number, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_QTY.number, &q, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_PRICE.number, &c.key.price, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_KIND.number, kind_text, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_SERIAL.number, c.serial, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_WAREHOUSE.number, &c.key.warehouse, slot);
  if (rc == RC_OK) rc = dd_put_field(2, IN_COMMIT_PARENT.number, &parent, slot);
  if (rc != RC_OK) return rc;
  if (oe_chain_append(&chain) != RC_OK) {
    char name[16];
    pf_sprintf(name, "KXIN%s10.DAT", oe04.in_company);
    (void)msg_report(0, RC_FULL, name);
    return RC_FULL;
  }
  return oe_chain_ends_slot(1, items(), &chain, IN_ITEM_FIRST_COMMIT.number);
}

// Lowers commitment `record` by r under its lock, the record read again.
int lower_commitment(std::int32_t record, double r) {
  int rc = lock_acquire_record_wait(record, commits());
  if (rc != RC_OK) return rc;
  std::int32_t n = record;
  rc = rec_op(REC_GROUP_DATA, &n, commits(), 'G');
  if (rc == RC_OK) rc = oe_add_to_field(IN_COMMIT_QTY.number, OE_DEC_PERCENT, -r, commits());
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, commits(), 'P');
  (void)lock_release_record(record, commits());
  return rc;
}

// Releases up to r of the order's commitments of the item in the buffer
// (locked). What could not be released comes back in *left.
int release(double r, const Correction& c, double* left) {
  const int slot = commits();
  for (int n = 0; r > 0 && n < kChainLimit; ++n) {
    std::int32_t found = 0;
    if (oe04_find_commitment(field<std::int32_t>(items(), IN_ITEM_FIRST_COMMIT), c.key, true,
                             &found) != 1)
      break;
    const double have = field<double>(slot, IN_COMMIT_QTY);
    int rc = RC_OK;
    if (have > r) {
      rc = lower_commitment(found, r);
      r = 0;
    } else {
      r -= have;
      OrderChain chain{0, 0, 0, 0, slot, IN_COMMIT_NEXT.number, IN_COMMIT_PREV.number};
      rc = oe_chain_ends_slot(0, items(), &chain, IN_ITEM_FIRST_COMMIT.number);
      if (rc == RC_OK) rc = oe04_chain_remove(&chain, found);
      if (rc == RC_OK) rc = oe_chain_ends_slot(1, items(), &chain, IN_ITEM_FIRST_COMMIT.number);
    }
    if (rc != RC_OK) {
      *left = r;
      return rc;
    }
  }
  *left = r;
  return RC_OK;
}

// One item's correction by q (stock unit): under the item's lock, its
// records and its 142 changed. *pass := what its components must take.
int correct_item(std::int32_t item, std::int32_t parent, double q, char kind, Correction& c,
                 double* pass) {
  *pass = 0;
  int rc = lock_acquire_record_wait(item, items());
  if (rc != RC_OK) return rc;
  std::int32_t n = item;
  rc = rec_op(REC_GROUP_DATA, &n, items(), 'G');
  double change = 0;
  if (rc == RC_OK && q > 0) {
    const double before = field<double>(items(), IN_ITEM_QTY_COMMITTED);
    const double on_hand = field<double>(items(), IN_ITEM_QTY_ON_HAND);
    rc = append_commitment(item, parent, q, kind, c);
    if (rc == RC_OK) {
      change = q;
      *pass = q;
      if (on_hand > before) *pass = q <= on_hand - before ? 0 : q - (on_hand - before);
    }
  } else if (rc == RC_OK) {
    // Releasing: the item's buffer keeps its chain ends as the removals
    // leave them.
    const double r = -q;
    double left = r;
    rc = release(r, c, &left);
    change = -(r - left);
    *pass = q;
  }
  if (rc == RC_OK && change != 0) {
    double committed = field<double>(items(), IN_ITEM_QTY_COMMITTED) + change;
    oe_round_setting(&committed, OE_DEC_PERCENT);
    if (committed < 0) committed = 0;
    rc = dd_put_field(2, IN_ITEM_QTY_COMMITTED.number, &committed, items());
  }
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, items(), 'P');
  (void)lock_release_record(item, items());
  return rc;
}

char component_kind(char kind) { return kind >= 'A' && kind <= 'Z' ? kind - 'A' + 'a' : kind; }

int visit_component(void* ctx, OeKitComponent& k) {
  auto* c = static_cast<Correction*>(ctx);
  double pass = 0;
  c->rc = correct_item(k.item, k.parent, k.quantity, component_kind(c->kind), *c, &pass);
  if (c->rc != RC_OK) return c->rc;
  k.quantity = pass;
  if (pass == 0) k.descend = false;
  return RC_OK;
}

}  // namespace

void oe04_unit_convert(double* value, int a, int b) {
  load_unit_class();
  *value = oe_unit_convert(*value, a, b);
}

int oe04_find_commitment(std::int32_t first, const Oe04CommitKey& key, bool match_warehouse,
                         std::int32_t* record) {
  const int slot = commits();
  std::int32_t r = first;
  for (int n = 0; r > 0 && n < kChainLimit; ++n) {
    std::int32_t at = r;
    if (rec_op(REC_GROUP_DATA, &at, slot, 'G') != RC_OK) return 0;
    if (same_text(slot, IN_COMMIT_CUSTOMER, key.customer, 6) &&
        same_text(slot, IN_COMMIT_ORDER_NUMBER, key.order_number, 8) &&
        (!match_warehouse || field<std::int16_t>(slot, IN_COMMIT_WAREHOUSE) == key.warehouse)) {
      *record = r;
      return 1;
    }
    r = field<std::int32_t>(slot, IN_COMMIT_NEXT);
  }
  return 0;
}

int oe04_chain_remove(OrderChain* chain, std::int32_t recno) {
  return oe_chain_remove(chain, recno);
}

int oe04_correct_commitment(std::int32_t item, double amount, const Oe04CommitKey& key,
                            const char* kind, const char* serial, bool explode) {
  if (!oe04.in_linked || item <= 0 || amount == 0) return RC_OK;
  std::int32_t n = item;
  int rc = rec_op(REC_GROUP_DATA, &n, items(), 'G');
  if (rc != RC_OK) return rc;
  double q = amount;
  oe04_unit_convert(&q, OE_DEC_QUANTITY, 1);
  Correction c{key, serial, kind[0], RC_OK};
  double pass = 0;
  rc = correct_item(item, item, q, c.kind, c, &pass);
  n = item;
  (void)rec_op(REC_GROUP_DATA, &n, items(), 'G');
  const std::int32_t first_component = field<std::int32_t>(items(), IN_ITEM_FIRST_COMPONENT);
  if (rc == RC_OK && explode && pass != 0 && first_component != 0) {
    const OeKitFiles files{items(), oe_in_slot[IN_FILE_COMPONENTS], 0};
    rc = oe_kit_walk(files, item, pass, visit_component, &c);
  }
  n = item;
  (void)rec_op(REC_GROUP_DATA, &n, items(), 'G');
  return rc;
}
