// Record files with hand-made field tables for tests (record_fixture.h).
#include "tests/support/record_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/dd.h"
#include "lib/mem.h"
#include "lib/rec.h"

namespace {

// Writes a new file as one image, reopens it and fills its entry in file_slots by hand with a
// field table and one record buffer. record() reads from disk past that buffer, while offset()
// repeats the constructor's layout rule by adding lengths in list order. A failed create or reopen
// adds a test failure and returns before the slot is filled.
int group_length(const std::vector<FixtureField>& fields, int group) {
  int n = 0;
  for (const FixtureField& f : fields)
    if (f.group == group) n += f.len;
  return n;
}

}  // namespace

FixtureFile::FixtureFile(const std::string& path, const char* module, const char* company,
                         int file_no, const std::vector<FixtureField>& fields, int capacity,
                         int rec_len)
    : fields_(fields) {
  rec_len_ = rec_len;
  // A length passed in is taken unchecked, so it must hold the longest group.
  if (rec_len_ == 0) {
    rec_len_ = std::max(group_length(fields, 1), group_length(fields, 2));
    if (rec_len_ < REC_HEADER_SIZE) rec_len_ = REC_HEADER_SIZE;
  }
  if (rec_create(path.c_str(), 1, &slot_) != 0) {
    ADD_FAILURE() << "cannot create " << path;
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rec_len_) * (capacity + 1), 0xFF);
  std::memset(bytes.data(), 0, rec_len_);
  const std::int32_t head[4] = {1, 0, capacity, 0};
  // High byte first: a capacity of 300 (0x12C) becomes 00 00 01 2C in bytes 8 to 11.
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[4 * i + b] = static_cast<std::uint8_t>(head[i] >> (24 - 8 * b));
  int off = 0;
  for (const FixtureField& f : fields) {  // blank texts of the control record
    if (f.group != 1) continue;
    // Texts starting inside the header bytes are skipped, as blanks there would overwrite the
    // numbers just stored.
    if (f.type == 'T' && off >= REC_HEADER_SIZE) std::memset(&bytes[off], ' ', f.len);
    off += f.len;
  }
  if (rec_write(bytes.data(), 0, static_cast<int>(bytes.size()), slot_) != 0)
    ADD_FAILURE() << "cannot write " << path;
  // Open again shared, as a station opens its files, so that a second
  // station may open it too.
  (void)rec_close(slot_);
  if (rec_open(path.c_str(), 0, &slot_) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    return;
  }
  auto* buffer = static_cast<std::uint8_t*>(mem_alloc(rec_len_));
  auto* table = static_cast<FieldEntry*>(mem_alloc(sizeof(FieldEntry) * (fields.size() + 1)));
  std::memset(buffer, 0, rec_len_);
  // Every group counts from 0 over the same buffer, so fields of different groups overlap. f.group
  // must be 0 to 2, the bounds of offs.
  int offs[3] = {0, 0, 0};
  std::size_t i = 0;
  for (const FixtureField& f : fields) {
    table[i++] = {static_cast<std::int16_t>(f.number),
                  static_cast<std::uint8_t>(f.group),
                  f.type,
                  buffer + offs[f.group],
                  nullptr,
                  static_cast<std::uint8_t>(f.len),
                  'X'};
    offs[f.group] += f.len;
  }
  // The end mark, number -1 and group 0xFF, takes the extra entry allocated above.
  table[i] = {-1, 0xFF, 0, buffer, nullptr, 0, 'X'};
  if (fields.empty()) table[0].value = buffer;
  FileSlot& s = file_slots[slot_];
  s.fields = table;
  s.rec_len = rec_len_;
  s.file_no = static_cast<std::uint8_t>(file_no);
  s.list_mode = 0;
  // The sizes include the closing zero: four characters of module, two of company.
  std::memcpy(s.module, module, 5);
  std::memcpy(s.company, company, 3);
  s.type = 'M';
  for (int k = 0; k < REC_KEY_AREAS; ++k) {
    s.key_file[k] = 0xFF;
    s.key_kind[k] = 0;
    s.key_slot[k] = -1;
  }
  s.area_base = 0;
  s.use_count = 1;
}

FixtureFile::~FixtureFile() {
  if (slot_ >= 0) (void)rec_close(slot_);
}

std::vector<std::uint8_t> FixtureFile::record(std::int32_t n) const {
  std::vector<std::uint8_t> r(rec_len_);
  // Read through a plain read so the slot's buffer stays as it is.
  if (rec_read(r.data(), n, rec_len_, slot_) != 0) ADD_FAILURE() << "cannot read record " << n;
  return r;
}

// With lengths 8, 4 and 2 the third field is at 12. An unknown field gives -1.
int FixtureFile::offset(int group, int number) const {
  int off = 0;
  for (const FixtureField& f : fields_) {
    if (f.group != group) continue;
    if (f.number == number) return off;
    off += f.len;
  }
  return -1;
}
