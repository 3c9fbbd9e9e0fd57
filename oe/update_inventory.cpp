// Update Inventory (KXOE05): the user posts the quantity changes that
// Prepare Orders left in the lines (field 122) of a range of orders into
// the linked inventory's commitment records, after ARE YOU SURE; each
// item's committed quantity (142) becomes the sum of its records.
//
// Screens (kit/screens/KXOE.toml, program 5): group 2 the From and To order
// numbers, group 3 the order being updated.
// Files: order-entry files 1-4, 8 and 9 shared for the whole run; inventory files 1,
// 3, 10 shared and 9, 13 for look-up, of the company in control field 57,
// for one Update.
// Locks: an order's header stays locked (waiting while Prepare Orders holds
// it) from its read until its mark 123 is cleared, so no line changes under
// the posting; each line, item and commitment record is locked and read
// again before it is rewritten. No lock is held across orders.
// Writes: commitment records added, raised, lowered and deleted; the items'
// 142, 18 and 19; the lines' 122 := 0; lines deleted in Prepare Orders
// removed from their order with their serial records and boxes; the
// headers' 123 := 0.
#include "oe/update_inventory.h"

#include <cstring>

#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_delete.h"
#include "oe/oe_kit.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_round.h"
#include "oe/oe_unit.h"

