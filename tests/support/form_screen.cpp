// The form-entry tests' screen (see form_screen.h).
#include "tests/support/form_screen.h"

#include <cstring>

#include "lib/form.h"
#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_env.h"
#include "tests/support/ansi_station.h"
#include "tests/support/message_file.h"

// Brings the memory pool, session, screen and message globals to a known state before a form test,
// and form_screen_down gives them up after it. The message file is written and the station record
// filled before the backend is chosen and the screen cleared.
void form_screen_up(const std::string& files_dir) {
  mem_reset();
  os_env_set("QFILES", files_dir.c_str());
  write_line_messages(files_dir, 100);
  ansi_station_fill(ses_station_record);
  scr_reset_windows();
  scr_choose_backend();
  kbd_discard_typeahead();
  scr_clear_screen();
  ses_screen_active = 1;
  msg_shown = 0;
  std::strcpy(ses_module_code, "KXOE");
  ses_date_format = 1;
}

void form_screen_down() {
  // Typeahead is dropped at both ends, so keys left by one test do not reach the next.
  kbd_discard_typeahead();
  scr_shutdown();
  ses_screen_active = 0;
  form_clear_context(&screen_context);
  mem_reset();
}

std::size_t form_cell_size(char type, std::size_t cell) {
  switch (type) {
    case 'I':
      return 2;
    case 'L':
      return 4;
    case 'Y':
      return 1;
    case 'D':
    case 'F':
    case 'J':
      return 8;
    default:
      return cell;
  }
}
