// Change Field Values run in this process on the demo data set: the
// arithmetic changes of the amount and the category codes, the values
// refused, a record whose get fails passed over, and the range test and keys
// of the range set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ci/ci_program_test.h"
#include "ci/ci_programs.h"
#include "ci/ci_ranges.h"
#include "ci/ci_records.h"
#include "lib/date.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using ChangeValues = CiProgramTest<KXCI04>;
using harness::kUp;

template <typename T>
void set_field(const std::string& number, int field, T value) {
  CiFiles f;
  std::int32_t n = f.find(number);
  ASSERT_GT(n, 0) << number;
  ASSERT_EQ(rec_op(2, &n, f.records, 'G'), 0);
  ASSERT_EQ(dd_put_field(2, field, &value, f.records), 0);
  ASSERT_EQ(rec_op(2, &n, f.records, 'P'), 0);
}

template <typename T>
T get_field(const std::string& number, int field) {
  CiFiles f;
  std::int32_t n = f.find(number);
  T v{};
  EXPECT_EQ(rec_op(2, &n, f.records, 'G'), 0);
  EXPECT_EQ(dd_get_field(2, field, &v, f.records), 0);
  return v;
}

// One run: the change of a position, the range of one record number.
void change_one(Keys& k, const char* position, const char* value, const std::string& number) {
  k << "C\r" << position << "\r" << value << "\r"
    << "Q\r";
  k << "1\r" << number << "\r" << number << "\r"
    << "Q\r"
    << "Y\r";
}

TEST_F(ChangeValues, ArithmeticChangesOfTheAmountAndTheCodes) {
  struct Case {
    std::string number;
    int position;
    double before;
    const char* change;
    double after;
  };
  const std::vector<Case> cases = {
      {"100001", 14, 5000, "+10", 5010},  {"100002", 14, 5000, "-10", 4990},
      {"100003", 14, 1000, "/0", 1000},   {"200002", 14, 10, "/4", 2.5},
      {"200001", 10, 20000, "*3", 32767}, {"200003", 10, 7, "/3", 2},
      {"200004", 10, -7, "/3", -2},       {"200005", 10, 3, "*999999999999999", 32767},
      {"200006", 11, 12, "25", 25},       {"200007", 10, -32000, "-5000", -32767},
  };
  for (const Case& c : cases) {
    if (c.position == 14)
      set_field<double>(c.number, CI_FLD_AMOUNT, c.before);
    else
      set_field<std::int16_t>(c.number, ci_position_field(c.position),
                              static_cast<std::int16_t>(c.before));
  }
  Keys k;
  for (const Case& c : cases) change_one(k, std::to_string(c.position).c_str(), c.change, c.number);
  k << "Q\r";
  run(k);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number + " " + c.change);
    if (c.position == 14)
      EXPECT_DOUBLE_EQ(get_field<double>(c.number, CI_FLD_AMOUNT), c.after);
    else
      EXPECT_EQ(get_field<std::int16_t>(c.number, ci_position_field(c.position)), c.after);
  }
  EXPECT_EQ(demo_.check(), 0);
}

// Position 1 and a sign without a number are refused (62); only records
// inside the range change.
TEST_F(ChangeValues, RefusedChangesAndTheRange) {
  Keys k;
  k << "C\r"
    << "1\r";
  const std::size_t position_one = k.mark();
  k << "14\r"
    << "*abc\r";
  const std::size_t no_number = k.mark();
  k << "\x1b[20~"
    << "*2\r"
    << "Q\r";
  k << "1\r"
    << "100002\r"
    << "100003\r"
    << "Q\r"
    << "Y\r"
    << "Q\r";
  run(k);
  EXPECT_NE(row_at(position_one, 23).find("Invalid Entry"), std::string::npos);
  EXPECT_NE(row_at(no_number, 23).find("Invalid Entry"), std::string::npos);
  EXPECT_DOUBLE_EQ(get_field<double>("100001", CI_FLD_AMOUNT), 5000);
  EXPECT_DOUBLE_EQ(get_field<double>("100002", CI_FLD_AMOUNT), 10000);
  EXPECT_DOUBLE_EQ(get_field<double>("100003", CI_FLD_AMOUNT), 2000);
  EXPECT_DOUBLE_EQ(get_field<double>("200001", CI_FLD_AMOUNT), 0);
}

