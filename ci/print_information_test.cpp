// Print Information run in this process on the demo data set: lists against
// golden text (ci/testdata/print_information/), copies counted once in the
// totals, labels three across, the category list asked only after its
// bounds move, the name index's order of equal names, turned names, pages,
// the alignment test's end, and the index and list values refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ci/ci_program_test.h"
#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "platform/os_calls.h"
#include "platform/os_clock.h"
#include "tests/support/harness.h"

namespace {

using harness::kUp;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The golden text of a report. With KX_UPDATE_GOLDEN set the printed text
// replaces it (to be read and checked by eye before it is committed).
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/ci/testdata/print_information/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return slurp(path);
}

// The printed lines that are not blank, trailing blanks and CR cut.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

int count_of(const std::vector<std::string>& lines, const std::string& start) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

class PrintInformation : public CiProgramTest<KXCI02> {
 protected:
  void SetUp() override { os_clock_fix(OsClockTime{2004, 1, 15, 9, 30, 0}); }
  void TearDown() override { os_clock_unfix(); }

  std::string out_path() const { return demo_.user() + "LIST.TXT"; }
  // A run of layout `layout` with the copies and index typed; `ranges`
  // typed as they stand and ending with Q; the answers; to the file.
  void list(Keys& k, int layout, const std::string& copies, const std::string& index,
            const std::string& ranges, const std::string& turn, const std::string& totals) {
    k << "P\r" << std::to_string(layout) << "\r" << copies << "\r" << index << "\r" << ranges
      << "Q\r" << turn << "\r";
    if (layout == 1) k << totals << "\r";
    k << "F\r" << out_path() << "\r!!";
  }
};

// Three copies of 100002 and 100003 print each record three times, the
// amount total counts each once (6000.00), and the category totals sum the
// codes once per record.
TEST_F(PrintInformation, ThreeCopiesPrintThriceAndCountOnce) {
  Keys k;
  list(k, 1, "3", "1", "1\r100002\r100003\r", "N", "Y");
  k << "Q\r";
  run(k);
  const std::string printed = slurp(out_path());
  EXPECT_EQ(printed, golden("three_copies.txt", printed));
  const std::vector<std::string> lines = lines_of(printed);
  EXPECT_EQ(count_of(lines, "100002 BAYSIDE SUPPLY"), 3);
  EXPECT_EQ(count_of(lines, "100003 CORNER OFFICE CO"), 3);
  EXPECT_NE(printed.find("6000.00"), std::string::npos);
}

// Seven records (100001-200003) in two copies, three across, make fourteen
// labels: four full rows and a last one of two labels and a blank slot;
// the names turned on every label, the file unchanged.
TEST_F(PrintInformation, LabelsFillRowsAcrossAndTheLastHasABlankSlot) {
  Keys k;
  list(k, 2, "2", "1", "1\r100001\r200003\r", "Y", "");
  k << "Q\r";
  run(k);
  const std::string printed = slurp(out_path());
  EXPECT_EQ(printed, golden("labels.txt", printed));
  // The last line of each row holds a city, state and ZIP per label.
  const std::regex zip("[A-Z]{2}  [0-9]{5}");
  std::vector<int> per_row;
  for (const std::string& l : lines_of(printed)) {
    const auto n = std::distance(std::sregex_iterator(l.begin(), l.end(), zip), {});
    if (n > 0) per_row.push_back(static_cast<int>(n));
  }
  EXPECT_EQ(per_row, (std::vector<int>{3, 3, 3, 3, 2})) << printed;
  EXPECT_NE(printed.find("\nJOHN DOE                   JOHN DOE"), std::string::npos) << printed;
  CiFiles f;
  EXPECT_EQ(f.text(f.find("200000"), CI_FLD_NAME), "DOE,JOHN");
}

// "DOE,JOHN,JR" turned prints "JOHN,JR DOE" on every copy (turning it once
// per record read), and stays as it was on file.
TEST_F(PrintInformation, ATurnedNameIsTheSameOnEveryCopy) {
  Keys k;
  list(k, 1, "3", "1", "1\r200009\r200009\r", "Y", "N");
  k << "Q\r";
  run(k);
  const std::vector<std::string> lines = lines_of(slurp(out_path()));
  EXPECT_EQ(count_of(lines, "200009 JOHN,JR DOE"), 3) << slurp(out_path());
  CiFiles f;
  EXPECT_EQ(f.text(f.find("200009"), CI_FLD_NAME), "DOE,JOHN,JR");
}

// The name index prints equal names in record order: 200010 (record 6)
// before 200003 (record 8).
TEST_F(PrintInformation, TheNameIndexKeepsEqualNamesInRecordOrder) {
  Keys k;
  list(k, 1, "1", "2", "2\rN\rNZ\r", "N", "N");
  k << "Q\r";
  run(k);
  const std::vector<std::string> lines = lines_of(slurp(out_path()));
  std::vector<std::string> numbers;
  for (const std::string& l : lines)
    if (l.find("NORTHWIND TRADING") != std::string::npos) numbers.push_back(l.substr(0, 6));
  EXPECT_EQ(numbers, (std::vector<std::string>{"200010", "200003"}));
}

// A range that takes no record prints no page, so neither the amount total
// nor the category totals.
TEST_F(PrintInformation, TheTotalsFollowOnlyAStartedPage) {
  Keys k;
  list(k, 1, "1", "1", "1\r999990\r999999\r", "N", "Y");
  k << "Q\r";
  run(k);
  const std::string printed = slurp(out_path());
  EXPECT_EQ(printed.find("Dollar Amount"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Category Code 1"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("CUSTOMER LIST"), std::string::npos) << printed;
}

// The category list is offered only once the bounds have left -32767 ..
// 32767: with them kept the position is asked next; with the low bound 0
// the list's first row.
TEST_F(PrintInformation, TheCategoryListIsAskedOnlyAfterItsBoundsMove) {
  Keys k;
  k << "P\r1\r\r\r"
    << "10\r\r\r";
  const std::size_t kept = k.mark();
  k << "10\r0\r\r";
  const std::size_t moved = k.mark();
  k << "2\r\rQ\r\r\r"
    << "F\r" << out_path() << "\r!!Q\r";
  run(k);
  EXPECT_EQ(con_.cursor_at_key(kept).first, 3) << "the position again";
  EXPECT_EQ(con_.cursor_at_key(moved).first, 5) << "the list's first row";
  // The list 2 (and the bounds 0 .. 32767) print the records coded 0 .. or 2.
  EXPECT_NE(slurp(out_path()).find("BAYSIDE SUPPLY"), std::string::npos);
}

// An index choice of 4 and a list value of 40000 are refused with 62 and
// asked again.
TEST_F(PrintInformation, AnIndexOrListValueOutOfRangeIsRefused) {
  Keys k;
  k << "P\r1\r\r4\r";
  const std::size_t index = k.mark();
  k << "\r1\r"
    << "10\r0\r\r40000\r";
  const std::size_t value = k.mark();
  k << kUp << kUp << kUp << kUp << kUp << kUp << kUp << kUp << "Q\r";
  (void)run(k);
  EXPECT_NE(row_at(index, 23).find("Invalid Entry"), std::string::npos) << row_at(index, 23);
  EXPECT_NE(row_at(value, 23).find("Invalid Entry"), std::string::npos) << row_at(value, 23);
}

// Labels to the printer: 'N' at the alignment question makes a test print
// and opens the printer again; when it cannot be opened (9) the run ends at
// once with the output finished: no label is printed anywhere, and the menu
// takes the next key.
TEST_F(PrintInformation, APrinterLostAtTheAlignmentTestEndsTheRun) {
  Keys k;
  k << "P\r2\r\r\rQ\r\r"
    << "P\r\r";
  const std::size_t question = k.mark();
  k << "N\r";
  const std::size_t after = k.mark();
  k << "Q\r";
  static int (*real_open)(const char*, int, int) = nullptr;
  real_open = os_calls.open;
  bool armed = false;
  const std::string end = run(k, [&](std::size_t n) {
    if (n == question + 1 && !armed) {
      armed = true;
      os_calls.open = [](const char* path, int flags, int mode) -> int {
        if (std::strstr(path, "SPOOL") != nullptr) {
          errno = EACCES;
          return -1;
        }
        return real_open(path, flags, mode);
      };
    }
  });
  os_calls.open = real_open;
  EXPECT_TRUE(armed);
  EXPECT_TRUE(end == "P00" || end.ends_with("KXCI0002.OVR")) << end;
  EXPECT_NE(row_at(after, 23).find("Printer Or Drive Not Available"), std::string::npos)
      << con_.screen_at_key(after);
  const std::string spool = slurp(demo_.user() + "SPOOL/LPT1.PRN");
  EXPECT_NE(spool.find("XXXXXXXX"), std::string::npos) << spool;
  EXPECT_EQ(spool.find("ACME"), std::string::npos) << spool;
}

}  // namespace
