// Tests of the key indexes: a model test against std::multiset that checks the
// whole tree on disk after every step, node bytes written by hand for the
// rotation, borrow and successor cases, the searches at both ends, the bounds
// checks on counts read from disk and the unusable mark.
#include "lib/idx.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "platform/os_calls.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes the stored big-endian form by hand, so the expectations on node and header bytes rest on
// the layout and not on the index's own conversion routines.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
// The cast through int16_t keeps the sign: the bytes FF FF read as -1, not 65535, which matters
// for a node count.
int be16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }
void set32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
// Stores the low 16 bits of v, so -1 becomes FF FF; the negative count test writes its bad count
// this way.
void set16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// Keys of these tests: 4 bytes of key part and the record number.
constexpr int kKeyLen = 8;
// One entry is a key and the child pointer after it: 8 + 4 = 12 bytes, so key i starts at 6 +
// (i-1)*12.
constexpr int kEntry = kKeyLen + 4;

// Big-endian storage makes byte order equal numeric order, part first and record number second. A
// Bytes value therefore compares as the index compares its keys, and a sorted std container can
// serve as the expected order.
Bytes key_of(std::uint32_t part, std::uint32_t recno) {
  Bytes k(kKeyLen);
  set32(k.data(), part);
  set32(k.data() + 4, recno);
  return k;
}

// A node written by hand from the layout: count, p0, {key, child}...
struct HandNode {
  // Child left of the first key. Each pair then holds a key and the child to its right, so n pairs
  // describe n + 1 children.
  std::uint32_t p0;
  std::vector<std::pair<Bytes, std::uint32_t>> entries;
};

// Holds one master file with a single key area in it, reached through slot_. Tests either grow a
// tree by inserting or write node bytes directly and describe them with set_tree; both end up
// comparing what is on disk.
class IdxTest : public ::testing::Test {
 protected:
  // The area starts at byte 192, so node n lies at 192 + n * node size in the master; a transfer
  // that ignored the area's base would land in the 'M' bytes.
  static constexpr int kBase = 3 * 64;  // the master's own records before the area

  // The area slot is freed by hand before its master is closed, because it works through the
  // master's handle. The guards on -1 let a test call this itself between cases, provided it sets
  // both numbers back to -1 afterwards.
  void TearDown() override {
    if (slot_ >= 0) file_slots[slot_].handle = REC_HANDLE_FREE;
    if (master_ >= 0) (void)rec_close(master_);
    os_fault_clear();
  }

  // A fresh key area inside a master file: header, then `capacity` free nodes.
  // The master is opened exclusively, or shared as stations open it.
  void make_area(int max_keys, int capacity, int node_size = 0, int max_height = 9,
                 bool shared = false) {
    // Without an explicit size the node gets room for max_keys entries and 10 bytes more, too few
    // for another entry: 6 + 3*12 + 10 = 52 for three keys. The spare bytes give the check for a
    // cleared tail something to look at.
    node_size_ = node_size ? node_size : IDX_NODE_HEAD + max_keys * kEntry + 10;
    max_keys_ = max_keys;
    cap_ = capacity;
    // Filling with 0xFF makes nodes 1 to capacity free from the start, since a free node is known
    // by its first six bytes. Capacity 10 with 52-byte nodes gives 192 + 11*52 = 764 bytes.
    Bytes image(static_cast<std::size_t>(kBase + (capacity + 1) * node_size_), 0xFF);
    std::memset(image.data(), 'M', kBase);
    std::uint8_t* h = image.data() + kBase;
    // Node 0 is the header and not a free node, so its 0xFF filling is cleared before the fields
    // are set.
    std::memset(h, 0, static_cast<std::size_t>(node_size_));
    set32(h + 0, 1);
    set32(h + 4, 0);
    set32(h + 8, static_cast<std::uint32_t>(capacity));
    // A recognizable value in a field the index must carry unchanged; check_tree looks for it
    // again, as it does for the "abc" after the state byte.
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
    if (shared) {
      (void)rec_close(master_);
      ASSERT_EQ(rec_open(path_.c_str(), 0, &master_), RC_OK);
    }
    // Must follow the reopening above: the area slot records the number of the master's slot, and
    // rec_open may have given a different one.
    slot_ = area_slot(master_);
    ASSERT_GE(slot_, 0);
  }

  // A key-area slot for the area inside the master open in `master`.
  int area_slot(int master) {
    int slot = rec_free_slot();
    if (slot < 0) return slot;
    FileSlot& s = file_slots[slot];
    s = FileSlot{};
    s.handle = REC_HANDLE_AREA;
    s.rec_len = node_size_;
    s.file_no = 2;
    std::strcpy(s.module, "KXTS");
    std::strcpy(s.company, "01");
    s.type = 'K';
    for (int i = 0; i < REC_KEY_AREAS; ++i) s.key_slot[i] = -1;
    s.area_base = kBase;
    // In a key-area slot this field carries the slot number of the master whose handle is used.
    s.use_count = master;
    return slot;
  }

