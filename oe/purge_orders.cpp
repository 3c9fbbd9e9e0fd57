// Purge Expired/Completed (KXOE53): the user removes for good every order
// that a set of ranges selects - all of them ("Expired"), or only those
// whose lines are all finished ("Completed") - after ARE YOU SURE; what the
// orders still hold committed goes back to the linked inventory.
//
// Screens (kit/screens/KXOE.toml, program 53): group 1 the captions, 2 the
// order-number range, 3 the customer-number range, 4 the customer-name,
// salesperson and ship-date ranges; Escape goes back one group.
// Files: order-entry files 1-10 exclusive for the whole run (a station that
// has them open keeps the program out: the open reports and chains to the
// module menu); inventory files 1, 3, 6, 9 and 10 of the linked company
// exclusive from the start. No record stays locked between steps.
// Writes: deletes each selected order with its lines, serial records and
// boxes (oe/oe_delete.h), lowers or deletes its commitment records and
// rewrites the items' committed quantities.
#include "oe/purge_orders.h"

#include <cstring>

#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_delete.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"

namespace {

constexpr int kProgram = 53;
constexpr int kAccessSection = 4;
constexpr int kGBackground = 1;
constexpr int kGOrder = 2;
constexpr int kGCustomer = 3;
constexpr int kGOther = 4;
constexpr int kOrderLen = 8;
constexpr int kCustomerLen = 6;
constexpr int kNameLen = 30;
constexpr int kKeySize = 16;
constexpr int kKeySig = 12;
constexpr double kLastDay = 73049;  // "12/31/99"

int get(FieldRef f, void* v, int slot) { return dd_get_field(f.group, f.number, v, slot); }

// The bound as it compares: NULs for an empty From, else blank-filled.
void bound(const char* text, int width, bool from, unsigned char* out) {
  const std::size_t len = std::strlen(text);
  if (from && len == 0) {
    std::memset(out, 0, static_cast<std::size_t>(width));
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width));
  std::memcpy(out, text, len < static_cast<std::size_t>(width) ? len : width);
}

bool in_text_range(FieldRef f, int width, const char* lo, const char* hi) {
  char value[64] = {};
  if (get(f, value, oe_slot[OE_FILE_ORDER_HEADERS]) != RC_OK) return false;
  unsigned char v[64], a[64], b[64];
  bound(value, width, false, v);
  bound(lo, width, true, a);
  bound(hi, width, false, b);
  const auto w = static_cast<std::size_t>(width);
  return std::memcmp(a, v, w) <= 0 && std::memcmp(v, b, w) <= 0;
}

// Reads line r of header `header` into the line buffer: 0 when it is the
// order's, 1 when the walk ends at it (free, another order's), or a read's
// code.
int read_line(std::int32_t header, std::int32_t r) {
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  int rc = rec_is_free(r, l);
  if (rc == RC_OK) return 1;
  if (rc != RC_IN_USE) return rc;
  std::int32_t n = r;
  std::int32_t owner = 0;
  rc = rec_op(REC_GROUP_DATA, &n, l, 'G');
  if (rc == RC_OK) rc = get(OE_LINE_ORDER_REC, &owner, l);
  if (rc != RC_OK) return rc;
  return owner == header ? 0 : 1;
}

bool line_finished(bool billing_linked) {
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  double ordered = 0, billed = 0, back = 0, picked = 0;
  (void)get(OE_LINE_QTY_ORDERED, &ordered, l);
  (void)get(OE_LINE_QTY_BILLED, &billed, l);
  (void)get(OE_LINE_QTY_BACKORDERED, &back, l);
  (void)get(OE_LINE_QTY_PICKED, &picked, l);
  if (!billing_linked) return ordered == 0 || back == 0;
  return (ordered == 0 && billed == 0) || (billed != 0 && back == 0 && picked == 0);
}

OeDeleteRun run53(bool in_linked) { return OeDeleteRun{in_linked, true, 0}; }

}  // namespace

void oe53_defaults(Oe53Selection* s) {
  *s = Oe53Selection{};
  std::memset(s->to_order, 'z', kOrderLen);
  std::memset(s->to_customer, 'z', kCustomerLen);
  std::memset(s->to_name, 'z', kNameLen);
  s->to_salesperson = 32767;
  s->to_date = kLastDay;
}

