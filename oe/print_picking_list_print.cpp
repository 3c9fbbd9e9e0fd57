// Print Picking List's rules and prints (see print_picking_list.h): which
// lines are picked and how much, the print of one line with its texts, boxes,
// serials and components, the direct lists by order and by item with their
// item totals, the page breaks, and the work-file records and header.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "lib/buf.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/idx.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "lib/wk.h"
#include "oe/oe_kit.h"
#include "oe/oe_linked.h"
#include "oe/oe_records.h"
#include "oe/oe_unit.h"
#include "oe/print_picking_list.h"
#include "sort/sort_request.h"

// Selects the order lines to pick and prints them, straight from the order files or from a sorted
// work file. Two walks read an order and a line into the file buffers and hand the line to a
// visitor, which prints it or writes a work record. The rule and print functions take their input
// from those buffers, so a function that reads other records has to read the line again before the
// next one uses it. Values go into oe03.out, to which the report variables are bound, before a
// section is printed. The item run and the sorted run are kept in file-level variables.
Oe03State oe03;

namespace {

// Sections by mode: {Orders, Items}.
struct Sections {
  int heading, line, component, blank_serial, serial, box, item_text;
};
// The numbers follow the field order of Sections, so a field inserted there shifts the ones after
// it. A serial, for example, prints as section 5 in an Orders list and as 13 in an Items list.
constexpr Sections kOrders{1, 2, 3, 4, 5, 6, 16};
constexpr Sections kItems{7, 9, 11, 12, 13, 15, 17};
// Sections 8, 10 and 14 belong to the Items list and have no Orders counterpart, so they stay
// outside the two tables.
constexpr int kOrderLinesHeading = 8;
constexpr int kOrderLine = 10;
constexpr int kItemTotal = 14;

// The high byte goes first so that a byte-wise sort follows the number: 256 is stored as 01 00 and
// comes after 5, stored as 00 05. With the low byte first, 256 would be 00 01 and come before 5.
void put_be16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint16_t get_be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t get_be32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | p[i];
  return v;
}

const Sections& sections() { return oe03.mode == OE03_MODE_ITEMS ? kItems : kOrders; }
bool items_mode() { return oe03.mode == OE03_MODE_ITEMS; }

// A section whose status can't be read counts as 0 lines, so by itself it doesn't cause a page
// break.
int lines_of(int section) {
  int usable = 0, current = 0, lines = 0, repeats = 0;
  return rpt_page_status(section, &usable, &current, &lines, &repeats) == RC_OK ? lines : 0;
}

void print(int section) { (void)rpt_print_section(section, 0, 'N'); }

// Sections of the list body go through here. The headings that oe03_page_check prints use print
// directly, which keeps the page check from calling itself.
void print_checked(int section) {
  oe03_page_check(section);
  print(section);
}

// Compares n bytes with both ends included, so the bounds must be blank-padded to n. With the
// upper bound "AB    ", the value "ABC   " falls outside because 'C' is greater than a blank. The
// value buffer holds 32 bytes, and the widest field tested here has 30.
bool text_inside(FieldRef f, int slot, int n, const char* from, const char* to) {
  char value[32] = {};
  (void)dd_get_field(f.group, f.number, value, slot);
  return std::memcmp(from, value, static_cast<std::size_t>(n)) <= 0 &&
         std::memcmp(value, to, static_cast<std::size_t>(n)) <= 0;
}

// Writes exactly n bytes without a terminator: shorter text is filled with blanks, longer text is
// cut. "A1" in a width of 6 becomes "A1" and four blanks.
void copy_text(std::uint8_t* out, const char* text, int n) {
  const std::size_t used = std::strlen(text);
  std::memset(out, ' ', static_cast<std::size_t>(n));
  std::memcpy(out, text, used < static_cast<std::size_t>(n) ? used : static_cast<std::size_t>(n));
}

// The blanks are kept, and out needs n + 1 bytes for the terminator.
void take_text(char* out, const std::uint8_t* in, int n) {
  std::memcpy(out, in, static_cast<std::size_t>(n));
  out[n] = '\0';
}

// The warehouse record of the item in the items slot's buffer for
// `warehouse` (item chain from field 30): its bin and quantity.
bool warehouse_record(std::int16_t warehouse, char* bin, double* quantity) {
  const Oe03Files& f = oe03.files;
  // The chain ends at the first record number that can't be read. When no record matches the
  // warehouse, bin and quantity keep the caller's values.
  for (std::int32_t s = dd_field<std::int32_t>(IN_ITEM_FIRST_WAREHOUSE, f.items);
       rec_op_read(f.stock, s); s = dd_field<std::int32_t>(IN_STOCK_NEXT, f.stock)) {
    if (dd_field<std::int16_t>(IN_STOCK_WAREHOUSE, f.stock) != warehouse) continue;
    (void)dd_get_field(IN_STOCK_BIN.group, IN_STOCK_BIN.number, bin, f.stock);
    *quantity = dd_field<double>(IN_STOCK_QTY, f.stock);
    return true;
  }
  return false;
}

// The unit class of the item in the items slot's buffer becomes the loaded
// one (none when the quantities are not converted).
void load_unit_class() {
  // Cleared first, so that every early way out leaves no class loaded instead of the previous
  // item's.
  oe_set_unit_class(0, 0);
  const Oe03Files& f = oe03.files;
  if (!oe03.units || !f.inventory) return;
  const std::uint8_t unit_class = dd_field<std::uint8_t>(IN_ITEM_UNIT_CLASS, f.items);
  if (rec_op_read_in_use(f.unit_classes, unit_class)) (void)oe_load_unit_class(f.unit_classes);
}