  // Reads header and nodes in one transfer, so node n starts at n * node_size_ in the result.
  // EXPECT is used here because the ASSERT macros return without a value and so cannot stand in a
  // function that returns one.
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
  // Reads the header, changes four bytes and writes the 32 bytes back, so the other fields keep
  // what the index last wrote.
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
  // Starts from zero bytes so that the tail after the last entry is clear, as the layout demands.
  // The number of entries is not checked against max_keys_; the caller must keep it within the
  // node.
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
    // The four numbers are taken as given. They must agree with the nodes written: in_use counts
    // the root and all nodes below it, and hint is where the search for a free node will begin.
    put_header_field32(16, static_cast<std::uint32_t>(root));
    put_header_field16(20, height);
    put_header_field32(4, static_cast<std::uint32_t>(in_use));
    put_header_field32(0, static_cast<std::uint32_t>(hint));
  }
  // Reverse of write_node: takes the count from disk and collects that many entries, so a
  // comparison with a HandNode covers count, keys and child pointers but not the tail bytes.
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
  // Inserts key part `part` with record number `recno` (by default the part).
  int insert(std::uint32_t part, std::uint32_t recno = 0) {
    // A record number of 0 means "same as the part", so insert(7) stores 7/7 and insert(0) stores
    // 0/0.
    Bytes k = key_of(part, recno ? recno : part);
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
  // A reference, not a copy: the image must outlive the checker.
  const Bytes& img;
  int node_size, max_keys, cap, height;
  // Filled by walk in key order across all levels, ready to be compared with the sorted model.
  std::vector<Bytes> keys;
  // Indexed by node number, hence capacity + 1 elements; element 0 stays unset because node 0 is
  // the header.
  std::vector<bool> seen;
  std::string fault;

  const std::uint8_t* at(int n) const {
    return img.data() + static_cast<std::size_t>(n) * node_size;
  }

  void fail(const std::string& why) {
    // Keeps the first fault, since later ones are often just its consequences.
    if (fault.empty()) fault = why;
  }

  // Visits child 0, key 1, child 1, key 2 and so on, which yields the keys of a sound tree in
  // ascending order. Wrong order therefore shows up as a difference from the model, without a
  // separate comparison between parents and children.
  void walk(int n, int level, bool root) {
    // Comes before the node number is used as an index into seen or the image. A child pointer of
    // 0 above the leaf level is caught here too.
    if (n < 1 || n > cap) return fail("node number out of range " + std::to_string(n));
    // Catches a node shared by two parents and also ends a cycle, which would otherwise recurse
    // without end.
    if (seen[static_cast<std::size_t>(n)]) return fail("node reached twice " + std::to_string(n));
    seen[static_cast<std::size_t>(n)] = true;
    const std::uint8_t* b = at(n);
    int cnt = be16(b);
    // Returns at once, because the loops below would read past the node with such a count.
    if (cnt > max_keys) return fail("count above maximum in " + std::to_string(n));
    if (root && cnt < 1) fail("empty root");
    // The root is exempt from the minimum. For the others it is 1 with at most 3 keys and 2 with
    // at most 4 or 5.
    if (!root && cnt < max_keys / 2) fail("count below minimum in node " + std::to_string(n));
    bool leaf = level == height;
    for (int i = 0; i <= cnt; ++i) {
      // Child 0 sits at byte 2, in front of the entries; child i follows key i, so child 1 is at 6
      // + 8 = 14 and child 2 at 26.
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

// Answers the first fault in words, or an empty string when tree, free nodes, header and model all
// agree.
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
    // The walk is skipped for an empty model, so seen stays false throughout and the loop below
    // then requires all nodes to be free.
    if (root != 0 || height != 0) return "empty tree with a root";
  } else {
    // the height of a tree of n keys lies between its fullest and its sparsest form
    if (height < 1) return "no height";
    c.walk(root, 1, true);
  }
  if (!c.fault.empty()) return c.fault;
  // Each node must be either part of the tree or filled with 0xFF to its last byte. A node cut off
  // from the tree but not freed, or freed incompletely, is found here although searches would
  // never meet it.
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
  // The seed depends on the parameter alone and the draws use plain remainders, so a failing step
  // number can be reproduced by running the same case again.
  std::mt19937 rng(20240 + static_cast<unsigned>(max_keys));
  std::multiset<Bytes> model;
  const int steps = 3000;
  int max_height_seen = 0;
  for (int step = 0; step < steps; ++step) {
    // grow towards ~250 keys, then hover, so that every rebalancing case occurs
    bool grow = model.size() < 40 || (rng() % 100) < (model.size() < 250 ? 60u : 45u);
    // Below 40 keys each step inserts; up to 250 it does so in 60 of 100 cases, and from there on
    // in 45, so deletes then outnumber inserts and the size swings around 250.
    if (grow) {
      // 500 parts and 3 record numbers give 1500 possible keys, so the same complete key comes up
      // more than once. Such an insert is expected to succeed and add a second copy, which is why
      // the model is a multiset.
      Bytes k = key_of(rng() % 500, 1 + rng() % 3);
      ASSERT_EQ(idx_insert(k.data(), slot_), RC_OK) << "step " << step;
      model.insert(k);
    } else {
      Bytes k;
      // About nine in ten deletes pick a key that is present. The rest draw a random one, which
      // may or may not exist, so present is worked out again for it.
      bool present = !model.empty() && rng() % 10 != 0;
      if (present) {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        k = *it;
      } else {
        k = key_of(rng() % 500, 1 + rng() % 3);
        present = model.count(k) > 0;
      }
      // idx_delete may overwrite its argument with another key, while k is still needed to update
      // the model.
      Bytes arg = k;
      int rc = idx_delete(arg.data(), slot_);
      ASSERT_EQ(rc, present ? RC_OK : RC_KEY_NOT_FOUND) << "step " << step;
      // Erasing through the iterator removes one copy; erase(k) would drop all equal keys and the
      // model would fall behind the tree.
      if (present) model.erase(model.find(k));
    }
    // The check also follows a delete that found nothing, and so shows that a 33 left the tree and
    // the usable state alone.
    Bytes img = area();
    std::string fault = check_tree(img, node_size_, max_keys, model);
    ASSERT_EQ(fault, "") << "after step " << step;
    max_height_seen = std::max(max_height_seen, be16(img.data() + 20));

    if (step % 7 == 0 && !model.empty()) {
      // Record number 0 is never inserted, so about a quarter of the probes are certain to lie
      // between stored keys instead of on one.
      Bytes probe = key_of(rng() % 500, rng() % 4);
      Bytes buf = probe;
      std::int32_t r = idx_search(buf.data(), kKeyLen, 1, slot_);
      // Direction 1 asks for a key strictly greater than the probe, which is what upper_bound
      // gives even when the probe itself is stored.
      auto it = model.upper_bound(probe);
      if (it == model.end()) {
        EXPECT_EQ(r, -RC_KEY_NOT_FOUND);
      } else {
        EXPECT_EQ(buf, *it);
        EXPECT_EQ(r, static_cast<std::int32_t>(be32(it->data() + 4)));
      }
      buf = probe;
      r = idx_search(buf.data(), kKeyLen, -1, slot_);
      // Direction -1 wants the last key strictly less than the probe: the one just before
      // lower_bound. If lower_bound is already the beginning, there is none.
      auto lo = model.lower_bound(probe);
      if (lo == model.begin()) {
        EXPECT_EQ(r, -RC_KEY_NOT_FOUND);
      } else {
        EXPECT_EQ(buf, *std::prev(lo));
      }
      // four keys ascending after the probe
      Bytes four(4 * kKeyLen);
      // The search key goes into the first slot, which the first key found then replaces.
      std::memcpy(four.data(), probe.data(), kKeyLen);
      r = idx_search(four.data(), kKeyLen, 4, slot_);
      int i = 0;
      for (auto j = model.upper_bound(probe); j != model.end() && i < 4; ++j, ++i) {
        EXPECT_EQ(Bytes(four.begin() + i * kKeyLen, four.begin() + (i + 1) * kKeyLen), *j)
            << "step " << step << " slot " << i;
      }
      // After the loop i is the number of keys that follow the probe, at most 4. With none the
      // answer is -33; with 2 it is 3, because the third slot is filled with the -33 mark and
      // counted; with 4 there is no mark and the answer is 4.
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
  // Guards the test itself: with fewer than three levels, rebalancing of an inner node below the
  // root would not have been exercised.
  EXPECT_GE(max_height_seen, 3);
  // empty it completely: every node goes back to free
  while (!model.empty()) {
    Bytes k = *model.begin();
    // No copy of k is needed here, since the model entry is removed by position.
    ASSERT_EQ(idx_delete(k.data(), slot_), RC_OK);
    model.erase(model.begin());
  }
  ASSERT_EQ(check_tree(area(), node_size_, max_keys, model), "");
}

// Three gives a minimum of one key, so a leaf can run empty before it is refilled; four and five
// share the minimum of two with an even and an odd maximum.
INSTANTIATE_TEST_SUITE_P(MaxKeys, IdxModel, ::testing::Values(3, 4, 5));

// ---------------------------------------------------------------------------
// Node bytes written by hand, changed by one insert or delete.

Bytes k(std::uint32_t part) { return key_of(part, part); }

// Each part doubles as the record number, and the child pointers are 0 as a leaf requires.
HandNode leaf(std::initializer_list<std::uint32_t> parts) {
  HandNode n{0, {}};
  for (std::uint32_t p : parts) n.entries.emplace_back(k(p), 0);
  return n;
}

// Each pair is a key part and the child to its right: inner(2, {{20, 3}}) has keys below 20 in
// node 2 and keys above it in node 3.
HandNode inner(std::uint32_t p0, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> e) {
  HandNode n{p0, {}};
  for (auto [p, c] : e) n.entries.emplace_back(k(p), c);
  return n;
}

bool operator==(const HandNode& a, const HandNode& b) {
  return a.p0 == b.p0 && a.entries == b.entries;
}

// Used by the test library to print both nodes when a comparison fails, instead of their raw
// bytes.
std::ostream& operator<<(std::ostream& os, const HandNode& n) {
  os << "{p0 " << n.p0;
  for (const auto& [key, c] : n.entries) os << " | " << be32(key.data()) << " -> " << c;
  return os << "}";
}

bool all_ff(const Bytes& b) {
  for (std::uint8_t c : b) {
    if (c != 0xFF) return false;
  }
  return true;
}

TEST_F(IdxTest, FirstKeyMakesARootLeaf) {
  make_area(3, 10);
  ASSERT_EQ(insert(7), RC_OK);
  Bytes h = header();
  EXPECT_EQ(be32(h.data() + 16), 1u);  // root
  EXPECT_EQ(be16(h.data() + 20), 1);   // height
  EXPECT_EQ(be32(h.data() + 4), 1u);   // in use
  EXPECT_EQ(be32(h.data() + 0), 2u);   // hint: the node after the new root
  // the node's bytes from the layout: count 1, p0 0, key 7/7, child 0, zeros
  Bytes want(static_cast<std::size_t>(node_size_), 0);
  // Low byte of the two-byte count. The key follows at byte 6, so the low byte of its part is byte
  // 9 and that of its record number byte 13.
  want[1] = 1;
  want[9] = 7;
  want[13] = 7;
  EXPECT_EQ(node(1), want);
}

TEST_F(IdxTest, FullLeafRotatesIntoLeftSiblingInsteadOfSplitting) {
  make_area(3, 10);
  write_node(1, inner(2, {{20, 3}}));
  write_node(2, leaf({10}));
  write_node(3, leaf({30, 40, 50}));
  set_tree(1, 2, 3, 4);
  Bytes before = header();
  // With 45 the leaf would hold 30, 40, 45, 50. Its smallest key, 30, goes up as the new separator
  // and the old separator 20 comes down into the left leaf, which has room.
  ASSERT_EQ(insert(45, 45), RC_OK);
  EXPECT_EQ(read_hand(1), inner(2, {{30, 3}}));
  EXPECT_EQ(read_hand(2), leaf({10, 20}));
  EXPECT_EQ(read_hand(3), leaf({40, 45, 50}));
  EXPECT_EQ(header(), before);  // no node taken
  EXPECT_TRUE(all_ff(node(4)));
}

TEST_F(IdxTest, FullLeafRotatesIntoRightSiblingWhenLeftIsMissing) {
  make_area(3, 10);
  write_node(1, inner(2, {{50, 3}}));
  write_node(2, leaf({10, 20, 30}));
  write_node(3, leaf({60}));
  set_tree(1, 2, 3, 4);
  // The mirror case: of 10, 20, 25, 30 the largest goes up, and the old separator 50 becomes the
  // first key of the right leaf.
  ASSERT_EQ(insert(25, 25), RC_OK);
  EXPECT_EQ(read_hand(1), inner(2, {{30, 3}}));
  EXPECT_EQ(read_hand(2), leaf({10, 20, 25}));
  EXPECT_EQ(read_hand(3), leaf({50, 60}));
}

TEST_F(IdxTest, FullLeafWithFullSiblingsSplitsAndTheMiddleKeyGoesUp) {
  make_area(3, 10);
  write_node(1, inner(2, {{20, 3}, {40, 4}}));
  write_node(2, leaf({10, 11, 12}));
  write_node(3, leaf({21, 22, 23}));
  write_node(4, leaf({41, 42, 43}));
  set_tree(1, 2, 4, 5);
  // Both neighbours are full, so 21, 22, 23, 24 is split: the first two stay in node 3, 23 goes
  // up, and 24 moves to node 5, where the hint pointed. The new child stands directly to the right
  // of 23 in the parent.
  ASSERT_EQ(insert(24, 24), RC_OK);
  EXPECT_EQ(read_hand(1), inner(2, {{20, 3}, {23, 5}, {40, 4}}));
  EXPECT_EQ(read_hand(3), leaf({21, 22}));
  EXPECT_EQ(read_hand(5), leaf({24}));
  Bytes h = header();
  EXPECT_EQ(be32(h.data() + 4), 5u);
  EXPECT_EQ(be32(h.data() + 0), 6u);
  EXPECT_EQ(be16(h.data() + 20), 2);
}

TEST_F(IdxTest, FreeNodesAreSoughtFromTheHintThenFromNodeOne) {
  make_area(3, 6);
  const HandNode junk = leaf({1});  // nodes in use by no tree here: not free
  write_node(1, junk);
  write_node(3, junk);
  write_node(5, junk);
  write_node(2, leaf({10, 20, 30}));
  // In use is 4: the three junk nodes count along with the one-leaf tree in node 2, which leaves
  // nodes 4 and 6 free.
  set_tree(2, 1, 4, 5);
  // the split takes 6 (the hint 5 is in use), the root 4 (hint 7 lies beyond
  // the capacity, so the search starts again at node 1)
  ASSERT_EQ(insert(40), RC_OK);
  EXPECT_EQ(read_hand(6), leaf({40}));
  EXPECT_EQ(read_hand(4), inner(2, {{30, 6}}));
  Bytes h = header();
  EXPECT_EQ(be32(h.data() + 16), 4u);
  EXPECT_EQ(be32(h.data() + 4), 6u);
  // The hint is one past the node taken last, although node 5 is in use. It is just a starting
  // point for the search and need not name a free node.
  EXPECT_EQ(be32(h.data() + 0), 5u);
  // 25 fills node 2 and 50 and 60 fill node 6. Key 70 then finds its leaf and the sibling full, so
  // a further node would be needed.
  for (std::uint32_t part : {25, 50, 60}) EXPECT_EQ(insert(part), RC_OK);  // room in the leaves
  EXPECT_EQ(insert(70), RC_FULL);  // nodes in use reached the capacity
  EXPECT_EQ(header()[28], 'Y');
}

TEST_F(IdxTest, DeletingAnInternalKeyPutsItsSuccessorInItsPlace) {
  make_area(3, 10);
  write_node(1, inner(2, {{30, 3}}));
  write_node(2, leaf({10, 20}));
  write_node(3, leaf({40, 50, 60}));
  set_tree(1, 2, 3, 4);
  Bytes arg = k(30);
  // The successor is the smallest key right of 30, found in leaf 3. Taking 40 from there leaves
  // two keys, above the minimum of one, so no rebalancing follows.
  ASSERT_EQ(idx_delete(arg.data(), slot_), RC_OK);
  EXPECT_EQ(read_hand(1), inner(2, {{40, 3}}));
  EXPECT_EQ(read_hand(3), leaf({50, 60}));
  EXPECT_EQ(arg, k(40));  // the caller's buffer holds the successor
}

TEST_F(IdxTest, UnderflowBorrowsFromTheLeftWhenThereIsNoRightSibling) {
  make_area(4, 10);  // minimum 2
  write_node(1, inner(2, {{30, 3}}));
  write_node(2, leaf({10, 20, 25}));
  write_node(3, leaf({40, 50}));
  set_tree(1, 2, 3, 4);
  Bytes arg = k(50);
  // Node 3 drops to one key, below its minimum of two. Separator 30 comes down in front of 40, and
  // 25, the largest key of the left leaf, goes up in its place.
  ASSERT_EQ(idx_delete(arg.data(), slot_), RC_OK);
  EXPECT_EQ(read_hand(1), inner(2, {{25, 3}}));
  EXPECT_EQ(read_hand(2), leaf({10, 20}));
  EXPECT_EQ(read_hand(3), leaf({30, 40}));
}

TEST_F(IdxTest, MergeUnderANonRootParentWithOneSeparatorKeepsTheTree) {
  // A non-root parent holding one separator is not the root: its separator is
  // removed and the parent rebalanced in turn (here it borrows from its right).
  make_area(3, 10);  // minimum 1
  write_node(1, inner(2, {{50, 3}}));
  write_node(2, inner(4, {{20, 5}}));
  write_node(3, inner(6, {{70, 7}, {90, 8}}));
  write_node(4, leaf({10}));
  write_node(5, leaf({30}));
  write_node(6, leaf({60}));
  write_node(7, leaf({80}));
  write_node(8, leaf({95}));
  set_tree(1, 3, 8, 9);
  Bytes arg = k(10);
  // Leaf 4 runs empty and leaf 5 has none to spare, so both merge with separator 20 into node 4.
  // Node 2 is then left without a key: 50 comes down from the root, 70 goes up from node 3, and
  // child 6 changes parents along with them.
  ASSERT_EQ(idx_delete(arg.data(), slot_), RC_OK);
  EXPECT_EQ(read_hand(1), inner(2, {{70, 3}}));
  EXPECT_EQ(read_hand(2), inner(4, {{50, 6}}));
  EXPECT_EQ(read_hand(3), inner(7, {{90, 8}}));
  EXPECT_EQ(read_hand(4), leaf({20, 30}));
  EXPECT_TRUE(all_ff(node(5)));
  Bytes h = header();
  EXPECT_EQ(be32(h.data() + 16), 1u);
  EXPECT_EQ(be16(h.data() + 20), 3);
  EXPECT_EQ(be32(h.data() + 4), 7u);
  EXPECT_EQ(be32(h.data() + 0), 5u);  // hint: the freed node
}

TEST_F(IdxTest, MergeBelowTheRootWithOneSeparatorHandsTheRootOver) {
  make_area(3, 10);
  write_node(1, inner(2, {{20, 3}}));
  write_node(2, leaf({10}));
  write_node(3, leaf({30}));
  set_tree(1, 2, 3, 4);
  Bytes arg = k(10);
  // The merge of nodes 2 and 3 takes the root's last separator, so the merged leaf becomes the
  // root. Nodes 1 and 3 are freed, and the height falls from 2 to 1.
  ASSERT_EQ(idx_delete(arg.data(), slot_), RC_OK);
  EXPECT_EQ(read_hand(2), leaf({20, 30}));
  EXPECT_TRUE(all_ff(node(1)));
  EXPECT_TRUE(all_ff(node(3)));
  Bytes h = header();
  EXPECT_EQ(be32(h.data() + 16), 2u);
  EXPECT_EQ(be16(h.data() + 20), 1);
  EXPECT_EQ(be32(h.data() + 4), 1u);
  EXPECT_EQ(be32(h.data() + 0), 1u);  // hint: the old root
}

TEST_F(IdxTest, DeletingTheOnlyKeyEmptiesTheTree) {
  make_area(3, 10);
  ASSERT_EQ(insert(5), RC_OK);
  Bytes arg = k(5);
  ASSERT_EQ(idx_delete(arg.data(), slot_), RC_OK);
  Bytes h = header();
  EXPECT_EQ(be32(h.data() + 16), 0u);
  EXPECT_EQ(be16(h.data() + 20), 0);
  EXPECT_EQ(be32(h.data() + 4), 0u);
  EXPECT_EQ(be32(h.data() + 0), 1u);
  EXPECT_TRUE(all_ff(node(1)));
  // Set again because the delete before it was allowed to change the buffer.
  arg = k(5);
  EXPECT_EQ(idx_delete(arg.data(), slot_), RC_KEY_NOT_FOUND);
  EXPECT_EQ(idx_search(arg.data(), kKeyLen, 0, slot_), -RC_KEY_NOT_FOUND);
}

// ---------------------------------------------------------------------------
// Searches

class IdxSearch : public IdxTest {
 protected:
  // Keys 10, 20, ..., 500 with record numbers 1..50; at least three levels.
  void SetUp() override {
    make_area(3, 200);
    for (std::uint32_t i = 1; i <= 50; ++i) ASSERT_EQ(insert(i * 10, i), RC_OK);
    // The searches below are meant to pass through inner nodes, so a flatter tree would weaken
    // them without any sign.
    ASSERT_GE(be16(header().data() + 20), 3);
  }
  // Works on a copy of the key; out receives the buffer as the search left it, which is the found
  // key on success.
  std::int32_t search(std::uint32_t part, std::uint32_t recno, int dir, Bytes* out = nullptr,
                      int sig = kKeyLen) {
    Bytes b = key_of(part, recno);
    std::int32_t r = idx_search(b.data(), sig, dir, slot_);
    if (out) *out = b;
    return r;
  }
};

TEST_F(IdxSearch, EachDirectionAtBothEnds) {
  struct Case {
    std::uint32_t part, recno;
    int dir;
    std::int32_t want;
  } cases[] = {
      {10, 1, 0, 1},    {500, 50, 0, 50}, {10, 2, 0, -33},   {0, 0, 1, 1},
      {10, 1, 1, 2},    {490, 49, 1, 50}, {500, 50, 1, -33}, {0xFFFFFFFF, 0, 1, -33},
      {10, 1, -1, -33}, {20, 2, -1, 1},   {500, 50, -1, 49}, {0xFFFFFFFF, 0, -1, 50},
      {0, 0, -1, -33},  {255, 0, 1, 26},  {255, 0, -1, 25},
  };
  // 10/2 fails with direction 0 because the record number is part of the key. Part 255 is not
  // stored, so its neighbours are 250 (record 25) and 260 (record 26).
  for (const Case& c : cases) {
    Bytes got;
    EXPECT_EQ(search(c.part, c.recno, c.dir, &got), c.want)
        << "key " << c.part << "/" << c.recno << " direction " << c.dir;
    if (c.want > 0) {
      // Record number n belongs to part n * 10, so the expected key follows from the expected
      // answer.
      EXPECT_EQ(got, key_of(static_cast<std::uint32_t>(c.want) * 10, c.want));
    }
  }
}

TEST_F(IdxSearch, SignificantLengthMatchesTheLeadingBytes) {
  Bytes got;
  // key part 300 with any record number: the bytes after the first 4 become 0
  EXPECT_EQ(search(300, 0xAAAAAAAA, 0, &got, 4), 30);
  EXPECT_EQ(got, key_of(300, 30));
  EXPECT_EQ(search(301, 0xAAAAAAAA, 0, &got, 4), -33);
  // Nothing was found, yet the bytes past the significant length have been cleared: the record
  // number is 0 and no longer AAAAAAAA.
  EXPECT_EQ(got, key_of(301, 0));
}

TEST_F(IdxSearch, MultipleFetchNearTheEndMarksTheFirstMissingSlot) {
  Bytes buf(5 * kKeyLen, 0xEE);
  Bytes start = key_of(470, 47);
  std::memcpy(buf.data(), start.data(), kKeyLen);
  // Three keys follow 470, and the marked slot makes the answer 4. The mark is in the record
  // number of the fourth slot, at byte 3*8 + 4 = 28; the fifth slot begins at byte 32 and keeps
  // its filling.
  EXPECT_EQ(idx_search(buf.data(), kKeyLen, 5, slot_), 4);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 8), key_of(480, 48));
  EXPECT_EQ(Bytes(buf.begin() + 8, buf.begin() + 16), key_of(490, 49));
  EXPECT_EQ(Bytes(buf.begin() + 16, buf.begin() + 24), key_of(500, 50));
  EXPECT_EQ(be32(buf.data() + 28), static_cast<std::uint32_t>(-33));
  EXPECT_EQ(buf[32], 0xEE);  // nothing after the marked slot

  start = key_of(30, 3);
  std::memcpy(buf.data(), start.data(), kKeyLen);
  // The buffer still holds the earlier results, so the third slot contains 500/50 before this
  // call; the -33 read from byte 20 below must have been written by it.
  EXPECT_EQ(idx_search(buf.data(), kKeyLen, -5, slot_), 3);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 8), key_of(20, 2));
  EXPECT_EQ(Bytes(buf.begin() + 8, buf.begin() + 16), key_of(10, 1));
  EXPECT_EQ(be32(buf.data() + 20), static_cast<std::uint32_t>(-33));
}

