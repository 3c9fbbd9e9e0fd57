// Post Picked Items (KXOE04): the state its files share and the routines
// each phase gives the others. The program (oe/post_picked_items.cpp) runs
// the menu, the order choice, the line page and the three ways of posting;
// oe/post_picked_items_lines.cpp posts a line; oe/post_picked_items_serials.cpp
// asks serial numbers and boxes and keeps the order's boxes, freight and
// freight tax; oe/post_picked_items_commit.cpp corrects the commitments of a
// changed billed quantity. The tests call the routines on a kit-made data set.
//
// Slots: order-entry files 1, 2, 3, 8, 9 in oe_slot; inventory 1, 3, 4, 8, 9,
// 10 (shared) and 13 (look-up) in oe_in_slot when inventory is linked;
// billing's carrier file in oe04.carriers.slot when billing is linked. The
// order header is in the buffer of file 1 (its record oe04.order_rec, locked
// from its choice to its release), the line being posted in the buffer of
// file 2, the item of that line in the buffer of inventory file 1.
//
// Every rewrite of a record another station may change at the same time (an
// item, an item serial, a commitment, a box) is made under the record's
// waiting lock on the record read again; the order's own lines, serials and
// boxes hang under the locked header and are written directly.
//
// Quantities stay in the line's selling unit throughout a posting: the
// picked quantity, the serial and box quantities and the serial cost. Only
// a commitment correction converts, once, to the stock unit.
#pragma once

#include <cstdint>

#include "bl/bl_freight.h"
#include "oe/oe_chain.h"

inline constexpr int OE04_PROGRAM = 4;
inline constexpr int OE04_PAGE_ROWS = 14;
inline constexpr int OE04_EXCEPTIONS = 200;
inline constexpr int OE04_SERIAL_WIDTH = 21;

// The modes of the menu.
inline constexpr int OE04_FULL = 1;
inline constexpr int OE04_PARTIAL = 2;
inline constexpr int OE04_EXCEPTION = 3;

// Messages (section 0).
inline constexpr int OE04_MSG_NO_MORE = 5;
inline constexpr int OE04_MSG_LOCKED = 6;
inline constexpr int OE04_MSG_FILE_FULL = 31;
inline constexpr int OE04_MSG_NOT_FOUND = 33;
inline constexpr int OE04_MSG_INVALID = 62;
inline constexpr int OE04_MSG_NO_BOX_ROOM = 115;
inline constexpr int OE04_MSG_SERIAL_NEW = 149;
inline constexpr int OE04_MSG_OVER_MAX_WEIGHT = 173;
inline constexpr int OE04_MSG_SIGN = 309;

// Box owners of oe04_enter_boxes.
inline constexpr int OE04_OWNER_ORDER = 1;
inline constexpr int OE04_OWNER_LINE = 2;
inline constexpr int OE04_OWNER_SERIAL = 9;

// One line's exception, kept until the order is left: what the row's
// dialog entered, written only when the order is posted.
struct PickException {
  double picked;           // 92 typed
  double backordered;      // 83 typed
  std::int32_t line;       // the line record
  double billed_before;    // 74 as read
  double billed_now;       // 74 typed
  double cost;             // 79 typed on the row
  std::int32_t ship_date;  // 89 typed on the row
};

// The screen variables the program binds.
struct Oe04Screen {
  char order_number[9];                // group 2 var 1
  char line_choice[3];                 // group 3 var 1
  double to_post;                      // group 4 var 92
  double picked;                       // group 8 var 92
  double ordered;                      // group 12 var 2
  double backordered;                  // group 12 var 3
  double billed;                       // group 25 var 4
  std::int16_t serial_row;             // group 16 var 1
  char serial[OE04_SERIAL_WIDTH + 1];  // group 16 var 2
  double serial_qty;                   // group 14 var 3
  char consecutive[2];                 // group 15 var 4
  double box_number;                   // group 21 var 1
  double box_qty;                      // group 20 var 1
};

struct Oe04State {
  // links and control values
  bool in_linked, bl_linked, ar_linked;
  char in_company[3], bl_company[3], ar_company[3];
  char freight_taxable;  // control 58
  char use_boxes;        // control 63
  std::uint8_t in_fifo, in_components, in_vendors, in_warehouses, in_serials, in_history;
  BlCarrierFile carriers;
  // the order in hand
  std::int32_t order_rec;
  char last_number[13];  // the last order number typed (index key buffer)
  std::int32_t page[OE04_PAGE_ROWS + 2];
  PickException* exceptions;  // OE04_EXCEPTIONS entries from the pool
  int exception_count;
  int mode;
  bool sure;
  char sure_item[16];
  // the line in hand
  double billed_change;  // billed before - billed now, for the line posted next
  double serial_sum;
  // one line posting
  double to_distribute;  // D
  double handled;        // Q
  double unit_cost;      // U
  double boxed;          // the quantity boxed so far
  bool item_has_serials;
  Oe04Screen screen;
};

