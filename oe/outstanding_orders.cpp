// Outstanding Orders (KXOE07): the user lists the order lines that still have
// something picked or back-ordered, valued at their net price, order by order
// in one of four sort orders ("Order") or item by item ("Item"), with totals
// per order or item and grand totals, on a print layout of program 7.
//
// Screens (kit/screens/KXOE.toml, program 7): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the sort choice, 5 the
// order ranges, 6 the line ranges with the warehouse (when warehouses are
// kept, or inventory is not linked) with its notice 7, 8 the line ranges
// without it. Files, all for look-up: order entry 1, 2, 3, 4, 6, 7, 10;
// inventory 1 and 3 and receivables 1, 2, 3, 9 when their company is
// linked (no record of them is read but inventory control 85). Orders are
// read with the waiting get; no record is locked or written.
//
// Page rules: by order, the order heading (section 2) is printed before the
// order's first printed line; a section that does not fit in the usable lines
// begins a new page with the page heading (1). By item, a new item heading
// (7) goes on a new page unless it fits with one line (8); item totals (9)
// only for an item of more than one line.
#include "oe/outstanding_orders.h"

#include <cstring>

#include "bl/bl_reports.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/oe_round.h"

// One state object, oe07, carries the screen bounds, the file slots and the running totals through
// the program. The menu loop calls report_run, which asks for the selection, binds the print
// variables and walks an index; the walk hands record numbers to order_visit or item_visit, which
// read them into the buffers of their slots. The range tests and the value routine take no record
// but work on what those buffers hold, so the line or header must be read first. Pages begin when
// a section needs one, so page 0 means that nothing has been printed.
Oe07State oe07;

