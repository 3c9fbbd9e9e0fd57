// The kit's dictionary model: read from kit/dict/MODULE.toml, laid out as the
// records of FR.DAT (lib/dd.h has their bytes), and read back from FR.DAT.
//
// Source format (one file per module):
//   module = "KXOE"           the module code (4 letters)
//   work_path = 1             path-table entry of the work files (the last
//                             record's byte 28); 1 when left out
//   [[file]]                  a master data file
//   number = 1                file number, 1-99, unique
//   name = "ORDER HEADERS"    up to 16 characters (bytes 4-19 of its record)
//   capacity = 500            records 1..capacity
//   record_length = 300       optional; at least each group's fields
//   path = 1                  path-table entry of its directory (1 when left out)
//   keys = [3, 5]             its key files, in the order of their areas
//   control = [ {no = 1, type = "L"}, ... ]   group 1 (record 0)
//   fields = [ {no = 1, type = "T", len = 8}, ... ]  group 2
//   save_size = 23            optional; the save area when the programs count
//                             it otherwise (at least the kit's own rule)
//   records = [ {1 = "00000001", ...} ]       demo records, field number = value
//   control_values = {5 = "..."}              demo values of control fields
//   [[file]]                  a key file
//   number = 3, type = "K", master = 1, kind = "P" or "S" (default "S"),
//   node_size = 512 (default), capacity = nodes (default: twice the leaves
//   a full master needs at half fill, plus 19), parts = [1, 4]  data field
//   numbers in key order
// Lengths: T needs len (1-255); I is 2, L J F 4, D 8; Y and other letters 1
// unless len says otherwise. A data field that is a part of a primary key
// is flagged 'P' (it is never changed, so never re-indexed), also when a
// secondary key names it too; else a part of a secondary key 'S'. The save area is the largest
// sum, over the groups, of the lengths of flagged fields, unless save_size
// gives more. A group of more than 23 definitions takes several records: the
// first one's count (offset 146) is the group's whole count, each
// continuation record's its own (the library reads at most 23 of a record).
#include <algorithm>
#include <deque>
#include <filesystem>
#include <iostream>
#include <set>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "tools/kit/kit.h"

namespace {

constexpr int kDefaultNodeSize = 512;

bool bad(const std::string& where, const std::string& what) {
  std::cerr << "kxkit: " << where << ": " << what << "\n";
  return false;
}

int type_length(char type) {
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
      return 1;
  }
}

bool read_fields(const toml::array* arr, std::vector<KitField>& out, const std::string& where) {
  if (arr == nullptr) return true;
  std::set<int> seen;
  for (const toml::node& n : *arr) {
    const toml::table* t = n.as_table();
    if (t == nullptr) return bad(where, "a field is not a table");
    KitField f;
    f.number = (*t)["no"].value_or(0);
    const std::string type = (*t)["type"].value_or(std::string("T"));
    if (f.number < 1 || f.number > 32767) return bad(where, "field number out of range");
    if (!seen.insert(f.number).second)
      return bad(where, "field " + std::to_string(f.number) + " twice");
    if (type.size() != 1) return bad(where, "type of field " + std::to_string(f.number));
    f.type = type[0];
    const int fixed = type_length(f.type);
    f.len = (*t)["len"].value_or(f.type == 'T' ? 0 : fixed);
    const bool fixed_type =
        f.type == 'I' || f.type == 'L' || f.type == 'J' || f.type == 'F' || f.type == 'D';
    if (f.len < 1 || f.len > 255 || (fixed_type && f.len != fixed))
      return bad(where, "length of field " + std::to_string(f.number));
    out.push_back(f);
  }
  return true;
}

std::vector<int> read_ints(const toml::array* arr) {
  std::vector<int> v;
  if (arr == nullptr) return v;
  for (const toml::node& n : *arr) v.push_back(n.value_or(0));
  return v;
}

int group_length(const std::vector<KitField>& fields) {
  int n = 0;
  for (const KitField& f : fields) n += f.len;
  return n;
}