double convert(double value) {
  return oe03.units ? oe_unit_convert(value, OE_DEC_QUANTITY, 1) : value;
}

// The line's item read and its unit class loaded: whether it has an item.
bool line_item() {
  const Oe03Files& f = oe03.files;
  const std::int32_t item = dd_field<std::int32_t>(OE_LINE_ITEM_REC, f.lines);
  // A line without an item would otherwise be converted with the unit class of the line before it.
  oe_set_unit_class(0, 0);
  if (!f.inventory || item <= 0 || !rec_op_read(f.items, item)) return false;
  load_unit_class();
  return true;
}

// The bin and stock of the item in the items slot's buffer for the line's
// warehouse: the warehouse record's when it has one and warehouses are kept.
void bin_and_stock(std::int16_t warehouse, char* bin, double* stock) {
  (void)dd_get_field(IN_ITEM_BIN.group, IN_ITEM_BIN.number, bin, oe03.files.items);
  *stock = dd_field<double>(IN_ITEM_QTY_ON_HAND, oe03.files.items);
  // The item's own bin and stock are already set as the fallback. A matching warehouse record
  // replaces both together, so the two come from the same record.
  char wbin[8] = {};
  double wqty = 0;
  if (oe03.files.warehouses && warehouse_record(warehouse, wbin, &wqty)) {
    pf_snprintf(bin, 7, "%.6s", wbin);
    *stock = wqty;
  }
}

void stock_text(double stock) {
  Oe03Print& p = oe03.out;
  (void)num_format_double(stock, p.stock_text, 13, oe03.files.quantity_places, 'N');
}

// ---- components ----

struct Listing {
  char kind;  // 'K' a kit's own listing, 'C' all levels, 'I' immediate, 'R' lowest level
  std::int16_t warehouse;
};

// Called by oe_kit_walk for a component, whose item is taken from the items slot's buffer. It sets
// c.descend to steer the walk and prints the component. Returning 0 lets the walk go on.
int visit_component(void* ctx, OeKitComponent& c) {
  const Listing& l = *static_cast<Listing*>(ctx);
  const int items = oe03.files.items;
  if (l.kind == 'I') {
    c.descend = false;
  } else if (l.kind == 'K' || l.kind == 'C') {
    char flag[2] = {};
    (void)dd_get_field(IN_ITEM_IS_KIT.group, IN_ITEM_IS_KIT.number, flag, items);
    // A component without components of its own ends its branch. Otherwise 'K' goes down only
    // through components marked is_kit, while 'C' also goes down where the item's kit flag is 'N'.
    c.descend = c.first_component != 0 && (c.is_kit || (l.kind == 'C' && flag[0] == 'N'));
  } else if (c.first_component != 0) {
    // The component is passed over without touching c.descend, so the walk's own setting decides
    // whether its components are visited.
    return 0;  // lowest level: only components without components print
  }
  Oe03Print& p = oe03.out;
  double stock = 0;
  bin_and_stock(l.warehouse, p.bin, &stock);
  stock_text(stock);
  // The component has its own unit class, which replaces the one of the line's item. Code that
  // converts the line's quantity afterwards must call line_item again, as oe03_line_converted
  // does.
  load_unit_class();
  p.component_quantity = convert(c.quantity);
  print_checked(sections().component);
  return 0;
}

void list_components(char kind, std::int32_t item, double base, std::int16_t warehouse) {
  const Oe03Files& f = oe03.files;
  Listing l{kind, warehouse};
  const OeKitFiles files{f.items, f.components, 0};
  (void)oe_kit_walk(files, item, base, visit_component, &l);
}

// A kit gets its own listing first, whatever option is chosen, and the chosen listing follows it.
// An option of 0, set when components are not kept, adds nothing.
void components(std::int32_t item, bool kit, double q, double total, std::int16_t warehouse) {
  const double wide = items_mode() ? total : q;
  if (kit) list_components('K', item, wide, warehouse);
  switch (oe03.components) {
    case 'C':
      list_components('C', item, wide, warehouse);
      break;
    case 'I':
      list_components('I', item, q, warehouse);
      break;
    case 'R':
      list_components('R', item, q, warehouse);
      break;
    default:
      break;
  }
}

// ---- boxes and serials ----

void boxes(int owner_slot, int first_field) {
  // The first box number is in group 2 of the owner's record, be it an order line or a serial, so
  // the caller passes just the slot and the field number.
  const Oe03Files& f = oe03.files;
  for (std::int32_t b = dd_field<std::int32_t>({2, first_field}, owner_slot);
       rec_op_read(f.boxes, b); b = dd_field<std::int32_t>(OE_BOX_NEXT, f.boxes)) {
    oe03.out.serial_quantity = convert(dd_field<double>(OE_BOX_QTY, f.boxes));
    print_checked(sections().box);
  }
}