bool oe53_order_completed(std::int32_t header, bool billing_linked) {
  std::int32_t r = 0;
  if (get(OE_HDR_FIRST_LINE, &r, oe_slot[OE_FILE_ORDER_HEADERS]) != RC_OK) return false;
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  RecordFileHeader h{};
  const std::int32_t limit = rec_read_header(&h, l) == RC_OK ? h.capacity : 0;
  for (std::int32_t steps = 0; r > 0 && steps < limit; ++steps) {
    const int at = read_line(header, r);
    if (at == 1) break;
    if (at != RC_OK) return false;  // a line that cannot be read is not known finished
    std::int32_t item = 0;
    (void)get(OE_LINE_ITEM_REC, &item, l);
    if (item != ITEM_REC_TEXT_LINE && !line_finished(billing_linked)) return false;
    if (get(OE_LINE_NEXT, &r, l) != RC_OK) return false;
  }
  return true;
}

bool oe53_order_selected(const Oe53Selection& s, std::int32_t header) {
  const int h = oe_slot[OE_FILE_ORDER_HEADERS];
  std::int16_t salesperson = 0;
  std::int32_t ship = 0;
  if (get(OE_HDR_SALESPERSON, &salesperson, h) != RC_OK || get(OE_HDR_SHIP_DATE, &ship, h) != 0)
    return false;
  if (!in_text_range(OE_HDR_ORDER_NUMBER, kOrderLen, s.from_order, s.to_order) ||
      !in_text_range(OE_HDR_CUSTOMER_NUMBER, kCustomerLen, s.from_customer, s.to_customer) ||
      !in_text_range(OE_HDR_CUSTOMER_NAME, kNameLen, s.from_name, s.to_name))
    return false;
  if (salesperson < s.from_salesperson || salesperson > s.to_salesperson) return false;
  if (ship < static_cast<std::int32_t>(s.from_date) || ship > static_cast<std::int32_t>(s.to_date))
    return false;
  if (!s.completed) return true;
  std::int32_t zero = 0;
  char billing[8] = {};
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  if (rec_op(REC_GROUP_CONTROL, &zero, l, 'G') != RC_OK ||
      get(OE_CTL_BL_COMPANY, billing, l) != RC_OK)
    return false;
  return oe53_order_completed(header, oe_delete_in_linked(billing));
}

int oe53_delete_lines(std::int32_t header, bool in_linked) {
  return oe_delete_lines(run53(in_linked), header);
}
int oe53_release_line(bool in_linked) { return oe_delete_release_line(run53(in_linked)); }
int oe53_read_commitment(std::int32_t item, const OeCommitMatch& m, std::int32_t* found) {
  std::int32_t n = item;
  std::int32_t first = 0;
  int rc = rec_op(REC_GROUP_DATA, &n, oe_in_slot[IN_FILE_ITEMS], 'G');
  if (rc == RC_OK) rc = get(IN_ITEM_FIRST_COMMIT, &first, oe_in_slot[IN_FILE_ITEMS]);
  if (rc == RC_OK) rc = oe_commit_find(item, first, m, found);
  return rc;
}
int oe53_release_commitments(std::int32_t item, double quantity, const OeCommitMatch& m) {
  return oe_release_line(item, -quantity, m, true, 0);
}
int oe53_find_commitment(std::int32_t item, std::int32_t first, const OeCommitMatch& m,
                         std::int32_t* found) {
  return oe_commit_find(item, first, m, found);
}
int oe53_chain_unlink(OrderChain* chain, std::int32_t recno) {
  return oe_chain_remove(chain, recno);
}
int oe53_recount_committed(std::int32_t item) { return oe51_recount_committed(item); }
int oe53_delete_serials(std::int32_t line) { return oe_delete_serials(line); }
int oe53_delete_boxes(int slot, std::int32_t owner, char kind) {
  return oe_delete_boxes(slot, owner, kind);
}

int oe53_purge(const Oe53Selection& s, bool in_linked) {
  std::uint8_t key[kKeySize] = {};
  std::memcpy(key, s.from_order, std::strlen(s.from_order));
  const int h = oe_slot[OE_FILE_ORDER_HEADERS];
  for (;;) {
    const std::int32_t n = idx_search(key, kKeySig, 1, oe_slot[OE_IDX_ORDER_NUMBER]);
    if (n <= 0) return RC_OK;
    std::int32_t r = n;
    int rc = rec_op(REC_GROUP_DATA, &r, h, 'G');
    if (rc != RC_OK) return rc;
    if (!oe53_order_selected(s, n)) continue;
    rc = oe_delete_order(run53(in_linked), n);
    if (rc != RC_OK) return rc;
  }
}

