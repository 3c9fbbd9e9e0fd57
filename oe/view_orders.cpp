// View Orders (KXOE06): the user looks orders up without changing them: the
// orders of one customer ("Customers"), one order with its boxes, lines,
// serial records and their boxes ("Orders", oe/view_orders_order.cpp), the
// orders of one salesperson ("Salesperson") and the order lines of one item
// ("Items"). Each view asks a key (RTN alone browses on from the last record
// found, ";0" switches the key kind), lists a page of records and pages on.
//
// Screens (kit/screens/KXOE.toml, program 6): customers 1-5, orders 6-22 and
// 29-40, salesperson 23-25, items 26-28 and 40 (the file comment of the kit
// source names each group). Files: order entry 1-10 for look-up; inventory 1
// (look-up) and 3 and receivables 1 and 2 (shared) when linked, for the
// screens' own look-ups; of them only the inventory control record is read.
// Order records are read with the non-waiting get; the two control records
// with the waiting get. No record is locked or written.
#include "oe/view_orders.h"

#include <cstring>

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
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/oe_round.h"

Oe06State oe06;

namespace {

constexpr int kMsgNoMore = 5, kMsgNotFound = 33, kMsgInvalid = 62;
constexpr int kInItemKey = 3;
constexpr int kArCustomerKey = 2;

// Groups.
constexpr int kGBackground = 1, kGCustomer = 2, kGName = 3, kGCustomerRows = 4;
constexpr int kGCustomerCmd = 5, kGSales = 23, kGSalesRows = 24, kGSalesCmd = 25;
constexpr int kGItem = 26, kGItemRows = 27, kGItemCmd = 28, kGItemSerials = 40;

// Each key kind: its index (order file), the key's length and its key field's.
struct KindSpec {
  int index, key_len, field_len;
};
constexpr KindSpec kKinds[OE06_KINDS] = {
    {OE_IDX_ORDER_NUMBER, 12, 8}, {OE_IDX_CUSTOMER_NUMBER, 10, 6}, {OE_IDX_CUSTOMER_NAME, 34, 30},
    {OE_IDX_SALESPERSON, 6, 2},   {OE_IDX_CUSTOMER_PO, 12, 8},     {OE_IDX_LINE_ITEM, 25, 21}};

// The entry groups of the orders view's kinds, in the order ";0" cycles.
constexpr int kOrderKinds[] = {OE06_KIND_ORDER, OE06_KIND_CUSTOMER, OE06_KIND_NAME, OE06_KIND_SALES,
                               OE06_KIND_PO};
constexpr int kOrderGroups[] = {29, 30, 31, 32, 33};

// Page state of the index lists: the search key of the next page and the
// start of the customer's, salesperson's or item's keys.
struct ListState {
  std::uint8_t at[OE06_KEY_ROOM] = {};
  std::uint8_t start[OE06_KEY_ROOM] = {};
  int kind = 0;
};
ListState list_state;

int slot(int file) { return oe06.oe[file]; }

template <typename T>
T field(FieldRef f, int file) {
  T v{};
  (void)dd_get_field(f.group, f.number, &v, slot(file));
  return v;
}

bool blank(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (*p != ' ') return false;
  return true;
}

int trimmed_length(const char* text) {
  int n = static_cast<int>(std::strlen(text));
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// Rebuilds the saved key of a kind from the record r in its data file.
void rebuild(int kind, std::int32_t r) {
  const int data = kind == OE06_KIND_ITEM ? OE_FILE_ORDER_LINES : OE_FILE_ORDER_HEADERS;
  int len = 0;
  std::memset(oe06.saved[kind], 0, OE06_KEY_ROOM);
  (void)idx_build_key(oe06.saved[kind], r, slot(data), slot(kKinds[kind].index), &len);
}

// The search key of a typed entry (0), or 62 after its message (a
// salesperson that is no number 0-32767).
int typed_key(int kind, const char* text, std::uint8_t* key, int* len) {
  std::memset(key, 0, OE06_KEY_ROOM);
  if (kind != OE06_KIND_SALES) {
    *len = trimmed_length(text);
    std::memcpy(key, text, static_cast<std::size_t>(*len));
    return RC_OK;
  }
  std::int16_t sales = 0;
  if (num_parse_int(text, &sales) != RC_OK || sales < 0) {
    (void)msg_report(0, kMsgInvalid, nullptr);
    return kMsgInvalid;
  }
  const int h = slot(OE_FILE_ORDER_HEADERS);
  (void)dd_put_field(OE_HDR_SALESPERSON.group, OE_HDR_SALESPERSON.number, &sales, h);
  int built = 0;
  (void)idx_build_key(key, 0, h, slot(kKinds[kind].index), &built);
  *len = 2;
  return RC_OK;
}

// Results of one key entry.
constexpr int kSwitch = -1, kAgain = 1;

// One key entry of `kind` in `group`: 0 with *found; kSwitch for ";0";
// 45 on Escape; kAgain after a message. `next_field` passes over the keys
// of the saved key's own key field (customers and items).
int enter_key(int kind, int group, bool next_field, std::int32_t* found) {
  char* text = oe06.key_text[kind];
  text[0] = '\0';
  int status = 0;
  if (form_enter(group, 0, &status) == RC_BACK) return RC_BACK;
  if (status == -1) return kSwitch;
  const KindSpec& k = kKinds[kind];
  const int index = slot(k.index);
  std::uint8_t key[OE06_KEY_ROOM];
  const bool browse = blank(text);
  std::int32_t r = 0;
  if (browse) {
    std::memcpy(key, oe06.saved[kind], sizeof key);
    r = idx_search(key, k.key_len, 1, index);
  } else {
    std::memset(oe06.saved[kind], 0, OE06_KEY_ROOM);
    int len = 0;
    if (typed_key(kind, text, key, &len) != RC_OK) return kAgain;
    r = idx_search(key, len, 0, index);
  }
  while (next_field && r > 0 &&
         std::memcmp(key, oe06.saved[kind], static_cast<std::size_t>(k.field_len)) == 0)
    r = idx_search(key, k.key_len, 1, index);
  std::memcpy(oe06.saved[kind], key, OE06_KEY_ROOM);
  if (r > 0) {
    *found = r;
    return RC_OK;
  }
  const int file = kind == OE06_KIND_ITEM ? OE_FILE_ORDER_LINES : OE_FILE_ORDER_HEADERS;
  if (r != -RC_KEY_NOT_FOUND && r != -5 && r != 0)
    (void)msg_report(0, static_cast<int>(-r), oe06_file_name(file));
  else if (browse)
    (void)msg_report(0, kMsgNoMore, oe06_file_name(file));
  else
    (void)msg_report(0, kMsgNotFound, nullptr);
  return kAgain;
}

void text_of(FieldRef f, int file, char* out) {
  (void)dd_get_field(f.group, f.number, out, slot(file));
}

// ---- the index lists (customers, salesperson, items) ----

// The start of a list: the found key's key field followed by zeros.
void list_begin(int kind) {
  list_state = ListState{};
  list_state.kind = kind;
  std::memcpy(list_state.start, oe06.saved[kind], static_cast<std::size_t>(kKinds[kind].field_len));
  std::memcpy(list_state.at, list_state.start, OE06_KEY_ROOM);
}

// The next key of the list's own key field: its record, or 0 when they ran
// out (the next page then begins with the first again).
std::int32_t list_next() {
  const KindSpec& k = kKinds[list_state.kind];
  const std::int32_t r = idx_search(list_state.at, k.key_len, 1, slot(k.index));
  if (r > 0 &&
      std::memcmp(list_state.at, list_state.start, static_cast<std::size_t>(k.field_len)) == 0)
    return r;
  std::memcpy(list_state.at, list_state.start, OE06_KEY_ROOM);
  return 0;
}

void blank_rows(int group, int from, int rows) {
  for (int row = from; row <= rows; ++row) (void)form_blank_group(group, row);
}

// A page of orders of the list: a read failure ends the page (customers) or
// passes the order over (salesperson).
void order_page(int group, int rows, bool pass_over) {
  int row = 1;
  while (row <= rows) {
    const std::int32_t r = list_next();
    if (r == 0) break;
    if (oe06_read(OE_FILE_ORDER_HEADERS, r) != RC_OK) {
      if (pass_over) continue;
      break;
    }
    (void)form_show_group(group, row++);
  }
  blank_rows(group, row, rows);
}

// A page of lines of an item: a line or its order that cannot be read, and
// a deleted line, are passed over.
void item_page() {
  int row = 1;
  while (row <= OE06_ITEM_ROWS) {
    const std::int32_t r = list_next();
    if (r == 0) break;
    if (oe06_read(OE_FILE_ORDER_LINES, r) != RC_OK) continue;
    if (field<std::int32_t>(OE_LINE_ITEM_REC, OE_FILE_ORDER_LINES) == ITEM_REC_DELETED_LINE)
      continue;
    if (oe06_read(OE_FILE_ORDER_HEADERS,
                  field<std::int32_t>(OE_LINE_ORDER_REC, OE_FILE_ORDER_LINES)) != RC_OK)
      continue;
    (void)form_show_group(kGItemRows, row);
    if (oe06.serials) (void)form_show_group(kGItemSerials, row);
    ++row;
  }
  blank_rows(kGItemRows, row, OE06_ITEM_ROWS);
  if (oe06.serials) blank_rows(kGItemSerials, row, OE06_ITEM_ROWS);
}

// The command of a list (its text cleared first unless `keep`): 'Q', 45 on
// Escape, or another character for the next page.
int list_command(int group, bool keep) {
  char* text = oe06.command;
  if (!keep) text[0] = '\0';
  int status = 0;
  if (form_enter(-group, 0, &status) == RC_BACK) return RC_BACK;
  return oe06_letter(text) == 'Q' ? 'Q' : ' ';
}

void view_frame(int group) {
  form_frame(group);
  (void)form_paint(group);
}

}  // namespace

// ---- shared by the views ----

const char* oe06_file_name(int file) {
  const int at =
      file == OE_FILE_BOXES ? 2 : (file == OE_FILE_LINE_SERIALS ? 3 : (file == 2 ? 1 : 0));
  char* name = oe06.file_names[at];
  pf_snprintf(name, 16, "KXOE%s%02d.DAT", ses_company, file);
  return name;
}

int oe06_read(int file, std::int32_t r) {
  const int s = slot(file);
  if (r <= 0 || rec_is_free(r, s) == RC_OK) {
    (void)msg_report(0, kMsgNotFound, oe06_file_name(file));
    return RC_KEY_NOT_FOUND;
  }
  const int rc = rec_op(REC_GROUP_DATA, &r, s, 'g');
  if (rc == RC_LOCKED) (void)msg_report(0, rc, oe06_file_name(file));
  return rc;
}

char oe06_letter(const char* text) {
  const char c = text[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// ---- key entries ----

int oe06_ask_customer() {
  for (;;) {
    const int kind = oe06.customer_kind;
    std::int32_t r = 0;
    const int rc = enter_key(kind, kind == OE06_KIND_CUSTOMER ? kGCustomer : kGName, true, &r);
    if (rc == RC_BACK) return RC_BACK;
    if (rc == kSwitch) {
      oe06.customer_kind = kind == OE06_KIND_CUSTOMER ? OE06_KIND_NAME : OE06_KIND_CUSTOMER;
      continue;
    }
    if (rc != RC_OK || oe06_read(OE_FILE_ORDER_HEADERS, r) != RC_OK) continue;
    rebuild(OE06_KIND_CUSTOMER, r);
    rebuild(OE06_KIND_NAME, r);
    text_of(OE_HDR_CUSTOMER_NUMBER, OE_FILE_ORDER_HEADERS, oe06.key_text[OE06_KIND_CUSTOMER]);
    text_of(OE_HDR_CUSTOMER_NAME, OE_FILE_ORDER_HEADERS, oe06.key_text[OE06_KIND_NAME]);
    (void)form_show_group(kGCustomer, 0);
    (void)form_show_group(kGName, 0);
    oe06.order = r;
    return RC_OK;
  }
}

int oe06_ask_order() {
  for (;;) {
    const int at = oe06.order_kind;
    std::int32_t r = 0;
    const int rc = enter_key(kOrderKinds[at], kOrderGroups[at], false, &r);
    if (rc == RC_BACK) return RC_BACK;
    if (rc == kSwitch) {
      oe06.order_kind = (at + 1) % 5;
      continue;
    }
    if (rc != RC_OK || oe06_read(OE_FILE_ORDER_HEADERS, r) != RC_OK) continue;
    for (int kind : kOrderKinds) rebuild(kind, r);
    oe06.order = r;
    (void)form_show_group(6, 0);
    oe06.first_line = field<std::int32_t>(OE_HDR_FIRST_LINE, OE_FILE_ORDER_HEADERS);
    oe06.first_box = field<std::int32_t>(OE_HDR_FIRST_BOX, OE_FILE_ORDER_HEADERS);
    if (oe06.first_line != 0) (void)form_paint(8);
    if (oe06.first_box != 0) (void)form_paint(7);
    return RC_OK;
  }
}

int oe06_ask_salesperson() {
  for (;;) {
    std::int32_t r = 0;
    const int rc = enter_key(OE06_KIND_SALES, kGSales, false, &r);
    if (rc == RC_BACK) return RC_BACK;
    if (rc != RC_OK || oe06_read(OE_FILE_ORDER_HEADERS, r) != RC_OK) continue;
    rebuild(OE06_KIND_SALES, r);
    pf_snprintf(oe06.key_text[OE06_KIND_SALES], 32, "%d",
                field<std::int16_t>(OE_HDR_SALESPERSON, OE_FILE_ORDER_HEADERS));
    (void)form_show_group(kGSales, 0);
    oe06.order = r;
    return RC_OK;
  }
}

int oe06_ask_item() {
  for (;;) {
    std::int32_t r = 0;
    const int rc = enter_key(OE06_KIND_ITEM, kGItem, true, &r);
    if (rc == RC_BACK) return RC_BACK;
    if (rc != RC_OK || oe06_read(OE_FILE_ORDER_LINES, r) != RC_OK) continue;
    rebuild(OE06_KIND_ITEM, r);
    text_of(OE_LINE_ITEM_NUMBER, OE_FILE_ORDER_LINES, oe06.key_text[OE06_KIND_ITEM]);
    (void)form_show_group(kGItem, 0);
    return RC_OK;
  }
}

// ---- the customers view ----

namespace {

void customer_clear() {
  oe06.key_text[OE06_KIND_CUSTOMER][0] = oe06.key_text[OE06_KIND_NAME][0] = '\0';
  for (int g : {kGCustomer, kGName, kGCustomerCmd}) (void)form_blank_group(g, 0);
  blank_rows(kGCustomerRows, 1, OE06_CUSTOMER_ROWS);
}

}  // namespace

void oe06_customer_view() {
  view_frame(kGBackground);
  std::memset(oe06.saved[OE06_KIND_CUSTOMER], 0, OE06_KEY_ROOM);
  std::memset(oe06.saved[OE06_KIND_NAME], 0, OE06_KEY_ROOM);
  oe06.command[0] = '\0';
  (void)form_paint(kGCustomerCmd);
  for (;;) {
    if (oe06_ask_customer() == RC_BACK) {
      customer_clear();
      return;
    }
    list_begin(oe06.customer_kind);
    for (;;) {
      order_page(kGCustomerRows, OE06_CUSTOMER_ROWS, false);
      const int c = list_command(kGCustomerCmd, true);
      if (c == RC_BACK) break;
      if (c == 'Q') {
        customer_clear();
        break;
      }
    }
  }
}

// ---- the salesperson view ----

namespace {

void sales_clear() {
  oe06.key_text[OE06_KIND_SALES][0] = '\0';
  (void)form_blank_group(kGSales, 0);
  blank_rows(kGSalesRows, 1, OE06_SALES_ROWS);
  (void)form_blank_group(kGSalesCmd, 0);
}

}  // namespace

void oe06_salesperson_view() {
  view_frame(kGSales);
  (void)form_paint(kGSalesCmd);
  std::memset(oe06.saved[OE06_KIND_SALES], 0, OE06_KEY_ROOM);
  for (;;) {
    if (oe06_ask_salesperson() == RC_BACK) {
      sales_clear();
      return;
    }
    list_begin(OE06_KIND_SALES);
    for (;;) {
      order_page(kGSalesRows, OE06_SALES_ROWS, true);
      const int c = list_command(kGSalesCmd, false);
      if (c == RC_BACK) break;
      if (c == 'Q') {
        sales_clear();
        break;
      }
    }
  }
}

// ---- the items view ----

namespace {

void item_clear() {
  oe06.key_text[OE06_KIND_ITEM][0] = '\0';
  (void)form_blank_group(kGItem, 0);
  blank_rows(kGItemRows, 1, OE06_ITEM_ROWS);
  blank_rows(kGItemSerials, 1, OE06_ITEM_ROWS);
  (void)form_blank_group(kGItemCmd, 0);
}

}  // namespace

void oe06_item_view() {
  view_frame(kGItem);
  if (oe06.serials) (void)form_paint(kGItemSerials);
  (void)form_paint(kGItemCmd);
  std::memset(oe06.saved[OE06_KIND_ITEM], 0, OE06_KEY_ROOM);
  for (;;) {
    if (oe06_ask_item() == RC_BACK) {
      item_clear();
      return;
    }
    list_begin(OE06_KIND_ITEM);
    for (;;) {
      item_page();
      const int c = list_command(kGItemCmd, false);
      if (c == RC_BACK) break;
      if (c == 'Q') {
        item_clear();
        break;
      }
    }
  }
}

// ---- start-up ----

namespace {

void open_files() {
  FileListEntry list[OE_FILE_COUNT + 1];
  for (int f = 1; f <= OE_FILE_COUNT; ++f)
    list[f - 1] = {static_cast<std::int16_t>(f), DD_LOOKUP, &oe06.oe[f]};
  list[OE_FILE_COUNT] = {0, 0, nullptr};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  std::int32_t zero = 0;
  char in[3] = {}, ar[3] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, slot(OE_FILE_ORDER_LINES), 'G') == RC_OK) {
    (void)oe_load_decimals(slot(OE_FILE_ORDER_LINES));
    text_of(OE_CTL_IN_COMPANY, OE_FILE_ORDER_LINES, in);
    text_of(OE_CTL_AR_COMPANY, OE_FILE_ORDER_LINES, ar);
  }
  form_set_decimals(oe_decimals);
  oe06.warehouses = oe06.serials = true;
  if (ses_company_code_valid(in)) {
    int items = -1, key = -1;
    FileListEntry list_in[] = {
        {IN_FILE_ITEMS, DD_LOOKUP, &items}, {kInItemKey, DD_SHARED, &key}, {0, 0, nullptr}};
    (void)dd_open_files(IN_MODULE, in, list_in);
    std::uint8_t warehouses = 0, serials = 0;
    if (rec_op(REC_GROUP_CONTROL, &zero, items, 'G') == RC_OK) {
      (void)dd_get_field(1, IN_CTL_USE_WAREHOUSES.number, &warehouses, items);
      (void)dd_get_field(1, IN_CTL_USE_SERIALS.number, &serials, items);
    }
    oe06.warehouses = warehouses != 0;
    oe06.serials = serials != 0;
  }
  for (int f : {1, 2, 8, 9}) (void)oe06_file_name(f);
  if (!ses_company_code_valid(ar)) return;
  int customers = -1, key = -1;
  FileListEntry list_ar[] = {{AR_FILE_CUSTOMERS, DD_SHARED, &customers},
                             {kArCustomerKey, DD_SHARED, &key},
                             {0, 0, nullptr}};
  (void)dd_open_files(AR_MODULE, ar, list_ar);
}

void bind_screens() {
  (void)form_bind_var('S', kGCustomer, 1, oe06.key_text[OE06_KIND_CUSTOMER], 7);
  (void)form_bind_var('S', kGName, 1, oe06.key_text[OE06_KIND_NAME], 31);
  for (int i = 0; i < 5; ++i)
    (void)form_bind_var('S', kOrderGroups[i], 1, oe06.key_text[kOrderKinds[i]], 31);
  (void)form_bind_var('S', kGSales, 1, oe06.key_text[OE06_KIND_SALES], 31);
  (void)form_bind_var('S', kGItem, 1, oe06.key_text[OE06_KIND_ITEM], 31);
  for (int g : {kGCustomerCmd, 10, 12, 19, 22, 37, kGSalesCmd, kGItemCmd})
    (void)form_bind_var('S', g, 1, oe06.command);
  for (int g : {7, 8, 15, 16}) (void)form_bind_var('S', g, 1, oe06.answer);
  (void)form_bind_var('S', 21, 1, oe06.marker);
}

}  // namespace

void KXOE06() {
  pf_sprintf(ses_title, "View Orders");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = OE06_PROGRAM;
  (void)pgm_startup();
  oe06 = Oe06State{};
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kGBackground);
  open_files();
  bind_screens();
  static const char* const kItems[] = {"", "Customers", "Orders", "Salesperson", "Items"};
  for (;;) {
    switch (menu_select(kItems, 4, 0)) {
      case 1:
        oe06_customer_view();
        break;
      case 2:
        oe06_order_view();
        break;
      case 3:
        oe06_salesperson_view();
        break;
      case 4:
        oe06_item_view();
        break;
      default:
        break;
    }
  }
}
