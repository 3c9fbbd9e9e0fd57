// The invoice print (see bl_invoice_print.h for the sections and the
// invariants): pages are started by bl10_page_check before every section,
// the totals are kept at the foot of the invoice's last page by filler lines,
// and the mark 'Y' is stored through oe_put_field_locked.
#include "bl/bl_invoice_print.h"

#include <cstring>

#include "bl/bl_records.h"
#include "bl/bl_routines.h"
#include "lib/date.h"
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
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"

Bl10Print bl10;

namespace {

constexpr int kSecHeader = 1, kSecHeaderDisc = 13;
constexpr int kSecNext = 16, kSecNextDisc = 15;
constexpr int kSecHeadings = 10, kSecHeadingsDisc = 2;
constexpr int kSecLineDisc = 3, kSecLine = 11, kSecComment = 17, kSecItemText = 18;
constexpr int kSecLineTax = 19, kSecSerial = 6, kSecInvoiceBox = 8, kSecBox = 9;
constexpr int kSecTaxTotals = 20, kSecTotals = 12, kSecTotalsDisc = 7, kSecFoot = 14;
constexpr int kItemTextPrinted = 4;  // item text kind (field 37) printed on invoices
constexpr int kCashOnly = 1;         // customer field 57
constexpr FieldRef kCustTaxId{2, 302};
constexpr FieldRef kCustCashOnly{2, 57};
constexpr FieldRef kArCompanyTaxId{1, 174};
constexpr FieldRef kTaxCodeName{2, 129};
constexpr FieldRef kClassUnit{2, 73};
constexpr FieldRef kTextNext{2, 34};
constexpr FieldRef kTextLine{2, 36};
constexpr FieldRef kTextKind{2, 37};

// The choice rests on discount_layout, which bl10_print_invoice sets once before the first
// section, so all pages of an invoice use the same set of sections.
int pick(int plain, int discount) { return bl10.discount_layout ? discount : plain; }

void print(int section) { (void)rpt_print_section(section, 0, 'N'); }

void filler() { (void)rpt_print_section(0, 0, 'A'); }

// A section whose status cannot be read counts as 0 lines and so takes no room in the page
// arithmetic.
int lines_of(int section) {
  int usable = 0, current = 0, lines = 0, repeats = 0;
  return rpt_page_status(section, &usable, &current, &lines, &repeats) == RC_OK ? lines : 0;
}

int usable_lines() { return rpt_page_length - rpt_bottom_lines; }

bool blank(const char* s) {
  for (; *s != '\0'; ++s)
    if (*s != ' ') return false;
  return true;
}

// The filler lines and section 14 that end a page the invoice continues on.
void end_continued_page() {
  // The foot's own lines are kept free so that it ends exactly at the last usable line: with 60
  // usable lines and a foot of 3, filler runs until the counter is 57.
  const int reserve = lines_of(kSecFoot);
  while (rpt_line_counter < usable_lines() - reserve) filler();
  print(kSecFoot);
  (void)rpt_end_page();
}

void discount_date_text() {
  // Emptied first, so an invoice without a discount does not show the date of the one printed
  // before.
  bl10.discount_date[0] = '\0';
  if (dd_field<double>(BL_HDR_DISCOUNT_PCT, bl10.files.headers) <= 0) return;
  const std::int32_t day = dd_field<std::int32_t>(BL_HDR_DISCOUNT_DATE, bl10.files.headers);
  pf_snprintf(bl10.discount_date, sizeof bl10.discount_date, "%s", date_from_day(day));
}

// Page 0 means that no page of the invoice has been started. The first page gets only its header,
// because the column headings wait in heading_pending for the first line; a continuation page gets
// them at once. The customer texts are fetched only for page 1 and stay valid for the pages after
// it.
void start_page() {
  ++bl10.page;
  if (bl10.page == 1) {
    discount_date_text();
    bl10_customer_texts();
    print(pick(kSecHeader, kSecHeaderDisc));
    return;
  }
  print(pick(kSecNext, kSecNextDisc));
  print(pick(kSecHeadings, kSecHeadingsDisc));
}

// Walks the line chain until a read fails or a discount turns up, and leaves the lines buffer on
// whatever record it reached. The caller therefore starts its own walk again from the header's
// first line.
bool any_discount() {
  const Bl10Files& f = bl10.files;
  for (std::int32_t r = dd_field<std::int32_t>(BL_HDR_FIRST_LINE, f.headers);
       rec_op_read(f.lines, r); r = dd_field<std::int32_t>(BL_LINE_NEXT, f.lines)) {
    if (dd_field<double>(BL_LINE_DISCOUNT_PCT, f.lines) != 0) return true;
  }
  return false;
}

// The unit class's unit and "(s)" of the line's item, or empty.
void unit_text(std::int32_t item) {
  const Bl10Files& f = bl10.files;
  bl10.unit_text[0] = '\0';
  if (!f.inventory || item <= 0 || !rec_op_read(f.items, item)) return;
  const std::uint8_t unit_class = dd_field<std::uint8_t>(IN_ITEM_UNIT_CLASS, f.items);
  if (!rec_op_read_in_use(f.unit_classes, unit_class)) return;
  char unit[8] = {};
  (void)dd_get_field(kClassUnit.group, kClassUnit.number, unit, f.unit_classes);
  // Trailing blanks go before "(s)" is added, so a unit stored as "BOX   " prints as "BOX(s)".
  for (int n = static_cast<int>(std::strlen(unit)); n > 0 && unit[n - 1] == ' '; --n)
    unit[n - 1] = '\0';
  pf_snprintf(bl10.unit_text, sizeof bl10.unit_text, "%s(s)", unit);
}

void item_texts(std::int32_t item) {
  const Bl10Files& f = bl10.files;
  if (std::strcmp(f.in_company, "00") == 0 || !f.inventory || item <= 0 ||
      !rec_op_read(f.items, item))
    return;
  // The walk ends at the first text record that cannot be read or is not in use. Texts of another
  // kind are skipped, but their link is still followed.
  for (std::int32_t t = dd_field<std::int32_t>(IN_ITEM_FIRST_TEXT, f.items);
       rec_op_read_in_use(f.item_texts, t); t = dd_field<std::int32_t>(kTextNext, f.item_texts)) {
    if (dd_field<std::uint8_t>(kTextKind, f.item_texts) != kItemTextPrinted) continue;
    (void)dd_get_field(kTextLine.group, kTextLine.number, bl10.item_text, f.item_texts);
    bl10_page_check(kSecItemText);
    print(kSecItemText);
  }
}

// Each serial is followed by its own boxes. They are read through the boxes slot, so the serial
// stays in its buffer and its link to the next one is still good afterwards.
void print_serials() {
  const Bl10Files& f = bl10.files;
  for (std::int32_t s = dd_field<std::int32_t>(BL_LINE_FIRST_SERIAL, f.lines);
       rec_op_read(f.serials, s); s = dd_field<std::int32_t>(BL_SER_NEXT, f.serials)) {
    bl10_page_check(kSecSerial);
    print(kSecSerial);
    bl10_print_boxes(f.serials, BL_SER_FIRST_BOX.number, kSecBox);
  }
}

void print_line() {
  const Bl10Files& f = bl10.files;
  const double pct = dd_field<double>(BL_LINE_DISCOUNT_PCT, f.lines);
  const double ordered = dd_field<double>(BL_LINE_QTY_ORDERED, f.lines);
  const std::int32_t item = dd_field<std::int32_t>(BL_LINE_ITEM_REC, f.lines);
  const double shipped = dd_field<double>(BL_LINE_QTY_SHIPPED, f.lines);
  const double price = dd_field<double>(BL_LINE_PRICE, f.lines);
  unit_text(item);
  int section = kSecComment;
  // A line with neither an item nor an ordered quantity is a comment and prints no amounts. A
  // quantity without an item is still priced.
  if (item != 0 || ordered != 0) {
    double extension = price * shipped;
    (void)num_round(&extension, 2, 'N');
    // Taken from the rounded extension, so the net agrees with the amounts in whole cents: 4
    // shipped at 2.50 with 10 percent gives 10.00, less 1.00, net 9.00.
    double discount = extension * pct * 0.01;
    (void)num_round(&discount, 2, 'N');
    bl10.net = extension - discount;
    (void)num_round(&bl10.net, 2, 'N');
    section = pct != 0 ? kSecLineDisc : kSecLine;
  }
  // The section has to be known before this check, because its height decides on a new page and a
  // line section is what releases the pending column headings.
  bl10_page_check(section);
  print(section);
  item_texts(item);
  bl10_tax_line(kSecLineTax, true);
  bl10_print_boxes(f.lines, BL_LINE_FIRST_BOX.number, kSecBox);
  print_serials();
}

// Used both to count the tax lines and to print them. The two must agree, or the totals would miss
// the foot of the page.
bool named_tax(int code) { return bl10.tax[code] != 0 && !blank(bl10.name[code]); }

// The totals at the foot of the invoice's last page, after the "Tax Totals"
// lines (control 187 'Y').
void print_totals() {
  const bool totals = bl10.files.tax_totals == 'Y';
  int n = 0;
  if (totals) {
    // Adds the four header tax areas to the sums the lines have already collected, without
    // printing. A line tax of 1.20 and a header tax of 0.80 under the same code become one line of
    // 2.00.
    for (int x = 0; x < 4; ++x) bl10_tax_line(x, false);
    for (int c = 1; c < BL10_TAX_CODES; ++c) n += named_tax(c) ? 1 : 0;
  }
  const int section = pick(kSecTotals, kSecTotalsDisc);
  const int tax_lines = n * lines_of(kSecTaxTotals);
  const int total_lines = lines_of(section);
  // When the tax lines and the totals do not fit together, -1 forces a new page, so the block is
  // moved as a whole.
  if (usable_lines() < rpt_line_counter + tax_lines + total_lines) bl10_page_check(-1);
  while (rpt_line_counter + tax_lines + total_lines < usable_lines()) filler();
  // Only the first tax line carries the caption; the others get a blank in its place.
  bool first = true;
  for (int c = 1; totals && c < BL10_TAX_CODES; ++c) {
    if (!named_tax(c)) continue;
    pf_sprintf(bl10.totals_caption, "%s", first ? "Tax Totals" : " ");
    pf_sprintf(bl10.tax_name, "%s", bl10.name[c]);
    bl10.total_tax = bl10.tax[c];
    print(kSecTaxTotals);
    first = false;
  }
  while (rpt_line_counter + total_lines < usable_lines()) filler();
  print(section);
  (void)rpt_end_page();
  // Back to 0 so that the next invoice opens with a first-page header instead of continuing this
  // one.
  bl10.page = 0;
}

// Changes the header buffer only and writes nothing to the file. bl10_print_invoice puts the old
// values back after the totals.
void add_to(FieldRef f, double amount) {
  double v = dd_field<double>(f, bl10.files.headers) + amount;
  (void)dd_put_field(f.group, f.number, &v, bl10.files.headers);
}

}  // namespace

