// KXCI08 "Description Master": the user names the eighteen positions of the
// customer-information record; every program of the module shows these
// captions beside the fields and prints them in its report headings.
//
// Screens (program 8 of KXCISCFM.DAT): group 2 the labels and position
// numbers, group 1 the caption of position n on row n (data field 23 of
// file 5, entered straight into the record buffer).
//
// Files: file 5 exclusive for the whole run, so no other station reads or
// writes a caption meanwhile (its KXCI01 and KXCI08 cannot open the file).
// A free caption record is given its default caption at start; Change
// writes each row's record as the user leaves it forward. Nothing is locked.
#include <cstdint>

#include "ci/ci_programs.h"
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
#include "lib/ses.h"

namespace {

constexpr int kCaptions = 1;
constexpr int kLabels = 2;

struct Descriptions {
  int captions = -1;  // file 5
};

// Reads record n into the buffer and shows it on row n.
void show_row(Descriptions& st, std::int32_t n) {
  if (rec_op(REC_GROUP_DATA, &n, st.captions, 'G') == RC_OK) (void)form_show_group(kCaptions, n);
}

// Every free caption record gets its position's default caption, put at its
// number; each row is shown.
void ci08_init_captions(Descriptions& st) {
  for (std::int32_t n = 1; n <= CI_POSITIONS; ++n) {
    if (rec_is_free(n, st.captions) == RC_OK) {
      if (dd_clear_group(REC_GROUP_DATA, st.captions) == RC_OK &&
          dd_put_field(REC_GROUP_DATA, CI_DESC_CAPTION, CI_DEFAULT_CAPTIONS[n], st.captions) ==
              RC_OK)
        (void)rec_op(REC_GROUP_DATA, &n, st.captions, 'P');
    }
    show_row(st, n);
  }
}

// Rows 1-18 in turn, each read, entered and put; 45 goes back a row without
// writing the one left (shown again as it stands on file), from row 1 back
// to the menu.
void ci08_edit_captions(Descriptions& st) {
  std::int32_t n = 1;
  while (n <= CI_POSITIONS) {
    if (rec_op(REC_GROUP_DATA, &n, st.captions, 'G') != RC_OK) return;
    int status = 0;
    if (form_enter(kCaptions, n, &status) == RC_BACK) {
      show_row(st, n);
      if (n == 1) return;
      --n;
      continue;
    }
    if (rec_op(REC_GROUP_DATA, &n, st.captions, 'P') != RC_OK) return;
    ++n;
  }
}

[[noreturn]] void run_menu(Descriptions& st) {
  static const char* const kItems[] = {"", "Change"};
  for (;;) {
    if (menu_select(kItems, 1, 0) != 1) continue;
    const int rc = acc_check(ses_module_code, ses_company, ACC_CHANGE);
    if (rc != RC_OK)
      (void)msg_report(0, rc, nullptr);
    else
      ci08_edit_captions(st);
  }
}

}  // namespace

void KXCI08() {
  pf_sprintf(ses_module_code, "%s", "KXCI");
  pf_sprintf(ses_version, "%s", "03.00");
  ses_program_number = 8;
  pf_sprintf(ses_title, "%s", "Description Master");
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kLabels);
  Descriptions st;
  FileListEntry files[] = {{CI_FILE_FIELD_DESCS, DD_EXCLUSIVE, &st.captions}, {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  ci08_init_captions(st);
  run_menu(st);
}
