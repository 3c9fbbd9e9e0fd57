// Record files and slots: create, open and share modes between stations, reads
// and writes at record offsets, the free mark, the header bytes, close by use
// count, the binary searches and the mapping of system errors.
#include "lib/rec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/rc.h"
#include "platform/os_calls.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The stream closes when the function returns, so the bytes are in the file before a test opens it
// through a slot.
void write_file(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Reads past the slot layer, straight from the file system. A missing file comes back as an empty
// vector, so an empty result alone does not prove that the file exists.
Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A forked child starts with copies of this station's descriptors and lock
// table; a station of its own holds none of them. Closing the copies leaves the
// parent's files and locks as they are.
void fresh_station() {
  // The entries are dropped without an unlock: they are the forked copy of the parent's table, and
  // the locks they describe belong to the parent.
  rec_close_all();
  for (LockEntry*& p : lock_table) p = nullptr;
}

// file_slots and the armed faults are global to the process, so a slot left open would carry over
// into the next test. Checks such as rec_free_slot() == 0 rely on TearDown having emptied the
// table.
class RecTest : public ::testing::Test {
 protected:
  void SetUp() override { os_fault_clear(); }
  void TearDown() override {
    // Faults are cleared before the slots are closed, so a fault still armed when a test stopped
    // early at a failed ASSERT cannot disturb the closes.
    os_fault_clear();
    rec_close_all();
  }
  // Adds no separator of its own between the directory and the name.
  std::string file(const char* name) const { return dir.path() + name; }

  // A file of `count` records of `len` bytes, record n filled with byte n.
  std::string make_records(const char* name, int count, int len) {
    // Records are numbered from 0, and the fill byte equals the record number, so one byte read
    // back tells which record it came from. This holds up to count 256, where the byte would start
    // again at 0.
    Bytes b;
    for (int n = 0; n < count; ++n) b.insert(b.end(), static_cast<std::size_t>(len), n);
    write_file(file(name), b);
    return file(name);
  }

  // Destroyed after TearDown has run, so the slots are closed before the directory object goes.
  TempDir dir;
};

// ---- create, delete, open ----

TEST_F(RecTest, CreateWithoutReplaceOnAnExistingFileGives2AndLeavesItAlone) {
  write_file(file("OLD.DAT"), {1, 2, 3});
  // Starts at a value other than -1, so the -1 checked below must have been stored by rec_create.
  int slot = 7;
  EXPECT_EQ(rec_create(file("OLD.DAT").c_str(), 0, &slot), RC_EXISTS);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(read_file(file("OLD.DAT")), (Bytes{1, 2, 3}));
  EXPECT_EQ(rec_free_slot(), 0);  // no slot taken
}

TEST_F(RecTest, CreateWithReplaceEmptiesTheFileAndHoldsItExclusively) {
  write_file(file("OLD.DAT"), {1, 2, 3});
  int slot = -1;
  ASSERT_EQ(rec_create(file("OLD.DAT").c_str(), 1, &slot), RC_OK);
  EXPECT_TRUE(read_file(file("OLD.DAT")).empty());
  EXPECT_NE(file_slots[slot].open_flags, 0);
  // The child's return value is what join() hands back. Its open asks for shared use (flags 0) and
  // is still refused, which shows that the creating slot holds the file exclusively.
  ChildStation other([&](ChildStation&) {
    fresh_station();
    int s = -1;
    return rec_open(file("OLD.DAT").c_str(), 0, &s);
  });
  EXPECT_EQ(other.join(), RC_FILE_LOCKED);
}

TEST_F(RecTest, OnlyTheFileNamePartIsUpperCased) {
  // The directory keeps its lower-case name. If the whole path were folded, the create would look
  // for a directory LOWER, which does not exist on a case-sensitive file system.
  std::filesystem::create_directory(dir.path() + "lower");
  int slot = -1;
  const std::string path = dir.path() + "lower/kxoe01.dat";
  ASSERT_EQ(rec_create(path.c_str(), 0, &slot), RC_OK);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "lower/KXOE01.DAT"));
  ASSERT_EQ(rec_close(slot), RC_OK);
  ASSERT_EQ(rec_open(path.c_str(), 0, &slot), RC_OK);  // found again under the same name
  ASSERT_EQ(rec_close(slot), RC_OK);
  // Delete folds the name as create and open do, so the lower-case path removes KXOE01.DAT. The
  // second delete then finds nothing.
  EXPECT_EQ(rec_delete_file(path.c_str()), RC_OK);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "lower/KXOE01.DAT"));
  EXPECT_EQ(rec_delete_file(path.c_str()), RC_NOT_FOUND);
}

