// Packing List (KXBL11): for the invoices of a selection, each invoice's
// packing list on a page of its own (its lines with their serial/lot records
// and boxes), then the boxes heavier than their carrier allows. It only
// reads.
//
// Screens (kit/screens/KXBL.toml, program 11): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the selection: the order
// (1 invoice number, 2 process sequence), then first and last invoice number,
// customer number, customer name, invoice date, line ship date, carrier,
// item number and second item code.
//
// Report (layouts of program 11): sections 1 the invoice page heading, 5 the
// box heading and 6 the overweight list's heading (1 date, 2 page, 3 company
// code, 4 company name; 5 also 5 the box number), 2 a line (1 a remark), 3 a
// serial/lot record, 4 a box, 7 an overweight box, 8 a line without an item;
// record fields print from the slots' buffers.
//
// A text bound is blank-padded to its field's width and compared over all of
// it, so a last name "SMITH" keeps "SMITH" and not "SMITHSON". Chains are
// walked at most as many steps as their file has records.
#include <cstdint>
#include <cstring>

#include "bl/bl_carrier.h"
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

constexpr int kProgram = 11;
constexpr int kGSelection = 4;
constexpr int kSecHeading = 1, kSecLine = 2, kSecSerial = 3, kSecBox = 4, kSecBoxHeading = 5;
constexpr int kSecOverweightHeading = 6, kSecOverweight = 7, kSecText = 8;

// A text range of the selection: its two bounds and the field's width.
struct TextRange {
  char first[32] = {}, last[32] = {};
  int width = 0;
};

struct Packing {
  int headers = -1, lines = -1, serials = -1, boxes = -1, carriers = -1;
  int by_number = -1, by_sequence = -1;
  int ar_customers = -1, ar_by_number = -1, ar_names = -1;
  int items = -1, in3 = -1, in4 = -1;
  // The selection (group 4).
  std::int16_t order = 1;
  TextRange invoice{{}, {}, 8}, customer{{}, {}, 6}, name{{}, {}, 30};
  TextRange item{{}, {}, 21}, code2{{}, {}, 15};
  double date_from = 0, date_to = BL_LAST_DAY, ship_from = 0, ship_to = BL_LAST_DAY;
  std::int16_t carrier_from = 0, carrier_to = 255;
  // The report's variables.
  BlPage page;
  BlHeadingTexts texts;
  std::int16_t box_number = 0;
  char remark[40] = {};
  std::int32_t line_steps = 0, serial_steps = 0, box_steps = 0;
};

Packing* st = nullptr;

template <typename T>
T field(FieldRef f, int slot) {
  T v{};
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}

bool read(int slot, std::int32_t record) {
  std::int32_t n = record;
  return slot >= 0 && record > 0 && rec_op(REC_GROUP_DATA, &n, slot, 'G') == RC_OK;
}

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

// Prints the section, a new page first (headed by `heading`) when it does
// not fit.
void print(int section, int heading) {
  st->page.heading = heading;
  (void)bl_page_fit(&st->page, section);
  (void)rpt_print_section(section, 0, 'N');
}

// --- the filters ---------------------------------------------------------------

// The text padded with blanks to the width (cut there).
void padded(const char* text, int width, char* out) {
  int n = 0;
  for (; n < width && text[n] != '\0'; ++n) out[n] = text[n];
  for (; n < width; ++n) out[n] = ' ';
  out[width] = '\0';
}

bool in_text_range(const TextRange& r, FieldRef f, int slot) {
  char value[32] = {}, v[32] = {}, lo[32] = {}, hi[32] = {};
  (void)dd_get_field(f.group, f.number, value, slot);
  padded(value, r.width, v);
  padded(r.first, r.width, lo);
  padded(r.last, r.width, hi);
  const auto w = static_cast<std::size_t>(r.width);
  return std::memcmp(lo, v, w) <= 0 && std::memcmp(v, hi, w) <= 0;
}

