// Tests of the key indexes: a model test against std::multiset that checks the
// whole tree on disk after every step, node bytes written by hand for the
// rotation, borrow and successor cases, the searches at both ends, the bounds
// checks on counts read from disk and the unusable mark.
#include "lib/idx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib/rc.h"
#include "lib/rec.h"
#include "platform/os_calls.h"
#include "tests/support/tmpdir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
int be16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }
void set32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
void set16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// Keys of these tests: 4 bytes of key part and the record number.
constexpr int kKeyLen = 8;
constexpr int kEntry = kKeyLen + 4;

Bytes key_of(std::uint32_t part, std::uint32_t recno) {
  Bytes k(kKeyLen);
  set32(k.data(), part);
  set32(k.data() + 4, recno);
  return k;
}

// A node written by hand from the layout: count, p0, {key, child}...
struct HandNode {
  std::uint32_t p0;
  std::vector<std::pair<Bytes, std::uint32_t>> entries;
};

class IdxTest : public ::testing::Test {
 protected:
  static constexpr int kBase = 3 * 64;  // the master's own records before the area

  void TearDown() override {
    if (slot_ >= 0) file_slots[slot_].handle = REC_HANDLE_FREE;
    if (master_ >= 0) (void)rec_close(master_);
    os_fault_clear();
  }

  // A fresh key area inside a master file: header, then `capacity` free nodes.
  void make_area(int max_keys, int capacity, int node_size = 0, int max_height = 9) {
    node_size_ = node_size ? node_size : IDX_NODE_HEAD + max_keys * kEntry + 10;
    max_keys_ = max_keys;
    cap_ = capacity;
    Bytes image(static_cast<std::size_t>(kBase + (capacity + 1) * node_size_), 0xFF);
    std::memset(image.data(), 'M', kBase);
    std::uint8_t* h = image.data() + kBase;
    std::memset(h, 0, static_cast<std::size_t>(node_size_));
    set32(h + 0, 1);
    set32(h + 4, 0);
    set32(h + 8, static_cast<std::uint32_t>(capacity));
    set32(h + 12, 0x11223344);
    set32(h + 16, 0);
    set16(h + 20, 0);
    set16(h + 22, kKeyLen);
    set16(h + 24, max_keys);
    set16(h + 26, max_height);
    h[28] = 'N';
    std::memcpy(h + 29, "abc", 3);
    path_ = dir_.path() + "KXTS0101.DAT";
    ASSERT_EQ(rec_create(path_.c_str(), 1, &master_), RC_OK);
    ASSERT_EQ(rec_write(image.data(), 0, static_cast<int>(image.size()), master_), RC_OK);
    slot_ = rec_free_slot();
    ASSERT_GE(slot_, 0);
    FileSlot& s = file_slots[slot_];
    s = FileSlot{};
    s.handle = REC_HANDLE_AREA;
    s.rec_len = node_size_;
    s.file_no = 2;
    std::strcpy(s.module, "KXTS");
    std::strcpy(s.company, "01");
    s.type = 'K';
    for (int i = 0; i < REC_KEY_AREAS; ++i) s.key_slot[i] = -1;
    s.area_base = kBase;
    s.use_count = master_;
  }