void bl10_company_texts() {
  Bl10Print& p = bl10;
  pf_sprintf(p.work_date, "%s", ses_work_date_text);
  pf_sprintf(p.company_name, "%.30s",
             reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME));
  // The address lines lie 31 bytes apart in the company record, and at most 30 characters of each
  // are taken.
  for (int i = 0; i < 5; ++i)
    pf_sprintf(p.company_address[i], "%.30s",
               reinterpret_cast<const char*>(ses_company_record + SES_CO_ADDRESS + 31 * i));
  // Cleared before the early return, so without receivables, or when control record 0 cannot be
  // read, both the caption and the id stay blank.
  p.company_tax_caption[0] = p.company_tax_id[0] = '\0';
  std::int32_t zero = 0;
  if (!p.files.receivables || p.files.customers < 0 ||
      rec_op(REC_GROUP_CONTROL, &zero, p.files.customers, 'G') != RC_OK)
    return;
  (void)dd_get_field(kArCompanyTaxId.group, kArCompanyTaxId.number, p.company_tax_id,
                     p.files.customers);
  if (!blank(p.company_tax_id)) pf_sprintf(p.company_tax_caption, "Tax ID");
}

// Binds addresses, not values: a section shows what the bl10 field holds when it is printed, so
// each field must be set before its section. Both layouts are bound at once because the choice
// between them is made later, for each invoice.
void bl10_bind_report() {
  Bl10Print& p = bl10;
  for (int s : {kSecHeader, kSecHeaderDisc}) {
    (void)form_bind_var('R', s, 1, p.work_date);
    (void)form_bind_var('R', s, 2, &p.page);
    (void)form_bind_var('R', s, 3, p.cod_text);
    (void)form_bind_var('R', s, 4, p.discount_caption);
    (void)form_bind_var('R', s, 5, p.discount_date);
    (void)form_bind_var('R', s, 6, p.cash_mark);
    (void)form_bind_var('R', s, 7, p.cash_text);
    (void)form_bind_var('R', s, 8, p.print_time);
    (void)form_bind_var('R', s, 9, p.customer_tax_caption);
    (void)form_bind_var('R', s, 10, p.customer_tax_id);
  }
  (void)form_bind_var('R', kSecNext, 1, &p.page);
  (void)form_bind_var('R', kSecNext, 9, p.customer_tax_caption);
  (void)form_bind_var('R', kSecNext, 10, p.customer_tax_id);
  (void)form_bind_var('R', kSecNextDisc, 1, &p.page);
  for (int s : {kSecLineDisc, kSecLine}) {
    (void)form_bind_var('R', s, 1, p.unit_text);
    (void)form_bind_var('R', s, 6, &p.net);
  }
  (void)form_bind_var('R', kSecItemText, 1, p.item_text);
  (void)form_bind_var('R', kSecLineTax, 1, p.tax_name);
  (void)form_bind_var('R', kSecLineTax, 2, &p.line_tax);
  (void)form_bind_var('R', kSecTaxTotals, 1, p.totals_caption);
  (void)form_bind_var('R', kSecTaxTotals, 2, p.tax_name);
  (void)form_bind_var('R', kSecTaxTotals, 3, &p.total_tax);
  for (int s : {kSecTotals, kSecTotalsDisc}) {
    (void)form_bind_var('R', s, 1, p.company_name);
    // The address fills variables 2 to 6. In the plain totals section the payment values follow
    // directly at 7, so a sixth address line would collide with them.
    for (int i = 0; i < 5; ++i) (void)form_bind_var('R', s, 2 + i, p.company_address[i]);
    (void)form_bind_var('R', s, 10, p.company_tax_caption);
    (void)form_bind_var('R', s, 11, p.company_tax_id);
  }
  (void)form_bind_var('R', kSecTotals, 7, &p.payment_amount);
  (void)form_bind_var('R', kSecTotals, 8, p.payment_kind);
  (void)form_bind_var('R', kSecTotals, 9, p.payment_ref);
  (void)form_bind_var('R', kSecTotalsDisc, 9, &p.payment_amount);
}

