// The data dictionary: which files a module has, their fields and their keys,
// and the field access by group and field number.
//
// A module and company have one dictionary, the record file
// "%s%4s%2sFR.DAT" (directory, module, company): in QFILES for company "00",
// in QUSER for any other. Its 148-byte records are kept in ascending order of
// the 2-byte key {file number, group}. Record 0 is its RecordFileHeader. The
// last record in use is no file description (it names the module's work-file
// directory, see lib/wk.h); descriptions are searched in records 1 to the
// highest in use, and a file's field records are read while they precede
// that last record.
//
// DictFileRecord (group 0, one per file), big-endian:
//   OFFSET SIZE MEANING
//   0      1    file number
//   1      1    group, 0
//   2      2    record length (key file: its node size)
//   4      16   not used by the system (the kit writes the file's name, blank-padded)
//   20     2    number of fields (sizes the field table)
//   22     2    not used
//   24     2    size of the save area (bytes of the saved copies of 'P' and 'S' fields)
//   26     2    not used
//   28     1    path-table entry of the file's directory (0: none)
//   29     2    not used
//   31     1    'M' master data file, 'K' key file
//   32     1    master file number (key files)
//   33     1    not used
//   34     14   7 pairs {key file number (0 = none), kind 'P' or 'S'} (masters)
//   48     100  not used
//
// DictFieldRecord (groups 1 and up; masters: 1 = control record, 2 = data
// record; key files: 1 = the key parts), big-endian:
//   OFFSET SIZE MEANING
//   0      1    file number
//   1      1    group
//   2      1    continuation flag (0 on a group's first record)
//   3      1    not used
//   4      138  23 DictFieldDef of 6 bytes
//   142    2    key files: the node size again (same as bytes 2-3 of the file record)
//   144    2    not used
//   146    2    number of definitions used (more than 23 counts as 23)
//
// DictFieldDef:
//   OFFSET SIZE MEANING
//   0      2    field number (key files: the data file's field number of a key part)
//   2      1    key flag: 'P' primary-key part, 'S' secondary-key part, else none
//   3      1    type letter
//   4      1    length
//   5      1    not used
//
// Stored forms of the field types (record bytes <-> program value):
//   'T' text, blank-padded <-> text (get adds a NUL after the length bytes;
//       put copies up to the first NUL, at most the length, blank-fills)
//   'I' int16 big-endian <-> int16;  'L' and 'J' int32 big-endian <-> int32
//   'F' value x 10000 as int32 big-endian <-> double
//   'D' double in little-endian order <-> double (rounded to 4 decimals on put)
//   'Y' and any other letter: raw bytes
//
// In memory a master's record buffer holds one record followed by the save
// area; every group's fields start at offset 0 of the buffer, so the control
// record (group 1) and a data record (group 2) are two views of one buffer.
// A FieldEntry table ends with field number -1 and group 0xFF.
//
// Order of calls: dd_open_files (or the kit's own set-up) fills slots; then
// dd_get_field / dd_put_field / dd_clear_group on them and rec_op (lib/rec_op.h)
// on whole records; rec_close or pgm_end frees them.
#pragma once

#include <cstdint>

inline constexpr int DD_RECORD_SIZE = 148;
inline constexpr int DD_DEFS_PER_RECORD = 23;
inline constexpr int DD_DEF_SIZE = 6;
inline constexpr int DD_MAX_DESCRIPTORS = 26;

// DictFileRecord offsets.
inline constexpr int DD_FILE_NO = 0;
inline constexpr int DD_GROUP = 1;
inline constexpr int DD_REC_LEN = 2;
inline constexpr int DD_NAME = 4;  // kit's own: the file's name, 16 bytes
inline constexpr int DD_NAME_LEN = 16;
inline constexpr int DD_FIELD_COUNT = 20;
inline constexpr int DD_SAVE_SIZE = 24;
inline constexpr int DD_PATH_ENTRY = 28;
inline constexpr int DD_TYPE = 31;
inline constexpr int DD_MASTER = 32;
inline constexpr int DD_KEY_PAIRS = 34;

// DictFieldRecord offsets.
inline constexpr int DD_CONTINUED = 2;
inline constexpr int DD_DEFS = 4;
inline constexpr int DD_NODE_SIZE = 142;
inline constexpr int DD_DEF_COUNT = 146;

// OpenMode: low byte the list mode, high byte the open flag.
using OpenMode = std::uint16_t;
inline constexpr OpenMode DD_SHARED = 0x0000;     // shared, tracked (saved copies)
inline constexpr OpenMode DD_LOOKUP = 0x0001;     // shared, look-up (no saved copies)
inline constexpr OpenMode DD_EXCLUSIVE = 0x0100;  // exclusive
inline constexpr std::uint8_t DD_LIST_LOOKUP = 1;

