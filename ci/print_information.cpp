// KXCI02 "Print Information": prints the customer-information records
// inside the ranges the user enters, in the order of the number, name or
// process-sequence index, as a list (page headings, the amount total and,
// on request, the category totals) or as labels several across, each record
// as many times as asked, names turned first-last on request.
//
// Screens (program 2 of KXCISCFM.DAT): group 1 the captions (rows 3-20);
// groups 2 and 3 the layout list and the layout chosen; group 4 variable 1
// the copies, variable 2 the index (1 number, 2 name, 3 process sequence),
// group 5 rows 1 and 2 the captions of positions 1 and 2 beside its choices;
// group 6 variable 1 the position whose range is entered; groups 8-16 the
// bounds of each field shape, in the area of group 9's box; group 7
// variable 2 a category list entry (rows 1-8); group 17 the name-turning
// answer, group 18 the category-totals answer; group 19 the labels.
//
// Layouts (program 2): section 1 the page heading (variables 1 page, 2 date,
// 3 company code, 4 company name, 5-22 the captions), section 3 one record
// (a label when it repeats across), section 5 the amount total (1) and the
// amount's caption (2), section 6 the category captions (1-4), totals (5-8)
// and their sum (9).
//
// Files: 1-5 for look-ups. Records are read with the waiting get, never
// locked or written: a turned name goes into the record buffer only.
#include <cstdint>
#include <cstring>

#include "bl/bl_alignment.h"
#include "bl/bl_routines.h"
#include "ci/ci_programs.h"
#include "ci/ci_ranges.h"
#include "ci/ci_records.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"

