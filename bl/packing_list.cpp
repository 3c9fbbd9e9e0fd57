// Packing List (KXBL11): for the invoices of a selection, each invoice's
// packing list on a page of its own (its lines with their serial/lot records
// and boxes), or, when the company keeps box records, a page per box
// (bl/packing_list_boxes.cpp), or shipping labels several across
// (bl/packing_list_labels.cpp); after the lists the boxes heavier than their
// carrier allows. Only the labels write: the declared value of an invoice's
// last box, under its record lock.
//
// Screens (kit/screens/KXBL.toml, program 11): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the selection: the order
// (1 invoice number, 2 process sequence), then first and last invoice number,
// customer number, customer name, invoice date, line ship date, carrier,
// item number and second item code; 5 "One Page Per Box" (a list layout,
// when control field 63 is 'Y') and 6 "COD Invoices Only" (a label layout),
// on one row inside group 5's box.
//
// Report (layouts of program 11): sections 1 the invoice page heading, 5 the
// box heading and 6 the overweight list's heading (1 date, 2 page, 3 company
// code, 4 company name; 5 also 5 the box number), 2 a line (1 a remark), 3 a
// serial/lot record, 4 a box, 7 an overweight box, 8 a line without an item;
// record fields print from the slots' buffers. A layout whose section 1
// repeats across is a label layout.
//
// A text bound is blank-padded to its field's width and compared over all of
// it, so a last name "SMITH" keeps "SMITH" and not "SMITHSON". Chains are
// walked at most as many steps as their file has records.
#include <cstdint>
#include <cstring>

#include "bl/bl_alignment.h"
#include "bl/bl_carrier.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_reports.h"
#include "bl/bl_round.h"
#include "bl/packing_list.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"
#include "oe/oe_linked.h"

Bl11State* bl11 = nullptr;

namespace {

constexpr int kGSelection = 4, kGPerBox = 5, kGCodOnly = 6;
constexpr int kSecHeading = 1, kSecLine = 2, kSecSerial = 3, kSecBox = 4, kSecBoxHeading = 5;
constexpr int kSecOverweightHeading = 6, kSecOverweight = 7, kSecText = 8;

Bl11State* st = nullptr;

}  // namespace

bool bl11_read(int slot, std::int32_t record) {
  std::int32_t n = record;
  return slot >= 0 && record > 0 && rec_op(REC_GROUP_DATA, &n, slot, 'G') == RC_OK;
}

void bl11_paint() {
  form_frame(0);
  (void)form_paint(1);
}

// Prints the section, a new page first (headed by `heading`) when it does
// not fit.
void bl11_print(int section, int heading) {
  bl11->page.heading = heading;
  (void)bl_page_fit(&bl11->page, section);
  (void)rpt_print_section(section, 0, 'N');
}

// --- the filters ---------------------------------------------------------------

// The text padded with blanks to the width (cut there).
void bl11_padded(const char* text, int width, char* out) {
  int n = 0;
  for (; n < width && text[n] != '\0'; ++n) out[n] = text[n];
  for (; n < width; ++n) out[n] = ' ';
  out[width] = '\0';
}

namespace {

bool in_text_range(const Bl11TextRange& r, FieldRef f, int slot) {
  char value[32] = {}, v[32] = {}, lo[32] = {}, hi[32] = {};
  (void)dd_get_field(f.group, f.number, value, slot);
  bl11_padded(value, r.width, v);
  bl11_padded(r.first, r.width, lo);
  bl11_padded(r.last, r.width, hi);
  const auto w = static_cast<std::size_t>(r.width);
  return std::memcmp(lo, v, w) <= 0 && std::memcmp(v, hi, w) <= 0;
}

bool flag_is(FieldRef f, int slot, char c) {
  char v[2] = {};
  (void)dd_get_field(f.group, f.number, v, slot);
  return v[0] == c;
}

}  // namespace

