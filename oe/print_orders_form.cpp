// Print Orders' two prints (see print_orders.h): the order form, its pages
// begun by oe02_need_lines before every section, its "Tax Totals" block and
// footer kept at the foot of the order's last page by filler lines; and the
// order report with its page headings, order totals and grand totals.
//
// A page an order began is always ended before the next order starts, also
// when no line was printed and so no footer came (an order of boxes alone, or
// lines not asked for): the next order's first page starts on a page of its
// own.
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "lib/dd.h"
#include "lib/form.h"
#include "lib/idx.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"
#include "oe/oe_linked.h"
#include "oe/oe_records.h"
#include "oe/print_orders.h"

namespace {

void put(FieldRef f, double v, int slot) { (void)dd_put_field(f.group, f.number, &v, slot); }

// An empty string counts as blank too, so the captions and tax names cleared to a leading '\0'
// pass here like fields of spaces.
bool blank(const char* s) {
  for (; *s != '\0'; ++s)
    if (*s != ' ') return false;
  return true;
}

// A section number outside 1 to OE02_SECTIONS, such as 0 or -1, counts as no lines, so the array
// is not read out of bounds.
int lines_of(int section) {
  return section >= 1 && section <= OE02_SECTIONS ? oe02.out.lines_of[section] : 0;
}

int usable_lines() { return rpt_page_length - rpt_bottom_lines; }

void print(int section) { (void)rpt_print_section(section, 0, 'N'); }

// The loops that call this stop only once rpt_line_counter has risen far enough, so each of them
// depends on filler lines moving that counter.
void filler() { (void)rpt_print_section(0, 0, 'A'); }

// Prints a section after the page check; 1 when a new page came first.
int print_checked(int section) {
  const int begun = oe02_need_lines(section);
  print(section);
  return begun;
}

// Binds variable n of a section when the layout has it (a layout kept in its
// file answers for itself).
template <typename T>
void bind(int section, int number, T& value) {
  // With no table in memory, found starts true, the search is skipped and the bind is tried for
  // whatever section and number were asked.
  const FormElement* e = report_context.table;
  bool found = e == nullptr;
  for (; e != nullptr && !e->is_end() && !found; ++e)
    found =
        e->is_field() && e->group() == section && e->number() == number && e->ch(FE_VARDATA) == 'V';
  if (!found) return;
  // An array is passed as it is and decays to a pointer to its first character; a scalar needs its
  // address taken.
  if constexpr (std::is_array_v<T>)
    (void)form_bind_var('R', section, number, value);
  else
    (void)form_bind_var('R', section, number, &value);
}

// The customer's tax id (receivables customer field 302) for the labels of
// sections 1, 9 and 12.
void customer_texts() {
  Oe02Print& p = oe02.out;
  const Oe02Files& f = oe02.files;
  // Cleared before the early returns, so an order whose customer is not found does not show the
  // previous order's tax id.
  p.customer_tax_caption[0] = p.customer_tax_id[0] = '\0';
  if (!f.receivables || f.customers < 0 || f.customer_index < 0) return;
  std::uint8_t key[32] = {};
  (void)dd_get_field(OE_HDR_CUSTOMER_NUMBER.group, OE_HDR_CUSTOMER_NUMBER.number, key, f.headers);
  const std::int32_t record = idx_search(key, 6, 0, f.customer_index);
  if (!rec_op_read_in_use(f.customers, record)) return;
  (void)dd_get_field(AR_CUST_TAX_ID.group, AR_CUST_TAX_ID.number, p.customer_tax_id, f.customers);
  if (!blank(p.customer_tax_id)) pf_sprintf(p.customer_tax_caption, "Tax ID #:");
}

// The payment of the order (130-132) and the print-only sums in 36 and 37.
void header_sums() {
  Oe02Print& p = oe02.out;
  const int h = oe02.files.headers;
  p.payment_amount = dd_field<double>(OE_HDR_PAYMENT_AMOUNT, h);
  p.payment_kind = dd_field<std::uint8_t>(OE_HDR_PAYMENT_KIND, h);
  (void)dd_get_field(OE_HDR_PAYMENT_REF.group, OE_HDR_PAYMENT_REF.number, p.payment_ref, h);
  // These sums go back into the header's record buffer, so this must run once per header read: a
  // second run would add the charges again. With freight 10.00 and a charge of 2.50 the field
  // becomes 12.50; a repeat would make it 15.00.
  put(OE_HDR_FREIGHT_TOTAL,
      dd_field<double>(OE_HDR_FREIGHT_TOTAL, h) + dd_field<double>(OE_HDR_MISC_CHARGE, h), h);
  put(OE_HDR_TAX_TOTAL,
      dd_field<double>(OE_HDR_TAX_TOTAL, h) + dd_field<double>(OE_HDR_TAX_ON_TOTAL, h) +
          dd_field<double>(OE_HDR_LINE_TAX_TOTAL, h),
      h);
}

// A chain of boxes (first box in `first_field` of the record in `slot`):
// `heading` once before the first and again after a page break, then
// `section` per box; heading 0 prints none.
void print_boxes(int slot, int first_field, int heading, int section) {
  const int boxes = oe02.files.boxes;
  bool headed = heading == 0;
  // The next link is taken from the boxes buffer after the box has printed, so nothing in the loop
  // may read another box record into that slot.
  for (std::int32_t b = dd_field<std::int32_t>({2, first_field}, slot); rec_op_read(boxes, b);
       b = dd_field<std::int32_t>(OE_BOX_NEXT, boxes)) {
    if (!headed) {
      (void)print_checked(heading);
      headed = true;
    }
    // The page check is made apart from the print, because the heading has to come between the new
    // page and the box.
    if (oe02_need_lines(section) == 1 && heading != 0) print(heading);
    print(section);
  }
}

void item_texts(int section) {
  const Oe02Files& f = oe02.files;
  const std::int32_t item = dd_field<std::int32_t>(OE_LINE_ITEM_REC, f.lines);
  // Reading the item also fills the buffer from which the loop below takes the first text's record
  // number.
  if (!f.inventory || item <= 0 || !rec_op_read(f.items, item)) return;
  for (std::int32_t t = dd_field<std::int32_t>(IN_ITEM_FIRST_TEXT, f.items);
       rec_op_read_in_use(f.item_texts, t);
       t = dd_field<std::int32_t>(IN_TEXT_NEXT, f.item_texts)) {
    if (dd_field<std::uint8_t>(IN_TEXT_KIND, f.item_texts) == IN_TEXT_KIND_PRINTED)
      (void)print_checked(section);
  }
}

void serials(int serial_section, int box_section) {
  const Oe02Files& f = oe02.files;
  for (std::int32_t s = dd_field<std::int32_t>(OE_LINE_FIRST_SERIAL, f.lines);
       rec_op_read(f.serials, s); s = dd_field<std::int32_t>(OE_SER_NEXT, f.serials)) {
    (void)print_checked(serial_section);
    // The box walk reads only into the boxes slot, so the serial buffer still holds this record
    // when the loop asks it for the next one.
    print_boxes(f.serials, OE_SER_FIRST_BOX.number, 0, box_section);
  }
}

// The section numbers print_line needs, so that one walk of a line serves both the order form and
// the report.
struct LineSections {
  int line, text, item_text, tax, box, serial;
};

constexpr LineSections kFormLines{OE02_LINE,     OE02_TEXT_LINE, OE02_ITEM_TEXT,
                                  OE02_LINE_TAX, OE02_LINE_BOX,  OE02_SERIAL};
constexpr LineSections kReportLines{OE02_R_LINE,     OE02_R_TEXT_LINE, OE02_R_ITEM_TEXT,
                                    OE02_R_LINE_TAX, OE02_R_LINE_BOX,  OE02_R_SERIAL};

// One line in full: the line or text line, its item texts, its own tax, its
// boxes and its serial records with their boxes.
void print_line(const LineSections& s) {
  const int l = oe02.files.lines;
  const bool text = dd_field<std::int32_t>(OE_LINE_ITEM_REC, l) == ITEM_REC_TEXT_LINE;
  (void)print_checked(text ? s.text : s.line);
  item_texts(s.item_text);
  oe02_tax_line(s.tax, true, 0);
  print_boxes(l, OE_LINE_FIRST_BOX.number, 0, s.box);
  serials(s.serial, s.box);
}

void gross() {
  const int l = oe02.files.lines;
  // Sections 5 and 16 show this through a bound variable, so it has to be computed before the line
  // prints; 3 ordered at 4.50 give 13.50.
  oe02.out.gross = dd_field<double>(OE_LINE_QTY_ORDERED, l) * dd_field<double>(OE_LINE_PRICE, l);
}

// A code whose amounts cancel out to zero is left out of the block, even when its name was filled
// in.
bool named_tax(int code) { return oe02.out.tax[code] != 0 && !blank(oe02.out.name[code]); }

// The "Tax Totals" block ending just above the footer.
void tax_totals_block() {
  Oe02Print& p = oe02.out;
  // The four header areas are added to what the lines have already gathered in p.tax; with line
  // false, nothing is printed here.
  for (int area = 0; area < 4; ++area) oe02_tax_line(0, false, area);
  int n = 0;
  for (int c = 1; c < OE02_TAX_CODES; ++c) n += named_tax(c) ? 1 : 0;
  if (n == 0) return;
  const int block = n * lines_of(OE02_TAX_TOTALS) + lines_of(OE02_FOOTER);
  // Section -1 skips the fit test and forces a page, since the test for a single section would not
  // count the whole block.
  if (p.page == 0 || rpt_line_counter + block > usable_lines()) (void)oe02_need_lines(-1);
  while (rpt_line_counter + block < usable_lines()) filler();
  bool first = true;
  for (int c = 1; c < OE02_TAX_CODES; ++c) {
    if (!named_tax(c)) continue;
    // A single space replaces the caption after the first code, so the words stand only on the
    // block's first line.
    pf_sprintf(p.totals_caption, "%s", first ? "Tax Totals" : " ");
    pf_sprintf(p.tax_name, "%s", p.name[c]);
    p.total_tax = p.tax[c];
    print(OE02_TAX_TOTALS);
    first = false;
  }
}

void order_footer() {
  (void)oe02_need_lines(OE02_FOOTER);
  while (rpt_line_counter + lines_of(OE02_FOOTER) < usable_lines()) filler();
  // The page ends right after the footer, so the caller must not end it a second time.
  print(OE02_FOOTER);
  (void)rpt_end_page();
}

// Report variables of one kind of text, bound in each section that shows it.
template <typename T>
void bind_in(std::initializer_list<int> sections, int number, T& value) {
  for (int s : sections) bind(s, number, value);
}

}  // namespace

