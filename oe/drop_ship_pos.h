// Drop Ship P.O.'s (KXOE52): the work file's codecs, the selection's rules,
// the creation of the purchase orders and the program's state, shared by the
// program's files (oe/drop_ship_pos.cpp, oe/drop_ship_pos_create.cpp) and
// its tests.
//
// DropShipWorkRecord, records 1..n of the station work file, 24 bytes,
// zero-filled before it is built; the whole record is the sort key, and
// records whose first 13 bytes are equal make one purchase order:
//   OFFSET SIZE MEANING
//   0      6    vendor number (line 106)
//   6      6    customer number (order header 6)
//   12     1    the line's ship-to number (line 49)
//   13     3    zeros
//   16     4    item record (line 71), big-endian
//   20     4    order-line record, big-endian
// DropShipWorkHeader, record 0, 6 bytes:
//   0      4    records written, little-endian
//   4      1    program number (52)
//   5      1    0
//
// Files, in the tables of oe/oe_access.h: order entry 1, 2, 3 (oe_slot);
// inventory 1, 3, 6 and 13 (oe_in_slot) when inventory is linked;
// purchasing 1, 3, 4, 5, 6 and their indexes (oe_po_slot) when purchasing
// is linked; receivables 1, 2, 15 (oe_ar_slot) when receivables is linked.
//
// Locks while creating: record 0 of purchasing file 3 while a number is
// taken; the purchase order's header from its add until the next one starts
// or the run ends; each order line from its check until its 'C' is written;
// the item, cost layers, vendor and account around their rewrites.
#pragma once

#include <cstdint>

inline constexpr int OE52_PROGRAM = 52;
inline constexpr int OE52_RECORD_SIZE = 24;
inline constexpr int OE52_HEADER_SIZE = 6;
inline constexpr int OE52_PO_KEY = 13;        // vendor, customer, ship-to
inline constexpr int OE52_UNKNOWN_ROWS = 54;  // group 3's positions
inline constexpr int OE52_NOT_LINKED = 171;   // purchasing not linked
inline constexpr int OE52_NO_ROOM = 179;      // too few free records
inline constexpr int OE52_NO_ACCOUNT = 140;   // account not a record in use

// Offsets of the work record.
inline constexpr int OE52_W_VENDOR = 0;
inline constexpr int OE52_W_CUSTOMER = 6;
inline constexpr int OE52_W_SHIP_TO = 12;
inline constexpr int OE52_W_ITEM = 16;
inline constexpr int OE52_W_LINE = 20;

struct DropShipWorkRecord {
  char vendor[7] = {};
  char customer[7] = {};
  std::uint8_t ship_to = 0;
  std::int32_t item = 0;
  std::int32_t line = 0;
};

struct DropShipWorkHeader {
  std::int32_t count = 0;
  std::uint8_t program = OE52_PROGRAM;
};

void oe52_encode_record(const DropShipWorkRecord& r, std::uint8_t* out);
void oe52_decode_record(const std::uint8_t* in, DropShipWorkRecord* r);
void oe52_encode_header(const DropShipWorkHeader& h, std::uint8_t* out);
void oe52_decode_header(const std::uint8_t* in, DropShipWorkHeader* h);

// The ranges of screen group 2 (variables 1-18 in this order); texts as the
// fields hold them, blank-padded to their widths.
struct Oe52Selection {
  char order_from[9] = {}, order_to[9] = {};
  char customer_from[7] = {}, customer_to[7] = {};
  char name_from[31] = {}, name_to[31] = {};
  double date_from = 0, date_to = 0;
  double ship_from = 0, ship_to = 0;
  char vendor_from[7] = {}, vendor_to[7] = {};
  double line_from = 0, line_to = 0;
  char item_from[22] = {}, item_to[22] = {};
  char code_from[16] = {}, code_to[16] = {};
};

