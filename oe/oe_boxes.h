// The boxes of an order and a discount added to all its lines: the box walk
// by number, a new box put into the chain in number order, and the discount
// for all lines of the totals page.
//
// The order header is in oe_slot[1]'s buffer (its record oe_prep.order_rec),
// the boxes in file 8 (oe_slot[8]), chained from header 47/48 through box
// 66/67 in ascending box number, kind 'M', field 65 the order. The caller
// serialises its changes to one order's chains (record 0 of the box file).
#pragma once

#include <cstdint>

// The box walk's result.
struct OeBoxFound {
  std::int32_t recno;     // the box's record, 0 when it is new
  std::int32_t position;  // a new box goes after this one (0: in front)
};

// Walks the order's boxes for `number` (stopping at the first higher
// number). Found: that box is in the box buffer. Not found: the box buffer
// cleared and 94 := number, 65 := the order, 98 := 'M'. 0 or a read code.
[[nodiscard]] int oe_find_box(int number, OeBoxFound* found);

// Adds the new box in the box buffer after found.position and writes the
// header's first and last box (47/48) into the header buffer and its
// record. 0, -1 when no record could be added, or a rewrite's code.
[[nodiscard]] int oe_add_box(const OeBoxFound& found);

// Adds `percent` to the discount percent of every line of the order that is
// neither a text line nor deleted (each then at least 0 and at most 100),
// taking the line's totals and line tax out before and back after, and puts
// each line. 0 or the first failure's code.
[[nodiscard]] int oe_discount_all_lines(double percent);
