// The data kit's framework: the command's context, the registry of file
// writers and checkers, and the dictionary model shared by the writers.
//
// `kxkit demo DIR` writes the demo data set: DIR/files/ (QFILES) and
// DIR/user/ (QUSER). Each kind of file has one writer in its own source file
// under tools/kit/, registered with KIT_WRITER(order, name, function); demo
// runs them in ascending order (ties by name), so a writer may read what a
// lower-ordered one wrote. Orders in use:
//   10 path table UTPATHTB.DAT      (kit_paths.cpp)
//   20 dictionaries FR.DAT          (kit_dictionaries.cpp)
//   30 data files, pre-sized        (kit_datafiles.cpp)
//   40-49 configuration, companies, messages, help (UTCONFIG.DAT, DS.DAT, ...)
//   50-59 screen formats (50) and print layouts (55, kit_layouts.cpp)
//   90 demo records through the record layer (kit_records.cpp)
// `kxkit check DIR` runs every KIT_CHECKER in the same way; each reports its
// faults through KitContext::fault, and the command exits 1 when any was
// found. `kxkit reindex DIR FILE` rebuilds one data file's key areas.
//
// The kit's sources are text (TOML, read with toml++) in the repository's
// kit/ folder, or the folder given with --sources: kit/demo.toml names the
// companies of each module and the path-table entries; kit/dict/MODULE.toml
// holds a module's dictionary (format in kit_dict.cpp).
//
// Writers write through the system's own record layer (lib/rec.h, lib/dd.h,
// lib/rec_op.h) with QUSER and QFILES set to the data set's folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <toml++/toml.h>

struct KitContext {
  std::string dir;      // the data set, absolute, ends with '/'
  std::string files;    // dir + "files/" (QFILES)
  std::string user;     // dir + "user/" (QUSER)
  std::string sources;  // the kit's sources, ends with '/'
  toml::table demo;     // sources + "demo.toml"
  int faults = 0;       // faults found by the checkers

  // Reports one fault of a check ("where: what" on standard error).
  void fault(const std::string& where, const std::string& what);
  // Reports a failure of a writer; returns 1 for the writer to hand back.
  int fail(const std::string& where, const std::string& what);
};

// A writer or checker: 0 when it did its work, non-zero to stop the command.
using KitStep = int (*)(KitContext&);

struct KitRegistration {
  KitRegistration(bool checker, int order, const char* name, KitStep step);
};

#define KIT_CAT2(a, b) a##b
#define KIT_CAT(a, b) KIT_CAT2(a, b)
#define KIT_WRITER(order, name, fn) \
  static const KitRegistration KIT_CAT(kit_writer_, __LINE__)(false, order, name, fn)
#define KIT_CHECKER(order, name, fn) \
  static const KitRegistration KIT_CAT(kit_checker_, __LINE__)(true, order, name, fn)

// The reindex command (kit_reindex.cpp sets it when it is linked in).
using KitReindex = int (*)(KitContext&, const std::string& file);
extern KitReindex kit_reindex_step;

// Runs every writer (checker) in order; the first non-zero answer stops.
int kit_run(KitContext& ctx, bool checkers);

// Fills the context for the data set at `dir` and the sources at `sources`
// (empty: the repository's kit/ folder), sets QUSER and QFILES, creates the
// folders when `create`. 0; 1 after a message; 2 after a message when
// `create` and the sources are missing or lack demo.toml or any source
// (dictionary, screens, layouts) of a module it names (nothing is written
// then), or when not `create` and `dir` holds no data set (no such folder,
// or no UTCONFIG.DAT and no dictionary in its user/ or files/ folder).
int kit_prepare(KitContext& ctx, const std::string& dir, const std::string& sources, bool create);

// ---- the dictionary model ----

struct KitField {
  int number = 0;
  char type = 'T';
  int len = 0;
  char key = ' ';  // 'P' or 'S' when a part of a key, else ' '
};