// A copy renamed into place while another station holds the file is
// refused, and goes in once that station has let the file go; a station that
// opens the file afterwards reads the copy whole.
TEST_F(RecTest, ACopyIsRenamedIntoPlaceOnlyWhenNoStationHoldsTheFile) {
  // The two files differ in length as well as content, 3 bytes against 4, so a mixture of old and
  // new could not pass for either.
  write_file(file("KXBL01FR.DAT"), {1, 1, 1});
  write_file(file("KXBL01FR.TMP"), {2, 2, 2, 2});
  // The child opens the file, signals, and keeps it open until the parent signals back. The
  // refused rename therefore runs while the file is certainly held.
  ChildStation other([&](ChildStation& me) {
    fresh_station();
    int s = -1;
    const int rc = rec_open(file("KXBL01FR.DAT").c_str(), 0, &s);
    me.signal();
    me.await();
    // A failed open is moved up by 100, so it cannot be taken for a result of rec_close.
    return rc == RC_OK ? rec_close(s) : 100 + rc;
  });
  ASSERT_EQ(other.await(), '.');
  EXPECT_EQ(rec_rename(file("KXBL01FR.TMP").c_str(), file("KXBL01FR.DAT").c_str()), RC_FILE_LOCKED);
  EXPECT_EQ(read_file(file("KXBL01FR.DAT")), (Bytes{1, 1, 1}));
  other.signal();
  ASSERT_EQ(other.join(), RC_OK);
  // A failing rename keeps its system's answer and both files.
  os_fault_arm(OsCall::Rename, 1, EXDEV);
  EXPECT_EQ(rec_rename(file("KXBL01FR.TMP").c_str(), file("KXBL01FR.DAT").c_str()), RC_NO_DRIVE);
  EXPECT_EQ(read_file(file("KXBL01FR.DAT")), (Bytes{1, 1, 1}));
  os_fault_clear();
  // The child has ended and the fault is cleared, so the same call that was refused twice now goes
  // through.
  ASSERT_EQ(rec_rename(file("KXBL01FR.TMP").c_str(), file("KXBL01FR.DAT").c_str()), RC_OK);
  int slot = -1;
  ASSERT_EQ(rec_open(file("KXBL01FR.DAT").c_str(), 0, &slot), RC_OK);
  // Four bytes, one more than the old file had: a read of the old content would come back short.
  Bytes got(4);
  EXPECT_EQ(rec_read(got.data(), 0, 4, slot), RC_OK);
  EXPECT_EQ(got, (Bytes{2, 2, 2, 2}));
  EXPECT_FALSE(std::filesystem::exists(file("KXBL01FR.TMP")));
  ASSERT_EQ(rec_close(slot), RC_OK);
  EXPECT_EQ(rec_rename(file("KXBL01FR.TMP").c_str(), file("KXBL01FR.DAT").c_str()), RC_NOT_FOUND);
}

// A missing directory gives the same code as a missing file, and neither attempt uses up a slot.
// The output slot is set to -1 on failure, replacing the 3 it starts with.
TEST_F(RecTest, OpenOfAMissingFileGives1AndTakesNoSlot) {
  int slot = 3;
  EXPECT_EQ(rec_open(file("NONE.DAT").c_str(), 0, &slot), RC_NOT_FOUND);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(rec_open((dir.path() + "nodir/X.DAT").c_str(), 0, &slot), RC_NOT_FOUND);
  EXPECT_EQ(rec_free_slot(), 0);
}

TEST_F(RecTest, OpenWithEverySlotTakenGives13) {
  const std::string path = make_records("A.DAT", 1, 8);
  int slot = -1;
  // Opening the same path again takes a further slot rather than sharing the first, so one file is
  // enough to fill the table.
  for (int i = 0; i < REC_SLOT_COUNT; ++i) ASSERT_EQ(rec_open(path.c_str(), 0, &slot), RC_OK);
  EXPECT_EQ(rec_free_slot(), -1);
  EXPECT_EQ(rec_open(path.c_str(), 0, &slot), RC_TOO_MANY);
  EXPECT_EQ(slot, -1);
  ASSERT_EQ(rec_close(10), RC_OK);
  // Slot 10 is the single free one here, so it must be the one found.
  EXPECT_EQ(rec_free_slot(), 10);
}

