// The order being prepared: the state that Prepare Orders' module-wide
// routines share (look-ups, the customer, order numbers, totals, the account
// view), and those routines.
//
// Every routine works on the slots of oe_slot, oe_ar_slot and oe_in_slot
// (oe/oe_access.h): the order header in oe_slot[1]'s buffer, the control
// record of the order-line file in oe_slot[2]'s, the customer in
// oe_ar_slot[1]'s. The program fills oe_prep at start (links, control
// fields, today) and keeps it current through an order's cycle: the current
// order's record (0 new), whether its customer is new, the customer's credit
// limit and exposure, the order's exemption.
//
// Order numbers: "    AUTO" in header field 5 takes the next number of
// control field 54 while the caller holds record 0 of the order-line file
// (lock_acquire_record_wait); the number is read from record 0 as it is on
// disk under that lock, never from a copy loaded earlier, so two stations
// never take one number. A number already on another order (index 3, all
// eight characters) is refused when typed and passed over when taken.
#pragma once

#include <cstdint>

#include "bl/bl_carrier.h"
#include "oe/oe_linked.h"

inline constexpr int OE_MODE_ADD = 0;
inline constexpr int OE_MODE_CHANGE = 1;

// Look-up kinds of oe_lookup.
inline constexpr int OE_LOOK_CUSTOMER = 0;
inline constexpr int OE_LOOK_ITEM = 1;
inline constexpr int OE_LOOK_ORDER = 2;

// Messages of Prepare Orders (section 0).
inline constexpr int OE_MSG_RECORD_END = 5;
inline constexpr int OE_MSG_AR_NOT_LINKED = 82;
inline constexpr int OE_MSG_CUSTOMER_MISSING = 99;
inline constexpr int OE_MSG_NUMBER_ON_FILE = 100;
inline constexpr int OE_MSG_CASH_ONLY = 174;
inline constexpr int OE_MSG_DROP_SHIP_CHANGED = 208;
inline constexpr int OE_MSG_TAX_CODE_MISSING = 301;

// The order number text: 8 characters and a NUL.
inline constexpr int OE_ORDER_NUMBER_LEN = 8;

struct OePrepState {
  int mode;                // OE_MODE_ADD or OE_MODE_CHANGE
  std::int32_t order_rec;  // the current order's record, 0 new
  bool new_customer;       // the customer is added when the order is saved
  bool exempt;             // header 107 not blank
  double credit_limit;     // customer 27
  double exposure;         // customer 47 + 56
  std::int32_t today;      // day number of the working date
  bool ar_linked, bl_linked, in_linked, po_linked;
  char ar_company[3], bl_company[3], in_company[3], po_company[3];
  char freight_taxable;            // control 58
  std::int16_t default_warehouse;  // control 109
  std::int16_t ship_days;          // control 110
  char ni_item[22];                // control 117
  char ni_description[31];         // control 118
  std::int16_t ni_account;         // control 119
  char ni_tax_flag[2];             // control 120
  char cost_edit[2];               // control 133
  char cost_on_lines[2];           // control 181
  std::int32_t highest_salesperson;
  CarrierControl carriers;      // count 255 and no chart when billing is not linked
  std::uint8_t in_commitments;  // inventory control 81
  std::uint8_t in_warehouses;   // inventory control 85
};

extern OePrepState oe_prep;

// ---- order numbers (oe_numbers.cpp) ----

// Whether an order other than record `self` holds the 8-character number
// (index 3 searched over all eight characters). A failing search counts as
// not on file.
bool oe_order_number_on_file(const char* number, std::int32_t self);

// What oe_assign_order_number did.
struct OeNumberTaken {
  bool took;                             // a number came from control 54
  char number[OE_ORDER_NUMBER_LEN + 1];  // the number the order got
};

// Gives the order in the header buffer its number; the caller holds record 0
// of the order-line file. "    AUTO": record 0 is read again, control 54
// taken (numbers already on file passed over), incremented as an 8-character
// number text and written back; header 5 := the number. A typed number is
// kept as it stands and control 54 left alone, unless another order holds it:
// 100 (nothing changed). 0, 100, or a read or write code.
[[nodiscard]] int oe_assign_order_number(OeNumberTaken* taken);

// Gives a taken number back after a failed header add (the caller still
// holds record 0): control 54 := the number. 0 or the code.
[[nodiscard]] int oe_give_back_number(const OeNumberTaken& taken);

// ---- customers (oe_customer.cpp) ----

// Adds a customer from a document header. Flag 0: 1 when the customer file
// is full (records in use, control 2, not below capacity, control 3), else 0.
// Flag 1: the customer buffer cleared, the copy table's pairs copied from the
// header slot, record 0 of the customer file locked (waiting), the customer
// number (6 characters) searched in the number index and the record added
// (rec_op 'A') only when it is not there; record 0 unlocked. 0, or the first
// failing step's code.
[[nodiscard]] int oe_add_customer(int flag, int header_slot, const FieldCopy* pairs, int n_pairs,
                                  int customer_slot, int number_key_slot);

