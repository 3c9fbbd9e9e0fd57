// End to end: Print Invoices (KXBL10) run from the billing menu on a data set
// written by the kit (kxkit demo), in a pseudo-terminal, with the clock fixed
// on 05.10.04 (faketime). "Print" over invoices 5001 to 5002 prints 5001 (not
// printed yet) on the invoice form to a file, whose text is the golden one,
// and marks it 'Y'; 5002, printed already, is passed over. "Reprint" prints
// 5002 only under the Reprint code, and a wrong code prints nothing. "Print"
// over 5003 to 5005 prints the demo's other unprinted invoices against their
// golden text. After a print each header differs from its bytes before in
// the status alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;
using harness::wait_in_output;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kPrintMenu[] = "Select- Quit,Print,Reprint:";
constexpr char kWorkingDay[] = "2004-05-10 08:30:00";
constexpr int kHeaders = 1;
constexpr int kStatus = 50;
constexpr int kHeaderSize = 545;

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::string text_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The golden text of a report (tests/golden/). With KX_UPDATE_GOLDEN set the
// printed text replaces it, to be checked by eye before it is committed.
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/tests/golden/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return text_of(path);
}

class PrintInvoicesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void TearDown() override { rec_close_all(); }

  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }

  // Print Invoices from the billing menu of station 1 on 05.10.04.
  std::unique_ptr<Terminal> print_invoices() const {
    std::vector<std::string> argv = {bin_dir() + "KXBL0002.EXE"};
    std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                    "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
    auto t = std::make_unique<Terminal>(argv, Terminal::default_env(env));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type("10\r");
    EXPECT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
    return t;
  }

  // The raw bytes of headers 1..n, read through the record layer.
  std::vector<std::string> headers(int n) const {
    setenv("QUSER", user().c_str(), 1);
    setenv("QFILES", files().c_str(), 1);
    int slot = -1;
    FileListEntry list[] = {{-kHeaders, DD_LOOKUP, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files("KXBL", "01", list), RC_OK);
    std::vector<std::string> v;
    for (std::int32_t r = 1; r <= n; ++r) {
      std::int32_t at = r;
      EXPECT_EQ(rec_op(REC_GROUP_DATA, &at, slot, 'G'), RC_OK);
      v.emplace_back(reinterpret_cast<const char*>(file_slots[slot].fields[0].value), kHeaderSize);
    }
    rec_close_all();
    return v;
  }

  // The layout, the order, invoice numbers from and to, the other ranges
  // kept, then the destination F with the file.
  static void print_range(Terminal& t, const std::string& from, const std::string& to,
                          const std::string& file) {
    std::size_t at = t.output().size();
    t.type("1\r\r" + from + "\r" + to + "\r" + std::string(11, '\r'));
    t.type("F\r" + file + "\r");
    ASSERT_TRUE(wait_in_output(t, &at, "Selected.")) << t.screen();
    ASSERT_TRUE(wait_in_output(t, &at, kPrintMenu)) << t.screen();
  }

  TempDir dir_;
};

// The status of one header's bytes (field 50 at offset 421).
char status_of(const std::string& header) { return header[421]; }

// Prepare Invoices (program 4) on the demo from the billing menu, the clock
// fixed as for Print Invoices: Change, its code, the invoice, its six header
// pages and ARE YOU SURE, up to the line menu.
constexpr char kPrepareMenu[] = "Select- Quit,Add,Change,Turn Sure Off:";
constexpr char kLineMenu[] = "Select- Quit,Add,Change,Delete,Edit 1st. Page,Totals,Print:";

void prepare_step(Terminal& t, const std::string& keys, const char* text, int row = -1) {
  t.type(keys);
  ASSERT_TRUE(t.wait_for(text, 8000, row)) << "after " << keys << "\n" << t.screen();
}

