// The transfer of one order into an invoice, the part of Transfer Orders
// From OE (KXBL03, bl/transfer_orders.cpp) that stands apart from its
// screens (bl/transfer_orders_copy.cpp): the order filters, the room check,
// the new invoice with its number and dates, the lines, serial records and
// boxes moved over and priced, the order marked billed, and the hand-over
// list for Prepare Invoices. The program calls them from its menus; its tests
// call them on a kit-made data set.
//
// Slots: the order files in oe_slot (1, 2, 3, 6, 7, 8, 9), the billing files
// in bl_slot (1-9), the receivables tax codes in oe_ar_slot[12]; the pricing
// state bl_pricing loaded from BlControl. The order header to transfer is in
// the buffer of order file 1, locked by the caller, its record in
// bl03.order_record.
//
// InvoiceHandoff, the station work file of KXBL ("KXBL%02dWK.DAT"), 12-byte
// records, big-endian:
//   record 0: OFFSET 0 SIZE 4 count of entries; 4 6 "KXBL03"; 10 2 zero
//   record n: OFFSET 0 SIZE 4 invoice header record; 4 8 order number
// It is created with record 0 zero, entries are written as invoices are made,
// and record 0 gets the count and the name at the end.
#pragma once

#include <cstdint>

inline constexpr int BL03_HANDOFF_RECORD = 12;
inline constexpr char BL03_PROGRAM_ID[] = "KXBL03";

// The selection of Range Orders (screen group 2 fields 1-17); Specific
// Orders uses the line and ship-date ranges at their start values, no
// header ranges, complete-only "N" and its two options per order.
struct Bl03Ranges {
  char order_from[9], order_to[9];
  char customer_from[7], customer_to[7];
  char name_from[31], name_to[31];
  std::int32_t order_date_from, order_date_to;
  std::int32_t line_date_from, line_date_to;
  std::int32_t ship_date_from, ship_date_to;
  std::int16_t salesperson_from, salesperson_to;
  char complete_only[2];
  char bill_all[2];
  char list[2];
};

struct Bl03State {
  Bl03Ranges ranges{};
  std::int32_t today = 0;
  std::int32_t order_record = 0;  // the order header in the buffer of order file 1
  std::int32_t invoice_record = 0;
  int work_slot = -1;  // the hand-over list, -1 when not open
  std::int32_t handoff_count = 0;
  bool something_to_bill = false;  // bl03_order_flags
  bool every_line_complete = true;
  bool order_complete = true;  // during a transfer
  // Counted by bl03_check_room and the copies' count-only passes.
  std::int32_t count_lines = 0, count_serials = 0, count_boxes = 0, count_masters = 0;
  bool master_counted[256] = {};
};
extern Bl03State bl03;

// The start values of the ranges: header ranges from blank (order number:
// empty) to 'z's, dates 0 to the last day, salesperson 0 to 32767, "N".
void bl03_start_values(Bl03Ranges* r);

// The order's customer number, name, salesperson and order date in their
// ranges (texts compared as unsigned bytes).
bool bl03_order_in_range();

// The line in the buffer of order file 2: its ship date and line date in
// their ranges and not a deleted line.
bool bl03_line_selected();

// bl03.something_to_bill and bl03.every_line_complete of the order in the
// buffer (option bill everything 'Y' or not). 0 or a read's code.
[[nodiscard]] int bl03_order_flags(char bill_all);

// Counts the records the transfer of the order will write and checks each
// billing file's free records: -1 when the transfer may go on; 0 after
// message 139 naming the short file ("KXBL%s%02d.DAT"); another code for a
// failing read (reported).
[[nodiscard]] int bl03_check_room(char bill_all);

// The cleared invoice header with "    AUTO", today and the "N" flags.
[[nodiscard]] int bl03_new_invoice_header();

// Takes the next invoice number from BlControl 54 under the lock of record 0
// of the line file (retried until had, read again), passing over a number
// an invoice already holds, and puts it into header 124. 0 or a code.
[[nodiscard]] int bl03_take_invoice_number();

// Due date 122 and discount date 123 of the invoice from the order's terms
// (40/41 days, 111/112 'Y' for a day of the next month).
[[nodiscard]] int bl03_due_dates();

// The day number of day `day` (below 1 counts as 1) of the month after the
// month of `date`, counted on from the 1st (day 31 of a 30-day month is the
// 1st of the month after).
std::int32_t bl03_day_of_next_month(std::int32_t date, int day);

// Moves the boxes of the order line ('D') or order serial ('S') in its
// buffer (record `source`) to the invoice line or invoice serial in its
// buffer (record `target`), merging each into the invoice's master box, and
// puts both owners; with count_only nothing is written and the boxes and new
// master boxes are counted. `qty` and the line's net (bl_line_amounts) make
// box 1 of an owner without boxes when boxes are kept. 0, or -1 after a
// failure.
[[nodiscard]] int bl03_copy_boxes(char owner_kind, std::int32_t source, std::int32_t target,
                                  double qty, bool count_only);

// Moves the serial records of the order line in its buffer (record
// `order_line`) to the invoice line in its buffer (record `invoice_line`),
// each with its boxes. count_only counts them and their boxes. 0 or -1.
[[nodiscard]] int bl03_copy_serials(std::int32_t order_line, std::int32_t invoice_line, double qty,
                                    bool count_only);

// Transfers the order in the buffer of order file 1 (options bill
// everything and list for Prepare Invoices, 'Y' or not): 0 done or not
// transferable; -1 a file lacks room or a write failed; 45 the invoice
// header could not be added.
[[nodiscard]] int bl03_transfer_order(char bill_all, char list);

// Creates the hand-over list (record 0 zero) in bl03.work_slot: 0 or the
// work file's code (reported by wk_create).
[[nodiscard]] int bl03_open_handoff();

// Closes the list: with entries, record 0 gets the count and "KXBL03" and,
// when the Change/Edit access code passes, the program chains to Prepare
// Invoices; otherwise the work file is deleted. Returns when not chaining.
void bl03_finish_handoff();