// Share modes between two stations: what the second one gets from its open.
TEST_F(RecTest, ShareModesBetweenStations) {
  const std::string path = make_records("S.DAT", 2, 8);
  struct Case {
    int first_flags, second_flags, expected;
  } cases[] = {
      {1, 0, RC_FILE_LOCKED},  // shared against exclusive
      {1, 1, RC_FILE_LOCKED},
      {0, 1, RC_FILE_LOCKED},  // exclusive against shared
      {0, 0, RC_OK},
  };
  for (const Case& c : cases) {
    int slot = -1;
    // The parent opens before the child is started, so the order of the two opens is fixed in each
    // case.
    ASSERT_EQ(rec_open(path.c_str(), c.first_flags, &slot), RC_OK);
    ChildStation other([&](ChildStation&) {
      fresh_station();
      int s = -1;
      const int rc = rec_open(path.c_str(), c.second_flags, &s);
      // Folds two checks into one number: 0 for an open with a valid slot, 99 for an open without
      // one, 98 for a refusal that left the slot other than -1, and otherwise the refusal's code.
      return rc == RC_OK ? (s >= 0 ? 0 : 99) : (s == -1 ? rc : 98);
    });
    EXPECT_EQ(other.join(), c.expected) << c.first_flags << " then " << c.second_flags;
    ASSERT_EQ(rec_close(slot), RC_OK);
  }
  // Once the exclusive holder closed, the other station gets in.
  int slot = -1;
  ASSERT_EQ(rec_open(path.c_str(), 1, &slot), RC_OK);
  // The child is forked while the parent holds the file, so it drops its inherited copies first
  // and then waits. The parent signals after its close, and the open is tried with the exclusive
  // hold gone.
  ChildStation other([&](ChildStation& me) {
    fresh_station();
    me.await();
    int s = -1;
    return rec_open(path.c_str(), 0, &s);
  });
  ASSERT_EQ(rec_close(slot), RC_OK);
  other.signal();
  EXPECT_EQ(other.join(), RC_OK);
}

// ---- reads and writes ----

TEST_F(RecTest, RecordNLiesAtNTimesTheLength) {
  int slot = -1;
  ASSERT_EQ(rec_create(file("R.DAT").c_str(), 0, &slot), RC_OK);
  const unsigned char a[4] = {'a', 'b', 'c', 'd'};
  const unsigned char b[4] = {1, 2, 3, 4};
  ASSERT_EQ(rec_write(a, 0, 4, slot), RC_OK);
  // Record 2 starts at 2 * 4 = 8 while the file ends at 4. Bytes 4 to 7 are never written, and the
  // system reads such a gap as zeros.
  ASSERT_EQ(rec_write(b, 2, 4, slot), RC_OK);
  EXPECT_EQ(read_file(file("R.DAT")), (Bytes{'a', 'b', 'c', 'd', 0, 0, 0, 0, 1, 2, 3, 4}));
  unsigned char got[4] = {};
  ASSERT_EQ(rec_read(got, 2, 4, slot), RC_OK);
  EXPECT_EQ(std::memcmp(got, b, 4), 0);
}

TEST_F(RecTest, ReadsBeyondTheEndGive5) {
  const std::string path = make_records("E.DAT", 3, 10);  // 30 bytes
  int slot = -1;
  ASSERT_EQ(rec_open(path.c_str(), 0, &slot), RC_OK);
  unsigned char buf[10];
  // 0xEE occurs in none of the records, so a byte that still holds it was not touched by the read.
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_EQ(rec_read(buf, 3, 10, slot), RC_SHORT);   // starts at the end
  EXPECT_EQ(rec_read(buf, 40, 10, slot), RC_SHORT);  // far beyond
  EXPECT_EQ(buf[0], 0xEE);
  EXPECT_EQ(rec_read(buf, 2, 12, slot), RC_SHORT);  // 24..35: ends past the end
  EXPECT_EQ(buf[0], 2);                             // the part it got: bytes 24..29
  EXPECT_EQ(buf[5], 2);
  EXPECT_EQ(buf[6], 0xEE);
  EXPECT_EQ(rec_test_free(5, 10, slot), RC_SHORT);  // beyond the end is not "free"
}

TEST_F(RecTest, PositionReadsFollowSeeksAndAdvance) {
  const std::string path = make_records("P.DAT", 4, 4);
  int slot = -1;
  ASSERT_EQ(rec_open(path.c_str(), 0, &slot), RC_OK);
  unsigned char buf[4];
  // The seek takes a byte offset, not a record number: 4 is the start of record 1. The first read
  // moves the position on to 8, so the second one gets record 2.
  ASSERT_EQ(rec_seek(slot, 4), RC_OK);
  ASSERT_EQ(rec_read(buf, REC_AT_POSITION, 4, slot), RC_OK);
  EXPECT_EQ(buf[0], 1);
  ASSERT_EQ(rec_read(buf, REC_AT_POSITION, 4, slot), RC_OK);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(rec_seek(slot, -1), RC_NOT_OPEN);
  ASSERT_EQ(rec_close(slot), RC_OK);

  // Opened "at end": a write at the position appends.
  ASSERT_EQ(rec_open(path.c_str(), 1 | REC_OPEN_AT_END, &slot), RC_OK);
  const unsigned char tail[2] = {9, 9};
  // The file has 4 * 4 = 16 bytes, so the two new ones land at 16 and 17 and the size becomes 18.
  ASSERT_EQ(rec_write(tail, REC_AT_POSITION, 2, slot), RC_OK);
  EXPECT_EQ(read_file(path).size(), 18u);
  EXPECT_EQ(read_file(path)[16], 9);
}

