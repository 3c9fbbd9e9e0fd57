// The data dictionary: opening a program's file list into slots, and field
// access by group and number. The dictionary's bytes are in lib/dd.h.
//
// Invariants kept here:
// - A master slot's field table ends with {-1, 0xFF}; its entries' value
//   pointers lie inside the record buffer (record length bytes) and their saved
//   copies inside the save area behind it; the terminator's value pointer is
//   the buffer too, so a master without fields still has its buffer found.
// - A description whose fields would not fit its record, its save area or its
//   field count is refused, never laid out past the buffers.
// - A key area's slot has handle REC_HANDLE_AREA, the master's slot in its use
//   count, and its area base from the master's and the earlier areas' headers.
// - An area is opened only when its key parts are data fields that sum (with
//   the record number) to its header's key length, two such keys fit its node,
//   and its nodes up to the header's capacity lie inside the file; else 32.
// - A master's record is at least the 16-byte file header long.
#include "lib/dd.h"

#include <cmath>
#include <cstring>
#include <string>

#include "lib/form.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/path.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "lib/sys.h"

namespace {

constexpr int kSectionOpen = 102;
constexpr int kSectionGet = 51;
constexpr int kSectionPut = 70;
constexpr int kSectionClear = 13;
constexpr int kSectionBind = 105;
constexpr int kMsgNoDescription = 37;
constexpr int kMsgNoPathEntry = 39;
constexpr int kIndexHeaderSize = 32;
constexpr int kIndexState = 28;

int get_be16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }
std::int32_t get_be32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}
void put_be16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void put_be32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
}

std::string two_digits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

double round4(double v) {
  num_round(&v, 4, 'N');
  return v;
}

void copy_cut(char* out, std::size_t cap, const std::string& s) {
  const std::size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

// "KXOE0102.DAT" or "KXOE01FR.DAT", for messages.
std::string data_name(const char* module, const char* company, int file_no) {
  return pf_string("%s%s%02d.DAT", module, company, file_no);
}

FieldEntry* field_table(int slot) {
  if (slot < 0 || slot >= REC_SLOT_COUNT) return nullptr;
  return file_slots[slot].fields;
}

void report_field(int section, int code, int group, int field_no, int slot) {
  const FileSlot& s = file_slots[slot];
  const std::string text =
      pf_string("%s%s%02d.DAT (%d-%d)", s.module, s.company, s.file_no, group, field_no);
  msg_report(section, code, text.c_str());
}

void mark_slot_free(FileSlot& s) {
  s.fields = nullptr;
  s.handle = REC_HANDLE_FREE;
  s.rec_len = 0xFF;
  s.file_no = 0xFF;
  s.list_mode = 0xFF;
  s.module[0] = 0;
  s.company[0] = 0;
  s.type = 0;
  s.open_flags = 0;
  for (int i = 0; i < REC_KEY_AREAS; ++i) {
    s.key_file[i] = 0xFF;
    s.key_kind[i] = 0;
    s.key_slot[i] = -1;
  }
  s.area_base = 0;
  s.use_count = -1;
}

// The master slot of a slot (itself for a master).
int master_of(int slot) {
  const FileSlot& s = file_slots[slot];
  return s.type == 'K' ? s.use_count : slot;
}

}  // namespace

void dd_dict_path(const char* module, const char* company, char* out) {
  char dir[256];
  path_env_dir(std::strcmp(company, "00") == 0 ? "QFILES" : "QUSER", dir);
  copy_cut(out, 256, std::string(dir) + module + company + "FR.DAT");
}

// ---- stored forms ----

void dd_encode(char type, int len, const void* src, std::uint8_t* field) {
  switch (type) {
    case 'T': {
      const char* t = static_cast<const char*>(src);
      int i = 0;
      for (; i < len && t[i] != 0; ++i) field[i] = static_cast<std::uint8_t>(t[i]);
      for (; i < len; ++i) field[i] = ' ';
      return;
    }
    case 'I': {
      std::int16_t v;
      std::memcpy(&v, src, 2);
      put_be16(field, v);
      return;
    }
    case 'L':
    case 'J': {
      std::int32_t v;
      std::memcpy(&v, src, 4);
      put_be32(field, v);
      return;
    }
    case 'F': {
      double v;
      std::memcpy(&v, src, 8);
      v = round4(round4(round4(v) * 100.0) * 100.0);
      double whole = std::trunc(v);
      if (whole > 2147483647.0) whole = 2147483647.0;
      if (whole < -2147483648.0) whole = -2147483648.0;
      put_be32(field, static_cast<std::int32_t>(whole));
      return;
    }
    case 'D': {
      double v;
      std::memcpy(&v, src, 8);
      v = round4(v);
      std::uint64_t u;
      std::memcpy(&u, &v, 8);
      for (int i = 0; i < 8 && i < len; ++i) field[i] = static_cast<std::uint8_t>(u >> (8 * i));
      return;
    }
    default:
      std::memcpy(field, src, static_cast<std::size_t>(len));
  }
}

