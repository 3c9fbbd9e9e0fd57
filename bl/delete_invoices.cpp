// Delete Invoices (KXBL51): the user removes one invoice at a time for good,
// found by its invoice number, after ARE YOU SURE and under the Delete code:
// its lines, their serial/lot records and every box of the header, the lines
// and the serial records go, and each line that came from an order line
// gives its shipped quantity back to that order line as back-ordered.
//
// Screens (kit/screens/KXBL.toml, program 51): group 2 the invoice number
// (variable 124) with the header fields of the invoice found.
// Files: billing files 1-4 and 6-9 shared; order-entry file 2 of the company
// in control field 56 when it is two letters or digits other than "00". The
// header is locked from its finding until it is deleted or N is answered;
// an order line is locked (waiting) while it is given back.
// Writes: deletes the invoice's records from the front of their chains
// (bl/delete_invoices.h), rewrites the order lines given back.
#include "bl/delete_invoices.h"

#include <cstring>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_delete.h"
#include "oe/oe_records.h"

namespace {

constexpr int kProgram = 51;
constexpr int kAccessSection = 4;
constexpr int kGInvoice = 2;
constexpr int kKeySize = 12;  // invoice number (8) and record number
constexpr int kNumberLen = 8;
constexpr int kNoMore = 5;
constexpr int kItemLen = 21;
constexpr long kWalkLimit = 1000000;  // a chain longer than any file: a loop

struct State {
  std::uint8_t last_key[kKeySize] = {};
  char number[kNumberLen + 1] = {};
  std::int32_t header = 0;
  int order_lines = -1;  // order-entry file 2 of the linked company
};

State* st = nullptr;
State idle_state;  // the state of bl51_begin when no program runs

int slot(int file) { return bl_slot[file]; }

int get_record(int s, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, s, 'G'); }
int put_record(int s, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, s, 'P'); }
int delete_record(int s, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, s, 'D'); }

template <typename T>
int field(int s, FieldRef f, T* value) {
  return dd_get_field(f.group, f.number, value, s);
}

void header_file_name(char* name, std::size_t size) {
  pf_snprintf(name, size, "KXBL%s01.DAT", ses_company);
}

// ---- start-up ----

void open_billing_files() {
  static constexpr int kFiles[] = {
      BL_FILE_INVOICE_HEADERS, BL_FILE_INVOICE_LINES, BL_FILE_LINE_SERIALS,    BL_FILE_BOXES,
      BL_IDX_INVOICE_NUMBER,   BL_IDX_CARRIER,        BL_IDX_PROCESS_SEQUENCE, BL_IDX_LINE_ACCOUNT};
  constexpr int kCount = static_cast<int>(sizeof kFiles / sizeof kFiles[0]);
  FileListEntry list[kCount + 1];
  for (int i = 0; i < kCount; ++i)
    list[i] = {static_cast<std::int16_t>(kFiles[i]), DD_SHARED, &bl_slot[kFiles[i]]};
  list[kCount] = {0, 0, nullptr};
  (void)dd_open_files(BL_MODULE, ses_company, list);
}

}  // namespace

int bl51_open_order_lines() {
  std::int32_t zero = 0;
  const int l = slot(BL_FILE_INVOICE_LINES);
  if (rec_op(REC_GROUP_CONTROL, &zero, l, 'G') != RC_OK) return -1;
  char code[8] = {};
  if (field(l, BL_CTL_OE_COMPANY, code) != RC_OK) return -1;
  if (!oe_delete_in_linked(code)) return -1;
  code[2] = 0;
  int s = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(OE_FILE_ORDER_LINES), DD_SHARED, &s},
                          {0, 0, nullptr}};
  (void)dd_open_files(OE_MODULE, code, list);
  return s;
}