TEST_F(RecTest, SlotsWithoutAnOpenFile) {
  unsigned char buf[4] = {};
  EXPECT_EQ(rec_read(buf, 1, 4, -1), RC_NOT_OPEN);
  EXPECT_EQ(rec_read(buf, 1, 4, REC_SLOT_COUNT), RC_NOT_OPEN);
  EXPECT_EQ(rec_write(buf, 1, 4, 5), RC_NOT_OPEN);  // free slot
  EXPECT_EQ(rec_seek(5, 0), RC_NOT_OPEN);
  // Closing a slot number outside the table succeeds and does nothing, while a read or write there
  // fails. A caller can thus close a slot variable that was never filled.
  EXPECT_EQ(rec_close(-4), RC_OK);
  EXPECT_EQ(rec_close(REC_SLOT_COUNT), RC_OK);
  // A memory-only slot has no descriptor to read through.
  file_slots[5].handle = REC_HANDLE_MEMORY;
  EXPECT_EQ(rec_read(buf, 1, 4, 5), RC_BAD_HANDLE);
  EXPECT_EQ(rec_close(5), RC_OK);
  EXPECT_EQ(file_slots[5].handle, REC_HANDLE_FREE);
}

TEST_F(RecTest, AKeyAreaReadsAndWritesThroughItsMasterAtItsBase) {
  const std::string path = make_records("K.DAT", 8, 16);  // 128 bytes
  int m = -1;
  ASSERT_EQ(rec_open(path.c_str(), 0, &m), RC_OK);
  file_slots[m].type = 'M';
  file_slots[m].use_count = 1;
  const int k = rec_free_slot();
  file_slots[k].handle = REC_HANDLE_AREA;
  file_slots[k].type = 'K';
  // For a key area use_count is not a count: it holds the slot number of the master whose
  // descriptor the area reads and writes through.
  file_slots[k].use_count = m;
  // Record n of the area lies at 48 + n * 8 in the master's file, so record 1 is at 56 and record
  // 2 at 64.
  file_slots[k].area_base = 48;
  file_slots[k].rec_len = 8;
  file_slots[m].key_slot[0] = k;
  unsigned char node[8];
  ASSERT_EQ(rec_read(node, 1, 8, k), RC_OK);  // bytes 56..63: record 3 of the master
  EXPECT_EQ(node[0], 3);
  // Six bytes of 0xFF are the free mark. The two zeros after it show that the rest of the record
  // does not count.
  const unsigned char mark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  ASSERT_EQ(rec_write(mark, 2, 8, k), RC_OK);  // bytes 64..71
  EXPECT_EQ(rec_is_free(2, k), RC_OK);
  EXPECT_EQ(rec_is_free(1, k), RC_IN_USE);
  const Bytes b = read_file(path);
  // The bytes on both sides of 64 to 71 keep their fill, 3 before and 4 after, so the write stayed
  // within its 8 bytes.
  EXPECT_EQ(b[63], 3);
  EXPECT_EQ(b[64], 0xFF);
  EXPECT_EQ(b[70], 0);
  EXPECT_EQ(b[72], 4);
}

TEST_F(RecTest, SystemFailuresOfTransfersKeepTheirCodes) {
  const std::string path = make_records("F.DAT", 2, 8);
  int slot = -1;
  ASSERT_EQ(rec_open(path.c_str(), 1, &slot), RC_OK);
  unsigned char buf[8] = {};
  // Count 1 makes the next call of that kind fail. Each fault here is used up by the transfer that
  // follows it.
  os_fault_arm(OsCall::Pwrite, 1, OS_ENOSPC);
  EXPECT_EQ(rec_write(buf, 1, 8, slot), RC_DISK_FULL);
  os_fault_arm(OsCall::Pread, 1, OS_EIO);
  EXPECT_EQ(rec_read(buf, 1, 8, slot), RC_NOT_OPEN);  // unknown: reported, 11
  // The fault hits the first pread alone, so the repeated call reaches the file and the caller
  // sees plain success.
  os_fault_arm(OsCall::Pread, 1, OS_EINTR);
  EXPECT_EQ(rec_read(buf, 1, 8, slot), RC_OK);  // interrupted reads are retried
  EXPECT_EQ(buf[0], 1);
}

