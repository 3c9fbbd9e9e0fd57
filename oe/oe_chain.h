// Owner and member chains of order entry: an order's lines and boxes, a
// line's serial records and boxes, a serial record's boxes.
//
// The owner holds the first and last member (e.g. header 44/45), each member
// its next and previous one (66/67), 0 ending the chain. A program walks or
// extends a chain through an OrderChain in memory; the owner's two fields are
// moved between the owner's buffer and the descriptor with oe_chain_ends.
//
// Invariants after oe_chain_insert and oe_chain_unlink: every link on disk
// names a record that points back (next(a) = b exactly when prev(b) = a), the
// descriptor's first has previous 0 and its last next 0. Each neighbour is
// rewritten on its own under its record lock (waiting while another station
// holds it); the new member's link to the old first is on disk before the old
// first points back at it, so no link is lost half-way. The caller writes the
// owner's first and last (oe_chain_ends with put flag 1, then its put) and,
// for an insert, has filled the new member's fields (owner record, links 0)
// in the member slot's buffer before the call.
//
// A member is deleted (oe_chain_remove) only once both its neighbours point
// past it, so a relink that fails never leaves a chain through a freed
// record. Box chains are kept in ascending box number: oe_chain_find_box
// finds a box by number or prepares a new one with its insert position, for
// the boxes of orders and of invoices alike (billing's box records keep the
// order box's field numbers).
//
// Order: read the owner, oe_chain_ends(0, ...), set position and the slot and
// link fields, fill the member buffer, oe_chain_insert; oe_chain_ends(1, ...)
// and put the owner. Callers serialise their own changes to one owner's
// chains (Prepare Orders holds record 0 of the box file).
#pragma once

#include <cstdint>

#include "oe/oe_records.h"

struct OrderChain {
  std::int32_t position;  // the member after which a new one goes; 0 = the front
  std::int32_t first;
  std::int32_t last;
  std::int32_t new_record;  // set by oe_chain_insert
  int slot;                 // slot of the member file
  int next_field;           // member field holding the next member (66)
  int prev_field;           // member field holding the previous member (67)
};

// Reads (put_flag 0) the owner's fields first_field and first_field + 1 of
// order-entry file `file_no` (slot oe_slot[file_no], its buffer) into the
// descriptor's first and last, or stores them (put_flag 1) into the owner's
// buffer for the caller's put. 0, or 35 when the owner lacks the field.
[[nodiscard]] int oe_chain_ends(int put_flag, int file_no, OrderChain* chain, int first_field);

// oe_chain_ends on the owner in `slot`, a file of any module (billing's
// invoice headers own their lines and boxes the same way).
[[nodiscard]] int oe_chain_ends_slot(int put_flag, int slot, OrderChain* chain, int first_field);

// Adds the member in the slot's buffer (rec_op 'A') and links it after
// `position` (0: at the front; an empty chain: as first and last). 0 with
// new_record, first and last set and the new member in the slot's buffer;
// -1 when no record could be added (nothing linked); the code of a failing
// neighbour rewrite (the new record stays added; the links written before it
// hold).
[[nodiscard]] int oe_chain_insert(OrderChain* chain);

// Takes member `recno` out of the chain: its previous member's next and its
// next member's previous are rewritten to skip it, first and last follow.
// The member record itself keeps its bytes; the caller deletes or reuses it.
// 0, or the code of the failing read or rewrite.
[[nodiscard]] int oe_chain_unlink(OrderChain* chain, std::int32_t recno);

// oe_chain_insert after the last member (position := last).
[[nodiscard]] int oe_chain_append(OrderChain* chain);

// oe_chain_unlink, then member `recno` is read and deleted (rec_op 'D'). 0;
// the unlink's code, the member not deleted; the read's or delete's code
// (the chain already skips the member).
[[nodiscard]] int oe_chain_remove(OrderChain* chain, std::int32_t recno);

// A box looked for by number in an owner's box chain, and what a new one is
// given: 94 := number, 98 := owner_kind, 65 := owner, 150 := min_weight (0
// leaves 150 blank).
struct ChainBox {
  int number;  // 1-255
  char owner_kind;
  std::int32_t owner;
  char min_weight;
};

// Box numbers are one byte: a walk longer than this has come back on itself.
inline constexpr int OE_BOX_CHAIN_LIMIT = 255;

// Walks the box chain from chain->first, reading each box into the slot's
// buffer: the box with the wanted number is found (*record := its number, the
// buffer holds it); a box with a greater number ends the walk. Not found:
// *record := 0, chain->position := the last box with a lower number (0 = the
// front) for oe_chain_insert, and the slot's buffer holds the new box (group
// cleared, then the fields of `want`). 0; RC_RANGE when the walk passes more
// than OE_BOX_CHAIN_LIMIT boxes; a read's or field's code.
[[nodiscard]] int oe_chain_find_box(OrderChain* chain, const ChainBox& want, std::int32_t* record);
