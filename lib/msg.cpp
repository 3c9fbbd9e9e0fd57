// Numbered messages (see msg.h for the record layout and the one-per-step rule).
//
// A report walks: the per-process copies, else the message file (opened shared
// for the one report and closed again), else the built-in explanation. The
// line form writes "\a" and the line on row 23 in the message attribute; the
// window form gathers the text rows, continuation records included, in one
// pool buffer of 61-byte rows with a separator and a "Message Number" footer
// and hands them to msg_window. Before the screen is active a message is a
// console line followed by one key.
#include "lib/msg.h"

#include <cstdlib>
#include <cstring>

#include "lib/edit.h"
#include "lib/hlp.h"
#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/menu.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/win.h"
#include "platform/os_term.h"

int msg_shown = 0;
MessageOverride msg_overrides[MSG_OVERRIDE_COUNT];
int msg_overrides_loaded = 0;

namespace {

constexpr const char* kMessageFile = "UTMESSAG.DAT";
constexpr int kAttrMessage = 2;
constexpr int kTextWidth = 60;
constexpr int kPageRows = 18;        // more rows than this page
constexpr int kPageRowsFooter = 16;  // text rows a page with a footer

// The message numbers that the prologue copies into memory once per process.
constexpr int kCopied[MSG_OVERRIDE_COUNT] = {RC_INVALID};

const char* const kFallback[7] = {
    "Unable To Display Error Description",
    "Error messages will not display if the UTMESSAG.DAT file is",
    "not available (file is missing or located in the wrong",
    "directory) or if it cannot be opened because the number of",
    "files that may be opened at one time is at the limit. In the",
    "latter case only, error messages may be printed in Utilities",
    "Program 5, Specify File Sizes.",
};

std::int32_t get_be32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

void put_be32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
}

char hline_char() {
  const char c = static_cast<char>(ses_station_record[SES_ST_HLINE]);
  return c ? c : '-';
}

// The message file's path: QFILES + "UTMESSAG.DAT".
void message_path(char (&path)[160]) {
  pf_sprintf(path, "%s%s", ses_env_dir("QFILES"), kMessageFile);
}

// Reads the highest record in use from the header of an open record file
// without reporting (a report from here would come back to this file).
int read_highest(int slot, std::int32_t* highest) {
  std::uint8_t head[16];
  const int rc = rec_read(head, 0, sizeof head, slot);
  if (rc != RC_OK) return rc;
  *highest = get_be32(head + 12);
  return RC_OK;
}

// Reads message record recno. 0, the read's code, or 14 for a free record
// (a number that no message takes: shown as one outside the file).
int read_message(int slot, std::int32_t recno, MessageRecord* out) {
  std::uint8_t bytes[MSG_RECORD_SIZE];
  const int rc = rec_read(bytes, recno, MSG_RECORD_SIZE, slot);
  if (rc != RC_OK) return rc;
  bool free = true;
  for (int i = 0; i < 6; ++i) free = free && bytes[i] == 0xFF;
  if (free) return RC_IN_USE;
  msg_decode(bytes, out);
  return RC_OK;
}

// Row i (0-based) of a buffer of 61-byte rows.
char* row_at(char* rows, int i) { return rows + i * MSG_ROW_SIZE; }
const char* row_at(const char* rows, int i) { return rows + i * MSG_ROW_SIZE; }

void set_row(char* row, const char* text) { pf_snprintf(row, MSG_ROW_SIZE, "%-60.60s", text); }

void ring_bell() {
  scr_put_char(7);
  scr_flush();
}

// Row 23: "\a" and the line in the message attribute.
void show_line(const char* line) {
  scr_clear_line(23);
  scr_print_at(23, 0, kAttrMessage, "\a%s", line);
  msg_shown = 1;
}

// A console that is not a terminal (a batch run, a pipe, the data kit) has
// nobody to press RTN: the line is written and the run goes on.
void show_console(const char* line) {
  if (os_term_interactive()) {
    pf_printf("\n\a%s\nPress RTN To Continue:", line);
    kbd_get_key(0);
  } else {
    pf_printf("\n%s\n", line);
  }
  msg_shown = 1;
}

// Fills the text rows of a window message: row 0 from the record, then one
// row per continuation record while rows remain (a read error stops).
void fill_text_rows(char* rows, int lines, const MessageRecord& rec, int slot, const char* text) {
  char filled[MSG_ROW_SIZE];
  for (int i = 0; i < lines; ++i) set_row(row_at(rows, i), "");
  msg_fill_text(filled, sizeof filled, rec.text, text);
  set_row(row_at(rows, 0), filled);
  MessageRecord cur = rec;
  for (int r = 1; r < lines && cur.next != 0 && slot != -1; ++r) {
    if (read_message(slot, cur.next, &cur) != RC_OK) break;
    msg_fill_text(filled, sizeof filled, cur.text, text);
    set_row(row_at(rows, r), filled);
  }
}