TEST_F(IdxSearch, MultipleFetchDeliversConsecutiveKeysAcrossEveryLevel) {
  // Starting once from each position makes the fetch cross the borders between leaves and inner
  // nodes at different points of the seven keys.
  for (std::uint32_t from = 0; from < 500; from += 10) {
    Bytes buf(7 * kKeyLen);
    Bytes start = key_of(from, from / 10);
    std::memcpy(buf.data(), start.data(), kKeyLen);
    // Keys that follow plus one for the mark, at most 7. From 450 there are five keys, so 6; from
    // 440 six keys and the mark make 7; from 430 seven keys fill the slots without a mark.
    std::int32_t want = std::min<std::int32_t>(7, static_cast<std::int32_t>(50 - from / 10) + 1);
    ASSERT_EQ(idx_search(buf.data(), kKeyLen, 7, slot_), want) << from;
    // The second condition leaves out the marked slot: from 440 the answer is 7, but the seventh
    // slot would stand for record 51, which does not exist.
    for (int i = 0; i < want && from / 10 + 1 + i <= 50; ++i) {
      std::uint32_t n = from / 10 + 1 + static_cast<std::uint32_t>(i);
      EXPECT_EQ(Bytes(buf.begin() + i * 8, buf.begin() + i * 8 + 8), key_of(n * 10, n)) << from;
    }
    // and the same walk downwards from the other end
    start = key_of(510 - from, 51 - from / 10);
    // The downward start mirrors the upward one: 510 lies just above the last key as 0 lies just
    // below the first, so the same want applies.
    std::memcpy(buf.data(), start.data(), kKeyLen);
    ASSERT_EQ(idx_search(buf.data(), kKeyLen, -7, slot_), want) << from;
    for (int i = 0; i < want && 50 - static_cast<int>(from / 10) - i >= 1; ++i) {
      std::uint32_t n = 50 - from / 10 - static_cast<std::uint32_t>(i);
      EXPECT_EQ(Bytes(buf.begin() + i * 8, buf.begin() + i * 8 + 8), key_of(n * 10, n)) << from;
    }
  }
}

