// What the billing reports share (the detail register, the department
// summary, the carrier recap, the packing list): the walk of an index between
// two keys, the page fit and the C.O.D. balance split over an invoice's boxes.
//
// A key range is built from the data slot's record buffer: the low key from a
// buffer of zero bytes with the first bounds put in and record number 0, the
// high key from a buffer of 0xFF bytes with the last bounds and record number
// 2147483647, so every key whose bound parts lie between the bounds lies
// between the two keys. The walk searches the next greater key from the low
// key, each key found becoming the next search key, and ends when no key is
// left (-33), at a short read of the index (-5), or at a key above the high
// key over the key length. The buffer is overwritten by the build.
//
// Order of calls: bl_key_range, then bl_walk_key_range; per section of a
// report bl_page_fit before rpt_print_section.
#pragma once

#include <cstdint>
#include <functional>

inline constexpr int BL_KEY_ROOM = 256;
inline constexpr std::int32_t BL_LAST_RECORD = 2147483647;
inline constexpr std::int32_t BL_LAST_DAY = 73049;  // the last day the system holds
inline constexpr double BL_NO_SHARE = -999.99;

struct BlKeyRange {
  std::uint8_t low[BL_KEY_ROOM] = {};
  std::uint8_t high[BL_KEY_ROOM] = {};
  int length = 0;
};

// put_bounds(false) puts the first bounds, put_bounds(true) the last, into
// data_slot's record buffer (through dd_put_field). 0, or idx_build_key's code.
[[nodiscard]] int bl_key_range(int data_slot, int key_slot,
                               const std::function<void(bool last)>& put_bounds, BlKeyRange* range);

// Calls visit(record number) for each key of the range in key order; a visit
// answering non-zero ends the walk with that answer. 0 when the keys ran out
// or passed the high key. Any search failure other than -33 and -5 is
// reported with its code (negated), naming file_name, and answered; with no
// name it ends the walk silently (answer 0).
int bl_walk_key_range(int key_slot, const BlKeyRange& range, const char* file_name,
                      const std::function<int(std::int32_t)>& visit);

// A report's page: the page number printed by the heading section, and
// whether a page has been started.
struct BlPage {
  std::int16_t page = 0;
  bool started = false;
  int heading = 1;  // the section that heads every page
};

// Before `section` (and extra_lines more, the room a following section needs):
// when nothing is started yet, or the current line and the lines do not fit
// in the usable lines, ends the started page (none before the first), counts
// the page and prints the heading. True when a new page was begun.
bool bl_page_fit(BlPage* page, int section, int extra_lines = 0);

// The most steps a chain of the slot's file can take without closing into a
// loop: its highest record in use, 0 when the header cannot be read.
std::int32_t bl_chain_steps(int slot);

// The texts every report heading prints: the working date, the company code
// and the company's name.
struct BlHeadingTexts {
  char date[16] = {};
  char company[4] = {};
  char company_name[32] = {};
};
void bl_heading_texts(BlHeadingTexts* t);

// The lines of a section of the loaded layout, 0 when it has none.
int bl_section_lines(int section);

struct BlCodShare {
  double balance = 0;
  double share = BL_NO_SHARE;  // each box's share, rounded to 2 places
  double remainder = 0;        // balance - share x boxes, taken by the first box
  bool has_share = false;
};

// The C.O.D. balance of an invoice of `total` with `payment` made, over
// `boxes` boxes: with a payment, boxes and cod, the balance is total -
// payment while a positive total stays positive, total + payment while a
// negative one stays negative, else 0, and is shared out; otherwise no share.
BlCodShare bl_cod_share(double total, double payment, int boxes, bool cod);
