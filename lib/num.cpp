// Number texts, parsing, rounding and the running-number increment (see num.h).
#include "lib/num.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "lib/pf.h"
#include "lib/rc.h"

namespace {

// The widest "%30.6lf" text of a double: 309 integer digits, sign, point, six
// decimals; with room for a carry in front.
constexpr int kRoundText = 340;

// Writes "%30.6lf" of v (finite) into text, with one more blank in front for
// a carry out of the first digit; returns the length.
int six_decimal_text(double v, char* text) {
  char digits[kRoundText];
  const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 6);
  const int n = static_cast<int>(r.ptr - digits);
  const int pad = (n < 30 ? 30 - n : 0) + 1;
  std::memset(text, ' ', static_cast<std::size_t>(pad));
  std::memcpy(text + pad, digits, static_cast<std::size_t>(n));
  text[pad + n] = '\0';
  return pad + n;
}

// Adds one to the digit at i and carries leftward: the '.' is passed over, a
// blank becomes '0', and a '-' met by the carry moves one place left, a '0'
// taking its place. text[0] is a blank, so the carry never runs off the front.
void carry_into(char* text, int i) {
  for (; i >= 0; --i) {
    if (text[i] == '.') continue;
    if (text[i] == '-') {
      text[i - 1] = '-';
      text[i] = '0';
    }
    if (text[i] == ' ') text[i] = '0';
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
}

double read_back(const char* text) {
  while (*text == ' ') ++text;
  double v = 0.0;
  std::from_chars(text, text + std::strlen(text), v);
  return v;
}

int format_int_text(long long value, long long min, const char* min_text, bool wide, char* out,
                    std::size_t cap, int width, int flags) {
  if (flags & NUM_NO_SIGN)
    return wide ? pf_snprintf(out, cap, "%*.*ld", width, width, static_cast<long>(value))
                : pf_snprintf(out, cap, "%*.*d", width, width, static_cast<int>(value));
  const int w = width - 1;
  if (value == min) return pf_snprintf(out, cap, "%*.*s-", w, w, min_text);
  const long long a = value < 0 ? -value : value;
  const char sign = value < 0 ? '-' : ' ';
  return wide ? pf_snprintf(out, cap, "%*.*ld%c", w, w, static_cast<long>(a), sign)
              : pf_snprintf(out, cap, "%*.*d%c", w, w, static_cast<int>(a), sign);
}

// Trims the copy of a typed number; answers its first and one-past-last characters.
void trim(const char* text, const char** first, const char** last) {
  const char* a = text;
  while (*a == ' ') ++a;
  const char* b = a + std::strlen(a);
  while (b > a && b[-1] == ' ') --b;
  *first = a;
  *last = b;
}

}  // namespace

int num_round(double* value, int decimals, int mode) {
  if (!std::isfinite(*value)) return 0;
  const int keep = decimals & 0x0F;
  char text[kRoundText + 40];
  six_decimal_text(*value, text);
  if (keep < 6) {
    // The first dropped digit plus 5 ('N'), 9 ('U') or 0 carries or not.
    const int dropped = static_cast<int>(std::strchr(text, '.') - text) + keep + 1;
    const int add = mode == 'N' ? 5 : mode == 'U' ? 9 : 0;
    if (text[dropped] - '0' + add >= 10) carry_into(text, dropped - 1);
    text[dropped] = '\0';
  }
  *value = read_back(text);
  return 0;
}

int num_format_double(double value, char* out, std::size_t cap, int width, int decimals, int mode) {
  (void)num_round(&value, decimals, mode);
  const int places = decimals & 0x0F;
  if (decimals & NUM_NO_SIGN) return pf_snprintf(out, cap, "%*.*lf", width, places, value);
  const char sign = value < 0 ? '-' : ' ';
  return pf_snprintf(out, cap, "%*.*lf%c", width - 1, places, std::fabs(value), sign);
}

int num_format_int(std::int16_t value, char* out, std::size_t cap, int width, int flags) {
  return format_int_text(value, -32768, "32768", false, out, cap, width, flags);
}

int num_format_long(std::int32_t value, char* out, std::size_t cap, int width, int flags) {
  return format_int_text(value, -2147483648LL, "2147483648", true, out, cap, width, flags);
}

