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
// Order: read the owner, oe_chain_ends(0, ...), set position and the slot and
// link fields, fill the member buffer, oe_chain_insert; oe_chain_ends(1, ...)
// and put the owner. Callers serialise their own changes to one owner's
// chains (Prepare Orders holds record 0 of the box file).
#pragma once

#include <cstdint>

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