void bl10_header_texts() {
  Bl10Print& p = bl10;
  const int h = p.files.headers;
  const bool discount = dd_field<double>(BL_HDR_DISCOUNT_PCT, h) > 0;
  pf_sprintf(p.discount_caption, "%s", discount ? "Discount Date" : "");
  char cod[2] = {};
  (void)dd_get_field(BL_HDR_COD.group, BL_HDR_COD.number, cod, h);
  pf_sprintf(p.cod_text, "%s", cod[0] == 'Y' ? "C.O.D." : "");
  p.payment_amount = dd_field<double>(BL_HDR_PAYMENT_AMOUNT, h);
  const int kind = dd_field<std::uint8_t>(BL_HDR_PAYMENT_KIND, h);
  // Kind 0 prints as blank, not as the digit 0.
  if (kind == 0)
    p.payment_kind[0] = '\0';
  else
    pf_sprintf(p.payment_kind, "%d", kind);
  (void)dd_get_field(BL_HDR_PAYMENT_REF.group, BL_HDR_PAYMENT_REF.number, p.payment_ref, h);
}

void bl10_customer_texts() {
  Bl10Print& p = bl10;
  // Reset before anything is looked up, so a customer who is not found, or closed receivables
  // files, leave no id or cash mark from the previous invoice.
  p.customer_tax_caption[0] = p.customer_tax_id[0] = p.cash_text[0] = '\0';
  pf_sprintf(p.cash_mark, " ");
  const Bl10Files& f = p.files;
  if (!f.receivables || f.customers < 0 || f.customer_index < 0) return;
  std::uint8_t key[32] = {};
  (void)dd_get_field(BL_HDR_CUSTOMER_NUMBER.group, BL_HDR_CUSTOMER_NUMBER.number, key, f.headers);
  const std::int32_t record = idx_search(key, 6, 0, f.customer_index);
  if (!rec_op_read_in_use(f.customers, record)) return;
  (void)dd_get_field(kCustTaxId.group, kCustTaxId.number, p.customer_tax_id, f.customers);
  if (!blank(p.customer_tax_id)) pf_sprintf(p.customer_tax_caption, "Tax ID");
  if (dd_field<std::uint8_t>(kCustCashOnly, f.customers) == kCashOnly) {
    pf_sprintf(p.cash_mark, "X");
    pf_sprintf(p.cash_text, "Cash or Cashier's Check Only");
  }
}

