// The library's own formatted-output engine and its callers.
//
// Every text the system shows, prints or names a file with is formatted here,
// never by the C library's printf family. Arguments are typed (`PfArg`), so a
// conversion never reads an argument that was not passed: a missing argument
// formats as 0 or an empty text, and an argument of the wrong kind as 0 (a
// double given to %d is truncated, an integer given to %f widened).
//
// A conversion is: '%', optionally '-' (left-justify), optionally '0' (zero
// fill; in this order), a width (digits or '*'), optionally '.' and a
// precision (digits or '*'), optionally 'l', and one conversion character.
// The engine's own rules, which differ from the C library's:
// - Plain %d, %u, %x, %o and %c take the low 16 bits of their argument (the
//   engine's int is 16 bits wide): %x of -1 is "ffff", %d of 40000 is -25536.
//   The 'l' modifier takes 32 bits. A '*' width or precision is a signed
//   16-bit argument taken before the converted one.
// - The precision (default 255) cuts every converted text, numbers included:
//   "%.2d" of 1234 is "12"; "%s" shows at most 255 characters.
// - Zero fill goes in front of the sign: "%05d" of -5 is "000-5". A left-
//   justified conversion always fills with blanks after the text.
// - %e, %f, %g convert an 8-byte double (with or without 'l') through
//   pf_double_text with the precision as decimals (255 means 6); the result
//   is then cut only at 255 characters.
// - %r and %R put `width` copies of the character argument ("%*r" with 10 and
//   '-' gives ten '-'), right-justified whatever the flags.
// - Any other conversion character is printed as itself ("%5%" is four blanks
//   and '%'). A '%' at the very end of the format puts nothing.
// A negative width fills nothing; a negative precision cuts to nothing.
//
// Output goes through a sink (`PfPut`), one character at a time. The bounded
// callers never write past the end of their buffer and always leave a NUL.
// There is no process-wide state: the engine is re-entrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One argument of a format: an integer, a double or a text.
struct PfArg {
  enum class Kind : std::uint8_t { Int, Double, Str };
  Kind kind;
  long long i = 0;
  double d = 0.0;
  const char* s = nullptr;

  PfArg(int v) : kind(Kind::Int), i(v) {}
  PfArg(unsigned v) : kind(Kind::Int), i(v) {}
  PfArg(long v) : kind(Kind::Int), i(v) {}
  PfArg(unsigned long v) : kind(Kind::Int), i(static_cast<long long>(v)) {}
  PfArg(long long v) : kind(Kind::Int), i(v) {}
  PfArg(short v) : kind(Kind::Int), i(v) {}
  PfArg(unsigned short v) : kind(Kind::Int), i(v) {}
  PfArg(char v) : kind(Kind::Int), i(static_cast<unsigned char>(v)) {}
  PfArg(signed char v) : kind(Kind::Int), i(v) {}
  PfArg(unsigned char v) : kind(Kind::Int), i(v) {}
  PfArg(double v) : kind(Kind::Double), d(v) {}
  PfArg(const char* v) : kind(Kind::Str), s(v) {}
  PfArg(char* v) : kind(Kind::Str), s(v) {}
  PfArg(const std::string& v) : kind(Kind::Str), s(v.c_str()) {}
};

// The character sink: called once per character produced.
using PfPut = void (*)(void* ctx, char ch);

// The longest text pf_double_text can produce (sign, 309 integer digits, the
// point, 254 decimals) with room to spare.
inline constexpr int PF_DOUBLE_TEXT_MAX = 600;

// The output position of a bounded pf_sprintf: `pos` characters of `buf`
// (capacity `cap`, NUL included) are written.
struct PfSprintfTarget {
  char* buf;
  std::size_t cap;
  std::size_t pos;
};

// The sink of pf_sprintf: appends ch at the target's position while one byte
// is left for the NUL; further characters are dropped.
void pf_sprintf_put(void* target, char ch);

// The sink of pf_printf: scr_put_char, a carriage return before every line feed.
void pf_printf_put(void* unused, char ch);

// 1 for '0' to '9', else 0.
int pf_is_digit(int ch);

// Writes the digits of the 16-bit (size 2) or 32-bit (size 4) integer at
// `value` backwards so that they end just before `end`, and returns the first
// character. A negative radix means signed: a negative value gets '-' in
// front; otherwise a 16-bit value is read unsigned. |radix| is 2..16; the
// caller leaves room for 33 characters before `end`.
char* pf_integer_digits(const void* value, int radix, char* end, int size);

// The engine's double-to-text conversion: style 0 e, 1 f, 2 g, with
// `precision` decimals (e, f) or significant digits (g), clamped to 0..254.
// The value is rounded half up on its exact decimal expansion (0.125 to two
// decimals is 0.13; 1.005, a binary 1.00499..., is 1.00) at its last digit
// or at the 16th significant one, whichever comes first; further digits are '0'. NaN gives "nan",
// infinities "inf" and
// "-inf". Writes at most cap - 1 characters and a NUL (cap > 0); returns the
// count written.
int pf_double_text(double value, char* out, std::size_t cap, int precision, int style);

// Formats `fmt` with `nargs` arguments into `put`; returns the count of
// characters put.
int pf_format(PfPut put, void* ctx, const char* fmt, const PfArg* args, int nargs);

// Formats into buf (capacity cap, NUL included); the output is cut at cap - 1.
// Returns the count of characters the format produced (which may exceed what fit).
int pf_vsnprintf(char* buf, std::size_t cap, const char* fmt, const PfArg* args, int nargs);

// Writes at the screen cursor through scr_put_char, every line feed preceded by
// a carriage return, then flushes the screen output. Returns the count.
int pf_vprintf(const char* fmt, const PfArg* args, int nargs);

template <typename... A>
int pf_snprintf(char* buf, std::size_t cap, const char* fmt, const A&... a) {
  const PfArg args[] = {PfArg(a)..., PfArg(0)};
  return pf_vsnprintf(buf, cap, fmt, args, static_cast<int>(sizeof...(A)));
}

// pf_sprintf into a character array: bounded by the array's size.
template <std::size_t N, typename... A>
int pf_sprintf(char (&buf)[N], const char* fmt, const A&... a) {
  return pf_snprintf(buf, N, fmt, a...);
}

template <typename... A>
std::string pf_string(const char* fmt, const A&... a) {
  const PfArg args[] = {PfArg(a)..., PfArg(0)};
  std::string out;
  pf_format([](void* ctx, char ch) { static_cast<std::string*>(ctx)->push_back(ch); }, &out, fmt,
            args, static_cast<int>(sizeof...(A)));
  return out;
}

template <typename... A>
int pf_printf(const char* fmt, const A&... a) {
  const PfArg args[] = {PfArg(a)..., PfArg(0)};
  return pf_vprintf(fmt, args, static_cast<int>(sizeof...(A)));
}
