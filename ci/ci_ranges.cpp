// The range set of the customer-information programs (see ci_ranges.h).
#include "ci/ci_ranges.h"

#include <cstring>

#include "lib/buf.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"

// Keeps the limits that select customer-information records and turns them into an index scan.
// Entry writes the limits into byte buffers in each field's own form, and two users read them
// back: the key builder, which merges them into one low and one high index key, and the record
// test, which checks field by field. The key scan alone is too wide, so a record met on the walk
// still has to be read and tested. Building the keys overwrites the slot's record buffer, so it
// has to come before records are read there. This table's type letter decides how each position is
// reset, entered, stored and compared.
const CiPositionShape CI_POSITION_SHAPES[CI_POSITIONS + 1] = {
    {0, 0, CI_T6},     {'T', 6, CI_T6},   {'T', 30, CI_T30}, {'T', 25, CI_T25}, {'T', 25, CI_T25},
    {'T', 25, CI_T25}, {'T', 2, CI_T2},   {'T', 10, CI_T10}, {'T', 25, CI_T25}, {'T', 20, CI_T20},
    {'I', 2, CI_I2},   {'I', 2, CI_I2},   {'I', 2, CI_I2},   {'I', 2, CI_I2},   {'D', 8, CI_D8},
    {'T', 25, CI_T25}, {'T', 25, CI_T25}, {'T', 25, CI_T25}, {'J', 4, CI_J4}};

