// Shared mappings of open files: the transfers of the record layer served
// from the page cache without a system call.
//
// os_file_open maps the whole file as it then stands (MAP_SHARED): the pages
// of the mapping are the page cache that every other process's pread and
// pwrite use, so a byte copied from the mapping is the last byte any station
// wrote, and a byte stored into it is what every station reads next. The
// entries `pread` and `pwrite` of the system-call table (platform/os_calls.h)
// copy from and into the mapping where it covers the whole transfer, and make
// the system call otherwise; they count and fail as before, so fault
// injection and the tests that count transfers see every transfer.
//
// Invariants:
// - A mapping belongs to one descriptor: made after its open's share lock,
//   removed before its close. A descriptor without one (a failed mapping, an
//   empty file, a file made by os_file_create) transfers by system call.
// - A mapping covers the file's size when it was made. A read past its end
//   maps the file afresh when it has grown since (by this station's writes or
//   another's), else goes by system call; a write past its end always goes by
//   system call. Files are never shortened while another open file holds them
//   (only a create that holds the file exclusively truncates), so every mapped
//   byte stays inside the file.
// - Stores go into the mapping only when the file had no hole when it was
//   mapped: a store never needs a new block, so a full disk cannot turn into
//   a fault on a store; a file with holes is mapped for reading only and
//   written by system call.
// - Locks are untouched: the platform's lock test before a transfer
//   (platform/os_file.h) runs as it always did.
#pragma once

#include <cstdint>

// Maps the open file `fd` (an empty one once it has grown; failure: no
// mapping, the transfers go by system call as before).
void os_map_attach(int fd);

// Removes the descriptor's mapping, if it has one (before its close).
void os_map_detach(int fd);

// The mapped bytes [off, off + n) of `fd`, or null when the descriptor has no
// mapping or it does not cover the whole range (or, for os_map_store, the
// mapping takes no stores). os_map_load maps a grown file afresh first.
const std::uint8_t* os_map_load(int fd, std::int64_t off, std::int64_t n);
std::uint8_t* os_map_store(int fd, std::int64_t off, std::int64_t n);

// Asks the processor to fetch the mapped bytes [off, off + n) of `fd` into
// its caches ahead of a read; nothing happens without a mapping that covers
// them (no system call, no file grown, nothing counted).
void os_map_prefetch(int fd, std::int64_t off, std::int64_t n);

// The mapped size of `fd` (0 without a mapping), and whether it takes stores.
std::int64_t os_map_size(int fd);
bool os_map_writable(int fd);
