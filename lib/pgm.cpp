// Program dispatch, chaining and program end (see pgm.h).
#include "lib/pgm.h"

#include <cstring>

#include "lib/kbd.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/path.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "platform/os_proc.h"

char pgm_request_text[PGM_REQUEST_SIZE];
bool pgm_request_refused = false;
int pgm_exec_errno = 0;

namespace {

constexpr int kDirSection = 65;  // company file errors while chaining
constexpr int kProgramSetupSize = 216;
constexpr int kPathCap = 4096;

const DispatchEntry* g_table = nullptr;
bool g_name_fixed = false;

bool is_product_menu(const char* r) { return std::strcmp(r, PGM_PRODUCT_MENU) == 0; }

// Copies src into dst (cap bytes, NUL included); false when it had to be cut.
bool copy_text(char* dst, std::size_t cap, const char* src) {
  const std::size_t n = std::strlen(src);
  const std::size_t k = n < cap ? n : cap - 1;
  std::memmove(dst, src, k);
  dst[k] = 0;
  return n < cap;
}

// dir followed by name into out; false when it does not fit.
bool join(char* out, std::size_t cap, const char* dir, const char* name) {
  const int n = pf_snprintf(out, cap, "%s%s", dir, name);
  return n >= 0 && static_cast<std::size_t>(n) < cap;
}

// The first time in the process the release digits of the built-in name are
// made the current release.
void fix_own_name() {
  if (g_name_fixed) return;
  g_name_fixed = true;
  if (std::strlen(sys_own_overlay_name) > 10) {
    pf_snprintf(sys_own_overlay_name + 6, SYS_OVERLAY_NAME_SIZE - 6, "%02d.OVR",
                SYS_OVERLAY_RELEASE);
  }
}

// The decimal value of the n characters at p as the C library's atoi reads
// them: leading blanks, a sign, then digits; anything else ends the number.
int number_of(const char* p, int n) {
  int i = 0;
  while (i < n && p[i] == ' ') ++i;
  int sign = 1;
  if (i < n && (p[i] == '-' || p[i] == '+')) sign = p[i++] == '-' ? -1 : 1;
  int v = 0;
  for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  return sign * v;
}

// A module of the product whose programs have directories in DS.DAT: it
// begins with 'K' and is none of the five modules exempt from it.
bool is_product_module(const char* module) {
  if (module[0] != 'K') return false;
  static const char* const kExempt[] = {"FX", "IM", "RG", "MM", "CV"};
  for (const char* e : kExempt) {
    if (std::strncmp(module + 2, e, 2) == 0) return false;
  }
  return true;
}

// Whether the executable `exe` (the launcher's first argument) can be found
// the way the launcher in launcher_dir will look for it.
bool target_found(const char* exe, const char* launcher_dir) {
  if (std::strchr(exe, '/') != nullptr) return os_can_exec(exe);
  char path[kPathCap];
  if (const char* progs = os_env_get("QPROGS"); progs != nullptr) {
    if (join(path, sizeof path, progs, exe) && os_can_exec(path)) return true;
  }
  return join(path, sizeof path, launcher_dir, exe) && os_can_exec(path);
}

// Starts the launcher in directory `dir` with (exe, request) when both can be
// found. Returns only when they cannot, with pgm_exec_errno set (a failed
// start's error is kept over a later "not found").
void try_launcher(const char* dir, const char* exe, const char* request) {
  char launcher[kPathCap];
  if (!join(launcher, sizeof launcher, dir, SYS_LAUNCHER_NAME) || !os_can_exec(launcher)) {
    if (pgm_exec_errno == 0) pgm_exec_errno = OS_ENOENT;
    return;
  }
  if (!target_found(exe, dir)) {
    if (pgm_exec_errno == 0) pgm_exec_errno = os_last_errno() != 0 ? os_last_errno() : OS_ENOENT;
    return;
  }
  scr_shutdown();
  const char* const argv[] = {SYS_LAUNCHER_NAME, exe, request, nullptr};
  const int err = os_exec(launcher, argv);
  pgm_check_exec(err);
  pgm_exec_errno = err;
  (void)sys_station_init();
}

// Calls a program of this overlay; status 0 once it has ended.
void run_entry(const DispatchEntry& e, int* status) {
  if (e.entry == nullptr) {
    *status = 1;
    return;
  }
  try {
    e.entry();
    pgm_end();  // an entry routine that returns still ends through pgm_end
  } catch (const PgmReturn&) {
    *status = 0;
  }
}

// The request after a load error: the module menu of the failed program's
// module, without a directory (a failed module menu: the product menu); for a
// request that names no program, the module menu of the last module, or the
// product menu. The failed program's own module is taken first because each
// overlay executable is a process of its own: a program started through the
// launcher fails in a process where no program ran yet, and a module menu
// that chains to another module's failing program (the station utility)
// would otherwise be run again and again.
void next_after_failure() {
  const std::size_t len = std::strlen(pgm_request_text);
  if (!is_product_menu(pgm_request_text) && len >= 12 &&
      std::strcmp(pgm_request_text + len - 4, ".OVR") == 0) {
    const char* id = pgm_request_text + len - 12;  // "MMMMnnrr.OVR"
    char module[5];
    std::memcpy(module, id, 4);
    module[4] = 0;
    ses_module_code[0] = 0;
    if (std::strncmp(id + 4, "00", 2) == 0) {
      copy_text(pgm_request_text, sizeof pgm_request_text, PGM_PRODUCT_MENU);
    } else {
      pf_sprintf(pgm_request_text, "%s00%02d.OVR", module, SYS_OVERLAY_RELEASE);
    }
    return;
  }
  // The product level ORAX has no module menu: its menu is the product menu.
  if (ses_module_code[0] != 0 && std::strcmp(ses_module_code, "ORAX") != 0) {
    pf_sprintf(pgm_request_text, "%s00%02d.OVR", ses_module_code, SYS_OVERLAY_RELEASE);
    ses_module_code[0] = 0;
  } else {
    ses_module_code[0] = 0;
    copy_text(pgm_request_text, sizeof pgm_request_text, PGM_PRODUCT_MENU);
  }
}

}  // namespace