void serials(double q) {
  const Oe03Files& f = oe03.files;
  bool any = false;
  for (std::int32_t s = dd_field<std::int32_t>(OE_LINE_FIRST_SERIAL, f.lines);
       rec_op_read(f.serials, s); s = dd_field<std::int32_t>(OE_SER_NEXT, f.serials)) {
    any = true;
    const double pick = dd_field<double>(OE_SER_PICK_QTY, f.serials);
    // A serial without a pick quantity of its own shows its full quantity: pick 0 and quantity 3
    // give 3, pick 2 and quantity 3 give 2.
    oe03.out.serial_quantity = convert(pick != 0 ? pick : dd_field<double>(OE_SER_QTY, f.serials));
    print_checked(sections().serial);
    boxes(f.serials, OE_SER_FIRST_BOX.number);
  }
  char serialized[2] = {};
  (void)dd_get_field(OE_LINE_SERIALIZED.group, OE_LINE_SERIALIZED.number, serialized, f.lines);
  // Blank lines stand in for serials on a serialized line that has none recorded. One recorded
  // serial is enough to suppress them.
  if (any || serialized[0] != 'Y') return;
  // One blank section is printed for two units, rounded up: 5 to pick gives 3 sections, 4 gives 2.
  // The quantity is the unconverted one, so a unit class doesn't change the number of blanks.
  const int blanks = static_cast<int>(std::ceil(q / 2));
  for (int i = 0; i < blanks; ++i) print_checked(sections().blank_serial);
  // This print goes past print_checked, so the room is tested here: at least one line must be left
  // above the bottom margin.
  if (!items_mode() && rpt_page_length - rpt_line_counter >= rpt_bottom_lines + 1)
    (void)rpt_print_section(sections().blank_serial, 0, 'A');
}

void item_texts(int section) {
  const Oe03Files& f = oe03.files;
  // The chain starts in the items slot's buffer, so the line's item must still be there. That is
  // why the texts are printed before the component walk reads other items into that buffer.
  for (std::int32_t t = dd_field<std::int32_t>(IN_ITEM_FIRST_TEXT, f.items);
       rec_op_read_in_use(f.texts, t); t = dd_field<std::int32_t>(IN_TEXT_NEXT, f.texts)) {
    if (dd_field<std::uint8_t>(IN_TEXT_KIND, f.texts) == IN_TEXT_KIND_PRINTED)
      print_checked(section);
  }
}

// Binds variable n of a section when the layout has it.
template <typename T>
void bind(int section, int number, T& value) {
  // Without a layout table the variable is bound unconditionally. With one, it is bound only if
  // the section has a field of that number marked 'V', so a layout may leave variables out.
  const FormElement* e = report_context.table;
  bool found = e == nullptr;
  for (; e != nullptr && !e->is_end() && !found; ++e)
    found =
        e->is_field() && e->group() == section && e->number() == number && e->ch(FE_VARDATA) == 'V';
  if (!found) return;
  if constexpr (std::is_array_v<T>)
    (void)form_bind_var('R', section, number, value);
  else
    (void)form_bind_var('R', section, number, &value);
}

double line_quantity_shown = 0;  // section 10's quantity

}  // namespace

// ---- codecs ----

void oe03_encode_record(const PickWorkRecord& r, bool items, bool by_bin, std::uint8_t* out) {
  // The places this layout doesn't use stay zero in all records of the file, so they have no
  // effect on the sort. An Items record, for example, leaves bytes 29-36 and 51-77 zero.
  std::memset(out, 0, OE03_RECORD_SIZE);
  put_be16(out + OE03_W_WAREHOUSE, static_cast<std::uint16_t>(r.warehouse));
  if (items || by_bin) copy_text(out + OE03_W_BIN_FIRST, r.bin, 6);
  if (items) copy_text(out + OE03_W_ITEM_FIRST, r.item, 21);
  if (!items && !by_bin) copy_text(out + OE03_W_ORDER_FIRST, r.order, 8);
  copy_text(out + OE03_W_CUSTOMER, r.customer, 6);
  if (items || by_bin) copy_text(out + OE03_W_ORDER_LATER, r.order, 8);
  if (!items && !by_bin) copy_text(out + OE03_W_BIN_LATER, r.bin, 6);
  if (!items) copy_text(out + OE03_W_ITEM_LATER, r.item, 21);
  // The line number lies behind the 78 key bytes: it travels with the record but doesn't influence
  // its place.
  put_be32(out + OE03_W_LINE, static_cast<std::uint32_t>(r.line));
}

void oe03_decode_record(const std::uint8_t* in, bool items, bool by_bin, PickWorkRecord* r) {
  // The two flags must be those the record was encoded with, since the bytes themselves don't tell
  // the layouts apart. The resumed run takes them from the header before it reads a record.
  const bool bin_first = items || by_bin;
  r->warehouse = static_cast<std::int16_t>(get_be16(in + OE03_W_WAREHOUSE));
  take_text(r->bin, in + (bin_first ? OE03_W_BIN_FIRST : OE03_W_BIN_LATER), 6);
  take_text(r->item, in + (items ? OE03_W_ITEM_FIRST : OE03_W_ITEM_LATER), 21);
  take_text(r->order, in + (bin_first ? OE03_W_ORDER_LATER : OE03_W_ORDER_FIRST), 8);
  take_text(r->customer, in + OE03_W_CUSTOMER, 6);
  r->line = static_cast<std::int32_t>(get_be32(in + OE03_W_LINE));
}

void oe03_encode_header(const PickWorkHeader& h, std::uint8_t* out) {
  std::memset(out, 0, OE03_HEADER_SIZE);
  const auto n = static_cast<std::uint32_t>(h.count);
  // The count is stored low byte first, unlike the numbers in the records: 300 becomes 2C 01 00
  // 00. The header is not part of the sort key.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  out[4] = h.program;
  out[5] = h.layout;
  out[6] = static_cast<std::uint8_t>(h.components);
  out[7] = h.mode;
  out[8] = static_cast<std::uint8_t>(h.order_lines);
  out[9] = static_cast<std::uint8_t>(h.units);
  out[10] = static_cast<std::uint8_t>(h.by_bin);
}

