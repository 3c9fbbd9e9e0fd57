// Tests of SORT00's routines: the run arithmetic, the key comparison, the
// quicksort, and whole sorts of record files through the request loop, checked
// against std::stable_sort and against the order that runs and merges give
// equal keys; failures (missing files, failing reads and writes) must leave no
// temporary file and the data file as it was or fully sorted.
#include "sort/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/sys.h"
#include "platform/os_calls.h"
#include "tests/support/tmpdir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- run arithmetic --------------------------------------------------------

struct PlanCase {
  const char* name;
  int buffer, rec_len, key_len;
  std::uint32_t count;
  int item_size, usable;
  std::uint32_t per_run, runs, at_once, groups, per_group;
};

TEST(SortPlan, ArithmeticOfTheExamples) {
  const PlanCase cases[] = {
      // 10,000 records of 16 bytes sorted whole with the 40,960-byte buffer.
      {"whole16", 40960, 16, 16, 10000, 20, 40944, 2047, 5, 1137, 1, 5},
      // The picking list's work file: 82-byte records, 78-byte key.
      {"picking", 40960, 82, 78, 1000000, 84, 40876, 486, 2058, 408, 6, 343},
      {"picking_alloy", 12288, 82, 78, 1000, 84, 12204, 145, 7, 122, 1, 7},
      {"remainder", 40960, 16, 16, 2047 * 2 + 1, 20, 40944, 2047, 3, 1137, 1, 3},
      {"key_plus_four_rounds_up", 40960, 30, 7, 10, 12, 40928, 3410, 1, 1461, 1, 1},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SortPlan p = sort_plan_for(c.buffer, c.rec_len, c.key_len, c.count);
    EXPECT_EQ(p.item_size, c.item_size);
    EXPECT_EQ(p.usable, c.usable);
    EXPECT_EQ(p.per_run, c.per_run);
    EXPECT_EQ(p.runs, c.runs);
    EXPECT_EQ(p.at_once, c.at_once);
    EXPECT_EQ(p.groups, c.groups);
    EXPECT_EQ(p.per_group, c.per_group);
  }
}

TEST(SortPlan, BufferSharesOfAMerge) {
  const SortPlan p = sort_plan_for(40960, 16, 16, 10000);
  // Five runs: (40,944 - 5 x 16) / 5 / 20 items each.
  EXPECT_EQ(sort_share_items(p, 5), 408u);
  const SortPlan q = sort_plan_for(40960, 82, 78, 1000000);
  EXPECT_EQ(sort_share_items(q, 343), 1u);  // first pass of the picking list
  EXPECT_EQ(sort_share_items(q, 6), 80u);   // its second pass
}

TEST(SortPlan, ARecordTooLargeForTheBufferHasNoRuns) {
  const SortPlan p = sort_plan_for(100, 120, 8, 10);
  EXPECT_EQ(p.per_run, 0u);
}

TEST(SortPlan, TheBufferOfTheStation) {
  const int saved = sys_os_type;
  sys_os_type = 5;
  EXPECT_EQ(sort_buffer_default(), SORT_BUFFER_SIZE);
  sys_os_type = 7;  // the original's smaller buffer under this system type
  EXPECT_EQ(sort_buffer_default(), 12288);
  sort_buffer_size = 600;
  EXPECT_EQ(sort_buffer_default(), 600);
  sort_buffer_size = 0;
  sys_os_type = saved;
  // The pool block: the buffer, the staging area and one heap cell per run a
  // merge can take (items are at least 8 bytes, descriptors 16).
  EXPECT_EQ(sort_block_bytes(40960), 40960u + 65536u + 4u * (40960u / 24u + 1u));
}

// --- key comparison -------------------------------------------------------

SortKey parts_key(const char* types, const char* orders, std::initializer_list<int> lens) {
  SortKey k;
  k.parts = true;
  std::strcpy(k.types, types);
  std::strcpy(k.orders, orders);
  int i = 0;
  for (int len : lens) {
    k.lens[i++] = static_cast<std::int16_t>(len);
    k.key_len += len;
  }
  return k;
}

Bytes be16(int v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }

Bytes be32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
}

Bytes le_double(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  return b;
}

