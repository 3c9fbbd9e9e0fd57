// The numbers the kit's demo data set (kit/dict/) holds and takes next, for
// the tests that add records to a demo copy or count what is there: a test
// takes them from here, so that a record added to the demo moves them in one
// place. Keep them equal to the dictionaries' records and control fields.
#pragma once

#include <cstdint>
#include <string>

namespace demo {

// Orders 1001-1012 are records 1-12 of order-entry file 1; order-entry
// control 54 holds the next number.
inline constexpr int kOrders = 12;
inline constexpr int kNextOrder = 1013;
// Order 1010, record 10, is drop-shipped (header 51 'Y', its lines 93 'Y').
inline constexpr int kDropShipOrderRecord = 10;
// Their lines are records 1-26 of order-entry file 2.
inline constexpr int kOrderLines = 26;

// WIDGET-100 (item record 1), on most demo orders: its committed quantity.
inline constexpr double kWidgetCommitted = 37;

// The next order number as stored (8 characters, right-justified), and as
// typed into a right-justified number field.
inline std::string next_order_text() { return "    " + std::to_string(kNextOrder); }
inline std::string next_order_typed() { return std::to_string(kNextOrder); }

// An order number `n` after the next one as stored ("    1014" for 1) and
// as typed ("1014").
inline std::string order_text(int n) { return "    " + std::to_string(kNextOrder + n); }
inline std::string order_typed(int n) { return std::to_string(kNextOrder + n); }

// The last demo order as typed.
inline std::string last_order_typed() { return std::to_string(kNextOrder - 1); }

}  // namespace demo
