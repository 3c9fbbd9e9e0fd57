// Carrier Table (KXBL02): prints the carriers' rate tables for a range of
// carrier numbers, with or without their rates, and the zone chart three
// rows a line, on a print layout of program 2 to any report destination.
//
// Screens (kit/screens/KXBL.toml, program 2): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the carrier numbers from
// and to (their range 1 .. the carrier count, set at start), 5 the rates
// answer. Layout (kit/layouts/KXBL.toml, program 2): sections 1 and 5 the
// page headers, 2 a carrier, 3 a rate, 4 the end of a table, 6 a chart line.
// Files: billing 1, 2, 5 and 7 for look-up. Nothing is locked or written.
#include <cstring>

#include "bl/bl_carrier.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/bl_routines.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"

namespace {

constexpr int kGRange = 4;
constexpr int kGRates = 5;
constexpr int kSecHeader = 1;
constexpr int kSecCarrier = 2;
constexpr int kSecRate = 3;
constexpr int kSecEnd = 4;
constexpr int kSecZoneHeader = 5;
constexpr int kSecChartLine = 6;
constexpr int kRowsPerLine = 3;
constexpr int kVarsPerRow = 4;
constexpr int kTextCell = 8;

struct State {
  int headers = -1, lines = -1, carriers = -1, carrier_key = -1;
  CarrierControl ctl{};
  // Screen variables.
  std::int16_t from = 1, to = 1;
  char rates_answer[4] = {};  // kept from one print to the next
  // Report variables.
  char date[16] = {};
  std::int16_t page = 0;
  char company[4] = {};
  char company_name[32] = {};
  std::int16_t number = 0;
  char basis[4] = {};
  std::int16_t row = 0;
  double break_value = 0, rate = 0;
  char chart[kRowsPerLine * kVarsPerRow][kTextCell] = {};
  bool page_started = false;
};

State* st = nullptr;

void bind_rate_sections() {
  (void)form_bind_var('R', kSecCarrier, 1, &st->number);
  (void)form_bind_var('R', kSecCarrier, 2, st->basis);
  (void)form_bind_var('R', kSecRate, 1, &st->row);
  (void)form_bind_var('R', kSecRate, 2, &st->break_value);
  (void)form_bind_var('R', kSecRate, 3, &st->rate);
}

void bind_chart_section() {
  for (int v = 0; v < kRowsPerLine * kVarsPerRow; ++v)
    (void)form_bind_var('R', kSecChartLine, v + 1, st->chart[v]);
}

void print(int section) { (void)rpt_print_section(section, 0, 'N'); }

void bl02_bind_header(bool zone) {
  const int s = zone ? kSecZoneHeader : kSecHeader;
  pf_sprintf(st->date, "%s", ses_work_date_text);
  pf_sprintf(st->company, "%s", ses_company);
  pf_sprintf(st->company_name, "%.30s",
             reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME));
  (void)form_bind_var('R', s, 1, st->date);
  (void)form_bind_var('R', s, 2, &st->page);
  (void)form_bind_var('R', s, 3, st->company);
  (void)form_bind_var('R', s, 4, st->company_name);
}

// Ends the started page and prints the page header (1, or 5 for the zone
// chart) unless the section fits: usable lines + 2 >= its lines + the
// current line on a started page.
void bl02_page_check(int section, bool zone) {
  int usable = 0, current = 0, lines = 0, repeats = 0;
  if (rpt_page_status(section, &usable, &current, &lines, &repeats) != RC_OK) return;
  if (st->page_started && usable + 2 >= lines + current) return;
  if (st->page_started) (void)rpt_end_page();
  ++st->page;
  st->page_started = true;
  print(zone ? kSecZoneHeader : kSecHeader);
}

// One carrier: its section 2 and, unless the rates answer is N, a section 3
// per break from break 1 while it is not 0, then section 4.
void print_carrier(std::int32_t n, const CarrierRecord& car) {
  st->number = static_cast<std::int16_t>(n);
  pf_sprintf(st->basis, "%c", car.rate_basis != BL_CAR_RATE_BY_WEIGHT ? 'V' : 'W');
  bl02_page_check(kSecCarrier, false);
  print(kSecCarrier);
  if (st->rates_answer[0] == 'N') return;
  for (int i = 0; i < BL_CAR_BREAK_COUNT && car.breaks[i] != 0; ++i) {
    st->row = static_cast<std::int16_t>(i + 1);
    st->break_value = car.breaks[i];
    st->rate = car.rates[i];
    bl02_page_check(kSecRate, false);
    print(kSecRate);
  }
  bl02_page_check(kSecEnd, false);
  print(kSecEnd);
}

void finish_report() {
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
}

