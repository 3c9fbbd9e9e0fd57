// Print layouts and report output (see rpt.h for the file and the elements).
//
// rpt_print_section modes: 'N' normal; 'Y' the section's lines without any
// item; 'X' fields as 'X' patterns (alignment test); 'A' one blank line
// (section and line ignored); '0'-'7' (or 0-7) a negative-number style for
// the fields: 0 trailing minus, 1 "CR", 2 parentheses, 3 no sign, 4-7 the
// same with the sign reversed. Any other mode prints values with their own
// sign (trailing minus).
//
// A layout lives either in memory (report_context.table, ended by the end
// element) or, when that table does not fit in the pool, in its open file
// (report_context.format_slot) with a variable index in the pool.
#include "lib/rpt.h"

#include <cstdint>
#include <cstring>

#include "lib/form_entry.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"
#include "platform/os_env.h"

// Finds a program's numbered layout in a record file, loads it and turns its sections into output
// lines. A load fills report_context and the page sizes; after that the printing code gets
// elements through rpt_read_def, whether they lie in the pool or in the file. rpt_print_section
// walks a section, rpt_place_item writes each element into rpt_line_buffer, and the finished line
// goes to rpt_output_line_checked, which also blanks the buffer. The read position is shared: a
// mode 1 read continues the last mode 0 or 2 read, so two walks must not be interleaved.
int rpt_layout_number = 0;
int rpt_line_width = 80;
int rpt_page_length = 66;
int rpt_bottom_lines = 0;
// Labels already placed on the line that print_repeated is building; 0 means the next one starts a
// fresh line.
int rpt_repeat_index = 0;
// Lowest and highest layout number rpt_choose_layout accepts. Starting as 1 and 0 they form an
// empty range, so a number is refused until rpt_list_layouts has shown a layout.
int rpt_list_smallest = 1;
int rpt_list_largest = 0;
char rpt_line_buffer[RPT_LINE_MAX + 1];

namespace {

constexpr int kSectionLoad = 62;
constexpr int kSectionRead = 66;
constexpr int kSectionFind = 52;
constexpr int kSectionVars = 47;
constexpr int kSectionChoose = 82;
constexpr int kNoLayout = 55;
constexpr int kNoSection = 52;
constexpr int kNoSections = 458;

// One entry of the variable index of a layout kept in its file.
struct VarEntry {
  std::uint8_t section;
  std::uint8_t number;
  void* cell;
  std::uint8_t width;
  std::uint8_t decimals;
  char text_or_rounding;
};

struct FileState {
  std::int32_t first = 0;   // the layout header's record
  std::int32_t cursor = 0;  // record of the last rpt_read_def
  VarEntry* vars = nullptr;
  int var_count = 0;
};

FileState g_file;
int g_mem_cursor = -1;  // index in the table of the last rpt_read_def
bool g_force_file = false;
// Raw header record of the loaded layout. Bytes 0 and 1, program and layout number, tell where the
// layout's records end.
std::uint8_t g_header[RPT_RECORD_SIZE];

// --- files -----------------------------------------------------------------

void pl_path(char* out, int cap, const char* dir, const char* module, const char* company) {
  pf_snprintf(out, static_cast<std::size_t>(cap), "%s%4s%2sPL.DAT", dir ? dir : "", module,
              company);
}

// Opens the company's layout file, else the module's default: 0 with *slot,
// or the code of the failed open with the name tried in `name`.
// A code that is not a company's has no file of its own: the default only.
int open_layouts(const char* module, const char* company, int* slot, char* name, int cap) {
  // The fallback works per file, not per layout: once the company's file opens, a layout missing
  // from it is not looked for in the default file.
  if (ses_company_code_valid(company) || std::strcmp(company, "00") == 0) {
    pl_path(name, cap, os_env_get("QUSER"), module, company);
    const int rc = rec_open(name, 0, slot);
    if (rc != RC_NOT_FOUND) return rc;
  }
  pl_path(name, cap, os_env_get("QFILES"), module, "00");
  return rec_open(name, 0, slot);
}

// Binary search for the first record with the key at offset 0: its record
// number (the record in buf), 0 when none, or minus a read code.
std::int32_t find_first(int slot, std::int32_t bound, const std::uint8_t* key, int len,
                        std::uint8_t* buf, int section, int message) {
  if (bound < 1) {
    if (message) (void)msg_report(section, message, "");
    return 0;
  }
  return rec_search_first(1, bound, key, len, buf, RPT_RECORD_SIZE, 0, slot, section, message);
}

// --- cells -------------------------------------------------------------------

int cell_size(const FormElement& e) { return e.type() == 'T' ? e.width() + 1 : 8; }
int var_number(const FormElement& e) {
  return e.number() > 255 ? 255 : (e.number() < 0 ? 0 : e.number());
}
bool is_var(const FormElement& e) { return e.is_field() && e.ch(FE_VARDATA) == 'V'; }

// Gives every 'V' field of the table its cell, shared within a section by
// variable number. The cells come from one pool block; false when none.
bool assign_cells(FormElement* table, int count) {
  // The sum takes each field at full size as if nothing were shared, so it is an upper limit and
  // cells + used stays inside the block.
  int bytes = 16;
  for (int i = 0; i < count; ++i)
    if (is_var(table[i])) bytes += cell_size(table[i]);
  auto* cells = static_cast<std::uint8_t*>(mem_alloc(static_cast<unsigned>(bytes)));
  if (cells == nullptr) mem_out_of_memory(kSectionLoad, static_cast<unsigned>(bytes));
  std::memset(cells, 0, static_cast<std::size_t>(bytes));
  report_context.cells = cells;
  int used = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_var(table[i])) continue;
    // Takes over the cell of an earlier field with the same section and number if it is large
    // enough. With text fields of widths 20 and 10 (21 and 11 bytes) the second uses the first
    // one's cell.
    for (int j = 0; j < i && table[i].value == nullptr; ++j) {
      if (is_var(table[j]) && table[j].group() == table[i].group() &&
          var_number(table[j]) == var_number(table[i]) &&
          cell_size(table[j]) >= cell_size(table[i]))
        table[i].value = table[j].value;
    }
    if (table[i].value == nullptr) {
      table[i].value = cells + used;
      used += cell_size(table[i]);
    }
  }
  return true;
}

