// Carrier Table Master (KXBL01): the office adds, changes, deletes and views
// the carriers and their rate tables (50 breaks and rates on two screens),
// keeps the zone chart (ZIP3 ranges to zones) and the carrier of each zone,
// and writes the zone carriers into the receivables customers and ship-tos
// (Affect AR).
//
// Screens (kit/screens/KXBL.toml, program 1): group 1 the carrier screen,
// 2 the carrier number, 8 the carrier count, 3 and 10 the carrier's fields,
// 4 the rate basis, 5 a rate row (30 positions), 6 and 9 the second rate
// screen, 7 "More Rates"; 11 the UPS screen; 12 and 14 the zone carriers;
// 15-22 and 13 the zone chart; 23 the ranges of Affect AR.
// Files: billing 1, 2 and 5 shared; for Affect AR receivables 1, 2 and 15
// for look-up and 4 shared (company of BlControl 55).
// Locks: a carrier from its selection (Add, Change, Delete) until it is
// written, deleted or left; record 0 of the carrier file while the control
// record or a new carrier's count is written (carrier_table_master.h); in
// Affect AR one customer and one of its ship-tos at a time.
// Writes: carriers (file 5 records 1 .. count), the control record's chart,
// field 164 and zone carriers, and field 58 of customers and ship-tos.
#include <cstring>

#include "bl/bl_carrier.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/carrier_table_master.h"
#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/lock.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_linked.h"

