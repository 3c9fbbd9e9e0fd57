// The invoice print: one invoice of the billing files printed on the invoice
// form (a print layout of program 10) with its pages, column headings, lines,
// item texts, taxes, serials, boxes and totals, and its mark 'Y' (printed,
// ready to post). Print Invoices runs it over a range; Prepare Invoices runs
// it for the invoice in hand.
//
// Layout sections (the discount layout's in brackets, used for a whole
// invoice when any line has a discount percent): 1 [13] first-page header,
// 16 [15] continuation header, 10 [2] column headings, 3 a line with a
// discount, 11 a line without, 17 a comment line, 18 an item text line, 19 a
// line's own tax, 6 a serial, 8 an invoice box, 9 a line or serial box, 20 a
// "Tax Totals" line, 12 [7] the totals, 14 the page foot of a continued page.
//
// Invariants: only header field 50 is ever written, under the header's
// record lock after the header is read again, so the names turned for
// printing and the print-only sums in 36 and 37 never reach the file; an
// invoice without lines is printed (its boxes) but not marked.
#pragma once

#include <cstdint>

inline constexpr int BL10_PROGRAM = 10;
inline constexpr int BL10_TAX_CODES = 256;
inline constexpr int BL10_TAX_NAME = 11;  // 10 characters and the NUL

// The slots the print reads (-1 when the file is not open) and the linked
// modules in use.
struct Bl10Files {
  int headers = -1, lines = -1, serials = -1, boxes = -1;
  int items = -1, item_texts = -1, unit_classes = -1;
  int customers = -1, customer_index = -1, tax_codes = -1;
  bool inventory = false, receivables = false;
  char in_company[3] = {};
  char tax_totals = 'N';  // control 187
};

// The values the layout's variables are bound to, and the page state of the
// invoice being printed.
struct Bl10Print {
  Bl10Files files;
  // Report variables.
  char work_date[9] = {};
  std::int16_t page = 0;
  char cod_text[8] = {};
  char discount_caption[14] = {};
  char discount_date[9] = {};
  char cash_mark[2] = {};
  char cash_text[32] = {};
  char print_time[9] = {};
  char customer_tax_caption[7] = {};
  char customer_tax_id[16] = {};
  char unit_text[12] = {};
  double net = 0;
  char item_text[61] = {};
  char tax_name[BL10_TAX_NAME] = {};
  double line_tax = 0;
  char totals_caption[11] = {};
  double total_tax = 0;
  char company_name[32] = {};
  char company_address[5][32] = {};
  double payment_amount = 0;
  char payment_kind[4] = {};
  char payment_ref[22] = {};
  char company_tax_caption[7] = {};
  char company_tax_id[21] = {};
  // Per invoice.
  bool heading_pending = false;
  bool discount_layout = false;
  std::int32_t header_record = 0;
  bool lock_held = false;  // the caller holds the header's lock (Prepare Invoices)
  double tax[BL10_TAX_CODES] = {};
  char name[BL10_TAX_CODES][BL10_TAX_NAME] = {};
};

extern Bl10Print bl10;

// The company's texts for the totals (name, address, tax id from receivables
// control 174 when receivables are used) and the working date.
void bl10_company_texts();

// Binds every variable of the sections to its value in bl10.
void bl10_bind_report();

// The "Discount Date" caption (header 42 above 0) and the "C.O.D." text
// (header 105 'Y') of the header in hand; the payment values.
void bl10_header_texts();

// The customer's "Tax ID" caption and id, and the cash-only mark and text.
void bl10_customer_texts();

// Before section s (-1: a new page whatever fits): the column headings of a
// line section while pending, and a new page when s does not fit.
void bl10_page_check(int section);

// The box chain of the record in `slot`'s buffer (first box `first_field`):
// one section per box.
void bl10_print_boxes(int slot, int first_field, int section);

// Collects one tax: the line's own (line true, code 188 and tax 189, the line
// section x printed) or header area x (0-3: code 30 + x, tax 190 + x).
void bl10_tax_line(int x, bool line);

// Prints the invoice whose header (record header_record) is in the headers
// slot's buffer and marks it 'Y': 0, or the code of the status write
// (after its message). The mark is stored under the header's lock: taken
// and given back here, or with lock_held the caller's, which it keeps (the
// buffer's other fields are then written as they stand, the print-only sums
// put back first).
[[nodiscard]] int bl10_print_invoice();

// ---- Prepare Invoices' Print (program 4) ----

inline constexpr int BL04_PROGRAM = 4;
inline constexpr int BL04_MSG_NO_LAYOUT = 464;

// Whether program 10 has layout `number` with a section 1 (in the report
// context's layout file, or in one opened and closed for the look-up);
// the current program number is 10 while it looks, then 4 again.
[[nodiscard]] bool bl04_find_layout(int number);

// The invoice layout of control 182 (read from the lines slot's record 0):
// its number, or 0 after message 464 in section 0.
[[nodiscard]] int bl04_check_invoice_layout();

// Prints the invoice in hand (bl10.files set by the caller, the header in
// the headers slot's buffer, bl10.header_record its record, the caller
// holding its lock) on the invoice layout to the destination the user
// picks: no range, name turning or status test. 0; 464 without the
// layout; 45 after an Escape at the destination (nothing printed); or the
// status write's code.
[[nodiscard]] int bl04_print_invoice();