// ---------------------------------------------------------------------------
// Failures: the unusable mark and counts read from disk

TEST_F(IdxTest, NoFreeNodeGives31AndMarksTheIndexUnusable) {
  make_area(3, 1);
  for (std::uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(insert(i), RC_OK);
  // The only node is a full root: it has no sibling to pass a key to, and a split finds no second
  // node.
  EXPECT_EQ(insert(4), RC_FULL);
  EXPECT_EQ(header()[28], 'Y');
  Bytes b = k(1);
  // The same condition has opposite signs: a search answers minus the code because positive values
  // are record numbers, while insert and delete answer the code itself.
  EXPECT_EQ(idx_search(b.data(), kKeyLen, 0, slot_), -RC_INDEX_BAD);
  EXPECT_EQ(insert(0), RC_INDEX_BAD);
  b = k(1);
  EXPECT_EQ(idx_delete(b.data(), slot_), RC_INDEX_BAD);
}

TEST_F(IdxTest, UnusableEmptyIndexStillAnswersNoneToASearch) {
  // With capacity 0 the area consists of the header alone, so even the first key finds no node and
  // the index becomes unusable while still empty.
  make_area(3, 0);
  EXPECT_EQ(insert(1), RC_FULL);
  EXPECT_EQ(header()[28], 'Y');
  Bytes b = k(1);
  EXPECT_EQ(idx_search(b.data(), kKeyLen, 0, slot_), -RC_KEY_NOT_FOUND);  // height 0 first
}

TEST_F(IdxTest, CountsThatBreakTheHeaderMarkTheIndexUnusable) {
  struct Case {
    const char* what;
    int offset;  // in node 2
    int value;
  } cases[] = {{"count above the maximum", 0, 4}, {"negative count", 0, -1}};
  for (const Case& c : cases) {
    make_area(3, 10);
    write_node(1, inner(2, {{20, 3}}));
    write_node(2, leaf({10}));
    write_node(3, leaf({30}));
    set_tree(1, 2, 3, 4);
    Bytes n2 = node(2);
    set16(n2.data() + c.offset, c.value);
    ASSERT_EQ(rec_write(n2.data(), 2, node_size_, slot_), RC_OK);
    // 10 is below the separator 20, so the search goes through p0 into the damaged node 2; the
    // insert of 5 takes the same way.
    Bytes b = k(10);
    EXPECT_EQ(idx_search(b.data(), kKeyLen, 0, slot_), -RC_INDEX_BAD) << c.what;
    EXPECT_EQ(header()[28], 'N') << c.what;  // a search changes nothing
    EXPECT_EQ(insert(5), RC_INDEX_BAD) << c.what;
    EXPECT_EQ(header()[28], 'Y') << c.what;
    // Closes this case's file before the next make_area. Setting the numbers to -1 then keeps the
    // fixture's own TearDown from closing them a second time.
    TearDown();
    slot_ = master_ = -1;
  }
}

TEST_F(IdxTest, HeaderNumbersThatDoNotFitMarkTheIndexUnusable) {
  struct Case {
    const char* what;
    int offset;
    int value;
    bool wide;
  } cases[] = {
      {"height above 9", 20, 10, false},
      {"height above the maximum", 20, 5, false},
      {"root beyond capacity", 16, 11, true},
      {"more keys than a node holds", 24, 40, false},
      {"key length beyond the node", 22, 200, false},
  };
  for (const Case& c : cases) {
    make_area(3, 10, 0, 4);
    // One key gives the tree a root and a height; an empty index would answer "none" to the search
    // before the damaged field mattered.
    ASSERT_EQ(insert(1), RC_OK);
    if (c.wide) {
      put_header_field32(c.offset, static_cast<std::uint32_t>(c.value));
    } else {
      // Each value passes one limit: height 5 is within the general limit of 9 but above this
      // area's 4, and 40 keys would need 6 + 40*12 = 486 bytes in a node of 52.
      put_header_field16(c.offset, c.value);
    }
    Bytes b = k(1);
    EXPECT_EQ(idx_search(b.data(), kKeyLen, 0, slot_), -RC_INDEX_BAD) << c.what;
    EXPECT_EQ(insert(2), RC_INDEX_BAD) << c.what;
    EXPECT_EQ(header()[28], 'Y') << c.what;
    TearDown();
    slot_ = master_ = -1;
  }
}

TEST_F(IdxTest, ChildBeyondCapacityIsRefused) {
  make_area(3, 10);
  write_node(1, inner(2, {{20, 99}}));
  write_node(2, leaf({10}));
  set_tree(1, 2, 2, 3);
  // 30 is greater than 20 and leads to child 99, beyond the capacity of 10.
  Bytes b = k(30);
  EXPECT_EQ(idx_search(b.data(), kKeyLen, 0, slot_), -RC_INDEX_BAD);
  b = k(30);
  EXPECT_EQ(idx_delete(b.data(), slot_), RC_INDEX_BAD);
  EXPECT_EQ(header()[28], 'Y');
}

TEST_F(IdxTest, MaximumHeightIsNeverExceeded) {
  make_area(3, 50, 0, 2);
  // Two levels hold at most 3 + 4*3 = 15 keys, so the loop must fail well before its limit of 40.
  // The 50 nodes are not used up by then, which leaves the height as the reason for the failure.
  int rc = RC_OK;
  std::uint32_t i = 0;
  while (rc == RC_OK && i < 40) rc = insert(++i);
  EXPECT_EQ(rc, RC_INDEX_BAD);
  EXPECT_EQ(be16(header().data() + 20), 2);
  EXPECT_EQ(header()[28], 'Y');
}

// ---------------------------------------------------------------------------
// Keys built from records

class IdxBuildKey : public ::testing::Test {
 protected:
  // Sets up just the field tables of two slots, without a file. Field 2 is flagged 'P' and its
  // saved copy holds 00 00, unlike the 01 02 in the record, so a key built from the wrong source
  // shows; field 4 has no saved copy at all.
  void SetUp() override {
    std::memcpy(rec_, "ABC   \x01\x02\x00\x00\x30\x39xyz", 15);
    std::memcpy(saved_, "OLD   \x00\x00\x00\x07", 10);
    data_ = {
        {1, 2, 'T', rec_, saved_, 6, 'N'},         {2, 2, 'I', rec_ + 6, saved_ + 6, 2, 'P'},
        {3, 2, 'L', rec_ + 8, saved_ + 6, 4, 'N'}, {4, 2, 'T', rec_ + 12, nullptr, 3, 'X'},
        {-1, 0xFF, 0, nullptr, nullptr, 0, 0},
    };
    data_slot_ = 40;
    key_slot_ = 41;
    file_slots[data_slot_].fields = data_.data();
    file_slots[key_slot_].fields = parts_.data();
  }
  void TearDown() override {
    // The tables belong to vectors that die with the fixture, so the global slots must not keep
    // pointing to them.
    file_slots[data_slot_].fields = nullptr;
    file_slots[key_slot_].fields = nullptr;
  }
  void set_parts(std::initializer_list<int> numbers) {
    // The order of the numbers is the order of the parts in the key. An entry numbered -1 ends the
    // table, and an empty list leaves that entry alone.
    parts_.clear();
    for (int n : numbers)
      parts_.push_back({static_cast<std::int16_t>(n), 1, 0, nullptr, nullptr, 0, 0});
    parts_.push_back({-1, 0xFF, 0, nullptr, nullptr, 0, 0});
    // Taken again after the additions, since a growing vector may have moved its elements.
    file_slots[key_slot_].fields = parts_.data();
  }
  std::uint8_t rec_[16];
  std::uint8_t saved_[12];
  std::vector<FieldEntry> data_;
  std::vector<FieldEntry> parts_;
  int data_slot_, key_slot_;
};

TEST_F(IdxBuildKey, PartsInKeyOrderThenTheRecordNumber) {
  set_parts({3, 1, 4});
  std::uint8_t out[32];
  int len = 0;
  ASSERT_EQ(idx_build_key(out, 0x01020304, data_slot_, key_slot_, &len), RC_OK);
  const std::uint8_t want[] = {0x00, 0x00, 0x30, 0x39, 'A',  'B',  'C',  ' ', ' ',
                               ' ',  'x',  'y',  'z',  0x01, 0x02, 0x03, 0x04};
  // Field 3 gives 4 bytes, field 1 gives 6, field 4 gives 3 and the record number 4.
  ASSERT_EQ(len, 17);
  EXPECT_EQ(Bytes(out, out + len), Bytes(want, want + sizeof want));
}

TEST_F(IdxBuildKey, BeforeImageTakesSavedCopiesExceptPrimaryParts) {
  set_parts({1, 2, 3, 4});
  std::uint8_t out[32];
  int len = 0;
  // The negative number selects the before-image, but its magnitude is stored: the key ends in 00
  // 00 00 09.
  ASSERT_EQ(idx_build_key(out, -9, data_slot_, key_slot_, &len), RC_OK);
  // 1 and 3 from their saved copies, 2 ('P') and 4 (no copy) from the record
  const std::uint8_t want[] = {'O',  'L',  'D', ' ', ' ', ' ',  0x01, 0x02, 0x00, 0x00,
                               0x00, 0x07, 'x', 'y', 'z', 0x00, 0x00, 0x00, 0x09};
  ASSERT_EQ(len, 19);
  EXPECT_EQ(Bytes(out, out + len), Bytes(want, want + sizeof want));
}

TEST_F(IdxBuildKey, MissingTablesOrFieldsGive35) {
  std::uint8_t out[32];
  int len = 0;
  // Field 7 is not in the data file's table. The two cases after it have a table without parts and
  // no table at all.
  set_parts({1, 7});
  EXPECT_EQ(idx_build_key(out, 1, data_slot_, key_slot_, &len), RC_NO_FIELD);
  set_parts({});
  EXPECT_EQ(idx_build_key(out, 1, data_slot_, key_slot_, &len), RC_NO_FIELD);
  file_slots[key_slot_].fields = nullptr;
  EXPECT_EQ(idx_build_key(out, 1, data_slot_, key_slot_, &len), RC_NO_FIELD);
}

}  // namespace

