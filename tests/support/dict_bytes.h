// A module dictionary's bytes for tests that check what a rewrite left in
// it: the file read and written whole, its big-endian 16-bit numbers, and
// where a record {file, group} and a field definition lie (lib/dd.h gives
// the layout). Nothing here opens the file through the record layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The file's bytes (empty when it cannot be read).
Bytes read_bytes(const std::string& path);
// The file replaced by the bytes.
void write_bytes(const std::string& path, const Bytes& b);

int be16(const Bytes& b, std::size_t at);
void set16(Bytes& b, std::size_t at, int v);

// The offset of the first record {file, group} of the dictionary's bytes
// (records from 1 on); 0 after a test failure when there is none.
std::size_t record_of(const Bytes& d, int file, int group);
// The offset of definition i of the field record at `record`.
std::size_t def_offset(std::size_t record, int i);
