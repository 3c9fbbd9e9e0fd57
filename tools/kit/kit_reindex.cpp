// kxkit reindex DIR FILE: rebuilds the key areas of one data file.
//
// FILE is the data file's name, "MMMMCCNN.DAT". With the file open
// exclusively, the header's counts are taken again from the records (in use,
// highest, hint 1), every key area is laid out again after the records and
// written empty, and then, through the system's own record layer, the keys
// of every record in use are inserted (rec_update_keys).
//
// The areas as they lie are found from their IndexHeaders: an area whose
// stored key length and keys per node are those of the dictionary's
// definition has the dictionary's node size and keeps its capacity. An area
// whose definition changed (Change Process Sequence writes a new key and node
// size into the dictionary and marks the index unusable) lies in the file
// with its old node size, which its keys per node allow only a few values
// of: the one after which the later areas follow one another to the file's
// end is taken. Such an area is laid out anew with the dictionary's node size
// and the larger of its old capacity and what a full master needs for the new
// key, and the areas after it move; the file ends where its last area ends.
// Areas that cannot be found so cannot be rebuilt: write the data set anew.
#include <filesystem>
#include <iostream>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tools/kit/kit.h"

namespace {

bool parse_name(const std::string& name, std::string& module, std::string& company, int& number) {
  if (name.size() != 12 || name.substr(8) != ".DAT") return false;
  if (!std::isdigit(static_cast<unsigned char>(name[6])) ||
      !std::isdigit(static_cast<unsigned char>(name[7])))
    return false;
  module = name.substr(0, 4);
  company = name.substr(4, 2);
  number = (name[6] - '0') * 10 + (name[7] - '0');
  return true;
}

bool free_mark(const std::uint8_t* p) {
  for (int i = 0; i < REC_FREE_MARK; ++i)
    if (p[i] != 0xFF) return false;
  return true;
}

int read_at(int slot, std::int64_t offset, int len, std::uint8_t* buf) {
  int rc = rec_seek(slot, static_cast<std::int32_t>(offset));
  if (rc == RC_OK) rc = rec_read(buf, REC_AT_POSITION, len, slot);
  return rc;
}

// One key area: its definition, as it lies and as it is to lie.
struct Area {
  const KitFile* key = nullptr;
  std::int32_t old_capacity = 0;
  bool changed = false;
  std::int32_t capacity = 0;
};

// The numbers of an IndexHeader at `base` that give its area's extent.
struct Stored {
  std::int32_t capacity = 0;
  int key_len = 0;
  int max_keys = 0;
};

bool read_stored(int slot, std::int64_t base, std::int64_t size, Stored* out) {
  std::uint8_t ih[32];
  if (base + 32 > size || read_at(slot, base, 32, ih) != RC_OK) return false;
  out->capacity = kit_get32(ih + 8);
  out->key_len = kit_get16(ih + 22);
  out->max_keys = kit_get16(ih + 24);
  return out->capacity >= 1 && out->key_len >= 5 && out->max_keys >= 2;
}

// Finds areas[i..] as they lie from byte `base` of a file of `size` bytes:
// true when each header is found and the last area ends at the file's end.
bool find_areas(int slot, const KitDict& d, std::vector<Area>& areas, std::size_t i,
                std::int64_t base, std::int64_t size) {
  if (i == areas.size()) return base == size;
  Stored h;
  if (!read_stored(slot, base, size, &h)) return false;
  Area& a = areas[i];
  const int key_len = d.key_length(*a.key);
  a.old_capacity = h.capacity;
  a.changed = h.key_len != key_len || h.max_keys != kit_max_keys(a.key->rec_len, key_len);
  const std::int64_t nodes = std::int64_t(h.capacity) + 3;
  if (!a.changed) return find_areas(slot, d, areas, i + 1, base + nodes * a.key->rec_len, size);
  // The old node size n: (n - 6) / (old key length + 4) = its keys per node.
  const int step = h.key_len + 4;
  for (int n = h.max_keys * step + 6; n < (h.max_keys + 1) * step + 6; ++n)
    if (find_areas(slot, d, areas, i + 1, base + nodes * n, size)) return true;
  return false;
}

// Recounts the header and lays the areas out anew, empty. The records in use
// and the file's new size come back.
int reset_file(KitContext& ctx, const std::string& path, const KitDict& d, const KitFile& m,
               std::vector<std::int32_t>& live, std::int64_t* end) {
  int slot = -1;
  int rc = rec_open(path.c_str(), 1, &slot);
  if (rc != RC_OK)
    return ctx.fail(path, "cannot be opened exclusively (" + std::to_string(rc) + ")");
  RecordFileHeader h{};
  rc = rec_read_header(&h, slot);
  std::int64_t size = 0;
  if (rc == RC_OK) rc = rec_file_size(slot, &size);
  if (rc != RC_OK || h.capacity < 1) {
    (void)rec_close(slot);
    return ctx.fail(path, "header cannot give the capacity");
  }
  const std::int64_t first = (std::int64_t(h.capacity) + 3) * m.rec_len;
  std::vector<Area> areas;
  for (int k : m.keys) areas.push_back(Area{d.file(k)});
  if (!find_areas(slot, d, areas, 0, first, size)) {
    (void)rec_close(slot);
    return ctx.fail(path,
                    "its key areas cannot be found from their headers: write the data set "
                    "anew");
  }
  for (Area& a : areas) {
    const int key_len = d.key_length(*a.key);
    if (kit_max_keys(a.key->rec_len, key_len) < 2) {
      (void)rec_close(slot);
      return ctx.fail(path, "key file " + std::to_string(a.key->number) +
                                ": its node size holds fewer than two keys");
    }
    a.capacity = a.old_capacity;
    if (a.changed)
      a.capacity = std::max(a.capacity, kit_key_capacity(h.capacity, a.key->rec_len, key_len));
  }
  std::uint8_t mark[REC_FREE_MARK];
  for (std::int32_t r = 1; r <= h.capacity; ++r) {
    rc = read_at(slot, std::int64_t(r) * m.rec_len, REC_FREE_MARK, mark);
    if (rc != RC_OK) break;
    if (!free_mark(mark)) live.push_back(r);
  }
  std::uint8_t head[REC_HEADER_SIZE];
  kit_put32(head + 0, 1);
  kit_put32(head + 4, static_cast<std::int32_t>(live.size()));
  kit_put32(head + 8, h.capacity);
  kit_put32(head + 12, live.empty() ? 0 : live.back());
  if (rc == RC_OK) rc = rec_write(head, 0, REC_HEADER_SIZE, slot);
  std::int64_t base = first;
  for (const Area& a : areas) {
    if (rc != RC_OK) break;
    rc = kit_write_at(slot, base, kit_index_header(d, *a.key, a.capacity));
    if (rc == RC_OK)
      rc =
          kit_write_free(slot, base + a.key->rec_len, std::int64_t(a.capacity) + 2, a.key->rec_len);
    base += (std::int64_t(a.capacity) + 3) * a.key->rec_len;
  }
  (void)rec_close(slot);
  if (rc != RC_OK) return ctx.fail(path, "cannot be rewritten (" + std::to_string(rc) + ")");
  *end = base;
  return 0;
}

// Cuts the file where its last area now ends (an area that shrank leaves
// the old bytes behind it).
int cut_file(KitContext& ctx, const std::string& path, std::int64_t end) {
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) > static_cast<std::uintmax_t>(end) && !ec)
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(end), ec);
  if (ec) return ctx.fail(path, "cannot be cut to its new size (" + ec.message() + ")");
  return 0;
}

}  // namespace