Bytes text(const char* s, int len) {
  Bytes b(static_cast<std::size_t>(len), ' ');
  std::memcpy(b.data(), s, std::min<std::size_t>(std::strlen(s), b.size()));
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

int sign(int v) { return (v > 0) - (v < 0); }

struct CompareCase {
  const char* name;
  SortKey key;
  Bytes a, b;
  int expected;  // sign of compare(a, b)
};

TEST(SortCompare, KeyPartsOfEveryTypeAndOrder) {
  const CompareCase cases[] = {
      {"I descending: 300 before 20", parts_key("I", "D", {2}), be16(300), be16(20), -1},
      {"I ascending: 20 before 300", parts_key("I", "A", {2}), be16(300), be16(20), 1},
      {"I signed: -1 before 1", parts_key("I", "A", {2}), be16(0xFFFF), be16(1), -1},
      {"T: AB before B", parts_key("T", "A", {2}), text("AB", 2), text("B", 2), -1},
      {"T unsigned: 0x80 after 0x7F", parts_key("T", "A", {1}), Bytes{0x80}, Bytes{0x7F}, 1},
      {"Y descending", parts_key("Y", "D", {1}), Bytes{1}, Bytes{2}, 1},
      {"L negative before positive", parts_key("L", "A", {4}), be32(-5), be32(3), -1},
      {"L descending negative", parts_key("L", "D", {4}), be32(-5), be32(3), 1},
      {"J", parts_key("J", "A", {4}), be32(36525), be32(36524), 1},
      {"F", parts_key("F", "A", {4}), be32(-10000), be32(-20000), 1},
      {"D little-endian: -1.5 before 2.25", parts_key("D", "A", {8}), le_double(-1.5),
       le_double(2.25), -1},
      {"D where bytes disagree: 256.0 after 1.0", parts_key("D", "A", {8}), le_double(256.0),
       le_double(1.0), 1},
      {"H descending", parts_key("H", "D", {8}), le_double(0.5), le_double(0.25), -1},
      {"D equal", parts_key("D", "A", {8}), le_double(3.0), le_double(3.0), 0},
      {"second part decides", parts_key("TI", "AD", {2, 2}), cat({text("AA", 2), be16(1)}),
       cat({text("AA", 2), be16(2)}), 1},
      {"first part decides over the second", parts_key("TI", "AD", {2, 2}),
       cat({text("AA", 2), be16(9)}), cat({text("AB", 2), be16(1)}), -1},
      {"unknown letter ends the parts", parts_key("TX", "AA", {1, 1}), Bytes{'A', 'Z'},
       Bytes{'A', 'B'}, 0},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sort_set_key(c.key), 0);
    EXPECT_EQ(sign(sort_compare(c.a.data(), c.b.data())), c.expected);
    EXPECT_EQ(sign(sort_compare(c.b.data(), c.a.data())), -c.expected);
  }
}

TEST(SortCompare, PlainKeyComparesUnsignedBytesOverTheKeyLength) {
  SortKey k;
  k.key_len = 2;
  ASSERT_EQ(sort_set_key(k), 0);
  const Bytes a{0x01, 0xFF, 0x00};
  const Bytes b{0x01, 0x7F, 0xFF};
  EXPECT_GT(sort_compare(a.data(), b.data()), 0);
  const Bytes c{0x01, 0xFF, 0x55};
  EXPECT_EQ(sort_compare(a.data(), c.data()), 0);  // third byte is outside the key
}

TEST(SortCompare, PartsThatDoNotFitTheKeyAreRefused) {
  EXPECT_EQ(sort_set_key(parts_key("D", "A", {4})), 62);  // a double needs 8 bytes
  EXPECT_EQ(sort_set_key(parts_key("I", "A", {1})), 62);
  SortKey over = parts_key("TT", "AA", {4, 4});
  over.key_len = 6;
  EXPECT_EQ(sort_set_key(over), 62);
  SortKey none;
  EXPECT_EQ(sort_set_key(none), 62);  // no key at all
}

// --- quicksort ------------------------------------------------------------

// Items of 8 bytes: a 2-byte key, then a 2-byte serial, then the 4 bytes that
// hold the record number in SORT00's items.
std::vector<Bytes> make_items(std::size_t n, int distinct, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> items;
  for (std::size_t i = 0; i < n; ++i) {
    const int k = static_cast<int>(rng() % static_cast<unsigned>(distinct));
    items.push_back({static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k),
                     static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0, 0, 0, 0});
  }
  return items;
}

