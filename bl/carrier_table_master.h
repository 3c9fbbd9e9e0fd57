// The rules of Carrier Table Master (KXBL01, bl/carrier_table_master.cpp)
// that stand apart from its screens: the zone chart's rows, the zone carrier
// of a ZIP code, the writes of the carrier file's control record and of a
// new carrier under the lock of record 0, and the walk of Affect AR over the
// receivables customers and ship-tos. The program calls them from its
// screens; its tests call them on a kit-made data set.
//
// Rows are numbered from 1 as the user sees them; a chart holds at most
// BL_ZONE_ROWS rows in ascending order of the low bound, none with zone 0.
#pragma once

#include <cstdint>

#include "bl/bl_carrier.h"

inline constexpr int BL01_ZONE_HEADER_SIZE = 8;  // control field 164
inline constexpr int RC_ZIP_OVERLAP = 426;       // the ZIP3 range overlaps the next row
inline constexpr int RC_CHART_FULL = 427;        // 150 rows
inline constexpr int RC_RECEIVABLES = 82;        // receivables not linked

// The carrier of a ZIP code's zone: 0 for a blank ZIP, for first three
// characters that are not a number or give 0 or less or 1000 or more, for a
// ZIP3 that no row holds, and for a zone outside 2-8.
int bl01_zone_carrier(const CarrierControl& ctl, const char* zip);

// The overlap test of a new range: the first row (other than own_row, 0 for
// none) whose low bound is not below `low` must lie above `high`. -1 when it
// does not (message 426), 0 when the range fits.
int bl01_overlaps(const CarrierControl& ctl, int low, int high, int own_row);

// Inserts {low, high, zone} before the first row whose low bound is not below
// `low` (the rows from there move down one) and answers the new row's number.
// The chart must hold fewer than BL_ZONE_ROWS rows.
int bl01_insert_row(CarrierControl& ctl, int low, int high, int zone);

// Removes row `row` (1..rows used): the following rows move up one and the
// last is cleared.
void bl01_remove_row(CarrierControl& ctl, int row);

// Gets (put false: reads record 0 and decodes it) or puts (encodes *ctl into
// the slot's buffer and writes record 0) the control record of the carrier
// file open in `slot`. 0 or the read, write or field code (reported).
[[nodiscard]] int bl01_chart_io(int slot, CarrierControl* ctl, bool put);

// One change of the control record: the chart's rows, the carriers of the
// zones, or field 164 alone.
struct Bl01ControlChange {
  char action = 0;  // 'A' add new_row, 'D' remove old_row, 'C' replace old_row
                    // by new_row, 'Z' the zone carriers, 0 field 164 only
  ZoneRow old_row{};
  ZoneRow new_row{};
  std::uint8_t zone_carrier[BL_ZONE_LAST_CARRIED + 1] = {};  // 'Z': [2..8]
};

// Writes one change into the control record as it is on file: record 0 is
// locked (waiting while another station holds it, as its adds and deletes
// do), read again, the change applied (a row removed or replaced is found by
// its values; one no longer on file is not removed), field 164 set to
// `header` (null keeps the file's), written and unlocked. *ctl receives the
// record as written and *row the new row's number ('A', 'C'; 0 otherwise).
// 0; 62 for a new row of zone 0; 426 when the new row overlaps the chart on
// file; 427 when the chart on file is full (nothing written in these three);
// or the lock, read or write code (reported).
[[nodiscard]] int bl01_write_control(int slot, const Bl01ControlChange& change, const char* header,
                                     CarrierControl* ctl, int* row);

// Writes the carrier in the slot's buffer as record `number` ('P'). A record
// that was free is counted in the file's header (records in use, highest in
// use) while record 0 is locked (waiting), as an add counts it, so that a
// later delete leaves the count true. 0 or the lock, read or write code.
[[nodiscard]] int bl01_put_carrier(int slot, std::int32_t number);

// The ranges of Affect AR (group 23). Texts are NUL-terminated; a value lies
// within a range when from <= value <= to, comparing unsigned bytes over the
// value's characters and its terminating NUL.
struct Bl01Ranges {
  char customer_from[7], customer_to[7];
  char zip_from[11], zip_to[11];
  char phone_from[17], phone_to[17];
  char category_from[9], category_to[9];
  char ship_via_from[11], ship_via_to[11];
  std::uint8_t carrier_from, carrier_to;
  char ship_tos[2];  // "Y": the ship-tos too
};

// The defaults: blanks to 'z' over each text's width, carriers 0-255, "Y".
void bl01_default_ranges(Bl01Ranges* r);

// Whether a text value lies within [from, to] by the rule above.
bool bl01_text_in_range(const char* value, const char* from, const char* to);

// The receivables files that Affect AR works on, opened by the caller.
struct Bl01ArFiles {
  int customers;   // file 1
  int number_key;  // file 2, the customer-number index
  int ship_tos;    // file 15
};

// Walks the customers over the customer-number index from the from number to
// the to number; each customer is locked (waiting) and read, and when its
// number, ZIP, telephone, category, ship via and carrier lie within the
// ranges its carrier (58) becomes its ZIP's zone carrier, when that is not 0.
// With ship-tos "Y" the ship-tos of each customer whose number, telephone
// and category lie within the ranges are locked in turn and treated the same
// way on their ZIP, ship via and carrier. The customer is unlocked after its
// ship-tos. 0; a key search's failure other than "no further key" reported
// as its negated code naming "KXAR%s01.DAT" (`company`) and returned; or a
// lock, read or write code (reported). *changed counts the records written.
[[nodiscard]] int bl01_affect_customers(const Bl01Ranges& r, const CarrierControl& ctl,
                                        const Bl01ArFiles& f, const char* company, int* changed);
