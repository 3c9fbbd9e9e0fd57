// Record and region locks between stations (a forked second station), the lock
// table of the tracked operating-system types, and what reads and writes see of
// another station's locks.
#include "lib/lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/sys.h"
#include "platform/os_calls.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

constexpr int kLen = 16;

int table_entries() {
  int n = 0;
  for (const LockEntry* e : lock_table) n += e != nullptr;
  return n;
}

// A forked child starts with copies of this station's descriptors and lock
// table; a station of its own holds none of them. Closing the copies leaves the
// parent's files and locks as they are.
void fresh_station() {
  rec_close_all();
  for (LockEntry*& p : lock_table) p = nullptr;
}

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os_fault_clear();
    saved_type_ = sys_os_type;
    path_ = dir_.path() + "KXOE0102.DAT";
    std::ofstream f(path_, std::ios::binary);
    const std::string zeros(20 * kLen, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    f.close();
    slot_ = open_slot();
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
    sys_os_type = saved_type_;
    os_calls_reset();
    os_fault_clear();
  }

  // Opens the data file shared as a slot of module KXOE, company 01, file 2.
  int open_slot() {
    int s = -1;
    if (rec_open(path_.c_str(), 0, &s) != RC_OK) return -1;
    file_slots[s].rec_len = kLen;
    std::memcpy(file_slots[s].module, "KXOE", 5);
    std::memcpy(file_slots[s].company, "01", 3);
    file_slots[s].file_no = 2;
    return s;
  }

  TempDir dir_;
  std::string path_;
  int slot_ = -1;
  int saved_type_ = 5;
};

// A second station's view of record 3 while this one holds it, and after.
TEST_F(LockTest, ALockedRecordGives6ToAnotherStationUntilItIsUnlocked) {
  for (const int type : {5, 6, 7, 8, 9, 23}) {
    sys_os_type = type;
    ASSERT_EQ(lock_acquire_record(3, slot_), RC_OK) << type;
    ChildStation other([&](ChildStation& me) {
      fresh_station();
      const int s = open_slot();
      unsigned char buf[8 * kLen] = {};
      int fails = 0;
      fails += lock_acquire_record(3, s) != RC_LOCKED;
      fails += rec_read(buf, 3, kLen, s) != RC_LOCKED;
      fails += rec_write(buf, 3, kLen, s) != RC_LOCKED;
      fails += rec_read(buf, 0, 8 * kLen, s) != RC_LOCKED;  // a range across it
      fails += rec_read(buf, 2, kLen, s) != RC_OK;          // its neighbours are free
      fails += rec_read(buf, 4, kLen, s) != RC_OK;
      fails += lock_acquire_record(4, s) != RC_OK;
      me.signal();
      me.await();  // the holder unlocked
      fails += lock_acquire_record(3, s) != RC_OK;
      fails += rec_write(buf, 3, kLen, s) != RC_OK;
      return fails;
    });
    ASSERT_EQ(other.await(), '.');
    unsigned char buf[kLen] = {};
    EXPECT_EQ(rec_read(buf, 3, kLen, slot_), RC_OK);  // the holder reads its own record
    EXPECT_EQ(rec_read(buf, 4, kLen, slot_), RC_LOCKED);
    EXPECT_EQ(lock_release_record(3, slot_), RC_OK);
    other.signal();
    EXPECT_EQ(other.join(), 0) << type;
  }
}