bool flag_is(FieldRef f, int slot, char c) {
  char v[2] = {};
  (void)dd_get_field(f.group, f.number, v, slot);
  return v[0] == c;
}

bool bl11_invoice_passes() {
  const int h = st->headers;
  if (flag_is(BL_HDR_DROP_SHIP, h, 'Y')) return false;
  const std::int32_t day = field<std::int32_t>(BL_HDR_INVOICE_DATE, h);
  const auto carrier = field<std::uint8_t>(BL_HDR_CARRIER, h);
  return in_text_range(st->invoice, BL_HDR_INVOICE_NUMBER, h) &&
         in_text_range(st->customer, BL_HDR_CUSTOMER_NUMBER, h) &&
         in_text_range(st->name, BL_HDR_CUSTOMER_NAME, h) && day >= st->date_from &&
         day <= st->date_to && carrier >= st->carrier_from && carrier <= st->carrier_to;
}

bool bl11_line_passes() {
  const int l = st->lines;
  if (flag_is(BL_LINE_DROP_SHIP, l, 'Y')) return false;
  const std::int32_t day = field<std::int32_t>(BL_LINE_SHIP_DATE, l);
  return day >= st->ship_from && day <= st->ship_to &&
         in_text_range(st->item, BL_LINE_ITEM_NUMBER, l) &&
         in_text_range(st->code2, BL_LINE_ITEM_CODE2, l);
}

// --- the invoice pages ------------------------------------------------------------

void print_boxes(int owner_slot, FieldRef first) {
  std::int32_t steps = st->box_steps;
  for (std::int32_t b = field<std::int32_t>(first, owner_slot); steps-- > 0 && read(st->boxes, b);
       b = field<std::int32_t>(BL_BOX_NEXT, st->boxes)) {
    st->box_number = field<std::uint8_t>(BL_BOX_NUMBER, st->boxes);
    print(kSecBox, kSecBoxHeading);
  }
}

void print_line() {
  if (field<std::int32_t>(BL_LINE_ITEM_REC, st->lines) == 0) {
    print(kSecText, kSecHeading);
    return;
  }
  st->remark[0] = '\0';
  print(kSecLine, kSecHeading);
  bool serials = false;
  std::int32_t steps = st->serial_steps;
  for (std::int32_t s = field<std::int32_t>(BL_LINE_FIRST_SERIAL, st->lines);
       steps-- > 0 && read(st->serials, s); s = field<std::int32_t>(BL_SER_NEXT, st->serials)) {
    serials = true;
    print(kSecSerial, kSecHeading);
    print_boxes(st->serials, BL_SER_FIRST_BOX);
  }
  if (!serials) print_boxes(st->lines, BL_LINE_FIRST_BOX);
}

// The invoice's carrier into the carrier buffer, cleared when it is none.
void read_carrier() {
  const auto carrier = field<std::uint8_t>(BL_HDR_CARRIER, st->headers);
  if (carrier > 0 && rec_is_free(carrier, st->carriers) == RC_IN_USE && read(st->carriers, carrier))
    return;
  if (st->carriers >= 0) (void)dd_clear_group(2, st->carriers);
}

int bl11_invoice_page(std::int32_t record) {
  if (!read(st->headers, record) || !bl11_invoice_passes()) return 0;
  if (st->page.started) (void)rpt_end_page();
  st->page = BlPage{};
  read_carrier();
  std::int32_t steps = st->line_steps;
  for (std::int32_t l = field<std::int32_t>(BL_HDR_FIRST_LINE, st->headers);
       steps-- > 0 && read(st->lines, l); l = field<std::int32_t>(BL_LINE_NEXT, st->lines)) {
    if (!bl11_line_passes()) continue;
    print_line();
  }
  return 0;
}

// --- the overweight list -----------------------------------------------------------

