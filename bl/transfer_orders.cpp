// Transfer Orders From OE (KXBL03): the billing office turns picked orders of
// the linked order-entry company into invoices, chosen by ranges (Range
// Orders) or one by one (Specific Orders), and may hand the new invoices on
// to Prepare Invoices.
//
// Screens (kit/screens/KXBL.toml, program 3): group 1 the background, 2 the
// seventeen range fields, 3 the order in hand, 4 the invoice made, 5 the
// Specific command, 6 an entry number, 7 a table row (ten positions), 8-10
// the order number, customer number and customer name keys, 11 an entry's
// two options.
// Files: billing 1-9 shared; receivables 1 and 2 shared and 12 for look-up
// (company of BlControl 55); order entry 1, 2, 3, 6, 7, 8, 9 shared (company
// of BlControl 56, when it is not "00").
// Locks: each order header from its reading until its transfer is done (an
// order another station holds is passed over); record 0 of the invoice-line
// file while an invoice number is taken; chain neighbours one at a time.
// Writes: invoices (billing 1-4), the orders' lines, serials, boxes and
// status, BlControl 54, and the station's work file (bl/transfer_orders.h).
#include <cstring>

#include "bl/bl_pricing.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/transfer_orders.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"

namespace {

constexpr int kSection = 0;
constexpr int kMsgNotLinked = 172;
constexpr int kMsgEndOfFile = 5;
constexpr int kMsgLocked = 6;
constexpr int kMsgKeyNotFound = 33;
constexpr int kEntries = 100;
constexpr int kEntrySize = 8;
constexpr int kRowsPerPage = 10;
constexpr int kPages = kEntries / kRowsPerPage;
constexpr int kKeySize = 64;

enum Group {
  kGBackground = 1,
  kGRanges = 2,
  kGOrder = 3,
  kGInvoice = 4,
  kGCommand = 5,
  kGEntry = 6,
  kGRow = 7,
  kGOrderKey = 8,
  kGCustomerKey = 9,
  kGNameKey = 10,
  kGOptions = 11,
};

// The three searches of a specific order: the order-number, customer-number
// and customer-name indexes of the order file, with their key groups.
struct Search {
  int index;
  int group;
  int length;  // key length with the record number
};
constexpr Search kSearches[3] = {{OE_IDX_ORDER_NUMBER, kGOrderKey, 12},
                                 {OE_IDX_CUSTOMER_NUMBER, kGCustomerKey, 10},
                                 {OE_IDX_CUSTOMER_NAME, kGNameKey, 34}};

struct State {
  bool linked = false;
  char oe_company[3] = "00";
  char ar_company[3] = "00";
  std::uint8_t* table = nullptr;  // 100 entries of 8 bytes
  // Range screen variables (dates as doubles holding day numbers).
  double order_date_from = 0, order_date_to = 0;
  double line_date_from = 0, line_date_to = 0;
  double ship_date_from = 0, ship_date_to = 0;
  // Specific Orders.
  char command[2] = "A";
  char entry_text[3] = "";
  char row_number[3] = "";
  char row_order[9] = "";
  char row_name[31] = "";
  char row_bill[2] = "";
  char row_list[2] = "";
  char opt_bill[2] = "N";
  char opt_list[2] = "N";
  char keys[3][31] = {};
  std::uint8_t last_key[3][kKeySize] = {};
  bool have_last[3] = {};
  int search = 0;
  int page = 1;
};
State* st = nullptr;

// ---- the specific table (explicit bytes: record BE32, two option texts) ----

std::int32_t entry_record(int n) {
  const std::uint8_t* e = st->table + (n - 1) * kEntrySize;
  return static_cast<std::int32_t>((std::uint32_t(e[0]) << 24) | (e[1] << 16) | (e[2] << 8) | e[3]);
}
void set_entry(int n, std::int32_t record, const char* bill, const char* list) {
  std::uint8_t* e = st->table + (n - 1) * kEntrySize;
  e[0] = static_cast<std::uint8_t>(record >> 24);
  e[1] = static_cast<std::uint8_t>(record >> 16);
  e[2] = static_cast<std::uint8_t>(record >> 8);
  e[3] = static_cast<std::uint8_t>(record);
  e[4] = static_cast<std::uint8_t>(bill[0]);
  e[5] = 0;
  e[6] = static_cast<std::uint8_t>(list[0]);
  e[7] = 0;
}
char entry_option(int n, int which) {
  return static_cast<char>(st->table[(n - 1) * kEntrySize + 4 + 2 * which]);
}

// ---- start-up ----

void bind_variables() {
  Bl03Ranges& r = bl03.ranges;
  const int g = kGRanges;
  (void)form_bind_var('S', g, 1, r.order_from);
  (void)form_bind_var('S', g, 2, r.order_to);
  (void)form_bind_var('S', g, 3, r.customer_from);
  (void)form_bind_var('S', g, 4, r.customer_to);
  (void)form_bind_var('S', g, 5, r.name_from);
  (void)form_bind_var('S', g, 6, r.name_to);
  (void)form_bind_var('S', g, 7, &st->order_date_from);
  (void)form_bind_var('S', g, 8, &st->order_date_to);
  (void)form_bind_var('S', g, 9, &st->line_date_from);
  (void)form_bind_var('S', g, 10, &st->line_date_to);
  (void)form_bind_var('S', g, 11, &st->ship_date_from);
  (void)form_bind_var('S', g, 12, &st->ship_date_to);
  (void)form_bind_var('S', g, 13, &r.salesperson_from);
  (void)form_bind_var('S', g, 14, &r.salesperson_to);
  (void)form_bind_var('S', g, 15, r.complete_only);
  (void)form_bind_var('S', g, 16, r.bill_all);
  (void)form_bind_var('S', g, 17, r.list);
  (void)form_bind_var('S', kGCommand, 1, st->command);
  (void)form_bind_var('S', kGEntry, 1, st->entry_text);
  (void)form_bind_var('S', kGRow, 1, st->row_number);
  (void)form_bind_var('S', kGRow, 2, st->row_order);
  (void)form_bind_var('S', kGRow, 3, st->row_name);
  (void)form_bind_var('S', kGRow, 4, st->row_bill);
  (void)form_bind_var('S', kGRow, 5, st->row_list);
  for (int i = 0; i < 3; ++i) (void)form_bind_var('S', kSearches[i].group, 1, st->keys[i]);
  (void)form_bind_var('S', kGOptions, 1, st->opt_bill);
  (void)form_bind_var('S', kGOptions, 2, st->opt_list);
}

void read_control() {
  std::int32_t zero = 0;
  const int lines = bl_slot[BL_FILE_INVOICE_LINES];
  if (rec_op(REC_GROUP_CONTROL, &zero, lines, 'G') != RC_OK) pgm_chain("P00");
  (void)bl_pricing_load_control(lines);
  (void)bl_pricing_load_carriers();
  char code[3];
  (void)oe_linked_company(BL_CTL_AR_COMPANY, lines, code);
  std::memcpy(st->ar_company, code, 3);
  (void)oe_linked_company(BL_CTL_OE_COMPANY, lines, code);
  std::memcpy(st->oe_company, code, 3);
  // Order entry counts as linked unless its company is "00" (or not a code).
  st->linked = std::strcmp(st->oe_company, "00") != 0 && ses_company_code_valid(st->oe_company);
}

void open_files() {
  bl_clear_slots();
  oe_clear_slots();
  FileListEntry bl[10];
  for (int f = 1; f <= BL_FILE_COUNT; ++f)
    bl[f - 1] = {static_cast<std::int16_t>(f), DD_SHARED, &bl_slot[f]};
  bl[BL_FILE_COUNT] = {0, 0, nullptr};
  (void)dd_open_files(BL_MODULE, ses_company, bl);
  read_control();
  form_set_decimals(bl_decimals);
  if (ses_company_code_valid(st->ar_company)) {
    FileListEntry ar[] = {{AR_FILE_CUSTOMERS, DD_SHARED, &oe_ar_slot[AR_FILE_CUSTOMERS]},
                          {AR_IDX_CUSTOMER_NUMBER, DD_SHARED, &oe_ar_slot[AR_IDX_CUSTOMER_NUMBER]},
                          {AR_FILE_TAX_CODES, DD_LOOKUP, &oe_ar_slot[AR_FILE_TAX_CODES]},
                          {0, 0, nullptr}};
    (void)dd_open_files(AR_MODULE, st->ar_company, ar);
  }
  if (!st->linked) return;
  FileListEntry oe[8];
  int i = 0;
  for (int f : {1, 2, 3, 6, 7, 8, 9})
    oe[i++] = {static_cast<std::int16_t>(f), DD_SHARED, &oe_slot[f]};
  oe[i] = {0, 0, nullptr};
  (void)dd_open_files(OE_MODULE, st->oe_company, oe);
}

// ---- Range Orders ----

void ranges_from_screen() {
  Bl03Ranges& r = bl03.ranges;
  r.order_date_from = static_cast<std::int32_t>(st->order_date_from);
  r.order_date_to = static_cast<std::int32_t>(st->order_date_to);
  r.line_date_from = static_cast<std::int32_t>(st->line_date_from);
  r.line_date_to = static_cast<std::int32_t>(st->line_date_to);
  r.ship_date_from = static_cast<std::int32_t>(st->ship_date_from);
  r.ship_date_to = static_cast<std::int32_t>(st->ship_date_to);
}

void start_values() {
  bl03_start_values(&bl03.ranges);
  st->order_date_from = st->line_date_from = st->ship_date_from = 0;
  st->order_date_to = st->line_date_to = st->ship_date_to = DATE_LAST_DAY;
}

// One order by its header record: locked (passed over when another station
// holds it), read, transferred when `in_range`, unlocked. Non-zero ends the run.
int transfer_record(std::int32_t record, char bill_all, char list, bool ranged) {
  const int h = oe_slot[OE_FILE_ORDER_HEADERS];
  if (lock_acquire_record(record, h) != RC_OK) return 0;
  std::int32_t n = record;
  int rc = rec_op(REC_GROUP_DATA, &n, h, 'G');
  if (rc == RC_OK) {
    bl03.order_record = record;
    rc = (!ranged || bl03_order_in_range()) ? bl03_transfer_order(bill_all, list) : 0;
  }
  (void)lock_release_record(record, h);
  return rc;
}

// The walk of the order-number index from the from-number to the to-number.
void range_walk() {
  const int key_slot = oe_slot[OE_IDX_ORDER_NUMBER];
  const Bl03Ranges& r = bl03.ranges;
  char from[9];
  char to[9];
  pf_sprintf(from, "%-8.8s", r.order_from);
  pf_sprintf(to, "%-8.8s", r.order_to);
  std::uint8_t key[kKeySize] = {};
  std::memcpy(key, from, 8);
  for (;;) {
    const std::int32_t record = idx_search(key, 12, 1, key_slot);
    if (record <= 0) {
      if (record != -33 && record != -5) msg_report(kSection, static_cast<int>(-record), nullptr);
      return;
    }
    if (std::memcmp(key, from, 8) < 0) continue;
    if (std::memcmp(key, to, 8) > 0) return;
    if (transfer_record(record, r.bill_all[0], r.list[0], true) != 0) return;
  }
}

void bl03_range_orders() {
  start_values();
  (void)form_paint(kGRanges);
  (void)form_show_group(kGRanges, 0);
  int status = 0;
  for (;;) {
    if (form_enter(kGRanges, 0, &status) == RC_BACK) return;
    if (msg_are_you_sure() != 0) break;
    status = -2;
  }
  ranges_from_screen();
  form_frame(kGBackground);
  (void)form_paint(kGBackground);
  if (bl03_open_handoff() != RC_OK) return;
  range_walk();
  bl03_finish_handoff();
}

// ---- Specific Orders ----

void show_row(int n) {
  const int pos = (n - 1) % kRowsPerPage + 1;
  pf_sprintf(st->row_number, "%2d", n == kEntries ? 0 : n);
  if (n == kEntries) std::strcpy(st->row_number, "00");
  st->row_order[0] = st->row_name[0] = st->row_bill[0] = st->row_list[0] = '\0';
  const std::int32_t record = entry_record(n);
  if (record != 0) {
    const int h = oe_slot[OE_FILE_ORDER_HEADERS];
    std::int32_t r = record;
    if (rec_op(REC_GROUP_DATA, &r, h, 'g') == RC_OK) {
      (void)dd_get_field(2, OE_HDR_ORDER_NUMBER.number, st->row_order, h);
      (void)dd_get_field(2, OE_HDR_CUSTOMER_NAME.number, st->row_name, h);
    }
    st->row_bill[0] = entry_option(n, 0);
    st->row_bill[1] = '\0';
    st->row_list[0] = entry_option(n, 1);
    st->row_list[1] = '\0';
  }
  (void)form_show_group(kGRow, pos);
}

void show_page(int page) {
  st->page = page;
  for (int i = 1; i <= kRowsPerPage; ++i) show_row((page - 1) * kRowsPerPage + i);
}

// The next page holding entries after the current one, else page 1.
void next_page() {
  for (int p = st->page + 1; p <= kPages; ++p)
    for (int i = 1; i <= kRowsPerPage; ++i)
      if (entry_record((p - 1) * kRowsPerPage + i) != 0) return show_page(p);
  show_page(1);
}

int key_index_slot(int s) { return oe_slot[kSearches[s].index]; }

// One search with the current key: 1 found (the header in its buffer), 0
// not (reported), -1 when the header is locked elsewhere (reported).
int search_once(int s, std::int32_t* record) {
  const Search& k = kSearches[s];
  std::uint8_t key[kKeySize] = {};
  const char* typed = st->keys[s];
  int len = static_cast<int>(std::strlen(typed));
  while (len > 0 && typed[len - 1] == ' ') --len;
  std::int32_t found = 0;
  if (len == 0) {
    if (st->have_last[s]) std::memcpy(key, st->last_key[s], sizeof key);
    found = idx_search(key, k.length, 1, key_index_slot(s));
  } else {
    std::memcpy(key, typed, static_cast<std::size_t>(len));
    if (s == 0) {  // order numbers are held right-aligned
      char right[9];
      pf_sprintf(right, "%8.8s", typed);
      std::memcpy(key, right, 8);
      len = 8;
    }
    found = idx_search(key, len, 0, key_index_slot(s));
  }
  if (found <= 0) {
    char name[16];
    pf_sprintf(name, "KXOE%s01.DAT", st->oe_company);
    if (len == 0)
      msg_report(kSection, kMsgEndOfFile, name);
    else
      msg_report(kSection, kMsgKeyNotFound, nullptr);
    return 0;
  }
  std::memcpy(st->last_key[s], key, sizeof key);
  st->have_last[s] = true;
  std::int32_t r = found;
  const int rc = rec_op(REC_GROUP_DATA, &r, oe_slot[OE_FILE_ORDER_HEADERS], 'g');
  if (rc == RC_LOCKED) {
    char name[16];
    pf_sprintf(name, "KXOE%s01.DAT", st->oe_company);
    msg_report(kSection, kMsgLocked, name);
    return -1;
  }
  if (rc != RC_OK) return 0;
  *record = found;
  return 1;
}

// Asks for an order by one of the three keys (a jump to the end switches to
// the next key): 0 with *record, or 45 on Escape.
int bl03_find_order(std::int32_t* record) {
  for (;;) {
    const Search& k = kSearches[st->search];
    int status = 0;
    std::memset(st->keys[st->search], 0, sizeof st->keys[st->search]);
    form_frame(k.group);
    (void)form_paint(k.group);
    (void)form_show_group(k.group, 0);
    const int rc = form_enter(k.group, 0, &status);
    if (rc == RC_BACK) return RC_BACK;
    if (status == -1) {
      (void)form_blank_group(k.group, 0);
      st->search = (st->search + 1) % 3;
      continue;
    }
    if (search_once(st->search, record) == 1) {
      (void)form_show_group(kGOrder, 0);
      return RC_OK;
    }
    msg_shown = 0;
  }
}

// Enters the two options of entry n on its row: 0, or 45.
int enter_options(int n) {
  const int pos = (n - 1) % kRowsPerPage + 1;
  int status = 0;
  (void)form_show_group(kGOptions, pos);
  return form_enter(kGOptions, pos, &status);
}

void add_entry() {
  int n = 1;
  while (n <= kEntries && entry_record(n) != 0) ++n;
  if (n > kEntries) {
    msg_report(kSection, RC_INVALID, nullptr);
    return;
  }
  show_page((n - 1) / kRowsPerPage + 1);
  std::int32_t record = 0;
  if (bl03_find_order(&record) != RC_OK) return;
  if (enter_options(n) == RC_BACK) return;
  set_entry(n, record, st->opt_bill, st->opt_list);
  show_row(n);
}

// Asks an entry number (group 6; "00" is 100, 'R' turns the page): the
// entry, 0 for 'R', -1 on Escape.
int ask_entry() {
  (void)form_paint(kGEntry);
  for (;;) {
    int status = 0;
    st->entry_text[0] = '\0';
    if (form_enter(kGEntry, 0, &status) == RC_BACK) return -1;
    if (st->entry_text[0] == 'R') return 0;
    int n = (st->entry_text[0] - '0') * 10 + (st->entry_text[1] - '0');
    if (std::strcmp(st->entry_text, "00") == 0) n = kEntries;
    const bool digits = st->entry_text[0] >= '0' && st->entry_text[0] <= '9' &&
                        st->entry_text[1] >= '0' && st->entry_text[1] <= '9';
    if (digits && n >= 1 && n <= kEntries && entry_record(n) != 0) return n;
    msg_report(kSection, RC_INVALID, nullptr);
  }
}

void process_entries() {
  if (msg_are_you_sure() == 0) return;
  form_frame(kGBackground);
  (void)form_paint(kGBackground);
  if (bl03_open_handoff() != RC_OK) return;
  for (int n = 1; n <= kEntries; ++n) {
    const std::int32_t record = entry_record(n);
    if (record == 0) continue;
    if (transfer_record(record, entry_option(n, 0), entry_option(n, 1), false) != 0) break;
  }
  bl03_finish_handoff();
}

void bl03_specific_orders() {
  std::memset(st->table, 0, kEntries * kEntrySize);
  bl03_start_values(&bl03.ranges);
  std::strcpy(st->opt_bill, "N");
  std::strcpy(st->opt_list, "N");
  std::strcpy(st->command, "A");
  (void)form_paint(kGCommand);
  show_page(1);
  for (;;) {
    int status = 0;
    if (form_enter(kGCommand, 0, &status) == RC_BACK) return;
    const char c = st->command[0];
    if (c == 'R') {
      next_page();
    } else if (c == 'Q') {
      process_entries();
      return;
    } else if (c == 'A') {
      add_entry();
    } else {
      const int n = ask_entry();
      if (n == 0) next_page();
      if (n <= 0) continue;
      if (c == 'D') {
        set_entry(n, 0, " ", " ");
        show_page(st->page);
      } else {
        st->opt_bill[0] = entry_option(n, 0);
        st->opt_list[0] = entry_option(n, 1);
        if (enter_options(n) != RC_BACK) set_entry(n, entry_record(n), st->opt_bill, st->opt_list);
        show_row(n);
      }
    }
  }
}

}  // namespace

void KXBL03() {
  pf_sprintf(ses_title, "Transfer Orders From OE");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = 3;
  (void)pgm_startup();
  State state;
  st = &state;
  bl03 = Bl03State{};
  bl_pricing = BlPricing{};
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kGBackground);
  open_files();
  bl03.today = date_to_day(ses_work_date_text);
  state.table = static_cast<std::uint8_t*>(mem_alloc(kEntries * kEntrySize));
  if (state.table == nullptr) mem_out_of_memory(kSection, kEntries * kEntrySize);
  start_values();
  bind_variables();
  const char* items[] = {"", "Range Orders", "Specific Orders"};
  for (;;) {
    if (!state.linked) msg_report(kSection, kMsgNotLinked, nullptr);
    const int choice = menu_select(items, 2, 0);
    if (!state.linked) continue;
    form_frame(kGBackground);
    (void)form_paint(kGBackground);
    if (choice == 1) bl03_range_orders();
    if (choice == 2) bl03_specific_orders();
    form_frame(kGBackground);
    (void)form_paint(kGBackground);
  }
}