// Loads the chosen layout and asks the destination: 0 with the output
// started, or 45 (the layout released).
int start_report(bool zone) {
  if (rpt_load_layout() != RC_OK) return RC_BACK;
  bl02_bind_header(zone);
  if (zone)
    bind_chart_section();
  else
    bind_rate_sections();
  if (rpt_select_destination() == RC_BACK) {
    rpt_release_layout();
    return RC_BACK;
  }
  (void)rpt_start_output();
  st->page = 0;
  st->page_started = false;
  return RC_OK;
}

void bl02_set_defaults() {
  st->from = 1;
  st->to = static_cast<std::int16_t>(st->ctl.count);
}

void print_rates() {
  for (std::int32_t n = st->from; n <= st->to; ++n) {
    CarrierRecord car{};
    if (bl_carrier_get(n, st->ctl, st->carriers, &car) == RC_OK) print_carrier(n, car);
  }
  finish_report();
}

// The chart row `row` (1-based) into column k of a chart line; blanks for a
// row the chart does not have.
void chart_column(int k, int row) {
  char(*v)[kTextCell] = &st->chart[k * kVarsPerRow];
  if (row > st->ctl.rows_used) {
    for (int i = 0; i < kVarsPerRow; ++i) pf_snprintf(v[i], kTextCell, "   ");
    return;
  }
  const ZoneRow& r = st->ctl.rows[row - 1];
  bl_zip3_text(r.low, v[0]);
  bl_zip3_text(r.high, v[1]);
  pf_snprintf(v[2], kTextCell, "%3d", static_cast<int>(r.zone));
  pf_snprintf(v[3], kTextCell, "%3d", bl_zone_carrier(st->ctl, r.zone));
}

// The rate tables: layout, carrier range (group 4, reset to 1 .. count at
// every run), rates answer (group 5, kept) and destination, Escape going
// back one step (from the destination to the layout, or to group 4 when an
// Escape on group 5 came before).
void bl02_print_rates() {
  bl02_set_defaults();
  int position = -1;
  int step = 1;  // 1 layout, 2 group 4, 3 group 5, 4 destination
  int status4 = 0;
  bool back_from_rates = false;
  for (;;) {
    if (step == 1) {
      if (rpt_choose_layout(&position) == RC_BACK) return;
      back_from_rates = false;
      status4 = 0;
      step = 2;
    } else if (step == 2) {
      int status = status4;
      status4 = 0;
      step = form_enter(kGRange, 0, &status) == RC_BACK ? 1 : 3;
    } else if (step == 3) {
      int status = 0;
      if (form_enter(kGRates, 0, &status) == RC_BACK) {
        back_from_rates = true;
        status4 = -2;  // group 4 from its last field
        step = 2;
        continue;
      }
      step = 4;
    } else {
      if (start_report(false) == RC_BACK) {
        step = back_from_rates ? 2 : 1;
        continue;
      }
      print_rates();
      return;
    }
  }
}

// The zone chart three rows a line, lines starting at rows 1, 4, 7, ...
void bl02_print_zones() {
  int position = -1;
  for (;;) {
    if (rpt_choose_layout(&position) == RC_BACK) return;
    if (start_report(true) == RC_OK) break;
  }
  for (int first = 1; first <= st->ctl.rows_used && first <= BL_ZONE_ROWS; first += kRowsPerLine) {
    for (int k = 0; k < kRowsPerLine; ++k) chart_column(k, first + k);
    bl02_page_check(kSecChartLine, true);
    print(kSecChartLine);
  }
  finish_report();
}

void open_files() {
  FileListEntry list[] = {{BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &st->headers},
                          {BL_FILE_INVOICE_LINES, DD_LOOKUP, &st->lines},
                          {BL_FILE_CARRIERS, DD_LOOKUP, &st->carriers},
                          {BL_IDX_CARRIER, DD_LOOKUP, &st->carrier_key},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
}

void set_decimals() {
  std::int32_t zero = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, st->lines, 'G') == RC_OK) (void)bl_load_decimals(st->lines);
  form_set_decimals(bl_decimals);
}

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

}  // namespace

void KXBL02() {
  pf_sprintf(ses_title, "Carrier Table");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = 2;
  (void)pgm_startup();
  State state;
  st = &state;
  (void)form_load_screens();
  (void)form_bind_var('S', kGRange, 1, &state.from);
  (void)form_bind_var('S', kGRange, 2, &state.to);
  (void)form_bind_var('S', kGRates, 1, state.rates_answer);
  paint();
  open_files();
  set_decimals();
  if (bl_carrier_get_control(state.carriers, &state.ctl) != RC_OK) pgm_chain("P00");
  char count[12];
  pf_sprintf(count, "%ld", static_cast<long>(state.ctl.count));
  (void)bl_set_field_range(kGRange, 1, "1", count);
  (void)bl_set_field_range(kGRange, 2, "1", count);
  static const char* const kItems[] = {"", "Print", "Zone Chart"};
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice == 1) bl02_print_rates();
    if (choice == 2) bl02_print_zones();
    paint();
  }
}
