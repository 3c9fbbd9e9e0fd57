// The formatted-output engine: conversion parsing, integer and double texts,
// and the sinks of pf_sprintf, pf_string and pf_printf (rules in pf.h).
//
// A conversion is turned into one text (at most PF_DOUBLE_TEXT_MAX bytes, or
// a pointer into the caller's string for %s), cut to the precision, then put
// with its fill. Nothing is written anywhere but through the sink.
#include "lib/pf.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "lib/scr.h"

namespace {

constexpr int kDefaultPrecision = 255;
constexpr int kMaxDoublePrecision = 254;
constexpr int kValueDigits = 16;   // significant digits taken from a double
constexpr int kProbeDigits = 25;   // digits that decide the rounding
constexpr int kExactDigits = 780;  // a double's whole decimal expansion fits
const char kDigitChars[] = "0123456789abcdef";

// One parsed conversion.
struct Spec {
  bool left = false;
  char fill = ' ';
  int width = 0;
  int precision = kDefaultPrecision;
  bool wide = false;  // 'l': 32-bit integers
};

// Hands out the typed arguments in order; past the end every read is 0.
class ArgList {
 public:
  ArgList(const PfArg* args, int n) : args_(args), n_(args ? n : 0) {}

  const PfArg* next() { return k_ < n_ ? &args_[k_++] : nullptr; }

  long long next_int() {
    const PfArg* a = next();
    if (!a) return 0;
    switch (a->kind) {
      case PfArg::Kind::Int:
        return a->i;
      case PfArg::Kind::Double:
        if (!std::isfinite(a->d) || std::fabs(a->d) > 9.0e18) return 0;
        return static_cast<long long>(a->d);
      case PfArg::Kind::Str:
        return 0;
    }
    return 0;
  }

  double next_double() {
    const PfArg* a = next();
    if (!a) return 0.0;
    if (a->kind == PfArg::Kind::Double) return a->d;
    if (a->kind == PfArg::Kind::Int) return static_cast<double>(a->i);
    return 0.0;
  }

  const char* next_str() {
    const PfArg* a = next();
    if (!a || a->kind != PfArg::Kind::Str || !a->s) return "";
    return a->s;
  }

 private:
  const PfArg* args_;
  int n_;
  int k_ = 0;
};

// A decimal number of the format, saturating at 32767.
int read_number(const char*& f) {
  int v = 0;
  while (pf_is_digit(*f)) {
    v = v * 10 + (*f - '0');
    if (v > 32767) v = 32767;
    ++f;
  }
  return v;
}

// A '*' argument: signed 16 bits.
int star_value(ArgList& args) { return static_cast<std::int16_t>(args.next_int() & 0xFFFF); }

// Parses flags, width, precision and size after the '%'; leaves f on the
// conversion character.
Spec parse_spec(const char*& f, ArgList& args) {
  Spec sp;
  if (*f == '-') {
    sp.left = true;
    ++f;
  }
  if (*f == '0') {
    sp.fill = '0';
    ++f;
  }
  if (*f == '*') {
    sp.width = star_value(args);
    ++f;
  } else {
    sp.width = read_number(f);
  }
  if (*f == '.') {
    ++f;
    if (*f == '*') {
      sp.precision = star_value(args);
      ++f;
    } else {
      sp.precision = read_number(f);
    }
  }
  if (*f == 'l') {
    sp.wide = true;
    ++f;
  }
  return sp;
}

// Collects a converted text: either the engine's own buffer or a caller's string.
struct Text {
  char own[PF_DOUBLE_TEXT_MAX];
  const char* p = own;
  int len = 0;
};

void integer_text(char conv, const Spec& sp, long long v, Text& t) {
  char* end = t.own + sizeof t.own;
  char* first;
  const int radix = conv == 'd' ? -10 : conv == 'o' ? 8 : conv == 'x' ? 16 : 10;
  if (sp.wide) {
    const std::int32_t w = static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFF));
    first = pf_integer_digits(&w, radix, end, 4);
  } else {
    const std::int16_t h = static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
    first = pf_integer_digits(&h, radix, end, 2);
  }
  t.p = first;
  t.len = static_cast<int>(end - first);
}