// A record whose get fails is passed over, never put; the others change.
TEST_F(ChangeValues, ARecordThatCannotBeReadIsPassedOver) {
  const int len = ci_record_length();
  std::vector<std::uint8_t> before;
  {
    CiFiles f;
    before = f.bytes(3);
  }
  ReadFault fault(3L * len, static_cast<std::size_t>(len));
  Keys k;
  k << "C\r"
    << "14\r"
    << "+1\r"
    << "Q\r"
    << "Q\r"
    << "Y\r"
    << "Q\r";
  run(k);
  EXPECT_TRUE(fault.fired());
  CiFiles f;
  EXPECT_EQ(f.bytes(3), before);
  EXPECT_DOUBLE_EQ(get_field<double>("100001", CI_FLD_AMOUNT), 5001);
  EXPECT_DOUBLE_EQ(get_field<double>("200001", CI_FLD_AMOUNT), 1);
}

// Files 1-4 are open exclusively: another station's open keeps the program
// out (7, back to the menu).
TEST_F(ChangeValues, AnotherStationsOpenKeepsTheProgramOut) {
  LockStation other("KXCI", "01", CI_FILE_RECORDS);
  Keys k;
  k << " ";
  const std::string next = run(k);
  EXPECT_NE(next.find("KXCI0002.OVR"), std::string::npos) << next;
  EXPECT_NE(con_.screen_at_key(0).find("KXCI0101.DAT"), std::string::npos);
}

// --- the range set -----------------------------------------------------

class RangeSet : public ::testing::Test {
 protected:
  void SetUp() override { ci_ranges_init(&set_, &screen_); }
  void TearDown() override { mem_reset(); }
  std::int16_t& low16(int p) { return *reinterpret_cast<std::int16_t*>(set_.low[p]); }
  std::int16_t& high16(int p) { return *reinterpret_cast<std::int16_t*>(set_.high[p]); }

  DemoData demo_;
  CiRangeScreen screen_ = {3, 4, 6, 7, {5, 6, 7, 8, 9, 10, 11, 12, 13}, "%d", true, -32767};
  CiRangeSet set_;
};

TEST_F(RangeSet, EachTypeIsTestedAsItIsStored) {
  CiFiles f;
  const auto inside = [&](std::int32_t n) {
    EXPECT_EQ(rec_op(2, &n, f.records, 'G'), 0);
    return ci_ranges_test(&set_, f.records) == 0;
  };
  // The defaults take every demo record (a 2004 reference date among them).
  for (std::int32_t n = 1; n <= 12; ++n) EXPECT_TRUE(inside(n)) << n;
  // Text: unsigned bytes up to the NUL.
  std::strcpy(reinterpret_cast<char*>(set_.low[2]), "B");
  std::strcpy(reinterpret_cast<char*>(set_.high[2]), "CORNER OFFICE CO");
  EXPECT_FALSE(inside(1));  // ACME
  EXPECT_TRUE(inside(2));   // BAYSIDE
  EXPECT_TRUE(inside(3));   // CORNER OFFICE CO, equal to the high bound
  EXPECT_FALSE(inside(4));  // DELTA
  ci_ranges_reset(&set_);
  {
    std::int32_t two = 2;
    ASSERT_EQ(rec_op(2, &two, f.records, 'G'), 0);
    ASSERT_EQ(dd_put_field(2, CI_FLD_CITY, "\xE9VORA", f.records), 0);
    EXPECT_EQ(ci_ranges_test(&set_, f.records), 1);  // above 'z'
  }
  // Category 1: low 5, high 5, list 1 and 9.
  low16(10) = 5;
  high16(10) = 5;
  set_.list[10][0] = 1;
  set_.list[10][1] = 9;
  std::int32_t one = 1;
  ASSERT_EQ(rec_op(2, &one, f.records, 'G'), 0);
  for (const std::int16_t v : {1, 5, 9, 2, 6, -32768}) {
    ASSERT_EQ(dd_put_field(2, CI_FLD_CATEGORY1, &v, f.records), 0);
    const bool expected = v == 1 || v == 5 || v == 9 || v == -32768;
    EXPECT_EQ(ci_ranges_test(&set_, f.records) == 0, expected) << v;
  }
  ci_ranges_reset(&set_);
  // Amount and date.
  *reinterpret_cast<double*>(set_.low[14]) = 1000;
  *reinterpret_cast<double*>(set_.high[14]) = 2000;
  EXPECT_FALSE(inside(1));  // 5000
  EXPECT_TRUE(inside(3));   // 1000
  ci_ranges_reset(&set_);
  *reinterpret_cast<std::int32_t*>(set_.high[18]) = 38086;  // 04.10.04
  EXPECT_TRUE(inside(1));                                   // 04.03.04
  EXPECT_FALSE(inside(2));                                  // 04.21.04
}