// ---- free mark, buffer, header ----

TEST_F(RecTest, TheFreeMarkIsSixBytesOfFF) {
  // Four records of 10 bytes, 0 to 3. Record 4 would start at 40, exactly the end of the file, and
  // so gives RC_SHORT instead of a free or in-use answer.
  Bytes b(40, 0);
  std::memset(b.data() + 10, 0xFF, 6);  // record 1: free, rest 0
  std::memset(b.data() + 20, 0xFF, 5);  // record 2: five only
  std::memset(b.data() + 30, 0xFF, 10);
  b[30] = 0xFE;  // record 3: all but the first
  write_file(file("M.DAT"), b);
  int slot = -1;
  ASSERT_EQ(rec_open(file("M.DAT").c_str(), 0, &slot), RC_OK);
  // rec_is_free takes its length from the slot, so rec_len must be set first; rec_test_free is
  // given the length by its caller.
  file_slots[slot].rec_len = 10;
  EXPECT_EQ(rec_is_free(1, slot), RC_OK);
  EXPECT_EQ(rec_is_free(2, slot), RC_IN_USE);
  EXPECT_EQ(rec_is_free(3, slot), RC_IN_USE);
  EXPECT_EQ(rec_is_free(0, slot), RC_IN_USE);
  EXPECT_EQ(rec_test_free(4, 10, slot), RC_SHORT);
}

TEST_F(RecTest, ClearBufferFillsTheRecordLengthWithFF) {
  unsigned char record[12];
  std::memset(record, 0, sizeof record);
  // The slot reaches the record buffer through its field list, which ends at the entry with -1 and
  // 0xFF.
  FieldEntry fields[2] = {{1, 2, 'T', record, nullptr, 10, 'X'},
                          {-1, 0xFF, 0, nullptr, nullptr, 0, 0}};
  file_slots[4].handle = REC_HANDLE_MEMORY;
  file_slots[4].fields = fields;
  file_slots[4].rec_len = 10;
  rec_clear_buffer(4);
  EXPECT_EQ(record[0], 0xFF);
  EXPECT_EQ(record[9], 0xFF);
  EXPECT_EQ(record[10], 0);  // the save area behind the record is not touched
  // The list lies on the stack, so it is taken off the slot before the close, which clears a
  // slot's field list.
  file_slots[4].fields = nullptr;
  EXPECT_EQ(rec_close(4), RC_OK);
}

TEST_F(RecTest, HeaderNumbersAreBigEndian) {
  write_file(file("H.DAT"), {0x00, 0x00, 0x00, 0x07,  // next free 7
                             0x00, 0x00, 0x01, 0x02,  // 258 in use
                             0x01, 0x02, 0x03, 0x04,  // capacity 16909060
                             0xFF, 0xFF, 0xFF, 0xFE,  // highest -2 (signed)
                             'c',  'o',  'n',  't'});
  int slot = -1;
  ASSERT_EQ(rec_open(file("H.DAT").c_str(), 0, &slot), RC_OK);
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, slot), RC_OK);
  EXPECT_EQ(h.next_free, 7);
  EXPECT_EQ(h.in_use, 258);
  EXPECT_EQ(h.capacity, 16909060);
  EXPECT_EQ(h.highest, -2);
  // Six bytes cannot hold the four 4-byte numbers, so the header read comes back short.
  write_file(file("SHORT.DAT"), {0, 0, 0, 1, 0, 0});
  ASSERT_EQ(rec_open(file("SHORT.DAT").c_str(), 0, &slot), RC_OK);
  EXPECT_EQ(rec_read_header(&h, slot), RC_SHORT);
}

TEST_F(RecTest, FileNameForMessages) {
  file_slots[2].handle = REC_HANDLE_MEMORY;
  // The copied length takes in the terminating zero. The file number is written with two digits, 7
  // as 07. No file is open: the name is built from the slot's entries alone.
  std::memcpy(file_slots[2].module, "KXOE", 5);
  std::memcpy(file_slots[2].company, "01", 3);
  file_slots[2].file_no = 7;
  EXPECT_STREQ(rec_file_name(2), "KXOE0107.DAT");
}

// ---- slots shared by use count ----