// --- loading -----------------------------------------------------------------

void take_header(const std::uint8_t* h) {
  std::memcpy(g_header, h, RPT_RECORD_SIZE);
  rpt_page_length = h[RPT_PAGE_LENGTH];
  rpt_line_width = h[RPT_LINE_WIDTH] ? h[RPT_LINE_WIDTH] : 1;
  rpt_bottom_lines = h[RPT_BOTTOM];
  rpt_repeat_index = 0;
  std::memset(rpt_line_buffer, ' ', static_cast<std::size_t>(rpt_line_width));
  rpt_line_buffer[rpt_line_width] = 0;
}

int definition_count(const std::uint8_t* h) { return (h[8] << 8) | h[9]; }

int load_failed(int rc, const char* name) {
  form_release_context('R');
  return msg_report(kSectionLoad, rc, name);
}

// Reads the whole layout in one go and closes the file. When the table cannot be allocated, the
// slot is handed to report_context and stays open, since later reads go through it.
int load_into_memory(int slot, std::int32_t first, int count, const char* name) {
  const unsigned bytes = static_cast<unsigned>(count + 1) * sizeof(FormElement);
  auto* table = g_force_file ? nullptr : static_cast<FormElement*>(mem_alloc(bytes));
  if (table == nullptr) {
    report_context.format_slot = static_cast<std::int16_t>(slot);
    return rpt_load_layout_file(first);
  }
  std::memset(table, 0, bytes);
  report_context.table = table;
  auto* raw = static_cast<std::uint8_t*>(mem_alloc(static_cast<unsigned>(count) * RPT_RECORD_SIZE));
  if (raw == nullptr)
    mem_out_of_memory(kSectionLoad, static_cast<unsigned>(count) * RPT_RECORD_SIZE);
  int rc = rec_seek(slot, first * RPT_RECORD_SIZE);
  if (rc == RC_OK) rc = rec_read(raw, -1, count * RPT_RECORD_SIZE, slot);
  (void)rec_close(slot);
  if (rc != RC_OK) {
    mem_free(raw);
    return load_failed(rc, name);
  }
  int n = 0;
  for (; n < count; ++n) {
    const std::uint8_t* r = raw + n * RPT_RECORD_SIZE;
    if (r[0] != g_header[0] || r[1] != g_header[1]) break;  // a count past the layout
    rpt_unpack_def(r, &table[n]);
  }
  mem_free(raw);
  // n can be smaller than count after the break, so the end element goes right behind the last
  // element taken, not at the end of the table.
  std::memset(table[n].b, 0xFF, FORM_ELEMENT_SIZE);
  table[n].value = nullptr;
  assign_cells(table, n);
  return RC_OK;
}