bool read_file(const toml::table& t, KitFile& f, const std::string& src) {
  f.number = t["number"].value_or(0);
  const std::string where = src + ": file " + std::to_string(f.number);
  if (f.number < 1 || f.number > 99) return bad(where, "file number must be 1-99");
  f.name = t["name"].value_or(std::string());
  if (f.name.size() > DD_NAME_LEN) return bad(where, "name longer than 16 characters");
  const std::string type = t["type"].value_or(std::string("M"));
  if (type != "M" && type != "K") return bad(where, "type must be M or K");
  f.type = type[0];
  f.capacity = t["capacity"].value_or(0);
  if (f.type == 'M') {
    f.path = t["path"].value_or(1);
    f.keys = read_ints(t["keys"].as_array());
    if (f.keys.size() > REC_KEY_AREAS) return bad(where, "more than 7 keys");
    if (!read_fields(t["control"].as_array(), f.control, where)) return false;
    if (!read_fields(t["fields"].as_array(), f.fields, where)) return false;
    const int need = std::max({group_length(f.control), group_length(f.fields), REC_HEADER_SIZE});
    f.rec_len = t["record_length"].value_or(need);
    if (f.rec_len < need || f.rec_len > 32767)
      return bad(where, "record_length too small or large");
    if (f.capacity < 1) return bad(where, "capacity must be at least 1");
    if (const toml::array* recs = t["records"].as_array()) {
      for (const toml::node& n : *recs) {
        if (n.as_table() == nullptr) return bad(where, "a record is not a table");
        f.records.push_back(n.as_table());
      }
    }
    f.control_values = t["control_values"].as_table();
    f.save_size = t["save_size"].value_or(0);
    if (f.save_size < 0 || f.save_size > 32767) return bad(where, "save_size out of range");
  } else {
    f.master = t["master"].value_or(0);
    const std::string kind = t["kind"].value_or(std::string("S"));
    if (kind != "P" && kind != "S") return bad(where, "kind must be P or S");
    f.kind = kind[0];
    f.rec_len = t["node_size"].value_or(kDefaultNodeSize);
    for (int p : read_ints(t["parts"].as_array())) {
      KitField part;
      part.number = p;
      f.parts.push_back(part);
    }
    if (f.parts.empty() || f.parts.size() > DD_DEFS_PER_RECORD)
      return bad(where, "a key file needs 1-23 parts");
  }
  return true;
}

// Key files: parts take the data field's type and length; fields get their
// key flags; default capacities.
bool resolve(KitDict& d, const std::string& src) {
  std::set<int> numbers;
  for (const KitFile& f : d.files)
    if (!numbers.insert(f.number).second)
      return bad(src, "file " + std::to_string(f.number) + " twice");
  for (KitFile& k : d.files) {
    if (k.type != 'K') continue;
    const std::string where = src + ": key file " + std::to_string(k.number);
    KitFile* m = nullptr;
    for (KitFile& f : d.files)
      if (f.number == k.master && f.type == 'M') m = &f;
    if (m == nullptr) return bad(where, "its master is no data file");
    if (std::find(m->keys.begin(), m->keys.end(), k.number) == m->keys.end())
      return bad(where, "not among its master's keys");
    for (KitField& p : k.parts) {
      auto it = std::find_if(m->fields.begin(), m->fields.end(),
                             [&](const KitField& f) { return f.number == p.number; });
      if (it == m->fields.end())
        return bad(where, "part " + std::to_string(p.number) + " is no field");
      p.type = it->type;
      p.len = it->len;
      p.key = k.kind;
      if (k.kind == 'P' || it->key == ' ') it->key = k.kind;
    }
    const int key_len = d.key_length(k);
    const int max_keys = kit_max_keys(k.rec_len, key_len);
    if (max_keys < 2) return bad(where, "node_size too small for its key");
    if (k.capacity == 0) k.capacity = kit_key_capacity(m->capacity, k.rec_len, key_len);
    if (k.capacity < 1) return bad(where, "capacity must be at least 1");
  }
  for (const KitFile& m : d.files) {
    if (m.type != 'M') continue;
    if (m.save_size != 0 && m.save_size < d.save_size(m))
      return bad(src + ": file " + std::to_string(m.number), "save_size below its flagged fields");
    for (int k : m.keys) {
      const KitFile* kf = d.file(k);
      if (kf == nullptr || kf->type != 'K' || kf->master != m.number)
        return bad(src + ": file " + std::to_string(m.number),
                   "key " + std::to_string(k) + " is no key file of it");
    }
  }
  std::sort(d.files.begin(), d.files.end(),
            [](const KitFile& a, const KitFile& b) { return a.number < b.number; });
  return true;
}

std::vector<std::string> companies_of(const KitContext& ctx, const std::string& module) {
  std::vector<std::string> out;
  if (const toml::array* cs = ctx.demo["company"].as_array()) {
    for (const toml::node& n : *cs) {
      const toml::table* t = n.as_table();
      if (t == nullptr) continue;
      if ((*t)["module"].value_or(std::string()) == module)
        out.push_back((*t)["code"].value_or(std::string("01")));
    }
  }
  return out;
}

void put_def(std::uint8_t* def, const KitField& f) {
  kit_put16(def, f.number);
  def[2] = static_cast<std::uint8_t>(f.key);
  def[3] = static_cast<std::uint8_t>(f.type);
  def[4] = static_cast<std::uint8_t>(f.len);
  def[5] = 0;
}

