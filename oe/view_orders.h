// View Orders (KXOE06): the state of the four views and their routines,
// shared by the program's two files (oe/view_orders.cpp: start-up, key
// entries, the customers, salesperson and items views; oe/view_orders_order.cpp:
// the orders view with its boxes, lines page, serial list and their boxes)
// and its tests.
//
// Invariants: nothing is written and no lock is taken. Order records are read
// with the non-waiting get, so a record another station holds is reported
// (with its code and file name) instead of shown. Each key kind keeps the key
// of the last record it found (Oe06State::saved); a view clears the kinds it
// uses when it opens. The header buffer is changed only in memory (the typed
// salesperson, the totals of "T"); the stored records never change.
//
// Order: KXOE06 opens the files and binds the screens; each menu choice runs
// its view until Escape on its key field.
#pragma once

#include <cstdint>

inline constexpr int OE06_PROGRAM = 6;
inline constexpr int OE06_KEY_ROOM = 64;

// Key kinds (index in Oe06State::saved).
inline constexpr int OE06_KIND_ORDER = 0, OE06_KIND_CUSTOMER = 1, OE06_KIND_NAME = 2;
inline constexpr int OE06_KIND_SALES = 3, OE06_KIND_PO = 4, OE06_KIND_ITEM = 5;
inline constexpr int OE06_KINDS = 6;

inline constexpr int OE06_CUSTOMER_ROWS = 16, OE06_ORDER_BOXES = 14, OE06_LINE_ROWS = 17;
inline constexpr int OE06_SERIAL_ROWS = 13, OE06_SERIAL_BOXES = 14, OE06_LINE_BOXES = 15;
inline constexpr int OE06_SALES_ROWS = 17, OE06_ITEM_ROWS = 17;

struct Oe06State {
  // Slots of order files 1-10 (index = file number).
  int oe[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool warehouses = true, serials = true;  // inventory control 85 and 80
  std::uint8_t saved[OE06_KINDS][OE06_KEY_ROOM] = {};
  int customer_kind = OE06_KIND_CUSTOMER;  // lasts while the program runs
  int order_kind = OE06_KIND_ORDER;
  // The texts of the key fields (index = key kind) and the commands.
  char key_text[OE06_KINDS][32] = {};
  char command[4] = {};
  char answer[2] = {};
  char marker[2] = {};
  // The order found: its record, first line and first box.
  std::int32_t order = 0, first_line = 0, first_box = 0;
  // The chosen line of the lines page: its record, first serial, first box.
  std::int32_t line = 0, line_serial = 0, line_box = 0;
  std::int32_t line_rows[OE06_LINE_ROWS + 1] = {};
  std::int32_t serial_rows[OE06_SERIAL_ROWS + 1] = {};
  std::int32_t serial = 0;  // the serial record whose boxes are listed
  // The files' names for messages: order files 1, 2, 8 and 9.
  char file_names[4][16] = {};
};

extern Oe06State oe06;

// The key entries: 0 with the record read into its buffer (the header, or
// the line for items), or 45 on Escape.
int oe06_ask_customer();
int oe06_ask_order();
int oe06_ask_salesperson();
int oe06_ask_item();

// The views, each until Escape on its key field.
void oe06_customer_view();
void oe06_order_view();
void oe06_salesperson_view();
void oe06_item_view();

// The lists of the orders view; each answers 0 when left with "Q", 45 with
// Escape.
int oe06_order_boxes();
int oe06_order_lines();
int oe06_line_serials();
int oe06_serial_boxes();
int oe06_line_boxes();

// Reads record r of order file `file` with the non-waiting get: 0, or the
// code after its report in section 0 with the file's name.
int oe06_read(int file, std::int32_t r);

// The file's name for messages ("KXOE%s01.DAT" ...).
const char* oe06_file_name(int file);

// A command or answer text: its first character upper-cased, 0 when empty.
char oe06_letter(const char* text);
