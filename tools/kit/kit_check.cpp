// Checker 20: every dictionary of the data set and every data file it
// describes, with each key area against the file's records.
//
// For each "MMMMCCFR.DAT" in the user and files folders:
// - the dictionary reads back (records in {file, group} order, field records
//   under a description), each master's keys are key files of it whose parts
//   are fields of its data records with the same type and length, and each
//   group's fields fit the record length;
// - for each master of a company other than "00", in the folder of its path
//   entry: the RecordFileHeader (0 <= in use <= capacity, 0 <= highest <=
//   capacity, 1 <= hint <= capacity + 1), the records (those not free-marked
//   are counted: their number must be the header's in use, the last of them
//   its highest), and each key area: its IndexHeader (state 'N', key length
//   of its parts, max keys that fit its node, height within its limit and 9),
//   its tree (nodes within capacity, each reached once, keys ascending in
//   order, every leaf at the height, nodes reached = nodes in use, every
//   other node free-marked) and its keys = the keys built from the records.
#include <algorithm>
#include <filesystem>
#include <set>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "tools/kit/kit.h"

namespace {

// Walks the two data folders and reports where a dictionary disagrees with itself or with the data
// files it describes. Control runs from check_folder to check_dictionary, then for each master
// through check_data_file to check_area, which walks one key tree and compares it with the live
// records. Positions form a chain: the record capacity tells where the first key area starts, and
// each key area's capacity where the next one does. Faults go through FileCheck objects that share
// one KitContext, and a fault ends only the steps that depend on the bad value.
constexpr int kMaxReports = 10;

using Bytes = std::vector<std::uint8_t>;

// Reads len bytes at a byte offset by a seek followed by a read at the position, so the two calls
// must stay together in this order. Offsets are 64-bit because callers compute them from header
// values; one whose end passes 0x7FFFFFFF is refused before the cast to the 32-bit seek argument
// could wrap it.
int read_at(int slot, std::int64_t offset, int len, std::uint8_t* buf) {
  if (offset < 0 || offset + len > 0x7FFFFFFF) return RC_SHORT;
  int rc = rec_seek(slot, static_cast<std::int32_t>(offset));
  if (rc == RC_OK) rc = rec_read(buf, REC_AT_POSITION, len, slot);
  return rc;
}

// Looks at no more than the first REC_FREE_MARK bytes; a single byte other than 0xFF among them
// makes the record or node live.
bool is_free_mark(const std::uint8_t* p, int len) {
  for (int i = 0; i < REC_FREE_MARK && i < len; ++i)
    if (p[i] != 0xFF) return false;
  return true;
}

// The report limit counts per object: the first ten faults are passed on with their text, later
// ones only raise ctx.faults. check_area makes its own object for each key area, so a badly
// damaged index does not use up the reports of its data file.
struct FileCheck {
  KitContext& ctx;
  std::string where;
  int reports = 0;
  void fault(const std::string& what) {
    if (reports++ < kMaxReports)
      ctx.fault(where, what);
    else
      ++ctx.faults;
  }
};

// The byte offset of each data field in group 2.
int field_offset(const KitFile& m, int number, int* len) {
  // Fields lie packed in the order of m.fields, so an offset is the sum of the lengths before it:
  // with lengths 4, 10 and 2 the third field starts at 14. *len is written only when the number is
  // found.
  int off = 0;
  for (const KitField& f : m.fields) {
    if (f.number == number) {
      *len = f.len;
      return off;
    }
    off += f.len;
  }
  return -1;
}

void check_dictionary(FileCheck& fc, const KitDict& d) {
  for (const KitFile& m : d.files) {
    if (m.type != 'M') {
      if (m.type != 'K') fc.fault("file " + std::to_string(m.number) + " is neither M nor K");
      continue;
    }
    int g1 = 0, g2 = 0;
    for (const KitField& f : m.control) g1 += f.len;
    for (const KitField& f : m.fields) g2 += f.len;
    // The two groups are not added together; each is measured on its own against the full record
    // length.
    if (g1 > m.rec_len || g2 > m.rec_len)
      fc.fault("file " + std::to_string(m.number) + ": fields overrun its record length");
    for (int k : m.keys) {
      const KitFile* kf = d.file(k);
      // A key that fails this test has its parts skipped, since kf may be null here.
      if (kf == nullptr || kf->type != 'K' || kf->master != m.number) {
        fc.fault("file " + std::to_string(m.number) + ": key " + std::to_string(k) +
                 " is no key file of it");
        continue;
      }
      for (const KitField& p : kf->parts) {
        int len = 0;
        auto it = std::find_if(m.fields.begin(), m.fields.end(),
                               [&](const KitField& f) { return f.number == p.number; });
        if (it == m.fields.end() || field_offset(m, p.number, &len) < 0 || it->type != p.type ||
            it->len != p.len)
          fc.fault("key file " + std::to_string(k) + ": part " + std::to_string(p.number) +
                   " does not match a data field");
      }
    }
  }
}

// State of one walk through one index. seen lets check_area find the nodes that the tree does not
// reach, and keys holds the entries in tree order. Once broken is set both are incomplete and must
// not be judged.
struct Tree {
  FileCheck& fc;
  int slot;
  std::int64_t base;
  int node_size;
  int key_len;
  int max_keys;
  int height;
  std::int32_t capacity;
  std::vector<bool> seen;
  std::vector<std::string> keys;  // compared as unsigned bytes
  std::int32_t reached = 0;
  bool broken = false;

