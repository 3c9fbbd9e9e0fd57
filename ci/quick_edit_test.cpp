// Quick Edit run in this process on the demo data set: the field list's
// corrections at Edit's start, message 462, the rows passed and entered,
// the number never entered after row 1, what is written or not on each way
// out, the locks, and Specify's columns, end mark and exclusive open.
//
// The demo's field list: row 1 position 1 'V', row 2 the name 'E', rows
// 3-6 positions 8 'E', 9 'V', 14 'E', 15 'E', rows 7-18 empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ci/ci_program_test.h"
#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "tests/support/harness.h"

namespace {

using QuickEdit = CiProgramTest<KXCI03>;
using harness::kUp;
constexpr std::string_view kF9 = "\x1b[20~";  // clear to the end of the field

using Row = std::pair<int, char>;  // position, mode

Row spec_row(const CiFiles& f, std::int32_t n) {
  if (rec_op(2, &n, f.spec, 'G') != 0) return {-1, '?'};
  std::uint8_t pos = 0;
  char mode[2] = {};
  (void)dd_get_field(2, CI_QE_POSITION, &pos, f.spec);
  (void)dd_get_field(2, CI_QE_MODE, mode, f.spec);
  return {pos, mode[0]};
}

void set_spec_row(std::int32_t n, int pos, const char* mode) {
  CiFiles f;
  const std::uint8_t p = static_cast<std::uint8_t>(pos);
  ASSERT_EQ(rec_op(2, &n, f.spec, 'G'), 0);
  ASSERT_EQ(dd_put_field(2, CI_QE_POSITION, &p, f.spec), 0);
  ASSERT_EQ(dd_put_field(2, CI_QE_MODE, mode, f.spec), 0);
  ASSERT_EQ(rec_op(2, &n, f.spec, 'P'), 0);
}

std::vector<Row> spec_rows() {
  CiFiles f;
  std::vector<Row> rows;
  for (int n = 1; n <= CI_POSITIONS; ++n) rows.push_back(spec_row(f, n));
  return rows;
}

// Row 1 holding 0 or 19 becomes the number 'E', row 3 holding 19 no field
// 'E', written back when Edit starts; Specify shows such a row as 0 and
// writes nothing while the user backs out.
TEST_F(QuickEdit, AnOutOfRangeRowIsCorrectedWhenEditStarts) {
  struct Case {
    int row1, row3;
  };
  Keys k;
  for (const Case c : {Case{0, 19}, Case{19, 19}}) {
    SCOPED_TRACE(std::to_string(c.row1) + "/" + std::to_string(c.row3));
    set_spec_row(1, c.row1, "V");
    set_spec_row(3, c.row3, "E");
    k << "S\r";
    const std::size_t shown = k.mark();
    k << kUp << "Q\r";  // Specify abandoned at row 1
    run(k);
    EXPECT_EQ(field(shown, 3, 1, 2), "0");
    EXPECT_EQ(field(shown, 5, 1, 9), "");  // no field on row 3, not 19
    std::vector<Row> rows = spec_rows();
    EXPECT_EQ(rows[0], Row(c.row1, 'V'));
    EXPECT_EQ(rows[2], Row(c.row3, 'E'));
    k << "E\r" << kUp << "Q\r";
    run(k);
    rows = spec_rows();
    EXPECT_EQ(rows[0], Row(1, 'E'));
    EXPECT_EQ(rows[2], Row(0, 'E'));
    EXPECT_EQ(rows[1], Row(2, 'E'));  // rows in range are left alone
    EXPECT_EQ(rows[3], Row(9, 'V'));
  }
}

TEST_F(QuickEdit, RowsOneAndTwoMustBothBeUsed) {
  set_spec_row(2, 0, "E");
  Keys k;
  k << "E\r";
  const std::size_t refused = k.mark();
  k << "Q\r";
  run(k);
  EXPECT_NE(row_at(refused, 23).find("Rows 1 And 2 Must Both Be Used"), std::string::npos);
}

// Row 4 ('V', the telephone) is passed forwards and backwards: the text typed
// after going back from the amount lands in the contact (row 3).
TEST_F(QuickEdit, ViewRowsArePassedBothWays) {
  Keys k;
  k << "E\r"
    << "100002\r"
    << "\r";  // the name as it is
  k << "\r";  // the contact as it is: row 4 passed
  k << kUp << "NEW CONTACT\r" << kF9 << "123.45\r"
    << "\r";  // amount, comment 1: put
  k << kUp << "Q\r";
  run(k);
  CiFiles f;
  EXPECT_EQ(f.text(2, CI_FLD_CONTACT), "NEW CONTACT");
  EXPECT_EQ(f.text(2, CI_FLD_PHONE), "555-1002");
  EXPECT_EQ(f.text(2, CI_FLD_NAME), "BAYSIDE SUPPLY");
  std::int32_t two = 2;
  ASSERT_EQ(rec_op(2, &two, f.records, 'G'), 0);
  double amount = 0;
  ASSERT_EQ(dd_get_field(2, CI_FLD_AMOUNT, &amount, f.records), 0);
  EXPECT_DOUBLE_EQ(amount, 123.45);
}

// A row after row 1 holding the number is never entered, whatever file 6
// says: the typed digits go to the next 'E' row (the amount).
TEST_F(QuickEdit, TheNumberIsViewOnlyAfterRowOne) {
  set_spec_row(3, 1, "E");
  Keys k;
  k << "E\r"
    << "100003\r"
    << "\r" << kF9 << "999\r"
    << "\r" << kUp << "Q\r";
  run(k);
  CiFiles f;
  EXPECT_EQ(f.find("100003"), 3);
  EXPECT_EQ(f.text(3, CI_FLD_NUMBER), "100003");
  std::int32_t three = 3;
  ASSERT_EQ(rec_op(2, &three, f.records, 'G'), 0);
  double amount = 0;
  ASSERT_EQ(dd_get_field(2, CI_FLD_AMOUNT, &amount, f.records), 0);
  EXPECT_DOUBLE_EQ(amount, 999.0);
  EXPECT_EQ(demo_.check(), 0);
}

// Backing out of the first 'E' row abandons the record: nothing is put, even
// a name already typed; the lock is given back.
TEST_F(QuickEdit, EscapeFromTheFirstRowWritesNothing) {
  LockStation other("KXCI", "01", CI_FILE_RECORDS);
  Keys k;
  k << "E\r"
    << "100002\r";
  const std::size_t editing = k.mark();
  k << "CHANGED NAME" << kUp;
  k << "X";  // typed into the locating field again
  const std::size_t left = k.mark();
  k << "\x7f" << kUp << "Q\r";
  std::vector<bool> lockable;
  run(k, [&](std::size_t n) {
    if (n == editing || n == left) lockable.push_back(other.can_lock(2));
  });
  EXPECT_EQ(lockable, (std::vector<bool>{false, true}));
  CiFiles f;
  EXPECT_EQ(f.text(2, CI_FLD_NAME), "BAYSIDE SUPPLY");
  EXPECT_EQ(f.walk(f.by_name, 34)[1], "BAYSIDE SUPPLY");
}

// A record another station holds is reported and skipped; a get that fails
// after the lock is reported, the record given back and nothing put.
TEST_F(QuickEdit, LockedAndUnreadableRecordsAreSkipped) {
  const int len = ci_record_length();
  LockStation other("KXCI", "01", CI_FILE_RECORDS);
  ASSERT_TRUE(other.hold(3));
  ReadFault fault(2L * len, static_cast<std::size_t>(len));
  Keys k;
  k << "E\r"
    << "100003\r";
  const std::size_t held = k.mark();
  k << "100002\r";
  const std::size_t reported = k.mark();
  k << " "
    << "X";  // the message's window takes a key; X goes into the field
  const std::size_t failed = k.mark();
  k << "\x7f" << kUp << "Q\r";
  bool lockable = false;
  run(k, [&](std::size_t n) {
    if (n == failed) lockable = other.can_lock(2);
  });
  other.release();
  EXPECT_NE(row_at(held, 23).find("Record In Use By Another Station"), std::string::npos);
  EXPECT_TRUE(fault.fired());
  EXPECT_TRUE(lockable);
  EXPECT_NE(con_.screen_at_key(reported).find("System Error"), std::string::npos);
  EXPECT_EQ(field(failed, 4, 31, 30), "");  // nothing shown to edit
  CiFiles f;
  EXPECT_EQ(f.text(2, CI_FLD_NAME), "BAYSIDE SUPPLY");
  EXPECT_EQ(f.text(3, CI_FLD_NAME), "CORNER OFFICE CO");
}

// Q on row 4 and Yes keeps rows 1-3 and clears 4-18; a row holding position
// 1 takes 'V' without asking.
TEST_F(QuickEdit, SpecifyEndsTheListWhereQIsTyped) {
  Keys k;
  k << "S\r"
    << "2\r"
    << "1\r"
    << "8\r"
    << "E\r"
    << "Q\r";
  const std::size_t asked = k.mark();
  k << "Y\r"
    << "Q\r";
  run(k);
  EXPECT_NE(row_at(asked, 22).find("ARE YOU SURE"), std::string::npos);
  const std::vector<Row> rows = spec_rows();
  EXPECT_EQ(rows[0], Row(2, 'V'));
  EXPECT_EQ(rows[1], Row(1, 'V'));  // the number, view only unasked
  EXPECT_EQ(rows[2], Row(8, 'E'));
  for (int n = 4; n <= CI_POSITIONS; ++n) EXPECT_EQ(rows[n - 1], Row(0, 'V')) << "row " << n;
}

// Row 1 refuses Q (62), 3 (101) and 19 (62), each asked again; backing out
// writes nothing.
TEST_F(QuickEdit, SpecifyRefusesBadPositionsAndEscapeWritesNothing) {
  const std::vector<Row> before = spec_rows();
  Keys k;
  k << "S\r"
    << "Q\r";
  const std::size_t q = k.mark();
  k << "3\r";
  const std::size_t three = k.mark();
  k << "19\r";
  const std::size_t nineteen = k.mark();
  k << "1\r"
    << "5\r"
    << "V\r" << kUp << kUp << kUp << kUp << "Q\r";
  run(k);
  EXPECT_NE(row_at(q, 23).find("Invalid Entry"), std::string::npos);
  EXPECT_NE(row_at(three, 23).find("Row 1 Must Be 1 Or 2"), std::string::npos);
  EXPECT_NE(row_at(nineteen, 23).find("Invalid Entry"), std::string::npos);
  EXPECT_EQ(spec_rows(), before);
}

// While another station has file 6 open (it runs Quick Edit), Specify is
// refused with 7 and writes nothing; file 6 is open again for Edit.
TEST_F(QuickEdit, SpecifyIsRefusedWhileAnotherStationUsesTheFieldList) {
  const std::vector<Row> before = spec_rows();
  Keys k;
  {
    LockStation other("KXCI", "01", CI_FILE_QUICK_EDIT);
    k << "S\r";
    const std::size_t refused = k.mark();
    k << " "
      << "E\r"
      << "100001\r"
      << "SPECIFIED LATER\r"
      << "\r\r\r" << kUp << "Q\r";
    run(k);
    EXPECT_NE(con_.screen_at_key(refused).find("KXCI0106.DAT"), std::string::npos);
  }
  const std::vector<Row> after = spec_rows();
  EXPECT_EQ(std::vector<Row>(after.begin(), after.begin() + 6),
            std::vector<Row>(before.begin(), before.begin() + 6));
  CiFiles f;
  EXPECT_EQ(f.text(1, CI_FLD_NAME), "SPECIFIED LATER");
}

}  // namespace
