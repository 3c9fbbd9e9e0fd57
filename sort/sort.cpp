// SORT00: runs, the in-memory quicksort, the merge over temporary files and
// the write-back (layout of the buffer and the files in sort.h).
#include "sort/sort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "lib/mem.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/sys.h"

int sort_buffer_size = 0;
int sort_stage_limit = 0;

namespace {

constexpr std::uint32_t kFinished = 0xFFFFFFFFu;
constexpr std::int64_t kMaxOffset = 0x7FFFFFFF;  // record files are addressed by int32
constexpr int kOsAlloy = 7;
constexpr int kSection = 80;

// One run being merged; lives at the start of the usable area (16 bytes each).
struct RunDesc {
  std::uint32_t pos;     // position of the run's next unread item in the input file
  std::uint32_t unread;  // items of the run not yet read
  std::uint32_t left;    // items left in the run's buffer share
  std::uint32_t cur;     // offset of the current item in the usable area; kFinished
};
static_assert(sizeof(RunDesc) == SORT_DESCRIPTOR_SIZE);

// The request being sorted and where its bytes are.
struct Job {
  SortRequest req;
  SortPlan plan;
  bool whole = false;
  int rec_len = 0;
  int key_off = 0;
  std::int32_t first = 0;
  std::uint32_t count = 0;
  std::uint8_t* usable = nullptr;
  std::uint8_t* stage = nullptr;
  std::uint8_t* block_end = nullptr;  // end of the pool block
  int stage_bytes = 0;
  std::uint32_t* heap = nullptr;
  int data = -1;
  int temp[3] = {-1, -1, -1};
  int in = 0;   // temporary file a merge reads
  int out = 1;  // temporary file a merge writes
  RunDesc* desc = nullptr;
  std::uint8_t* shares = nullptr;
  std::uint32_t share_items = 0;
  std::uint32_t progress_run = 0;  // run or group shown by the progress line
};

Job g;
SortKey g_key;
int g_parts = 0;  // parts of g_key in use

int round4(int n) { return (n + 3) & ~3; }

std::uint32_t div_up(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

std::int32_t get_be32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                   (std::uint32_t{p[2]} << 8) | p[3]);
}

std::int16_t get_be16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}

double get_le_double(const std::uint8_t* p) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

template <typename T>
int three_way(T a, T b) {
  return (a < b) ? -1 : (b < a) ? 1 : 0;
}

// Width in bytes that a part's type reads; 0 for a letter that ends the parts.
int part_width(char type) {
  switch (type) {
    case 'D':
    case 'H':
      return 8;
    case 'F':
    case 'J':
    case 'L':
      return 4;
    case 'I':
      return 2;
    case 'T':
    case 'Y':
      return 1;
    default:
      return 0;
  }
}

int compare_part(char type, const std::uint8_t* a, const std::uint8_t* b, int len) {
  switch (type) {
    case 'D':
    case 'H':
      return three_way(get_le_double(a), get_le_double(b));
    case 'F':
    case 'J':
    case 'L':
      return three_way(get_be32(a), get_be32(b));
    case 'I':
      return three_way(get_be16(a), get_be16(b));
    default:
      return std::memcmp(a, b, static_cast<std::size_t>(len));
  }
}

int compare_parts(const std::uint8_t* a, const std::uint8_t* b) {
  int off = 0;
  for (int p = 0; p < g_parts; ++p) {
    const int len = g_key.lens[p];
    const bool desc = g_key.orders[p] == 'D';
    const int r = desc ? compare_part(g_key.types[p], b + off, a + off, len)
                       : compare_part(g_key.types[p], a + off, b + off, len);
    if (r != 0) return r;
    off += len;
  }
  return 0;
}

// --- the columns that decide the order ----------------------------------

// Up to eight key columns (byte positions) where some item of a set differs
// from a reference item, in key order. Every other column is the same in all
// of them, so two items of the set compare as their bytes at these columns
// do, as far as these go: equal there, the whole keys decide.
struct Columns {
  int n = 0;
  int at[8] = {};
};

// ORs into mask[0..key_len) the bits where each item's key differs from ref.
void diff_mask(const std::uint8_t* items, std::uint32_t count, int size, const std::uint8_t* ref,
               std::uint8_t* mask) {
  const int key_len = g_key.key_len;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* it = items + std::size_t{i} * static_cast<std::size_t>(size);
    for (int b = 0; b < key_len; ++b) mask[b] |= static_cast<std::uint8_t>(it[b] ^ ref[b]);
  }
}

Columns first_columns(const std::uint8_t* mask) {
  Columns c;
  for (int b = 0; b < g_key.key_len && c.n < 8; ++b)
    if (mask[b] != 0) c.at[c.n++] = b;
  return c;
}

