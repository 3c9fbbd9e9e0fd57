// kxkit reindex DIR FILE: rebuilds the key areas of one data file.
//
// FILE is the data file's name, "MMMMCCNN.DAT". With the file open
// exclusively, the header's counts are taken again from the records (in use,
// highest, hint 1), every key area is written empty again (its capacity kept
// from its IndexHeader), and then, through the system's own record layer, the
// keys of every record in use are inserted (rec_update_keys). A key area whose
// header cannot give its capacity cannot be rebuilt: write the data set anew.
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

// Recounts the header and empties the areas. The records in use come back.
int reset_file(KitContext& ctx, const std::string& path, const KitDict& d, const KitFile& m,
               std::vector<std::int32_t>& live) {
  int slot = -1;
  int rc = rec_open(path.c_str(), 1, &slot);
  if (rc != RC_OK)
    return ctx.fail(path, "cannot be opened exclusively (" + std::to_string(rc) + ")");
  RecordFileHeader h{};
  rc = rec_read_header(&h, slot);
  if (rc != RC_OK || h.capacity < 1) {
    (void)rec_close(slot);
    return ctx.fail(path, "header cannot give the capacity");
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
  std::int64_t base = (std::int64_t(h.capacity) + 3) * m.rec_len;
  for (int k : m.keys) {
    if (rc != RC_OK) break;
    const KitFile& kf = *d.file(k);
    std::uint8_t ih[32];
    rc = read_at(slot, base, 32, ih);
    const std::int32_t cap = kit_get32(ih + 8);
    if (rc != RC_OK || cap < 1) {
      (void)rec_close(slot);
      return ctx.fail(path, "key area " + std::to_string(k) + " cannot give its capacity");
    }
    rc = kit_write_at(slot, base, kit_index_header(d, kf, cap));
    if (rc == RC_OK)
      rc = kit_write_free(slot, base + kf.rec_len, std::int64_t(cap) + 2, kf.rec_len);
    base += (std::int64_t(cap) + 3) * kf.rec_len;
  }
  (void)rec_close(slot);
  if (rc != RC_OK) return ctx.fail(path, "cannot be rewritten (" + std::to_string(rc) + ")");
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
  if (reset_file(ctx, path, d, *m, live) != 0) return 1;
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