namespace {

constexpr int kProgram = 5;
constexpr int kGBackground = 1;
constexpr int kGRange = 2;
constexpr int kGOrder = 3;
constexpr int kNotLinked = 170;
constexpr int kFull = 179;
constexpr int kNoCommitments = 373;
constexpr int kKeySize = 16;
constexpr int kKeySig = 12;
constexpr int kOrderLen = 8;
constexpr int kItemKeySize = 26;
constexpr int kItemNumberLen = 21;

int items() { return oe_in_slot[IN_FILE_ITEMS]; }
int commits() { return oe_in_slot[IN_FILE_COMMITMENTS]; }
int get(FieldRef f, void* v, int slot) { return dd_get_field(f.group, f.number, v, slot); }
int put(FieldRef f, const void* v, int slot) { return dd_put_field(f.group, f.number, v, slot); }

OeCommitMatch match_of(const Oe05Posting& p, char kind, std::int32_t parent, bool adding) {
  OeCommitMatch m{};
  std::memcpy(m.customer, p.customer, sizeof m.customer);
  std::memcpy(m.order, p.order, sizeof m.order);
  m.warehouse = p.warehouse;
  m.kind = adding ? kind : 0;
  m.match_date = adding;  // a release takes the record whatever its date
  m.date = p.date;
  m.match_parent = true;
  m.parent = parent;
  return m;
}

// A new commitment record of the order appended to the item's chain (the
// item in the items buffer); its 18/19 follow.
int add_record(const Oe05Posting& p, std::int32_t item, double qty, char kind,
               std::int32_t parent) {
  OrderChain chain{};
  int rc = oe_commit_chain(&chain);
  const int c = commits();
  const char k[2] = {kind, 0};
  if (rc == RC_OK) rc = dd_clear_group(REC_GROUP_DATA, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_ITEM, &item, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_CUSTOMER, p.customer, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_DATE, &p.date, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_ORDER_NUMBER, p.order, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_QTY, &qty, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_PRICE, &p.price, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_PARENT, &parent, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_KIND, k, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_SERIAL, p.serial, c);
  if (rc == RC_OK) rc = put(IN_COMMIT_WAREHOUSE, &p.warehouse, c);
  if (rc == RC_OK) rc = oe05_chain_insert(&chain);
  if (rc == -1) rc = RC_FULL;
  if (chain.new_record > 0)
    (void)oe_chain_ends_slot(1, items(), &chain, IN_ITEM_FIRST_COMMIT.number);
  return rc;
}

int raise_record(std::int32_t r, double qty) {
  int rc = oe_lock_get(commits(), r);
  if (rc != RC_OK) return rc;
  double q = 0;
  rc = get(IN_COMMIT_QTY, &q, commits());
  q += qty;
  oe_round_setting(&q, OE_DEC_QUANTITY);
  if (rc == RC_OK) rc = put(IN_COMMIT_QTY, &q, commits());
  if (rc != RC_OK) {
    (void)lock_release_record(r, commits());
    return rc;
  }
  return oe_put_unlock(commits(), r);
}

// Adding at one level: the order's record raised or added; *down what the
// kit's components must still supply (the quantity beyond what the item's
// stock not yet committed covers).
int add_level(const Oe05Posting& p, std::int32_t item, double qty, char kind, std::int32_t parent,
              double* sum, double* down) {
  *down = 0;
  if (qty <= 0) return RC_OK;
  std::int32_t first = 0, found = 0;
  int rc = get(IN_ITEM_FIRST_COMMIT, &first, items());
  if (rc == RC_OK) rc = oe05_find_commitment(item, first, match_of(p, kind, parent, true), &found);
  if (rc == RC_OK)
    rc = found != 0 ? raise_record(found, qty) : add_record(p, item, qty, kind, parent);
  if (rc != RC_OK) return rc;
  const double before = *sum;
  *sum += qty;
  double on_hand = 0;
  rc = get(IN_ITEM_QTY_ON_HAND, &on_hand, items());
  *down = qty;
  if (before < on_hand) *down = qty <= on_hand - before ? 0 : qty - (on_hand - before);
  oe_round_setting(down, OE_DEC_QUANTITY);
  return rc;
}

// One item of the posting, locked from its read to its put.
int post_level(const Oe05Posting& p, std::int32_t item, double qty, char kind, std::int32_t parent,
               bool level0, double* down) {
  int rc = oe_lock_get(items(), item);
  if (rc != RC_OK) return rc;
  double sum = 0;
  rc = oe05_sum_commitments(item, &sum);
  *down = qty;
  if (rc == RC_OK && qty > 0) {
    rc = add_level(p, item, qty, kind, parent, &sum, down);
  } else if (rc == RC_OK && qty < 0) {
    double removed = 0;
    rc = oe_commit_release(item, -qty, match_of(p, kind, parent, false), &removed);
    sum -= removed;
  }
  if (sum < 0) sum = 0;
  oe_round_setting(&sum, OE_DEC_QUANTITY);
  if (rc == RC_OK) rc = put(IN_ITEM_QTY_COMMITTED, &sum, items());
  if (rc == RC_OK && level0) rc = oe51_recount_committed(item);
  if (rc != RC_OK) {
    (void)lock_release_record(item, items());
    return rc;
  }
  return oe_put_unlock(items(), item);
}

struct KitPosting {
  const Oe05Posting* p;
  bool adding;
};

int post_component(void* ctx, OeKitComponent& c) {
  const auto* k = static_cast<const KitPosting*>(ctx);
  double down = 0;
  const int rc = post_level(*k->p, c.item, c.quantity, 'o', c.parent, false, &down);
  if (k->adding) c.quantity = down;
  return rc;
}

std::int32_t first_component() {
  std::int32_t first = 0;
  return get(IN_ITEM_FIRST_COMPONENT, &first, items()) == RC_OK ? first : 0;
}

}  // namespace

double oe05_line_amount(std::int32_t item_rec, double ordered, double billed, double back,
                        double pending) {
  if (item_rec != ITEM_REC_DELETED_LINE) return pending;
  const double g = ordered > 0 && billed == 0 ? ordered : back;
  double a = -(g - pending);
  oe_round_setting(&a, OE_DEC_QUANTITY);
  return a;
}

int oe05_find_commitment(std::int32_t item, std::int32_t first, const OeCommitMatch& m,
                         std::int32_t* found) {
  return oe_commit_find(item, first, m, found);
}

int oe05_sum_commitments(std::int32_t item, double* sum) {
  std::int32_t first = 0;
  const int rc = get(IN_ITEM_FIRST_COMMIT, &first, items());
  return rc == RC_OK ? oe_commit_sum(item, first, sum) : rc;
}

int oe05_chain_insert(OrderChain* chain) { return oe_chain_append(chain); }