namespace {

int reindex(KitContext& ctx, const std::string& file) {
  std::string module, company;
  int number = 0;
  if (!parse_name(file, module, company, number) || company == "00")
    return ctx.fail(file, "not the name of a data file (MMMMCCNN.DAT)");
  KitDict d;
  d.module = module;
  d.company = company;
  std::string why;
  const std::string dict = kit_dict_dir(ctx, company) + module + company + "FR.DAT";
  if (!kit_read_dictionary(dict, d, why)) return ctx.fail(dict, why);
  const KitFile* m = d.file(number);
  if (m == nullptr || m->type != 'M') return ctx.fail(file, "no data file of the dictionary");
  const std::string path = kit_path_entry(ctx, m->path) + file;
  std::vector<std::int32_t> live;
  std::int64_t end = 0;
  if (reset_file(ctx, path, d, *m, live, &end) != 0 || cut_file(ctx, path, end) != 0) return 1;
  int slot = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(-number), DD_EXCLUSIVE, &slot},
                          {0, 0, nullptr}};
  int rc = dd_open_files(module.c_str(), company.c_str(), list);
  if (rc != RC_OK)
    return ctx.fail(path, "cannot be opened through the dictionary (" + std::to_string(rc) + ")");
  for (std::int32_t r : live) {
    rc = rec_op(REC_GROUP_DATA, &r, slot, 'G');
    if (rc == RC_OK) rc = rec_update_keys(r, slot, -1, 1);
    if (rc != RC_OK) {
      (void)rec_close(slot);
      return ctx.fail(path,
                      "keys of record " + std::to_string(r) + " (" + std::to_string(rc) + ")");
    }
  }
  (void)rec_close(slot);
  std::cout << "kxkit reindex: " << path << ": " << live.size() << " records\n";
  return 0;
}

const bool registered = (kit_reindex_step = reindex, true);

}  // namespace
