// Print Detail (KXBL05): a register of the invoices on file, in invoice-number
// or process-sequence order, chosen by invoice date and, when asked, only the
// printed ones: each invoice's header and boxes, its lines with their boxes
// and serial/lot records when asked, its tax and freight, and grand totals at
// the end. It only reads.
//
// Screens (kit/screens/KXBL.toml, program 5): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the selection (1 the
// order, 2 and 3 the first and last invoice date, 4 'N' for printed invoices
// only, 5 'Y' to print the lines).
//
// Report (layouts of program 5): section 1 the page heading (1 date, 2 page,
// 3 company code, 4 company name), 2 an invoice header, 4 a box of the
// invoice, 5 the line heading, 6 a line (1 its amount, 2 its unit text), 7 a
// box of a line or serial record, 8 a serial/lot record, 9 the invoice's
// totals (1 tax, 2 freight and charges), 10 the grand totals (1 freight and
// charges, 2 tax, 4 weight, 5 invoice totals, 6 invoices, 7 merchandise,
// 8 discount, 9 payments), 11 a line without item and quantity (a text line).
// Record fields print from the slots' buffers: headers, lines, serials, boxes
// and, with inventory linked, items.
//
// A chain (lines, boxes, serials) is walked at most as many steps as its
// file has records, so a damaged chain that closes into a loop ends.
#include <cstdint>
#include <cstring>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_reports.h"
#include "bl/bl_round.h"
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

