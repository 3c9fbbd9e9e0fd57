// A module dictionary's bytes for tests (tests/support/dict_bytes.h).
#include "tests/support/dict_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "lib/dd.h"

// Loads and stores a dictionary file as one byte vector and finds places in it by arithmetic
// alone. record_of gives a record's offset, def_offset goes on from there to a definition, and
// be16 and set16 work on the two bytes at such an offset, so at + 1 must lie inside the vector.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

int be16(const Bytes& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

void set16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

std::size_t record_of(const Bytes& d, int file, int group) {
  constexpr std::size_t kRec = DD_RECORD_SIZE;
  // Record 0 is skipped, so a match is never at offset 0 and 0 is free to mean none.
  for (std::size_t at = kRec; at + kRec <= d.size(); at += kRec)
    if (d[at] == file && d[at + 1] == group) return at;
  ADD_FAILURE() << "no record " << file << "/" << group;
  return 0;
}

std::size_t def_offset(std::size_t record, int i) {
  return record + DD_DEFS + static_cast<std::size_t>(DD_DEF_SIZE) * static_cast<std::size_t>(i);
}
