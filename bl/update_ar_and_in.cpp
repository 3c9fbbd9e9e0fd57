// Update A/R And IN (KXBL08): posts the printed invoices chosen by invoice
// number, date and customer ranges into the linked inventory (pass 1,
// bl/update_ar_and_in_inventory.cpp) and removes every posted invoice from
// the billing files (pass 3), with its lines, serial records and boxes.
//
// Between them the receivables pass (pass 2,
// bl/update_ar_and_in_receivables.cpp and bl/update_ar_and_in_tax.cpp)
// posts each printed invoice of the ranges to its customer and marks it
// 'U'; a code from it ends the run before pass 3.
//
// Files: the billing list (headers, lines with the control record, serials,
// boxes and the four indexes) exclusive for one run of the menu loop; the
// inventory list of the IN company exclusive (kit components and unit
// classes for look-up) during pass 1 only; the receivables master and
// posting lists of the A/R company while the run is outside pass 1. Pass 3 follows only its
// own records: a chain reaching a record that is free or owned by another
// record ends that walk and keeps the invoice.
#include "bl/update_ar_and_in.h"

#include <cstring>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_reports.h"
#include "lib/date.h"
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
#include "oe/oe_linked.h"

Bl08State* bl08 = nullptr;

void bl08_field_table_get();

namespace {
constexpr int kGHistory = 1;
constexpr int kGInvoice = 2;
constexpr int kGRanges = 9;
constexpr int kGComponent = 6;
constexpr int kGComponentSerial = 7;
constexpr int kGStillToEnter = 8;
constexpr int kKeyLen = 30;
constexpr int kKeySig = 12;
// The default date range: the day numbers of "00/00/00" and "12/31/99",
// the last day the two-digit year reaches (2099).
constexpr double kFirstDay = 0;
constexpr double kLastDay = 73049;

struct Files {
  int bl[BL_SLOT_TABLE] = {};
};
Files* files = nullptr;

void open_billing() {
  FileListEntry list[] = {{BL_FILE_INVOICE_HEADERS, DD_EXCLUSIVE, &files->bl[1]},
                          {BL_FILE_INVOICE_LINES, DD_EXCLUSIVE, &files->bl[2]},
                          {BL_FILE_LINE_SERIALS, DD_EXCLUSIVE, &files->bl[3]},
                          {BL_FILE_BOXES, DD_EXCLUSIVE, &files->bl[4]},
                          {BL_IDX_INVOICE_NUMBER, DD_EXCLUSIVE, &files->bl[6]},
                          {BL_IDX_CARRIER, DD_EXCLUSIVE, &files->bl[7]},
                          {BL_IDX_PROCESS_SEQUENCE, DD_EXCLUSIVE, &files->bl[8]},
                          {BL_IDX_LINE_ACCOUNT, DD_EXCLUSIVE, &files->bl[9]},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  for (int f = 1; f < BL_SLOT_TABLE; ++f) bl_slot[f] = files->bl[f];
}

void close_billing() {
  FileListEntry list[] = {{1, 0, &files->bl[1]}, {2, 0, &files->bl[2]}, {3, 0, &files->bl[3]},
                          {4, 0, &files->bl[4]}, {6, 0, &files->bl[6]}, {7, 0, &files->bl[7]},
                          {8, 0, &files->bl[8]}, {9, 0, &files->bl[9]}, {0, 0, nullptr}};
  (void)rec_close_list(list);
  bl_clear_slots();
}

// The receivables master list (customers with the A/R control record and
// their four indexes) and the posting list.
void open_receivables() {
  int* a = bl08->ar_slot;
  FileListEntry list[] = {{1, DD_EXCLUSIVE, &a[1]}, {2, DD_EXCLUSIVE, &a[2]},
                          {3, DD_EXCLUSIVE, &a[3]}, {4, DD_EXCLUSIVE, &a[4]},
                          {5, DD_EXCLUSIVE, &a[5]}, {0, 0, nullptr}};
  (void)dd_open_files(AR_MODULE, bl08->ar_company, list);
  bl08_open_ar_posting();
}

void close_receivables() {
  bl08_close_ar_posting();
  int* a = bl08->ar_slot;
  FileListEntry list[] = {{1, 0, &a[1]}, {2, 0, &a[2]}, {3, 0, &a[3]},
                          {4, 0, &a[4]}, {5, 0, &a[5]}, {0, 0, nullptr}};
  (void)rec_close_list(list);
  for (int f = 1; f <= 5; ++f) a[f] = -1;
}

struct InFile {
  int number;
  OpenMode mode;
};
constexpr InFile kInFiles[] = {
    {IN_FILE_ITEMS, DD_EXCLUSIVE},        {IN_IDX_ITEM_NUMBER, DD_EXCLUSIVE},
    {IN_FILE_ITEM_STOCK, DD_EXCLUSIVE},   {IN_FILE_SERIALS, DD_EXCLUSIVE},
    {IN_FILE_COMPONENTS, DD_LOOKUP},      {IN_FILE_COMMITMENTS, DD_EXCLUSIVE},
    {IN_FILE_TRANSACTIONS, DD_EXCLUSIVE}, {IN_FILE_UNIT_CLASSES, DD_LOOKUP},
};
constexpr int kInCount = static_cast<int>(sizeof kInFiles / sizeof kInFiles[0]);

void inventory_list(FileListEntry* list) {
  for (int i = 0; i < kInCount; ++i)
    list[i] = {static_cast<std::int16_t>(kInFiles[i].number), kInFiles[i].mode,
               &bl08->in_slot[kInFiles[i].number]};
  list[kInCount] = {0, 0, nullptr};
}

void bl08_read_in_control() {
  std::int32_t zero = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, bl08->in_slot[IN_FILE_ITEMS], 'G') != RC_OK) return;
  bl08_field_table_get();
}