  // Visits child 0, key 0, child 1, key 1 and so on up to child n, so a sound tree delivers its
  // keys in ascending order. The recursion ends on a damaged tree too: a repeated node is stopped
  // by seen, and a branch at the last level fails before its children are visited.
  void walk(std::int32_t node, int depth) {
    if (broken) return;
    if (node < 1 || node > capacity)
      return fail("node number " + std::to_string(node) + " out of range");
    if (seen[node]) return fail("node " + std::to_string(node) + " reached twice");
    seen[node] = true;
    ++reached;
    Bytes b(node_size);
    if (read_at(slot, base + std::int64_t(node) * node_size, node_size, b.data()) != RC_OK)
      return fail("node " + std::to_string(node) + " cannot be read");
    const int n = kit_get16(b.data());
    // The count is bounded before any entry is addressed; check_area has already held max_keys to
    // what fits the node.
    if (n < 1 || n > max_keys)
      return fail("node " + std::to_string(node) + " holds " + std::to_string(n) + " keys");
    const int e = key_len + 4;
    // The key count takes bytes 0-1 and child 0 starts at byte 2; then come entries of a key
    // followed by a 4-byte child. With key_len 12 an entry takes 16 bytes: key 0 is at 6, child 1
    // at 18, key 1 at 22, child 2 at 34.
    auto child = [&](int i) { return kit_get32(&b[i == 0 ? 2 : 6 + (i - 1) * e + key_len]); };
    const bool leaf = child(0) == 0;
    // A zero first child marks a leaf, and leaves may stand only at the level equal to height,
    // which makes all paths equally long. The loop below holds the remaining children to the same
    // choice.
    if (leaf != (depth == height))
      return fail("node " + std::to_string(node) + " is a " + (leaf ? "leaf" : "branch") +
                  " at level " + std::to_string(depth) + " of " + std::to_string(height));
    for (int i = 0; i <= n; ++i) {
      if (!leaf && child(i) == 0) return fail("node " + std::to_string(node) + " lacks a child");
      if (leaf && child(i) != 0) return fail("leaf " + std::to_string(node) + " has a child");
      if (!leaf) walk(child(i), depth + 1);
      if (i < n) keys.emplace_back(reinterpret_cast<const char*>(&b[6 + i * e]), key_len);
    }
  }
  void fail(const std::string& what) {
    broken = true;
    fc.fault(what);
  }
};

// Sets *capacity_out as soon as the index header is read, so the caller can step to the next area
// even if a later check gives up here. It stays -1 when the header cannot be read.
void check_area(FileCheck& fc, int slot, std::int64_t base, const KitDict& d, const KitFile& m,
                const KitFile& k, const std::vector<std::int32_t>& live,
                std::int32_t* capacity_out) {
  FileCheck kc{fc.ctx, fc.where + " key " + std::to_string(k.number)};
  std::uint8_t h[32];
  *capacity_out = -1;
  if (read_at(slot, base, 32, h) != RC_OK) return kc.fault("index header cannot be read");
  const std::int32_t cap = kit_get32(h + 8);
  const std::int32_t in_use = kit_get32(h + 4);
  const std::int32_t root = kit_get32(h + 16);
  const int height = kit_get16(h + 20);
  const int key_len = kit_get16(h + 22);
  const int max_keys = kit_get16(h + 24);
  const int max_height = kit_get16(h + 26);
  *capacity_out = cap;
  if (h[28] != 'N') kc.fault(std::string("index marked unusable (state ") + char(h[28]) + ")");
  if (cap < 1) return kc.fault("capacity " + std::to_string(cap));
  if (key_len != d.key_length(k))
    kc.fault("key length " + std::to_string(key_len) + ", parts give " +
             std::to_string(d.key_length(k)));
  if (max_keys < 2 || max_keys > kit_max_keys(k.rec_len, key_len))
    return kc.fault("max keys " + std::to_string(max_keys));
  if (height < 0 || height > max_height || height > KIT_MAX_HEIGHT)
    return kc.fault("height " + std::to_string(height));
  // Root 0 with height 0 is the empty tree; one without the other is a contradiction. An empty
  // tree skips the walk but still goes through the count, free-node and key comparisons below.
  if ((root == 0) != (height == 0))
    return kc.fault("root " + std::to_string(root) + " with height " + std::to_string(height));
  // Nodes are numbered from 1, so seen needs cap + 1 entries and its index 0 stays unused.
  Tree t{kc, slot, base, k.rec_len, key_len, max_keys, height, cap, std::vector<bool>(cap + 1), {}};
  if (root != 0) t.walk(root, 1);
  if (t.broken) return;
  if (t.reached != in_use)
    kc.fault(std::to_string(t.reached) + " nodes in the tree, header counts " +
             std::to_string(in_use));
  Bytes b(REC_FREE_MARK);
  for (std::int32_t n = 1; n <= cap; ++n) {
    if (t.seen[n]) continue;
    // An unreached node that cannot be read is reported like one without the mark.
    if (read_at(slot, base + std::int64_t(n) * k.rec_len, REC_FREE_MARK, b.data()) != RC_OK ||
        !is_free_mark(b.data(), REC_FREE_MARK))
      kc.fault("node " + std::to_string(n) + " is outside the tree but not free");
  }
  // Equal neighbours are a fault as well: a key ends in its record number, so no two entries
  // should be the same.
  for (std::size_t i = 1; i < t.keys.size(); ++i)
    if (!(t.keys[i - 1] < t.keys[i])) kc.fault("keys out of order at key " + std::to_string(i + 1));
  // The keys the records should have.
  std::vector<std::string> want;
  Bytes rec(m.rec_len);
  for (std::int32_t r : live) {
    if (rec_read(rec.data(), r, m.rec_len, slot) != RC_OK)
      return kc.fault("record " + std::to_string(r) + " cannot be read");
    std::string key;
    // A key is the raw bytes of its parts in the order of k.parts, followed by the 4-byte record
    // number. Two records with equal parts therefore still get different keys.
    for (const KitField& p : k.parts) {
      int len = 0;
      const int off = field_offset(m, p.number, &len);
      // check_dictionary has already reported a part that names no data field, so the comparison
      // is dropped without a second fault.
      if (off < 0) return;
      key.append(reinterpret_cast<const char*>(&rec[off]), static_cast<std::size_t>(len));
    }
    std::uint8_t rn[4];
    kit_put32(rn, r);
    key.append(reinterpret_cast<const char*>(rn), 4);
    want.push_back(std::move(key));
  }
  // set_difference needs both sides sorted, and the tree's own order may just have been found
  // wrong. A stale key shows up twice: if record 7 changed without its index, its new key is
  // reported as missing and its old one as matching no record.
  std::sort(want.begin(), want.end());
  std::vector<std::string> have = t.keys;
  std::sort(have.begin(), have.end());
  std::vector<std::string> missing, extra;
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::back_inserter(missing));
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                      std::back_inserter(extra));
  auto recno = [](const std::string& key) {
    return std::to_string(
        kit_get32(reinterpret_cast<const std::uint8_t*>(key.data()) + key.size() - 4));
  };
  for (const std::string& key : missing) kc.fault("no key for record " + recno(key));
  for (const std::string& key : extra)
    kc.fault("key of record " + recno(key) + " matches no record");
}

