// Removal of one order (oe/oe_delete.h).
#include "oe/oe_delete.h"

#include <cstring>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_commit.h"
#include "oe/oe_linked.h"

namespace {

constexpr int kItemKeySize = 26;
constexpr int kItemNumberLen = 21;
constexpr int kFirstLinkField = 47;  // first box of a header, line or serial record

int get(FieldRef f, void* v, int slot) { return dd_get_field(f.group, f.number, v, slot); }

int get_record(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'G'); }
int put_record(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'P'); }
int delete_record(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'D'); }

// One owner's chain of members to delete from the front.
struct Chain {
  int owner_slot;
  std::int32_t owner;
  int first_field;  // the owner's first-member field
  int member_slot;
  char kind;  // boxes: the owner kind in 98; 0 none
};

// Reads member r into its slot's buffer: 0 when it is the owner's, 1 when
// the walk ends at it (free, another owner's), or a read's code.
int read_member(const Chain& c, std::int32_t r) {
  int rc = rec_is_free(r, c.member_slot);
  if (rc == RC_OK) return 1;  // free
  if (rc != RC_IN_USE) return rc;
  rc = get_record(c.member_slot, r);
  std::int32_t owner = 0;
  if (rc == RC_OK) rc = dd_get_field(2, OE_LINE_ORDER_REC.number, &owner, c.member_slot);
  if (rc != RC_OK) return rc;
  if (owner != c.owner) return 1;
  if (c.kind == 0) return RC_OK;
  char kind[4] = {};
  rc = get(OE_BOX_OWNER_KIND, kind, c.member_slot);
  if (rc != RC_OK) return rc;
  return kind[0] == c.kind ? RC_OK : 1;
}

// Deletes the chain's members from the front; `before` runs on each member
// (in its slot's buffer) before it goes and may use other slots, leaving the
// member's buffer as it found it. 0 or the first failing code.
template <typename Before>
int delete_chain(const Chain& c, Before before) {
  for (;;) {
    std::int32_t r = 0;
    int rc = dd_get_field(2, c.first_field, &r, c.owner_slot);
    if (rc != RC_OK || r <= 0) return rc;
    rc = read_member(c, r);
    if (rc == 1) return RC_OK;
    if (rc == RC_OK) rc = before(r);
    std::int32_t next = 0;
    if (rc == RC_OK) rc = get(OE_LINE_NEXT, &next, c.member_slot);
    if (rc == RC_OK) rc = dd_put_field(2, c.first_field, &next, c.owner_slot);
    if (rc == RC_OK) rc = put_record(c.owner_slot, c.owner);
    if (rc != RC_OK) return rc;
    // The member again in its buffer (its own keys go with it), deleted.
    rc = get_record(c.member_slot, r);
    if (rc == RC_OK) rc = delete_record(c.member_slot, r);
    if (rc == RC_OK) continue;
    // Not deleted: the owner names it again, so a second run still finds it.
    if (dd_put_field(2, c.first_field, &r, c.owner_slot) == RC_OK)
      (void)put_record(c.owner_slot, c.owner);
    return rc;
  }
}

// The item record of a line marked deleted in Prepare Orders, found again
// by its item number: 0 when it is not on file.
std::int32_t find_item_again(int line_slot) {
  char number[kItemNumberLen + 8] = {};
  if (get(OE_LINE_ITEM_NUMBER, number, line_slot) != RC_OK) return 0;
  std::uint8_t key[kItemKeySize] = {};
  const std::size_t len = std::strlen(number);
  std::memset(key, ' ', kItemNumberLen);
  std::memcpy(key, number, len < kItemNumberLen ? len : kItemNumberLen);
  const std::int32_t r = idx_search(key, kItemNumberLen, 0, oe_in_slot[IN_IDX_ITEM_NUMBER]);
  return r > 0 ? r : 0;
}

// The match of the order's records for the line in the line slot's buffer
// (the header in the header slot's buffer).
int line_match(OeCommitMatch* m) {
  *m = OeCommitMatch{};
  int rc = get(OE_HDR_CUSTOMER_NUMBER, m->customer, oe_slot[OE_FILE_ORDER_HEADERS]);
  if (rc == RC_OK) rc = get(OE_HDR_ORDER_NUMBER, m->order, oe_slot[OE_FILE_ORDER_HEADERS]);
  if (rc == RC_OK) rc = get(OE_LINE_WAREHOUSE, &m->warehouse, oe_slot[OE_FILE_ORDER_LINES]);
  return rc;
}

}  // namespace

bool oe_delete_in_linked(const char* code) {
  auto alnum = [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  };
  return alnum(code[0]) && alnum(code[1]) && !(code[0] == '0' && code[1] == '0');
}

int oe_delete_release_line(const OeDeleteRun& run) {
  if (!run.in_linked) return RC_OK;
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  std::int32_t item = 0;
  double ordered = 0, billed = 0, back = 0, pending = 0;
  int rc = get(OE_LINE_ITEM_REC, &item, l);
  if (rc == RC_OK) rc = get(OE_LINE_QTY_ORDERED, &ordered, l);
  if (rc == RC_OK) rc = get(OE_LINE_QTY_BILLED, &billed, l);
  if (rc == RC_OK) rc = get(OE_LINE_QTY_BACKORDERED, &back, l);
  if (rc == RC_OK) rc = get(OE_LINE_QTY_TO_COMMIT, &pending, l);
  if (rc != RC_OK) return rc;
  if (item == ITEM_REC_DELETED_LINE) item = find_item_again(l);
  double g = 0;
  const double amount = oe_release_amount(ordered, billed, back, pending, &g);
  if (item <= 0 || g <= 0) return RC_OK;
  OeCommitMatch m{};
  rc = line_match(&m);
  if (rc == RC_OK) rc = oe_release_line(item, amount, m, run.kit_flag, run.section);
  return rc;
}

int oe_delete_boxes(int slot, std::int32_t owner, char kind) {
  const Chain c{slot, owner, kFirstLinkField, oe_slot[OE_FILE_BOXES], kind};
  return delete_chain(c, [](std::int32_t) { return RC_OK; });
}

int oe_delete_serials(std::int32_t line) {
  const int s = oe_slot[OE_FILE_LINE_SERIALS];
  const Chain c{oe_slot[OE_FILE_ORDER_LINES], line, OE_LINE_FIRST_SERIAL.number, s, 0};
  return delete_chain(c, [s](std::int32_t r) { return oe_delete_boxes(s, r, BOX_OWNER_SERIAL); });
}

int oe_delete_lines(const OeDeleteRun& run, std::int32_t header) {
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  const Chain c{oe_slot[OE_FILE_ORDER_HEADERS], header, OE_HDR_FIRST_LINE.number, l, 0};
  return delete_chain(c, [&run, l](std::int32_t r) {
    int rc = oe_delete_release_line(run);
    if (rc == RC_OK) rc = oe_delete_serials(r);
    if (rc == RC_OK) rc = oe_delete_boxes(l, r, BOX_OWNER_LINE);
    return rc;
  });
}

int oe_delete_order(const OeDeleteRun& run, std::int32_t header) {
  const int h = oe_slot[OE_FILE_ORDER_HEADERS];
  int rc = get_record(h, header);
  if (rc == RC_OK) rc = oe_delete_lines(run, header);
  if (rc == RC_OK) rc = oe_delete_boxes(h, header, BOX_OWNER_HEADER);
  if (rc == RC_OK) rc = get_record(h, header);
  if (rc == RC_OK) rc = delete_record(h, header);
  return rc;
}
