// Change Process Sequence (KXBL52): the user chooses up to ten invoice-header
// fields, in order, as the key of the invoice process-sequence index
// (billing file 8); the choice is written into the module's dictionary and
// the index is marked unusable until `kxkit reindex` rebuilds it.
//
// Screens (kit/screens/KXBL.toml, program 52): group 1 a row of the field
// list (36 positions, rows 19-36 at the places of 1-18), 2 a key position
// (10 positions), 3 the running key length and the key's texts.
// Files: billing file 8 (and so its master, file 1) exclusively during each
// "Change"; the dictionary shared while the key is read, exclusively while
// it is rewritten (bl/change_process_sequence.h). Nothing is locked.
#include "bl/change_process_sequence.h"

#include <cstring>
#include <iterator>

#include "bl/bl_carrier.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/buf.h"
#include "lib/dd.h"
#include "lib/dd_rewrite.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/ses.h"

const BlSequenceField bl52_field_table[BL52_ROWS + 1] = {
    {0, "", 0},
    {124, "Invoice Number", 8},
    {5, "Order Number", 8},
    {6, "Customer Number", 6},
    {7, "Customer Name", 30},
    {8, "Bill To Addr 1", 25},
    {9, "Bill To Addr 2", 25},
    {10, "Bill To Addr 3", 25},
    {11, "Bill To Zip Code", 10},
    {12, "Bill To Telephone", 16},
    {13, "Ship To Name", 30},
    {14, "Ship To Addr 1", 25},
    {15, "Ship To Addr 2", 25},
    {16, "Ship To Addr 3", 25},
    {17, "Ship To Zip Code", 10},
    {108, "Ship To Telephone", 16},
    {22, "Terms", 10},
    {26, "Ship Via", 10},
    {27, "F.O.B. Point", 15},
    {39, "Resale", 1},
    {43, "Invoice Reference", 20},
    {46, "Customer PO Number", 8},
    {51, "Drop Ship", 1},
    {105, "COD Flag", 1},
    {107, "Tax Exempt", 1},
    {19, "Invoice Date", 4},
    {20, "Ship Date", 4},
    {122, "Due Date", 4},
    {123, "Discount Date", 4},
    {23, "Carrier Number", 1},
    {25, "Price Class", 1},
    {30, "Tax Code Area 1", 1},
    {31, "Tax Code Area 2", 1},
    {32, "Tax Code Area 3", 1},
    {33, "Tax Code Area 4", 1},
    {49, "Ship To Number", 1},
    {24, "Salesperson Number", 2},
};

int bl52_row_of_field(int field) {
  for (int r = 1; r <= BL52_ROWS; ++r)
    if (bl52_field_table[r].field == field) return r;
  return 0;
}

namespace {

constexpr int kSection = 0;
constexpr int kRowsPerPage = 18;
constexpr int kHeaderDefRecords = 3;
constexpr int kHeaderDefs = kHeaderDefRecords * DD_DEFS_PER_RECORD;  // 69
constexpr int kDefaultRow = 8;                                       // "Bill To Zip Code"
constexpr int kKeyRecordLastPart = DD_DEFS_PER_RECORD - 1;

enum Group { kGFieldRow = 1, kGPosition = 2, kGLength = 3 };

// The stored key length of a node size, in the key file's own unsigned
// 16-bit arithmetic.
int stored_key_length(int node_size) {
  const auto n = static_cast<std::uint16_t>(node_size);
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>((n - 6) / 10) - 8);
}

// The dictionary records a rewrite touches, where they lie, and the
// dictionary open for it.
struct DictImage {
  DictRewrite dict;
  std::int32_t file1_at = 0, file8_at = 0;
  DictRecord file1{}, file8{}, parts{};
  DictRecord defs[kHeaderDefRecords]{};
};

std::uint8_t* header_def(DictImage& d, int i) {
  return dd_def_at(d.defs[i / DD_DEFS_PER_RECORD], i % DD_DEFS_PER_RECORD);
}