namespace {

constexpr int kRows = 8;
constexpr int kSlotsMax = 27;
constexpr int kAmount = 14;
constexpr int kFirstCategory = 10;
constexpr int kCategories = 4;
constexpr int kNameWidth = 30;
constexpr int kMostCopies = 999;
constexpr int kPrinterLost = 9;

// Screen groups.
constexpr int kCaptions = 1;
constexpr int kLayoutAnswer = 3;
constexpr int kRunFigures = 4;
constexpr int kChoiceCaptions = 5;
constexpr int kRangePosition = 6;
constexpr int kList = 7;
constexpr int kArea = 9;
constexpr int kTurnAnswer = 17;
constexpr int kTotalsAnswer = 18;
constexpr int kLabels = 19;

// Report sections.
constexpr int kSecHeading = 1;
constexpr int kSecRecord = 3;
constexpr int kSecAmount = 5;
constexpr int kSecCategories = 6;

const CiRangeScreen kRanges = {
    kRangePosition, kList, kArea,  kArea, {8, 9, 10, 11, 12, 13, 14, 15, 16},
    "%d",           true,  -32767, true};

struct Print {
  int records = -1;  // file 1 and its key areas
  int by_number = -1;
  int by_name = -1;
  int sequence = -1;
  int captions = -1;  // file 5
  CiRangeSet ranges;
  alignas(8) char turn[8] = {};
  alignas(8) char totals_on[8] = {};
  std::int16_t copies = 1;
  std::int16_t index_choice = 1;
  bool labels = false;
  // The report's variables.
  std::int16_t page = 0;
  char date[16] = {};
  char company[4] = {};
  char company_name[32] = {};
  char caption[CI_POSITIONS + 1][CI_CAPTION_MAX + 4] = {};
  double amount_total = 0;
  double category_total[kCategories] = {};
  double category_sum = 0;
  bool page_started = false;
  // The row of labels.
  int repeats = 0;
  int lines = 0;
  std::int32_t slot[kSlotsMax] = {};
};

bool yes(const char* answer) { return answer[0] == 'Y' || answer[0] == 'y'; }

// --- start ------------------------------------------------------------------

void show_captions(Print& st) {
  for (std::int32_t n = 1; n <= CI_POSITIONS; ++n) {
    if (rec_op(REC_GROUP_DATA, &n, st.captions, 'G') != RC_OK) continue;
    (void)dd_get_field(REC_GROUP_DATA, CI_DESC_CAPTION, st.caption[n], st.captions);
    st.caption[n][CI_CAPTION_MAX] = 0;
    (void)form_show_group(kCaptions, n);
    if (n <= 2) (void)form_show_group(kChoiceCaptions, n);
  }
}

void paint_screen(Print& st, bool header_only) {
  form_frame(header_only ? -2 : 0);
  (void)form_paint(kCaptions);
  (void)form_paint(kLabels);
  show_captions(st);
}

void ci02_reset(Print& st) { ci_ranges_reset(&st.ranges); }

void ci02_blank_entries() {
  for (const int g : {kLayoutAnswer, kRunFigures, kRangePosition, 8, kArea}) {
    (void)form_blank_group(g, 1);
  }
  for (int n = 1; n <= kRows; ++n) (void)form_blank_group(kList, n);
  form_frame(kArea);
}

// --- the steps of a run -------------------------------------------------------

// The layout chosen, loaded for the figures of section 3 and released: 0,
// or 45 back to the menu.
int choose_layout(Print& st) {
  int position = -1;
  if (rpt_choose_layout(&position) == RC_BACK) return RC_BACK;
  if (rpt_load_layout() != RC_OK) return RC_BACK;
  int usable = 0, current = 0;
  (void)rpt_page_status(kSecRecord, &usable, &current, &st.lines, &st.repeats);
  rpt_release_layout();
  st.labels = st.repeats > 0;
  if (st.repeats > kSlotsMax) st.repeats = kSlotsMax;
  return RC_OK;
}

// Copies (0-999) and the index (1-3) from group 4; a value outside (the
// screen's own check is data outside the system) is 62 and the group is
// asked again. 0, or 45.
int enter_figures(Print& st) {
  for (;;) {
    (void)form_show_group(kRunFigures, 1);
    int status = 0;
    if (form_enter(kRunFigures, 1, &status) == RC_BACK) return RC_BACK;
    if (st.copies < 0 || st.copies > kMostCopies || st.index_choice < 1 || st.index_choice > 3) {
      (void)msg_report(0, RC_INVALID, nullptr);
      continue;
    }
    return RC_OK;
  }
}

int ci02_enter_ranges(Print& st) {
  return ci_ranges_enter(
      &st.ranges, [&] { ci02_reset(st); }, nullptr);
}

int key_slot(const Print& st) {
  return st.index_choice == 2 ? st.by_name : st.index_choice == 3 ? st.sequence : st.by_number;
}

int ci02_build_keys(Print& st, std::uint8_t* low, std::uint8_t* high, int* len) {
  return ci_ranges_keys(&st.ranges, st.records, key_slot(st), low, high, len);
}

int ci02_record_in_ranges(Print& st) { return ci_ranges_test(&st.ranges, st.records); }

int enter_answer(int group) {
  int status = 0;
  return form_enter(group, 1, &status) == RC_BACK ? RC_BACK : RC_OK;
}

// --- printing -----------------------------------------------------------------

void bind_report(Print& st) {
  pf_sprintf(st.date, "%s", ses_work_date_text);
  pf_sprintf(st.company, "%s", ses_company);
  pf_sprintf(st.company_name, "%.30s",
             reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME));
  (void)form_bind_var('R', kSecHeading, 1, &st.page);
  (void)form_bind_var('R', kSecHeading, 2, st.date);
  (void)form_bind_var('R', kSecHeading, 3, st.company);
  (void)form_bind_var('R', kSecHeading, 4, st.company_name);
  for (int p = 1; p <= CI_POSITIONS; ++p)
    (void)form_bind_var('R', kSecHeading, p + 4, st.caption[p]);
  (void)form_bind_var('R', kSecAmount, 1, &st.amount_total);
  (void)form_bind_var('R', kSecAmount, 2, st.caption[kAmount]);
  for (int k = 0; k < kCategories; ++k) {
    (void)form_bind_var('R', kSecCategories, k + 1, st.caption[kFirstCategory + k]);
    (void)form_bind_var('R', kSecCategories, k + 5, &st.category_total[k]);
  }
  (void)form_bind_var('R', kSecCategories, 9, &st.category_sum);
}

// Ends the started page and prints the heading when the section does not
// fit: the current line and its lines above the usable lines.
void ci02_page_check(Print& st, int section) {
  int usable = 0, current = 0, lines = 0, repeats = 0;
  if (rpt_page_status(section, &usable, &current, &lines, &repeats) != RC_OK) return;
  if (st.page_started && current + lines <= usable) return;
  if (st.page_started) (void)rpt_end_page();
  ++st.page;
  st.page_started = true;
  (void)rpt_print_section(kSecHeading, 0, 'N');
}