void oe03_decode_header(const std::uint8_t* in, PickWorkHeader* h) {
  std::uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | in[i];
  h->count = static_cast<std::int32_t>(n);
  h->program = in[4];
  h->layout = in[5];
  h->components = static_cast<char>(in[6]);
  h->mode = in[7];
  h->order_lines = static_cast<char>(in[8]);
  h->units = static_cast<char>(in[9]);
  h->by_bin = static_cast<char>(in[10]);
}

// ---- rules ----

double oe03_to_pick(const Oe03Quantities& q) {
  // Once something is billed or back-ordered, only the back-order is still to be picked. Ordered
  // 10 with nothing billed gives 10; ordered 10, billed 6 and back-ordered 4 gives 4; ordered 10,
  // billed 10 and back-ordered 0 gives 0.
  return q.backordered != 0 || q.billed != 0 ? q.backordered : q.ordered;
}

bool oe03_left_out(const Oe03Quantities& q, bool items, bool sorted_items) {
  // Tested before the back-order, so a line with ordered 10, billed 10 and back-ordered 2 is
  // missing from an Items list but stays in an Orders list.
  if (items && q.billed == q.ordered) return true;
  // A back-ordered line stays in whatever its picked quantity is.
  if (q.backordered != 0) return false;
  const double pick = oe03_to_pick(q);
  // With ordered 10 and nothing billed or back-ordered, picked 10 leaves the line out. Picked 4
  // keeps it, and the quantity to pick remains 10, as the picked part is not subtracted.
  return q.picked >= pick || (sorted_items ? pick <= q.billed : pick == q.billed);
}

Oe03Quantities oe03_line_quantities() {
  const int l = oe03.files.lines;
  return {dd_field<double>(OE_LINE_QTY_ORDERED, l), dd_field<double>(OE_LINE_QTY_BILLED, l),
          dd_field<double>(OE_LINE_QTY_BACKORDERED, l), dd_field<double>(OE_LINE_QTY_PICKED, l)};
}

bool oe03_order_selected() {
  const Oe03Selection& s = oe03.sel;
  const int h = oe03.files.headers;
  const std::int32_t date = dd_field<std::int32_t>(OE_HDR_ORDER_DATE, h);
  return text_inside(OE_HDR_ORDER_NUMBER, h, 8, s.order_from, s.order_to) &&
         text_inside(OE_HDR_CUSTOMER_NUMBER, h, 6, s.customer_from, s.customer_to) &&
         text_inside(OE_HDR_CUSTOMER_NAME, h, 30, s.name_from, s.name_to) && date >= s.date_from &&
         date <= s.date_to;
}

bool oe03_line_selected() {
  const Oe03Selection& s = oe03.sel;
  const Oe03Files& f = oe03.files;
  const int l = f.lines;
  const std::int32_t date = dd_field<std::int32_t>(OE_LINE_DATE, l);
  const std::int32_t ship = dd_field<std::int32_t>(OE_LINE_SHIP_DATE, l);
  const std::int16_t warehouse = dd_field<std::int16_t>(OE_LINE_WAREHOUSE, l);
  const std::int32_t item = dd_field<std::int32_t>(OE_LINE_ITEM_REC, l);
  char drop[2] = {};
  (void)dd_get_field(OE_LINE_DROP_SHIP.group, OE_LINE_DROP_SHIP.number, drop, l);
  if (!text_inside(OE_LINE_ITEM_NUMBER, l, 21, s.item_from, s.item_to) ||
      !text_inside(OE_LINE_ITEM_CODE2, l, 15, s.code_from, s.code_to))
    return false;
  if (date < s.line_from || date > s.line_to || ship < s.ship_from || ship > s.ship_to)
    return false;
  if (f.warehouses && (warehouse < s.warehouse_from || warehouse > s.warehouse_to)) return false;
  if (drop[0] == OE_DROP_SHIP_PENDING || drop[0] == OE_DROP_SHIP_ORDERED) return false;
  if (item == ITEM_REC_DELETED_LINE) return false;
  // A line without an item, or whose item can't be read, qualifies here because there is no stock
  // to test.
  if (!f.inventory || item <= 0 || !rec_op_read(f.items, item)) return true;
  // The test uses the item's overall quantity on hand, not the warehouse's. Negative stock is not
  // 0, so such an item is listed even without the 'Y'.
  return dd_field<double>(IN_ITEM_QTY_ON_HAND, f.items) != 0 || s.no_stock[0] == 'Y';
}

// ---- pages ----

void oe03_bind_report() {
  // The variables are bound by address, so later code just changes the fields of oe03.out. The
  // company name and code are filled in below, so oe03.out has to be reset before this call, not
  // after it.
  Oe03Print& p = oe03.out;
  // Sections that share a variable number are bound together, the Orders section first and its
  // Items counterpart second.
  for (int s : {1, 7}) bind(s, 1, p.page);
  bind(7, 7, p.company_name);
  bind(7, 8, p.company_code);
  for (int s : {2, 9}) {
    bind(s, 2, p.stock_text);
    bind(s, 3, p.quantity);
    bind(s, 4, p.bin);
  }
  bind(9, 9, p.item_number);
  for (int s : {3, 11}) {
    bind(s, 2, p.stock_text);
    bind(s, 4, p.bin);
    bind(s, 5, p.component_quantity);
  }
  for (int s : {5, 6, 13, 15}) bind(s, 6, p.serial_quantity);
  bind(kOrderLine, 3, line_quantity_shown);
  bind(kItemTotal, 9, p.item_number);
  bind(kItemTotal, 10, p.item_total);
  pf_sprintf(p.company_name, "%.30s",
             reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME));
  pf_sprintf(p.company_code, "%s", ses_company);
}

