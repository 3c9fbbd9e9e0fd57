// Post Picked Items (KXOE04): the warehouse records what it picked, one
// order at a time: Full Post picks every line in full, Partial Post one line
// at a time with the quantities typed, Exception only the lines that differ
// (the others picked in full when the order is left). Serial or lot numbers
// and boxes are asked while a line is posted.
//
// Screens (program 4 of kit/screens/KXOE.toml): group 1 the headings, 2 the
// order number with the customer, 3 the line choice, 4 the fourteen rows of
// lines (the quantity to post in variable 92), 8 the picked quantity of a
// row, 23 and 24 the serial and warehouse columns, 19 the frame of the line
// detail with 12 (ordered, back-ordered) and 25 (billed), 16, 14, 15 the
// serial dialog, 21 and 20 the box dialog, 13 a frame.
//
// Files: order entry 1, 2, 3, 8, 9 shared; inventory 1, 3, 4, 8, 9, 10
// shared and 13 for look-ups when inventory is linked; billing's carriers
// when billing is linked. The chosen order's header is locked from its
// choice until it is left. What is written: each line's 92, 83 (and 74,
// 79, 89 as typed), the line serials, the boxes of lines, serials and the
// order, the header's freight, taxes and total, the items' serial lists and
// the commitments of a changed billed quantity.
#include "oe/post_picked_items.h"

#include <cstring>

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
#include "oe/oe_programs.h"
#include "oe/oe_round.h"

Oe04State oe04;

namespace {

constexpr int kHeadings = 1;
constexpr int kOrderGroup = 2;
constexpr int kLineChoice = 3;
constexpr int kRows = 4;
constexpr int kPickedGroup = 8;
constexpr int kQuantities = 12;
constexpr int kClearFrame = 13;
constexpr int kQuantityGroup = 14;
constexpr int kConsecutiveGroup = 15;
constexpr int kSerialGroup = 16;
constexpr int kDetailFrame = 19;
constexpr int kBoxQtyGroup = 20;
constexpr int kBoxGroup = 21;
constexpr int kSerialColumn = 23;
constexpr int kWarehouseColumn = 24;
constexpr int kBilledGroup = 25;
constexpr int kNumberLen = 8;
constexpr int kKeyLen = 12;  // order number and record number
constexpr int kChainLimit = 100000;

int header_slot() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int line_slot() { return oe_slot[OE_FILE_ORDER_LINES]; }

// ---- start-up ----

void open_list(const char* module, const char* company, const int* files, std::size_t n,
               OpenMode mode, int* table) {
  FileListEntry list[16] = {};
  for (std::size_t i = 0; i < n; ++i)
    list[i] = {static_cast<std::int16_t>(files[i]), mode, &table[files[i]]};
  list[n] = {0, 0, nullptr};
  (void)dd_open_files(module, company, list);
}

bool linked(FieldRef field, char (&code)[3]) {
  return oe_linked_company(field, line_slot(), code) && ses_company_code_valid(code);
}

void load_control() {
  std::int32_t zero = 0;
  (void)rec_op(OE_GROUP_CONTROL, &zero, line_slot(), 'G');
  oe04.in_linked = linked(OE_CTL_IN_COMPANY, oe04.in_company);
  oe04.bl_linked = linked(OE_CTL_BL_COMPANY, oe04.bl_company);
  oe04.ar_linked = linked(OE_CTL_AR_COMPANY, oe04.ar_company);
  char freight[2] = "N";
  char boxes[2] = "N";
  const OeFieldLoad fields[] = {
      {OE_CTL_FREIGHT_TAXABLE.number, freight, &oe_slot[2]},
      {OE_CTL_USE_BOXES.number, boxes, &oe_slot[2]},
  };
  (void)oe_load_fields(fields, -static_cast<int>(std::size(fields)));
  oe04.freight_taxable = freight[0];
  oe04.use_boxes = boxes[0];
  (void)oe_load_decimals(line_slot());
  form_set_decimals(oe_decimals);
}

void load_inventory_control() {
  static const int kFiles[] = {1, 3, 4, 8, 9, 10};
  open_list(IN_MODULE, oe04.in_company, kFiles, std::size(kFiles), DD_SHARED, oe_in_slot);
  static const int kLookup[] = {IN_FILE_UNIT_CLASSES};
  open_list(IN_MODULE, oe04.in_company, kLookup, 1, DD_LOOKUP, oe_in_slot);
  const int items = oe_in_slot[IN_FILE_ITEMS];
  std::int32_t zero = 0;
  if (rec_op(OE_GROUP_CONTROL, &zero, items, 'G') != RC_OK) return;
  const OeFieldLoad fields[] = {
      {IN_CTL_FIFO_COSTING.number, &oe04.in_fifo, &oe_in_slot[1]},
      {IN_CTL_USE_COMPONENTS.number, &oe04.in_components, &oe_in_slot[1]},
      {IN_CTL_USE_VENDOR_RECORDS.number, &oe04.in_vendors, &oe_in_slot[1]},
      {IN_CTL_USE_WAREHOUSES.number, &oe04.in_warehouses, &oe_in_slot[1]},
      {IN_CTL_USE_SERIALS.number, &oe04.in_serials, &oe_in_slot[1]},
      {IN_CTL_KEEP_HISTORY.number, &oe04.in_history, &oe_in_slot[1]},
  };
  (void)oe_load_fields(fields, -static_cast<int>(std::size(fields)));
  (void)dd_clear_group(REC_GROUP_DATA, oe_in_slot[IN_FILE_UNIT_CLASSES]);
}

}  // namespace