namespace {

constexpr int kSection = 0;
constexpr int kRowsFirst = 30;  // rate rows on the first screen
constexpr int kChartRowsShown = 14;

// Screen groups.
enum Group {
  kGCarrierScreen = 1,
  kGNumber = 2,
  kGCarrier = 3,
  kGBasis = 4,
  kGRate = 5,
  kGRates2 = 6,
  kGMore = 7,
  kGCount = 8,
  kGRatesBox = 9,
  kGCarrier2 = 10,
  kGUps = 11,
  kGZoneCarriers = 12,
  kGChartRow = 13,
  kGZoneCarrier = 14,
  kGChartScreen = 15,
  kGZoneHeader = 16,
  kGChartLine = 17,
  kGAction = 18,
  kGChartRange = 19,
  kGLow = 20,
  kGHigh = 21,
  kGZone = 22,
  kGRanges = 23,
};

struct State {
  int headers = -1, lines = -1, carriers = -1;
  CarrierControl ctl{};
  char file_name[16] = {};  // "KXBL%s05.DAT"
  bool sure = true;
  std::int32_t last_shown = 0;  // the last carrier shown (blank numbers walk on)
  // Screen variables.
  std::int16_t number = 0;
  char count_text[8] = {};
  char basis[4] = {};
  double breaks[BL_CAR_BREAK_COUNT] = {};
  double rates[BL_CAR_BREAK_COUNT] = {};
  double row_break = 0, row_rate = 0;
  char more[4] = {};
  std::uint8_t zone_carrier = 0;
  char header[BL01_ZONE_HEADER_SIZE + 1] = {};
  char action[4] = {};
  std::int16_t chart_row = 0;
  std::int16_t low = 0, high = 0;
  std::uint8_t zone = 0;
  std::int16_t line_row = 0;
  char line_low[8] = {}, line_high[8] = {};
  std::uint8_t line_zone = 0;
  char range_text[16] = {};
  Bl01Ranges ranges{};
  int chart_first = 1;  // the first chart row on the screen
  int chart_last = 0;   // the last one shown
};

State* st = nullptr;

int report(int code) { return msg_report(kSection, code, st->file_name); }

void bind_variables() {
  State& s = *st;
  (void)form_bind_var('S', kGNumber, 1, &s.number);
  (void)form_bind_var('S', kGCount, 1, s.count_text);
  (void)form_bind_var('S', kGZoneCarriers, 1, s.count_text);
  (void)form_bind_var('S', kGBasis, 1, s.basis);
  (void)form_bind_var('S', kGRate, 1, &s.row_break);
  (void)form_bind_var('S', kGRate, 2, &s.row_rate);
  (void)form_bind_var('S', kGMore, 1, s.more);
  (void)form_bind_var('S', kGZoneCarrier, 1, &s.zone_carrier);
  (void)form_bind_var('S', kGAction, 1, s.action);
  (void)form_bind_var('S', kGChartRow, 1, &s.chart_row);
  (void)form_bind_var('S', kGLow, 1, &s.low);
  (void)form_bind_var('S', kGHigh, 1, &s.high);
  (void)form_bind_var('S', kGZone, 1, &s.zone);
  (void)form_bind_var('S', kGChartLine, 1, &s.line_row);
  (void)form_bind_var('S', kGChartLine, 2, s.line_low);
  (void)form_bind_var('S', kGChartLine, 3, s.line_high);
  (void)form_bind_var('S', kGChartLine, 4, &s.line_zone);
  (void)form_bind_var('S', kGChartRange, 1, s.range_text);
  Bl01Ranges& r = s.ranges;
  const struct {
    char* text;
    std::size_t size;
  } texts[] = {{r.customer_from, sizeof r.customer_from}, {r.customer_to, sizeof r.customer_to},
               {r.zip_from, sizeof r.zip_from},           {r.zip_to, sizeof r.zip_to},
               {r.phone_from, sizeof r.phone_from},       {r.phone_to, sizeof r.phone_to},
               {r.category_from, sizeof r.category_from}, {r.category_to, sizeof r.category_to},
               {r.ship_via_from, sizeof r.ship_via_from}, {r.ship_via_to, sizeof r.ship_via_to}};
  for (int i = 0; i < 10; ++i)
    (void)form_bind_var('S', kGRanges, i + 1, texts[i].text, texts[i].size);
  (void)form_bind_var('S', kGRanges, 11, &r.carrier_from);
  (void)form_bind_var('S', kGRanges, 12, &r.carrier_to);
  (void)form_bind_var('S', kGRanges, 13, r.ship_tos);
}

// ---- the carrier screen ----

void paint_carrier_screen() {
  form_frame(0);
  (void)form_paint(kGCarrierScreen);
  (void)form_paint(kGMore);
  (void)form_show_group(kGCount, 0);
}

// Shows rate rows first..last of the screen they are on (positions from 1).
void show_rates(int first, int last) {
  const int base = first > kRowsFirst ? kRowsFirst : 0;
  for (int i = first; i <= last; ++i) {
    st->row_break = st->breaks[i - 1];
    st->row_rate = st->rates[i - 1];
    (void)form_show_group(kGRate, i - base);
  }
}

// The first screen of rates (rows 1-30) or the second (rows 31-50).
void rates_screen(int which) {
  form_frame(kGRatesBox);
  if (which == 1) {
    (void)form_paint(kGCarrierScreen);
    (void)form_show_group(kGCount, 0);
    show_rates(1, kRowsFirst);
  } else {
    (void)form_paint(kGRates2);
    show_rates(kRowsFirst + 1, BL_CAR_BREAK_COUNT);
  }
}

void show_carrier() {
  (void)form_show_group(kGNumber, 0);
  (void)form_show_group(kGCarrier, 0);
  (void)form_show_group(kGBasis, 0);
  (void)form_show_group(kGCarrier2, 0);
}

void blank_carrier() {
  st->number = 0;
  (void)form_blank_group(kGNumber, 0);
  (void)form_blank_group(kGCarrier, 0);
  (void)form_blank_group(kGBasis, 0);
  (void)form_blank_group(kGCarrier2, 0);
  for (double& b : st->breaks) b = 0;
  for (double& r : st->rates) r = 0;
  st->more[0] = 0;
  (void)form_blank_group(kGMore, 0);
  rates_screen(1);
}

// Takes the carrier's breaks, rates and basis letter from the buffer.
void load_carrier() {
  CarrierRecord car{};
  if (bl_carrier_from_buffer(st->carriers, &car) != RC_OK) return;
  std::memcpy(st->breaks, car.breaks, sizeof st->breaks);
  std::memcpy(st->rates, car.rates, sizeof st->rates);
  pf_sprintf(st->basis, "%c", car.rate_basis == BL_CAR_RATE_BY_WEIGHT ? 'W' : 'V');
}

// Puts the basis letter, the breaks and the rates into the buffer.
int store_carrier() {
  CarrierRecord car{};
  int rc = bl_carrier_from_buffer(st->carriers, &car);
  if (rc != RC_OK) return rc;
  car.rate_basis = st->basis[0] == 'W' ? BL_CAR_RATE_BY_WEIGHT : BL_CAR_RATE_BY_VALUE;
  std::memcpy(car.breaks, st->breaks, sizeof car.breaks);
  std::memcpy(car.rates, st->rates, sizeof car.rates);
  return bl_carrier_to_buffer(st->carriers, car);
}

bool is_free(std::int32_t n) { return rec_is_free(n, st->carriers) == RC_OK; }

// A blank number: the next carrier in use after the last one shown; past the
// count message 5 and 0 (the walk starts again from 1).
std::int32_t next_in_use() {
  for (std::int32_t n = st->last_shown + 1; n <= st->ctl.count; ++n)
    if (!is_free(n)) return n;
  st->last_shown = 0;
  (void)report(RC_SHORT);
  return 0;
}

// Takes a carrier number (group 2): 0 with it in st->number, or 45.
int take_number() {
  st->number = 0;
  int status = 0;
  return form_enter(kGNumber, 0, &status) == RC_BACK ? RC_BACK : RC_OK;
}

// View mode: rows 1-30, and the answer of group 7 pages to 31-50 and back.
void page_rates() {
  int screen = 1;
  for (;;) {
    st->more[0] = 0;
    int status = 0;
    if (form_enter(kGMore, 0, &status) == RC_BACK || st->more[0] == 'N') break;
    screen = screen == 1 ? 2 : 1;
    rates_screen(screen);
  }
  if (screen == 2) rates_screen(1);
}

int bl01_select(bool view, bool lock) {
  for (;;) {
    (void)dd_clear_group(REC_GROUP_DATA, st->carriers);
    if (take_number() == RC_BACK) return RC_BACK;
    std::int32_t n = st->number;
    if (n == 0 && (n = next_in_use()) == 0) continue;
    if (n < 1 || n > st->ctl.count) {
      (void)report(RC_INVALID);
      continue;
    }
    if (is_free(n)) {
      (void)report(RC_KEY_NOT_FOUND);
      continue;
    }
    int rc = lock ? lock_acquire_record(n, st->carriers) : RC_OK;
    if (rc != RC_OK) {
      (void)report(rc);
      continue;
    }
    std::int32_t at = n;
    rc = rec_op(REC_GROUP_DATA, &at, st->carriers, 'g');
    if (rc != RC_OK) {
      if (rc == RC_LOCKED) (void)report(rc);
      if (lock) lock_release_record(n, st->carriers);
      continue;
    }
    st->number = static_cast<std::int16_t>(n);
    st->last_shown = n;
    load_carrier();
    show_carrier();
    rates_screen(1);
    if (view) page_rates();
    return RC_OK;
  }
}

// Enters rows first..last (positions from 1 on their screen): 0 past the
// last, 45 back from the first.
int enter_rows(int first, int last) {
  const int base = first > kRowsFirst ? kRowsFirst : 0;
  int i = first;
  int status = 0;
  while (i <= last) {
    st->row_break = st->breaks[i - 1];
    st->row_rate = st->rates[i - 1];
    const int rc = form_enter(kGRate, i - base, &status);
    st->breaks[i - 1] = st->row_break;
    st->rates[i - 1] = st->row_rate;
    if (rc == RC_BACK) {
      if (i == first) return RC_BACK;
      --i;
      status = -2;
      continue;
    }
    ++i;
    status = 0;
  }
  return RC_OK;
}

// The answer of group 7: 45, or its letter.
int ask_more() {
  st->more[0] = 0;
  int status = 0;
  if (form_enter(kGMore, 0, &status) == RC_BACK) return RC_BACK;
  return st->more[0];
}

// The rate table on two screens, from its first row or (at_question) from
// the question after row 30: 0 or 45.
int enter_rates(bool at_question) {
  int step = at_question ? 2 : 1;  // 1 rows 1-30, 2 the question, 3 rows 31-50, 4 the question
  for (;;) {
    if (step == 1) {
      if (enter_rows(1, kRowsFirst) == RC_BACK) return RC_BACK;
      step = 2;
    } else if (step == 2) {
      const int a = ask_more();
      if (a == RC_BACK) {
        rates_screen(1);
        if (enter_rows(kRowsFirst, kRowsFirst) == RC_BACK) continue;
        continue;
      }
      if (a != 'Y') return RC_OK;
      rates_screen(2);
      step = 3;
    } else if (step == 3) {
      if (enter_rows(kRowsFirst + 1, BL_CAR_BREAK_COUNT) == RC_BACK) {
        rates_screen(1);
        step = 1;
        continue;
      }
      step = 4;
    } else {
      const int a = ask_more();
      if (a == RC_BACK) {
        if (enter_rows(BL_CAR_BREAK_COUNT, BL_CAR_BREAK_COUNT) == RC_BACK) step = 3;
        continue;
      }
      rates_screen(1);
      if (a == 'N') return RC_OK;
      step = 1;
    }
  }
}

int bl01_enter_rates() { return enter_rates(false); }

void release_carrier() { lock_release_record(st->number, st->carriers); }

// Steps 2-6 of Add and Change: 0 written, 45 back from step 2 (the carrier
// stays locked for the caller to release).
int carrier_steps(bool adding) {
  int step = 2;
  bool cleared = !adding;
  for (;;) {
    int status = 0;
    if (step == 2) {
      if (form_enter(kGCarrier, 0, &status) == RC_BACK) return RC_BACK;
      step = !adding && status == -1 ? 5 : 3;
      if (step == 5) {
        if (enter_rates(true) == RC_BACK)
          step = 2;
        else
          step = 6;
        continue;
      }
    } else if (step == 3) {
      step = form_enter(kGBasis, 0, &status) == RC_BACK ? 2 : 4;
    } else if (step == 4) {
      if (form_enter(kGCarrier2, 0, &status) == RC_BACK) {
        step = 3;
        continue;
      }
      if (!cleared) {
        for (double& b : st->breaks) b = 0;
        for (double& r : st->rates) r = 0;
        rates_screen(1);
        cleared = true;
      }
      step = 5;
    } else if (step == 5) {
      step = bl01_enter_rates() == RC_BACK ? 4 : 6;
    } else {
      if (st->sure && msg_are_you_sure() == 0) {
        step = 2;
        continue;
      }
      int rc = store_carrier();
      if (rc == RC_OK) rc = bl01_put_carrier(st->carriers, st->number);
      release_carrier();
      (void)rc;  // a failed write was reported by the record layer
      return RC_OK;
    }
  }
}

// Step 1 of Add: a number of 1 .. count whose record is free, locked.
int take_new_number() {
  for (;;) {
    (void)dd_clear_group(REC_GROUP_DATA, st->carriers);
    if (take_number() == RC_BACK) return RC_BACK;
    const std::int32_t n = st->number;
    if (n < 1 || n > st->ctl.count) {
      (void)report(RC_INVALID);
      continue;
    }
    const int rc = lock_acquire_record(n, st->carriers);
    if (rc != RC_OK) {
      (void)report(rc);
      continue;
    }
    if (!is_free(n)) {
      (void)msg_report(kSection, 103, nullptr);
      lock_release_record(n, st->carriers);
      continue;
    }
    return RC_OK;
  }
}

void bl01_add() {
  for (;;) {
    blank_carrier();
    if (take_new_number() == RC_BACK) return;
    (void)dd_clear_group(REC_GROUP_DATA, st->carriers);
    pf_sprintf(st->basis, "W");
    show_carrier();
    if (carrier_steps(true) == RC_BACK) release_carrier();
  }
}

void bl01_change() {
  for (;;) {
    if (bl01_select(false, true) == RC_BACK) return;
    if (carrier_steps(false) == RC_BACK) release_carrier();
    blank_carrier();
  }
}

void bl01_delete() {
  for (;;) {
    if (bl01_select(false, true) == RC_BACK) return;
    if (st->sure && msg_are_you_sure() == 0) {
      release_carrier();
      continue;
    }
    std::int32_t n = st->number;
    (void)rec_op(REC_GROUP_DATA, &n, st->carriers, 'D');
    release_carrier();
    blank_carrier();
  }
}

void bl01_view() {
  while (bl01_select(true, false) == RC_OK) {
  }
  blank_carrier();
}

void bl01_toggle_sure() { st->sure = !st->sure; }

// ---- the zone chart ----

void set_range_text(int first, int last) {
  if (last < first)
    pf_sprintf(st->range_text, "(0-0)");
  else
    pf_sprintf(st->range_text, "(%d-%d)", first, last);
}

int bl01_show_rows(int first) {
  const CarrierControl& c = st->ctl;
  int last = first - 1;
  for (int k = 0; k < kChartRowsShown; ++k) {
    const int row = first + k;
    if (row > c.rows_used) {
      (void)form_blank_group(kGChartLine, k + 1);
      continue;
    }
    const ZoneRow& r = c.rows[row - 1];
    st->line_row = static_cast<std::int16_t>(row);
    bl_zip3_text(r.low, st->line_low);
    bl_zip3_text(r.high, st->line_high);
    st->line_zone = r.zone;
    (void)form_show_group(kGChartLine, k + 1);
    last = row;
  }
  set_range_text(first, last);
  (void)form_show_group(kGChartRange, 0);
  st->chart_first = first;
  st->chart_last = last;
  return last;
}

void show_chart(int first) {
  if (first > st->ctl.rows_used) first = st->ctl.rows_used < 1 ? 1 : st->ctl.rows_used;
  (void)bl01_show_rows(first < 1 ? 1 : first);
}

void blank_entry_fields() {
  st->low = st->high = 0;
  st->zone = 0;
  (void)form_blank_group(kGLow, 0);
  (void)form_blank_group(kGHigh, 0);
  (void)form_blank_group(kGZone, 0);
}

void show_entry_fields() {
  (void)form_show_group(kGLow, 0);
  (void)form_show_group(kGHigh, 0);
  (void)form_show_group(kGZone, 0);
}

int enter_one(int group) {
  int status = 0;
  return form_enter(group, 0, &status);
}

// Step 2: the action letter, or 45.
int take_action() {
  for (;;) {
    st->action[0] = 0;
    if (enter_one(kGAction) == RC_BACK) return RC_BACK;
    const char a = st->action[0];
    const bool empty = st->ctl.rows_used == 0;
    if (a != 'A' && a != 'C' && a != 'D' && a != 'R') {
      (void)report(RC_INVALID);
    } else if (a != 'A' && empty) {
      (void)report(RC_INVALID);
    } else if (a == 'R') {
      show_chart(st->chart_last >= st->ctl.rows_used ? 1 : st->chart_last + 1);
    } else if (a == 'A' && acc_check(ses_module_code, ses_company, ACC_ADD) != RC_OK) {
    } else if (a == 'C' && acc_check(ses_module_code, ses_company, ACC_CHANGE) != RC_OK) {
    } else {
      return a;
    }
  }
}

// Writes one change of the control record and shows the chart as written.
int write_change(const Bl01ControlChange& change, int* row) {
  const int rc = bl01_write_control(st->carriers, change, st->header, &st->ctl, row);
  if (rc == RC_INVALID || rc == RC_ZIP_OVERLAP || rc == RC_CHART_FULL) {
    (void)msg_report(kSection, rc, nullptr);
    (void)bl01_chart_io(st->carriers, &st->ctl, false);
  }
  return rc;
}

ZoneRow entered_row() {
  return ZoneRow{static_cast<std::uint16_t>(st->low), static_cast<std::uint16_t>(st->high),
                 st->zone};
}

// The chart's steps 2-7 for one action; answers the step to go on with
// (1 the heading, 2 the action).
int chart_action(char a) {
  int step = a == 'A' ? 4 : 3;
  ZoneRow old_row{};
  if (a == 'A') blank_entry_fields();
  for (;;) {
    if (step == 3) {
      st->chart_row = 0;
      if (enter_one(kGChartRow) == RC_BACK) return 2;
      const int r = st->chart_row;
      if (r < st->chart_first || r > st->chart_last) {
        (void)report(RC_INVALID);
        continue;
      }
      old_row = st->ctl.rows[r - 1];
      st->low = static_cast<std::int16_t>(old_row.low);
      st->high = static_cast<std::int16_t>(old_row.high);
      st->zone = old_row.zone;
      show_entry_fields();
      step = a == 'D' ? 7 : 4;
    } else if (step == 4) {
      if (enter_one(kGLow) == RC_BACK) {
        if (a == 'A') {
          blank_entry_fields();
          return 2;
        }
        step = 3;
      } else if (st->low < 0 || st->low > 999) {
        (void)report(RC_INVALID);
      } else {
        step = 5;
      }
    } else if (step == 5) {
      if (enter_one(kGHigh) == RC_BACK) {
        step = 4;
      } else if (st->high < st->low || st->high > 999) {
        (void)report(RC_INVALID);
      } else if (bl01_overlaps(st->ctl, st->low, st->high, a == 'C' ? st->chart_row : 0) != 0) {
        (void)msg_report(kSection, RC_ZIP_OVERLAP, nullptr);
      } else {
        step = 6;
      }
    } else if (step == 6) {
      if (enter_one(kGZone) == RC_BACK)
        step = 5;
      else if (st->zone == 0)
        (void)report(RC_INVALID);  // zone 0 would end the chart
      else
        step = 7;
    } else {
      if (st->sure && msg_are_you_sure() == 0) {
        step = a == 'D' ? 3 : 6;
        continue;
      }
      if (a == 'A' && st->ctl.rows_used >= BL_ZONE_ROWS) {
        (void)msg_report(kSection, RC_CHART_FULL, nullptr);
        return 1;
      }
      Bl01ControlChange change;
      change.action = a;
      change.old_row = old_row;
      change.new_row = entered_row();
      int row = 0;
      const int first = st->chart_first;
      if (write_change(change, &row) != RC_OK) {
        show_chart(first);
        return 2;
      }
      if (a == 'A') {
        show_chart(row >= first && row < first + kChartRowsShown ? first : row);
        blank_entry_fields();
        step = 4;
      } else {
        show_chart(first);
        if (st->ctl.rows_used == 0) return 2;
        step = 3;
      }
    }
  }
}

void bl01_zone_chart() {
  if (bl01_chart_io(st->carriers, &st->ctl, false) != RC_OK) return;
  char buf[256] = {};
  (void)dd_get_field(BL_CAR_ZONE_HEADER.group, BL_CAR_ZONE_HEADER.number, buf, st->carriers);
  pf_sprintf(st->header, "%.8s", buf);
  form_frame(kGUps);
  (void)form_paint(kGChartScreen);
  (void)form_show_group(kGZoneHeader, 0);
  blank_entry_fields();
  show_chart(1);
  int step = 1;
  for (;;) {
    if (step == 1) {
      // Field 164 is a field of the control record in the buffer: put back
      // what was taken, as a read for another purpose may have replaced it.
      (void)dd_put_field(BL_CAR_ZONE_HEADER.group, BL_CAR_ZONE_HEADER.number, st->header,
                         st->carriers);
      if (enter_one(kGZoneHeader) == RC_BACK) return;
      (void)dd_get_field(BL_CAR_ZONE_HEADER.group, BL_CAR_ZONE_HEADER.number, buf, st->carriers);
      pf_sprintf(st->header, "%.8s", buf);
      step = 2;
    } else {
      const int a = take_action();
      if (a == RC_BACK) {
        step = 1;
        continue;
      }
      step = chart_action(static_cast<char>(a));
    }
  }
}

// ---- the carriers of the zones ----

void show_zone_carriers(const CarrierControl& c) {
  for (int z = BL_ZONE_FIRST_CARRIED; z <= BL_ZONE_LAST_CARRIED; ++z) {
    st->zone_carrier = c.zone_carrier[z];
    (void)form_show_group(kGZoneCarrier, z - 1);
  }
}

void bl01_zone_carriers() {
  if (bl01_chart_io(st->carriers, &st->ctl, false) != RC_OK) return;
  form_frame(kGUps);
  (void)form_paint(kGZoneCarriers);
  (void)form_show_group(kGZoneCarriers, 0);
  std::uint8_t carriers[BL_ZONE_LAST_CARRIED + 1] = {};
  std::memcpy(carriers, st->ctl.zone_carrier, sizeof carriers);
  show_zone_carriers(st->ctl);
  int z = BL_ZONE_FIRST_CARRIED;
  for (;;) {
    if (z > BL_ZONE_LAST_CARRIED) {
      if (st->sure && msg_are_you_sure() == 0) {
        z = BL_ZONE_LAST_CARRIED;
        continue;
      }
      Bl01ControlChange change;
      change.action = 'Z';
      std::memcpy(change.zone_carrier, carriers, sizeof carriers);
      int row = 0;
      (void)write_change(change, &row);
      return;
    }
    st->zone_carrier = carriers[z];
    int status = 0;
    const int rc = form_enter(kGZoneCarrier, z - 1, &status);
    if (rc == RC_BACK) {
      if (z == BL_ZONE_FIRST_CARRIED) {
        (void)bl01_chart_io(st->carriers, &st->ctl, false);
        return;
      }
      --z;
      continue;
    }
    if (st->zone_carrier > st->ctl.count) {
      (void)report(RC_INVALID);
      continue;
    }
    carriers[z++] = st->zone_carrier;
  }
}

// ---- Affect AR ----

// The receivables company of BlControl 55 into code (3 bytes): false when it
// is "00" or not two ASCII letters or digits (message 82).
bool receivables_company(char* code) {
  std::int32_t zero = 0;
  char buf[256] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, st->lines, 'G') != RC_OK ||
      dd_get_field(BL_CTL_AR_COMPANY.group, BL_CTL_AR_COMPANY.number, buf, st->lines) != RC_OK)
    return false;
  pf_snprintf(code, 3, "%.2s", buf);
  if (ses_company_code_valid(code)) return true;
  (void)msg_report(kSection, RC_RECEIVABLES, nullptr);
  return false;
}