void open_inventory() {
  FileListEntry list[kInCount + 1];
  inventory_list(list);
  (void)dd_open_files(IN_MODULE, bl08->in_company, list);
  bl08_read_in_control();
}

void close_inventory() {
  FileListEntry list[kInCount + 1];
  inventory_list(list);
  (void)rec_close_list(list);
  for (int& s : bl08->in_slot) s = -1;
}
}  // namespace

// The IN control fields the posting reads, {destination, field}: gets
// (put flag 0) or puts each pair from index 0 to `last` in `slot`.
struct Bl08Field {
  std::uint8_t* value;
  int field;
};

int bl08_field_table(int group, const Bl08Field* table, int last, int slot, int put) {
  for (int i = 0; i <= last; ++i) {
    const int rc = put != 0 ? dd_put_field(group, table[i].field, table[i].value, slot)
                            : dd_get_field(group, table[i].field, table[i].value, slot);
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

void bl08_field_table_get() {
  const Bl08Field table[] = {
      {&bl08->use_components, IN_CTL_USE_COMPONENTS.number},
      {&bl08->use_serials, IN_CTL_USE_SERIALS.number},
      {&bl08->use_commitments, IN_CTL_USE_COMMITMENTS.number},
      {&bl08->use_warehouses, IN_CTL_USE_WAREHOUSES.number},
      {&bl08->keep_history, IN_CTL_KEEP_HISTORY.number},
      {&bl08->fifo, IN_CTL_FIFO_COSTING.number},
      {&bl08->in_decimals[0], IN_CTL_COST_DECIMALS.number},
      {&bl08->in_decimals[1], IN_CTL_PRICE_DECIMALS.number},
      {&bl08->in_decimals[2], IN_CTL_QTY_DECIMALS.number},
  };
  (void)bl08_field_table(REC_GROUP_CONTROL, table, 8, bl08->in_slot[IN_FILE_ITEMS], 0);
}

double bl08_round_setting(double value, int setting) {
  int places = 4;
  if (setting >= 1 && setting <= 3) places = bl08->in_decimals[setting - 1];
  if (setting == 6 || setting == 7) places = bl08->ar_decimals[setting - 6];
  (void)num_round(&value, places, 'N');
  return value;
}

int bl08_file_full(const char* module, const char* company, int file) {
  char name[24];
  pf_snprintf(name, sizeof name, "KX%s%s%02d.DAT", module, company, file);
  (void)msg_report(0, 31, name);
  return 1;
}

namespace {
int get(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'G'); }
int put(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'P'); }
int set_link(int slot, std::int32_t n, int field, std::int32_t v) {
  int rc = get(slot, n);
  if (rc == RC_OK) rc = dd_put_field(REC_GROUP_DATA, field, &v, slot);
  return rc == RC_OK ? put(slot, n) : rc;
}
}  // namespace