namespace {

constexpr int kGSort = 4, kGOrders = 5, kGLines = 6, kGNotice = 7, kGLinesPlain = 8;
constexpr int kInItemKey = 3;
constexpr int kArNames = 3;

void print(int section) { (void)rpt_print_section(section, 0, 'N'); }

// A section may fill the last of these lines, as the page checks compare with <=. A page length of
// 66 with 6 bottom lines gives 60.
int usable_lines() { return rpt_page_length - rpt_bottom_lines; }

int lines_of(int section) { return oe07.out.lines_of[section]; }

// Depends on files.warehouses, so the answer holds once open_files has run. Painting, binding and
// entry all ask here and so use the same group.
int line_group() { return oe07.files.warehouses ? kGLines : kGLinesPlain; }

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

void show_selection() {
  for (int g : {kGSort, kGOrders, line_group()}) {
    (void)form_paint(g);
    (void)form_show_group(g, 0);
  }
  if (oe07.files.warehouses) (void)form_paint(kGNotice);
}

// The order test and the line test both take their ship date from here, so they agree on it. The
// buffer of the kind in use must hold the current record.
std::int32_t ship_date() {
  const Oe07Files& f = oe07.files;
  return oe07.by_item ? dd_field<std::int32_t>(OE_LINE_SHIP_DATE, f.lines)
                      : dd_field<std::int32_t>(OE_HDR_SHIP_DATE, f.headers);
}

// Both ends belong to the range.
bool day_within(std::int32_t day, double from, double to) { return day >= from && day <= to; }

void add(Oe07Values* sum, const Oe07Values& v) {
  sum->ordered += v.ordered;
  sum->picked += v.picked;
  sum->billed += v.billed;
  sum->back_ordered += v.back_ordered;
}

// The net value of a quantity: q x price less q x price x d, rounded once.
double net(double quantity, double price, double d) {
  // Here d is a fraction: 10 at 4.00 with d = 0.10 gives 40.00 - 4.00 = 36.00, and 1 at 0.125
  // gives 0.1125, rounded to 0.11.
  double v = quantity * price - quantity * price * d;
  (void)num_round(&v, 2, 'N');
  return v;
}

// Either quantity other than 0 is enough, so a negative one counts too. A line billed in full,
// with both at 0, is left out.
bool outstanding() {
  const int l = oe07.files.lines;
  return dd_field<double>(OE_LINE_QTY_PICKED, l) != 0 ||
         dd_field<double>(OE_LINE_QTY_BACKORDERED, l) != 0;
}

// A line shows when it has an item record or an ordered quantity.
bool printable() {
  const int l = oe07.files.lines;
  return dd_field<std::int32_t>(OE_LINE_ITEM_REC, l) != 0 ||
         dd_field<double>(OE_LINE_QTY_ORDERED, l) != 0;
}

// Ends the page before, if there is one, and raises the number before printing the heading, which
// is bound to it. The first page is thus number 1.
void new_page(int heading) {
  Oe07Print& p = oe07.out;
  if (p.page > 0) (void)rpt_end_page();
  ++p.page;
  print(heading);
}

// --- by order ------------------------------------------------------------------

void order_lines() {
  Oe07Print& p = oe07.out;
  const int l = oe07.files.lines;
  // The step count bounds the walk, so a chain whose links run in a circle still ends. The next
  // record number comes from the line buffer after the body has run, also after a continue, so
  // nothing in the body may read another line into that slot.
  std::int32_t steps = bl_chain_steps(l);
  for (std::int32_t r = dd_field<std::int32_t>(OE_HDR_FIRST_LINE, oe07.files.headers);
       steps-- > 0 && rec_op_read(l, r); r = dd_field<std::int32_t>(OE_LINE_NEXT, l)) {
    if (dd_field<std::int32_t>(OE_LINE_ITEM_REC, l) == ITEM_REC_DELETED_LINE) continue;
    if (!oe07_line_in_ranges() || !outstanding()) continue;
    // By order only the printed lines count.
    const int counted = p.group_lines;
    // oe07_line_values raises group_lines for its caller. The count is put back here and raised
    // again after printing, so that order_visit can tell from it whether the order has a printed
    // line.
    oe07_line_values();
    p.group_lines = counted;
    if (!printable()) continue;
    oe07_page_check_order(OE07_LINE);
    print(OE07_LINE);
    ++p.group_lines;
  }
}

void order_visit(std::int32_t record) {
  Oe07Print& p = oe07.out;
  if (!rec_op_read(oe07.files.headers, record) || !oe07_order_in_ranges()) return;
  // The heading is only marked as due; the page check of the first printed line prints it. An
  // order without such a line therefore leaves no heading, and the count of 0 below keeps its
  // totals away too.
  p.heading_due = true;
  p.group = Oe07Values{};
  p.group_lines = 0;
  order_lines();
  if (p.group_lines > 0) {
    oe07_page_check_order(OE07_ORDER_TOTALS);
    print(OE07_ORDER_TOTALS);
  }
  p.group_lines = 0;
  p.group = Oe07Values{};
}

// --- by item -------------------------------------------------------------------

void item_totals() {
  // Closes the item whose lines were counted last and clears the group for the next one. With one
  // line the totals would repeat that line, so they are left out; with none, as before the first
  // item, nothing prints.
  Oe07Print& p = oe07.out;
  if (p.group_lines > 1) {
    oe07_page_check_item(OE07_ITEM_TOTALS);
    print(OE07_ITEM_TOTALS);
  }
  p.group = Oe07Values{};
  p.group_lines = 0;
}

void item_visit(std::int32_t record) {
  Oe07Print& p = oe07.out;
  const Oe07Files& f = oe07.files;
  if (!rec_op_read(f.lines, record)) return;
  if (dd_field<std::int32_t>(OE_LINE_ITEM_REC, f.lines) == ITEM_REC_DELETED_LINE) return;
  if (!oe07_line_in_ranges() || !outstanding()) return;
  // The order test reads the headers buffer, so the line's own header must be fetched first. A
  // line whose header cannot be read is passed over.
  if (!rec_op_read(f.headers, dd_field<std::int32_t>(OE_LINE_ORDER_REC, f.lines)) ||
      !oe07_order_in_ranges())
    return;
  char item[22] = {};
  (void)dd_get_field(2, OE_LINE_ITEM_NUMBER.number, item, f.lines);
  // The walk follows the item-number index, so a changed number means the previous item is
  // finished. Its totals must print before oe07_line_values adds this line to the group.
  if (std::strcmp(item, p.item) != 0) {
    item_totals();
    pf_sprintf(p.item, "%s", item);
  }
  oe07_line_values();
  if (!printable()) return;
  // This is kept apart from p.item because a line can be counted without being printed; the
  // heading then waits for the item's first printable line.
  if (std::strcmp(item, p.printed_item) != 0) {
    // Room is asked for the heading and one line together, so a heading does not end a page alone.
    // With heights 2 and 1 and 60 usable lines, a counter of 58 gives 61 and begins a new page,
    // while 57 gives 60 and stays.
    if (p.page == 0 ||
        rpt_line_counter + lines_of(OE07_ITEM) + lines_of(OE07_ITEM_LINE) > usable_lines())
      new_page(OE07_ITEM_PAGE);
    print(OE07_ITEM);
    pf_sprintf(p.printed_item, "%s", item);
  }
  // After a heading this finds the room already checked; for further lines of the item it may
  // begin a page, which then carries the page heading but no second item heading.
  oe07_page_check_item(OE07_ITEM_LINE);
  print(OE07_ITEM_LINE);
}

// --- the run -------------------------------------------------------------------

enum class Step { Layout, Sort, Orders, Lines, Destination };

// The layout, the sort choice ("Order"), the order and line ranges, the
// layout loaded and the destination; Escape goes back a step. 0 with the
// destination chosen, or 45 from the layout list.
int ask_selection() {
  // Declared outside the loop, so the layout list gets the same variable each time the user comes
  // back to it.
  int position = -1;
  int status = 0;
  Step step = Step::Layout;
  for (;;) {
    switch (step) {
      case Step::Layout:
        // Each return to the layout list sets the bounds to their defaults again, so ranges typed
        // before going back this far are lost. Going back between the later steps keeps them.
        oe07_reset_ranges(oe07.by_item);
        show_selection();
        if (rpt_choose_layout(&position) == RC_BACK) return RC_BACK;
        status = 0;
        step = oe07.by_item ? Step::Orders : Step::Sort;
        break;
      case Step::Sort:
        step = form_enter(kGSort, 0, &status) == RC_BACK ? Step::Layout : Step::Orders;
        status = 0;
        break;
      case Step::Orders:
        if (form_enter(kGOrders, 0, &status) == RC_BACK) {
          // The status is handed to the next form_enter: -2 when a form is reached again from a
          // later step, 0 when it is reached going forward.
          status = -2;
          step = oe07.by_item ? Step::Layout : Step::Sort;
          break;
        }
        status = 0;
        step = Step::Lines;
        break;
      case Step::Lines:
        if (form_enter(line_group(), 0, &status) == RC_BACK) {
          status = -2;
          step = Step::Orders;
          break;
        }
        step = Step::Destination;
        break;
      case Step::Destination:
        // A layout that cannot be loaded sends the user back to the list to choose another.
        if (rpt_load_layout() != RC_OK) {
          step = Step::Layout;
          break;
        }
        if (rpt_select_destination() == RC_BACK) {
          // The layout is loaded anew whenever this step is entered, so it has to be released
          // before going back. On RC_OK it stays loaded, and report_run releases it after
          // printing.
          rpt_release_layout();
          status = -2;
          step = Step::Lines;
          break;
        }
        return RC_OK;
    }
  }
}

void take_pages() {
  Oe07Print& p = oe07.out;
  // Sections count from 1, so element 0 stays unused. The page checks add these heights to the
  // line counter, which is why they are taken before the first section prints.
  for (int s = 1; s <= OE07_SECTIONS; ++s) p.lines_of[s] = bl_section_lines(s);
  BlHeadingTexts t;
  bl_heading_texts(&t);
  pf_sprintf(p.work_date, "%.8s", t.date);
  pf_sprintf(p.company_code, "%.2s", t.company);
  pf_sprintf(p.company_name, "%.30s", t.company_name);
}

void report_run(bool by_item) {
  // Set before the selection is asked, because the steps, the defaults and ship_date all depend on
  // it.
  oe07.by_item = by_item;
  if (ask_selection() != RC_OK) {
    paint();
    return;
  }
  Oe07Print& p = oe07.out;
  // Clears page number, totals and remembered items of the last run. It must come before
  // take_pages, whose section heights and heading texts it would otherwise wipe out.
  p = Oe07Print{};
  (void)rpt_start_output();
  take_pages();
  if (by_item)
    oe07_bind_item_report();
  else
    oe07_bind_order_report();
  if (by_item)
    oe07_report_by_item();
  else
    oe07_report_by_order();
  // Closes the last page; new_page ends a page only when another follows. A run that printed
  // nothing has no page to end.
  if (p.page > 0) (void)rpt_end_page();
  // An "Item" run leaves the sort choice at 0; with 1 the selection shown again below has the
  // default of "Order".
  oe07.sel.sort = 1;
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  paint();
  show_selection();
}

void open_files() {
  // The order-entry files come first because their control record names the companies of inventory
  // and receivables, which decide what else is opened.
  Oe07Files& f = oe07.files;
  FileListEntry list[] = {{OE_FILE_ORDER_HEADERS, DD_LOOKUP, &f.headers},
                          {OE_FILE_ORDER_LINES, DD_LOOKUP, &f.lines},
                          {OE_IDX_ORDER_NUMBER, DD_LOOKUP, &f.by_number},
                          {OE_IDX_LINE_ITEM, DD_LOOKUP, &f.by_item},
                          {OE_IDX_CUSTOMER_NUMBER, DD_LOOKUP, &f.by_customer},
                          {OE_IDX_CUSTOMER_NAME, DD_LOOKUP, &f.by_name},
                          {OE_IDX_SALESPERSON, DD_LOOKUP, &f.by_salesperson},
                          {0, 0, nullptr}};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  std::int32_t zero = 0;
  char in[3] = {}, ar[3] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, f.lines, 'G') == RC_OK) {
    (void)oe_load_decimals(f.lines);
    (void)dd_get_field(1, OE_CTL_IN_COMPANY.number, in, f.lines);
    (void)dd_get_field(1, OE_CTL_AR_COMPANY.number, ar, f.lines);
  }
  // The decimals must have been loaded from the control record above.
  form_set_decimals(oe_decimals);
  f.inventory = ses_company_code_valid(in);
  // Stays true when inventory is not linked. When it is linked, its control flag decides, and a
  // control record that cannot be read counts as warehouses not kept, since kept starts at 0.
  f.warehouses = true;
  if (f.inventory) {
    // These slots are local because the report needs no item record later; items serves here to
    // read the control record.
    int items = -1, key = -1;
    FileListEntry list_in[] = {
        {IN_FILE_ITEMS, DD_LOOKUP, &items}, {kInItemKey, DD_SHARED, &key}, {0, 0, nullptr}};
    (void)dd_open_files(IN_MODULE, in, list_in);
    std::uint8_t kept = 0;
    if (rec_op(REC_GROUP_CONTROL, &zero, items, 'G') == RC_OK)
      (void)dd_get_field(1, IN_CTL_USE_WAREHOUSES.number, &kept, items);
    f.warehouses = kept != 0;
  }
  f.receivables = ses_company_code_valid(ar);
  if (f.receivables) {
    int customers = -1, index = -1, names = -1, salespersons = -1;
    FileListEntry list_ar[] = {{AR_FILE_CUSTOMERS, DD_SHARED, &customers},
                               {AR_IDX_CUSTOMER_NUMBER, DD_SHARED, &index},
                               {kArNames, DD_SHARED, &names},
                               {AR_FILE_SALESPERSONS, DD_SHARED, &salespersons},
                               {0, 0, nullptr}};
    (void)dd_open_files(AR_MODULE, ar, list_ar);
  }
}