// ---------------------------------------------------------------------------
// Stations: the lock of node 0, and what another station wrote

// Stands in for the fcntl entry of the system-call table: the first lock
// refused because another station holds the range tells that station to give
// it back and waits until it has, then answers the refusal.
ChildStation* g_holder = nullptr;
// The real entry, saved before the spy takes its place; the spy calls it and the test puts it
// back.
int (*g_real_fcntl)(int, int, void*) = nullptr;
int g_refusals = 0;

int fcntl_spy(int fd, int cmd, void* fl) {
  int r = g_real_fcntl(fd, cmd, fl);
  // Saved at once, because the signalling below may change errno, and the caller must still see
  // the refusal.
  int err = errno;
  // The counter stands last, so it moves for conflicts alone. Only the first conflict runs the
  // exchange: the child answers once, and a second await would have nothing to wait for.
  if (r != 0 && (err == OS_EAGAIN || err == 13) && g_refusals++ == 0) {
    g_holder->signal('r');
    g_holder->await();
  }
  errno = err;
  return r;
}

class IdxStations : public IdxTest {
 protected:
  void TearDown() override {
    // The real system calls come back first, so that the cleanup does not run through the spy.
    // Locks are then given back while the files are still open.
    os_calls_reset();
    lock_release_all();
    slot_ = -1;
    master_ = -1;
    rec_close_all();
    os_fault_clear();
  }
  // In a forked child: a station of its own with the same key area open.
  int child_station() {
    // A forked child inherits the parent's open files and lock table but not its fcntl locks. Both
    // are dropped, or the child would believe it holds locks it does not have. Failure is answered
    // as -1, which the caller turns into an exit code for the parent.
    rec_close_all();
    for (LockEntry*& p : lock_table) p = nullptr;
    int m = -1;
    if (rec_open(path_.c_str(), 0, &m) != RC_OK) return -1;
    return area_slot(m);
  }
};

