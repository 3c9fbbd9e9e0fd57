// Update Inventory (KXOE05): the routines of one Update that its tests
// reach. They work on the files a caller opened in oe_slot (order-entry
// files 1-4) and oe_in_slot (inventory files 1, 3, 9, 10 and 13), as KXOE05
// opens them.
#pragma once

#include <cstdint>

#include "oe/oe_chain.h"
#include "oe/oe_commit.h"

// The values that identify the order's commitment for the line in hand.
struct Oe05Posting {
  char customer[8];        // header 6
  char order[12];          // header 5
  std::int32_t date;       // header 18, the order date
  double price;            // line 75
  std::int16_t warehouse;  // line 91
  char serial[24];         // the serial text (empty)
};

// One Update's options: whether inventory keeps commitments (InControl 81)
// and whether the program's screens are there to show the order in hand.
struct Oe05Run {
  bool commitments;
  bool screen;
  int section;  // message section of the kit walk (610)
};

// The amount a line posts: its field 122, or for a line deleted in Prepare
// Orders -(G - 122), taking back what Update posted for it.
double oe05_line_amount(std::int32_t item_rec, double ordered, double billed, double back,
                        double pending);

// Posts `amount` of item record `item` for the order: added to the order's
// commitment record (a new one when none matches) when above 0, released
// from the order's records otherwise; kits explode into their components
// ('o', the kit as parent) for what the kit's own stock does not cover.
// Every item's 142 follows its records. 0, or the first failing code of a
// record operation (reported by the record layer).
[[nodiscard]] int oe05_post_commitment(const Oe05Posting& p, std::int32_t item, double amount);

// The running count of the records that posting `amount` would add (less
// those a release would use up), added to *needed. 0, or a read's code;
// *refused counts the components the kit walk refused with message 610.
[[nodiscard]] int oe05_count_commitments(const Oe05Posting& p, std::int32_t item, double amount,
                                         int* needed, int* refused);

// The dry run over the orders From-To: 0 when the commitment file has room
// for what the update would add; 179 after message 179 (section 0) naming
// "KXIN%s10.DAT" of `company`; 610 when a kit of the run contains itself or
// nests too deep (message 610 shown). Nothing is written.
[[nodiscard]] int oe05_check_capacity(const Oe05Run& run, const char* company, const char* from,
                                      const char* to);

// The posting walk over the marked orders From-To (order-number order):
// each line's 122 posted and cleared, lines deleted in Prepare removed from
// the order, the order's mark 123 cleared. 0, or the first failing code
// (the line in hand keeps its 122 and the order its 123).
[[nodiscard]] int oe05_run(const Oe05Run& run, const char* from, const char* to);

// One Update from the menu: the range and ARE YOU SURE, the capacity
// check, the posting walk (the program's screens and state set up).
void oe05_update();

// The order's record of the item among those from `first`: kind (0 any),
// parent, and with match_date the order date. 0 with *found (0 none).
[[nodiscard]] int oe05_find_commitment(std::int32_t item, std::int32_t first,
                                       const OeCommitMatch& m, std::int32_t* found);
// The sum of 142 over the chain of item `item` (in the items buffer).
[[nodiscard]] int oe05_sum_commitments(std::int32_t item, double* sum);
// A new member appended to the chain, and a member unlinked and deleted.
[[nodiscard]] int oe05_chain_insert(OrderChain* chain);
[[nodiscard]] int oe05_chain_remove(OrderChain* chain, std::int32_t recno);
// The unit class of the item in the items buffer (none when its 14 is 0 or
// the class record is free); 0 or a read's code.
[[nodiscard]] int oe05_load_unit_class();
// A line quantity converted back to the item's stock unit.
double oe05_unit_convert(double value);
