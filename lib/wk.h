// Station work files: one scratch file per station and module,
// "%s%02dWK.DAT" (directory, module code, station number), in the directory of
// the path-table entry at byte 28 of the last record in use of the module's
// dictionary "%s%s%sFR.DAT" (QUSER, module, company).
//
// Record 0 (the WorkFileHeader) is written by wk_create from the bytes the
// program gives; its layout and the records that follow belong to the
// writing program. The library does not interpret them.
//
// Order: wk_create (file open exclusively in the slot), the program writes its
// records and closes the slot; the reader opens wk_name's file; wk_delete.
#pragma once

// The work-file path of this station and the current module into out (256
// bytes): 0; -1 when the dictionary names no directory (no name is built);
// or an error (reported).
int wk_name(char* out);

// Creates this station's work file exclusively (replacing an old one) and
// writes `len` bytes of `header` as record 0: 0 with the file open in *slot,
// -1 when there is no work-file directory, or an error (reported).
[[nodiscard]] int wk_create(const void* header, int len, int* slot);

// Deletes this station's work file of the current module: 0 (also when it
// does not exist) or wk_name's error.
int wk_delete();

// Reports a work-file error (section 96) unless a message was already shown:
// kind 1 names the dictionary, 2 the path table, 3 the work file. Returns
// the code.
int wk_error(int kind, int code);