namespace {

void start() {
  pf_sprintf(ses_title, "Delete Invoices");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.00");
  ses_program_number = kProgram;
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(1);
  (void)form_paint(kGInvoice);
  bl_clear_slots();
  open_billing_files();
  st->order_lines = bl51_open_order_lines();
  (void)form_bind_var('S', kGInvoice, BL_HDR_INVOICE_NUMBER.number, st->number);
}

// ---- finding the invoice ----

bool is_blank(const char* text) {
  for (; *text != 0; ++text)
    if (*text != ' ') return false;
  return true;
}

// The index search of the entry: the header's record number, or 0 after
// the message (5 past the last, 33 a number not on file, an index code).
std::int32_t search_number() {
  std::uint8_t key[kKeySize] = {};
  const bool blank = is_blank(st->number);
  std::int32_t found = 0;
  if (blank) {
    std::memcpy(key, st->last_key, kKeySize);
    found = idx_search(key, kKeySize, 1, slot(BL_IDX_INVOICE_NUMBER));
  } else {
    std::memcpy(key, st->number, std::strlen(st->number));
    found = idx_search(key, kNumberLen, 0, slot(BL_IDX_INVOICE_NUMBER));
  }
  if (found > 0 || found == -RC_KEY_NOT_FOUND) std::memcpy(st->last_key, key, kKeySize);
  if (found > 0) return found;
  char name[24];
  header_file_name(name, sizeof name);
  if (found == -RC_KEY_NOT_FOUND)
    (void)msg_report(0, blank ? kNoMore : RC_KEY_NOT_FOUND, blank ? name : nullptr);
  else
    (void)msg_report(0, found < 0 ? static_cast<int>(-found) : RC_INDEX_BAD, name);
  return 0;
}

// Locks (one try) and reads the header found: 0, or the failing code after
// its report, nothing held.
int hold_header(std::int32_t n) {
  const int h = slot(BL_FILE_INVOICE_HEADERS);
  char name[24];
  header_file_name(name, sizeof name);
  if (const int rc = lock_acquire_record(n, h); rc != RC_OK) {
    (void)msg_report(0, rc, name);
    return rc;
  }
  // Free: deleted by another station since the index was searched.
  int rc = rec_is_free(n, h);
  if (rc == RC_OK) rc = RC_KEY_NOT_FOUND;
  if (rc == RC_IN_USE) {
    std::int32_t r = n;
    rc = rec_op(REC_GROUP_DATA, &r, h, 'g');
  }
  if (rc != RC_OK) {
    (void)msg_report(0, rc, rc == RC_KEY_NOT_FOUND ? nullptr : name);
    (void)lock_release_record(n, h);
  }
  return rc;
}

}  // namespace

const std::uint8_t* bl51_last_key() { return st->last_key; }

void bl51_begin(int order_lines) {
  st = &idle_state;
  *st = State{};
  st->order_lines = order_lines;
  (void)form_bind_var('S', kGInvoice, BL_HDR_INVOICE_NUMBER.number, st->number);
}

int bl51_find_invoice() {
  for (;;) {
    st->number[0] = 0;
    int status = 0;
    if (form_enter(kGInvoice, 0, &status) == RC_BACK) return RC_BACK;
    if (status == -1) continue;  // back to the first field: ask again
    const std::int32_t found = search_number();
    if (found <= 0 || hold_header(found) != RC_OK) continue;
    st->header = found;
    (void)field(slot(BL_FILE_INVOICE_HEADERS), BL_HDR_INVOICE_NUMBER, st->number);
    (void)form_show_group(kGInvoice, 0);
    return RC_OK;
  }
}

// ---- the deletion ----

