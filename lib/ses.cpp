// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/ses.h"

#include <cstdlib>

#include "lib/rc.h"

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

int pgm_startup() { return RC_OK; }
int ses_station_setup() { return RC_OK; }
void ses_run_setup_utility(int) { std::abort(); }
int ses_station_company(const char*, char*) { return RC_NO_COMPANY; }
int ses_company_error(int code, int, int) { return code; }
int ses_save_app_company(const char*, const char*) { return RC_OK; }
int ses_create_app_table(int* slot) {
  *slot = -1;
  return RC_NOT_OPEN;
}
int ses_load_company(const char*, const char*) { return RC_OK; }
int ses_enter_company() { return RC_BACK; }
int ses_enter_date() { return RC_BACK; }
void ses_date_text(char* out) { out[0] = 0; }
void ses_format_working_date() {}
int ses_stamp_station_date(int) { return RC_OK; }
const char* ses_env_dir(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
