// KXCI03 "Quick Edit": shows the fields that the company chose, one per
// screen row in the order it chose, and lets the user change those marked
// 'E', one record after another; Specify keeps that choice (file 6).
//
// Screens (program 3 of KXCISCFM.DAT), rows 3-20 for rows 1-18 of the
// field list. Edit: group 1 per row variable 1 the position, 2 the mode,
// 3 the caption; group p + 1 (2-19) the field of position p at any row.
// Specify: group 20 variable 1 the captions to choose from, group 21 per row
// variable 1 the position typed, 2 the position, 3 its caption; group 22
// per row variable 2 the mode.
//
// Files: 1-4 and 6 shared, 5 for look-ups (the captions, read once at
// start). Specify closes file 6 and opens it alone exclusive while the user
// edits the field list, so no other station edits with a field list
// that is being rewritten; it is opened shared again before the menu returns.
//
// Locks: the record being edited, from before its non-waiting get until its
// put (or until it is left unchanged); a record another station holds is
// reported and skipped.
//
// Writes: file 1 ('P' of the record edited); file 6 records 1-18 (Specify,
// and a row whose position is out of range, corrected at Edit's start).
#include <cstdint>
#include <cstring>

#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "lib/acc.h"
#include "lib/buf.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/look.h"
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

constexpr int kRows = CI_POSITIONS;
constexpr int kCaptionSize = 24;
constexpr int kNumberKey = 10;
constexpr int kNameKey = 34;
constexpr int kFieldText = 64;

// Screen groups.
constexpr int kRowGroup = 1;
constexpr int kChoices = 20;
constexpr int kSpecRow = 21;
constexpr int kSpecMode = 22;

constexpr int kEdit = 1;
constexpr int kSpecify = 2;

struct QuickEdit {
  int records = -1;  // file 1 and its key areas
  int by_number = -1;
  int by_name = -1;
  int sequence = -1;
  int captions_file = -1;  // file 5 (look-ups)
  int spec = -1;           // file 6
  char captions[kRows + 1][kCaptionSize] = {};
  int position[kRows + 1] = {};
  alignas(8) char mode[kRows + 1][2] = {};
  int key_len = kNumberKey;
  std::uint8_t last_key[kNameKey + 1] = {};
  std::uint8_t search_key[kNameKey + 1] = {};
  std::int32_t recno = 0;
  int lock_rc = 0;
  alignas(8) char typed[8] = {};
  char file_name[16] = {};
  char spec_name[16] = {};
};

// The group of the field of position p.
int field_group(int p) { return p + 1; }

// --- start -------------------------------------------------------------

void read_captions(QuickEdit& st) {
  for (std::int32_t n = 1; n <= kRows; ++n) {
    char text[CI_CAPTION_MAX + 1] = {};
    if (rec_op(REC_GROUP_DATA, &n, st.captions_file, 'G') == RC_OK &&
        dd_get_field(REC_GROUP_DATA, CI_DESC_CAPTION, text, st.captions_file) == RC_OK)
      pf_sprintf(st.captions[n], "%s", text);
  }
}

// Reads row n of file 6 into the field list: 0, or the get's code (the
// row then shows no field).
int read_spec_row(QuickEdit& st, std::int32_t n) {
  st.position[n] = 0;
  pf_sprintf(st.mode[n], "%s", "E");
  int rc = rec_op(REC_GROUP_DATA, &n, st.spec, 'G');
  std::uint8_t pos = 0;
  char mode[2] = {};
  if (rc == RC_OK) rc = dd_get_field(REC_GROUP_DATA, CI_QE_POSITION, &pos, st.spec);
  if (rc == RC_OK) rc = dd_get_field(REC_GROUP_DATA, CI_QE_MODE, mode, st.spec);
  if (rc != RC_OK) return rc;
  st.position[n] = pos;
  st.mode[n][0] = mode[0];
  return RC_OK;
}

// Writes row n of the field list into file 6 (put at its number).
void write_spec_row(QuickEdit& st, std::int32_t n) {
  const std::uint8_t pos = static_cast<std::uint8_t>(st.position[n]);
  if (dd_clear_group(REC_GROUP_DATA, st.spec) != RC_OK) return;
  if (dd_put_field(REC_GROUP_DATA, CI_QE_POSITION, &pos, st.spec) != RC_OK) return;
  if (dd_put_field(REC_GROUP_DATA, CI_QE_MODE, st.mode[n], st.spec) != RC_OK) return;
  (void)rec_op(REC_GROUP_DATA, &n, st.spec, 'P');
}

