// Print Orders (KXOE02): the selection, the order walk and the two prints,
// order forms ("Orders", oe/print_orders_form.cpp) and the order report
// ("Report"), shared by the program's two files and its tests.
//
// Invariants: nothing is written to a data file. The sums the print makes in
// header fields 36 and 37 (all taxes, freight with the miscellaneous charge)
// live only in the headers slot's buffer while the order prints. The tax
// table is cleared for every order; a code's entry holds its amount and its
// name cut to ten characters.
//
// Order: KXOE02 opens the files (oe02.files), binds the screen; per run
// oe02_ask_selection, the output started, oe02_bind_report, oe02_take_pages,
// then the walk (oe02_key_range, oe02_order_selected per order, the print of
// each), the end of the report.
#pragma once

#include <cstdint>

#include "lib/rpt.h"

inline constexpr int OE02_PROGRAM = 2;
inline constexpr int OE02_TAX_CODES = 256;
inline constexpr int OE02_TAX_NAME = 11;  // ten characters and the NUL
inline constexpr int OE02_SECTIONS = 28;
inline constexpr int OE02_KEY_SIZE = 34;

// Sections of the order form and of the report.
inline constexpr int OE02_FIRST_PAGE = 1;
inline constexpr int OE02_BOX_HEADING = 2;
inline constexpr int OE02_BOX = 3;
inline constexpr int OE02_LINE_HEADING = 4;
inline constexpr int OE02_LINE = 5;
inline constexpr int OE02_LINE_BOX = 6;
inline constexpr int OE02_SERIAL = 7;
inline constexpr int OE02_CONTINUED = 8;
inline constexpr int OE02_NEXT_PAGE = 9;
inline constexpr int OE02_FOOTER = 10;
inline constexpr int OE02_TEXT_LINE = 21;
inline constexpr int OE02_ITEM_TEXT = 23;
inline constexpr int OE02_LINE_TAX = 25;
inline constexpr int OE02_TAX_TOTALS = 27;
inline constexpr int OE02_R_PAGE_HEADING = 11;
inline constexpr int OE02_R_ORDER = 12;
inline constexpr int OE02_R_BOX_HEADING = 13;
inline constexpr int OE02_R_BOX = 14;
inline constexpr int OE02_R_LINE_HEADING = 15;
inline constexpr int OE02_R_LINE = 16;
inline constexpr int OE02_R_LINE_BOX = 17;
inline constexpr int OE02_R_SERIAL = 18;
inline constexpr int OE02_R_ORDER_TOTALS = 19;
inline constexpr int OE02_R_GRAND_TOTALS = 20;
inline constexpr int OE02_R_TEXT_LINE = 22;
inline constexpr int OE02_R_ITEM_TEXT = 24;
inline constexpr int OE02_R_LINE_TAX = 26;

// The selection of screen groups 4, 5 and 6.
struct Oe02Selection {
  std::int16_t sequence = 1;  // 1 order number, 2 customer number, 3 name, 4 salesperson
  char order_from[9] = {}, order_to[9] = {};
  double date_from = 0, date_to = 0;  // order date (header 18)
  double line_from = 0, line_to = 0;  // line date (line 18)
  char customer_from[7] = {}, customer_to[7] = {};
  char name_from[31] = {}, name_to[31] = {};
  std::int16_t sales_from = 0, sales_to = 0;
  char flagged[2] = {};               // 'Y': only orders whose field 52 is 'Y'
  char print_lines[2] = {};           // 'Y': the lines are printed
  char totals_only[2] = {};           // report: 'Y' the totals only
  double ship_from = 0, ship_to = 0;  // header 20
};

// The slots the program reads (-1 when not open) and the linked modules.
struct Oe02Files {
  int headers = -1, lines = -1, boxes = -1, serials = -1;
  int by_number = -1, by_customer = -1, by_name = -1, by_salesperson = -1;
  int items = -1, item_texts = -1;
  int customers = -1, customer_index = -1, tax_codes = -1;
  bool inventory = false, receivables = false;
  char tax_totals = 'N';  // control 187
};