int oe05_chain_remove(OrderChain* chain, std::int32_t recno) {
  int rc = lock_acquire_record_wait(recno, chain->slot);
  if (rc != RC_OK) return rc;
  rc = oe_chain_remove(chain, recno);
  (void)lock_release_record(recno, chain->slot);
  return rc;
}

int oe05_load_unit_class() {
  oe_set_unit_class(0, 0);
  std::uint8_t cls = 0;
  int rc = get(IN_ITEM_UNIT_CLASS, &cls, items());
  if (rc != RC_OK || cls == 0) return rc;
  const int u = oe_in_slot[IN_FILE_UNIT_CLASSES];
  if (rec_is_free(cls, u) != RC_IN_USE) return RC_OK;
  std::int32_t n = cls;
  rc = rec_op(REC_GROUP_DATA, &n, u, 'G');
  if (rc == RC_OK) rc = oe_load_unit_class(u);
  return rc;
}

double oe05_unit_convert(double value) { return oe_unit_convert(value, OE_DEC_QUANTITY, 1); }

int oe05_post_commitment(const Oe05Posting& p, std::int32_t item, double amount) {
  double down = 0;
  int rc = post_level(p, item, amount, IN_COMMIT_ORDER, item, true, &down);
  if (rc != RC_OK || first_component() == 0 || down == 0) return rc;
  KitPosting k{&p, amount > 0};
  const OeKitFiles files{items(), oe_in_slot[IN_FILE_COMPONENTS], 0, nullptr};
  rc = oe_kit_walk(files, item, down, post_component, &k);
  // The line's item again in the buffer, as the posting found it.
  std::int32_t n = item;
  const int again = rec_op(REC_GROUP_DATA, &n, items(), 'G');
  return rc != RC_OK ? rc : again;
}

namespace {

struct Count {
  const Oe05Posting* p;
  int* needed;
  bool adding;
};

// The count at one level: a missing record to add is one more, each record
// a release would use up one less. *down as add_level's.
int count_level(const Oe05Posting& p, std::int32_t item, double qty, char kind, std::int32_t parent,
                int* needed, double* down) {
  *down = qty;
  std::int32_t first = 0;
  double sum = 0;
  int rc = get(IN_ITEM_FIRST_COMMIT, &first, items());
  if (rc == RC_OK) rc = oe05_sum_commitments(item, &sum);
  if (rc != RC_OK || qty == 0) return rc;
  std::int32_t found = 0;
  if (qty > 0) {
    rc = oe05_find_commitment(item, first, match_of(p, kind, parent, true), &found);
    if (rc == RC_OK && found == 0) ++*needed;
    double on_hand = 0;
    if (rc == RC_OK) rc = get(IN_ITEM_QTY_ON_HAND, &on_hand, items());
    if (sum < on_hand) *down = qty <= on_hand - sum ? 0 : qty - (on_hand - sum);
    return rc;
  }
  double left = -qty;
  const OeCommitMatch m = match_of(p, kind, parent, false);
  for (std::int32_t from = first; rc == RC_OK && left > 0;) {
    rc = oe05_find_commitment(item, from, m, &found);
    if (rc != RC_OK || found == 0) break;
    double q = 0;
    rc = get(IN_COMMIT_QTY, &q, commits());
    if (q > left) break;
    --*needed;
    left -= q;
    rc = get(IN_COMMIT_NEXT, &from, commits());
  }
  return rc;
}

int count_component(void* ctx, OeKitComponent& c) {
  const auto* k = static_cast<const Count*>(ctx);
  double down = 0;
  const int rc = count_level(*k->p, c.item, c.quantity, 'o', c.parent, k->needed, &down);
  if (k->adding) c.quantity = down;
  return rc;
}

}  // namespace

int oe05_count_commitments(const Oe05Posting& p, std::int32_t item, double amount, int* needed,
                           int* refused) {
  std::int32_t n = item;
  int rc = rec_op(REC_GROUP_DATA, &n, items(), 'G');
  double down = 0;
  if (rc == RC_OK) rc = count_level(p, item, amount, IN_COMMIT_ORDER, item, needed, &down);
  if (rc != RC_OK || first_component() == 0 || down == 0) return rc;
  Count k{&p, needed, amount > 0};
  const OeKitFiles files{items(), oe_in_slot[IN_FILE_COMPONENTS], 0, refused};
  return oe_kit_walk(files, item, down, count_component, &k);
}

