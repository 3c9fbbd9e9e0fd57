// KXCI06 "Purge Information": deletes every record inside the ranges the
// user enters and, when asked, prints a purge list of them (one record a
// section, or several across a line) with the total of the amounts.
//
// Screens (program 6 of KXCISCFM.DAT): group 1 the captions (rows 3-20);
// groups 2 and 3 the layout list and the layout chosen; group 4 variable 1
// the index of the walk (1 number, 2 name, 3 process sequence), group 5 rows
// 1 and 2 the captions of positions 1 and 2 beside its choices; group 6
// variable 1 the position whose range is entered; groups 8-16 the bounds of
// each field shape, in the area of group 9's box; group 7 variable 2 a
// category list entry (rows 1-8); group 17 variable 1 the purge-list answer;
// group 18 the notice that no range was entered; group 19 the labels.
//
// Purge list (layouts of program 6): section 1 the page heading (variables 1
// page, 2 date, 3 company code, 4 company name, 5-22 the captions of
// positions 1-18), section 3 one record (data fields of file 1), section 5
// the total (variable 1 the amounts, 2 the caption of the amount).
//
// Files: 1-4 exclusive (no other station works on the records while a run
// deletes them), 5 for look-ups. Without a list the number index is walked
// and each record deleted as it is reached; a failing delete ends the walk.
#include <cstdint>
#include <cstring>

#include "ci/ci_programs.h"
#include "ci/ci_ranges.h"
#include "ci/ci_records.h"
#include "lib/acc.h"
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

// Screen groups.
constexpr int kCaptions = 1;
constexpr int kLayoutAnswer = 3;
constexpr int kIndexChoice = 4;
constexpr int kChoiceCaptions = 5;
constexpr int kRangePosition = 6;
constexpr int kList = 7;
constexpr int kArea = 9;
constexpr int kListAnswer = 17;
constexpr int kNotice = 18;
constexpr int kLabels = 19;

// Report sections.
constexpr int kSecHeading = 1;
constexpr int kSecRecord = 3;
constexpr int kSecTotal = 5;

const CiRangeScreen kRanges = {
    kRangePosition, kList, kArea, kArea, {8, 9, 10, 11, 12, 13, 14, 15, 16}, "%5d", true, -32768};

struct Purge {
  int records = -1;  // file 1 and its key areas
  int by_number = -1;
  int by_name = -1;
  int sequence = -1;
  int captions = -1;  // file 5
  CiRangeSet ranges;
  alignas(8) char list_answer[8] = {};
  std::int16_t index_choice = 1;
  bool listing = false;
  // The report's variables.
  std::int16_t page = 0;
  char date[16] = {};
  char company[4] = {};
  char company_name[32] = {};
  char caption[CI_POSITIONS + 1][CI_CAPTION_MAX + 4] = {};
  double total = 0;
  bool page_started = false;
  // The row of records collected across the line.
  int repeats = 0;
  std::int32_t slot[kSlotsMax] = {};
};

void show_captions(Purge& st) {
  for (std::int32_t n = 1; n <= CI_POSITIONS; ++n) {
    if (rec_op(REC_GROUP_DATA, &n, st.captions, 'G') != RC_OK) continue;
    (void)dd_get_field(REC_GROUP_DATA, CI_DESC_CAPTION, st.caption[n], st.captions);
    (void)form_show_group(kCaptions, n);
    if (n <= 2) (void)form_show_group(kChoiceCaptions, n);
  }
}

void paint_screen(Purge& st) {
  form_frame(0);
  (void)form_paint(kCaptions);
  (void)form_paint(kLabels);
  show_captions(st);
}

void ci06_reset(Purge& st) { ci_ranges_reset(&st.ranges); }

void ci06_blank_entries() {
  for (const int g : {kLayoutAnswer, kIndexChoice, kRangePosition, 8, kArea, kListAnswer})
    (void)form_blank_group(g, 1);
  for (int n = 1; n <= kRows; ++n) (void)form_blank_group(kList, n);
  form_frame(kArea);
}

// 'Q' as the first answer: the notice and ARE YOU SURE; No blanks the notice.
bool confirm_no_ranges() {
  (void)form_paint(kNotice);
  const bool yes = msg_are_you_sure() == 1;
  form_frame(kNotice);
  return yes;
}

