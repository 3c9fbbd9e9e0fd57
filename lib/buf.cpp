// Byte-buffer utilities (see buf.h).
#include "lib/buf.h"

#include <cstring>

// The length test matters because a negative int cast to size_t would become a huge count.
void buf_fill(void* dst, int length, int byte) {
  if (length > 0) std::memset(dst, byte & 0xFF, static_cast<std::size_t>(length));
}

void buf_copy(const void* src, void* dst, int length) {
  if (length > 0) std::memcpy(dst, src, static_cast<std::size_t>(length));
}

void buf_swap(void* a, void* b, int n) {
  auto* p = static_cast<unsigned char*>(a);
  auto* q = static_cast<unsigned char*>(b);
  for (int i = 0; i < n; ++i) {
    const unsigned char t = p[i];
    p[i] = q[i];
    q[i] = t;
  }
}

// Bytes are read as unsigned, so 0x80 sorts above 0x7F; with signed chars it would sort below.
int buf_compare(const void* a, const void* b, int n) {
  const auto* p = static_cast<const unsigned char*>(a);
  const auto* q = static_cast<const unsigned char*>(b);
  for (int i = 0; i < n; ++i)
    if (p[i] != q[i]) return p[i] - q[i];
  return 0;
}

int buf_is_blank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ') return 0;
  return -1;
}

int buf_all_equal(const void* buf, int length, int byte) {
  const auto* p = static_cast<const unsigned char*>(buf);
  // The cast keeps the low eight bits, so a caller's -1 matches 0xFF; compared as an int it would
  // never match.
  const unsigned char b = static_cast<unsigned char>(byte);
  for (int i = 0; i < length; ++i)
    if (p[i] != b) return -1;
  return 0;
}

std::uint16_t buf_swap16(std::uint16_t value) {
  // The shift works on a promoted int, and the cast drops what goes past 16 bits: 0x1234 gives
  // 0x3412.
  return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

std::uint32_t buf_swap32(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
         (value << 24);
}

const char* buf_repeat_char(int ch, int count) {
  static char text[256];
  if (count < 0) count = 0;
  // 255 characters and the NUL exactly fill the buffer.
  if (count > 255) count = 255;
  std::memset(text, ch & 0xFF, static_cast<std::size_t>(count));
  text[count] = '\0';
  return text;
}

char* buf_upper(char* text) {
  for (char* p = text; *p; ++p) *p = static_cast<char>(buf_upper_char(*p));
  return text;
}

// Only the ASCII letters change, whatever the locale, and a negative char passes through
// unchanged.
int buf_upper_char(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }
