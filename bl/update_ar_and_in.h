// Update A/R And IN (KXBL08): the state its phase files share and the
// routines one phase calls in another. The program posts printed invoices
// (header status 'Y') into the linked inventory (pass 1, marking each line
// 'I'), into receivables (pass 2, marking lines 'B' and the header 'U') and
// deletes the posted invoices (pass 3).
//
// Invariants: the inventory and receivables file sets are never open at
// once; the status letters are the only progress marks, so a line is
// either fully posted and 'I', or untouched.
#pragma once

#include <cstdint>

#include "oe/oe_chain.h"

inline constexpr int BL08_IN_SLOTS = 14;  // inventory file numbers 0..13
inline constexpr int BL08_AR_SLOTS = 24;  // receivables file numbers 0..23
inline constexpr int BL08_TAX_CODES = 256;

struct Bl08State {
  // Files: inventory and receivables slots by file number (-1 when not
  // open).
  int in_slot[BL08_IN_SLOTS] = {};
  int ar_slot[BL08_AR_SLOTS] = {};
  bool in_linked = false;
  bool ar_linked = false;
  char ar_company[4] = {};
  char in_company[4] = {};
  std::int32_t posting_date = 0;
  // Inventory options and decimals (IN control).
  std::uint8_t use_components = 0, use_serials = 0, use_commitments = 0;
  std::uint8_t use_warehouses = 0, keep_history = 0, fifo = 0;
  std::uint8_t in_decimals[3] = {2, 2, 2};  // settings 1, 2, 3
  std::uint8_t ar_decimals[2] = {2, 2};     // settings 6, 7
  // Receivables settings: BlControl 58 (first letter) and 142, A/R control
  // 175, the sales-accounts control's discount and freight accounts.
  char freight_taxed = 0;
  std::int16_t misc_account = 0;
  std::uint8_t history_places = 2;
  std::int16_t discount_account = 0, freight_account_taxed = 0, freight_account_untaxed = 0;
  // Selection (screen group 9), history answer (group 1), invoice shown.
  char from_number[12] = {}, to_number[12] = {};
  double from_date = 0, to_date = 0;
  char from_customer[8] = {}, to_customer[8] = {};
  char history[4] = {};
  char shown[12] = {};
  // The invoice in hand.
  char number[12] = {}, customer[8] = {}, customer_name[32] = {}, order[12] = {};
  std::int32_t date = 0;
  std::int32_t header = 0;
  // Pass 2: the invoice's customer and open item, the detail in hand,
  // whether the invoice is tax-exempt (header 107 not blank).
  std::int32_t customer_rec = 0, open_item = 0, detail = 0;
  bool exempt = false;
  // The tax step's tables by tax code.
  double tax[BL08_TAX_CODES] = {}, basis[BL08_TAX_CODES] = {};
  std::int16_t account[BL08_TAX_CODES] = {};
  // The unit class of the item in hand.
  double factor = 0;
  std::uint8_t direction = 0;
  // Serial entry of a kit component (screen groups 6-8): the component
  // quantity, the serial number and quantity typed, what is still to enter.
  double component_qty = 0;
  char component_serial[24] = {};
  double component_serial_qty = 0;
  double still_to_enter = 0;
};

extern Bl08State* bl08;

