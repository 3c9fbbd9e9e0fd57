// KXCI04 "Change Field Values": sets up to eight fields of every record
// inside the ranges the user enters to new values or, for the category codes
// and the amount, changes them by + - * / and a number.
//
// Screens (program 4 of KXCISCFM.DAT): group 1 the captions (rows 3-20);
// change rows 1-8: group 2 variable 1 the position, group 14 variable 2 the
// value; group 3 variable 1 the position whose range is entered; groups 5-13
// the bounds of each field shape (variables 1 and 2), on the same rows, in
// the area whose box group 6 holds; group 4 variable 2 a category list
// entry (rows 1-8), in the area of group 7's box.
//
// Files: 1-4 exclusive (no other station works on the records while a run
// changes them), 5 for look-ups (the captions). No record locks: the
// exclusive open keeps every other station out.
//
// Writes: file 1, 'P' of each record inside the ranges (re-keying the name
// and the process sequence when their fields change).
#include <cstdint>
#include <cstring>

#include "ci/ci_programs.h"
#include "ci/ci_ranges.h"
#include "ci/ci_records.h"
#include "lib/acc.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"

namespace {

constexpr int kRows = 8;
constexpr int kValueSize = 32;
constexpr int kAmount = 14;
constexpr int kFirstCategory = 10;
constexpr double kIntLimit = 32767.0;

// Screen groups.
constexpr int kCaptions = 1;
constexpr int kChangePosition = 2;
constexpr int kRangePosition = 3;
constexpr int kList = 4;
constexpr int kArea = 6;
constexpr int kListBox = 7;
constexpr int kChangeValue = 14;

const CiRangeScreen kRanges = {
    kRangePosition, kList, kArea, kListBox, {5, 6, 7, 8, 9, 10, 11, 12, 13}, "%d", true, -32767};

struct Change {
  int records = -1;  // file 1 and its key areas
  int by_number = -1;
  int by_name = -1;
  int sequence = -1;
  int captions = -1;  // file 5
  CiRangeSet ranges;
  int position[kRows + 1] = {};
  char value[kRows + 1][kValueSize] = {};
  alignas(8) char typed_position[8] = {};
  alignas(8) char typed_value[kValueSize + 8] = {};
};

void show_captions(Change& st) {
  for (std::int32_t n = 1; n <= CI_POSITIONS; ++n)
    if (rec_op(REC_GROUP_DATA, &n, st.captions, 'G') == RC_OK) (void)form_show_group(kCaptions, n);
}

void ci04_reset(Change& st) {
  ci_ranges_reset(&st.ranges);
  for (int n = 1; n <= kRows; ++n) {
    st.position[n] = 0;
    st.value[n][0] = 0;
  }
}

void ci04_blank_entries() {
  for (int n = 1; n <= kRows; ++n) {
    (void)form_blank_group(kChangePosition, n);
    (void)form_blank_group(kChangeValue, n);
    (void)form_blank_group(kList, n);
  }
  (void)form_blank_group(kRangePosition, 1);
  form_frame(kArea);
  form_frame(kListBox);
}

bool arithmetic(const char* v) { return v[0] == '+' || v[0] == '-' || v[0] == '*' || v[0] == '/'; }

// Whether the text is a number (after a sign for an arithmetic change).
bool is_number(const char* t, double* out) {
  if (*t < '0' || *t > '9') {
    if (*t != '.' || t[1] < '0' || t[1] > '9') return false;
  }
  return num_parse_double(t, out) == RC_OK;
}

// Checks the value of change row n by its position's type, rewriting dates
// and cutting texts: true when it stands.
bool check_value(Change& st, int n) {
  const int p = st.position[n];
  char* v = st.typed_value;
  const CiPositionShape& s = CI_POSITION_SHAPES[p];
  if (s.type == 'I' || s.type == 'D') {
    double d = 0;
    if (!is_number(arithmetic(v) ? v + 1 : v, &d)) return false;
    if (!arithmetic(v) && s.type == 'I' && (d < -kIntLimit || d > kIntLimit)) return false;
  } else if (s.type == 'J') {
    pf_sprintf(ses_scratch_text, "%s", v);
    (void)date_check();
    pf_sprintf(st.typed_value, "%s", ses_scratch_text);
  } else if (static_cast<int>(std::strlen(v)) > s.length) {
    v[s.length] = 0;
  }
  pf_sprintf(st.value[n], "%s", v);
  (void)form_show_group(kChangeValue, n);
  return true;
}

// Column 1 of change row n: 1 a position stands, 2 'Q' ended the list, 0
// asked again, 45 back.
int enter_change_position(Change& st, int n) {
  pf_sprintf(st.typed_position, "%d", st.position[n]);
  int status = 0;
  if (form_enter(kChangePosition, n, &status) == RC_BACK) return RC_BACK;
  const char* t = st.typed_position;
  while (*t == ' ') ++t;
  if (*t == 'Q' && n > 1) return 2;
  std::int32_t p = st.position[n];
  if (*t != 0 && num_parse_long(t, &p) != RC_OK) p = -1;
  if (p < 2 || p > CI_POSITIONS) {
    (void)msg_report(0, RC_INVALID, nullptr);
    return 0;
  }
  st.position[n] = static_cast<int>(p);
  return 1;
}

// The change rows, two columns each: 0 done, 45 backed out of row 1.
int ci04_enter_changes(Change& st) {
  int n = 1;
  int column = 1;
  while (n <= kRows) {
    if (column == 1) {
      const int rc = enter_change_position(st, n);
      if (rc == RC_BACK) {
        if (n == 1) return RC_BACK;
        --n;
        column = 2;
      } else if (rc == 2) {
        for (int r = n; r <= kRows; ++r) {
          st.position[r] = 0;
          st.value[r][0] = 0;
          (void)form_blank_group(kChangePosition, r);
          (void)form_blank_group(kChangeValue, r);
        }
        return RC_OK;
      } else if (rc == 1) {
        column = 2;
      }
      continue;
    }
    pf_sprintf(st.typed_value, "%s", st.value[n]);
    int status = 0;
    if (form_enter(kChangeValue, n, &status) == RC_BACK) {
      column = 1;
      continue;
    }
    if (!check_value(st, n)) {
      (void)msg_report(0, RC_INVALID, nullptr);
      continue;
    }
    ++n;
    column = 1;
  }
  return RC_OK;
}

// --- applying the changes ---------------------------------------------------

void ci04_store_value(Change& st, int p, const char* value) {
  (void)dd_put_field(REC_GROUP_DATA, ci_position_field(p), value, st.records);
}

// Limits to the range of a category code.
std::int16_t limited(double v) {
  if (v > kIntLimit) v = kIntLimit;
  if (v < -kIntLimit) v = -kIntLimit;
  return static_cast<std::int16_t>(v);
}

// A number change of position p (10-14): plain or arithmetic, computed in
// 64 bits for the codes, then limited.
void ci04_store_number(Change& st, int p, const char* value) {
  char text[24];
  pf_sprintf(text, "%.*s", arithmetic(value) ? 16 : 15, value);
  const int field = ci_position_field(p);
  const bool arith = arithmetic(text);
  double n = 0;
  if (num_parse_double(arith ? text + 1 : text, &n) != RC_OK) return;
  if (p == kAmount) {
    double x = 0;
    if (dd_get_field(REC_GROUP_DATA, field, &x, st.records) != RC_OK) return;
    if (!arith) x = n;
    if (text[0] == '+') x += n;
    if (text[0] == '-') x -= n;
    if (text[0] == '*') x *= n;
    if (text[0] == '/' && n != 0) x *= 1 / n;
    (void)dd_put_field(REC_GROUP_DATA, field, &x, st.records);
    return;
  }
  std::int16_t x16 = 0;
  if (dd_get_field(REC_GROUP_DATA, field, &x16, st.records) != RC_OK) return;
  const std::int64_t x = x16;
  const double limit = 1e15;
  const std::int64_t k = static_cast<std::int64_t>(n > limit ? limit : n < -limit ? -limit : n);
  double r = static_cast<double>(k);
  if (text[0] == '+') r = static_cast<double>(x + k);
  if (text[0] == '-') r = static_cast<double>(x - k);
  if (text[0] == '*') r = static_cast<double>(x) * static_cast<double>(k);
  if (text[0] == '/') r = k != 0 ? static_cast<double>(x / k) : static_cast<double>(x);
  const std::int16_t v = limited(r);
  (void)dd_put_field(REC_GROUP_DATA, field, &v, st.records);
}

void ci04_apply_changes(Change& st) {
  for (int n = 1; n <= kRows; ++n) {
    const int p = st.position[n];
    if (p < 2) continue;
    if (p >= kFirstCategory && p <= kAmount) {
      ci04_store_number(st, p, st.value[n]);
    } else if (p == CI_POSITIONS) {
      const std::int32_t day = date_to_day(st.value[n]);
      (void)dd_put_field(REC_GROUP_DATA, ci_position_field(p), &day, st.records);
    } else {
      ci04_store_value(st, p, st.value[n]);
    }
  }
}

int ci04_record_in_ranges(Change& st) { return ci_ranges_test(&st.ranges, st.records); }

int ci04_build_keys(Change& st, std::uint8_t* low, std::uint8_t* high, int* len) {
  return ci_ranges_keys(&st.ranges, st.records, st.by_number, low, high, len);
}

int ci04_enter_ranges(Change& st) {
  return ci_ranges_enter(
      &st.ranges, [&] { ci04_reset(st); }, nullptr);
}

// Walks the number index: each record inside the ranges changed and put; a
// record that cannot be read is passed over.
void change_records(Change& st) {
  std::uint8_t low[CI_KEY_MAX] = {};
  std::uint8_t high[CI_KEY_MAX] = {};
  int len = 0;
  if (ci04_build_keys(st, low, high, &len) != RC_OK) return;
  (void)ci_ranges_walk(st.by_number, low, high, len, [&](std::int32_t recno) {
    if (rec_op(REC_GROUP_DATA, &recno, st.records, 'G') != RC_OK) return 0;
    if (ci04_record_in_ranges(st) != 0) return 0;
    ci04_apply_changes(st);
    (void)rec_op(REC_GROUP_DATA, &recno, st.records, 'P');
    return 0;
  });
}

void ci04_change_run(Change& st) {
  ci04_reset(st);
  for (;;) {
    if (ci04_enter_changes(st) == RC_BACK) {
      ci04_blank_entries();
      return;
    }
    if (ci04_enter_ranges(st) == RC_OK) break;
  }
  if (msg_are_you_sure() == 1) change_records(st);
  ci04_reset(st);
  ci04_blank_entries();
}

[[noreturn]] void run_menu(Change& st) {
  static const char* const kItems[] = {"", "Change"};
  for (;;) {
    if (menu_select(kItems, 1, 0) != 1) continue;
    const int rc = acc_check(ses_module_code, ses_company, ACC_CHANGE);
    if (rc != RC_OK)
      (void)msg_report(0, rc, nullptr);
    else
      ci04_change_run(st);
  }
}

}  // namespace

void KXCI04() {
  pf_sprintf(ses_module_code, "%s", "KXCI");
  pf_sprintf(ses_version, "%s", "03.00");
  ses_program_number = 4;
  pf_sprintf(ses_title, "%s", "Change Field Values");
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kCaptions);
  Change st;
  FileListEntry files[] = {{CI_FILE_RECORDS, DD_EXCLUSIVE, &st.records},
                           {CI_IDX_NUMBER, DD_EXCLUSIVE, &st.by_number},
                           {CI_IDX_NAME, DD_EXCLUSIVE, &st.by_name},
                           {CI_IDX_PROCESS_SEQUENCE, DD_EXCLUSIVE, &st.sequence},
                           {CI_FILE_FIELD_DESCS, DD_LOOKUP, &st.captions},
                           {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  (void)form_bind_var('S', kChangePosition, 1, st.typed_position);
  (void)form_bind_var('S', kChangeValue, 2, st.typed_value);
  ci_ranges_init(&st.ranges, &kRanges);
  show_captions(st);
  run_menu(st);
}
