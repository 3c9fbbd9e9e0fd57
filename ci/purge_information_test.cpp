// Purge Information run in this process on the demo data set: a purge list
// by the number index against golden text (ci/testdata/purge_information/),
// three records across by seven records, a run without a list after a list
// run, 'Q' as the first range answer, a list code out of range, and another
// station's open keeping the program out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ci/ci_program_test.h"
#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "platform/os_clock.h"
#include "tools/kit/kit_layouts.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The golden text of a report. With KX_UPDATE_GOLDEN set the printed text
// replaces it (to be read and checked by eye before it is committed).
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/ci/testdata/purge_information/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return slurp(path);
}

class PurgeInformation : public CiProgramTest<KXCI06> {
 protected:
  void SetUp() override {
    os_clock_fix(OsClockTime{2004, 1, 15, 9, 30, 0});
    CiFiles f;
    numbers_ = f.walk(f.by_number, 10);
  }
  void TearDown() override { os_clock_unfix(); }

  std::string out_path() const { return demo_.user() + "PURGE.TXT"; }
  // A purge of the numbers first .. last, listed with layout `layout` in
  // index order `order`, to the file; "!!" turns the keyboard check off.
  void listed(Keys& k, const std::string& first, const std::string& last, int layout, int order) {
    k << "P\r1\r" << first << "\r" << last << "\rQ\r"
      << "Y\r" << std::to_string(layout) << "\r";
    after_layout_ = k.mark();
    k << std::to_string(order) << "\r"
      << "F\r" << out_path() << "\r"
      << "Y\r!!";
  }
  std::vector<std::string> left() const {
    CiFiles f;
    return f.walk(f.by_number, 10);
  }

  std::size_t after_layout_ = 0;      // the keys typed up to the index choice
  std::vector<std::string> numbers_;  // the demo's record numbers in order
};

TEST_F(PurgeInformation, ListByNumberMatchesGoldenTextAndDeletesTheRange) {
  ASSERT_GE(numbers_.size(), 5u);
  Keys k;
  listed(k, numbers_[1], numbers_[3], 1, 1);
  k << "Q\r";
  run(k);
  EXPECT_EQ(slurp(out_path()), golden("list_by_number.txt", slurp(out_path())));
  std::vector<std::string> want = numbers_;
  want.erase(want.begin() + 1, want.begin() + 4);
  EXPECT_EQ(left(), want);
  std::string out;
  EXPECT_EQ(demo_.check(&out), 0) << out;
}

// Section 3 repeats three across: seven records print as rows of 3, 3 and 1
// and every one is deleted, record 1 among them.
TEST_F(PurgeInformation, ThreeAcrossBySevenRecordsPrintsThreeRowsAndDeletesAll) {
  ASSERT_GE(numbers_.size(), 8u);
  Keys k;
  listed(k, numbers_[0], numbers_[6], 2, 1);
  k << "Q\r";
  run(k);
  const std::string printed = slurp(out_path());
  EXPECT_EQ(printed, golden("three_across.txt", printed));
  std::vector<std::string> want(numbers_.begin() + 7, numbers_.end());
  EXPECT_EQ(left(), want);
  std::istringstream lines(printed);
  std::string line;
  std::vector<int> per_row;
  while (std::getline(lines, line)) {
    if (line.size() < 6 || line[0] == ' ') continue;
    int n = 0;
    for (std::size_t c : {0u, 27u, 54u})
      if (line.size() > c + 5 &&
          line.substr(c, 6).find_first_not_of("0123456789") == std::string::npos)
        ++n;
    if (n > 0) per_row.push_back(n);
  }
  EXPECT_EQ(per_row, (std::vector<int>{3, 3, 1})) << con_.screen_at_key(after_layout_);
}

// A run without a list after a list run deletes every selected record as it
// is reached.
TEST_F(PurgeInformation, NoListRunAfterAListRunDeletesEverySelectedRecord) {
  ASSERT_GE(numbers_.size(), 8u);
  Keys k;
  listed(k, numbers_[0], numbers_[1], 2, 2);
  k << "P\r1\r" << numbers_[2] << "\r" << numbers_[6] << "\rQ\r"
    << "N\rY\r";
  k << "Q\r";
  run(k);
  std::vector<std::string> want(numbers_.begin() + 7, numbers_.end());
  EXPECT_EQ(left(), want);
}