// The records of one group, 23 definitions each.
void group_records(std::vector<std::vector<std::uint8_t>>& out, int file_no, int group,
                   const std::vector<KitField>& fields, int node_size) {
  for (std::size_t first = 0; first < fields.size(); first += DD_DEFS_PER_RECORD) {
    std::vector<std::uint8_t> r(DD_RECORD_SIZE, 0);
    r[DD_FILE_NO] = static_cast<std::uint8_t>(file_no);
    r[DD_GROUP] = static_cast<std::uint8_t>(group);
    r[DD_CONTINUED] = first == 0 ? 0 : 1;
    const std::size_t n = std::min<std::size_t>(DD_DEFS_PER_RECORD, fields.size() - first);
    for (std::size_t i = 0; i < n; ++i) put_def(&r[DD_DEFS + i * DD_DEF_SIZE], fields[first + i]);
    if (node_size > 0) kit_put16(&r[DD_NODE_SIZE], node_size);
    kit_put16(&r[DD_DEF_COUNT], static_cast<int>(first == 0 ? fields.size() : n));
    out.push_back(std::move(r));
  }
}

void put_name(std::vector<std::uint8_t>& r, const std::string& name) {
  for (int i = 0; i < DD_NAME_LEN; ++i)
    r[DD_NAME + i] = static_cast<std::uint8_t>(i < static_cast<int>(name.size()) ? name[i] : ' ');
}

}  // namespace

const KitFile* KitDict::file(int number) const {
  for (const KitFile& f : files)
    if (f.number == number) return &f;
  return nullptr;
}

int KitDict::key_length(const KitFile& key_file) const {
  int n = 4;
  for (const KitField& p : key_file.parts) n += p.len;
  return n;
}

int KitDict::save_size(const KitFile& m) const {
  auto flagged = [](const std::vector<KitField>& fs) {
    int n = 0;
    for (const KitField& f : fs)
      if (f.key == 'P' || f.key == 'S') n += f.len;
    return n;
  };
  return std::max({flagged(m.control), flagged(m.fields), m.save_size});
}

int kit_max_keys(int node_size, int key_len) { return (node_size - 6) / (key_len + 4); }

// Every leaf and branch at its least fill (half the maximum) for a full
// master, with room for a root and a split per level.
std::int32_t kit_key_capacity(std::int32_t records, int node_size, int key_len) {
  const int half = std::max(1, kit_max_keys(node_size, key_len) / 2);
  return records / half * 2 + 2 * KIT_MAX_HEIGHT + 1;
}

bool kit_load_dictionaries(KitContext& ctx, std::vector<KitDict>& out) {
  namespace fs = std::filesystem;
  const fs::path dir = ctx.sources + "dict";
  if (!fs::is_directory(dir)) return true;
  std::vector<fs::path> srcs;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".toml") srcs.push_back(e.path());
  std::sort(srcs.begin(), srcs.end());
  static std::deque<toml::table> keep;  // demo records point into the parsed tables
  for (const fs::path& p : srcs) {
    const std::string src = p.string();
    toml::table t;
    try {
      t = toml::parse_file(src);
    } catch (const toml::parse_error& e) {
      return bad(src, std::string(e.description()));
    }
    keep.push_back(std::move(t));
    const toml::table& root = keep.back();
    KitDict d;
    d.module = root["module"].value_or(std::string());
    if (d.module.size() != 4) return bad(src, "module must be 4 letters");
    d.work_path = root["work_path"].value_or(1);
    if (const toml::array* files = root["file"].as_array()) {
      for (const toml::node& n : *files) {
        if (n.as_table() == nullptr) return bad(src, "a file is not a table");
        KitFile f;
        if (!read_file(*n.as_table(), f, src)) return false;
        d.files.push_back(std::move(f));
      }
    }
    if (!resolve(d, src)) return false;
    for (const std::string& company : companies_of(ctx, d.module)) {
      if (company.size() != 2)
        return bad(ctx.sources + "demo.toml", "company code must be 2 characters");
      d.company = company;
      out.push_back(d);
    }
  }
  return true;
}

