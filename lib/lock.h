// Record and region locking between stations, and the lock table.
//
// A lock covers the byte region of one record of a file slot: record number x
// record length, for record length bytes. A key area's regions lie inside its
// master's file: they are locked through the master's descriptor at the area's
// base + node number x node size. Every lock ends in the platform's OFD write
// lock of exactly that range (platform/os_lock.h), which excludes every other
// open file of the same file (every other station); a read or write of a range
// that another station holds answers 6 (lib/rec.h).
//
// Lock methods by operating-system type (sys_os_type, lib/sys.h):
//   5 (plain DOS), 19 and any type not listed  the OFD lock, not entered in
//                                              the table (released by an unlock
//                                              or by closing the file)
//   6 NetWare, 7 Alloy, 8, 9, 23 Concurrent    entered in the lock table first,
//                                              then the OFD lock
// A tracked lock that this station already holds is answered from the table
// without a system call; one unlock frees it. lock_release_all gives back every
// tracked lock; it runs at every program end before the slots are closed.
//
// Lock table: LOCK_TABLE_SIZE pointers to LockEntry blocks from the memory pool,
// null where free. A full table or an empty pool refuses the lock with its own
// code (RC_LOCK_TABLE_FULL, RC_NO_MEMORY), never 6, so no caller retries it for
// ever. Every attempt is one try; callers decide whether to retry on 6.
//
// Order: open the slot (lib/rec.h), lock, read/write, unlock (or program end).
#pragma once

#include <cstdint>

inline constexpr int LOCK_TABLE_SIZE = 100;
inline constexpr int LOCK_NAME_SIZE = 64;

// One held lock of the table. Two entries are the same lock when all fields are
// equal. name: "%s%s%02d%010ld" of module, company, file number and record
// number (offset / length), NUL-filled.
struct LockEntry {
  int slot;
  std::int32_t offset;  // byte offset in the file (a key area's includes its base)
  int length;
  char name[LOCK_NAME_SIZE];
};

extern LockEntry* lock_table[LOCK_TABLE_SIZE];

// Locks one record of the slot with the slot's record length: lock_acquire_span;
// 34 (nothing locked) for a record above a master's capacity, where its key
// areas lie (rec_layout_capacity).
[[nodiscard]] int lock_acquire_record(std::int32_t recno, int slot);
// The waiting form: lock_acquire_record tried again, with sys_delay between
// tries, for as long as another station holds the record (6). Any other
// answer (0, a full table, a bad handle, ...) comes back at once.
[[nodiscard]] int lock_acquire_record_wait(std::int32_t recno, int slot);
// Unlocks it; always 0.
int lock_release_record(std::int32_t recno, int slot);

// Locks the region recno x len for len bytes. 0 on success (also when the slot
// is not open: nothing is locked); 6 when another station holds any of it;
// RC_LOCK_TABLE_FULL when the table is full; RC_NO_MEMORY when the pool is;
// 34 for a region beyond 2 GB; 12 bad handle; 11 any other system failure.
[[nodiscard]] int lock_acquire_span(std::int32_t recno, int len, int slot);
// Unlocks that region. 0 (also when the slot is not open), or the unlock's code.
int lock_release_span(std::int32_t recno, int len, int slot);

// Lock or unlock the region [offset, offset + len) of the slot (a key area adds
// its base and uses its master's descriptor); sets the slot's position to the
// offset first. 0; 11 the slot is not open; -1 failed (lock_error says why).
[[nodiscard]] int lock_acquire_region(int slot, std::int32_t offset, int len);
int lock_release_region(int slot, std::int32_t offset, int len);

// The library code of the last -1 of lock_acquire_region / lock_os_call (6
// conflict, RC_LOCK_TABLE_FULL, RC_NO_MEMORY, or the mapped system error), and
// the system errno behind it (0 when there is none).
int lock_error();
int lock_errno();

// The tracked lock or unlock of an absolute region of the slot's file (offset
// already includes a key area's base). Lock: 0 (also when the table already holds
// it), -1 failed. Unlock: removes the entry, asks the system, always 0.
[[nodiscard]] int lock_os_call(int slot, std::int32_t offset, int len, bool unlock);

// Enters a lock: the existing entry when the same lock is held (status 0); else
// a copy in a new pool block, null and status 0; status -1 when the table is full
// or the pool has no room (lock_error tells which).
LockEntry* lock_table_add(const LockEntry& entry, int* status);

// Frees the first table entry equal to `entry`; -1 (the failure value the lock
// paths pass on).
int lock_table_remove(const LockEntry& entry);

// Fills `entry` for a region of a slot (name as above).
void lock_make_entry(int slot, std::int32_t offset, int len, LockEntry* entry);

// Unlocks every lock of the table (program end, exit).
void lock_release_all();

// Drops the table entries of a slot whose descriptor is being closed (its OFD
// locks go with the descriptor); called by rec_close.
void lock_forget_slot(int slot);