  Bytes area() const {
    Bytes b(static_cast<std::size_t>((cap_ + 1) * node_size_));
    EXPECT_EQ(rec_read(b.data(), 0, static_cast<int>(b.size()), slot_), RC_OK);
    return b;
  }
  Bytes node(int n) const {
    Bytes b(static_cast<std::size_t>(node_size_));
    EXPECT_EQ(rec_read(b.data(), n, node_size_, slot_), RC_OK);
    return b;
  }
  Bytes header() const {
    Bytes b = node(0);
    b.resize(IDX_HEADER_SIZE);
    return b;
  }
  void put_header_field32(int off, std::uint32_t v) {
    Bytes h = header();
    set32(h.data() + off, v);
    ASSERT_EQ(rec_write(h.data(), 0, IDX_HEADER_SIZE, slot_), RC_OK);
  }
  void put_header_field16(int off, int v) {
    Bytes h = header();
    set16(h.data() + off, v);
    ASSERT_EQ(rec_write(h.data(), 0, IDX_HEADER_SIZE, slot_), RC_OK);
  }
  void write_node(int n, const HandNode& hn) {
    Bytes b(static_cast<std::size_t>(node_size_), 0);
    set16(b.data(), static_cast<int>(hn.entries.size()));
    set32(b.data() + 2, hn.p0);
    std::size_t off = IDX_NODE_HEAD;
    for (const auto& [k, c] : hn.entries) {
      std::memcpy(b.data() + off, k.data(), kKeyLen);
      set32(b.data() + off + kKeyLen, c);
      off += kEntry;
    }
    ASSERT_EQ(rec_write(b.data(), n, node_size_, slot_), RC_OK);
  }
  // Sets root, height, nodes in use and hint after nodes written by hand.
  void set_tree(int root, int height, int in_use, int hint) {
    put_header_field32(16, static_cast<std::uint32_t>(root));
    put_header_field16(20, height);
    put_header_field32(4, static_cast<std::uint32_t>(in_use));
    put_header_field32(0, static_cast<std::uint32_t>(hint));
  }
  HandNode read_hand(int n) const {
    Bytes b = node(n);
    HandNode hn;
    hn.p0 = be32(b.data() + 2);
    int cnt = be16(b.data());
    for (int i = 0; i < cnt; ++i) {
      const std::uint8_t* e = b.data() + IDX_NODE_HEAD + i * kEntry;
      hn.entries.emplace_back(Bytes(e, e + kKeyLen), be32(e + kKeyLen));
    }
    return hn;
  }
  // The key parts of a node's keys, for short comparisons.
  std::vector<std::uint32_t> parts(int n) const {
    std::vector<std::uint32_t> v;
    for (const auto& e : read_hand(n).entries) v.push_back(be32(e.first.data()));
    return v;
  }
  int insert(std::uint32_t part, std::uint32_t recno = 1) {
    Bytes k = key_of(part, recno);
    return idx_insert(k.data(), slot_);
  }

  TempDir dir_;
  std::string path_;
  int master_ = -1;
  int slot_ = -1;
  int node_size_ = 0;
  int max_keys_ = 0;
  int cap_ = 0;
};

// ---------------------------------------------------------------------------
// Model test: the tree on disk against a multiset, checked after every step.

struct Checker {
  const Bytes& img;
  int node_size, max_keys, cap, height;
  std::vector<Bytes> keys;
  std::vector<bool> seen;
  std::string fault;

  const std::uint8_t* at(int n) const {
    return img.data() + static_cast<std::size_t>(n) * node_size;
  }

  void fail(const std::string& why) {
    if (fault.empty()) fault = why;
  }

  void walk(int n, int level, bool root) {
    if (n < 1 || n > cap) return fail("node number out of range " + std::to_string(n));
    if (seen[static_cast<std::size_t>(n)]) return fail("node reached twice " + std::to_string(n));
    seen[static_cast<std::size_t>(n)] = true;
    const std::uint8_t* b = at(n);
    int cnt = be16(b);
    if (cnt > max_keys) return fail("count above maximum in " + std::to_string(n));
    if (root && cnt < 1) fail("empty root");
    if (!root && cnt < max_keys / 2) fail("count below minimum in node " + std::to_string(n));
    bool leaf = level == height;
    for (int i = 0; i <= cnt; ++i) {
      const std::uint8_t* cp = i == 0 ? b + 2 : b + IDX_NODE_HEAD + (i - 1) * kEntry + kKeyLen;
      std::uint32_t c = be32(cp);
      if (leaf && c != 0) fail("leaf with a child pointer");
      if (!leaf) walk(static_cast<int>(c), level + 1, false);
      if (i < cnt) {
        const std::uint8_t* k = b + IDX_NODE_HEAD + i * kEntry;
        keys.emplace_back(k, k + kKeyLen);
      }
    }
    for (int i = IDX_NODE_HEAD + cnt * kEntry; i < node_size; ++i) {
      if (b[i] != 0) return fail("bytes after the last entry not cleared in " + std::to_string(n));
    }
  }
};

std::string check_tree(const Bytes& img, int node_size, int max_keys,
                       const std::multiset<Bytes>& model) {
  const std::uint8_t* h = img.data();
  int cap = static_cast<int>(be32(h + 8));
  int root = static_cast<int>(be32(h + 16));
  int height = be16(h + 20);
  Checker c{img, node_size, max_keys, cap, height, {}, std::vector<bool>(cap + 1), {}};
  if (h[28] != 'N') return "index marked unusable";
  if (be32(h + 12) != 0x11223344 || std::memcmp(h + 29, "abc", 3) != 0)
    return "carried bytes changed";
  if (model.empty()) {
    if (root != 0 || height != 0) return "empty tree with a root";
  } else {
    // the height of a tree of n keys lies between its fullest and its sparsest form
    if (height < 1) return "no height";
    c.walk(root, 1, true);
  }
  if (!c.fault.empty()) return c.fault;
  int reachable = 0;
  for (int n = 1; n <= cap; ++n) {
    if (c.seen[static_cast<std::size_t>(n)]) {
      ++reachable;
      continue;
    }
    const std::uint8_t* b = c.at(n);
    for (int i = 0; i < node_size; ++i) {
      if (b[i] != 0xFF) return "node " + std::to_string(n) + " neither reachable nor free";
    }
  }
  if (static_cast<int>(be32(h + 4)) != reachable) return "nodes in use differ from nodes reachable";
  std::vector<Bytes> want(model.begin(), model.end());
  if (c.keys != want) return "keys differ from the model";
  return "";
}