// Billing control 182 (the invoice layout Prepare Invoices prints on), an
// int16 in the lines file's control record.
void set_invoice_layout(const std::string& user, const std::string& files, std::int16_t n) {
  setenv("QUSER", user.c_str(), 1);
  setenv("QFILES", files.c_str(), 1);
  int slot = -1;
  FileListEntry list[] = {{-2, DD_SHARED, &slot}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXBL", "01", list), RC_OK);
  std::int32_t zero = 0;
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'G'), RC_OK);
  ASSERT_EQ(dd_put_field(REC_GROUP_CONTROL, 182, &n, slot), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'P'), RC_OK);
  rec_close_all();
}

// The answer another station gets when it asks for header r's lock (the lock
// given back at once when it was had).
int lock_answer(const std::string& user, const std::string& files, std::int32_t r) {
  setenv("QUSER", user.c_str(), 1);
  setenv("QFILES", files.c_str(), 1);
  int slot = -1;
  FileListEntry list[] = {{-kHeaders, DD_SHARED, &slot}, {0, 0, nullptr}};
  if (dd_open_files("KXBL", "01", list) != RC_OK) return -1;
  const int rc = lock_acquire_record(r, slot);
  if (rc == RC_OK) (void)lock_release_record(r, slot);
  rec_close_all();
  return rc;
}

TEST_F(PrintInvoicesEndToEnd, PrintMarksTheUnprintedInvoiceAndChangesNothingElse) {
  const std::vector<std::string> before = headers(2);
  ASSERT_EQ(status_of(before[0]), 'N');
  ASSERT_EQ(status_of(before[1]), 'Y');
  auto t = print_invoices();
  const std::string out = user() + "INV.TXT";
  t->type("P\r");
  print_range(*t, "5001", "5002", out);
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("print_invoices_5001.txt", printed));
  EXPECT_EQ(printed.find("    5002"), std::string::npos) << "a printed invoice was printed again";

  const std::vector<std::string> after = headers(2);
  EXPECT_EQ(status_of(after[0]), 'Y');
  std::string expected = before[0];
  expected[421] = 'Y';
  EXPECT_EQ(after[0], expected) << "a field other than the status reached the file";
  EXPECT_EQ(after[1], before[1]);
}

TEST_F(PrintInvoicesEndToEnd, ReprintNeedsItsCodeAndPrintsOnlyPrintedInvoices) {
  const std::vector<std::string> before = headers(2);
  auto t = print_invoices();
  t->type("R\r");
  ASSERT_TRUE(t->wait_for("Authorization", 3000, 22)) << t->screen();
  t->type("1111\r");
  ASSERT_TRUE(t->wait_for("Access Refused", 3000)) << t->screen();
  t->type("\r");
  ASSERT_TRUE(t->wait_for(kPrintMenu, 3000, 22)) << t->screen();

  t->type("R\r");
  ASSERT_TRUE(t->wait_for("Authorization", 3000, 22)) << t->screen();
  t->type("5678\r");
  const std::string out = user() + "RE.TXT";
  print_range(*t, "5001", "5002", out);
  const std::string printed = text_of(out);
  EXPECT_NE(printed.find("    5002"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("    5001"), std::string::npos) << printed;
  EXPECT_EQ(headers(2), before) << "Reprint keeps 'Y' and leaves the unprinted invoice";
}

// The demo's unprinted 5003 to 5005: 5003 for the cash-only customer,
// C.O.D., with its serial in its box and the tax totals; 5004 on the
// discount sections with its comment line, item texts and line tax; 5005
// over two pages, continued, the column headings again and the totals at
// the foot of the last. Each is marked 'Y' and changes in its status alone;
// every other header, 5001 and 5002 among them, is left as it was.
TEST_F(PrintInvoicesEndToEnd, TheDemoInvoicesPrintOnTheFormAndAreMarked) {
  const std::vector<std::string> before = headers(kDemoInvoiceHeaders);
  for (int r : {3, 4, 5}) ASSERT_EQ(status_of(before[r - 1]), 'N') << r;
  auto t = print_invoices();
  const std::string out = user() + "DEMO.TXT";
  ASSERT_LE(out.size(), 50u);
  t->type("P\r");
  print_range(*t, "5003", "5005", out);
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("print_invoices_demo.txt", printed));

  const std::vector<std::string> after = headers(kDemoInvoiceHeaders);
  for (int r = 1; r <= kDemoInvoiceHeaders; ++r) {
    SCOPED_TRACE(r);
    std::string expected = before[r - 1];
    if (r >= 3 && r <= 5) expected[421] = 'Y';
    EXPECT_EQ(after[r - 1], expected);
  }
}

