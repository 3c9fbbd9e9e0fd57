// A record file for tests with a field table made by hand instead of a
// dictionary: the file is created empty (header {1, 0, capacity, 0}, every
// record free) and opened shared into a master slot without key areas, so that
// rec_op, dd_get_field and dd_put_field work on it as on a file opened with
// dd_open_files. Fields follow each other from offset 0 in their group, as a
// dictionary lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FixtureField {
  int group;
  int number;
  char type;
  int len;
};

class FixtureFile {
 public:
  // Creates `path` and opens it. rec_len 0: the longest group (at least 16).
  FixtureFile(const std::string& path, const char* module, const char* company, int file_no,
              const std::vector<FixtureField>& fields, int capacity, int rec_len = 0);
  ~FixtureFile();
  FixtureFile(const FixtureFile&) = delete;
  FixtureFile& operator=(const FixtureFile&) = delete;

  int slot() const { return slot_; }
  int rec_len() const { return rec_len_; }
  // The bytes of record n as they are on disk.
  std::vector<std::uint8_t> record(std::int32_t n) const;
  // The byte offset of a field inside its record.
  int offset(int group, int number) const;

 private:
  int slot_ = -1;
  int rec_len_ = 0;
  std::vector<FixtureField> fields_;
};