// One file a program opens. A list ends with file number 0. A negative file
// number makes the whole call return failures instead of chaining to the
// module menu; dd_open_files makes it positive in place.
struct FileListEntry {
  std::int16_t file_no;
  OpenMode mode;
  int* slot;  // set to -1, then to the file's slot
};

// Field flags.
inline constexpr char DD_FLAG_NONE = 'X';     // no saved copy
inline constexpr char DD_FLAG_PRIMARY = 'P';  // primary-key part (never 'Y')
inline constexpr char DD_FLAG_SAME = 'N';     // secondary-key part unchanged since read
inline constexpr char DD_FLAG_CHANGED = 'Y';  // secondary-key part changed

struct FieldEntry {
  std::int16_t number;  // field number; -1 ends the table
  std::uint8_t group;   // 0xFF ends the table
  char type;            // type letter
  std::uint8_t* value;  // the field inside the slot's record buffer (key files: null)
  std::uint8_t* saved;  // its saved copy, null when none
  std::uint8_t len;     // length
  char flag;            // DD_FLAG_*
};

// The work record of one file while dd_open_files builds its slots.
struct FileDescriptor {
  FieldEntry* fields;
  int rec_len;
  std::uint8_t file_no;
  std::uint8_t list_mode;
  char module[5];
  char company[3];
  char type;  // 'M' or 'K'
  int open_flag;
  std::uint8_t key_file[7];
  char key_kind[7];
  std::uint8_t master_no;  // key files: the master's file number
  std::uint8_t* buffer;    // masters: record buffer and save area
  char directory[256];
  std::uint8_t path_entry;
  int requested;  // the file number as the list asked for it
  int slot;       // once opened, else -1
};

// Opens every file of the list (masters with all their key areas; a key file
// named in the list opens its master too), sharing slots already open.
// Returns 0 with every slot variable set. On failure: without a negative
// file number in the list, reports and chains to the module menu ("P00");
// with one, returns the dictionary's open code (dictionary not openable,
// silently) or -1 (after the message). A company other than "00" that is not
// a valid company code (lib/ses.h) fails as a dictionary that cannot be
// opened, with code 25.
[[nodiscard]] int dd_open_files(const char* module, const char* company, FileListEntry* list);

// Builds the descriptor and field table of one file from its description in
// the dictionary open in dict_slot (whose highest record in use is `highest`).
// 0; -1 when the file has no description (after message 37, section 102) or
// its description would overrun the tables; or a read code.
[[nodiscard]] int dd_build_file(const char* module, const char* company, int file_no,
                                const FileListEntry* entry, FileDescriptor* desc,
                                std::int32_t highest, int dict_slot);

// The failure path of dd_open_files (kind 0 data file, 1 dictionary
// description, 2 dictionary file): reports (unless kind 2 and keep_going),
// then chains to "P00" without keep_going, or undoes what this call built and
// returns the code (kind 2) or -1.
int dd_open_error(int code, int file_no, int kind, const char* module, const char* company,
                  FileDescriptor* descs, int keep_going);

// The first field of the slot with that group and number (0 matches any), or
// null.
FieldEntry* dd_find_field(int group, int field_no, int slot);

// Converts the field's stored value into dest (see the table above): 0, or
// 35 after message 35 (section 51) when the slot has no such field.
[[nodiscard]] int dd_get_field(int group, int field_no, void* dest, int slot);

// One field of a record: its group and its number.
struct FieldRef {
  int group;
  int number;
};

// The field's value as a T (dd_get_field): a zero T when the slot has no such
// field (after message 35).
template <typename T>
[[nodiscard]] T dd_field(FieldRef f, int slot) {
  T v{};
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}

// Converts the program value at src into the record buffer and updates the
// field's change flag: 0, or 35 after message 35 (section 70).
[[nodiscard]] int dd_put_field(int group, int field_no, const void* src, int slot);

// Sets the group's fields to blanks (text) or zero bytes (other types) and
// turns flags 'Y' into 'N': 0, or 36 after message 36 (section 13) when the
// slot has no field of the group.
[[nodiscard]] int dd_clear_group(int group, int slot);

// Binds form or report variable `number` of form group `form_group` (kind
// 'S' screen, 'R' report) to the field's value inside the slot's record
// buffer, so that forms show and edit the record itself. A field the slot does
// not have reports message 35 (section 105); a failure of form_bind_var is
// reported there.
void form_bind_var_to_field(char kind, int form_group, int number, int field_group, int field_no,
                            int slot);

// Saved copies of the group's fields refreshed from the buffer (flags 'N').
// The record layer calls it after every get, add and put.
void dd_refresh_saved(int group, int slot);

// The name of the dictionary of module and company into out (256 bytes):
// QFILES for company "00", QUSER for any other.
void dd_dict_path(const char* module, const char* company, char* out);

// Stored-form codecs of the field types, for the record layer, the index and
// the kit. `len` is the field's length.
void dd_encode(char type, int len, const void* src, std::uint8_t* field);
void dd_decode(char type, int len, const std::uint8_t* field, void* dest);