namespace {

int headers() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int lines() { return oe_slot[OE_FILE_ORDER_LINES]; }

// The next order of the range after `key` (updated): its header record, or
// 0 when none is left or the key passed To.
std::int32_t next_order(std::uint8_t* key, const char* to) {
  const std::int32_t n = idx_search(key, kKeySig, 1, oe_slot[OE_IDX_ORDER_NUMBER]);
  if (n <= 0) return 0;
  char bound[kOrderLen + 1] = {};
  std::memset(bound, ' ', kOrderLen);
  std::memcpy(bound, to, std::strlen(to) < kOrderLen ? std::strlen(to) : kOrderLen);
  return std::memcmp(bound, key, kOrderLen) < 0 ? 0 : n;
}

void start_key(std::uint8_t* key, const char* from) {
  std::memset(key, 0, kKeySize);
  std::memcpy(key, from, std::strlen(from) < kOrderLen ? std::strlen(from) : kOrderLen);
}

// The item record of the line's item number (0: not on file).
std::int32_t find_item(const char* number) {
  std::uint8_t key[kItemKeySize] = {};
  const std::size_t len = std::strlen(number);
  std::memset(key, ' ', kItemNumberLen);
  std::memcpy(key, number, len < kItemNumberLen ? len : kItemNumberLen);
  const std::int32_t r = idx_search(key, kItemNumberLen, 0, oe_in_slot[IN_IDX_ITEM_NUMBER]);
  return r > 0 ? r : 0;
}

int posting_of_header(Oe05Posting* p) {
  *p = Oe05Posting{};
  int rc = get(OE_HDR_CUSTOMER_NUMBER, p->customer, headers());
  if (rc == RC_OK) rc = get(OE_HDR_ORDER_NUMBER, p->order, headers());
  if (rc == RC_OK) rc = get(OE_HDR_ORDER_DATE, &p->date, headers());
  return rc;
}

// The line in the line buffer: its amount (0 nothing to post) and, when
// there is something to post, the item and the posting's line values.
struct LineWork {
  std::int32_t item_rec = 0;
  double amount = 0;
  std::int32_t item = 0;  // the inventory item found, 0 none
  bool drop_ship = false;
  std::int32_t next = 0;
};

int read_line_work(Oe05Posting* p, LineWork* w) {
  const int l = lines();
  double ordered = 0, billed = 0, back = 0, pending = 0;
  char number[32] = {};
  char drop[4] = {};
  int rc = get(OE_LINE_ITEM_REC, &w->item_rec, l);
  if (rc == RC_OK) rc = get(OE_LINE_QTY_ORDERED, &ordered, l);
  if (rc == RC_OK) rc = get(OE_LINE_QTY_BILLED, &billed, l);
  if (rc == RC_OK) rc = get(OE_LINE_QTY_BACKORDERED, &back, l);
  if (rc == RC_OK) rc = get(OE_LINE_QTY_TO_COMMIT, &pending, l);
  if (rc == RC_OK) rc = get(OE_LINE_NEXT, &w->next, l);
  if (rc == RC_OK) rc = get(OE_LINE_PRICE, &p->price, l);
  if (rc == RC_OK) rc = get(OE_LINE_WAREHOUSE, &p->warehouse, l);
  if (rc == RC_OK) rc = get(OE_LINE_ITEM_NUMBER, number, l);
  if (rc == RC_OK) rc = get(OE_LINE_DROP_SHIP, drop, l);
  if (rc != RC_OK) return rc;
  w->amount = oe05_line_amount(w->item_rec, ordered, billed, back, pending);
  w->drop_ship = drop[0] == OE_DROP_SHIP_PENDING || drop[0] == OE_DROP_SHIP_ORDERED;
  if (w->amount != 0) w->item = find_item(number);
  return RC_OK;
}

// The stock amount of the line's item: the item read, its unit class
// loaded and the amount converted back.
int stock_amount(std::int32_t item, double amount, double* out) {
  std::int32_t n = item;
  int rc = rec_op(REC_GROUP_DATA, &n, items(), 'G');
  if (rc == RC_OK) rc = oe05_load_unit_class();
  *out = oe05_unit_convert(amount);
  return rc;
}

// Reads member r (waiting get): 0 when it is in use and names `owner`, 1
// when the walk ends at it, or a read's code.
int member_of(int slot, std::int32_t r, std::int32_t owner) {
  if (r <= 0) return 1;
  int rc = rec_is_free(r, slot);
  if (rc == RC_OK) return 1;
  if (rc != RC_IN_USE) return rc;
  std::int32_t n = r, named = 0;
  rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
  if (rc == RC_OK) rc = get(OE_LINE_ORDER_REC, &named, slot);
  if (rc != RC_OK) return rc;
  return named == owner ? 0 : 1;
}

// One line of the locked order: posted, 122 cleared; a line deleted in
// Prepare Orders taken out of the order (the header's 44/45 in its buffer).
int post_line(const Oe05Run& run, Oe05Posting* p, std::int32_t header, std::int32_t r,
              std::int32_t* next) {
  *next = 0;
  if (r <= 0) return RC_OK;
  int rc = rec_is_free(r, lines());
  if (rc == RC_OK) return RC_OK;  // a free line ends the order's lines
  if (rc != RC_IN_USE) return rc;
  rc = oe_lock_get(lines(), r);
  if (rc != RC_OK) return rc;
  std::int32_t owner = 0;
  if (get(OE_LINE_ORDER_REC, &owner, lines()) != RC_OK || owner != header) {
    // A stale link ends the order's lines.
    (void)lock_release_record(r, lines());
    return RC_OK;
  }
  LineWork w;
  rc = read_line_work(p, &w);
  if (rc == RC_OK && w.amount != 0 && w.item != 0 && run.commitments && !w.drop_ship) {
    double amount = 0;
    rc = stock_amount(w.item, w.amount, &amount);
    if (rc == RC_OK) rc = oe05_post_commitment(*p, w.item, amount);
  }
  const double zero = 0;
  if (rc == RC_OK) rc = put(OE_LINE_QTY_TO_COMMIT, &zero, lines());
  if (rc != RC_OK) {
    (void)lock_release_record(r, lines());
    return rc;
  }
  rc = oe_put_unlock(lines(), r);
  *next = w.next;
  if (rc != RC_OK || w.item_rec != ITEM_REC_DELETED_LINE) return rc;
  // The line's serial records and boxes go with it, so nothing it owned is
  // left without its owner.
  rc = oe_lock_get(lines(), r);
  if (rc == RC_OK) rc = oe_delete_serials(r);
  if (rc == RC_OK) rc = oe_delete_boxes(lines(), r, BOX_OWNER_LINE);
  (void)lock_release_record(r, lines());
  OrderChain chain{0, 0, 0, 0, lines(), OE_LINE_NEXT.number, OE_LINE_PREV.number};
  if (rc == RC_OK) rc = oe_chain_ends(0, OE_FILE_ORDER_HEADERS, &chain, OE_HDR_FIRST_LINE.number);
  if (rc == RC_OK) rc = oe05_chain_remove(&chain, r);
  if (rc == RC_OK) rc = oe_chain_ends(1, OE_FILE_ORDER_HEADERS, &chain, OE_HDR_FIRST_LINE.number);
  if (rc == RC_OK) {
    std::int32_t n = header;
    rc = rec_op(REC_GROUP_DATA, &n, headers(), 'P');
  }
  return rc;
}

// One marked order, its header locked throughout.
int post_order(const Oe05Run& run, std::int32_t header) {
  int rc = oe_lock_get(headers(), header);
  if (rc != RC_OK) return rc;
  std::int16_t mark = 0;
  Oe05Posting p{};
  rc = get(OE_HDR_IN_UPDATE_PENDING, &mark, headers());
  if (rc == RC_OK && run.screen) (void)form_show_group(kGOrder, 0);
  if (rc != RC_OK || mark == 0) {
    (void)lock_release_record(header, headers());
    return rc;
  }
  rc = posting_of_header(&p);
  std::int32_t r = 0;
  if (rc == RC_OK) rc = get(OE_HDR_FIRST_LINE, &r, headers());
  RecordFileHeader fh{};
  const std::int32_t limit = rec_read_header(&fh, lines()) == RC_OK ? fh.capacity : 0;
  for (std::int32_t steps = 0; rc == RC_OK && r > 0 && steps < limit; ++steps)
    rc = post_line(run, &p, header, r, &r);
  const std::int16_t cleared = 0;
  if (rc == RC_OK) rc = put(OE_HDR_IN_UPDATE_PENDING, &cleared, headers());
  if (rc != RC_OK) {
    (void)lock_release_record(header, headers());
    return rc;
  }
  return oe_put_unlock(headers(), header);
}

// The dry run of one order's lines.
int count_order(const Oe05Run& run, std::int32_t header, int* needed, int* refused) {
  std::int16_t mark = 0;
  Oe05Posting p{};
  std::int32_t r = 0;
  int rc = get(OE_HDR_IN_UPDATE_PENDING, &mark, headers());
  if (rc != RC_OK || mark == 0) return rc;
  rc = posting_of_header(&p);
  if (rc == RC_OK) rc = get(OE_HDR_FIRST_LINE, &r, headers());
  RecordFileHeader fh{};
  const std::int32_t limit = rec_read_header(&fh, lines()) == RC_OK ? fh.capacity : 0;
  for (std::int32_t steps = 0; rc == RC_OK && steps < limit; ++steps) {
    const int at = member_of(lines(), r, header);
    if (at == 1) break;
    rc = at;
    if (rc != RC_OK) break;
    LineWork w;
    rc = read_line_work(&p, &w);
    if (rc != RC_OK) break;
    // A drop-shipped line posts nothing (see post_order), so it needs no room.
    if (w.amount != 0 && w.item != 0 && !w.drop_ship) {
      double amount = 0;
      rc = stock_amount(w.item, w.amount, &amount);
      if (rc == RC_OK) rc = oe05_count_commitments(p, w.item, amount, needed, refused);
    }
    r = w.next;
  }
  (void)run;
  return rc;
}

}  // namespace

