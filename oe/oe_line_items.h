// The item of an order line (or of an invoice line, which keeps the order
// line's field numbers): its price group and unit class, its price for a
// quantity and a price level, the quantity available, a non-inventory line,
// a commitment of a changed quantity in the item, and the line totals.
//
// The routines work on the inventory slots of oe_in_slot (items 1, stock
// records 6, price groups 11, unit classes 13) and on the line slot they are
// given; oe_add_line_totals on the order header (oe_slot[1]). The item is
// the record in oe_in_slot[1]'s buffer; oe_load_price_group leaves its price
// group in oe_in_slot[11]'s buffer (cleared when it has none) and its unit
// class in oe_unit_class (oe/oe_unit.h), which the conversions use.
//
// Order: read the item; oe_load_price_group; then oe_price_level,
// oe_item_price and oe_available_quantity as the line is entered;
// oe_commit_change reads and rewrites the item under its record lock, so the
// item buffer holds the item as written afterwards.
#pragma once

#include <cstdint>

// Whether the last oe_load_price_group found a price group.
extern bool oe_price_group_loaded;

// The item's price group: from item field 9, record p of the price-group
// file; while today lies in its period (64 <= today <= 65) its field 66
// replaces it; a record not in use ends the search. The unit class (item
// 14) is loaded, or none when 0 or not in use. The record number of the
// price group, 0 none.
std::int32_t oe_load_price_group(std::int32_t today);

// The price level of a price class (header 25): field 52 + class of the
// price group, 0 for class 0 or without a price group.
int oe_price_level(int price_class);

// The item's price for `quantity` (selling unit) at the price level: the
// base price (item 120) in the selling unit goes into line 86; level 255
// takes the last quantity break not above the quantity (stock unit), another
// level the price record of exactly that level; line 75 := the price. The
// price comes back too (0 when the item has none).
double oe_item_price(double quantity, int level, int line_slot);

// On hand (item 140) less committed (142) when the inventory keeps
// commitments, in the selling unit.
double oe_available_quantity();

// A non-inventory line in the line buffer. Mode > 0: the attached charge
// `charge` as a line of the control's non-inventory item (117, 118, 119),
// its quantity kept; mode 0 and -1: the typed item text with "Non-Inventory
// Item", price 0. Tax flag 'N' on an exempt order, else control 120 (mode >
// 0) or 'Y'. 0 or a field code.
[[nodiscard]] int oe_non_inventory_line(int mode, int line_slot, const char* typed, double charge);

// Commits a change of a stock line's quantity (selling unit) in its item:
// only with inventory linked and the line's item record (71) above 0; the
// item locked (waiting) and read, the quantity converted to the stock unit,
// and, unless the line is a drop-ship line ('Y' in 93) or the inventory
// keeps no commitments, item 142 += it (four places); the item written and
// unlocked. 0 or the code of the failing step (the lock given back).
[[nodiscard]] int oe_commit_change(double quantity, int line_slot);

// The line totals into the order header: 28 += quantity x unit weight
// (setting 3), 34 += gross, 35 += -discount, the header-level tax of the
// net, the order total; with show, group 24 shown. Then the credit test:
// message 132 when the customer has a credit limit and order total +
// exposure exceeds it. True when the limit was exceeded.
bool oe_add_line_totals(double quantity, double price, double unit_weight, double percent,
                        char tax_flag, bool show);
