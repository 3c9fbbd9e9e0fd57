// Commitment records of order entry (oe/oe_commit.h).
#include "oe/oe_commit.h"

#include <cstring>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_kit.h"
#include "oe/oe_linked.h"
#include "oe/oe_round.h"

namespace {

// Quantities are taken out of an item's chain of commitment records while the item's committed
// quantity and chain ends are kept in step. oe_release_line releases at the line's own item and
// then sends each kit component through oe_release_item. That routine locks the item and calls
// oe_commit_release, which searches the chain and lowers or deletes one record at a time. Data
// passes through the slot buffers: a search leaves its record in the commitments buffer, and the
// chain's ends are read from the items buffer, so the item must be loaded first.
int items() { return oe_in_slot[IN_FILE_ITEMS]; }
int commits() { return oe_in_slot[IN_FILE_COMMITMENTS]; }

int get(FieldRef f, void* v, int slot) { return dd_get_field(f.group, f.number, v, slot); }
int put(FieldRef f, const void* v, int slot) { return dd_put_field(f.group, f.number, v, slot); }

std::int32_t capacity(int slot) {
  RecordFileHeader h{};
  return rec_read_header(&h, slot) == RC_OK ? h.capacity : 0;
}

// Reads chain member r of item `item` into the commitments buffer: 0 when it
// is the item's, 1 when the walk ends at it (free, another item's), or a
// read's code.
int read_member(std::int32_t item, std::int32_t r) {
  const int c = commits();
  int rc = rec_is_free(r, c);
  if (rc == RC_OK) return 1;  // free
  // rec_is_free answers RC_OK for a free record and RC_IN_USE for a used one, so only a third code
  // is a failure.
  if (rc != RC_IN_USE) return rc;
  std::int32_t n = r;
  rc = rec_op(REC_GROUP_DATA, &n, c, 'G');
  std::int32_t owner = 0;
  if (rc == RC_OK) rc = get(IN_COMMIT_ITEM, &owner, c);
  if (rc != RC_OK) return rc;
  return owner == item ? 0 : 1;
}

bool matches(const OeCommitMatch& m) {
  const int c = commits();
  // The buffers are larger than the texts and start as zeros, so strcmp finds an end.
  char customer[16] = {};
  char order[16] = {};
  char kind[4] = {};
  std::int16_t warehouse = 0;
  std::int32_t date = 0;
  std::int32_t parent = 0;
  if (get(IN_COMMIT_CUSTOMER, customer, c) != RC_OK ||
      get(IN_COMMIT_ORDER_NUMBER, order, c) != RC_OK ||
      get(IN_COMMIT_WAREHOUSE, &warehouse, c) != RC_OK || get(IN_COMMIT_KIND, kind, c) != RC_OK ||
      get(IN_COMMIT_DATE, &date, c) != RC_OK || get(IN_COMMIT_PARENT, &parent, c) != RC_OK)
    return false;
  // Kind, date and parent can each be switched off; customer, order and warehouse must agree every
  // time.
  return std::strcmp(customer, m.customer) == 0 && std::strcmp(order, m.order) == 0 &&
         warehouse == m.warehouse && (m.kind == 0 || kind[0] == m.kind) &&
         (!m.match_date || date == m.date) && (!m.match_parent || parent == m.parent);
}

// Visits each record of the chain of `item` from `first` until `visit`
// answers true; *at the record it stopped at (0 none). 0 or a read's code.
template <typename Visit>
int walk(std::int32_t item, std::int32_t first, std::int32_t* at, Visit visit) {
  *at = 0;
  const std::int32_t limit = capacity(commits());
  std::int32_t r = first;
  for (std::int32_t steps = 0; r > 0 && steps < limit; ++steps) {
    const int rc = read_member(item, r);
    if (rc == 1) return RC_OK;
    if (rc != RC_OK) return rc;
    if (visit()) {
      *at = r;
      return RC_OK;
    }
    std::int32_t next = 0;
    // The link is read after the visit and from the same buffer, so a visitor must leave the
    // commitments buffer on the record it was shown.
    if (const int g = get(IN_COMMIT_NEXT, &next, commits()); g != RC_OK) return g;
    r = next;
  }
  return RC_OK;
}

// Lowers record r (in the commitments buffer) to `left` under its lock.
int lower(std::int32_t r, double left) {
  // The search read this record without a lock. Reading it again under the lock keeps the put from
  // writing old values over its other fields.
  int rc = oe_lock_get(commits(), r);
  if (rc != RC_OK) return rc;
  oe_round_setting(&left, OE_DEC_QUANTITY);
  rc = put(IN_COMMIT_QTY, &left, commits());
  if (rc != RC_OK) {
    (void)lock_release_record(r, commits());
    return rc;
  }
  return oe_put_unlock(commits(), r);
}

// Unlinks and deletes record r (the delete gives its lock back).
int remove(OrderChain* chain, std::int32_t r) {
  int rc = lock_acquire_record_wait(r, commits());
  if (rc != RC_OK) return rc;
  rc = oe_chain_remove(chain, r);
  (void)lock_release_record(r, commits());
  return rc;
}

}  // namespace

