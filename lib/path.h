// The path table UTPATHTB.DAT: small entry numbers for directory prefixes.
//
// "%sUTPATHTB.DAT" (QUSER) is a record file: record 0 its RecordFileHeader,
// records 1 to the highest in use a PathEntry of 52 bytes each.
//   OFFSET SIZE MEANING
//   0      52   PathEntry: NUL-terminated directory prefix, put in front of
//               file names unchanged (so it ends with '/')
// Entry 0 and entries above the highest in use are no entry. The system
// creates the table when it is missing (header {1, 0, 0, 0}); entries are
// written outside the system (the kit).
#pragma once

#include <cstddef>

inline constexpr int PATH_ENTRY_SIZE = 52;

// Directory of path-table entry n into out (52 bytes): 0 found, -1 no such
// entry (out unchanged), or an error code (after path_error). Creates the
// table when it does not exist.
int path_get(int n, char* out);

// Creates "UTPATHTB.DAT" (replacing an old one) with the header {1, 0, 0, 0}
// and leaves it open in *slot: 0 or the error.
[[nodiscard]] int path_create_table(int* slot);

// Reports the code (section 87, "UTPATHTB.DAT"), closes the slot, returns
// the code.
int path_error(int code, int slot);

// Rewrites a path text in place ($NAME from the environment, one separator
// for a run of them, cut at the first blank; with add_separator a trailing
// separator: ':' after a lone drive letter, else '/'). Both '\\' and '/' come
// out as '/'. The result is cut to fit `cap` bytes (0: the old text's length
// and its NUL). Returns 0.
int path_expand(char* text, int add_separator, std::size_t cap = 0);

// The value of the directory variable QUSER, QFILES or QPROGS ("" when unset)
// into out (256 bytes, cut to fit).
void path_env_dir(const char* name, char* out);