// 'Q' as the first answer paints the notice and asks ARE YOU SURE; No
// blanks the notice and asks again; Yes keeps the default ranges, and the
// run purges every record.
TEST_F(PurgeInformation, QFirstShowsTheNoticeAndPurgesEverything) {
  Keys k;
  k << "P\rQ\r";
  const std::size_t asked = k.mark();
  k << "N\r";
  const std::size_t again = k.mark();
  k << "Q\rY\rN\rY\rQ\r";
  run(k);
  const std::string notice = "No Ranges Entered - Every Record Will Be Purged";
  EXPECT_NE(row_at(asked, 9).find(notice), std::string::npos) << row_at(asked, 9);
  EXPECT_EQ(row_at(again, 9).find(notice), std::string::npos) << row_at(again, 9);
  EXPECT_TRUE(left().empty());
}

// A category list code outside -32768 .. 32767 is refused with 62 (not
// wrapped into another code); backing out purges nothing.
TEST_F(PurgeInformation, ListCodeOutOfRangeIsRefused) {
  Keys k;
  k << "P\r10\r1\r1\r"
    << "40000\r";
  const std::size_t refused = k.mark();
  k << "\x1b";
  run(k);
  EXPECT_NE(con_.screen_at_key(refused).find("62"), std::string::npos)
      << con_.screen_at_key(refused);
  EXPECT_EQ(left(), numbers_);
}

// A page of 10 lines with 2 at the bottom leaves 8 usable; the heading takes
// 5, so a record that would end on line 8 exactly goes to the next page:
// five records print 2, 2 and 1 a page, the total after the last.
constexpr char kShortPages[] = R"(
module = "KXCI"
[[layout]]
program = 6
number = 1
name = "Short Pages"
page_length = 10
width = 80
bottom = 2
[[layout.section]]
number = 1
picture = """
HEADING {p_}
2
3
4
5
"""
fields.p = { var = 1, type = "I" }
[[layout.section]]
number = 3
picture = """
RECORD {no__}
"""
fields.no = { data = ["KXCI", 1, 2, 5], type = "T" }
[[layout.section]]
number = 5
picture = """
TOTAL {total_______}
"""
fields.total = { var = 1, type = "D", decimals = 2 }
)";

TEST_F(PurgeInformation, ARecordEndingOnTheLastUsableLineStartsANewPage) {
  ASSERT_GE(numbers_.size(), 6u);
  std::vector<std::array<std::uint8_t, 36>> recs;
  std::string why;
  ASSERT_TRUE(kit_layout_records(toml::parse(kShortPages), recs, why)) << why;
  ASSERT_EQ(kit_write_layout_file(demo_.files() + "KXCI00PL.DAT", recs), 0);
  Keys k;
  listed(k, numbers_[0], numbers_[4], 1, 1);
  k << "Q\r";
  run(k);
  const std::string printed = slurp(out_path());
  // The records of each page, in the order printed; the line each is on.
  std::vector<int> per_page;
  std::vector<int> last_line;
  std::istringstream lines(printed);
  std::string line;
  int at = 0;
  while (std::getline(lines, line, '\n')) {
    for (std::size_t ff = line.find('\f'); ff != std::string::npos; ff = line.find('\f')) {
      line.erase(ff, 1);
      at = 0;
    }
    ++at;
    if (line.rfind("HEADING", 0) == 0) {
      per_page.push_back(0);
      last_line.push_back(0);
      at = 1;
    }
    if (line.rfind("RECORD", 0) == 0 && !per_page.empty()) {
      ++per_page.back();
      last_line.back() = at;
    }
  }
  EXPECT_EQ(per_page, (std::vector<int>{2, 2, 1})) << printed;
  EXPECT_EQ(last_line, (std::vector<int>{7, 7, 6})) << printed;  // line 8 never used
  EXPECT_NE(printed.find("TOTAL"), std::string::npos) << printed;
  std::vector<std::string> want(numbers_.begin() + 5, numbers_.end());
  EXPECT_EQ(left(), want);
}

TEST_F(PurgeInformation, AnotherStationsOpenKeepsTheProgramOut) {
  LockStation other("KXCI", "01", CI_FILE_RECORDS);
  Keys k;
  k << " ";
  const std::string next = run(k);
  EXPECT_NE(next.find("KXCI0002.OVR"), std::string::npos) << next;
  EXPECT_NE(con_.screen_at_key(0).find("KXCI0101.DAT"), std::string::npos);
}

}  // namespace