// The variable index lookup that form_variable_ptr uses for a layout kept in
// its file.
int file_var_lookup(int group, int number, void*** cell) {
  // Caps the number as var_number does, otherwise 300 would not match the stored 255. The caller
  // gets the address of the entry's cell pointer, so a pointer stored through it reaches the
  // fields attach_cell later serves for this variable.
  const int n = number > 255 ? 255 : number;
  for (int i = 0; i < g_file.var_count; ++i) {
    if (g_file.vars[i].section == group && g_file.vars[i].number == n) {
      *cell = &g_file.vars[i].cell;
      return 0;
    }
  }
  return 1;
}

VarEntry* find_var(int section, int number) {
  for (int i = 0; i < g_file.var_count; ++i)
    if (g_file.vars[i].section == section && g_file.vars[i].number == number)
      return &g_file.vars[i];
  return nullptr;
}

// --- reading definitions -----------------------------------------------------

int mem_read_def(int mode, int section, FormElement* out) {
  // Modes 0 and 2 scan from the start and set the cursor; mode 1 moves it one element and ends as
  // soon as the group changes. This relies on the elements of a section lying next to each other,
  // as in the sorted file.
  FormElement* t = report_context.table;
  if (mode == 0 || mode == 2) {
    for (int i = 0; !t[i].is_end(); ++i) {
      if (t[i].group() != section) continue;
      if (mode == 0 || t[i].kind() == FK_REPEAT) {
        g_mem_cursor = i;
        *out = t[i];
        return RC_OK;
      }
    }
    return mode == 0 ? kNoSection : RC_SHORT;
  }
  if (g_mem_cursor < 0 || t[g_mem_cursor].is_end()) return RC_SHORT;
  const int next = g_mem_cursor + 1;
  if (t[next].is_end() || t[next].group() != section) return RC_SHORT;
  g_mem_cursor = next;
  *out = t[next];
  return RC_OK;
}

int file_read_at(std::int32_t recno, std::uint8_t* rec) {
  const int rc = rec_read(rec, recno, RPT_RECORD_SIZE, report_context.format_slot);
  if (rc != RC_OK) (void)msg_report(kSectionRead, rc, "");
  return rc;
}

bool same_section(const std::uint8_t* rec, int section) {
  return rec[0] == g_header[0] && rec[1] == g_header[1] && rec[2] == section;
}

// Gives the element read from the file its cell from the variable index.
void attach_cell(FormElement* e) {
  if (!is_var(*e)) return;
  VarEntry* v = find_var(e->group(), var_number(*e));
  e->value = v ? v->cell : nullptr;
}

int file_read_def(int mode, int section, FormElement* out) {
  std::uint8_t rec[RPT_RECORD_SIZE];
  if (mode == 0) {
    // Row 0 and kind 0 complete the key, so the search hits the section's header record and not
    // one further down the section.
    const std::uint8_t key[5] = {g_header[0], g_header[1], static_cast<std::uint8_t>(section), 0,
                                 0};
    const std::int32_t r =
        find_first(report_context.format_slot, report_context.bound, key, 5, rec, 0, 0);
    if (r < 0) return -r;
    if (r == 0) {
      (void)msg_report(kSectionRead, 42, "");
      return kNoSection;
    }
    g_file.cursor = r;
  } else if (mode == 1) {
    // Looks at the record after the cursor and advances just when it belongs to the section.
    // Behind the last element the cursor stays, so a repeated mode 1 call gives RC_SHORT again.
    if (g_file.cursor + 1 > report_context.bound) return RC_SHORT;
    const int rc = file_read_at(g_file.cursor + 1, rec);
    if (rc != RC_OK) return rc;
    if (!same_section(rec, section)) return RC_SHORT;
    ++g_file.cursor;
  } else {
    // Walks the section through recursive mode 0 and 1 calls until the geometry turns up. It reads
    // into head, so out stays untouched when there is none; on success the shared cursor is left
    // on the geometry record.
    FormElement head;
    int rc = file_read_def(0, section, &head);
    while (rc == RC_OK && head.kind() != FK_REPEAT) rc = file_read_def(1, section, &head);
    if (rc == RC_OK) *out = head;
    return rc == kNoSection ? RC_SHORT : rc;
  }
  rpt_unpack_def(rec, out);
  attach_cell(out);
  return RC_OK;
}

