// Printer devices (see prn.h for the numbers, the record and the order of calls).
#include "lib/prn.h"

#include <cstdint>
#include <cstring>

#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "platform/os_env.h"
#include "platform/os_print.h"

int prn_current = -1;

namespace {

// Negative when no printer is open; prn_close and prn_write decide by this, not by prn_current.
int g_handle = -1;
char g_name[8];

const char* dos_name(int n) {
  static const char* const kDos[] = {"LPT1", "LPT1", "LPT2", "LPT3", "COM1", "COM2"};
  return n >= 0 && n <= 5 ? kDos[n] : nullptr;
}

const char* network_name(int n) {
  static const char* const kNet[] = {"PRN",  "NET1", "NET2", "NET3", "NET4", "NET5",
                                     "LPT1", "LPT2", "LPT3", "COM1", "COM2"};
  return n >= 0 && n <= 10 ? kNet[n] : nullptr;
}

// The text lives in one shared buffer, so a name is good only until the next call.
const char* system_name(int index) {
  pf_sprintf(g_name, "PRN%d", index);
  return g_name;
}

const char* quser() {
  const char* q = os_env_get("QUSER");
  return q ? q : "";
}

int open_named(const char* name) {
  if (name == nullptr) return RC_NO_DRIVE;
  const int rc = os_print_open(name, quser(), sys_station_number(), &g_handle);
  // Only "too many" (13) becomes the set-up error 10; other failures answer 9.
  return rc == 0 ? RC_OK : (rc == RC_TOO_MANY ? RC_PRINTER_SETUP : RC_NO_DRIVE);
}

}  // namespace

const char* prn_device_name(int n) {
  // Must come before the range check, which would reject 99 as above the printer count.
  if (n == PRN_DEFAULT) n = 0;
  if (n < 0 || n > sys_printer_count) return nullptr;
  switch (sys_os_type) {
    case 6:
      return network_name(n);
    case 7:
      return n <= 7 ? system_name(n) : nullptr;
    case 23:
      // Numbers count from 1 here: 5 gives "PRN4", while 0 and 1 both give "PRN0".
      return system_name(n > 0 ? n - 1 : 0);
    default:
      return dos_name(n);
  }
}

int prn_open(int n) {
  sys_init();
  const char* name = prn_device_name(n);
  // Checked before the close, so a bad number leaves the open printer as it was.
  if (name == nullptr) return RC_NO_DRIVE;
  prn_close();
  prn_current = n;
  const int rc = open_named(name);
  if (rc != RC_OK) prn_current = -1;
  return rc;
}

void prn_close() {
  if (g_handle < 0) return;
  (void)os_print_close(g_handle);
  g_handle = -1;
  prn_current = -1;
}

int prn_write(const void* buf, int len) {
  if (g_handle < 0) {
    // Each such call is its own open and close; the write's code is kept across the close.
    if (prn_open(0) != RC_OK) return -10;
    const int rc = os_print_write(g_handle, buf, len);
    prn_close();
    return rc;
  }
  return os_print_write(g_handle, buf, len);
}

namespace {

int send_mode(int offset, int mode) {
  if (mode < 0 || mode >= PRN_MODES) return RC_OK;
  // Mode 3 on starts at 25 + 3 * 15 = 70.
  const char* s = reinterpret_cast<const char*>(ses_printer_record + offset + mode * PRN_MODE_SIZE);
  // The length stops at 15 even when no NUL ends the string.
  return prn_write(s, static_cast<int>(strnlen(s, PRN_MODE_SIZE)));
}

int load_record(int printer) {
  char path[256];
  pf_sprintf(path, "%sUTCONFIG.DAT", quser());
  int slot = -1;
  // Flags 0 open the file shared, so stations can read it together.
  int rc = rec_open(path, 0, &slot);
  if (rc != RC_OK) return msg_report(78, rc, "");
  // Printer 2 reads record 35; 99 reads 33.
  const int recno = (printer == PRN_DEFAULT ? 0 : printer) + PRN_RECORD_BASE;
  rc = rec_read(ses_printer_record, recno, SES_STATION_RECORD_SIZE, slot);
  (void)rec_close(slot);
  if (rc != RC_OK) return msg_report(78, rc, "UTCONFIG.DAT");
  return RC_OK;
}

}  // namespace

int prn_setup(int printer, int mode) {
  if (printer == -1) return send_mode(PRN_MODE_ON, mode);
  if (printer == -2) return send_mode(PRN_MODE_OFF, mode);
  if (printer < 0) return RC_OK;
  return load_record(printer);
}
