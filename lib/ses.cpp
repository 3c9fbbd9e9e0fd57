// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/ses.h"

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

int ses_station_company(const char*, char*) { return RC_NO_COMPANY; }
