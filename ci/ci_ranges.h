// The range set of the customer-information programs that work on many
// records at once (Change Field Values, Purge Information, Print
// Information): a low and a high bound for each of the 18 positions and, for
// the category codes (positions 10-13), a list of up to 8 values; their
// entry in two columns (a position, then its bounds through the screen group
// of its field's shape), the test of a record against them, the low and high
// keys of an index and the walk between them.
//
// Bounds come from the memory pool, each the field's length + 2 bytes, in the
// program value's form (T text and NUL, I int16, D double, J int32 day
// number). An empty list entry holds -32768. Reset values: T blanks / 'z's
// over the length, I low as the program says (-32767 or -32768) / 32767, D
// -999999999.99 / 999999999.99, J 0 / 73049 (the last day the system holds),
// lists empty.
//
// Each program names its own screen groups (CiRangeScreen); the shape groups
// follow the order of CiRangeShape. Variable 1 of a shape group is the low
// bound, variable 2 the high bound; I, D and J bounds go through
// ci_var_put_double / ci_var_get_double, T bounds are bound to the buffers.
//
// Order of calls: after form_load_screens and dd_open_files, ci_ranges_init
// (once), then ci_ranges_reset, ci_ranges_enter, ci_ranges_keys and
// ci_ranges_walk as a run goes; the pool's reset at program end frees them.
#pragma once

#include <cstdint>
#include <functional>

#include "ci/ci_records.h"

inline constexpr int CI_LIST_ENTRIES = 8;
inline constexpr std::int16_t CI_LIST_EMPTY = -32768;
inline constexpr int CI_SHAPES = 9;
inline constexpr std::int32_t CI_HIGHEST_RECORD = 2147483647;
inline constexpr int CI_KEY_MAX = 128;

// The shape of each position's field (index into CiRangeScreen::shape).
enum CiRangeShape { CI_T6, CI_T30, CI_T25, CI_T2, CI_T10, CI_T20, CI_I2, CI_D8, CI_J4 };

struct CiPositionShape {
  char type;
  int length;
  CiRangeShape shape;
};
// Positions 1..18 (entry 0 unused).
extern const CiPositionShape CI_POSITION_SHAPES[CI_POSITIONS + 1];

struct CiRangeScreen {
  int position_group;       // variable 1: the position typed (T 2)
  int list_group;           // variable 2: a list entry, rows 1..8
  int area_group;           // its box is blanked before a shape group is painted
  int list_box_group;       // its box is blanked when a list ends
  int shape[CI_SHAPES];     // the group of each shape
  const char* list_format;  // "%d" or "%5d"
  bool list_checked;        // values outside -32768..32767 refused (62)
  std::int16_t int_low;     // reset low bound of the category codes
  // The category list is offered only once its bounds have left -32767 and
  // 32767, and a blank answer on an empty entry ends it.
  bool list_after_moved_bounds = false;
};

struct CiRangeSet {
  const CiRangeScreen* screen = nullptr;
  std::uint8_t* low[CI_POSITIONS + 1] = {};
  std::uint8_t* high[CI_POSITIONS + 1] = {};
  std::int16_t list[CI_POSITIONS + 1][CI_LIST_ENTRIES] = {};
  alignas(8) char position[8] = {};
  alignas(8) char entry[16] = {};
};

// Takes the bound buffers from the pool and resets them.
void ci_ranges_init(CiRangeSet* set, const CiRangeScreen* screen);

// Every bound and list to its reset value.
void ci_ranges_reset(CiRangeSet* set);

// The two-column entry: 0 after 'Q', 45 when the user backs out of the
// position. `on_reset` runs when a bound entry is backed out of (the set is
// reset then; a program resets its own lists there too). `first_q` runs when
// 'Q' is the first answer of the entry and answers whether it stands (a
// notice and ARE YOU SURE); null: it stands.
int ci_ranges_enter(CiRangeSet* set, const std::function<void()>& on_reset,
                    const std::function<bool()>& first_q);

// 0 when the record in the slot's buffer lies inside every range, 1 when not.
int ci_ranges_test(const CiRangeSet* set, int data_slot);

// The low key (record 0) and the high key (record 2147483647) of the index
// in key_slot for the ranges; *len the key length. 0 or idx_build_key's code.
// The data slot's record buffer is overwritten.
int ci_ranges_keys(const CiRangeSet* set, int data_slot, int key_slot, std::uint8_t* low,
                   std::uint8_t* high, int* len);

// Walks the index from the first key after `low` to the last not above
// `high`, calling visit(record number) for each; a visit answering non-zero
// ends the walk with that answer. 0 when the keys ran out or passed high (a
// search answering -33 or -5 included); another negative search result ends
// the walk and comes back as it is.
int ci_ranges_walk(int key_slot, const std::uint8_t* low, const std::uint8_t* high, int len,
                   const std::function<int(std::int32_t)>& visit);