void oe04_open_files() {
  static const int kFiles[] = {1, 2, 3, 8, 9};
  open_list(OE_MODULE, ses_company, kFiles, std::size(kFiles), DD_SHARED, oe_slot);
  load_control();
  if (oe04.in_linked) load_inventory_control();
  if (oe04.bl_linked) {
    int table[OE_SLOT_TABLE];
    for (int& s : table) s = -1;
    static const int kCarriers[] = {BL_FILE_CARRIERS};
    open_list(BL_MODULE, oe04.bl_company, kCarriers, 1, DD_SHARED, table);
    oe04.carriers.slot = table[BL_FILE_CARRIERS];
    if (oe04.carriers.slot >= 0)
      (void)bl_carrier_get_control(oe04.carriers.slot, &oe04.carriers.control);
  }
}

namespace {

// The columns of serial numbers and warehouses: each when inventory keeps
// them, both without inventory.
bool serial_column() { return !oe04.in_linked || oe04.in_serials != 0; }
bool warehouse_column() { return !oe04.in_linked || oe04.in_warehouses != 0; }

void paint_columns() {
  if (serial_column()) (void)form_paint(kSerialColumn);
  if (warehouse_column()) (void)form_paint(kWarehouseColumn);
}

void bind_variables() {
  Oe04Screen& s = oe04.screen;
  (void)form_bind_var('S', kOrderGroup, 1, s.order_number);
  (void)form_bind_var('S', kLineChoice, 1, s.line_choice);
  (void)form_bind_var('S', kRows, 92, &s.to_post);
  (void)form_bind_var('S', kPickedGroup, 92, &s.picked);
  (void)form_bind_var('S', kQuantities, 2, &s.ordered);
  (void)form_bind_var('S', kQuantities, 3, &s.backordered);
  (void)form_bind_var('S', kBilledGroup, 4, &s.billed);
  (void)form_bind_var('S', kSerialGroup, 1, &s.serial_row);
  (void)form_bind_var('S', kSerialGroup, 2, s.serial);
  (void)form_bind_var('S', kQuantityGroup, 3, &s.serial_qty);
  (void)form_bind_var('S', kConsecutiveGroup, 4, s.consecutive);
  (void)form_bind_var('S', kBoxGroup, 1, &s.box_number);
  (void)form_bind_var('S', kBoxQtyGroup, 1, &s.box_qty);
}

void allocate_exceptions() {
  const auto size = static_cast<unsigned>(sizeof(PickException) * OE04_EXCEPTIONS);
  void* p = mem_alloc(size);
  if (p == nullptr) mem_out_of_memory(0, size);
  oe04.exceptions = static_cast<PickException*>(p);
  std::memset(p, 0, size);
}

void start() {
  pf_sprintf(ses_title, "Post Picked Items");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = OE04_PROGRAM;
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kHeadings);
  (void)form_paint(kRows);
  oe_clear_slots();
  oe04_reset();
  oe04_open_files();
  (void)form_paint(kOrderGroup);
  (void)form_paint(kLineChoice);
  paint_columns();
  allocate_exceptions();
  bind_variables();
}

