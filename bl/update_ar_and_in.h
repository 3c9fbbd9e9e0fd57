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

struct Bl08State {
  // Files: inventory slots by file number (-1 when not open).
  int in_slot[BL08_IN_SLOTS] = {};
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
  // The unit class of the item in hand.
  double factor = 0;
  std::uint8_t direction = 0;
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