// Four stations add to one counter record under its lock: no update is lost.
TEST_F(LockTest, StationsThatLockBeforeTheyUpdateLoseNoUpdate) {
  constexpr int kStations = 4;
  constexpr int kRounds = 300;
  std::vector<std::unique_ptr<ChildStation>> stations;
  for (int i = 0; i < kStations; ++i) {
    stations.push_back(std::make_unique<ChildStation>([&](ChildStation& me) {
      fresh_station();
      sys_os_type = i % 2 == 0 ? 5 : 6;  // untracked and tracked stations together
      const int s = open_slot();
      me.await();  // all start together
      for (int n = 0; n < kRounds; ++n) {
        int rc;
        while ((rc = lock_acquire_record(1, s)) == RC_LOCKED) {
        }
        if (rc != RC_OK) return 10;
        unsigned char buf[kLen];
        if (rec_read(buf, 1, kLen, s) != RC_OK) return 11;
        const int value = (buf[0] << 8) | buf[1];
        buf[0] = static_cast<unsigned char>((value + 1) >> 8);
        buf[1] = static_cast<unsigned char>(value + 1);
        if (rec_write(buf, 1, kLen, s) != RC_OK) return 12;
        (void)lock_release_record(1, s);
      }
      return 0;
    }));
  }
  for (auto& st : stations) st->signal();
  for (auto& st : stations) EXPECT_EQ(st->join(), 0);
  unsigned char buf[kLen];
  ASSERT_EQ(rec_read(buf, 1, kLen, slot_), RC_OK);
  EXPECT_EQ((buf[0] << 8) | buf[1], kStations * kRounds);
}

TEST_F(LockTest, AHolderThatExitsGivesItsLocksBack) {
  ChildStation other([&](ChildStation& me) {
    fresh_station();
    const int s = open_slot();
    const int rc = lock_acquire_record(5, s);
    me.signal();
    me.await();
    return rc;  // ends without unlocking
  });
  ASSERT_EQ(other.await(), '.');
  EXPECT_EQ(lock_acquire_record(5, slot_), RC_LOCKED);
  other.signal();
  EXPECT_EQ(other.join(), RC_OK);
  EXPECT_EQ(lock_acquire_record(5, slot_), RC_OK);
}

TEST_F(LockTest, LockingTwiceFromOneStationMakesOneEntryAndOneUnlockFreesIt) {
  sys_os_type = 6;
  ASSERT_EQ(lock_acquire_record(7, slot_), RC_OK);
  const long calls = os_fault_calls(OsCall::Fcntl);
  ASSERT_EQ(lock_acquire_record(7, slot_), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), calls);  // answered by the table
  EXPECT_EQ(table_entries(), 1);
  EXPECT_EQ(lock_release_record(7, slot_), RC_OK);
  EXPECT_EQ(table_entries(), 0);
  ChildStation other([&](ChildStation&) {
    fresh_station();
    return lock_acquire_record(7, open_slot());
  });
  EXPECT_EQ(other.join(), RC_OK);
}

TEST_F(LockTest, TheLockAfterTheLastTableEntryFailsWithoutSix) {
  sys_os_type = 6;
  std::vector<std::string> names;
  for (int r = 0; r < LOCK_TABLE_SIZE; ++r) ASSERT_EQ(lock_acquire_span(r, 1, slot_), RC_OK);
  EXPECT_EQ(table_entries(), LOCK_TABLE_SIZE);
  const int rc = lock_acquire_span(LOCK_TABLE_SIZE, 1, slot_);
  EXPECT_EQ(rc, RC_LOCK_TABLE_FULL);
  EXPECT_NE(rc, RC_LOCKED);
  EXPECT_EQ(lock_acquire_span(5, 1, slot_), RC_OK);  // one already held still answers 0
  // The refused byte was not locked; the held ones are.
  ChildStation other([&](ChildStation&) {
    fresh_station();
    const int s = open_slot();
    return (lock_acquire_span(LOCK_TABLE_SIZE, 1, s) == RC_OK ? 0 : 1) +
           (lock_acquire_span(99, 1, s) == RC_LOCKED ? 0 : 2);
  });
  EXPECT_EQ(other.join(), 0);
  lock_release_all();
  EXPECT_EQ(table_entries(), 0);
  EXPECT_EQ(lock_acquire_span(LOCK_TABLE_SIZE, 1, slot_), RC_OK);
}