// ---- the order in hand ----

void oe04_release_order() {
  if (oe04.order_rec > 0) (void)lock_release_record(oe04.order_rec, header_slot());
  oe04.order_rec = 0;
}

void clear_page_table() {
  for (std::int32_t& e : oe04.page) e = 0;
}

void blank_row(int row) {
  (void)form_blank_group(kRows, row);
  (void)form_blank_group(kPickedGroup, row);
  if (serial_column()) (void)form_blank_group(kSerialColumn, row);
  if (warehouse_column()) (void)form_blank_group(kWarehouseColumn, row);
}

void oe04_clear_screen() {
  form_frame(kClearFrame);
  form_frame(kDetailFrame);
  for (int row = 1; row <= OE04_PAGE_ROWS; ++row) blank_row(row);
  (void)form_blank_group(kOrderGroup, 1);
  (void)form_blank_group(kLineChoice, 1);
}

// A lock or read refused: its code as the message, with the file's name.
void report_header(int rc) {
  char name[16];
  pf_sprintf(name, "KXOE%s01.DAT", ses_company);
  (void)msg_report(0, rc, name);
}

// The index search of an order: blank, the next after the last; typed,
// exactly that number. The header's record, or 0 after the message.
std::int32_t find_order(bool next) {
  char key[kKeyLen + 1] = {};
  std::memcpy(key, oe04.last_number, kKeyLen);
  const int keys = oe_slot[OE_IDX_ORDER_NUMBER];
  const std::int32_t found =
      next ? idx_search(key, kKeyLen, 1, keys) : idx_search(key, kNumberLen, 0, keys);
  if (found > 0) {
    std::memcpy(oe04.last_number, key, kKeyLen);
    return found;
  }
  if (next) {
    char name[16];
    pf_sprintf(name, "KXOE%s01.DAT", ses_company);
    (void)msg_report(0, OE04_MSG_NO_MORE, name);
  } else {
    (void)msg_report(0, OE04_MSG_NOT_FOUND, nullptr);
  }
  return 0;
}

bool blank_text(const char* t) {
  for (; *t; ++t)
    if (*t != ' ') return false;
  return true;
}

}  // namespace

void oe04_reset() {
  oe04 = Oe04State{};
  oe04.sure = true;
  pf_sprintf(oe04.sure_item, "Turn Sure Off");
  std::memset(oe04.last_number, ' ', kKeyLen);
  oe04.carriers.slot = -1;
  oe04.screen.consecutive[0] = 'N';
  oe04.screen.box_number = 1;
}

// ---- small routines ----

double oe04_line_value(FieldRef f) {
  double v = 0;
  (void)oe_get_line_field(f.number, &v);
  return v;
}

void oe04_set_line_value(FieldRef f, double v) { (void)oe_put_line_field(f.number, &v); }

std::int32_t oe04_line_long(FieldRef f) {
  std::int32_t v = 0;
  (void)oe_get_line_field(f.number, &v);
  return v;
}

char oe04_line_char(FieldRef f) {
  char v[2] = " ";
  (void)oe_get_line_field(f.number, v);
  return v[0];
}

void oe04_line_quantities(double* ordered, double* billed, double* backordered, double* picked) {
  *ordered = oe04_line_value(OE_LINE_QTY_ORDERED);
  *billed = oe04_line_value(OE_LINE_QTY_BILLED);
  *backordered = oe04_line_value(OE_LINE_QTY_BACKORDERED);
  *picked = oe04_line_value(OE_LINE_QTY_PICKED);
}

double oe04_round_qty(double v) {
  oe_round_setting(&v, OE_DEC_QUANTITY);
  return v;
}

int oe04_write_line(std::int32_t line) { return oe_put_record(&line, line_slot()); }
int oe04_read_line(std::int32_t line) { return oe_get_record(&line, line_slot()); }

void oe04_clamp_to_ordered(double* quantity) {
  const double ordered = oe04_line_value(OE_LINE_QTY_ORDERED);
  if ((ordered >= 0 && *quantity < 0) || (ordered < 0 && *quantity > 0)) *quantity = 0;
}