// The key's bytes at the columns as one big-endian number (0 beyond them):
// a < b between two numbers means the same between their keys.
std::uint64_t project(const std::uint8_t* key, const Columns& c) {
  std::uint64_t v = 0;
  for (int j = 0; j < 8; ++j) v = (v << 8) | (j < c.n ? key[c.at[j]] : 0u);
  return v;
}

// Plain keys: the columns where the request's keys differ (from the first
// item of the first run), and during a merge each run's current item's
// number at those columns, so that most matches compare two numbers.
struct MergeKeys {
  std::vector<std::uint8_t> ref, mask;
  Columns cols;
  std::vector<std::uint64_t> at;  // per run of the merge
};
MergeKeys g_merge;

// --- positioned transfers -----------------------------------------------

int read_at(int slot, std::int64_t offset, void* buf, std::int64_t len) {
  if (offset < 0 || offset + len > kMaxOffset) return RC_RANGE;
  const int rc = rec_seek(slot, static_cast<std::int32_t>(offset));
  if (rc != RC_OK) return rc;
  return rec_read(buf, -1, static_cast<int>(len), slot);
}

int write_at(int slot, std::int64_t offset, const void* buf, std::int64_t len) {
  if (offset < 0 || offset + len > kMaxOffset) return RC_RANGE;
  const int rc = rec_seek(slot, static_cast<std::int32_t>(offset));
  if (rc != RC_OK) return rc;
  return rec_write(buf, -1, static_cast<int>(len), slot);
}

std::uint32_t item_recno(const std::uint8_t* item) {
  std::uint32_t n;
  std::memcpy(&n, item + g.plan.item_size - 4, 4);
  return n;
}

int read_fail(std::int64_t record, int rc) {
  pf_printf("\nRead fail. record %ld. sts=%d.\n", static_cast<long>(record), rc);
  return -1;
}

int write_error(int rc) {
  pf_printf("Write error (%d).\n", rc);
  return -1;
}

// --- phases 1-3 ----------------------------------------------------------

void make_item(std::uint8_t* item, const std::uint8_t* rec, std::uint32_t recno) {
  const int key_len = g_key.key_len;
  std::memcpy(item, rec + g.key_off, static_cast<std::size_t>(key_len));
  std::memset(item + key_len, 0, static_cast<std::size_t>(g.plan.item_size - 4 - key_len));
  std::memcpy(item + g.plan.item_size - 4, &recno, 4);
}

// Reads `n` records from `recno` on into items from `items` on, a staging
// area at a time; a failing batch is read again record by record so that the
// failing record is the one reported. Returns 0 or -1 (reported).
int read_run_records(std::uint8_t* items, std::int64_t recno, std::uint32_t n) {
  const int r = g.rec_len;
  const std::uint32_t chunk = static_cast<std::uint32_t>(g.stage_bytes / r);
  for (std::uint32_t i = 0; i < n;) {
    const std::uint32_t m = std::min(chunk, n - i);
    const int rc = read_at(g.data, (recno + i) * r, g.stage, std::int64_t{m} * r);
    for (std::uint32_t j = 0; rc != RC_OK && j < m; ++j) {
      const int one = read_at(g.data, (recno + i + j) * r, g.stage + std::size_t{j} * r, r);
      if (one != RC_OK) return read_fail(recno + i + j, one);
    }
    for (std::uint32_t j = 0; j < m; ++j)
      make_item(items + std::size_t{i + j} * g.plan.item_size, g.stage + std::size_t{j} * r,
                static_cast<std::uint32_t>(recno + i + j));
    i += m;
  }
  return 0;
}

int sort_runs() {
  const int s = g.plan.item_size;
  for (std::uint32_t run = 0; run < g.plan.runs; ++run) {
    const std::uint32_t start = run * g.plan.per_run;
    const std::uint32_t n = std::min(g.plan.per_run, g.count - start);
    g.progress_run = run + 1;
    sort_show_progress(1);
    if (read_run_records(g.usable, std::int64_t{g.first} + start, n) != 0) return -1;
    if (!g_key.parts) {
      if (run == 0) g_merge.ref.assign(g.usable, g.usable + g_key.key_len);
      diff_mask(g.usable, n, s, g_merge.ref.data(), g_merge.mask.data());
    }
    sort_show_progress(2);
    // The merge's tree is not in use yet: its room holds the sort's entries.
    auto* work = reinterpret_cast<std::uint8_t*>(g.heap);
    sort_items(g.usable, n, s, work, static_cast<std::size_t>(g.block_end - work));
    sort_show_progress(3);
    const int rc = write_at(g.temp[0], std::int64_t{start} * s, g.usable, std::int64_t{n} * s);
    if (rc != RC_OK) {
      pf_printf("\nWrite fail %d.\n", rc);
      return -1;
    }
  }
  if (!g_key.parts) g_merge.cols = first_columns(g_merge.mask.data());
  return 0;
}