bool in_range(int p) { return p >= 1 && p <= kRows; }

// --- edit ----------------------------------------------------------------

// Step 1: the field list from file 6; a row out of range is corrected
// and written back at once. A row after row 1 holding the number is view
// only: a put never re-indexes the primary key.
void load_edit_spec(QuickEdit& st) {
  for (std::int32_t n = 1; n <= kRows; ++n) {
    if (read_spec_row(st, n) != RC_OK) continue;
    if (st.position[n] != 0 && in_range(st.position[n])) continue;
    const int fixed = n == 1 ? 1 : 0;
    if (st.position[n] == fixed && st.mode[n][0] == 'E') continue;
    st.position[n] = fixed;
    pf_sprintf(st.mode[n], "%s", "E");
    write_spec_row(st, n);
  }
  for (int n = 2; n <= kRows; ++n)
    if (st.position[n] == 1) pf_sprintf(st.mode[n], "%s", "V");
}

void show_edit_rows(QuickEdit& st) {
  for (int n = 1; n <= kRows; ++n) {
    const int p = st.position[n];
    if (p == 0) continue;
    (void)ci_var_put_double('S', kRowGroup, 1, p);
    (void)form_bind_var('S', kRowGroup, 2, st.mode[n]);
    (void)form_bind_var('S', kRowGroup, 3, st.captions[p]);
    (void)form_show_group(kRowGroup, n);
  }
}

// Blanks the field of every row that shows one.
void blank_fields(const QuickEdit& st) {
  for (int n = 1; n <= kRows; ++n)
    if (st.position[n] != 0) (void)form_blank_group(field_group(st.position[n]), n);
}

// Step 5: searches for the record that the locating field names (the key
// after the last one when it is blank). The record number, or 0 after
// message 5 or 33.
std::int32_t search_record(QuickEdit& st) {
  const int field = ci_position_field(st.position[1]);
  const int slot = st.position[1] == 1 ? st.by_number : st.by_name;
  char text[kFieldText] = {};
  if (dd_get_field(REC_GROUP_DATA, field, text, st.records) != RC_OK) return 0;
  const int text_len = st.key_len - 4;
  bool blank = true;
  for (int i = 0; i < text_len && text[i] != 0; ++i)
    if (text[i] != ' ') blank = false;
  std::int32_t found;
  if (blank) {
    std::memcpy(st.search_key, st.last_key, static_cast<std::size_t>(st.key_len));
    found = idx_search(st.search_key, st.key_len, 1, slot);
  } else {
    int len = static_cast<int>(std::strlen(text));
    if (st.position[1] == 2)
      while (len > 0 && text[len - 1] == ' ') --len;
    std::memset(st.search_key, 0, sizeof st.search_key);
    std::memcpy(st.search_key, text, static_cast<std::size_t>(len));
    found = idx_search(st.search_key, len, 0, slot);
  }
  if (found < 1) {
    std::memcpy(st.last_key, st.search_key, static_cast<std::size_t>(st.key_len));
    (void)msg_report(0, blank ? RC_SHORT : RC_KEY_NOT_FOUND, blank ? st.file_name : nullptr);
    return 0;
  }
  std::memcpy(st.last_key, st.search_key, static_cast<std::size_t>(st.key_len));
  return found;
}

// Entering the fields of rows 2-18: 0 past row 18, 45 back from the first
// row entered. A 'V' row is passed in the direction of travel.
int ci03_enter_fields(QuickEdit& st) {
  int n = 2;
  int direction = 1;
  for (;;) {
    if (n < 2) return RC_BACK;
    if (n > kRows) return RC_OK;
    if (st.position[n] == 0 || st.mode[n][0] == 'V') {
      n += direction;
      continue;
    }
    int status = direction < 0 ? -2 : 0;
    const int rc = form_enter(field_group(st.position[n]), n, &status);
    if (rc == RC_BACK) {
      direction = -1;
    } else if (rc == RC_OK) {
      direction = 1;
    } else {
      return RC_BACK;  // a store that failed (reported): nothing is written
    }
    n += direction;
  }
}

void ci03_show_fields(const QuickEdit& st) {
  for (int n = 1; n <= kRows; ++n)
    if (st.position[n] != 0) (void)form_show_group(field_group(st.position[n]), n);
}

