// A test fixture of order entry's routines: the kit's demo company written
// into a temporary folder (kxkit demo) and one station's files open on it as
// Prepare Orders opens them. For tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_prepare.h"
#include "oe/oe_tax.h"
#include "tests/support/tmpdir.h"

namespace oe_test {

inline std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

// Opens the files of a module's list into a slot table (failures returned).
inline int open_files(const char* module, std::vector<int> files, OpenMode mode, int* table) {
  std::vector<FileListEntry> list;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto n = static_cast<std::int16_t>(i == 0 ? -files[i] : files[i]);
    list.push_back({n, mode, &table[files[i]]});
  }
  list.push_back({0, 0, nullptr});
  return dd_open_files(module, "01", list.data());
}

// One station on the demo company, its files open as Prepare Orders opens
// them.
inline void open_station() {
  rec_close_all();
  for (LockEntry*& p : lock_table) p = nullptr;
  oe_clear_slots();
  ASSERT_EQ(open_files("KXOE", {1, 2, 3, 4, 5, 6, 7, 8, 10}, DD_SHARED, oe_slot), 0);
  ASSERT_EQ(open_files("KXAR", {1, 2, 3, 4, 5, 9, 11, 12, 15}, DD_LOOKUP, oe_ar_slot), 0);
  ASSERT_EQ(open_files("KXIN", {1, 3, 4, 6, 11, 13}, DD_SHARED, oe_in_slot), 0);
  oe_prep = OePrepState{};
  oe_prep.ar_linked = true;
  oe_prep.in_linked = true;
  std::memcpy(oe_prep.in_company, "01", 3);
  std::int32_t zero = 0;
  ASSERT_EQ(rec_op(1, &zero, oe_in_slot[1], 'G'), 0);
  ASSERT_EQ(dd_get_field(1, 81, &oe_prep.in_commitments, oe_in_slot[1]), 0);
  std::memcpy(oe_prep.ar_company, "01", 3);
  oe_prep.freight_taxable = 'Y';
  oe_tax_forget();
}

class DemoCompany : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    setenv("QUSER", (dir_.path() + "d/user/").c_str(), 1);
    setenv("QFILES", (dir_.path() + "d/files/").c_str(), 1);
    std::memcpy(ses_module_code, "KXOE", 5);
    std::memcpy(ses_company, "01", 3);
    open_station();
  }
  void TearDown() override { rec_close_all(); }

  std::string path(const std::string& leaf) const { return dir_.path() + leaf; }

  static std::string control_number() {
    std::int32_t zero = 0;
    EXPECT_EQ(rec_op(1, &zero, oe_slot[2], 'G'), 0);
    char v[9] = {};
    EXPECT_EQ(dd_get_field(1, 54, v, oe_slot[2]), 0);
    return v;
  }
  static void set_control_number(const char* number) {
    ASSERT_EQ(lock_acquire_record_wait(0, oe_slot[2]), 0);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(1, &zero, oe_slot[2], 'G'), 0);
    ASSERT_EQ(dd_put_field(1, 54, number, oe_slot[2]), 0);
    ASSERT_EQ(rec_op(1, &zero, oe_slot[2], 'P'), 0);
    (void)lock_release_record(0, oe_slot[2]);
  }
  // A new header in the buffer with the number text, not yet on file.
  static void new_header(const char* number) {
    ASSERT_EQ(dd_clear_group(2, oe_slot[1]), 0);
    ASSERT_EQ(oe_put_header_field(5, number), 0);
    oe_prep.order_rec = 0;
  }
  // Takes a number as the save does: under record 0 of the line file.
  static int take(OeNumberTaken* taken) {
    if (lock_acquire_record_wait(0, oe_slot[2]) != 0) return -1;
    const int rc = oe_assign_order_number(taken);
    (void)lock_release_record(0, oe_slot[2]);
    return rc;
  }
  // Adds the header in the buffer as a new order.
  static std::int32_t add_header() {
    std::int32_t recno = 0;
    EXPECT_EQ(rec_op(2, &recno, oe_slot[1], 'A'), 0);
    return recno;
  }

  TempDir dir_;
};

}  // namespace oe_test