TEST_F(RecTest, AMasterOpenedByThreeListsClosesAtTheThirdCloseWithItsKeyAreas) {
  const std::string path = make_records("KXOE0102.DAT", 4, 8);
  int m = -1;
  ASSERT_EQ(rec_open(path.c_str(), 0, &m), RC_OK);
  FileSlot& s = file_slots[m];
  s.type = 'M';
  std::memcpy(s.module, "KXOE", 5);
  std::memcpy(s.company, "01", 3);
  s.file_no = 2;
  s.rec_len = 8;
  s.use_count = 3;  // three lists
  // Buffer and field lists come from mem_alloc and stay on their slots. The test does not free
  // them itself; the last close clears the slots that hold them.
  auto* buffer = static_cast<std::uint8_t*>(mem_alloc(8));
  auto* fields = static_cast<FieldEntry*>(mem_alloc(2 * sizeof(FieldEntry)));
  fields[0] = {1, 2, 'T', buffer, nullptr, 8, 'X'};
  fields[1] = {-1, 0xFF, 0, nullptr, nullptr, 0, 0};
  s.fields = fields;
  int areas[2];
  for (int i = 0; i < 2; ++i) {
    areas[i] = rec_free_slot();
    FileSlot& a = file_slots[areas[i]];
    a.handle = REC_HANDLE_AREA;
    a.type = 'K';
    // Points back to the master. This is how the close of an area further down finds the count it
    // has to lower.
    a.use_count = m;
    std::memcpy(a.module, "KXOE", 5);
    std::memcpy(a.company, "01", 3);
    a.file_no = static_cast<std::uint8_t>(3 + i);
    a.fields = static_cast<FieldEntry*>(mem_alloc(sizeof(FieldEntry)));
    s.key_slot[i] = areas[i];
  }
  EXPECT_EQ(rec_find_slot("KXOE", "01", 2), m);
  EXPECT_EQ(rec_find_slot("KXOE", "00", 3), areas[0]);  // "00" matches any company
  EXPECT_EQ(rec_find_slot("KXOE", "02", 2), -1);
  EXPECT_EQ(rec_find_slot("KXBL", "01", 2), -1);

  // The master's count goes from 3 to 2 here and to 1 with the area's close, so file and areas
  // must still be open afterwards.
  ASSERT_EQ(rec_close(m), RC_OK);
  ASSERT_EQ(rec_close(areas[1]), RC_OK);  // a key area's close counts for its master
  EXPECT_EQ(file_slots[m].handle, s.handle);
  EXPECT_GE(file_slots[m].handle, 0);
  EXPECT_EQ(file_slots[m].use_count, 1);
  // Another station's exclusive open tells whether the file is still open here.
  const auto exclusive_elsewhere = [&] {
    // An exclusive open is refused while any other station has the file open. The child closes its
    // inherited copies first, so the answer depends on the parent's descriptor.
    ChildStation other([&](ChildStation&) {
      fresh_station();
      int x = -1;
      return rec_open(path.c_str(), 1, &x);
    });
    return other.join();
  };
  EXPECT_EQ(exclusive_elsewhere(), RC_FILE_LOCKED);  // still open

  // The count reaches 0, and the master takes both areas with it although one of them was never
  // closed by itself.
  ASSERT_EQ(rec_close(m), RC_OK);  // the third
  for (const int i : {m, areas[0], areas[1]}) {
    const FileSlot& f = file_slots[i];
    EXPECT_EQ(f.handle, REC_HANDLE_FREE);
    EXPECT_EQ(f.fields, nullptr);
    EXPECT_EQ(f.file_no, 0xFF);
    EXPECT_EQ(f.type, 0);
    EXPECT_EQ(f.use_count, -1);
    EXPECT_EQ(f.module[0], 0);
    EXPECT_EQ(f.key_slot[0], -1);
    EXPECT_EQ(f.key_file[6], 0xFF);
  }
  EXPECT_EQ(rec_find_slot("KXOE", "01", 2), -1);
  EXPECT_EQ(exclusive_elsewhere(), RC_OK);  // the descriptor is closed
}

TEST_F(RecTest, CloseListClosesEveryEntryUpToFileNumberZero) {
  const std::string path = make_records("L.DAT", 1, 8);
  int a = -1, b = -1, c = -1;
  ASSERT_EQ(rec_open(path.c_str(), 0, &a), RC_OK);
  ASSERT_EQ(rec_open(path.c_str(), 0, &b), RC_OK);
  ASSERT_EQ(rec_open(path.c_str(), 0, &c), RC_OK);
  // The third entry points to an open slot, but its file number 0 ends the list, so that slot must
  // survive.
  FileListEntry list[] = {{1, 0, &a}, {2, 0, &b}, {0, 0, &c}};
  EXPECT_EQ(rec_close_list(list), RC_OK);
  EXPECT_EQ(file_slots[a].handle, REC_HANDLE_FREE);
  EXPECT_EQ(file_slots[b].handle, REC_HANDLE_FREE);
  EXPECT_GE(file_slots[c].handle, 0);
}

