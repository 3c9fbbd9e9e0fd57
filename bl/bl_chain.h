// The chains of the invoice records: an invoice's lines and master boxes, a
// line's serial records and boxes, a serial record's boxes (bl/bl_records.h).
//
// They are order entry's chains (oe/oe_chain.h) on the billing files of
// bl_slot: insert is oe_chain_insert (append: oe_chain_append), a member
// leaves with oe_chain_remove (deleted once both neighbours point past it),
// a box is found or prepared by number with oe_chain_find_box. This file adds
// what is billing's own: the owner's ends by owner kind, and the descriptor
// of a billing member file.
//
// Order: read the owner into its slot, bl04_chain_ends(0, ...), the chain
// operation, bl04_chain_ends(1, ...), put the owner.
#pragma once

#include <cstdint>

#include "oe/oe_chain.h"

// The billing file that holds owners of a kind: BOX_OWNER_HEADER file 1,
// BOX_OWNER_LINE file 2, BOX_OWNER_SERIAL file 3; 0 for any other letter.
int bl_owner_file(char owner_kind);

// oe_chain_ends_slot on the owner of that kind in bl_slot: reads (put_flag 0)
// or stores (1) the owner's first_field and first_field + 1 (44/45 lines,
// 47/48 boxes, 87/88 serial records). 0; 35 when the owner lacks the field;
// RC_INVALID for an unknown kind.
[[nodiscard]] int bl04_chain_ends(int put_flag, char owner_kind, OrderChain* chain,
                                  int first_field);

// A descriptor of the chain of member file `member_file` (2 lines, 3 serial
// records, 4 boxes) in bl_slot, links 66/67, empty and positioned at the
// front.
OrderChain bl_chain_of(int member_file);