double oe_release_amount(double ordered, double billed, double backordered, double to_commit,
                         double* held_g) {
  // Ordered 10 with nothing billed gives 10, and with 4 to commit the result is 6. Ordered 10,
  // billed 7 and back-ordered 3 gives 3, and with 1 to commit the result is 2.
  const double g = ordered > 0 && billed == 0 ? ordered : backordered;
  if (held_g != nullptr) *held_g = g;
  double a = g - to_commit;
  // Rounding comes before the test for above 0, so a tiny floating-point remainder does not count
  // as a quantity.
  oe_round_setting(&a, OE_DEC_QUANTITY);
  return a > 0 ? a : 0;
}

int oe_commit_chain(OrderChain* chain) {
  *chain = OrderChain{0, 0, 0, 0, commits(), IN_COMMIT_NEXT.number, IN_COMMIT_PREV.number};
  int rc = get(IN_ITEM_FIRST_COMMIT, &chain->first, items());
  if (rc == RC_OK) rc = get(IN_ITEM_LAST_COMMIT, &chain->last, items());
  return rc;
}

int oe_commit_find(std::int32_t item, std::int32_t first, const OeCommitMatch& m,
                   std::int32_t* found) {
  return walk(item, first, found, [&] { return matches(m); });
}

int oe_commit_sum(std::int32_t item, std::int32_t first, double* sum) {
  *sum = 0;
  std::int32_t at = 0;
  int bad = RC_OK;
  const int rc = walk(item, first, &at, [&] {
    double q = 0;
    bad = get(IN_COMMIT_QTY, &q, commits());
    *sum += q;
    // Stopping the walk is the only way out for a field that cannot be read. The walk itself then
    // reports success, so the code is kept in `bad`.
    return bad != RC_OK;
  });
  oe_round_setting(sum, OE_DEC_QUANTITY);
  return rc != RC_OK ? rc : bad;
}

int oe51_recount_committed(std::int32_t item) {
  std::int32_t first = 0;
  double sum = 0;
  int rc = get(IN_ITEM_FIRST_COMMIT, &first, items());
  if (rc == RC_OK) rc = oe_commit_sum(item, first, &sum);
  if (rc == RC_OK) rc = put(IN_ITEM_QTY_COMMITTED, &sum, items());
  return rc;
}

int oe_commit_release(std::int32_t item, double amount, const OeCommitMatch& m, double* removed) {
  *removed = 0;
  OrderChain chain{};
  int rc = oe_commit_chain(&chain);
  while (rc == RC_OK && amount > 0) {
    std::int32_t r = 0;
    // Each pass searches from the start again, because the record handled last may be gone and the
    // first one may have changed. With an amount of 7 and records of 5 and 4, the first is
    // deleted, 2 remain, and the second is lowered to 2.
    rc = oe_commit_find(item, chain.first, m, &r);
    if (rc != RC_OK || r == 0) break;
    double q = 0;
    rc = get(IN_COMMIT_QTY, &q, commits());
    if (rc != RC_OK) break;
    // A record that holds exactly the amount takes the other branch and is deleted, not left at 0.
    if (q > amount) {
      rc = lower(r, q - amount);
      if (rc == RC_OK) *removed += amount;
      amount = 0;
    } else {
      rc = remove(&chain, r);
      if (rc == RC_OK) {
        *removed += q > 0 ? q : 0;
        // A record of 0 or less is deleted too but counts as nothing, so it cannot raise the
        // amount still to take.
        amount -= q > 0 ? q : 0;
      }
    }
    // The item's ends follow every change, whether or not the next fails.
    const int ends = oe_chain_ends_slot(1, items(), &chain, IN_ITEM_FIRST_COMMIT.number);
    if (rc == RC_OK) rc = ends;
  }
  oe_round_setting(removed, OE_DEC_QUANTITY);
  return rc;
}