void oe03_page_check(int section) {
  Oe03Print& p = oe03.out;
  const int usable = rpt_page_length - rpt_bottom_lines;
  if (!p.new_page && rpt_line_counter + lines_of(section) <= usable) return;
  // The first page of a report has no page before it to end, hence the test of printed.
  if (p.printed && rpt_line_counter > 0) (void)rpt_end_page();
  ++p.page;
  p.new_page = false;
  p.printed = true;
  if (!items_mode()) {
    print(kOrders.heading);
    return;
  }
  print(kItems.heading);
  if (oe03.order_lines) print(kOrderLinesHeading);
  // An order line that moves to a new page gets its item's line printed again above it, so that it
  // doesn't stand there without its item.
  if (section == kOrderLine) print(kItems.line);
}

// ---- one line ----

int oe03_print_line(double total) {
  Oe03Print& p = oe03.out;
  const Oe03Files& f = oe03.files;
  const int l = f.lines;
  const std::int16_t warehouse = dd_field<std::int16_t>(OE_LINE_WAREHOUSE, l);
  const std::int32_t item = dd_field<std::int32_t>(OE_LINE_ITEM_REC, l);
  // Cleared because a line without an item doesn't set them and would show the previous line's
  // stock and bin.
  p.stock_text[0] = p.bin[0] = '\0';
  bool kit = false;
  std::int32_t first_component = 0;
  if (line_item()) {
    char flag[2] = {};
    (void)dd_get_field(IN_ITEM_IS_KIT.group, IN_ITEM_IS_KIT.number, flag, f.items);
    // The kit flag and first component are saved now, since later steps may put another item into
    // the buffer.
    kit = flag[0] == 'Y';
    first_component = dd_field<std::int32_t>(IN_ITEM_FIRST_COMPONENT, f.items);
    double stock = 0;
    bin_and_stock(warehouse, p.bin, &stock);
    // Shows the bin the record was sorted under, so the printed bin agrees with the line's place
    // in the list even if the stock files have changed since.
    if (oe03.by_bin && oe03.sorted_run) pf_sprintf(p.bin, "%s", oe03.work_bin);
    stock_text(stock);
  }
  const Oe03Quantities q = oe03_line_quantities();
  // Decided before print_checked is called, so a line that is left out doesn't start a page.
  if (oe03_left_out(q, items_mode(), items_mode() && oe03.sorted_run)) return 1;
  const double pick = oe03_to_pick(q);
  // The total must arrive unconverted: converting it in the caller as well would apply the unit
  // class twice.
  p.quantity = convert(items_mode() ? total : pick);  // total: in the item's own units
  (void)dd_get_field(OE_LINE_ITEM_NUMBER.group, OE_LINE_ITEM_NUMBER.number, p.item_number, l);
  print_checked(sections().line);
  if (f.inventory && item > 0) item_texts(sections().item_text);
  boxes(l, OE_LINE_FIRST_BOX.number);
  // Takes the line's own quantity even in Items mode, because the serials read are those of this
  // line.
  serials(pick);
  if (f.inventory && item > 0 && first_component != 0)
    components(item, kit, pick, total, warehouse);
  return 0;
}

// ---- item totals ----

double oe03_line_converted() {
  (void)line_item();
  // line_item has to run first: after a component listing, the items buffer and the unit class may
  // belong to a component.
  return convert(oe03_to_pick(oe03_line_quantities()));
}

double oe03_item_total(std::int32_t line) {
  const Oe03Files& f = oe03.files;
  std::uint8_t key[32] = {};
  char item[22] = {};
  (void)dd_get_field(OE_LINE_ITEM_NUMBER.group, OE_LINE_ITEM_NUMBER.number, item, f.lines);
  // The bytes after the item number stay zero, which puts the start of the search ahead of the
  // item's entries.
  std::memcpy(key, item, 21);
  double sum = 0;
  for (;;) {
    // The search puts the entry it found into key, and the next search goes on from there. That is
    // why the continue statements below need no step of their own.
    const std::int32_t r = idx_search(key, 25, 1, f.by_item);
    if (r <= 0 || std::memcmp(key, item, 21) != 0) break;
    if (!rec_op_read(f.lines, r) || !oe03_line_selected()) continue;
    // Applies the same rules as the list itself, so the total covers just the lines that would be
    // picked.
    if (oe03_left_out(oe03_line_quantities(), true, false)) continue;
    if (!rec_op_read(f.headers, dd_field<std::int32_t>(OE_LINE_ORDER_REC, f.lines)) ||
        !oe03_order_selected())
      continue;
    sum += oe03_to_pick(oe03_line_quantities());
  }
  // The loop has left other records in the buffers, while the caller goes on to print and count
  // this line.
  if (rec_op_read(f.lines, line))
    (void)rec_op_read(f.headers, dd_field<std::int32_t>(OE_LINE_ORDER_REC, f.lines));
  return sum;
}

