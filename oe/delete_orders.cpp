// Delete Orders (KXOE51): the user removes one order at a time for good,
// found by its order number, customer number, customer name, customer P.O.
// or salesperson, after ARE YOU SURE; what the order still holds committed
// goes back to the linked inventory.
//
// Screens (kit/screens/KXOE.toml, program 51): groups 2-6 the search field of
// each mode on one row (";" alone or ";0" moves to the next mode), group 7
// the order found (header fields of file 1).
// Files: order-entry files 1-10 exclusive for the whole run (a station that
// has them open keeps the program out: the open reports and chains to the
// module menu); inventory files 1, 3, 6, 9 and 10 of the linked company
// exclusive for one Delete. No record stays locked between steps.
// Writes: deletes the order's header, lines, serial records and boxes
// (oe/oe_delete.h), lowers or deletes its commitment records and rewrites
// the items' committed quantities.
#include "oe/delete_orders.h"

#include <cstdint>
#include <cstring>

#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_commit.h"
#include "oe/oe_delete.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"

namespace {

constexpr int kProgram = 51;
constexpr int kAccessSection = 4;
constexpr int kNoMore = 5;
constexpr int kNotOnFile = 33;
constexpr int kInvalid = 62;
constexpr int kGOrder = 7;
constexpr int kModes = 5;
constexpr int kKeySize = 48;  // the longest key (34) with room
constexpr int kSearchSize = 32;

// One search mode: its index, key length, header field and screen group.
struct Mode {
  int index;
  int key_len;
  FieldRef source;  // {0, 0}: a typed number (salesperson)
  int group;
};

constexpr Mode kMode[kModes] = {
    {OE_IDX_ORDER_NUMBER, 12, OE_HDR_ORDER_NUMBER, 2},
    {OE_IDX_CUSTOMER_NUMBER, 10, OE_HDR_CUSTOMER_NUMBER, 3},
    {OE_IDX_CUSTOMER_NAME, 34, OE_HDR_CUSTOMER_NAME, 4},
    {OE_IDX_CUSTOMER_PO, 12, OE_HDR_CUSTOMER_PO, 5},
    {OE_IDX_SALESPERSON, 6, {0, 0}, 6},
};

struct State {
  int mode = 0;  // 0-4: modes 1-5
  std::uint8_t last_key[kModes][kKeySize] = {};
  char search[kSearchSize] = {};
  bool in_linked = false;
  char in_company[4] = {};
  std::int32_t header = 0;
  int in_files[OE_SLOT_TABLE] = {};
};

State* st = nullptr;

// ---- start-up ----

void open_order_files() {
  FileListEntry list[OE_FILE_COUNT + 1];
  for (int f = 1; f <= OE_FILE_COUNT; ++f)
    list[f - 1] = {static_cast<std::int16_t>(f), DD_EXCLUSIVE, &oe_slot[f]};
  list[OE_FILE_COUNT] = {0, 0, nullptr};
  (void)dd_open_files(OE_MODULE, ses_company, list);
}

void bind_variables() {
  for (const Mode& m : kMode) (void)form_bind_var('S', m.group, 1, st->search);
}

void start() {
  pf_sprintf(ses_title, "Delete Orders");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.00");
  ses_program_number = kProgram;
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(1);
  oe_clear_slots();
  open_order_files();
  bind_variables();
}

// ---- the inventory of one Delete ----

constexpr int kInFiles[] = {IN_FILE_ITEMS, IN_IDX_ITEM_NUMBER, IN_FILE_ITEM_STOCK,
                            IN_FILE_COMPONENTS, IN_FILE_COMMITMENTS};
constexpr int kInCount = static_cast<int>(sizeof kInFiles / sizeof kInFiles[0]);

void inventory_list(FileListEntry* list) {
  for (int i = 0; i < kInCount; ++i)
    list[i] = {static_cast<std::int16_t>(kInFiles[i]), DD_EXCLUSIVE, &oe_in_slot[kInFiles[i]]};
  list[kInCount] = {0, 0, nullptr};
}

// Reads the control record and opens the inventory files when linked.
void open_inventory() {
  std::int32_t zero = 0;
  st->in_linked = false;
  const int l = oe_slot[OE_FILE_ORDER_LINES];
  if (rec_op(REC_GROUP_CONTROL, &zero, l, 'G') != RC_OK) return;
  char code[8] = {};
  if (dd_get_field(OE_CTL_IN_COMPANY.group, OE_CTL_IN_COMPANY.number, code, l) != RC_OK) return;
  if (!oe_delete_in_linked(code)) return;
  pf_snprintf(st->in_company, sizeof st->in_company, "%.2s", code);
  FileListEntry list[kInCount + 1];
  inventory_list(list);
  (void)dd_open_files(IN_MODULE, st->in_company, list);
  st->in_linked = true;
}

void close_inventory() {
  if (!st->in_linked) return;
  FileListEntry list[kInCount + 1];
  inventory_list(list);
  (void)rec_close_list(list);
  for (int& s : oe_in_slot) s = -1;
  st->in_linked = false;
}

// ---- locating the order ----

void show_mode() {
  const int g = kMode[st->mode].group;
  form_frame(g);
  (void)form_paint(g);
}

std::size_t typed_length(const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// The search of the mode for the entered text: the record found (the key
// found becomes the mode's last key), or 0 after its message; -1 after
// message 62 (a salesperson that is no number).
std::int32_t search_mode() {
  const Mode& m = kMode[st->mode];
  const int slot = oe_slot[m.index];
  std::uint8_t key[kKeySize] = {};
  const std::size_t len = typed_length(st->search);
  std::int32_t found = 0;
  if (len == 0) {
    std::memcpy(key, st->last_key[st->mode], kKeySize);
    found = idx_search(key, m.key_len, 1, slot);
    if (found <= 0) {
      char name[24];
      pf_snprintf(name, sizeof name, "KXOE%s01.DAT", ses_company);
      (void)msg_report(0, kNoMore, name);
      return 0;
    }
  } else {
    int sig = static_cast<int>(len);
    if (m.source.number == 0) {
      std::int16_t number = 0;
      if (num_parse_int(st->search, &number) != RC_OK) {
        (void)msg_report(0, kInvalid, nullptr);
        return -1;
      }
      key[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) >> 8);
      key[1] = static_cast<std::uint8_t>(number & 0xFF);
      sig = 2;
    } else {
      std::memcpy(key, st->search, len);
    }
    found = idx_search(key, sig, 0, slot);
    if (found <= 0) {
      (void)msg_report(0, kNotOnFile, nullptr);
      return 0;
    }
  }
  std::memcpy(st->last_key[st->mode], key, kKeySize);
  return found;
}

}  // namespace

