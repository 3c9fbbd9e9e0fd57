// The removal of one order for good, as Delete Orders and Purge
// Expired/Completed do it: its lines with their serial records and boxes,
// the header's boxes and the header, with all their keys, the quantities
// the order still holds in commitment records given back to inventory.
//
// Chains are deleted from the front: before a member goes, its owner's first
// link (header 44 and 47, line 47 and 87, serial 47) takes the member's next
// and is written. A run stopped by a failure therefore leaves an order whose
// chains start at members still there, and deleting it again finishes the
// work. A member found free, or whose owner field (line, serial and box 65,
// box kind 98) does not name its owner, ends that chain's walk: a stale link
// never deletes another order's records.
//
// Giving back (inventory linked only): a line whose item record is above 0,
// or marked deleted in Prepare Orders (-2) with its item found again by its
// item number, gives back oe_release_amount of its quantities from the
// order's records (customer, order number, line warehouse) when G is above
// 0, down its kits (oe_release_line).
//
// Order: the order files 1, 2, 8 and 9 (with their indexes) open in oe_slot,
// and when inventory is linked inventory files 1, 3, 9 and 10 in oe_in_slot;
// then oe_delete_order for each order.
#pragma once

#include <cstdint>

struct OeDeleteRun {
  bool in_linked;  // give commitments back
  bool kit_flag;   // explode only items whose kit flag (12) is 'Y'
  int section;     // message section of the kit walk (610)
};

// Deletes order header record `header` and everything it owns. 0; the first
// failing code of a get, put, delete or release (reported by the record
// layer), the header and what is left of the order kept.
[[nodiscard]] int oe_delete_order(const OeDeleteRun& run, std::int32_t header);

// The line in the line slot's buffer gives its quantity back. 0 or a code.
[[nodiscard]] int oe_delete_release_line(const OeDeleteRun& run);

// Deletes the serial records of the line in the line slot's buffer (record
// `line`), each with its boxes. 0 or a code.
[[nodiscard]] int oe_delete_serials(std::int32_t line);

// Deletes the box chain of the owner in `slot`'s buffer (record `owner`,
// first box in field 47, boxes of kind `kind`). 0 or a code.
[[nodiscard]] int oe_delete_boxes(int slot, std::int32_t owner, char kind);

// Deletes the lines of the header in the header slot's buffer (record
// `header`), each with its serials and boxes after giving its quantity
// back. 0 or a code.
[[nodiscard]] int oe_delete_lines(const OeDeleteRun& run, std::int32_t header);

// Whether a company code names a linked inventory for deletion: two ASCII
// letters or digits other than "00" (blank is not linked).
bool oe_delete_in_linked(const char* code);