int oe05_check_capacity(const Oe05Run& run, const char* company, const char* from, const char* to) {
  if (run.screen) (void)form_paint(kGRange);
  if (!run.commitments) return RC_OK;
  RecordFileHeader fh{};
  int rc = rec_read_header(&fh, commits());
  if (rc != RC_OK) return rc;
  const std::int32_t free_records = fh.capacity - fh.in_use;
  int needed = 0, refused = 0;
  std::uint8_t key[kKeySize];
  start_key(key, from);
  for (std::int32_t h; free_records > 0 && needed <= free_records && refused == 0 &&
                       (h = next_order(key, to)) != 0;) {
    std::int32_t n = h;
    rc = rec_op(REC_GROUP_DATA, &n, headers(), 'G');
    if (rc == RC_OK) rc = count_order(run, h, &needed, &refused);
    if (rc != RC_OK) return rc;
  }
  if (refused > 0) return OE_MSG_KIT_NESTED;
  if (free_records > 0 && needed <= free_records) return RC_OK;
  char name[24];
  pf_snprintf(name, sizeof name, "KXIN%s10.DAT", company);
  (void)msg_report(0, kFull, name);
  return kFull;
}

int oe05_run(const Oe05Run& run, const char* from, const char* to) {
  if (run.screen) (void)form_paint(kGOrder);
  std::uint8_t key[kKeySize];
  start_key(key, from);
  int rc = RC_OK;
  for (std::int32_t h; rc == RC_OK && (h = next_order(key, to)) != 0;) rc = post_order(run, h);
  if (run.screen) form_frame(kGOrder);
  return rc;
}

