// The program and station context (see ses.h for the files and their bytes).
//
// Invariants:
// - ses_station_record is loaded once per process (ses_station_setup does
//   nothing once ses_screen_active is set); the system writes back only the
//   working and stamp dates, the last company and the system record's date
//   format, each time from the file's own record read under an exclusive
//   open, so fields that the process changed in memory (the display type) are
//   never written.
// - UTCONFIG.DAT is opened shared to read and exclusively to write, never
//   held across a dialog; a station that meets another station's exclusive
//   open waits, sleeping between tries, and only a share-mode conflict is
//   waited for (a refusal of the system is answered at once).
// - UTAPPLTB.DAT is changed only under an exclusive open. When it is missing
//   it is created exclusively; an empty file (one that a station has just
//   created) gets its header {1, 0, 0, 0} from whoever opens it first, so two
//   stations that both find it missing neither fail nor wipe the other's
//   record.
#include "lib/ses.h"

#include <cstdlib>
#include <cstring>

#include "lib/acc.h"
#include "lib/date.h"
#include "lib/edit.h"
#include "lib/form.h"
#include "lib/hlp.h"
#include "lib/kbd.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/sys.h"
#include "platform/os_file.h"

char ses_module_code[5];
char ses_version[6];
int ses_program_number;
char ses_title[25];
char ses_company[3];
int ses_screen_active;
char ses_scratch_text[SES_SCRATCH_SIZE];
std::uint8_t ses_station_record[SES_STATION_RECORD_SIZE];
int ses_date_format;
int ses_date_order;
char ses_work_date_text[9];
std::uint8_t ses_company_record[SES_COMPANY_RECORD_SIZE];
std::uint8_t ses_printer_record[SES_STATION_RECORD_SIZE];

namespace {

constexpr const char* kConfigFile = "UTCONFIG.DAT";
constexpr const char* kAppFile = "UTAPPLTB.DAT";
constexpr const char* kNoDate = "00/00/00";
constexpr int kHeaderSize = 16;
// Tries (about a millisecond apart) before a station that waits for
// UTCONFIG.DAT says so, and before an exclusive open gives up.
constexpr int kTellAfterTries = 250;
constexpr int kExclusiveTries = 2000;
constexpr int kLongWaitDelays = 10;  // delays between tries once the wait is told

using Path = char[160];

std::int32_t get_be32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

void put_be32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
}

void user_path(Path& path, const char* name) {
  pf_sprintf(path, "%s%s", ses_env_dir("QUSER"), name);
}

int station_recno() { return sys_station_number() + 1; }

// 1 when the third and fourth letters of the module are `pair`.
bool module_pair(const char* module, const char* pair) {
  return std::strlen(module) >= 4 && module[2] == pair[0] && module[3] == pair[1];
}

bool blank_text(const std::uint8_t* p, int width) {
  for (int i = 0; i < width && p[i]; ++i)
    if (p[i] != ' ') return false;
  return true;
}

// Copies a text into a field of `width` bytes, NUL-terminated within it.
void put_text(std::uint8_t* field, int width, const char* text) {
  std::memset(field, 0, static_cast<std::size_t>(width));
  std::memcpy(field, text, strnlen(text, static_cast<std::size_t>(width - 1)));
}

// The date routines read the configured order from ses_date_format.

// A month-first date text of the station record into the configured order;
// "00/00/00" for one that is not a date text.
void month_first_to_configured(const std::uint8_t* stored, char* out) {
  char text[9];
  std::memcpy(text, stored, 8);
  text[8] = 0;
  bool ok = std::strlen(text) == 8;
  for (int i : {0, 1, 3, 4, 6, 7}) ok = ok && text[i] >= '0' && text[i] <= '9';
  if (!ok || (text[0] == '0' && text[1] == '0')) {
    std::memcpy(out, kNoDate, 9);
    return;
  }
  const int format = ses_date_format;
  ses_date_format = 1;
  const std::int32_t day = date_to_day(text);
  ses_date_format = format;
  std::memcpy(out, date_from_day(day), 9);
  out[8] = 0;
}

// A date text in the configured order into a month-first text.
void configured_to_month_first(const char* text, char* out) {
  const std::int32_t day = date_to_day(text);
  const int format = ses_date_format;
  ses_date_format = 1;
  std::memcpy(out, date_from_day(day), 9);
  ses_date_format = format;
  out[8] = 0;
}