// The carrier of a document header from its ship-to ZIP code (field 17) and
// the zone chart: nothing unless billing is linked and the chart has a first
// row; a carrier (field 23) other than 0 and not a zone carrier is kept; the
// ZIP's first three characters read as a number 0-999 pick the first chart
// row holding it (rows up to 150, a zone-0 row ends the chart), whose zone's
// carrier, when it has one, becomes field 23. True when a zone was found
// (the caller shows the carrier).
bool oe_carrier_from_zip(const CarrierControl& ctl, bool billing_linked, int header_slot);

// Loads the customer of header field 6 (receivables file 2). Not found:
// groups 56, 7-10, 53, 54, 11, 57 (1-4) and 58 blanked, group 56 shows the
// number, message 99; -1. Found: the record read; in add mode the first
// ship-to's fields copied into the header (its code into 49), or 49 := 0;
// exemption, balance, open amount and credit limit loaded, exposure set; the
// header pages shown. 0, -1 or a read code.
[[nodiscard]] int oe_load_customer();

// The ship-to record of the customer in the customer buffer whose code
// (field 153) is `code`, read into the ship-to slot: its record number, or 0
// when the customer has none with that code.
std::int32_t oe_find_ship_to(int code);

// Shows the header pages (groups 2, 7-11, 28, 53, 54, 57 repeats 1-4, 58).
void oe_show_header_pages();

// ---- look-ups (oe_lookup.cpp) ----

// What oe_lookup found.
struct OeLookResult {
  std::int32_t recno;  // the record found (0 none)
  bool not_on_file;    // an exact customer-number search found nothing
  char typed[31];      // the text typed in that search
};

// Asks a key of the kind's current alternative and finds the record (see
// oe_lookup.cpp for the alternatives). 0 with the record in its slot's
// buffer (an order also locked); 45 on escape; for a customer whose typed
// number is not on file, or an item number not in inventory (first
// alternative, or inventory not linked), 0 with not_on_file set and recno 0.
// The key is asked at the group's repeat position `repeat` (an item at the
// line's row).
[[nodiscard]] int oe_lookup(int kind, OeLookResult* found, int repeat = 1);

// The key length (key fields and record number) of an open key area, from
// its index header; 0 when it cannot be read.
int oe_key_length(int key_slot);

// Forgets the browsing positions of every alternative (a new program).
void oe_lookup_reset();

// ---- totals (oe_totals.cpp) ----

// Header 38 := round2(34 + 35 + 36 + 37 + 53 + 121 + 186); the tax shown
// := 36 + 121 + 186. 0 or a field code.
[[nodiscard]] int oe_order_total();

// A charge of the order (a box's freight, the miscellaneous charge) changed
// from `before` to `after`, taxed again as one unit with control 58's flag:
// the old amount taken out, the new one in; nothing on an exempt order.
void oe_retax_charge(double before, double after);

// The tax shown on the totals page (set by oe_order_total).
extern double oe_tax_shown;

// Recomputes every tax of the order in the header buffer: header 36, 116,
// 121, 186 and 190-193 := 0; each line not deleted is taxed again at header
// and line level (line 189 := 0 first; on an exempt order its tax flag 78
// := 'N' first) and put; with control 58 'Y' the freight of each box (not on
// an exempt order) and the miscellaneous charge are taxed as one unit; then
// the order total. The caller puts the header. 0 or the first failure.
[[nodiscard]] int oe_recompute_taxes();

// ---- the customer account view (oe_account.cpp) ----

// The aging state: limits from receivables file 6 control 65-68, today.
struct OeAging {
  std::int32_t days[4];   // d1 < d2 < d3 < d4
  std::int32_t limit[4];  // today - d1 .. today - d4
  double bucket[5];
  double total;
};

// The work record of the aging (26 bytes, station work file).
inline constexpr int OE_AGE_RECORD_SIZE = 26;
struct OeAgeRecord {
  double amount;
  std::int32_t date;
  std::int32_t recno;
  std::uint8_t kind;
  char invoice[9];  // with its NUL
};
void oe_age_encode(const OeAgeRecord& r, std::uint8_t* bytes);
void oe_age_decode(const std::uint8_t* bytes, OeAgeRecord* r);

// Sets the limits from the four day counts and today; zeroes the buckets.
void oe_aging_start(OeAging* a, const std::int32_t days[4], std::int32_t today);

// total += amount; the amount goes to the bucket of its date.
void oe_age_amount(OeAging* a, std::int32_t date, double amount);

// The charge takes the credit: the larger is reduced by the smaller, the
// smaller becomes 0.
void oe_apply_amount(double* charge, double* credit);

// Ages the open items of the customer in the customer buffer (chain from
// customer 52 through open-item 70 in the open-item slot) through this
// station's work file. 0; or the work file's code (reported by wk_create),
// after which the buckets mean nothing.
[[nodiscard]] int oe_age_account(OeAging* a, int open_item_slot);

// The view: groups 51 and 52 bound, frame and group 51 painted, receivables
// file 6 opened for look-up, the account aged and shown, the file closed,
// RTN awaited. 0 or the open code.
[[nodiscard]] int oe_account_view();