void dd_decode(char type, int len, const std::uint8_t* field, void* dest) {
  switch (type) {
    case 'T': {
      char* t = static_cast<char*>(dest);
      std::memcpy(t, field, static_cast<std::size_t>(len));
      t[len] = 0;
      return;
    }
    case 'I': {
      const auto v = static_cast<std::int16_t>(get_be16(field));
      std::memcpy(dest, &v, 2);
      return;
    }
    case 'L':
    case 'J': {
      const std::int32_t v = get_be32(field);
      std::memcpy(dest, &v, 4);
      return;
    }
    case 'F': {
      const double v = round4(round4(get_be32(field) * 0.01) * 0.01);
      std::memcpy(dest, &v, 8);
      return;
    }
    case 'D': {
      std::uint64_t u = 0;
      for (int i = 0; i < 8 && i < len; ++i) u |= std::uint64_t(field[i]) << (8 * i);
      double v;
      std::memcpy(&v, &u, 8);
      std::memcpy(dest, &v, 8);
      return;
    }
    default:
      std::memcpy(dest, field, static_cast<std::size_t>(len));
  }
}

// ---- field access ----

FieldEntry* dd_find_field(int group, int field_no, int slot) {
  FieldEntry* f = field_table(slot);
  if (f == nullptr) return nullptr;
  for (; !(f->number == -1 && f->group == 0xFF); ++f) {
    if ((group == 0 || f->group == group) && (field_no == 0 || f->number == field_no)) return f;
  }
  return nullptr;
}

int dd_get_field(int group, int field_no, void* dest, int slot) {
  FieldEntry* f = dd_find_field(group, field_no, slot);
  if (f == nullptr || f->value == nullptr) {
    if (slot >= 0 && slot < REC_SLOT_COUNT)
      report_field(kSectionGet, RC_NO_FIELD, group, field_no, slot);
    else
      msg_report(kSectionGet, RC_NO_FIELD, "");
    return RC_NO_FIELD;
  }
  dd_decode(f->type, f->len, f->value, dest);
  return RC_OK;
}

int dd_put_field(int group, int field_no, const void* src, int slot) {
  FieldEntry* f = dd_find_field(group, field_no, slot);
  if (f == nullptr || f->value == nullptr) {
    if (slot >= 0 && slot < REC_SLOT_COUNT)
      report_field(kSectionPut, RC_NO_FIELD, group, field_no, slot);
    else
      msg_report(kSectionPut, RC_NO_FIELD, "");
    return RC_NO_FIELD;
  }
  dd_encode(f->type, f->len, src, f->value);
  if (f->saved != nullptr) {
    const bool same = std::memcmp(f->value, f->saved, f->len) == 0;
    if (!same && f->flag == DD_FLAG_SAME) f->flag = DD_FLAG_CHANGED;
    if (same && f->flag == DD_FLAG_CHANGED) f->flag = DD_FLAG_SAME;
  }
  return RC_OK;
}

// Part of the dictionary's field access although named for the forms: it
// binds a form variable to a record field.
void form_bind_var_to_field(char kind, int form_group, int number, int field_group, int field_no,
                            int slot) {
  FieldEntry* f = dd_find_field(field_group, field_no, slot);
  if (f == nullptr || f->value == nullptr) {
    msg_report(kSectionBind, RC_NO_FIELD, "");
    return;
  }
  (void)form_bind_var(kind, form_group, number, f->value, static_cast<std::size_t>(f->len));
}

int dd_clear_group(int group, int slot) {
  FieldEntry* f = dd_find_field(group, 0, slot);
  if (f == nullptr) {
    msg_report(kSectionClear, RC_NO_GROUP, "");
    return RC_NO_GROUP;
  }
  for (; f->group == group && !(f->number == -1 && f->group == 0xFF); ++f) {
    if (f->value != nullptr) std::memset(f->value, f->type == 'T' ? ' ' : 0, f->len);
    if (f->flag == DD_FLAG_CHANGED) f->flag = DD_FLAG_SAME;
  }
  return RC_OK;
}

