// Print Orders (KXOE02): the user prints order forms ("Orders") or the order
// report ("Report") for the orders inside ranges of order number, order date,
// line date, customer number and name, salesperson and ship date, walked in
// the order of one of four indexes, on a print layout of program 2, to the
// destination chosen.
//
// Screens (kit/screens/KXOE.toml, program 2): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the key sequence and the
// ranges with the flagged-only and print-lines answers, 5 the report's
// totals-only answer, 6 the ship-date range. Files, all for look-up: order
// entry 1, 2, 3, 6, 7, 8, 9, 10; inventory 1 and 7 and receivables 1, 2, 3,
// 9, 12 when their company is linked. No record is locked or written.
#include <cstring>

#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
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
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/oe_round.h"
#include "oe/print_orders.h"

Oe02State oe02;

namespace {

constexpr int kGRanges = 4;
constexpr int kGTotals = 5;
constexpr int kGShip = 6;
// The largest 32-bit record number, put into the high key so that every order sharing the last
// value of the range still sorts at or below it.
constexpr std::int32_t kLastRecord = 2147483647;
constexpr std::int16_t kLastSalesperson = 32767;

// The compared key length of each sequence (the key and its record number).
constexpr int kCompare[] = {0, 12, 12, 34, 6};

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

// Needs room for n + 1 bytes, since the NUL goes at text[n]; the selection's arrays are declared
// one byte longer than their fields for this.
void fill(char* text, int n, char c) {
  std::memset(text, c, static_cast<std::size_t>(n));
  text[n] = '\0';
}

// Bytes of a bound (zero-filled past its text) against a record's text over
// the field's length.
int compare(const char* a, const char* b, int n) {
  return std::memcmp(a, b, static_cast<std::size_t>(n));
}

// Both ends are inclusive. The value starts zeroed and is compared over the full n bytes, so a
// bound must be blank-padded like the field; pad_bounds sees to that before the walk.
bool text_inside(FieldRef f, int n, const char* from, const char* to) {
  char value[32] = {};
  (void)dd_get_field(f.group, f.number, value, oe02.files.headers);
  return compare(from, value, n) <= 0 && compare(value, to, n) <= 0;
}

// Sets the key fields of all four sequences at once, so the caller need not know which of them the
// chosen index is built from.
void put_bounds(const char* order, const char* customer, const char* name, std::int16_t sales) {
  const int h = oe02.files.headers;
  (void)dd_put_field(2, OE_HDR_ORDER_NUMBER.number, order, h);
  (void)dd_put_field(2, OE_HDR_CUSTOMER_NUMBER.number, customer, h);
  (void)dd_put_field(2, OE_HDR_CUSTOMER_NAME.number, name, h);
  (void)dd_put_field(2, OE_HDR_SALESPERSON.number, &sales, h);
}

// A typed text bound as the field holds it: blanks after the text up to the
// field's width, so that "to" the whole of a value takes that value in.
void pad(char* text, int n) {
  const int used = static_cast<int>(std::strlen(text));
  // With n 6, "AB" becomes "AB" and four blanks. Left as it was, its zero bytes would sort below
  // the blanks of a stored "AB", and a range ending at "AB" would miss that customer. A text
  // already n long is unchanged.
  if (used < n) std::memset(text + used, ' ', static_cast<std::size_t>(n - used));
  text[n] = '\0';
}

void pad_bounds() {
  Oe02Selection& s = oe02.sel;
  pad(s.order_from, 8);
  pad(s.order_to, 8);
  pad(s.customer_from, 6);
  pad(s.customer_to, 6);
  pad(s.name_from, 30);
  pad(s.name_to, 30);
}

// Steps of the selection screen in their order.
enum class Step { Layout, Ranges, Ship, Totals, Destination };

}  // namespace

// The defaults take in zero dates as well, since each date range starts at 0; a from date above 0
// drops orders that have no date. The three answers become NUL, which is not 'Y', so an unanswered
// flagged-only question selects flagged and unflagged orders alike.
void oe02_set_defaults() {
  Oe02Selection& s = oe02.sel;
  s.sequence = 1;
  fill(s.order_from, 8, ' ');
  fill(s.order_to, 8, 'z');
  fill(s.customer_from, 6, ' ');
  fill(s.customer_to, 6, 'z');
  fill(s.name_from, 30, ' ');
  fill(s.name_to, 30, 'z');
  s.date_from = s.line_from = s.ship_from = 0;
  s.date_to = s.line_to = s.ship_to = DATE_LAST_DAY;
  s.sales_from = 0;
  s.sales_to = kLastSalesperson;
  s.flagged[0] = s.print_lines[0] = s.totals_only[0] = '\0';
}

