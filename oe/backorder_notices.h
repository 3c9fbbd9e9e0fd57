// Backorder Notices (KXOE08): the state of the notices and their routines,
// shared by the program's file and its tests.
//
// Invariants: nothing is written to a data file; the selection takes its
// defaults at the start of every run (oe08_reset_ranges); a notice's last
// page ends with section 5 on the page's last usable line, every page before
// it with section 3 there.
//
// Order: KXOE08 opens the files and binds the screen; per run
// oe08_reset_ranges, the selection, the output started, oe08_bind_company,
// the section heights, then oe08_print_notices.
#pragma once

#include <cstdint>

#include "oe/oe_ranges.h"

inline constexpr int OE08_PROGRAM = 8;
inline constexpr int OE08_SECTIONS = 5;

// Sections: 1 the first heading of a notice, 2 a back-ordered line, 3 the
// foot of a page that continues, 4 the heading of a continuation page, 5 the
// foot of the notice's last page.
inline constexpr int OE08_HEADING = 1, OE08_LINE = 2, OE08_CONTINUED = 3, OE08_NEXT_PAGE = 4;
inline constexpr int OE08_LAST = 5;

// Screen group 4.
struct Oe08Selection {
  std::int16_t sort = 1;  // 1 order number, 2 customer number, 3 name, 4 salesperson
  OeOrderBounds orders;
  double date_from = 0, date_to = 0;  // order date (header 18)
};

struct Oe08Files {
  int headers = -1, lines = -1, by_number = -1, by_customer = -1, by_name = -1;
  int by_salesperson = -1;
  bool receivables = false;
};

struct Oe08Print {
  char company_name[31] = {};
  char company_address[5][31] = {};
  bool open = false;  // a notice is begun and not yet closed
  int pages = 0;      // pages of the current notice
  int lines_of[OE08_SECTIONS + 1] = {};
};

struct Oe08State {
  Oe08Selection sel;
  Oe08Files files;
  Oe08Print out;
};

extern Oe08State oe08;

// Every bound to its default, the sort choice 1.
void oe08_reset_ranges();

// The company's name and five address lines (ses_company_record) into the
// variables 1-6 of sections 3 and 5.
void oe08_bind_company();

// The walk's keys over the chosen order index (0, or idx_build_key's code).
[[nodiscard]] int oe08_order_keys(OeKeyRange* range, int* key_slot);

// The order test of the order in the headers buffer: number, customer,
// name, salesperson and order date.
bool oe08_order_in_ranges();

// Before `section`: a new page of the notice (the foot of the full page with
// section 3 and the next page's heading 4, or the first heading 1) unless the
// section fits with section 3 below it.
void oe08_page_check(int section);

// The notices of the orders of the selection.
void oe08_print_notices();