namespace {

struct State {
  char from[12] = {};
  char to[12] = {};
  char company[4] = {};
};

State* st = nullptr;

constexpr int kInFiles[] = {IN_FILE_ITEMS, IN_IDX_ITEM_NUMBER, IN_FILE_COMPONENTS,
                            IN_FILE_COMMITMENTS, IN_FILE_UNIT_CLASSES};
constexpr int kInCount = static_cast<int>(sizeof kInFiles / sizeof kInFiles[0]);

void inventory_list(FileListEntry* list) {
  for (int i = 0; i < kInCount; ++i) {
    const int f = kInFiles[i];
    const OpenMode mode =
        f == IN_FILE_COMPONENTS || f == IN_FILE_UNIT_CLASSES ? DD_LOOKUP : DD_SHARED;
    list[i] = {static_cast<std::int16_t>(f), mode, &oe_in_slot[f]};
  }
  list[kInCount] = {0, 0, nullptr};
}

void start() {
  pf_sprintf(ses_title, "Update Inventory");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.00");
  ses_program_number = kProgram;
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kGBackground);
  oe_clear_slots();
  FileListEntry list[] = {{OE_FILE_ORDER_HEADERS, DD_SHARED, &oe_slot[1]},
                          {OE_FILE_ORDER_LINES, DD_SHARED, &oe_slot[2]},
                          {OE_IDX_ORDER_NUMBER, DD_SHARED, &oe_slot[3]},
                          {OE_IDX_LINE_ITEM, DD_SHARED, &oe_slot[4]},
                          {OE_FILE_BOXES, DD_SHARED, &oe_slot[8]},
                          {OE_FILE_LINE_SERIALS, DD_SHARED, &oe_slot[9]},
                          {0, 0, nullptr}};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  (void)form_bind_var('S', kGRange, 1, st->from);
  (void)form_bind_var('S', kGRange, 2, st->to);
  pf_snprintf(st->to, sizeof st->to, "zzzzzzzz");
}