bool bl11_invoice_passes() {
  const int h = st->headers;
  if (flag_is(BL_HDR_DROP_SHIP, h, 'Y')) return false;
  if (st->across > 0 && st->cod_only[0] == 'Y' && !flag_is(BL_HDR_COD, h, 'Y')) return false;
  const std::int32_t day = bl11_field<std::int32_t>(BL_HDR_INVOICE_DATE, h);
  const auto carrier = bl11_field<std::uint8_t>(BL_HDR_CARRIER, h);
  return in_text_range(st->invoice, BL_HDR_INVOICE_NUMBER, h) &&
         in_text_range(st->customer, BL_HDR_CUSTOMER_NUMBER, h) &&
         in_text_range(st->name, BL_HDR_CUSTOMER_NAME, h) && day >= st->date_from &&
         day <= st->date_to && carrier >= st->carrier_from && carrier <= st->carrier_to;
}

bool bl11_line_passes() {
  const int l = st->lines;
  if (flag_is(BL_LINE_DROP_SHIP, l, 'Y')) return false;
  const std::int32_t day = bl11_field<std::int32_t>(BL_LINE_SHIP_DATE, l);
  return day >= st->ship_from && day <= st->ship_to &&
         in_text_range(st->item, BL_LINE_ITEM_NUMBER, l) &&
         in_text_range(st->code2, BL_LINE_ITEM_CODE2, l);
}

// The invoice's carrier into the carrier buffer, cleared when it is none.
void bl11_read_carrier() {
  const auto carrier = bl11_field<std::uint8_t>(BL_HDR_CARRIER, st->headers);
  if (carrier > 0 && rec_is_free(carrier, st->carriers) == RC_IN_USE &&
      bl11_read(st->carriers, carrier))
    return;
  if (st->carriers >= 0) (void)dd_clear_group(2, st->carriers);
}

// --- the invoice pages ------------------------------------------------------------

namespace {

void print_boxes(int owner_slot, FieldRef first) {
  std::int32_t steps = st->box_steps;
  for (std::int32_t b = bl11_field<std::int32_t>(first, owner_slot);
       steps-- > 0 && bl11_read(st->boxes, b);
       b = bl11_field<std::int32_t>(BL_BOX_NEXT, st->boxes)) {
    st->box_number = bl11_field<std::uint8_t>(BL_BOX_NUMBER, st->boxes);
    bl11_print(kSecBox, kSecBoxHeading);
  }
}

void print_line() {
  if (bl11_field<std::int32_t>(BL_LINE_ITEM_REC, st->lines) == 0) {
    bl11_print(kSecText, kSecHeading);
    return;
  }
  st->remark[0] = '\0';
  bl11_print(kSecLine, kSecHeading);
  bool serials = false;
  std::int32_t steps = st->serial_steps;
  for (std::int32_t s = bl11_field<std::int32_t>(BL_LINE_FIRST_SERIAL, st->lines);
       steps-- > 0 && bl11_read(st->serials, s);
       s = bl11_field<std::int32_t>(BL_SER_NEXT, st->serials)) {
    serials = true;
    bl11_print(kSecSerial, kSecHeading);
    print_boxes(st->serials, BL_SER_FIRST_BOX);
  }
  if (!serials) print_boxes(st->lines, BL_LINE_FIRST_BOX);
}

int bl11_invoice_page(std::int32_t record) {
  if (!bl11_read(st->headers, record) || !bl11_invoice_passes()) return 0;
  if (st->page.started) (void)rpt_end_page();
  st->page = BlPage{};
  bl11_read_carrier();
  std::int32_t steps = st->line_steps;
  for (std::int32_t l = bl11_field<std::int32_t>(BL_HDR_FIRST_LINE, st->headers);
       steps-- > 0 && bl11_read(st->lines, l);
       l = bl11_field<std::int32_t>(BL_LINE_NEXT, st->lines)) {
    if (!bl11_line_passes()) continue;
    print_line();
  }
  return 0;
}

// --- the overweight list -----------------------------------------------------------

int bl11_overweight(std::int32_t record) {
  if (!bl11_read(st->headers, record)) return 0;
  const std::int32_t first = bl11_field<std::int32_t>(BL_HDR_FIRST_BOX, st->headers);
  const auto carrier = bl11_field<std::uint8_t>(BL_HDR_CARRIER, st->headers);
  if (first <= 0 || carrier == 0 || rec_is_free(carrier, st->carriers) != RC_IN_USE ||
      !bl11_read(st->carriers, carrier))
    return 0;
  const double maximum = bl11_field<double>(BL_CAR_MAX_WEIGHT, st->carriers);
  if (maximum == 0) return 0;
  std::int32_t steps = st->box_steps;
  for (std::int32_t b = first; steps-- > 0 && bl11_read(st->boxes, b);
       b = bl11_field<std::int32_t>(BL_BOX_NEXT, st->boxes))
    if (bl11_field<double>(BL_BOX_WEIGHT, st->boxes) > maximum)
      bl11_print(kSecOverweight, kSecOverweightHeading);
  return 0;
}

// The key range of the invoice-number and carrier bounds on the key slot.
bool key_range(int key_slot, BlKeyRange* range) {
  const auto put_bounds = [](bool last) {
    char invoice[16];
    bl11_padded(last ? st->invoice.last : st->invoice.first, st->invoice.width, invoice);
    const auto carrier = static_cast<std::uint8_t>(last ? st->carrier_to : st->carrier_from);
    (void)dd_put_field(BL_HDR_INVOICE_NUMBER.group, BL_HDR_INVOICE_NUMBER.number, invoice,
                       st->headers);
    (void)dd_put_field(BL_HDR_CARRIER.group, BL_HDR_CARRIER.number, &carrier, st->headers);
  };
  return bl_key_range(st->headers, key_slot, put_bounds, range) == RC_OK;
}

}  // namespace