void oe02_take_pages() {
  Oe02Print& p = oe02.out;
  for (int s = 1; s <= OE02_SECTIONS; ++s) {
    int usable = 0, current = 0, lines = 0, repeats = 0;
    // A section whose status call fails counts as zero lines and takes no room in the page checks.
    p.lines_of[s] = rpt_page_status(s, &usable, &current, &lines, &repeats) == RC_OK ? lines : 0;
  }
  pf_sprintf(p.work_date, "%s", ses_work_date_text);
  pf_sprintf(p.company_code, "%s", ses_company);
  pf_sprintf(p.company_name, "%.30s",
             reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME));
  // The address lines lie 31 bytes apart and at most 30 characters of each are taken; the third
  // line (i = 2) starts 62 bytes after the first.
  for (int i = 0; i < 5; ++i)
    pf_sprintf(p.company_address[i], "%.30s",
               reinterpret_cast<const char*>(ses_company_record + SES_CO_ADDRESS + 31 * i));
  // Cleared first, so both stay empty when the return below is taken because the customer file or
  // its control record cannot be had.
  p.company_tax_caption[0] = p.company_tax_id[0] = '\0';
  const Oe02Files& f = oe02.files;
  std::int32_t zero = 0;
  if (!f.receivables || f.customers < 0 ||
      rec_op(REC_GROUP_CONTROL, &zero, f.customers, 'G') != RC_OK)
    return;
  (void)dd_get_field(AR_CTL_COMPANY_TAX_ID.group, AR_CTL_COMPANY_TAX_ID.number, p.company_tax_id,
                     f.customers);
  if (!blank(p.company_tax_id)) pf_sprintf(p.company_tax_caption, "Tax ID # :");
}

