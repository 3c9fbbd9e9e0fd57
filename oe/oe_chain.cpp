// Owner and member chains (oe/oe_chain.h).
#include "oe/oe_chain.h"

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"

namespace {

// The value comes in as a copy, so its address can be handed on without exposing the descriptor's
// own fields.
int link(OrderChain* c, std::int32_t recno, int field, std::int32_t value) {
  return oe_put_field_locked(recno, c->slot, field, &value);
}

// Reads the member's next and previous (waiting get into the slot's buffer).
int read_links(const OrderChain* c, std::int32_t recno, std::int32_t* next, std::int32_t* prev) {
  // The read replaces the slot's buffer, so a new member must already be added to the file before
  // this is called.
  std::int32_t n = recno;
  int rc = rec_op(REC_GROUP_DATA, &n, c->slot, 'G');
  if (rc == RC_OK) rc = dd_get_field(2, c->next_field, next, c->slot);
  if (rc == RC_OK) rc = dd_get_field(2, c->prev_field, prev, c->slot);
  return rc;
}

// Front: the new member's next first, then the old first's previous.
int insert_front(OrderChain* c, std::int32_t fresh) {
  // With first = 7 and a new record 9: 9's next becomes 7, 7's previous becomes 9, then first
  // becomes 9. The new member's previous stays the 0 its caller filled in.
  int rc = link(c, fresh, c->next_field, c->first);
  if (rc == RC_OK) rc = link(c, c->first, c->prev_field, fresh);
  // The descriptor moves only when both links are written, so after a failure first still names
  // the old front.
  if (rc == RC_OK) c->first = fresh;
  return rc;
}

// After the position: the new member's links first, then the position's
// next, then the old next's previous (or the new member becomes last).
int insert_after(OrderChain* c, std::int32_t fresh) {
  std::int32_t after = 0;
  std::int32_t before = 0;
  int rc = read_links(c, c->position, &after, &before);
  if (rc == RC_OK) rc = link(c, fresh, c->prev_field, c->position);
  if (rc == RC_OK) rc = link(c, fresh, c->next_field, after);
  // Until this write a forward walk does not meet the new member. From here it does, and its own
  // next already leads on to the rest of the chain.
  if (rc == RC_OK) rc = link(c, c->position, c->next_field, fresh);
  if (rc != RC_OK) return rc;
  // The position was the last member, so no record has to point back and only the descriptor
  // changes.
  if (after == 0) {
    c->last = fresh;
    return RC_OK;
  }
  return link(c, after, c->prev_field, fresh);
}

}  // namespace

int oe_chain_ends(int put_flag, int file_no, OrderChain* chain, int first_field) {
  return oe_chain_ends_slot(put_flag, oe_slot[file_no], chain, first_field);
}

int oe_chain_ends_slot(int put_flag, int slot, OrderChain* chain, int first_field) {
  if (put_flag == 0) {
    int rc = dd_get_field(2, first_field, &chain->first, slot);
    // The last member's field directly follows the first's, for example 47 and 48 for an order's
    // boxes.
    if (rc == RC_OK) rc = dd_get_field(2, first_field + 1, &chain->last, slot);
    return rc;
  }
  int rc = dd_put_field(2, first_field, &chain->first, slot);
  if (rc == RC_OK) rc = dd_put_field(2, first_field + 1, &chain->last, slot);
  return rc;
}

int oe_chain_insert(OrderChain* chain) {
  std::int32_t fresh = 0;
  // Record 0 marks the end of a chain, so a number below 1 could not be linked and counts as a
  // failed add.
  if (rec_op(REC_GROUP_DATA, &fresh, chain->slot, 'A') != RC_OK || fresh < 1) return -1;
  chain->new_record = fresh;
  int rc = RC_OK;
  // A lone member needs no link written, as its caller has filled both links with 0.
  if (chain->first == 0 && chain->last == 0) {
    chain->first = chain->last = fresh;
  } else if (chain->position == 0) {
    rc = insert_front(chain, fresh);
  } else {
    rc = insert_after(chain, fresh);
  }
  // The caller's buffer holds the new member again.
  std::int32_t n = fresh;
  // Reading the position's links replaces the buffer. The new member is read back even after a
  // failed link, but the link's code is the one returned.
  const int reread = rec_op(REC_GROUP_DATA, &n, chain->slot, 'G');
  return rc != RC_OK ? rc : reread;
}

