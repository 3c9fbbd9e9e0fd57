// The writes of an order line added, changed or deleted, with what follows
// them in the order and the item: the line's chain, its quantities, its line
// tax, the order's totals and header, and the commitment in inventory. The
// quantity and discount rules the line entry checks are here too.
//
// The order header is in oe_slot[1]'s buffer (its record oe_prep.order_rec,
// held under its record lock by the caller), the line in oe_slot[2]'s. Every
// routine puts the header before it returns, so the first and last line
// (44/45), the totals, the bill status (50) and the pending inventory update
// (123) are on file as soon as a line is. A line is added to the order's
// chain while record 0 of the box file is held (the order's lock against
// other stations' chain inserts); that lock is given back on every way out.
// A commitment locks the item record while it rewrites it (oe_commit_change)
// and runs once record 0 of the box file is free again.
//
// Order: the line entered in the line buffer (its values as the user left
// them), then one of oe_store_new_line, oe_store_changed_line (with the values
// remembered before the entry) or oe_store_deleted_line.
#pragma once

#include <cstdint>

// Messages of the line entry (section 0).
inline constexpr int OE_MSG_PERCENT_TOO_LARGE = 81;
inline constexpr int OE_MSG_QUANTITY_SIGN = 309;
inline constexpr int OE_MSG_BELOW_BILLED_PICKED = 600;

// The smallest discount percent a stored percent can hold.
inline constexpr double OE_PERCENT_FLOOR = -214748.3647;

// A line's values before a change.
struct OeLineBefore {
  double qty = 0;
  double price = 0;
  double weight = 0;
  double percent = 0;
  char flag = 'N';
  std::int32_t item = 0;  // field 71
};

// The values of the line in the line buffer.
OeLineBefore oe_line_before();

// Whether a changed ordered quantity may stand: OE_MSG_QUANTITY_SIGN when it
// is 0 while the old one was not, or has the other sign;
// OE_MSG_BELOW_BILLED_PICKED when it lies below what is billed and picked
// (|new| < |billed + picked|); else 0.
int oe_quantity_refusal(double old_qty, double new_qty, double billed, double picked);

// The discount percent of a net typed for a gross: (1 - net / gross) x 100
// rounded to four places into *percent, 0 when the gross is 0. False (and
// *percent untouched) when it lies below OE_PERCENT_FLOOR.
bool oe_percent_from_net(double gross, double net, double* percent);

// Adds the line in the line buffer as the order's last line: 83 := 73, the
// links cleared, 65 := the order; under record 0 of the box file the line
// added and appended; then valued (77 := net), 122 := the quantity on a stock
// line, its line tax, put; header 44/45, 123 := 1, 50 := 'N' and the header
// put; record 0 given back; then the totals (group 24 shown when show, the
// credit test's message), the header put again and a quantity above 0
// committed. 0 with *recno the new line; -1 when no record
// could be added (nothing changed on file); or the failing step's code.
[[nodiscard]] int oe_store_new_line(std::int32_t* recno, bool show);

// Writes line `recno` changed from `before` (its new values in the line
// buffer, 73 the new quantity as entered): 73 set by the quantity rule (83
// and, on a stock line, 122 follow the difference; header 123 := 1 then, and
// 50 := 'N' when it grew); the old line tax and totals out when the line had
// an item record, the new ones in when it has one; the line put; the
// difference committed when the old quantity was above 0; the header put.
// 0 or the failing step's code.
[[nodiscard]] int oe_store_changed_line(std::int32_t recno, const OeLineBefore& before, bool show);

// Deletes line `recno` (in the line buffer) as the order keeps it: its totals
// and line tax out, its quantity (above 0) taken back from the commitment,
// 71 := -2 and the line put (it stays in the chain); header 123 := 1 and the
// header put. 0 or the failing step's code.
[[nodiscard]] int oe_store_deleted_line(std::int32_t recno, bool show);
