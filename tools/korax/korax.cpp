// The product menu (see korax.h).
#include "tools/korax/korax.h"

#include <cstring>

#include "lib/form.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"

const char* const KORAX_MODULE_CODES[KORAX_MODULES] = {"KXOE", "KXBL", "KXCI"};
const char* const KORAX_MODULE_TITLES[KORAX_MODULES] = {"Order Entry", "Billing",
                                                        "Customer Information"};

// The program's overlay number "X." is the one that pgm_lookup reads from
// the built-in name "KORAX.OVR" (its characters 4 and 5), so the entry counts
// as a program of this executable.
const DispatchEntry KORAX_TABLE[] = {{KORAX_OWN_NAME, korax_product_menu, "X."},
                                     {nullptr, nullptr, nullptr}};

namespace {

constexpr const char* kTitle = "Product Menu";
constexpr const char* kVersion = "03.00";
constexpr int kFirstRow = 7;

// The header line, the frame lines and the list of the modules.
void paint() {
  scr_clear_screen();
  (void)scr_print_at(0, 0, SCR_REVERSE, "%-*s", SCR_COLS, "KORAX");
  const int len = static_cast<int>(std::strlen(kTitle));
  (void)scr_print_at(0, 40 - len / 2, SCR_BRIGHT | SCR_REVERSE, "%s", kTitle);
  char line[SCR_COLS + 1];
  pf_sprintf(line, "%*r", SCR_COLS, '~');
  form_line_chars(line);  // the station's horizontal line character
  (void)scr_print_at(1, 0, SCR_REVERSE, "%s", line);
  (void)scr_print_at(21, 0, SCR_REVERSE, "%s", line);
  (void)scr_print_at(21, 5, SCR_REVERSE, "%s", "F1=Help");
  for (int i = 0; i < KORAX_MODULES; ++i) {
    (void)scr_print_at(kFirstRow + 2 * i, 28, SCR_BRIGHT, "%c", KORAX_MODULE_TITLES[i][0]);
    (void)scr_print_at(kFirstRow + 2 * i, 31, 0, "%s", KORAX_MODULE_TITLES[i]);
  }
}

}  // namespace

void korax_product_menu() {
  // The product level: its help file is ORAXHELP.DAT, and the break menu's
  // Module menu and a fatal message come back here.
  pf_sprintf(ses_module_code, "%s", KORAX_MODULE);
  pf_sprintf(ses_version, "%s", kVersion);
  ses_program_number = 0;
  pf_sprintf(ses_title, "%s", kTitle);
  ses_station_setup();
  if (!ses_screen_active) pgm_chain("PUTIL02");
  msg_load_overrides();
  paint();
  const char* const items[] = {"", KORAX_MODULE_TITLES[0], KORAX_MODULE_TITLES[1],
                               KORAX_MODULE_TITLES[2]};
  for (;;) {
    const int choice = menu_select(items, KORAX_MODULES, 1);
    if (choice == 0) {
      scr_clear_screen();
      scr_flush();
      sys_exit(0);
    }
    if (choice >= 1 && choice <= KORAX_MODULES) pgm_request("", KORAX_MODULE_CODES[choice - 1], 0);
  }
}
