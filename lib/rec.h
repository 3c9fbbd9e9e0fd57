// Record files and the library's 50 file slots.
//
// Every file the system reads or writes is a file of fixed-length records held
// open in one of the slots of `file_slots`. Record n lies at byte n x record
// length; record 0 is the header or control record. Record 0 of every record
// file starts with the RecordFileHeader (big-endian on disk):
//
//   OFFSET  SIZE  MEANING
//        0     4  next-free hint: the record where the search for a free one starts
//        4     4  records in use
//        8     4  capacity: records 1..capacity may be used
//       12     4  highest record number in use
//       16     -  the rest of record 0: the file's control record, if it has one
//
// A record is free when its first 6 bytes are all 0xFF (REC_FREE_MARK); deleting
// writes the mark and leaves the rest of the record as it was.
//
// Slots. A free slot has handle -1, record length, list mode and file number
// 0xFF, no module, company or field table, type 0, use count -1 and every key-area entry -1.
// rec_open fills the handle and open flags of the first free slot (type 0, use count 0); the
// dictionary layer (lib/dd) makes a slot a master ('M': use count = its open
// uses, key_slot = its key areas) or a key area ('K': handle -2, use count = the
// master's slot, area_base = the area's byte offset inside the master's file) and
// gives a master its field table and record buffer (fields[0].value). rec_close
// lowers a master's use count and frees the master with its key areas at 0.
// Each slot keeps a file position (REC_AT_POSITION reads and writes there and
// advances it); a key area uses its master's descriptor and position.
//
// Sharing. A slot opened shared may meet other stations' record locks: every
// read and write first asks whether another open file holds its range (answer 6),
// except where the slot is open exclusively or this station holds a lock over
// the whole range (platform/os_file.h, os_lock.h).
//
// Order: rec_open or rec_create, then reads, writes, seeks, searches and locks
// (lib/lock.h), then rec_close (every slot is closed at program end).
#pragma once

#include <cstdint>

struct FieldEntry;     // lib/dd.h
struct FileListEntry;  // lib/dd.h

inline constexpr int REC_SLOT_COUNT = 50;
inline constexpr int REC_KEY_AREAS = 7;

// Slot handle values besides a descriptor.
inline constexpr int REC_HANDLE_FREE = -1;
inline constexpr int REC_HANDLE_AREA = -2;    // key area inside its master's file
inline constexpr int REC_HANDLE_MEMORY = -3;  // file kept in memory only

// rec_read / rec_write record number that means "at the slot's position".
inline constexpr std::int32_t REC_AT_POSITION = -1;
// rec_open flag bit: position at the end of the file (any flag: exclusive).
inline constexpr int REC_OPEN_AT_END = 2;
// The free mark: the first REC_FREE_MARK bytes of a free record are 0xFF.
inline constexpr int REC_FREE_MARK = 6;
inline constexpr int REC_HEADER_SIZE = 16;
// rec_read_header reports its failures in this section.
inline constexpr int REC_HEADER_SECTION = 72;

// rec_map_error function codes.
inline constexpr int REC_FN_CREATE = 0;
inline constexpr int REC_FN_DELETE = 1;
inline constexpr int REC_FN_OPEN = 2;
inline constexpr int REC_FN_CLOSE = 3;
inline constexpr int REC_FN_TRANSFER = 4;  // read and write
inline constexpr int REC_FN_LOCK = 6;
inline constexpr int REC_FN_UNLOCK = 7;
inline constexpr int REC_FN_RENAME = 8;
inline constexpr int REC_FN_SEEK = 13;

// The first 16 bytes of record 0 of every record file, in native order here
// (big-endian on disk).
struct RecordFileHeader {
  std::int32_t next_free;  // where the search for a free record starts
  std::int32_t in_use;     // records in use
  std::int32_t capacity;   // records 1..capacity may be used
  std::int32_t highest;    // highest record number in use
};

struct FileSlot {
  FieldEntry* fields;      // dictionary description; fields[0].value is the record buffer
  int handle;              // descriptor, or REC_HANDLE_FREE / _AREA / _MEMORY
  int rec_len;             // record length (node size for a key area)
  std::uint8_t file_no;    // 0xFF when free
  std::uint8_t list_mode;  // low byte of the OpenMode
  char module[5];
  char company[3];
  char type;                             // 'M' master, 'K' key area, 0 plain
  int open_flags;                        // rec_open flags (not 0: exclusive; 2: at end)
  std::uint8_t key_file[REC_KEY_AREAS];  // key file numbers, 0xFF where none
  char key_kind[REC_KEY_AREAS];          // 'P' primary, 'S' secondary
  int key_slot[REC_KEY_AREAS];           // slots of a master's key areas, -1 when none
  std::int32_t area_base;                // byte offset of a key area inside its master
  int use_count;                         // master: open uses; key area: the master's slot
};

extern FileSlot file_slots[REC_SLOT_COUNT];

// Creates the file at `path` and opens it exclusively into a slot. mode 0: 2
// when the file exists (left untouched); any other mode replaces it. 0 with
// *slot; else the code (13 no free slot, the new file then stays closed on disk)
// with *slot -1.
[[nodiscard]] int rec_create(const char* path, int mode, int* slot);