int oe51_locate_order() {
  for (;;) {
    show_mode();
    st->search[0] = 0;
    int status = 0;
    const int g = kMode[st->mode].group;
    if (form_enter(g, 0, &status) == RC_BACK) return RC_BACK;
    if (status == -1) {
      st->mode = (st->mode + 1) % kModes;
      continue;
    }
    const std::int32_t found = search_mode();
    if (found <= 0) continue;
    std::int32_t n = found;
    if (rec_op(REC_GROUP_DATA, &n, oe_slot[OE_FILE_ORDER_HEADERS], 'G') != RC_OK) continue;
    st->header = found;
    (void)form_paint(kGOrder);
    (void)form_show_group(kGOrder, 0);
    return RC_OK;
  }
}

namespace {

OeDeleteRun run51() { return OeDeleteRun{st->in_linked, false, 0}; }

// The last keys of modes 2, 3, 4 and 1 take the order's fields.
void keep_last_keys() {
  const int h = oe_slot[OE_FILE_ORDER_HEADERS];
  for (int mode : {1, 2, 3, 0}) {
    char text[kKeySize] = {};
    if (dd_get_field(2, kMode[mode].source.number, text, h) != RC_OK) continue;
    std::memset(st->last_key[mode], 0, kKeySize);
    std::memcpy(st->last_key[mode], text, std::strlen(text));
  }
}

}  // namespace

// The routines of the deletion, each the shared one of order entry
// (oe/oe_delete.h, oe/oe_commit.h) with this program's options: every item
// with components explodes, whatever its kit flag.
int oe51_delete_lines(std::int32_t header) { return oe_delete_lines(run51(), header); }
int oe51_release_line() { return oe_delete_release_line(run51()); }
int oe51_release_commitments(std::int32_t item, double quantity, const OeCommitMatch& m) {
  return oe_release_line(item, -quantity, m, false, 0);
}
int oe51_find_commitment(std::int32_t item, std::int32_t first, const OeCommitMatch& m,
                         std::int32_t* found) {
  return oe_commit_find(item, first, m, found);
}
int oe51_chain_unlink(OrderChain* chain, std::int32_t recno) {
  return oe_chain_remove(chain, recno);
}
int oe51_delete_serials(std::int32_t line) { return oe_delete_serials(line); }
int oe51_delete_boxes(int slot, std::int32_t owner, char kind) {
  return oe_delete_boxes(slot, owner, kind);
}

// One Delete: the inventory opened, the order found and confirmed, deleted.
void oe51_delete_order() {
  open_inventory();
  for (;;) {
    if (oe51_locate_order() == RC_BACK) break;
    if (msg_are_you_sure() != 1) {
      form_frame(kGOrder);
      continue;
    }
    keep_last_keys();
    (void)oe_delete_order(run51(), st->header);
    break;
  }
  (void)form_blank_group(kGOrder, 0);
  form_frame(kGOrder);
  form_frame(kMode[st->mode].group);
  close_inventory();
}

void KXOE51() {
  State state;
  st = &state;
  start();
  static const char* const kItems[] = {"", "Delete"};
  for (;;) {
    if (menu_select(kItems, 1, 0) != 1) continue;
    if (const int rc = acc_check(OE_MODULE, ses_company, ACC_DELETE); rc != RC_OK) {
      (void)msg_report(kAccessSection, rc, nullptr);
      continue;
    }
    oe51_delete_order();
  }
}