void bl10_page_check(int section) {
  if ((section == kSecLineDisc || section == kSecLine || section == kSecComment) &&
      bl10.heading_pending) {
    // Cleared before the nested check, so the headings are printed once per invoice from here.
    // They go through their own page check first, and the line section is then tested against the
    // room left below them.
    bl10.heading_pending = false;
    const int headings = pick(kSecHeadings, kSecHeadingsDisc);
    bl10_page_check(headings);
    print(headings);
  }
  // Room for the page foot is always counted in, since the page may yet have to be continued. With
  // 60 usable lines and a foot of 2, a one-line section still fits at counter 57 but not at 58.
  if (section != -1 && bl10.page > 0 &&
      lines_of(section) + rpt_line_counter + lines_of(kSecFoot) <= usable_lines())
    return;
  if (bl10.page > 0) end_continued_page();
  start_page();
}

void bl10_print_boxes(int slot, int first_field, int section) {
  const int boxes = bl10.files.boxes;
  for (std::int32_t b = dd_field<std::int32_t>({2, first_field}, slot); rec_op_read(boxes, b);
       b = dd_field<std::int32_t>(BL_BOX_NEXT, boxes)) {
    bl10_page_check(section);
    print(section);
  }
}

void bl10_tax_line(int x, bool line) {
  Bl10Print& p = bl10;
  const Bl10Files& f = p.files;
  // 'Y' and 'L' both collect and print the line taxes; only 'Y' goes on to the "Tax Totals" lines
  // in print_totals.
  if (f.tax_totals != 'Y' && f.tax_totals != 'L') return;
  const int slot = line ? f.lines : f.headers;
  const int code = dd_field<std::uint8_t>(line ? BL_LINE_TAX_CODE : FieldRef{2, 30 + x}, slot);
  const double amount = dd_field<double>(line ? BL_LINE_TAX : FieldRef{2, 190 + x}, slot);
  if (code == 0 || amount == 0 || !rec_op_read_in_use(f.tax_codes, code)) return;
  // The code comes from a one-byte field, so it cannot exceed 255 and stays within the 256 places.
  p.tax[code] += amount;
  char name[24] = {};
  (void)dd_get_field(kTaxCodeName.group, kTaxCodeName.number, name, f.tax_codes);
  pf_snprintf(p.name[code], BL10_TAX_NAME, "%.10s", name);
  if (!line) return;
  // Set before the page check and the print, because the section reads both values through its
  // bindings.
  pf_sprintf(p.tax_name, "%s", p.name[code]);
  p.line_tax = amount;
  bl10_page_check(x);
  print(x);
}

