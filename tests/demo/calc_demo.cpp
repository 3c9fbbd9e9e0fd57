// A field with the calculator behind Ctrl-C, for the terminal harness: an ANSI
// station edits an empty field of 10 at (5, 10) and shows "Result <code>
// [<text>]" on row 7, then ends.
#include <string>

#include "lib/edit.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "tests/support/ansi_station.h"

int main() {
  ansi_station_fill(ses_station_record);
  scr_choose_backend();
  scr_clear_screen();
  scr_print_at(0, 0, 0, "%s", "Calculator demo");
  char text[11] = "";
  const int rc = edit_field(5, 10, SCR_BRIGHT, -10, text);
  scr_print_at(7, 0, 0, "Result %d [%s]", rc, text);
  scr_set_cursor(8, 0);
  scr_flush();
  scr_shutdown();
  return 0;
}