// --- merge ---------------------------------------------------------------

// True when run a's current item comes before run b's: a finished run comes
// after every other, and on equal keys the earlier run comes first.
bool run_before(std::uint32_t a, std::uint32_t b) {
  if (g.desc[a].cur == kFinished) return false;
  if (g.desc[b].cur == kFinished) return true;
  if (!g_key.parts && g_merge.at[a] != g_merge.at[b]) return g_merge.at[a] < g_merge.at[b];
  const int r = sort_compare(g.usable + g.desc[a].cur, g.usable + g.desc[b].cur);
  return r < 0 || (r == 0 && a < b);
}

// The merge's tree of losers over `runs` runs: node t (1..runs-1) holds the
// run that lost the match there, node 0 the overall winner, the run whose
// item comes next. Run i plays from leaf runs + i. `runs` itself stands for
// a run before every other while the tree is built. One item out costs one
// match per level, against the two of a heap.
class LoserTree {
 public:
  LoserTree(std::uint32_t* nodes, std::uint32_t runs) : t_(nodes), k_(runs) {
    for (std::uint32_t i = 0; i < k_; ++i) t_[i] = k_;
    for (std::uint32_t i = k_; i-- > 0;) replay(i);
  }
  std::uint32_t winner() const { return t_[0]; }
  // Run s's current item changed (advanced, refilled or finished).
  void replay(std::uint32_t s) {
    for (std::uint32_t t = (s + k_) / 2; t > 0; t /= 2) {
      if (t_[t] == k_ || (s != k_ && run_before(t_[t], s))) std::swap(s, t_[t]);
    }
    t_[0] = s;
  }

 private:
  std::uint32_t* t_;
  std::uint32_t k_;
};

// Refills run `i`'s buffer share from the input file. Returns 0 or -1 (reported).
int sort_refill_run(std::uint32_t i) {
  RunDesc& d = g.desc[i];
  const int s = g.plan.item_size;
  const std::uint32_t n = std::min(g.share_items, d.unread);
  if (n == 0) {
    d.cur = kFinished;
    d.left = 0;
    return 0;
  }
  std::uint8_t* share = g.shares + std::size_t{i} * g.share_items * s;
  const int rc = read_at(g.temp[g.in], std::int64_t{d.pos} * s, share, std::int64_t{n} * s);
  if (rc != RC_OK) return read_fail(d.pos, rc);
  d.pos += n;
  d.unread -= n;
  d.left = n;
  d.cur = static_cast<std::uint32_t>(share - g.usable);
  if (!g_key.parts) g_merge.at[i] = project(share, g_merge.cols);
  return 0;
}

class Output {
 public:
  explicit Output(std::uint32_t pos) : pos_(pos) {}
  int put(const std::uint8_t* item) {
    const int s = g.plan.item_size;
    std::memcpy(g.stage + std::size_t{n_} * s, item, static_cast<std::size_t>(s));
    if (++n_ == static_cast<std::uint32_t>(g.stage_bytes / s)) return flush();
    return 0;
  }
  int flush() {
    const int s = g.plan.item_size;
    if (n_ == 0) return 0;
    const int rc = write_at(g.temp[g.out], std::int64_t{pos_} * s, g.stage, std::int64_t{n_} * s);
    if (rc != RC_OK) return write_error(rc);
    pos_ += n_;
    n_ = 0;
    return 0;
  }

 private:
  std::uint32_t pos_;
  std::uint32_t n_ = 0;
};

// The steps of one request, named as the program's parts: sort_init_runs
// places the descriptors of a merge, sort_refill_run fills a run's share,
// sort_merge_runs merges, sort_write_back puts the sorted order into the range,
// sort_merge runs the passes. They work on the request in `g`.

void sort_init_runs(std::uint32_t count, std::uint32_t per_run, std::uint32_t total,
                    std::uint32_t first_pos) {
  g.desc = reinterpret_cast<RunDesc*>(g.usable);
  g.share_items = sort_share_items(g.plan, count);
  g.shares = g.usable + std::size_t{count} * SORT_DESCRIPTOR_SIZE;
  std::uint32_t pos = first_pos;
  std::uint32_t left = total;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t n = std::min(per_run, left);
    new (&g.desc[i]) RunDesc{pos, n, 0, kFinished};
    pos += per_run;
    left -= n;
  }
}