int bl11_overweight(std::int32_t record) {
  if (!read(st->headers, record)) return 0;
  const std::int32_t first = field<std::int32_t>(BL_HDR_FIRST_BOX, st->headers);
  const auto carrier = field<std::uint8_t>(BL_HDR_CARRIER, st->headers);
  if (first <= 0 || carrier == 0 || rec_is_free(carrier, st->carriers) != RC_IN_USE ||
      !read(st->carriers, carrier))
    return 0;
  const double maximum = field<double>(BL_CAR_MAX_WEIGHT, st->carriers);
  if (maximum == 0) return 0;
  std::int32_t steps = st->box_steps;
  for (std::int32_t b = first; steps-- > 0 && read(st->boxes, b);
       b = field<std::int32_t>(BL_BOX_NEXT, st->boxes))
    if (field<double>(BL_BOX_WEIGHT, st->boxes) > maximum)
      print(kSecOverweight, kSecOverweightHeading);
  return 0;
}

// The key range of the invoice-number and carrier bounds on the key slot.
bool key_range(int key_slot, BlKeyRange* range) {
  const auto put_bounds = [](bool last) {
    char invoice[16];
    padded(last ? st->invoice.last : st->invoice.first, st->invoice.width, invoice);
    const auto carrier = static_cast<std::uint8_t>(last ? st->carrier_to : st->carrier_from);
    (void)dd_put_field(BL_HDR_INVOICE_NUMBER.group, BL_HDR_INVOICE_NUMBER.number, invoice,
                       st->headers);
    (void)dd_put_field(BL_HDR_CARRIER.group, BL_HDR_CARRIER.number, &carrier, st->headers);
  };
  return bl_key_range(st->headers, key_slot, put_bounds, range) == RC_OK;
}

void bl11_overweight_list() {
  if (st->page.started) (void)rpt_end_page();
  st->page = BlPage{};
  BlKeyRange range;
  if (!key_range(st->by_number, &range)) return;
  char name[16];
  pf_sprintf(name, "KXBL%s01.DAT", ses_company);
  (void)bl_walk_key_range(st->by_number, range, name, bl11_overweight);
}

void bind_heading(int section) {
  (void)form_bind_var('R', section, 1, st->texts.date);
  (void)form_bind_var('R', section, 2, &st->page.page);
  (void)form_bind_var('R', section, 3, st->texts.company);
  (void)form_bind_var('R', section, 4, st->texts.company_name);
}

void bl11_invoice_pages() {
  bl_heading_texts(&st->texts);
  (void)rpt_start_output();
  for (const int s : {kSecHeading, kSecBoxHeading, kSecOverweightHeading}) bind_heading(s);
  (void)form_bind_var('R', kSecBoxHeading, 5, &st->box_number);
  (void)form_bind_var('R', kSecLine, 1, st->remark);
  st->page = BlPage{};
  st->line_steps = bl_chain_steps(st->lines);
  st->serial_steps = bl_chain_steps(st->serials);
  st->box_steps = bl_chain_steps(st->boxes);
  const int key_slot = st->order == 2 ? st->by_sequence : st->by_number;
  BlKeyRange range;
  if (key_range(key_slot, &range)) {
    char name[16];
    pf_sprintf(name, "KXBL%s01.DAT", ses_company);
    (void)bl_walk_key_range(key_slot, range, name, bl11_invoice_page);
  }
  bl11_overweight_list();
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  paint();
}

// --- the selection --------------------------------------------------------------

void fill(char* text, int n, char c) {
  std::memset(text, c, static_cast<std::size_t>(n));
  text[n] = '\0';
}

void bl11_defaults() {
  st->order = 1;
  for (TextRange* r : {&st->invoice, &st->customer, &st->name, &st->item, &st->code2}) {
    fill(r->first, r->width, ' ');
    fill(r->last, r->width, 'z');
  }
  st->date_from = st->ship_from = 0;
  st->date_to = st->ship_to = BL_LAST_DAY;
  st->carrier_from = 0;
  st->carrier_to = 255;
  (void)form_paint(kGSelection);
  (void)form_show_group(kGSelection, 0);
}