TEST_F(LockTest, ReleaseAllGivesBackEveryTrackedLock) {
  sys_os_type = 8;  // every lock is listed, and still excludes the other stations
  ASSERT_EQ(lock_acquire_record(1, slot_), RC_OK);
  ASSERT_EQ(lock_acquire_record(2, slot_), RC_OK);
  ASSERT_EQ(lock_acquire_region(slot_, 1000, 4), 0);
  EXPECT_EQ(table_entries(), 3);
  ChildStation other([&](ChildStation& me) {
    fresh_station();
    const int s = open_slot();
    int fails = lock_acquire_record(2, s) != RC_LOCKED;
    me.signal();
    me.await();
    fails += lock_acquire_record(1, s) != RC_OK;
    fails += lock_acquire_record(2, s) != RC_OK;
    fails += lock_acquire_region(s, 1000, 4) != 0;
    return fails;
  });
  ASSERT_EQ(other.await(), '.');
  lock_release_all();
  EXPECT_EQ(table_entries(), 0);
  other.signal();
  EXPECT_EQ(other.join(), 0);
}

TEST_F(LockTest, PlainDosLocksAreNotEnteredInTheTable) {
  sys_os_type = 5;
  ASSERT_EQ(lock_acquire_record(1, slot_), RC_OK);
  ASSERT_EQ(lock_acquire_record(1, slot_), RC_OK);
  EXPECT_EQ(table_entries(), 0);
  lock_release_all();  // leaves untracked locks alone
  ChildStation held([&](ChildStation&) {
    fresh_station();
    return lock_acquire_record(1, open_slot());
  });
  EXPECT_EQ(held.join(), RC_LOCKED);
  EXPECT_EQ(lock_release_record(1, slot_), RC_OK);  // one unlock frees both
  ChildStation freed([&](ChildStation&) {
    fresh_station();
    return lock_acquire_record(1, open_slot());
  });
  EXPECT_EQ(freed.join(), RC_OK);
}

TEST_F(LockTest, AKeyAreaLockLandsAtBasePlusNodeTimesSize) {
  sys_os_type = 6;
  const int k = rec_free_slot();
  FileSlot& a = file_slots[k];
  a.handle = REC_HANDLE_AREA;
  a.type = 'K';
  a.use_count = slot_;
  a.area_base = 1000;
  a.rec_len = 64;
  std::memcpy(a.module, "KXOE", 5);
  std::memcpy(a.company, "01", 3);
  a.file_no = 3;
  file_slots[slot_].type = 'M';
  file_slots[slot_].use_count = 1;
  file_slots[slot_].key_slot[0] = k;
  ASSERT_EQ(lock_acquire_record(2, k), RC_OK);  // node 2: bytes 1128..1191
  ASSERT_EQ(table_entries(), 1);
  const LockEntry* e = nullptr;
  for (const LockEntry* p : lock_table) e = p != nullptr ? p : e;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->slot, k);
  EXPECT_EQ(e->offset, 1128);
  EXPECT_EQ(e->length, 64);
  ChildStation other([&](ChildStation&) {
    fresh_station();
    const int s = open_slot();
    int fails = lock_acquire_region(s, 1128, 1) != -1;
    fails += lock_error() != RC_LOCKED;
    fails += lock_acquire_region(s, 1191, 1) != -1;
    fails += lock_acquire_region(s, 1127, 1) != 0;
    fails += lock_acquire_region(s, 1192, 1) != 0;
    fails += lock_acquire_region(s, 128, 64) != 0;  // node 2 without the base
    return fails;
  });
  EXPECT_EQ(other.join(), 0);
}

TEST_F(LockTest, SlotsThatAreNotOpen) {
  EXPECT_EQ(lock_acquire_record(5, 30), RC_OK);  // nothing is locked
  EXPECT_EQ(lock_acquire_record(5, -1), RC_OK);
  EXPECT_EQ(lock_release_record(5, 30), RC_OK);
  EXPECT_EQ(lock_acquire_region(30, 0, 4), RC_NOT_OPEN);
  EXPECT_EQ(table_entries(), 0);
}

TEST_F(LockTest, SystemFailuresKeepTheirOwnCodes) {
  for (const int type : {5, 6}) {
    sys_os_type = type;
    os_fault_arm(OsCall::Fcntl, 1, OS_EIO);
    EXPECT_EQ(lock_acquire_record(1, slot_), RC_NOT_OPEN) << type;
    EXPECT_EQ(table_entries(), 0);  // a failed lock leaves no entry
    os_fault_arm(OsCall::Fcntl, 1, OS_EAGAIN);
    EXPECT_EQ(lock_acquire_record(1, slot_), RC_LOCKED) << type;
    os_fault_arm(OsCall::Fcntl, 1, OS_EINTR);
    EXPECT_EQ(lock_acquire_record(1, slot_), RC_OK) << type;  // retried
    EXPECT_EQ(lock_release_record(1, slot_), RC_OK);
    os_fault_clear();
  }
  EXPECT_EQ(lock_acquire_record(-2, slot_), RC_RANGE);
  EXPECT_EQ(lock_acquire_span(1, 0, slot_), RC_RANGE);
}

TEST_F(LockTest, LockNames) {
  LockEntry e;
  const int s = rec_free_slot();
  file_slots[s].handle = REC_HANDLE_MEMORY;
  std::memcpy(file_slots[s].module, "KXBL", 5);
  std::memcpy(file_slots[s].company, "02", 3);
  file_slots[s].file_no = 3;
  lock_make_entry(s, 1234567 * 10, 10, &e);
  EXPECT_STREQ(e.name, "KXBL02030001234567");
  EXPECT_EQ(e.name[LOCK_NAME_SIZE - 1], 0);
  EXPECT_EQ(e.offset, 12345670);
}

// Reads and writes test for other stations' locks with one system call, and
// not at all where none can exist.
TEST_F(LockTest, TransfersAskForLocksOnlyWhereAnotherStationCanHoldOne) {
  unsigned char buf[kLen] = {};
  os_fault_clear();
  ASSERT_EQ(rec_read(buf, 1, kLen, slot_), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 1);  // the test of the range
  EXPECT_EQ(os_fault_calls(OsCall::Pread), 1);
  ASSERT_EQ(lock_acquire_record(1, slot_), RC_OK);
  os_fault_clear();
  ASSERT_EQ(rec_read(buf, 1, kLen, slot_), RC_OK);
  ASSERT_EQ(rec_write(buf, 1, kLen, slot_), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 0);  // held here: no other can hold it
  ASSERT_EQ(lock_release_record(1, slot_), RC_OK);
  os_fault_clear();
  ASSERT_EQ(rec_read(buf, 1, kLen, slot_), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 1);  // released: asks again
  rec_close_all();
  int x = -1;
  ASSERT_EQ(rec_open(path_.c_str(), 1, &x), RC_OK);
  os_fault_clear();
  ASSERT_EQ(rec_read(buf, 1, kLen, x), RC_OK);
  EXPECT_EQ(os_fault_calls(OsCall::Fcntl), 0);  // exclusive: nobody else has it open
  EXPECT_EQ(os_fault_calls(OsCall::Pread), 1);
}

TEST_F(LockTest, ClosingAFileDropsItsTableEntries) {
  sys_os_type = 6;
  ASSERT_EQ(lock_acquire_record(4, slot_), RC_OK);
  EXPECT_EQ(table_entries(), 1);
  ASSERT_EQ(rec_close(slot_), RC_OK);
  EXPECT_EQ(table_entries(), 0);
  // The same slot number opened again must really lock, not answer from the table.
  slot_ = open_slot();
  ASSERT_EQ(lock_acquire_record(4, slot_), RC_OK);
  ChildStation other([&](ChildStation&) {
    fresh_station();
    return lock_acquire_record(4, open_slot());
  });
  EXPECT_EQ(other.join(), RC_LOCKED);
}

// The waiting lock's delays, counted; at the first one the holder (when there
// is one) is told to let the record go and answers once it has.
ChildStation* g_holder = nullptr;
int g_delays = 0;
int delay_and_release(long) {
  if (++g_delays == 1 && g_holder != nullptr) {
    g_holder->signal();
    (void)g_holder->await();
  }
  return 0;
}

// Another station holds record 3 and lets it go while this one waits: the
// waiting lock is granted after its delay, and holds the record.
TEST_F(LockTest, TheWaitingLockIsGrantedOnceTheHolderLetsTheRecordGo) {
  for (const int type : {5, 6}) {
    SCOPED_TRACE(type);
    sys_os_type = type;
    ChildStation holder([&](ChildStation& me) {
      fresh_station();
      const int s = open_slot();
      int fails = lock_acquire_record(3, s) != RC_OK;
      me.signal();
      me.await();  // the waiting station has been refused once
      fails += lock_release_record(3, s) != RC_OK;
      me.signal();
      me.await();  // the waiting station says it holds the record
      fails += lock_acquire_record(3, s) != RC_LOCKED;
      return fails;
    });
    ASSERT_EQ(holder.await(), '.');
    g_holder = &holder;
    g_delays = 0;
    os_calls.sleep_ns = delay_and_release;
    EXPECT_EQ(lock_acquire_record_wait(3, slot_), RC_OK);
    os_calls_reset();
    g_holder = nullptr;
    EXPECT_GE(g_delays, 1);
    holder.signal();
    EXPECT_EQ(holder.join(), 0);
    EXPECT_EQ(lock_release_record(3, slot_), RC_OK);
  }
}

// A header read meets another station's hold of record 0 (an add or a
// delete in progress) and waits for it instead of reporting it as locked.
TEST_F(LockTest, AHeaderReadWaitsWhileAnotherStationHoldsRecordZero) {
  ChildStation holder([&](ChildStation& me) {
    fresh_station();
    const int s = open_slot();
    int fails = lock_acquire_record(0, s) != RC_OK;
    me.signal();
    me.await();  // the reading station has been refused once
    fails += lock_release_record(0, s) != RC_OK;
    me.signal();
    return fails;
  });
  ASSERT_EQ(holder.await(), '.');
  g_holder = &holder;
  g_delays = 0;
  os_calls.sleep_ns = delay_and_release;
  RecordFileHeader h{};
  EXPECT_EQ(rec_read_header(&h, slot_), RC_OK);
  os_calls_reset();
  g_holder = nullptr;
  EXPECT_GE(g_delays, 1);
  EXPECT_EQ(holder.join(), 0);
}

// Only 6 is waited for: every other answer comes back without a delay.
TEST_F(LockTest, TheWaitingLockReturnsAnyOtherAnswerAtOnce) {
  struct Case {
    const char* name;
    int fault;  // fcntl errno of the first try, 0 none
    std::int32_t recno;
    int rc;
    int delays;
  } cases[] = {{"granted", 0, 2, RC_OK, 0},
               {"a failing lock call", OS_EIO, 2, RC_NOT_OPEN, 0},
               {"a record number out of range", 0, -2, RC_RANGE, 0},
               {"busy once, then granted", OS_EAGAIN, 2, RC_OK, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os_fault_clear();
    if (c.fault != 0) os_fault_arm(OsCall::Fcntl, 1, c.fault);
    g_delays = 0;
    os_calls.sleep_ns = delay_and_release;
    EXPECT_EQ(lock_acquire_record_wait(c.recno, slot_), c.rc);
    os_calls_reset();
    EXPECT_EQ(g_delays, c.delays);
    lock_release_all();
    (void)lock_release_record(2, slot_);
  }
}

}  // namespace
