// System Defaults' shared routines (bl/bl_defaults.h).
#include "bl/bl_defaults.h"

#include <cstring>

#include "lib/dd.h"
#include "lib/edit.h"
#include "lib/hlp.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "oe/oe_linked.h"

namespace {

constexpr int kSection = 0;
constexpr int kRow = 22;
constexpr int kAnswerCol = 44;
constexpr int kKind = 4;  // stored order: program, layout, section, row, kind, column
constexpr int kDecimals = 20;
constexpr int kFieldKind = 3;
constexpr char kLayoutHelp = 'G';
constexpr int kPathSize = 256;

// The question of a company without its own layouts: 1 Y, 0 N or Escape.
int ask_default(const char* name) {
  // Each pass redraws the question, so the row is whole again after the help screen or a refused
  // answer.
  for (;;) {
    (void)scr_clear_line(kRow);
    (void)scr_print_at(kRow, 0, 0, "%12s Not Found. Affect %4s00PL.DAT   (Y/N)", name,
                       ses_module_code);
    // Emptied on each pass, so a refused answer can't carry over into the next one.
    char answer[2] = "";
    const int rc = edit_field(kRow, kAnswerCol, 0x41, -1, answer);
    if (rc == RC_HELP) {
      (void)hlp_show(ses_program_number, 0, kLayoutHelp, 0);
      continue;
    }
    // Escape shares the exit below the loop and gives the same 0 as N, after the row is cleared.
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
  // Record 0 is the file's header, so definitions start at 1; with highest 0 the loop does
  // nothing. A failed write ends it through the rc test, and records written before it keep their
  // new decimals.
  for (std::int32_t r = 1; rc == RC_OK && r <= h.highest; ++r) {
    std::uint8_t def[RPT_RECORD_SIZE];
    rc = rec_read(def, r, RPT_RECORD_SIZE, slot);
    if (rc != RC_OK) break;
    const int setting = def[RPT_SETTING];
    // Other kinds may hold unrelated bytes at the setting's offset, so the kind must match too.
    // The range test also guards the index below: setting 3 takes settings[2], while 0 and 5 are
    // passed over.
    if (def[kKind] != kFieldKind || setting < 1 || setting > BL_DECIMALS_SETTINGS) continue;
    def[kDecimals] = settings[setting - 1];
    rc = rec_write(def, r, RPT_RECORD_SIZE, slot);
  }
  return rc;
}

}  // namespace

int bl_is_blank_or_zero(const char* text) {
  // The first other character decides: "0001" stops at the 1, and "0.00" gives 0 as well because
  // of its point.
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
  // Only a missing file leads to the question. One held by another station goes to the report
  // below, so the shared default layouts aren't changed in its place.
  if (rc == RC_NOT_FOUND) {
    if (ask_default(name) == 0) return RC_OK;
    // name is overwritten too, so a later report names the file really being worked on.
    pf_sprintf(name, "%s00PL.DAT", ses_module_code);
    pf_sprintf(path, "%s%s", ses_env_dir("QFILES"), name);
    rc = rec_open(path, 1, &slot);
  }
  if (rc != RC_OK) return msg_report(kSection, rc, name);
  rc = copy_decimals(slot, settings);
  (void)rec_close(slot);
  return rc == RC_OK ? RC_OK : msg_report(kSection, rc, name);
}

int bl_link_company_name(BlLink& l) {
  char path[kPathSize];
  pf_sprintf(path, "%s%4s%2sDS.DAT", ses_env_dir("QUSER"), l.module, l.code);
  int slot = -1;
  int rc = rec_open(path, 0, &slot);
  if (rc != RC_OK) return rc;
  std::uint8_t rec[SES_COMPANY_RECORD_SIZE] = {};
  rc = rec_read(rec, 0, SES_COMPANY_RECORD_SIZE, slot);
  (void)rec_close(slot);
  // The precision stops the copy after 30 bytes even if the record's name has no terminator, and
  // l.name has 32. On a failure l.name keeps its old text.
  if (rc == RC_OK) pf_sprintf(l.name, "%.30s", reinterpret_cast<const char*>(rec + SES_CO_NAME));
  return rc;
}

int bl_check_linked_company(BlLink& l, int unreadable, const char* ds_name, const char* fr_name) {
  char ds_text[16], fr_text[16];
  pf_sprintf(ds_text, "%4s%2sDS.DAT", l.module, l.code);
  pf_sprintf(fr_text, "%4s%2sFR.DAT", l.module, l.code);
  if (ds_name == nullptr) ds_name = ds_text;
  if (fr_name == nullptr) fr_name = fr_text;
  char path[kPathSize];
  pf_sprintf(path, "%s%4s%2sDS.DAT", ses_env_dir("QUSER"), l.module, l.code);
  int ds = -1;
  int rc = rec_open(path, 0, &ds);
  // Only a missing company file becomes RC_NO_DS; other open codes are reported as they are.
  if (rc != RC_OK) return msg_report(kSection, rc == RC_NOT_FOUND ? RC_NO_DS : rc, ds_name);
  char dict[kPathSize];
  dd_dict_path(l.module, l.code, dict);
  int fr = -1;
  // Opened only to prove that it can be; nothing is read from it.
  rc = rec_open(dict, 0, &fr);
  if (rc != RC_OK) {
    (void)rec_close(ds);
    return msg_report(kSection, rc, fr_name);
  }
  (void)rec_close(fr);
  std::uint8_t rec[SES_COMPANY_RECORD_SIZE] = {};
  rc = rec_read(rec, 0, SES_COMPANY_RECORD_SIZE, ds);
  (void)rec_close(ds);
  // Not found here means record 0, not the file, hence the caller's own code.
  if (rc != RC_OK) return msg_report(kSection, rc == RC_NOT_FOUND ? unreadable : rc, ds_name);
  pf_sprintf(l.name, "%.30s", reinterpret_cast<const char*>(rec + SES_CO_NAME));
  return RC_OK;
}

int bl_warehouse_flag(const char* company, bool* flag) {
  constexpr int kItemIndex = 3;
  int items = -1, index = -1;
  FileListEntry list[] = {
      {-IN_FILE_ITEMS, DD_LOOKUP, &items}, {-kItemIndex, DD_LOOKUP, &index}, {0, 0, nullptr}};
  *flag = false;
  int rc = dd_open_files(IN_MODULE, company, list);
  if (rc != RC_OK) return rc;
  std::int32_t zero = 0;
  std::uint8_t v = 0;
  // The control group must be in the slot's buffer before the field can be taken from it.
  rc = rec_op(REC_GROUP_CONTROL, &zero, items, 'G');
  if (rc == RC_OK)
    rc = dd_get_field(IN_CTL_USE_WAREHOUSES.group, IN_CTL_USE_WAREHOUSES.number, &v, items);
  (void)rec_close_list(list);
  *flag = rc == RC_OK && v != 0;
  return rc;
}

void bl_normalise_flag(FieldRef f, const char* allowed, int slot) {
  char v[256] = {};
  if (dd_get_field(f.group, f.number, v, slot) != RC_OK) return;
  // strchr also finds the terminating zero of allowed, so without the first test an empty field
  // would pass as valid.
  if (v[0] != 0 && std::strchr(allowed, v[0]) != nullptr) return;
  (void)dd_put_field(f.group, f.number, "N", slot);
}

void bl_at_least_one(FieldRef f, int slot) {
  std::int16_t v = 0;
  // A field that can't be read is left alone; 0 and -3 both become 1.
  if (dd_get_field(f.group, f.number, &v, slot) == RC_OK && v < 1) {
    v = 1;
    (void)dd_put_field(f.group, f.number, &v, slot);
  }
}