void oe02_bind_report() {
  // The variables bound here belong to oe02.out, and the print functions pass no values along:
  // they assign these members just before printing the section that shows them.
  Oe02Print& p = oe02.out;
  bind_in({1, 9, 11}, 1, p.work_date);
  bind_in({1, 9, 11}, 2, p.page);
  bind(1, 3, p.payment_amount);
  bind(1, 4, p.payment_kind);
  bind(1, 5, p.payment_ref);
  bind(12, 1, p.payment_amount);
  bind(12, 2, p.payment_kind);
  bind(12, 3, p.payment_ref);
  bind_in({1, 9, 12}, 6, p.customer_tax_caption);
  bind_in({1, 9, 12}, 7, p.customer_tax_id);
  bind_in({8, 10}, 1, p.company_name);
  for (int i = 0; i < 5; ++i) bind_in({8, 10}, 2 + i, p.company_address[i]);
  bind_in({8, 10}, 7, p.company_tax_caption);
  bind_in({8, 10}, 8, p.company_tax_id);
  bind(11, 3, p.company_code);
  bind(11, 4, p.company_name);
  bind_in({5, 16}, 1, p.gross);
  bind(20, 1, p.sum_tax);
  bind(20, 2, p.sum_freight);
  bind(20, 3, p.sum_weight);
  bind(20, 4, p.sum_amount);
  bind(20, 5, p.orders);
  bind(20, 6, p.sum_payments);
  // Sections 25, 26 and 27 share tax_name, so whoever prints one of them must set the name first.
  bind_in({25, 26}, 1, p.tax_name);
  bind_in({25, 26}, 2, p.line_tax);
  bind(27, 1, p.totals_caption);
  bind(27, 2, p.tax_name);
  bind(27, 3, p.total_tax);
}