void show_locked_wait() {
  pf_printf("\n\aThe %s file is locked. Another station may be", kConfigFile);
  pf_printf("\nusing Utility Program 2, Specify Station. Processing");
  pf_printf("\nwill continue as soon as the file is unlocked.");
  pf_printf("\n         Press 'Q' to Quit\n");
}

// Opens UTCONFIG.DAT shared, waiting while another station holds it
// exclusively; 'Q' while waiting ends the run. Another station holds it only
// for a read and a write, so the waiting text is shown only when the wait
// lasts (a program of another station would otherwise flash it). A 7 that
// no other station causes (no right to the file, a read-only file system, a
// folder of that name) is answered at once: it never goes away.
int open_config_waiting(int* slot) {
  Path path;
  user_path(path, kConfigFile);
  for (int tries = 0;; ++tries) {
    const int rc = rec_open(path, 0, slot);
    if (rc != RC_FILE_LOCKED || !rec_open_conflict()) return rc;
    if (tries == kTellAfterTries) show_locked_wait();
    if (tries >= kTellAfterTries && kbd_get_key(-1) != 0) {
      const int key = kbd_get_key(0);
      if (key == 'Q' || key == 'q') sys_exit(0);
    }
    // A wait that lasts tries less often: the station idles, it does not spin.
    for (int d = tries >= kTellAfterTries ? kLongWaitDelays : 1; d > 0; --d) sys_delay();
  }
}

// Opens UTCONFIG.DAT exclusively, waiting a little while another station
// holds it (its holders keep it only for a read and a write); a refusal of
// the system is answered at once.
int open_config_exclusive(int* slot) {
  Path path;
  user_path(path, kConfigFile);
  for (int tries = 0;; ++tries) {
    const int rc = rec_open(path, 1, slot);
    if (rc != RC_FILE_LOCKED || !rec_open_conflict() || tries >= kExclusiveTries) return rc;
    sys_delay();
  }
}

// The end of the run for a UTCONFIG.DAT that the system refuses (not
// another station's hold, not a missing file): the file and the reason on
// the console, status 1.
[[noreturn]] void config_unusable(const char* path, int rc) {
  const int err = os_file_errno();
  pf_printf("\n\n\aThe station configuration cannot be opened: %s (code %d).",
            err != 0 ? os_error_text(err) : "refused", rc);
  pf_printf("\n%s", path);
  pf_printf("\nNo other station holds it: correct the file, its folder (QUSER) or");
  pf_printf("\nits access rights and re-try.");
  pf_printf("\nExiting to Operating System.\n");
  sys_fatal_exit();
}

// Gives an empty UTAPPLTB.DAT its header {1, 0, 0, 0}; leaves a file with a
// header alone. 0 or the read or write code.
int init_app_table_if_empty(int slot) {
  std::uint8_t head[kHeaderSize];
  const int rc = rec_read(head, 0, kHeaderSize, slot);
  if (rc != RC_SHORT) return rc;
  std::uint8_t rec0[SES_APP_RECORD_SIZE] = {};
  put_be32(rec0, 1);
  return rec_write(rec0, 0, SES_APP_RECORD_SIZE, slot);
}

// Opens UTAPPLTB.DAT exclusively, creating it when missing.
int open_app_table_exclusive(int* slot) {
  Path path;
  user_path(path, kAppFile);
  for (;;) {
    int rc = rec_open(path, 1, slot);
    if (rc == RC_OK) rc = init_app_table_if_empty(*slot);
    if (rc == RC_NOT_FOUND) rc = ses_create_app_table(slot);
    if (rc == RC_OK) return RC_OK;
    const bool conflict = rc == RC_FILE_LOCKED && rec_open_conflict();
    if (*slot != -1) rec_close(*slot);
    *slot = -1;
    if (!conflict && rc != RC_EXISTS) return rc;
    sys_delay();
  }
}

void set_app_entry(std::uint8_t* rec, const char* company) {
  std::uint8_t* e = rec + 5 + 3 * sys_station_number();
  e[0] = static_cast<std::uint8_t>(company[0]);
  e[1] = static_cast<std::uint8_t>(company[1]);
  e[2] = 0;
}

bool free_mark(const std::uint8_t* rec) {
  for (int i = 0; i < 6; ++i)
    if (rec[i] != 0xFF) return false;
  return true;
}

bool app_module_is(const std::uint8_t* rec, const char* module) {
  char stored[6];
  std::memcpy(stored, rec, 5);
  stored[5] = 0;
  return std::strcmp(stored, module) == 0;
}

