// Record files and the library's 50 file slots.
//
// Interface fixed for every component; the component's own file comment (with
// the bytes on disk and the slot invariants) comes with its implementation.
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

// The first 16 bytes of record 0 of every record file, in native order here
// (big-endian on disk).
struct RecordFileHeader {
  std::int32_t next_free;  // where the search for a free record starts
  std::int32_t in_use;     // records in use
  std::int32_t capacity;   // records 1..capacity may be used
  std::int32_t highest;    // highest record number in use
};

struct FileSlot {
  FieldEntry* fields;         // dictionary description; fields[0].value is the record buffer
  int handle;                 // descriptor, or REC_HANDLE_FREE / _AREA / _MEMORY
  int rec_len;                // record length (node size for a key area)
  std::uint8_t file_no;       // 0xFF when free
  std::uint8_t list_mode;     // low byte of the OpenMode
  char module[5];
  char company[3];
  char type;                  // 'M' master, 'K' key area, 0 plain
  int open_flags;             // rec_open flags (not 0: exclusive; 2: at end)
  std::uint8_t key_file[REC_KEY_AREAS];  // key file numbers, 0xFF where none
  char key_kind[REC_KEY_AREAS];          // 'P' primary, 'S' secondary
  int key_slot[REC_KEY_AREAS];           // slots of a master's key areas, -1 when none
  std::int32_t area_base;     // byte offset of a key area inside its master
  int use_count;              // master: open uses; key area: the master's slot
};

extern FileSlot file_slots[REC_SLOT_COUNT];

[[nodiscard]] int rec_create(const char* path, int mode, int* slot);
[[nodiscard]] int rec_delete_file(const char* path);
[[nodiscard]] int rec_open(const char* path, int flags, int* slot);
int rec_close(int slot);
int rec_close_list(FileListEntry* list);
int rec_free_slot();
int rec_find_slot(const char* module, const char* company, int file_no);
[[nodiscard]] int rec_read(void* buf, std::int32_t recno, int len, int slot);
[[nodiscard]] int rec_write(const void* buf, std::int32_t recno, int len, int slot);
[[nodiscard]] int rec_seek(int slot, std::int32_t offset);
[[nodiscard]] int rec_test_free(std::int32_t recno, int len, int slot);
[[nodiscard]] int rec_is_free(std::int32_t recno, int slot);
void rec_clear_buffer(int slot);
[[nodiscard]] int rec_read_header(RecordFileHeader* header, int slot);
const char* rec_file_name(int slot);
std::int32_t rec_search(std::int32_t first, std::int32_t last, const void* key, int key_len,
                        void* buf, int rec_len, int key_offset, int slot, int section,
                        int message);
std::int32_t rec_search_first(std::int32_t first, std::int32_t last, const void* key,
                              int key_len, void* buf, int rec_len, int key_offset, int slot,
                              int section, int message);
int rec_map_error(int function, int sys_errno);