int ci06_enter_ranges(Purge& st) {
  return ci_ranges_enter(
      &st.ranges, [&] { ci06_reset(st); }, confirm_no_ranges);
}

int ci06_record_in_ranges(Purge& st) { return ci_ranges_test(&st.ranges, st.records); }

int ci06_build_keys(Purge& st, int key_slot, std::uint8_t* low, std::uint8_t* high, int* len) {
  return ci_ranges_keys(&st.ranges, st.records, key_slot, low, high, len);
}

// --- the purge list -----------------------------------------------------------

void print(int section) { (void)rpt_print_section(section, 0, 'N'); }

void bind_report(Purge& st) {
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
  (void)form_bind_var('R', kSecTotal, 1, &st.total);
  (void)form_bind_var('R', kSecTotal, 2, st.caption[kAmount]);
}

// Ends the started page and prints the heading when the section does not
// fit: current line + its lines at or above the usable lines.
void page_check(Purge& st, int section) {
  int usable = 0, current = 0, lines = 0, repeats = 0;
  if (rpt_page_status(section, &usable, &current, &lines, &repeats) != RC_OK) return;
  if (st.page_started && current + lines < usable) return;
  if (st.page_started) (void)rpt_end_page();
  ++st.page;
  st.page_started = true;
  print(kSecHeading);
}

// Prints the record in the buffer (with a list) and deletes it.
int ci06_purge_record(Purge& st, std::int32_t recno) {
  if (st.listing) {
    page_check(st, kSecRecord);
    print(kSecRecord);
    double amount = 0;
    if (dd_get_field(REC_GROUP_DATA, CI_FLD_AMOUNT, &amount, st.records) == RC_OK)
      st.total += amount;
  }
  return rec_op(REC_GROUP_DATA, &recno, st.records, 'D');
}

// Prints the collected row line by line (a free slot blank), then deletes
// its records and empties the slots.
void ci06_flush_row(Purge& st) {
  if (st.slot[0] == 0) return;
  int usable = 0, current = 0, lines = 0, repeats = 0;
  (void)rpt_page_status(kSecRecord, &usable, &current, &lines, &repeats);
  for (int line = 1; line <= lines; ++line) {
    for (int k = 0; k < st.repeats; ++k) {
      std::int32_t n = st.slot[k];
      if (n > 0 && rec_op(REC_GROUP_DATA, &n, st.records, 'G') == RC_OK)
        (void)rpt_print_section(kSecRecord, line, 'N');
      else
        (void)rpt_print_section(kSecRecord, line, 'Y');
    }
  }
  for (int k = 0; k < st.repeats; ++k) {
    std::int32_t n = st.slot[k];
    if (n > 0) (void)rec_op(REC_GROUP_DATA, &n, st.records, 'D');
    st.slot[k] = 0;
  }
}

// Takes the record into a free slot of the row; a full row is flushed first.
void ci06_collect_record(Purge& st, std::int32_t recno) {
  int k = 0;
  while (k < st.repeats && st.slot[k] != 0) ++k;
  if (k == st.repeats) {
    ci06_flush_row(st);
    k = 0;
  }
  st.slot[k] = recno;
}

void ci06_print_total(Purge& st) {
  if (st.listing && st.page_started && rpt_line_counter > 0) {
    page_check(st, kSecTotal);
    print(kSecTotal);
  }
  st.total = 0;
}

// --- a run ----------------------------------------------------------------------

// The walk of the chosen index: each record inside the ranges printed and
// deleted, or collected into the row; a failing delete ends the walk.
void purge_records(Purge& st) {
  const int key_slot = st.index_choice == 2   ? st.by_name
                       : st.index_choice == 3 ? st.sequence
                                              : st.by_number;
  std::uint8_t low[CI_KEY_MAX] = {};
  std::uint8_t high[CI_KEY_MAX] = {};
  int len = 0;
  if (ci06_build_keys(st, key_slot, low, high, &len) != RC_OK) return;
  st.repeats = 0;
  st.page = 0;
  st.page_started = false;
  st.total = 0;
  if (st.listing) {
    int usable = 0, current = 0, lines = 0, repeats = 0;
    (void)rpt_page_status(kSecRecord, &usable, &current, &lines, &repeats);
    st.repeats = repeats < kSlotsMax ? repeats : kSlotsMax;
    bind_report(st);
    (void)rpt_start_output();
  }
  for (std::int32_t& s : st.slot) s = 0;
  (void)ci_ranges_walk(key_slot, low, high, len, [&](std::int32_t recno) {
    if (rec_op(REC_GROUP_DATA, &recno, st.records, 'G') != RC_OK) return 0;
    if (ci06_record_in_ranges(st) != 0) return 0;
    if (st.repeats > 1) {
      ci06_collect_record(st, recno);
      return 0;
    }
    return ci06_purge_record(st, recno);
  });
}