int bl10_print_invoice() {
  Bl10Print& p = bl10;
  const Bl10Files& f = p.files;
  // The per-invoice state is reset here, as bl10 is shared by all invoices of a run; sums left
  // over would be added to this invoice's taxes.
  p.heading_pending = true;
  std::memset(p.tax, 0, sizeof p.tax);
  std::memset(p.name, 0, sizeof p.name);
  p.discount_layout = any_discount();
  // Invoice boxes come before the lines and do not release the column headings.
  bl10_print_boxes(f.headers, BL_HDR_FIRST_BOX.number, kSecInvoiceBox);
  const std::int32_t first = dd_field<std::int32_t>(BL_HDR_FIRST_LINE, f.headers);
  for (std::int32_t r = first; rec_op_read(f.lines, r);
       r = dd_field<std::int32_t>(BL_LINE_NEXT, f.lines))
    print_line();
  // Kept because the two sums below exist only for the totals section. With lock_held the whole
  // header buffer is written later, and without the restore the sums would reach the file.
  const double tax_total = dd_field<double>(BL_HDR_TAX_TOTAL, f.headers);
  const double freight_total = dd_field<double>(BL_HDR_FREIGHT_TOTAL, f.headers);
  add_to(BL_HDR_TAX_TOTAL, dd_field<double>(BL_HDR_TAX_ON_TOTAL, f.headers) +
                               dd_field<double>(BL_HDR_LINE_TAX_TOTAL, f.headers));
  add_to(BL_HDR_FREIGHT_TOTAL, dd_field<double>(BL_HDR_MISC_CHARGE, f.headers));
  // No page has been started when the invoice has neither boxes nor lines, and then there are no
  // totals either.
  if (p.page > 0) print_totals();
  (void)dd_put_field(2, BL_HDR_TAX_TOTAL.number, &tax_total, f.headers);
  (void)dd_put_field(2, BL_HDR_FREIGHT_TOTAL.number, &freight_total, f.headers);
  if (first == 0) return RC_OK;
  const char printed[2] = {BL_STATUS_PRINTED, '\0'};
  int rc = RC_OK;
  if (p.lock_held) {
    std::int32_t n = p.header_record;
    rc = dd_put_field(2, BL_HDR_STATUS.number, printed, f.headers);
    if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, f.headers, 'P');
  } else {
    // The caller holds no lock on this path, so the status goes through the routine that locks the
    // header itself instead of writing the buffer used for printing.
    rc = oe_put_field_locked(p.header_record, f.headers, BL_HDR_STATUS.number, printed);
  }
  if (rc != RC_OK) {
    char name[16];
    pf_sprintf(name, "KXBL%s01.DAT", ses_company);
    (void)msg_report(0, rc, name);
  }
  return rc;
}

