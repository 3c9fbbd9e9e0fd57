// Order numbers of Prepare Orders (oe/oe_prepare.h): the duplicate test over
// the order-number index, the AUTO number of control field 54 taken from
// record 0 as it is on disk, and giving a taken number back.
//
// Invariant: the caller holds record 0 of the order-line file for the whole
// of oe_assign_order_number (and oe_give_back_number), so the read, the
// increment and the write of field 54 are one step for every other station.
#include <cstdint>
#include <cstring>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/num.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_prepare.h"

namespace {

constexpr int kKeyMax = 64;
// A control record whose every number is on file would loop for ever: give
// up after this many numbers passed over.
constexpr int kPassOverLimit = 100000;

bool is_auto(const char* number) { return std::strncmp(number, AUTO_NUMBER_TEXT, 8) == 0; }

// Reads record 0 of the order-line file into its buffer (the caller holds
// its lock).
int read_control() {
  std::int32_t zero = 0;
  return rec_op(OE_GROUP_CONTROL, &zero, oe_slot[OE_FILE_ORDER_LINES], 'G');
}

int write_control() {
  std::int32_t zero = 0;
  return rec_op(OE_GROUP_CONTROL, &zero, oe_slot[OE_FILE_ORDER_LINES], 'P');
}

}  // namespace

bool oe_order_number_on_file(const char* number, std::int32_t self) {
  const int slot = oe_slot[OE_IDX_ORDER_NUMBER];
  const int key_len = oe_key_length(slot);
  if (key_len <= OE_ORDER_NUMBER_LEN || key_len > kKeyMax) return false;
  std::uint8_t key[kKeyMax] = {};
  std::memcpy(key, number, OE_ORDER_NUMBER_LEN);
  std::int32_t found = idx_search(key, OE_ORDER_NUMBER_LEN, 0, slot);
  // Equal numbers follow one another in the index; the order's own key is
  // passed over.
  while (found > 0 && std::memcmp(key, number, OE_ORDER_NUMBER_LEN) == 0) {
    if (found != self) return true;
    found = idx_search(key, key_len, 1, slot);
  }
  return false;
}

int oe_assign_order_number(OeNumberTaken* taken) {
  taken->took = false;
  char number[OE_ORDER_NUMBER_LEN + 1] = {};
  int rc = oe_get_header_field(OE_HDR_ORDER_NUMBER.number, number);
  if (rc != RC_OK) return rc;
  if (!is_auto(number)) {
    if (oe_order_number_on_file(number, oe_prep.order_rec)) return OE_MSG_NUMBER_ON_FILE;
    std::memcpy(taken->number, number, sizeof taken->number);
    return RC_OK;
  }
  rc = read_control();
  if (rc != RC_OK) return rc;
  const int line = oe_slot[OE_FILE_ORDER_LINES];
  char next[OE_ORDER_NUMBER_LEN + 1] = {};
  rc = dd_get_field(OE_GROUP_CONTROL, OE_CTL_NEXT_ORDER_NUMBER.number, next, line);
  if (rc != RC_OK) return rc;
  char mine[OE_ORDER_NUMBER_LEN + 1];
  for (int n = 0;; ++n) {
    std::memcpy(mine, next, sizeof mine);
    num_increment_text(next, OE_ORDER_NUMBER_LEN);
    if (!oe_order_number_on_file(mine, 0) || n >= kPassOverLimit) break;
  }
  rc = dd_put_field(OE_GROUP_CONTROL, OE_CTL_NEXT_ORDER_NUMBER.number, next, line);
  if (rc == RC_OK) rc = write_control();
  if (rc != RC_OK) return rc;
  taken->took = true;
  std::memcpy(taken->number, mine, sizeof taken->number);
  return oe_put_header_field(OE_HDR_ORDER_NUMBER.number, mine);
}

int oe_give_back_number(const OeNumberTaken& taken) {
  if (!taken.took) return RC_OK;
  int rc = read_control();
  if (rc != RC_OK) return rc;
  rc = dd_put_field(OE_GROUP_CONTROL, OE_CTL_NEXT_ORDER_NUMBER.number, taken.number,
                    oe_slot[OE_FILE_ORDER_LINES]);
  return rc == RC_OK ? write_control() : rc;
}