void oe03_item_total_line(int lines_counted) {
  // With order lines listed, a single line already shows the item's quantity, so a total is
  // printed from two lines on. Without them, the total is printed even for one line.
  if (!oe03.order_lines || lines_counted > 1) print_checked(kItemTotal);
}

// ---- the direct lists ----

namespace {

void report_walk_error(std::int32_t r) {
  // These two codes end the walk without a message. Other codes are reported with their sign
  // turned, -12 as 12, and the walk still returns RC_OK, so the caller finishes its report or work
  // file with what it has.
  if (r == -33 || r == -5) return;
  char name[16];
  pf_sprintf(name, "KXOE%s%02d.DAT", ses_company, items_mode() ? 2 : 1);
  (void)msg_report(0, static_cast<int>(-r), name);
}

// Walks the selected lines of the selected orders by order number, calling
// visit(line) with both in their buffers: 0 goes on, anything else stops.
int walk_orders(int (*visit)(std::int32_t)) {
  const Oe03Files& f = oe03.files;
  std::uint8_t key[16] = {};
  // The search starts at the lower bound instead of the front of the index, and the walk stops at
  // the first key above the upper bound.
  std::memcpy(key, oe03.sel.order_from, 8);
  for (;;) {
    const std::int32_t r = idx_search(key, 12, 1, f.by_number);
    if (r <= 0) {
      report_walk_error(r);
      return RC_OK;
    }
    if (std::memcmp(key, oe03.sel.order_to, 8) > 0) return RC_OK;
    if (!rec_op_read(f.headers, r) || !oe03_order_selected()) continue;
    // This only asks for a page; it is started when the order's first section prints. An order
    // with nothing to pick therefore uses no paper, and the numbering starts at 1 for the next one
    // that prints.
    oe03.out.new_page = true;
    oe03.out.page = 0;
    for (std::int32_t l = dd_field<std::int32_t>(OE_HDR_FIRST_LINE, f.headers);
         rec_op_read(f.lines, l); l = dd_field<std::int32_t>(OE_LINE_NEXT, f.lines)) {
      if (!oe03_line_selected()) continue;
      const int rc = visit(l);
      if (rc != RC_OK) return rc;
      (void)rec_op_read(f.lines, l);
    }
  }
}

// Walks the selected lines by item number (line test first, then its
// order's), as walk_orders.
int walk_items(int (*visit)(std::int32_t)) {
  const Oe03Files& f = oe03.files;
  std::uint8_t key[32] = {};
  // This key is the walk's own. A visitor may search the same index for an item's total, as
  // oe03_item_total does, without moving the walk.
  std::memcpy(key, oe03.sel.item_from, 21);
  for (;;) {
    const std::int32_t r = idx_search(key, 25, 1, f.by_item);
    if (r <= 0) {
      report_walk_error(r);
      return RC_OK;
    }
    if (std::memcmp(key, oe03.sel.item_to, 21) > 0) return RC_OK;
    if (!rec_op_read(f.lines, r) || !oe03_line_selected()) continue;
    if (!rec_op_read(f.headers, dd_field<std::int32_t>(OE_LINE_ORDER_REC, f.lines)) ||
        !oe03_order_selected())
      continue;
    const int rc = visit(r);
    if (rc != RC_OK) return rc;
  }
}

int print_order_line(std::int32_t) {
  (void)oe03_print_line(0);
  return RC_OK;
}

// The item being listed, shared by the direct and the sorted Items list. While any is true, a
// heading has been printed and its total may still be due, so whoever ends a run must call
// oe03_item_total_line before resetting this.
struct ItemRun {
  char item[22] = {};
  bool any = false;
  int count = 0;
  double running = 0;
};
ItemRun item_run;

// One line of the Items list: a new item prints the last one's total and
// its own heading; every line adds to the total and, with the order lines
// listed, prints its order.
void item_line(double (*total_of)()) {
  Oe03Print& p = oe03.out;
  if (oe03_left_out(oe03_line_quantities(), true, oe03.sorted_run)) return;
  char item[22] = {};
  (void)dd_get_field(OE_LINE_ITEM_NUMBER.group, OE_LINE_ITEM_NUMBER.number, item, oe03.files.lines);
  if (!item_run.any || std::strcmp(item, item_run.item) != 0) {
    // The last item's total goes out before oe03_print_line changes p.item_number, which the total
    // section prints.
    if (item_run.any) oe03_item_total_line(item_run.count);
    item_run.count = 0;
    item_run.running = 0;
    // The heading shows the whole total, so it is worked out by reading ahead before the first
    // line of the item is printed.
    const double total = total_of();
    if (oe03_print_line(total) != 0) {
      // No heading was printed, so no total is due, and the next line starts the item afresh.
      item_run.any = false;
      return;
    }
    pf_sprintf(item_run.item, "%s", item);
    item_run.any = true;
  }
  const double q = oe03_line_converted();
  item_run.running += q;
  ++item_run.count;
  // Holds the sum so far in converted units and is complete when the item changes. Lines of 5, 3
  // and 2 leave 5, 8 and then 10 here.
  p.item_total = item_run.running;
  pf_sprintf(p.item_number, "%s", item_run.item);
  if (oe03.order_lines) {
    line_quantity_shown = q;
    print_checked(kOrderLine);
  }
}

// Carries the line number to direct_total, since item_line calls its total function without
// arguments.
std::int32_t direct_line = 0;

double direct_total() { return oe03_item_total(direct_line); }

int print_item_line(std::int32_t line) {
  direct_line = line;
  item_line(direct_total);
  return RC_OK;
}

}  // namespace