void bind_screen() {
  Oe07Selection& s = oe07.sel;
  OeOrderBounds& b = s.orders;
  (void)form_bind_var('S', kGSort, 1, &s.sort);
  (void)form_bind_var('S', kGOrders, 1, b.order_from);
  (void)form_bind_var('S', kGOrders, 3, b.order_to);
  (void)form_bind_var('S', kGOrders, 5, &b.sales_from);
  (void)form_bind_var('S', kGOrders, 7, &b.sales_to);
  (void)form_bind_var('S', kGOrders, 9, &s.ship_from);
  (void)form_bind_var('S', kGOrders, 11, &s.ship_to);
  (void)form_bind_var('S', kGOrders, 13, b.customer_from);
  (void)form_bind_var('S', kGOrders, 14, b.customer_to);
  (void)form_bind_var('S', kGOrders, 15, s.item_from);
  (void)form_bind_var('S', kGOrders, 16, s.item_to);
  (void)form_bind_var('S', kGOrders, 17, b.name_from);
  (void)form_bind_var('S', kGOrders, 18, b.name_to);
  // The group without warehouse fields leaves both warehouse bounds unbound, so they keep the
  // defaults of oe07_reset_ranges. This needs files.warehouses and so must follow open_files.
  const int g = line_group();
  if (g == kGLines) {
    (void)form_bind_var('S', g, 2, &s.warehouse_from);
    (void)form_bind_var('S', g, 4, &s.warehouse_to);
  }
  (void)form_bind_var('S', g, 6, &s.line_from);
  (void)form_bind_var('S', g, 8, &s.line_to);
  (void)form_bind_var('S', g, 10, s.vendor_from);
  (void)form_bind_var('S', g, 12, s.vendor_to);
}

}  // namespace

