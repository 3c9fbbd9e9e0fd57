// Key indexes: B-trees of fixed-size nodes kept in the key areas of a data file.
//
// Every data file has up to seven key areas; each is a run of records (nodes)
// of the key file's node size, opened into its own key-area slot (lib/rec.h),
// whose reads and writes go through the master's handle at the area's base.
// A key is the record's key fields in their stored form followed by the
// record's number (4 bytes, big-endian), so every key is unique and leads to
// its record. Keys compare as unsigned bytes over their whole length.
//
// Node 0 starts with the index header (integers big-endian):
//
//   OFFSET SIZE MEANING
//   0      4    next-free hint: the node where the search for a free node starts
//   4      4    nodes in use
//   8      4    capacity: the highest node number that may be used
//   12     4    carried unchanged
//   16     4    root node (0 when the tree is empty)
//   20     2    height: number of levels, 0 when empty (at most 9)
//   22     2    key length (the key parts and the 4-byte record number)
//   24     2    maximum keys per node
//   26     2    maximum height
//   28     1    state: 'N' usable, 'Y' unusable (rebuilt outside the system)
//   29     3    carried unchanged
//
// Nodes 1..capacity (E = key length + 4):
//
//   OFFSET        SIZE        MEANING
//   0             2           key count n (0..maximum keys)
//   2             4           child pointer p0
//   6 + (i-1)*E   key length  key i (i = 1..n), ascending
//   6 + (i-1)*E+K 4           child pointer p_i
//   6 + n*E       rest        zero bytes
//
// Every key in the subtree of p_(i-1) is less than key i, every key in the
// subtree of p_i greater; leaves (the level equal to the height) have all child
// pointers 0. A free node has its first 6 bytes 0xFF; freeing fills it with
// 0xFF. Non-root nodes hold at least maximum / 2 keys.
//
// Locks: node 0 (the header) is locked by this station for the whole of a
// search, an insert or a delete, and every writer of the index holds it, so
// what a station reads while it holds it cannot change under it: nodes read
// during one call stay valid for that call and are never kept beyond it. Once
// a station has read an area's header, the lock it takes covers the area from
// node 0 to the capacity (one lock_acquire_span from node 0), so that the
// platform layer answers the lock test before each node's transfer from the
// range this station holds instead of asking the kernel; a lock over node 0
// alone (the first call on a slot, a station that has not seen the header)
// excludes it just the same. No other lock is ever taken on a node.
//
// A hold (idx_hold) takes node 0 of several key areas of one master with one
// lock over the bytes of those areas, when they lie next to each other as the
// dictionary lays them out; until idx_release_hold the calls on those areas
// neither lock nor unlock node 0 themselves, but still read the header and
// every node afresh. Nothing but the lock's extent changes: no other station
// can write any of the areas while the hold lasts, and a hold that cannot be
// had at once (another station holds one of them, or the areas are not known
// to be neighbours) is not taken, and each call locks its own area as before.
//
// The killed-station mark. A change of records that changes keys (an add, a
// delete, a re-keying put) runs inside idx_hold_marked: the first key area is
// marked unusable ('Y') before its first write and unmarked after its last
// (the record, its keys and the file header), within the one hold. A station
// killed in between leaves the mark, which every open and every index call
// refuses (32) until kxkit reindex rebuilds the file's areas. The mark costs
// a read of the state byte and two one-byte writes inside the lock already
// held.
//
// Order of calls: idx_search, idx_insert and idx_delete each stand alone (they
// take and give back the lock and the work buffers themselves), inside a hold
// or not; holds do not nest. idx_free_node
// is legal only inside an insert or delete (it works on the current one);
// idx_finish ends the current insert or delete and is called by them.
//
// An insert or delete that fails for a reason other than 33 (key not found)
// reports the code and marks the index unusable ('Y'); from then on every
// search answers -32 and every insert or delete 32.
#pragma once

#include <cstdint>

inline constexpr int IDX_HEADER_SIZE = 32;
inline constexpr int IDX_NODE_HEAD = 6;   // key count and p0
inline constexpr int IDX_MAX_LEVELS = 9;  // no index may be higher
inline constexpr std::uint8_t IDX_USABLE = 'N';
inline constexpr std::uint8_t IDX_UNUSABLE = 'Y';
inline constexpr int IDX_STATE_OFFSET = 28;  // the state byte in node 0

// Message sections of the index routines.
inline constexpr int IDX_SECTION_INSERT = 2;
inline constexpr int IDX_SECTION_DELETE = 36;
inline constexpr int IDX_SECTION_SEARCH = 75;

// The index header in native order; idx_header_get/put convert the 32 bytes.
struct IndexHeader {
  std::int32_t next_free;
  std::int32_t in_use;
  std::int32_t capacity;
  std::int32_t carried12;
  std::int32_t root;
  std::int16_t height;
  std::int16_t key_len;
  std::int16_t max_keys;
  std::int16_t max_height;
  std::uint8_t state;
  std::uint8_t carried29[3];
};

void idx_header_get(const std::uint8_t* bytes, IndexHeader* header);
void idx_header_put(const IndexHeader& header, std::uint8_t* bytes);