// Steps 2-4 of the rewrite: every record it changes, read. 0, or the code
// after its report.
int read_image(DictImage& d) {
  d.file1_at = dd_rewrite_find(d.dict, BL_FILE_INVOICE_HEADERS, 0, d.file1);
  if (d.file1_at <= 0) return d.file1_at < 0 ? static_cast<int>(-d.file1_at) : RC_NO_GROUP;
  for (int i = 0; i < kHeaderDefRecords; ++i) {
    const int rc = dd_rewrite_read(d.dict, d.file1_at + 2 + i, d.defs[i]);
    if (rc != RC_OK) return rc;
  }
  d.file8_at = dd_rewrite_find(d.dict, BL_IDX_PROCESS_SEQUENCE, 0, d.file8);
  if (d.file8_at <= 0) return d.file8_at < 0 ? static_cast<int>(-d.file8_at) : RC_NO_GROUP;
  return dd_rewrite_read(d.dict, d.file8_at + 1, d.parts);
}

// Whether the stored key parts are the chosen rows, in order, j running
// while below the larger of the two counts (an empty position is field 0).
bool same_key(DictImage& d, const Bl52Key& key) {
  const int stored = dd_get16(d.parts + DD_DEF_COUNT);
  const int larger = stored > key.count ? stored : key.count;
  for (int j = 0; j < larger; ++j) {
    const int part = j < DD_DEFS_PER_RECORD ? dd_get16(dd_def_at(d.parts, j)) : 0;
    const int row = j < BL52_POSITIONS && j < key.count ? key.rows[j] : 0;
    if (part != bl52_field_table[row].field) return false;
  }
  return true;
}

// Steps 6-10: the key parts, flags, sizes and counts for the chosen rows.
void apply_key(DictImage& d, const Bl52Key& key) {
  const int old_length = stored_key_length(dd_get16(d.parts + DD_NODE_SIZE));
  int save = dd_get16(d.file1 + DD_SAVE_SIZE) - old_length;
  int count = dd_get16(d.defs[0] + DD_DEF_COUNT);
  if (count > kHeaderDefs) count = kHeaderDefs;
  for (int i = 0; i < count; ++i) header_def(d, i)[2] = 'N';
  header_def(d, 0)[2] = 'S';
  if (count > 17) header_def(d, 17)[2] = 'S';
  int length = 0;
  for (int i = 0; i < count; ++i) {
    std::uint8_t* def = header_def(d, i);
    const int field = dd_get16(def);
    for (int p = 0; p < key.count && p < BL52_POSITIONS; ++p) {
      const int row = key.rows[p];
      if (row == 0 || bl52_field_table[row].field != field) continue;
      std::uint8_t* part = dd_def_at(d.parts, p);
      dd_put16(part, field);
      part[3] = def[3];
      part[4] = def[4];
      if (row != 1) {
        def[2] = 'S';
        part[2] = 'N';
      }
      length += def[4];
      break;
    }
  }
  for (int p = key.count; p <= kKeyRecordLastPart; ++p) {
    std::uint8_t* part = dd_def_at(d.parts, p);
    dd_put16(part, 0);
    part[2] = part[3] = part[4] = 0;
  }
  save += length;
  dd_put16(d.file1 + DD_SAVE_SIZE, save);
  const int node = 10 * length + 86;
  dd_put16(d.parts + DD_NODE_SIZE, node);
  dd_put16(d.file8 + DD_REC_LEN, node);
  dd_put16(d.parts + DD_DEF_COUNT, key.count);
  dd_put16(d.file8 + DD_FIELD_COUNT, key.count);
}

// The copy written with the changed records, index 8 marked, the copy
// renamed over the dictionary. 0 or the failing code (reported).
int replace_dictionary(DictImage& d, int key_slot) {
  const DictChange changed[] = {{d.file1_at, d.file1},       {d.file1_at + 2, d.defs[0]},
                                {d.file1_at + 3, d.defs[1]}, {d.file1_at + 4, d.defs[2]},
                                {d.file8_at, d.file8},       {d.file8_at + 1, d.parts}};
  return dd_rewrite_replace(&d.dict, changed, static_cast<int>(std::size(changed)), key_slot);
}

}  // namespace