// Returns 1 whenever it began a page, the order's first included, and 0 when the section fits on
// the current one. It does not print the section itself.
int oe02_need_lines(int section) {
  Oe02Print& p = oe02.out;
  if (section != -1 && p.page > 0) {
    int need = lines_of(section);
    if (!p.report && section != OE02_FOOTER) need += lines_of(OE02_CONTINUED);
    // The heading asks for the room of one line as well, so it is not left alone at the foot of a
    // page.
    if (p.report && section == OE02_R_LINE_HEADING) need += lines_of(OE02_R_LINE);
    if (rpt_line_counter + need <= usable_lines()) return 0;
  }
  // Report pages end without filler or "Continued", and their number runs on from order to order
  // because oe02_print_report_order does not reset it.
  if (p.report) {
    if (p.page > 0) (void)rpt_end_page();
    ++p.page;
    print(OE02_R_PAGE_HEADING);
    return 1;
  }
  if (p.page == 0) {
    p.page = 1;
    print(OE02_FIRST_PAGE);
    return 1;
  }
  while (rpt_line_counter + lines_of(OE02_CONTINUED) < usable_lines()) filler();
  print(OE02_CONTINUED);
  (void)rpt_end_page();
  // Raised before the heading prints, because the page number is shown through a bound variable.
  ++p.page;
  print(OE02_NEXT_PAGE);
  return 1;
}

// Takes one tax amount from the current line, or from one of the header's four areas, adds it to
// the per-code table and, for a line with a section given, may print it.
void oe02_tax_line(int section, bool line, int area) {
  Oe02Print& p = oe02.out;
  const Oe02Files& f = oe02.files;
  if (!f.receivables) return;
  const int slot = line ? f.lines : f.headers;
  // Area 0 has its code in field 30 and its amount in field 190; area 3 has them in 33 and 193.
  const int code = dd_field<std::uint8_t>(line ? OE_LINE_TAX_CODE : FieldRef{2, 30 + area}, slot);
  const double amount = dd_field<double>(line ? OE_LINE_TAX : FieldRef{2, 190 + area}, slot);
  // The code serves both as record number in the tax code file and as index into p.tax and p.name.
  if (code == 0 || amount == 0 || !rec_op_read_in_use(f.tax_codes, code)) return;
  char name[24] = {};
  (void)dd_get_field(AR_TAX_NAME.group, AR_TAX_NAME.number, name, f.tax_codes);
  // Added before the settings are tested, so the table fills even when the line's tax is not
  // printed.
  p.tax[code] += amount;
  pf_snprintf(p.name[code], OE02_TAX_NAME, "%.10s", name);
  if (!line || section == 0 || (f.tax_totals != 'Y' && f.tax_totals != 'L')) return;
  pf_sprintf(p.tax_name, "%s", p.name[code]);
  p.line_tax = amount;
  (void)print_checked(section);
}