int num_parse(const char* text, void* dest, int type) {
  if (type != 'I' && type != 'L' && type != 'D' && type != 'F') return RC_BAD_NUMBER;
  const char* a;
  const char* b;
  trim(text, &a, &b);
  double v = 0.0;
  if (a < b) {
    if (!pf_is_digit(*a) && *a != '+' && *a != '-' && *a != '.') return RC_BAD_NUMBER;
    bool negative = false;
    if (*a == '-') {
      negative = true;
      ++a;
    }
    if (b > a && b[-1] == '-') {
      negative = true;
      --b;
    }
    if (a < b && *a == '+') ++a;
    // Only a decimal number: no "inf" or "nan", no hexadecimal "0x".
    if (a < b && !pf_is_digit(*a) && *a != '.') return RC_BAD_NUMBER;
    if (b - a >= 2 && a[0] == '0' && (a[1] == 'x' || a[1] == 'X')) return RC_BAD_NUMBER;
    const auto r = std::from_chars(a, b, v);
    if (r.ec == std::errc::result_out_of_range) return RC_BAD_NUMBER;
    if (r.ec != std::errc()) v = 0.0;
    if (!std::isfinite(v)) return RC_BAD_NUMBER;
    if (negative) v = -v;
  }
  const double whole = std::trunc(v);
  switch (type) {
    case 'I': {
      if (whole < -32768.0 || whole > 32767.0) return RC_BAD_NUMBER;
      const std::int16_t i = static_cast<std::int16_t>(whole);
      std::memcpy(dest, &i, sizeof i);
      return RC_OK;
    }
    case 'L': {
      if (whole < -2147483648.0 || whole > 2147483647.0) return RC_BAD_NUMBER;
      const std::int32_t l = static_cast<std::int32_t>(whole);
      std::memcpy(dest, &l, sizeof l);
      return RC_OK;
    }
    default:
      std::memcpy(dest, &v, sizeof v);
      return RC_OK;
  }
}

int num_parse_int(const char* text, std::int16_t* dest) { return num_parse(text, dest, 'I'); }
int num_parse_long(const char* text, std::int32_t* dest) { return num_parse(text, dest, 'L'); }
int num_parse_double(const char* text, double* dest) { return num_parse(text, dest, 'D'); }

void num_increment_text(char* text, int length) {
  const int n = length < 0 ? -length : length;
  if (n == 0) return;
  std::string field(static_cast<std::size_t>(n), ' ');
  char* f = field.data();
  // The field's copy: bytes from a NUL on count as blanks.
  bool ended = false;
  for (int i = 0; i < n; ++i) {
    if (text[i] == '\0') ended = true;
    f[i] = ended ? ' ' : text[i];
  }
  if (length < 0) {  // right-align a left-aligned number
    int used = n;
    while (used > 0 && f[used - 1] == ' ') --used;
    std::memmove(f + (n - used), f, static_cast<std::size_t>(used));
    std::memset(f, ' ', static_cast<std::size_t>(n - used));
  }
  bool carry = true;
  for (int i = n - 1; carry && i >= 0; --i) {
    if (f[i] == '.') continue;
    if (f[i] != ' ' && !pf_is_digit(f[i])) {  // make room for a new digit
      std::memmove(f, f + 1, static_cast<std::size_t>(i));
      f[i] = '0';
    }
    if (f[i] == ' ') f[i] = '0';
    if (f[i] == '9') {
      f[i] = '0';
    } else {
      ++f[i];
      carry = false;
    }
  }
  if (carry) {  // carried out of the first character: start again at 1
    std::memset(f, ' ', static_cast<std::size_t>(n));
    f[n - 1] = '1';
  }
  if (length < 0) {  // back to the left, blank-filled
    int lead = 0;
    while (lead < n && f[lead] == ' ') ++lead;
    std::memmove(f, f + lead, static_cast<std::size_t>(n - lead));
    std::memset(f + (n - lead), ' ', static_cast<std::size_t>(lead));
  }
  std::memcpy(text, f, static_cast<std::size_t>(n));
}

double* num_double_ref(double v) {
  static double cell;
  cell = v;
  return &cell;
}