bool bl04_find_layout(int number) {
  char name[RPT_NAME_SIZE] = {};
  // The look-up goes by the current program number, and the invoice layouts belong to program 10.
  // It is set back whether or not the layout is found, since the rest of Prepare Invoices runs as
  // program 4.
  ses_program_number = BL10_PROGRAM;
  const int found = rpt_find_layout(ses_module_code, ses_company, number, name, 1);
  ses_program_number = BL04_PROGRAM;
  return found == 1;
}

int bl04_check_invoice_layout() {
  // number stays 0 when the control record cannot be read, so a failed read ends in the same
  // message as a missing layout.
  std::int32_t zero = 0;
  std::int16_t number = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, bl10.files.lines, 'G') == RC_OK)
    (void)dd_get_field(1, BL_CTL_INVOICE_LAYOUT.number, &number, bl10.files.lines);
  if (number > 0 && bl04_find_layout(number)) return number;
  (void)msg_report(0, BL04_MSG_NO_LAYOUT, nullptr);
  return 0;
}

int bl04_print_invoice() {
  Bl10Print& p = bl10;
  const int number = bl04_check_invoice_layout();
  if (number == 0) return BL04_MSG_NO_LAYOUT;
  rpt_layout_number = number;
  ses_program_number = BL10_PROGRAM;
  const int loaded = rpt_load_layout();
  ses_program_number = BL04_PROGRAM;
  // A layout that fails to load and an Escape at the destination end alike: the layout is released
  // and nothing has been printed or marked.
  if (loaded != RC_OK || rpt_select_destination() == RC_BACK) {
    rpt_release_layout();
    return RC_BACK;
  }
  p.page = 0;
  // Tells bl10_print_invoice to store the mark under the lock the caller already holds. It is
  // cleared again after the print, because bl10 outlives this call and a later print without such
  // a lock must take its own.
  p.lock_held = true;
  (void)rpt_start_output();
  bl10_bind_report();
  bl10_company_texts();
  bl_time_12h(p.print_time);
  bl10_header_texts();
  // The code is kept while the report is closed and the layout released, so a failed status write
  // still leaves the output properly ended.
  const int rc = bl10_print_invoice();
  p.lock_held = false;
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  return rc;
}