void pgm_install(const char* own_name, const DispatchEntry* table) {
  copy_text(sys_own_overlay_name, sizeof sys_own_overlay_name, own_name);
  g_table = table;
  g_name_fixed = false;
}

std::int16_t pgm_lookup(const char* id) {
  if (g_table == nullptr) return 0;
  for (int i = 0; g_table[i].id != nullptr; ++i) {
    if (std::strcmp(g_table[i].id, id) != 0) continue;
    const bool here = std::strncmp(g_table[i].overlay, sys_own_overlay_name + 4, 2) == 0;
    return static_cast<std::int16_t>(here ? i + 1 : -(i + 1));
  }
  return 0;
}

void pgm_dispatch(const char* request, int* status) {
  fix_own_name();
  pgm_exec_errno = 0;
  *status = 1;
  if (pgm_request_refused) {
    pgm_request_refused = false;
    return;
  }
  char copy[PGM_REQUEST_SIZE];
  if (!copy_text(copy, sizeof copy, request)) return;
  char id[PGM_REQUEST_SIZE];
  const std::size_t len = std::strlen(copy);
  if (is_product_menu(copy)) {
    copy_text(id, sizeof id, copy);
  } else if (len >= 12) {
    std::memcpy(id, copy + len - 12, 6);
    id[6] = 0;
  } else {
    return;  // no program id in it
  }
  const std::int16_t r = pgm_lookup(id);
  if (r > 0) {
    run_entry(g_table[r - 1], status);
  } else if (std::strncmp(id, sys_own_overlay_name, 4) != 0) {
    *status = pgm_exec_overlay(copy, "00");
  } else if (r < 0) {
    *status = pgm_exec_overlay(copy, g_table[-r - 1].overlay);
  }
}

int pgm_exec_overlay(const char* request, const char* overlay) {
  char unchanged[PGM_REQUEST_SIZE];
  char exe[PGM_REQUEST_SIZE];
  copy_text(unchanged, sizeof unchanged, request);
  copy_text(exe, sizeof exe, request);
  const std::size_t len = std::strlen(exe);
  if (!is_product_menu(exe)) {
    if (len < 12) return 1;
    exe[len - 8] = overlay[0];
    exe[len - 7] = overlay[1];
  }
  std::memcpy(exe + len - 4, ".EXE", 4);
  // The launcher is looked for where the overlays are installed: the QPROGS
  // directory, then this executable's own; never the current directory.
  if (const char* progs = os_env_get("QPROGS"); progs != nullptr) {
    try_launcher(progs, exe, unchanged);
  }
  char self[kPathCap];
  if (os_self_dir(self, sizeof self) == 0) try_launcher(self, exe, unchanged);
  if (pgm_exec_errno == 0) pgm_exec_errno = OS_ENOENT;
  return 1;
}

void pgm_check_exec(int exec_errno) {
  if (exec_errno != OS_ENOMEM) return;
  pf_printf("\n\aInsufficient Memory Available. (%s)", SYS_LAUNCHER_NAME);
  sys_fatal_exit();
}

void pgm_return(int code) { throw PgmReturn{code == 0 ? 1 : code}; }

