// The module menu of order entry, billing and customer information, and its
// program help (see oe_menu.h).
#include "oe/oe_menu.h"

#include "oe/oe_programs.h"

#include <cstdint>
#include <cstring>

#include "lib/date.h"
#include "lib/edit.h"
#include "lib/form.h"
#include "lib/hlp.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"

const ModuleMenuValues OE00_ORDER_ENTRY = {"Order Entry", "KXOE", 54, {{1, 9}, {50, 53}}};

namespace {

constexpr const char* kVersion = "03.00";
constexpr int kSetupRecord = 1;
constexpr int kPathCap = 512;
constexpr const char* kHelpPrompt = "Select Program Number    ";
constexpr int kHelpRow = 22;
constexpr char kLibraryHelpTopic = 'I';

// The company file's name without its directory ("KXOE01DS.DAT") and with it.
void company_file(char (&name)[16], char (&path)[kPathCap]) {
  pf_sprintf(name, "%4s%2sDS.DAT", ses_module_code, ses_company);
  pf_sprintf(path, "%s%s", ses_env_dir("QUSER"), name);
}

// Reads the program-setup record of the company file: 0, or the open or read
// code (the file is closed either way).
int read_setup(std::uint8_t* setup, char (&name)[16]) {
  char path[kPathCap];
  company_file(name, path);
  int slot = -1;
  int rc = rec_open(path, 0, &slot);
  if (rc != RC_OK) return rc;
  rc = rec_read(setup, kSetupRecord, SES_COMPANY_RECORD_SIZE, slot);
  (void)rec_close(slot);
  return rc;
}

// Marks the module's own program as not set up in the company's program-setup
// record. A company file that cannot be opened is passed over silently.
void clear_setup_byte(int byte) {
  if (byte < 0 || byte >= SES_COMPANY_RECORD_SIZE) return;
  char name[16];
  char path[kPathCap];
  company_file(name, path);
  int slot = -1;
  if (rec_open(path, 0, &slot) != RC_OK) return;
  std::uint8_t setup[SES_COMPANY_RECORD_SIZE];
  if (rec_read(setup, kSetupRecord, SES_COMPANY_RECORD_SIZE, slot) == RC_OK && setup[byte] != 0) {
    setup[byte] = 0;
    (void)rec_write(setup, kSetupRecord, SES_COMPANY_RECORD_SIZE, slot);
  }
  (void)rec_close(slot);
}

// The frame, the header line and group 1 of the menu screen.
void paint_menu() {
  form_frame(0);
  (void)form_paint(1);
}

// Whether the station's working date reads "00/00/00" (checked on a copy).
bool working_date_missing() {
  char saved[SES_SCRATCH_SIZE];
  std::memcpy(saved, ses_scratch_text, sizeof saved);
  pf_sprintf(ses_scratch_text, "%s", ses_work_date_text);
  (void)date_check();
  const bool missing = std::strcmp(ses_scratch_text, DATE_INVALID_TEXT) == 0;
  std::memcpy(ses_scratch_text, saved, sizeof saved);
  return missing;
}

// The value of an answer of one or two digits (blanks around them allowed),
// else -1.
int number_of(const char* text) {
  int v = -1;
  int digits = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == ' ') {
      if (digits > 0 && p[1] != 0 && p[1] != ' ') return -1;
      continue;
    }
    if (*p < '0' || *p > '9' || ++digits > 2) return -1;
    v = (v < 0 ? 0 : v * 10) + (*p - '0');
  }
  return v;
}

}  // namespace

bool oe00_starts_program(const ModuleMenuValues& values, int n) {
  for (const auto& r : values.ranges) {
    if (n >= r[0] && n <= r[1]) return true;
  }
  return false;
}

int oe00_program_help() {
  std::uint8_t setup[SES_COMPANY_RECORD_SIZE];
  char name[16];
  const int rc = read_setup(setup, name);
  if (rc != RC_OK) {
    (void)msg_report(OE00_SECTION_HELP_FILE, rc, name);
    return rc;
  }
  const int col = static_cast<int>(std::strlen(kHelpPrompt));
  for (;;) {
    (void)scr_clear_line(kHelpRow);
    (void)scr_print_at(kHelpRow, 0, 0, "%s", kHelpPrompt);
    char answer[3] = "";
    const int key = edit_field(kHelpRow, col + 80, SCR_INPUT, -2, answer);
    if (key == RC_HELP) {
      (void)hlp_show(0, 0, kLibraryHelpTopic, 0);
      continue;
    }
    if (key == RC_BACK) return RC_BACK;
    const int n = key == 0 || key == -45 ? number_of(answer) : -1;
    if (n > 0 && n < SES_COMPANY_RECORD_SIZE && setup[n] != 0) {
      (void)hlp_show(0, n, HLP_STANDARD_KEYS, 0);
      return 0;
    }
    (void)msg_report(0, RC_INVALID, kHelpPrompt);
  }
}

void oe00_module_menu(const ModuleMenuValues& values) {
  pf_sprintf(ses_title, "%s", values.title);
  pf_sprintf(ses_module_code, "%s", values.module);
  pf_sprintf(ses_version, "%s", kVersion);
  ses_program_number = 0;
  (void)pgm_startup();
  (void)form_load_screens();
  paint_menu();
  if (working_date_missing()) {
    (void)ses_enter_date();
    paint_menu();
  }
  clear_setup_byte(values.setup_byte);
  static const char* const kItems[] = {"", "Help", "Date", "New", "#"};
  constexpr int kCount = 4;
  for (;;) {
    const int choice = menu_select(kItems, kCount, 2);
    if (choice == 1) {
      (void)oe00_program_help();
    } else if (choice == 2 || choice == 3) {
      (void)(choice == 2 ? ses_enter_date() : ses_enter_company());
      if (!msg_shown) form_frame(-2);
    } else if (choice >= kCount) {
      const int n = choice - kCount;
      if (n == 0) pgm_chain("MAINMENU");
      if (oe00_starts_program(values, n)) {
        char next[8];
        pf_sprintf(next, "P%02d", n);
        pgm_chain(next);
      }
      (void)msg_report(0, RC_INVALID, nullptr);
    }
  }
}

void KXOE00() { oe00_module_menu(OE00_ORDER_ENTRY); }
