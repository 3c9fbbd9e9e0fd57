// Module-wide record access of order entry: the program's slot table, record
// get and put, field access on the order-header and order-line slots, field
// copies and sums, a locked one-field rewrite, the line amounts, and the
// link tests of the control record.
//
// Every routine works on slots the calling program opened (dd_open_files);
// the program keeps the slot of file n of the module in oe_slot[n] (-1 when
// not open) and the slots of the linked modules' files in oe_ar_slot,
// oe_in_slot and oe_po_slot the same way.
//
// Order: open the files and fill the tables; then any routine. A record read
// to be rewritten while another station may change it is locked first
// (oe_put_field_locked does that for one field).
#pragma once

#include <cstdint>

#include "oe/oe_linked.h"
#include "oe/oe_records.h"

inline constexpr int OE_SLOT_TABLE = 20;  // file numbers 0..19

extern int oe_slot[OE_SLOT_TABLE];     // KXOE files
extern int oe_ar_slot[OE_SLOT_TABLE];  // KXAR files
extern int oe_in_slot[OE_SLOT_TABLE];  // KXIN files
extern int oe_po_slot[OE_SLOT_TABLE];  // KXPO files

// Sets every entry of the four tables to -1 (program start, before the
// files are opened).
void oe_clear_slots();

// rec_op group 2 'G' (waiting get) / 'P' (put, changed keys re-indexed) of
// *recno on the slot; its result.
[[nodiscard]] int oe_get_record(std::int32_t* recno, int slot);
[[nodiscard]] int oe_put_record(std::int32_t* recno, int slot);

// dd_get_field / dd_put_field of a group-2 field of the order-header slot
// (oe_slot[1]) or the order-line slot (oe_slot[2]); 0 or 35.
[[nodiscard]] int oe_get_header_field(int field, void* value);
[[nodiscard]] int oe_put_header_field(int field, const void* value);
[[nodiscard]] int oe_get_line_field(int field, void* value);
[[nodiscard]] int oe_put_line_field(int field, const void* value);

// Reads the source field (group 2) into the shared scratch buffer and stores
// it into the target field (group 2), converting by both fields' types:
// texts as texts, numbers of any type (I, L, J, F, D, and one-byte Y) by
// value, a number into a text as its digits, a text into a number as the
// number it reads (0 when it reads none); other raw fields byte for byte,
// cut or zero-filled to the target's length. 0, or 35 when a field is missing.
[[nodiscard]] int oe_copy_field(int from_field, int from_slot, int to_field, int to_slot);

// oe_copy_field from the header slot to the line slot.
[[nodiscard]] int oe_copy_header_to_line(int header_field, int line_field);

// Copies the pairs of a copy table from one slot to another (group 2), in
// order; stops at the first failure and returns its code.
[[nodiscard]] int oe_copy_fields(const FieldCopy* pairs, int n, int from_slot, int to_slot);

// field := round(field + amount) by the decimals setting, on a group-2 field
// of the slot read and stored as a double. 0, or 35.
[[nodiscard]] int oe_add_to_field(int field, int setting, double amount, int slot);

// One entry of a list that oe_load_fields fills.
struct OeFieldLoad {
  int field;
  void* dest;
  const int* slot;  // the slot variable
};

// dd_get_field of each of the first |n| entries: group 1 when n is negative,
// else group 2. 0, or the first failure's code (the entries before it are
// filled).
[[nodiscard]] int oe_load_fields(const OeFieldLoad* list, int n);

// Locks record recno of the slot (waiting while another station holds it),
// reads it, stores the group-2 field, writes it and unlocks it. 0, or the
// first failing step's code (the lock is released either way). The slot's
// buffer holds that record afterwards.
[[nodiscard]] int oe_put_field_locked(std::int32_t recno, int slot, int field, const void* value);

// Line amounts from the current line's price (75) and discount percent (76)
// for `quantity`: gross = round2(quantity x price), discount =
// round2(gross x 0.01 x percent), net = round2(gross - discount).
struct OeLineAmounts {
  double gross;
  double discount;
  double net;
};
extern OeLineAmounts oe_line_amounts;  // the last oe_line_extension's result

// Computes oe_line_amounts. 0, or 35 when the line slot lacks a field.
[[nodiscard]] int oe_line_extension(double quantity);

// The quantity rule of a line for a new ordered quantity: field 73 :=
// `ordered`, and the difference is added to the back-ordered quantity (83)
// and, on a stock line (71 above 0), to the quantity to commit (122), each
// rounded to the quantity setting. The difference comes back in *delta. 0, or
// 35 when the line slot lacks a field (fields before it are changed).
[[nodiscard]] int oe_set_line_quantity(double ordered, double* delta);

// Whether the company code of a link field of the control record (55
// receivables, 56 billing, 57 inventory, 64 purchasing) names a linked
// module: a valid company code (lib/ses.h; "00" never is) does, blank counts
// as linked for field 57 only, and nothing else does.
bool oe_code_is_linked(FieldRef link_field, const char* code);

// Reads a link field from the control record in the slot's buffer into
// `code` (3 bytes, NUL-terminated) and answers oe_code_is_linked; false when
// the field cannot be read.
bool oe_linked_company(FieldRef link_field, int slot, char code[3]);