// Appends {module, the company for every station} as record highest + 1 and
// writes the header {n + 1, n, n, n}.
int append_app_record(int slot, std::int32_t highest, const char* module, const char* company) {
  std::uint8_t rec[SES_APP_RECORD_SIZE] = {};
  put_text(rec, 5, module);
  for (int s = 0; s < SES_STATIONS; ++s) {
    rec[5 + 3 * s] = static_cast<std::uint8_t>(company[0]);
    rec[6 + 3 * s] = static_cast<std::uint8_t>(company[1]);
  }
  const std::int32_t n = highest + 1;
  int rc = rec_write(rec, n, SES_APP_RECORD_SIZE, slot);
  if (rc != RC_OK) return rc;
  std::uint8_t head[kHeaderSize];
  put_be32(head, n + 1);
  put_be32(head + 4, n);
  put_be32(head + 8, n);
  put_be32(head + 12, n);
  return rec_write(head, 0, kHeaderSize, slot);
}

// Sets this station's entry of the module's record (every record for a blank
// module), appending a record for a module that has none.
int update_app_table(int slot, const char* module, const char* company) {
  std::uint8_t head[kHeaderSize];
  int rc = rec_read(head, 0, kHeaderSize, slot);
  if (rc != RC_OK) return rc;
  const std::int32_t highest = get_be32(head + 12);
  const bool all = module[0] == 0 || module[0] == ' ';
  std::uint8_t rec[SES_APP_RECORD_SIZE];
  for (std::int32_t n = 1; n <= highest; ++n) {
    rc = rec_read(rec, n, SES_APP_RECORD_SIZE, slot);
    if (rc != RC_OK) return rc;
    if (free_mark(rec)) continue;
    if (!all && !app_module_is(rec, module)) continue;
    set_app_entry(rec, company);
    rc = rec_write(rec, n, SES_APP_RECORD_SIZE, slot);
    if (rc != RC_OK || !all) return rc;
  }
  return all ? RC_OK : append_app_record(slot, highest, module, company);
}

// "00": the module's own files, no company's.
bool is_no_company(const char* code) { return code[0] == '0' && code[1] == '0' && code[2] == 0; }

void company_file(Path& path, const char* module, const char* company) {
  pf_sprintf(path, "%s%4s%2sDS.DAT", ses_env_dir("QUSER"), module, company);
}

}  // namespace