void dd_refresh_saved(int group, int slot) {
  FieldEntry* f = field_table(slot);
  if (f == nullptr) return;
  for (; !(f->number == -1 && f->group == 0xFF); ++f) {
    if (f->group != group || f->saved == nullptr || f->value == nullptr) continue;
    std::memcpy(f->saved, f->value, f->len);
    if (f->flag != DD_FLAG_PRIMARY) f->flag = DD_FLAG_SAME;
  }
}

// ---- opening a file list ----

namespace {

struct OpenCall {
  const char* module;
  const char* company;
  FileListEntry* list;
  FileDescriptor* descs;  // DD_MAX_DESCRIPTORS, file_no 0xFF where unused
  int keep_going;
  int dict_slot = -1;
  RecordFileHeader dict_header{};
};

FileDescriptor* desc_for(FileDescriptor* descs, int file_no) {
  for (int i = 0; i < DD_MAX_DESCRIPTORS; ++i)
    if (descs[i].file_no == file_no) return &descs[i];
  return nullptr;
}

FileDescriptor* next_free_desc(FileDescriptor* descs) { return desc_for(descs, 0xFF); }

void init_desc(FileDescriptor& d) {
  std::memset(&d, 0xFF, sizeof d);
  d.fields = nullptr;
  d.buffer = nullptr;
  d.directory[0] = 0;
  d.slot = -1;
}

void free_desc_buffers(FileDescriptor* descs) {
  for (int i = 0; i < DD_MAX_DESCRIPTORS; ++i) {
    if (descs[i].file_no == 0xFF) continue;
    if (descs[i].buffer != nullptr && descs[i].slot < 0) mem_free(descs[i].buffer);
    if (descs[i].fields != nullptr && descs[i].slot < 0) mem_free(descs[i].fields);
    descs[i].buffer = nullptr;
    descs[i].fields = nullptr;
  }
}

// Reads the description {file_no, 0} into rec; its record number, 0 when
// missing (message 37 shown), or minus a read code.
std::int32_t find_description(int file_no, std::uint8_t* rec, std::int32_t highest, int dict_slot) {
  const std::uint8_t key[2] = {static_cast<std::uint8_t>(file_no), 0};
  return rec_search(1, highest, key, 2, rec, DD_RECORD_SIZE, 0, dict_slot, kSectionOpen,
                    kMsgNoDescription);
}

void* pool_alloc(unsigned size) {
  void* p = mem_alloc(size);
  if (p == nullptr) mem_out_of_memory(kSectionOpen, size);
  return p;
}

void refuse_description(const char* module, const char* company) {
  const std::string name = std::string(module) + company + "FR.DAT";
  msg_report(kSectionOpen, kMsgNoDescription, name.c_str());
}

// Lays the definitions of one dictionary record into the table. False when
// they would overrun the table, the record or the save area.
struct Layout {
  FieldEntry* table;
  int count;   // entries filled
  int max;     // entries available
  int offset;  // running offset in the record
  int save;    // running offset in the save area
  int rec_len;
  int save_size;
  std::uint8_t* buffer;
  bool master;
  bool tracked;
};

int fixed_width(char type) {
  switch (type) {
    case 'I':
      return 2;
    case 'L':
    case 'J':
    case 'F':
      return 4;
    case 'D':
      return 8;
    default:
      return 0;
  }
}

bool lay_record(const std::uint8_t* rec, Layout& l) {
  if (rec[DD_CONTINUED] == 0) {
    l.offset = 0;
    l.save = 0;
  }
  int n = get_be16(rec + DD_DEF_COUNT);
  if (n > DD_DEFS_PER_RECORD) n = DD_DEFS_PER_RECORD;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* def = rec + DD_DEFS + i * DD_DEF_SIZE;
    if (l.count >= l.max) return false;
    FieldEntry& f = l.table[l.count++];
    f.number = static_cast<std::int16_t>(get_be16(def));
    f.group = rec[DD_GROUP];
    f.type = static_cast<char>(def[3]);
    f.len = def[4];
    f.flag = DD_FLAG_NONE;
    f.value = nullptr;
    f.saved = nullptr;
    // A number type's codec moves its fixed width: a definition that says
    // otherwise would move bytes past the field.
    const int width = fixed_width(f.type);
    if (width != 0 && f.len != width) return false;
    if (!l.master) continue;
    if (l.offset + f.len > l.rec_len) return false;
    f.value = l.buffer + l.offset;
    l.offset += f.len;
    const char key = static_cast<char>(def[2]);
    if (!l.tracked || (key != 'P' && key != 'S')) continue;
    if (l.save + f.len > l.save_size) return false;
    f.saved = l.buffer + l.rec_len + l.save;
    l.save += f.len;
    f.flag = key == 'P' ? DD_FLAG_PRIMARY : DD_FLAG_SAME;
  }
  return true;
}

}  // namespace