void bl01_affect_ar() {
  char company[3] = {};
  if (!receivables_company(company)) return;
  Bl01ArFiles f{-1, -1, -1};
  int zip_key = -1;
  FileListEntry list[] = {{AR_FILE_CUSTOMERS, DD_LOOKUP, &f.customers},
                          {AR_IDX_CUSTOMER_NUMBER, DD_LOOKUP, &f.number_key},
                          {4, DD_SHARED, &zip_key},
                          {AR_FILE_SHIP_TO, DD_LOOKUP, &f.ship_tos},
                          {0, 0, nullptr}};
  if (dd_open_files(AR_MODULE, company, list) != RC_OK) return;
  if (bl01_chart_io(st->carriers, &st->ctl, false) != RC_OK) return;
  form_frame(kGUps);
  (void)form_paint(kGRanges);
  bl01_default_ranges(&st->ranges);
  (void)form_show_group(kGRanges, 0);
  for (;;) {
    if (enter_one(kGRanges) == RC_BACK) break;
    if (st->sure && msg_are_you_sure() == 0) continue;
    int changed = 0;
    (void)bl01_affect_customers(st->ranges, st->ctl, f, company, &changed);
    break;
  }
  (void)rec_close_list(list);
}

void paint_ups() {
  form_frame(kGUps);
  (void)form_paint(kGUps);
}

