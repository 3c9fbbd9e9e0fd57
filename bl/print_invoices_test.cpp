// Print Invoices (KXBL10) run in the test process on the kit's demo company
// (invoices 5001, not printed, and 5002, printed), printing to a file: which
// invoices each range and bound lets through, in both orders; the line tax
// lines and the "Tax Totals" block under each setting of control 187; and
// Reprint keeping what it prints 'Y'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "bl/bl_invoice_print.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/change_process_sequence.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "platform/os_clock.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tools/kit/kit.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The thirteen range fields, typed in their order on the screen.
struct Ranges {
  std::string invoice_from, invoice_to, customer_from, customer_to, name_from, name_to;
  std::string date_from, date_to, ship_from, ship_to, sales_from, sales_to;
  std::string keys() const {
    std::string k;
    for (const std::string* s :
         {&invoice_from, &invoice_to, &customer_from, &customer_to, &name_from, &name_to,
          &date_from, &date_to, &ship_from, &ship_to, &sales_from, &sales_to})
      k += *s + "\r";
    return k + "\r";  // names first-last: N
  }
};

class PrintInvoices : public ::testing::Test {
 protected:
  // Worked out on the invoices from 5001 (the report demo's from 4001 out).
  void SetUp() override {
    os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0});
    ASSERT_EQ(demo_keep_invoices_to(5006), RC_OK);
    set_field(BL_FILE_INVOICE_HEADERS, 2, BL_HDR_STATUS.number, "N");  // both printable
  }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }

  // Runs KXBL10: Print (or Reprint with its code) on layout 1 in the order,
  // the ranges, to a file; the file printed.
  std::string run(const Ranges& r, const std::string& order = "\r", bool reprint = false) {
    const std::string out = demo_.user() + "INV.TXT";
    std::remove(out.c_str());
    const std::string menu = reprint ? "R\r5678\r" : "P\r";
    con_.type(menu + "1\r" + order + r.keys() + "F\r" + out + "\r!!Q\r");
    (void)run_program(KXBL10);
    return slurp(out);
  }
  static bool has(const std::string& out, const char* invoice) {
    return out.find(std::string("Invoice     ") + invoice) != std::string::npos;
  }

  void set_field(int file, std::int32_t record, int field, const void* value, int group = 2) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = group == 1 ? 0 : record;
    ASSERT_EQ(rec_op(group, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(group, field, value, slot), RC_OK);
    ASSERT_EQ(rec_op(group, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }
  std::string status(std::int32_t record) {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = record;
    char s[2] = {};
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
    (void)dd_get_field(2, BL_HDR_STATUS.number, s, slot);
    rec_close_all();
    return s;
  }

  DemoData demo_;
  DialogConsole con_;
};

// 5001: customer 100001 ACME HARDWARE, dates 05.14.04, salesperson 1;
// 5002: customer 100005 EASTSIDE SCHOOL DISTRICT, 05.15.04, salesperson 5.
TEST_F(PrintInvoices, EachRangeLetsThroughTheInvoicesInsideItsBounds) {
  struct Case {
    const char* what;
    Ranges r;
    bool first, second;
  };
  const Case cases[] = {
      {"all", {}, true, true},
      {"invoice from 5002", {.invoice_from = "5002"}, false, true},
      {"invoice to 5001", {.invoice_to = "5001"}, true, false},
      {"invoice 5003 on", {.invoice_from = "5003"}, false, false},
      {"customer from 100002", {.customer_from = "100002"}, false, true},
      {"customer to 100001", {.customer_to = "100001"}, true, false},
      {"customer to 100000", {.customer_to = "100000"}, false, false},
      {"name from B", {.name_from = "B"}, false, true},
      {"name to ACME (shorter bound)", {.name_to = "ACME"}, true, false},
      {"name to ACMA", {.name_to = "ACMA"}, false, false},
      {"salesperson from 2", {.sales_from = "2"}, false, true},
      {"salesperson to 1", {.sales_to = "1"}, true, false},
      {"salesperson 6 on", {.sales_from = "6"}, false, false},
      {"invoice date from 05.15.04", {.date_from = "05.15.04"}, false, true},
      {"invoice date to 05.14.04", {.date_to = "05.14.04"}, true, false},
      {"ship date from 05.15.04", {.ship_from = "05.15.04"}, false, true},
      {"ship date to 05.13.04", {.ship_to = "05.13.04"}, false, false},
  };
  for (const Case& c : cases) {
    for (const char* order : {"\r", "2\r"}) {
      const std::string out = run(c.r, order);
      EXPECT_EQ(has(out, "5001"), c.first) << c.what << " order " << order << "\n" << out;
      EXPECT_EQ(has(out, "5002"), c.second) << c.what << " order " << order;
      set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_STATUS.number, "N");
      set_field(BL_FILE_INVOICE_HEADERS, 2, BL_HDR_STATUS.number, "N");
    }
  }
}

