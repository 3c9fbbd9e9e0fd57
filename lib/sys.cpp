// Library start-up, operating-system type, station number and the end of the
// run (see sys.h).
#include "lib/sys.h"

#include <csignal>
#include <cstring>

#include "lib/lock.h"
#include "lib/pf.h"
#include "lib/prn.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_clock.h"
#include "platform/os_env.h"
#include "platform/os_proc.h"
#include "platform/os_term.h"

int sys_os_type = 5;
int sys_printer_count = 31;
int sys_netware_version = 0;
int sys_netware_subversion = 0;
int sys_current_station = 0;
bool sys_initialised = false;
bool sys_console_initialised = false;
char sys_own_overlay_name[SYS_OVERLAY_NAME_SIZE];

namespace {

constexpr int kPlainDos = 5;
constexpr int kNetWare = 6;
constexpr int kAlloy = 7;
constexpr int kConcurrentDos = 23;
constexpr int kEnvDirCap = 512;

volatile std::sig_atomic_t g_exiting = 0;

// The station number as sys_station_init will find it, before it has run:
// every operating-system type answers 0 on Linux, TERMNO replaces it.
int station_guess() {
  if (sys_console_initialised) return sys_current_station;
  const char* t = os_env_get("TERMNO");
  return t != nullptr ? sys_station_from_text(t) : 0;
}

void on_end_signal(int sig) { sys_exit(sig); }

// The clean-up of every end of the run, then the end with `status`. A second
// end while one runs (a signal during the clean-up) ends at once.
[[noreturn]] void end_run(int sig, int status) {
  if (g_exiting) os_exit(status);
  g_exiting = 1;
  prn_close();
  lock_release_all();
  if (sig != 0) pf_printf("\r\n  SIGNAL %d CAUGHT!\r\n", sig);
  scr_flush();
  rec_close_all();
  scr_shutdown();
  os_term_restore();
  os_signals_default();
  os_exit(status);
}

int parse_sign(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '-' || *p == '+') return *p++ == '-' ? -1 : 1;
  return 1;
}

}  // namespace

int sys_env_number(const char* text) {
  const char* p = text;
  const int sign = parse_sign(p);
  long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > 32768) v = 32768;
  }
  v *= sign;
  if (v > 32767) v = 32767;
  return static_cast<int>(v);
}

int sys_station_from_text(const char* text) {
  const char* p = text;
  const int sign = parse_sign(p);
  int v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10 + (*p - '0')) % 32;
  return sign < 0 ? (32 - v) % 32 : v;
}

int sys_detect_os() { return kPlainDos; }

int sys_dir_writable(const char* prefix) {
  char path[kEnvDirCap + 16];
  const int n = pf_sprintf(path, "%sQ2YXTF%02d.TMP", prefix, station_guess());
  if (n < 0 || n >= static_cast<int>(sizeof path)) return -1;
  return os_probe_create(path) == 0 ? 0 : -1;
}

void sys_check_env_dir(const char* name) {
  const char* v = os_env_get(name);
  if (v == nullptr) return;
  const std::size_t len = std::strlen(v);
  if (len < kEnvDirCap && sys_dir_writable(v) == 0) return;
  pf_printf("\n\nInvalid Environment Variable \"%s\".", name);
  if (len < kEnvDirCap) {
    pf_printf("\n%s=%s: no file can be created there (tried %sQ2YXTF%02d.TMP).", name, v, v,
              station_guess());
    if (len == 0 || v[len - 1] != '/')
      pf_printf("\nA folder is put in front of file names as it stands: end it with '/'.");
  } else {
    pf_printf("\n%s holds %d characters; a folder of at most %d is taken.", name,
              static_cast<int>(len), kEnvDirCap - 1);
  }
  pf_printf("\nPlease correct and re-try.");
  pf_printf("\nExiting to Operating System.\n");
  sys_fatal_exit();
}

bool sys_termno_valid(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) ++digits;
  while (*p == ' ') ++p;
  return *p == 0 && (digits == 1 || digits == 2);
}

void sys_check_termno() {
  const char* t = os_env_get("TERMNO");
  if (t == nullptr || *t == 0 || sys_termno_valid(t)) return;
  pf_printf("\n\nInvalid Environment Variable \"TERMNO\".");
  pf_printf("\nTERMNO=%s is not a station number: set it to this terminal's", t);
  pf_printf("\nstation, 0 to 31 (a number up to 99 is taken modulo 32).");
  pf_printf("\nPlease correct and re-try.");
  pf_printf("\nExiting to Operating System.\n");
  sys_fatal_exit();
}

void sys_init() {
  if (sys_initialised) return;
  sys_initialised = true;
  // The slot table starts out free (lib/rec) and is not cleared here: the
  // start-up may run after files were opened (a first need of the station
  // number), and clearing would lose them.
  ses_date_order = 0;
  ses_date_format = 0;
  sys_os_type = sys_detect_os();
  if (const char* t = os_env_get("OSTYPE"); t != nullptr) sys_os_type = sys_env_number(t);
  sys_printer_count = 5;
  if (sys_os_type == kNetWare) {
    // No file server answers on Linux: both version numbers stay 0.
    sys_netware_version = 0;
    sys_netware_subversion = 0;
    sys_printer_count = 10;
  } else if (sys_os_type == kAlloy) {
    sys_printer_count = 7;
  } else if (sys_os_type == kConcurrentDos) {
    sys_printer_count = 31;
  }
  sys_check_termno();
  sys_check_env_dir("QUSER");
  sys_check_env_dir("QPROGS");
  sys_check_env_dir("QFILES");
}

int sys_station_init() {
  if (sys_console_initialised) return sys_current_station;
  if (!sys_initialised) sys_init();
  // The window table and the screen output buffer start out empty (lib/scr);
  // they are not cleared here, since the screen's first output may be what
  // runs this (a window already open would be lost).
  // Every type's own station service answers 0 on Linux; TERMNO replaces it.
  sys_current_station = station_guess();
  sys_console_initialised = true;
  os_signals_install(on_end_signal);
  return sys_current_station;
}

int sys_station_number() {
  if (!sys_initialised) sys_init();
  return sys_station_init();
}

void sys_exit(int signal) { end_run(signal, signal == 0 ? 0 : 255); }

void sys_fatal_exit() { end_run(0, 1); }

void sys_delay() { os_sleep_ms(1); }
