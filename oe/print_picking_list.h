// Print Picking List (KXOE03): the selection, the line rules, the print of a
// line with its boxes, serials and components, the direct walks by order and
// by item, and the work file of the sorted path, shared by the program's files
// (oe/print_picking_list.cpp, oe/print_picking_list_print.cpp) and its tests.
//
// PickWorkRecord, records 1..n of the station work file, 82 bytes, zero-filled
// before it is built; numbers big-endian so that bytes 0-77 sort as one key:
//   OFFSET SIZE MEANING
//   0      2    warehouse (line 91)
//   2      6    bin, in Items mode or sorted by bin
//   8      21   item number (line 68), in Items mode
//   29     8    order number (header 5), Orders mode not sorted by bin
//   37     6    customer number (header 6)
//   43     8    order number, Items mode or sorted by bin
//   51     6    bin, Orders mode not sorted by bin
//   57     21   item number, Orders mode
//   78     4    the order line's record number
// PickWorkHeader, record 0, 12 bytes:
//   0      4    records written, little-endian
//   4      1    program number (3)
//   5      1    print-layout number
//   6      1    component listing ('C', 'I', 'R', other none)
//   7      1    mode (1 Orders, 2 Items)
//   8      1    Items: 'Y' every order line under its item
//   9      1    'Y' quantities in the item's unit class
//   10     1    'Y' sorted by bin
//   11     1    0
//
// Invariants: nothing is written to a data file; the work file exists from
// the sorted path's start until the resumed run has printed it (or a later
// start deletes it); a component listing ends on any file (oe_kit_walk's
// bound).
#pragma once

#include <cstdint>

inline constexpr int OE03_PROGRAM = 3;
inline constexpr int OE03_RECORD_SIZE = 82;
inline constexpr int OE03_HEADER_SIZE = 12;
inline constexpr int OE03_KEY_LENGTH = 78;
inline constexpr int OE03_MODE_ORDERS = 1;
inline constexpr int OE03_MODE_ITEMS = 2;

// PickWorkRecord offsets.
inline constexpr int OE03_W_WAREHOUSE = 0;
inline constexpr int OE03_W_BIN_FIRST = 2;
inline constexpr int OE03_W_ITEM_FIRST = 8;
inline constexpr int OE03_W_ORDER_FIRST = 29;
inline constexpr int OE03_W_CUSTOMER = 37;
inline constexpr int OE03_W_ORDER_LATER = 43;
inline constexpr int OE03_W_BIN_LATER = 51;
inline constexpr int OE03_W_ITEM_LATER = 57;
inline constexpr int OE03_W_LINE = 78;

struct PickWorkRecord {
  std::int16_t warehouse = 0;
  char bin[7] = {};
  char item[22] = {};
  char order[9] = {};
  char customer[7] = {};
  std::int32_t line = 0;
};

struct PickWorkHeader {
  std::int32_t count = 0;
  std::uint8_t program = OE03_PROGRAM;
  std::uint8_t layout = 0;
  char components = 0;
  std::uint8_t mode = OE03_MODE_ORDERS;
  char order_lines = 'N';
  char units = 'N';
  char by_bin = 'N';
};

// The record's bytes for the mode (items true: Items) and the bin option.
void oe03_encode_record(const PickWorkRecord& r, bool items, bool by_bin, std::uint8_t* out);
void oe03_decode_record(const std::uint8_t* in, bool items, bool by_bin, PickWorkRecord* r);
void oe03_encode_header(const PickWorkHeader& h, std::uint8_t* out);
void oe03_decode_header(const std::uint8_t* in, PickWorkHeader* h);

// Quantities of a line: ordered O (73), billed B (74), back-ordered K (83),
// picked P (92).
struct Oe03Quantities {
  double ordered, billed, backordered, picked;
};

// The quantity to pick: K when K or B is not 0, else O.
double oe03_to_pick(const Oe03Quantities& q);

// Whether a line is left out by the quantity rules: with K = 0 when P >= Q
// or Q = B (the sorted Items list: Q <= B); the Items lists (items true)
// also leave out a line whose billed quantity equals its ordered one.
bool oe03_left_out(const Oe03Quantities& q, bool items, bool sorted_items);