TEST_F(PrintInvoices, PrintMarksWhatItPrintsAndPassesOverPrintedInvoices) {
  std::string out = run({.invoice_to = "5001"});
  ASSERT_TRUE(has(out, "5001"));
  EXPECT_EQ(status(1), "Y");
  EXPECT_EQ(status(2), "N");
  out = run({});
  EXPECT_FALSE(has(out, "5001")) << "printed twice";
  EXPECT_TRUE(has(out, "5002"));
  EXPECT_EQ(status(2), "Y");
  // Reprint prints the printed ones and keeps them 'Y'.
  set_field(BL_FILE_INVOICE_HEADERS, 2, BL_HDR_STATUS.number, "N");
  out = run({}, "\r", true);
  EXPECT_TRUE(has(out, "5001"));
  EXPECT_FALSE(has(out, "5002"));
  EXPECT_EQ(status(1), "Y");
  EXPECT_EQ(status(2), "N");
}

// An invoice whose line chain is empty prints its boxes and totals and stays
// unmarked: Update A/R And IN would post nothing of it.
TEST_F(PrintInvoices, AnInvoiceWithoutLinesPrintsItsBoxesAndStaysUnmarked) {
  const std::int32_t none = 0;
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_FIRST_LINE.number, &none);
  const std::string out = run({.invoice_to = "5001"});
  EXPECT_TRUE(has(out, "5001")) << out;
  EXPECT_NE(out.find("Box    2  Weight    9.00"), std::string::npos) << out;
  EXPECT_EQ(out.find("WIDGET-100"), std::string::npos) << out;
  EXPECT_EQ(status(1), "N");
}

// Line 1 of 5001 carries 3.15 of tax code 3; the header areas 1 and 2 hold
// 123.90 and 25.83. 'Y': the line's tax line and the block, the caption on
// its first line only; 'L': the line's alone; 'N': neither.
TEST_F(PrintInvoices, TaxLinesFollowTheTaxTotalsSetting) {
  const std::uint8_t code = 3;
  const double tax = 3.15;
  set_field(BL_FILE_INVOICE_LINES, 1, BL_LINE_TAX_CODE.number, &code);
  set_field(BL_FILE_INVOICE_LINES, 1, BL_LINE_TAX.number, &tax);
  struct Case {
    char setting;
    bool line_tax, block;
  };
  for (const Case c : {Case{'Y', true, true}, Case{'L', true, false}, Case{'N', false, false}}) {
    const char v[2] = {c.setting, '\0'};
    set_field(BL_FILE_INVOICE_LINES, 0, BL_CTL_TAX_TOTALS.number, v, 1);
    set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_STATUS.number, "N");
    const std::string out = run({.invoice_to = "5001"});
    ASSERT_TRUE(has(out, "5001")) << c.setting;
    // Section 19: "Tax", the code's name cut to ten characters, the tax.
    EXPECT_EQ(out.find("Tax CITY TAX 1     3.15") != std::string::npos, c.line_tax)
        << c.setting << "\n"
        << out;
    const std::size_t caption = out.find("Tax Totals");
    EXPECT_EQ(caption != std::string::npos, c.block) << c.setting;
    if (c.block) {
      EXPECT_EQ(out.find("Tax Totals", caption + 1), std::string::npos) << "caption twice";
      EXPECT_NE(out.find("Tax Totals STATE SALE       123.90"), std::string::npos) << out;
      EXPECT_NE(out.find("COUNTY TAX        25.83"), std::string::npos);
      EXPECT_NE(out.find("CITY TAX 1         3.15"), std::string::npos) << out;
    }
  }
}