// The defaults are meant to span everything: blanks to 'z' for texts, day 0 to the last day for
// dates. The texts are filled to 21 and 6 characters, one less than their arrays, which leaves a
// byte for the terminator.
void oe07_reset_ranges(bool by_item) {
  Oe07Selection& s = oe07.sel;
  s.sort = by_item ? 0 : 1;
  oe_order_bounds_reset(&s.orders);
  s.ship_from = s.line_from = 0;
  s.ship_to = s.line_to = DATE_LAST_DAY;
  oe_fill_text(s.item_from, 21, ' ');
  oe_fill_text(s.item_to, 21, 'z');
  s.warehouse_from = 0;
  s.warehouse_to = OE_RANGE_LAST_SALESPERSON;
  oe_fill_text(s.vendor_from, 6, ' ');
  oe_fill_text(s.vendor_to, 6, 'z');
}

int oe07_order_keys(OeKeyRange* range, int* key_slot) {
  const Oe07Files& f = oe07.files;
  // Entry 0 is a filler so that the sort choice can be the subscript: 2 takes by_customer, 4
  // by_salesperson. A choice outside 1 to 4 falls back to 1, the order number.
  const int slots[] = {f.by_number, f.by_number, f.by_customer, f.by_name, f.by_salesperson};
  const int sort = oe07.sel.sort >= 1 && oe07.sel.sort <= 4 ? oe07.sel.sort : 1;
  *key_slot = slots[sort];
  return oe_order_keys(oe07.sel.orders, f.headers, *key_slot, range);
}

