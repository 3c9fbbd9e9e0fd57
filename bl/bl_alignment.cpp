// The alignment test (bl/bl_alignment.h): the question, the test print in the
// 'X' pattern, and the printer closed and opened again between tries.
//
// Invariants: the question is blanked after every answer; on every way out
// but 'Y' (and the screen or a file, which never start) a printer is left
// closed; a wait for a printer handle sleeps with sys_delay between tries and
// ends on Escape.
#include "bl/bl_alignment.h"

#include <cstdint>

#include "lib/edit.h"
#include "lib/form.h"
#include "lib/hlp.h"
#include "lib/kbd.h"
#include "lib/msg.h"
#include "lib/prn.h"
#include "lib/rc.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"

namespace {

constexpr int kRow = 22;
constexpr int kQuestionCol = 55;
constexpr int kAnswerCol = 73;
constexpr int kUpperCase = 0x41;
constexpr char kQuestion[] = "Alignment Correct   (Y/N)";
constexpr int kQuestionLen = sizeof kQuestion - 1;
constexpr char kHelp = 'A';

char destination() { return static_cast<char>(report_context.dest); }

// Whether the destination takes forms: a printer (also in a print mode) or
// the auxiliary port.
bool takes_forms(char d) { return d == 'P' || d == 'C' || d == 'A'; }

// The answer: 'Y', 'N', another upper-case letter or character, or RC_BACK.
int ask() {
  for (;;) {
    scr_print_at(kRow, kQuestionCol, 0, "%s", kQuestion);
    char answer[2] = "N";
    const int rc = edit_field(kRow, kAnswerCol, kUpperCase, 1, answer);
    scr_print_at(kRow, kQuestionCol, 0, "%*s", kQuestionLen, "");
    if (rc == RC_HELP) {
      (void)hlp_show(ses_program_number, 0, kHelp, 0);
      continue;
    }
    if (rc == RC_BACK) return RC_BACK;
    return static_cast<unsigned char>(answer[0]);
  }
}

// Every line of the section once per label across, fields as 'X' patterns;
// the few lines print without the keyboard check, so the typed answers wait
// for the question.
void print_pattern(int section, int across, int lines) {
  (void)rpt_start_output();
  for (int line = 1; line <= lines; ++line)
    for (int label = 0; label < across; ++label) (void)rpt_print_section(-section, line, 'X');
}

// Whether Escape waits among the keys typed; a key that is not Escape is
// left for the question.
bool escape_typed() {
  if (kbd_get_key(-1) != 0x1B) return false;
  const int key = kbd_read_key();
  return key == KEY_ESC || key == KEY_UP;
}

// Opens printer n again: 0; 9 after message 9; 45 when the user escaped
// while every handle was taken (10, message 10, tried again after sys_delay).
int reopen(int n) {
  for (;;) {
    const int rc = prn_open(n);
    if (rc == RC_OK) return RC_OK;
    if (rc != RC_PRINTER_SETUP) {
      (void)msg_report(BL_ALIGN_SECTION, RC_NO_DRIVE, "");
      return RC_NO_DRIVE;
    }
    (void)msg_report(BL_ALIGN_SECTION, RC_PRINTER_SETUP, "");
    if (escape_typed()) return RC_BACK;
    sys_delay();
  }
}

}  // namespace

int bl_alignment_test(int section, int across, int lines) {
  const char d = destination();
  if (!takes_forms(d)) return 0;
  int prints = 0;
  for (;;) {
    (void)rpt_end_report();
    const int answer = ask();
    if (answer == RC_BACK) {
      prn_close();
      return RC_BACK;
    }
    if (answer == 'Y') {
      (void)rpt_start_output();
      return prints;
    }
    if (answer != 'N') {
      (void)msg_report(BL_ALIGN_SECTION, RC_INVALID, "");
      continue;
    }
    print_pattern(section, across, lines);
    if (prints < BL_ALIGN_MOST_PRINTS) ++prints;
    if (d == 'A') continue;
    const int printer = prn_current;
    prn_close();
    const int rc = reopen(printer);
    if (rc != RC_OK) return rc;
  }
}