namespace {

constexpr int kProgram = 5;
constexpr int kGSelection = 4;

// Report sections.
constexpr int kSecHeading = 1, kSecHeader = 2, kSecInvoiceBox = 4, kSecLineHeading = 5;
constexpr int kSecLine = 6, kSecBox = 7, kSecSerial = 8, kSecInvoiceTotals = 9;
constexpr int kSecGrandTotals = 10, kSecText = 11;

constexpr FieldRef kClassUnit{2, 73};

struct Totals {
  double freight = 0, tax = 0, weight = 0, invoices = 0, merchandise = 0, discount = 0;
  double payments = 0;
  std::int32_t count = 0;
};

struct Detail {
  int headers = -1, lines = -1, serials = -1, boxes = -1;
  int by_number = -1, by_carrier = -1, by_sequence = -1, by_account = -1;
  int items = -1, unit_classes = -1;
  bool inventory = false;
  char in_company[3] = {};
  // The selection (group 4).
  std::int16_t order = 1;
  double date_from = 0, date_to = BL_LAST_DAY;
  char printed_only[2] = {}, print_lines[2] = {};
  // The report's variables.
  BlPage page;
  BlHeadingTexts texts;
  double amount = 0;
  char unit_text[16] = {};
  double invoice_tax = 0, invoice_freight = 0;
  Totals totals;
  // The bounds of the chain walks of a run.
  std::int32_t line_steps = 0, serial_steps = 0, box_steps = 0;
};

Detail* st = nullptr;

void print(int section) { (void)rpt_print_section(section, 0, 'N'); }

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

// --- the page ------------------------------------------------------------------

// A new page for `section` when it does not fit; after a break inside the
// lines the line heading is printed again.
void fit(int section, bool reheading = false, int extra = 0) {
  if (bl_page_fit(&st->page, section, extra) && reheading) print(kSecLineHeading);
}

void fit_and_print(int section, bool reheading = false) {
  fit(section, reheading);
  print(section);
}

// --- one invoice --------------------------------------------------------------------

// The boxes of the record in `slot`'s buffer, whose first box is first_field.
void print_boxes(int slot, FieldRef first_field, int section, bool reheading) {
  std::int32_t steps = st->box_steps;
  for (std::int32_t b = dd_field<std::int32_t>(first_field, slot);
       steps-- > 0 && rec_op_read(st->boxes, b); b = dd_field<std::int32_t>(BL_BOX_NEXT, st->boxes))
    fit_and_print(section, reheading);
}

// The unit class's unit and "(s)" of the line's item, or empty.
void bl05_unit_text(std::int32_t item) {
  st->unit_text[0] = '\0';
  if (!st->inventory || item <= 0 || !rec_op_read(st->items, item)) return;
  const std::uint8_t unit_class = dd_field<std::uint8_t>(IN_ITEM_UNIT_CLASS, st->items);
  if (unit_class == 0 || rec_is_free(unit_class, st->unit_classes) != RC_IN_USE ||
      !rec_op_read(st->unit_classes, unit_class))
    return;
  char unit[16] = {};
  (void)dd_get_field(kClassUnit.group, kClassUnit.number, unit, st->unit_classes);
  for (int n = static_cast<int>(std::strlen(unit)); n > 0 && unit[n - 1] == ' '; --n)
    unit[n - 1] = '\0';
  pf_snprintf(st->unit_text, sizeof st->unit_text, "%s(s)", unit);
}

void print_serials() {
  std::int32_t steps = st->serial_steps;
  for (std::int32_t s = dd_field<std::int32_t>(BL_LINE_FIRST_SERIAL, st->lines);
       steps-- > 0 && rec_op_read(st->serials, s);
       s = dd_field<std::int32_t>(BL_SER_NEXT, st->serials)) {
    fit_and_print(kSecSerial, true);
    print_boxes(st->serials, BL_SER_FIRST_BOX, kSecBox, true);
  }
}

// A line's amount ignores its discount: quantity shipped x unit price.
void print_line(bool with_lines) {
  st->amount =
      dd_field<double>(BL_LINE_QTY_SHIPPED, st->lines) * dd_field<double>(BL_LINE_PRICE, st->lines);
  if (!with_lines) return;
  const std::int32_t item = dd_field<std::int32_t>(BL_LINE_ITEM_REC, st->lines);
  bl05_unit_text(item);
  const bool stock = item != 0 || dd_field<double>(BL_LINE_QTY_ORDERED, st->lines) != 0;
  fit_and_print(stock ? kSecLine : kSecText, true);
  print_boxes(st->lines, BL_LINE_FIRST_BOX, kSecBox, true);
  print_serials();
}

void print_lines() {
  const bool with_lines = st->print_lines[0] == 'Y';
  const std::int32_t first = dd_field<std::int32_t>(BL_HDR_FIRST_LINE, st->headers);
  if (with_lines && first > 0) {
    fit(kSecLineHeading, false, bl_section_lines(kSecLine));
    print(kSecLineHeading);
  }
  std::int32_t steps = st->line_steps;
  for (std::int32_t l = first; steps-- > 0 && rec_op_read(st->lines, l);
       l = dd_field<std::int32_t>(BL_LINE_NEXT, st->lines))
    print_line(with_lines);
}

void add_to_totals() {
  const int h = st->headers;
  st->invoice_tax = dd_field<double>(BL_HDR_TAX_TOTAL, h) +
                    dd_field<double>(BL_HDR_TAX_ON_TOTAL, h) +
                    dd_field<double>(BL_HDR_LINE_TAX_TOTAL, h);
  st->invoice_freight =
      dd_field<double>(BL_HDR_FREIGHT_TOTAL, h) + dd_field<double>(BL_HDR_MISC_CHARGE, h);
  Totals& t = st->totals;
  t.freight += st->invoice_freight;
  t.tax += st->invoice_tax;
  t.weight += dd_field<double>(BL_HDR_WEIGHT, h);
  t.invoices += dd_field<double>(BL_HDR_INVOICE_TOTAL, h);
  t.merchandise += dd_field<double>(BL_HDR_MERCH_TOTAL, h);
  t.discount += dd_field<double>(BL_HDR_DISCOUNT_TOTAL, h);
  t.payments += dd_field<double>(BL_HDR_PAYMENT_AMOUNT, h);
  ++t.count;
}

bool bl05_selected() {
  const std::int32_t day = dd_field<std::int32_t>(BL_HDR_INVOICE_DATE, st->headers);
  if (day < st->date_from || day > st->date_to) return false;
  if (st->printed_only[0] != 'N') return true;
  char status[2] = {};
  (void)dd_get_field(BL_HDR_STATUS.group, BL_HDR_STATUS.number, status, st->headers);
  return status[0] == BL_STATUS_PRINTED;
}

int bl05_invoice(std::int32_t record) {
  if (!rec_op_read(st->headers, record) || !bl05_selected()) return 0;
  fit_and_print(kSecHeader);
  print_boxes(st->headers, BL_HDR_FIRST_BOX, kSecInvoiceBox, false);
  print_lines();
  add_to_totals();
  fit_and_print(kSecInvoiceTotals);
  return 0;
}

// --- the report -----------------------------------------------------------------

void bind_report() {
  bl_heading_texts(&st->texts);
  (void)form_bind_var('R', kSecHeading, 1, st->texts.date);
  (void)form_bind_var('R', kSecHeading, 2, &st->page.page);
  (void)form_bind_var('R', kSecHeading, 3, st->texts.company);
  (void)form_bind_var('R', kSecHeading, 4, st->texts.company_name);
  (void)form_bind_var('R', kSecLine, 1, &st->amount);
  (void)form_bind_var('R', kSecLine, 2, st->unit_text);
  (void)form_bind_var('R', kSecInvoiceTotals, 1, &st->invoice_tax);
  (void)form_bind_var('R', kSecInvoiceTotals, 2, &st->invoice_freight);
  Totals& t = st->totals;
  (void)form_bind_var('R', kSecGrandTotals, 1, &t.freight);
  (void)form_bind_var('R', kSecGrandTotals, 2, &t.tax);
  (void)form_bind_var('R', kSecGrandTotals, 4, &t.weight);
  (void)form_bind_var('R', kSecGrandTotals, 5, &t.invoices);
  (void)form_bind_var('R', kSecGrandTotals, 6, &t.count);
  (void)form_bind_var('R', kSecGrandTotals, 7, &t.merchandise);
  (void)form_bind_var('R', kSecGrandTotals, 8, &t.discount);
  (void)form_bind_var('R', kSecGrandTotals, 9, &t.payments);
}

void put_dates(bool last) {
  const std::int32_t day = static_cast<std::int32_t>(last ? st->date_to : st->date_from);
  (void)dd_put_field(BL_HDR_INVOICE_DATE.group, BL_HDR_INVOICE_DATE.number, &day, st->headers);
}

void bl05_report() {
  (void)rpt_start_output();
  bind_report();
  st->totals = Totals{};
  st->page = BlPage{};
  st->line_steps = bl_chain_steps(st->lines);
  st->serial_steps = bl_chain_steps(st->serials);
  st->box_steps = bl_chain_steps(st->boxes);
  const int key_slot = st->order == 2 ? st->by_sequence : st->by_number;
  BlKeyRange range;
  if (bl_key_range(st->headers, key_slot, put_dates, &range) == RC_OK) {
    char name[16];
    pf_sprintf(name, "KXBL%s01.DAT", ses_company);
    (void)bl_walk_key_range(key_slot, range, name, bl05_invoice);
  }
  if (st->totals.count > 0) fit_and_print(kSecGrandTotals);
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  paint();
}

void bl05_defaults() {
  st->order = 1;
  st->date_from = 0;
  st->date_to = BL_LAST_DAY;
  st->printed_only[0] = st->print_lines[0] = '\0';
  (void)form_paint(kGSelection);
  (void)form_show_group(kGSelection, 0);
}

// The layout, the selection and the destination, Escape going back a step:
// from the selection to the layout, from the destination to the selection at
// its last field.
void bl05_print_run() {
  int position = -1;
  int step = 1;
  int status = 0;
  for (;;) {
    if (step == 1) {
      if (rpt_choose_layout(&position) == RC_BACK) {
        paint();
        return;
      }
      bl05_defaults();
      status = 0;
      step = 2;
    } else if (step == 2) {
      step = form_enter(kGSelection, 0, &status) == RC_BACK ? 1 : 3;
    } else {
      if (rpt_load_layout() != RC_OK) {
        step = 1;
        continue;
      }
      if (rpt_select_destination() == RC_BACK) {
        rpt_release_layout();
        status = -2;
        step = 2;
        continue;
      }
      bl05_report();
      return;
    }
  }
}

void open_files(Detail& d) {
  FileListEntry list[] = {{BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &d.headers},
                          {BL_FILE_INVOICE_LINES, DD_LOOKUP, &d.lines},
                          {BL_FILE_LINE_SERIALS, DD_LOOKUP, &d.serials},
                          {BL_FILE_BOXES, DD_LOOKUP, &d.boxes},
                          {BL_IDX_INVOICE_NUMBER, DD_LOOKUP, &d.by_number},
                          {BL_IDX_CARRIER, DD_LOOKUP, &d.by_carrier},
                          {BL_IDX_PROCESS_SEQUENCE, DD_LOOKUP, &d.by_sequence},
                          {BL_IDX_LINE_ACCOUNT, DD_LOOKUP, &d.by_account},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  std::int32_t zero = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, d.lines, 'G') == RC_OK) {
    (void)bl_load_decimals(d.lines);
    (void)dd_get_field(1, BL_CTL_IN_COMPANY.number, d.in_company, d.lines);
  }
  form_set_decimals(bl_decimals);
  d.inventory = ses_company_code_valid(d.in_company);
  if (!d.inventory) return;
  FileListEntry in[] = {{IN_FILE_ITEMS, DD_LOOKUP, &d.items},
                        {IN_FILE_UNIT_CLASSES, DD_LOOKUP, &d.unit_classes},
                        {0, 0, nullptr}};
  (void)dd_open_files(IN_MODULE, d.in_company, in);
}

void bind_screen(Detail& d) {
  (void)form_bind_var('S', kGSelection, 1, &d.order);
  (void)form_bind_var('S', kGSelection, 2, &d.date_from);
  (void)form_bind_var('S', kGSelection, 3, &d.date_to);
  (void)form_bind_var('S', kGSelection, 4, d.printed_only);
  (void)form_bind_var('S', kGSelection, 5, d.print_lines);
}

}  // namespace

void KXBL05() {
  pf_sprintf(ses_title, "Print Detail");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = kProgram;
  (void)pgm_startup();
  Detail detail;
  st = &detail;
  (void)form_load_screens();
  paint();
  open_files(detail);
  bind_screen(detail);
  static const char* const kItems[] = {"", "Print"};
  for (;;) {
    if (menu_select(kItems, 1, 0) == 1) {
      detail.totals = Totals{};
      bl05_print_run();
    }
  }
}