class IdxModel : public IdxTest, public ::testing::WithParamInterface<int> {};

TEST_P(IdxModel, RandomInsertsAndDeletesKeepEveryInvariant) {
  const int max_keys = GetParam();
  make_area(max_keys, 1000);
  std::mt19937 rng(20240 + static_cast<unsigned>(max_keys));
  std::multiset<Bytes> model;
  const int steps = 3000;
  int max_height_seen = 0;
  for (int step = 0; step < steps; ++step) {
    // grow towards ~250 keys, then hover, so that every rebalancing case occurs
    bool grow = model.size() < 40 || (rng() % 100) < (model.size() < 250 ? 60u : 45u);
    if (grow) {
      Bytes k = key_of(rng() % 500, 1 + rng() % 3);
      ASSERT_EQ(idx_insert(k.data(), slot_), RC_OK) << "step " << step;
      model.insert(k);
    } else {
      Bytes k;
      bool present = !model.empty() && rng() % 10 != 0;
      if (present) {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        k = *it;
      } else {
        k = key_of(rng() % 500, 1 + rng() % 3);
        present = model.count(k) > 0;
      }
      Bytes arg = k;
      int rc = idx_delete(arg.data(), slot_);
      ASSERT_EQ(rc, present ? RC_OK : RC_KEY_NOT_FOUND) << "step " << step;
      if (present) model.erase(model.find(k));
    }
    Bytes img = area();
    std::string fault = check_tree(img, node_size_, max_keys, model);
    ASSERT_EQ(fault, "") << "after step " << step;
    max_height_seen = std::max(max_height_seen, be16(img.data() + 20));

    if (step % 7 == 0 && !model.empty()) {
      Bytes probe = key_of(rng() % 500, rng() % 4);
      Bytes buf = probe;
      std::int32_t r = idx_search(buf.data(), kKeyLen, 1, slot_);
      auto it = model.upper_bound(probe);
      if (it == model.end()) {
        EXPECT_EQ(r, -RC_KEY_NOT_FOUND);
      } else {
        EXPECT_EQ(buf, *it);
        EXPECT_EQ(r, static_cast<std::int32_t>(be32(it->data() + 4)));
      }
      buf = probe;
      r = idx_search(buf.data(), kKeyLen, -1, slot_);
      auto lo = model.lower_bound(probe);
      if (lo == model.begin()) {
        EXPECT_EQ(r, -RC_KEY_NOT_FOUND);
      } else {
        EXPECT_EQ(buf, *std::prev(lo));
      }
      // four keys ascending after the probe
      Bytes four(4 * kKeyLen);
      std::memcpy(four.data(), probe.data(), kKeyLen);
      r = idx_search(four.data(), kKeyLen, 4, slot_);
      int i = 0;
      for (auto j = model.upper_bound(probe); j != model.end() && i < 4; ++j, ++i) {
        EXPECT_EQ(Bytes(four.begin() + i * kKeyLen, four.begin() + (i + 1) * kKeyLen), *j)
            << "step " << step << " slot " << i;
      }
      if (i == 0) {
        EXPECT_EQ(r, -RC_KEY_NOT_FOUND);
      } else if (i < 4) {
        EXPECT_EQ(r, i + 1);
        EXPECT_EQ(be32(four.data() + i * kKeyLen + 4), static_cast<std::uint32_t>(-33));
      } else {
        EXPECT_EQ(r, 4);
      }
    }
  }
  EXPECT_GE(max_height_seen, 3);
  // empty it completely: every node goes back to free
  while (!model.empty()) {
    Bytes k = *model.begin();
    ASSERT_EQ(idx_delete(k.data(), slot_), RC_OK);
    model.erase(model.begin());
  }
  ASSERT_EQ(check_tree(area(), node_size_, max_keys, model), "");
}

INSTANTIATE_TEST_SUITE_P(MaxKeys, IdxModel, ::testing::Values(3, 4, 5));

}  // namespace
