// Outstanding Orders (KXOE07): the state of the report and its routines,
// shared by the program's file and its tests.
//
// Invariants: nothing is written to a data file; the selection takes its
// defaults at the start of every report (oe07_reset_ranges); the values of a
// line are rounded once each to 2 places.
//
// Order: KXOE07 opens the files (oe07.files) and binds the screen; per run
// oe07_reset_ranges, the selection, the output started, oe07_bind_*_report,
// the section heights, then oe07_report_by_order or oe07_report_by_item.
#pragma once

#include <cstdint>

#include "oe/oe_ranges.h"

inline constexpr int OE07_PROGRAM = 7;
inline constexpr int OE07_SECTIONS = 10;

// Sections: by order 1 page heading, 2 order heading, 3 line, 4 order
// totals, 5 grand totals; by item 6 page heading, 7 item heading, 8 line, 9
// item totals, 10 grand totals.
inline constexpr int OE07_PAGE = 1, OE07_ORDER = 2, OE07_LINE = 3, OE07_ORDER_TOTALS = 4;
inline constexpr int OE07_GRAND = 5, OE07_ITEM_PAGE = 6, OE07_ITEM = 7, OE07_ITEM_LINE = 8;
inline constexpr int OE07_ITEM_TOTALS = 9, OE07_ITEM_GRAND = 10;

// Screen groups 4 (sort), 5 (order ranges), 6 (line ranges with the
// warehouse), 7 (the warehouse notice), 8 (line ranges without it).
struct Oe07Selection {
  std::int16_t sort = 1;  // 1 order number, 2 customer number, 3 name, 4 salesperson
  OeOrderBounds orders;
  double ship_from = 0, ship_to = 0;
  char item_from[22] = {}, item_to[22] = {};
  std::int16_t warehouse_from = 0, warehouse_to = 0;
  double line_from = 0, line_to = 0;
  char vendor_from[7] = {}, vendor_to[7] = {};
};

struct Oe07Files {
  int headers = -1, lines = -1, by_number = -1, by_item = -1, by_customer = -1, by_name = -1;
  int by_salesperson = -1;
  bool inventory = false, receivables = false;
  bool warehouses = true;  // inventory control 85 (kept without the link)
};

// The four values of a line, or their sums.
struct Oe07Values {
  double ordered = 0, picked = 0, billed = 0, back_ordered = 0;
};

struct Oe07Print {
  char work_date[9] = {};
  std::int16_t page = 0;
  char company_code[3] = {};
  char company_name[31] = {};
  Oe07Values line, group, grand;
  int group_lines = 0;  // lines counted for the current order or item
  bool heading_due = false;
  char item[22] = {};          // the item of the previous counted line
  char printed_item[22] = {};  // the item of the last printed line
  int lines_of[OE07_SECTIONS + 1] = {};
};

struct Oe07State {
  Oe07Selection sel;
  Oe07Files files;
  Oe07Print out;
  bool by_item = false;
};

extern Oe07State oe07;

// Every bound to its default; the sort choice 1 ("Order") or 0 ("Item").
void oe07_reset_ranges(bool by_item);

// The walk's keys over the chosen order index (0, or idx_build_key's code).
[[nodiscard]] int oe07_order_keys(OeKeyRange* range, int* key_slot);

// The walk's keys over the line item-number index.
[[nodiscard]] int oe07_item_keys(OeKeyRange* range);

// The order test of the order in the headers buffer; by item the ship date
// is the line's (field 89), by order the header's (field 20).
bool oe07_order_in_ranges();

// The line test of the line in the lines buffer: item and vendor by prefix,
// line date, ship date (as the order test) and warehouse.
bool oe07_line_in_ranges();

// The values of the line in the lines buffer, each rounded to 2 places, into
// out.line, added to the group's and the grand totals; the group's line
// count rises by one.
void oe07_line_values();

// Binds the report variables of the order sections (1-5) or the item
// sections (6-10).
void oe07_bind_order_report();
void oe07_bind_item_report();

// Page checks before a section (see the file comment of the program).
void oe07_page_check_order(int section);
void oe07_page_check_item(int section);

// The reports over the selection.
void oe07_report_by_order();
void oe07_report_by_item();
