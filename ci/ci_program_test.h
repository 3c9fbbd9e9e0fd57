// Test support of the customer-information programs' tests: the module's
// files opened in the test between program runs, the keys of a run with the
// positions worth looking at, and a fixture that runs a program's entry in
// this process on a fresh demo data set (tests/support/program_run.h).
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ci/ci_records.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "platform/os_calls.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

// The customer-information files of company 01 opened in the test itself
// (between program runs).
struct CiFiles {
  int records = -1, by_number = -1, by_name = -1, sequence = -1, captions = -1, spec = -1;

  CiFiles() {
    FileListEntry files[] = {{-1, DD_SHARED, &records},
                             {2, DD_SHARED, &by_number},
                             {3, DD_SHARED, &by_name},
                             {4, DD_SHARED, &sequence},
                             {5, DD_SHARED, &captions},
                             {6, DD_SHARED, &spec},
                             {0, 0, nullptr}};
    msg_shown = 1;
    EXPECT_EQ(dd_open_files("KXCI", "01", files), 0);
    msg_shown = 0;
  }
  ~CiFiles() {
    lock_release_all();
    rec_close_all();
    mem_reset();
  }

  // The record number of a number on file (0 none), searched over 6.
  std::int32_t find(const std::string& number) const {
    std::uint8_t key[16] = {};
    std::memset(key, ' ', 6);
    std::memcpy(key, number.data(), number.size());
    const std::int32_t n = idx_search(key, 6, 0, by_number);
    return n > 0 ? n : 0;
  }
  std::string text(std::int32_t recno, int field) const {
    if (rec_op(2, &recno, records, 'G') != 0) return "(unreadable)";
    char t[64] = {};
    if (dd_get_field(2, field, t, records) != 0) return "(no field)";
    std::string s = t;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::string caption(std::int32_t n) const {
    if (rec_op(2, &n, captions, 'G') != 0) return "(unreadable)";
    char t[32] = {};
    (void)dd_get_field(2, CI_DESC_CAPTION, t, captions);
    std::string s = t;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The keys of an index in order: their texts (trailing blanks cut).
  std::vector<std::string> walk(int slot, int len) const {
    std::vector<std::string> out;
    std::uint8_t key[40] = {};
    for (;;) {
      if (idx_search(key, len, 1, slot) < 1) break;
      std::string s(reinterpret_cast<char*>(key), static_cast<std::size_t>(len - 4));
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  // The bytes of record n of file 1 as they are on disk.
  std::vector<std::uint8_t> bytes(std::int32_t n) const {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(file_slots[records].rec_len));
    EXPECT_EQ(rec_read(b.data(), n, file_slots[records].rec_len, records), 0);
    return b;
  }
  std::int32_t in_use(int slot) const {
    RecordFileHeader h{};
    return rec_read_header(&h, slot) == 0 ? h.in_use : -1;
  }
};

// Keys typed for one run, with the positions worth looking at later.
struct Keys {
  std::string typed;
  std::size_t mark() const { return typed.size(); }
  Keys& operator<<(std::string_view k) {
    typed += k;
    return *this;
  }
};

template <void (*Entry)()>
class CiProgramTest : public ::testing::Test {
 protected:
  // Runs the program on the keys of k not typed yet (marks count from the
  // first key of the test, as the console's screens do).
  std::string run(const Keys& k, const std::function<void(std::size_t)>& hook = {}) {
    const std::size_t base = typed_;
    con_.type(k.typed.substr(base));
    typed_ = k.typed.size();
    return run_program(Entry, [&](std::size_t n) {
      if (hook) hook(base + n);
    });
  }
  // A row of the screen as it stood when typed byte n was read.
  std::string row_at(std::size_t n, int r) const { return con_.row_at_key(n, r); }
  std::string field(std::size_t n, int r, int col, int width) const {
    std::string s = row_at(n, r).substr(static_cast<std::size_t>(col), width);
    while (!s.empty() && (s.back() == ' ' || s.back() == '_')) s.pop_back();
    return s;
  }

  DemoData demo_;
  DialogConsole con_;
  std::size_t typed_ = 0;
};

// A read fault: the first read of exactly `len` bytes at `offset` (a record
// of a file) fails with EIO while the object lives. fired() tells whether it
// was met.
class ReadFault {
 public:
  ReadFault(long offset, std::size_t len) {
    offset_ = offset;
    len_ = len;
    real_ = os_calls.pread;
    os_calls.pread = failing;
  }
  ~ReadFault() { os_calls.pread = real_; }
  ReadFault(const ReadFault&) = delete;
  ReadFault& operator=(const ReadFault&) = delete;
  bool fired() const { return offset_ < 0; }

 private:
  static long failing(int fd, void* buf, std::size_t n, long offset) {
    if (offset_ >= 0 && n == len_ && offset == offset_) {
      offset_ = -1;
      errno = EIO;
      return -1;
    }
    return real_(fd, buf, n, offset);
  }
  static inline long (*real_)(int, void*, std::size_t, long) = nullptr;
  static inline long offset_ = -1;
  static inline std::size_t len_ = 0;
};

// The record length of file 1 (opened and closed again).
inline int ci_record_length() {
  CiFiles f;
  return file_slots[f.records].rec_len;
}
