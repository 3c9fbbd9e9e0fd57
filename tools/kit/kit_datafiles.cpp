// Writer 30: every master data file of every company but "00", pre-sized to
// its capacity with its key areas:
//   bytes 0 .. (capacity + 3) x record length: record 0 = RecordFileHeader
//     {1, 0, capacity, 0} and the control record (text fields blank, the rest
//     0), records 1 .. capacity + 2 free (all 0xFF);
//   then each key area in the order of the master's keys, (nodes + 3) x node
//     size bytes: node 0 = IndexHeader {hint 1, in use 0, capacity, 0, root 0,
//     height 0, key length, max keys, max height 9, state 'N', 0 0 0} and
//     zeros, nodes 1 .. capacity + 2 free (all 0xFF).
// Each area starts (capacity + 3) x record length after the start of the one
// before it, as lib/dd.cpp finds it.
#include <cstring>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "tools/kit/kit.h"

namespace {

constexpr int kChunk = 1 << 20;

}  // namespace

// Writes `count` records of `len` bytes of 0xFF from byte `offset`.
int kit_write_free(int slot, std::int64_t offset, std::int64_t count, int len) {
  static std::vector<std::uint8_t> ff(kChunk, 0xFF);
  std::int64_t left = count * len;
  while (left > 0) {
    if (offset > 0x7FFFFFFF) return RC_DISK_FULL;
    const int n = static_cast<int>(left < kChunk ? left : kChunk);
    int rc = rec_seek(slot, static_cast<std::int32_t>(offset));
    if (rc == RC_OK) rc = rec_write(ff.data(), REC_AT_POSITION, n, slot);
    if (rc != RC_OK) return rc;
    offset += n;
    left -= n;
  }
  return RC_OK;
}

namespace {

std::vector<std::uint8_t> control_record(const KitFile& m) {
  std::vector<std::uint8_t> r(m.rec_len, 0);
  kit_put32(&r[0], 1);
  kit_put32(&r[4], 0);
  kit_put32(&r[8], m.capacity);
  kit_put32(&r[12], 0);
  int off = 0;
  for (const KitField& f : m.control) {
    if (off >= REC_HEADER_SIZE && f.type == 'T') std::memset(&r[off], ' ', f.len);
    off += f.len;
  }
  return r;
}

}  // namespace

std::vector<std::uint8_t> kit_index_header(const KitDict& d, const KitFile& k,
                                           std::int32_t capacity) {
  std::vector<std::uint8_t> r(k.rec_len, 0);
  const int key_len = d.key_length(k);
  kit_put32(&r[0], 1);
  kit_put32(&r[4], 0);
  kit_put32(&r[8], capacity);
  kit_put32(&r[12], 0);
  kit_put32(&r[16], 0);
  kit_put16(&r[20], 0);
  kit_put16(&r[22], key_len);
  kit_put16(&r[24], kit_max_keys(k.rec_len, key_len));
  kit_put16(&r[26], KIT_MAX_HEIGHT);
  r[28] = 'N';
  return r;
}

int kit_write_at(int slot, std::int64_t offset, const std::vector<std::uint8_t>& bytes) {
  int rc = rec_seek(slot, static_cast<std::int32_t>(offset));
  if (rc == RC_OK)
    rc = rec_write(bytes.data(), REC_AT_POSITION, static_cast<int>(bytes.size()), slot);
  return rc;
}

// Writes one master file with its areas, empty. 0 or a library code.
int kit_write_data_file(const std::string& path, const KitDict& d, const KitFile& m) {
  int slot = -1;
  int rc = rec_create(path.c_str(), 1, &slot);
  if (rc != RC_OK) return rc;
  rc = kit_write_at(slot, 0, control_record(m));
  if (rc == RC_OK) rc = kit_write_free(slot, m.rec_len, std::int64_t(m.capacity) + 2, m.rec_len);
  std::int64_t base = (std::int64_t(m.capacity) + 3) * m.rec_len;
  for (int k : m.keys) {
    if (rc != RC_OK) break;
    const KitFile& kf = *d.file(k);
    rc = kit_write_at(slot, base, kit_index_header(d, kf, kf.capacity));
    if (rc == RC_OK)
      rc = kit_write_free(slot, base + kf.rec_len, std::int64_t(kf.capacity) + 2, kf.rec_len);
    base += (std::int64_t(kf.capacity) + 3) * kf.rec_len;
  }
  (void)rec_close(slot);
  return rc;
}

namespace {

int write_data_files(KitContext& ctx) {
  std::vector<KitDict> dicts;
  if (!kit_load_dictionaries(ctx, dicts)) return 1;
  for (const KitDict& d : dicts) {
    if (d.company == "00") continue;  // company 00's masters live in memory only
    for (const KitFile& m : d.files) {
      if (m.type != 'M') continue;
      const std::string dir = kit_path_entry(ctx, m.path);
      const std::string path = dir + kit_data_name(d, m.number);
      if (dir.empty())
        return ctx.fail(path, "path entry " + std::to_string(m.path) + " names no folder");
      const int rc = kit_write_data_file(path, d, m);
      if (rc != RC_OK) return ctx.fail(path, "cannot be written (" + std::to_string(rc) + ")");
    }
  }
  return 0;
}

}  // namespace

KIT_WRITER(30, "data files", write_data_files);