// The report variables and the page state.
struct Oe02Print {
  char work_date[9] = {};
  std::int16_t page = 0;
  double payment_amount = 0;
  std::uint8_t payment_kind = 0;
  char payment_ref[22] = {};
  char customer_tax_caption[10] = {};
  char customer_tax_id[16] = {};
  char company_name[31] = {};
  char company_address[5][31] = {};
  char company_tax_caption[11] = {};
  char company_tax_id[21] = {};
  char company_code[3] = {};
  double gross = 0;  // the line's quantity x price
  char tax_name[OE02_TAX_NAME] = {};
  double line_tax = 0;
  char totals_caption[11] = {};
  double total_tax = 0;
  // Report totals.
  double sum_tax = 0, sum_freight = 0, sum_weight = 0, sum_amount = 0, sum_payments = 0;
  std::int16_t orders = 0;
  bool report = false;
  int lines_of[OE02_SECTIONS + 1] = {};  // each section's height (0 when missing)
  double tax[OE02_TAX_CODES] = {};
  char name[OE02_TAX_CODES][OE02_TAX_NAME] = {};
};

struct Oe02State {
  Oe02Selection sel;
  Oe02Files files;
  Oe02Print out;
  // The walk's keys and the index and compared length of the sequence.
  std::uint8_t low[OE02_KEY_SIZE] = {}, high[OE02_KEY_SIZE] = {};
  int key_slot = -1;
  int compare_length = 0;
};

extern Oe02State oe02;

// Sets the selection to its defaults: sequence 1, texts from blanks to 'z'
// over their widths, dates from 0 to the last day, salespersons 0-32767.
void oe02_set_defaults();

// The selection screen of the order forms (report false) or the report: the
// layout, group 4, group 6, group 5 (report), the layout loaded and the
// destination, Escape going back a step. 0 with the destination chosen, or
// 45 (Escape on the layout list).
[[nodiscard]] int oe02_ask_selection(bool report);

// The index and compared length of the key sequence, and the low and high
// keys of the walk built from the from and to values. 0, or idx_build_key's
// code.
[[nodiscard]] int oe02_key_range();

// Whether the order in the headers slot's buffer lies inside every range
// (and carries 'Y' in field 52 when only flagged orders are asked for).
bool oe02_order_selected();

// Whether the line in the lines slot's buffer is printed: not deleted and
// its line date inside the range.
bool oe02_line_selected();

// Walks the orders of the key range, printing each selected one with
// print_order; ends silently at the last key (-33) or a short index read
// (-5), after message -code with "KXOE%s01.DAT" on another search failure.
void oe02_walk(void (*print_order)());

// Binds every report variable of the sections to oe02.out (a variable the
// layout does not have is passed over).
void oe02_bind_report();

// The heights of sections 1-28 of the loaded layout; the company's texts.
void oe02_take_pages();

// Before `section` (-1: more than any page): 1 when a new page was begun
// (the first page of the order with section 1, a continued page after the
// footer filler and section 8 with section 9; the report's next page with
// section 11), else 0.
int oe02_need_lines(int section);

// Collects one tax into the table: the line's own (line true: code 188, tax
// 189, printed in `section`, unless it is 0, when control 187 is 'Y' or 'L')
// or header area
// `area` (0-3: code 30 + area, tax 190 + area). Without receivables it adds
// nothing and reads no file.
void oe02_tax_line(int section, bool line, int area);

// The order form of the order in the headers slot's buffer.
void oe02_print_order_form();

// The order's part of the report, adding to the report totals.
void oe02_print_report_order();

// The grand totals at the end of the report (section 20), when orders were
// counted and a page was begun or only the totals were asked for.
void oe02_report_end();