// A view of one node's bytes (the layout above); it owns nothing. Keys and
// entries are numbered from 1, child pointers from 0.
class IndexNode {
 public:
  IndexNode(std::uint8_t* bytes, int key_len) : b_(bytes), k_(key_len), e_(key_len + 4) {}

  int count() const;
  void set_count(int n);
  std::int32_t child(int i) const;
  void set_child(int i, std::int32_t node);
  std::uint8_t* key(int i) const { return b_ + IDX_NODE_HEAD + (i - 1) * e_; }
  std::uint8_t* entry(int i) const { return key(i); }
  int entry_size() const { return e_; }
  bool is_free() const;  // first 6 bytes 0xFF
  std::uint8_t* bytes() const { return b_; }

 private:
  std::uint8_t* b_;
  int k_;
  int e_;
};

// The most keys a node of `node_size` bytes can hold with keys of `key_len`.
int idx_node_capacity(int node_size, int key_len);

// Searches the index of key slot `slot`. `key` holds key-length bytes per slot;
// the bytes after `sig_len` of the first slot are set to 0. Direction 0: the
// first key whose first sig_len bytes equal the search key's; 1: the first key
// greater than it; -1: the last key less than it; n > 1 (n < -1): up to |n|
// keys in ascending (descending) order after (before) the search key into |n|
// consecutive slots. The key found is copied over the search key (each
// further key into the next slot; when none follows, that slot's record
// number bytes are set to -33 and the fetch ends).
// Answers the record number found (> 0); for a multiple fetch, the number of
// slots filled, the marked one included; -33 none (also for an empty tree);
// -32 index unusable, without a root or with a count or node number that
// breaks the header; minus the header read code; 0 when a node cannot be read.
[[nodiscard]] std::int32_t idx_search(void* key, int sig_len, int direction, int slot);

// Inserts a complete key (key-length bytes). Answers 0; 31 no free node; 32
// index unusable, a node number or count out of range, or the maximum height
// exceeded; or a read, write or lock code. Waits while another station holds
// the header (6); any other lock answer is returned as it stands.
[[nodiscard]] int idx_insert(const void* key, int slot);

// Deletes a complete key. Answers 0; 33 not found (index unchanged); 32
// index unusable or a node that breaks the header; or a read, write or lock
// code. `key` may be overwritten (with the successor that took the key's
// place, or a separator removed from a parent).
[[nodiscard]] int idx_delete(void* key, int slot);

// Takes node 0 of the key areas in slots[0..n-1] (key-area slots of one master)
// with one lock when every area's extent is known from an earlier call and the
// areas lie next to each other; answers true when the hold was taken. Answers
// false, holding nothing, when they do not, when a hold is already active, or
// when the lock is not had at the first try (6 or any other code): the calls
// then lock their areas one by one as they always do.
bool idx_hold(const int* slots, int n);

// The hold of a change of records (lib/rec_op): as idx_hold, but it learns
// the extents of areas not seen yet from their headers; when another station
// holds any of the areas (6) it holds the first area alone, waiting
// (sys_delay) while another station holds that one, and the calls on the
// other areas lock them one by one as they do outside a hold. Once held, the first area
// (the lowest base: the one whose header every open reads) is marked: its
// state byte is read and, when 'N', set to 'Y' before the caller changes
// anything. Until the hold ends this station's calls on that area take the
// 'Y' for their own mark; every other station finds the area unusable from
// the moment a killed station's lock is gone. Answers 0 held (marked, or the
// area was unusable already); the read's or write's code (nothing held, a
// mark that may have been written stays); 11 when the areas are no
// neighbours of one master or a hold is active; another lock code.
[[nodiscard]] int idx_hold_marked(const int* slots, int n);

// Inside a marked hold: the change could not be completed or undone, so the
// end of the hold leaves the mark (kxkit reindex repairs the file).
void idx_keep_mark();

// Ends the hold taken by idx_hold or idx_hold_marked: the mark is taken away
// (state 'N' written back) unless idx_keep_mark or a failed change of the
// area (which marks it for good) kept it, then the lock is released. Answers
// 0, or the code of the write that would have unmarked (the area then stays
// marked); 0 without a hold.
int idx_release_hold();

// Inside an insert or delete: the number of a free node of the current key
// area, or -1 when every node is in use (a node that cannot be read counts as
// in use).
std::int32_t idx_free_node();

// Ends the current insert or delete: a failure other than 33 is reported
// (section 2 or 36, with the key file's name) and marks the index unusable; the
// header is written back when it changed; node 0 is unlocked and the work
// buffers freed. Answers the operation's code, or the header's write code when
// the operation itself succeeded.
[[nodiscard]] int idx_finish(int slot);

// Builds the key of the record in the record buffer of `data_slot` for key
// slot `key_slot` into `dest` (room for the key slot's node size) and sets
// `*len`; a key longer than a node is refused (35) before a byte is written; a negative record
// number builds the before-image from the key fields' saved copies (parts flagged 'P' always come
// from the current value). Answers 0, or 35 (after message 35 in section 53) when the key slot has
// no key-part table or a part is not a field of the data file's records.
[[nodiscard]] int idx_build_key(void* dest, std::int32_t recno, int data_slot, int key_slot,
                                int* len);