void oe02_print_order_form() {
  Oe02Print& p = oe02.out;
  const Oe02Files& f = oe02.files;
  // Page 0 means no page has begun: the first section that asks for room brings out the first
  // page, and an order with nothing to print brings out none.
  p.page = 0;
  customer_texts();
  header_sums();
  print_boxes(f.headers, OE_HDR_FIRST_BOX.number, OE02_BOX_HEADING, OE02_BOX);
  // The table gathers by adding, so without this the previous order's taxes would show up in this
  // order's block.
  std::memset(p.tax, 0, sizeof p.tax);
  std::memset(p.name, 0, sizeof p.name);
  const bool lines = oe02.sel.print_lines[0] == 'Y';
  bool printed = false;
  for (std::int32_t r = dd_field<std::int32_t>(OE_HDR_FIRST_LINE, f.headers);
       rec_op_read(f.lines, r); r = dd_field<std::int32_t>(OE_LINE_NEXT, f.lines)) {
    if (!oe02_line_selected()) continue;
    gross();
    if (!lines) {
      oe02_tax_line(0, true, 0);  // into the table alone
      continue;
    }
    // The heading waits for the first selected line, so an order whose lines all fall outside the
    // selection gets none.
    if (!printed) (void)print_checked(OE02_LINE_HEADING);
    printed = true;
    print_line(kFormLines);
  }
  if (printed) {
    // The block has to come before the footer, as it leaves exactly the footer's lines free below
    // itself.
    if (f.tax_totals == 'Y') tax_totals_block();
    order_footer();
  } else if (p.page > 0) {
    (void)rpt_end_page();
  }
  p.page = 0;
}

void oe02_print_report_order() {
  Oe02Print& p = oe02.out;
  const Oe02Files& f = oe02.files;
  const int h = f.headers;
  const bool full = oe02.sel.totals_only[0] != 'Y';
  // Counted before anything depends on full, so the grand totals come out the same when only
  // totals are asked for.
  p.sum_payments += dd_field<double>(OE_HDR_PAYMENT_AMOUNT, h);
  ++p.orders;
  header_sums();
  if (full) {
    customer_texts();
    (void)print_checked(OE02_R_ORDER);
    print_boxes(h, OE_HDR_FIRST_BOX.number, OE02_R_BOX_HEADING, OE02_R_BOX);
  }
  bool headed = false;
  for (std::int32_t r = dd_field<std::int32_t>(OE_HDR_FIRST_LINE, h); rec_op_read(f.lines, r);
       r = dd_field<std::int32_t>(OE_LINE_NEXT, f.lines)) {
    if (!oe02_line_selected()) continue;
    const int l = f.lines;
    // Weight and amount cover the selected lines only, while freight and tax below come from the
    // header, whichever lines were selected.
    p.sum_weight +=
        dd_field<double>(OE_LINE_QTY_ORDERED, l) * dd_field<double>(OE_LINE_UNIT_WEIGHT, l);
    p.sum_amount += dd_field<double>(OE_LINE_EXTENSION, l);
    if (!full) continue;
    gross();
    if (!headed) (void)print_checked(OE02_R_LINE_HEADING);
    headed = true;
    print_line(kReportLines);
  }
  // header_sums has already changed these two fields in the buffer, so the grand totals include
  // the extra charge and the other taxes.
  p.sum_freight += dd_field<double>(OE_HDR_FREIGHT_TOTAL, h);
  p.sum_tax += dd_field<double>(OE_HDR_TAX_TOTAL, h);
  if (full) (void)print_checked(OE02_R_ORDER_TOTALS);
}

void oe02_report_end() {
  const Oe02Print& p = oe02.out;
  // Without orders nothing prints. With totals only, no page has begun yet, so the check below
  // brings out the page heading before the grand totals.
  if (p.orders == 0 || (p.page == 0 && oe02.sel.totals_only[0] != 'Y')) return;
  (void)print_checked(OE02_R_GRAND_TOTALS);
}