// The name in the record buffer turned first-last when asked; the file is
// not written.
void ci02_turn_name(Print& st) {
  if (!yes(st.turn)) return;
  char name[kNameWidth + 2] = {};
  if (dd_get_field(REC_GROUP_DATA, CI_FLD_NAME, name, st.records) != RC_OK) return;
  (void)bl_name_first_last(name, kNameWidth);
  (void)dd_put_field(REC_GROUP_DATA, CI_FLD_NAME, name, st.records);
}

// Reads record n again (the waiting get), for a label.
bool read_again(Print& st, std::int32_t n) {
  return n > 0 && rec_op(REC_GROUP_DATA, &n, st.records, 'G') == RC_OK;
}

// Prints the row line by line, each slot's record read again and its name
// turned (an empty slot blank), then empties the slots.
void ci02_flush_labels(Print& st) {
  if (st.slot[0] == 0) return;
  for (int line = 1; line <= st.lines; ++line) {
    for (int k = 0; k < st.repeats; ++k) {
      if (read_again(st, st.slot[k])) {
        ci02_turn_name(st);
        (void)rpt_print_section(kSecRecord, line, 'N');
      } else {
        (void)rpt_print_section(kSecRecord, line, 'Y');
      }
    }
  }
  for (int k = 0; k < st.repeats; ++k) st.slot[k] = 0;
}

// The record takes the first empty slot; a full row is printed first.
void ci02_collect_label(Print& st, std::int32_t recno) {
  int k = 0;
  while (k < st.repeats && st.slot[k] != 0) ++k;
  if (k == st.repeats) {
    ci02_flush_labels(st);
    k = 0;
  }
  st.slot[k] = recno;
}

// The totals once for the record in the buffer, then its copies.
void print_record(Print& st, std::int32_t recno) {
  double amount = 0;
  if (dd_get_field(REC_GROUP_DATA, CI_FLD_AMOUNT, &amount, st.records) == RC_OK)
    st.amount_total += amount;
  if (!st.labels && yes(st.totals_on)) {
    for (int k = 0; k < kCategories; ++k) {
      std::int16_t v = 0;
      if (dd_get_field(REC_GROUP_DATA, CI_FLD_CATEGORY1 + k, &v, st.records) != RC_OK) continue;
      st.category_total[k] += v;
      st.category_sum += v;
    }
  }
  if (!st.labels) ci02_turn_name(st);  // once per record read
  for (int c = 0; c < st.copies; ++c) {
    if (st.labels) {
      ci02_collect_label(st, recno);
      continue;
    }
    ci02_page_check(st, kSecRecord);
    (void)rpt_print_section(kSecRecord, 0, 'N');
  }
}

// The walk of the chosen index between the keys.
void print_records(Print& st, const std::uint8_t* low, const std::uint8_t* high, int len) {
  const int rc = ci_ranges_walk(key_slot(st), low, high, len, [&](std::int32_t recno) {
    if (rec_op(REC_GROUP_DATA, &recno, st.records, 'G') != RC_OK) return 0;
    if (ci02_record_in_ranges(st) == 0) print_record(st, recno);
    return 0;
  });
  if (rc < 0) {
    char name[16];
    pf_sprintf(name, "KXCI%s01.DAT", ses_company);
    (void)msg_report(0, -rc, name);
  }
}

void finish_report(Print& st) {
  if (st.labels) {
    ci02_flush_labels(st);
  } else if (st.page_started) {
    ci02_page_check(st, kSecAmount);
    (void)rpt_print_section(kSecAmount, 0, 'N');
    if (yes(st.totals_on)) {
      ci02_page_check(st, kSecCategories);
      (void)rpt_print_section(kSecCategories, 0, 'N');
    }
  }
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
}

