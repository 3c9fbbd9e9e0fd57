// Backorder Notices (KXOE08): the user prints, for every chosen order with
// back-ordered lines, a notice to the customer of one or more pages listing
// those lines, on a print layout of program 8.
//
// Screens (kit/screens/KXOE.toml, program 8): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the sort choice and the
// order ranges. Files, all for look-up: order entry 1, 2, 3, 6, 7, 10;
// receivables 1, 2, 3, 9 when the receivables company is linked (none of
// their records is read). Orders are read with the waiting get; no record is
// locked or written.
//
// A notice's pages: section 1 heads its first page, 4 every other; a page
// that continues ends with blank lines and section 3 so that section 3 ends
// on the last usable line; the last page ends the same way with section 5.
#include "oe/backorder_notices.h"

#include <cstring>

#include "bl/bl_reports.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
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

Oe08State oe08;

namespace {

constexpr int kGSelection = 4;
constexpr int kArNames = 3;

void print(int section) { (void)rpt_print_section(section, 0, 'N'); }

int usable_lines() { return rpt_page_length - rpt_bottom_lines; }

int lines_of(int section) { return oe08.out.lines_of[section]; }

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

void show_selection() {
  (void)form_paint(kGSelection);
  (void)form_show_group(kGSelection, 0);
}

bool alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Blank lines until the section, printed next, ends on the last usable line.
void fill_to_foot(int section) {
  for (int n = rpt_line_counter + 1; n <= usable_lines() - lines_of(section); ++n)
    (void)rpt_print_section(0, 0, 'A');
}

void order_visit(std::int32_t record) {
  Oe08Print& p = oe08.out;
  const Oe08Files& f = oe08.files;
  if (!rec_op_read(f.headers, record) || !oe08_order_in_ranges()) return;
  std::int32_t steps = bl_chain_steps(f.lines);
  for (std::int32_t r = dd_field<std::int32_t>(OE_HDR_FIRST_LINE, f.headers);
       steps-- > 0 && rec_op_read(f.lines, r); r = dd_field<std::int32_t>(OE_LINE_NEXT, f.lines)) {
    if (dd_field<std::int32_t>(OE_LINE_ITEM_REC, f.lines) == ITEM_REC_DELETED_LINE) continue;
    if (dd_field<double>(OE_LINE_QTY_BACKORDERED, f.lines) == 0) continue;
    oe08_page_check(OE08_LINE);
    print(OE08_LINE);
  }
  if (!p.open) return;
  oe08_page_check(OE08_LAST);
  fill_to_foot(OE08_LAST);
  print(OE08_LAST);
  (void)rpt_end_page();
  p.open = false;
  p.pages = 0;
}

enum class Step { Layout, Selection, Destination };

// The layout, the sort choice and ranges, the layout loaded and the
// destination; Escape goes back a step. 0, or 45 from the layout list.
int ask_selection() {
  int position = -1;
  int status = 0;
  Step step = Step::Layout;
  for (;;) {
    switch (step) {
      case Step::Layout:
        oe08_reset_ranges();
        show_selection();
        if (rpt_choose_layout(&position) == RC_BACK) return RC_BACK;
        status = 0;
        step = Step::Selection;
        break;
      case Step::Selection:
        step = form_enter(kGSelection, 0, &status) == RC_BACK ? Step::Layout : Step::Destination;
        break;
      case Step::Destination:
        if (rpt_load_layout() != RC_OK) {
          step = Step::Layout;
          break;
        }
        if (rpt_select_destination() == RC_BACK) {
          rpt_release_layout();
          status = -2;
          step = Step::Selection;
          break;
        }
        return RC_OK;
    }
  }
}

void take_pages() {
  Oe08Print& p = oe08.out;
  for (int s = 1; s <= OE08_SECTIONS; ++s) p.lines_of[s] = bl_section_lines(s);
}

void notices_run() {
  if (ask_selection() != RC_OK) {
    paint();
    return;
  }
  oe08.out = Oe08Print{};
  (void)rpt_start_output();
  oe08_bind_company();
  take_pages();
  oe08_print_notices();
  oe08.sel.sort = 1;
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  paint();
  show_selection();
}

void open_files() {
  Oe08Files& f = oe08.files;
  FileListEntry list[] = {{OE_FILE_ORDER_HEADERS, DD_LOOKUP, &f.headers},
                          {OE_FILE_ORDER_LINES, DD_LOOKUP, &f.lines},
                          {OE_IDX_ORDER_NUMBER, DD_LOOKUP, &f.by_number},
                          {OE_IDX_CUSTOMER_NUMBER, DD_LOOKUP, &f.by_customer},
                          {OE_IDX_CUSTOMER_NAME, DD_LOOKUP, &f.by_name},
                          {OE_IDX_SALESPERSON, DD_LOOKUP, &f.by_salesperson},
                          {0, 0, nullptr}};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  std::int32_t zero = 0;
  char ar[3] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, f.lines, 'G') == RC_OK) {
    (void)oe_load_decimals(f.lines);
    (void)dd_get_field(1, OE_CTL_AR_COMPANY.number, ar, f.lines);
  }
  form_set_decimals(oe_decimals);
  // Linked when not "00" and its first character a letter or digit; a code
  // whose files cannot be opened counts as not linked.
  f.receivables = alnum(ar[0]) && std::strcmp(ar, "00") != 0;
  if (!f.receivables) return;
  int customers = -1, index = -1, names = -1, salespersons = -1;
  FileListEntry list_ar[] = {{-AR_FILE_CUSTOMERS, DD_SHARED, &customers},
                             {AR_IDX_CUSTOMER_NUMBER, DD_SHARED, &index},
                             {kArNames, DD_SHARED, &names},
                             {AR_FILE_SALESPERSONS, DD_SHARED, &salespersons},
                             {0, 0, nullptr}};
  f.receivables = dd_open_files(AR_MODULE, ar, list_ar) == RC_OK;
}