int sort_merge_runs(std::uint32_t count) {
  Output out(count ? g.desc[0].pos : 0);
  if (count == 0) return 0;
  g_merge.at.assign(count, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (sort_refill_run(i) != 0) return -1;
  }
  LoserTree tree(g.heap, count);
  const int s = g.plan.item_size;
  for (;;) {
    const std::uint32_t top = tree.winner();
    RunDesc& d = g.desc[top];
    if (d.cur == kFinished) break;  // the winner is finished: so is every run
    if (out.put(g.usable + d.cur) != 0) return -1;
    if (--d.left == 0) {
      if (sort_refill_run(top) != 0) return -1;
    } else {
      d.cur += static_cast<std::uint32_t>(s);
      if (!g_key.parts) g_merge.at[top] = project(g.usable + d.cur, g_merge.cols);
    }
    tree.replay(top);
  }
  return out.flush();
}

// Key mode: the temporary file that takes the records in sorted order, given
// the one `in` that holds the sorted items: the other of the first two, whose
// runs the last merge has used up (or, with one run, that no merge wrote), so
// its pages are written over instead of new ones taken.
int records_file(int in) { return in == 0 ? 1 : 0; }

// After a failed write into the data file: puts the original records back
// into the positions below `limit` (those that may have been overwritten).
// The original record of each number is found through the sorted items of
// `in` (whole-record mode: the item itself; key mode: the same entry of the
// records file). Failures here are not reported again: the first failure's
// line is already on the console.
void restore_original(int in, std::uint32_t limit) {
  const int s = g.plan.item_size;
  const int r = g.rec_len;
  const std::uint32_t chunk = static_cast<std::uint32_t>(g.plan.usable / s);
  for (std::uint32_t i = 0; i < g.count;) {
    const std::uint32_t m = std::min(chunk, g.count - i);
    if (read_at(g.temp[in], std::int64_t{i} * s, g.usable, std::int64_t{m} * s) != RC_OK) return;
    for (std::uint32_t j = 0; j < m; ++j) {
      const std::uint8_t* item = g.usable + std::size_t{j} * s;
      const std::int64_t recno = item_recno(item);
      if (recno < g.first || recno - g.first >= limit) continue;
      const std::uint8_t* rec = item;
      if (!g.whole) {
        if (read_at(g.temp[records_file(in)], std::int64_t{i + j} * r, g.stage, r) != RC_OK) return;
        rec = g.stage;
      }
      if (write_at(g.data, recno * r, rec, r) != RC_OK) return;
    }
    i += m;
  }
}

// Whole-record mode: copies the record part of each sorted item of `in` into
// the range of the data file.
int write_back_whole(int in) {
  const int s = g.plan.item_size;
  const int r = g.rec_len;
  const std::uint32_t chunk = std::min(static_cast<std::uint32_t>(g.plan.usable / s),
                                       static_cast<std::uint32_t>(g.stage_bytes / r));
  for (std::uint32_t i = 0; i < g.count;) {
    const std::uint32_t m = std::min(chunk, g.count - i);
    int rc = read_at(g.temp[in], std::int64_t{i} * s, g.usable, std::int64_t{m} * s);
    if (rc != RC_OK) {
      read_fail(i, rc);
      restore_original(in, i);
      return -1;
    }
    for (std::uint32_t j = 0; j < m; ++j)
      std::memcpy(g.stage + std::size_t{j} * r, g.usable + std::size_t{j} * s,
                  static_cast<std::size_t>(r));
    rc = write_at(g.data, (std::int64_t{g.first} + i) * r, g.stage, std::int64_t{m} * r);
    if (rc != RC_OK) {
      write_error(rc);
      restore_original(in, i + m);
      return -1;
    }
    i += m;
  }
  return 0;
}