// Step 7: the record found is locked and read, shown, entered and put. Any
// failure is reported and the record skipped with nothing written.
void edit_record(QuickEdit& st, std::int32_t recno) {
  st.recno = recno;
  st.lock_rc = lock_acquire_record(recno, st.records);
  if (st.lock_rc != RC_OK) {
    (void)msg_report(0, st.lock_rc, st.file_name);
    return;
  }
  const int rc = rec_op(REC_GROUP_DATA, &recno, st.records, 'g');
  if (rc != RC_OK) {
    (void)msg_report(0, rc, st.file_name);
    (void)lock_release_record(recno, st.records);
    return;
  }
  if (look_selected_record != 0) {  // a pick from the list: go on after it
    int len = 0;
    (void)idx_build_key(st.last_key, recno, st.records,
                        st.position[1] == 1 ? st.by_number : st.by_name, &len);
  }
  ci03_show_fields(st);
  if (ci03_enter_fields(st) == RC_OK) (void)rec_op(REC_GROUP_DATA, &recno, st.records, 'P');
  (void)lock_release_record(recno, st.records);
}

void ci03_edit(QuickEdit& st) {
  look_selected_record = 0;
  form_frame(0);
  (void)form_paint(kRowGroup);
  load_edit_spec(st);
  show_edit_rows(st);
  if (st.position[1] == 0 || st.position[2] == 0) {
    (void)msg_report(0, 462, nullptr);
    return;
  }
  st.key_len = st.position[1] == 1 ? kNumberKey : kNameKey;
  std::memset(st.last_key, ' ', static_cast<std::size_t>(st.key_len));
  std::memset(st.search_key, ' ', static_cast<std::size_t>(st.key_len));
  for (;;) {
    if (dd_clear_group(REC_GROUP_DATA, st.records) != RC_OK) return;
    look_selected_record = 0;
    int status = 0;
    const int rc = form_enter(field_group(st.position[1]), 1, &status);
    if (rc == RC_BACK) {
      blank_fields(st);
      return;
    }
    if (rc != RC_OK) continue;
    std::int32_t recno;
    if (look_selected_record != 0) {
      recno = look_selected_record;
    } else {
      recno = search_record(st);
      if (recno == 0) continue;
    }
    edit_record(st, recno);
    look_selected_record = 0;
    blank_fields(st);
  }
}

// --- specify ---------------------------------------------------------------

// Shows row n of the field list (groups 21 and 22).
void show_spec_row(QuickEdit& st, int n) {
  const int p = st.position[n];
  pf_sprintf(st.typed, "%2d", p);
  (void)form_bind_var('S', kSpecRow, 1, st.typed);
  (void)ci_var_put_double('S', kSpecRow, 2, p);
  (void)form_bind_var('S', kSpecRow, 3, st.captions[p]);
  (void)form_bind_var('S', kSpecMode, 2, st.mode[n]);
  (void)form_show_group(kSpecRow, n);
  (void)form_show_group(kSpecMode, n);
}

void ci03_show_spec(QuickEdit& st) {
  for (int n = 1; n <= kRows; ++n)
    if (st.position[n] != 0) show_spec_row(st, n);
  for (int n = 1; n <= kRows; ++n) {
    (void)form_bind_var('S', kChoices, 1, st.captions[n]);
    (void)form_show_group(kChoices, n);
  }
}

// Clears rows n..18 (position 0, mode 'V') on the screen and in memory.
void clear_rows_from(QuickEdit& st, int n) {
  for (; n <= kRows; ++n) {
    st.position[n] = 0;
    pf_sprintf(st.mode[n], "%s", "V");
    (void)form_blank_group(kSpecRow, n);
    (void)form_blank_group(kSpecMode, n);
  }
}

// Column 1 of row n: the position typed. 1 when a position was stored, 2
// when 'Q' ended the list, 0 when the column is asked again, 45 back.
int enter_position(QuickEdit& st, int n) {
  pf_sprintf(st.typed, "%2d", st.position[n]);
  (void)form_bind_var('S', kSpecRow, 1, st.typed);
  int status = 0;
  if (form_enter(kSpecRow, n, &status) == RC_BACK) return RC_BACK;
  const char* t = st.typed;
  while (*t == ' ') ++t;
  if (*t == 'Q') {
    if (n != 1) return 2;
    (void)msg_report(0, RC_INVALID, nullptr);
    return 0;
  }
  std::int32_t v = 0;
  if (num_parse_long(t, &v) != 0 || !in_range(v)) {
    (void)msg_report(0, RC_INVALID, nullptr);
    return 0;
  }
  if (n == 1 && v != 1 && v != 2) {
    (void)msg_report(0, 101, nullptr);
    return 0;
  }
  st.position[n] = static_cast<int>(v);
  show_spec_row(st, n);
  return 1;
}