void bind_screen() {
  Oe08Selection& s = oe08.sel;
  OeOrderBounds& b = s.orders;
  (void)form_bind_var('S', kGSelection, 1, &s.sort);
  (void)form_bind_var('S', kGSelection, 2, b.order_from);
  (void)form_bind_var('S', kGSelection, 3, b.order_to);
  (void)form_bind_var('S', kGSelection, 4, b.customer_from);
  (void)form_bind_var('S', kGSelection, 5, b.customer_to);
  (void)form_bind_var('S', kGSelection, 6, b.name_from);
  (void)form_bind_var('S', kGSelection, 7, b.name_to);
  (void)form_bind_var('S', kGSelection, 8, &b.sales_from);
  (void)form_bind_var('S', kGSelection, 9, &b.sales_to);
  (void)form_bind_var('S', kGSelection, 10, &s.date_from);
  (void)form_bind_var('S', kGSelection, 11, &s.date_to);
}

}  // namespace

void oe08_reset_ranges() {
  Oe08Selection& s = oe08.sel;
  s.sort = 1;
  oe_order_bounds_reset(&s.orders);
  s.date_from = 0;
  s.date_to = DATE_LAST_DAY;
}

void oe08_bind_company() {
  Oe08Print& p = oe08.out;
  pf_sprintf(p.company_name, "%.30s",
             reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME));
  for (int i = 0; i < 5; ++i)
    pf_sprintf(p.company_address[i], "%.30s",
               reinterpret_cast<const char*>(ses_company_record + SES_CO_ADDRESS + 31 * i));
  for (int section : {OE08_CONTINUED, OE08_LAST}) {
    oe_bind_report(section, 1, p.company_name);
    for (int i = 0; i < 5; ++i) oe_bind_report(section, 2 + i, p.company_address[i]);
  }
}

int oe08_order_keys(OeKeyRange* range, int* key_slot) {
  const Oe08Files& f = oe08.files;
  const int slots[] = {f.by_number, f.by_number, f.by_customer, f.by_name, f.by_salesperson};
  const int sort = oe08.sel.sort >= 1 && oe08.sel.sort <= 4 ? oe08.sel.sort : 1;
  *key_slot = slots[sort];
  return oe_order_keys(oe08.sel.orders, f.headers, *key_slot, range);
}

bool oe08_order_in_ranges() {
  const Oe08Selection& s = oe08.sel;
  const std::int32_t day = dd_field<std::int32_t>(OE_HDR_ORDER_DATE, oe08.files.headers);
  return oe_order_within(s.orders, oe08.files.headers) && day >= s.date_from && day <= s.date_to;
}

void oe08_page_check(int section) {
  Oe08Print& p = oe08.out;
  if (p.open && rpt_line_counter + lines_of(section) + lines_of(OE08_CONTINUED) <= usable_lines())
    return;
  if (p.open) {
    fill_to_foot(OE08_CONTINUED);
    print(OE08_CONTINUED);
    (void)rpt_end_page();
  }
  ++p.pages;
  print(p.open ? OE08_NEXT_PAGE : OE08_HEADING);
  p.open = true;
}

void oe08_print_notices() {
  OeKeyRange range;
  int key_slot = -1;
  if (oe08_order_keys(&range, &key_slot) != RC_OK) return;
  char name[16];
  pf_sprintf(name, "KXOE%s01.DAT", ses_company);
  (void)oe_walk_range(range, key_slot, name, order_visit);
}

void KXOE08() {
  pf_sprintf(ses_title, "Backorder Notices");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.00");
  ses_program_number = OE08_PROGRAM;
  (void)pgm_startup();
  oe08 = Oe08State{};
  (void)form_load_screens();
  paint();
  open_files();
  bind_screen();
  oe08_reset_ranges();
  show_selection();
  static const char* const kItems[] = {"", "Print"};
  for (;;) {
    if (menu_select(kItems, 1, 0) == 1) notices_run();
  }
}
