// Help texts (see hlp.h for the record layout).
//
// hlp_show opens the help file shared for the one text, binary-searches the
// 7-byte key of the text's first line over records 1..highest, reads the text
// into one pool buffer of 61-byte rows (every row blank first, so a short
// read leaves no row unset) and shows it through msg_window. The file is
// closed on every way out.
#include "lib/hlp.h"

#include <cstdlib>
#include <cstring>

#include "lib/edit.h"
#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/win.h"

namespace {

constexpr int kAttrHelp = 16;
constexpr int kSectionHelp = 149;

bool uses_module_file(int program, int group, char kind, int number) {
  return program != 0 || group != 0 || number != 0 || kind == HLP_MODULE_MENU;
}

int read_highest(int slot, std::int32_t* highest) {
  std::uint8_t head[16];
  const int rc = rec_read(head, 0, sizeof head, slot);
  if (rc != RC_OK) return rc;
  *highest =
      static_cast<std::int32_t>((std::uint32_t(head[12]) << 24) | (std::uint32_t(head[13]) << 16) |
                                (std::uint32_t(head[14]) << 8) | std::uint32_t(head[15]));
  return RC_OK;
}

// The text of one help record as a 60-character row.
void set_row(char* row, const std::uint8_t* rec) {
  char text[HLP_TEXT_SIZE + 1];
  std::memcpy(text, rec + 8, HLP_TEXT_SIZE);
  text[HLP_TEXT_SIZE] = 0;
  pf_snprintf(row, MSG_ROW_SIZE, "%-60.60s", text);
}

// Reads the text that starts at record `first` (already in rec) into rows
// and shows it. Returns 0 or 26 (reported) when the pool has no room.
int show_text(int slot, std::int32_t first, const std::uint8_t* rec, bool no_f1) {
  const int count = rec[7] == 0 ? 1 : rec[7];
  auto* rows = static_cast<char*>(mem_alloc(static_cast<unsigned>(count * MSG_ROW_SIZE)));
  if (!rows) return msg_report(kSectionHelp, RC_NO_MEMORY, nullptr);
  for (int i = 0; i < count; ++i) pf_snprintf(rows + i * MSG_ROW_SIZE, MSG_ROW_SIZE, "%60r", ' ');
  set_row(rows, rec);
  std::uint8_t line[HLP_RECORD_SIZE];
  for (int i = 1; i < count; ++i) {
    if (rec_read(line, first + i, HLP_RECORD_SIZE, slot) != RC_OK) break;
    set_row(rows + i * MSG_ROW_SIZE, line);
  }
  msg_window(no_f1 ? -count : count, kAttrHelp, rows);
  mem_free(rows);
  return RC_OK;
}

}  // namespace

void hlp_key(std::uint8_t* key, int program, int group, char kind, int number) {
  key[0] = static_cast<std::uint8_t>(program);
  key[1] = static_cast<std::uint8_t>(group);
  key[2] = static_cast<std::uint8_t>(kind);
  key[3] = 0;
  key[4] = static_cast<std::uint8_t>((number >> 8) & 0xFF);
  key[5] = static_cast<std::uint8_t>(number & 0xFF);
  key[6] = 1;
}

void hlp_file_name(char* out, int cap, int program, int group, char kind, int number) {
  if (uses_module_file(program, group, kind, number))
    pf_snprintf(out, static_cast<std::size_t>(cap), "%sHELP.DAT", ses_module_code);
  else
    pf_snprintf(out, static_cast<std::size_t>(cap), "%s", "UTILHELP.DAT");
}

int hlp_show(int program, int group, char kind, int number) {
  if (std::getenv("QHELP") != nullptr) return hlp_show_key(program, group, kind, number);
  char name[32];
  hlp_file_name(name, sizeof name, program, group, kind, number);
  char path[160];
  pf_sprintf(path, "%s%s", ses_env_dir("QFILES"), name);
  int slot = -1;
  int rc = rec_open(path, 0, &slot);
  if (rc != RC_OK) return msg_report(0, rc, name);
  std::int32_t highest = 0;
  rc = read_highest(slot, &highest);
  if (rc != RC_OK) {
    rec_close(slot);
    return msg_report(kSectionHelp, rc, name);
  }
  std::uint8_t key[HLP_KEY_SIZE];
  hlp_key(key, program, group, kind, number);
  std::uint8_t rec[HLP_RECORD_SIZE];
  const std::int32_t found = highest < 1 ? 0
                                         : rec_search(1, highest, key, HLP_KEY_SIZE, rec,
                                                      HLP_RECORD_SIZE, 0, slot, kSectionHelp, 0);
  if (found < 0) {
    rec_close(slot);
    return -found;
  }
  if (found == 0) {
    rec_close(slot);
    return -1;
  }
  const bool no_f1 = program == 0 && group == 0 && number == 0 && kind == HLP_STANDARD_KEYS;
  rc = show_text(slot, found, rec, no_f1);
  rec_close(slot);
  return rc;
}

int hlp_show_key(int program, int group, char kind, int number) {
  if (win_open(8, 10, 7, 60, kAttrHelp) != 0) return 0;
  scr_print_at(1, 1, kAttrHelp, "Help for application:%s:", ses_module_code);
  scr_print_at(2, 1, kAttrHelp, "         Program:%d:", program);
  scr_print_at(3, 1, kAttrHelp, "         Section:%d:", group);
  scr_print_at(4, 1, kAttrHelp, "   Data or Value:%c:", kind);
  scr_print_at(5, 1, kAttrHelp, "     Data Number:%d:", number);
  scr_print_at(6, 1, kAttrHelp, "<ESC>=Quit");
  for (;;) {
    char none[2] = "";
    if (edit_field(6, 11, kAttrHelp, 0, none) == KEY_ESC) break;
  }
  win_close();
  return 0;
}