// The separator and "Message Number" rows after `lines` text rows.
void fill_footer(char* rows, int lines, int section, int number, char type) {
  char sep[kTextWidth + 1];
  std::memset(sep, hline_char(), kTextWidth);
  sep[kTextWidth] = 0;
  set_row(row_at(rows, lines), sep);
  char foot[96];
  pf_sprintf(foot, "Message Number:%3d/%3d%c:   Program:%s%02d:    Version:%s:", section, number,
             type, ses_module_code, ses_program_number, ses_version);
  set_row(row_at(rows, lines + 1), foot);
}

void show_rows_window(char* rows, int count) {
  ring_bell();
  kbd_discard_typeahead();
  msg_window(count, kAttrMessage, rows);
  mem_free(rows);
  msg_shown = 1;
}

// Window state of one msg_window call.
struct Pager {
  const char* rows;
  int text_rows;  // rows before the footer
  bool footer;
  bool paging;
  int per_page;  // text rows a page
  int height;    // rows inside the frame used by text and footer
  int attr;
};

void draw_page(const Pager& p, int page) {
  const int first = page * p.per_page;
  for (int i = 0; i < p.per_page; ++i) {
    const int idx = first + i;
    scr_print_at(1 + i, 1, p.attr, "%-60.60s", idx < p.text_rows ? row_at(p.rows, idx) : "");
  }
  if (p.footer) {
    scr_print_at(p.per_page + 1, 1, p.attr, "%-60.60s", row_at(p.rows, p.text_rows));
    scr_print_at(p.per_page + 2, 1, p.attr, "%-60.60s", row_at(p.rows, p.text_rows + 1));
  }
  if (p.paging) scr_print_at(p.height + 1, 1, p.attr, "Up/Dn Arrows to see more.");
  scr_print_at(p.height + 1, 34, p.attr, "Touch any key to continue:");
}

}  // namespace

void msg_decode(const std::uint8_t* bytes, MessageRecord* out) {
  out->type = static_cast<char>(bytes[0]);
  out->window = static_cast<char>(bytes[1]);
  out->lines = bytes[2];
  std::memcpy(out->text, bytes + 3, MSG_TEXT_SIZE);
  out->text[MSG_TEXT_SIZE - 1] = 0;
  out->next = get_be32(bytes + 64);
}

void msg_encode(const MessageRecord& rec, std::uint8_t* bytes) {
  std::memset(bytes, 0, MSG_RECORD_SIZE);
  bytes[0] = static_cast<std::uint8_t>(rec.type);
  bytes[1] = static_cast<std::uint8_t>(rec.window);
  bytes[2] = rec.lines;
  std::size_t n = strnlen(rec.text, MSG_TEXT_SIZE - 1);
  std::memcpy(bytes + 3, rec.text, n);
  put_be32(bytes + 64, rec.next);
}

void msg_fill_text(char* out, int cap, const char* text, const char* arg) {
  if (cap <= 0) return;
  int n = 0;
  bool filled = false;
  const char* a = arg ? arg : "";
  for (const char* p = text; *p && n < cap - 1; ++p) {
    if (!filled && p[0] == '%' && p[1] == 's') {
      for (const char* q = a; *q && n < cap - 1; ++q) out[n++] = *q;
      filled = true;
      ++p;
      continue;
    }
    out[n++] = *p;
  }
  out[n] = 0;
}

int msg_report(int section, int number, const char* text) {
  if (number == 0 || msg_shown) return number;
  if (msg_overrides_loaded) {
    for (const MessageOverride& o : msg_overrides) {
      if (o.number != number) continue;
      MessageRecord rec{};
      rec.type = o.record.type;
      std::memcpy(rec.text, o.record.text, MSG_TEXT_SIZE);
      msg_show(section, number, rec, -1, text);
      if (rec.type == 'F') msg_fatal();
      return number;
    }
  }
  char path[160];
  message_path(path);
  int slot = -1;
  if (rec_open(path, 0, &slot) != RC_OK) {
    msg_show_fallback(section, number);
    return number;
  }
  std::int32_t highest = 0;
  MessageRecord rec{};
  if (read_highest(slot, &highest) != RC_OK || number < 1 || number > highest ||
      read_message(slot, number, &rec) != RC_OK) {
    rec_close(slot);
    msg_show_fallback(section, number);
    return number;
  }
  msg_show(section, number, rec, slot, text);
  rec_close(slot);
  if (rec.type == 'F') msg_fatal();
  return number;
}