namespace {

// One owner's chain of members to delete from the front.
struct Chain {
  int owner_slot;
  std::int32_t owner;
  FieldRef first;  // the owner's first-member field
  int member_slot;
  char kind;  // boxes: the owner kind in 98; 0 none
};

// Reads member r into its slot's buffer: 0 when it is the owner's, 1 when
// the walk ends at it (free, another owner's), or the read's code.
int read_member(const Chain& c, std::int32_t r) {
  int rc = rec_is_free(r, c.member_slot);
  if (rc == RC_OK) return 1;  // free
  if (rc != RC_IN_USE) return rc;
  rc = get_record(c.member_slot, r);
  std::int32_t owner = 0;
  if (rc == RC_OK) rc = field(c.member_slot, BL_LINE_HEADER_REC, &owner);
  if (rc != RC_OK) return rc;
  if (owner != c.owner) return 1;
  if (c.kind == 0) return RC_OK;
  char kind[4] = {};
  rc = field(c.member_slot, BL_BOX_OWNER_KIND, kind);
  if (rc != RC_OK) return rc;
  return kind[0] == c.kind ? RC_OK : 1;
}

// A member that could not be deleted and is still there: the owner's first
// link points at it again, so that the next Delete takes it (best effort:
// the failure is already reported).
void relink(const Chain& c, std::int32_t r) {
  if (rec_is_free(r, c.member_slot) == RC_OK) return;  // it went after all
  if (dd_put_field(c.first.group, c.first.number, &r, c.owner_slot) != RC_OK) return;
  (void)put_record(c.owner_slot, c.owner);
}

// Deletes the chain's members from the front. `owned(r)` runs on each
// member in its buffer first (its own chains); `gone(r)` after the member
// is deleted. 0 or the first failing code.
template <typename Owned, typename Gone>
int delete_chain(const Chain& c, Owned owned, Gone gone) {
  for (long walked = 0; walked < kWalkLimit; ++walked) {
    std::int32_t r = 0;
    int rc = field(c.owner_slot, c.first, &r);
    if (rc != RC_OK || r <= 0) return rc;
    rc = read_member(c, r);
    if (rc == 1) return RC_OK;
    if (rc == RC_OK) rc = owned(r);
    if (rc == RC_OK) rc = get_record(c.member_slot, r);
    std::int32_t next = 0;
    if (rc == RC_OK) rc = field(c.member_slot, BL_LINE_NEXT, &next);
    if (rc == RC_OK) rc = gone(r, true);
    if (rc == RC_OK) rc = dd_put_field(c.first.group, c.first.number, &next, c.owner_slot);
    if (rc == RC_OK) rc = put_record(c.owner_slot, c.owner);
    if (rc != RC_OK) return rc;
    rc = get_record(c.member_slot, r);
    if (rc == RC_OK) rc = delete_record(c.member_slot, r);
    if (rc != RC_OK) {
      relink(c, r);
      return rc;
    }
    rc = gone(r, false);
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

int nothing(std::int32_t) { return RC_OK; }
int nothing_gone(std::int32_t, bool) { return RC_OK; }

// Whether the invoice in the header buffer has begun to post: header 50
// 'U' or any of its lines 90 'I' or 'B'. A read failure counts as begun.
bool posting_begun() {
  const int h = slot(BL_FILE_INVOICE_HEADERS);
  const int l = slot(BL_FILE_INVOICE_LINES);
  char status[4] = {};
  if (field(h, BL_HDR_STATUS, status) != RC_OK) return true;
  if (status[0] == BL_STATUS_POSTED) return true;
  const Chain c{h, st->header, BL_HDR_FIRST_LINE, l, 0};
  std::int32_t r = 0;
  if (field(h, BL_HDR_FIRST_LINE, &r) != RC_OK) return true;
  for (long walked = 0; r > 0 && walked < kWalkLimit; ++walked) {
    const int rc = read_member(c, r);
    if (rc == 1) return false;
    char state[4] = {};
    if (rc != RC_OK || field(l, BL_LINE_POSTING_STATUS, state) != RC_OK) return true;
    if (state[0] == BL_POST_STATUS_INVENTORY || state[0] == BL_POST_STATUS_AR) return true;
    if (field(l, BL_LINE_NEXT, &r) != RC_OK) return true;
  }
  return false;
}

// What a line gives back, taken before it goes.
struct GiveBack {
  std::int32_t order_line = 0;
  double shipped = 0;
  char item[kItemLen + 3] = {};
};

// Order line g.order_line of the linked company takes back g.shipped, under
// its waiting lock, read again first; left alone when free or of another
// item. 0 or the failing code.
int give_back(const GiveBack& g) {
  const int s = st->order_lines;
  if (s < 0 || g.order_line <= 0) return RC_OK;
  int rc = lock_acquire_record_wait(g.order_line, s);
  if (rc != RC_OK) return rec_error(rc, s);
  rc = rec_is_free(g.order_line, s);
  if (rc == RC_OK) {
    // Free: its order was deleted; nothing to give back to.
  } else if (rc == RC_IN_USE) {
    rc = get_record(s, g.order_line);
    char item[kItemLen + 3] = {};
    double billed = 0, back = 0;
    if (rc == RC_OK) rc = field(s, OE_LINE_ITEM_NUMBER, item);
    if (rc == RC_OK) rc = field(s, OE_LINE_QTY_BILLED, &billed);
    if (rc == RC_OK) rc = field(s, OE_LINE_QTY_BACKORDERED, &back);
    if (rc == RC_OK && std::strcmp(item, g.item) == 0) {
      billed -= g.shipped;
      back += g.shipped;
      rc = dd_put_field(OE_LINE_QTY_BILLED.group, OE_LINE_QTY_BILLED.number, &billed, s);
      if (rc == RC_OK)
        rc = dd_put_field(OE_LINE_QTY_BACKORDERED.group, OE_LINE_QTY_BACKORDERED.number, &back, s);
      if (rc == RC_OK) rc = put_record(s, g.order_line);
    }
  }
  (void)lock_release_record(g.order_line, s);
  return rc;
}

}  // namespace

int bl51_delete_boxes(int owner_slot, std::int32_t owner, char kind) {
  const Chain c{owner_slot, owner, BL_HDR_FIRST_BOX, slot(BL_FILE_BOXES), kind};
  return delete_chain(c, nothing, nothing_gone);
}

int bl51_delete_serials(std::int32_t line) {
  const int s = slot(BL_FILE_LINE_SERIALS);
  const Chain c{slot(BL_FILE_INVOICE_LINES), line, BL_LINE_FIRST_SERIAL, s, 0};
  return delete_chain(
      c, [s](std::int32_t r) { return bl51_delete_boxes(s, r, BOX_OWNER_SERIAL); }, nothing_gone);
}

int bl51_delete_lines(std::int32_t header, bool give) {
  const int l = slot(BL_FILE_INVOICE_LINES);
  const Chain c{slot(BL_FILE_INVOICE_HEADERS), header, BL_HDR_FIRST_LINE, l, 0};
  GiveBack g;
  auto owned = [l](std::int32_t r) {
    int rc = bl51_delete_boxes(l, r, BOX_OWNER_LINE);
    if (rc == RC_OK) rc = bl51_delete_serials(r);
    return rc;
  };
  // Taken from the line before it goes; given back once it is gone.
  auto gone = [&g, give, l](std::int32_t, bool before) {
    if (!before) return give ? give_back(g) : RC_OK;
    g = GiveBack{};
    int rc = field(l, BL_LINE_ORDER_LINE, &g.order_line);
    if (rc == RC_OK) rc = field(l, BL_LINE_QTY_SHIPPED, &g.shipped);
    if (rc == RC_OK) rc = field(l, BL_LINE_ITEM_NUMBER, g.item);
    return rc;
  };
  return delete_chain(c, owned, gone);
}

int bl51_delete_records(std::int32_t header) {
  const int h = slot(BL_FILE_INVOICE_HEADERS);
  st->header = header;
  int rc = get_record(h, header);
  const bool give = rc == RC_OK && st->order_lines >= 0 && !posting_begun();
  if (rc == RC_OK) rc = bl51_delete_lines(header, give);
  if (rc == RC_OK) rc = bl51_delete_boxes(h, header, BOX_OWNER_HEADER);
  if (rc == RC_OK) rc = get_record(h, header);
  if (rc == RC_OK) rc = delete_record(h, header);
  return rc;
}

void bl51_delete_invoice() {
  for (;;) {
    if (bl51_find_invoice() == RC_BACK) break;
    if (msg_are_you_sure() != 1) {
      (void)lock_release_record(st->header, slot(BL_FILE_INVOICE_HEADERS));
      (void)form_blank_group(kGInvoice, 0);
      continue;
    }
    (void)bl51_delete_records(st->header);
    (void)lock_release_record(st->header, slot(BL_FILE_INVOICE_HEADERS));
    break;
  }
  (void)form_blank_group(kGInvoice, 0);
}

void KXBL51() {
  State state;
  st = &state;
  start();
  static const char* const kItems[] = {"", "Delete"};
  for (;;) {
    if (menu_select(kItems, 1, 0) != 1) continue;
    if (const int rc = acc_check(BL_MODULE, ses_company, ACC_DELETE); rc != RC_OK) {
      (void)msg_report(kAccessSection, rc, nullptr);
      continue;
    }
    bl51_delete_invoice();
  }
}