// Rounds value by decimals setting (1-3 inventory, 6-7 receivables, 0 and 5
// four places), to nearest.
double bl08_round_setting(double value, int setting);
// Links member d.new_record into the chain of d (after d.position, 0 the
// front); with add 1 the record is added first from the member buffer. 0 or
// the record layer's code.
[[nodiscard]] int bl08_chain_insert(OrderChain& d, int add);
// Unlinks and deletes member d.new_record, each neighbour rewritten under its
// record lock. 0 or the record layer's code.
[[nodiscard]] int bl08_chain_remove(OrderChain& d);
// Message 31 naming file `file` of module `module` (e.g. "IN") of company
// `company`; returns 1.
int bl08_file_full(const char* module, const char* company, int file);
// Pass 1 on the invoice in hand: 0 or the first failing code.
[[nodiscard]] int bl08_post_lines_in();
// Program parts the tests reach: the range test on the invoice in hand,
// the run (the form and the passes), the pass screen n (0 none) and pass 3.
int bl08_in_range();
[[nodiscard]] int bl08_run();
void bl08_show_pass(int n);
void bl08_delete_posted();
[[nodiscard]] bool bl08_delete_boxes(int slot, std::int32_t owner, char kind);
double bl08_convert_units(double v, int kind, int direction);
void bl08_load_unit_class();
[[nodiscard]] int bl08_cost_of_sale(double* out, double q, std::int32_t item);
[[nodiscard]] int bl08_post_warehouse(int owner_slot, double q, std::int32_t owner, int kind);
[[nodiscard]] int bl08_check_in_capacity();
// A kit line's cost from its components (the layers left as they are) and
// the posting of its components at every depth; 0, a code, or 1 after
// message 610 for a kit met again on its own path or nested too deep.
[[nodiscard]] int bl08_kit_cost(double* out, double q);
[[nodiscard]] int bl08_post_kit_components(double q);
// The serial numbers of kit component `item` (in the items buffer) at
// quantity c taken from the operator (bl/update_ar_and_in_serials.cpp):
// 0 when none are asked (the item keeps warehouse records, or inventory no
// serials), -1 once all of |c| is entered, or a code.
[[nodiscard]] int bl08_enter_component_serials(double c, double cost, std::int32_t item);
// Finds serial `number` of item `item` (in the items buffer) or adds it in
// number order, the record then in the serials buffer and *record. With
// `ask` the operator confirms a found number, and a new one after message
// 149 (its cost `value`, its price the item's); without, a new one takes
// the invoice serial's cost and price. 0, -1 (the operator said N), or a
// code.
[[nodiscard]] int bl08_find_or_add_serial(int ask, const char* number, double value,
                                          std::int32_t item, std::int32_t* record);
// A transaction record of the line in hand for the item in the items
// buffer: 0 (also without transaction history) or the add's code.
[[nodiscard]] int bl08_add_transaction(double qty, double amount, double price, std::int32_t item,
                                       int kind, char source, const char* serial);

// Pass 2 on the header in hand in the headers buffer (record n, status
// 'Y'): the range test, the check for an invoice posted in part before
// (611, passed over), the room check, the customer, then every posting step
// and the header marked 'U'. 0, or the first failing code, which ends the
// run with the header still 'Y'.
[[nodiscard]] int bl08_post_receivables(std::int32_t n);
// Pass 2 on the invoice in hand (bl/update_ar_and_in_receivables.cpp): the
// room check (0, or 1 after message 31), the customer found or added, the
// open item, the lines with their discounts, freight and charge, the journal
// and history records, the running amounts and the payment. Each returns 0
// or the first failing code.
[[nodiscard]] int bl08_check_ar_capacity();
[[nodiscard]] int bl08_find_or_add_customer();
[[nodiscard]] int bl08_add_open_item();
[[nodiscard]] int bl08_post_lines_ar();
[[nodiscard]] int bl08_post_line_discount();
[[nodiscard]] int bl08_post_freight_misc();
[[nodiscard]] int bl08_add_journal(int type, double amount, double cost);
[[nodiscard]] int bl08_add_history();
[[nodiscard]] int bl08_add_to_open_item(double amount);
[[nodiscard]] int bl08_add_to_customer(int type, double amount, double cost);
[[nodiscard]] int bl08_add_to_ar_control(double amount);
[[nodiscard]] int bl08_post_payment();
// Adds a cleared detail buffer (AR 7, its fields set by the caller) after
// the open item's last detail and writes the open item's chain ends.
[[nodiscard]] int bl08_append_detail();
// The sale type of an invoice line: resale header (39 'Y') 3, or 4 with tax
// flag 'N' or 'n'; else 1, or 2 with tax flag 'N'.
int bl08_sale_type(char resale, char tax_flag);
// Whether the invoice in hand was posted in part by a run that stopped: a
// line already 'B', or its open item (kind 0, its number and date) in its
// customer's chain (customer_rec 0: only the lines are looked at).
bool bl08_posted_before();
// Opens and closes the receivables posting list (AR 6, 7, 9, 16, 17, 19,
// 23) and the master list (AR 1-5).
void bl08_open_ar_posting();
void bl08_close_ar_posting();

// The tax step (bl/update_ar_and_in_tax.cpp): tax per tax code of the
// invoice in hand, one detail and journal record per code with tax or
// basis. 0 or the first failing code.
[[nodiscard]] int bl08_post_tax();
// Adds the tax of one amount (quantity q, signed amount a, tax flag, line 1
// for an invoice line in the lines buffer) to the tables; the tax-code file
// is open.
void bl08_tax_amount(double q, double a, char flag, int line);
// The tax codes the invoice in hand can reach (header areas, its lines'
// codes, each with its chain), each counted once: the most tax details.
int bl08_tax_codes_reached();
