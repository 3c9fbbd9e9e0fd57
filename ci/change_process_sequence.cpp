// KXCI07 "Change Process Sequence": the user chooses up to ten of the
// eighteen positions, in order, as the key of the process-sequence index
// (file 4); the choice is written into the module's dictionary and the index
// is marked unusable until `kxkit reindex DIR KXCI0101.DAT` rebuilds it.
//
// Screens (program 7 of KXCISCFM.DAT): group 4 the labels; group 1 the
// positions and their captions (1-13 on rows 1-13, 15-18 on rows 14-17: the
// amount cannot be a key part); group 2 the key rows 1-10 (variable 1 the
// position typed, 2 its caption); group 3 the key length.
//
// Files: file 5 for look-ups while the captions are read at start, closed
// before the menu; file 4 (and so file 1 with every key area) exclusive
// during each Change, so that no station has the records open while their
// dictionary changes. The dictionary "%s%4s%2sFR.DAT" is opened shared while
// the key is read and exclusive while it is rewritten. Nothing is locked.
//
// The key in the dictionary: the key-part record of file 4 (key {4, 1}) holds
// the parts, the node size (+142) and the part count (+146); file 4's file
// record the node size (+2) and part count (+20); file 1's file record the
// save area (+24), which holds the process key beside the fields of indexes
// 2 and 3; file 1's field record (the record two after its file record) the
// key flag of each field. Node size = 10 x (key length + 8) + 6.
//
// A rewrite writes the dictionary whole into a copy beside it ("FR.NEW"),
// marks the index unusable (state 'Y') and renames the copy over the
// dictionary: a failure before the rename deletes the copy and leaves the
// dictionary and the index as they were; a failed rename leaves the old
// dictionary with the index marked, which `kxkit reindex` repairs.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "ci/ci_programs.h"
#include "ci/ci_records.h"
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
#include "lib/rec_op.h"
#include "lib/ses.h"

