// Screen formats and form display (see form.h).
#include "lib/form.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/buf.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"

// Loads a program's screen format into a table of elements, paints it, shows field values and ties
// fields to program variables. form_load_screens opens the module's format file, and
// form_load_from_slot checks the counts, converts the records, closes the table with end marks and
// gives 'V' fields zeroed cells. After that the functions walk the table by group and kind, so a
// group's elements must lie next to each other. Screens and reports have one context each, picked
// by the kind 'R' or any other, and form_release_context frees what loading allocated.
FormatContext screen_context = {-1, -1, -1, nullptr, nullptr, nullptr, 0xFF};
FormatContext report_context = {-1, -1, -1, nullptr, nullptr, nullptr, 0xFF};
// When set, and while the report context has a format slot open, report variables are looked up
// through this function instead of the table in memory.
FormLayoutVarLookup form_layout_var_lookup = nullptr;

namespace {

// A directory record holds eight four-byte record numbers. Program 19 is found in the third
// directory record (19 / 8 = 2) at byte 4 * 3 = 12.
constexpr int kDirEntries = 8;

std::int32_t get_be32(const std::uint8_t* p) {
  // The bytes are widened to unsigned before the shifts, so a high first byte does not shift into
  // a sign bit, and the result does not depend on the host's byte order.
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

bool is_free_record(const std::uint8_t* p) {
  for (int i = 0; i < REC_FREE_MARK; ++i)
    if (p[i] != 0xFF) return false;
  return true;
}

// The cell a 'V' field needs: a text its width and a NUL, anything else 8.
unsigned cell_size(const FormElement& e) {
  unsigned n = 8;
  if (e.type() == 'T' || e.type() == 'C') n = static_cast<unsigned>(e.width()) + 1;
  if (n < 8) n = 8;
  // Rounding to a multiple of 8 keeps the next cell at an offset that suits a double: a text of
  // width 10 needs 11 bytes and gets 16.
  return (n + 7) & ~7u;
}

bool is_var_field(const FormElement& e) { return e.is_field() && e.ch(FE_VARDATA) == 'V'; }

// The first record of the program's formats: from its directory record, or
// by the keyed search. Answers the record (> 0) with its bytes in hdr, or
// minus a code (already reported when it is 44 or a search's read code).
// `highest` is at most the file's last record (form_load_from_slot checks it).
std::int32_t find_first_record(int slot, int program, std::int32_t highest, std::uint8_t* hdr) {
  std::uint8_t dir[FORM_ELEMENT_SIZE];
  // Computed in 64 bits because `highest` can be near the top of the 32-bit range; the next line
  // checks that the number fits before it is narrowed.
  const std::int64_t dir_rec = std::int64_t{highest} + 1 + program / kDirEntries;
  if (dir_rec <= INT32_MAX &&
      rec_read(dir, static_cast<std::int32_t>(dir_rec), FORM_ELEMENT_SIZE, slot) == 0 &&
      !is_free_record(dir)) {
    const std::int32_t first = get_be32(dir + 4 * (program % kDirEntries));
    // A directory record in use is final: an entry of 0 or beyond `highest` is an error and does
    // not fall back to the search. The search serves only when the directory record cannot be read
    // or is free.
    if (first < 1 || first > highest) {
      msg_report(FORM_SECTION_LOAD, FORM_RC_NO_FORMAT, nullptr);
      return -FORM_RC_NO_FORMAT;
    }
    const int rc = rec_read(hdr, first, FORM_ELEMENT_SIZE, slot);
    if (rc != 0) return -rc;
    return first;
  }
  // The key is the program number with group 0 and a zero byte before it, the same three bytes
  // that form_load_from_slot checks in the header.
  const std::uint8_t key[3] = {static_cast<std::uint8_t>(program), 0, 0};
  const std::int32_t found = rec_search_first(1, highest, key, 3, hdr, FORM_ELEMENT_SIZE, 0, slot,
                                              FORM_SECTION_LOAD, FORM_RC_NO_FORMAT);
  if (found == 0) return -FORM_RC_NO_FORMAT;
  return found;
}

// The stored record's bytes rearranged into an element.
void element_from_record(const std::uint8_t* rec, FormElement* e) {
  std::memcpy(e->b, rec, FORM_ELEMENT_SIZE);
  // These read from rec and not from the copy in e->b, since an earlier assignment may already
  // have overwritten a byte that a later one needs.
  e->b[FE_GROUP] = rec[2];
  e->b[FE_KIND] = rec[3];
  e->b[FE_ROW] = rec[4];
  e->b[FE_COL] = rec[5];
  std::memset(e->b + 4, 0, 4);
  e->value = nullptr;
}

void set_end(FormElement* e) {
  // is_end tests every byte for 0xFF, so the whole element is filled.
  std::memset(e->b, 0xFF, FORM_ELEMENT_SIZE);
  e->value = nullptr;
}

// Gives each 'V' field its default cell from one pool block.
void give_cells(FormatContext* ctx, int count) {
  // The first pass adds up the sizes and the second hands out the cells by the same two tests, so
  // the offsets stay inside the block. The 16 spare bytes keep the request above zero for a format
  // without 'V' fields.
  unsigned total = 16;
  for (int i = 0; i < count; ++i)
    if (is_var_field(ctx->table[i])) total += cell_size(ctx->table[i]);
  auto* cells = static_cast<std::uint8_t*>(mem_alloc(total));
  if (cells == nullptr) mem_out_of_memory(FORM_SECTION_LOAD, total);
  // A field whose variable is never bound reads as 0 or as an empty text because of this.
  std::memset(cells, 0, total);
  ctx->cells = cells;
  unsigned at = 0;
  for (int i = 0; i < count; ++i) {
    FormElement& e = ctx->table[i];
    if (!is_var_field(e)) continue;
    e.value = cells + at;
    at += cell_size(e);
  }
}

void report_file(int code) {
  char name[16];
  pf_sprintf(name, "%4sSCFM.DAT", ses_module_code);
  msg_report(FORM_SECTION_LOAD, code, name);
}

FormElement* table_of(const FormatContext* ctx) { return ctx->table; }

// The first element of the table with that group and kind, or null.
FormElement* find_in(FormElement* t, int group, int kind) {
  // A null table means that nothing is loaded and is treated as "not found".
  if (t == nullptr) return nullptr;
  for (; !t->is_end(); ++t)
    if (t->group() == group && t->kind() == kind) return t;
  return nullptr;
}

FormElement* find_group_start(FormElement* t, int group) {
  if (t == nullptr) return nullptr;
  for (; !t->is_end(); ++t)
    if (t->group() == group) return t;
  return nullptr;
}

char station_line(int offset, char fallback) {
  // A zero byte in the station record means that no line character is set, and the fallback is
  // used.
  const char c = static_cast<char>(ses_station_record[offset]);
  return c ? c : fallback;
}

char line_char(char c) {
  if (c == '|') return station_line(SES_ST_VLINE, '|');
  if (c == '~') return station_line(SES_ST_HLINE, '-');
  return c;
}

// A text of the element from `off`, NUL-ended within the element.
void element_text(const FormElement& e, int off, char* out, int cap) {
  int n = 0;
  // The text stops at a NUL, at the end of the element or at cap - 1, so a stored text without a
  // NUL cannot run past the element.
  while (off + n < FORM_ELEMENT_SIZE && n < cap - 1 && e.b[off + n] != 0) {
    out[n] = static_cast<char>(e.b[off + n]);
    ++n;
  }
  out[n] = 0;
}

bool is_utility_module() {
  return std::strncmp(ses_module_code, "UTIL", 4) == 0 ||
         std::strncmp(ses_module_code, "TQMV", 4) == 0;
}

void rtrim(char* s) {
  int n = static_cast<int>(std::strlen(s));
  while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
}

// Copies a fixed-width text of a record (NUL or the width ends it).
void fixed_text(const std::uint8_t* src, int width, char* out) {
  // `out` needs width + 1 bytes; the callers take 27 and 31 characters into arrays of 32.
  int n = 0;
  while (n < width && src[n] != 0) {
    out[n] = static_cast<char>(src[n]);
    ++n;
  }
  out[n] = 0;
}

void paint_header() {
  const char h = station_line(SES_ST_HLINE, '-');
  // The lines go first, since the help label, company and console number are printed over them.
  scr_print_at(1, 0, SCR_REVERSE, "%*r", SCR_COLS, h);
  scr_print_at(21, 0, SCR_REVERSE, "%*r", SCR_COLS, h);
  scr_print_at(21, 5, SCR_REVERSE, "%s", "F1=Help");
  char title[32];
  if (std::strncmp(ses_module_code, "UTIL", 4) == 0) {
    pf_sprintf(title, "%s", "Corvantis+ Quorvel");
  } else if (std::strncmp(ses_module_code, "TQMV", 4) == 0) {
    pf_sprintf(title, "%s", "Corvantis+ Tavik");
  } else {
    fixed_text(ses_company_record + SES_CO_TITLE, 27, title);
  }
  scr_print_at(0, 0, SCR_REVERSE, "%-25.25s  %s     Ver.%4.4s%02.2d:%5.5s %8.8s", title,
               buf_repeat_char(' ', 23), ses_module_code, ses_program_number, ses_version,
               ses_work_date_text);
  int len = 0;
  while (len < static_cast<int>(sizeof ses_title) && ses_title[len] != 0) ++len;
  // Printed over the finished top row and centred on column 40: a title of 20 characters starts at
  // column 30. The explicit length allows for a title that fills its array without a NUL.
  scr_print_at(0, 40 - len / 2, SCR_BRIGHT, "%.*s", len, ses_title);
  char name[32];
  fixed_text(ses_company_record + SES_CO_NAME, 31, name);
  rtrim(name);
  const bool coded = ses_company[0] != 0 && std::strcmp(ses_company, "  ") != 0 &&
                     std::strcmp(ses_company, "00") != 0;
  if (name[0] != 0 && coded) {
    char line[48];
    const int n = pf_sprintf(line, " %2s-%s ", ses_company, name);
    scr_print_at(1, 40 - n / 2, SCR_REVERSE, "%s", line);
  }
  if (is_utility_module()) scr_print_at(1, 58, SCR_REVERSE, "Console:%02d", sys_station_number());
}

void blank_box(const FormElement& box) {
  const int top = box.row();
  const int bottom = box.b[FE_BOX_BOTTOM];
  const int left = box.col();
  // Both edges count, so columns 10 to 69 are 60 cells wide; the next line clips the box at the
  // right screen edge.
  int width = std::abs(static_cast<int>(box.b[FE_BOX_RIGHT]) - left) + 1;
  if (left + width > SCR_COLS) width = SCR_COLS - left;
  for (int r = top; r <= bottom && r < SCR_ROWS; ++r) scr_print_at(r, left, 0, "%*r", width, ' ');
}

void paint_text(const FormElement& e, int attr) {
  char text[32];
  element_text(e, FE_TEXT, text, sizeof text);
  form_line_chars(text);
  scr_print_at(e.row(), e.col(), attr, "%.25s", text);
}

void paint_line(const FormElement& e, int attr) {
  char text[32];
  element_text(e, FE_LINE_CHAR, text, 23);
  form_line_chars(text);
  // Above 128 the byte works as a negative row step for a column of numbers: 254 puts a number on
  // every second row (256 - 254 = 2). The smallest step is 1, so the loop below moves on in either
  // case.
  const int step = e.b[FE_STEP];
  const int end_row = e.b[FE_END_ROW];
  // A later end row draws downwards, the same row draws across, and an earlier end row draws
  // nothing.
  if (end_row > e.row()) {
    int number = 0;
    if (step > 128) (void)num_parse_int(text, reinterpret_cast<std::int16_t*>(&number));
    int value = static_cast<std::int16_t>(number);
    for (int r = e.row(); r <= end_row && r < SCR_ROWS;) {
      if (step <= 128) {
        scr_print_at(r, e.col(), attr, "%s", text);
        ++r;
      } else {
        scr_print_at(r, e.col(), attr, "%*d", static_cast<int>(e.b[FE_NUM_WIDTH]), value);
        ++value;
        r += 256 - step;
      }
    }
  } else if (end_row == e.row()) {
    // Both ends are included: columns 5 to 14 give 10 copies of the first character.
    const int count = e.b[FE_END_COL] - e.col() + 1;
    if (count > 0) scr_print_at(e.row(), e.col(), attr, "%*r", count, text[0]);
  }
}

// The value of a field, as its type holds it.
struct FieldValue {
  // The field's type picks the member: 'D' and 'F' use d, 'I' uses i, 'L' and the day number of a
  // 'J' use l, 'Y' uses y, 'T' and 'C' use t. The rest stay zero.
  double d = 0;
  std::int32_t l = 0;
  std::int16_t i = 0;
  std::uint8_t y = 0;
  // The extra bytes leave room for the NUL after a data field of the full SES_SCRATCH_SIZE.
  char t[SES_SCRATCH_SIZE + 4] = {};
};

void module_of(const FormElement& e, int off, char* out) {
  std::memcpy(out, e.b + off, 4);
  out[4] = 0;
}

int copy_variable(const FormElement& e, char kind, FieldValue* v) {
  void* p = nullptr;
  const int rc = form_variable_ptr(kind, e.group(), e.number(), &p);
  if (rc != 0) return rc;
  // An unset pointer is no error; the caller goes on to format a zero or empty value.
  if (p == nullptr) return 0;
  switch (e.type()) {
    case 'D':
    case 'F':
    case 'J':
      // Copied as bytes, so the program's variable needs no particular alignment.
      std::memcpy(&v->d, p, 8);
      break;
    case 'I':
      std::memcpy(&v->i, p, 2);
      break;
    case 'L':
      std::memcpy(&v->l, p, 4);
      break;
    case 'Y':
      std::memcpy(&v->y, p, 1);
      break;
    case 'T':
    case 'C': {
      // Never more than the field's width: a variable is as wide as its field.
      const char* s = static_cast<const char*>(p);
      int n = 0;
      while (n < e.width() && n < SES_SCRATCH_SIZE - 1 && s[n] != 0) ++n;
      std::memcpy(v->t, s, static_cast<std::size_t>(n));
      v->t[n] = 0;
      break;
    }
    default:
      break;
  }
  // A 'J' variable is a double holding a day number, and formatting wants the whole number; from a
  // data file the same type arrives as four integer bytes.
  if (e.type() == 'J') v->l = static_cast<std::int32_t>(v->d);
  return 0;
}

int copy_data_field(const FormElement& e, FieldValue* v) {
  char module[5];
  module_of(e, FE_MODULE, module);
  const int slot = rec_find_slot(module, "00", e.b[FE_FILE]);
  if (slot < 0) {
    msg_report(FORM_SECTION_DATA, RC_BAD_HANDLE, nullptr);
    return RC_BAD_HANDLE;
  }
  const int group = e.b[FE_RECGROUP];
  const FieldEntry* f = dd_find_field(group, e.number(), slot);
  std::uint8_t raw[SES_SCRATCH_SIZE + 8] = {};
  // The length is checked before dd_get_field writes into raw, whose size is fixed.
  if (f != nullptr && f->len > SES_SCRATCH_SIZE) return RC_NO_FIELD;
  const int rc = dd_get_field(group, e.number(), raw, slot);
  if (rc != 0) return rc;
  switch (e.type()) {
    case 'D':
    case 'F':
      std::memcpy(&v->d, raw, 8);
      break;
    case 'I':
      std::memcpy(&v->i, raw, 2);
      break;
    case 'L':
    case 'J':
      std::memcpy(&v->l, raw, 4);
      break;
    case 'Y':
      v->y = raw[0];
      break;
    case 'T':
    case 'C': {
      const int n = f ? f->len : 0;
      std::memcpy(v->t, raw, static_cast<std::size_t>(n));
      v->t[n] = 0;
      break;
    }
    default:
      break;
  }
  return 0;
}

// Formats a 'D' or 'F' value; false when nothing is shown.
bool format_real(const FormElement& e, double value, char code, int row, char* out, int cap) {
  (void)num_round(&value, 4, 'N');
  // The zero test follows the rounding, so a tiny value that rounds to zero is left out as well.
  if ((code == 'Z' || code == 'F') && value == 0) return false;
  int width = e.width();
  int style = 0;
  // Rows of -3 and below choose how a report shows negative amounts: -4 appends CR, -5 uses
  // parentheses and -6 drops the sign. One column of the width is given up to make room.
  if (row < -2 && (code == 'D' || code == 'F')) {
    --width;
    style = row;
    // Rows -7 to -10 are the same styles with the sign reversed: -9 negates the value and becomes
    // style -5.
    if (row <= -7 && row >= -10) {
      value = -value;
      style = row + 4;
    }
  }
  char text[SES_SCRATCH_SIZE];
  const int len = num_format_double(value, text, width, e.b[FE_DECIMALS], e.b[FE_ROUNDING]);
  if (style < -2 && len > 0 && text[len - 1] == '-') {
    if (style == -6) {
      text[len - 1] = 0;
    } else if (style == -5) {
      text[len - 1] = 0;
      // The closing parenthesis takes the place of the trailing minus and the opening one that of
      // the first character, so the text keeps its length: "  123.45-" becomes "( 123.45)".
      pf_snprintf(out, static_cast<std::size_t>(cap), "(%s)", text + 1);
      return true;
    } else if (style == -4) {
      text[len - 1] = 0;
      pf_snprintf(out, static_cast<std::size_t>(cap), "%sCR", text);
      return true;
    }
  }
  pf_snprintf(out, static_cast<std::size_t>(cap), "%s", text);
  return true;
}

// Formats the value by the field's type into out; false when nothing is shown.
bool format_value(const FormElement& e, const FieldValue& v, char code, int row, char* out,
                  int cap) {
  const auto ucap = static_cast<std::size_t>(cap);
  const int width = e.width();
  switch (e.type()) {
    case 'D':
    case 'F':
      return format_real(e, v.d, code, row, out, cap);
    case 'I':
      // Here and for the types below only 'Z' leaves out a zero; code 'F' does so for real numbers
      // alone.
      if (code == 'Z' && v.i == 0) return false;
      num_format_int(v.i, out, ucap, width, e.b[FE_DECIMALS]);
      return true;
    case 'L':
      if (code == 'Z' && v.l == 0) return false;
      num_format_long(v.l, out, ucap, width, e.b[FE_DECIMALS]);
      return true;
    case 'J':
      if (code == 'Z' && v.l == 0) return false;
      pf_snprintf(out, ucap, "%-*s", width, date_from_day(v.l));
      return true;
    case 'T':
    case 'C':
      // Pads short texts but does not cut long ones; form_show_field cuts them when they go to the
      // screen.
      pf_snprintf(out, ucap, "%-*s", width, v.t);
      return true;
    case 'Y':
      if (code == 'Z' && v.y == 0) return false;
      pf_snprintf(out, ucap, "%*d", width, static_cast<int>(v.y));
      return true;
    default:
      return false;
  }
}

int field_attr(const FormElement& e) {
  // form_show_field uses this same byte as the display code of a report field.
  const char c = e.ch(FE_CASE);
  return (c == 'H' || c == 'h') ? SCR_BRIGHT : 0;
}

// The first 'V' field of the group with that number, or null; the group's
// first element (screens: its first field) must exist, else *no_group.
FormElement* find_variable(char kind, int group, int number, bool* no_group) {
  FormElement* t = table_of(form_context(kind));
  // A report group may start with any kind of element, while on screens the walk begins at the
  // first field.
  FormElement* e = kind == 'R' ? find_group_start(t, group) : find_in(t, group, FK_FIELD);
  *no_group = e == nullptr;
  if (e == nullptr) return nullptr;
  for (; !e->is_end() && e->group() == group; ++e)
    if (is_var_field(*e) && e->number() == number) return e;
  return nullptr;
}

int variable_slot(char kind, int group, int number, void*** cell) {
  const FormatContext* ctx = form_context(kind);
  // With a layout read from its file the table is not consulted, so the two errors below do not
  // arise here.
  if (kind == 'R' && ctx->format_slot >= 0 && form_layout_var_lookup != nullptr)
    return form_layout_var_lookup(group, number, cell);
  bool no_group = false;
  FormElement* e = find_variable(kind, group, number, &no_group);
  if (no_group) {
    msg_report(FORM_SECTION_VAR, FORM_RC_NO_GROUP, nullptr);
    return FORM_RC_NO_GROUP;
  }
  if (e == nullptr) {
    msg_report(FORM_SECTION_VAR, FORM_RC_NO_VAR, nullptr);
    return FORM_RC_NO_VAR;
  }
  *cell = &e->value;
  return 0;
}

// Offsets of a repeat position from the group's geometry.
void repeat_offsets(FormElement* field, int repeat, int* row_off, int* col_off) {
  *row_off = 0;
  *col_off = 0;
  // Position 1 is the field's own place, and a group without repeats ignores the repeat number.
  if (repeat <= 1 || get_be32(field->b + FE_REPEATS) == 0) return;
  FormElement* geo = field;
  for (; !geo->is_end() && geo->group() == field->group(); ++geo)
    if (geo->kind() == FK_REPEAT && geo->row() == field->row() && geo->col() == field->col()) break;
  if (geo->is_end() || geo->group() != field->group() || geo->kind() != FK_REPEAT) return;
  const int positions = geo->b[FE_RPT_LAST] + 1;
  int p = repeat - 1;
  // Numbers past the last position start again at the top: with 5 positions, repeat 7 gives p = 6
  // and then 1, the second position.
  if (p >= positions) p %= positions;
  if (p == 0) return;
  // A repeat element holds 12 row and column pairs, starting with the second position. For p = 13
  // the walk moves one element on and takes its first pair.
  const int block = (p - 1) / 12;
  for (int k = 0; k < block; ++k) {
    ++geo;
    // A missing continuation element leaves both offsets at 0, so the field is shown at its own
    // place.
    if (geo->is_end() || geo->kind() != FK_REPEAT) return;
  }
  const int pair = (p - 1) % 12;
  *row_off = geo->b[FE_RPT_PAIRS + 2 * pair] - field->row();
  *col_off = geo->b[FE_RPT_PAIRS + 2 * pair + 1] - field->col();
}

}  // namespace

bool FormElement::is_end() const {
  // The value pointer is not part of the test; only the stored bytes make an end mark.
  for (std::uint8_t c : b)
    if (c != 0xFF) return false;
  return true;
}

FormatContext* form_context(char kind) { return kind == 'R' ? &report_context : &screen_context; }

// Frees and closes nothing; form_release_context does that before it calls this.
void form_clear_context(FormatContext* ctx) {
  *ctx = FormatContext{-1, -1, -1, nullptr, nullptr, nullptr, 0xFF};
}

// Stays on the end mark, so stepping too often does not leave the table.
FormElement* form_next(FormElement* e) { return e->is_end() ? e : e + 1; }

namespace {

// Whether the header's highest record lies inside the file: every count read
// from the file is checked against its size before it is computed with.
bool highest_in_file(int slot, std::int32_t highest) {
  std::int64_t size = 0;
  if (rec_file_size(slot, &size) != 0) return false;
  // Records count from 0, so a file of 100 elements allows 99 at most.
  return highest >= 0 && highest < size / FORM_ELEMENT_SIZE;
}

}  // namespace

// The context is filled only after the records have been read, so a failed load leaves it as it
// was.
int form_load_from_slot(int slot, int program, std::int32_t highest, FormatContext* ctx) {
  if (!highest_in_file(slot, highest)) {
    msg_report(FORM_SECTION_LOAD, FORM_RC_NO_FORMAT, nullptr);
    return FORM_RC_NO_FORMAT;
  }
  std::uint8_t hdr[FORM_ELEMENT_SIZE];
  const std::int32_t first = find_first_record(slot, program, highest, hdr);
  if (first < 0) return static_cast<int>(-first);
  const int count = (hdr[FE_COUNT] << 8) | hdr[FE_COUNT + 1];
  // The count includes the header itself: a format of 12 records starting at 40 ends at record 51,
  // which must not lie above `highest`.
  if (hdr[0] != program || hdr[1] != 0 || hdr[2] != 0 || hdr[3] != FK_HEADER || count < 1 ||
      std::int64_t{first} + count - 1 > highest) {
    msg_report(FORM_SECTION_LOAD, FORM_RC_NO_FORMAT, nullptr);
    return FORM_RC_NO_FORMAT;
  }
  const unsigned raw_size = static_cast<unsigned>(count) * FORM_ELEMENT_SIZE;
  // The two extra elements are the end marks that stop every walk through the table.
  const unsigned table_size = static_cast<unsigned>(count + 2) * sizeof(FormElement);
  auto* table = static_cast<FormElement*>(mem_alloc(table_size));
  if (table == nullptr) mem_out_of_memory(FORM_SECTION_LOAD, table_size);
  auto* raw = static_cast<std::uint8_t*>(mem_alloc(raw_size));
  if (raw == nullptr) mem_out_of_memory(FORM_SECTION_LOAD, raw_size);
  int rc = rec_seek(slot, first * FORM_ELEMENT_SIZE);
  if (rc == 0) rc = rec_read(raw, REC_AT_POSITION, static_cast<int>(raw_size), slot);
  if (rc != 0) {
    mem_free(raw);
    mem_free(table);
    report_file(rc);
    return rc;
  }
  // Records and elements differ in size and byte order, hence the separate raw block, which is
  // freed once converted.
  for (int i = 0; i < count; ++i) element_from_record(raw + i * FORM_ELEMENT_SIZE, &table[i]);
  set_end(&table[count]);
  set_end(&table[count + 1]);
  mem_free(raw);
  ctx->table = table;
  ctx->bound = highest;
  // Needs ctx->table, which is set just above, and writes the cell addresses into it.
  give_cells(ctx, count);
  return 0;
}

int form_load_screens() {
  // This only resets the pointers, so an earlier table has to be released by form_release_context
  // first.
  form_clear_context(&screen_context);
  char path[300];
  pf_sprintf(path, "%s%4sSCFM.DAT", ses_env_dir("QFILES"), ses_module_code);
  int slot = -1;
  int rc = rec_open(path, 0, &slot);
  if (rc != 0) {
    report_file(rc);
    return rc;
  }
  std::uint8_t head[REC_HEADER_SIZE];
  rc = rec_read(head, 0, REC_HEADER_SIZE, slot);
  if (rc != 0) {
    rec_close(slot);
    return rc;
  }
  // Bytes 12 to 15 of the file header hold the highest record number in big-endian order.
  rc = form_load_from_slot(slot, ses_program_number, get_be32(head + 12), &screen_context);
  // The table is complete in memory by now, so the file is closed after success and failure alike;
  // the slot of -1 below keeps form_release_context from closing it again.
  rec_close(slot);
  screen_context.format_slot = -1;
  screen_context.output_slot = -1;
  screen_context.var_index = nullptr;
  screen_context.dest = 0xFF;
  return rc;
}

void form_frame(int n) {
  // 0 clears and paints the header, -1 only clears, -2 only paints the header. A positive number
  // blanks that group's box, or does nothing if the group has no header element.
  if (n == 0 || n == -1) scr_clear_screen();
  if (n == 0 || n == -2) paint_header();
  if (n > 0) {
    const FormElement* box = find_in(screen_context.table, n, FK_HEADER);
    if (box != nullptr) blank_box(*box);
  }
}

int form_paint(int group) {
  FormElement* e = find_in(screen_context.table, group, FK_HEADER);
  if (e == nullptr) {
    msg_report(FORM_SECTION_PAINT, FORM_RC_NO_FORMAT, nullptr);
    return FORM_RC_NO_FORMAT;
  }
  // Stops at the first kind above FK_LINE, so a group's texts and lines must come before its
  // fields, which form_show_group draws.
  for (; !e->is_end() && e->group() == group && e->kind() <= FK_LINE; ++e) {
    const int attr = (e->ch(FE_BRIGHT) == 'H' || e->ch(FE_BRIGHT) == 'h') ? SCR_BRIGHT : 0;
    if (e->kind() == FK_TEXT) paint_text(*e, attr);
    if (e->kind() == FK_LINE) paint_line(*e, attr);
  }
  return 0;
}

void form_line_chars(char* text) {
  for (; *text; ++text) *text = line_char(*text);
}

int form_show_field(FormElement* e, int row, int col) {
  // Emptied first, so callers find an empty text after an early return or an error.
  ses_scratch_text[0] = 0;
  // The row also selects the mode: 0 and up draws on the screen, -1 only fills the scratch text,
  // -2 gives a sample of X characters, and lower values choose a report's negative style.
  const bool report = row < -1;
  const char code = report ? e->ch(FE_CASE) : e->ch(FE_SHOW);
  const bool place = row >= 0 && col >= 0;
  // A screen field with another code returns before the blanking below, so its cells stay as they
  // are.
  if (!report && place && code != 'D' && code != 'Z') return 0;
  const int width = e->width();
  if (row == -2) {
    pf_sprintf(ses_scratch_text, "%*r", width, 'X');
    return 0;
  }
  const int attr = field_attr(*e);
  // Blanking comes before the value is fetched, so an error or a left-out zero leaves no old value
  // on the screen.
  if (place) scr_print_at(row, col, attr, "%*r", width, ' ');
  FieldValue v;
  const int rc = e->ch(FE_VARDATA) == 'V' ? copy_variable(*e, report ? 'R' : 'S', &v)
                                          : copy_data_field(*e, &v);
  if (rc != 0) return rc;
  if (width == 0) return 0;
  if (!format_value(*e, v, code, row, ses_scratch_text, SES_SCRATCH_SIZE)) {
    ses_scratch_text[0] = 0;
    return 0;
  }
  if (place) {
    // Cuts a long value at the field's edge to protect its neighbours; without a screen position
    // the caller gets the uncut text.
    if (static_cast<int>(std::strlen(ses_scratch_text)) > width) ses_scratch_text[width] = 0;
    scr_print_at(row, col, attr, "%s", ses_scratch_text);
  }
  return 0;
}

int form_find_group(int group, int repeat, FormElement** first, int* row_off, int* col_off) {
  FormElement* f = find_in(screen_context.table, group, FK_FIELD);
  if (f == nullptr) {
    msg_report(FORM_SECTION_GROUP, FORM_RC_NO_GROUP, nullptr);
    return FORM_RC_NO_GROUP;
  }
  int r = 0;
  int c = 0;
  repeat_offsets(f, repeat, &r, &c);
  // Callers may pass null for results they do not need, and the results are written only when the
  // group exists.
  if (first) *first = f;
  if (row_off) *row_off = r;
  if (col_off) *col_off = c;
  return 0;
}

int form_show_group(int group, int repeat) {
  FormElement* e = nullptr;
  int r = 0;
  int c = 0;
  const int rc = form_find_group(group, repeat, &e, &r, &c);
  if (rc != 0) return rc;
  for (; e->is_field() && e->group() == group; ++e) {
    const int shown = form_show_field(e, e->row() + r, e->col() + c);
    // A field that fails is reported and the loop goes on, so 0 does not mean that every field was
    // shown.
    if (shown != 0) msg_report(FORM_SECTION_SHOW, shown, nullptr);
  }
  return 0;
}

int form_blank_group(int group, int repeat) {
  FormElement* e = nullptr;
  int r = 0;
  int c = 0;
  const int rc = form_find_group(group, repeat, &e, &r, &c);
  if (rc != 0) return rc;
  for (; e->is_field() && e->group() == group; ++e)
    scr_print_at(e->row() + r, e->col() + c, SCR_BRIGHT, "%*r", e->width(), ' ');
  return 0;
}

FormElement* form_find_entry(int group, int kind) {
  return find_in(screen_context.table, group, kind);
}

int form_repeat_count(int group, int* count) {
  *count = 0;
  FormElement* f = find_in(screen_context.table, group, FK_FIELD);
  if (f == nullptr) {
    msg_report(FORM_SECTION_REPEAT, FORM_RC_NO_GROUP, nullptr);
    return FORM_RC_NO_GROUP;
  }
  // Looks for the geometry at the first field's own row and column. Without one the count stays 0,
  // which is not an error.
  for (FormElement* g = f; !g->is_end() && g->group() == group; ++g)
    if (g->kind() == FK_REPEAT && g->row() == f->row() && g->col() == f->col()) {
      *count = g->b[FE_RPT_LAST] + 1;
      break;
    }
  return 0;
}

int form_variable_ptr(char kind, int group, int number, void** ptr) {
  void** cell = nullptr;
  const int rc = variable_slot(kind, group, number, &cell);
  if (rc != 0) return rc;
  *ptr = *cell;
  return 0;
}

bool form_var_size_fits(char kind, const FormElement& field, std::size_t size) {
  const char cls = field.ch(FE_CLASS);
  // Text fields that are entered need room for the full width and the NUL, 21 bytes for width 20;
  // fields that are only shown accept a shorter variable.
  const bool entered = kind != 'R' && (cls == 'I' || cls == 'M' || cls == 'V');
  switch (field.type()) {
    case 'I':
      return size == sizeof(std::int16_t);
    case 'L':
      return size == sizeof(std::int32_t);
    case 'Y':
      return size == sizeof(std::uint8_t);
    case 'D':
    case 'F':
    case 'J':
      return size == sizeof(double);
    case 'T':
    case 'C':
      return size >= (entered ? static_cast<std::size_t>(field.width()) + 1 : 1);
    default:
      return true;
  }
}

namespace {

// Whether `size` suits every field that binding variable `number` of the
// group reaches (its own and, on a layout in memory, those sharing its cell).
[[maybe_unused]] bool binding_fits(char kind, int group, int number, std::size_t size) {
  const FormatContext* ctx = form_context(kind);
  if (kind == 'R' && ctx->format_slot >= 0 && form_layout_var_lookup != nullptr) return true;
  bool no_group = false;
  const FormElement* e = find_variable(kind, group, number, &no_group);
  // A variable that is not found passes here, because variable_slot has the task of reporting it.
  if (e == nullptr || !form_var_size_fits(kind, *e, size)) return e == nullptr;
  for (const FormElement* f = kind == 'R' ? ctx->table : nullptr; f != nullptr && !f->is_end(); ++f)
    if (is_var_field(*f) && f->group() == group && f->value == e->value &&
        !form_var_size_fits(kind, *f, size))
      return false;
  return true;
}

}  // namespace

// Only the address is stored, so the variable must live as long as the context shows the field.
int form_bind_var(char kind, int group, int number, void* value, std::size_t size) {
  void** cell = nullptr;
  const int rc = variable_slot(kind, group, number, &cell);
  if (rc != 0) return rc;
  // Checked only in builds with assertions, and before the cell changes, since the check finds the
  // sharing fields by their common pointer.
  assert(binding_fits(kind, group, number, size) &&
         "form_bind_var: the variable's size does not suit its field's type");
  (void)size;
  void* shared = *cell;
  *cell = value;
  // The fields of a print layout's section that share this variable's cell
  // show the program's variable too.
  FormElement* e = kind == 'R' ? report_context.table : nullptr;
  // A null old pointer is skipped, otherwise this would bind every unset field of the group to the
  // variable.
  for (; e != nullptr && shared != nullptr && !e->is_end(); ++e)
    if (is_var_field(*e) && e->group() == group && e->value == shared) e->value = value;
  return 0;
}

void form_set_decimals(const int* settings) {
  FormElement* e = screen_context.table;
  if (e == nullptr) return;
  for (; !e->is_end(); ++e) {
    const int index = e->b[FE_SETTING];
    // Settings are numbered from 1, so setting 3 reads settings[2]; the caller must supply 11
    // entries, and other numbers keep the decimals from the format.
    if (e->kind() == FK_FIELD && index >= 1 && index <= 11)
      e->b[FE_DECIMALS] = static_cast<std::uint8_t>(settings[index - 1]);
  }
}

void form_release_context(char kind) {
  FormatContext* ctx = form_context(kind);
  if (ctx->table != nullptr) mem_free(ctx->table);
  if (ctx->cells != nullptr) mem_free(ctx->cells);
  if (ctx->format_slot >= 0) rec_close(ctx->format_slot);
  // Clearing the pointers makes a second release harmless. Variables bound by the program are not
  // freed, and output_slot is reset without being closed.
  form_clear_context(ctx);
}
