// The program and station context that every program runs in: the station
// record of UTCONFIG.DAT, the station-to-company table UTAPPLTB.DAT, the
// company file DS.DAT, the working date, and the start-up prologue.
//
// Order of calls: a program's entry sets ses_module_code, ses_version,
// ses_program_number and ses_title, then calls pgm_startup, which loads the
// station once per process (ses_station_setup), the message copies once per
// process, the station's company for the module and the company record, and
// checks the program's access code. The dialogs (ses_enter_company,
// ses_enter_date) need an active screen.
//
// UTCONFIG.DAT (QUSER directory): 810-byte records, no file header.
//   record 0         system record; byte 50 the date format (1 MM/DD/YY, 2 DD/MM/YY)
//   record 1 + n     StationRecord of station n (0-31)
//   record 33 + n    PrinterRecord of printer n
//
// StationRecord (texts NUL-terminated within their width):
//   OFFSET  SIZE    MEANING
//   0       10      station name; "UNDEFINED" or blank: not set up
//   25      25      clear-screen string
//   50      7 x 25  attribute strings (normal, bright, message, reverse, input,
//                   window frame, window text); direct video: first byte = colour
//   225     25      auxiliary-port start string
//   250     25      auxiliary-port end string
//   275     25      report-to-screen string
//   300     16 x 25 key sequences (up, down, left, right, F1-F6, clear to end,
//                   restore, insert/change, delete char, delete left, escape)
//   700     1       fill character of input fields
//   701     1       vertical line character
//   702     1       horizontal line character
//   703     4       corners: top-left, top-right, bottom-right, bottom-left
//   707     25      cursor addressing prefix
//   732     25      cursor addressing middle
//   757     25      cursor addressing suffix
//   782     1       row offset of cursor addressing
//   783     1       column offset of cursor addressing
//   784     1       'Y' when the row is sent first
//   785     1       coordinate form 1, 2 or 3
//   786     9       working date, month first ("MM/DD/YY", '.' from 2000)
//   795     9       date the working date was last stamped from the clock
//   804     3       last company chosen on this station
//   807     1       display type: 0 terminal, 1 monochrome, 2 colour, other BIOS
//
// UTAPPLTB.DAT (QUSER): a record file (RecordFileHeader in record 0) of
// 128-byte AppCompanyRecords in records 1..highest:
//   0       5       module code, NUL-terminated
//   5       32 x 3  company of station n at 5 + 3n (2 characters and NUL)
//
// Company file "%s%4s%2sDS.DAT" (QUSER, module, company): 216-byte records,
// no file header:
//   record 0 CompanyRecord: 0 code (3), 3 name (31), 34 five address lines
//            (31 each), 189 header-line title (27)
//   record 1 ProgramSetupRecord: byte n = path-table entry of program n's
//            directory, 0 = program n not set up
//   record 2 AccessCodeRecord: 108 big-endian int16 codes; 0-99 programs,
//            100-107 Clear, Purge, Delete, Reprint, System Manager, Add,
//            Change/Edit, Price Change; 0 = no code
#pragma once

#include <cstdint>

inline constexpr int SES_STATION_RECORD_SIZE = 810;
inline constexpr int SES_SCRATCH_SIZE = 256;
inline constexpr int SES_COMPANY_RECORD_SIZE = 216;
inline constexpr int SES_APP_RECORD_SIZE = 128;
inline constexpr int SES_STATIONS = 32;

// StationRecord offsets.
inline constexpr int SES_ST_NAME = 0;
inline constexpr int SES_ST_CLEAR = 25;
inline constexpr int SES_ST_ATTR = 50;  // 7 attribute strings
inline constexpr int SES_ST_ATTR_COUNT = 7;
inline constexpr int SES_ST_AUX_START = 225;
inline constexpr int SES_ST_AUX_END = 250;
inline constexpr int SES_ST_REPORT = 275;
inline constexpr int SES_ST_KEYS = 300;  // 16 key sequences
inline constexpr int SES_ST_KEY_COUNT = 16;
inline constexpr int SES_ST_STRING_SIZE = 25;  // width of every string field
inline constexpr int SES_ST_FILL = 700;
inline constexpr int SES_ST_VLINE = 701;
inline constexpr int SES_ST_HLINE = 702;
inline constexpr int SES_ST_CORNERS = 703;
inline constexpr int SES_ST_CUR_PREFIX = 707;
inline constexpr int SES_ST_CUR_MIDDLE = 732;
inline constexpr int SES_ST_CUR_SUFFIX = 757;
inline constexpr int SES_ST_ROW_OFFSET = 782;
inline constexpr int SES_ST_COL_OFFSET = 783;
inline constexpr int SES_ST_ROW_FIRST = 784;
inline constexpr int SES_ST_COORD_FORM = 785;
inline constexpr int SES_ST_WORK_DATE = 786;
inline constexpr int SES_ST_STAMP_DATE = 795;
inline constexpr int SES_ST_LAST_COMPANY = 804;
inline constexpr int SES_ST_DISPLAY = 807;
inline constexpr int SES_SYS_DATE_FORMAT = 50;  // byte of the system record