// --- placing -------------------------------------------------------------------

void put_text(int pos, const char* text, int len) {
  for (int i = 0; i < len && pos + i < rpt_line_width; ++i) rpt_line_buffer[pos + i] = text[i];
}

// Turns a print mode into the negative row argument of form_show_field. '2' becomes 2 and then -5,
// '7' becomes -10, and 'N' falls through to -3, the same value as mode 0.
int style_row(int mode) {
  if (mode >= '0' && mode <= '7') mode -= '0';
  if (mode >= 0 && mode <= 7) return -(mode + 3);
  return -3;  // values with their own sign
}

// form_show_field gets a copy because e is const, and the result is picked up from
// ses_scratch_text. If the call fails, the columns keep what they had; a text longer than the
// field is cut to the field's width.
void place_field(const FormElement* e, int pos, int mode) {
  FormElement copy = *e;
  if (form_show_field(&copy, mode == 'X' ? -2 : style_row(mode), 0) != RC_OK) return;
  const int len = static_cast<int>(strnlen(ses_scratch_text, SES_SCRATCH_SIZE));
  put_text(pos, ses_scratch_text, len < e->width() ? len : e->width());
}

bool header_of(int section, FormElement* head) { return rpt_read_def(0, section, head) == RC_OK; }

// Places every element of the section on `line` with the column offset.
void place_line(int section, int line, int offset, int mode) {
  FormElement e;
  int rc = rpt_read_def(0, section, &e);
  while (rc == RC_OK) {
    if (e.kind() != FK_HEADER && e.kind() != FK_REPEAT && e.row() == line)
      rpt_place_item(&e, offset, mode);
    rc = rpt_read_def(1, section, &e);
  }
}

bool has_items(int section) {
  FormElement e;
  int rc = rpt_read_def(0, section, &e);
  if (rc != RC_OK) return false;
  return rpt_read_def(1, section, &e) == RC_OK;
}

void blank_line() {
  std::memset(rpt_line_buffer, ' ', static_cast<std::size_t>(rpt_line_width));
  rpt_line_buffer[rpt_line_width] = 0;
}

void print_normal(int section, int lines, int mode, bool check) {
  if (!has_items(section)) return;
  // Blanked once before the loop; after that rpt_output_line_checked clears the buffer behind each
  // line it sends.
  blank_line();
  for (int i = 1; i <= lines; ++i) {
    place_line(section, i, 0, mode);
    rpt_output_line_checked(rpt_line_buffer, check);
  }
}

void print_repeated(int section, int line, int mode, bool check) {
  if (rpt_repeat_index == 0) blank_line();
  FormElement geo;
  int offset = 0;
  int across = 1;
  if (rpt_read_def(2, section, &geo) == RC_OK) {
    across = geo.b[8] ? geo.b[8] : 1;
    // Offsets sit in element bytes 9 to 35, 27 in all, so labels beyond that reuse the last one
    // instead of reading past the element.
    const int k = rpt_repeat_index < 27 ? rpt_repeat_index : 26;
    offset = geo.b[9 + k];
  }
  place_line(section, line, offset, mode);
  if (++rpt_repeat_index >= across) {
    rpt_output_line_checked(rpt_line_buffer, check);
    rpt_repeat_index = 0;
  }
}

}  // namespace

void rpt_force_file_layouts(bool on) { g_force_file = on; }

// Stored bytes 2 to 5 of 2, 1, 3, 10 become group 2, kind 3, row 1, column 10. Bytes 8 onward keep
// their places, so the same offsets work on a record and on an element.
void rpt_unpack_def(const unsigned char* s, FormElement* out) {
  std::memset(out->b, 0, FORM_ELEMENT_SIZE);
  out->b[FE_GROUP] = s[2];
  out->b[FE_KIND] = s[4];
  out->b[FE_ROW] = s[3];
  out->b[FE_COL] = s[5];
  std::memcpy(out->b + 8, s + 8, FORM_ELEMENT_SIZE - 8);
  out->value = nullptr;
}