TEST_F(RangeSet, TheKeysOfTheNumberIndex) {
  CiFiles f;
  std::strcpy(reinterpret_cast<char*>(set_.low[1]), "100002");
  std::strcpy(reinterpret_cast<char*>(set_.high[1]), "200001");
  std::uint8_t low[CI_KEY_MAX] = {};
  std::uint8_t high[CI_KEY_MAX] = {};
  int len = 0;
  ASSERT_EQ(ci_ranges_keys(&set_, f.records, f.by_number, low, high, &len), 0);
  ASSERT_EQ(len, 10);
  const std::uint8_t want_low[10] = {'1', '0', '0', '0', '0', '2', 0, 0, 0, 0};
  const std::uint8_t want_high[10] = {'2', '0', '0', '0', '0', '1', 0x7F, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(low, want_low, 10), 0);
  EXPECT_EQ(std::memcmp(high, want_high, 10), 0);
  std::vector<std::int32_t> walked;
  EXPECT_EQ(ci_ranges_walk(f.by_number, low, high, len,
                           [&](std::int32_t n) {
                             walked.push_back(n);
                             return 0;
                           }),
            0);
  EXPECT_EQ(walked, (std::vector<std::int32_t>{2, 3, 13, 4}));  // 200000 is record 13
}

// A process sequence led by category 2 (then the number), from a kit
// source whose dictionary says so: a category range with a negative low
// bound keeps the category's high-key part open (0xFF) and its low-key part
// zero, since negative codes sort after the positive ones in the key; the
// walk between the keys reaches the record with category 2 of -4 (200006),
// and the range test keeps those outside -5 .. 3.
TEST_F(RangeSet, TheKeysOfAProcessSequenceLedByANegativeCategoryBound) {
  TempDir dir;
  const std::string src = dir.path() + "kit";
  std::filesystem::copy(std::string(KX_SOURCE_DIR) + "/kit", src,
                        std::filesystem::copy_options::recursive);
  {
    std::ifstream in(src + "/dict/KXCI.toml");
    std::stringstream text;
    text << in.rdbuf();
    std::string dict = text.str();
    const std::string old_key = "node_size = 446\nparts = [6, 5]";
    const std::size_t at = dict.find(old_key);
    ASSERT_NE(at, std::string::npos);
    dict.replace(at, old_key.size(), "node_size = 166\nparts = [15, 5]");
    std::ofstream(src + "/dict/KXCI.toml", std::ios::binary) << dict;
  }
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, dir.path() + "d/", src, true), 0);
  ASSERT_EQ(kit_run(ctx, false), 0);
  rec_close_all();
  CiFiles f;
  low16(11) = -5;  // category 2
  high16(11) = 3;
  std::uint8_t low[CI_KEY_MAX] = {};
  std::uint8_t high[CI_KEY_MAX] = {};
  int len = 0;
  ASSERT_EQ(ci_ranges_keys(&set_, f.records, f.sequence, low, high, &len), 0);
  ASSERT_EQ(len, 12);
  const std::uint8_t want_low[12] = {0, 0, ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0};
  const std::uint8_t want_high[12] = {0xFF, 0xFF, 'z',  'z',  'z',  'z',
                                      'z',  'z',  0x7F, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<std::uint8_t>(low, low + 12),
            std::vector<std::uint8_t>(want_low, want_low + 12));
  EXPECT_EQ(std::vector<std::uint8_t>(high, high + 12),
            std::vector<std::uint8_t>(want_high, want_high + 12));
  std::vector<std::string> inside;
  EXPECT_EQ(ci_ranges_walk(f.sequence, low, high, len,
                           [&](std::int32_t n) {
                             if (rec_op(2, &n, f.records, 'G') == 0 &&
                                 ci_ranges_test(&set_, f.records) == 0)
                               inside.push_back(f.text(n, CI_FLD_NUMBER));
                             return 0;
                           }),
            0);
  EXPECT_NE(std::find(inside.begin(), inside.end(), "200006"), inside.end())
      << ::testing::PrintToString(inside);
}

}  // namespace