// CompanyRecord offsets.
inline constexpr int SES_CO_CODE = 0;
inline constexpr int SES_CO_NAME = 3;
inline constexpr int SES_CO_ADDRESS = 34;  // five lines of 31
inline constexpr int SES_CO_TITLE = 189;

extern char ses_module_code[5];  // current module, empty until a program ran
extern char ses_version[6];      // e.g. "03.02"
extern int ses_program_number;   // 0 = the module menu
extern char ses_title[25];
extern char ses_company[3];
extern int ses_screen_active;  // 1 once the station's screen is set up
extern char ses_scratch_text[SES_SCRATCH_SIZE];
extern std::uint8_t ses_station_record[SES_STATION_RECORD_SIZE];
extern int ses_date_format;         // 1 month first, 2 day first, 0 not chosen
extern int ses_date_order;          // kept equal to ses_date_format, which lib/date reads
extern char ses_work_date_text[9];  // the working date in the configured order
extern std::uint8_t ses_company_record[SES_COMPANY_RECORD_SIZE];
extern std::uint8_t ses_printer_record[SES_STATION_RECORD_SIZE];

// The start-up prologue of every program: station, message copies, working
// date, company and access code. Returns ses_load_company's result (0 or a
// library code). Ends the program instead when the station cannot be used
// (station utility), or when the program's access is refused (module menu).
int pgm_startup();

// Loads the station record once per process (nothing once the screen is
// active). 0. While another station holds UTCONFIG.DAT exclusively it waits
// (sleeping between tries; the waiting text and 'Q' once the wait lasts). A
// missing file, an unreadable station record or a station not set up runs the
// station utility and does not return; a file that the system refuses
// (no right to it, a read-only file system, a folder of that name) is named
// on the console with the reason and the run ends with status 1.
int ses_station_setup();

// Reports a non-zero code (section 50, "UTCONFIG.DAT") and chains to the
// station utility, program 2 of UTIL. Never returns.
[[noreturn]] void ses_run_setup_utility(int code);

// This station's company for the module from UTAPPLTB.DAT into out (3 bytes).
// 0, or what ses_company_error answers (section 91): 25 no entry or no file;
// an entry that is neither "00" nor a valid company code counts as none.
int ses_station_company(const char* module, char* out);

// Reports a station-to-company error unless a message was already shown in
// this step, and closes the slot (unless -1). -2 becomes 66, -1 becomes 25
// (shown only for ORAX or a program other than 0); others are shown with the
// text "UTAPPLTB.DAT". Returns the converted code.
int ses_company_error(int code, int slot, int section);

// Records the station's company for the module (a blank module: every
// module) in UTAPPLTB.DAT, creating it when missing. 0 or an error (section 92).
int ses_save_app_company(const char* module, const char* company);

// Creates UTAPPLTB.DAT exclusively and writes its header {1, 0, 0, 0},
// leaving it open in *slot. 0; 2 when another station created it first (the
// caller opens that one); or another create or write error (slot -1).
int ses_create_app_table(int* slot);

// Loads ses_company_record: module "..IL" the system company, company "00"
// a cleared record, otherwise record 0 of the company file. 0, 25 for a code
// that is not a valid company code (no file name is made of it), or the open
// or read code.
int ses_load_company(const char* module, const char* company);

// True when the first two characters of code (a typed answer or a record's
// company field; nothing after them is read) are ASCII letters or digits and
// not "00": a code that may name a company's files. Test it before a code
// from the keyboard or a record is put into a file name, so that no separator,
// dot or byte above 127 reaches the name.
bool ses_company_code_valid(const char* code);

// The company dialog on row 22: 0, 45 (back) or a library code.
int ses_enter_company();

// The date dialog on row 22 (with the date format first when none is
// chosen): 0, 45 (back), 62 (screen not set up) or a library code.
// UTCONFIG.DAT is read before the dialog and held exclusively only while
// the answer is written, so other stations start their programs meanwhile.
int ses_enter_date();

// The working date in the configured order into out (9 bytes).
void ses_date_text(char* out);

// Sets ses_work_date_text from the station record's working date.
void ses_format_working_date();

// Sets the station's working and stamp dates to today in UTCONFIG.DAT, unless
// not forced and today is the stamp date already. 0 or the open or read or
// write code (reported in section 136).
int ses_stamp_station_date(int force);

// The directory that an environment variable names (read again at every
// use); "" when it is not set.
const char* ses_env_dir(const char* name);
