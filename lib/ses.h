// The program and station context that every program runs in.
#pragma once

#include <cstdint>

inline constexpr int SES_STATION_RECORD_SIZE = 810;
inline constexpr int SES_SCRATCH_SIZE = 256;

extern char ses_module_code[5];     // current module, empty until a program ran
extern char ses_version[6];         // e.g. "03.02"
extern int ses_program_number;      // 0 = the module menu
extern char ses_title[25];
extern char ses_company[3];
extern int ses_screen_active;       // 1 once the station's screen is set up
extern char ses_scratch_text[SES_SCRATCH_SIZE];
extern std::uint8_t ses_station_record[SES_STATION_RECORD_SIZE];
extern int ses_date_format;         // 1 month first, 2 day first, 0 not chosen

// This station's company for the module from UTAPPLTB.DAT into out (3 bytes).
int ses_station_company(const char* module, char* out);