// The "Tax Totals" block sums by code what the lines and the header areas
// carry: 5001's two lines both on code 1 (3.15 and 1.00) and area 1's 123.90
// of code 1 give one line of 128.05; area 2's code 2 has lost its name and
// prints no line; areas 3 and 4 add codes 5 and 6. Three lines, the caption
// on the first alone; each line's own tax on its own line.
TEST_F(PrintInvoices, TaxTotalsGiveOneLinePerNamedCodeWithTax) {
  set_field(BL_FILE_INVOICE_LINES, 0, BL_CTL_TAX_TOTALS.number, "Y", 1);
  const std::uint8_t state = 1;
  const double line_tax[] = {3.15, 1.00};
  for (std::int32_t r : {1, 2}) {
    set_field(BL_FILE_INVOICE_LINES, r, BL_LINE_TAX_CODE.number, &state);
    set_field(BL_FILE_INVOICE_LINES, r, BL_LINE_TAX.number, &line_tax[r - 1]);
  }
  const std::uint8_t luxury = 5, minimum = 6;
  const double ten = 10.0, four = 4.0;
  set_field(BL_FILE_INVOICE_HEADERS, 1, 32, &luxury);
  set_field(BL_FILE_INVOICE_HEADERS, 1, 192, &ten);
  set_field(BL_FILE_INVOICE_HEADERS, 1, 33, &minimum);
  set_field(BL_FILE_INVOICE_HEADERS, 1, 193, &four);
  {
    int slot = -1;
    FileListEntry list[] = {{-12, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXAR", "01", list), RC_OK);
    std::int32_t county = 2;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &county, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(2, 129, "", slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &county, slot, 'P'), RC_OK);
    rec_close_all();
  }
  const std::string out = run({.invoice_to = "5001"});
  ASSERT_TRUE(has(out, "5001")) << out;
  EXPECT_NE(out.find("Tax STATE SALE     3.15"), std::string::npos) << out;
  EXPECT_NE(out.find("Tax STATE SALE     1.00"), std::string::npos) << out;
  const std::size_t caption = out.find("Tax Totals STATE SALE       128.05");
  ASSERT_NE(caption, std::string::npos) << out;
  EXPECT_EQ(out.find("Tax Totals", caption + 1), std::string::npos) << "caption twice";
  EXPECT_EQ(out.find("STATE SALE       123.90"), std::string::npos) << "one code on two lines";
  EXPECT_NE(out.find("LUXURY TAX        10.00", caption), std::string::npos) << out;
  EXPECT_NE(out.find("MINIMUM SA         4.00", caption), std::string::npos) << out;
  EXPECT_EQ(out.find("25.83", caption), std::string::npos) << "a code without a name printed";
}

// Prepare Invoices' look-up of its invoice layout (control 182) among
// program 10's: found for the demo's layout 1, not for 9 (message 464), the
// current program number 4 again either way.
TEST_F(PrintInvoices, PrepareInvoicesFindsItsLayoutAsProgramTen) {
  std::snprintf(ses_module_code, sizeof ses_module_code, "KXBL");
  std::snprintf(ses_company, sizeof ses_company, "01");
  struct Case {
    std::int16_t layout;
    int answer;
  };
  for (const Case c : {Case{1, 1}, Case{9, 0}, Case{2, 0}}) {
    set_field(BL_FILE_INVOICE_LINES, 0, BL_CTL_INVOICE_LAYOUT.number, &c.layout, 1);
    FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_LOOKUP, &bl10.files.lines},
                            {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    ses_program_number = BL04_PROGRAM;
    EXPECT_EQ(bl04_check_invoice_layout(), c.answer) << c.layout;
    EXPECT_EQ(ses_program_number, BL04_PROGRAM);
    rec_close_all();
  }
}

// ---- the mark between stations, a failing mark, a process sequence ----

// The header's bytes on disk (record r of the headers file, 545 bytes).
constexpr std::size_t kHeaderSize = 545;
constexpr std::size_t kStatusOffset = 421;  // field 50
char status_on_disk(const std::string& path, std::int32_t r) {
  const std::string file = slurp(path);
  const std::size_t at = static_cast<std::size_t>(r) * kHeaderSize + kStatusOffset;
  return at < file.size() ? file[at] : '?';
}

// The waits of the status write go through the sleep entry of the call
// table: the first lets the test look at the file and free the header.
std::function<void()> g_on_sleep;
int (*g_real_sleep)(long) = nullptr;
int sleep_hook(long ns) {
  if (g_on_sleep) {
    const auto f = std::move(g_on_sleep);
    g_on_sleep = nullptr;
    f();
  }
  return g_real_sleep(ns);
}

// Another station holds 5001's header: the invoice is printed, its 'Y'
// waits until the lock is given back, and then reaches the file.
TEST_F(PrintInvoices, AHeldHeaderDelaysTheMarkUntilItIsReleased) {
  const std::string headers = demo_.user() + "KXBL0101.DAT";
  LockStation other("KXBL", "01", BL_FILE_INVOICE_HEADERS);
  ASSERT_TRUE(other.hold(1));
  char while_held = 0;
  bool waited = false;
  g_real_sleep = os_calls.sleep_ns;
  os_calls.sleep_ns = sleep_hook;
  g_on_sleep = [&] {
    waited = true;
    while_held = status_on_disk(headers, 1);
    other.release();
  };
  const std::string out = run({.invoice_to = "5001"});
  os_calls.sleep_ns = g_real_sleep;
  g_on_sleep = nullptr;
  EXPECT_TRUE(has(out, "5001")) << out;
  EXPECT_TRUE(waited) << "the mark never waited for the lock";
  EXPECT_EQ(while_held, 'N');
  EXPECT_EQ(status(1), "Y");
  EXPECT_TRUE(other.can_lock(1));  // the program gave the lock back
}

// A write of a whole header fails (the status write): the record layer
// reports it (its window waits for a key), the run ends; 5001 stays unmarked and 5002, after it, is
// neither printed nor marked.
std::size_t g_fail_len = 0;
int g_failed = 0;
long (*g_real_pwrite)(int, const void*, std::size_t, long) = nullptr;
long failing_pwrite(int fd, const void* buf, std::size_t n, long offset) {
  if (g_failed == 0 && n == g_fail_len) {
    ++g_failed;
    errno = EIO;
    return -1;
  }
  return g_real_pwrite(fd, buf, n, offset);
}

TEST_F(PrintInvoices, AFailedMarkIsReportedAndEndsTheRun) {
  g_fail_len = kHeaderSize;
  g_failed = 0;
  g_real_pwrite = os_calls.pwrite;
  os_calls.pwrite = failing_pwrite;
  const std::string out = demo_.user() + "INV.TXT";
  std::remove(out.c_str());
  const std::string before = "P\r1\r\r" + Ranges{}.keys() + "F\r" + out + "\r!!";
  con_.type(before + " Q\r");  // the window takes a key
  (void)run_program(KXBL10);
  os_calls.pwrite = g_real_pwrite;
  EXPECT_EQ(g_failed, 1);
  bool reported = false;  // the write's failure in the record layer's window
  for (std::size_t k = before.size() - 2; k < before.size() + 3; ++k)
    reported = reported || con_.screen_at_key(k).find("System Error") != std::string::npos;
  EXPECT_TRUE(reported) << con_.screen();
  const std::string printed = slurp(out);
  EXPECT_TRUE(has(printed, "5001")) << printed;
  EXPECT_FALSE(has(printed, "5002")) << printed;
  EXPECT_EQ(status(1), "N");
  EXPECT_EQ(status(2), "N");
}

// A process sequence on the salesperson and the invoice number (the
// dictionary rewritten as Change Process Sequence does, the index rebuilt by
// the kit): 5002 given salesperson 3 prints for 1 to 5 after 5001
// (salesperson 1), alone for 3 to 5, and neither prints for 4 to 5.
TEST_F(PrintInvoices, AProcessSequenceOnTheSalespersonPrintsInItsOrder) {
  const std::int16_t three = 3;
  set_field(BL_FILE_INVOICE_HEADERS, 2, BL_HDR_SALESPERSON.number, &three);
  {
    std::snprintf(ses_company, sizeof ses_company, "01");
    int key_slot = -1;
    FileListEntry list[] = {{-8, DD_EXCLUSIVE, &key_slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    Bl52Key k;
    k.rows[0] = bl52_row_of_field(BL_HDR_SALESPERSON.number);
    k.rows[1] = bl52_row_of_field(BL_HDR_INVOICE_NUMBER.number);
    k.count = 2;
    ASSERT_EQ(bl52_write_key(k, key_slot), RC_OK);
    rec_close_all();
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, demo_.root(), "", false), 0);
    ASSERT_NE(kit_reindex_step, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(kit_reindex_step(ctx, "KXBL0101.DAT"), 0);
    (void)testing::internal::GetCapturedStdout();
    rec_close_all();
  }
  struct Case {
    const char* from;
    const char* to;
    bool first, second;
  };
  for (const Case c : {Case{"1", "5", true, true}, Case{"3", "5", false, true},
                       Case{"4", "5", false, false}, Case{"1", "2", true, false}}) {
    const std::string out = run({.sales_from = c.from, .sales_to = c.to}, "2\r");
    EXPECT_EQ(has(out, "5001"), c.first) << c.from << "-" << c.to << "\n" << out;
    EXPECT_EQ(has(out, "5002"), c.second) << c.from << "-" << c.to;
    if (c.first && c.second) {
      EXPECT_LT(out.find("Invoice     5001"), out.find("Invoice     5002"));
    }
    set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_STATUS.number, "N");
    set_field(BL_FILE_INVOICE_HEADERS, 2, BL_HDR_STATUS.number, "N");
  }
}

// ---- the discount sections and continuation pages against golden texts ----

// The golden text of a print (bl/testdata/print_invoices/). With
// KX_UPDATE_GOLDEN set the printed text replaces it, to be read and checked
// by eye before it is committed.
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/bl/testdata/print_invoices/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return slurp(path);
}

