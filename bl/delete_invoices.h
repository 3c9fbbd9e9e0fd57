// Delete Invoices (KXBL51): the routines of one Delete that its tests reach.
// They run once KXBL51 has opened its files, or on the billing files a test
// opened in bl_slot (bl/bl_records.h) after bl51_begin.
//
// A deletion goes from the front of every chain: before a member goes, its
// owner's first link (header 44 and 47, line 47 and 87, serial 47) takes the
// member's next and is written, so that a stopped deletion leaves an invoice
// whose chains start at members still there, and a second Delete finishes
// it. A member found free, or whose owner field (65) or box kind (98) names
// another owner, ends that chain's walk.
//
// Giving back: a line whose 125 names an order line, while order entry is
// linked and the invoice has not begun to post (header 50 'U', a line 90
// 'I' or 'B'), gives its shipped quantity (74) back to that order line
// (74 lowered, 83 raised by it) under the order line's waiting lock, once
// the invoice line itself is deleted: a line is never given back twice. An
// order line found free or of another item (68) is left alone.
#pragma once

#include <cstdint>

// The order-entry file 2 of the company in control field 56 (billing file
// 2's record 0, read here) opened shared when that code links order entry
// (two letters or digits, not "00"): its slot, else -1.
[[nodiscard]] int bl51_open_order_lines();
// The program's state made ready for a run on files already open:
// `order_lines` the slot of the linked order-entry file 2, -1 not linked.
void bl51_begin(int order_lines);
// Finds the invoice to delete: 0 with its header locked, read into the
// header slot's buffer and shown; 45 when the user backed out.
[[nodiscard]] int bl51_find_invoice();
// One Delete from the menu: find, ARE YOU SURE, delete.
void bl51_delete_invoice();
// Deletes header record `header` (locked, in its buffer) and all it owns.
// 0; the first failing code (reported by the record layer), what is left of
// the invoice kept.
[[nodiscard]] int bl51_delete_records(std::int32_t header);
// The chains of the owner in the buffers: the header's lines (with what they
// own, given back as above), a line's serial records (with their boxes), a
// box chain of an owner of kind 'M', 'D' or 'S' in `owner_slot`. 0 or a code.
[[nodiscard]] int bl51_delete_lines(std::int32_t header, bool give_back);
[[nodiscard]] int bl51_delete_serials(std::int32_t line);
[[nodiscard]] int bl51_delete_boxes(int owner_slot, std::int32_t owner, char kind);
// The last invoice-number key found (12 bytes).
const std::uint8_t* bl51_last_key();
