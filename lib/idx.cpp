// Key indexes: search, insert and delete on the B-trees of the key areas.
//
// The bytes on disk, the lock and the order of calls are described in
// lib/idx.h. Here:
// - Each call works on one `Op`: the header, the path of nodes from the root
//   (every node of the path stays in its own buffer for the whole call, so a
//   node is read at most once per call), two sibling buffers, a buffer for a
//   new node and the work entry. All buffers are one pool block, freed when the
//   call ends. Inserts and deletes use the process-wide `g_op` (so that
//   idx_free_node and idx_finish can name the current operation); a search uses
//   its own.
// - The only cache is that path, and it lives inside one hold of node 0's lock,
//   which every writer of the index must take first.
// - Counts and node numbers read from disk are checked before they are used:
//   a header whose height, key length or maximum keys do not fit its nodes, a
//   node whose count is outside 0..maximum, a child outside 1..capacity answer
//   32, and inside an insert or delete that marks the index unusable.
// - Inside a node the keys ascend, so the Part's left-to-right scans are done
//   as binary searches with the same result: "keys less than the key"
//   (lower bound) and "keys not greater" (upper bound).
#include "lib/idx.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/sys.h"

namespace {

std::uint32_t get_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void put_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::int16_t get_be16(const std::uint8_t* p) {
  return static_cast<std::int16_t>((p[0] << 8) | p[1]);
}

void put_be16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Header and node codecs

void idx_header_get(const std::uint8_t* b, IndexHeader* h) {
  h->next_free = static_cast<std::int32_t>(get_be32(b + 0));
  h->in_use = static_cast<std::int32_t>(get_be32(b + 4));
  h->capacity = static_cast<std::int32_t>(get_be32(b + 8));
  h->carried12 = static_cast<std::int32_t>(get_be32(b + 12));
  h->root = static_cast<std::int32_t>(get_be32(b + 16));
  h->height = get_be16(b + 20);
  h->key_len = get_be16(b + 22);
  h->max_keys = get_be16(b + 24);
  h->max_height = get_be16(b + 26);
  h->state = b[28];
  std::memcpy(h->carried29, b + 29, 3);
}

void idx_header_put(const IndexHeader& h, std::uint8_t* b) {
  put_be32(b + 0, static_cast<std::uint32_t>(h.next_free));
  put_be32(b + 4, static_cast<std::uint32_t>(h.in_use));
  put_be32(b + 8, static_cast<std::uint32_t>(h.capacity));
  put_be32(b + 12, static_cast<std::uint32_t>(h.carried12));
  put_be32(b + 16, static_cast<std::uint32_t>(h.root));
  put_be16(b + 20, h.height);
  put_be16(b + 22, h.key_len);
  put_be16(b + 24, h.max_keys);
  put_be16(b + 26, h.max_height);
  b[28] = h.state;
  std::memcpy(b + 29, h.carried29, 3);
}

int IndexNode::count() const { return get_be16(b_); }
void IndexNode::set_count(int n) { put_be16(b_, n); }

std::int32_t IndexNode::child(int i) const {
  const std::uint8_t* p = i == 0 ? b_ + 2 : key(i) + k_;
  return static_cast<std::int32_t>(get_be32(p));
}

void IndexNode::set_child(int i, std::int32_t node) {
  std::uint8_t* p = i == 0 ? b_ + 2 : key(i) + k_;
  put_be32(p, static_cast<std::uint32_t>(node));
}

bool IndexNode::is_free() const {
  for (int i = 0; i < 6; ++i) {
    if (b_[i] != 0xFF) return false;
  }
  return true;
}

int idx_node_capacity(int node_size, int key_len) {
  if (key_len < 1 || node_size < IDX_NODE_HEAD) return 0;
  return (node_size - IDX_NODE_HEAD) / (key_len + 4);
}

// ---------------------------------------------------------------------------
// The work of one call

namespace {

struct Level {
  std::int32_t node;
  std::uint8_t* buf;
  int pos;  // the child taken: p_pos (the number of keys before it)
};

struct Op {
  bool active;
  int slot;
  int section;  // message section of this kind of call
  int node_size;
  int key_len;
  int esize;    // entry: key and child pointer
  int bufsize;  // node size and room for two more entries while a node overflows
  IndexHeader hdr;
  bool hdr_changed;
  bool locked;
  int lock_len;  // the bytes from node 0 that the lock covers
  int error;
  std::uint8_t* block;
  Level path[IDX_MAX_LEVELS + 2];  // levels 1..height
  std::uint8_t* sib[2];
  std::uint8_t* fresh;
  std::uint8_t* work;    // work entry {key, right child}
  std::uint8_t* target;  // the key being looked for
};

Op g_op;

IndexNode node_of(const Op& op, std::uint8_t* buf) { return IndexNode(buf, op.key_len); }

int cmp_key(const Op& op, const std::uint8_t* a, const std::uint8_t* b) {
  return std::memcmp(a, b, static_cast<std::size_t>(op.key_len));
}

// The number of keys of the node that are less than `key`.
int lower_bound(const Op& op, const IndexNode& n, const std::uint8_t* key) {
  int lo = 0, hi = n.count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (cmp_key(op, n.key(mid + 1), key) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The number of keys of the node that are not greater than `key`.
int upper_bound(const Op& op, const IndexNode& n, const std::uint8_t* key) {
  int lo = 0, hi = n.count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (cmp_key(op, n.key(mid + 1), key) <= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Whether the header's numbers describe nodes of this slot's node size that the
// routines can walk without leaving their buffers.
bool header_sane(const Op& op) {
  const IndexHeader& h = op.hdr;
  if (h.key_len < 4 || h.key_len > op.node_size) return false;
  if (h.max_keys < 2 || h.max_keys > idx_node_capacity(op.node_size, h.key_len)) return false;
  if (h.max_height < 1 || h.max_height > IDX_MAX_LEVELS) return false;
  if (h.height < 0 || h.height > h.max_height) return false;
  if (h.capacity < 0) return false;
  if (h.height > 0 && (h.root < 1 || h.root > h.capacity)) return false;
  return true;
}

// The extent of each slot's key area as last seen in its header, so that the
// lock of node 0 can cover the whole area (node 0 to the capacity): the
// platform layer then answers the lock test before each node's read or write
// from the range this station holds, without asking the kernel. Only the lock's
// length depends on it: a stale extent costs those tests (too short) or locks
// bytes beyond the area (too long), but node 0 is locked either way.
struct Extent {
  int master;
  std::int32_t base;
  int node_size;
  std::int32_t capacity;  // 0: not known, lock node 0 alone
};

Extent g_extent[REC_SLOT_COUNT];

int lock_length(const Op& op) {
  const FileSlot& s = file_slots[op.slot];
  const Extent& e = g_extent[op.slot];
  if (e.capacity < 1 || e.master != s.use_count || e.base != s.area_base ||
      e.node_size != op.node_size) {
    return op.node_size;
  }
  std::int64_t len = (std::int64_t{e.capacity} + 1) * op.node_size;
  return len <= INT32_MAX / 2 ? static_cast<int>(len) : op.node_size;
}

void remember_extent(const Op& op) {
  if (op.slot < 0 || op.slot >= REC_SLOT_COUNT) return;
  const FileSlot& s = file_slots[op.slot];
  g_extent[op.slot] = Extent{s.use_count, s.area_base, op.node_size, op.hdr.capacity};
}

// A hold of node 0 of several neighbouring key areas of one master (idx_hold):
// one lock from the first area's node 0 to the last one's capacity, in the
// master's file. `held` names the key-area slots it covers.
// `marked` is the area whose state byte this hold set to 'Y' (the first area,
// -1 when none), `kept` whether a failed change of that area has since marked
// it for good, so that the end of the hold leaves it marked.
struct Hold {
  bool active;
  int master;
  std::int32_t off;
  int len;
  int marked;
  bool kept;
  bool held[REC_SLOT_COUNT];
};

Hold g_hold;

bool in_hold(int slot) {
  return g_hold.active && slot >= 0 && slot < REC_SLOT_COUNT && g_hold.held[slot];
}

// The area carries this hold's own mark: its 'Y' means "being changed by
// this station", not "unusable", to this station's calls inside the hold.
bool own_mark(int slot) { return g_hold.active && g_hold.marked == slot && !g_hold.kept; }

bool unusable(const Op& op) { return op.hdr.state == IDX_UNUSABLE && !own_mark(op.slot); }

// A failed change marks its area for good: the hold's end must not unmark it.
void keep_mark(int slot) {
  if (g_hold.active && g_hold.marked == slot) g_hold.kept = true;
}

// Writes the area's state byte (under its node 0 lock or a hold). 0 or a code.
int write_state(int slot, std::uint8_t state) {
  int rc = rec_seek(slot, IDX_STATE_OFFSET);
  if (rc == RC_OK) rc = rec_write(&state, REC_AT_POSITION, 1, slot);
  return rc;
}

// The area's known extent in bytes from its node 0 to the end of its slack
// nodes (the dictionary lays the next area there), or 0 when not known.
std::int64_t area_span(int slot) {
  const FileSlot& s = file_slots[slot];
  const Extent& e = g_extent[slot];
  if (s.handle != REC_HANDLE_AREA || e.capacity < 1 || e.master != s.use_count ||
      e.base != s.area_base || e.node_size != s.rec_len || s.rec_len < 1) {
    return 0;
  }
  return (std::int64_t{e.capacity} + 3) * s.rec_len;
}

// Takes node 0's lock (over the area's known extent). Every answer 6 (another
// station holds it) waits and tries again; another answer ends the wait and is
// returned. Inside a hold that covers the area nothing is locked.
int lock_header(Op& op) {
  if (op.slot < 0 || op.slot >= REC_SLOT_COUNT) return RC_NOT_OPEN;
  if (in_hold(op.slot)) {
    op.locked = false;
    return RC_OK;
  }
  op.lock_len = lock_length(op);
  int rc;
  while ((rc = lock_acquire_span(0, op.lock_len, op.slot)) == RC_LOCKED) sys_delay();
  op.locked = rc == RC_OK;
  return rc;
}

void unlock_header(Op& op) {
  if (op.locked) lock_release_span(0, op.lock_len, op.slot);
  op.locked = false;
}

int read_header(Op& op) {
  std::uint8_t raw[IDX_HEADER_SIZE];
  int rc = rec_read(raw, 0, IDX_HEADER_SIZE, op.slot);
  if (rc != RC_OK) return rc;
  idx_header_get(raw, &op.hdr);
  op.key_len = op.hdr.key_len;
  op.esize = op.key_len + 4;
  return RC_OK;
}

// Starts a call on `slot`: nothing allocated, nothing locked.
void op_init(Op& op, int slot, int section) {
  std::memset(&op, 0, sizeof op);
  op.active = true;
  op.slot = slot;
  op.section = section;
  op.node_size = (slot >= 0 && slot < REC_SLOT_COUNT) ? file_slots[slot].rec_len : 0;
}

// One pool block for every buffer of the call (after a sane header).
void op_alloc(Op& op) {
  op.bufsize = op.node_size + 2 * op.esize;
  int levels = op.hdr.height + 1;
  unsigned size = static_cast<unsigned>((levels + 3) * op.bufsize + 2 * op.esize + 8);
  op.block = static_cast<std::uint8_t*>(mem_alloc(size));
  if (op.block == nullptr) mem_out_of_memory(op.section, size);
  std::uint8_t* p = op.block;  // node buffers are filled by reads or cleared when built
  for (int i = 1; i <= levels; ++i, p += op.bufsize) {
    op.path[i].buf = p;
  }
  op.sib[0] = p;
  op.sib[1] = p + op.bufsize;
  op.fresh = p + 2 * op.bufsize;
  op.work = p + 3 * op.bufsize;
  op.target = op.work + op.esize + 4;
  std::memset(op.work, 0, static_cast<std::size_t>(2 * op.esize + 8));
}

void op_free(Op& op) {
  if (op.block != nullptr) mem_free(op.block);
  op.block = nullptr;
  op.active = false;
}

// Reads node `node` into `buf` and checks its count. Answers 0, 32 for a node
// number outside 1..capacity or a count outside 0..maximum keys, or the read
// code.
int read_node(const Op& op, std::int32_t node, std::uint8_t* buf) {
  if (node < 1 || node > op.hdr.capacity) return RC_INDEX_BAD;
  int rc = rec_read(buf, node, op.node_size, op.slot);
  if (rc != RC_OK) return rc;
  int n = get_be16(buf);
  if (n < 0 || n > op.hdr.max_keys) return RC_INDEX_BAD;
  return RC_OK;
}

// Writes a node; the bytes after its last entry become 0.
int write_node(const Op& op, std::int32_t node, std::uint8_t* buf) {
  IndexNode n = node_of(op, buf);
  std::size_t used = static_cast<std::size_t>(IDX_NODE_HEAD + n.count() * op.esize);
  std::memset(buf + used, 0, static_cast<std::size_t>(op.node_size) - used);
  return rec_write(buf, node, op.node_size, op.slot);
}

// Fills a node with 0xFF and writes it.
int free_node(const Op& op, std::int32_t node, std::uint8_t* buf) {
  std::memset(buf, 0xFF, static_cast<std::size_t>(op.node_size));
  return rec_write(buf, node, op.node_size, op.slot);
}

// Puts entry `ent` {key, right child} in place pos + 1 (after `pos` keys).
void insert_entry(const Op& op, std::uint8_t* buf, int pos, const std::uint8_t* ent) {
  IndexNode n = node_of(op, buf);
  int count = n.count();
  std::memmove(n.entry(pos + 2), n.entry(pos + 1),
               static_cast<std::size_t>((count - pos) * op.esize));
  std::memcpy(n.entry(pos + 1), ent, static_cast<std::size_t>(op.esize));
  n.set_count(count + 1);
}

// Removes entry i (key i and its right child p_i); the last entry is cleared.
void remove_entry(const Op& op, std::uint8_t* buf, int i) {
  IndexNode n = node_of(op, buf);
  int count = n.count();
  std::memmove(n.entry(i), n.entry(i + 1), static_cast<std::size_t>((count - i) * op.esize));
  std::memset(n.entry(count), 0, static_cast<std::size_t>(op.esize));
  n.set_count(count - 1);
}

void put_key(const Op& op, std::uint8_t* dst, const std::uint8_t* src) {
  std::memcpy(dst, src, static_cast<std::size_t>(op.key_len));
}

// Opens a gap for one entry in front of entry 1 (the count grows by 1).
void open_front(const Op& op, std::uint8_t* buf) {
  IndexNode n = node_of(op, buf);
  int count = n.count();
  std::memmove(n.entry(2), n.entry(1), static_cast<std::size_t>(count * op.esize));
  n.set_count(count + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Search

namespace {

// Where the cursor of a search stands: key k of the node at `level`.
struct Cursor {
  int level;
  int k;
};

// Reads the node at `level` (number `node`) into the path. Answers 0, 32 or
// the read code.
int load_level(Op& op, int level, std::int32_t node) {
  op.path[level].node = node;
  op.path[level].pos = 0;
  return read_node(op, node, op.path[level].buf);
}

// One descent from the root. Answers 0 with `cur` at the candidate (level 0
// when there is none) or a read or 32 code.
int descend(Op& op, int dir, Cursor* cur) {
  cur->level = 0;
  std::int32_t node = op.hdr.root;
  for (int level = 1; level <= op.hdr.height; ++level) {
    int rc = load_level(op, level, node);
    if (rc != RC_OK) return rc;
    IndexNode n = node_of(op, op.path[level].buf);
    int pos;
    if (dir >= 0) {
      int lb = lower_bound(op, n, op.target);
      if (dir == 0 && lb < n.count() && cmp_key(op, n.key(lb + 1), op.target) == 0) {
        op.path[level].pos = lb;
        *cur = {level, lb + 1};
        return RC_OK;
      }
      pos = dir == 0 ? lb : upper_bound(op, n, op.target);
      if (pos < n.count()) *cur = {level, pos + 1};
    } else {
      pos = lower_bound(op, n, op.target);
      if (pos > 0) *cur = {level, pos};
    }
    op.path[level].pos = pos;
    node = n.child(pos);
    if (node == 0) break;
  }
  return RC_OK;
}

bool is_leaf(const Op& op, int level) {
  return level >= op.hdr.height || node_of(op, op.path[level].buf).child(0) == 0;
}

// From the node of the path at `level`, the first (ascending) or last key of
// the subtree of its child `c`.
int edge_of_subtree(Op& op, int level, int c, bool ascending, Cursor* cur) {
  op.path[level].pos = c;
  std::int32_t node = node_of(op, op.path[level].buf).child(c);
  for (int l = level + 1; l <= op.hdr.height; ++l) {
    int rc = load_level(op, l, node);
    if (rc != RC_OK) return rc;
    IndexNode n = node_of(op, op.path[l].buf);
    if (n.count() == 0) return RC_INDEX_BAD;
    int pos = ascending ? 0 : n.count();
    op.path[l].pos = pos;
    if (is_leaf(op, l)) {
      *cur = {l, ascending ? 1 : n.count()};
      return RC_OK;
    }
    node = n.child(pos);
  }
  return RC_INDEX_BAD;
}

// Moves the cursor to the next key (ascending) or the previous one. Answers 0
// with cur->level 0 when there is none, or a read or 32 code.
int step(Op& op, bool ascending, Cursor* cur) {
  int level = cur->level;
  IndexNode n = node_of(op, op.path[level].buf);
  if (!is_leaf(op, level)) {
    return edge_of_subtree(op, level, ascending ? cur->k : cur->k - 1, ascending, cur);
  }
  if (ascending && cur->k < n.count()) {
    ++cur->k;
    return RC_OK;
  }
  if (!ascending && cur->k > 1) {
    --cur->k;
    return RC_OK;
  }
  for (int l = level - 1; l >= 1; --l) {
    int c = op.path[l].pos;
    if (ascending && c < node_of(op, op.path[l].buf).count()) {
      *cur = {l, c + 1};
      return RC_OK;
    }
    if (!ascending && c > 0) {
      *cur = {l, c};
      return RC_OK;
    }
  }
  cur->level = 0;
  return RC_OK;
}

std::int32_t search_code(int rc) { return rc == RC_INDEX_BAD ? -RC_INDEX_BAD : 0; }

// Copies the key under the cursor into `dst`; answers its record number.
std::int32_t deliver(const Op& op, const Cursor& cur, std::uint8_t* dst) {
  const std::uint8_t* k = node_of(op, op.path[cur.level].buf).key(cur.k);
  put_key(op, dst, k);
  return static_cast<std::int32_t>(get_be32(k + op.key_len - 4));
}

// The first key and the further ones of a multiple fetch, under the lock.
std::int32_t search_locked(Op& op, std::uint8_t* key, int sig_len, int dir, int count) {
  int rc = read_header(op);
  if (rc != RC_OK) return -rc;
  if (op.hdr.height == 0) return -RC_KEY_NOT_FOUND;
  if (unusable(op) || op.hdr.root < 1 || !header_sane(op)) return -RC_INDEX_BAD;
  remember_extent(op);
  if (sig_len < 0) sig_len = 0;
  if (sig_len > op.key_len) sig_len = op.key_len;
  if (sig_len < op.key_len) {
    std::memset(key + sig_len, 0, static_cast<std::size_t>(op.key_len - sig_len));
  }
  op_alloc(op);
  put_key(op, op.target, key);
  Cursor cur;
  rc = descend(op, dir, &cur);
  if (rc != RC_OK) return search_code(rc);
  if (cur.level == 0) return -RC_KEY_NOT_FOUND;
  const std::uint8_t* found = node_of(op, op.path[cur.level].buf).key(cur.k);
  if (dir == 0 && std::memcmp(found, op.target, static_cast<std::size_t>(sig_len)) != 0) {
    return -RC_KEY_NOT_FOUND;
  }
  std::int32_t recno = deliver(op, cur, key);
  if (recno == 0) return -RC_KEY_NOT_FOUND;
  if (count == 1) return recno;
  for (int i = 1; i < count; ++i) {
    std::uint8_t* slot_key = key + static_cast<std::ptrdiff_t>(i) * op.key_len;
    rc = step(op, dir > 0, &cur);
    if (rc != RC_OK) return search_code(rc);
    if (cur.level == 0) {
      put_be32(slot_key + op.key_len - 4, static_cast<std::uint32_t>(-RC_KEY_NOT_FOUND));
      return i + 1;
    }
    deliver(op, cur, slot_key);
  }
  return count;
}

}  // namespace

std::int32_t idx_search(void* key, int sig_len, int direction, int slot) {
  int count = 1;
  if (direction > 1 || direction < -1) {
    count = direction > 0 ? direction : -direction;
    direction = direction > 0 ? 1 : -1;
  }
  Op op;
  op_init(op, slot, IDX_SECTION_SEARCH);
  (void)lock_header(op);  // a lock that cannot be had for another reason than 6: go on
  std::int32_t result =
      search_locked(op, static_cast<std::uint8_t*>(key), sig_len, direction, count);
  unlock_header(op);
  op_free(op);
  return result;
}

// ---------------------------------------------------------------------------
// Insert

namespace {

// Rotates one entry of the overflowing node at `level` into its left sibling
// (buffer sb). The parent's separator goes down to the end of the
// sibling with this node's p0, this node's first key goes up.
void rotate_left(Op& op, int level, std::uint8_t* sb) {
  std::uint8_t* pb = op.path[level - 1].buf;
  int sep = op.path[level - 1].pos;  // separator between p_(pos-1) and p_pos
  IndexNode x = node_of(op, op.path[level].buf);
  IndexNode s = node_of(op, sb);
  IndexNode p = node_of(op, pb);
  int sn = s.count();
  put_key(op, s.key(sn + 1), p.key(sep));
  s.set_count(sn + 1);
  s.set_child(sn + 1, x.child(0));
  put_key(op, p.key(sep), x.key(1));
  x.set_child(0, x.child(1));
  remove_entry(op, op.path[level].buf, 1);
}

// Rotates the last entry of the overflowing node into its right sibling: the
// separator goes down to the front of the sibling, this node's last key up.
void rotate_right(Op& op, int level, std::uint8_t* sb) {
  std::uint8_t* pb = op.path[level - 1].buf;
  int sep = op.path[level - 1].pos + 1;
  IndexNode x = node_of(op, op.path[level].buf);
  IndexNode s = node_of(op, sb);
  IndexNode p = node_of(op, pb);
  int xn = x.count();
  open_front(op, sb);
  put_key(op, s.key(1), p.key(sep));
  s.set_child(1, s.child(0));
  s.set_child(0, x.child(xn));
  put_key(op, p.key(sep), x.key(xn));
  x.set_count(xn - 1);
  std::memset(x.entry(xn), 0, static_cast<std::size_t>(op.esize));
}

// Writes the parent, the node at `level` and the sibling after a rotation.
int write_rotation(Op& op, int level, std::int32_t sib, std::uint8_t* sb) {
  int rc = write_node(op, op.path[level - 1].node, op.path[level - 1].buf);
  if (rc == RC_OK) rc = write_node(op, op.path[level].node, op.path[level].buf);
  if (rc == RC_OK) rc = write_node(op, sib, sb);
  return rc;
}

// Tries to hand one entry of the overflowing node at `level` to a sibling.
// Answers 0 with *done set when it did, or a read or 32 code.
int try_rotation(Op& op, int level, bool* done) {
  *done = false;
  IndexNode p = node_of(op, op.path[level - 1].buf);
  int pos = op.path[level - 1].pos;
  for (int side = 0; side < 2; ++side) {
    bool left = side == 0;
    if (left ? pos == 0 : pos >= p.count()) continue;
    std::int32_t sib = p.child(left ? pos - 1 : pos + 1);
    if (sib == 0) continue;
    int rc = read_node(op, sib, op.sib[0]);
    if (rc != RC_OK) return rc;
    int sn = node_of(op, op.sib[0]).count();
    if (sn < 1 || sn >= op.hdr.max_keys) continue;
    if (left) {
      rotate_left(op, level, op.sib[0]);
    } else {
      rotate_right(op, level, op.sib[0]);
    }
    *done = true;
    return write_rotation(op, level, sib, op.sib[0]);
  }
  return RC_OK;
}

// Splits the overflowing node at `level`: it keeps keys 1..h, key h+1 with a
// pointer to the new node becomes the work entry, the new node takes p_(h+1)
// and the rest. Answers 0, 31 or a write code.
int split(Op& op, int level) {
  std::int32_t fresh = idx_free_node();
  if (fresh < 1) return RC_FULL;
  std::uint8_t* xb = op.path[level].buf;
  IndexNode x = node_of(op, xb);
  IndexNode f = node_of(op, op.fresh);
  int count = x.count();
  int h = count / 2;
  std::memset(op.fresh, 0, static_cast<std::size_t>(op.bufsize));
  f.set_child(0, x.child(h + 1));
  int moved = count - h - 1;
  std::memcpy(f.entry(1), x.entry(h + 2), static_cast<std::size_t>(moved * op.esize));
  f.set_count(moved);
  put_key(op, op.work, x.key(h + 1));
  put_be32(op.work + op.key_len, static_cast<std::uint32_t>(fresh));
  x.set_count(h);
  int rc = write_node(op, op.path[level].node, xb);
  if (rc == RC_OK) rc = write_node(op, fresh, op.fresh);
  if (rc != RC_OK) return rc;
  op.hdr.next_free = fresh + 1;
  op.hdr.in_use += 1;
  op.hdr_changed = true;
  return RC_OK;
}

// A new root holding the work entry above the old root (0 for an empty tree).
int grow_root(Op& op) {
  if (op.hdr.height + 1 > op.hdr.max_height) return RC_INDEX_BAD;
  std::int32_t fresh = idx_free_node();
  if (fresh < 1) return RC_FULL;
  IndexNode f = node_of(op, op.fresh);
  std::memset(op.fresh, 0, static_cast<std::size_t>(op.bufsize));
  f.set_child(0, op.hdr.root);
  insert_entry(op, op.fresh, 0, op.work);
  int rc = write_node(op, fresh, op.fresh);
  if (rc != RC_OK) return rc;
  op.hdr.next_free = fresh + 1;
  op.hdr.in_use += 1;
  op.hdr.root = fresh;
  op.hdr.height += 1;
  op.hdr_changed = true;
  return RC_OK;
}

// Inserts the work entry at the leaf level and works up through overflows.
int insert_up(Op& op) {
  for (int level = op.hdr.height; level >= 1; --level) {
    std::uint8_t* xb = op.path[level].buf;
    insert_entry(op, xb, op.path[level].pos, op.work);
    if (node_of(op, xb).count() <= op.hdr.max_keys) return write_node(op, op.path[level].node, xb);
    if (level > 1) {
      bool done;
      int rc = try_rotation(op, level, &done);
      if (rc != RC_OK || done) return rc;
    }
    int rc = split(op, level);
    if (rc != RC_OK) return rc;
  }
  return grow_root(op);
}

// The descent of an insert: at each level the path remembers the node and the
// number of keys less than the new key.
int insert_descend(Op& op, const std::uint8_t* key) {
  std::int32_t node = op.hdr.root;
  for (int level = 1; level <= op.hdr.height; ++level) {
    int rc = load_level(op, level, node);
    if (rc != RC_OK) return rc;
    IndexNode n = node_of(op, op.path[level].buf);
    op.path[level].pos = lower_bound(op, n, key);
    node = n.child(op.path[level].pos);
  }
  return RC_OK;
}

// Starts an insert or delete on g_op: the lock and the header. Answers 0, the
// lock code (nothing held) or the header's read code (unlocked again, and
// *header_failed set).
int begin_change(int slot, int section, bool* header_failed) {
  // A call that a fatal stop ended (out of memory ends the program) left g_op
  // behind; its pool block and its lock went with that program's end.
  g_op.active = false;
  *header_failed = false;
  op_init(g_op, slot, section);
  int rc = lock_header(g_op);
  if (rc != RC_OK) {
    g_op.active = false;
    return rc;
  }
  rc = read_header(g_op);
  if (rc != RC_OK) {
    // The change cannot be made: like every other failed change, it marks
    // the index unusable (the state byte alone, under the header's lock), so
    // that no caller relies on a tree that misses this key change.
    (void)write_state(slot, IDX_UNUSABLE);
    keep_mark(slot);
    *header_failed = true;
    unlock_header(g_op);
    g_op.active = false;
  }
  return rc;
}

}  // namespace

int idx_insert(const void* key, int slot) {
  bool header_failed;
  int rc = begin_change(slot, IDX_SECTION_INSERT, &header_failed);
  if (rc != RC_OK) {
    if (header_failed) msg_report(IDX_SECTION_INSERT, rc, "");
    return rc;
  }
  if (unusable(g_op)) {
    unlock_header(g_op);
    g_op.active = false;
    return RC_INDEX_BAD;
  }
  if (!header_sane(g_op)) {
    g_op.error = RC_INDEX_BAD;
    return idx_finish(slot);
  }
  remember_extent(g_op);
  op_alloc(g_op);
  std::memcpy(g_op.work, key, static_cast<std::size_t>(g_op.key_len));
  put_be32(g_op.work + g_op.key_len, 0);
  rc = insert_descend(g_op, g_op.work);
  if (rc == RC_OK) rc = insert_up(g_op);
  g_op.error = rc;
  return idx_finish(slot);
}

// ---------------------------------------------------------------------------
// Delete

namespace {

// The descent of a delete. Sets *found_level/*found_at to the last equal key
// met (0 when none); the target ends as the key's in-order successor when the
// key sits in an internal node.
int delete_descend(Op& op, int* found_level, int* found_at) {
  *found_level = 0;
  std::int32_t node = op.hdr.root;
  for (int level = 1; level <= op.hdr.height; ++level) {
    int rc = load_level(op, level, node);
    if (rc != RC_OK) return rc;
    IndexNode n = node_of(op, op.path[level].buf);
    int lb = lower_bound(op, n, op.target);
    int ub = lb;
    while (ub < n.count() && cmp_key(op, n.key(ub + 1), op.target) == 0) ++ub;
    if (ub > lb) {
      *found_level = level;
      *found_at = ub;
    }
    if (ub < n.count()) put_key(op, op.work, n.key(ub + 1));
    op.path[level].pos = ub;
    node = n.child(ub);
  }
  return RC_OK;
}

// The tree's only leaf emptied: the tree becomes empty and the node is freed.
int empty_tree(Op& op) {
  std::int32_t node = op.path[1].node;
  op.hdr.root = 0;
  op.hdr.height = 0;
  op.hdr.next_free = 1;
  op.hdr.in_use -= 1;
  op.hdr_changed = true;
  return free_node(op, node, op.path[1].buf);
}

// Moves the separator and the neighbour's entries to the end of `nb`, frees
// the neighbour.
int merge_into(Op& op, std::uint8_t* nb, const std::uint8_t* sep_key, std::int32_t nbr,
               std::uint8_t* nbrb) {
  IndexNode n = node_of(op, nb);
  IndexNode r = node_of(op, nbrb);
  int cnt = n.count();
  put_key(op, n.key(cnt + 1), sep_key);
  n.set_count(cnt + 1);
  n.set_child(cnt + 1, r.child(0));
  std::memcpy(n.entry(cnt + 2), r.entry(1), static_cast<std::size_t>(r.count() * op.esize));
  n.set_count(cnt + 1 + r.count());
  op.hdr.next_free = nbr;
  op.hdr.in_use -= 1;
  op.hdr_changed = true;
  return free_node(op, nbr, nbrb);
}

// Borrows the first entry of the right neighbour into the node at `level`.
void borrow_right(Op& op, int level, std::uint8_t* rb) {
  IndexNode x = node_of(op, op.path[level].buf);
  IndexNode r = node_of(op, rb);
  IndexNode p = node_of(op, op.path[level - 1].buf);
  int sep = op.path[level - 1].pos + 1;
  int xn = x.count();
  put_key(op, x.key(xn + 1), p.key(sep));
  x.set_count(xn + 1);
  x.set_child(xn + 1, r.child(0));
  put_key(op, p.key(sep), r.key(1));
  r.set_child(0, r.child(1));
  remove_entry(op, rb, 1);
}

// Borrows the last entry of the left neighbour into the node at `level`.
void borrow_left(Op& op, int level, std::uint8_t* lb) {
  std::uint8_t* xb = op.path[level].buf;
  IndexNode x = node_of(op, xb);
  IndexNode l = node_of(op, lb);
  IndexNode p = node_of(op, op.path[level - 1].buf);
  int sep = op.path[level - 1].pos;
  int ln = l.count();
  open_front(op, xb);
  put_key(op, x.key(1), p.key(sep));
  x.set_child(1, x.child(0));
  x.set_child(0, l.child(ln));
  put_key(op, p.key(sep), l.key(ln));
  l.set_count(ln - 1);
  std::memset(l.entry(ln), 0, static_cast<std::size_t>(op.esize));
}

int write_three(Op& op, int level, std::int32_t nbr, std::uint8_t* nbrb) {
  int rc = write_node(op, op.path[level - 1].node, op.path[level - 1].buf);
  if (rc == RC_OK) rc = write_node(op, op.path[level].node, op.path[level].buf);
  if (rc == RC_OK) rc = write_node(op, nbr, nbrb);
  return rc;
}

// The neighbours of the node at `level`, as the parent names them.
struct Neighbours {
  std::int32_t left, right;
  int ln, rn;  // their counts; -1 when not read, 0 when there is none
};

int read_neighbours(Op& op, int level, int min, Neighbours* nb) {
  IndexNode p = node_of(op, op.path[level - 1].buf);
  int pos = op.path[level - 1].pos;
  nb->left = pos > 0 ? p.child(pos - 1) : 0;
  nb->right = pos < p.count() ? p.child(pos + 1) : 0;
  nb->ln = -1;
  nb->rn = 0;
  if (nb->right != 0) {
    int rc = read_node(op, nb->right, op.sib[1]);
    if (rc != RC_OK) return rc;
    nb->rn = node_of(op, op.sib[1]).count();
  }
  if (nb->rn == min && nb->right != 0) return RC_OK;
  nb->ln = 0;
  if (nb->left != 0) {
    int rc = read_node(op, nb->left, op.sib[0]);
    if (rc != RC_OK) return rc;
    nb->ln = node_of(op, op.sib[0]).count();
  }
  return RC_OK;
}

// Merges at `level`; `into_left` merges this node into its left neighbour.
// Either answers with *next_level/*next_at the separator that the parent must
// lose next, or hands the root over (next level 0).
int merge(Op& op, int level, const Neighbours& nb, bool into_left, int* next_at) {
  Level& par = op.path[level - 1];
  IndexNode p = node_of(op, par.buf);
  int sep = into_left ? par.pos : par.pos + 1;
  std::int32_t kept = into_left ? nb.left : op.path[level].node;
  std::uint8_t* kb = into_left ? op.sib[0] : op.path[level].buf;
  std::int32_t gone = into_left ? op.path[level].node : nb.right;
  std::uint8_t* gb = into_left ? op.path[level].buf : op.sib[1];
  int rc = merge_into(op, kb, p.key(sep), gone, gb);
  if (rc == RC_OK) rc = write_node(op, kept, kb);
  if (rc != RC_OK) return rc;
  *next_at = sep;
  if (level - 1 == 1 && p.count() == 1) {
    std::int32_t old_root = par.node;
    rc = free_node(op, old_root, par.buf);
    op.hdr.root = kept;
    op.hdr.height -= 1;
    op.hdr.next_free = old_root;
    op.hdr.in_use -= 1;
    *next_at = 0;
    return rc;
  }
  return RC_OK;
}

// Rebalances the underflowing node at `level` (not the root). Answers 0 with
// *next_at the separator the parent must lose (0 when done), or a code.
int rebalance(Op& op, int level, std::uint8_t* caller_key, int* next_at) {
  int min = op.hdr.max_keys / 2;
  Neighbours nb;
  int rc = read_neighbours(op, level, min, &nb);
  if (rc != RC_OK) return rc;
  *next_at = 0;
  bool right_none = nb.right == 0;
  bool left_none = nb.left == 0;
  if (!right_none && nb.rn == min) {
    rc = merge(op, level, nb, false, next_at);
  } else if (right_none && !left_none && nb.ln > min) {
    borrow_left(op, level, op.sib[0]);
    return write_three(op, level, nb.left, op.sib[0]);
  } else if ((right_none || nb.rn > min) && !left_none && nb.ln == min) {
    rc = merge(op, level, nb, true, next_at);
  } else if (!right_none && nb.rn > min && (left_none || nb.ln > min)) {
    borrow_right(op, level, op.sib[1]);
    return write_three(op, level, nb.right, op.sib[1]);
  } else {
    return RC_INDEX_BAD;  // neighbours that break the minimum
  }
  if (rc == RC_OK && *next_at != 0) {
    put_key(op, caller_key, node_of(op, op.path[level - 1].buf).key(*next_at));
  }
  return rc;
}

// Removes entry `at` of the node at `level` and works up through underflows.
int remove_up(Op& op, int level, int at, std::uint8_t* caller_key) {
  int min = op.hdr.max_keys / 2;
  for (;;) {
    Level& lv = op.path[level];
    remove_entry(op, lv.buf, at);
    int n = node_of(op, lv.buf).count();
    if (level == 1) {
      if (n > 0) return write_node(op, lv.node, lv.buf);
      if (op.hdr.height == 1) return empty_tree(op);
      return RC_INDEX_BAD;
    }
    if (n >= min) return write_node(op, lv.node, lv.buf);
    int next_at;
    int rc = rebalance(op, level, caller_key, &next_at);
    if (rc != RC_OK || next_at == 0) return rc;
    --level;
    at = next_at;
  }
}

int delete_key(Op& op, std::uint8_t* caller_key) {
  if (op.hdr.height == 0) return RC_KEY_NOT_FOUND;
  put_key(op, op.target, caller_key);
  int found_level, found_at;
  int rc = delete_descend(op, &found_level, &found_at);
  if (rc != RC_OK) return rc;
  if (found_level == 0) return RC_KEY_NOT_FOUND;
  int leaf = op.hdr.height;
  if (found_level < leaf) {
    Level& f = op.path[found_level];
    put_key(op, node_of(op, f.buf).key(found_at), op.work);
    rc = write_node(op, f.node, f.buf);
    if (rc != RC_OK) return rc;
    put_key(op, caller_key, op.work);
    put_key(op, op.target, op.work);
  }
  IndexNode n = node_of(op, op.path[leaf].buf);
  int at = lower_bound(op, n, op.target);
  if (at >= n.count() || cmp_key(op, n.key(at + 1), op.target) != 0) return RC_INDEX_BAD;
  return remove_up(op, leaf, at + 1, caller_key);
}

}  // namespace

int idx_delete(void* key, int slot) {
  bool header_failed;
  int rc = begin_change(slot, IDX_SECTION_DELETE, &header_failed);
  if (rc != RC_OK) return rc;
  if (unusable(g_op) || !header_sane(g_op)) {
    g_op.error = RC_INDEX_BAD;
    return idx_finish(slot);
  }
  remember_extent(g_op);
  op_alloc(g_op);
  g_op.error = delete_key(g_op, static_cast<std::uint8_t*>(key));
  return idx_finish(slot);
}

// ---------------------------------------------------------------------------
// Holds over several areas

namespace {

// Learns the extent of an area not seen yet from its header (its capacity,
// which no index call changes), waiting while another station holds it.
void learn_extent(int slot) {
  if (area_span(slot) != 0 || file_slots[slot].handle != REC_HANDLE_AREA) return;
  std::uint8_t raw[IDX_HEADER_SIZE];
  int rc;
  while ((rc = rec_read(raw, 0, IDX_HEADER_SIZE, slot)) == RC_LOCKED) sys_delay();
  if (rc != RC_OK) return;
  const auto cap = static_cast<std::int32_t>(get_be32(raw + 8));
  const FileSlot& s = file_slots[slot];
  if (cap > 0) g_extent[slot] = Extent{s.use_count, s.area_base, s.rec_len, cap};
}

// The hold's region: the areas in slots[0..n-1] sorted by base into order[],
// their master, and the byte range from the first node 0 to the last area's
// capacity. False when they are not neighbouring areas of one master with
// known extents.
bool hold_region(const int* slots, int n, int* order, int* master_out, std::int32_t* off_out,
                 int* len_out) {
  if (n < 1 || n > REC_KEY_AREAS) return false;
  int master = -1;
  for (int i = 0; i < n; ++i) {
    const int s = slots[i];
    if (s < 0 || s >= REC_SLOT_COUNT || area_span(s) == 0) return false;
    if (i == 0) master = file_slots[s].use_count;
    if (file_slots[s].use_count != master) return false;
    int j = i;  // insertion by base
    while (j > 0 && file_slots[order[j - 1]].area_base > file_slots[s].area_base) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = s;
  }
  if (master < 0 || master >= REC_SLOT_COUNT) return false;
  // Each area must start where the one before it ends, so that the lock covers
  // the bytes of these areas and nothing else.
  for (int i = 0; i + 1 < n; ++i) {
    const std::int64_t end = std::int64_t{file_slots[order[i]].area_base} + area_span(order[i]);
    if (end != file_slots[order[i + 1]].area_base) return false;
  }
  const int last = order[n - 1];
  const std::int64_t off = file_slots[order[0]].area_base;
  const std::int64_t end = std::int64_t{file_slots[last].area_base} +
                           (std::int64_t{g_extent[last].capacity} + 1) * file_slots[last].rec_len;
  if (end - off > INT32_MAX / 2 || off > INT32_MAX) return false;
  *master_out = master;
  *off_out = static_cast<std::int32_t>(off);
  *len_out = static_cast<int>(end - off);
  return true;
}

void start_hold(int master, std::int32_t off, int len, const int* order, int n) {
  g_hold.active = true;
  g_hold.master = master;
  g_hold.off = off;
  g_hold.len = len;
  g_hold.marked = -1;
  g_hold.kept = false;
  for (bool& h : g_hold.held) h = false;
  for (int i = 0; i < n; ++i) g_hold.held[order[i]] = true;
}

// Sets the first area's mark when it is usable now. 0, or the code of the
// read or write (the area is then as it was, or marked).
int set_mark(int first) {
  std::uint8_t state = 0;
  int rc = rec_seek(first, IDX_STATE_OFFSET);
  if (rc == RC_OK) rc = rec_read(&state, REC_AT_POSITION, 1, first);
  if (rc != RC_OK || state != IDX_USABLE) return rc;  // unusable already: nothing to add
  rc = write_state(first, IDX_UNUSABLE);
  g_hold.marked = first;
  return rc;
}

}  // namespace

bool idx_hold(const int* slots, int n) {
  if (g_hold.active) return false;
  int order[REC_KEY_AREAS];
  int master = -1, len = 0;
  std::int32_t off = 0;
  if (!hold_region(slots, n, order, &master, &off, &len)) return false;
  if (lock_acquire_region(master, off, len) != 0) return false;
  start_hold(master, off, len, order, n);
  return true;
}

int idx_hold_marked(const int* slots, int n) {
  if (g_hold.active) return RC_NOT_OPEN;
  for (int i = 0; i < n && i < REC_KEY_AREAS; ++i)
    if (slots[i] >= 0 && slots[i] < REC_SLOT_COUNT) learn_extent(slots[i]);
  int order[REC_KEY_AREAS];
  int master = -1, len = 0;
  std::int32_t off = 0;
  if (!hold_region(slots, n, order, &master, &off, &len)) return RC_NOT_OPEN;
  int rc = lock_acquire_region(master, off, len);
  if (rc != 0 && (rc != -1 || lock_error() == RC_LOCKED)) {
    // Another station holds one of the areas: hold the first one alone
    // (waiting for it), and let the index calls lock the others in turn. The
    // first area is always taken first, so two changes never wait on each
    // other.
    n = 1;
    if (!hold_region(order, 1, order, &master, &off, &len)) return RC_NOT_OPEN;
    while ((rc = lock_acquire_region(master, off, len)) == -1 && lock_error() == RC_LOCKED)
      sys_delay();
  }
  if (rc != 0) return rc == -1 ? lock_error() : rc;
  start_hold(master, off, len, order, n);
  rc = set_mark(order[0]);
  if (rc != RC_OK) {
    g_hold.kept = true;  // a mark that may be on the disk stays there
    idx_release_hold();
  }
  return rc;
}

int idx_release_hold() {
  if (!g_hold.active) return RC_OK;
  int rc = RC_OK;
  if (g_hold.marked >= 0 && !g_hold.kept) rc = write_state(g_hold.marked, IDX_USABLE);
  g_hold.active = false;
  g_hold.marked = -1;
  (void)lock_release_region(g_hold.master, g_hold.off, g_hold.len);
  return rc;
}

void idx_keep_mark() {
  if (g_hold.active && g_hold.marked >= 0) g_hold.kept = true;
}

// ---------------------------------------------------------------------------
// Free nodes and the end of a change

std::int32_t idx_free_node() {
  assert(g_op.active);
  const IndexHeader& h = g_op.hdr;
  if (h.in_use >= h.capacity) return -1;
  std::int32_t start = h.next_free;
  if (start < 1 || start > h.capacity) start = 1;
  // A node beyond the file's end (5) ends that part of the scan: a capacity
  // that claims more nodes than the file holds is not walked to its end.
  for (std::int32_t n = start; n <= h.capacity; ++n) {
    const int rc = rec_test_free(n, g_op.node_size, g_op.slot);
    if (rc == RC_OK) return n;
    if (rc == RC_SHORT) break;
  }
  for (std::int32_t n = 1; n < start; ++n) {
    const int rc = rec_test_free(n, g_op.node_size, g_op.slot);
    if (rc == RC_OK) return n;
    if (rc == RC_SHORT) break;
  }
  return -1;
}

int idx_finish(int slot) {
  assert(g_op.active && g_op.slot == slot);
  int rc = g_op.error;
  if (rc > 0 && rc != RC_KEY_NOT_FOUND) {
    msg_report(g_op.section, rc, rec_file_name(slot));
    g_op.hdr.state = IDX_UNUSABLE;
    g_op.hdr_changed = true;
    keep_mark(slot);
  }
  if (g_op.hdr_changed) {
    std::uint8_t raw[IDX_HEADER_SIZE];
    idx_header_put(g_op.hdr, raw);
    int wrc = rec_write(raw, 0, IDX_HEADER_SIZE, slot);
    if (rc == RC_OK) rc = wrc;
  }
  unlock_header(g_op);
  op_free(g_op);
  return rc;
}

// ---------------------------------------------------------------------------
// Keys from records

namespace {

constexpr int kSectionBuildKey = 53;
constexpr int kDataGroup = 2;  // the data records' fields

bool slot_ok(int slot) { return slot >= 0 && slot < REC_SLOT_COUNT; }

bool table_end(const FieldEntry& f) { return f.number == -1 && f.group == 0xFF; }

int build_key_error() {
  msg_report(kSectionBuildKey, RC_NO_FIELD, "");
  return RC_NO_FIELD;
}

}  // namespace

int idx_build_key(void* dest, std::int32_t recno, int data_slot, int key_slot, int* len) {
  if (!slot_ok(data_slot) || !slot_ok(key_slot)) return build_key_error();
  const FieldEntry* part = file_slots[key_slot].fields;
  if (part == nullptr || table_end(*part) || part->group != 1) return build_key_error();
  auto* out = static_cast<std::uint8_t*>(dest);
  // dest holds a node: a key that would not fit one is refused unwritten.
  const int room = file_slots[key_slot].rec_len;
  int off = 0;
  for (; !table_end(*part) && part->group == 1; ++part) {
    const FieldEntry* f = dd_find_field(kDataGroup, part->number, data_slot);
    if (f == nullptr || f->value == nullptr) return build_key_error();
    if (off + f->len + 4 > room) return build_key_error();
    bool before = recno < 0 && f->flag != DD_FLAG_PRIMARY && f->saved != nullptr;
    std::memcpy(out + off, before ? f->saved : f->value, f->len);
    off += f->len;
  }
  std::uint32_t number =
      recno < 0 ? 0u - static_cast<std::uint32_t>(recno) : static_cast<std::uint32_t>(recno);
  put_be32(out + off, number);
  *len = off + 4;
  return RC_OK;
}
