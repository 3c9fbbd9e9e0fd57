// The F6 look-up list (see look.h).
//
// Paging keeps a start position: the page is the seven entries after it (key
// browsing: the keys greater than the start key, of which the first
// `start_sig` bytes count; record browsing: the records in use after the start
// record). The beginning of the file is the start key of no significant bytes
// (record 0); a next page that finds nothing starts again at the beginning.
#include "lib/look.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/buf.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/hlp.h"
#include "lib/idx.h"
#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/win.h"

// Runs a pop-up pick list over a data file, a page of up to seven entries at a time. look_select
// checks the look-up, saves the record buffer, opens the window and loads a page, then loops:
// paint if needed, mark the line, read a key, pass it to handle_key. Paging and typing set a new
// start position in g, from which the loaders fill g.entries in key or record order. Pool memory,
// window and record buffer stay held until look_finish, so a way out of the loop must go through
// it.
std::int32_t look_selected_record = 0;

namespace {

constexpr int kKeyMax = 512;   // longest key the list handles
constexpr int kValueMax = 81;  // longest value (an edited field)
// One more than a page: going back, the eighth entry found becomes the start, which the page
// itself leaves out.
constexpr int kFetch = LOOK_LINES + 1;

// Look-up element offsets.
constexpr int kValueField = 8;
constexpr int kDescField = 10;
constexpr int kModule = 12;
constexpr int kDataFile = 17;
constexpr int kKeyFile = 18;
constexpr int kRight = 19;

struct LookEntry {
  std::int32_t recno;
  char value[kValueMax];
  std::uint8_t key[kKeyMax];
};

struct LookList {
  FormElement* field = nullptr;
  int data_slot = -1;
  int key_slot = -1;
  bool by_key = false;
  bool right = false;
  int fw = 0;       // field width
  int desc_no = 0;  // description field
  int w = 0;        // window width as opened
  // The whole key with the four-byte record number at its end: a six-character code gives 10.
  int key_len = 0;
  std::int32_t highest = 0;      // record browsing: the last record tried
  LookEntry* entries = nullptr;  // LOOK_LINES, from the pool
  int loaded = 0;
  int current = 1;
  // False after a load or an interrupted paint; look_select then paints again before it waits for
  // a key.
  bool painted = false;
  bool first_page = true;  // the page starts at the beginning of the file
  std::uint8_t start_key[kKeyMax] = {};
  int start_sig = 0;
  std::int32_t start_rec = 0;
  char prefix[kValueMax] = {};
  int typed = 0;
  std::uint8_t* saved = nullptr;  // the data record buffer
  int rec_len = 0;
  bool window = false;
};

// The single list shared by the functions here. prepare overwrites it whole, pool pointers
// included, so look_finish must have released the previous list first.
LookList g;

// Takes the first field's value pointer as the start of the record buffer; null when the slot has
// no field table.
std::uint8_t* record_buffer(int slot) {
  const FieldEntry* f = file_slots[slot].fields;
  return f ? f[0].value : nullptr;
}

// Big-endian: hex 00 00 00 14 gives 20. The bytes are widened to unsigned first so that shifting
// the top one cannot overflow a signed int.
std::int32_t be32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

bool in_use(std::int32_t recno) { return rec_is_free(recno, g.data_slot) == RC_IN_USE; }

// The look-up element of the field, searched from the field within its group.
FormElement* find_lookup(FormElement* field) {
  // The walk goes forward and ends at the first element of another group, so a look-up placed
  // before its field is not found.
  for (FormElement* e = field; !e->is_end() && e->group() == field->group(); ++e)
    if (e->kind() == FK_LOOKUP && e->row() == field->row() && e->col() == field->col()) return e;
  return nullptr;
}

void module_of(FormElement* look, FormElement* field, char* out) {
  bool blank = true;
  for (int i = 0; i < 4; ++i)
    if (look->b[kModule + i] != ' ' && look->b[kModule + i] != 0) blank = false;
  // Writes the field's module into the look-up element itself, so later calls find it set.
  if (blank) std::memcpy(look->b + kModule, field->b + FE_MODULE, 5);
  std::memcpy(out, look->b + kModule, 4);
  out[4] = 0;
}

// Sets the start to the beginning of the file.
void start_at_beginning() {
  std::memset(g.start_key, 0, sizeof g.start_key);
  g.start_sig = 0;
  g.start_rec = 0;
}

// Sets the start before the first key not below text (right-justified to the
// field width for 'R').
void start_at_text(const char* text) {
  start_at_beginning();
  char t[kValueMax];
  if (g.right)
    pf_sprintf(t, "%*s", g.fw, text);
  else
    pf_sprintf(t, "%s", text);
  int n = static_cast<int>(std::strlen(t));
  if (n > g.key_len) n = g.key_len;
  std::memcpy(g.start_key, t, static_cast<std::size_t>(n));
  // Only the text's own length is significant: "K1" gives 2, and the search then finds K10 first.
  g.start_sig = n;
}

void set_entry_value(LookEntry& e, const std::uint8_t* bytes, int n) {
  if (n > kValueMax - 1) n = kValueMax - 1;
  std::memcpy(e.value, bytes, static_cast<std::size_t>(n));
  e.value[n] = 0;
}

// Up to seven keys after the start key; the count loaded.
int fetch_keys_after() {
  static std::uint8_t buf[LOOK_LINES * kKeyMax];
  std::memset(buf, 0, sizeof buf);
  // buf serves both ways: the start key goes in at the front, and the found keys come back packed
  // key_len bytes apart, not kKeyMax.
  std::memcpy(buf, g.start_key, static_cast<std::size_t>(g.key_len));
  const std::int32_t n = idx_search(buf, g.start_sig, LOOK_LINES, g.key_slot);
  int count = 0;
  for (int i = 0; i < n && i < LOOK_LINES; ++i) {
    const std::uint8_t* k = buf + i * g.key_len;
    // The last four bytes of a key are its record number: "K08   " followed by 00 00 00 08 is
    // record 8.
    const std::int32_t recno = be32(k + g.key_len - 4);
    if (recno == -RC_KEY_NOT_FOUND) break;
    LookEntry& e = g.entries[count++];
    e.recno = recno;
    std::memcpy(e.key, k, static_cast<std::size_t>(g.key_len));
    set_entry_value(e, k, g.key_len - 4);
  }
  return count;
}

int fetch_records_after() {
  int count = 0;
  // Free records take no line. With records 1 to 12 in use and start 7, the page is 8 to 12.
  for (std::int32_t r = g.start_rec + 1; r <= g.highest && count < LOOK_LINES; ++r) {
    if (!in_use(r)) continue;
    LookEntry& e = g.entries[count++];
    e.recno = r;
    pf_snprintf(e.value, kValueMax, "%-*ld", g.fw, static_cast<long>(r));
  }
  return count;
}

// Loads the page after the start; one that finds nothing starts again at
// the beginning of the file.
void load_after_start() {
  g.loaded = g.by_key ? fetch_keys_after() : fetch_records_after();
  // Set before the wrap below, so that an empty page loaded from the beginning is not tried a
  // second time.
  g.first_page = g.by_key ? g.start_sig == 0 : g.start_rec == 0;
  if (g.loaded == 0 && !g.first_page) {
    start_at_beginning();
    g.loaded = g.by_key ? fetch_keys_after() : fetch_records_after();
    g.first_page = true;
  }
}

// Keys before `from` (descending), at most eight; the count and the last
// (farthest back) key into far.
int keys_before(const std::uint8_t* from, std::uint8_t* far) {
  static std::uint8_t buf[kFetch * kKeyMax];
  std::memset(buf, 0, sizeof buf);
  std::memcpy(buf, from, static_cast<std::size_t>(g.key_len));
  // The negative count asks for descending keys; the whole key is significant, so `from` itself is
  // left out.
  const std::int32_t n = idx_search(buf, g.key_len, -kFetch, g.key_slot);
  int count = 0;
  for (int i = 0; i < n && i < kFetch; ++i) {
    const std::uint8_t* k = buf + i * g.key_len;
    if (be32(k + g.key_len - 4) == -RC_KEY_NOT_FOUND) break;
    // Overwritten on each pass, so far ends as the key farthest back; with a count of 0 it stays
    // unset.
    std::memcpy(far, k, static_cast<std::size_t>(g.key_len));
    ++count;
  }
  return count;
}

// With keys K01 to K20, a page starting at K15 has K14 to K07 as the eight before it: K07 becomes
// the start and K08 to K14 are shown. Before K08 there are only seven, so that page starts at the
// beginning.
void previous_keys() {
  std::uint8_t far[kKeyMax];
  int count = g.loaded > 0 ? keys_before(g.entries[0].key, far) : 0;
  if (count == 0) {  // the first page: the previous page is the file's last
    std::uint8_t top[kKeyMax];
    // A start above the file's keys: searching back from it gives K20 to K13 of twenty, which
    // shows K14 to K20.
    std::memset(top, 0xFF, sizeof top);
    count = keys_before(top, far);
  }
  if (count < kFetch) {
    start_at_beginning();
    return;
  }
  std::memcpy(g.start_key, far, static_cast<std::size_t>(g.key_len));
  g.start_sig = g.key_len;
}

// The eighth record in use before `from` (exclusive), or 0 when fewer.
std::int32_t records_before(std::int32_t from, int* count) {
  *count = 0;
  for (std::int32_t r = from - 1; r >= 1; --r) {
    if (!in_use(r)) continue;
    if (++*count == kFetch) return r;
  }
  return 0;
}

void previous_records() {
  int count = 0;
  std::int32_t at = g.loaded > 0 ? records_before(g.entries[0].recno, &count) : 0;
  // No record before the page, so wrap to the end. With 12 in use the eighth from the end is 5,
  // and the page is 6 to 12.
  if (count == 0) at = records_before(g.highest + 1, &count);
  g.start_rec = count < kFetch ? 0 : at;
}

void put_line_char(int row, int col) {
  const char v = static_cast<char>(ses_station_record[SES_ST_VLINE]);
  scr_print_at(row, col, SCR_FRAME, "%c", v ? v : '|');
}

// The description of the record in the data buffer as text.
void description(char* out, int cap) {
  out[0] = 0;
  const FieldEntry* f = dd_find_field(REC_GROUP_DATA, g.desc_no, g.data_slot);
  if (f == nullptr) return;
  std::uint8_t raw[300] = {};
  if (dd_get_field(REC_GROUP_DATA, g.desc_no, raw, g.data_slot) != 0) return;
  switch (f->type) {
    case 'I': {
      std::int16_t v = 0;
      std::memcpy(&v, raw, 2);
      pf_snprintf(out, static_cast<std::size_t>(cap), "%d", static_cast<int>(v));
      break;
    }
    case 'L':
    case 'J': {
      std::int32_t v = 0;
      std::memcpy(&v, raw, 4);
      pf_snprintf(out, static_cast<std::size_t>(cap), "%ld", static_cast<long>(v));
      break;
    }
    case 'D':
    case 'F': {
      double v = 0;
      std::memcpy(&v, raw, 8);
      pf_snprintf(out, static_cast<std::size_t>(cap), "%.2f", v);
      break;
    }
    default:
      pf_snprintf(out, static_cast<std::size_t>(cap), "%.*s", static_cast<int>(f->len),
                  reinterpret_cast<const char*>(raw));
      break;
  }
}

int desc_width() {
  // Columns fw + 3 to w - 2 inclusive: width 33 and field width 6 give 33 - 2 - 9 + 1 = 23.
  const int n = g.w - 2 - (g.fw + 3) + 1;
  return n > 0 ? n : 0;
}

void paint_entry(int line) {
  const LookEntry& e = g.entries[line - 1];
  // Reads into the shared record buffer, from which description takes its field. A failed read
  // clears the fields so that the previous line's description is not shown again.
  if (rec_read(record_buffer(g.data_slot), e.recno, g.rec_len, g.data_slot) != 0)
    (void)dd_clear_group(REC_GROUP_DATA, g.data_slot);
  char desc[300];
  description(desc, sizeof desc);
  // The row is wiped first because the description is printed unpadded and would leave the tail of
  // a longer one.
  scr_print_at(line, 1, SCR_FRAME, "%*r", g.w - 1, ' ');
  scr_print_at(line, 2, SCR_FRAME, "%-*.*s", g.fw, g.fw, e.value);
  put_line_char(line, g.fw + 2);
  scr_print_at(line, g.fw + 3, SCR_FRAME, "%.*s", desc_width(), desc);
}

void blank_line(int line) {
  scr_print_at(line, 1, SCR_FRAME, "%*r", g.w - 1, ' ');
  put_line_char(line, g.fw + 2);
}

void show_selection() {
  const char* v = g.loaded > 0 ? g.entries[g.current - 1].value : "";
  scr_print_at(10, 9, SCR_WINTEXT, "%-*.*s", g.fw, g.fw, v);
}

void paint_frame_texts() {
  const char h = static_cast<char>(ses_station_record[SES_ST_HLINE]);
  scr_print_at(8, 1, SCR_FRAME, "%*r", g.w - 1, h ? h : '-');
  scr_print_at(9, 2, SCR_FRAME, "%s", "UP/DN");
  scr_print_at(9, g.w / 2 - 7, SCR_FRAME, "%s", "<RTN>=Select");
  scr_print_at(9, g.w - 11, SCR_FRAME, "%s", "<ESC>=Quit");
  scr_print_at(10, 2, SCR_FRAME, "%s", "Select:");
}

// Mode 0 and the checks of mode 1: 0 usable, else 45 (after a message in
// list mode).
int prepare(FormElement* field, int mode, FormElement** look_out) {
  FormElement* look = find_lookup(field);
  if (look == nullptr) {
    if (mode == 1) msg_report(LOOK_SECTION, RC_NO_GROUP, nullptr);
    return RC_BACK;
  }
  char module[5];
  module_of(look, field, module);
  const int data_no = look->b[kDataFile];
  const int key_no = look->b[kKeyFile];
  const int data_slot = rec_find_slot(module, "00", data_no);
  const int key_slot = key_no != 0 ? rec_find_slot(module, "00", key_no) : -1;
  if (data_slot < 0 || (key_no != 0 && key_slot < 0)) {
    if (mode == 1) {
      char name[32];
      pf_sprintf(name, "%s%s%02d.DAT", module, ses_company, data_slot < 0 ? data_no : key_no);
      // Names the data file first if both are missing: module KXTS, company 01 and file 1 give
      // KXTS0101.DAT.
      msg_report(LOOK_SECTION, RC_BAD_HANDLE, name);
    }
    return RC_BACK;
  }
  const int value_no = std::abs(look->s16(kValueField));
  const int desc_no = look->s16(kDescField);
  for (const int no : {desc_no, value_no}) {
    // A zero value number means record browsing and needs no field. A zero description number is
    // skipped only when the value number is zero too.
    if (no == 0 && no == value_no) continue;
    if (dd_find_field(REC_GROUP_DATA, no, data_slot) == nullptr) {
      if (mode == 1) {
        char num[8];
        pf_sprintf(num, "%d", no);
        msg_report(LOOK_SECTION, RC_NO_FIELD, num);
      }
      return RC_BACK;
    }
  }
  g = LookList{};
  g.field = field;
  g.data_slot = data_slot;
  g.key_slot = key_slot;
  // Key order needs both numbers: a key file with value field 0 still browses by record number.
  g.by_key = key_no != 0 && value_no != 0;
  g.right = look->ch(kRight) == 'R';
  g.fw = field->width() < kValueMax - 1 ? field->width() : kValueMax - 1;
  g.desc_no = desc_no;
  *look_out = look;
  return 0;
}

int open_list_window() {
  const FieldEntry* d = dd_find_field(REC_GROUP_DATA, g.desc_no, g.data_slot);
  const int desc_len = d ? d->len : 0;
  int w = 33;
  if (g.fw + desc_len + 4 > w) w = g.fw + desc_len + 4;
  if (g.fw + 9 > w) w = g.fw + 9;
  // A window wider than the screen is cut on both sides.
  int left = 40 - w / 2;
  // The left edge comes from the uncut width: 94 gives 40 - 47 = -7, raised to 0. Cutting the
  // width to 79 first would give 1 instead.
  if (left < 0) left = 0;
  if (w > SCR_COLS - 1) w = SCR_COLS - 1;
  if (win_open(5, left, 11, w, SCR_FRAME) != 0) return -1;
  g.window = true;
  g.w = window_table[window_depth].last_col;
  paint_frame_texts();
  return 0;
}

// Key browsing needs the key length: the key of any record.
int set_up_source() {
  g.rec_len = file_slots[g.data_slot].rec_len;
  std::uint8_t* buf = record_buffer(g.data_slot);
  if (buf == nullptr) return -1;
  g.saved = static_cast<std::uint8_t*>(mem_alloc(static_cast<unsigned>(g.rec_len)));
  if (g.saved == nullptr) mem_out_of_memory(LOOK_SECTION, static_cast<unsigned>(g.rec_len));
  // Saved before a record is read into the buffer. On a later failure here, look_select leaves the
  // release to look_finish.
  std::memcpy(g.saved, buf, static_cast<std::size_t>(g.rec_len));
  const unsigned size = LOOK_LINES * sizeof(LookEntry);
  g.entries = static_cast<LookEntry*>(mem_alloc(size));
  if (g.entries == nullptr) mem_out_of_memory(LOOK_SECTION, size);
  if (!g.by_key) {
    RecordFileHeader h{};
    std::uint8_t head[REC_HEADER_SIZE];
    if (rec_read(head, 0, REC_HEADER_SIZE, g.data_slot) != 0) return -1;
    h.capacity = be32(head + 8);
    g.highest = h.capacity;
    return 0;
  }
  // idx_build_key fills up to a node of the key area; the list then takes
  // keys of at most kKeyMax bytes.
  std::vector<std::uint8_t> key(static_cast<std::size_t>(file_slots[g.key_slot].rec_len) + 1);
  int len = 0;
  // Only the length is kept, not the key built. Four bytes or fewer would leave no value before
  // the record number.
  if (idx_build_key(key.data(), 1, g.data_slot, g.key_slot, &len) != 0 || len <= 4 || len > kKeyMax)
    return -1;
  g.key_len = len;
  return 0;
}

void start_from_field(const char* value) {
  start_at_beginning();
  if (buf_is_blank(value) != 0) return;
  if (g.by_key) {
    char t[kValueMax];
    pf_sprintf(t, "%s", value);
    // Trailing blanks would count as significant, and start_at_text adds leading ones again where
    // values are right-justified, so both are stripped.
    int n = static_cast<int>(std::strlen(t));
    while (n > 0 && t[n - 1] == ' ') t[--n] = 0;
    const char* s = t;
    while (*s == ' ') ++s;
    start_at_text(s);
    return;
  }
  std::int32_t r = 0;
  // The start is one before the wanted record: 9 gives 8. A free or too high number leaves the
  // list at the beginning.
  if (num_parse_long(value, &r) == 0 && r > 0 && r <= g.highest && in_use(r)) g.start_rec = r - 1;
}

void restart_from_prefix() {
  if (g.by_key) {
    // The prefix moves the start and does not filter: after "K1" the page can run on to keys that
    // no longer begin with it. When no key follows, as with "Z", the list goes back to the
    // beginning.
    start_at_text(g.prefix);
    g.loaded = fetch_keys_after();
    if (g.loaded == 0) {
      start_at_beginning();
      g.loaded = fetch_keys_after();
    }
    g.first_page = g.start_sig == 0;
  } else {
    std::int32_t r = 0;
    g.start_rec = num_parse_long(g.prefix, &r) == 0 && r > 0 ? r - 1 : 0;
    load_after_start();
  }
  g.current = 1;
  g.painted = false;
}

// One key of the list: -1 goes on, else look_select's answer.
int handle_key(int key, char* value) {
  switch (key) {
    case '\t':
    case KEY_ESC:
    case 27:
      look_finish(0);
      return RC_BACK;
    case '\n':
    case '\r': {
      // The value and record number are copied out before look_finish frees the entries that e
      // refers to.
      const LookEntry& e = g.entries[g.current - 1];
      const char* v = e.value;
      char out[kValueMax];
      pf_sprintf(out, "%.*s", g.fw, v);
      const char* s = out;
      if (g.right)
        while (*s == ' ') ++s;
      std::memmove(value, s, std::strlen(s) + 1);
      const std::int32_t recno = e.recno;
      look_finish(0);
      look_selected_record = recno;
      return 0;
    }
    case 26:
      menu_break(1);
      return -1;
    case KEY_F1:
      (void)hlp_show(0, 0, 'W', 0);
      return -1;
    case KEY_DOWN:
      look_unmark_line(g.current);
      // A page may be short: K15 to K20 fill six lines, and Down on the sixth loads again, which
      // wraps to K01.
      if (g.current == LOOK_LINES || g.current == g.loaded) {
        look_load_page(1);
        g.current = 1;
      } else {
        ++g.current;
      }
      return -1;
    case KEY_UP:
      look_unmark_line(g.current);
      if (g.current == 1) {
        look_load_page(-1);
        g.current = g.loaded > 0 ? g.loaded : 1;
      } else {
        --g.current;
      }
      return -1;
    case KEY_LEFT:
    case KEY_RIGHT:
      return -1;
    case KEY_DEL_LEFT:
    case KEY_DEL_CHAR:
    case 8:
      if (g.typed == 0) return -1;
      g.prefix[--g.typed] = 0;
      if (g.typed == 0) {
        // The only typed character gone: again from the current entry.
        pf_sprintf(g.prefix, "%s", g.entries[g.current - 1].value);
        // prefix holds the entry's value just for this call while typed stays 0; it is emptied
        // afterwards so that the next character starts a new prefix.
        restart_from_prefix();
        g.prefix[0] = 0;
      } else {
        restart_from_prefix();
      }
      return -1;
    default:
      break;
  }
  const bool printable = key >= 0x20 && key < 0x7F;
  // fw is at most 80, so the prefix and its NUL fit in kValueMax.
  if (!printable || g.typed >= g.fw) return -1;
  if (!g.by_key && (key < '0' || key > '9')) return -1;
  look_unmark_line(g.current);
  g.prefix[g.typed++] = static_cast<char>(key);
  g.prefix[g.typed] = 0;
  restart_from_prefix();
  return -1;
}

}  // namespace