namespace {

constexpr double kDoubleLow = -999999999.99;
constexpr double kDoubleHigh = 999999999.99;
constexpr std::int32_t kLastDay = 73049;
// Its negative, -32767, is the lowest code that cannot be mistaken for the empty list mark -32768.
constexpr std::int16_t kIntHigh = 32767;

// A bound buffer from the pool; none left ends the run.
std::uint8_t* take(std::size_t size) {
  void* p = mem_alloc(static_cast<unsigned>(size));
  if (p == nullptr) mem_out_of_memory(0, static_cast<unsigned>(size));
  return static_cast<std::uint8_t*>(p);
}

// The bounds lie in plain byte buffers, so values go in and out by memcpy, which asks for no
// alignment.
double get_double(const std::uint8_t* b) {
  double d;
  std::memcpy(&d, b, sizeof d);
  return d;
}
void put_double(std::uint8_t* b, double d) { std::memcpy(b, &d, sizeof d); }
std::int16_t get_int(const std::uint8_t* b) {
  std::int16_t v;
  std::memcpy(&v, b, sizeof v);
  return v;
}
void put_int(std::uint8_t* b, std::int16_t v) { std::memcpy(b, &v, sizeof v); }
std::int32_t get_day(const std::uint8_t* b) {
  std::int32_t v;
  std::memcpy(&v, b, sizeof v);
  return v;
}
void put_day(std::uint8_t* b, std::int32_t v) { std::memcpy(b, &v, sizeof v); }

// Unsigned byte comparison over the field length, a text shorter than the
// field counting as blank-padded (as the field stores it), so that a bound
// typed as a record holds it takes that record in.
int compare_text(const std::uint8_t* a, const std::uint8_t* b, int len) {
  bool a_end = false;
  bool b_end = false;
  for (int i = 0; i < len; ++i) {
    // Once a NUL is met the rest of that text counts as blanks, whatever bytes follow it: over 6
    // bytes, "AB" with a NUL equals "AB" with four blanks.
    a_end = a_end || a[i] == 0;
    b_end = b_end || b[i] == 0;
    const std::uint8_t ca = a_end ? ' ' : a[i];
    const std::uint8_t cb = b_end ? ' ' : b[i];
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

void reset_position(CiRangeSet* set, int p) {
  const CiPositionShape& s = CI_POSITION_SHAPES[p];
  // The two bytes past the length are cleared as well, so a text filled to its full length still
  // ends in NUL: a 6-byte high bound becomes six 'z' and two NULs.
  const std::size_t size = static_cast<std::size_t>(s.length + 2);
  std::memset(set->low[p], 0, size);
  std::memset(set->high[p], 0, size);
  switch (s.type) {
    case 'T':
      std::memset(set->low[p], ' ', static_cast<std::size_t>(s.length));
      std::memset(set->high[p], 'z', static_cast<std::size_t>(s.length));
      break;
    case 'I':
      put_int(set->low[p], set->screen->int_low);
      put_int(set->high[p], kIntHigh);
      break;
    case 'D':
      put_double(set->low[p], kDoubleLow);
      put_double(set->high[p], kDoubleHigh);
      break;
    default:
      put_day(set->low[p], 0);
      put_day(set->high[p], kLastDay);
  }
  for (std::int16_t& e : set->list[p]) e = CI_LIST_EMPTY;
}

// The category list of position p, rows 1..8: 0 when it ends, 45 back from
// row 1.
int enter_list(CiRangeSet* set, int p) {
  // One entry buffer serves all eight rows. It is refilled from the list before each prompt, so a
  // refused answer brings the stored value back.
  const CiRangeScreen& sc = *set->screen;
  (void)form_bind_var('S', sc.list_group, 2, set->entry);
  for (int row = 1; row <= CI_LIST_ENTRIES; ++row) {
    set->entry[0] = 0;
    if (set->list[p][row - 1] != CI_LIST_EMPTY)
      pf_sprintf(set->entry, sc.list_format, set->list[p][row - 1]);
    (void)form_show_group(sc.list_group, row);
  }
  int row = 1;
  while (row <= CI_LIST_ENTRIES) {
    std::int16_t& e = set->list[p][row - 1];
    set->entry[0] = 0;
    if (e != CI_LIST_EMPTY) pf_sprintf(set->entry, sc.list_format, e);
    int status = 0;
    if (form_enter(sc.list_group, row, &status) == RC_BACK) {
      if (row == 1) return RC_BACK;
      --row;
      continue;
    }
    const char* t = set->entry;
    while (*t == ' ') ++t;
    if (*t == 0) {
      // Otherwise a blank answer keeps the row's value and moves on; it does not delete it.
      if (sc.list_after_moved_bounds && e == CI_LIST_EMPTY) break;
      ++row;
      continue;
    }
    std::int32_t v = 0;
    const bool quit = *t == 'Q';
    if (!quit && (num_parse_long(t, &v) != RC_OK ||
                  (sc.list_checked && (v < CI_LIST_EMPTY || v > kIntHigh)))) {
      (void)msg_report(0, RC_INVALID, nullptr);
      continue;
    }
    // Ending the list empties this row and all rows after it, so 'Q' on row 3 keeps rows 1 and 2
    // only. Typing -32768 does the same, since that value cannot be stored as an entry.
    if (quit || static_cast<std::int16_t>(v) == CI_LIST_EMPTY) {
      for (int r = row; r <= CI_LIST_ENTRIES; ++r) set->list[p][r - 1] = CI_LIST_EMPTY;
      break;
    }
    e = static_cast<std::int16_t>(v);
    ++row;
  }
  form_frame(sc.list_box_group);
  return RC_OK;
}

// The bounds of position p through its shape group: 0, or 45 backed out.
int enter_bounds(CiRangeSet* set, int p) {
  const CiRangeScreen& sc = *set->screen;
  const CiPositionShape& s = CI_POSITION_SHAPES[p];
  const int g = sc.shape[s.shape];
  form_frame(sc.area_group);
  (void)form_paint(g);
  // Text bounds are typed straight into their buffers and change at once, while the other types
  // pass through doubles and are stored only after the entry has ended normally.
  if (s.type == 'T') {
    (void)form_bind_var('S', g, 1, set->low[p]);
    (void)form_bind_var('S', g, 2, set->high[p]);
  } else {
    double lo = s.type == 'D'   ? get_double(set->low[p])
                : s.type == 'I' ? get_int(set->low[p])
                                : get_day(set->low[p]);
    double hi = s.type == 'D'   ? get_double(set->high[p])
                : s.type == 'I' ? get_int(set->high[p])
                                : get_day(set->high[p]);
    (void)ci_var_put_double('S', g, 1, lo);
    (void)ci_var_put_double('S', g, 2, hi);
  }
  (void)form_show_group(g, 1);
  int status = 0;
  if (form_enter(g, 1, &status) == RC_BACK) {
    (void)form_blank_group(g, 1);
    return RC_BACK;
  }
  if (s.type != 'T') {
    double lo = 0;
    double hi = 0;
    (void)ci_var_get_double('S', g, 1, &lo);
    (void)ci_var_get_double('S', g, 2, &hi);
    if (s.type == 'D') {
      put_double(set->low[p], lo);
      put_double(set->high[p], hi);
    } else if (s.type == 'J') {
      put_day(set->low[p], static_cast<std::int32_t>(lo));
      put_day(set->high[p], static_cast<std::int32_t>(hi));
    } else {
      const auto code = [](double v) {
        // Clamped before the cast because converting a double outside the int16 range is
        // undefined: 40000 becomes 32767.
        return static_cast<std::int16_t>(v < CI_LIST_EMPTY ? CI_LIST_EMPTY
                                         : v > kIntHigh    ? kIntHigh
                                                           : v);
      };
      put_int(set->low[p], code(lo));
      put_int(set->high[p], code(hi));
      if (sc.list_after_moved_bounds && code(lo) == -kIntHigh && code(hi) == kIntHigh) return RC_OK;
      // The bounds are already stored here, so backing out of the list's first row leaves them
      // changed until the caller resets the set.
      return enter_list(set, p) == RC_BACK ? RC_BACK : RC_OK;
    }
  }
  return RC_OK;
}

// Stores the bound (or a list value beyond it) of position p in the buffer.
void store_bound(const CiRangeSet* set, int p, bool high, int slot) {
  const CiPositionShape& s = CI_POSITION_SHAPES[p];
  const int field = ci_position_field(p);
  const std::uint8_t* b = high ? set->high[p] : set->low[p];
  if (s.type != 'I') {
    (void)dd_put_field(REC_GROUP_DATA, field, b, slot);
    return;
  }
  std::int16_t v = get_int(b);
  // The low bound decides for both keys: with it below 0 the range takes
  // negative codes, whatever the high bound.
  bool negative = get_int(set->low[p]) < 0;
  // Listed codes widen the key bound, so that the walk reaches them too: bounds 10 to 20 with 5
  // and 30 listed give 5 in the low key and 30 in the high key. One negative listed code opens
  // this part in both keys.
  for (const std::int16_t e : set->list[p]) {
    if (e == CI_LIST_EMPTY) continue;
    if (e < 0) negative = true;
    if (high ? e > v : e < v) v = e;
  }
  // A negative code sorts after every positive one in a key: the part of
  // the key stays open (blanks and zeros low, 0xFF high).
  if (negative || v < 0) return;
  (void)dd_put_field(REC_GROUP_DATA, field, &v, slot);
}

}  // namespace

// Call it once per set: each call takes 36 new buffers and overwrites the pointers to the earlier
// ones.
void ci_ranges_init(CiRangeSet* set, const CiRangeScreen* screen) {
  set->screen = screen;
  for (int p = 1; p <= CI_POSITIONS; ++p) {
    const std::size_t size = static_cast<std::size_t>(CI_POSITION_SHAPES[p].length + 2);
    set->low[p] = take(size);
    set->high[p] = take(size);
  }
  ci_ranges_reset(set);
}

void ci_ranges_reset(CiRangeSet* set) {
  for (int p = 1; p <= CI_POSITIONS; ++p) reset_position(set, p);
}

int ci_ranges_enter(CiRangeSet* set, const std::function<void()>& on_reset,
                    const std::function<bool()>& first_q) {
  const CiRangeScreen& sc = *set->screen;
  (void)form_paint(sc.position_group);
  (void)form_bind_var('S', sc.position_group, 1, set->position);
  bool first = true;
  for (;;) {
    set->position[0] = 0;
    int status = 0;
    if (form_enter(sc.position_group, 1, &status) == RC_BACK) return RC_BACK;
    const char* t = set->position;
    while (*t == ' ') ++t;
    if (*t == 'Q') {
      // A refused 'Q' asks for a position again, and the next 'Q' still counts as the first
      // answer. Invalid answers do not change that either; only a valid position does.
      if (!first || !first_q || first_q()) return RC_OK;
      continue;
    }
    std::int32_t p = 0;
    if (num_parse_long(t, &p) != RC_OK || p < 1 || p > CI_POSITIONS) {
      (void)msg_report(0, RC_INVALID, nullptr);
      continue;
    }
    first = false;
    // Backing out of one position resets all 18, including those entered before, because no
    // earlier values are kept to return to. Backing out of the position prompt itself leaves the
    // set as it is.
    if (enter_bounds(set, static_cast<int>(p)) == RC_BACK) {
      ci_ranges_reset(set);
      if (on_reset) on_reset();
    }
  }
}

// Expects the record to be in the slot's buffer already. A field that cannot be fetched counts as
// outside, so such a record is not selected.
int ci_ranges_test(const CiRangeSet* set, int data_slot) {
  for (int p = 1; p <= CI_POSITIONS; ++p) {
    const CiPositionShape& s = CI_POSITION_SHAPES[p];
    const int field = ci_position_field(p);
    if (s.type == 'T') {
      std::uint8_t text[64] = {};
      if (dd_get_field(REC_GROUP_DATA, field, text, data_slot) != RC_OK) return 1;
      if (compare_text(set->low[p], text, s.length) > 0) return 1;
      if (compare_text(text, set->high[p], s.length) > 0) return 1;
    } else if (s.type == 'D') {
      double v = 0;
      if (dd_get_field(REC_GROUP_DATA, field, &v, data_slot) != RC_OK) return 1;
      if (v < get_double(set->low[p]) || v > get_double(set->high[p])) return 1;
    } else if (s.type == 'J') {
      std::int32_t v = 0;
      if (dd_get_field(REC_GROUP_DATA, field, &v, data_slot) != RC_OK) return 1;
      if (v < get_day(set->low[p]) || v > get_day(set->high[p])) return 1;
    } else {
      std::int16_t v = 0;
      if (dd_get_field(REC_GROUP_DATA, field, &v, data_slot) != RC_OK) return 1;
      bool listed = false;
      // A listed code passes even outside the bounds: with 10 to 20 and 50 listed, 15 and 50 pass
      // and 30 does not.
      for (const std::int16_t e : set->list[p]) listed = listed || e == v;
      if (!listed && (v < get_int(set->low[p]) || v > get_int(set->high[p]))) return 1;
    }
  }
  return 0;
}

// In an index with several key parts the two keys enclose more than the ranges do: between (A, 5)
// and (C, 9) lies (B, 1), whose second part is out of range. That is why ci_ranges_test is still
// needed for each record.
int ci_ranges_keys(const CiRangeSet* set, int data_slot, int key_slot, std::uint8_t* low,
                   std::uint8_t* high, int* len) {
  int rc = dd_clear_group(REC_GROUP_DATA, data_slot);
  if (rc != RC_OK) return rc;
  for (int p = 1; p <= CI_POSITIONS; ++p) store_bound(set, p, false, data_slot);
  rc = idx_build_key(low, 0, data_slot, key_slot, len);
  if (rc != RC_OK) return rc;
  // The buffer is refilled between the two keys because store_bound leaves open code parts
  // untouched, and they must take the fill that suits the key being built. The low key has to be
  // finished before this.
  rec_clear_buffer(data_slot);
  for (int p = 1; p <= CI_POSITIONS; ++p) store_bound(set, p, true, data_slot);
  // The highest record number makes the key sort after those of all records whose fields equal the
  // high bounds, so they are still walked.
  return idx_build_key(high, CI_HIGHEST_RECORD, data_slot, key_slot, len);
}

int ci_ranges_walk(int key_slot, const std::uint8_t* low, const std::uint8_t* high, int len,
                   const std::function<int(std::int32_t)>& visit) {
  std::uint8_t key[CI_KEY_MAX + 4] = {};
  // The search replaces this copy with the key it finds, and the next round goes on from there;
  // the caller's low key stays unchanged.
  std::memcpy(key, low, static_cast<std::size_t>(len));
  for (;;) {
    const std::int32_t recno = idx_search(key, len, 1, key_slot);
    if (recno == -5 || recno == -33) return 0;  // no further key
    if (recno < 1) return recno < 0 ? static_cast<int>(recno) : 0;
    // Checked before the visit, so a record past the high key is never handed over. A key equal to
    // high still is.
    if (std::memcmp(key, high, static_cast<std::size_t>(len)) > 0) return 0;
    const int rc = visit(recno);
    if (rc != 0) return rc;
  }
}
