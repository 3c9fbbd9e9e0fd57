// Purge Expired/Completed (KXOE53): the selection and the routines of one
// purge run that its tests reach. They work on the files a caller opened in
// oe_slot and oe_in_slot (oe/oe_access.h), as KXOE53 opens them.
#pragma once

#include <cstdint>

#include "oe/oe_chain.h"
#include "oe/oe_commit.h"

// The ranges of a run, bounds included. A text bound holds the text as
// entered; an empty From bound is the field's width of NUL bytes, and every
// other text bound is blank-filled to the field's width before it compares
// (unsigned bytes).
struct Oe53Selection {
  bool completed = false;  // "Completed": only orders whose lines are finished
  char from_order[12] = {}, to_order[12] = {};
  char from_customer[8] = {}, to_customer[8] = {};
  char from_name[32] = {}, to_name[32] = {};
  std::int16_t from_salesperson = 0, to_salesperson = 0;
  double from_date = 0, to_date = 0;  // day numbers
};

// The defaults: texts from NUL bytes to the letter z over the width,
// salesperson 0-32767, ship date 0 to the day of "12/31/99".
void oe53_defaults(Oe53Selection* s);

// Whether the header in the header slot's buffer (record `header`) lies in
// every range and, for "Completed", oe53_order_completed holds.
[[nodiscard]] bool oe53_order_selected(const Oe53Selection& s, std::int32_t header);

// Whether every line of the header in the buffer (record `header`) whose
// item record is not 0 is finished: billing not linked, unless ordered and
// back-ordered are both non-zero; billing linked, when ordered and billed
// are both 0 or billed is non-zero with nothing back-ordered or picked.
[[nodiscard]] bool oe53_order_completed(std::int32_t header, bool billing_linked);

// The selection dialogue: the ranges from their defaults, then ARE YOU
// SURE; false when the user backed out of the first range.
[[nodiscard]] bool oe53_select(bool completed);

// One run over the order-number index from the low order number: every
// selected order is deleted (oe/oe_delete.h), its commitments given back
// when `in_linked`. 0, or the first failing code (the run stops there).
[[nodiscard]] int oe53_purge(const Oe53Selection& s, bool in_linked);

// The steps of the deletion, as in Delete Orders, with this program's kit
// rule: only an item whose kit flag is 'Y' explodes.
[[nodiscard]] int oe53_delete_lines(std::int32_t header, bool in_linked);
[[nodiscard]] int oe53_release_line(bool in_linked);
[[nodiscard]] int oe53_read_commitment(std::int32_t item, const OeCommitMatch& m,
                                       std::int32_t* found);
[[nodiscard]] int oe53_release_commitments(std::int32_t item, double quantity,
                                           const OeCommitMatch& m);
[[nodiscard]] int oe53_find_commitment(std::int32_t item, std::int32_t first,
                                       const OeCommitMatch& m, std::int32_t* found);
[[nodiscard]] int oe53_chain_unlink(OrderChain* chain, std::int32_t recno);
[[nodiscard]] int oe53_recount_committed(std::int32_t item);
[[nodiscard]] int oe53_delete_serials(std::int32_t line);
[[nodiscard]] int oe53_delete_boxes(int slot, std::int32_t owner, char kind);
