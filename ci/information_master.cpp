// KXCI01 "Information Master": adds, changes, deletes and shows the
// customer-information records one at a time, found by number or by name.
//
// Screens (program 1 of KXCISCFM.DAT), rows 3-20 for positions 1-18: group 1
// the captions of file 5, group 2 every field of the record (display only),
// group 3 variable 1 the number typed to add or to find, group 4 variable 1
// the name typed to find, group 5 the fields after the name, group 6 the
// notice "Name Already In Use", group 7 variable 1 the name entered.
//
// Files: 1-5 shared (file 1 with its key areas 2 number, 3 name and 4 the
// process sequence; file 5 the captions).
//
// Locks: a record found for Change or Delete is locked (one try) before it
// is read with the non-waiting get and unlocked once it is written, deleted
// or left, before the next record is located; no lock outlives its step. An
// add holds record 0 of file 5 and then record 0 of file 1 (each waited for)
// only around the last search for the number and the add itself, so two
// stations adding one number serialise and the second is refused with 100.
// At start a free caption record of file 5 is locked while its default
// caption is put in place.
//
// Writes: file 1 ('A', 'P', 'D' with their keys); file 5 records 1-18 that
// were free (field 23 only).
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
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"

namespace {

constexpr int kNumberLen = 6;
constexpr int kNameLen = 30;
constexpr int kNumberKey = kNumberLen + 4;
constexpr int kNameKey = kNameLen + 4;
constexpr int kSearchSize = 50;
constexpr int kNameSize = 36;

// Screen groups.
constexpr int kCaptions = 1;
constexpr int kRecord = 2;
constexpr int kNumberEntry = 3;
constexpr int kNameSearch = 4;
constexpr int kOtherFields = 5;
constexpr int kNotice = 6;
constexpr int kNameEntry = 7;

// Menu items.
constexpr int kAdd = 1;
constexpr int kChange = 2;
constexpr int kDelete = 3;
constexpr int kView = 4;
constexpr int kSure = 5;

constexpr int kByNumber = 1;
constexpr int kByName = 2;

struct Master {
  int records = -1;  // file 1 and its key areas
  int by_number = -1;
  int by_name = -1;
  int sequence = -1;
  int captions = -1;  // file 5
  std::int32_t recno = 0;
  int mode = kByNumber;
  std::uint8_t last_number[kNumberKey + 1] = {};
  std::uint8_t last_name[kNameKey + 1] = {};
  bool sure = true;
  alignas(8) char search[kSearchSize] = {};
  alignas(8) char name[kNameSize] = {};
  alignas(8) char number[kNumberLen + 2] = {};
  char file_name[16] = {};
};

// --- start -------------------------------------------------------------

// Puts the default caption into a free record of file 5 under its lock.
void create_caption(Master& st, std::int32_t n) {
  if (lock_acquire_record_wait(n, st.captions) != RC_OK) return;
  if (rec_is_free(n, st.captions) == RC_OK && dd_clear_group(REC_GROUP_DATA, st.captions) == 0 &&
      dd_put_field(REC_GROUP_DATA, CI_DESC_CAPTION, CI_DEFAULT_CAPTIONS[n], st.captions) == 0)
    (void)rec_op(REC_GROUP_DATA, &n, st.captions, 'P');
  else
    (void)rec_op(REC_GROUP_DATA, &n, st.captions, 'G');
  (void)lock_release_record(n, st.captions);
}

// Shows the 18 captions, creating those whose record is free.
void show_captions(Master& st) {
  for (std::int32_t n = 1; n <= CI_POSITIONS; ++n) {
    if (rec_is_free(n, st.captions) == RC_OK)
      create_caption(st, n);
    else if (rec_op(REC_GROUP_DATA, &n, st.captions, 'G') != RC_OK)
      continue;
    (void)form_show_group(kCaptions, n);
  }
}

// --- locating a record --------------------------------------------------

int index_slot(const Master& st) { return st.mode == kByNumber ? st.by_number : st.by_name; }
int key_length(const Master& st) { return st.mode == kByNumber ? kNumberKey : kNameKey; }
std::uint8_t* last_key(Master& st) { return st.mode == kByNumber ? st.last_number : st.last_name; }

// The search text preloaded with the text of the last key of the mode.
void preload_search(Master& st) {
  const int len = key_length(st) - 4;
  std::memset(st.search, 0, sizeof st.search);
  std::memcpy(st.search, last_key(st), static_cast<std::size_t>(len));
  for (int i = len - 1; i >= 0 && (st.search[i] == ' ' || st.search[i] == 0); --i) st.search[i] = 0;
}

// Searches the index of the mode: the key after the last one for a blank
// text, else the typed text over its length. The record number (> 0), the
// last key replaced; else nothing found, reported (5 or 33).
std::int32_t search_index(Master& st) {
  std::uint8_t key[kNameKey + 1] = {};
  const int key_len = key_length(st);
  const bool next = buf_is_blank(st.search) != 0;
  std::int32_t found;
  if (next) {
    std::memcpy(key, last_key(st), static_cast<std::size_t>(key_len));
    found = idx_search(key, key_len, 1, index_slot(st));
  } else {
    int len = static_cast<int>(std::strlen(st.search));
    if (len > key_len - 4) len = key_len - 4;
    std::memcpy(key, st.search, static_cast<std::size_t>(len));
    found = idx_search(key, len, 0, index_slot(st));
  }
  if (found < 1) {
    (void)msg_report(0, next ? RC_SHORT : RC_KEY_NOT_FOUND, next ? st.file_name : nullptr);
    return 0;
  }
  std::memcpy(last_key(st), key, static_cast<std::size_t>(key_len));
  return found;
}

// Locks (when asked) and reads the record: 0, or the failure reported and
// nothing left locked.
int read_found(Master& st, std::int32_t recno, int lock) {
  if (lock != 0) {
    const int rc = lock_acquire_record(recno, st.records);
    if (rc != RC_OK) {
      (void)msg_report(0, rc, st.file_name);
      return rc;
    }
  }
  const int rc = rec_op(REC_GROUP_DATA, &recno, st.records, 'g');
  if (rc != RC_OK) {
    (void)msg_report(0, rc, st.file_name);
    if (lock != 0) (void)lock_release_record(recno, st.records);
  }
  return rc;
}

// Both last keys built whole from the record shown, so that Enter goes on
// from it in either index.
void keep_last_keys(Master& st, std::int32_t recno) {
  int len = 0;
  (void)idx_build_key(st.last_number, recno, st.records, st.by_number, &len);
  (void)idx_build_key(st.last_name, recno, st.records, st.by_name, &len);
}

// Finds and reads one record (locked when lock is 1) and shows it: 0, or 45
// when the user backs out of the search field.
int ci01_locate(Master& st, int lock) {
  for (;;) {
    const int group = st.mode == kByNumber ? kNumberEntry : kNameSearch;
    preload_search(st);
    (void)form_bind_var('S', group, 1, st.search);
    look_selected_record = 0;
    int status = 0;
    const int rc = form_enter(-group, 1, &status);
    if (rc == RC_BACK) return RC_BACK;
    if (rc != RC_OK) continue;
    std::int32_t recno = 0;
    if (look_selected_record != 0) {
      recno = look_selected_record;
      look_selected_record = 0;
    } else if (status == -1) {
      st.mode = st.mode == kByNumber ? kByName : kByNumber;
      continue;
    } else {
      recno = search_index(st);
      if (recno == 0) continue;
    }
    if (read_found(st, recno, lock) != RC_OK) continue;
    keep_last_keys(st, recno);
    st.recno = recno;
    (void)form_show_group(kRecord, 1);
    return RC_OK;
  }
}

// --- add and change ------------------------------------------------------

// Paints the notice when another record has the name in the buffer, else
// blanks it. The current record may be the first of its name: the key after
// it is looked at too.
void ci01_check_duplicate_name(Master& st) {
  char name[kNameLen + 1] = {};
  if (dd_get_field(REC_GROUP_DATA, CI_FLD_NAME, name, st.records) != 0) return;
  std::uint8_t key[kNameKey + 1] = {};
  std::memcpy(key, name, kNameLen);
  std::int32_t found = idx_search(key, kNameLen, 0, st.by_name);
  if (found > 0 && found == st.recno) {
    found = idx_search(key, kNameKey, 1, st.by_name);
    if (found > 0 && std::memcmp(key, name, kNameLen) != 0) found = 0;
  }
  if (found > 0 && found != st.recno)
    (void)form_paint(kNotice);
  else
    form_frame(kNotice);
}

// The number key text: the number blank-padded to its 6 characters.
void number_key(const char* number, std::uint8_t* key) {
  std::memset(key, 0, kNumberKey + 1);
  std::memset(key, ' ', kNumberLen);
  const std::size_t n = std::strlen(number);
  std::memcpy(key, number, n < kNumberLen ? n : kNumberLen);
}

// Whether the number is on file: 0 not, 100 on file (reported), or the
// index's code (reported, naming the file).
int number_on_file(Master& st, const char* number) {
  std::uint8_t key[kNumberKey + 1];
  number_key(number, key);
  const std::int32_t found = idx_search(key, kNumberLen, 0, st.by_number);
  if (found > 0) return msg_report(0, 100, nullptr);
  if (found == -RC_KEY_NOT_FOUND) return 0;
  return msg_report(0, static_cast<int>(-found), st.file_name);
}

// Add, step 1: the number, refused when blank or on file. 0 with the
// cleared record holding it, or 45.
int enter_new_number(Master& st) {
  for (;;) {
    std::memset(st.number, 0, sizeof st.number);
    (void)form_bind_var('S', kNumberEntry, 1, st.number);
    int status = 0;
    const int rc = form_enter(kNumberEntry, 1, &status);
    if (rc == RC_BACK) return RC_BACK;
    if (rc != RC_OK) continue;
    if (buf_is_blank(st.number) != 0) {
      (void)msg_report(0, RC_INVALID, nullptr);
      continue;
    }
    if (number_on_file(st, st.number) != 0) continue;
    if (dd_clear_group(REC_GROUP_DATA, st.records) != 0) continue;
    if (dd_put_field(REC_GROUP_DATA, CI_FLD_NUMBER, st.number, st.records) != 0) continue;
    st.recno = 0;
    (void)form_show_group(kRecord, 1);
    return RC_OK;
  }
}

// Step 2: the name, stored in the record and checked. 0 or 45.
int enter_name(Master& st) {
  std::memset(st.name, 0, sizeof st.name);
  if (dd_get_field(REC_GROUP_DATA, CI_FLD_NAME, st.name, st.records) != 0) return RC_BACK;
  (void)form_bind_var('S', kNameEntry, 1, st.name);
  int status = 0;
  const int rc = form_enter(kNameEntry, 1, &status);
  if (rc != RC_OK) return RC_BACK;
  if (dd_put_field(REC_GROUP_DATA, CI_FLD_NAME, st.name, st.records) != 0) return RC_BACK;
  ci01_check_duplicate_name(st);
  return RC_OK;
}

// Step 4 of Add: under the locks of record 0 of file 5 and of file 1 the
// number is searched again and the record added unless it is on file now.
void add_record(Master& st) {
  std::uint8_t key[kNameKey + 1] = {};
  int len = 0;
  if (idx_build_key(key, 0, st.records, st.by_number, &len) != 0) return;
  char number[kNumberLen + 1] = {};
  std::memcpy(number, key, kNumberLen);
  int rc = lock_acquire_record_wait(0, st.captions);
  if (rc != RC_OK) {
    (void)msg_report(0, rc, st.file_name);
    return;
  }
  rc = lock_acquire_record_wait(0, st.records);
  if (rc == RC_OK) {
    if (number_on_file(st, number) == 0) {
      std::int32_t recno = 0;
      (void)rec_op(REC_GROUP_DATA, &recno, st.records, 'A');
    }
    (void)lock_release_record(0, st.records);
  } else {
    (void)msg_report(0, rc, st.file_name);
  }
  (void)lock_release_record(0, st.captions);
}

// Step 5 (and the way back to step 1): the record and the notice blanked.
void blank_record() {
  (void)form_blank_group(kRecord, 1);
  form_frame(kNotice);
}

// Add or Change, as steps that Escape walks back.
void ci01_add_change(Master& st, bool add) {
  int step = 1;
  for (;;) {
    if (step == 1) {
      const int rc = add ? enter_new_number(st) : ci01_locate(st, 1);
      if (rc == RC_BACK) return;
      step = 2;
    } else if (step == 2) {
      if (enter_name(st) == RC_OK) {
        step = 3;
        continue;
      }
      if (!add) (void)lock_release_record(st.recno, st.records);
      blank_record();
      step = 1;
    } else if (step == 3) {
      int status = 0;
      step = form_enter(kOtherFields, 1, &status) == RC_BACK ? 2 : 4;
    } else {
      if (st.sure && msg_are_you_sure() == 0) {
        step = 2;
        continue;
      }
      if (add) {
        add_record(st);
      } else {
        std::int32_t recno = st.recno;
        (void)rec_op(REC_GROUP_DATA, &recno, st.records, 'P');
        (void)lock_release_record(st.recno, st.records);
      }
      blank_record();
      step = 1;
    }
  }
}

// --- delete and view ----------------------------------------------------

void ci01_delete(Master& st) {
  while (ci01_locate(st, 1) == RC_OK) {
    std::int32_t recno = st.recno;
    if (!st.sure || msg_are_you_sure() == 1) (void)rec_op(REC_GROUP_DATA, &recno, st.records, 'D');
    (void)lock_release_record(st.recno, st.records);
    (void)form_blank_group(kRecord, 1);
  }
}

void ci01_view(Master& st) {
  while (ci01_locate(st, 0) == RC_OK) {
  }
}

// --- the menu -----------------------------------------------------------

void ci01_toggle_sure(Master& st, const char** items) {
  st.sure = !st.sure;
  items[kSure] = st.sure ? "Turn Sure Off" : "Turn Sure On";
}

// Whether the operation's access code lets the user in (a refusal reported).
bool allowed(int operation) {
  const int rc = acc_check(ses_module_code, ses_company, operation);
  if (rc == RC_OK) return true;
  (void)msg_report(0, operation == ACC_DELETE ? RC_ACCESS : rc, nullptr);
  return false;
}

[[noreturn]] void run_menu(Master& st) {
  const char* items[] = {"", "Add", "Change", "Delete", "View", "Turn Sure Off"};
  for (;;) {
    const int choice = menu_select(items, kSure, 0);
    if (choice == kAdd && allowed(ACC_ADD)) {
      ci01_add_change(st, true);
    } else if (choice == kChange && allowed(ACC_CHANGE)) {
      ci01_add_change(st, false);
    } else if (choice == kDelete && allowed(ACC_DELETE)) {
      ci01_delete(st);
    } else if (choice == kView) {
      ci01_view(st);
    } else if (choice == kSure) {
      ci01_toggle_sure(st, items);
    }
  }
}

}  // namespace

void KXCI01() {
  pf_sprintf(ses_module_code, "%s", "KXCI");
  pf_sprintf(ses_version, "%s", "03.00");
  ses_program_number = 1;
  pf_sprintf(ses_title, "%s", "Information Master");
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kCaptions);
  (void)form_paint(kRecord);
  Master st;
  FileListEntry files[] = {{CI_FILE_RECORDS, DD_SHARED, &st.records},
                           {CI_IDX_NUMBER, DD_SHARED, &st.by_number},
                           {CI_IDX_NAME, DD_SHARED, &st.by_name},
                           {CI_IDX_PROCESS_SEQUENCE, DD_SHARED, &st.sequence},
                           {CI_FILE_FIELD_DESCS, DD_SHARED, &st.captions},
                           {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  pf_sprintf(st.file_name, "KXCI%s01.DAT", ses_company);
  show_captions(st);
  run_menu(st);
}