void bl01_ups_menu() {
  paint_ups();
  (void)bl01_chart_io(st->carriers, &st->ctl, false);
  static const char* const kItems[] = {"", "Zone Chart", "Carriers", "Affect AR"};
  for (;;) {
    const int choice = menu_select(kItems, 3, 1);
    if (choice == 0) break;
    if (choice == 1) bl01_zone_chart();
    if (choice == 2) bl01_zone_carriers();
    if (choice == 3) bl01_affect_ar();
    paint_ups();
  }
  paint_carrier_screen();
  blank_carrier();
}

// ---- start-up ----

void open_files() {
  FileListEntry list[] = {{BL_FILE_INVOICE_HEADERS, DD_SHARED, &st->headers},
                          {BL_FILE_INVOICE_LINES, DD_SHARED, &st->lines},
                          {BL_FILE_CARRIERS, DD_SHARED, &st->carriers},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
}

void set_decimals() {
  std::int32_t zero = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, st->lines, 'G') == RC_OK) (void)bl_load_decimals(st->lines);
  form_set_decimals(bl_decimals);
}

}  // namespace

void KXBL01() {
  pf_sprintf(ses_title, "Carrier Table Master");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.00");
  ses_program_number = 1;
  (void)pgm_startup();
  State state;
  st = &state;
  (void)form_load_screens();
  bind_variables();
  paint_carrier_screen();
  open_files();
  set_decimals();
  pf_sprintf(state.file_name, "KXBL%s05.DAT", ses_company);
  if (bl_carrier_get_control(state.carriers, &state.ctl) != RC_OK) pgm_chain("P00");
  pf_sprintf(state.count_text, "%ld)", static_cast<long>(state.ctl.count));
  (void)form_show_group(kGCount, 0);
  const char* items[] = {"", "Add", "Change", "Delete", "View", "UPS", "Turn Sure Off"};
  for (;;) {
    items[6] = state.sure ? "Turn Sure Off" : "Turn Sure On";
    const int choice = menu_select(items, 6, 0);
    if (choice == 1 && acc_check(ses_module_code, ses_company, ACC_ADD) == RC_OK) bl01_add();
    if (choice == 2 && acc_check(ses_module_code, ses_company, ACC_CHANGE) == RC_OK) bl01_change();
    if (choice == 3 && acc_check(ses_module_code, ses_company, ACC_DELETE) == RC_OK) bl01_delete();
    if (choice == 4) bl01_view();
    if (choice == 5) bl01_ups_menu();
    if (choice == 6) bl01_toggle_sure();
  }
}