namespace {

// What Full Post and Exception would post on the line in the buffer.
double remaining_quantity() {
  double o = 0, b = 0, k = 0, p = 0;
  oe04_line_quantities(&o, &b, &k, &p);
  double q = o - p - b;
  oe04_clamp_to_ordered(&q);
  return oe04_round_qty(q);
}

void show_row(int row) {
  oe04.screen.to_post = oe04.mode == OE04_PARTIAL ? 0 : remaining_quantity();
  (void)form_show_group(kRows, row);
  if (serial_column()) (void)form_show_group(kSerialColumn, row);
  if (warehouse_column()) (void)form_show_group(kWarehouseColumn, row);
  const PickException* e = oe04_find_exception(oe04.page[row]);
  if (e != nullptr) {
    oe04.screen.picked = e->picked;
    (void)form_show_group(kPickedGroup, row);
  } else {
    (void)form_blank_group(kPickedGroup, row);
  }
}

// Whether the line in the buffer takes a row: neither a text line nor deleted.
bool listed_line() {
  const std::int32_t item = oe04_line_long(OE_LINE_ITEM_REC);
  return item != ITEM_REC_TEXT_LINE && item != ITEM_REC_DELETED_LINE;
}

// The first line from `r` on that takes a row (0 none); the line is left in
// the buffer.
std::int32_t next_listed(std::int32_t r) {
  for (int n = 0; r > 0 && n < kChainLimit; ++n) {
    if (oe04_read_line(r) != RC_OK) return 0;
    if (listed_line()) return r;
    r = oe04_line_long(OE_LINE_NEXT);
  }
  return 0;
}

std::int32_t header_long(FieldRef f) {
  std::int32_t v = 0;
  (void)oe_get_header_field(f.number, &v);
  return v;
}

}  // namespace

void oe04_show_page(int kind) {
  std::int32_t start = 0;
  if (kind == 0) {
    start = header_long(OE_HDR_FIRST_LINE);
    oe04.page[0] = 0;
  } else if (kind == 1) {
    start = oe04.page[1];
  } else {
    start = oe04.page[OE04_PAGE_ROWS + 1];
    oe04.page[0] = oe04.page[OE04_PAGE_ROWS];
    oe04.page[OE04_PAGE_ROWS + 1] = 0;
  }
  if (start == 0) {
    start = header_long(OE_HDR_FIRST_LINE);
    oe04.page[0] = 0;
  }
  std::int32_t r = next_listed(start);
  int row = 1;
  for (; row <= OE04_PAGE_ROWS && r > 0; ++row) {
    oe04.page[row] = r;
    show_row(row);
    r = next_listed(oe04_line_long(OE_LINE_NEXT));
  }
  oe04.page[OE04_PAGE_ROWS + 1] = r;
  for (; row <= OE04_PAGE_ROWS; ++row) {
    oe04.page[row] = 0;
    blank_row(row);
  }
}