void pgm_end() {
  if (ses_screen_active) (void)scr_set_cursor(23, 0);
  lock_release_all();
  rec_close_all();  // whatever their use counts: the pool holding their buffers goes next
  mem_reset();
  pgm_return(0);
}

void pgm_to_product_menu() {
  copy_text(pgm_request_text, sizeof pgm_request_text, PGM_PRODUCT_MENU);
  pgm_end();
}

void pgm_request(const char* dir, const char* module, int number) {
  char buf[PGM_DIR_SIZE + 32];
  const int n = pf_sprintf(buf, "%s%4s%02d%02d.OVR", dir, module, number, SYS_OVERLAY_RELEASE);
  // A request that does not fit is refused, never cut into another name.
  if (n < 0 || n >= PGM_REQUEST_SIZE) {
    pgm_request_refused = true;
  }
  copy_text(pgm_request_text, sizeof pgm_request_text, buf);
  pgm_end();
}

void pgm_chain_fallback(char* dir, const char* module, int number) {
  if (number == 0 || std::strncmp(module, "ORAX", 4) == 0) pgm_to_product_menu();
  dir[0] = 0;
  if (is_product_module(module) && pgm_program_dir(module, 0, dir) == 1) pgm_to_product_menu();
  pgm_request(dir, module, 0);
}

void pgm_chain(const char* name) {
  ses_scratch_text[0] = 0;
  char upper[16];
  copy_text(upper, sizeof upper, name);
  for (char* p = upper; *p != 0; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  if (std::strcmp(upper, "MAINMENU") == 0) pgm_to_product_menu();
  char module[5] = {};
  int number = 0;
  const std::size_t len = std::strlen(upper);
  if (len == 3) {
    std::memcpy(module, ses_module_code, 4);
    number = number_of(upper + 1, 2);
  } else if (len == 7) {
    std::memcpy(module, upper + 1, 4);
    number = number_of(upper + 5, 2);
  } else {
    pgm_to_product_menu();  // no such name form: the product menu
  }
  if (number < 0 || number > 99) number = 0;
  char dir[PGM_DIR_SIZE] = {};
  if (is_product_module(module) && pgm_program_dir(module, number, dir) == 1) {
    pgm_chain_fallback(dir, module, number);
  }
  pgm_request(dir, module, number);
}

int pgm_program_dir(const char* module, int number, char* dir) {
  dir[0] = 0;
  char company[3] = {};
  if (ses_station_company(module, company) != RC_OK) return 0;
  char name[32];
  pf_sprintf(name, "%4s%2sDS.DAT", module, company);
  char path[kPathCap];
  int slot = -1;
  int rc =
      join(path, sizeof path, ses_env_dir("QUSER"), name) ? rec_open(path, 0, &slot) : RC_NOT_FOUND;
  if (rc != RC_OK) {
    (void)msg_report(kDirSection, rc, name);
    if (number == 0) return 0;
    pgm_chain_fallback(dir, module, number);
  }
  std::uint8_t setup[kProgramSetupSize];
  rc = rec_read(setup, 1, kProgramSetupSize, slot);
  (void)rec_close(slot);
  if (rc != RC_OK) {
    (void)msg_report(kDirSection, rc, name);
    return 0;
  }
  const int entry = setup[number];
  if (entry == 0) return 1;
  const int found = path_get(entry, dir);
  if (found == -1) {
    copy_text(dir, PGM_DIR_SIZE, ses_env_dir("QPROGS"));  // the default directory
  } else if (found != RC_OK) {
    dir[0] = 0;  // path_get reported its file error
  }
  return 0;
}

void pgm_main(int argc, char** argv) {
  copy_text(pgm_request_text, sizeof pgm_request_text, sys_own_overlay_name);
  if (argc > 1 && !copy_text(pgm_request_text, sizeof pgm_request_text, argv[1])) {
    pgm_request_refused = true;  // longer than a request can be: refused, not cut
  }
  std::memset(ses_station_record, 0, sizeof ses_station_record);
  ses_screen_active = 0;
  (void)sys_station_init();
  for (;;) {
    if (pgm_request_text[0] == 0)
      copy_text(pgm_request_text, sizeof pgm_request_text, PGM_PRODUCT_MENU);
    int status = 0;
    pgm_dispatch(pgm_request_text, &status);
    if (status == 0) continue;
    pf_printf("\nError in loading overlay -%s, code: x'%04x' errno:%d:", pgm_request_text, status,
              pgm_exec_errno);
    if (is_product_menu(pgm_request_text)) {
      pf_printf(" status -%d.\n", status);
      sys_fatal_exit();
    }
    pf_printf("\nTouch any key to continue:");
    (void)kbd_get_key(0);
    next_after_failure();
  }
}
