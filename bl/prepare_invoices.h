// Prepare Invoices (KXBL04): the program state that its phases share and the
// routines of its header phase (bl/prepare_invoices.cpp: start, hand-over,
// main menu, invoice loop and save; bl/prepare_invoices_header.cpp: look-ups,
// customer, header pages, due dates, locks and chains).
//
// Slots: billing files 1-9 in bl_slot, receivables 1-5, 9, 11, 12, 15 in
// oe_ar_slot, inventory 1, 3, 4, 6, 8, 11, 13 in oe_in_slot, order entry 1
// and 2 in oe_slot (only for a write-back of the lines). The invoice header
// in hand is in bl_slot[1]'s buffer, the customer in oe_ar_slot[1]'s.
//
// Locks: the invoice header in hand from its look-up (Change), its hand-over
// or its adding until its line menu is left (bl04.header_record while held);
// record 0 of the invoice-line file only while a number is taken and the
// header written; record 0 of the customer file while a new customer is
// added.
//
// InvoiceHandoff (bl/transfer_orders.h) is read from the station's work file
// at start; each entry taken is zeroed on disk before its invoice is edited,
// and the file is deleted at the end of the hand-over.
#pragma once

#include <cstdint>

#include "bl/bl_carrier.h"
#include "oe/oe_chain.h"

inline constexpr int BL04_MODE_CHANGE = 0;
inline constexpr int BL04_MODE_ADD = 1;
inline constexpr int BL04_MODE_HANDED_OVER = 2;

inline constexpr int BL04_LOOK_CUSTOMER = 0;
inline constexpr int BL04_LOOK_ITEM = 1;
inline constexpr int BL04_LOOK_INVOICE = 2;

inline constexpr int BL04_TAX_AREAS = 4;

struct Bl04State {
  int mode = BL04_MODE_CHANGE;
  std::int32_t header_record = 0;  // the invoice in hand, 0 new
  bool header_locked = false;      // this station holds header_record
  char sure = 'N';
  char sure_item[16] = "";
  std::int32_t today = 0;
  bool new_customer = false;  // the typed customer number is added at the save
  std::int32_t salespersons = 0;
  CarrierControl carriers{};  // count and zone chart
  char carrier_range[8] = "";
  bool ar_linked = false, in_linked = false, oe_linked = false;
  char ar_company[3] = "00", in_company[3] = "00", oe_company[3] = "00";
  char typed_customer[7] = "";  // a customer number typed in the look-up
  // Screen variables.
  char customer_number[7] = "", customer_name[31] = "", customer_phone[17] = "";
  double balance = 0, credit_limit = 0;
  char tax_caption[8] = "", tax_id[21] = "";
  char handed_order[9] = "", take_answer[2] = "Y";
  char add_answer[2] = "N";
  char keys[3][31] = {};       // customer number, second and third key texts
  double line_values[3] = {};  // groups 23, 48 and 31 var 1
  // Noted on page 7 for the save.
  std::uint8_t areas[BL04_TAX_AREAS] = {};
  std::uint8_t carrier_before = 0;
  bool exempt_before = false;
  int page_status = 0;
  // The item look-up: the line's row it enters at, and what it found (an item
  // record read into the item slot, -1 a non-inventory line).
  int lookup_row = 1;
  std::int32_t item_found = 0;
};
extern Bl04State bl04;

// ---- frame, Sure, zone chart, locks, chains ----

// form_frame(frame), then form_paint(form).
void bl04_frame(int frame, int form);

// Flips the Sure flag and the main menu's third item ("Turn Sure Off" while
// Sure is on, "Turn Sure On" while it is off).
void bl04_toggle_sure();

// The carrier count, the carrier of each zone 2-8 and the zone chart from the
// carrier file's control record into bl04.carriers; the range text "%ld)".
// 0 or the read's code (count 0 and no chart then).
[[nodiscard]] int bl04_load_zone_chart();

// Locks record `record` of billing file 1 or 2 (the header, or record 0 of
// the line file), retrying with sys_delay while another station holds it.
// 0 or the first code other than 6.
[[nodiscard]] int bl04_lock_wait(std::int32_t record, int file);

// Chain operations on billing files 1-4 (bl_chain.h): insert adds the record
// in the member slot's buffer after chain->position, or after the last
// member with add_flag 1; unlink takes member `recno` out, and deletes it
// with delete_flag 1.
[[nodiscard]] int bl04_chain_insert(OrderChain* chain, int add_flag);
[[nodiscard]] int bl04_chain_unlink(OrderChain* chain, std::int32_t recno, int delete_flag);

// ---- header ----

// The cleared header with "    AUTO", today's invoice and ship dates and the
// "N" flags (39, 51, 105, 148, 149), when no invoice is in hand.
void bl04_new_header();

// The customer of the header: -1 clears the customer-derived header fields
// (a new customer); 0 finds the customer of header 6, 1 asks its number in
// group 5 first. 1 found (customer read, exemption, balance, credit limit,
// tax id loaded), 0 not found (message 99), 45 on Escape.
int bl04_read_customer(int mode);

// Due date 122 and discount date 123 from the invoice date 19 and the
// customer's terms (59 + 2i days, rule 60 + 2i: 'Y' a day of the next month).
void bl04_due_dates();