int oe_chain_unlink(OrderChain* chain, std::int32_t recno) {
  std::int32_t next = 0;
  std::int32_t prev = 0;
  // Both links are taken before any record is rewritten. Removing 5 from 4, 5, 6 sets 4's next to
  // 6 and 6's previous to 4.
  int rc = read_links(chain, recno, &next, &prev);
  if (rc != RC_OK) return rc;
  // Without a previous member, first moves on only if it names this record; otherwise the
  // descriptor's first is left alone.
  if (prev != 0)
    rc = link(chain, prev, chain->next_field, next);
  else if (chain->first == recno)
    chain->first = next;
  if (rc != RC_OK) return rc;
  if (next != 0)
    rc = link(chain, next, chain->prev_field, prev);
  else if (chain->last == recno)
    chain->last = prev;
  return rc;
}

int oe_chain_append(OrderChain* chain) {
  // In an empty chain last is 0, so position is 0 too and the insert takes its empty case.
  chain->position = chain->last;
  return oe_chain_insert(chain);
}

int oe_chain_remove(OrderChain* chain, std::int32_t recno) {
  int rc = oe_chain_unlink(chain, recno);
  if (rc != RC_OK) return rc;
  std::int32_t n = recno;
  // The member is read again so that it is the slot's current record when the delete runs,
  // whatever the unlink read or rewrote before.
  rc = rec_op(REC_GROUP_DATA, &n, chain->slot, 'G');
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, chain->slot, 'D');
  return rc;
}

namespace {

// The cleared buffer of a new box with the wanted fields.
int prepare_box(int slot, const ChainBox& want) {
  // The number is stored in one byte, so it must lie within 1 to 255; 256 would be stored as 0.
  const auto number = static_cast<std::uint8_t>(want.number);
  const char kind[2] = {want.owner_kind, '\0'};
  const char min_weight[2] = {want.min_weight, '\0'};
  int rc = dd_clear_group(REC_GROUP_DATA, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_BOX_NUMBER.number, &number, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_BOX_OWNER_KIND.number, kind, slot);
  if (rc == RC_OK) rc = dd_put_field(2, OE_BOX_OWNER_REC.number, &want.owner, slot);
  if (rc == RC_OK && want.min_weight != 0)
    rc = dd_put_field(2, OE_BOX_MIN_WEIGHT.number, min_weight, slot);
  return rc;
}

}  // namespace

int oe_chain_find_box(OrderChain* chain, const ChainBox& want, std::int32_t* record) {
  *record = 0;
  std::int32_t before = 0;
  std::int32_t r = chain->first;
  for (int steps = 0; r != 0; ++steps) {
    // 255 boxes may be read; a link to a 256th returns RC_RANGE before that read.
    if (steps >= OE_BOX_CHAIN_LIMIT) return RC_RANGE;
    std::int32_t n = r;
    std::uint8_t number = 0;
    std::int32_t next = 0;
    int rc = rec_op(REC_GROUP_DATA, &n, chain->slot, 'G');
    if (rc == RC_OK) rc = dd_get_field(2, OE_BOX_NUMBER.number, &number, chain->slot);
    if (rc == RC_OK) rc = dd_get_field(2, chain->next_field, &next, chain->slot);
    if (rc != RC_OK) return rc;
    if (number == want.number) {
      *record = r;
      return RC_OK;
    }
    // Leaves before at the last lower number: wanting 4 among 2, 3 and 7 gives the record of box
    // 3.
    if (number > want.number) break;
    before = r;
    r = next;
  }
  // Set only when the box is absent; when it is found, position keeps its former value.
  chain->position = before;
  return prepare_box(chain->slot, want);
}