// Converts one conversion character into its text; false when the format
// ended at the '%'.
bool convert(char conv, Spec& sp, ArgList& args, Text& t) {
  switch (conv) {
    case '\0':
      return false;
    case 'd':
    case 'u':
    case 'o':
    case 'x':
      integer_text(conv, sp, args.next_int(), t);
      return true;
    case 'c':
      t.own[0] = static_cast<char>(args.next_int() & 0xFF);
      t.len = 1;
      return true;
    case 's': {
      const char* s = args.next_str();
      const int limit = sp.precision < 0 ? 0 : sp.precision;
      const void* nul = std::memchr(s, 0, static_cast<std::size_t>(limit) + 1);
      t.p = s;
      t.len = nul ? static_cast<int>(static_cast<const char*>(nul) - s) : limit;
      return true;
    }
    case 'e':
    case 'f':
    case 'g': {
      const int decimals = sp.precision == kDefaultPrecision ? 6 : sp.precision;
      const int style = conv == 'e' ? 0 : conv == 'f' ? 1 : 2;
      t.len = pf_double_text(args.next_double(), t.own, sizeof t.own, decimals, style);
      sp.precision = kDefaultPrecision;
      return true;
    }
    case 'r':
    case 'R':
      sp.fill = static_cast<char>(args.next_int() & 0xFF);
      sp.left = false;
      t.len = 0;
      return true;
    default:
      t.own[0] = conv;
      t.len = 1;
      return true;
  }
}

// Puts a text with its fill and returns the count put.
int put_text(PfPut put, void* ctx, const Spec& sp, const Text& t) {
  int len = t.len;
  const int cut = sp.precision < 0 ? 0 : sp.precision;
  if (len > cut) len = cut;
  int n = 0;
  if (!sp.left)
    for (int w = sp.width; w > len; --w, ++n) put(ctx, sp.fill);
  for (int i = 0; i < len; ++i, ++n) put(ctx, t.p[i]);
  if (sp.left)
    for (int w = sp.width; w > len; --w, ++n) put(ctx, ' ');
  return n;
}

// --- pf_double_text ------------------------------------------------------

// The value's leading decimal digits, correctly rounded to kProbeDigits
// significant digits, and the decimal exponent of the first one.
struct Digits {
  char d[kProbeDigits];
  int exp = 0;
  double value = 0.0;
};

// Parses "d.ddd...e[+-]XX" (n significant digits) into digits and exponent.
int parse_scientific(const char* p, const char* end, char* digits, int n) {
  int k = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.' && k < n) digits[k++] = *p;
  int e = 0;
  if (p < end) std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, e);
  return e;
}

Digits value_digits(double v) {
  Digits g;
  g.value = v;
  std::memset(g.d, '0', sizeof g.d);
  if (v == 0.0) return g;
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, kProbeDigits - 1);
  g.exp = parse_scientific(buf, r.ptr, g.d, kProbeDigits);
  return g;
}

// Whether the value lies at or above half a unit of digit n - 1, when its
// probe digits from n on read 5000...0: then the probe may have rounded a
// value just below the half up, and the exact expansion decides.
bool exact_half_or_more(const Digits& g, int n) {
  char exact[kExactDigits + 16];
  const auto r = std::to_chars(exact, exact + sizeof exact, g.value, std::chars_format::scientific,
                               kExactDigits - 1);
  char digits[kExactDigits];
  (void)parse_scientific(exact, r.ptr, digits, kExactDigits);
  return digits[n] >= '5';
}

// Rounds to n significant digits (at most kValueDigits) by adding half a
// unit of the last one, so that a value exactly half way goes up; a carry out
// of the first digit makes a new leading 1. Digits from n on become '0'.
void round_digits(Digits& g, int n) {
  if (n > kValueDigits) n = kValueDigits;
  if (n < 0) {  // below half a unit of the first digit kept: nothing is left
    std::memset(g.d, '0', sizeof g.d);
    return;
  }
  bool up = g.d[n] >= '5';
  if (g.d[n] == '5') {
    bool rest_zero = true;
    for (int i = n + 1; i < kProbeDigits; ++i) rest_zero = rest_zero && g.d[i] == '0';
    if (rest_zero) up = exact_half_or_more(g, n);
  }
  for (int i = n; i < kProbeDigits; ++i) g.d[i] = '0';
  if (!up) return;
  for (int i = n - 1; i >= 0; --i) {
    if (g.d[i] < '9') {
      ++g.d[i];
      return;
    }
    g.d[i] = '0';
  }
  g.d[0] = '1';
  g.exp += 1;
}

// A bounded writer for pf_double_text.
struct Out {
  char* buf;
  std::size_t cap;
  std::size_t pos = 0;
  void put(char c) {
    if (pos + 1 < cap) buf[pos++] = c;
  }
};

// The digit of the value at decimal position k (its weight 10^k).
char digit_at(const Digits& g, int k) {
  const int i = g.exp - k;
  return i >= 0 && i < kValueDigits ? g.d[i] : '0';
}