// A small state machine: each case enters one screen and names the next step, and Escape names the
// one before. Only Escape on the layout list leaves with RC_BACK. On RC_OK the layout is still
// loaded, and the caller must release it.
int oe02_ask_selection(bool report) {
  int position = -1;
  int status = 0;
  Step step = Step::Layout;
  Step last = Step::Ship;
  for (;;) {
    switch (step) {
      case Step::Layout:
        // Going back to the layout list passes here again, so ranges typed earlier are replaced by
        // the defaults.
        oe02_set_defaults();
        // The 0 stands for no group: order forms have no totals-only question, so group 5 is
        // neither painted nor entered for them.
        for (int g : {kGRanges, kGShip, report ? kGTotals : 0}) {
          if (g == 0) continue;
          (void)form_paint(g);
          (void)form_show_group(g, 0);
        }
        if (rpt_choose_layout(&position) == RC_BACK) return RC_BACK;
        status = 0;
        step = Step::Ranges;
        break;
      case Step::Ranges:
        step = form_enter(kGRanges, 0, &status) == RC_BACK ? Step::Layout : Step::Ship;
        status = 0;
        break;
      case Step::Ship:
        if (form_enter(kGShip, 0, &status) == RC_BACK) {
          status = -2;
          step = Step::Ranges;
          break;
        }
        status = 0;
        // Remembers the last screen of this kind of run, which is where Escape at the destination
        // returns: group 5 for the report, group 6 for the order forms.
        last = report ? Step::Totals : Step::Ship;
        step = report ? Step::Totals : Step::Destination;
        break;
      case Step::Totals:
        if (form_enter(kGTotals, 0, &status) == RC_BACK) {
          status = -2;
          step = Step::Ship;
          break;
        }
        step = Step::Destination;
        break;
      case Step::Destination:
        // A layout that fails to load skips the destination question and goes back a screen, as
        // Escape does. The layout is released first because coming forward again loads it anew.
        if (rpt_load_layout() != RC_OK || rpt_select_destination() == RC_BACK) {
          rpt_release_layout();
          status = -2;
          step = last;
          break;
        }
        return RC_OK;
    }
  }
}

int oe02_key_range() {
  const Oe02Selection& s = oe02.sel;
  const Oe02Files& f = oe02.files;
  // A sequence outside 1 to 4 is taken as 1, which keeps the lookups in slots and kCompare within
  // bounds; entry 0 of both only fills the place. Sequence 4, for example, gives the salesperson
  // index and a compared length of 6.
  const int sequence = s.sequence >= 1 && s.sequence <= 4 ? s.sequence : 1;
  const int slots[] = {f.by_number, f.by_number, f.by_customer, f.by_name, f.by_salesperson};
  oe02.key_slot = slots[sequence];
  oe02.compare_length = kCompare[sequence];
  std::memset(oe02.low, 0, sizeof oe02.low);
  std::memset(oe02.high, 0, sizeof oe02.high);
  int length = 0;
  // Each key is built from a cleared headers buffer, so nothing of an earlier order or of the
  // other bound gets into it. Whatever order the buffer held is lost.
  rec_clear_buffer(f.headers);
  put_bounds(s.order_to, s.customer_to, s.name_to, s.sales_to);
  int rc = idx_build_key(oe02.high, kLastRecord, f.headers, oe02.key_slot, &length);
  if (rc != RC_OK) return rc;
  rec_clear_buffer(f.headers);
  put_bounds(s.order_from, s.customer_from, s.name_from, s.sales_from);
  // Record number 0 puts the low key ahead of every order with the from value. With from and to
  // both the same customer, the two keys differ only in record number, 0 against 2147483647, and
  // all of that customer's orders lie between them.
  rc = idx_build_key(oe02.low, 0, f.headers, oe02.key_slot, &length);
  return rc;
}

