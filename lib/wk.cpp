// Station work files (names and layout in lib/wk.h).
//
// The work-file directory is looked up afresh for every call: the module's
// dictionary (QUSER) is opened shared, its last record in use read for byte
// 28, and that path-table entry taken. Every failure is reported (section 96,
// or 72 for the dictionary's header) and returned; nothing here ends the run.
#include "lib/wk.h"

#include <cstring>
#include <string>

#include "lib/dd.h"
#include "lib/msg.h"
#include "lib/path.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "lib/sys.h"

namespace {

constexpr int kSection = 96;

std::string two_digits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

std::string work_leaf() {
  return std::string(ses_module_code) + two_digits(sys_station_number()) + "WK.DAT";
}

void copy_cut(char* out, const std::string& s) {
  const std::size_t n = s.size() < 255 ? s.size() : 255;
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

}  // namespace

int wk_error(int kind, int code) {
  if (msg_shown) return code;
  std::string name;
  if (kind == 1)
    name = std::string(ses_module_code) + ses_company + "FR.DAT";
  else if (kind == 2)
    name = "UTPATHTB.DAT";
  else
    name = work_leaf();
  msg_report(kSection, code, name.c_str());
  return code;
}

int wk_name(char* out) {
  char dir[256];
  path_env_dir("QUSER", dir);
  const std::string dict = std::string(dir) + ses_module_code + ses_company + "FR.DAT";
  int slot = -1;
  int rc = rec_open(dict.c_str(), 0, &slot);
  if (rc != RC_OK) {
    copy_cut(out, work_leaf());
    return wk_error(1, rc);
  }
  RecordFileHeader h{};
  rc = rec_read_header(&h, slot);
  if (rc != RC_OK) {
    (void)rec_close(slot);
    return rc;
  }
  std::uint8_t last[DD_RECORD_SIZE];
  rc = h.highest < 1 ? RC_SHORT : rec_read(last, h.highest, DD_RECORD_SIZE, slot);
  (void)rec_close(slot);
  if (rc != RC_OK) return wk_error(1, rc);
  char entry[PATH_ENTRY_SIZE + 1] = {};
  rc = path_get(last[DD_PATH_ENTRY], entry);
  if (rc != 0) return rc;
  copy_cut(out, std::string(entry) + work_leaf());
  return RC_OK;
}

int wk_create(const void* header, int len, int* slot) {
  *slot = -1;
  char name[256];
  int rc = wk_name(name);
  if (rc != RC_OK) return rc;
  rc = rec_create(name, 1, slot);
  if (rc != RC_OK) {
    // A file that another open holds (7) is that process's work file, in
    // use: it is left alone. Any other failure takes away what the create
    // may have left behind.
    if (rc != RC_FILE_LOCKED) (void)wk_delete();
    return wk_error(3, rc);
  }
  rc = rec_write(header, 0, len, *slot);
  if (rc != RC_OK) return wk_error(3, rc);
  return RC_OK;
}

int wk_delete() {
  char name[256];
  int rc = wk_name(name);
  if (rc != RC_OK) return rc;
  if (name[0] != 0 && name[0] != ' ') (void)rec_delete_file(name);
  return RC_OK;
}
