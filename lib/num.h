// Number texts: fixed-width columns with a trailing sign column, parsing
// typed numbers, rounding in decimal terms, adding one to a number held as
// text, and the static double cell.
//
// Number text: the value right-aligned in `width` characters whose last one
// is the sign column, blank for a value not below 0 and '-' for a negative
// one; with NUM_NO_SIGN (bit 0x80 of the decimals or flags argument) there is
// no sign column and a negative value carries its '-' in front. Integer texts
// are cut to their width by the formatting engine's precision, so a value
// with more digits than the width shows its leading digits.
//
// Rounding modes: 'N' to nearest (half away from zero), 'U' up (away from
// zero), anything else truncates. Rounding works on the value's text with six
// decimals ("%30.6lf" in the C locale), so 1.005 to two places is 1.01 and
// the seventh decimal and beyond never count.
//
// The formatting routines write at most cap - 1 characters and a NUL; the
// array overloads take the array's size. num_double_ref answers a static cell
// that the next call overwrites.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int NUM_NO_SIGN = 0x80;

// The value rounded (num_round, low four bits of decimals, mode) and
// formatted with `decimals & 15` decimals in `width` characters, the last of
// them the sign column unless NUM_NO_SIGN. Returns the length of the text
// (wider than `width` when the value needs it). NaN and infinities show as
// "nan" and "inf".
int num_format_double(double value, char* out, std::size_t cap, int width, int decimals, int mode);

// A 16-bit value in `width` characters: digits cut to width - 1 and the sign
// column, or, with NUM_NO_SIGN in flags, the signed value cut to width.
int num_format_int(std::int16_t value, char* out, std::size_t cap, int width, int flags);

// As num_format_int for a 32-bit value.
int num_format_long(std::int32_t value, char* out, std::size_t cap, int width, int flags);

template <std::size_t N>
int num_format_double(double value, char (&out)[N], int width, int decimals, int mode) {
  return num_format_double(value, out, N, width, decimals, mode);
}
template <std::size_t N>
int num_format_int(std::int16_t value, char (&out)[N], int width, int flags) {
  return num_format_int(value, out, N, width, flags);
}
template <std::size_t N>
int num_format_long(std::int32_t value, char (&out)[N], int width, int flags) {
  return num_format_long(value, out, N, width, flags);
}

// Reads a typed number into dest by type: 'I' int16, 'L' int32 (fraction
// dropped), 'D' or 'F' double. Blanks around the number are ignored; an
// empty text is 0; a leading or a trailing '-' makes it negative ("12-" is
// -12); the number is read from the front as far as it goes. Only a decimal
// number is read: returns 0, or 21 when the first character is not a digit,
// '+', '-' or '.', when the sign is not followed by a digit or '.' ("inf",
// "-nan"), for a hexadecimal "0x", when the type is unknown, when an 'I' or 'L'
// value is outside its type's range, or when a double is out of range; dest
// is unchanged on 21.
[[nodiscard]] int num_parse(const char* text, void* dest, int type);
[[nodiscard]] int num_parse_int(const char* text, std::int16_t* dest);
[[nodiscard]] int num_parse_long(const char* text, std::int32_t* dest);
[[nodiscard]] int num_parse_double(const char* text, double* dest);

// Rounds *value in place to `decimals & 15` places by mode (see above); from
// six places on the value is its six-decimal text read back. NaN and
// infinities are left as they are. Always returns 0.
int num_round(double* value, int decimals, int mode);

// Adds 1 to the number held in a text field of |length| characters, right-
// aligned (length > 0) or left-aligned and blank-filled (length < 0). Blanks
// count as '0', a '.' is passed over, and a carry into a character that is
// not a digit makes room for a new digit by moving the characters up to it one
// place left (the first is lost): "A9" gives "10", "SN99" in 6 gives " SN100".
// A carry out of the first character restarts the count at 1 ("99" gives " 1").
void num_increment_text(char* text, int length);

// Stores v in a static cell and returns its address.
double* num_double_ref(double v);
