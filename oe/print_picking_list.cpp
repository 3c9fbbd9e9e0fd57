// Print Picking List (KXOE03): the warehouse prints what is to be picked for
// the open order lines, order by order ("Orders") or item by item with a
// total per item ("Items"), with the stock and bin, kit components, serial
// numbers or blank lines for them, boxes and picking texts; straight from the
// order files, or sorted through the station work file and SORT00 (by
// warehouse and order, by bin, or by bin and item), the sorted list printed
// when SORT00 starts the program again.
//
// Screens (kit/screens/KXOE.toml, program 3): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen, 4 the order, date, customer, item and
// second-code ranges, 5 the component listing, 6 the Items order lines, 7 the
// ship dates, 8 items without stock, 9 the unit class, 10 the sort, 11 the
// warehouses, 12 the sort by bin. Files: order entry 1, 2, 3, 4, 8, 9 and
// inventory 1, 6, 7, 8, 9, 13 for look-up, inventory 3 and 4 shared; no
// record is locked or written. The work file "KXOE%02dWK.DAT" is written by
// the first run of the sorted path and deleted by the run that prints it.
#include <cstring>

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
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/oe_round.h"
#include "oe/print_picking_list.h"

namespace {

constexpr int kGRanges = 4, kGComponents = 5, kGOrderLines = 6, kGShip = 7, kGNoStock = 8;
constexpr int kGUnits = 9, kGSort = 10, kGWarehouses = 11, kGByBin = 12;

void fill(char* text, int n, char c) {
  std::memset(text, c, static_cast<std::size_t>(n));
  text[n] = '\0';
}

// A typed text bound as the field holds it: blanks after the text up to the
// field's width.
void pad(char* text, int n) {
  const int used = static_cast<int>(std::strlen(text));
  if (used < n) std::memset(text + used, ' ', static_cast<std::size_t>(n - used));
  text[n] = '\0';
}

void pad_bounds() {
  Oe03Selection& s = oe03.sel;
  pad(s.order_from, 8);
  pad(s.order_to, 8);
  pad(s.customer_from, 6);
  pad(s.customer_to, 6);
  pad(s.name_from, 30);
  pad(s.name_to, 30);
  pad(s.item_from, 21);
  pad(s.item_to, 21);
  pad(s.code_from, 15);
  pad(s.code_to, 15);
}

bool yes(const char* answer) { return answer[0] == 'Y'; }

void paint() {
  form_frame(0);
  (void)form_paint(1);
  if (oe03.files.keeps_components) (void)form_paint(kGComponents);
  if (oe03.files.warehouses) (void)form_paint(kGSort);
}

void show(int group) {
  (void)form_paint(group);
  (void)form_show_group(group, 0);
}

// The groups of the selection in their order; those not offered are 0.
struct Steps {
  int group[9];
};

Steps offered(int mode) {
  const Oe03Files& f = oe03.files;
  const bool components = f.inventory && f.keeps_components;
  return {{kGRanges, kGShip, f.warehouses ? kGWarehouses : 0, f.warehouses ? kGSort : 0,
           f.warehouses ? kGByBin : 0, kGNoStock, components ? kGComponents : 0,
           mode == OE03_MODE_ITEMS ? kGOrderLines : 0, kGUnits}};
}

// Group 12 only after a sort answered Y (else its frame is cleared).
bool skip(int group) {
  if (group == 0) return true;
  if (group != kGByBin) return false;
  if (yes(oe03.sel.sorted)) {
    show(kGByBin);
    return false;
  }
  form_frame(kGByBin);
  oe03.sel.by_bin[0] = '\0';
  return true;
}

// Steps 2-10: the groups, back going to the one before (or 45 from the
// first).
int ask_groups(const Steps& steps, int from) {
  int status = from == 0 ? 0 : -2;
  bool back = from != 0;
  for (int i = from; i < 9;) {
    if (i < 0) return RC_BACK;
    if (skip(steps.group[i])) {
      i += back ? -1 : 1;
      continue;
    }
    if (form_enter(steps.group[i], 0, &status) == RC_BACK) {
      status = -2;
      back = true;
      --i;
      continue;
    }
    status = 0;
    back = false;
    ++i;
  }
  return RC_OK;
}

void set_options(int mode) {
  const Oe03Selection& s = oe03.sel;
  oe03.mode = mode;
  oe03.components = oe03.files.inventory && oe03.files.keeps_components ? s.components[0] : 0;
  oe03.order_lines = mode == OE03_MODE_ITEMS && yes(s.order_lines);
  oe03.units = yes(s.units);
  oe03.by_bin = oe03.files.warehouses && yes(s.sorted) && yes(s.by_bin);
  oe03.sorted_run = false;
}

void print_direct() {
  oe03.out = Oe03Print{};
  (void)rpt_start_output();
  oe03_bind_report();
  if (oe03.mode == OE03_MODE_ITEMS)
    oe03_print_items();
  else
    oe03_print_orders();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
}

// The selection and the print (or the sort) of one mode.
void selection(int mode) {
  int position = -1;
  const Steps steps = offered(mode);
  for (;;) {
    oe03_set_defaults();
    for (int g : steps.group)
      if (g != 0 && g != kGByBin) show(g);
    if (rpt_choose_layout(&position) == RC_BACK) return;
    int from = 0;
    for (;;) {
      if (ask_groups(steps, from) == RC_BACK) break;
      pad_bounds();
      set_options(mode);
      if (oe03.files.warehouses && yes(oe03.sel.sorted)) {
        (void)oe03_write_work_file(rpt_layout_number);
        return;
      }
      if (rpt_load_layout() == RC_OK && rpt_select_destination() != RC_BACK) {
        print_direct();
        return;
      }
      rpt_release_layout();
      from = 8;
    }
  }
}

// Start-up step 2: a work file of this station is printed when its header
// is this program's, else deleted without a message.
void resume() {
  char name[256] = {};
  if (wk_name(name) != RC_OK || name[0] == '\0') return;
  int slot = -1;
  if (rec_open(name, 1, &slot) != RC_OK) return;
  std::uint8_t bytes[OE03_HEADER_SIZE] = {};
  PickWorkHeader h;
  const bool readable = rec_read(bytes, 0, OE03_HEADER_SIZE, slot) == RC_OK;
  if (readable) oe03_decode_header(bytes, &h);
  if (!readable || h.program != OE03_PROGRAM ||
      (h.mode != OE03_MODE_ORDERS && h.mode != OE03_MODE_ITEMS)) {
    (void)rec_close(slot);
    (void)wk_delete();
    return;
  }
  paint();
  oe03_print_sorted(h, slot);
}

void open_files() {
  Oe03Files& f = oe03.files;
  FileListEntry list[] = {{OE_FILE_ORDER_HEADERS, DD_LOOKUP, &f.headers},
                          {OE_FILE_ORDER_LINES, DD_LOOKUP, &f.lines},
                          {OE_IDX_ORDER_NUMBER, DD_LOOKUP, &f.by_number},
                          {OE_IDX_LINE_ITEM, DD_LOOKUP, &f.by_item},
                          {OE_FILE_BOXES, DD_LOOKUP, &f.boxes},
                          {OE_FILE_LINE_SERIALS, DD_LOOKUP, &f.serials},
                          {0, 0, nullptr}};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  std::int32_t zero = 0;
  char in[3] = {};
  std::uint8_t places = 2;
  if (rec_op(REC_GROUP_CONTROL, &zero, f.lines, 'G') == RC_OK) {
    (void)oe_load_decimals(f.lines);
    (void)dd_get_field(1, OE_CTL_IN_COMPANY.number, in, f.lines);
    (void)dd_get_field(1, OE_CTL_DECIMALS3.number, &places, f.lines);
  }
  f.quantity_places = places % 16;
  form_set_decimals(oe_decimals);
  f.inventory = ses_company_code_valid(in);
  f.warehouses = true;
  f.keeps_components = false;
  if (!f.inventory) return;
  int by_number = -1, by_code = -1, serials = -1;
  FileListEntry list_in[] = {{IN_FILE_ITEMS, DD_LOOKUP, &f.items},
                             {IN_IDX_ITEM_NUMBER, DD_SHARED, &by_number},
                             {IN_IDX_ITEM_CODE2, DD_SHARED, &by_code},
                             {IN_FILE_ITEM_STOCK, DD_LOOKUP, &f.stock},
                             {IN_FILE_ITEM_TEXT, DD_LOOKUP, &f.texts},
                             {IN_FILE_SERIALS, DD_LOOKUP, &serials},
                             {IN_FILE_COMPONENTS, DD_LOOKUP, &f.components},
                             {IN_FILE_UNIT_CLASSES, DD_LOOKUP, &f.unit_classes},
                             {0, 0, nullptr}};
  (void)dd_open_files(IN_MODULE, in, list_in);
  std::uint8_t warehouses = 0, components = 0;  // byte flags, not 0 = kept
  if (rec_op(REC_GROUP_CONTROL, &zero, f.items, 'G') == RC_OK) {
    (void)dd_get_field(1, IN_CTL_USE_WAREHOUSES.number, &warehouses, f.items);
    (void)dd_get_field(1, IN_CTL_USE_COMPONENTS.number, &components, f.items);
  }
  f.warehouses = warehouses != 0;
  f.keeps_components = components != 0;
}

void bind_screen() {
  Oe03Selection& s = oe03.sel;
  (void)form_bind_var('S', kGRanges, 1, s.order_from);
  (void)form_bind_var('S', kGRanges, 2, s.order_to);
  (void)form_bind_var('S', kGRanges, 3, &s.date_from);
  (void)form_bind_var('S', kGRanges, 4, &s.date_to);
  (void)form_bind_var('S', kGRanges, 5, &s.line_from);
  (void)form_bind_var('S', kGRanges, 6, &s.line_to);
  (void)form_bind_var('S', kGRanges, 7, s.customer_from);
  (void)form_bind_var('S', kGRanges, 8, s.customer_to);
  (void)form_bind_var('S', kGRanges, 9, s.name_from);
  (void)form_bind_var('S', kGRanges, 10, s.name_to);
  (void)form_bind_var('S', kGRanges, 11, s.item_from);
  (void)form_bind_var('S', kGRanges, 12, s.item_to);
  (void)form_bind_var('S', kGRanges, 13, s.code_from);
  (void)form_bind_var('S', kGRanges, 14, s.code_to);
  (void)form_bind_var('S', kGComponents, 1, s.components);
  (void)form_bind_var('S', kGOrderLines, 1, s.order_lines);
  (void)form_bind_var('S', kGShip, 1, &s.ship_from);
  (void)form_bind_var('S', kGShip, 2, &s.ship_to);
  (void)form_bind_var('S', kGNoStock, 1, s.no_stock);
  (void)form_bind_var('S', kGUnits, 1, s.units);
  (void)form_bind_var('S', kGSort, 1, s.sorted);
  (void)form_bind_var('S', kGWarehouses, 1, &s.warehouse_from);
  (void)form_bind_var('S', kGWarehouses, 2, &s.warehouse_to);
  (void)form_bind_var('S', kGByBin, 1, s.by_bin);
}

}  // namespace

void oe03_set_defaults() {
  Oe03Selection& s = oe03.sel;
  s = Oe03Selection{};
  fill(s.order_from, 8, ' ');
  fill(s.order_to, 8, 'z');
  fill(s.customer_from, 6, ' ');
  fill(s.customer_to, 6, 'z');
  fill(s.name_from, 30, ' ');
  fill(s.name_to, 30, 'z');
  fill(s.item_from, 21, ' ');
  fill(s.item_to, 21, 'z');
  fill(s.code_from, 15, ' ');
  fill(s.code_to, 15, 'z');
  s.date_to = s.line_to = s.ship_to = DATE_LAST_DAY;
  s.warehouse_to = 32767;
}

void KXOE03() {
  pf_sprintf(ses_title, "Print Picking List");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = OE03_PROGRAM;
  (void)pgm_startup();
  oe03 = Oe03State{};
  (void)form_load_screens();
  open_files();
  bind_screen();
  resume();
  paint();
  static const char* const kItems[] = {"", "Orders", "Items"};
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice == 1) selection(OE03_MODE_ORDERS);
    if (choice == 2) selection(OE03_MODE_ITEMS);
    paint();
  }
}