int msg_show(int section, int number, const MessageRecord& rec, int slot, const char* text) {
  char line[128];
  pf_sprintf(line, "%s%02d:%5s:%d/%d%c-%-58.58s", ses_module_code, ses_program_number, ses_version,
             section, number, rec.type, rec.text);
  if (!ses_screen_active) {
    show_console(line);
    return 0;
  }
  const int lines = rec.lines < 1 ? 1 : rec.lines;
  if (rec.window == 'W' || window_depth > 0) {
    auto* rows = static_cast<char*>(mem_alloc(static_cast<unsigned>((lines + 2) * MSG_ROW_SIZE)));
    if (rows) {
      fill_text_rows(rows, lines, rec, slot, text);
      fill_footer(rows, lines, section, number, rec.type);
      show_rows_window(rows, lines + 2);
      return 0;
    }
  }
  show_line(line);
  return 0;
}

void msg_show_fallback(int section, int number) {
  char line[128];
  pf_sprintf(line, "%s%02d:%5s:%d/%dR-%-58.58s", ses_module_code, ses_program_number, ses_version,
             section, number, kFallback[0]);
  if (!ses_screen_active) {
    show_console(line);
    return;
  }
  auto* rows = static_cast<char*>(mem_alloc(9 * MSG_ROW_SIZE));
  if (!rows) {
    show_line(line);
    return;
  }
  for (int i = 0; i < 7; ++i) set_row(row_at(rows, i), kFallback[i]);
  fill_footer(rows, 7, section, number, 'R');
  show_rows_window(rows, 9);
}

void msg_fatal() { pgm_chain(std::strcmp(ses_module_code, "ORAX") == 0 ? "MAINMENU" : "P00"); }

int msg_window(int lines, int attr, const char* rows) {
  Pager p{};
  const int n = std::abs(lines);
  p.rows = rows;
  p.attr = attr;
  p.footer = n >= 2 && std::strncmp(row_at(rows, n - 1), "Message", 7) == 0;
  p.text_rows = p.footer ? n - 2 : n;
  p.paging = n > kPageRows;
  p.per_page = p.paging ? (p.footer ? kPageRowsFooter : kPageRows) : p.text_rows;
  p.height = p.per_page + (p.footer ? 2 : 0);
  const int pages = p.paging ? (p.text_rows + p.per_page - 1) / p.per_page : 1;
  if (win_open(10 - (p.height + 1) / 2, 9, p.height + 2, 61, attr) != 0) return 0;
  if (lines >= 0) scr_print_at(p.height + 2, 5, attr, "F1=Standard Keys");
  int page = 0;
  draw_page(p, page);
  // Without a terminal nobody can page or answer: the window is shown and
  // closed again, and the run goes on.
  for (bool asking = os_term_interactive(); asking;) {
    char none[2] = "";
    const int key = edit_field(p.height + 1, 60, attr, 0, none);
    if (key == KEY_DOWN || key == KEY_UP) {
      if (!p.paging) break;
      const int next = page + (key == KEY_DOWN ? 1 : -1);
      if (next < 0 || next >= pages) continue;
      page = next;
      draw_page(p, page);
      continue;
    }
    if (key == KEY_F1 && lines >= 0) {
      hlp_show(0, 0, HLP_STANDARD_KEYS, 0);
      continue;
    }
    break;
  }
  win_close();
  return 0;
}

int msg_press_return() {
  scr_clear_line(22);
  scr_print_at(22, 0, 0, "Please Enter RTN To Continue:");
  for (;;) {
    char none[2] = "";
    const int key = edit_field(22, 29, 1, 0, none);
    if (key == KEY_F1) {
      hlp_show(0, 0, HLP_PRESS_RETURN, 0);
      continue;
    }
    if (key == 26) {
      menu_break(1);
      hlp_show(0, 0, HLP_PRESS_RETURN, 0);
      continue;
    }
    break;
  }
  scr_clear_line(22);
  scr_clear_line(23);
  msg_shown = 0;
  return 0;
}

int msg_are_you_sure() {
  for (;;) {
    scr_print_at(22, 60, 1, "ARE YOU SURE   (Y/N)");
    char answer[2] = "";
    const int rc = edit_field(22, 73, 0x41, -1, answer);
    if (rc == KEY_F1) {
      hlp_show(0, 0, HLP_ARE_YOU_SURE, 0);
      continue;
    }
    scr_print_at(22, 60, 0, "%20r", ' ');
    if (answer[0] == 'N') return 0;
    if (answer[0] == 'Y') return 1;
    msg_report(44, RC_INVALID, nullptr);
  }
}

void msg_load_overrides() {
  if (msg_overrides_loaded) return;
  for (MessageOverride& o : msg_overrides) o = MessageOverride{};
  char path[160];
  message_path(path);
  int slot = -1;
  const bool open = rec_open(path, 0, &slot) == RC_OK;
  for (int i = 0; i < MSG_OVERRIDE_COUNT; ++i) {
    if (kCopied[i] == 0 || !open) continue;
    if (read_message(slot, kCopied[i], &msg_overrides[i].record) == RC_OK)
      msg_overrides[i].number = kCopied[i];
  }
  if (open) rec_close(slot);
  msg_overrides_loaded = 1;
}
