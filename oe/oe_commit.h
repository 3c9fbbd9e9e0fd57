// An item's commitment records (inventory file 10) as order entry keeps and
// gives them back: finding an order's record in the item's chain, releasing
// a quantity from the order's records, recounting the item's committed
// quantity (item field 142) from its chain, and the release of a line's
// quantity down the kits it explodes into.
//
// The chain: item 18 first, 19 last; each record 34 next, 35 previous, 33
// its item. A walk of it ends, without a fault, at a link that names a free
// record, a record whose field 33 names another item, or once it has passed
// as many records as the file holds: a stale link never reaches another
// item's records and a chain that comes back on itself is not walked for
// ever.
//
// Amounts: a commitment record holds what Update Inventory posted for its
// order, item and warehouse. A line gives back G - 122 (oe_release_amount)
// from the records; at the line's own item the committed quantity then
// becomes the sum of the records left (oe51_recount_committed), below it (a
// kit's components) the committed quantity loses what was removed.
//
// Locks: every rewrite locks its record (waiting while another station holds
// it), reads it again, writes it and unlocks it; an item stays locked from
// its read to its put inside oe_release_item.
//
// Order: the inventory files 1, 9 and 10 (and 3 for a search by item number)
// open in oe_in_slot (oe/oe_access.h); then any routine. Every routine uses
// the buffers of those slots: the items slot holds the item last written.
#pragma once

#include <cstdint>

#include "oe/oe_chain.h"

// What a commitment record must hold to be the order's. Texts are the whole
// field texts (blank-padded as stored).
struct OeCommitMatch {
  char customer[8];        // field 48
  char order[12];          // field 50
  std::int16_t warehouse;  // field 70
  char kind;               // field 51; 0 any
  bool match_date;         // field 49 must equal date
  std::int32_t date;
  bool match_parent;  // field 231 must equal parent
  std::int32_t parent;
};

// The quantity a line still holds in commitment records: G - to_commit when
// that is above 0, else 0, where G is the ordered quantity when it is above
// 0 and nothing was billed, else the back-ordered quantity. *held_g (may be
// null) receives G.
double oe_release_amount(double ordered, double billed, double backordered, double to_commit,
                         double* held_g);

// The commitment chain of the item in the items slot's buffer as an
// OrderChain of the commitments slot (next 34, previous 35).
[[nodiscard]] int oe_commit_chain(OrderChain* chain);

// Walks the chain of item `item` from `first` for the first record that
// matches. 0 with *found its record number (the commitments slot's buffer
// holds it) or 0 when none matches; a read's code.
[[nodiscard]] int oe_commit_find(std::int32_t item, std::int32_t first, const OeCommitMatch& m,
                                 std::int32_t* found);

// The sum of field 142 over the chain of item `item` from `first`. 0 or a
// read's code.
[[nodiscard]] int oe_commit_sum(std::int32_t item, std::int32_t first, double* sum);

// Item field 142 := the sum of the item's commitment records, for the item
// record `item` in the items slot's buffer (the caller puts it). 0 or the
// code of a read or a field.
[[nodiscard]] int oe51_recount_committed(std::int32_t item);

// Takes up to `amount` (above 0) out of the matching records of the item in
// the items slot's buffer (record `item`), the first match first: a record
// holding more is lowered, one holding no more is unlinked and deleted, and
// the item's 18/19 follow in its buffer (the caller puts it). *removed: what
// was taken. 0, or the first failing code (what was done before it stays).
[[nodiscard]] int oe_commit_release(std::int32_t item, double amount, const OeCommitMatch& m,
                                    double* removed);

// One item's release: locks and reads item `item`, releases `amount` from
// its matching records, sets its 142 (level 0: the recount; below: lowered by
// what was removed, not below 0), puts and unlocks it. *removed may be null.
[[nodiscard]] int oe_release_item(std::int32_t item, double amount, const OeCommitMatch& m,
                                  bool level0, double* removed);

// A line's release: oe_release_item on the line's item at level 0, then,
// when the item has components (22 not 0; with kit_flag only when its 12 is
// also 'Y'), on each component down the kit with amount x quantity per kit,
// matching by customer, order and warehouse of any kind. A kit that contains
// itself or nests too deep gets message 610 in `section` and nothing below it
// is given back. 0 or the first failing code.
[[nodiscard]] int oe_release_line(std::int32_t item, double amount, const OeCommitMatch& m,
                                  bool kit_flag, int section);

// Locks record `recno` of the slot (waiting) and reads it. 0 with the lock
// held, or the code (the lock given back).
[[nodiscard]] int oe_lock_get(int slot, std::int32_t recno);
// Puts record `recno` from the slot's buffer and unlocks it; the put's code.
[[nodiscard]] int oe_put_unlock(int slot, std::int32_t recno);