extern Oe04State oe04;

// Resets the state to the start of the program (Sure on, nothing in hand).
void oe04_reset();

// Start-up's files and values: order entry 1, 2, 3, 8, 9 of the station's
// company, the control record's links and values, the decimals; the
// inventory files and InControl when inventory is linked; the carrier file
// and its control when billing is linked. A file that cannot be opened ends
// the program as dd_open_files does.
void oe04_open_files();

// ---- small routines over the line and header buffers ----
double oe04_line_value(FieldRef f);
void oe04_set_line_value(FieldRef f, double v);
std::int32_t oe04_line_long(FieldRef f);
char oe04_line_char(FieldRef f);
// The four quantities of the line in the buffer: 73, 74, 83, 92.
void oe04_line_quantities(double* ordered, double* billed, double* backordered, double* picked);
// Rounded to control 61's places.
double oe04_round_qty(double v);
// Writes the line in the buffer (its record from the buffer's last read).
int oe04_write_line(std::int32_t line);
int oe04_read_line(std::int32_t line);

// A quantity whose sign is opposite to the line's ordered quantity (73 in
// the line buffer) becomes 0.
void oe04_clamp_to_ordered(double* quantity);

// ---- posting (post_picked_items_lines.cpp) ----

// Enters or updates the line's exception from the screen's values. False
// (message 62) when the table is full.
bool oe04_record_exception(const PickException& entry);
// The entry of the line, or null.
const PickException* oe04_find_exception(std::int32_t line);

// Posts the line in the buffer (its record `line`): 0 posted or nothing to
// post, -1 the serial or box dialog was abandoned (the line settled from
// what was entered).
[[nodiscard]] int oe04_post_line(double quantity, int row, std::int32_t line);

// Posts every line of the order page after page, from the first page: mode
// 0 Full Post, -1 Exception. Stops after a line whose posting returned -1.
void oe04_post_all(int mode);

// ---- pages (post_picked_items.cpp) ----
void oe04_show_page(int kind);

// ---- serials and boxes (post_picked_items_serials.cpp) ----
[[nodiscard]] int oe04_enter_serials(int row, std::int32_t line);
[[nodiscard]] int oe04_check_serial(const char* text);
[[nodiscard]] int oe04_enter_boxes(double quantity, int owner_kind, std::int32_t owner);
[[nodiscard]] int oe04_find_box(OrderChain* chain, int number, char kind, std::int32_t owner,
                                std::int32_t* record);
[[nodiscard]] int oe04_update_order_box(int number, double value, double weight);
// The freight of a box in *freight: 0, or a carrier read's code.
[[nodiscard]] int oe04_box_freight(std::uint8_t carrier, double weight, double value, char cod,
                                   double* freight);
// Takes off (remove) or puts on the tax of a freight amount in the header
// buffer.
void oe04_freight_tax(double quantity, double amount, char flag, bool remove);

// ---- commitments (post_picked_items_commit.cpp) ----

// What identifies the order's commitment of an item.
struct Oe04CommitKey {
  char order_number[9];
  char customer[7];
  std::int16_t warehouse;
  std::int32_t date;
  double price;
};

// Corrects the order's commitment of item record `item` by `amount` (selling
// unit of the line; above 0 adds, else releases), exploding kits. 0, or the
// code of a failing append (reported with "KXIN%s10.DAT") or rewrite.
[[nodiscard]] int oe04_correct_commitment(std::int32_t item, double amount,
                                          const Oe04CommitKey& key, const char* kind,
                                          const char* serial, bool explode);
// The first commitment of the item's chain (first record `first`) with the
// key's customer, order number and warehouse: 1 with *record, 0 none.
int oe04_find_commitment(std::int32_t first, const Oe04CommitKey& key, bool match_warehouse,
                         std::int32_t* record);
// Deletes the chain's member `recno` and relinks its neighbours (each
// rewritten under its waiting lock).
[[nodiscard]] int oe04_chain_remove(OrderChain* chain, std::int32_t recno);
// oe_unit_convert(v, setting a, flag b) through the unit class of the item
// in the inventory buffer.
void oe04_unit_convert(double* value, int a, int b);
