// Byte-buffer utilities that the record layer and the programs use everywhere:
// fill, copy, swap, compare, blank and all-equal tests, upper case, a repeated
// character, and the byte-order swaps of the big-endian integers in records,
// keys and headers.
//
// Lengths are ints as the records' are; a length of 0 or below touches
// nothing. buf_repeat_char answers a static buffer that the next call
// overwrites (there are no threads).
#pragma once

#include <cstdint>

// Sets `length` bytes of dst to `byte`.
void buf_fill(void* dst, int length, int byte);

// Copies `length` bytes forward from src to dst (source first); the areas
// must not overlap.
void buf_copy(const void* src, void* dst, int length);

// Exchanges n bytes of a and b (distinct areas).
void buf_swap(void* a, void* b, int n);

// Compares n bytes as unsigned values: a[i] - b[i] of the first unequal pair,
// 0 when all are equal.
int buf_compare(const void* a, const void* b, int n);

// -1 when the NUL-ended text holds only blanks (also when it is empty), else 0.
int buf_is_blank(const char* text);

// 0 when all `length` bytes equal `byte` (also for length 0), -1 as soon as
// one differs. The free-record test uses it with 0xFF.
int buf_all_equal(const void* buf, int length, int byte);

// The 16-bit value with its two bytes exchanged.
std::uint16_t buf_swap16(std::uint16_t value);

// The 32-bit value with its four bytes reversed.
std::uint32_t buf_swap32(std::uint32_t value);

// A static NUL-ended text of `count` copies of ch (count clamped to 0..255).
const char* buf_repeat_char(int ch, int count);

// Upper-cases a NUL-ended text in place ('a' to 'z' only) and returns it.
char* buf_upper(char* text);

// ch upper-cased when it is 'a' to 'z', else unchanged.
int buf_upper_char(int ch);