int oe_release_item(std::int32_t item, double amount, const OeCommitMatch& m, bool level0,
                    double* removed) {
  double taken = 0;
  int rc = oe_lock_get(items(), item);
  if (rc != RC_OK) return rc;
  // Without an amount no record is touched, but at level 0 the recount still runs.
  rc = amount > 0 ? oe_commit_release(item, amount, m, &taken) : RC_OK;
  if (rc == RC_OK && level0) {
    rc = oe51_recount_committed(item);
  } else if (rc == RC_OK) {
    double committed = 0;
    rc = get(IN_ITEM_QTY_COMMITTED, &committed, items());
    committed -= taken;
    oe_round_setting(&committed, OE_DEC_QUANTITY);
    // A committed quantity of 10 less 4 taken becomes 6; with 12 taken it stops at 0.
    if (committed < 0) committed = 0;
    if (rc == RC_OK) rc = put(IN_ITEM_QTY_COMMITTED, &committed, items());
  }
  if (rc != RC_OK) {
    // The item keeps what it had on file; the records already changed stay.
    (void)lock_release_record(item, items());
    return rc;
  }
  if (removed != nullptr) *removed = taken;
  return oe_put_unlock(items(), item);
}

namespace {

struct KitRelease {
  OeCommitMatch match;
  bool kit_flag;
};

int release_component(void* ctx, OeKitComponent& c) {
  const auto* k = static_cast<const KitRelease*>(ctx);
  // A component that is not a kit is still released itself; only the parts below it are passed
  // over.
  if (k->kit_flag && !c.is_kit) c.descend = false;
  return oe_release_item(c.item, c.quantity, k->match, false, nullptr);
}

}  // namespace

int oe_release_line(std::int32_t item, double amount, const OeCommitMatch& m, bool kit_flag,
                    int section) {
  int rc = oe_release_item(item, amount, m, true, nullptr);
  if (rc != RC_OK) return rc;
  char kit[4] = {};
  std::int32_t first = 0;
  // The items buffer still holds the line's item here. The kit walk loads components into the same
  // buffer, so these fields must be read before it.
  rc = get(IN_ITEM_IS_KIT, kit, items());
  if (rc == RC_OK) rc = get(IN_ITEM_FIRST_COMPONENT, &first, items());
  if (rc != RC_OK || first == 0 || (kit_flag && kit[0] != 'Y') || amount <= 0) return rc;
  KitRelease k{m, kit_flag};
  // The conditions are loosened in a copy, so the caller's match stays as it was.
  k.match.kind = 0;
  k.match.match_date = false;
  k.match.match_parent = false;
  const OeKitFiles files{items(), oe_in_slot[IN_FILE_COMPONENTS], section, nullptr};
  return oe_kit_walk(files, item, amount, release_component, &k);
}

int oe_lock_get(int slot, std::int32_t recno) {
  // The lock comes before the read, so the buffer shows the record as it stands while the lock is
  // held.
  int rc = lock_acquire_record_wait(recno, slot);
  if (rc != RC_OK) return rc;
  std::int32_t n = recno;
  rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
  if (rc != RC_OK) (void)lock_release_record(recno, slot);
  return rc;
}

int oe_put_unlock(int slot, std::int32_t recno) {
  std::int32_t n = recno;
  const int rc = rec_op(REC_GROUP_DATA, &n, slot, 'P');
  (void)lock_release_record(recno, slot);
  return rc;
}