TEST_F(IdxStations, InsertAndSearchWaitWhileAnotherStationHoldsNodeZero) {
  make_area(3, 50, 0, 9, true);
  ASSERT_EQ(insert(10), RC_OK);
  // The order matters: the second round searches for key 20, which the first round inserted.
  for (int kind = 0; kind < 2; ++kind) {
    ChildStation other([&](ChildStation& me) {
      int s = child_station();
      if (s < 0 || lock_acquire_record(0, s) != RC_OK) return 1;
      me.signal('h');
      if (me.await() != 'r') return 2;
      lock_release_record(0, s);
      me.signal('u');
      return 0;
    });
    // Once 'h' arrives the child holds node 0, so the call below is sure to meet a conflict. The
    // spy is installed after the fork and stays out of the child.
    ASSERT_EQ(other.await(), 'h');
    g_holder = &other;
    g_refusals = 0;
    g_real_fcntl = os_calls.fcntl_lock;
    os_calls.fcntl_lock = fcntl_spy;
    if (kind == 0) {
      EXPECT_EQ(insert(20), RC_OK);
    } else {
      Bytes b = k(20);
      EXPECT_EQ(idx_search(b.data(), kKeyLen, 0, slot_), 20);
    }
    os_calls.fcntl_lock = g_real_fcntl;
    // One refusal shows that the call met the lock, tried again and succeeded as soon as the child
    // had let go.
    EXPECT_EQ(g_refusals, 1) << kind;
    EXPECT_EQ(other.join(), 0) << kind;
  }
}