void oe03_print_orders() { (void)walk_orders(print_order_line); }

void oe03_print_items() {
  item_run = ItemRun{};
  (void)walk_items(print_item_line);
  // The walk prints a total when the next item begins, so the last item's total has to be printed
  // here.
  if (item_run.any) oe03_item_total_line(item_run.count);
}

// ---- the sorted path ----

namespace {

struct WorkWrite {
  int slot = -1;
  std::int32_t count = 0;
};
WorkWrite work;

// Writes a record for a selected line without testing its quantities. Those rules are applied when
// the sorted list is printed, on the quantities as they are then.
int write_work_record(std::int32_t line) {
  const Oe03Files& f = oe03.files;
  PickWorkRecord r;
  r.warehouse = dd_field<std::int16_t>(OE_LINE_WAREHOUSE, f.lines);
  r.line = line;
  (void)dd_get_field(OE_LINE_ITEM_NUMBER.group, OE_LINE_ITEM_NUMBER.number, r.item, f.lines);
  (void)dd_get_field(OE_HDR_ORDER_NUMBER.group, OE_HDR_ORDER_NUMBER.number, r.order, f.headers);
  (void)dd_get_field(OE_HDR_CUSTOMER_NUMBER.group, OE_HDR_CUSTOMER_NUMBER.number, r.customer,
                     f.headers);
  const std::int32_t item = dd_field<std::int32_t>(OE_LINE_ITEM_REC, f.lines);
  if (f.inventory && item > 0 && rec_op_read(f.items, item)) {
    char wbin[8] = {};
    double quantity = 0;
    (void)dd_get_field(IN_ITEM_BIN.group, IN_ITEM_BIN.number, r.bin, f.items);
    // The item's own bin stays when the warehouse has no record or its bin is blank, so the line
    // isn't sorted under an empty bin.
    if (warehouse_record(r.warehouse, wbin, &quantity) && !buf_is_blank(wbin))
      pf_sprintf(r.bin, "%s", wbin);
  }
  std::uint8_t bytes[OE03_RECORD_SIZE];
  oe03_encode_record(r, items_mode(), oe03.by_bin, bytes);
  // Record 0 is kept for the header, so the first line goes to record 1. The count rises only
  // after a successful write, which leaves no gaps.
  const int rc = rec_write(bytes, work.count + 1, OE03_RECORD_SIZE, work.slot);
  if (rc == RC_OK) ++work.count;
  return rc;
}

int request_sort(std::int32_t count) {
  SortRequest req;
  char name[256] = {};
  const int rc = wk_name(name);
  if (rc != RC_OK) return rc;
  pf_snprintf(req.data_path, SORT_PATH_SIZE, "%s", name);
  pf_sprintf(req.next_program, "PKXOE03");
  // Sorting starts behind the header in record 0, and end is one past the last record: 3 lines
  // give first 1 and end 4.
  req.first = 1;
  req.end = count + 1;
  req.rec_len = OE03_RECORD_SIZE;
  req.key_len = OE03_KEY_LENGTH;
  req.key_offset = 0;
  scr_clear_line(22);
  const SortRequest* const requests[] = {&req, nullptr};
  // When the request succeeds, control doesn't come back here. The delete below therefore runs
  // only after a failed request, when no later run would print the file.
  const int failed = sort_request(requests);
  (void)wk_delete();
  return failed;
}

}  // namespace

int oe03_write_work_file(int layout) {
  // The file is created with a zeroed header, and the real one is written after the records. If
  // the run breaks off in between, the program byte is not 3, and the next start deletes the file
  // instead of printing it.
  std::uint8_t header[OE03_HEADER_SIZE] = {};
  work = WorkWrite{};
  if (wk_create(header, OE03_HEADER_SIZE, &work.slot) != RC_OK) {
    if (work.slot >= 0) (void)rec_close(work.slot);
    return RC_OK;
  }
  const int rc = items_mode() ? walk_items(write_work_record) : walk_orders(write_work_record);
  if (rc != RC_OK) {
    (void)rec_close(work.slot);
    (void)wk_delete();
    char name[16];
    pf_sprintf(name, "KXOE%02dWK.DAT", sys_station_number());
    (void)msg_report(0, rc, name);
    return rc;
  }
  if (work.count == 0) {
    (void)rec_close(work.slot);
    (void)wk_delete();
    return RC_OK;
  }
  // The sorted list is printed by a new start of the program, which has no selection in memory, so
  // the options that affect printing are saved here.
  PickWorkHeader h;
  h.count = work.count;
  h.layout = static_cast<std::uint8_t>(layout);
  h.components = oe03.components;
  h.mode = static_cast<std::uint8_t>(oe03.mode);
  h.order_lines = oe03.order_lines ? 'Y' : 'N';
  h.units = oe03.units ? 'Y' : 'N';
  h.by_bin = oe03.by_bin ? 'Y' : 'N';
  oe03_encode_header(h, header);
  const int written = rec_write(header, 0, OE03_HEADER_SIZE, work.slot);
  (void)rec_close(work.slot);
  if (written != RC_OK) {
    (void)wk_delete();
    return written;
  }
  return request_sort(work.count);
}