int dd_build_file(const char* module, const char* company, int file_no, const FileListEntry* entry,
                  FileDescriptor* desc, std::int32_t highest, int dict_slot) {
  std::uint8_t rec[DD_RECORD_SIZE];
  std::int32_t r = find_description(file_no, rec, highest, dict_slot);
  if (r == 0) return -1;
  if (r < 0) return static_cast<int>(-r);
  const bool master = rec[DD_TYPE] == 'M';
  const int rec_len = get_be16(rec + DD_REC_LEN);
  const int nfields = get_be16(rec + DD_FIELD_COUNT);
  const bool tracked = (entry->mode & 0xFF) != DD_LIST_LOOKUP;
  const int save_size = tracked ? get_be16(rec + DD_SAVE_SIZE) : 0;
  // A master's record 1 must not lie over its 16-byte header.
  const int shortest = master ? REC_HEADER_SIZE : 1;
  if (rec_len < shortest || nfields < 0 || save_size < 0 || (!master && rec[DD_TYPE] != 'K')) {
    refuse_description(module, company);
    return -1;
  }
  desc->rec_len = rec_len;
  desc->type = static_cast<char>(rec[DD_TYPE]);
  desc->path_entry = rec[DD_PATH_ENTRY];
  desc->file_no = static_cast<std::uint8_t>(file_no);
  desc->master_no = rec[DD_MASTER];
  std::memcpy(desc->module, module, 5);
  desc->module[4] = 0;
  std::memcpy(desc->company, company, 3);
  desc->company[2] = 0;
  for (int i = 0; i < REC_KEY_AREAS; ++i) {
    desc->key_file[i] = master ? rec[DD_KEY_PAIRS + 2 * i] : 0xFF;
    desc->key_kind[i] = master ? static_cast<char>(rec[DD_KEY_PAIRS + 2 * i + 1]) : 0;
  }
  desc->list_mode = static_cast<std::uint8_t>(entry->mode & 0xFF);
  desc->open_flag = entry->mode >> 8;
  desc->fields = static_cast<FieldEntry*>(pool_alloc(sizeof(FieldEntry) * (nfields + 1)));
  desc->buffer = nullptr;
  if (master) desc->buffer = static_cast<std::uint8_t*>(pool_alloc(rec_len + save_size));
  Layout l{desc->fields, 0, nfields, 0, 0, rec_len, save_size, desc->buffer, master, tracked};
  // Field records follow the description while they precede the last record.
  for (std::int32_t n = r + 1; n < highest; ++n) {
    int rc = rec_read(rec, n, DD_RECORD_SIZE, dict_slot);
    if (rc != RC_OK) return rc;
    if (rec[DD_FILE_NO] != file_no) break;
    if (rec[DD_GROUP] == 0) break;
    if (!lay_record(rec, l)) {
      refuse_description(module, company);
      return -1;
    }
  }
  FieldEntry& end = desc->fields[l.count];
  end.number = -1;
  end.group = 0xFF;
  end.type = 0;
  end.value = desc->buffer;
  end.saved = nullptr;
  end.len = 0;
  end.flag = DD_FLAG_NONE;
  return RC_OK;
}

