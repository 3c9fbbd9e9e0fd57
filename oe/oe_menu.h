// The module menu: program 0 of order entry (KXOE00), billing (KXBL00) and
// customer information (KXCI00), one routine with each module's values, and
// the program help that all three offer on their menu line.
//
// The menu starts like every program (pgm_startup, the module's screens, the
// frame and group 1), asks for a working date while the station's reads
// "00/00/00", clears the module's own byte of the company's program-setup
// record (record 1 of "%s%4s%2sDS.DAT" in QUSER) when the module names one,
// and then offers "Help", "Date", "New" and "#" (a program number) until the
// user leaves it: Quit or 0 for the product menu, a number of one of the
// module's ranges for that program. Every other number is message 62.
//
// Order of calls: a program entry calls oe00_module_menu, which never returns
// (it ends through pgm_chain). oe00_program_help needs an active screen and
// ses_module_code / ses_company set (pgm_startup).
#pragma once

// One module's values of the module menu.
struct ModuleMenuValues {
  const char* title;   // "Order Entry"
  const char* module;  // "KXOE"
  int setup_byte;      // byte of the program-setup record cleared on entry, -1 none
  int ranges[2][2];    // the program numbers the menu starts ({lo, hi}; {0, -1} none)
};

// Order entry's values (billing's and customer information's are in bl/ and ci/).
extern const ModuleMenuValues OE00_ORDER_ENTRY;

// The message section of the program help's company-file error.
inline constexpr int OE00_SECTION_HELP_FILE = 56;

// The menu of one module. Never returns.
[[noreturn]] void oe00_module_menu(const ModuleMenuValues& values);

// The program help: asks "Select Program Number" on row 22 and shows the help
// text of a program that is set up for the company. 0 after a text was shown,
// 45 on Escape, or the open or read code of the company file (reported in
// section 56 with "%4s%2sDS.DAT").
int oe00_program_help();

// Whether n is one of the numbers the menu starts.
bool oe00_starts_program(const ModuleMenuValues& values, int n);