// What start-up found: the links, the inventory settings, today and the
// free records of purchasing files 3, 4 and 5.
struct Oe52Settings {
  bool inventory = false, purchasing = false, receivables = false;
  char in_company[3] = {}, po_company[3] = {}, ar_company[3] = {};
  bool fifo = false;            // InControl 90
  bool vendor_records = false;  // InControl 84
  int cost_places = 2;          // InControl 74
  int quantity_places = 2;      // InControl 76
  std::int32_t today = 0;
  std::int32_t free_headers = 0, free_lines = 0, free_history = 0;
};

struct Oe52State {
  Oe52Selection sel;
  Oe52Settings set;
  bool screen = false;  // the program's screens are loaded
  char unknown[OE52_UNKNOWN_ROWS][7] = {};
  int unknown_count = 0;
  char vendor_shown[7] = {};   // group 3's variable
  char po_number[9] = {};      // group 4's variable
  std::int16_t account = 0;    // group 5's variable
  std::int32_t po_header = 0;  // the purchase order in hand (locked), 0 none
  std::uint8_t po_key[OE52_PO_KEY] = {};
  int created = 0;  // purchase orders started in the run
};

extern Oe52State oe52;

// Start-up's files: the order files, and those of each linked module, into
// the tables of oe/oe_access.h (ses_company the order-entry company); the
// links, the inventory settings and purchasing's free records into
// oe52.set.
void oe52_open_files();

// The selection's start values: texts from blanks to 'z', dates from 0 to
// the last day.
void oe52_set_defaults();

// Whether the order in the header slot's buffer qualifies: 51 'Y', its
// number, customer number and name, order date and ship date in the ranges.
bool oe52_order_qualifies();

enum class Oe52Line { Taken, PassedOver, UnknownVendor };

// The line in the line slot's buffer: Taken when it qualifies (item above
// 0, 93 'Y', its date, vendor, item number and second code in the ranges,
// the vendor on file); UnknownVendor when only the vendor is not on file.
Oe52Line oe52_line_qualifies();

// Lists a vendor number in group 3 (once; at most 54).
void oe52_list_unknown(const char* vendor);

// The quantity of a line from ordered O, billed B and back-ordered K: K
// when B or K is not 0, else O.
double oe52_line_quantity(double ordered, double billed, double backordered);

// The selection walk: the qualifying lines of the qualifying orders from
// the From order number on, written as records 1, 2, ... of the work file
// in `work_slot`. 0 with *count, or the write's code.
[[nodiscard]] int oe52_write_work(int work_slot, std::int32_t* count);

// The capacity check over the sorted records, counting one header per new
// purchase order and one line and one history record per record: 0, or 179
// after message 179 (section 0) naming "KXPO%s03.DAT", "...04.DAT" or
// "...05.DAT", the file whose count first goes past its free records (the
// later file when several do at the same record); a read's code.
[[nodiscard]] int oe52_check_capacity(int work_slot, std::int32_t count);

// Creates the purchase orders from the sorted records 1..count. 0, or the
// first failing code (the purchase order in hand released).
[[nodiscard]] int oe52_create(int work_slot, std::int32_t count);

// Takes the next purchase-order number from control field 38 of purchasing
// file 3 under the lock of its record 0 (a blank field counts from 1) into
// `number` (9 bytes). 0 or the code of a lock, read or write.
[[nodiscard]] int oe52_take_po_number(char* number);

// A line's units and cost: S the stock quantity, P the purchase quantity,
// the unit cost in the stock unit and in the purchase unit, the amount.
struct Oe52Costing {
  double stock_qty = 0, purchase_qty = 0;
  double stock_cost = 0, unit_cost = 0;
  double amount = 0;  // unit_cost x purchase_qty, two places
};

// Costs `quantity` of item record `item` bought from `vendor`: the item's
// unit class, the vendor's purchase class, the vendor record's cost, the
// item's 103 or the cost layers (used up from the oldest, under the item's
// lock). Without inventory, or for an item it does not hold, nothing is
// converted and the cost is 0. 0 or the first failing code.
[[nodiscard]] int oe52_cost_line(std::int32_t item, const char* vendor, double quantity,
                                 Oe52Costing* out);