void look_load_page(int direction) {
  if (direction < 0) {
    if (g.by_key)
      previous_keys();
    else
      previous_records();
  } else if (g.loaded > 0) {
    // The last entry becomes the start and is left out of the next page. It must be copied before
    // the load overwrites the entries.
    const LookEntry& last = g.entries[g.loaded - 1];
    if (g.by_key) {
      std::memcpy(g.start_key, last.key, static_cast<std::size_t>(g.key_len));
      g.start_sig = g.key_len;
    } else {
      g.start_rec = last.recno;
    }
  }
  load_after_start();
  g.painted = false;
  look_show_page();
}

void look_show_page() {
  for (int line = 1; line <= g.loaded; ++line) {
    // The waiting key is left for kbd_read_key, so keys typed ahead are handled without painting
    // the pages between them.
    if (kbd_get_key(-1) != 0) {
      g.painted = false;
      return;
    }
    paint_entry(line);
  }
  for (int line = g.loaded + 1; line <= LOOK_LINES; ++line) blank_line(line);
  g.painted = true;
}

// Two ranges, so that the separator at column fw + 2 keeps its attribute: with field width 6,
// columns 2 to 7 and from 9 on.
void look_mark_line(int line) {
  (void)scr_repaint(line, 2, line, g.fw + 1, SCR_WINTEXT);
  (void)scr_repaint(line, g.fw + 3, line, g.w - 2, SCR_WINTEXT);
}