namespace {

struct State {
  Oe53Selection sel;
  bool in_linked = false;
  char in_company[4] = {};
};

State* st = nullptr;

// ---- start-up ----

constexpr int kInFiles[] = {IN_FILE_ITEMS, IN_IDX_ITEM_NUMBER, IN_FILE_ITEM_STOCK,
                            IN_FILE_COMPONENTS, IN_FILE_COMMITMENTS};
constexpr int kInCount = static_cast<int>(sizeof kInFiles / sizeof kInFiles[0]);

void open_files() {
  FileListEntry list[OE_FILE_COUNT + 1];
  for (int f = 1; f <= OE_FILE_COUNT; ++f)
    list[f - 1] = {static_cast<std::int16_t>(f), DD_EXCLUSIVE, &oe_slot[f]};
  list[OE_FILE_COUNT] = {0, 0, nullptr};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  std::int32_t zero = 0;
  char code[8] = {};
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  if (rec_op(REC_GROUP_CONTROL, &zero, l, 'G') != RC_OK || get(OE_CTL_IN_COMPANY, code, l) != 0 ||
      !oe_delete_in_linked(code))
    return;
  pf_snprintf(st->in_company, sizeof st->in_company, "%.2s", code);
  FileListEntry in[kInCount + 1];
  for (int i = 0; i < kInCount; ++i)
    in[i] = {static_cast<std::int16_t>(kInFiles[i]), DD_EXCLUSIVE, &oe_in_slot[kInFiles[i]]};
  in[kInCount] = {0, 0, nullptr};
  (void)dd_open_files(IN_MODULE, st->in_company, in);
  st->in_linked = true;
}

void bind_variables() {
  Oe53Selection& s = st->sel;
  (void)form_bind_var('S', kGOrder, 1, s.from_order);
  (void)form_bind_var('S', kGOrder, 2, s.to_order);
  (void)form_bind_var('S', kGCustomer, 1, s.from_customer);
  (void)form_bind_var('S', kGCustomer, 2, s.to_customer);
  (void)form_bind_var('S', kGOther, 1, s.from_name);
  (void)form_bind_var('S', kGOther, 2, s.to_name);
  (void)form_bind_var('S', kGOther, 3, &s.from_salesperson);
  (void)form_bind_var('S', kGOther, 4, &s.to_salesperson);
  (void)form_bind_var('S', kGOther, 5, &s.from_date);
  (void)form_bind_var('S', kGOther, 6, &s.to_date);
}

void start() {
  pf_sprintf(ses_title, "Purge Expired/Completed");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = kProgram;
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kGBackground);
  oe_clear_slots();
  open_files();
  bind_variables();
}

void blank_ranges() {
  for (int g : {kGOrder, kGCustomer, kGOther}) (void)form_blank_group(g, 0);
}

// Whether the inventory company of the control record still names the one
// whose files are open.
bool still_linked() {
  if (!st->in_linked) return false;
  std::int32_t zero = 0;
  char code[8] = {};
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  return rec_op(REC_GROUP_CONTROL, &zero, l, 'G') == RC_OK &&
         get(OE_CTL_IN_COMPANY, code, l) == 0 && oe_delete_in_linked(code) &&
         std::strncmp(code, st->in_company, 2) == 0;
}

}  // namespace

// The ranges and ARE YOU SURE: true to purge, false when the user backed out
// of the order-number range (the ranges blanked).
bool oe53_select(bool completed) {
  oe53_defaults(&st->sel);
  st->sel.completed = completed;
  for (int g : {kGOrder, kGCustomer, kGOther}) (void)form_show_group(g, 0);
  const int groups[] = {kGOrder, kGCustomer, kGOther};
  int at = 0;
  int from_last = 0;  // -2: the group is entered again at its last field
  for (;;) {
    int status = from_last;
    from_last = 0;
    if (at < 3) {
      if (form_enter(groups[at], 0, &status) == RC_BACK) {
        if (at == 0) {
          blank_ranges();
          return false;
        }
        --at;
        from_last = -2;
      } else {
        ++at;
      }
      continue;
    }
    if (msg_are_you_sure() == 1) return true;
    at = 0;
  }
}

void KXOE53() {
  State state;
  st = &state;
  start();
  static const char* const kItems[] = {"", "Expired", "Completed"};
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice != 1 && choice != 2) continue;
    if (const int rc = acc_check(OE_MODULE, ses_company, ACC_PURGE); rc != RC_OK) {
      (void)msg_report(kAccessSection, rc, nullptr);
      continue;
    }
    if (!oe53_select(choice == 2)) continue;
    (void)oe53_purge(st->sel, still_linked());
    blank_ranges();
  }
}