// Key mode, phase 5: fetches the records in the order of the sorted items of
// `in` into the records file. The whole block is free here: a window for
// reading items, then a chunk's (record number, place) pairs and its records.
// Each chunk's records are read in ascending record order (consecutive numbers
// at once), which walks the data file forwards instead of at random; the
// records file gets the same bytes as reading them in item order.
int fetch_records(int in) {
  const int s = g.plan.item_size;
  const int r = g.rec_len;
  const std::uint32_t window = static_cast<std::uint32_t>(g.stage_bytes / s);
  std::uint8_t* items = g.usable;
  void* spot = items + std::size_t{window} * s;
  std::size_t space = static_cast<std::size_t>(g.block_end - static_cast<std::uint8_t*>(spot));
  auto* order = static_cast<std::uint64_t*>(
      std::align(alignof(std::uint64_t), sizeof(std::uint64_t), spot, space));
  std::uint32_t chunk =
      static_cast<std::uint32_t>(space / (static_cast<std::size_t>(r) + sizeof(std::uint64_t)));
  if (sort_stage_limit > 0)
    chunk = std::min(chunk, std::max(1u, static_cast<std::uint32_t>(sort_stage_limit / r)));
  std::uint8_t* recs = reinterpret_cast<std::uint8_t*>(order + chunk);
  const std::int64_t end = std::int64_t{g.first} + g.count;
  for (std::uint32_t i = 0; i < g.count;) {
    const std::uint32_t m = std::min(chunk, g.count - i);
    for (std::uint32_t k = 0; k < m;) {
      const std::uint32_t w = std::min(window, m - k);
      const int rc = read_at(g.temp[in], std::int64_t{i + k} * s, items, std::int64_t{w} * s);
      if (rc != RC_OK) return read_fail(i + k, rc);
      for (std::uint32_t j = 0; j < w; ++j)
        order[k + j] = (std::uint64_t{item_recno(items + std::size_t{j} * s)} << 32) | (k + j);
      k += w;
    }
    std::sort(order, order + m);
    // The records lie far apart: each is asked for a few reads ahead, so that
    // a mapped file's bytes are on their way while the ones before are copied.
    constexpr std::uint32_t kAhead = 8;
    for (std::uint32_t j = 0; j < kAhead && j < m; ++j)
      rec_prefetch(static_cast<std::int32_t>(order[j] >> 32), r, g.data);
    for (std::uint32_t j = 0; j < m;) {
      if (j + kAhead < m)
        rec_prefetch(static_cast<std::int32_t>(order[j + kAhead] >> 32), r, g.data);
      const std::int64_t recno = static_cast<std::int64_t>(order[j] >> 32);
      const std::uint32_t at = static_cast<std::uint32_t>(order[j]);
      std::uint32_t k = 1;
      while (j + k < m && order[j + k] == order[j] + ((std::uint64_t{k} << 32) | k)) ++k;
      if (recno < g.first || recno + k > end) return read_fail(recno, RC_RANGE);
      const int rc = read_at(g.data, recno * r, recs + std::size_t{at} * r, std::int64_t{k} * r);
      if (rc != RC_OK) return read_fail(recno, rc);
      j += k;
    }
    const int rc =
        write_at(g.temp[records_file(in)], std::int64_t{i} * r, recs, std::int64_t{m} * r);
    if (rc != RC_OK) return write_error(rc);
    i += m;
  }
  return 0;
}

// Key mode, phase 6: copies the records file into the range of the data file.
int copy_records_back(int in) {
  const int r = g.rec_len;
  const std::uint32_t chunk = static_cast<std::uint32_t>(g.stage_bytes / r);
  for (std::uint32_t i = 0; i < g.count;) {
    const std::uint32_t m = std::min(chunk, g.count - i);
    int rc = read_at(g.temp[records_file(in)], std::int64_t{i} * r, g.stage, std::int64_t{m} * r);
    if (rc != RC_OK) {
      read_fail(i, rc);
      restore_original(in, i);
      return -1;
    }
    rc = write_at(g.data, (std::int64_t{g.first} + i) * r, g.stage, std::int64_t{m} * r);
    if (rc != RC_OK) {
      write_error(rc);
      restore_original(in, i + m);
      return -1;
    }
    i += m;
  }
  return 0;
}

int sort_write_back(int in) {
  if (g.whole) return write_back_whole(in);
  sort_show_progress(5);
  if (fetch_records(in) != 0) return -1;
  sort_show_progress(6);
  return copy_records_back(in);
}

int sort_merge() {
  const SortPlan& p = g.plan;
  g.in = 0;
  g.out = 1;
  if (p.runs == 1) {
    g.progress_run = 1;
    sort_show_progress(4);
    return sort_write_back(0);
  }
  for (std::uint32_t k = 0; k < p.groups; ++k) {
    const std::uint32_t first_run = k * p.per_group;
    const std::uint32_t runs = std::min(p.per_group, p.runs - first_run);
    const std::uint32_t first_pos = first_run * p.per_run;
    sort_init_runs(runs, p.per_run, g.count - first_pos, first_pos);
    g.progress_run = k + 1;
    sort_show_progress(4);
    if (sort_merge_runs(runs) != 0) return -1;
  }
  if (p.groups > 1) {
    std::swap(g.in, g.out);
    sort_init_runs(p.groups, p.per_group * p.per_run, g.count, 0);
    g.progress_run = p.groups + 1;
    sort_show_progress(4);
    if (sort_merge_runs(p.groups) != 0) return -1;
  }
  return sort_write_back(g.out);
}

}  // namespace

SortPlan sort_plan_for(int buffer, int rec_len, int key_len, std::uint32_t count) {
  SortPlan p;
  p.item_size = round4(key_len + 4);
  p.usable = std::max(0, buffer - round4(rec_len));
  p.per_run = static_cast<std::uint32_t>(p.usable / p.item_size);
  if (p.per_run == 0) return p;
  p.runs = div_up(count, p.per_run);
  p.at_once = static_cast<std::uint32_t>(p.usable / (p.item_size + SORT_DESCRIPTOR_SIZE));
  p.groups = p.at_once ? std::max(1u, div_up(p.runs, p.at_once)) : 0;
  p.per_group = p.groups ? div_up(p.runs, p.groups) : 0;
  return p;
}

