// The alignment test: test prints on a printer until the user says the
// pre-printed forms (labels, invoices) are lined up. Billing's packing list
// and customer information's labels call it after the destination is chosen
// and before the first real line.
//
// The question "Alignment Correct   (Y/N)" stands on row 22 from column 55,
// its answer at column 73 ("N" offered); F1 shows the library's help text 'A'.
// 'N' prints every line of the section once per label across in the 'X'
// pattern (a field shows as many 'X's as it is wide) and asks again; for a
// printer the printer is closed and opened again first, so that the test
// print leaves the printer (a queue hands it on, another station may print).
//
// Order of calls: rpt_load_layout, rpt_select_destination, bl_alignment_test,
// then rpt_start_output and the real lines (the output is already started
// when the answer was 'Y', and starting it again is harmless).
#pragma once

inline constexpr int BL_ALIGN_SECTION = 81;  // the messages of the test
inline constexpr int BL_ALIGN_MOST_PRINTS = 8;

// The test prints made before the answer 'Y' (0 when none was needed),
// counted up to BL_ALIGN_MOST_PRINTS so that a count never reads as 9 or 45;
// 0 at once when the destination is the screen or a file (no form to line up);
// 45 when the user escaped (the printer closed); 9 after message 9 (section
// 81) when the printer could not be opened again (the printer closed: the
// caller's run ends). While every printer handle of the process is taken
// (10) message 10 is shown and the open tried again after sys_delay, until
// it opens or the user escapes.
[[nodiscard]] int bl_alignment_test(int section, int across, int lines);