TEST(SortQuicksort, MatchesStableSortOnKeysAndKeepsTheItems) {
  SortKey k;
  k.key_len = 2;
  ASSERT_EQ(sort_set_key(k), 0);
  struct Case {
    std::size_t n;
    int distinct;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{100, 1}, Case{1000, 7},
                       Case{5000, 60000}}) {
    SCOPED_TRACE(c.n);
    for (int shape = 0; shape < 3; ++shape) {
      std::vector<Bytes> items = make_items(c.n, c.distinct, static_cast<std::uint32_t>(c.n));
      auto by_key = [](const Bytes& a, const Bytes& b) { return std::memcmp(&a[0], &b[0], 2) < 0; };
      if (shape == 1) std::sort(items.begin(), items.end(), by_key);
      if (shape == 2) std::sort(items.rbegin(), items.rend(), by_key);
      Bytes flat;
      for (const Bytes& it : items) flat.insert(flat.end(), it.begin(), it.end());
      sort_quicksort(flat.data(), static_cast<std::uint32_t>(c.n), 8, sort_compare);
      std::vector<Bytes> got;
      for (std::size_t i = 0; i < c.n; ++i) got.emplace_back(&flat[i * 8], &flat[i * 8 + 8]);
      std::vector<Bytes> want = items;
      std::stable_sort(want.begin(), want.end(), by_key);
      for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(std::memcmp(&got[i][0], &want[i][0], 2), 0);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want);
    }
  }
}