namespace {

// ---- choosing an order ----

// Group 2 asked until an order is found and locked: 0 with its header in
// the buffer and its first page shown; 45 when the user backed out.
int oe04_select_order() {
  for (;;) {
    oe04.screen.order_number[0] = 0;
    int status = 0;
    if (form_enter(kOrderGroup, 1, &status) == RC_BACK) return RC_BACK;
    const bool next = blank_text(oe04.screen.order_number);
    if (!next) {
      std::memset(oe04.last_number, ' ', kKeyLen);
      pf_sprintf(oe04.screen.order_number, "%8.8s", oe04.screen.order_number);
      std::memcpy(oe04.last_number, oe04.screen.order_number, kNumberLen);
    }
    std::int32_t recno = find_order(next);
    if (recno <= 0) continue;
    int rc = lock_acquire_record(recno, header_slot());
    if (rc != RC_OK) {
      report_header(rc);
      continue;
    }
    rc = rec_op(REC_GROUP_DATA, &recno, header_slot(), 'g');
    if (rc != RC_OK) {
      (void)lock_release_record(recno, header_slot());
      report_header(rc);
      continue;
    }
    oe04.order_rec = recno;
    (void)oe_get_header_field(OE_HDR_ORDER_NUMBER.number, oe04.screen.order_number);
    (void)form_show_group(kOrderGroup, 1);
    oe04_show_page(0);
    return RC_OK;
  }
}

// ---- the line choice ----

enum class Choice { Back, Quit, NextPage, Row, Invalid };

Choice ask_line(int* row) {
  oe04.screen.line_choice[0] = 0;
  int status = 0;
  if (form_enter(kLineChoice, 1, &status) == RC_BACK) return Choice::Back;
  const char* t = oe04.screen.line_choice;
  while (*t == ' ') ++t;
  if (*t == 'Q') return Choice::Quit;
  if (*t == 'R') return Choice::NextPage;
  int n = 0;
  for (; *t >= '0' && *t <= '9'; ++t) n = n * 10 + (*t - '0');
  while (*t == ' ') ++t;
  if (*t != 0 || n < 1 || n > OE04_PAGE_ROWS || oe04.page[n] == 0) {
    (void)msg_report(0, OE04_MSG_INVALID, nullptr);
    return Choice::Invalid;
  }
  *row = n;
  return Choice::Row;
}

bool confirmed() { return !oe04.sure || msg_are_you_sure() != 0; }

// ---- the line detail of Partial Post and Exception ----

// What the detail dialog of a row gathered.
struct RowEntry {
  double typed;        // the picked quantity to add
  double picked_read;  // 92 as read
  double billed_read;  // 74 as read
};

// Steps 3 and 4: the line read, the detail shown, the picked quantity
// entered (309 for the wrong sign). 45 when the user backed out.
int enter_picked(int row, RowEntry* e) {
  (void)oe04_read_line(oe04.page[row]);
  (void)form_paint(kDetailFrame);
  double o = 0, b = 0, k = 0, p = 0;
  oe04_line_quantities(&o, &b, &k, &p);
  e->picked_read = p;
  e->billed_read = b;
  oe04.screen.ordered = o;
  oe04.screen.backordered = k;
  oe04.screen.billed = b;
  (void)form_show_group(kQuantities, 1);
  (void)form_show_group(kBilledGroup, 1);
  const double proposal = remaining_quantity();
  oe04.screen.picked = proposal;
  (void)form_show_group(kPickedGroup, row);
  for (;;) {
    int status = 0;
    if (form_enter(kPickedGroup, row, &status) == RC_BACK) return RC_BACK;
    const double q = oe04.screen.picked;
    if ((q > 0 && o < 0) || (q < 0 && o > 0)) {
      (void)msg_report(0, OE04_MSG_SIGN, nullptr);
      oe04.screen.picked = proposal;
      (void)form_show_group(kPickedGroup, row);
      continue;
    }
    e->typed = q;
    return RC_OK;
  }
}

// Step 6's proposal of the back-ordered quantity.
double proposed_backorder(const RowEntry& e) {
  double o = 0, b = 0, k = 0, p = 0;
  oe04_line_quantities(&o, &b, &k, &p);
  double v = (k != 0 || e.picked_read != 0) ? k - e.typed : o - e.typed - b;
  oe04_clamp_to_ordered(&v);
  return oe04_round_qty(v);
}

// Steps 4-7 of a row: picked, the row's fields, back-ordered, billed. 0
// when everything was entered (83 in the buffer); 45 back to the line
// choice.
int row_dialog(int row, RowEntry* e) {
  int step = 4;
  while (step <= 7) {
    int status = 0;
    switch (step) {
      case 4:
        if (enter_picked(row, e) == RC_BACK) {
          form_frame(kQuantities);
          return RC_BACK;
        }
        step = 5;
        break;
      case 5:
        step = form_enter(kRows, row, &status) == RC_BACK ? 4 : 6;
        break;
      case 6:
        oe04.screen.backordered = proposed_backorder(*e);
        (void)form_show_group(kQuantities, 1);
        (void)form_show_group(kBilledGroup, 1);
        if (form_enter(kQuantities, 1, &status) == RC_BACK) {
          if (oe04.mode == OE04_EXCEPTION) return RC_BACK;
          step = 5;
          break;
        }
        oe04_set_line_value(OE_LINE_QTY_BACKORDERED, oe04.screen.backordered);
        step = 7;
        break;
      default:
        if (!oe04.bl_linked && form_enter(kBilledGroup, 1, &status) == RC_BACK) {
          step = 6;
          break;
        }
        step = 8;
        break;
    }
  }
  return RC_OK;
}

// ---- the three ways of posting ----

void full_post() {
  for (;;) {
    if (oe04_select_order() == RC_BACK) {
      oe04_clear_screen();
      return;
    }
    if (confirmed()) oe04_post_all(0);
    oe04_release_order();
  }
}

// Step 8 of Partial Post: the line written and posted with the typed
// quantity. False when the posting was abandoned (the order left).
bool post_partial_row(int row, const RowEntry& e) {
  const std::int32_t line = oe04.page[row];
  oe04_set_line_value(OE_LINE_QTY_BILLED, oe04.screen.billed);
  (void)oe04_write_line(line);
  form_frame(kQuantities);
  oe04.billed_change = e.billed_read - oe04.screen.billed;
  if (oe04_post_line(e.typed, row, line) == -1) {
    form_frame(kSerialGroup);
    oe04_release_order();
    return false;
  }
  (void)oe04_write_line(line);
  show_row(row);
  return true;
}

void partial_post() {
  for (;;) {
    if (oe04_select_order() == RC_BACK) {
      oe04_clear_screen();
      return;
    }
    for (bool in_order = true; in_order;) {
      int row = 0;
      switch (ask_line(&row)) {
        case Choice::Back:
          oe04_release_order();
          in_order = false;
          break;
        case Choice::Quit:
          oe04_release_order();
          clear_page_table();
          in_order = false;
          break;
        case Choice::NextPage:
          oe04_show_page(2);
          break;
        case Choice::Row: {
          RowEntry e{};
          if (row_dialog(row, &e) != RC_OK) break;
          if (oe04.sure && msg_are_you_sure() == 0) break;
          in_order = post_partial_row(row, e);
          break;
        }
        default:
          break;
      }
    }
  }
}

void empty_exceptions() {
  oe04.exception_count = 0;
  std::memset(oe04.exceptions, 0, sizeof(PickException) * OE04_EXCEPTIONS);
}

// Step 8 of Exception: everything typed for the row kept in its entry.
void keep_exception(int row, const RowEntry& e) {
  PickException x{};
  x.line = oe04.page[row];
  x.picked = e.typed;
  x.backordered = oe04.screen.backordered;
  x.billed_before = e.billed_read;
  x.billed_now = oe04.screen.billed;
  x.cost = oe04_line_value(OE_LINE_COST);
  x.ship_date = oe04_line_long(OE_LINE_SHIP_DATE);
  if (!oe04_record_exception(x)) return;
  form_frame(kDetailFrame);
  oe04.screen.picked = x.picked;
  (void)form_show_group(kPickedGroup, row);
}

void exception_post() {
  empty_exceptions();
  for (;;) {
    if (oe04_select_order() == RC_BACK) {
      oe04_clear_screen();
      return;
    }
    empty_exceptions();
    for (bool in_order = true; in_order;) {
      int row = 0;
      switch (ask_line(&row)) {
        case Choice::Back:
        case Choice::Quit:
          oe04_show_page(0);
          if (confirmed()) oe04_post_all(-1);
          oe04_release_order();
          form_frame(kDetailFrame);
          in_order = false;
          break;
        case Choice::NextPage:
          oe04_show_page(2);
          break;
        case Choice::Row: {
          RowEntry e{};
          if (row_dialog(row, &e) != RC_OK) {
            form_frame(kDetailFrame);
            break;
          }
          if (confirmed()) keep_exception(row, e);
          break;
        }
        default:
          break;
      }
    }
  }
}

void oe04_toggle_sure() {
  oe04.sure = !oe04.sure;
  pf_sprintf(oe04.sure_item, "%s", oe04.sure ? "Turn Sure Off" : "Turn Sure On");
}

[[noreturn]] void menu_loop() {
  static const char* items[] = {"", "Full Post", "Partial Post", "Exception", oe04.sure_item};
  for (;;) {
    const int choice = menu_select(items, 4, 0);
    oe04.mode = choice >= 1 && choice <= 3 ? choice : oe04.mode;
    switch (choice) {
      case 1:
        full_post();
        break;
      case 2:
        oe04.serial_sum = 0;
        partial_post();
        break;
      case 3:
        exception_post();
        break;
      case 4:
        oe04_toggle_sure();
        break;
      default:
        break;
    }
  }
}

}  // namespace

void KXOE04() {
  start();
  menu_loop();
}