// The layout, the selection and the destination, Escape going back a step.
void bl11_print_run() {
  int position = -1;
  int step = 1;
  int status = 0;
  for (;;) {
    if (step == 1) {
      if (rpt_choose_layout(&position) == RC_BACK) {
        paint();
        return;
      }
      bl11_defaults();
      status = 0;
      step = 2;
    } else if (step == 2) {
      if (form_enter(kGSelection, 0, &status) == RC_BACK) {
        step = 1;
        continue;
      }
      step = rpt_load_layout() == RC_OK ? 3 : 1;
    } else {
      if (rpt_select_destination() == RC_BACK) {
        rpt_release_layout();
        status = -2;
        step = 2;
        continue;
      }
      bl11_invoice_pages();
      return;
    }
  }
}

void open_files(Packing& p) {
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
  char ar[3] = {}, in[3] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, p.lines, 'G') == RC_OK) {
    (void)bl_load_decimals(p.lines);
    (void)dd_get_field(BL_CTL_AR_COMPANY.group, BL_CTL_AR_COMPANY.number, ar, p.lines);
    (void)dd_get_field(BL_CTL_IN_COMPANY.group, BL_CTL_IN_COMPANY.number, in, p.lines);
  }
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

void bind_screen(Packing& p) {
  (void)form_bind_var('S', kGSelection, 1, &p.order);
  (void)form_bind_var('S', kGSelection, 2, p.invoice.first,
                      static_cast<std::size_t>(p.invoice.width) + 1);
  (void)form_bind_var('S', kGSelection, 3, p.invoice.last,
                      static_cast<std::size_t>(p.invoice.width) + 1);
  (void)form_bind_var('S', kGSelection, 4, p.customer.first,
                      static_cast<std::size_t>(p.customer.width) + 1);
  (void)form_bind_var('S', kGSelection, 5, p.customer.last,
                      static_cast<std::size_t>(p.customer.width) + 1);
  (void)form_bind_var('S', kGSelection, 6, p.name.first,
                      static_cast<std::size_t>(p.name.width) + 1);
  (void)form_bind_var('S', kGSelection, 7, p.name.last, static_cast<std::size_t>(p.name.width) + 1);
  (void)form_bind_var('S', kGSelection, 8, &p.date_from);
  (void)form_bind_var('S', kGSelection, 9, &p.date_to);
  (void)form_bind_var('S', kGSelection, 10, &p.ship_from);
  (void)form_bind_var('S', kGSelection, 11, &p.ship_to);
  (void)form_bind_var('S', kGSelection, 12, &p.carrier_from);
  (void)form_bind_var('S', kGSelection, 13, &p.carrier_to);
  (void)form_bind_var('S', kGSelection, 14, p.item.first,
                      static_cast<std::size_t>(p.item.width) + 1);
  (void)form_bind_var('S', kGSelection, 15, p.item.last,
                      static_cast<std::size_t>(p.item.width) + 1);
  (void)form_bind_var('S', kGSelection, 16, p.code2.first,
                      static_cast<std::size_t>(p.code2.width) + 1);
  (void)form_bind_var('S', kGSelection, 17, p.code2.last,
                      static_cast<std::size_t>(p.code2.width) + 1);
}

}  // namespace

void KXBL11() {
  pf_sprintf(ses_title, "Packing List");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.02");
  ses_program_number = kProgram;
  (void)pgm_startup();
  Packing packing;
  st = &packing;
  (void)form_load_screens();
  open_files(packing);
  bind_screen(packing);
  paint();
  static const char* const kItems[] = {"", "Print"};
  for (;;) {
    if (menu_select(kItems, 1, 0) == 1) bl11_print_run();
  }
}