void bl11_walk(bool by_number, int (*visit)(std::int32_t)) {
  const int key_slot = by_number || st->order != 2 ? st->by_number : st->by_sequence;
  BlKeyRange range;
  if (!key_range(key_slot, &range)) return;
  char name[16];
  pf_sprintf(name, "KXBL%s01.DAT", ses_company);
  (void)bl_walk_key_range(key_slot, range, name, visit);
}

void bl11_overweight_list() {
  if (st->page.started) (void)rpt_end_page();
  st->page = BlPage{};
  bl11_walk(true, bl11_overweight);
}

void bl11_bind_heading(int section) {
  (void)form_bind_var('R', section, 1, st->texts.date);
  (void)form_bind_var('R', section, 2, &st->page.page);
  (void)form_bind_var('R', section, 3, st->texts.company);
  (void)form_bind_var('R', section, 4, st->texts.company_name);
}

namespace {

void bl11_invoice_pages() {
  bl_heading_texts(&st->texts);
  (void)rpt_start_output();
  for (const int s : {kSecHeading, kSecBoxHeading, kSecOverweightHeading}) bl11_bind_heading(s);
  (void)form_bind_var('R', kSecBoxHeading, 5, &st->box_number);
  (void)form_bind_var('R', kSecLine, 1, st->remark);
  st->page = BlPage{};
  st->line_steps = bl_chain_steps(st->lines);
  st->serial_steps = bl_chain_steps(st->serials);
  st->box_steps = bl_chain_steps(st->boxes);
  bl11_walk(false, bl11_invoice_page);
  bl11_overweight_list();
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  bl11_paint();
}

// --- the selection --------------------------------------------------------------

void fill(char* text, int n, char c) {
  std::memset(text, c, static_cast<std::size_t>(n));
  text[n] = '\0';
}

}  // namespace

