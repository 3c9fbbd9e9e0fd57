// A small program of the library's own screen calls, for the terminal harness:
// an ANSI station (or a direct-video one: "scr_demo 1" monochrome, "scr_demo 2"
// colour), a menu line, a field edited, a key read, a yes/no question.
//
// Menu "Edit": edits "HELLO WORLD" at (5, 10) in a field of 20 and shows
// "Result <code> [<text>]" on row 7. "Key": reads one key (field length 0) and
// shows "Key <code>" on row 9. "Lines": draws a box of the station's line
// characters. "Sure": asks ARE YOU SURE and shows "Sure <answer>" on row 9.
// Quit ends the program (status 0).
#include <cstdlib>
#include <string>

#include "lib/edit.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "tests/support/ansi_station.h"

namespace {

void show(int row, const std::string& text) {
  scr_clear_line(row);
  scr_set_cursor(row, 0);
  scr_change_attr(0);
  scr_put_text(text.c_str(), -1);
  scr_flush();
}

void do_edit() {
  char text[21] = "HELLO WORLD";
  const int rc = edit_field(5, 10, SCR_BRIGHT, 20, text);
  show(7, "Result " + std::to_string(rc) + " [" + text + "]");
}

void do_key() {
  char none[1] = "";
  const int key = edit_field(9, 10, 0, 0, none);
  show(9, "Key " + std::to_string(key));
}

void do_lines() {
  const std::uint8_t* st = ses_station_record;
  scr_set_cursor(11, 10);
  scr_change_attr(SCR_FRAME);
  scr_put_char(st[SES_ST_CORNERS]);
  scr_put_repeat(st[SES_ST_HLINE], 8);
  scr_put_char(st[SES_ST_CORNERS + 1]);
  scr_set_cursor(12, 10);
  scr_put_char(st[SES_ST_CORNERS + 3]);
  scr_put_repeat(st[SES_ST_HLINE], 8);
  scr_put_char(st[SES_ST_CORNERS + 2]);
  scr_flush();
}

}  // namespace

int main(int argc, char** argv) {
  ansi_station_fill(ses_station_record);
  if (argc > 1) ses_station_record[SES_ST_DISPLAY] = static_cast<std::uint8_t>(std::atoi(argv[1]));
  scr_choose_backend();
  scr_clear_screen();
  show(0, "Screen demo");
  const char* items[] = {nullptr, "Edit", "Key", "Lines", "Sure"};
  for (;;) {
    const int choice = menu_select(items, 4, 1);
    if (choice == 0) break;
    if (choice == 1) do_edit();
    if (choice == 2) do_key();
    if (choice == 3) do_lines();
    if (choice == 4) show(9, "Sure " + std::to_string(msg_are_you_sure()));
  }
  scr_clear_screen();
  scr_shutdown();
  return 0;
}