// Tests all ranges, including the one the index already follows, because the walk's keys bound a
// single sequence. The line dates play no part here: an order whose lines all fall outside that
// range is still passed to the print.
bool oe02_order_selected() {
  const Oe02Selection& s = oe02.sel;
  const int h = oe02.files.headers;
  const std::int32_t date = dd_field<std::int32_t>(OE_HDR_ORDER_DATE, h);
  const std::int32_t ship = dd_field<std::int32_t>(OE_HDR_SHIP_DATE, h);
  const std::int16_t sales = dd_field<std::int16_t>(OE_HDR_SALESPERSON, h);
  if (!text_inside(OE_HDR_ORDER_NUMBER, 8, s.order_from, s.order_to)) return false;
  if (!text_inside(OE_HDR_CUSTOMER_NUMBER, 6, s.customer_from, s.customer_to)) return false;
  if (!text_inside(OE_HDR_CUSTOMER_NAME, 30, s.name_from, s.name_to)) return false;
  if (date < s.date_from || date > s.date_to || ship < s.ship_from || ship > s.ship_to)
    return false;
  if (sales < s.sales_from || sales > s.sales_to) return false;
  if (s.flagged[0] != 'Y') return true;
  char flag[2] = {};
  (void)dd_get_field(OE_HDR_PRINT_FLAG.group, OE_HDR_PRINT_FLAG.number, flag, h);
  return flag[0] == 'Y';
}

bool oe02_line_selected() {
  const int l = oe02.files.lines;
  if (dd_field<std::int32_t>(OE_LINE_ITEM_REC, l) == ITEM_REC_DELETED_LINE) return false;
  const std::int32_t date = dd_field<std::int32_t>(OE_LINE_DATE, l);
  return date >= oe02.sel.line_from && date <= oe02.sel.line_to;
}

void oe02_walk(void (*print_order)()) {
  if (oe02_key_range() != RC_OK) return;
  std::uint8_t key[OE02_KEY_SIZE];
  // The search works on a copy because the same buffer is passed each time round and compared with
  // the high key afterwards; oe02.low keeps the start of the range.
  std::memcpy(key, oe02.low, sizeof key);
  const int length = oe02.compare_length;
  for (;;) {
    const std::int32_t r = idx_search(key, length, 1, oe02.key_slot);
    if (r <= 0) {
      if (r != -33 && r != -5) {
        char name[16];
        pf_sprintf(name, "KXOE%s01.DAT", ses_company);
        (void)msg_report(0, static_cast<int>(-r), name);
      }
      return;
    }
    // Only the sequence's own length is compared, as the shorter keys do not fill the 34-byte
    // buffer. A key equal to the high one is still inside.
    if (std::memcmp(key, oe02.high, static_cast<std::size_t>(length)) > 0) return;
    std::int32_t n = r;
    if (rec_op(REC_GROUP_DATA, &n, oe02.files.headers, 'G') != RC_OK) return;
    // The next search goes on from the key, not from the headers buffer, so the callback may
    // change fields in that buffer while it prints.
    if (oe02_order_selected()) print_order();
  }
}