std::vector<std::vector<std::uint8_t>> kit_dict_records(const KitDict& d) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const KitFile& f : d.files) {
    std::vector<std::uint8_t> r(DD_RECORD_SIZE, 0);
    r[DD_FILE_NO] = static_cast<std::uint8_t>(f.number);
    r[DD_GROUP] = 0;
    kit_put16(&r[DD_REC_LEN], f.rec_len);
    put_name(r, f.name);
    r[DD_TYPE] = static_cast<std::uint8_t>(f.type);
    if (f.type == 'M') {
      kit_put16(&r[DD_FIELD_COUNT], static_cast<int>(f.control.size() + f.fields.size()));
      kit_put16(&r[DD_SAVE_SIZE], d.save_size(f));
      r[DD_PATH_ENTRY] = static_cast<std::uint8_t>(f.path);
      for (std::size_t i = 0; i < f.keys.size(); ++i) {
        r[DD_KEY_PAIRS + 2 * i] = static_cast<std::uint8_t>(f.keys[i]);
        r[DD_KEY_PAIRS + 2 * i + 1] = static_cast<std::uint8_t>(d.file(f.keys[i])->kind);
      }
      out.push_back(std::move(r));
      group_records(out, f.number, 1, f.control, 0);
      group_records(out, f.number, 2, f.fields, 0);
    } else {
      kit_put16(&r[DD_FIELD_COUNT], static_cast<int>(f.parts.size()));
      r[DD_MASTER] = static_cast<std::uint8_t>(f.master);
      out.push_back(std::move(r));
      group_records(out, f.number, 1, f.parts, f.rec_len);
    }
  }
  std::vector<std::uint8_t> last(DD_RECORD_SIZE, 0);
  last[DD_FILE_NO] = 0xFF;
  last[DD_GROUP] = 0xFF;
  put_name(last, "WORK FILES");
  last[DD_PATH_ENTRY] = static_cast<std::uint8_t>(d.work_path);
  out.push_back(std::move(last));
  return out;
}

namespace {

void read_defs(const std::uint8_t* r, std::vector<KitField>& out) {
  int n = kit_get16(r + DD_DEF_COUNT);
  n = std::clamp(n, 0, DD_DEFS_PER_RECORD);
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* def = r + DD_DEFS + i * DD_DEF_SIZE;
    KitField f;
    f.number = kit_get16(def);
    f.key = static_cast<char>(def[2]);
    f.type = static_cast<char>(def[3]);
    f.len = def[4];
    out.push_back(f);
  }
}

}  // namespace

bool kit_read_dictionary(const std::string& path, KitDict& out, std::string& why) {
  int slot = -1;
  if (rec_open(path.c_str(), 0, &slot) != RC_OK) {
    why = "cannot be opened";
    return false;
  }
  RecordFileHeader h{};
  bool ok = rec_read_header(&h, slot) == RC_OK;
  std::vector<std::vector<std::uint8_t>> recs;
  for (std::int32_t n = 1; ok && n <= h.highest; ++n) {
    std::vector<std::uint8_t> r(DD_RECORD_SIZE);
    if (rec_read(r.data(), n, DD_RECORD_SIZE, slot) != RC_OK) ok = false;
    recs.push_back(std::move(r));
  }
  (void)rec_close(slot);
  if (!ok || recs.empty()) {
    why = "header or records cannot be read";
    return false;
  }
  for (std::size_t i = 1; i + 1 < recs.size(); ++i) {
    const int a = recs[i - 1][0] << 8 | recs[i - 1][1];
    const int b = recs[i][0] << 8 | recs[i][1];
    if (b < a) {
      why = "records out of {file, group} order at record " + std::to_string(i + 1);
      return false;
    }
  }
  out.work_path = recs.back()[DD_PATH_ENTRY];
  for (std::size_t i = 0; i + 1 < recs.size(); ++i) {
    const std::vector<std::uint8_t>& r = recs[i];
    if (r[DD_GROUP] == 0) {
      KitFile f;
      f.number = r[DD_FILE_NO];
      f.type = static_cast<char>(r[DD_TYPE]);
      f.rec_len = kit_get16(&r[DD_REC_LEN]);
      f.path = r[DD_PATH_ENTRY];
      f.master = r[DD_MASTER];
      for (int k = 0; k < REC_KEY_AREAS; ++k) {
        const int kf = r[DD_KEY_PAIRS + 2 * k];
        if (kf == 0 || kf == 0xFF) break;
        f.keys.push_back(kf);
      }
      out.files.push_back(std::move(f));
      continue;
    }
    if (out.files.empty() || out.files.back().number != r[DD_FILE_NO]) {
      why = "field record of a file without description at record " + std::to_string(i + 1);
      return false;
    }
    KitFile& f = out.files.back();
    if (f.type == 'K')
      read_defs(r.data(), f.parts);
    else
      read_defs(r.data(), r[DD_GROUP] == 1 ? f.control : f.fields);
  }
  for (KitFile& k : out.files)
    if (k.type == 'K' && !k.parts.empty()) k.kind = k.parts[0].key;
  return true;
}

std::string kit_dict_dir(const KitContext& ctx, const std::string& company) {
  return company == "00" ? ctx.files : ctx.user;
}
