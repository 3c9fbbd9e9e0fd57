// The order ranges of the order-entry reports (see oe_ranges.h).
#include "oe/oe_ranges.h"

#include <cstring>

#include "lib/dd.h"
#include "lib/form.h"
#include "lib/idx.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "oe/oe_records.h"

namespace {

// Scans at most n bytes, so a bound filled to its full width needs no NUL. The NUL is found before
// blanks are stripped: "SM" followed by blanks gives 2, and an all-blank bound gives 0.
int text_length(const char* bound, int n) {
  int len = 0;
  while (len < n && bound[len] != '\0') ++len;
  while (len > 0 && bound[len - 1] == ' ') --len;
  return len;
}

// value against bound over the bound's length: <0, 0, >0.
int compare_prefix(const char* value, const char* bound, int n) {
  // A zero length makes memcmp return 0, so a blank bound equals every value, whether it is the
  // low or the high one. Bytes of value past the bound's text are ignored: "SMITH" against "SM" is
  // 0.
  return std::memcmp(value, bound, static_cast<std::size_t>(text_length(bound, n)));
}

// A bound as the high key stores it: its text, then 0xFF to n characters.
void high_text(char* out, const char* bound, int n) {
  // out needs n + 1 bytes. "SM" over 30 becomes SM and 28 bytes of 0xFF, which sorts above
  // "SMITH"; a blank bound becomes all 0xFF and so sets no upper limit.
  const int len = text_length(bound, n);
  std::memcpy(out, bound, static_cast<std::size_t>(len));
  std::memset(out + len, 0xFF, static_cast<std::size_t>(n - len));
  out[n] = '\0';
}

// A whole-text bound as stored: blank padded.
void whole_text(char* out, const char* bound, int n) {
  // Copies n + 1 bytes whatever the text's length, so bound must be an array of at least that
  // size. Whatever follows an early NUL is then overwritten with blanks.
  std::memcpy(out, bound, static_cast<std::size_t>(n + 1));
  oe_pad_text(out, n);
}

// Stores all four bounds whichever index is wanted, so the same buffer serves any key_slot passed
// to idx_build_key.
void put_order_bounds(int headers, const char* order, const char* customer, const char* name,
                      std::int16_t sales) {
  (void)dd_put_field(2, OE_HDR_ORDER_NUMBER.number, order, headers);
  (void)dd_put_field(2, OE_HDR_CUSTOMER_NUMBER.number, customer, headers);
  (void)dd_put_field(2, OE_HDR_CUSTOMER_NAME.number, name, headers);
  (void)dd_put_field(2, OE_HDR_SALESPERSON.number, &sales, headers);
}

}  // namespace

void oe_fill_text(char* text, int n, char c) {
  std::memset(text, c, static_cast<std::size_t>(n));
  text[n] = '\0';
}

void oe_order_bounds_reset(OeOrderBounds* b) {
  oe_fill_text(b->order_from, 8, ' ');
  oe_fill_text(b->order_to, 8, 'z');
  oe_fill_text(b->customer_from, 6, ' ');
  oe_fill_text(b->customer_to, 6, 'z');
  oe_fill_text(b->name_from, 30, ' ');
  oe_fill_text(b->name_to, 30, 'z');
  b->sales_from = 0;
  b->sales_to = OE_RANGE_LAST_SALESPERSON;
}

void oe_pad_text(char* text, int n) {
  // strnlen stops at n, so text without a NUL is accepted, but the array must hold n + 1 bytes for
  // the final NUL.
  const int used = static_cast<int>(strnlen(text, static_cast<std::size_t>(n)));
  if (used < n) std::memset(text + used, ' ', static_cast<std::size_t>(n - used));
  text[n] = '\0';
}

bool oe_text_within_prefix(const char* value, const char* from, const char* to, int n) {
  return compare_prefix(value, from, n) >= 0 && compare_prefix(value, to, n) <= 0;
}

bool oe_text_within(const char* value, const char* from, const char* to, int n) {
  // Room for n up to 31. Only the bounds are padded here; value must already be blank padded to n
  // bytes.
  char low[32], high[32];
  whole_text(low, from, n);
  whole_text(high, to, n);
  const auto len = static_cast<std::size_t>(n);
  return std::memcmp(low, value, len) <= 0 && std::memcmp(value, high, len) <= 0;
}