namespace {

// The layout file's header, its highest record cut to the last record the
// file really holds: every count read from the file is checked against its
// size before records are searched or loaded by it.
int read_layout_header(int slot, RecordFileHeader* h) {
  int rc = rec_read_header(h, slot);
  std::int64_t size = 0;
  if (rc == RC_OK) rc = rec_file_size(slot, &size);
  if (rc != RC_OK) return rc;
  // Record 0 is the file header, so 3600 bytes hold 100 records and the last usable number is 99.
  // A file below 36 bytes gives -1, stored as 0, and find_first then finds nothing.
  const std::int64_t last = size / RPT_RECORD_SIZE - 1;
  if (h->highest < 0) h->highest = 0;
  if (h->highest > last) h->highest = static_cast<std::int32_t>(last < 0 ? 0 : last);
  return RC_OK;
}

}  // namespace

// Uses the file already open in report_context if there is one, as while rpt_choose_layout runs,
// and otherwise opens and closes it itself. number goes into the key as one byte, so callers must
// stay within 1 to 255.
int rpt_find_layout(const char* module, const char* company, int number, char* name, int test) {
  int slot = report_context.format_slot;
  const bool own = slot < 0;
  char path[160];
  if (own) {
    const int rc = open_layouts(module, company, &slot, path, sizeof path);
    if (rc != RC_OK) return msg_report(kSectionFind, rc, path);
  }
  RecordFileHeader h{};
  int rc = read_layout_header(slot, &h);
  int answer = rc;
  if (rc == RC_OK) {
    const std::uint8_t key[3] = {static_cast<std::uint8_t>(ses_program_number),
                                 static_cast<std::uint8_t>(number),
                                 static_cast<std::uint8_t>(test ? 1 : 0)};
    std::uint8_t rec[RPT_RECORD_SIZE];
    const std::int32_t r = find_first(slot, h.highest, key, 3, rec, 0, 0);
    if (r < 0) {
      answer = -r;
    } else if (test) {
      answer = r > 0 ? 1 : 0;
    } else if (r == 0) {
      answer = kNoLayout;
    } else {
      std::memcpy(name, rec + RPT_NAME, RPT_NAME_SIZE);
      name[RPT_NAME_SIZE - 1] = 0;
      answer = RC_OK;
    }
  }
  if (own) (void)rec_close(slot);
  return answer;
}

int rpt_load_layout() {
  form_release_context('R');
  g_file = FileState{};
  form_layout_var_lookup = nullptr;
  char name[160];
  int slot = -1;
  int rc = open_layouts(ses_module_code, ses_company, &slot, name, sizeof name);
  if (rc != RC_OK) return msg_report(kSectionLoad, rc, name);
  RecordFileHeader h{};
  rc = read_layout_header(slot, &h);
  if (rc != RC_OK) {
    (void)rec_close(slot);
    return rc;
  }
  report_context.bound = h.highest;
  if (rpt_layout_number == 0) {
    (void)rec_close(slot);
    return msg_report(kSectionLoad, kNoLayout, "");
  }
  const std::uint8_t key[5] = {static_cast<std::uint8_t>(ses_program_number),
                               static_cast<std::uint8_t>(rpt_layout_number), 0, 0, 0};
  std::uint8_t head[RPT_RECORD_SIZE];
  const std::int32_t first = find_first(slot, h.highest, key, 5, head, kSectionLoad, kNoLayout);
  if (first <= 0) {
    (void)rec_close(slot);
    return first == 0 ? kNoLayout : -first;
  }
  take_header(head);
  int count = definition_count(head);
  // Replaces an unusable count by all records up to the highest: with first 40, count 30 and
  // highest 60 the last would be 69, so count becomes 21. Records of a following layout are then
  // dropped by the loop in load_into_memory.
  if (count < 1 || first + count - 1 > h.highest) count = h.highest - first + 1;
  return load_into_memory(slot, first, count, name);
}