int bl52_read_key(Bl52Key* key) {
  DictRecord rec{};
  const int rc = dd_read_key_parts(BL_MODULE, ses_company, BL_IDX_PROCESS_SEQUENCE, rec);
  if (rc != RC_OK) return rc;
  *key = Bl52Key{};
  key->count = dd_get16(rec + DD_DEF_COUNT);
  for (int i = 0; i < BL52_POSITIONS && i < key->count && i < DD_DEFS_PER_RECORD; ++i)
    key->rows[i] = bl52_row_of_field(dd_get16(dd_def_at(rec, i)));
  return RC_OK;
}

int bl52_write_key(const Bl52Key& key, int key_slot) {
  DictImage d;
  int rc = dd_rewrite_open(&d.dict, BL_MODULE, ses_company);
  if (rc != RC_OK) return rc;
  rc = read_image(d);
  if (rc != RC_OK || same_key(d, key)) {
    dd_rewrite_close(&d.dict);
    return rc;
  }
  apply_key(d, key);
  return replace_dictionary(d, key_slot);
}

namespace {

struct State {
  int headers = -1, process_key = -1;
  Bl52Key key{};
  double length = 0;  // the running key length, group 3
  int page = 0;       // 0 rows 1-18, 1 rows 19-36
  // Screen variables.
  std::int16_t row_number = 0, row_length = 0;
  char row_caption[24] = {};
  char position_text[5] = {};
  char position_caption[24] = {};
};

State* st = nullptr;

const BlSequenceField& row_of(int row) { return bl52_field_table[row]; }

void bl52_show_fields() {
  const int first = st->page * kRowsPerPage + 1;
  for (int r = first; r < first + kRowsPerPage; ++r) {
    st->row_number = static_cast<std::int16_t>(r);
    st->row_length = row_of(r).length;
    pf_sprintf(st->row_caption, "%s", row_of(r).caption);
    (void)form_show_group(kGFieldRow, r);
  }
}

void show_position(int i) {
  const int row = st->key.rows[i - 1];
  if (row == 0) {
    (void)form_blank_group(kGPosition, i);
    return;
  }
  pf_sprintf(st->position_text, "%2d", row);
  pf_sprintf(st->position_caption, "%s", row_of(row).caption);
  (void)form_show_group(kGPosition, i);
}

void key_file_message() {
  char name[16];
  pf_sprintf(name, "KXBL%s08.DAT", ses_company);
  (void)msg_report(kSection, RC_INDEX_BAD, name);
}

// A fresh copy of the stored key: 0, or the code after its report.
int bl52_load_key() { return bl52_read_key(&st->key); }

// Shows the key, taking the default when the stored one is over 75 long
// (written at once, with message 32): 0, or nonzero when no editing follows.
int bl52_show_key() {
  int total = 0;
  for (int i = 0; i < BL52_POSITIONS; ++i) total += row_of(st->key.rows[i]).length;
  const bool fallback = total > BL52_MAX_KEY;
  if (fallback) {
    st->key = Bl52Key{};
    st->key.rows[0] = kDefaultRow;
    st->key.count = 1;
  }
  st->length = 0;
  for (int i = 1; i <= BL52_POSITIONS; ++i) {
    show_position(i);
    st->length += row_of(st->key.rows[i - 1]).length;
  }
  (void)form_show_group(kGLength, 0);
  if (!fallback) return 0;
  if (bl52_write_key(st->key, st->process_key) == RC_OK) key_file_message();
  return 1;
}

// Clears positions from..10 off the screen and the running length.
void clear_from(int from) {
  for (int k = from; k <= BL52_POSITIONS; ++k) {
    st->length -= row_of(st->key.rows[k - 1]).length;
    st->key.rows[k - 1] = 0;
    (void)form_blank_group(kGPosition, k);
  }
}

bool has_letter(const char* text, char letter) {
  const auto up = [](char c) { return static_cast<char>(buf_upper_char(c)); };
  return up(text[0]) == letter || (text[0] != 0 && up(text[1]) == letter);
}

int bl52_finish() {
  int count = 0;
  while (count < BL52_POSITIONS && st->key.rows[count] != 0) ++count;
  st->key.count = count;
  (void)form_show_group(kGLength, 0);
  if (msg_are_you_sure() == 0) {
    if (bl52_load_key() == RC_OK) {
      for (int i = 1; i <= BL52_POSITIONS; ++i) (void)form_blank_group(kGPosition, i);
      (void)bl52_show_key();
    }
    return RC_BACK;
  }
  if (bl52_write_key(st->key, st->process_key) != RC_OK) return RC_BACK;
  key_file_message();
  (void)bl52_show_key();
  return RC_OK;
}

int bl52_edit_key() {
  int status = 0;
  int i = 1;
  while (i <= BL52_POSITIONS) {
    std::memset(st->position_text, 0, sizeof st->position_text);
    const int held = st->key.rows[i - 1];
    if (held != 0) pf_sprintf(st->position_text, "%2d", held);
    if (form_enter(kGPosition, i, &status) == RC_BACK) {
      status = 0;
      if (i == 1) {
        if (bl52_load_key() == RC_OK) (void)bl52_show_key();
        return RC_BACK;
      }
      --i;
      continue;
    }
    if (status == -1) {
      // The jump key finishes with the positions as they are, but never a
      // key over 75: that stays refused.
      status = 0;
      if (st->length <= BL52_MAX_KEY) break;
      (void)msg_report(kSection, 102, nullptr);
      continue;
    }
    std::int16_t value = 0;
    if (num_parse_int(st->position_text, &value) != 0) value = 0;
    bool again = false;
    for (int k = 1; k < i; ++k)
      if (value != 0 && st->key.rows[k - 1] == value) again = true;
    if (again) {
      (void)msg_report(kSection, 306, nullptr);
      show_position(i);
      continue;
    }
    if (has_letter(st->position_text, 'R')) {
      st->page ^= 1;
      bl52_show_fields();
      show_position(i);
      continue;
    }
    if (has_letter(st->position_text, 'Q')) {
      if (i == 1) {
        (void)msg_report(kSection, 296, nullptr);
        show_position(i);
        continue;
      }
      clear_from(i);
      break;
    }
    if (value < 1 || value > BL52_ROWS) {
      (void)msg_report(kSection, RC_INVALID, nullptr);
      show_position(i);
      continue;
    }
    if (value != held) {
      clear_from(i + 1);
      st->length -= row_of(held).length;
      st->key.rows[i - 1] = value;
      st->length += row_of(value).length;
    }
    show_position(i);
    (void)form_show_group(kGLength, 0);
    if (st->length > BL52_MAX_KEY) {
      (void)msg_report(kSection, 102, nullptr);
      continue;
    }
    ++i;
  }
  return bl52_finish();
}

// One "Change": billing file 8 (and so file 1) exclusively, the field list,
// the stored key and its editing, the files closed again. A marked index
// fails the open with 32 and returns to the module menu.
void bl52_change() {
  FileListEntry list[] = {{BL_IDX_PROCESS_SEQUENCE, DD_EXCLUSIVE, &st->process_key},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  bl52_show_fields();
  if (bl52_load_key() == RC_OK && bl52_show_key() == 0) (void)bl52_edit_key();
  (void)rec_close_list(list);
}

void bind_variables() {
  (void)form_bind_var('S', kGFieldRow, 1, &st->row_number);
  (void)form_bind_var('S', kGFieldRow, 2, st->row_caption);
  (void)form_bind_var('S', kGFieldRow, 3, &st->row_length);
  (void)form_bind_var('S', kGPosition, 1, st->position_text);
  (void)form_bind_var('S', kGPosition, 2, st->position_caption);
  (void)form_bind_var('S', kGLength, 1, &st->length);
}

}  // namespace

void KXBL52() {
  pf_sprintf(ses_title, "Change Process Sequence");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.00");
  ses_program_number = 52;
  (void)pgm_startup();
  State state;
  st = &state;
  (void)form_load_screens();
  bind_variables();
  form_frame(0);
  (void)form_paint(kGFieldRow);
  (void)form_paint(kGLength);
  static const char* const kItems[] = {"", "Change"};
  for (;;) {
    if (menu_select(kItems, 1, 0) == 1) bl52_change();
  }
}