// sort_items gives the quicksort's bytes: for runs whose keys are all distinct
// (the fast sort's order) and for runs with equal keys (the quicksort's own
// order of them), for plain keys of every length around the eight bytes the
// fast sort looks at first, for key parts, and with too little room to work in.
TEST(SortItems, GiveTheQuicksortsBytesForEveryRun) {
  struct Case {
    const char* what;
    int key_len;  // plain key bytes (0: the parts key below)
    int item_size;
    std::uint32_t n;
    int alphabet;  // values per key byte: small ones make equal keys
    bool room;
  } cases[] = {
      {"distinct 78-byte keys", 78, 84, 3000, 256, true},
      {"many equal keys", 12, 16, 3000, 2, true},
      {"one equal pair", 20, 24, 2000, 256, true},
      {"keys of 3 bytes", 3, 8, 500, 256, true},
      {"keys of 8 bytes", 8, 12, 3000, 256, true},
      {"keys of 9 bytes differing in the last", 9, 16, 3000, 256, true},
      {"key parts", 0, 12, 3000, 256, true},
      {"key parts with equal keys", 0, 12, 3000, 3, true},
      {"no room to work in", 78, 84, 3000, 256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SortKey key = c.key_len > 0 ? SortKey{} : parts_key("ILT", "DAA", {2, 4, 2});
    if (c.key_len > 0) key.key_len = c.key_len;
    ASSERT_EQ(sort_set_key(key), 0);
    const int len = key.key_len;
    std::mt19937 rng(static_cast<std::uint32_t>(c.n + len));
    Bytes items(std::size_t{c.n} * c.item_size, 0);
    for (std::uint32_t i = 0; i < c.n; ++i) {
      std::uint8_t* it = &items[std::size_t{i} * c.item_size];
      for (int b = 0; b < len; ++b) it[b] = static_cast<std::uint8_t>(rng() % c.alphabet);
      // Long keys share their first bytes, as the fields of a picking list do.
      if (len > 16) std::memset(it, 'A', 9);
      std::memcpy(it + c.item_size - 4, &i, 4);
    }
    if (std::string(c.what) == "one equal pair")
      std::memcpy(&items[std::size_t{7} * c.item_size], &items[std::size_t{1500} * c.item_size],
                  static_cast<std::size_t>(len));
    Bytes want = items;
    sort_quicksort(want.data(), c.n, c.item_size, sort_compare);
    Bytes work(c.room ? std::size_t{c.n} * 12 + c.item_size : 100, 0xEE);
    sort_items(items.data(), c.n, c.item_size, work.data(), work.size());
    EXPECT_TRUE(items == want);
  }
}

// --- whole sorts through the request loop ------------------------------------

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void write_file(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// One shape of request.
struct Shape {
  const char* name;
  int rec_len;
  int key_len;
  int key_offset;  // -1: key parts
  const char* types;
  const char* orders;
  std::initializer_list<int> lens;
};

const Shape kWhole{"whole", 16, 16, 0, "", "", {}};
const Shape kKey{"key", 24, 6, 3, "", "", {}};
const Shape kParts{"parts", 24, 10, -1, "ITL", "DAD", {2, 4, 4}};
// The picking list's work records: the key is bytes 0-77 of 82.
const Shape kPicking{"picking", 82, 78, 0, "", "", {}};

class SortFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path() + "DATA.DAT";
    control_ = dir_.path() + "WORK00.DAT";
    for (int t = 0; t < 3; ++t) temp_[t] = dir_.path() + "SORT" + std::to_string(t) + "00.DAT";
    sort_stage_limit = 0;
    os_fault_clear();
  }
  void TearDown() override {
    os_fault_clear();
    sort_stage_limit = 0;
  }

  static SortRequest request(const Shape& s, const std::string& path, std::int32_t first,
                             std::int32_t end, const char* next = "") {
    SortRequest r;
    std::strcpy(r.data_path, path.c_str());
    std::strcpy(r.next_program, next);
    r.first = first;
    r.end = end;
    r.rec_len = static_cast<std::int16_t>(s.rec_len);
    r.key_len = static_cast<std::int16_t>(s.key_len);
    r.key_offset = static_cast<std::int16_t>(s.key_offset);
    std::strcpy(r.part_types, s.types);
    std::strcpy(r.part_orders, s.orders);
    int i = 0;
    for (int len : s.lens) r.part_lens[i++] = static_cast<std::int16_t>(len);
    return r;
  }

  void write_control(const std::vector<SortRequest>& reqs) {
    Bytes b;
    for (const SortRequest& r : reqs) {
      std::uint8_t one[SORT_REQUEST_SIZE];
      sort_request_encode(r, one);
      b.insert(b.end(), one, one + SORT_REQUEST_SIZE);
    }
    write_file(control_, b);
  }

  // A data file of record 0 (0xEE bytes, the header) and n records whose keys
  // come from few values (so that many are equal) and whose other bytes are
  // unique, so that a lost or doubled record shows.
  static Bytes make_data(const Shape& s, std::size_t n, std::uint32_t seed, int distinct = 5) {
    std::mt19937 rng(seed);
    Bytes b(static_cast<std::size_t>(s.rec_len), 0xEE);
    for (std::size_t i = 0; i < n; ++i) {
      Bytes rec(static_cast<std::size_t>(s.rec_len));
      for (auto& byte : rec)
        byte = static_cast<std::uint8_t>(
            0x30 + rng() % static_cast<unsigned>(distinct));  // small alphabet: equal keys
      // Unique bytes outside the key where the shape has room, in the key otherwise.
      const std::size_t tag = s.key_offset > 0 ? 0 : static_cast<std::size_t>(s.rec_len) - 2;
      if (s.key_len < s.rec_len) {
        rec[tag] = static_cast<std::uint8_t>(i >> 8);
        rec[tag + 1] = static_cast<std::uint8_t>(i);
      }
      b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
  }

  int run(int buffer, char* next) {
    std::vector<std::uint8_t> block(sort_block_bytes(buffer));
    const char* const temps[3] = {temp_[0].c_str(), temp_[1].c_str(), temp_[2].c_str()};
    return sort_run(control_.c_str(), temps, block.data(), buffer, next);
  }

  bool no_work_files() const {
    for (const std::string& t : temp_)
      if (std::filesystem::exists(t)) return false;
    return !std::filesystem::exists(control_);
  }

  TempDir dir_;
  std::string data_, control_, temp_[3];
};

std::vector<Bytes> records_of(const Bytes& file, int rec_len, std::size_t first, std::size_t n) {
  std::vector<Bytes> out;
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = file.begin() + static_cast<std::ptrdiff_t>((first + i) * rec_len);
    out.emplace_back(at, at + rec_len);
  }
  return out;
}

// Sets the key of a shape as SORT00 does, for the oracles.
void set_shape_key(const Shape& s) {
  SortKey k;
  k.key_len = s.key_len;
  if (s.key_offset < 0) {
    k.parts = true;
    std::strcpy(k.types, s.types);
    std::strcpy(k.orders, s.orders);
    int i = 0;
    for (int len : s.lens) k.lens[i++] = static_cast<std::int16_t>(len);
  }
  ASSERT_EQ(sort_set_key(k), 0);
}