int bl08_chain_insert(OrderChain& d, int add) {
  if (add != 0) return oe_chain_insert(&d);
  const std::int32_t nw = d.new_record;
  if (d.first == 0 && d.last == 0) {
    d.first = d.last = nw;
    return RC_OK;
  }
  int rc = RC_OK;
  if (d.position == 0) {
    const std::int32_t x = d.first == nw ? 0 : d.first;
    d.first = nw;
    if (x != 0 && (rc = set_link(d.slot, x, d.prev_field, nw)) != RC_OK) return rc;
    return set_link(d.slot, nw, d.next_field, x);
  }
  std::int32_t n = 0;
  if ((rc = get(d.slot, d.position)) != RC_OK) return rc;
  (void)dd_get_field(REC_GROUP_DATA, d.next_field, &n, d.slot);
  if ((rc = set_link(d.slot, d.position, d.next_field, nw)) != RC_OK) return rc;
  if ((rc = set_link(d.slot, nw, d.prev_field, d.position)) != RC_OK) return rc;
  if ((rc = set_link(d.slot, nw, d.next_field, n)) != RC_OK) return rc;
  if (n == 0) {
    d.last = nw;
    return RC_OK;
  }
  return set_link(d.slot, n, d.prev_field, nw);
}

int bl08_chain_remove(OrderChain& d) { return oe_chain_remove(&d, d.new_record); }

namespace {
std::int32_t field_long(int slot, FieldRef f) {
  std::int32_t v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}

char field_letter(int slot, FieldRef f) {
  char v[4] = {};
  (void)dd_get_field(f.group, f.number, v, slot);
  return v[0];
}

int text_cmp(const char* a, const char* b) {
  return std::strcmp(a, b);  // unsigned byte order up to the shorter's NUL
}
}  // namespace

int bl08_in_range() {
  const Bl08State& s = *bl08;
  return text_cmp(s.from_number, s.number) <= 0 && text_cmp(s.number, s.to_number) <= 0 &&
                 text_cmp(s.from_customer, s.customer) <= 0 &&
                 text_cmp(s.customer, s.to_customer) <= 0 && s.from_date <= s.date &&
                 s.date <= s.to_date
             ? 1
             : 0;
}

void bl08_show_pass(int n) {
  form_frame(3);
  if (n > 0) (void)form_paint(n + 2);
}