TEST_F(IdxStations, ALockFailureOtherThanAConflictEndsTheCallAndChangesNothing) {
  make_area(3, 50, 0, 9, true);
  ASSERT_EQ(insert(10), RC_OK);
  Bytes before = area();
  // Makes the first lock call fail with an I/O error. That is no conflict, so the call must come
  // back with the code instead of waiting.
  os_fault_arm(OsCall::Fcntl, 1, OS_EIO);
  int rc = insert(20);
  EXPECT_NE(rc, RC_OK);
  EXPECT_NE(rc, RC_LOCKED);
  EXPECT_EQ(os_fault_fired(), 1);
  os_fault_clear();
  Bytes b = k(10);
  os_fault_arm(OsCall::Fcntl, 1, OS_EIO);
  EXPECT_NE(idx_delete(b.data(), slot_), RC_OK);
  os_fault_clear();
  // Without the lock on node 0 nothing may be written, not even the mark that other failures leave
  // behind.
  EXPECT_EQ(area(), before);  // no key, no unusable mark
}

TEST_F(IdxStations, AWriteFailureInsideAnInsertMarksTheIndexUnusable) {
  make_area(3, 50, 0, 9, true);
  ASSERT_EQ(insert(10), RC_OK);
  // Just the first write fails; the later one that stores the mark goes through.
  os_fault_arm(OsCall::Pwrite, 1, OS_ENOSPC);
  EXPECT_EQ(insert(20), RC_DISK_FULL);
  os_fault_clear();
  EXPECT_EQ(header()[28], 'Y');
}