void look_unmark_line(int line) {
  (void)scr_repaint(line, 2, line, g.fw + 1, SCR_FRAME);
  (void)scr_repaint(line, g.fw + 3, line, g.w - 2, SCR_FRAME);
}

// Each step tests and clears what it releases, so this also serves after a set-up that stopped
// half-way. The buffer is restored before its saved copy is freed.
int look_finish(int code) {
  if (g.entries != nullptr) mem_free(g.entries);
  g.entries = nullptr;
  if (code != 0) msg_report(LOOK_SECTION, code, nullptr);
  if (g.saved != nullptr) {
    std::uint8_t* buf = g.data_slot >= 0 ? record_buffer(g.data_slot) : nullptr;
    if (buf != nullptr) std::memcpy(buf, g.saved, static_cast<std::size_t>(g.rec_len));
    mem_free(g.saved);
    g.saved = nullptr;
  }
  if (g.window) (void)win_close();
  g.window = false;
  return code;
}

// Mode 0 ends after prepare and leaves value alone, so it may be null then. In mode 1, returns
// after prepare has succeeded go through look_finish, here or in handle_key.
int look_select(FormElement* field, char* value, int mode) {
  FormElement* look = nullptr;
  const int rc = prepare(field, mode, &look);
  if (rc != 0 || mode == 0) return rc;
  if (set_up_source() != 0) {
    look_finish(0);
    return RC_BACK;
  }
  if (open_list_window() != 0) {
    look_finish(84);
    return RC_BACK;
  }
  start_from_field(value);
  load_after_start();
  if (g.loaded == 0 && !g.by_key) {
    start_at_beginning();
    load_after_start();
  }
  if (g.loaded == 0) {
    scr_print_at(4, g.w / 2 - 9, SCR_MESSAGE, "%s", "No Data To Display");
    (void)kbd_get_key(0);
    look_finish(0);
    return RC_BACK;
  }
  g.current = 1;
  look_show_page();
  look_selected_record = 0;
  for (;;) {
    if (!g.painted) look_show_page();
    look_mark_line(g.current);
    show_selection();
    scr_set_cursor(10, 9 + g.typed);
    const int key = kbd_read_key();
    const int answer = handle_key(key, value);
    // By now handle_key has run look_finish, so the entries are gone.
    if (answer >= 0) return answer;
  }
}