void put_fixed(Out& o, const Digits& g, int decimals) {
  for (int k = g.exp > 0 ? g.exp : 0; k >= 0; --k) o.put(digit_at(g, k));
  if (decimals > 0) o.put('.');
  for (int k = -1; k >= -decimals; --k) o.put(digit_at(g, k));
}

void put_exponent_form(Out& o, const Digits& g, int decimals) {
  o.put(g.d[0]);
  if (decimals > 0) o.put('.');
  for (int i = 1; i <= decimals; ++i) o.put(i < kValueDigits ? g.d[i] : '0');
  o.put('e');
  int e = g.exp;
  o.put(e < 0 ? '-' : '+');
  if (e < 0) e = -e;
  char buf[8];
  char* end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + e % 10);
    e /= 10;
  } while (e != 0);
  if (end - p < 2) *--p = '0';
  for (; p < end; ++p) o.put(*p);
}

void put_word(Out& o, const char* w) {
  for (; *w; ++w) o.put(*w);
}

}  // namespace

int pf_double_text(double value, char* out, std::size_t cap, int precision, int style) {
  if (cap == 0) return 0;
  Out o{out, cap};
  if (precision < 0) precision = 0;
  if (precision > kMaxDoublePrecision) precision = kMaxDoublePrecision;
  if (std::isnan(value)) {
    put_word(o, "nan");
  } else if (value < 0) {
    o.put('-');
    value = -value;
  }
  if (std::isinf(value)) put_word(o, "inf");
  if (std::isfinite(value)) {
    Digits g = value_digits(value);
    if (style == 0) {
      round_digits(g, precision + 1);
      put_exponent_form(o, g, precision);
    } else if (style == 1) {
      round_digits(g, g.exp + precision + 1);
      put_fixed(o, g, precision);
    } else {
      const int sig = precision > 0 ? precision : 1;
      round_digits(g, sig);
      if (g.exp < -4 || g.exp > precision) {
        put_exponent_form(o, g, sig - 1);
      } else {
        const int decimals = sig - g.exp - 1;
        put_fixed(o, g, decimals > 0 ? decimals : 0);
      }
    }
  }
  out[o.pos] = '\0';
  return static_cast<int>(o.pos);
}

int pf_is_digit(int ch) { return ch >= '0' && ch <= '9' ? 1 : 0; }

char* pf_integer_digits(const void* value, int radix, char* end, int size) {
  const bool is_signed = radix < 0;
  unsigned r = static_cast<unsigned>(is_signed ? -radix : radix);
  if (r < 2 || r > 16) r = 10;
  long long v;
  if (size == 2) {
    std::int16_t h;
    std::memcpy(&h, value, sizeof h);
    if (is_signed)
      v = h;
    else
      v = static_cast<std::uint16_t>(h);
  } else {
    std::int32_t w;
    std::memcpy(&w, value, sizeof w);
    if (is_signed)
      v = w;
    else
      v = static_cast<std::uint32_t>(w);
  }
  const bool negative = v < 0;
  unsigned long long m =
      negative ? static_cast<unsigned long long>(-v) : static_cast<unsigned long long>(v);
  char* p = end;
  do {
    *--p = kDigitChars[m % r];
    m /= r;
  } while (m != 0);
  if (negative) *--p = '-';
  return p;
}

int pf_format(PfPut put, void* ctx, const char* fmt, const PfArg* args, int nargs) {
  ArgList list(args, nargs);
  int count = 0;
  if (!fmt) return 0;
  for (const char* f = fmt; *f;) {
    if (*f != '%') {
      put(ctx, *f++);
      ++count;
      continue;
    }
    ++f;
    Spec sp = parse_spec(f, list);
    Text t;
    if (!convert(*f, sp, list, t)) break;
    ++f;
    count += put_text(put, ctx, sp, t);
  }
  return count;
}

void pf_sprintf_put(void* target, char ch) {
  auto* t = static_cast<PfSprintfTarget*>(target);
  if (t->pos + 1 < t->cap) t->buf[t->pos++] = ch;
}

int pf_vsnprintf(char* buf, std::size_t cap, const char* fmt, const PfArg* args, int nargs) {
  PfSprintfTarget t{buf, cap, 0};
  const int n = pf_format(pf_sprintf_put, &t, fmt, args, nargs);
  if (cap > 0) buf[t.pos] = '\0';
  return n;
}

void pf_printf_put(void*, char ch) {
  if (ch == '\n') (void)scr_put_char('\r');
  (void)scr_put_char(static_cast<unsigned char>(ch));
}

int pf_vprintf(const char* fmt, const PfArg* args, int nargs) {
  const int n = pf_format(pf_printf_put, nullptr, fmt, args, nargs);
  scr_flush();
  return n;
}