// The look-up of a kind: 0 found (a new customer accepted), 45 Escape, -1
// (customer: not readable; invoice: its customer missing in Change mode).
int bl04_lookup(int kind);

// Enters one field of the current record of billing file 1-4 through screen
// group `group` (at the line's row for the line screen's row groups 16-21,
// else at the first position): any field, or an amount ('D'); 45 on
// Escape; 35 when the group's field is not that field of that file (or not
// an amount); else 0 with the value stored.
int bl04_enter_field(int group, int field, int file);
int bl04_enter_amount(int group, int field, int file);

// The header pages in their order, as bl04_header_pages counts them.
inline constexpr int BL04_PAGE_BILL_TO = 0;  // group 7
inline constexpr int BL04_PAGE_TERMS = 5;    // group 11, the last

// The header pages 7, 8, 9, 59, 10 and 11 from `first_page` (at its last
// field with from_end): 0 when page 11 was accepted, 45 when the user
// backed out of page 7.
int bl04_header_pages(int first_page, bool from_end);

// Notes tax areas, exemption and carrier of the header as they stand.
void bl04_note_header();

// Shows pages 7-12 and group 59 (and 57).
void bl04_show_header();

// The invoice loop in bl04.mode until the user leaves it.
void bl04_invoice_loop();

// The line menu of the invoice in hand: 0 Quit, 45 "Edit 1st. Page".
int bl04_line_menu();

// The hand-over of Transfer Orders From OE's list (this station's work
// file): each entry offered, taken ones zeroed and edited, the file deleted.
void bl04_hand_over();

// ---- lines (bl/prepare_invoices_lines.cpp) ----

inline constexpr int BL04_ROWS = 9;        // lines on a page
inline constexpr int BL04_POSITIONS = 18;  // repeat positions of a row group

// The line in hand and the list of the line screen.
struct Bl04Lines {
  int row = 1;                            // repeat position being entered, 1-18
  std::int32_t record = 0;                // the line in hand (0 new)
  bool locked = false;                    // this station holds `record`
  std::int32_t item = 0;                  // its item record (71)
  std::int32_t rows[BL04_ROWS + 1] = {};  // screen rows 1-9 to their line records
  std::int32_t next_page = 0;             // the record after the ninth row
  // The line's values before a change.
  double old_ordered = 0, old_shipped = 0, old_price = 0, old_weight = 0, old_discount = 0;
  double old_backordered = 0;
  char old_tax = 'N';
  bool changing = false;
  int price_level = 0;
  double pending_charge = 0;  // an attached charge for the next line
  bool charge_pending = false;
  // Control and linked-module values read by the line menu.
  std::int16_t default_warehouse = 0;
  char cost_edit = 'N';      // control 163
  char cost_on_lines = 'N';  // control 181
  bool in_warehouses = false;
  std::int32_t sales_accounts = 0;
  // Screen variables.
  double available = 0, ordered = 0, cost = 0;
  char row_text[3] = "";
  char price_text[13] = "";
  char box_text[4] = "";
  double box_qty = 0;
  char serial_text[22] = "";
  double serial_qty = 0;
  char consecutive[2] = "N";
  char work_on_boxes[2] = "N";
  char payment[2] = "N";
  double discount_all = 0;
};
extern Bl04Lines bl04l;

// The line menu's items.
void bl04_add_lines();
void bl04_change_lines();
void bl04_delete_lines();
void bl04_totals_page();

// Entry of the line in hand at its row: 0 accepted, 45 Escape.
int bl04_enter_line();

// Asks a row of the list: 0 with the line read and locked, 45 on Q or Escape.
int bl04_choose_line();

// The list: 0 from the first line, 1 the current page, 2 the next page, 3
// the last line alone on row 1.
void bl04_show_line_page(int kind);

// After a line was saved: its serial numbers (serialized) or boxes, the
// invoice total, the line put back. quantity: the change to place.
int bl04_line_serials_boxes(double quantity, bool add);
int bl04_enter_serials(double quantity, bool add);
int bl04_enter_boxes(double quantity, int owner_kind, bool add);

// Asks a box number (group 34 or 43) or a serial text (group 52) and finds,
// steps to or prepares the record in its slot's buffer: 0, 45 on Escape.
// owner_kind 1 master, 2 line, 3 serial record.
int bl04_select_record(int group, std::int32_t* record, int owner_kind);

// Deletes the members of a chain: boxes of a line or serial record (their
// share taken out of the master boxes), or a line's serial records with their
// boxes. 0 or the first failing code.
int bl04_delete_owned(OrderChain* chain);

// Carries the change of the line's quantity shipped into its order line:
// new_shipped less the shipped quantity before the change. 0, or a code.
int bl04_write_back(double new_shipped);

void bl04_discount_all_lines(double percent);
void bl04_discount_boxes(int owner_kind);
void bl04_discount_serial_boxes();

// Blanks screen groups first to last at repeat 0.
void bl04_blank_groups(int first, int last);

// Item twins on the invoice line's slot (oe/oe_line_items.h, oe/oe_unit.h).
int bl04_non_inventory_line(int mode);
double bl04_unit_convert(double value, int setting, int flag);
std::int32_t bl04_load_price_group();
double bl04_item_price(double quantity);
void bl04_show_available();