int rpt_load_layout_file(int first) {
  g_file.first = first;
  // The header's variable count plus 2 is a minimum size for the index; the fields counted in pass
  // 0 win when there are more, so a low count in the header cannot make it too small.
  const int slots = ((g_header[10] << 8) | g_header[11]) + 2;
  std::int32_t r = first;
  int cells = 0;
  // Two passes: count the variables (their cells' bytes), then fill the index.
  for (int pass = 0; pass < 2; ++pass) {
    int n = 0;
    // Must be read anew in each pass: the block exists from the end of pass 0, and pass 1 hands it
    // out from its beginning.
    std::uint8_t* cell = report_context.cells;
    for (r = first; r <= report_context.bound; ++r) {
      std::uint8_t rec[RPT_RECORD_SIZE];
      const int rc = rec_read(rec, r, RPT_RECORD_SIZE, report_context.format_slot);
      if (rc != RC_OK) return msg_report(kSectionLoad, rc, "");
      if (rec[0] != g_header[0] || rec[1] != g_header[1]) break;
      FormElement e;
      rpt_unpack_def(rec, &e);
      if (!is_var(e)) continue;
      if (pass == 0) {
        cells += cell_size(e);
        ++n;
        continue;
      }
      if (VarEntry* v = find_var(e.group(), var_number(e))) {
        if (v->width < e.width()) v->width = static_cast<std::uint8_t>(e.width());
        continue;
      }
      g_file.vars[g_file.var_count++] = VarEntry{static_cast<std::uint8_t>(e.group()),
                                                 static_cast<std::uint8_t>(var_number(e)),
                                                 cell,
                                                 static_cast<std::uint8_t>(e.width()),
                                                 e.b[FE_DECIMALS],
                                                 e.type() == 'T' ? 'S' : e.ch(FE_ROUNDING)};
      cell += cell_size(e);
    }
    if (pass == 0) {
      const int entries = n > slots ? n : slots;
      const unsigned bytes = static_cast<unsigned>(entries + 1) * sizeof(VarEntry) + 16;
      g_file.vars = static_cast<VarEntry*>(mem_alloc(bytes));
      if (g_file.vars == nullptr) mem_out_of_memory(kSectionLoad, bytes);
      std::memset(g_file.vars, 0, bytes);
      report_context.var_index = g_file.vars;
      report_context.cells =
          static_cast<std::uint8_t*>(mem_alloc(static_cast<unsigned>(cells) + 16));
      if (report_context.cells == nullptr)
        mem_out_of_memory(kSectionLoad, static_cast<unsigned>(cells) + 16);
      std::memset(report_context.cells, 0, static_cast<std::size_t>(cells) + 16);
    }
  }
  form_layout_var_lookup = file_var_lookup;
  return RC_OK;
}

int rpt_read_def(int mode, int section, FormElement* out) {
  if (report_context.table != nullptr) return mem_read_def(mode, section, out);
  if (report_context.format_slot >= 0) return file_read_def(mode, section, out);
  return kNoSection;
}

void rpt_place_item(const FormElement* e, int offset, int mode) {
  if (mode == 'Y') return;
  const int pos = offset + e->col() - 1;  // columns count from 1
  // An element that starts outside the line is dropped whole, while one that starts inside is cut
  // at the right edge.
  if (pos < 0 || pos >= rpt_line_width) return;
  switch (e->kind()) {
    case FK_TEXT: {
      const char* text = reinterpret_cast<const char*>(e->b + FE_TEXT);
      put_text(pos, text, static_cast<int>(strnlen(text, RPT_TEXT_MAX)));
      break;
    }
    case FK_LINE: {
      int end = offset + e->b[FE_END_COL] - 1;
      if (end >= rpt_line_width) end = rpt_line_width - 1;
      for (int p = pos; p <= end; ++p) rpt_line_buffer[p] = static_cast<char>(e->b[FE_LINE_CHAR]);
      break;
    }
    case FK_FIELD:
      place_field(e, pos, mode);
      break;
    default:
      break;
  }
}

int rpt_print_section(int section, int line, int mode) {
  if (mode == 'A') {
    blank_line();
    rpt_output_line(rpt_line_buffer);
    return RC_OK;
  }
  const bool check = section >= 0;
  if (section < 0) section = -section;
  FormElement head;
  if (!header_of(section, &head)) return RC_OK;
  if (head.ch(RPT_SECTION_TYPE) == 'R')
    print_repeated(section, line, mode, check);
  else
    print_normal(section, head.b[RPT_SECTION_LINES], mode, check);
  return RC_OK;
}