void bl11_reset_bounds() {
  st->order = 1;
  for (Bl11TextRange* r : {&st->invoice, &st->customer, &st->name, &st->item, &st->code2}) {
    fill(r->first, r->width, ' ');
    fill(r->last, r->width, 'z');
  }
  st->date_from = st->ship_from = 0;
  st->date_to = st->ship_to = BL_LAST_DAY;
  st->carrier_from = 0;
  st->carrier_to = 255;
}

namespace {

void bl11_defaults() {
  bl11_reset_bounds();
  (void)form_paint(kGSelection);
  (void)form_show_group(kGSelection, 0);
}

// The layout loaded: section 1's lines and labels across (0 for a list).
bool load_layout() {
  if (rpt_load_layout() != RC_OK) return false;
  int usable = 0, current = 0;
  (void)rpt_page_status(1, &usable, &current, &st->label_lines, &st->across);
  return true;
}

// The second question: group 6 for labels, 5 for a list when boxes are kept,
// none otherwise (false: skipped).
int second_group() {
  if (st->across > 0) return kGCodOnly;
  return st->use_boxes == 'Y' ? kGPerBox : 0;
}

void show_second(int group) {
  form_frame(kGPerBox);
  if (group == 0) return;
  char* answer = group == kGCodOnly ? st->cod_only : st->per_box;
  answer[0] = 'N';
  answer[1] = '\0';
  (void)form_paint(group);
  (void)form_show_group(group, 0);
}

enum Step { kChoose, kSelect, kSecond, kDestination, kAlignment, kPrint };

// The layout, the selection, the second question, the destination and, for
// labels, the alignment test; Escape goes back a step, the form at its last
// field.
void bl11_print_run() {
  int position = -1;
  int status = 0, second_status = 0;
  int group = 0;
  Step step = kChoose;
  for (;;) {
    switch (step) {
      case kChoose:
        if (rpt_choose_layout(&position) == RC_BACK) {
          bl11_paint();
          return;
        }
        bl11_defaults();
        status = 0;
        step = kSelect;
        break;
      case kSelect:
        if (form_enter(kGSelection, 0, &status) == RC_BACK) {
          step = kChoose;
          break;
        }
        if (!load_layout()) {
          step = kChoose;
          break;
        }
        group = second_group();
        show_second(group);
        second_status = 0;
        step = group == 0 ? kDestination : kSecond;
        break;
      case kSecond:
        if (form_enter(group, 0, &second_status) == RC_BACK) {
          rpt_release_layout();
          status = -2;
          step = kSelect;
          break;
        }
        if (group == kGPerBox && st->per_box[0] == 'Y') {
          bl11_build_box_file();  // returns only when nothing was handed to SORT00
          rpt_release_layout();
          bl11_paint();
          return;
        }
        step = kDestination;
        break;
      case kDestination:
        if (rpt_select_destination() == RC_BACK) {
          if (group == 0) {
            rpt_release_layout();
            status = -2;
            step = kSelect;
          } else {
            second_status = -2;
            step = kSecond;
          }
          break;
        }
        step = st->across > 0 ? kAlignment : kPrint;
        break;
      case kAlignment: {
        const int rc = bl_alignment_test(1, st->across, st->label_lines);
        if (rc == RC_BACK) {
          step = kDestination;
          break;
        }
        if (rc == RC_NO_DRIVE) {  // the printer is gone: nothing would print
          (void)rpt_finish_output();
          rpt_release_layout();
          bl11_paint();
          msg_shown = 0;  // shown again under the menu that comes back
          (void)msg_report(BL_ALIGN_SECTION, RC_NO_DRIVE, "");
          return;
        }
        step = kPrint;
        break;
      }
      case kPrint:
        if (st->across > 0)
          bl11_labels();
        else
          bl11_invoice_pages();
        return;
    }
  }
}

void open_files(Bl11State& p) {
  FileListEntry list[] = {{BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &p.headers},
                          {BL_FILE_INVOICE_LINES, DD_LOOKUP, &p.lines},
                          {BL_FILE_LINE_SERIALS, DD_LOOKUP, &p.serials},
                          {BL_FILE_BOXES, DD_LOOKUP, &p.boxes},
                          {BL_FILE_CARRIERS, DD_LOOKUP, &p.carriers},
                          {BL_IDX_INVOICE_NUMBER, DD_LOOKUP, &p.by_number},
                          {BL_IDX_PROCESS_SEQUENCE, DD_LOOKUP, &p.by_sequence},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  std::int32_t zero = 0;
  char ar[3] = {}, in[3] = {}, boxes[2] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, p.lines, 'G') == RC_OK) {
    (void)bl_load_decimals(p.lines);
    (void)dd_get_field(BL_CTL_AR_COMPANY.group, BL_CTL_AR_COMPANY.number, ar, p.lines);
    (void)dd_get_field(BL_CTL_IN_COMPANY.group, BL_CTL_IN_COMPANY.number, in, p.lines);
    (void)dd_get_field(BL_CTL_USE_BOXES.group, BL_CTL_USE_BOXES.number, boxes, p.lines);
  }
  p.use_boxes = boxes[0];
  p.price_places = bl_decimals[1];
  form_set_decimals(bl_decimals);
  if (ses_company_code_valid(ar)) {
    FileListEntry ar_list[] = {{AR_FILE_CUSTOMERS, DD_LOOKUP, &p.ar_customers},
                               {AR_IDX_CUSTOMER_NUMBER, DD_SHARED, &p.ar_by_number},
                               {3, DD_SHARED, &p.ar_names},
                               {0, 0, nullptr}};
    (void)dd_open_files(AR_MODULE, ar, ar_list);
  }
  if (ses_company_code_valid(in)) {
    FileListEntry in_list[] = {{IN_FILE_ITEMS, DD_LOOKUP, &p.items},
                               {3, DD_LOOKUP, &p.in3},
                               {4, DD_LOOKUP, &p.in4},
                               {0, 0, nullptr}};
    (void)dd_open_files(IN_MODULE, in, in_list);
  }
}