int key_offset(const Shape& s) { return s.key_offset < 0 ? 0 : s.key_offset; }

// The oracle: the keys in std::stable_sort's order, and the same records.
void expect_sorted_like_stable_sort(const Shape& s, std::vector<Bytes> before,
                                    std::vector<Bytes> after) {
  set_shape_key(s);
  const int off = key_offset(s);
  auto less = [off](const Bytes& a, const Bytes& b) {
    return sort_compare(a.data() + off, b.data() + off) < 0;
  };
  std::vector<Bytes> want = before;
  std::stable_sort(want.begin(), want.end(), less);
  ASSERT_EQ(after.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(sort_compare(after[i].data() + off, want[i].data() + off), 0) << "position " << i;
  std::sort(after.begin(), after.end());
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before) << "the records changed";
}

// The order that runs and merges give: each run sorted by the quicksort, then
// the runs merged with the earlier run first on equal keys.
std::vector<Bytes> expected_run_order(const Shape& s, const std::vector<Bytes>& recs,
                                      const SortPlan& plan) {
  set_shape_key(s);
  const int off = key_offset(s);
  const int size = plan.item_size;
  std::vector<std::vector<std::uint32_t>> runs;
  for (std::uint32_t start = 0; start < recs.size(); start += plan.per_run) {
    const std::uint32_t n =
        std::min<std::uint32_t>(plan.per_run, static_cast<std::uint32_t>(recs.size()) - start);
    Bytes items(std::size_t{n} * size, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::memcpy(&items[std::size_t{i} * size], recs[start + i].data() + off,
                  static_cast<std::size_t>(s.key_len));
      const std::uint32_t idx = start + i;
      std::memcpy(&items[std::size_t{i} * size + size - 4], &idx, 4);
    }
    sort_quicksort(items.data(), n, size, sort_compare);
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t idx;
      std::memcpy(&idx, &items[std::size_t{i} * size + size - 4], 4);
      order.push_back(idx);
    }
    runs.push_back(order);
  }
  std::vector<Bytes> out;
  std::vector<std::size_t> at(runs.size(), 0);
  for (;;) {
    int best = -1;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (at[r] == runs[r].size()) continue;
      if (best < 0 || sort_compare(recs[runs[r][at[r]]].data() + off,
                                   recs[runs[best][at[best]]].data() + off) < 0)
        best = static_cast<int>(r);
    }
    if (best < 0) break;
    out.push_back(recs[runs[best][at[best]++]]);
  }
  return out;
}

constexpr int kSmallBuffer = 200;

// Record counts that give no sort, one run, several runs in one merge, and
// several groups merged in two passes, for the small buffer.
std::vector<std::uint32_t> counts_for(const Shape& s) {
  const SortPlan p = sort_plan_for(kSmallBuffer, s.rec_len, s.key_len, 1);
  return {0, 1, 2, p.per_run, p.per_run * 3 + 1, p.per_run * p.at_once * 2 + 3};
}

TEST_F(SortFiles, SortsLikeTheOraclesInEveryModeAndRunCount) {
  for (const Shape* s : {&kWhole, &kKey, &kParts}) {
    for (std::uint32_t n : counts_for(*s)) {
      for (int stage : {0, 1}) {
        SCOPED_TRACE(std::string(s->name) + " n=" + std::to_string(n) +
                     " stage=" + std::to_string(stage));
        sort_stage_limit = stage;  // 1: one item or record per transfer
        const SortPlan plan = sort_plan_for(kSmallBuffer, s->rec_len, s->key_len, n);
        if (n == counts_for(*s).back()) {
          ASSERT_GE(plan.groups, 2u);  // really two passes
        }
        const Bytes before = make_data(*s, n, n * 7 + 1);
        write_file(data_, before);
        write_control({request(*s, data_, 1, static_cast<std::int32_t>(n) + 1, "PKXOE03")});
        char next[SORT_PATH_SIZE];
        ASSERT_EQ(run(kSmallBuffer, next), 0);
        EXPECT_STREQ(next, "PKXOE03");
        EXPECT_TRUE(no_work_files());
        const Bytes after = read_file(data_);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + s->rec_len, before.begin()))
            << "record 0 was touched";
        const auto recs_before = records_of(before, s->rec_len, 1, n);
        const auto recs_after = records_of(after, s->rec_len, 1, n);
        if (n < 2) {
          EXPECT_EQ(after, before);
          continue;
        }
        expect_sorted_like_stable_sort(*s, recs_before, recs_after);
        EXPECT_EQ(recs_after, expected_run_order(*s, recs_before, plan));
      }
    }
  }
}