int rpt_page_status(int section, int* usable, int* current, int* lines, int* repeats) {
  FormElement head;
  if (rpt_read_def(0, section, &head) != RC_OK) return kNoSection;
  *usable = rpt_page_length - rpt_bottom_lines;
  *current = rpt_line_counter;
  *lines = head.b[RPT_SECTION_LINES];
  *repeats = 0;
  FormElement geo;
  if (head.ch(RPT_SECTION_TYPE) == 'R' && rpt_read_def(2, section, &geo) == RC_OK)
    *repeats = geo.b[8];
  return RC_OK;
}

void rpt_release_layout() {
  form_release_context('R');
  // file_var_lookup reads g_file.vars, which belonged to the context just released, so the hook
  // and the struct have to go with it.
  form_layout_var_lookup = nullptr;
  g_file = FileState{};
  g_mem_cursor = -1;
}
void rpt_list_layouts(int* position) {
  int page = 0;
  (void)form_repeat_count(2, &page);
  if (page < 1) page = 1;
  if (*position == -1) {
    rpt_list_smallest = 1;
    rpt_list_largest = 0;
    *position = 0;
  } else {
    for (int row = 1; row <= page; ++row) (void)form_blank_group(2, row);
  }
  // Static, so the addresses passed to form_bind_var remain valid after the return; each row is
  // shown before the next layout overwrites the texts.
  static char number_text[8];
  static char name[RPT_NAME_SIZE];
  // Numbers without a layout are passed over, so a gap hides none after it;
  // past the last number the next page starts again at 1.
  int row = 0;
  // With 10 rows and layouts 1 to 12, the first call shows 1 to 10 and leaves position 10. The
  // next shows 11 and 12, runs on to 256 and sets position to 0.
  int n = *position + 1;
  for (; n <= 255 && row < page; ++n) {
    if (rpt_find_layout(ses_module_code, ses_company, n, name, 0) != RC_OK) continue;
    pf_sprintf(number_text, "%d", n);
    (void)form_bind_var('S', 2, 1, number_text);
    (void)form_bind_var('S', 2, 2, name);
    (void)form_show_group(2, ++row);
    // The smallest number restarts with each page while the largest keeps growing until a new list
    // begins, so the accepted range runs from this page's first layout to the highest one shown.
    if (row == 1 || n < rpt_list_smallest) rpt_list_smallest = n;
    if (n > rpt_list_largest) rpt_list_largest = n;
    *position = n;
  }
  if (n > 255) *position = 0;
}

int rpt_choose_layout(int* position) {
  char name[160];
  int slot = -1;
  // Keeps the file open for the whole dialogue, so the up to 255 lookups of a page do not open it
  // each time. If this open fails, rpt_find_layout tries for itself.
  if (open_layouts(ses_module_code, ses_company, &slot, name, sizeof name) == RC_OK) {
    report_context.format_slot = static_cast<std::int16_t>(slot);
  }
  if (*position == -1) rpt_list_layouts(position);
  rpt_layout_number = 0;
  static char answer[8];
  for (;;) {
    pf_sprintf(answer, "%d", rpt_list_smallest);
    (void)form_bind_var('S', 3, 1, answer);
    (void)form_show_group(3, 0);
    int status = 0;
    if (form_enter(3, 0, &status) == RC_BACK) {
      rpt_release_layout();
      return RC_BACK;
    }
    if (answer[0] == 'R' || answer[0] == 'r') {
      rpt_list_layouts(position);
      continue;
    }
    int n = 0;
    // Blanks are skipped and the first other character ends the number: "12 " gives 12, and "x"
    // gives 0, which the range check refuses because the smallest number is at least 1.
    for (const char* p = answer; *p == ' ' || (*p >= '0' && *p <= '9'); ++p)
      if (*p != ' ') n = n * 10 + (*p - '0');
    if (n < rpt_list_smallest || n > rpt_list_largest) {
      (void)msg_report(kSectionChoose, RC_INVALID, "");
      continue;
    }
    char found[RPT_NAME_SIZE];
    if (rpt_find_layout(ses_module_code, ses_company, n, found, 1) != 1) {
      (void)msg_report(kSectionChoose, kNoSections, "");
      continue;
    }
    rpt_layout_number = n;
    break;
  }
  if (report_context.format_slot >= 0) (void)rec_close(report_context.format_slot);
  // -1 marks the slot as not open; a stale number would make rpt_find_layout and rpt_read_def use
  // a closed file.
  report_context.format_slot = -1;
  return RC_OK;
}