namespace {
constexpr int kMsgPostedBefore = 611;

// The invoice's open item taken out of its customer's chain and deleted
// when nothing was posted into it (no detail).
int remove_empty_open_item() {
  const int o = bl08->ar_slot[AR_FILE_OPEN_ITEMS];
  const int c = bl08->ar_slot[AR_FILE_CUSTOMERS];
  if (const int rc = get(o, bl08->open_item); rc != RC_OK) return rc;
  if (field_long(o, AR_OI_FIRST_DETAIL) != 0) return RC_OK;
  if (const int rc = get(c, bl08->customer_rec); rc != RC_OK) return rc;
  OrderChain d{0,
               field_long(c, AR_CUST_FIRST_OPEN_ITEM),
               field_long(c, AR_CUST_LAST_OPEN_ITEM),
               bl08->open_item,
               o,
               AR_OI_NEXT.number,
               AR_OI_PREV.number};
  if (const int rc = bl08_chain_remove(d); rc != RC_OK) return rc;
  bl08->open_item = 0;
  if (const int rc = get(c, bl08->customer_rec); rc != RC_OK) return rc;
  (void)dd_put_field(2, AR_CUST_FIRST_OPEN_ITEM.number, &d.first, c);
  (void)dd_put_field(2, AR_CUST_LAST_OPEN_ITEM.number, &d.last, c);
  return put(c, bl08->customer_rec);
}

// Reads the invoice in hand's number, date, customer and order number.
void read_invoice_keys() {
  const int h = bl_slot[BL_FILE_INVOICE_HEADERS];
  (void)dd_get_field(2, BL_HDR_INVOICE_NUMBER.number, bl08->number, h);
  (void)dd_get_field(2, BL_HDR_INVOICE_DATE.number, &bl08->date, h);
  (void)dd_get_field(2, BL_HDR_CUSTOMER_NUMBER.number, bl08->customer, h);
  (void)dd_get_field(2, BL_HDR_CUSTOMER_NAME.number, bl08->customer_name, h);
  (void)dd_get_field(2, BL_HDR_ORDER_NUMBER.number, bl08->order, h);
}

void show_invoice() {
  pf_snprintf(bl08->shown, sizeof bl08->shown, "%s", bl08->number);
  (void)form_show_group(kGInvoice, 0);
}

// The next invoice of the invoice-number index after `key` (updated), read
// into the headers buffer: its record number, or 0 when none is left.
std::int32_t next_invoice(std::uint8_t* key) {
  const std::int32_t n = idx_search(key, kKeySig, 1, bl_slot[BL_IDX_INVOICE_NUMBER]);
  if (n <= 0) return 0;
  return get(bl_slot[BL_FILE_INVOICE_HEADERS], n) == RC_OK ? n : 0;
}

int pass_inventory() {
  std::uint8_t key[kKeyLen] = {};
  const int h = bl_slot[BL_FILE_INVOICE_HEADERS];
  for (std::int32_t n; (n = next_invoice(key)) != 0;) {
    if (field_letter(h, BL_HDR_STATUS) != BL_STATUS_PRINTED) continue;
    read_invoice_keys();
    if (bl08_in_range() == 0) continue;
    bl08->header = n;
    show_invoice();
    const int rc = bl08_post_lines_in();
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

}  // namespace

int bl08_post_receivables(std::int32_t n) {
  read_invoice_keys();
  if (bl08_in_range() == 0) return RC_OK;
  bl08->header = n;
  bl08->customer_rec = 0;
  bl08->open_item = 0;
  if (bl08_posted_before()) {
    (void)msg_report(0, kMsgPostedBefore, bl08->number);
    return RC_OK;
  }
  if (bl08_check_ar_capacity() != 0) return 1;
  if (const int rc = bl08_find_or_add_customer(); rc != RC_OK) return rc;
  if (bl08_posted_before()) {
    (void)msg_report(0, kMsgPostedBefore, bl08->number);
    return RC_OK;
  }
  show_invoice();
  const int h = bl_slot[BL_FILE_INVOICE_HEADERS];
  if (const int rc = bl08_add_open_item(); rc != RC_OK) return rc;
  if (const int rc = bl08_post_lines_ar(); rc != RC_OK) return rc;
  if (const int rc = bl08_post_freight_misc(); rc != RC_OK) return rc;
  if (const int rc = bl08_post_tax(); rc != RC_OK) return rc;
  if (const int rc = remove_empty_open_item(); rc != RC_OK) return rc;
  if (const int rc = bl08_post_payment(); rc != RC_OK) return rc;
  if (const int rc = get(h, n); rc != RC_OK) return rc;
  const char posted[2] = {BL_STATUS_POSTED, 0};
  (void)dd_put_field(2, BL_HDR_STATUS.number, posted, h);
  return put(h, n);
}

namespace {
int pass_receivables() {
  std::uint8_t key[kKeyLen] = {};
  const int h = bl_slot[BL_FILE_INVOICE_HEADERS];
  for (std::int32_t n; (n = next_invoice(key)) != 0;) {
    if (field_letter(h, BL_HDR_STATUS) != BL_STATUS_PRINTED) continue;
    if (const int rc = bl08_post_receivables(n); rc != RC_OK) return rc;
  }
  return RC_OK;
}

}  // namespace

// Deletes the box chain from field 47 of the record in hand in `slot`
// (record `owner`, box kind `kind`); a box that is free or whose owner (65)
// and kind (98) are not the record's ends the walk. False on a failed get or
// delete (reported with the file's name).
bool bl08_delete_boxes(int slot, std::int32_t owner, char kind) {
  const int boxes = bl_slot[BL_FILE_BOXES];
  for (std::int32_t b = field_long(slot, BL_HDR_FIRST_BOX); b > 0;) {
    if (rec_is_free(b, boxes) != RC_IN_USE) return true;
    if (const int rc = get(boxes, b); rc != RC_OK) {
      (void)rec_error(rc, boxes);
      return false;
    }
    if (field_long(boxes, BL_BOX_OWNER_REC) != owner ||
        field_letter(boxes, BL_BOX_OWNER_KIND) != kind)
      return true;
    const std::int32_t next = field_long(boxes, BL_BOX_NEXT);
    std::int32_t r = b;
    if (const int rc = rec_op(REC_GROUP_DATA, &r, boxes, 'D'); rc != RC_OK) {
      (void)rec_error(rc, boxes);
      return false;
    }
    b = next;
  }
  return true;
}

namespace {
// Whether the box chain starting in the record in hand of slot holds only
// boxes in use of that owner and kind. Walked at most as many steps as the
// box file has records.
bool boxes_own(int slot, std::int32_t owner, char kind) {
  const int boxes = bl_slot[BL_FILE_BOXES];
  std::int32_t steps = bl_chain_steps(boxes);
  for (std::int32_t b = field_long(slot, BL_HDR_FIRST_BOX); b > 0;
       b = field_long(boxes, BL_BOX_NEXT)) {
    if (steps-- <= 0 || rec_is_free(b, boxes) != RC_IN_USE || get(boxes, b) != RC_OK) return false;
    if (field_long(boxes, BL_BOX_OWNER_REC) != owner ||
        field_letter(boxes, BL_BOX_OWNER_KIND) != kind)
      return false;
  }
  return true;
}

// Whether the serial records of the line in hand, and their boxes, all
// belong to it (the line is read again afterwards).
bool serials_own(std::int32_t line) {
  const int l = bl_slot[BL_FILE_INVOICE_LINES];
  const int s = bl_slot[BL_FILE_LINE_SERIALS];
  std::int32_t steps = bl_chain_steps(s);
  for (std::int32_t r = field_long(l, BL_LINE_FIRST_SERIAL); r > 0;
       r = field_long(s, BL_SER_NEXT)) {
    if (steps-- <= 0 || rec_is_free(r, s) != RC_IN_USE || get(s, r) != RC_OK) return false;
    if (field_long(s, BL_SER_LINE_REC) != line || !boxes_own(s, r, BOX_OWNER_SERIAL)) return false;
  }
  return get(l, line) == RC_OK;
}

// Whether every line of the header in hand is done (no stock line short of
// 'B') and every line, serial record and box met belongs to the invoice, so
// that removing it takes nothing of another; collects its lines.
bool lines_done(std::int32_t header, std::int32_t* lines, int cap, int* count) {
  const int h = bl_slot[BL_FILE_INVOICE_HEADERS];
  const int l = bl_slot[BL_FILE_INVOICE_LINES];
  *count = 0;
  if (!boxes_own(h, header, BOX_OWNER_HEADER)) return false;
  for (std::int32_t n = field_long(h, BL_HDR_FIRST_LINE); n > 0;) {
    if (rec_is_free(n, l) != RC_IN_USE || get(l, n) != RC_OK) return false;
    if (field_long(l, BL_LINE_HEADER_REC) != header || *count >= cap) return false;
    if (field_long(l, BL_LINE_ITEM_REC) > 0 &&
        field_letter(l, BL_LINE_POSTING_STATUS) != BL_POST_STATUS_AR)
      return false;
    if (!boxes_own(l, n, BOX_OWNER_LINE) || !serials_own(n)) return false;
    lines[(*count)++] = n;
    n = field_long(l, BL_LINE_NEXT);
  }
  return get(h, header) == RC_OK;
}

bool delete_record(int slot, std::int32_t n) {
  int rc = get(slot, n);
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, slot, 'D');
  if (rc != RC_OK) (void)rec_error(rc, slot);
  return rc == RC_OK;
}

// Deletes one line's serial records with their boxes, its boxes and the
// line. False on a failure.
bool delete_line(std::int32_t n) {
  const int l = bl_slot[BL_FILE_INVOICE_LINES];
  const int s = bl_slot[BL_FILE_LINE_SERIALS];
  if (get(l, n) != RC_OK) return false;
  for (std::int32_t r = field_long(l, BL_LINE_FIRST_SERIAL); r > 0;) {
    if (rec_is_free(r, s) != RC_IN_USE || get(s, r) != RC_OK) break;
    if (field_long(s, BL_SER_LINE_REC) != n) break;
    const std::int32_t next = field_long(s, BL_SER_NEXT);
    if (!bl08_delete_boxes(s, r, BOX_OWNER_SERIAL) || !delete_record(s, r)) return false;
    r = next;
  }
  if (get(l, n) != RC_OK || !bl08_delete_boxes(l, n, BOX_OWNER_LINE)) return false;
  return delete_record(l, n);
}

constexpr int kMaxLines = 2000;
}  // namespace

void bl08_delete_posted() {
  std::uint8_t key[kKeyLen] = {};
  const int h = bl_slot[BL_FILE_INVOICE_HEADERS];
  static std::int32_t lines[kMaxLines];
  for (std::int32_t n; (n = next_invoice(key)) != 0;) {
    if (field_letter(h, BL_HDR_STATUS) != BL_STATUS_POSTED) continue;
    read_invoice_keys();
    if (bl08_in_range() == 0) continue;
    int count = 0;
    if (!lines_done(n, lines, kMaxLines, &count)) continue;
    for (int i = 0; i < count; ++i)
      if (!delete_line(lines[i])) return;
    if (get(h, n) != RC_OK || !bl08_delete_boxes(h, n, BOX_OWNER_HEADER) || !delete_record(h, n))
      return;
  }
}

namespace {
void bind_form() {
  Bl08State& s = *bl08;
  (void)form_bind_var('S', kGRanges, 1, s.from_number);
  (void)form_bind_var('S', kGRanges, 2, s.to_number);
  (void)form_bind_var('S', kGRanges, 3, &s.from_date);
  (void)form_bind_var('S', kGRanges, 4, &s.to_date);
  (void)form_bind_var('S', kGRanges, 5, s.from_customer);
  (void)form_bind_var('S', kGRanges, 6, s.to_customer);
  (void)form_bind_var('S', kGHistory, 1, s.history);
  (void)form_bind_var('S', kGInvoice, 1, s.shown);
  (void)form_bind_var('S', kGComponent, 1, &s.component_qty);
  (void)form_bind_var('S', kGComponentSerial, 1, s.component_serial);
  (void)form_bind_var('S', kGComponentSerial, 2, &s.component_serial_qty);
  (void)form_bind_var('S', kGStillToEnter, 1, &s.still_to_enter);
}

void set_defaults() {
  Bl08State& s = *bl08;
  pf_snprintf(s.from_number, sizeof s.from_number, "        ");
  pf_snprintf(s.to_number, sizeof s.to_number, "zzzzzzzz");
  s.from_date = kFirstDay;
  s.to_date = kLastDay;
  pf_snprintf(s.from_customer, sizeof s.from_customer, "      ");
  pf_snprintf(s.to_customer, sizeof s.to_customer, "zzzzzz");
}

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

// The ranges, the history question and ARE YOU SURE: true to post, false
// when the ranges were left with Escape.
bool ask() {
  int step = 0, status9 = 0;
  for (;;) {
    int status = 0;
    if (step == 0) {
      status = status9;
      status9 = 0;
      if (form_enter(kGRanges, 0, &status) == RC_BACK) return false;
      step = 1;
    } else if (step == 1) {
      if (form_enter(kGHistory, 0, &status) == RC_BACK) {
        status9 = 5;
        step = 0;
        continue;
      }
      step = 2;
    } else {
      if (msg_are_you_sure() == 1) return true;
      step = 1;
    }
  }
}
}  // namespace

int bl08_run() {
  bind_form();
  set_defaults();
  (void)form_show_group(kGRanges, 0);
  if (!ask()) {
    paint();
    return RC_OK;
  }
  if (bl08->in_linked) {
    close_receivables();
    open_inventory();
  }
  bl08_show_pass(1);
  const int rc = pass_inventory();
  if (bl08->in_linked) {
    close_inventory();
    open_receivables();
  }
  if (rc != RC_OK) {
    paint();
    return rc;
  }
  bl08_show_pass(2);
  const int rc2 = pass_receivables();
  (void)form_blank_group(kGInvoice, 0);
  bl08_show_pass(3);
  if (rc2 == RC_OK) bl08_delete_posted();
  bl08_show_pass(0);
  (void)form_blank_group(kGHistory, 0);
  (void)form_blank_group(kGInvoice, 0);
  (void)form_blank_group(kGRanges, 0);
  return rc2;
}

namespace {
bool linked(const char* code) {
  return code[0] != 0 && std::strcmp(code, "00") != 0 && std::strcmp(code, "  ") != 0;
}

void read_control() {
  std::int32_t zero = 0;
  const int l = bl_slot[BL_FILE_INVOICE_LINES];
  if (rec_op(REC_GROUP_CONTROL, &zero, l, 'G') != RC_OK) return;
  (void)dd_get_field(1, BL_CTL_AR_COMPANY.number, bl08->ar_company, l);
  (void)dd_get_field(1, BL_CTL_IN_COMPANY.number, bl08->in_company, l);
  char freight[4] = {};
  (void)dd_get_field(1, BL_CTL_FREIGHT_TAXABLE.number, freight, l);
  bl08->freight_taxed = freight[0];
  (void)dd_get_field(1, BL_CTL_MISC_ACCOUNT.number, &bl08->misc_account, l);
  bl08->in_linked = linked(bl08->in_company) && ses_company_code_valid(bl08->in_company);
  bl08->ar_linked = linked(bl08->ar_company) && ses_company_code_valid(bl08->ar_company);
}

// A/R control 175, 5 and 6, then the sales-accounts control's discount
// and freight accounts (that list open only meanwhile).
void read_ar_control() {
  std::int32_t zero = 0;
  const int c = bl08->ar_slot[AR_FILE_CUSTOMERS];
  if (rec_op(REC_GROUP_CONTROL, &zero, c, 'G') == RC_OK) {
    (void)dd_get_field(1, AR_CTL_HISTORY_PRICE_DECIMALS.number, &bl08->history_places, c);
    (void)dd_get_field(1, AR_CTL_COST_DECIMALS.number, &bl08->ar_decimals[0], c);
    (void)dd_get_field(1, AR_CTL_AMOUNT_DECIMALS.number, &bl08->ar_decimals[1], c);
  }
  int s = -1;
  FileListEntry list[] = {{AR_FILE_SALES_ACCOUNTS, DD_LOOKUP, &s}, {0, 0, nullptr}};
  (void)dd_open_files(AR_MODULE, bl08->ar_company, list);
  if (rec_op(REC_GROUP_CONTROL, &zero, s, 'G') == RC_OK) {
    (void)dd_get_field(1, AR_CTL_DISCOUNT_ACCOUNT.number, &bl08->discount_account, s);
    (void)dd_get_field(1, AR_CTL_FREIGHT_ACCOUNT_TAXED.number, &bl08->freight_account_taxed, s);
    (void)dd_get_field(1, AR_CTL_FREIGHT_ACCOUNT_UNTAXED.number, &bl08->freight_account_untaxed, s);
  }
  (void)rec_close_list(list);
}

void run_once() {
  open_billing();
  read_control();

  if (!bl08->ar_linked) {
    (void)msg_report(0, 82, "");
    close_billing();
    return;
  }
  open_receivables();
  read_ar_control();
  (void)bl08_run();
  close_receivables();
  close_billing();
}
}  // namespace

void KXBL08() {
  pf_sprintf(ses_title, "Update A/R And IN");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.02");
  ses_program_number = 8;
  (void)pgm_startup();
  Bl08State state;
  Files f;
  bl08 = &state;
  files = &f;
  for (int& s : state.in_slot) s = -1;
  for (int& s : state.ar_slot) s = -1;
  (void)form_load_screens();
  paint();
  state.posting_date = date_to_day(ses_work_date_text);
  static const char* const kItems[] = {"", "Update"};
  for (;;) {
    if (menu_select(kItems, 1, 0) <= 0) pgm_chain("P00");
    run_once();
    paint();
  }
}