// 5001 with its widget line discounted 10 %: the discount sections
// throughout (the heading with "Disc %", the discounted line's section and
// the others' without the percent, the discount headings and totals).
TEST_F(PrintInvoices, ADiscountedLinePrintsTheDiscountSections) {
  const double ten = 10.0, net = 40.5, discount = 4.5;
  set_field(BL_FILE_INVOICE_LINES, 1, BL_LINE_DISCOUNT_PCT.number, &ten);
  set_field(BL_FILE_INVOICE_LINES, 1, BL_LINE_EXTENSION.number, &net);
  set_field(BL_FILE_INVOICE_HEADERS, 1, 35, &discount);  // the header's discount total
  const std::string out = run({.invoice_to = "5001"});
  EXPECT_NE(out.find("Disc%"), std::string::npos) << out;
  EXPECT_EQ(out, golden("discounted_5001.txt", out));
}

// Appends `count` copies of 5001's first line (without boxes) to the end of
// its chain.
void append_widget_lines(int count) {
  int slot = -1, headers = -1;
  FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &slot},
                          {-BL_FILE_INVOICE_HEADERS, DD_SHARED, &headers},
                          {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
  std::int32_t last = 2;  // 5001's last line
  const std::int32_t none = 0;
  for (int i = 0; i < count; ++i) {
    std::int32_t n = 1;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
    for (FieldRef f : {BL_LINE_NEXT, BL_LINE_FIRST_BOX, BL_LINE_LAST_BOX})
      ASSERT_EQ(dd_put_field(2, f.number, &none, slot), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_LINE_PREV.number, &last, slot), RC_OK);
    std::int32_t added = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &added, slot, 'A'), RC_OK);
    std::int32_t prev = last;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &prev, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_LINE_NEXT.number, &added, slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &prev, slot, 'P'), RC_OK);
    last = added;
  }
  std::int32_t h = 1;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &h, headers, 'G'), RC_OK);
  ASSERT_EQ(dd_put_field(2, BL_HDR_LAST_LINE.number, &last, headers), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &h, headers, 'P'), RC_OK);
  rec_close_all();
}