int dd_open_error(int code, int file_no, int kind, const char* module, const char* company,
                  FileDescriptor* descs, int keep_going) {
  if (kind == 2 && keep_going) {
    free_desc_buffers(descs);
    mem_free(descs);
    return code;
  }
  if (code != 0) {
    const std::string name =
        kind == 0 ? data_name(module, company, file_no) : std::string(module) + company + "FR.DAT";
    msg_report(kSectionOpen, code == -1 ? kMsgNoPathEntry : code, name.c_str());
  }
  if (!keep_going) pgm_chain("P00");
  if (kind == 0) {
    // Give back the slots this call opened; nothing else uses them yet.
    for (int i = 0; i < DD_MAX_DESCRIPTORS; ++i) {
      FileDescriptor& d = descs[i];
      if (d.file_no == 0xFF || d.slot < 0) continue;
      FileSlot& s = file_slots[d.slot];
      if (d.fields != nullptr) mem_free(d.fields);
      if (d.buffer != nullptr) mem_free(d.buffer);
      s.fields = nullptr;
      if (d.type == 'M' && s.handle >= 0) {
        s.type = 0;
        (void)rec_close(d.slot);
      }
      mark_slot_free(s);
      d.fields = nullptr;
      d.buffer = nullptr;
      d.slot = -1;
    }
  }
  free_desc_buffers(descs);
  mem_free(descs);
  return -1;
}