// Deletes the file at `path`. 0; 7 when another open file holds it (another
// station, or an open slot of this one: close it first), the file untouched;
// 1 missing (also denied, as DOS answered), ...
[[nodiscard]] int rec_delete_file(const char* path);

// Gives the closed file `from` the name `to`, replacing a file of that name
// in one step (a copy written beside a file and renamed into place: a station
// opening `to` finds the old file or the new one whole). 0; 7 when another
// open file holds either (close this station's slots first), nothing renamed;
// 1 `from` missing; 9 `to` on another file system; 7 denied; ...
[[nodiscard]] int rec_rename(const char* from, const char* to);

// Opens an existing file for reading and writing into the first free slot:
// exclusive when flags is not 0, shared when 0; flag REC_OPEN_AT_END sets the
// position to the end. 0 with *slot; 13 no free slot (the file is closed again);
// 7 when the share mode conflicts with another station's open; 1 missing; ...
// *slot is -1 on failure.
[[nodiscard]] int rec_open(const char* path, int flags, int* slot);

// Whether the last rec_open, rec_create or rec_delete_file that answered 7
// met another station's hold on the file (a conflict that goes away: worth a
// retry), and not a refusal of the system (no right to the file, a read-only
// file or file system, a folder of that name), which also answers 7 and
// never goes away. Every loop that retries on 7 asks this first.
[[nodiscard]] bool rec_open_conflict();

// Closes one use of a slot (see the file comment). Slots out of range: 0.
// 0, or the mapped close error (the slot is free either way).
int rec_close(int slot);

// rec_close for each entry's slot of a file list, up to file number 0. 0.
int rec_close_list(FileListEntry* list);

// Closes every open slot, whatever its use count (program end).
void rec_close_all();

// Marks every slot free (library start-up; the table starts out so).
void rec_init_slots();

// The first free slot, or -1.
int rec_free_slot();

// The first open slot of that module and file number whose company matches
// (company "00" matches any); -1 when none.
int rec_find_slot(const char* module, const char* company, int file_no);

// Read or write `len` bytes at record recno x len (REC_AT_POSITION: at the slot's
// position). 0 when exactly len bytes moved; 11 slot not open or position before
// the start of the file; 12 a slot without a descriptor (memory only); 5 fewer
// bytes moved (end of file; a read leaves the part it got); 6 another station
// holds a lock on the range; else the mapped error (4 disk full, ...).
[[nodiscard]] int rec_read(void* buf, std::int32_t recno, int len, int slot);
[[nodiscard]] int rec_write(const void* buf, std::int32_t recno, int len, int slot);

// A hint that record recno (of length len) of the slot will be read soon
// (platform/os_file.h, os_file_prefetch): nothing is read, locked or moved.
void rec_prefetch(std::int32_t recno, int len, int slot);

// Sets the slot's position to a byte offset (a key area adds its base and moves
// its master's position). 0, or 11 slot not open or a negative position.
[[nodiscard]] int rec_seek(int slot, std::int32_t offset);

// Whether record recno (of length len) is free: 0 free, 14 in use, or the read's
// code (5 beyond the end of the file).
[[nodiscard]] int rec_test_free(std::int32_t recno, int len, int slot);
[[nodiscard]] int rec_is_free(std::int32_t recno, int slot);

// The capacity of a master slot as its layout fixes it: its first key area
// starts at (capacity + 3) x record length. -1 when the slot is no master
// with a key area on disk (the capacity is then only in its header).
std::int32_t rec_layout_capacity(int slot);

// The size in bytes of the slot's file (a key area's: its master's). 0, 11
// slot not open, 12 no descriptor, or the mapped failure.
[[nodiscard]] int rec_file_size(int slot, std::int64_t* size);

// Fills the slot's record buffer (record length bytes) with 0xFF.
void rec_clear_buffer(int slot);

// Reads the RecordFileHeader of record 0 into native order, waiting (with
// sys_delay between tries) while another station holds record 0, as an add or
// a delete does for its whole run. 0, or the read's code after reporting it
// in section REC_HEADER_SECTION.
[[nodiscard]] int rec_read_header(RecordFileHeader* header, int slot);

// "%s%s%02d.DAT" of the slot's module, company and file number, for messages
// (a static buffer, overwritten by the next call).
const char* rec_file_name(int slot);

// Binary search over records first..last of a file in ascending key order,
// comparing key_len bytes at key_offset as unsigned bytes; free records are
// passed over. The record number with the record in buf; 0 not found (after
// reporting `message` in `section`, when message is not 0); minus the code of a
// failed read (after reporting that code in `section`).
std::int32_t rec_search(std::int32_t first, std::int32_t last, const void* key, int key_len,
                        void* buf, int rec_len, int key_offset, int slot, int section, int message);

// rec_search, then the first record of the run of equal keys that it found, with
// that record in buf (or minus a read's code).
std::int32_t rec_search_first(std::int32_t first, std::int32_t last, const void* key, int key_len,
                              void* buf, int rec_len, int key_offset, int slot, int section,
                              int message);

// The library code for a failed system call of `function` (REC_FN_*) with the
// system's errno. An errno no list holds is reported (message 11, section 72,
// naming the function and errno) and gives 11; positioning always gives 11.
int rec_map_error(int function, int sys_errno);