namespace {

// Whether the work record's line still is what the selection saw: in use,
// not deleted, and on an order that carries the record's order number (its
// order read into the headers buffer).
bool still_current(const PickWorkRecord& r) {
  const Oe03Files& f = oe03.files;
  // Leaves the line in the lines buffer for the quantity and print functions, so it must be called
  // for a work record before they are.
  if (!rec_op_read_in_use(f.lines, r.line)) return false;
  if (dd_field<std::int32_t>(OE_LINE_ITEM_REC, f.lines) == ITEM_REC_DELETED_LINE) return false;
  if (!rec_op_read(f.headers, dd_field<std::int32_t>(OE_LINE_ORDER_REC, f.lines))) return false;
  char order[9] = {};
  (void)dd_get_field(OE_HDR_ORDER_NUMBER.group, OE_HDR_ORDER_NUMBER.number, order, f.headers);
  // The order number guards against a line record that has come to belong to another order since
  // the work file was written.
  return std::strcmp(order, r.order) == 0;
}

struct SortedRun {
  int slot = -1;
  PickWorkHeader header;
  std::int32_t at = 0;  // the record in hand
  PickWorkRecord record;
};
SortedRun sorted;

bool read_work(std::int32_t n, PickWorkRecord* r) {
  std::uint8_t bytes[OE03_RECORD_SIZE];
  if (rec_read(bytes, n, OE03_RECORD_SIZE, sorted.slot) != RC_OK) return false;
  // Depends on oe03.mode and oe03.by_bin already being set from the header; otherwise the fields
  // would be taken from the wrong places.
  oe03_decode_record(bytes, items_mode(), oe03.by_bin, r);
  return true;
}

bool same_group(const PickWorkRecord& a, const PickWorkRecord& b) {
  return a.warehouse == b.warehouse && (!oe03.by_bin || std::strcmp(a.bin, b.bin) == 0);
}

// The item's total over the work records from the one in hand while the
// warehouse, the bin (sorted by bin) and the item stay; the record in hand's
// line and order read again after.
double sorted_total() {
  double sum = 0;
  PickWorkRecord r;
  // Reads ahead with its own counter and record, so the main loop keeps its place. If records 4 to
  // 6 hold the same item with 5, 3 and 2 to pick, the total at record 4 is 10.
  for (std::int32_t n = sorted.at; n <= sorted.header.count && read_work(n, &r); ++n) {
    if (!same_group(r, sorted.record) || std::strcmp(r.item, sorted.record.item) != 0) break;
    if (!still_current(r) || oe03_left_out(oe03_line_quantities(), true, true)) continue;
    sum += oe03_to_pick(oe03_line_quantities());
  }
  (void)still_current(sorted.record);
  return sum;
}

void sorted_record(const PickWorkRecord& r, const PickWorkRecord& prev, bool first) {
  Oe03Print& p = oe03.out;
  pf_sprintf(oe03.work_bin, "%s", r.bin);
  oe03.work_warehouse = r.warehouse;
  if (!items_mode()) {
    // Orders lists start a page, numbered from 1, for a new warehouse, bin (when sorted by bin),
    // customer or order. prev holds nothing at the first record, so first is tested ahead of it.
    if (first || !same_group(r, prev) || std::strcmp(r.customer, prev.customer) != 0 ||
        std::strcmp(r.order, prev.order) != 0) {
      p.new_page = true;
      p.page = 0;
    }
    (void)oe03_print_line(0);
    return;
  }
  if (first || !same_group(r, prev)) {
    // The open total is printed before the new page is requested, so it stays with its own group.
    // Clearing the run makes an item that continues in the next group get a heading and total
    // there too.
    if (item_run.any) oe03_item_total_line(item_run.count);
    item_run = ItemRun{};
    p.new_page = true;
  }
  item_line(sorted_total);
}

}  // namespace

void oe03_print_sorted(const PickWorkHeader& h, int work_slot) {
  // The mode and options come from the header rather than the screen, and they must be in place
  // before the first record is decoded.
  oe03.mode = h.mode == OE03_MODE_ITEMS ? OE03_MODE_ITEMS : OE03_MODE_ORDERS;
  oe03.components = h.components;
  oe03.order_lines = h.order_lines == 'Y';
  oe03.units = h.units == 'Y';
  oe03.by_bin = h.by_bin == 'Y';
  oe03.sorted_run = true;
  sorted = SortedRun{};
  sorted.slot = work_slot;
  sorted.header = h;
  rpt_layout_number = h.layout;
  // If the layout can't be loaded or the user goes back at the destination, nothing is printed,
  // yet the work file is still closed and deleted below.
  if (rpt_load_layout() != RC_OK || rpt_select_destination() == RC_BACK) {
    rpt_release_layout();
  } else {
    oe03.out = Oe03Print{};
    item_run = ItemRun{};
    (void)rpt_start_output();
    oe03_bind_report();
    PickWorkRecord prev;
    bool first = true;
    // The loop also ends at the first record that can't be read. Records that are no longer
    // current are skipped without becoming prev, so groups are compared between lines that were
    // really handled.
    for (std::int32_t n = 1; n <= h.count && read_work(n, &sorted.record); ++n) {
      sorted.at = n;
      if (!still_current(sorted.record)) continue;
      sorted_record(sorted.record, prev, first);
      prev = sorted.record;
      first = false;
    }
    // No further record follows to trigger the last item's total.
    if (items_mode() && item_run.any) oe03_item_total_line(item_run.count);
    (void)rpt_end_report();
    (void)rpt_finish_output();
    rpt_release_layout();
  }
  (void)rec_close(work_slot);
  (void)wk_delete();
  // The menu comes next, and its direct lists must not use the sorted run's quantity rule or bin.
  oe03.sorted_run = false;
}
