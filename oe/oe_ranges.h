// The order ranges of the order-entry reports (Outstanding Orders, Backorder
// Notices): the bounds of order number, customer number, customer name and
// salesperson, the test of an order against them, the keys of a walk over an
// order index or the line item-number index between a low and a high key,
// and the walk itself.
//
// Text bounds: order and customer number are compared as whole texts, blank
// padded to the field's width (a typed "100" right-justified to "     100"
// leaves out "    1001"); a bound that is compared over its own length (the
// customer name, the item number, the vendor) counts only its text without
// trailing blanks, so a typed "SM" bounds by prefix and the default blanks
// and 'z's pass every value.
//
// Keys: the high key is built from a buffer filled with 0xFF into which the
// high bounds are stored (a prefix bound padded with 0xFF rather than
// blanks, so that the walk reaches every value the prefix takes in), with
// record number 2147483647; the low key from the low bounds with record
// number 0. Nothing here writes a record.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int OE_RANGE_KEY_SIZE = 64;
inline constexpr std::int32_t OE_RANGE_LAST_RECORD = 2147483647;
inline constexpr std::int16_t OE_RANGE_LAST_SALESPERSON = 32767;

struct OeOrderBounds {
  char order_from[9] = {}, order_to[9] = {};
  char customer_from[7] = {}, customer_to[7] = {};
  char name_from[31] = {}, name_to[31] = {};
  std::int16_t sales_from = 0, sales_to = OE_RANGE_LAST_SALESPERSON;
};

// The low and high keys of a walk and the compared length (the key with its
// record number).
struct OeKeyRange {
  std::uint8_t low[OE_RANGE_KEY_SIZE] = {}, high[OE_RANGE_KEY_SIZE] = {};
  int length = 0;
};

// Fills text with n copies of c and its NUL.
void oe_fill_text(char* text, int n, char c);

// The defaults: numbers and names from blanks to 'z' over their widths,
// salespersons 0-32767.
void oe_order_bounds_reset(OeOrderBounds* b);

// Pads a typed text bound with blanks to n characters (the form may leave it
// shorter).
void oe_pad_text(char* text, int n);

// Whether value (n bytes) lies within from..to compared over each bound's
// length without trailing blanks.
bool oe_text_within_prefix(const char* value, const char* from, const char* to, int n);

// Whether value (n bytes) lies within from..to as whole texts.
bool oe_text_within(const char* value, const char* from, const char* to, int n);

// Whether the order in the headers slot's buffer lies within the number,
// customer, name and salesperson bounds.
bool oe_order_within(const OeOrderBounds& b, int headers);

// The keys over order index key_slot (data slot headers) from the bounds.
// 0, or idx_build_key's code. The header buffer is overwritten.
[[nodiscard]] int oe_order_keys(const OeOrderBounds& b, int headers, int key_slot,
                                OeKeyRange* range);

// The keys over the line item-number index key_slot (data slot lines) from
// the item bounds (21 characters). 0, or idx_build_key's code. The line
// buffer is overwritten.
[[nodiscard]] int oe_item_keys(const char* from, const char* to, int lines, int key_slot,
                               OeKeyRange* range);

// Walks the keys of key_slot from range.low to range.high, calling visit
// with each record number. 0 at the end of the keys (-33, -5 or a key above
// the high key); otherwise the search's code, after message code in section
// 0 with file_name.
int oe_walk_range(const OeKeyRange& range, int key_slot, const char* file_name,
                  void (*visit)(std::int32_t record));

// Binds report variable `number` of `section` to size bytes at value when the
// loaded layout has that variable (a layout kept in its file answers for
// itself), so that a layout without it is no error.
void oe_bind_report_var(int section, int number, void* value, std::size_t size);
template <typename T>
void oe_bind_report(int section, int number, T& value) {
  oe_bind_report_var(section, number, &value, sizeof value);
}
