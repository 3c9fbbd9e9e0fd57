// Delete Orders (KXOE51): the routines of one Delete that its tests reach.
// The program's state (search mode and last keys, the inventory link) is its
// own; these run once KXOE51 has set it up, or on the files a test opened in
// oe_slot and oe_in_slot (oe/oe_access.h).
#pragma once

#include <cstdint>

#include "oe/oe_chain.h"
#include "oe/oe_commit.h"

// Finds the order to delete through the search modes; 0 with the header in
// the header slot's buffer and shown, or 45 when the user backed out.
[[nodiscard]] int oe51_locate_order();
// One Delete from the menu: locate, ARE YOU SURE, delete.
void oe51_delete_order();
// The lines of header record `header` deleted with what they own and hold.
[[nodiscard]] int oe51_delete_lines(std::int32_t header);
// The line in the line slot's buffer gives back what it holds committed.
[[nodiscard]] int oe51_release_line();
// Gives back `quantity` (negative) of item record `item` from the order's
// records, down its components.
[[nodiscard]] int oe51_release_commitments(std::int32_t item, double quantity,
                                           const OeCommitMatch& m);
[[nodiscard]] int oe51_find_commitment(std::int32_t item, std::int32_t first,
                                       const OeCommitMatch& m, std::int32_t* found);
[[nodiscard]] int oe51_chain_unlink(OrderChain* chain, std::int32_t recno);
[[nodiscard]] int oe51_delete_serials(std::int32_t line);
[[nodiscard]] int oe51_delete_boxes(int slot, std::int32_t owner, char kind);
