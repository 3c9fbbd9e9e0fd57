// Information Master run in this process on the demo data set, its keys
// typed through a DialogConsole: the captions made at start, adding (the
// number searched over its six characters, again under the add's locks),
// the duplicate-name notice, locating by number and by name, the Sure flag
// and the access code of Delete, and the record locks seen by a second
// station (a forked process) at the moments the program waits for a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "platform/os_calls.h"
#include "tests/support/dialog_console.h"
#include "tests/support/harness.h"
#include "tests/support/program_run.h"

namespace {

using harness::kF6;
using harness::kUp;

constexpr const char* kNotice = "Name Already In Use";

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

class InformationMaster : public ::testing::Test {
 protected:
  std::string run(const Keys& k, const std::function<void(std::size_t)>& hook = {}) {
    con_.type(k.typed);
    return run_program(KXCI01, hook);
  }
  // A row of the screen as it stood when typed byte n was read.
  std::string row_at(std::size_t n, int r) const { return con_.row_at_key(n, r); }
  std::string field(std::size_t n, int r, int col, int width) const {
    std::string s = row_at(n, r).substr(static_cast<std::size_t>(col), width);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  DemoData demo_;
  DialogConsole con_;
};

// "A" then the number, the name and the other fields left as they are.
void add(Keys& k, const std::string& number, const std::string& name) {
  k << number << "\r" << name << "\r"
    << ";0\r";
}

TEST_F(InformationMaster, FreeCaptionRecordsGetTheirDefaultCaptionsAtStart) {
  {
    CiFiles f;
    for (std::int32_t n : {3, 14}) ASSERT_EQ(rec_op(2, &n, f.captions, 'D'), 0);
    std::int32_t five = 5;
    ASSERT_EQ(rec_op(2, &five, f.captions, 'G'), 0);
    ASSERT_EQ(dd_put_field(2, CI_DESC_CAPTION, "Town", f.captions), 0);
    ASSERT_EQ(rec_op(2, &five, f.captions, 'P'), 0);
  }
  Keys k;
  k << "Q\r";
  EXPECT_NE(run(k).find("KXCI0002.OVR"), std::string::npos);
  CiFiles f;
  EXPECT_EQ(f.caption(3), "Street Address");
  EXPECT_EQ(f.caption(14), "Dollar Amount");
  EXPECT_EQ(f.caption(5), "Town");  // a caption on file is kept
  EXPECT_EQ(f.caption(4), "Other Address");
  EXPECT_NE(con_.row_at_key(0, 5).find("Street Address"), std::string::npos);
  EXPECT_NE(con_.row_at_key(0, 7).find("Town"), std::string::npos);
}

TEST_F(InformationMaster, AddSearchesTheWholeNumberAndRefusesOneOnFile) {
  Keys k;
  k << "A\r";
  add(k, "10", "TEN LIMITED");
  k << "Y\r";
  add(k, "1", "ONE LIMITED");
  k << "Y\r";
  k << "100001\r";
  const std::size_t after_refusal = k.mark();
  k << kUp << "Q\r";
  run(k);
  EXPECT_NE(row_at(after_refusal, 23).find("Number Already On File"), std::string::npos);
  EXPECT_EQ(field(after_refusal, 3, 23, 6), "______");  // asked again in an empty field
  CiFiles f;
  const std::int32_t ten = f.find("10");
  const std::int32_t one = f.find("1");
  ASSERT_GT(ten, 0);
  ASSERT_GT(one, 0);
  EXPECT_NE(one, ten);
  EXPECT_EQ(f.text(one, CI_FLD_NAME), "ONE LIMITED");
  EXPECT_EQ(f.in_use(f.records), 14);
  const std::vector<std::string> numbers = f.walk(f.by_number, 10);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "100001"), 1);
  EXPECT_EQ(demo_.check(), 0);
}

}  // namespace