void bind_text(int group, int number, Bl11TextRange& r, bool last) {
  (void)form_bind_var('S', group, number, last ? r.last : r.first,
                      static_cast<std::size_t>(r.width) + 1);
}

void bind_screen(Bl11State& p) {
  (void)form_bind_var('S', kGSelection, 1, &p.order);
  int n = 2;
  for (Bl11TextRange* r : {&p.invoice, &p.customer, &p.name}) {
    bind_text(kGSelection, n++, *r, false);
    bind_text(kGSelection, n++, *r, true);
  }
  (void)form_bind_var('S', kGSelection, 8, &p.date_from);
  (void)form_bind_var('S', kGSelection, 9, &p.date_to);
  (void)form_bind_var('S', kGSelection, 10, &p.ship_from);
  (void)form_bind_var('S', kGSelection, 11, &p.ship_to);
  (void)form_bind_var('S', kGSelection, 12, &p.carrier_from);
  (void)form_bind_var('S', kGSelection, 13, &p.carrier_to);
  n = 14;
  for (Bl11TextRange* r : {&p.item, &p.code2}) {
    bind_text(kGSelection, n++, *r, false);
    bind_text(kGSelection, n++, *r, true);
  }
  (void)form_bind_var('S', kGPerBox, 1, p.per_box);
  (void)form_bind_var('S', kGCodOnly, 1, p.cod_only);
}

}  // namespace

void KXBL11() {
  pf_sprintf(ses_title, "Packing List");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.02");
  ses_program_number = BL11_PROGRAM;
  (void)pgm_startup();
  Bl11State packing;
  st = bl11 = &packing;
  (void)form_load_screens();
  open_files(packing);
  bind_screen(packing);
  bl11_resume();
  bl11_paint();
  static const char* const kItems[] = {"", "Print"};
  for (;;) {
    if (menu_select(kItems, 1, 0) == 1) bl11_print_run();
  }
}
