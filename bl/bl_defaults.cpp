// System Defaults' shared routines (bl/bl_defaults.h).
#include "bl/bl_defaults.h"

#include <cstring>

#include "lib/edit.h"
#include "lib/hlp.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rpt.h"
#include "lib/scr.h"
#include "lib/ses.h"

namespace {

constexpr int kSection = 0;
constexpr int kRow = 22;
constexpr int kAnswerCol = 44;
constexpr int kKind = 4;      // stored order: program, layout, section, row, kind, column
constexpr int kDecimals = 20;
constexpr int kFieldKind = 3;
constexpr char kLayoutHelp = 'G';
constexpr int kPathSize = 256;

// The question of a company without its own layouts: 1 Y, 0 N or Escape.
int ask_default(const char* name) {
  for (;;) {
    (void)scr_clear_line(kRow);
    (void)scr_print_at(kRow, 0, 0, "%12s Not Found. Affect %4s00PL.DAT   (Y/N)", name,
                       ses_module_code);
    char answer[2] = "";
    const int rc = edit_field(kRow, kAnswerCol, 0x41, -1, answer);
    if (rc == RC_HELP) {
      (void)hlp_show(ses_program_number, 0, kLayoutHelp, 0);
      continue;
    }
    if (rc == RC_BACK) break;
    if (answer[0] == 'Y' || answer[0] == 'N') {
      (void)scr_clear_line(kRow);
      return answer[0] == 'Y' ? 1 : 0;
    }
    (void)msg_report(kSection, RC_INVALID, nullptr);
  }
  (void)scr_clear_line(kRow);
  return 0;
}

// The copy over records 1 .. highest of the open file: 0 or the failing code.
int copy_decimals(int slot, const std::uint8_t* settings) {
  RecordFileHeader h{};
  int rc = rec_read_header(&h, slot);
  for (std::int32_t r = 1; rc == RC_OK && r <= h.highest; ++r) {
    std::uint8_t def[RPT_RECORD_SIZE];
    rc = rec_read(def, r, RPT_RECORD_SIZE, slot);
    if (rc != RC_OK) break;
    const int setting = def[RPT_SETTING];
    if (def[kKind] != kFieldKind || setting < 1 || setting > BL_DECIMALS_SETTINGS) continue;
    def[kDecimals] = settings[setting - 1];
    rc = rec_write(def, r, RPT_RECORD_SIZE, slot);
  }
  return rc;
}

}  // namespace

int bl_is_blank_or_zero(const char* text) {
  for (const char* p = text; *p != 0; ++p)
    if (*p != ' ' && *p != '0') return 0;
  return -1;
}

int bl_layout_decimals(const std::uint8_t* settings) {
  char name[16];
  char path[kPathSize];
  pf_sprintf(name, "%s%sPL.DAT", ses_module_code, ses_company);
  pf_sprintf(path, "%s%s", ses_env_dir("QUSER"), name);
  int slot = -1;
  int rc = rec_open(path, 1, &slot);
  if (rc == RC_NOT_FOUND) {
    if (ask_default(name) == 0) return RC_OK;
    pf_sprintf(name, "%s00PL.DAT", ses_module_code);
    pf_sprintf(path, "%s%s", ses_env_dir("QFILES"), name);
    rc = rec_open(path, 1, &slot);
  }
  if (rc != RC_OK) return msg_report(kSection, rc, name);
  rc = copy_decimals(slot, settings);
  (void)rec_close(slot);
  return rc == RC_OK ? RC_OK : msg_report(kSection, rc, name);
}
