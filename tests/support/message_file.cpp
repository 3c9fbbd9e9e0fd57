// The test message file (see message_file.h), written byte by byte from the
// record layout: record 0 the RecordFileHeader, record n message n.
#include "tests/support/message_file.h"

#include <cstring>
#include <fstream>

namespace {

constexpr int kRecord = 68;

void put_be32(std::string& s, int at, int v) {
  for (int b = 0; b < 4; ++b) s[at + b] = static_cast<char>((v >> (24 - 8 * b)) & 0xFF);
}

}  // namespace

void write_line_messages(const std::string& dir, int count) {
  std::string file(static_cast<std::size_t>((count + 1) * kRecord), '\0');
  put_be32(file, 0, count + 1);
  put_be32(file, 4, count);
  put_be32(file, 8, count);
  put_be32(file, 12, count);
  for (int n = 1; n <= count; ++n) {
    const std::string text = "Message " + std::to_string(n);
    file[static_cast<std::size_t>(n * kRecord)] = 'R';
    std::memcpy(&file[static_cast<std::size_t>(n * kRecord + 3)], text.data(), text.size());
  }
  std::ofstream(dir + "UTMESSAG.DAT", std::ios::binary) << file;
}