// ---- binary search ----

// Records of 8 bytes: a 2-byte key at offset 3, the record number at 0. Record 0
// is the header; free records are 0xFF.
class RecSearchTest : public RecTest {
 protected:
  static constexpr int kLen = 8;
  void build(const std::vector<const char*>& keys) {  // nullptr: a free record
    Bytes b(kLen, 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The filler 'x' differs from the key bytes, so a comparison at a wrong offset would not
      // match by chance.
      Bytes r(kLen, 'x');
      if (keys[i] == nullptr) {
        std::fill(r.begin(), r.end(), 0xFF);
      } else {
        // Byte 0 carries the record's own number, which lets search() check that the buffer holds
        // the record whose number was returned.
        r[0] = static_cast<unsigned char>(i + 1);
        r[3] = static_cast<unsigned char>(keys[i][0]);
        r[4] = static_cast<unsigned char>(keys[i][1]);
      }
      b.insert(b.end(), r.begin(), r.end());
    }
    write_file(file("SRCH.DAT"), b);
    // A failed ASSERT leaves build() but not the test that called it; last then stays 0 and the
    // searches run on an empty range.
    ASSERT_EQ(rec_open(file("SRCH.DAT").c_str(), 0, &slot), RC_OK);
    last = static_cast<std::int32_t>(keys.size());
  }
  // Returns a record number above 0, 0 when the key is absent, or minus a code. first_of_run picks
  // rec_search_first, which gives the lowest record of a run of equal keys, where rec_search may
  // give any of them.
  std::int32_t search(const char* key, bool first_of_run = false) {
    unsigned char buf[kLen];
    const std::int32_t r = first_of_run
                               ? rec_search_first(1, last, key, 2, buf, kLen, 3, slot, 0, 33)
                               : rec_search(1, last, key, 2, buf, kLen, 3, slot, 0, 33);
    if (r > 0) {
      EXPECT_EQ(buf[0], r) << key;  // the record is in the buffer
    }
    return r;
  }
  int slot = -1;
  std::int32_t last = 0;
};

TEST_F(RecSearchTest, FindsKeysAmongDuplicatesAndFreeHoles) {
  // 1   2   3   4    5   6   7   8    9   10  11  12   13
  build({"AA", "BB", "BB", nullptr, "BB", "CC", nullptr, nullptr, "DD", "EE", "EE", "EE",
         "\xF0\x01"});
  // The plain search may land anywhere in a run, so it is checked against a range; for absent keys
  // the range is 0 to 0. BB's range 2 to 5 includes the free record 4, but search() would reject
  // that, since its byte 0 is 0xFF.
  struct Case {
    const char* key;
    std::int32_t any_of_lo, any_of_hi, first;
  } cases[] = {
      {"AA", 1, 1, 1},    {"BB", 2, 5, 2},          {"CC", 6, 6, 6}, {"DD", 9, 9, 9},
      {"EE", 10, 12, 10}, {"\xF0\x01", 13, 13, 13}, {"A0", 0, 0, 0}, {"BC", 0, 0, 0},
      {"ZZ", 0, 0, 0},    {"\x01\x01", 0, 0, 0},
  };
  // The key starting with 0xF0 is found at 13 only if bytes compare as unsigned. As signed values
  // it would sort before AA, and the search would turn the wrong way.
  for (const Case& c : cases) {
    const std::int32_t r = search(c.key);
    EXPECT_GE(r, c.any_of_lo) << c.key;
    EXPECT_LE(r, c.any_of_hi) << c.key;
    EXPECT_EQ(search(c.key, true), c.first) << c.key;
  }
}

TEST_F(RecSearchTest, AFreeMiddleStepsForwardToTheNextRecordInUse) {
  build({"AA", "BB", nullptr, nullptr, "EE"});  // middle 3 is free: compares 5
  EXPECT_EQ(search("EE"), 5);
  // Record 5 is greater than BB, so the search has to go on left of the free middle 3, in records
  // 1 and 2.
  EXPECT_EQ(search("BB"), 2);
  EXPECT_EQ(search("AA"), 1);
}

TEST_F(RecSearchTest, TheFirstOfARunIsFoundAcrossFreeHoles) {
  build({"AA", nullptr, "BB", nullptr, "BB", "BB", "CC"});  // middle 4 free: finds 5
  EXPECT_EQ(search("BB"), 5);
  // From 5 the way back leads over the free record 4 to 3, then over the free record 2 to AA in 1,
  // which ends the run. Stopping at the first hole would give 5.
  EXPECT_EQ(search("BB", true), 3);
  EXPECT_EQ(search("AA", true), 1);
  EXPECT_EQ(search("CC", true), 7);
}

TEST_F(RecSearchTest, FindsAKeyLeftOfARunOfFreeRecordsAtTheEnd) {
  // The middle 4 is free and so is everything up to 7, so there is nothing to compare on the
  // right. The search must turn to records 1 to 3 instead of reporting the key as absent.
  build({"AA", "BB", "CC", nullptr, nullptr, nullptr, nullptr});
  EXPECT_EQ(search("AA"), 1);
  EXPECT_EQ(search("BB"), 2);
  EXPECT_EQ(search("CC"), 3);
  EXPECT_EQ(search("DD"), 0);
}

TEST_F(RecSearchTest, AReadFailureGivesMinusItsCode) {
  build({"AA", "BB"});
  unsigned char buf[kLen];
  // The file has 3 * 8 = 24 bytes. The middle of 1 to 9 is record 5 at offset 40, past the end, so
  // the read fails.
  EXPECT_EQ(rec_search(1, 9, "ZZ", 2, buf, kLen, 3, slot, 0, 33), -RC_SHORT);
  EXPECT_EQ(rec_search(1, 0, "AA", 2, buf, kLen, 3, slot, 0, 33), 0);  // empty range
  // Offset 7 plus length 2 is 9, more than the 8 bytes of a record. The search answers 0 instead
  // of comparing beyond the buffer.
  EXPECT_EQ(rec_search(1, 2, "AA", 2, buf, kLen, 7, slot, 0, 33), 0);  // key past the record
}

// ---- error mapping ----

TEST(RecMapError, EachFunctionMapsItsErrors) {
  // The same system error means different things by function: EACCES is a locked file for create
  // and open, a missing file for delete, and a locked record for transfer, while EBADF counts as a
  // locked file on open but as a bad handle elsewhere.
  struct Case {
    int function, err, code;
  } cases[] = {
      {REC_FN_CREATE, ENOENT, RC_NOT_FOUND},
      {REC_FN_CREATE, EEXIST, RC_EXISTS},
      {REC_FN_CREATE, EACCES, RC_FILE_LOCKED},
      {REC_FN_CREATE, ENOSPC, RC_DISK_FULL},
      {REC_FN_CREATE, EMFILE, RC_TOO_MANY},
      {REC_FN_CREATE, EROFS, RC_FILE_LOCKED},
      {REC_FN_DELETE, ENOENT, RC_NOT_FOUND},
      {REC_FN_DELETE, EACCES, RC_NOT_FOUND},
      {REC_FN_DELETE, EXDEV, RC_NO_DRIVE},
      {REC_FN_OPEN, EACCES, RC_FILE_LOCKED},
      {REC_FN_OPEN, EBADF, RC_FILE_LOCKED},
      {REC_FN_OPEN, ENOTDIR, RC_NOT_FOUND},
      {REC_FN_OPEN, ENFILE, RC_TOO_MANY},
      {REC_FN_CLOSE, EBADF, RC_BAD_HANDLE},
      {REC_FN_CLOSE, EIO, RC_NOT_OPEN},
      {REC_FN_TRANSFER, EAGAIN, RC_LOCKED},
      {REC_FN_TRANSFER, EACCES, RC_LOCKED},
      {REC_FN_TRANSFER, ENOSPC, RC_DISK_FULL},
      {REC_FN_TRANSFER, EBADF, RC_BAD_HANDLE},
      {REC_FN_TRANSFER, EIO, RC_NOT_OPEN},
      {REC_FN_LOCK, EAGAIN, RC_LOCKED},
      {REC_FN_LOCK, EDEADLK, RC_LOCKED},
      {REC_FN_LOCK, EBADF, RC_BAD_HANDLE},
      {REC_FN_UNLOCK, EACCES, RC_LOCKED},
      // No lock failure counts as success: a missing lock service is an error.
      {REC_FN_LOCK, ENOLCK, RC_NOT_OPEN},
      {REC_FN_LOCK, EINVAL, RC_NOT_OPEN},
      {REC_FN_SEEK, EINVAL, RC_NOT_OPEN},
      {REC_FN_SEEK, ENOENT, RC_NOT_OPEN},
      {REC_FN_OPEN, -3, RC_NOT_OPEN},
      {99, ENOENT, RC_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // The printed function and error number identify the row that failed; EXPECT lets the
    // remaining rows run.
    EXPECT_EQ(rec_map_error(c.function, c.err), c.code) << c.function << "/" << c.err;
  }
}

}  // namespace