// Prepare Invoices' "Print" on the invoice in hand (5003): the file holds
// that invoice on the invoice form and nothing else, the header is 'Y' on
// file once the editor lets it go, and while the line menu is still up
// another station gets 6 on the header (the print kept the editor's lock).
// With control 182 naming a layout program 10 does not have, 464 and
// nothing printed.
TEST_F(PrintInvoicesEndToEnd, PrepareInvoicesPrintsTheInvoiceInHandAndKeepsItsLock) {
  const std::string out = user() + "PREP.TXT";
  ASSERT_LE(out.size(), 50u);
  for (const std::int16_t layout : {std::int16_t{9}, std::int16_t{1}}) {
    SCOPED_TRACE(layout);
    set_invoice_layout(user(), files(), layout);
    std::remove(out.c_str());
    std::vector<std::string> argv = {bin_dir() + "KXBL0002.EXE"};
    std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                    "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
    Terminal t(argv, Terminal::default_env(env));
    ASSERT_TRUE(t.wait_for(kModuleMenu, 5000, 22)) << t.screen();
    prepare_step(t, "4\r", kPrepareMenu, 22);
    prepare_step(t, "C\r", "Authorization For Change/Edit", 22);
    prepare_step(t, "4321\r", "Invoice:", 2);
    prepare_step(t, "5003\r", "100014", 3);
    prepare_step(t, "\r", "Name:", 5);
    prepare_step(t, ";0\r;0\r;0\r;0\r;0\r;0\r", "ARE YOU SURE", 22);
    prepare_step(t, "Y\r", kLineMenu, 22);
    if (layout == 9) {
      std::size_t at = t.output().size();
      t.type("P\r");
      ASSERT_TRUE(wait_in_output(t, &at, "Invoice Print Layout Not Found")) << t.screen();
      if (!t.wait_for(kLineMenu, 2000, 22)) prepare_step(t, " ", kLineMenu, 22);
      EXPECT_EQ(text_of(out), "") << "printed without its layout";
    } else {
      std::size_t at = t.output().size();
      t.type("P\rF\r" + out + "\r");
      ASSERT_TRUE(wait_in_output(t, &at, "Selected.")) << t.screen();
      ASSERT_TRUE(t.wait_for(kLineMenu, 8000, 22)) << t.screen();
      const std::string printed = text_of(out);
      EXPECT_NE(printed.find("5003"), std::string::npos) << printed;
      EXPECT_EQ(printed.find("5004"), std::string::npos) << "more than the invoice in hand";
      for (const char* text :
           {"C.O.D.   X   Cash or Cashier's Check Only", "Customer 100014  Tax ID TX0014",
            "Serial LT14-0015", "Tax ID TX-99-1234567", "Tax Totals STATE SALE", "COUNTY TAX"})
        EXPECT_NE(printed.find(text), std::string::npos) << text << "\n" << printed;
      EXPECT_EQ(lock_answer(user(), files(), 3), 6) << "the header's lock was let go";
    }
    prepare_step(t, "Q\r", "Invoice:", 2);
    prepare_step(t, std::string(1, '\x1b') + "[A", kPrepareMenu, 22);
    prepare_step(t, "Q\r", kModuleMenu, 22);
    EXPECT_EQ(status_of(headers(3)[2]), layout == 1 ? 'Y' : 'N');
  }
  EXPECT_EQ(lock_answer(user(), files(), 3), RC_OK);
}

}  // namespace