// The slot stays open while all key areas are checked, and each way out after a successful open
// closes it.
void check_data_file(KitContext& ctx, const KitDict& d, const KitFile& m) {
  const std::string path = kit_path_entry(ctx, m.path) + kit_data_name(d, m.number);
  FileCheck fc{ctx, path};
  int slot = -1;
  if (rec_open(path.c_str(), 0, &slot) != RC_OK) return fc.fault("cannot be opened");
  RecordFileHeader h{};
  if (rec_read_header(&h, slot) != RC_OK) {
    (void)rec_close(slot);
    return fc.fault("header cannot be read");
  }
  const std::string counts = "header {" + std::to_string(h.next_free) + ", " +
                             std::to_string(h.in_use) + ", " + std::to_string(h.capacity) + ", " +
                             std::to_string(h.highest) + "}";
  // The hint may be one past the capacity: a capacity of 5 allows 1 to 6. Returning here keeps the
  // scan and the offsets below from building on counts that contradict each other.
  if (h.capacity < 1 || h.in_use < 0 || h.in_use > h.capacity || h.highest < 0 ||
      h.highest > h.capacity || h.next_free < 1 || h.next_free > h.capacity + 1) {
    (void)rec_close(slot);
    return fc.fault(counts + " is not consistent");
  }
  std::vector<std::int32_t> live;
  std::uint8_t mark[REC_FREE_MARK];
  // Record r starts at r * rec_len, counted from 1. Numbers are collected in ascending order, so
  // live.back() is the highest. An unreadable record ends the scan, and the comparisons below then
  // use only the records found so far.
  for (std::int32_t r = 1; r <= h.capacity; ++r) {
    if (read_at(slot, std::int64_t(r) * m.rec_len, REC_FREE_MARK, mark) != RC_OK) {
      fc.fault("record " + std::to_string(r) + " cannot be read");
      break;
    }
    if (!is_free_mark(mark, REC_FREE_MARK)) live.push_back(r);
  }
  if (static_cast<std::int32_t>(live.size()) != h.in_use)
    fc.fault(std::to_string(live.size()) + " records in use, " + counts);
  const std::int32_t top = live.empty() ? 0 : live.back();
  if (top != h.highest) fc.fault("highest record in use is " + std::to_string(top) + ", " + counts);
  // The first key area starts three record lengths beyond the capacity: with 100 records of 128
  // bytes, 103 * 128 = 13184. Key areas follow the same rule with their own node size, in the
  // order of m.keys.
  std::int64_t base = (std::int64_t(h.capacity) + 3) * m.rec_len;
  for (int k : m.keys) {
    const KitFile* kf = d.file(k);
    // Without the key file its record length is unknown, so no later area could be located either.
    if (kf == nullptr) break;
    std::int32_t cap = -1;
    check_area(fc, slot, base, d, m, *kf, live, &cap);
    if (cap < 0) break;  // the next area cannot be found
    base += (std::int64_t(cap) + 3) * kf->rec_len;
  }
  (void)rec_close(slot);
}

// The folder must end in its separator, because file names are simply appended to it. A folder
// that does not exist passes without a fault.
void check_folder(KitContext& ctx, const std::string& folder) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(folder)) return;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    // Twelve characters are four of module, two of company and the ending: ABCD01FR.DAT gives
    // module ABCD and company 01.
    if (n.size() == 12 && n.substr(6) == "FR.DAT") names.push_back(n);
  }
  // directory_iterator promises no order; sorting keeps the reports in the same order from run to
  // run.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    KitDict d;
    d.module = n.substr(0, 4);
    d.company = n.substr(4, 2);
    std::string why;
    FileCheck fc{ctx, folder + n};
    if (!kit_read_dictionary(folder + n, d, why)) {
      fc.fault(why);
      continue;
    }
    check_dictionary(fc, d);
    if (d.company == "00") continue;
    for (const KitFile& m : d.files)
      if (m.type == 'M') check_data_file(ctx, d, m);
  }
}

// Returns 0 even when faults were found, since they are carried in ctx.
int check_record_files(KitContext& ctx) {
  check_folder(ctx, ctx.user);
  check_folder(ctx, ctx.files);
  return 0;
}

}  // namespace

KIT_CHECKER(20, "dictionaries and data files", check_record_files);