// Steps 7 and 8: the layout loaded, the destination, the output started
// and (labels) the alignment test. 0 to print; 45 back to the answers; 9
// when the printer was lost (the run ends, output finished).
int start_report(Print& st) {
  for (;;) {
    if (rpt_load_layout() != RC_OK) return RC_BACK;
    if (rpt_select_destination() != RC_OK) {
      rpt_release_layout();
      return RC_BACK;
    }
    (void)rpt_start_output();
    int usable = 0, current = 0;
    (void)rpt_page_status(kSecRecord, &usable, &current, &st.lines, &st.repeats);
    if (st.repeats > kSlotsMax) st.repeats = kSlotsMax;
    st.page = 0;
    st.page_started = false;
    st.amount_total = 0;
    st.category_sum = 0;
    for (double& t : st.category_total) t = 0;
    for (std::int32_t& s : st.slot) s = 0;
    if (!st.labels) {
      bind_report(st);
      return RC_OK;
    }
    const int rc = bl_alignment_test(kSecRecord, st.repeats, st.lines);
    if (rc == kPrinterLost) {
      (void)rpt_finish_output();
      rpt_release_layout();
      return kPrinterLost;
    }
    if (rc != RC_BACK) return RC_OK;
    rpt_release_layout();
  }
}

// Steps 1-11 of a run; 45 at the first step leaves for the menu.
void ci02_print_run(Print& st) {
  std::uint8_t low[CI_KEY_MAX] = {};
  std::uint8_t high[CI_KEY_MAX] = {};
  int len = 0;
  int step = 1;
  while (step <= 7) {
    switch (step) {
      case 1:
        ci02_reset(st);
        st.copies = 1;
        st.index_choice = 1;
        (void)form_show_group(kRunFigures, 1);
        step = choose_layout(st) == RC_BACK ? 0 : 3;
        break;
      case 3:
        step = enter_figures(st) == RC_BACK ? 1 : 4;
        break;
      case 4:
        if (ci02_enter_ranges(st) == RC_BACK) {
          step = 3;
          break;
        }
        step = ci02_build_keys(st, low, high, &len) == RC_OK ? 5 : 4;
        break;
      case 5:
        step = enter_answer(kTurnAnswer) == RC_BACK ? 4 : st.labels ? 7 : 6;
        break;
      case 6:
        step = enter_answer(kTotalsAnswer) == RC_BACK ? 5 : 7;
        break;
      case 7: {
        const int rc = start_report(st);
        if (rc == RC_BACK) {
          step = st.labels ? 5 : 6;
          break;
        }
        if (rc == RC_OK) {
          print_records(st, low, high, len);
          finish_report(st);
        }
        step = 8;
        break;
      }
      default:
        ci02_blank_entries();
        return;
    }
  }
  ci02_reset(st);
  paint_screen(st, msg_shown != 0);
}

[[noreturn]] void run_menu(Print& st) {
  static const char* const kItems[] = {"", "Print"};
  for (;;) {
    if (menu_select(kItems, 1, 0) != 1) continue;
    rpt_line_counter = 0;
    ci02_print_run(st);
  }
}

}  // namespace

void KXCI02() {
  pf_sprintf(ses_module_code, "%s", "KXCI");
  pf_sprintf(ses_version, "%s", "03.01");
  ses_program_number = 2;
  pf_sprintf(ses_title, "%s", "Print Information");
  (void)pgm_startup();
  (void)form_load_screens();
  Print st;
  FileListEntry files[] = {{CI_FILE_RECORDS, DD_LOOKUP, &st.records},
                           {CI_IDX_NUMBER, DD_LOOKUP, &st.by_number},
                           {CI_IDX_NAME, DD_LOOKUP, &st.by_name},
                           {CI_IDX_PROCESS_SEQUENCE, DD_LOOKUP, &st.sequence},
                           {CI_FILE_FIELD_DESCS, DD_LOOKUP, &st.captions},
                           {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  pf_sprintf(st.turn, "N");
  pf_sprintf(st.totals_on, "N");
  (void)form_bind_var('S', kTurnAnswer, 1, st.turn);
  (void)form_bind_var('S', kTotalsAnswer, 1, st.totals_on);
  (void)form_bind_var('S', kRunFigures, 1, &st.copies);
  (void)form_bind_var('S', kRunFigures, 2, &st.index_choice);
  ci_ranges_init(&st.ranges, &kRanges);
  paint_screen(st, false);
  run_menu(st);
}