void finish_list(Purge& st) {
  if (st.repeats > 1) ci06_flush_row(st);
  ci06_print_total(st);
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
}

// Steps 2-5 of a run: the list answer, the layout, the index choice and the
// destination. 0 to go on to ARE YOU SURE, 45 back to the ranges.
int choose_list(Purge& st) {
  int step = 2;
  int position = -1;
  for (;;) {
    int status = 0;
    if (step == 2) {
      st.list_answer[0] = 0;
      if (form_enter(kListAnswer, 1, &status) == RC_BACK) return RC_BACK;
      st.listing = st.list_answer[0] == 'Y' || st.list_answer[0] == 'y';
      if (!st.listing) {
        st.index_choice = 1;
        return RC_OK;
      }
      position = -1;
      step = 3;
    } else if (step == 3) {
      step = rpt_choose_layout(&position) == RC_BACK ? 2 : 4;
    } else if (step == 4) {
      st.index_choice = 1;
      if (form_enter(kIndexChoice, 1, &status) == RC_BACK) {
        step = 3;
        continue;
      }
      if (st.index_choice < 1 || st.index_choice > 3) {
        (void)msg_report(0, RC_INVALID, nullptr);
        continue;
      }
      step = rpt_load_layout() == RC_OK ? 5 : 3;
    } else {
      if (rpt_select_destination() == RC_OK) return RC_OK;
      rpt_release_layout();
      step = 4;
    }
  }
}

void ci06_purge_run(Purge& st) {
  for (;;) {
    ci06_reset(st);
    if (ci06_enter_ranges(st) == RC_BACK) {
      ci06_blank_entries();
      return;
    }
    if (choose_list(st) == RC_OK) break;
  }
  if (msg_are_you_sure() == 1) {
    purge_records(st);
    if (st.listing) finish_list(st);
  } else if (st.listing) {
    rpt_release_layout();
  }
  st.listing = false;
  ci06_reset(st);
  paint_screen(st);
}

[[noreturn]] void run_menu(Purge& st) {
  static const char* const kItems[] = {"", "Purge"};
  for (;;) {
    if (menu_select(kItems, 1, 0) != 1) continue;
    rpt_line_counter = 0;
    const int rc = acc_check(ses_module_code, ses_company, ACC_PURGE);
    if (rc != RC_OK)
      (void)msg_report(0, rc, nullptr);
    else
      ci06_purge_run(st);
  }
}

}  // namespace

void KXCI06() {
  pf_sprintf(ses_module_code, "%s", "KXCI");
  pf_sprintf(ses_version, "%s", "03.01");
  ses_program_number = 6;
  pf_sprintf(ses_title, "%s", "Purge Information");
  (void)pgm_startup();
  (void)form_load_screens();
  Purge st;
  FileListEntry files[] = {{CI_FILE_RECORDS, DD_EXCLUSIVE, &st.records},
                           {CI_IDX_NUMBER, DD_EXCLUSIVE, &st.by_number},
                           {CI_IDX_NAME, DD_EXCLUSIVE, &st.by_name},
                           {CI_IDX_PROCESS_SEQUENCE, DD_EXCLUSIVE, &st.sequence},
                           {CI_FILE_FIELD_DESCS, DD_LOOKUP, &st.captions},
                           {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  (void)form_bind_var('S', kListAnswer, 1, st.list_answer);
  (void)form_bind_var('S', kIndexChoice, 1, &st.index_choice);
  ci_ranges_init(&st.ranges, &kRanges);
  paint_screen(st);
  run_menu(st);
}