std::uint32_t sort_share_items(const SortPlan& plan, std::uint32_t runs) {
  const std::int64_t rest = plan.usable - std::int64_t{runs} * SORT_DESCRIPTOR_SIZE;
  if (runs == 0 || rest <= 0) return 0;
  return static_cast<std::uint32_t>(rest / runs / plan.item_size);
}

int sort_set_key(const SortKey& key) {
  if (key.key_len < 1) return RC_INVALID;
  int parts = 0;
  if (key.parts) {
    int off = 0;
    for (; parts < SORT_MAX_PARTS; ++parts) {
      const int width = part_width(key.types[parts]);
      if (width == 0) break;
      const int len = key.lens[parts];
      if (len < width || off + len > key.key_len) return RC_INVALID;
      off += len;
    }
  }
  g_key = key;
  g_parts = parts;
  return RC_OK;
}

int sort_compare(const void* a, const void* b) {
  const auto* x = static_cast<const std::uint8_t*>(a);
  const auto* y = static_cast<const std::uint8_t*>(b);
  if (!g_key.parts) return std::memcmp(x, y, static_cast<std::size_t>(g_key.key_len));
  return compare_parts(x, y);
}

namespace {

void swap_items(std::uint8_t* a, std::uint8_t* b, int size) { std::swap_ranges(a, a + size, b); }

}  // namespace

void sort_quicksort(std::uint8_t* items, std::uint32_t count, int size,
                    int (*compare)(const void*, const void*)) {
  if (count < 2) return;
  struct Range {
    std::int64_t lo, hi;
  };
  Range stack[32];  // the smaller part goes first: depth <= log2(count)
  int top = 0;
  std::int64_t lo = 0;
  std::int64_t hi = count - 1;
  auto at = [&](std::int64_t k) { return items + k * size; };
  for (;;) {
    std::int64_t pivot = lo + (hi - lo) / 2;
    std::int64_t i = lo;
    std::int64_t j = hi;
    do {
      while (compare(at(i), at(pivot)) < 0) ++i;
      while (compare(at(pivot), at(j)) < 0) --j;
      if (i < j) {
        swap_items(at(i), at(j), size);
        if (pivot == i)
          pivot = j;
        else if (pivot == j)
          pivot = i;
      }
      if (i <= j) {
        ++i;
        --j;
      }
    } while (i <= j);
    const std::int64_t left = j - lo + 1;
    const std::int64_t right = hi - i + 1;
    if (left > 1 && right > 1) {
      if (left > right) {
        stack[top++] = {lo, j};
        lo = i;
      } else {
        stack[top++] = {i, hi};
        hi = j;
      }
    } else if (left > 1) {
      hi = j;
    } else if (right > 1) {
      lo = i;
    } else if (top > 0) {
      --top;
      lo = stack[top].lo;
      hi = stack[top].hi;
    } else {
      return;
    }
  }
}

namespace {

// One item of a run as the fast sort orders it: its key's bytes at the run's
// columns as two big-endian words (plain keys only; 0 with key parts), and
// the item's place in the run. 12 bytes, aligned to 4.
struct Entry {
  std::uint32_t hi, lo;
  std::uint32_t at;
};
static_assert(sizeof(Entry) == 12);

// The full comparison of two entries' items; the places break ties, so the
// order is total and std::sort's result is unique.
struct EntryLess {
  const std::uint8_t* items;
  int size;
  bool operator()(const Entry& a, const Entry& b) const {
    if (a.hi != b.hi) return a.hi < b.hi;
    if (a.lo != b.lo) return a.lo < b.lo;
    const int r = sort_compare(items + std::size_t{a.at} * size, items + std::size_t{b.at} * size);
    return r < 0 || (r == 0 && a.at < b.at);
  }
};

// Puts the items into the order of the entries, following each cycle of the
// permutation with one item held aside in `spare`.
void permute(std::uint8_t* items, int size, Entry* e, std::uint32_t n, std::uint8_t* spare) {
  const auto len = static_cast<std::size_t>(size);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (e[i].at == i) continue;
    std::memcpy(spare, items + std::size_t{i} * len, len);
    std::uint32_t j = i;
    while (e[j].at != i) {
      const std::uint32_t from = e[j].at;
      std::memcpy(items + std::size_t{j} * len, items + std::size_t{from} * len, len);
      e[j].at = j;
      j = from;
    }
    std::memcpy(items + std::size_t{j} * len, spare, len);
    e[j].at = j;
  }
}

}  // namespace