struct KitFile {
  int number = 0;
  std::string name;
  char type = 'M';  // 'M' master data file, 'K' key file
  int rec_len = 0;  // master: record length; key file: node size
  int capacity = 0;
  int path = 1;                   // path-table entry of the data file's directory
  std::vector<int> keys;          // master: its key files in area order
  std::vector<KitField> control;  // master: group 1 (record 0)
  std::vector<KitField> fields;   // master: group 2 (data records)
  int master = 0;                 // key file: its master
  char kind = 'S';                // key file: 'P' primary, 'S' secondary
  std::vector<KitField> parts;    // key file: the key parts (data field's type and length)
  std::vector<const toml::table*> records;  // demo records (field number = value)
  const toml::table* control_values = nullptr;
  int save_size = 0;  // master: the source's save area, 0 = the kit's rule
};

struct KitDict {
  std::string module;
  std::string company;
  int work_path = 1;  // byte 28 of the last record: the work files' path entry
  std::vector<KitFile> files;

  const KitFile* file(int number) const;
  int key_length(const KitFile& key_file) const;  // parts + 4
  int save_size(const KitFile& master) const;     // the larger of the rule and the source's
};

// Every module dictionary of the sources, one per company that demo.toml
// names for its module. False after a message when a source is wrong.
bool kit_load_dictionaries(KitContext& ctx, std::vector<KitDict>& out);

// The dictionary's records 1 to n (the last names the work-file path), each
// DD_RECORD_SIZE bytes, in ascending {file, group} order.
std::vector<std::vector<std::uint8_t>> kit_dict_records(const KitDict& dict);

// Reads a dictionary file back into the model (field keys and parts from the
// definitions). False with `why` when its bytes are wrong.
bool kit_read_dictionary(const std::string& path, KitDict& out, std::string& why);

// The folder of the dictionary of `company` and the folder of data files of
// path-table entry `entry` ("" when none).
std::string kit_dict_dir(const KitContext& ctx, const std::string& company);
std::string kit_path_entry(const KitContext& ctx, int entry);

// Data files (kit_datafiles.cpp): one master with its areas written empty;
// the bytes of a fresh IndexHeader node; free records; bytes at an offset.
// 0 or a library code.
int kit_write_data_file(const std::string& path, const KitDict& d, const KitFile& m);
std::vector<std::uint8_t> kit_index_header(const KitDict& d, const KitFile& k,
                                           std::int32_t capacity);
int kit_write_free(int slot, std::int64_t offset, std::int64_t count, int len);
int kit_write_at(int slot, std::int64_t offset, const std::vector<std::uint8_t>& bytes);
// Dictionaries (kit_dictionaries.cpp): writes one. 0, or 1 after a message.
int kit_write_dictionary(KitContext& ctx, const KitDict& d);

// Key-area node counts: the most keys a node holds, and the height limit.
int kit_max_keys(int node_size, int key_len);
// The nodes a key area needs for a full master of `records` records: the
// default capacity of a key file (node_size and key_len as in kit_max_keys).
std::int32_t kit_key_capacity(std::int32_t records, int node_size, int key_len);
inline constexpr int KIT_MAX_HEIGHT = 9;

// Big-endian codecs.
inline void kit_put16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void kit_put32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
}
inline int kit_get16(const std::uint8_t* p) {
  return static_cast<std::int16_t>((p[0] << 8) | p[1]);
}
inline std::int32_t kit_get32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

// "%02d" without the formatting engine, for file names.
std::string kit_two_digits(int n);
// The data file's name "MMMMCCNN.DAT".
std::string kit_data_name(const KitDict& dict, int file_no);

// ---- screen formats (kit_screens.cpp) ----

// Compiles one screen source (format in kit_screens.cpp) into the records of
// its module's SCFM.DAT: the sorted definitions (records 1..definitions) and
// then the directory records. False with `why` when the source is wrong.
bool kit_compile_screens(const toml::table& src, std::string& module,
                         std::vector<std::vector<std::uint8_t>>& records, std::int32_t& definitions,
                         std::string& why);
// Writes a screen-format file: record 0 the header (highest = definitions),
// then the records. 0 or a library code.
int kit_write_screen_file(const std::string& path, std::int32_t definitions,
                          const std::vector<std::vector<std::uint8_t>>& records);