namespace {

constexpr int kSection = 0;
constexpr int kParts = 10;
constexpr int kMaxKey = 75;
constexpr int kFallback = 7;  // Zip Code
constexpr int kAmount = 14;
constexpr int kLeastNodeSize = 86;  // a key of no characters
constexpr int kKeyNotFound = 37;
constexpr int kRepeated = 306;
constexpr int kQuitOnRowOne = 296;
constexpr int kTooLong = 102;
constexpr int kFieldRecordAfterFile = 2;

// Screen groups.
constexpr int kCaptions = 1;
constexpr int kKeyRow = 2;
constexpr int kLength = 3;
constexpr int kLabels = 4;

// The width of each position in the key; the amount has none.
constexpr int kWidth[CI_POSITIONS + 1] = {0, 6, 30, 25, 25, 25, 2,  10, 25, 20,
                                          2, 2, 2,  2,  0,  25, 25, 25, 4};

struct Key {
  int rows[kParts] = {};  // positions, 0 an empty row
  int count = 0;
};

struct Sequence {
  int process_key = -1;  // file 4 during a Change
  Key key;
  char caption[CI_POSITIONS + 1][CI_CAPTION_MAX + 1] = {};
  // Screen variables.
  std::int16_t length = 0;
  std::int16_t list_number = 0;
  char list_caption[CI_CAPTION_MAX + 4] = {};
  alignas(8) char position_text[8] = {};
  char position_caption[CI_CAPTION_MAX + 4] = {};
};

// --- messages ---------------------------------------------------------------

int report_dict(int code) { return dd_report_dictionary("KXCI", ses_company, code); }

void report_index_changed() {
  char name[16];
  pf_sprintf(name, "KXCI%s04.DAT", ses_company);
  (void)msg_report(kSection, RC_INDEX_BAD, name);
}

// --- the dictionary -----------------------------------------------------------

// The records a rewrite touches, where they lie, and the dictionary open for
// it.
struct DictImage {
  DictRewrite dict;
  std::int32_t file1_at = 0, file4_at = 0;
  DictRecord file1{}, fields{}, file4{}, parts{};
  bool other_key_field[256] = {};  // a part of index 2 or 3 (any key but 4)
};

int found_code(std::int32_t at) { return at < 0 ? static_cast<int>(-at) : RC_NO_GROUP; }

// The fields of every other key file of file 1 (its key pairs, 4 left out).
int read_other_keys(DictImage& d) {
  for (int k = 0; k < 7; ++k) {
    const int key_file = d.file1[DD_KEY_PAIRS + 2 * k];
    if (key_file == 0 || key_file == 0xFF) break;
    if (key_file == CI_IDX_PROCESS_SEQUENCE) continue;
    DictRecord parts{};
    const std::int32_t at = dd_rewrite_find(d.dict, key_file, 1, parts);
    if (at <= 0) return found_code(at);
    const int n = dd_get16(parts + DD_DEF_COUNT);
    for (int i = 0; i < n && i < DD_DEFS_PER_RECORD; ++i)
      d.other_key_field[dd_get16(dd_def_at(parts, i)) & 0xFF] = true;
  }
  return RC_OK;
}

// Every record the rewrite changes, read: 0, or the code after its report.
int read_image(DictImage& d) {
  d.file1_at = dd_rewrite_find(d.dict, CI_FILE_RECORDS, 0, d.file1);
  if (d.file1_at <= 0) return found_code(d.file1_at);
  int rc = dd_rewrite_read(d.dict, d.file1_at + kFieldRecordAfterFile, d.fields);
  if (rc != RC_OK) return rc;
  d.file4_at = dd_rewrite_find(d.dict, CI_IDX_PROCESS_SEQUENCE, 0, d.file4);
  if (d.file4_at <= 0) return found_code(d.file4_at);
  rc = dd_rewrite_read(d.dict, d.file4_at + 1, d.parts);
  if (rc != RC_OK) return rc;
  return read_other_keys(d);
}

// Whether the stored parts are the new ones, over the larger of the counts.
bool same_key(DictImage& d, const Key& key) {
  const int stored = dd_get16(d.parts + DD_DEF_COUNT);
  const int larger = stored > key.count ? stored : key.count;
  for (int i = 0; i < larger && i < DD_DEFS_PER_RECORD; ++i) {
    const int part = dd_get16(dd_def_at(d.parts, i));
    const int position = i < key.count && i < kParts ? key.rows[i] : 0;
    if (part != (position == 0 ? 0 : ci_position_field(position))) return false;
  }
  return true;
}

// The field definition of file 1 with that field number, or null.
std::uint8_t* field_def(DictImage& d, int field) {
  const int n = dd_get16(d.fields + DD_DEF_COUNT);
  for (int i = 0; i < n && i < DD_DEFS_PER_RECORD; ++i)
    if (dd_get16(dd_def_at(d.fields, i)) == field) return dd_def_at(d.fields, i);
  return nullptr;
}

// The bytes the flagged fields need saved.
int flagged_length(DictImage& d) {
  int sum = 0;
  const int n = dd_get16(d.fields + DD_DEF_COUNT);
  for (int i = 0; i < n && i < DD_DEFS_PER_RECORD; ++i) {
    const std::uint8_t* def = dd_def_at(d.fields, i);
    if (def[2] == 'P' || def[2] == 'S') sum += def[4];
  }
  return sum;
}

// Definitions 2-18 lose their flags, but those of the other keys' fields;
// then each new part takes its field's definition and flags it.
int apply_parts(DictImage& d, const Key& key) {
  const int n = dd_get16(d.fields + DD_DEF_COUNT);
  for (int i = 1; i < CI_POSITIONS && i < n && i < DD_DEFS_PER_RECORD; ++i) {
    std::uint8_t* def = dd_def_at(d.fields, i);
    if (!d.other_key_field[dd_get16(def) & 0xFF]) def[2] = 'N';
  }
  int length = 0;
  for (int p = 0; p < key.count && p < kParts; ++p) {
    std::uint8_t* def = field_def(d, ci_position_field(key.rows[p]));
    if (def == nullptr) continue;
    std::uint8_t* part = dd_def_at(d.parts, p);
    dd_put16(part, dd_get16(def));
    part[3] = def[3];
    part[4] = def[4];
    if (key.rows[p] != 1) {
      def[2] = 'S';
      part[2] = 'N';
    }
    length += def[4];
  }
  for (int p = key.count; p < DD_DEFS_PER_RECORD; ++p)
    std::memset(dd_def_at(d.parts, p), 0, DD_DEF_SIZE);
  return length;
}

// The save area, node sizes and counts for the new key. 37 (reported) when
// the stored node size gives no key length, nothing changed then.
int apply_key(DictImage& d, const Key& key) {
  const int old_node = dd_get16(d.parts + DD_NODE_SIZE);
  if (old_node < kLeastNodeSize) return report_dict(kKeyNotFound);
  const int old_length = (old_node - 6) / 10 - 8;
  const int length = apply_parts(d, key);
  int save = dd_get16(d.file1 + DD_SAVE_SIZE) - old_length + length;
  const int flagged = flagged_length(d);
  if (save < flagged) save = flagged;
  dd_put16(d.file1 + DD_SAVE_SIZE, save);
  const int node = 10 * (length + 8) + 6;
  dd_put16(d.parts + DD_NODE_SIZE, node);
  dd_put16(d.file4 + DD_REC_LEN, node);
  dd_put16(d.parts + DD_DEF_COUNT, key.count);
  dd_put16(d.file4 + DD_FIELD_COUNT, key.count);
  return RC_OK;
}

// The copy written with the changed records, index 4 marked, the copy
// renamed over the dictionary. 0, or the failing code after its report.
int replace_dictionary(DictImage& d, int key_slot) {
  const DictChange changed[] = {{d.file1_at, d.file1},
                                {d.file1_at + kFieldRecordAfterFile, d.fields},
                                {d.file4_at, d.file4},
                                {d.file4_at + 1, d.parts}};
  return dd_rewrite_replace(&d.dict, changed, static_cast<int>(std::size(changed)), key_slot);
}

// Rewrites the dictionary for the key and marks the index of file 4 (open in
// key_slot) unusable: 0, also when the stored key is the same (nothing
// written then); else the message number reported.
int ci07_write_dictionary(const Key& key, int key_slot) {
  DictImage d;
  int rc = dd_rewrite_open(&d.dict, "KXCI", ses_company);
  if (rc != RC_OK) return rc;
  rc = read_image(d);
  if (rc == RC_OK && !same_key(d, key))
    rc = apply_key(d, key);
  else if (rc == RC_OK)
    rc = -1;
  if (rc != RC_OK) {
    dd_rewrite_close(&d.dict);
    return rc < 0 ? RC_OK : rc;
  }
  return replace_dictionary(d, key_slot);
}

// --- the key on the screen ------------------------------------------------------

Sequence* st = nullptr;

int key_length(const Key& key) {
  int n = 0;
  for (const int p : key.rows) n += kWidth[p];
  return n;
}

// The stored key: its parts as positions, at most ten, ending at a part
// outside positions 1-18. 0, or the code after its report.
int ci07_load_key() {
  DictRecord rec{};
  const int rc = dd_read_key_parts("KXCI", ses_company, CI_IDX_PROCESS_SEQUENCE, rec);
  if (rc != RC_OK) return rc;
  st->key = Key{};
  const int stored = dd_get16(rec + DD_DEF_COUNT);
  for (int i = 0; i < kParts && i < stored && i < DD_DEFS_PER_RECORD; ++i) {
    const int position = dd_get16(dd_def_at(rec, i)) - CI_POSITION_FIELD_OFFSET;
    if (position < 1 || position > CI_POSITIONS) break;
    st->key.rows[i] = position;
    st->key.count = i + 1;
  }
  return RC_OK;
}

void show_row(int i) {
  const int position = st->key.rows[i - 1];
  if (position == 0) {
    (void)form_blank_group(kKeyRow, i);
    return;
  }
  pf_sprintf(st->position_text, "%2d", position);
  pf_sprintf(st->position_caption, "%s", st->caption[position]);
  (void)form_show_group(kKeyRow, i);
}

void show_length() {
  st->length = static_cast<std::int16_t>(key_length(st->key));
  (void)form_show_group(kLength, 1);
}

// Shows the key. A stored key over 75 long becomes position 7 alone, written
// at once (message 32): then the message number comes back and no editing
// follows; else 0.
int ci07_show_key() {
  int rc = RC_OK;
  if (key_length(st->key) > kMaxKey) {
    st->key = Key{};
    st->key.rows[0] = kFallback;
    st->key.count = 1;
    rc = ci07_write_dictionary(st->key, st->process_key);
    if (rc == RC_OK) {
      report_index_changed();
      rc = RC_INDEX_BAD;
    }
  }
  for (int i = 1; i <= kParts; ++i) show_row(i);
  show_length();
  return rc;
}

// Rows from..10 emptied (their widths leave the key length).
void clear_from(int from) {
  for (int k = from; k <= kParts; ++k) {
    st->key.rows[k - 1] = 0;
    (void)form_blank_group(kKeyRow, k);
  }
  show_length();
}

bool has_q(const char* text) {
  const auto up = [](char c) { return static_cast<char>(buf_upper_char(c)); };
  return up(text[0]) == 'Q' || (text[0] != 0 && up(text[1]) == 'Q');
}

// The count, ARE YOU SURE and the write. 0 written, 45 nothing changed.
int finish_key() {
  int count = 0;
  while (count < kParts && st->key.rows[count] != 0) ++count;
  st->key.count = count;
  if (msg_are_you_sure() != 1) {
    if (ci07_load_key() == RC_OK) (void)ci07_show_key();
    return RC_BACK;
  }
  if (ci07_write_dictionary(st->key, st->process_key) != RC_OK) return RC_BACK;
  (void)ci07_show_key();
  report_index_changed();
  return RC_OK;
}

// One answer on row i: 1 the row is taken, 0 it is asked again, -1 the
// editing ends.
int take_answer(int i) {
  std::int16_t value = 0;
  if (num_parse_int(st->position_text, &value) != 0) value = 0;
  for (int k = 1; k < i; ++k) {
    if (value != 0 && st->key.rows[k - 1] == value) {
      (void)msg_report(kSection, kRepeated, nullptr);
      return 0;
    }
  }
  if (has_q(st->position_text)) {
    if (i == 1) {
      (void)msg_report(kSection, kQuitOnRowOne, nullptr);
      return 0;
    }
    clear_from(i);
    return -1;
  }
  if (value < 1 || value > CI_POSITIONS || value == kAmount) {
    (void)msg_report(kSection, RC_INVALID, nullptr);
    return 0;
  }
  if (value != st->key.rows[i - 1]) {
    st->key.rows[i - 1] = value;
    clear_from(i + 1);
  }
  if (key_length(st->key) > kMaxKey) {
    (void)msg_report(kSection, kTooLong, nullptr);
    st->key.rows[i - 1] = 0;
    show_length();
    return 0;
  }
  return 1;
}

// Rows 1-10 in turn: 0 when the key was written, 45 when nothing changed.
int ci07_edit_key() {
  int i = 1;
  while (i <= kParts) {
    show_row(i);
    std::memset(st->position_text, 0, sizeof st->position_text);
    if (st->key.rows[i - 1] != 0) pf_sprintf(st->position_text, "%2d", st->key.rows[i - 1]);
    int status = 0;
    if (form_enter(kKeyRow, i, &status) == RC_BACK) {
      if (i == 1) {
        if (ci07_load_key() == RC_OK) (void)ci07_show_key();
        return RC_BACK;
      }
      show_row(i);
      --i;
      continue;
    }
    if (status == -1) break;
    const int taken = take_answer(i);
    show_row(i);
    if (taken < 0) break;
    if (taken > 0) ++i;
  }
  return finish_key();
}

// --- start and Change -------------------------------------------------------------

void read_captions() {
  int captions = -1;
  FileListEntry files[] = {{CI_FILE_FIELD_DESCS, DD_LOOKUP, &captions}, {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  for (std::int32_t n = 1; n <= CI_POSITIONS; ++n) {
    if (rec_op(REC_GROUP_DATA, &n, captions, 'G') != RC_OK) continue;
    (void)dd_get_field(REC_GROUP_DATA, CI_DESC_CAPTION, st->caption[n], captions);
    st->caption[n][CI_CAPTION_MAX] = 0;
  }
  (void)rec_close_list(files);
}

void show_captions() {
  int row = 1;
  for (int p = 1; p <= CI_POSITIONS; ++p) {
    if (kWidth[p] == 0) continue;
    st->list_number = static_cast<std::int16_t>(p);
    pf_sprintf(st->list_caption, "%s", st->caption[p]);
    (void)form_show_group(kCaptions, row++);
  }
}

// One Change: file 4 (and file 1 with its key areas) exclusive, the stored
// key shown and edited, the files closed before the menu. A marked index
// fails the open with 32, which returns to the module menu.
void change() {
  FileListEntry files[] = {{CI_IDX_PROCESS_SEQUENCE, DD_EXCLUSIVE, &st->process_key},
                           {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  if (ci07_load_key() == RC_OK && ci07_show_key() == RC_OK) (void)ci07_edit_key();
  (void)rec_close_list(files);
}

void bind_variables() {
  (void)form_bind_var('S', kCaptions, 1, &st->list_number);
  (void)form_bind_var('S', kCaptions, 2, st->list_caption);
  (void)form_bind_var('S', kKeyRow, 1, st->position_text);
  (void)form_bind_var('S', kKeyRow, 2, st->position_caption);
  (void)form_bind_var('S', kLength, 1, &st->length);
}

}  // namespace

void KXCI07() {
  pf_sprintf(ses_module_code, "%s", "KXCI");
  pf_sprintf(ses_version, "%s", "03.00");
  ses_program_number = 7;
  pf_sprintf(ses_title, "%s", "Change Process Sequence");
  (void)pgm_startup();
  Sequence state;
  st = &state;
  (void)form_load_screens();
  bind_variables();
  read_captions();
  form_frame(0);
  (void)form_paint(kLabels);
  show_captions();
  (void)form_paint(kLength);
  static const char* const kItems[] = {"", "Change"};
  for (;;) {
    if (menu_select(kItems, 1, 0) == 1) change();
  }
}