void sort_items(std::uint8_t* items, std::uint32_t count, int size, std::uint8_t* work,
                std::size_t work_bytes) {
  if (count < 2) return;
  const std::size_t need = std::size_t{count} * sizeof(Entry) + static_cast<std::size_t>(size);
  if (work == nullptr || work_bytes < need || reinterpret_cast<std::uintptr_t>(work) % 4 != 0) {
    sort_quicksort(items, count, size, sort_compare);
    return;
  }
  auto* e = reinterpret_cast<Entry*>(work);
  std::uint8_t* spare = work + std::size_t{count} * sizeof(Entry);
  Columns cols;
  if (!g_key.parts) {  // the spare item's room holds the mask (a key fits an item)
    std::memset(spare, 0, static_cast<std::size_t>(g_key.key_len));
    diff_mask(items, count, size, items, spare);
    cols = first_columns(spare);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* it = items + std::size_t{i} * static_cast<std::size_t>(size);
    const std::uint64_t v = g_key.parts ? 0 : project(it, cols);
    e[i] = Entry{static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v), i};
  }
  const EntryLess less{items, size};
  std::sort(e, e + count, less);
  // Two equal keys: their order is the quicksort's own, which only the
  // quicksort gives. The items have not moved yet.
  for (std::uint32_t i = 1; i < count; ++i) {
    if (e[i].hi != e[i - 1].hi || e[i].lo != e[i - 1].lo) continue;
    const std::size_t len = static_cast<std::size_t>(size);
    if (sort_compare(items + std::size_t{e[i - 1].at} * len, items + std::size_t{e[i].at} * len) ==
        0) {
      sort_quicksort(items, count, size, sort_compare);
      return;
    }
  }
  permute(items, size, e, count, spare);
}

void sort_show_progress(int phase) {
  pf_printf("\rSORT Ver. %s  Phase %3d.", SORT_VERSION, phase);
  if (phase <= 3 && g.plan.runs >= 2)
    pf_printf(" Run %ld of %ld.      ", static_cast<long>(g.progress_run),
              static_cast<long>(g.plan.runs));
  else if (phase == 4 && g.plan.groups >= 2)
    pf_printf(" Run %ld of %ld.          ", static_cast<long>(g.progress_run),
              static_cast<long>(g.plan.groups) + 1);
  else
    pf_printf(" Sorting %ld Records.     ", static_cast<long>(g.count));
}

namespace {

// Checks a request's numbers against the buffer: 0, or 62 (a record or key
// that does not fit) or 34 (a range too large for the buffer or the files).
int check_request(const SortRequest& req, std::int64_t count) {
  if (req.rec_len < 1 || g_key.key_len > req.rec_len || req.first < 0) return RC_INVALID;
  if (g.key_off + g_key.key_len > req.rec_len) return RC_INVALID;
  const SortPlan& p = g.plan;
  if (p.per_run == 0 || (p.runs > 1 && p.at_once < 2)) return RC_INVALID;
  if (p.groups > p.at_once) return RC_RANGE;  // more than two passes would be needed
  if ((req.first + count) * req.rec_len > kMaxOffset) return RC_RANGE;
  if (count * p.item_size > kMaxOffset) return RC_RANGE;
  return RC_OK;
}

// Sets the key and the mode of a request: 0 or 62.
int take_key(const SortRequest& req) {
  SortKey key;
  key.key_len = req.key_len;
  g.key_off = req.key_offset;
  if (req.key_offset < 0) {
    key.parts = true;
    g.key_off = 0;
    std::memcpy(key.types, req.part_types, sizeof key.types);
    std::memcpy(key.orders, req.part_orders, sizeof key.orders);
    std::memcpy(key.lens, req.part_lens, sizeof key.lens);
  }
  g.whole = req.key_len == req.rec_len && g.key_off == 0;
  return sort_set_key(key);
}

// Sorts one request (steps b-g). 0 when sorted or passed over, -1 after a
// failure (its line printed).
int sort_one(std::uint8_t* buffer, int buffer_size) {
  const SortRequest& req = g.req;
  int rc = rec_open(req.data_path, 1, &g.data);
  if (rc != RC_OK) {
    pf_printf("Can't open '%s'. sts=%d.\n", req.data_path, rc);
    return -1;
  }
  const std::int64_t count = std::int64_t{req.end} - req.first;
  if (count < 2) return 0;  // nothing to sort; the next request follows
  rc = take_key(req);
  g.rec_len = req.rec_len;
  g.first = req.first;
  g.count = static_cast<std::uint32_t>(std::min<std::int64_t>(count, kMaxOffset));
  g.plan = sort_plan_for(buffer_size, req.rec_len, std::max<int>(req.key_len, 1), g.count);
  if (rc == RC_OK) rc = check_request(req, count);
  if (rc != RC_OK) {
    pf_printf("Work file read error. sts=%d.\n", rc);
    return -1;
  }
  g_merge.mask.assign(static_cast<std::size_t>(g_key.key_len), 0);
  g_merge.cols = Columns{};
  g.usable = buffer + round4(g.rec_len);
  const int limit =
      sort_stage_limit > 0 ? std::min(sort_stage_limit, SORT_STAGE_SIZE) : SORT_STAGE_SIZE;
  g.stage_bytes = std::max({limit, g.plan.item_size, g.rec_len});
  if (sort_runs() != 0) return -1;
  return sort_merge();
}

void close_slot(int* slot) {
  if (*slot >= 0) rec_close(*slot);
  *slot = -1;
}

void remove_file(int* slot, const char* path) {
  const bool opened = *slot >= 0;
  close_slot(slot);
  if (!opened) return;
  char copy[SORT_PATH_SIZE + 1];
  pf_sprintf(copy, "%s", path);
  (void)rec_delete_file(copy);
}

}  // namespace