TEST_F(SortFiles, PickingListEqualKeysKeepTheOrderOfTheirRuns) {
  // Order lines of the same item on the same order share the key (bytes 0-77);
  // only their record numbers at 78-81 differ. Runs of 486 with the original
  // buffer: the lines of earlier runs come first.
  const std::uint32_t n = 3000;
  Bytes file(82, 0xEE);
  for (std::uint32_t i = 0; i < n; ++i) {
    Bytes rec = cat({be16(1), text("", 6), text(i % 3 ? "ITEM-B" : "ITEM-A", 21),
                     text("00001234", 8), text("C00001", 6), text("", 35), be32(1000 + i)});
    ASSERT_EQ(rec.size(), 82u);
    file.insert(file.end(), rec.begin(), rec.end());
  }
  write_file(data_, file);
  write_control({request(kPicking, data_, 1, n + 1, "PKXOE03")});
  char next[SORT_PATH_SIZE];
  ASSERT_EQ(run(SORT_BUFFER_DOS, next), 0);
  const auto after = records_of(read_file(data_), 82, 1, n);
  const SortPlan plan = sort_plan_for(SORT_BUFFER_DOS, 82, 78, n);
  ASSERT_EQ(plan.runs, 7u);
  EXPECT_EQ(after, expected_run_order(kPicking, records_of(file, 82, 1, n), plan));
  // Item A's lines first; among equal keys the run of a line never goes down.
  std::uint32_t last_run = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t line = static_cast<std::uint32_t>(
        (after[i][78] << 24) | (after[i][79] << 16) | (after[i][80] << 8) | after[i][81]);
    const std::uint32_t r = (line - 1000) / plan.per_run;
    if (i > 0 && after[i][13] != after[i - 1][14]) last_run = 0;
    EXPECT_GE(r, last_run) << "position " << i;
    last_run = r;
    EXPECT_EQ(after[i][13], i < n / 3 ? 'A' : 'B');
  }
}

TEST_F(SortFiles, ARangeOfFewerThanTwoRecordsIsPassedOverAndTheNextIsSorted) {
  const std::uint32_t n = 40;
  const Bytes before = make_data(kKey, n, 3);
  write_file(data_, before);
  write_control({request(kKey, data_, 1, 2, "PKXOE52"), request(kKey, data_, 5, 5),
                 request(kKey, data_, 1, n + 1)});
  char next[SORT_PATH_SIZE];
  ASSERT_EQ(run(kSmallBuffer, next), 0);
  EXPECT_STREQ(next, "PKXOE52");  // an empty field keeps the program named before
  EXPECT_TRUE(no_work_files());
  expect_sorted_like_stable_sort(kKey, records_of(before, 24, 1, n),
                                 records_of(read_file(data_), 24, 1, n));
}

TEST_F(SortFiles, RequestsAreSortedInTheirOrderAndTheLastNamedProgramWins) {
  // Two ranges of one file: records 1-30 by the key at 3, then 31-60 whole.
  const Bytes before = make_data(kKey, 60, 11);
  write_file(data_, before);
  Shape whole24{"whole24", 24, 24, 0, "", "", {}};
  write_control({request(kKey, data_, 1, 31, "P03"), request(whole24, data_, 31, 61, "PKXBL06")});
  char next[SORT_PATH_SIZE];
  ASSERT_EQ(run(kSmallBuffer, next), 0);
  EXPECT_STREQ(next, "PKXBL06");
  const Bytes after = read_file(data_);
  expect_sorted_like_stable_sort(kKey, records_of(before, 24, 1, 30), records_of(after, 24, 1, 30));
  expect_sorted_like_stable_sort(whole24, records_of(before, 24, 31, 30),
                                 records_of(after, 24, 31, 30));
}

