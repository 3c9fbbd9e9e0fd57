// Report destinations and output: where the lines of a report go (the screen,
// a printer, a printer in a print mode, the terminal's auxiliary port, or a
// file), the start and end of output, one line with the line counter, page
// ends, and the keyboard check that lets the user pause, abort or leave while
// a report prints.
//
// Destinations (report_context.dest): 'S' screen (lines scroll on the console,
// a pause every 20 lines), 'P' printer, 'C' printer in print mode
// rpt_printer_mode, 'A' auxiliary port (the console between the station's
// auxiliary start and end strings), 'F' the file rpt_file_name (appended), 0
// none. report_context.output_slot is the output file's slot, 255 while the
// file is closed, -1 when there is none.
//
// Order of calls: rpt_select_destination (after the layout is loaded; 45:
// release the layout and leave), rpt_start_output, lines (rpt_print_section,
// lib/rpt.h) with rpt_end_page where a section does not fit, rpt_end_page,
// rpt_end_report, rpt_finish_output. A pause for a file closes it and the
// Continue answer opens it again at its end, with the page count unchanged.
#pragma once

inline constexpr int RPT_FILE_NAME_SIZE = 51;
inline constexpr int RPT_SCREEN_PAUSE = 20;
inline constexpr int RPT_SLOT_CLOSED = 255;

extern int rpt_line_counter;  // lines output on the current page
extern int rpt_printer_mode;  // 0-9
extern char rpt_file_name[RPT_FILE_NAME_SIZE];
extern int rpt_check_on;    // the keyboard check runs during output
extern int rpt_bang_count;  // '!' keys typed in a row

// Sends one line (rpt_line_width characters) to the destination, then
// refills the line buffer with blanks and runs the keyboard check.
void rpt_output_line(const char* line);

// The same, with the keyboard check only when `check` is true.
void rpt_output_line_checked(const char* line, bool check);

// Reads the keys waiting: '!' twice in a row turns the check off; S pauses
// with Continue, Abort Print (the program again) and Module Menu.
void rpt_check_keyboard();

// The destination question on line 22: 0 with the destination chosen (the
// printer opened, the file created), or 45.
int rpt_select_destination();

// Starts the output (keyboard check on, the auxiliary or print-mode string,
// the file opened at its end, the screen cleared for scrolling): 0 or the
// code reported in section 78.
int rpt_start_output();

// Ends the page: on the screen a pause; otherwise blank lines up to the page
// length (a form feed without a loaded layout). The line counter becomes 0.
int rpt_end_page();

// Ends the report: the auxiliary end string; a file's last page ended and the
// file closed; the screen's last pause and the return to the full screen.
int rpt_end_report();

// Finishes the output: the printer's last page, mode-off string and release;
// the screen cleared; the destination, file name and counter emptied.
int rpt_finish_output();