int oe07_item_keys(OeKeyRange* range) {
  const Oe07Selection& s = oe07.sel;
  return oe_item_keys(s.item_from, s.item_to, oe07.files.lines, oe07.files.by_item, range);
}

bool oe07_order_in_ranges() {
  const Oe07Selection& s = oe07.sel;
  return oe_order_within(s.orders, oe07.files.headers) &&
         day_within(ship_date(), s.ship_from, s.ship_to);
}

bool oe07_line_in_ranges() {
  const Oe07Selection& s = oe07.sel;
  const int l = oe07.files.lines;
  char item[22] = {}, vendor[7] = {};
  (void)dd_get_field(2, OE_LINE_ITEM_NUMBER.number, item, l);
  (void)dd_get_field(2, OE_LINE_VENDOR.number, vendor, l);
  // The bounds have a fixed width, so the stored texts are brought to the same 21 and 6 characters
  // before they are compared.
  oe_pad_text(item, 21);
  oe_pad_text(vendor, 6);
  const std::int16_t warehouse = dd_field<std::int16_t>(OE_LINE_WAREHOUSE, l);
  return oe_text_within_prefix(item, s.item_from, s.item_to, 21) &&
         oe_text_within_prefix(vendor, s.vendor_from, s.vendor_to, 6) &&
         day_within(dd_field<std::int32_t>(OE_LINE_DATE, l), s.line_from, s.line_to) &&
         day_within(ship_date(), s.ship_from, s.ship_to) && warehouse >= s.warehouse_from &&
         warehouse <= s.warehouse_to;
}

// Call it once per accepted line, as each call adds to both sums. The totals add up values already
// rounded, so they agree with the printed lines: two lines of 0.1125 add 0.11 + 0.11 = 0.22, not
// 0.23.
void oe07_line_values() {
  Oe07Print& p = oe07.out;
  const int l = oe07.files.lines;
  const double price = dd_field<double>(OE_LINE_PRICE, l);
  const double d = dd_field<double>(OE_LINE_DISCOUNT_PCT, l) / 100;
  p.line.picked = net(dd_field<double>(OE_LINE_QTY_PICKED, l), price, d);
  p.line.ordered = net(dd_field<double>(OE_LINE_QTY_ORDERED, l), price, d);
  p.line.billed = net(dd_field<double>(OE_LINE_QTY_BILLED, l), price, d);
  p.line.back_ordered = net(dd_field<double>(OE_LINE_QTY_BACKORDERED, l), price, d);
  add(&p.group, p.line);
  add(&p.grand, p.line);
  ++p.group_lines;
}

