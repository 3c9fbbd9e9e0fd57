// Print Invoices (KXBL10): prints the invoices of a selection on the invoice
// form (bl/bl_invoice_print.h) in invoice-number or process-sequence order,
// either those not printed yet ("Print") or, under the Reprint code, those
// printed already ("Reprint"), and marks each printed invoice 'Y'.
//
// Screens (kit/screens/KXBL.toml, program 10): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the order, 5 the six
// ranges from and to and the names first-last answer. Files: billing 1-4, 6
// and 8, the inventory and receivables files the print reads, all for
// look-up but the receivables customers; only header field 50 is written.
#include <cstring>

#include "bl/bl_invoice_print.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/bl_routines.h"
#include "lib/acc.h"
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

namespace {

constexpr int kGOrder = 4;
constexpr int kGRanges = 5;
constexpr int kKeyMax = 128;
constexpr std::int32_t kLastDay = 73049;  // 12/31/99 of the 2000s, the last day held
// Goes into the end key as the record number, with 0 in the start key, so entries whose fields
// equal a bound still fall between the two keys.
constexpr std::int32_t kLastRecord = 2147483647;
constexpr std::int16_t kLastSalesperson = 32767;

// One run's answers and walk keys. bind_screen hands the addresses of the screen variables to the
// form layer, so the object must stay in place while the screens are in use. Each text buffer has
// one byte more than its field, for the closing NUL.
struct State {
  int invoice_index = -1, sequence_index = -1;
  // Screen variables (groups 4 and 5).
  std::int16_t order = 1;
  char invoice_from[9] = {}, invoice_to[9] = {};
  char customer_from[7] = {}, customer_to[7] = {};
  char name_from[31] = {}, name_to[31] = {};
  double date_from = 0, date_to = 0, ship_from = 0, ship_to = 0;
  std::int16_t sales_from = 0, sales_to = 0;
  char first_last[2] = {};
  // Keys of the walk.
  std::uint8_t start[kKeyMax] = {}, end[kKeyMax] = {};
  int key_length = 0;
};

// Points at the State local to KXBL10, which sets it before any other function here runs.
State* st = nullptr;

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

// Writes n characters and a NUL after them, so text must hold n + 1 bytes.
void fill(char* text, int n, char c) {
  std::memset(text, c, static_cast<std::size_t>(n));
  text[n] = '\0';
}

// Opens the ranges wide: blanks sort before letters and digits and 'z' after them, so a pair left
// as it stands excludes no ordinary number or name. The groups are shown again at the end because
// the variables were changed behind the screen.
void bl10_set_defaults() {
  st->order = 1;
  fill(st->invoice_from, 8, ' ');
  fill(st->invoice_to, 8, 'z');
  fill(st->customer_from, 6, ' ');
  fill(st->customer_to, 6, 'z');
  fill(st->name_from, 30, ' ');
  fill(st->name_to, 30, 'z');
  st->date_from = st->ship_from = 0;
  st->date_to = st->ship_to = kLastDay;
  st->sales_from = 0;
  st->sales_to = kLastSalesperson;
  pf_sprintf(st->first_last, "N");
  (void)form_show_group(kGOrder, 0);
  (void)form_show_group(kGRanges, 0);
}

// The six key fields of the headers buffer from one bound.
void put_bounds(const char* invoice, const char* customer, const char* name, double date,
                double ship, std::int16_t sales) {
  const int h = bl10.files.headers;
  // The screen holds dates as doubles, but the header's date fields are passed by address as
  // 32-bit integers, so they are converted before the put.
  const std::int32_t d = static_cast<std::int32_t>(date);
  const std::int32_t s = static_cast<std::int32_t>(ship);
  (void)dd_put_field(2, BL_HDR_INVOICE_NUMBER.number, invoice, h);
  (void)dd_put_field(2, BL_HDR_CUSTOMER_NUMBER.number, customer, h);
  (void)dd_put_field(2, BL_HDR_CUSTOMER_NAME.number, name, h);
  (void)dd_put_field(2, BL_HDR_INVOICE_DATE.number, &d, h);
  (void)dd_put_field(2, BL_HDR_SHIP_DATE.number, &s, h);
  (void)dd_put_field(2, BL_HDR_SALESPERSON.number, &sales, h);
}

// The index of the order chosen; 0 with the keys built.
int bl10_build_keys(int* key_slot) {
  const int h = bl10.files.headers;
  *key_slot = st->order == 2 ? st->sequence_index : st->invoice_index;
  // Clears what an earlier record left in the buffer, since the keys are built from the buffer's
  // fields. The end key is built first, then the group is cleared again for the start key;
  // afterwards the buffer holds the lower bounds and no invoice until one_invoice reads one.
  rec_clear_buffer(h);
  put_bounds(st->invoice_to, st->customer_to, st->name_to, st->date_to, st->ship_to, st->sales_to);
  int rc = idx_build_key(st->end, kLastRecord, h, *key_slot, &st->key_length);
  if (rc != RC_OK) return rc;
  (void)dd_clear_group(2, h);
  put_bounds(st->invoice_from, st->customer_from, st->name_from, st->date_from, st->ship_from,
             st->sales_from);
  return idx_build_key(st->start, 0, h, *key_slot, &st->key_length);
}

// Length without trailing blanks: "ACME" padded to 30 gives 4, and an all-blank text gives 0.
int trimmed_length(const char* s) {
  int n = static_cast<int>(std::strlen(s));
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// Compares n bytes as text, not as numbers. With n of 0 the result is 0, so a blank name bound
// lets every name through.
int compare(const char* a, const char* b, int n) {
  return std::memcmp(a, b, static_cast<std::size_t>(n));
}

// Tests all six fields of the header in the buffer, bounds included. The walk's end key alone is
// not enough, as keys compare from the left: in an index on salesperson and invoice, with ranges 1
// to 5 and 5001 to 5002, the key 3/9000 lies between 1/5001 and 5/5002 although its invoice is out
// of range.
bool bl10_in_range() {
  const int h = bl10.files.headers;
  char invoice[9] = {}, customer[7] = {}, name[31] = {};
  std::int32_t date = 0, ship = 0;
  std::int16_t sales = 0;
  (void)dd_get_field(2, BL_HDR_INVOICE_NUMBER.number, invoice, h);
  (void)dd_get_field(2, BL_HDR_CUSTOMER_NUMBER.number, customer, h);
  (void)dd_get_field(2, BL_HDR_CUSTOMER_NAME.number, name, h);
  (void)dd_get_field(2, BL_HDR_INVOICE_DATE.number, &date, h);
  (void)dd_get_field(2, BL_HDR_SHIP_DATE.number, &ship, h);
  (void)dd_get_field(2, BL_HDR_SALESPERSON.number, &sales, h);
  // Names are compared only over the length of the trimmed bound, so a "to" of ACME takes in ACME
  // HARDWARE. Over the full 30 characters the H would sort after the bound's blank and shut it
  // out.
  const int from = trimmed_length(st->name_from);
  const int to = trimmed_length(st->name_to);
  return compare(st->invoice_from, invoice, 8) <= 0 && compare(invoice, st->invoice_to, 8) <= 0 &&
         compare(st->customer_from, customer, 6) <= 0 &&
         compare(customer, st->customer_to, 6) <= 0 && compare(st->name_from, name, from) <= 0 &&
         compare(name, st->name_to, to) <= 0 && st->date_from <= date && date <= st->date_to &&
         st->ship_from <= ship && ship <= st->ship_to && st->sales_from <= sales &&
         sales <= st->sales_to;
}

// Turns the names round in the headers buffer. It must follow bl10_in_range, so that the name
// range is tested on the name as stored.
void bl10_names_first_last() {
  if (st->first_last[0] != 'Y') return;
  const int h = bl10.files.headers;
  for (FieldRef f : {BL_HDR_CUSTOMER_NAME, BL_HDR_SHIP_NAME}) {
    char name[31] = {};
    (void)dd_get_field(f.group, f.number, name, h);
    (void)bl_name_first_last(name, 30);
    (void)dd_put_field(f.group, f.number, name, h);
  }
}

// The invoice of record r: 0 to go on, or the status write's code.
int one_invoice(std::int32_t r, bool reprint) {
  const int h = bl10.files.headers;
  // rec_op takes the record number by address, so it gets a copy and r stays as the index gave it.
  std::int32_t n = r;
  // A header that can't be read is passed over: RC_OK lets the walk go on to the next key.
  if (rec_op(REC_GROUP_DATA, &n, h, 'G') != RC_OK) return RC_OK;
  bl10.header_record = r;
  bl10_header_texts();
  if (!bl10_in_range()) return RC_OK;
  bl10_names_first_last();
  char status[2] = {};
  (void)dd_get_field(2, BL_HDR_STATUS.number, status, h);
  // Print passes over status 'Y' and Reprint passes over everything else. For a header with 'N',
  // the left side is false: equal to reprint false, so it prints; unequal to reprint true, so it
  // is skipped.
  if ((status[0] == BL_STATUS_PRINTED) != reprint) return RC_OK;
  return bl10_print_invoice();
}

// Walks the chosen index from the start key while keys stay at or below the
// end key.
void print_walk(bool reprint) {
  int key_slot = -1;
  if (bl10_build_keys(&key_slot) != RC_OK) return;
  std::uint8_t key[kKeyMax];
  // The walk moves on in a copy, because idx_search puts the key it finds into the buffer it is
  // given.
  std::memcpy(key, st->start, sizeof key);
  for (;;) {
    const std::int32_t r = idx_search(key, st->key_length, 1, key_slot);
    if (r <= 0) {
      // These two codes end the walk silently. Other results that are not a record number are
      // reported with the sign turned and the file's name, for company 01 KXBL0101.DAT.
      if (r != -33 && r != -5) {
        char name[16];
        pf_sprintf(name, "KXBL%s01.DAT", ses_company);
        (void)msg_report(0, static_cast<int>(-r), name);
      }
      return;
    }
    // A key equal to the end key is still printed. Only key_length bytes count, as the rest of the
    // buffers is not part of the key.
    if (std::memcmp(key, st->end, static_cast<std::size_t>(st->key_length)) > 0) return;
    // A failed status write ends the run here, so no later invoice is printed.
    if (one_invoice(r, reprint) != RC_OK) return;
  }
}

// Needs the layout loaded by bl10_print_run and releases it at the end. print_walk gives back no
// result, so the output is closed in the same way whether the walk finished or stopped early.
void print_report(bool reprint) {
  bl10.page = 0;
  (void)rpt_start_output();
  bl10_bind_report();
  bl10_company_texts();
  bl_time_12h(bl10.print_time);
  print_walk(reprint);
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  paint();
}

// The layout, order, ranges and destination, Escape going back one step:
// from the destination to the layout (the defaults set again), or to the
// ranges when an Escape on the ranges came before.
void bl10_print_run(bool reprint) {
  // Kept outside the loop, so going back to the layout list passes in the position left by the
  // last choice.
  int position = -1;
  // The step to return to from the destination. It starts at 1, becomes 2 on an Escape from the
  // ranges and 1 again on an Escape from the order. Step 2 is the order entry, which leads on to
  // the ranges with the answers kept; step 1 resets them.
  int resume = 1;
  int step = 1;
  int status = 0;
  for (;;) {
    if (step == 1) {
      bl10_set_defaults();
      if (rpt_choose_layout(&position) == RC_BACK) return;
      step = 2;
    } else if (step == 2) {
      if (form_enter(kGOrder, 0, &status) == RC_BACK) {
        resume = 1;
        step = 1;
        continue;
      }
      step = 3;
    } else if (step == 3) {
      if (form_enter(kGRanges, 0, &status) == RC_BACK) {
        resume = 2;
        step = 2;
        continue;
      }
      step = 4;
    } else {
      // The destination is asked only once the layout has loaded. Either failure releases the
      // layout, so the next pass loads it afresh.
      if (rpt_load_layout() != RC_OK || rpt_select_destination() == RC_BACK) {
        rpt_release_layout();
        status = -2;
        step = resume;
        continue;
      }
      print_report(reprint);
      return;
    }
  }
}

bool code_used(const char* code) { return ses_company_code_valid(code); }

// The billing files come first because their control record names the inventory and receivables
// companies. Each list ends with a zero entry, and dd_open_files stores each slot through the
// pointer in its row.
void open_files(State& state) {
  Bl10Files& f = bl10.files;
  FileListEntry list[] = {{BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &f.headers},
                          {BL_FILE_INVOICE_LINES, DD_LOOKUP, &f.lines},
                          {BL_FILE_LINE_SERIALS, DD_LOOKUP, &f.serials},
                          {BL_FILE_BOXES, DD_LOOKUP, &f.boxes},
                          {BL_IDX_INVOICE_NUMBER, DD_LOOKUP, &state.invoice_index},
                          {BL_IDX_PROCESS_SEQUENCE, DD_LOOKUP, &state.sequence_index},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  // The control group is read as record 0 of the lines file.
  std::int32_t zero = 0;
  char ar[3] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, f.lines, 'G') == RC_OK) {
    (void)bl_load_decimals(f.lines);
    (void)dd_get_field(1, BL_CTL_IN_COMPANY.number, f.in_company, f.lines);
    (void)dd_get_field(1, BL_CTL_AR_COMPANY.number, ar, f.lines);
    char totals[2] = {};
    (void)dd_get_field(1, BL_CTL_TAX_TOTALS.number, totals, f.lines);
    f.tax_totals = totals[0];
  }
  // Follows the control read, which is where bl_load_decimals takes its setting from.
  form_set_decimals(bl_decimals);
  f.inventory = code_used(f.in_company);
  if (f.inventory) {
    FileListEntry in[] = {{IN_FILE_ITEMS, DD_LOOKUP, &f.items},
                          {IN_FILE_ITEM_TEXT, DD_LOOKUP, &f.item_texts},
                          {IN_FILE_UNIT_CLASSES, DD_LOOKUP, &f.unit_classes},
                          {0, 0, nullptr}};
    (void)dd_open_files(IN_MODULE, f.in_company, in);
  }
  f.receivables = code_used(ar);
  if (f.receivables) {
    // These two slots are not kept after the opening; the other receivables slots go into
    // bl10.files.
    int names = -1, salespersons = -1;
    FileListEntry list_ar[] = {{AR_FILE_TAX_CODES, DD_LOOKUP, &f.tax_codes},
                               {AR_FILE_CUSTOMERS, DD_SHARED, &f.customers},
                               {AR_IDX_CUSTOMER_NUMBER, DD_SHARED, &f.customer_index},
                               {3, DD_SHARED, &names},
                               {AR_FILE_SALESPERSONS, DD_SHARED, &salespersons},
                               {0, 0, nullptr}};
    (void)dd_open_files(AR_MODULE, ar, list_ar);
  }
}

// The numbers are the fields' places on the screen, and each address must have the type its field
// expects: double for dates, 16-bit for salespersons and order.
void bind_screen(State& state) {
  (void)form_bind_var('S', kGOrder, 1, &state.order);
  (void)form_bind_var('S', kGRanges, 1, state.invoice_from);
  (void)form_bind_var('S', kGRanges, 2, state.invoice_to);
  (void)form_bind_var('S', kGRanges, 3, state.customer_from);
  (void)form_bind_var('S', kGRanges, 4, state.customer_to);
  (void)form_bind_var('S', kGRanges, 5, state.name_from);
  (void)form_bind_var('S', kGRanges, 6, state.name_to);
  (void)form_bind_var('S', kGRanges, 7, &state.date_from);
  (void)form_bind_var('S', kGRanges, 8, &state.date_to);
  (void)form_bind_var('S', kGRanges, 9, &state.ship_from);
  (void)form_bind_var('S', kGRanges, 10, &state.ship_to);
  (void)form_bind_var('S', kGRanges, 11, &state.sales_from);
  (void)form_bind_var('S', kGRanges, 12, &state.sales_to);
  (void)form_bind_var('S', kGRanges, 13, state.first_last);
}

}  // namespace

void KXBL10() {
  pf_sprintf(ses_title, "Print Invoices");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = BL10_PROGRAM;
  (void)pgm_startup();
  State state;
  st = &state;
  // Clears the state shared with the invoice form before open_files stores slots in it; later it
  // would wipe them.
  bl10 = Bl10Print{};
  (void)form_load_screens();
  paint();
  open_files(state);
  bind_screen(state);
  // The first text is empty so that the menu's answers 1 and 2 match the positions in the array.
  static const char* const kItems[] = {"", "Print", "Reprint"};
  // The loop has no break, so the program is left from inside one of the calls and not by
  // returning from here.
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice == 1) bl10_print_run(false);
    if (choice == 2) {
      // The code is asked for at each choice of Reprint; without it message 22 appears and the
      // menu comes back.
      if (acc_check(BL_MODULE, ses_company, ACC_REPRINT) != RC_OK) {
        (void)msg_report(0, 22, nullptr);
      } else {
        bl10_print_run(true);
      }
    }
    paint();
  }
}
