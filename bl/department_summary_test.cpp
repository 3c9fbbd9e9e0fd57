// Department Summary (KXBL06) in the test process on the kit's demo company:
// the work file's bytes; the summary by account with its discount line and
// the printed test; the breakdown through SORT00 and the resumed run; a work
// file of another program deleted at the start.
#include "bl/department_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "platform/os_clock.h"
#include "sort/sort.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

namespace {

using Bytes = std::array<std::uint8_t, BL06_WORK_RECORD>;

TEST(Bl06WorkFile, HeaderAndRecordsHaveTheirBytes) {
  Bl06WorkHeader h;
  h.count = 0x01020304;
  h.first_account = 2;
  h.last_account = 0x1234;
  h.first_department = 7;
  h.layout = 3;
  h.printed_only = 'N';
  Bytes b{};
  bl06_encode_header(h, b.data());
  const Bytes want_header = {4, 3, 2, 1, 2, 0, 0x34, 0x12, 7, 0, 0, 0, 3, 6, 'N', 0};
  EXPECT_EQ(b, want_header);
  Bl06WorkHeader back;
  bl06_decode_header(b.data(), &back);
  EXPECT_EQ(back.count, h.count);
  EXPECT_EQ(back.last_account, 0x1234);
  EXPECT_EQ(back.program, BL06_PROGRAM);
  EXPECT_EQ(back.printed_only, 'N');

  bl06_encode_record(Bl06WorkRecord{5, 0x0102, 0x0A0B0C0D}, b.data());
  const Bytes want_record = {0, 5, 1, 2, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(b, want_record);
}

// Sorted as bytes, the records come in department, account, line order.
TEST(Bl06WorkFile, RecordBytesSortByDepartmentAccountAndLine) {
  const std::vector<Bl06WorkRecord> in = {{2, 1, 9}, {1, 300, 1}, {1, 2, 700},
                                          {1, 2, 5}, {300, 1, 1}, {2, 1, 3}};
  std::vector<Bytes> bytes(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) bl06_encode_record(in[i], bytes[i].data());
  std::sort(bytes.begin(), bytes.end());
  std::vector<std::array<int, 3>> order;
  for (const Bytes& b : bytes) {
    Bl06WorkRecord r;
    bl06_decode_record(b.data(), &r);
    order.push_back({r.department, r.account, r.line});
  }
  const std::vector<std::array<int, 3>> want = {{1, 2, 5}, {1, 2, 700}, {1, 300, 1},
                                                {2, 1, 3}, {2, 1, 9},   {300, 1, 1}};
  EXPECT_EQ(order, want);
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// On the demo's first two invoices.
class DepartmentSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK);
    os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0});
  }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }

  std::string out_path() const { return demo_.user() + "DEP.TXT"; }

  // Print, layout 1, the accounts, the two answers, then the departments or
  // the destination file: what the run left as its request.
  std::string run(const std::string& keys) {
    std::remove(out_path().c_str());
    con_.type(keys);
    return run_program(KXBL06);
  }
  std::string summary(const std::string& answers = "\r\r\r\r") {
    (void)run("P\r1\r" + answers + "F\r" + out_path() + "\r!!Q\r");
    return slurp(out_path());
  }

  // The breakdown of every account and department: the run that builds the
  // work file, SORT00, and the resumed run to the file.
  std::string breakdown() {
    const std::string request = run("P\r1\r\r\rY\r\r\r\r");
    EXPECT_EQ(request.rfind("SORT00", 0), 0u) << request << con_.screen();
    con_.type("");
    EXPECT_NE(run_program(SORT00).find("KXBL06"), std::string::npos) << con_.screen();
    std::remove(out_path().c_str());
    con_.type("F\r" + out_path() + "\r!!Q\r");
    (void)run_program(KXBL06);
    return slurp(out_path());
  }

  // Every line of the demo's invoice-line file: (record, account, department).
  std::vector<std::array<int, 3>> lines() {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_LOOKUP, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::vector<std::array<int, 3>> v;
    for (std::int32_t r = 1; r < 64; ++r) {
      if (rec_is_free(r, slot) != RC_IN_USE) continue;
      std::int32_t n = r;
      if (rec_op(REC_GROUP_DATA, &n, slot, 'G') != RC_OK) continue;
      std::int16_t a = 0, d = 0;
      (void)dd_get_field(2, BL_LINE_SALES_ACCOUNT.number, &a, slot);
      (void)dd_get_field(2, BL_LINE_SALESPERSON.number, &d, slot);
      v.push_back({r, a, d});
    }
    rec_close_all();
    return v;
  }
  void set_line(std::int32_t record, int field, const void* value) {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = record;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(2, field, value, slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }
  std::string work_file() {
    std::snprintf(ses_module_code, sizeof ses_module_code, "KXBL");
    std::snprintf(ses_company, sizeof ses_company, "01");
    char path[256] = {};
    EXPECT_EQ(wk_name(path), RC_OK);
    return path;
  }

  DemoData demo_;
  DialogConsole con_;
};