namespace {

// A line's values (1 ordered, 2 billed, 3 back-ordered, 4 picked) and a
// total's (1 ordered, 2 picked, 3 billed, 4 back-ordered).
void bind_line(int section, Oe07Values& v) {
  oe_bind_report(section, 1, v.ordered);
  oe_bind_report(section, 2, v.billed);
  oe_bind_report(section, 3, v.back_ordered);
  oe_bind_report(section, 4, v.picked);
}

void bind_totals(int section, Oe07Values& v) {
  oe_bind_report(section, 1, v.ordered);
  oe_bind_report(section, 2, v.picked);
  oe_bind_report(section, 3, v.billed);
  oe_bind_report(section, 4, v.back_ordered);
}

// Serves the page headings of both reports, which use the same four variables. The page number is
// bound to the counter that new_page raises.
void bind_heading(int section) {
  Oe07Print& p = oe07.out;
  oe_bind_report(section, 1, p.work_date);
  oe_bind_report(section, 2, p.page);
  oe_bind_report(section, 3, p.company_code);
  oe_bind_report(section, 4, p.company_name);
}

}  // namespace

void oe07_bind_order_report() {
  Oe07Print& p = oe07.out;
  bind_heading(OE07_PAGE);
  bind_line(OE07_LINE, p.line);
  bind_totals(OE07_ORDER_TOTALS, p.group);
  bind_totals(OE07_GRAND, p.grand);
}

void oe07_bind_item_report() {
  Oe07Print& p = oe07.out;
  bind_heading(OE07_ITEM_PAGE);
  bind_line(OE07_ITEM_LINE, p.line);
  bind_totals(OE07_ITEM_TOTALS, p.group);
  bind_totals(OE07_ITEM_GRAND, p.grand);
}

void oe07_page_check_order(int section) {
  Oe07Print& p = oe07.out;
  // The order heading goes through its own page check first, and the line is then checked again
  // below with the counter the heading has left. The inner call passes another section, so it goes
  // no deeper than one level.
  if (section == OE07_LINE && p.heading_due) {
    p.heading_due = false;
    oe07_page_check_order(OE07_ORDER);
    print(OE07_ORDER);
  }
  // Page 0 fails this test whatever the counter holds, so the first section of a run begins page
  // 1.
  if (p.page > 0 && rpt_line_counter + lines_of(section) <= usable_lines()) return;
  new_page(OE07_PAGE);
}

void oe07_page_check_item(int section) {
  if (oe07.out.page > 0 && rpt_line_counter + lines_of(section) <= usable_lines()) return;
  new_page(OE07_ITEM_PAGE);
}

void oe07_report_by_order() {
  OeKeyRange range;
  int key_slot = -1;
  // When the keys cannot be built the report ends without a page.
  if (oe07_order_keys(&range, &key_slot) != RC_OK) return;
  char name[16];
  // With company 01 the name is KXOE0101.DAT, 12 characters, which fits the 16 with its
  // terminator.
  pf_sprintf(name, "KXOE%s01.DAT", ses_company);
  (void)oe_walk_range(range, key_slot, name, order_visit);
  Oe07Print& p = oe07.out;
  // Grand totals print only if the walk printed something, so an empty selection does not produce
  // a page of zeros.
  if (p.page > 0) {
    oe07_page_check_order(OE07_GRAND);
    print(OE07_GRAND);
  }
  p.grand = Oe07Values{};
}

void oe07_report_by_item() {
  OeKeyRange range;
  if (oe07_item_keys(&range) != RC_OK) return;
  char name[16];
  pf_sprintf(name, "KXOE%s02.DAT", ses_company);
  (void)oe_walk_range(range, oe07.files.by_item, name, item_visit);
  Oe07Print& p = oe07.out;
  // Within the walk an item's totals wait for the next item to appear, so the last item has to be
  // closed here, before the grand totals.
  item_totals();
  if (p.page > 0) {
    oe07_page_check_item(OE07_ITEM_GRAND);
    print(OE07_ITEM_GRAND);
  }
  p.grand = Oe07Values{};
}

void KXOE07() {
  pf_sprintf(ses_title, "Outstanding Orders");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = OE07_PROGRAM;
  (void)pgm_startup();
  // The state is cleared before open_files stores its slots in it. After that the order matters
  // again: bind_screen needs the warehouse flag, and the defaults must be set before the selection
  // is shown.
  oe07 = Oe07State{};
  (void)form_load_screens();
  paint();
  open_files();
  bind_screen();
  oe07_reset_ranges(false);
  show_selection();
  static const char* const kItems[] = {"", "Order", "Item"};
  for (;;) {
    // Choices count from 1, as entry 0 of the list is a blank filler. Any other answer shows the
    // menu again; the loop itself has no way out.
    const int choice = menu_select(kItems, 2, 0);
    if (choice == 1 || choice == 2) report_run(choice == 2);
  }
}