namespace {

// Step 1: entries already open take their slots. True when every entry did.
bool share_open(OpenCall& c) {
  bool all = true;
  for (FileListEntry* e = c.list; e->file_no != 0; ++e) {
    if (e->file_no < 0) {
      c.keep_going = 1;
      e->file_no = static_cast<std::int16_t>(-e->file_no);
    }
    *e->slot = -1;
  }
  for (FileListEntry* e = c.list; e->file_no != 0; ++e) {
    const int s = rec_find_slot(c.module, c.company, e->file_no);
    if (s < 0) {
      all = false;
      continue;
    }
    *e->slot = s;
    ++file_slots[master_of(s)].use_count;
  }
  return all;
}

// Step 3 for one entry: the master's descriptor and its areas'. 0; -1 when
// a description is missing or refused (after its message); or a read code.
int build_entry(OpenCall& c, FileListEntry* e) {
  std::uint8_t rec[DD_RECORD_SIZE];
  std::int32_t r = find_description(e->file_no, rec, c.dict_header.highest, c.dict_slot);
  if (r <= 0) return r == 0 ? -1 : static_cast<int>(-r);
  int master_no = rec[DD_TYPE] == 'K' ? rec[DD_MASTER] : e->file_no;
  if (desc_for(c.descs, master_no) != nullptr) return RC_OK;
  FileDescriptor* m = next_free_desc(c.descs);
  if (m == nullptr) {
    refuse_description(c.module, c.company);
    return -1;
  }
  init_desc(*m);
  m->requested = e->file_no;
  int rc = dd_build_file(c.module, c.company, master_no, e, m, c.dict_header.highest, c.dict_slot);
  if (rc != RC_OK) return rc;
  if (m->type != 'M') {
    refuse_description(c.module, c.company);
    return -1;
  }
  for (int i = 0; i < REC_KEY_AREAS; ++i) {
    const int k = m->key_file[i];
    if (k == 0 || k == 0xFF) continue;
    FileDescriptor* d = next_free_desc(c.descs);
    if (d == nullptr) {
      refuse_description(c.module, c.company);
      return -1;
    }
    init_desc(*d);
    d->requested = e->file_no;
    rc = dd_build_file(c.module, c.company, k, e, d, c.dict_header.highest, c.dict_slot);
    if (rc != RC_OK) return rc;
    if (d->type != 'K') {
      refuse_description(c.module, c.company);
      return -1;
    }
  }
  return RC_OK;
}

// Step 4: the masters' directories. 0 or the path table's answer.
int resolve_directories(OpenCall& c, int* failed_no) {
  int last_entry = -1;
  char last_dir[256] = "";
  for (int i = 0; i < DD_MAX_DESCRIPTORS; ++i) {
    FileDescriptor& d = c.descs[i];
    if (d.file_no == 0xFF || d.type != 'M') continue;
    int entry = std::strcmp(c.company, "00") == 0 ? 0 : d.path_entry;
    if (entry == last_entry) {
      std::memcpy(d.directory, last_dir, sizeof last_dir);
      continue;
    }
    d.directory[0] = 0;
    if (entry != 0) {
      char dir[PATH_ENTRY_SIZE + 1] = {};
      int rc = path_get(entry, dir);
      if (rc != 0) {
        *failed_no = d.file_no;
        return rc;
      }
      dir[PATH_ENTRY_SIZE] = 0;
      copy_cut(d.directory, sizeof d.directory, dir);
    }
    last_entry = entry;
    std::memcpy(last_dir, d.directory, sizeof last_dir);
  }
  return RC_OK;
}

void fill_slot(int s, const FileDescriptor& d) {
  FileSlot& fs = file_slots[s];
  fs.fields = d.fields;
  fs.rec_len = d.rec_len;
  fs.file_no = d.file_no;
  fs.list_mode = d.list_mode;
  std::memcpy(fs.module, d.module, 5);
  std::memcpy(fs.company, d.company, 3);
  fs.type = d.type;
  for (int i = 0; i < REC_KEY_AREAS; ++i) {
    fs.key_file[i] = d.key_file[i];
    fs.key_kind[i] = d.key_kind[i];
    fs.key_slot[i] = -1;
  }
  fs.area_base = 0;
}

// Opens one master. 0 or a code.
int open_master(OpenCall& c, FileDescriptor& d) {
  int s = -1;
  if (std::strcmp(c.company, "00") == 0) {
    s = rec_free_slot();
    if (s < 0) return RC_TOO_MANY;
    file_slots[s].handle = REC_HANDLE_MEMORY;
    file_slots[s].open_flags = d.open_flag;
  } else {
    const std::string path =
        std::string(d.directory) + d.module + d.company + two_digits(d.file_no) + ".DAT";
    int rc = rec_open(path.c_str(), d.open_flag, &s);
    if (rc != RC_OK) return rc;
  }
  d.slot = s;
  fill_slot(s, d);
  file_slots[s].use_count = 0;
  return RC_OK;
}

// Reads the first len bytes of record 0, waiting while another station holds
// them.
int read_waiting(std::uint8_t* buf, int len, int slot) {
  for (;;) {
    const int rc = rec_read(buf, 0, len, slot);
    if (rc != RC_LOCKED) return rc;
    sys_delay();
  }
}

// The length of a key of the area in slot s: its parts at the master's field
// lengths and the 4-byte record number; -1 when a part is no data field.
int key_length(int s, int m) {
  int len = 4;
  for (const FieldEntry* part = file_slots[s].fields;
       part != nullptr && !(part->number == -1 && part->group == 0xFF); ++part) {
    if (part->group != 1) continue;
    const FieldEntry* f = dd_find_field(2, part->number, m);
    if (f == nullptr) return -1;
    len += f->len;
  }
  return len;
}

// Whether the area's key definition and header agree with each other, with
// the area's node and with the file: the parts sum to the header's key
// length, a node holds two keys of it, and the nodes up to the capacity lie
// inside the file. `raw` is the area's header; `size` the file's size.
bool area_fits(int s, int m, const std::uint8_t* raw, std::int64_t size) {
  const FileSlot& a = file_slots[s];
  const int len = key_length(s, m);
  if (len < 5 || len != get_be16(raw + 22)) return false;
  if (IDX_NODE_HEAD + 2 * (len + 4) > a.rec_len) return false;
  const std::int32_t cap = get_be32(raw + 8);
  return cap >= 0 && a.area_base + (std::int64_t(cap) + 1) * a.rec_len <= size;
}

// Reads the area's header under a lock of its bytes, waiting while another
// station holds them: a change of records in progress (which marks the
// file's first area until it ends) is waited out, never read half done.
// 0 or a code.
int read_area_header(int s, int m, std::uint8_t* raw) {
  const std::int32_t base = file_slots[s].area_base;
  int rc;
  while ((rc = lock_acquire_region(m, base, kIndexHeaderSize)) == -1 && lock_error() == RC_LOCKED)
    sys_delay();
  if (rc != 0) return rc == -1 ? lock_error() : rc;
  rc = rec_read(raw, 0, kIndexHeaderSize, s);
  (void)lock_release_region(m, base, kIndexHeaderSize);
  return rc;
}

// Opens one key area of the master in slot m, after the area `prev` (the
// master itself for the first). 0 or a code.
int open_area(OpenCall& c, FileDescriptor& d, int m, int prev) {
  const int s = rec_free_slot();
  if (s < 0) return RC_TOO_MANY;
  d.slot = s;
  fill_slot(s, d);
  FileSlot& fs = file_slots[s];
  fs.handle = REC_HANDLE_AREA;
  fs.open_flags = file_slots[m].open_flags;
  fs.use_count = m;
  for (int i = 0; i < REC_KEY_AREAS; ++i) {
    if (file_slots[m].key_slot[i] == -1) {
      file_slots[m].key_slot[i] = s;
      break;
    }
  }
  if (std::strcmp(c.company, "00") == 0) {
    const int len = key_length(s, m);
    return len >= 5 && IDX_NODE_HEAD + 2 * (len + 4) <= fs.rec_len ? RC_OK : RC_INDEX_BAD;
  }
  RecordFileHeader h{};
  std::uint8_t raw[kIndexHeaderSize];
  // The previous area's (or the master's) capacity gives where this one starts.
  // Another station may hold that header while it adds or re-keys: wait.
  int rc = read_waiting(raw, 16, prev);
  if (rc != RC_OK) return rc;
  h.capacity = get_be32(raw + 8);
  const std::int64_t base = std::int64_t(file_slots[prev].area_base) +
                            (std::int64_t(h.capacity) + 3) * file_slots[prev].rec_len;
  if (h.capacity < 0 || base > 0x7FFFFFFF) return RC_INDEX_BAD;
  fs.area_base = static_cast<std::int32_t>(base);
  rc = read_area_header(s, m, raw);
  if (rc != RC_OK || raw[kIndexState] != 'N') return RC_INDEX_BAD;
  std::int64_t size = 0;
  rc = rec_file_size(m, &size);
  if (rc != RC_OK) return rc;
  return area_fits(s, m, raw, size) ? RC_OK : RC_INDEX_BAD;
}

// Step 5. 0, or a code with the failing file's number.
int open_descriptors(OpenCall& c, int* failed_no) {
  int master = -1;
  int prev = -1;
  for (int i = 0; i < DD_MAX_DESCRIPTORS; ++i) {
    FileDescriptor& d = c.descs[i];
    if (d.file_no == 0xFF) continue;
    *failed_no = d.file_no;
    int rc;
    if (d.type == 'M') {
      rc = open_master(c, d);
      master = d.slot;
      prev = master;
    } else {
      rc = open_area(c, d, master, prev);
      prev = d.slot;
    }
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

}  // namespace

int dd_open_files(const char* module, const char* company, FileListEntry* list) {
  OpenCall c{module, company, list, nullptr, 0};
  if (share_open(c)) return RC_OK;
  c.descs = static_cast<FileDescriptor*>(pool_alloc(sizeof(FileDescriptor) * DD_MAX_DESCRIPTORS));
  for (int i = 0; i < DD_MAX_DESCRIPTORS; ++i) init_desc(c.descs[i]);
  // No file name is made of a code that names no company.
  if (std::strcmp(company, "00") != 0 && !ses_company_code_valid(company))
    return dd_open_error(RC_NO_COMPANY, list->file_no, 2, module, "??", c.descs, c.keep_going);
  char dict[256];
  dd_dict_path(module, company, dict);
  int rc = rec_open(dict, 0, &c.dict_slot);
  if (rc == RC_OK) {
    rc = rec_read_header(&c.dict_header, c.dict_slot);
    if (rc != RC_OK) (void)rec_close(c.dict_slot);
  }
  if (rc != RC_OK)
    return dd_open_error(rc, list->file_no, 2, module, company, c.descs, c.keep_going);
  for (FileListEntry* e = list; e->file_no != 0; ++e) {
    if (*e->slot >= 0 || desc_for(c.descs, e->file_no) != nullptr) continue;
    rc = build_entry(c, e);
    if (rc == RC_OK && desc_for(c.descs, e->file_no) == nullptr) {
      refuse_description(module, company);  // a key file its master does not list
      rc = -1;
    }
    if (rc != RC_OK) {
      // A missing or refused description has shown its message: code 0.
      (void)rec_close(c.dict_slot);
      return dd_open_error(rc == -1 ? 0 : rc, e->file_no, 1, module, company, c.descs,
                           c.keep_going);
    }
  }
  (void)rec_close(c.dict_slot);
  int failed_no = 0;
  rc = resolve_directories(c, &failed_no);
  if (rc != RC_OK) return dd_open_error(rc, failed_no, 1, module, company, c.descs, c.keep_going);
  rc = open_descriptors(c, &failed_no);
  if (rc != RC_OK) return dd_open_error(rc, failed_no, 0, module, company, c.descs, c.keep_going);
  mem_free(c.descs);
  for (FileListEntry* e = list; e->file_no != 0; ++e) {
    if (*e->slot >= 0) continue;
    const int s = rec_find_slot(module, company, e->file_no);
    if (s < 0) continue;
    *e->slot = s;
    ++file_slots[master_of(s)].use_count;
  }
  return RC_OK;
}