TEST_F(DepartmentSummary, TheSummarySumsEachAccountAndLeavesOutAccountZero) {
  const auto all = lines();
  ASSERT_GE(all.size(), 3u);
  // Account 0 on the first line: it never appears.
  const std::int16_t zero = 0;
  set_line(all[0][0], BL_LINE_SALES_ACCOUNT.number, &zero);
  const std::string out = summary();
  EXPECT_NE(out.find("DEPARTMENT SUMMARY"), std::string::npos) << out;
  EXPECT_EQ(out.find("      0  "), std::string::npos) << out;
  EXPECT_NE(out.find("Total"), std::string::npos) << out;
  EXPECT_EQ(out.find("SALES DISCOUNTS"), std::string::npos) << "a discount line without discounts";
}

// Two lines of one account, 10% and 15% off: the discount line on the
// control record's account 5 carries the discounts as its net, gross 0.
TEST_F(DepartmentSummary, TheDiscountLineCarriesTheDiscountsOnTheDiscountAccount) {
  const auto all = lines();
  ASSERT_GE(all.size(), 2u);
  const double ten = 10;
  set_line(all[0][0], BL_LINE_DISCOUNT_PCT.number, &ten);
  const std::string out = summary();
  const std::size_t at = out.find("SALES DISCOUNTS");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string line = out.substr(at, out.find('\n', at) - at);
  EXPECT_NE(line.find("0.00"), std::string::npos) << line;
  // The WIDGET line of 5001: 10 x 4.50 = 45.00, 10% off: 4.50.
  EXPECT_NE(line.find("4.50"), std::string::npos) << line;
}

// Printed only: 5002 is printed, 5001 is not.
TEST_F(DepartmentSummary, PrintedOnlyTakesTheLinesOfPrintedInvoices) {
  const std::string all = summary();
  const std::string printed = summary("\r\r\rN\r");
  EXPECT_NE(all, printed);
  EXPECT_NE(printed.find("Total"), std::string::npos) << printed;
  EXPECT_NE(all.find("2193.00"), std::string::npos) << all;
  EXPECT_NE(printed.find("150.00"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("2193.00"), std::string::npos) << printed;
}

// The breakdown: the lines go to the work file and to SORT00, which starts
// the program again; the resumed run prints the summary and the breakdown
// and deletes the work file.
TEST_F(DepartmentSummary, TheBreakdownGoesThroughTheSortAndResumes) {
  const std::string work = work_file();
  const std::string out = breakdown();
  EXPECT_NE(out.find("Department "), std::string::npos) << out;
  EXPECT_NE(out.find("Total Of The Departments"), std::string::npos) << out;
  EXPECT_LT(out.find("Total "), out.find("Department ")) << "the summary comes first\n" << out;
  // The breakdown starts a new page, its numbers from 1 again.
  std::size_t headings = 0;
  for (std::size_t at = out.find("DEPARTMENT SUMMARY"); at != std::string::npos;
       at = out.find("DEPARTMENT SUMMARY", at + 1))
    ++headings;
  EXPECT_EQ(headings, 2u) << out;
  EXPECT_EQ(out.find("Page    2"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(work)) << "the work file was left";
}

// 5001's two lines are department 1 (2043.00), 5002's department 5
// (150.00). A department's total line shows when both its sums are above 0
// as another department follows, and when both are not 0 at the end.
TEST_F(DepartmentSummary, DepartmentTotalsFollowTheirSigns) {
  struct Case {
    const char* what;
    double first_sign, last_sign;
    int totals;
  };
  const Case cases[] = {
      {"both positive", 1, 1, 2},
      {"negative before another", -1, 1, 1},
      {"negative last", 1, -1, 2},
  };
  const auto all = lines();
  for (const Case& c : cases) {
    for (const auto& l : all) {
      int slot = -1;
      FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
      ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
      std::int32_t n = l[0];
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
      double price = 0;
      (void)dd_get_field(2, BL_LINE_PRICE.number, &price, slot);
      const double sign = l[2] == 1 ? c.first_sign : c.last_sign;
      price = (price < 0 ? -price : price) * sign;
      ASSERT_EQ(dd_put_field(2, BL_LINE_PRICE.number, &price, slot), RC_OK);
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK);
      rec_close_all();
    }
    const std::string out = breakdown();
    int totals = 0;
    for (std::size_t at = out.find("Department Total"); at != std::string::npos;
         at = out.find("Department Total", at + 1))
      ++totals;
    EXPECT_EQ(totals, c.totals) << c.what << "\n" << out;
    EXPECT_NE(out.find("Total Of The Departments"), std::string::npos) << c.what;
  }
}

// A work file of another program (Packing List's header: program 11 at +4)
// is deleted at the start, and the program goes to its menu.
TEST_F(DepartmentSummary, AnotherProgramsWorkFileIsDeletedAtTheStart) {
  const std::string work = work_file();
  {
    std::ofstream f(work, std::ios::binary);
    const char header[16] = {1, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    f.write(header, sizeof header);
  }
  con_.type("Q\r");
  (void)run_program(KXBL06);
  EXPECT_FALSE(std::filesystem::exists(work));
  EXPECT_FALSE(std::filesystem::exists(out_path()));
}

}  // namespace