TEST_F(SortFiles, MissingFilesFailAndLeaveNoWorkFiles) {
  char next[SORT_PATH_SIZE];
  // No control file: nothing created.
  EXPECT_EQ(run(kSmallBuffer, next), 1);
  EXPECT_TRUE(no_work_files());
  // A data file that does not exist: the control and temporary files go.
  write_control({request(kKey, dir_.path() + "NONE.DAT", 1, 10, "PKXOE03")});
  EXPECT_EQ(run(kSmallBuffer, next), 1);
  EXPECT_TRUE(no_work_files());
  // A range beyond the end of the file: the data file is left as it was.
  const Bytes before = make_data(kKey, 20, 5);
  write_file(data_, before);
  write_control({request(kKey, data_, 1, 30)});
  EXPECT_EQ(run(kSmallBuffer, next), 1);
  EXPECT_TRUE(no_work_files());
  EXPECT_EQ(read_file(data_), before);
}

TEST_F(SortFiles, RequestsThatDoNotFitAreRefused) {
  const Bytes before = make_data(kKey, 20, 5);
  write_file(data_, before);
  char next[SORT_PATH_SIZE];
  SortRequest beyond = request(kKey, data_, 1, 21);
  beyond.key_offset = 20;  // key of 6 from byte 20 of 24
  SortRequest big = request(kKey, data_, 1, 21);
  big.rec_len = 24;
  big.key_len = 190;  // key longer than the record
  SortRequest parts = request(kParts, data_, 1, 21);
  parts.part_lens[0] = 1;  // an 'I' part of one byte
  for (const SortRequest& r : {beyond, big, parts}) {
    write_control({r});
    EXPECT_EQ(run(kSmallBuffer, next), 1);
    EXPECT_TRUE(no_work_files());
    EXPECT_EQ(read_file(data_), before);
  }
}

// Every single failing read or write of a sort, one at a time: the sort ends
// with 1, no work file stays, and the data file is as it was or fully sorted.
// (Errors that the record layer knows: a read answers 6, a write 4; an unknown
// one would wait for a key at the console.)
TEST_F(SortFiles, EachFailingTransferLeavesTheDataFileWholeAndNoWorkFiles) {
  for (const Shape* s : {&kWhole, &kKey}) {
    const SortPlan one = sort_plan_for(kSmallBuffer, s->rec_len, s->key_len, 1);
    const std::uint32_t n = one.per_run * (one.at_once + 1);  // two groups: two passes
    ASSERT_EQ(sort_plan_for(kSmallBuffer, s->rec_len, s->key_len, n).groups, 2u);
    const Bytes before = make_data(*s, n, 99);
    const auto recs_before = records_of(before, s->rec_len, 1, n);
    for (OsCall call : {OsCall::Pread, OsCall::Pwrite}) {
      sort_stage_limit = 0;
      write_file(data_, before);
      write_control({request(*s, data_, 1, static_cast<std::int32_t>(n) + 1)});
      os_fault_clear();
      char next[SORT_PATH_SIZE];
      ASSERT_EQ(run(kSmallBuffer, next), 0);
      const long calls = os_fault_calls(call);
      ASSERT_GT(calls, 5);
      // Every transfer while they are few; else a sample across all phases,
      // the last one included.
      const long step = std::max(1L, calls / 60);
      for (long nth = 1; nth <= calls;
           nth = nth + step > calls && nth < calls ? calls : nth + step) {
        SCOPED_TRACE(std::string(s->name) + (call == OsCall::Pread ? " read " : " write ") +
                     std::to_string(nth));
        write_file(data_, before);
        write_control({request(*s, data_, 1, static_cast<std::int32_t>(n) + 1)});
        os_fault_clear();
        os_fault_arm(call, nth, call == OsCall::Pread ? OS_EAGAIN : OS_ENOSPC);
        const int rc = run(kSmallBuffer, next);
        os_fault_clear();
        EXPECT_TRUE(no_work_files());
        const Bytes after = read_file(data_);
        if (rc == 0) {
          expect_sorted_like_stable_sort(*s, recs_before, records_of(after, s->rec_len, 1, n));
          continue;
        }
        EXPECT_EQ(rc, 1);
        if (after != before)
          expect_sorted_like_stable_sort(*s, recs_before, records_of(after, s->rec_len, 1, n));
      }
    }
  }
}

}  // namespace
