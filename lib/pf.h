// The library's own formatted-output engine and its callers.
//
// Every text the system shows, prints or names a file with is formatted here,
// never by the C library's printf family. Arguments are typed (`PfArg`), so a
// conversion never reads an argument that was not passed: a missing argument
// formats as 0 or an empty text. Plain %d, %u, %x, %o take the low 16 bits of
// their argument (the engine's int is 16 bits wide); the 'l' modifier takes 32.
//
// Output goes through a sink (`PfPut`), one character at a time. The bounded
// callers never write past the end of their buffer and always leave a NUL.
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