// The page (from 1) of each line of a print: 66 lines a page.
int page_of(const std::string& out, std::size_t at) {
  return 1 +
         static_cast<int>(std::count(out.begin(), out.begin() + static_cast<long>(at), '\n')) / 66;
}

// 5001 with 30 more widget lines: the lines run over the page, which ends
// with "Continued", the next page starts with the continuation heading and
// the column headings again, and the totals, filled down to the foot, stand
// at the foot of the last page (3) with its last line.
TEST_F(PrintInvoices, ALongInvoiceContinuesOnTheNextPages) {
  append_widget_lines(30);
  const std::string out = run({.invoice_to = "5001"});
  EXPECT_NE(out.find("Continued"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3 * 66);
  EXPECT_EQ(page_of(out, out.find("TOTAL")), 3);
  EXPECT_EQ(page_of(out, out.rfind("WIDGET-100")), 3);
  EXPECT_EQ(status(1), "Y");
  EXPECT_EQ(out, golden("continued_5001.txt", out));
}

// Five lines more leave no room for the totals under the last line: they
// go to a page of their own (4), after "Continued" on page 3.
TEST_F(PrintInvoices, TotalsThatDoNotFitGoToANewPage) {
  append_widget_lines(35);
  const std::string out = run({.invoice_to = "5001"});
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4 * 66);
  EXPECT_EQ(page_of(out, out.rfind("WIDGET-100")), 3);
  EXPECT_EQ(page_of(out, out.find("TOTAL")), 4);
  EXPECT_EQ(page_of(out, out.rfind("Continued")), 3);
  EXPECT_EQ(out, golden("totals_moved_5001.txt", out));
}

}  // namespace