// Editing the field list row by row, two columns a row: 0 keep, 45
// abandon.
int ci03_enter_spec(QuickEdit& st) {
  int n = 1;
  int column = 1;
  bool forward = true;
  for (;;) {
    if (n > kRows) return RC_OK;
    if (column == 1) {
      const int rc = enter_position(st, n);
      if (rc == RC_BACK) {
        if (n == 1) return RC_BACK;
        --n;
        column = 2;
        forward = false;
      } else if (rc == 1) {
        column = 2;
        forward = true;
      } else if (rc == 2) {
        if (msg_are_you_sure() == 1) {
          clear_rows_from(st, n);
          return RC_OK;
        }
        n = 1;
        column = 1;
        forward = true;
      }
      continue;
    }
    if (n == 1 || st.position[n] == 1) {
      if (!forward) {
        column = 1;
        continue;
      }
      pf_sprintf(st.mode[n], "%s", "V");
      show_spec_row(st, n);
      ++n;
      column = 1;
      continue;
    }
    (void)form_bind_var('S', kSpecMode, 2, st.mode[n]);
    int status = 0;
    if (form_enter(kSpecMode, n, &status) == RC_BACK) {
      column = 1;
      forward = false;
      continue;
    }
    ++n;
    column = 1;
    forward = true;
  }
}

// Opens file 6 in the mode given: 0, or the open's failure (reported).
int open_spec(QuickEdit& st, OpenMode mode) {
  FileListEntry files[] = {{static_cast<std::int16_t>(-CI_FILE_QUICK_EDIT), mode, &st.spec},
                           {0, 0, nullptr}};
  const int rc = dd_open_files("KXCI", ses_company, files);
  if (rc != RC_OK) (void)msg_report(0, RC_FILE_LOCKED, st.spec_name);
  return rc;
}

void close_spec(QuickEdit& st) {
  const int rc = rec_close(st.spec);
  if (rc != RC_OK) (void)msg_report(0, rc, st.spec_name);
  st.spec = -1;
}

// Reopens file 6 shared; a failure ends the program through the module menu.
void reopen_shared(QuickEdit& st) {
  FileListEntry files[] = {{CI_FILE_QUICK_EDIT, DD_SHARED, &st.spec}, {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
}

void ci03_specify(QuickEdit& st) {
  form_frame(0);
  (void)form_paint(kChoices);
  close_spec(st);
  if (open_spec(st, DD_EXCLUSIVE) != RC_OK) {
    reopen_shared(st);
    return;
  }
  for (std::int32_t n = 1; n <= kRows; ++n) {
    (void)read_spec_row(st, n);
    if (!in_range(st.position[n])) {
      st.position[n] = 0;
      pf_sprintf(st.mode[n], "%s", "E");
    }
  }
  ci03_show_spec(st);
  if (ci03_enter_spec(st) == RC_OK)
    for (std::int32_t n = 1; n <= kRows; ++n) write_spec_row(st, n);
  close_spec(st);
  reopen_shared(st);
}

// --- the menu -----------------------------------------------------------

[[noreturn]] void run_menu(QuickEdit& st) {
  static const char* const kItems[] = {"", "Edit", "Specify"};
  for (;;) {
    const int choice = menu_select(kItems, kSpecify, 0);
    if (choice == kEdit) {
      const int rc = acc_check(ses_module_code, ses_company, ACC_CHANGE);
      if (rc != RC_OK)
        (void)msg_report(0, rc, nullptr);
      else
        ci03_edit(st);
    } else if (choice == kSpecify) {
      ci03_specify(st);
    }
  }
}

}  // namespace

void KXCI03() {
  pf_sprintf(ses_module_code, "%s", "KXCI");
  pf_sprintf(ses_version, "%s", "03.00");
  ses_program_number = 3;
  pf_sprintf(ses_title, "%s", "Quick Edit");
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kRowGroup);
  QuickEdit st;
  FileListEntry files[] = {{CI_FILE_RECORDS, DD_SHARED, &st.records},
                           {CI_IDX_NUMBER, DD_SHARED, &st.by_number},
                           {CI_IDX_NAME, DD_SHARED, &st.by_name},
                           {CI_IDX_PROCESS_SEQUENCE, DD_SHARED, &st.sequence},
                           {CI_FILE_FIELD_DESCS, DD_LOOKUP, &st.captions_file},
                           {CI_FILE_QUICK_EDIT, DD_SHARED, &st.spec},
                           {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  pf_sprintf(st.file_name, "KXCI%s01.DAT", ses_company);
  pf_sprintf(st.spec_name, "KXCI%s06.DAT", ses_company);
  read_captions(st);
  run_menu(st);
}