TEST_F(IdxStations, EveryStationSeesTheOtherStationsLastWrite) {
  make_area(3, 400, 0, 9, true);
  ChildStation other([&](ChildStation& me) {
    int s = child_station();
    if (s < 0) return 1;
    int fails = 0;
    // The two stations take strict turns, one working while the other waits. What is tested is
    // therefore not contention but whether each reads nodes afresh after the other has changed
    // them.
    for (std::uint32_t round = 0; round < 20; ++round) {
      // the child adds ten keys, then looks for the ten the parent added
      for (std::uint32_t i = 0; i < 10; ++i) {
        Bytes key = key_of(1000 + round * 10 + i, 1);
        fails += idx_insert(key.data(), s) != RC_OK;
      }
      me.signal();
      // An answer of 0 is taken to mean that the parent is gone; the child then leaves with a code
      // that cannot pass for success.
      if (me.await() == 0) return 99;
      for (std::uint32_t i = 0; i < 10; ++i) {
        Bytes key = key_of(round * 10 + i, 2);
        // The comparison adds 1 for each failure, and the sum becomes the child's exit code,
        // expected to be 0 at the join.
        fails += idx_search(key.data(), kKeyLen, 0, s) != 2;
      }
    }
    return fails;
  });
  for (std::uint32_t round = 0; round < 20; ++round) {
    ASSERT_EQ(other.await(), '.');
    for (std::uint32_t i = 0; i < 10; ++i) {
      Bytes key = key_of(1000 + round * 10 + i, 1);
      EXPECT_EQ(idx_search(key.data(), kKeyLen, 0, slot_), 1) << round;
      ASSERT_EQ(insert(round * 10 + i, 2), RC_OK);
    }
    other.signal();
  }
  EXPECT_EQ(other.join(), 0);
  // Both halves together make 400 keys. Each node holds at least one, so the 400 nodes of the area
  // are enough however the tree has split.
  std::multiset<Bytes> model;
  for (std::uint32_t i = 0; i < 200; ++i) {
    model.insert(key_of(i, 2));
    model.insert(key_of(1000 + i, 1));
  }
  EXPECT_EQ(check_tree(area(), node_size_, 3, model), "");
}

TEST_F(IdxStations, ASearchOnASharedAreaMakesTwoLockCallsOnceTheHeaderIsKnown) {
  make_area(3, 100, 0, 9, true);
  // Besides building three levels, these calls let the slot learn the area's extent, on which the
  // wide lock depends.
  for (std::uint32_t i = 1; i <= 60; ++i) ASSERT_EQ(insert(i), RC_OK);
  ASSERT_GE(be16(header().data() + 20), 3);
  // Also starts the count of system calls again, so the numbers below cover a single index call.
  os_fault_clear();
  Bytes b = k(33);
  EXPECT_EQ(idx_search(b.data(), kKeyLen, 0, slot_), 33);
  // the lock and the unlock; the header and the nodes lie inside the held range
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 2);
  os_fault_clear();
  EXPECT_EQ(insert(61), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 2);
}
