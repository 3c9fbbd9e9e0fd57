// View Invoices (KXBL09): the browses its tests reach. They run once KXBL09
// has opened its files and bound its variables, or after bl09_begin on the
// billing files a test opened in bl_slot (bl/bl_records.h). Nothing is
// written: records are read with 'g' (a held or unreadable one reported
// with its code naming its file, the browse going on), chain searches with
// 'G'; a record found free (deleted by another station) is not shown.
#pragma once

#include <cstdint>

// Binds the screen variables to a fresh state (a program run does this).
void bl09_begin();
// "Detail": invoices one at a time by number, their master boxes and lines.
void bl09_detail();
// The line page of the invoice in the header buffer.
void bl09_line_page();
// The boxes of an owner in its file's buffer: `owner_file` 1 the header, 2
// a line, 3 a serial/lot record; `caller` the screen group painted again
// on Escape (1 header, 3 line page, 13 serial screen).
void bl09_box_browser(int owner_file, int caller);
// The serial/lot records of the line in the line buffer.
void bl09_serial_browser();
// "Summary": 17 invoices a screen in invoice-number order; its place
// survives leaving it.
void bl09_summary();
