// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/num.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

// The value as six-decimal text, a digit added after the kept decimals and
// carried leftward, cut and read back.
int num_round(double* value, int decimals, char mode) {
  decimals &= 0x0F;
  if (decimals > 6) decimals = 6;
  char text[64];
  text[0] = ' ';
  auto res = std::to_chars(text + 1, text + sizeof text - 1, *value, std::chars_format::fixed, 6);
  if (res.ec != std::errc()) return 0;
  *res.ptr = 0;
  char* dot = std::strchr(text, '.');
  if (dot == nullptr) return 0;
  const int add = mode == 'N' ? 5 : mode == 'U' ? 9 : 0;
  char* p = dot + 1 + decimals;
  int carry = (*p - '0' + add) / 10;
  for (char* q = p - 1; carry && q >= text; --q) {
    if (*q == '.') continue;
    if (*q == '-') {
      *q = '1';
      if (q > text) q[-1] = '-';
      carry = 0;
      break;
    }
    if (*q == ' ') *q = '0';
    const int d = *q - '0' + 1;
    *q = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  *p = 0;
  *value = std::strtod(text, nullptr);
  return 0;
}