namespace {

void print_run(bool report) {
  if (oe02_ask_selection(report) != RC_OK) return;
  // Must come after the entry, which can leave texts shorter than their fields, and before the
  // walk, which uses the bounds both for its keys and for the test of each order.
  pad_bounds();
  Oe02Print& p = oe02.out;
  p.report = report;
  p.page = 0;
  // oe02.out outlives a run, so the totals are zeroed here; otherwise a second report would add to
  // the sums of the first.
  p.sum_tax = p.sum_freight = p.sum_weight = p.sum_amount = p.sum_payments = 0;
  p.orders = 0;
  (void)rpt_start_output();
  oe02_take_pages();
  oe02_bind_report();
  oe02_walk(report ? oe02_print_report_order : oe02_print_order_form);
  // The grand totals wait until the walk has ended, when every selected order has been added. If
  // the keys could not be built the walk prints nothing, but the output is still ended and the
  // layout released.
  if (report) oe02_report_end();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  paint();
}

void open_files() {
  Oe02Files& f = oe02.files;
  FileListEntry list[] = {{OE_FILE_ORDER_HEADERS, DD_LOOKUP, &f.headers},
                          {OE_FILE_ORDER_LINES, DD_LOOKUP, &f.lines},
                          {OE_IDX_ORDER_NUMBER, DD_LOOKUP, &f.by_number},
                          {OE_IDX_CUSTOMER_NUMBER, DD_LOOKUP, &f.by_customer},
                          {OE_IDX_CUSTOMER_NAME, DD_LOOKUP, &f.by_name},
                          {OE_FILE_BOXES, DD_LOOKUP, &f.boxes},
                          {OE_FILE_LINE_SERIALS, DD_LOOKUP, &f.serials},
                          {OE_IDX_SALESPERSON, DD_LOOKUP, &f.by_salesperson},
                          {0, 0, nullptr}};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  std::int32_t zero = 0;
  char in[3] = {}, ar[3] = {}, totals[2] = {};
  // Record 0 of the order lines file holds the control fields: the decimals, the linked company
  // codes and the tax totals flag. It has to be read before the linked files, whose company codes
  // come from it.
  if (rec_op(REC_GROUP_CONTROL, &zero, f.lines, 'G') == RC_OK) {
    (void)oe_load_decimals(f.lines);
    (void)dd_get_field(1, OE_CTL_IN_COMPANY.number, in, f.lines);
    (void)dd_get_field(1, OE_CTL_AR_COMPANY.number, ar, f.lines);
    (void)dd_get_field(1, OE_CTL_TAX_TOTALS.number, totals, f.lines);
  }
  f.tax_totals = totals[0];
  form_set_decimals(oe_decimals);
  // Without a valid company code the module's files are not opened and their slots keep the -1 set
  // at start-up; the same holds for receivables below.
  f.inventory = ses_company_code_valid(in);
  if (f.inventory) {
    FileListEntry list_in[] = {{IN_FILE_ITEMS, DD_LOOKUP, &f.items},
                               {IN_FILE_ITEM_TEXT, DD_LOOKUP, &f.item_texts},
                               {0, 0, nullptr}};
    (void)dd_open_files(IN_MODULE, in, list_in);
  }
  f.receivables = ses_company_code_valid(ar);
  if (f.receivables) {
    int names = -1, salespersons = -1;
    FileListEntry list_ar[] = {{AR_FILE_CUSTOMERS, DD_LOOKUP, &f.customers},
                               {AR_IDX_CUSTOMER_NUMBER, DD_LOOKUP, &f.customer_index},
                               {3, DD_LOOKUP, &names},
                               {AR_FILE_SALESPERSONS, DD_LOOKUP, &salespersons},
                               {AR_FILE_TAX_CODES, DD_LOOKUP, &f.tax_codes},
                               {0, 0, nullptr}};
    (void)dd_open_files(AR_MODULE, ar, list_ar);
  }
}

// The addresses bound here are members of the global oe02, so one binding serves every run; the
// defaults are assigned to the same members and need no new binding.
void bind_screen() {
  Oe02Selection& s = oe02.sel;
  (void)form_bind_var('S', kGRanges, 1, &s.sequence);
  (void)form_bind_var('S', kGRanges, 2, s.order_from);
  (void)form_bind_var('S', kGRanges, 3, s.order_to);
  (void)form_bind_var('S', kGRanges, 4, &s.date_from);
  (void)form_bind_var('S', kGRanges, 5, &s.date_to);
  (void)form_bind_var('S', kGRanges, 6, &s.line_from);
  (void)form_bind_var('S', kGRanges, 7, &s.line_to);
  (void)form_bind_var('S', kGRanges, 8, s.customer_from);
  (void)form_bind_var('S', kGRanges, 9, s.customer_to);
  (void)form_bind_var('S', kGRanges, 10, s.name_from);
  (void)form_bind_var('S', kGRanges, 11, s.name_to);
  (void)form_bind_var('S', kGRanges, 12, &s.sales_from);
  (void)form_bind_var('S', kGRanges, 13, &s.sales_to);
  (void)form_bind_var('S', kGRanges, 14, s.flagged);
  (void)form_bind_var('S', kGRanges, 15, s.print_lines);
  (void)form_bind_var('S', kGTotals, 1, s.totals_only);
  (void)form_bind_var('S', kGShip, 1, &s.ship_from);
  (void)form_bind_var('S', kGShip, 2, &s.ship_to);
}

}  // namespace

void KXOE02() {
  pf_sprintf(ses_title, "Print Orders");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = OE02_PROGRAM;
  (void)pgm_startup();
  // The reset comes before the files are opened, since it sets every slot to -1 and would
  // otherwise wipe the open ones.
  oe02 = Oe02State{};
  (void)form_load_screens();
  paint();
  open_files();
  bind_screen();
  static const char* const kItems[] = {"", "Orders", "Report"};
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice == 1 || choice == 2) print_run(choice == 2);
    paint();
  }
}