// The selection of screen groups 4-12.
struct Oe03Selection {
  char order_from[9] = {}, order_to[9] = {};
  double date_from = 0, date_to = 0, line_from = 0, line_to = 0;
  char customer_from[7] = {}, customer_to[7] = {};
  char name_from[31] = {}, name_to[31] = {};
  char item_from[22] = {}, item_to[22] = {};
  char code_from[16] = {}, code_to[16] = {};
  char components[2] = {};                            // 5: 'C', 'I', 'R'
  char order_lines[2] = {};                           // 6
  double ship_from = 0, ship_to = 0;                  // 7 (line 89)
  char no_stock[2] = {};                              // 8
  char units[2] = {};                                 // 9
  char sorted[2] = {};                                // 10
  std::int16_t warehouse_from = 0, warehouse_to = 0;  // 11
  char by_bin[2] = {};                                // 12
};

struct Oe03Files {
  int headers = -1, lines = -1, by_number = -1, by_item = -1, boxes = -1, serials = -1;
  int items = -1, stock = -1, texts = -1, components = -1, unit_classes = -1;
  bool inventory = false;
  bool warehouses = true;         // InControl 85 (on without inventory)
  bool keeps_components = false;  // InControl 79
  int quantity_places = 2;        // control 61
};

// The report variables and the page state.
struct Oe03Print {
  std::int16_t page = 0;
  char stock_text[14] = {};
  double quantity = 0;  // the quantity to pick shown (converted)
  char bin[7] = {};
  double component_quantity = 0;
  double serial_quantity = 0;  // a serial's or a box's quantity
  char company_name[31] = {};
  char company_code[3] = {};
  char item_number[22] = {};
  double item_total = 0;
  bool printed = false;  // anything printed yet
  bool new_page = true;  // the next section starts a page
};

struct Oe03State {
  Oe03Selection sel;
  Oe03Files files;
  Oe03Print out;
  int mode = OE03_MODE_ORDERS;
  bool sorted_run = false;  // printing from the sorted work file
  char work_bin[7] = {};    // the work record's bin (sorted by bin)
  std::int16_t work_warehouse = 0;
  bool units = false, by_bin = false, order_lines = false;
  char components = 0;
};

extern Oe03State oe03;

// Sets the selection to its start values.
void oe03_set_defaults();

// Whether the order in the headers slot's buffer lies inside the ranges.
bool oe03_order_selected();

// Whether the line in the lines slot's buffer qualifies (ranges, drop ship,
// deleted, stock on hand); the item is read into the items slot's buffer.
bool oe03_line_selected();

// The quantities of the line in the lines slot's buffer.
Oe03Quantities oe03_line_quantities();

// Binds the report variables of the loaded layout.
void oe03_bind_report();

// Before a section: a new page when it does not fit or nothing was printed
// yet (the page heading of the mode; Items also 8 and, before 10, 9).
void oe03_page_check(int section);

// Prints the line in the lines slot's buffer (its order in the headers
// slot's buffer) as the picking list shows it: heading, item texts, boxes,
// serials or blank serial lines, components. `total` is the item's total to
// pick (Items) or the line's own. 0 printed, 1 nothing to pick.
int oe03_print_line(double total);

// The direct lists, walking the order-number or the line-item index.
void oe03_print_orders();
void oe03_print_items();

// The item's total to pick over its qualifying lines from the line-item index,
// in the item's own units (the lines and headers buffers are read again for
// the line `line` after).
double oe03_item_total(std::int32_t line);

// The quantity to pick of the line in the lines slot's buffer, converted to
// its item's unit class when asked for (the item read).
double oe03_line_converted();

// The item-total section (14) for the item in hand: when order lines are not
// listed or more than one line was counted.
void oe03_item_total_line(int lines_counted);

// The sorted path's first run: the work records written and the sort
// requested (does not return then). 0 when nothing was selected (no work
// file left), or the write's code (reported with "KXOE%02dWK.DAT", the file
// deleted).
[[nodiscard]] int oe03_write_work_file(int layout);

// The resumed run: prints the sorted work file whose header is given.
void oe03_print_sorted(const PickWorkHeader& h, int work_slot);