// The range and ARE YOU SURE: false when the user backed out or said N.
bool ask_range() {
  (void)form_show_group(kGRange, 0);
  int status = 0;
  if (form_enter(kGRange, 0, &status) == RC_BACK || msg_are_you_sure() != 1) {
    (void)form_blank_group(kGRange, 0);
    return false;
  }
  return true;
}

}  // namespace

void oe05_update() {
  if (!ask_range()) return;
  std::uint8_t keep = 0;
  std::int32_t zero = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, items(), 'G') == RC_OK)
    (void)dd_get_field(IN_CTL_USE_COMMITMENTS.group, IN_CTL_USE_COMMITMENTS.number, &keep, items());
  const Oe05Run run{keep != 0, true, 0};
  const int rc = oe05_check_capacity(run, st->company, st->from, st->to);
  form_frame(kGRange);
  if (rc != RC_OK) {
    (void)form_blank_group(kGRange, 0);
    return;
  }
  (void)oe05_run(run, st->from, st->to);
}

namespace {

// One Update from the menu: the link, the inventory files, the update.
void update_once() {
  std::int32_t zero = 0;
  char code[8] = {};
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  if (rec_op(REC_GROUP_CONTROL, &zero, l, 'G') != RC_OK || get(OE_CTL_IN_COMPANY, code, l) != RC_OK)
    return;
  if (!oe_code_is_linked(OE_CTL_IN_COMPANY, code)) {
    (void)msg_report(0, kNotLinked, nullptr);
    return;
  }
  pf_snprintf(st->company, sizeof st->company, "%.2s", code);
  FileListEntry list[kInCount + 1];
  inventory_list(list);
  (void)dd_open_files(IN_MODULE, st->company, list);
  std::uint8_t keep = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, items(), 'G') == RC_OK)
    (void)dd_get_field(IN_CTL_USE_COMMITMENTS.group, IN_CTL_USE_COMMITMENTS.number, &keep, items());
  if (keep == 0) {
    (void)msg_report(0, kNoCommitments, nullptr);
  } else {
    oe05_update();
    form_frame(kGRange);
    form_frame(kGOrder);
    (void)form_blank_group(kGRange, 0);
  }
  (void)rec_close_list(list);
  for (int& s : oe_in_slot) s = -1;
}

}  // namespace

void KXOE05() {
  State state;
  st = &state;
  start();
  static const char* const kItems[] = {"", "Update"};
  for (;;) {
    if (menu_select(kItems, 1, 0) != 1) continue;
    update_once();
  }
}