const char* ses_env_dir(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void ses_date_text(char* out) {
  month_first_to_configured(ses_station_record + SES_ST_WORK_DATE, out);
}

void ses_format_working_date() { ses_date_text(ses_work_date_text); }

void ses_run_setup_utility(int code) {
  if (code != 0) msg_report(50, code, kConfigFile);
  pgm_chain("PUTIL02");
}

int ses_station_setup() {
  if (ses_screen_active) return RC_OK;
  int slot = -1;
  int rc = open_config_waiting(&slot);
  if (rc == RC_NOT_FOUND) ses_run_setup_utility(0);
  if (rc != RC_OK) {
    Path path;
    user_path(path, kConfigFile);
    config_unusable(path, rc);
  }
  std::uint8_t system[SES_STATION_RECORD_SIZE];
  rc = rec_read(system, 0, SES_STATION_RECORD_SIZE, slot);
  if (rc == RC_OK)
    rc = rec_read(ses_station_record, station_recno(), SES_STATION_RECORD_SIZE, slot);
  rec_close(slot);
  if (rc != RC_OK) ses_run_setup_utility(rc);
  char name[11];
  std::memcpy(name, ses_station_record + SES_ST_NAME, 10);
  name[10] = 0;
  if (std::strcmp(name, "UNDEFINED") == 0 || blank_text(ses_station_record, 10))
    ses_run_setup_utility(0);
  ses_date_format = system[SES_SYS_DATE_FORMAT] > 2 ? 0 : system[SES_SYS_DATE_FORMAT];
  ses_date_order = ses_date_format;
  ses_format_working_date();
  scr_check_terminal();
  scr_choose_backend();
  ses_screen_active = 1;
  return RC_OK;
}

int ses_company_error(int code, int slot, int section) {
  if (slot != -1) rec_close(slot);
  if (msg_shown) return code;
  if (code == -2) {
    msg_report(section, RC_NO_DS, nullptr);
    return RC_NO_DS;
  }
  if (code == -1) {
    if (std::strcmp(ses_module_code, "ORAX") == 0 || ses_program_number != 0)
      msg_report(section, RC_NO_COMPANY, nullptr);
    return RC_NO_COMPANY;
  }
  msg_report(section, code, kAppFile);
  return code;
}

int ses_station_company(const char* module, char* out) {
  Path path;
  user_path(path, kAppFile);
  int slot = -1;
  int rc = rec_open(path, 0, &slot);
  if (rc == RC_NOT_FOUND) return ses_company_error(-1, -1, 91);
  if (rc != RC_OK) return ses_company_error(rc, -1, 91);
  std::uint8_t head[kHeaderSize];
  rc = rec_read(head, 0, kHeaderSize, slot);
  if (rc != RC_OK) return ses_company_error(rc, slot, 91);
  const std::int32_t highest = get_be32(head + 12);
  std::uint8_t rec[SES_APP_RECORD_SIZE];
  for (std::int32_t n = 1; n <= highest; ++n) {
    rc = rec_read(rec, n, SES_APP_RECORD_SIZE, slot);
    if (rc != RC_OK) return ses_company_error(rc, slot, 91);
    if (free_mark(rec) || !app_module_is(rec, module)) continue;
    const std::uint8_t* e = rec + 5 + 3 * sys_station_number();
    const char entry[3] = {static_cast<char>(e[0]), static_cast<char>(e[1]), 0};
    // An entry that can name no company's files counts as no entry.
    if (!is_no_company(entry) && !ses_company_code_valid(entry)) break;
    std::memcpy(out, entry, 3);
    rec_close(slot);
    return RC_OK;
  }
  return ses_company_error(-1, slot, 91);
}

int ses_create_app_table(int* slot) {
  Path path;
  user_path(path, kAppFile);
  int rc = rec_create(path, 0, slot);
  if (rc != RC_OK) return rc;
  rc = init_app_table_if_empty(*slot);
  if (rc != RC_OK) {
    rec_close(*slot);
    *slot = -1;
  }
  return rc;
}

int ses_save_app_company(const char* module, const char* company) {
  put_text(ses_station_record + SES_ST_LAST_COMPANY, 3, company);
  int slot = -1;
  int rc = open_app_table_exclusive(&slot);
  if (rc != RC_OK) return ses_company_error(rc, -1, 92);
  rc = update_app_table(slot, module, company);
  if (rc != RC_OK) return ses_company_error(rc, slot, 92);
  rec_close(slot);
  return RC_OK;
}

int ses_load_company(const char* module, const char* company) {
  std::memset(ses_company_record, 0, sizeof ses_company_record);
  if (module_pair(module, "IL")) {
    put_text(ses_company_record + SES_CO_CODE, 3, "00");
    put_text(ses_company_record + SES_CO_NAME, 31, "Dorva Systems, Inc.");
    return RC_OK;
  }
  if (std::strcmp(company, "00") == 0) return RC_OK;
  if (!ses_company_code_valid(company)) return RC_NO_COMPANY;
  Path path;
  company_file(path, module, company);
  int slot = -1;
  int rc = rec_open(path, 0, &slot);
  if (rc != RC_OK) return rc;
  rc = rec_read(ses_company_record, 0, SES_COMPANY_RECORD_SIZE, slot);
  rec_close(slot);
  if (rc != RC_OK) std::memset(ses_company_record, 0, sizeof ses_company_record);
  return rc;
}

int ses_stamp_station_date(int force) {
  char today[9], time[6];
  date_now_text(today, time);
  pf_sprintf(ses_scratch_text, "%s", today);
  date_check();
  char stored[9];
  configured_to_month_first(ses_scratch_text, stored);
  if (!force && std::memcmp(stored, ses_station_record + SES_ST_STAMP_DATE, 8) == 0) return RC_OK;
  int slot = -1;
  int rc = open_config_exclusive(&slot);
  if (rc != RC_OK) return msg_report(136, rc, kConfigFile);
  std::uint8_t rec[SES_STATION_RECORD_SIZE];
  rc = rec_read(rec, station_recno(), SES_STATION_RECORD_SIZE, slot);
  if (rc == RC_OK) {
    put_text(rec + SES_ST_WORK_DATE, 9, stored);
    put_text(rec + SES_ST_STAMP_DATE, 9, stored);
    rc = rec_write(rec, station_recno(), SES_STATION_RECORD_SIZE, slot);
  }
  rec_close(slot);
  if (rc != RC_OK) return msg_report(136, rc, kConfigFile);
  put_text(ses_station_record + SES_ST_WORK_DATE, 9, stored);
  put_text(ses_station_record + SES_ST_STAMP_DATE, 9, stored);
  ses_format_working_date();
  return RC_OK;
}

bool ses_company_code_valid(const char* code) {
  auto ok = [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
  };
  return ok(code[0]) && ok(code[1]) && !(code[0] == '0' && code[1] == '0');
}

namespace {

// The company answer: exactly two characters, a valid company code.
bool company_valid(const char* c) { return std::strlen(c) == 2 && ses_company_code_valid(c); }

// 0 when the module's company file exists for the company; 66 reported
// (and asked again by the caller); another code reported and returned.
int check_company_file(const char* company) {
  Path path;
  company_file(path, ses_module_code, company);
  int slot = -1;
  const int rc = rec_open(path, 0, &slot);
  if (rc == RC_OK) {
    rec_close(slot);
    return RC_OK;
  }
  if (rc == RC_NOT_FOUND) {
    char name[20];
    pf_sprintf(name, "%4s%2sDS.DAT", ses_module_code, company);
    msg_report(8, RC_NO_DS, name);
    return RC_NO_DS;
  }
  return msg_report(8, rc, nullptr);
}

}  // namespace

int ses_enter_company() {
  for (;;) {
    scr_clear_line(22);
    scr_print_at(22, 0, 0, "Enter New Company Number");
    char answer[3] = "";
    const int rc = edit_field(22, 25, 0x41, -2, answer);
    if (rc == RC_HELP) {
      hlp_show(0, 0, HLP_COMPANY, 0);
      continue;
    }
    if (rc == RC_BACK) return RC_BACK;
    if (!company_valid(answer)) {
      msg_report(8, RC_INVALID, nullptr);
      continue;
    }
    if (std::strcmp(ses_module_code, "ORAX") == 0) {
      put_text(reinterpret_cast<std::uint8_t*>(ses_company), 3, answer);
      return RC_OK;
    }
    const int file = check_company_file(answer);
    if (file == RC_NO_DS) continue;
    if (file != RC_OK) return file;
    const int saved = ses_save_app_company(ses_module_code, answer);
    if (saved != RC_OK) return saved;
    put_text(reinterpret_cast<std::uint8_t*>(ses_company), 3, answer);
    return msg_report(8, ses_load_company(ses_module_code, ses_company), nullptr);
  }
}

namespace {

// Asks for the date format on row 22: 0 with *format set, or 45.
int ask_date_format(int* format) {
  for (;;) {
    scr_clear_line(22);
    scr_print_at(22, 18, 0, "Enter Date Format   (1=MM/DD/YY,2=DD/MM/YY)  New Date");
    char answer[2] = "";
    const int rc = edit_field(22, 36, 0, -1, answer);
    if (rc == RC_HELP) {
      hlp_show(0, 0, HLP_DATE_FORMAT, 0);
      continue;
    }
    if (rc == RC_BACK) return RC_BACK;
    if (answer[0] == '1' || answer[0] == '2') {
      *format = answer[0] - '0';
      return RC_OK;
    }
    msg_report(9, RC_INVALID, nullptr);
  }
}

// Asks for the date on row 22 in the configured order: 0 with the month-first
// text in out, or 45.
int ask_date(char* out) {
  for (;;) {
    char answer[9] = "";
    const int rc = edit_field(22, 72, 0, -8, answer);
    if (rc == RC_HELP) {
      hlp_show(0, 0, HLP_DATE, 0);
      continue;
    }
    if (rc == RC_BACK) return RC_BACK;
    pf_sprintf(ses_scratch_text, "%s", answer);
    date_check();
    if (std::strcmp(ses_scratch_text, kNoDate) != 0) {
      configured_to_month_first(ses_scratch_text, out);
      return RC_OK;
    }
    msg_report(9, RC_INVALID, nullptr);
  }
}

// The dialog itself on the system record read before it (UTCONFIG.DAT is
// not held while the user types).
int date_dialog(std::uint8_t* system, char* date) {
  const int old_format = ses_date_format;
  const bool ask_format = system[SES_SYS_DATE_FORMAT] != 1 && system[SES_SYS_DATE_FORMAT] != 2;
  for (;;) {
    if (ask_format) {
      int format = 0;
      if (ask_date_format(&format) == RC_BACK) {
        ses_date_format = ses_date_order = old_format;
        return RC_BACK;
      }
      ses_date_format = ses_date_order = format;
    } else {
      scr_clear_line(22);
      scr_print_at(22, 57, 0, "Enter New Date");
    }
    if (ask_date(date) == RC_OK) break;
    if (!ask_format) return RC_BACK;
  }
  system[SES_SYS_DATE_FORMAT] = static_cast<std::uint8_t>(ses_date_format);
  return RC_OK;
}

}  // namespace

namespace {

// Reads the system record and this station's record of UTCONFIG.DAT (shared
// open). 0 or the open or read code.
int read_config(std::uint8_t* system, std::uint8_t* station) {
  int slot = -1;
  int rc = open_config_waiting(&slot);
  if (rc != RC_OK) return rc;
  rc = rec_read(system, 0, SES_STATION_RECORD_SIZE, slot);
  if (rc == RC_OK) rc = rec_read(station, station_recno(), SES_STATION_RECORD_SIZE, slot);
  rec_close(slot);
  return rc;
}

// Writes the dialog's answer under an exclusive open held only for this: the
// records are read again first, so that what another station wrote meanwhile
// (its own record, a date format it chose) is kept; only the date format, this
// station's working date and its last company change.
int write_date_answer(int format, const char* date) {
  int slot = -1;
  int rc = open_config_exclusive(&slot);
  if (rc != RC_OK) return rc;
  std::uint8_t system[SES_STATION_RECORD_SIZE];
  std::uint8_t station[SES_STATION_RECORD_SIZE];
  rc = rec_read(system, 0, SES_STATION_RECORD_SIZE, slot);
  if (rc == RC_OK) rc = rec_read(station, station_recno(), SES_STATION_RECORD_SIZE, slot);
  if (rc == RC_OK) {
    system[SES_SYS_DATE_FORMAT] = static_cast<std::uint8_t>(format);
    put_text(station + SES_ST_WORK_DATE, 9, date);
    std::memcpy(station + SES_ST_LAST_COMPANY, ses_station_record + SES_ST_LAST_COMPANY, 3);
    rc = rec_write(system, 0, SES_STATION_RECORD_SIZE, slot);
  }
  if (rc == RC_OK) rc = rec_write(station, station_recno(), SES_STATION_RECORD_SIZE, slot);
  rec_close(slot);
  return rc;
}

}  // namespace

int ses_enter_date() {
  if (!ses_screen_active) return RC_INVALID;
  std::uint8_t system[SES_STATION_RECORD_SIZE];
  std::uint8_t station[SES_STATION_RECORD_SIZE];
  int rc = read_config(system, station);
  if (rc != RC_OK) return msg_report(9, rc, kConfigFile);
  char date[9];
  const int old_format = ses_date_format;
  rc = date_dialog(system, date);
  scr_clear_line(22);
  if (rc == RC_OK) {
    rc = write_date_answer(system[SES_SYS_DATE_FORMAT], date);
    if (rc != RC_OK) {
      ses_date_format = ses_date_order = old_format;
      return msg_report(9, rc, kConfigFile);
    }
    put_text(ses_station_record + SES_ST_WORK_DATE, 9, date);
    ses_format_working_date();
  }
  return rc;
}

int pgm_startup() {
  ses_station_setup();
  if (!ses_screen_active) pgm_chain("PUTIL02");
  scr_set_attr(0);
  form_clear_context(&screen_context);
  form_clear_context(&report_context);
  msg_load_overrides();
  pf_sprintf(ses_scratch_text, "%s", ses_work_date_text);
  date_check();
  if (std::strcmp(ses_scratch_text, kNoDate) == 0) (void)ses_stamp_station_date(1);
  if (acc_module_has_codes(ses_module_code)) {
    char company[3];
    if (ses_station_company(ses_module_code, company) == RC_OK)
      put_text(reinterpret_cast<std::uint8_t*>(ses_company), 3, company);
  } else {
    put_text(reinterpret_cast<std::uint8_t*>(ses_company), 3, "00");
  }
  if (ses_program_number != 0 && std::strcmp(ses_company, "00") != 0 &&
      acc_check(ses_module_code, ses_company, ses_program_number) != RC_OK) {
    msg_report(0, RC_ACCESS, nullptr);
    pgm_chain("P00");
  }
  return ses_load_company(ses_module_code, ses_company);
}
