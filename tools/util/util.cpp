// The station utility stand-in (see util.h).
#include "tools/util/util.h"

#include <cstring>

#include "lib/kbd.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "lib/sys.h"

// The row of nulls marks the end of the table.
const DispatchEntry util0002_table[] = {
    {"UTIL02", UTIL02, "00"},
    {nullptr, nullptr, nullptr},
};

namespace {

// 1 when UTCONFIG.DAT can be opened, 0 when it is missing, -1 otherwise.
int config_state(const char* path) {
  char name[200];
  pf_sprintf(name, "%s", path);
  int slot = -1;
  // The open is only a probe: the slot is closed at once and no record is read, so state 1 says
  // nothing about the station's own record.
  const int rc = rec_open(name, 0, &slot);
  if (rc == RC_OK) rec_close(slot);
  return rc == RC_OK ? 1 : rc == RC_NOT_FOUND ? 0 : -1;
}

}  // namespace

void UTIL02() {
  std::strcpy(ses_module_code, "UTIL");
  std::strcpy(ses_version, "03.00");
  ses_program_number = 2;
  std::strcpy(ses_title, "Specify Station");
  const int station = sys_station_number();
  char path[200];
  // The file name is appended directly, so the directory must come with its trailing slash.
  pf_sprintf(path, "%sUTCONFIG.DAT", ses_env_dir("QUSER"));
  const int state = config_state(path);
  if (state == 0)
    pf_printf("\nThe station configuration %s is missing.", path);
  else if (state < 0)
    pf_printf("\nThe station configuration %s cannot be opened.", path);
  else
    pf_printf("\nStation %d is not set up in %s.", station, path);
  pf_printf("\nEvery terminal sets TERMNO to its own station number, 0 to 31,");
  // Records count from 1 and stations from 0: station 0 has record 1, station 31 record 32.
  pf_printf("\nand record %d of UTCONFIG.DAT describes station %d: its name and", station + 1,
            station);
  pf_printf("\nthe strings of its terminal. The data kit writes every station");
  pf_printf("\nas an ANSI terminal: kxkit demo DIR, then QUSER=DIR/user/.");
  pf_printf("\nSet TERMNO to a station that is set up, or set this one up.");
  pf_printf("\n\nPress RTN to return to the menu, Q to quit:");
  // Only Q in either case ends the run; any other key, not just RTN, goes on to the menu. Both
  // ways out leave this function for good, as its noreturn declaration requires.
  const int key = kbd_get_key(0);
  if (key == 'Q' || key == 'q') sys_exit(0);
  pgm_chain("MAINMENU");
}