int sort_run(const char* control, const char* const temps[3], std::uint8_t* buffer, int buffer_size,
             char* next) {
  next[0] = 0;
  g = Job{};
  g.stage = buffer + round4(buffer_size);
  g.heap = reinterpret_cast<std::uint32_t*>(g.stage + SORT_STAGE_SIZE);
  g.block_end = buffer + sort_block_bytes(buffer_size);
  int ctl = -1;
  int rc = rec_open(control, 1, &ctl);
  bool ok = rc == RC_OK;
  if (!ok) pf_printf("Can't open work file (%s). sts=%d.\n", control, rc);
  for (int t = 0; ok && t < 3; ++t) {
    rc = rec_create(temps[t], 1, &g.temp[t]);
    if (rc != RC_OK) {
      g.temp[t] = -1;
      pf_printf("Can't create temp file (%s).  status = %d.\n", temps[t], rc);
      ok = false;
    }
  }
  std::uint8_t bytes[SORT_REQUEST_SIZE];
  for (std::int32_t i = 0; ok; ++i) {
    rc = rec_read(bytes, i, SORT_REQUEST_SIZE, ctl);
    if (rc == RC_SHORT) break;  // the end of the control file
    if (rc != RC_OK) {
      pf_printf("Work file read error. sts=%d.\n", rc);
      ok = false;
      break;
    }
    sort_request_decode(bytes, &g.req);
    if (g.req.next_program[0] != 0) pf_snprintf(next, SORT_PATH_SIZE, "%s", g.req.next_program);
    ok = sort_one(buffer, buffer_size) == 0;
    close_slot(&g.data);
  }
  close_slot(&g.data);
  for (int t = 0; t < 3; ++t) remove_file(&g.temp[t], temps[t]);
  remove_file(&ctl, control);
  return ok ? 0 : 1;
}

int sort_buffer_default() {
  if (sort_buffer_size > 0) return sort_buffer_size;
  return sys_os_type == kOsAlloy ? SORT_BUFFER_ALLOY : SORT_BUFFER_SIZE;
}

unsigned sort_block_bytes(int buffer_size) {
  const unsigned heap = 4u * (static_cast<unsigned>(buffer_size) / 24u + 1u);
  return static_cast<unsigned>(round4(buffer_size)) + SORT_STAGE_SIZE + heap;
}

void SORT00() {
  if (sys_os_type == kOsAlloy)
    pf_printf("\rSORT Ver. %s (Alloy)", SORT_VERSION);
  else
    pf_printf("\rSORT Ver. %s", SORT_VERSION);
  const int buffer_size = sort_buffer_default();
  const unsigned bytes = sort_block_bytes(buffer_size);
  auto* buffer = static_cast<std::uint8_t*>(mem_alloc(bytes));
  if (buffer == nullptr) mem_out_of_memory(kSection, bytes);
  char control[SORT_PATH_SIZE];
  char temp_paths[3][SORT_PATH_SIZE];
  (void)sort_temp_path(control, SORT_CONTROL_FILE);  // a failure leaves the name empty
  for (int t = 0; t < 3; ++t) (void)sort_temp_path(temp_paths[t], t);
  const char* const temps[3] = {temp_paths[0], temp_paths[1], temp_paths[2]};
  char next[SORT_PATH_SIZE];
  const int rc = sort_run(control, temps, buffer, buffer_size, next);
  mem_free(buffer);
  if (rc != 0) sys_fatal_exit();  // the failure's line is on the console
  if (next[0] == 0) sys_exit(0);
  pf_snprintf(pgm_request_text, PGM_REQUEST_SIZE, "%s", next);
  pf_printf("\r%52r\r", ' ');
  if (next[0] == 'P' || next[0] == 'p') pgm_chain(next);
  pgm_end();
}