bool oe_order_within(const OeOrderBounds& b, int headers) {
  char order[9] = {}, customer[7] = {}, name[31] = {};
  std::int16_t sales = 0;
  (void)dd_get_field(2, OE_HDR_ORDER_NUMBER.number, order, headers);
  (void)dd_get_field(2, OE_HDR_CUSTOMER_NUMBER.number, customer, headers);
  (void)dd_get_field(2, OE_HDR_CUSTOMER_NAME.number, name, headers);
  (void)dd_get_field(2, OE_HDR_SALESPERSON.number, &sales, headers);
  // A NUL sorts below a blank, so an unpadded "100" would compare lower than the same number in a
  // padded bound.
  oe_pad_text(order, 8);
  oe_pad_text(customer, 6);
  oe_pad_text(name, 30);
  return oe_text_within(order, b.order_from, b.order_to, 8) &&
         oe_text_within(customer, b.customer_from, b.customer_to, 6) &&
         oe_text_within_prefix(name, b.name_from, b.name_to, 30) && sales >= b.sales_from &&
         sales <= b.sales_to;
}

int oe_order_keys(const OeOrderBounds& b, int headers, int key_slot, OeKeyRange* range) {
  char order[9], customer[7], name[31];
  *range = OeKeyRange{};
  // Cleared before each of the two keys, so that nothing from an earlier record or from the other
  // bound gets into the key.
  rec_clear_buffer(headers);
  whole_text(order, b.order_to, 8);
  whole_text(customer, b.customer_to, 6);
  high_text(name, b.name_to, 30);
  put_order_bounds(headers, order, customer, name, b.sales_to);
  // With the largest record number, the high key sorts no lower than any entry having the same
  // field values, so duplicates at the upper bound are still walked.
  int rc = idx_build_key(range->high, OE_RANGE_LAST_RECORD, headers, key_slot, &range->length);
  if (rc != RC_OK) return rc;
  rec_clear_buffer(headers);
  whole_text(order, b.order_from, 8);
  whole_text(customer, b.customer_from, 6);
  // The low name is padded with blanks, not 0xFF: "SM" and blanks sorts before "SMITH", so the
  // walk starts ahead of the names it must take in.
  whole_text(name, b.name_from, 30);
  put_order_bounds(headers, order, customer, name, b.sales_from);
  return idx_build_key(range->low, 0, headers, key_slot, &range->length);
}

int oe_item_keys(const char* from, const char* to, int lines, int key_slot, OeKeyRange* range) {
  char item[22];
  *range = OeKeyRange{};
  rec_clear_buffer(lines);
  // A high bound of "AB" becomes AB and 19 bytes of 0xFF, so items such as "AB-100" stay inside
  // the range.
  high_text(item, to, 21);
  (void)dd_put_field(2, OE_LINE_ITEM_NUMBER.number, item, lines);
  int rc = idx_build_key(range->high, OE_RANGE_LAST_RECORD, lines, key_slot, &range->length);
  if (rc != RC_OK) return rc;
  rec_clear_buffer(lines);
  whole_text(item, from, 21);
  (void)dd_put_field(2, OE_LINE_ITEM_NUMBER.number, item, lines);
  return idx_build_key(range->low, 0, lines, key_slot, &range->length);
}

int oe_walk_range(const OeKeyRange& range, int key_slot, const char* file_name,
                  void (*visit)(std::int32_t record)) {
  // A working copy, since range is const and the search moves this key forward on each pass.
  std::uint8_t key[OE_RANGE_KEY_SIZE];
  std::memcpy(key, range.low, sizeof key);
  const auto length = static_cast<std::size_t>(range.length);
  for (;;) {
    const std::int32_t r = idx_search(key, range.length, 1, key_slot);
    if (r == -33 || r == -5 || r == 0) return RC_OK;
    if (r < 0) {
      (void)msg_report(0, static_cast<int>(-r), file_name);
      return static_cast<int>(-r);
    }
    // Tested before the visit, so a record beyond the high key is never passed on. The length
    // takes in the record number as well as the fields.
    if (std::memcmp(key, range.high, length) > 0) return RC_OK;
    visit(r);
  }
}

void oe_bind_report_var(int section, int number, void* value, std::size_t size) {
  const FormElement* e = report_context.table;
  // With no element table loaded there is nothing to check against, so the bind is attempted
  // anyway.
  bool found = e == nullptr;
  for (; e != nullptr && !e->is_end() && !found; ++e)
    found =
        e->is_field() && e->group() == section && e->number() == number && e->ch(FE_VARDATA) == 'V';
  if (found) (void)form_bind_var('R', section, number, value, size);
}
