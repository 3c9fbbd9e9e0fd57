// View Invoices (KXBL09) run in the test process on copies of the kit's
// demo company (invoice 5001: master boxes 1 and 2, a widget line in its box
// 1 and a laptop line with serial records LT14-0003 and LT14-0007, each in
// a box; invoice 5002), invoices added by the tests for the summary pages:
// what each screen shows for the keys typed, its messages, and that the
// billing files are byte-identical after any browse.
#include "bl/view_invoices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"

namespace {

const std::string kUp = "\x1b[A";

// On the demo's first two invoices.
class ViewInvoices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK); }
  void TearDown() override { rec_close_all(); }

  // Keys typed in order; a label names the screen as it stood when the
  // first key after it was read.
  void keys(const std::string& k) { script_ += k; }
  void mark(const std::string& label) { at_[label] = script_.size(); }
  std::string at(const std::string& label) const { return con_.screen_at_key(at_.at(label)); }
  void run() {
    before_ = files();
    con_.type(script_);
    (void)run_program(KXBL09);
    EXPECT_EQ(con_.keys_left(), 0u);
    EXPECT_EQ(files(), before_) << "a browse wrote to the billing files";
  }

  std::string files() const {
    std::string all;
    for (int f = 1; f <= 9; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "KXBL01%02d.DAT", f);
      std::ifstream in(demo_.user() + name, std::ios::binary);
      all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }

  // Invoices added after 5002, numbered 6001 up, for customer 100001.
  void add_invoices(int n) {
    int s = -1;
    std::vector<FileListEntry> list;
    std::vector<int> slots(10, -1);
    for (int f : {1, 6, 7, 8})
      list.push_back({static_cast<std::int16_t>(-f), DD_SHARED, &slots[f]});
    list.push_back({0, 0, nullptr});
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list.data()), RC_OK);
    s = slots[1];
    for (int i = 0; i < n; ++i) {
      std::int32_t r = 1;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'G'), RC_OK);
      char number[12];
      std::snprintf(number, sizeof number, "%8d", 6001 + i);
      std::int32_t zero = 0;
      ASSERT_EQ(dd_put_field(2, BL_HDR_INVOICE_NUMBER.number, number, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, BL_HDR_FIRST_LINE.number, &zero, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, BL_HDR_LAST_LINE.number, &zero, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, BL_HDR_FIRST_BOX.number, &zero, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, BL_HDR_LAST_BOX.number, &zero, s), RC_OK);
      r = 0;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'A'), RC_OK);
    }
    rec_close_all();
  }
  static bool shows(const std::string& screen, const std::string& what) {
    return screen.find(what) != std::string::npos;
  }

  DemoData demo_;
  DialogConsole con_;
  std::string script_;
  std::map<std::string, std::size_t> at_;
  std::string before_;
};

// Blank numbers from the lowest on; 5001's master boxes stepped with RTN
// and 0 and wrapping after 5, 3 not among them (33), 260 refused (62); its
// lines, a row command out of range or on a blank row (62), line 1's tax and
// total and its box with weight x quantity, line 2's serial records found by
// their beginning (72 for none).
TEST_F(ViewInvoices, DetailWalksTheInvoiceItsBoxesLinesAndSerials) {
  // 5001 with a tax on the taxable total, line taxes, a charge and a
  // discount besides its tax 149.73, freight 21.90 and goods 2043.00.
  {
    int s = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_HEADERS, DD_SHARED, &s}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t r = 1;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'G'), RC_OK);
    const std::pair<FieldRef, double> values[] = {{BL_HDR_TAX_ON_TOTAL, 1.0},
                                                  {BL_HDR_LINE_TAX_TOTAL, 2.0},
                                                  {BL_HDR_MISC_CHARGE, 5.0},
                                                  {BL_HDR_DISCOUNT_TOTAL, -3.0}};
    for (const auto& [f, v] : values) ASSERT_EQ(dd_put_field(2, f.number, &v, s), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'P'), RC_OK);
    rec_close_all();
  }
  keys("D\r");
  mark("first");
  keys("\r");  // 5001
  mark("boxes?");
  keys("Y\r");
  mark("box 1");
  keys("\r");
  mark("box 2");
  keys("0\r");
  mark("wrapped");  // the message's window waits for a key
  keys(" ");
  mark("first again");
  keys("3\r");
  mark("box 3");
  keys("260\r");
  mark("box 260");
  keys(kUp);
  mark("lines?");
  keys("Y\r");
  mark("page");
  keys("0\r");
  mark("row 0");
  keys("10\r");
  mark("row 10");
  keys("3\r");
  mark("row 3");
  keys("1\r");
  mark("line 1");
  keys("Y\r");
  mark("line box");
  keys(kUp);
  mark("after line box");
  keys("2\r");
  mark("serials?");
  keys("Y\r");
  mark("serial 1");
  keys("N\r");
  mark("serial entry");
  keys("LT14-0007\r");
  mark("serial 2");
  keys("N\r");
  keys("B\r");
  mark("no serial");
  keys(kUp);
  mark("after serials");
  keys("Q\r");
  mark("next number");
  keys("\r");  // 5002
  mark("5002");
  keys("N\r");  // not its lines
  keys("\r");
  mark("past last");
  keys(" 9999\r");
  mark("missing");
  keys(kUp + "Q\r");
  run();

  EXPECT_TRUE(shows(at("boxes?"), "5001") && shows(at("boxes?"), "ACME HARDWARE") &&
              shows(at("boxes?"), "Show Boxes"))
      << at("boxes?");
  EXPECT_TRUE(shows(at("box 1"), "Box 1") && shows(at("box 1"), "Value       45.00"))
      << at("box 1");
  EXPECT_TRUE(shows(at("box 2"), "Box 2") && shows(at("box 2"), "1998.00")) << at("box 2");
  EXPECT_TRUE(shows(at("wrapped"), "No More Records In KXBL0104.DAT")) << at("wrapped");
  EXPECT_TRUE(shows(at("first again"), "Box 1") && shows(at("first again"), "45.00"))
      << at("first again");
  EXPECT_TRUE(shows(at("box 3"), "Not On File")) << at("box 3");
  EXPECT_TRUE(shows(con_.row_at_key(at_.at("box 260"), 23), "/62R-Invalid Entry")) << at("box 260");
  EXPECT_TRUE(shows(at("lines?"), "Show Lines")) << at("lines?");
  EXPECT_TRUE(shows(at("page"), "WIDGET-100") && shows(at("page"), "LAPTOP-14")) << at("page");
  for (const char* r : {"row 0", "row 10", "row 3"})
    EXPECT_TRUE(shows(con_.row_at_key(at_.at(r), 23), "/62R-Invalid Entry")) << r << at(r);
  // Tax: 36 + 121 + 186 = 152.73; total: tax + freight 21.90 + charge 5
  // + discount -3 + goods 2043 = 2219.63.
  EXPECT_TRUE(shows(at("line 1"), "Show Boxes") && shows(at("line 1"), "152.73") &&
              shows(at("line 1"), "2219.63") && shows(at("line 1"), "21.90"))
      << at("line 1");
  EXPECT_TRUE(shows(at("line box"), "100.00")) << at("line box");
  EXPECT_TRUE(shows(at("after line box"), "WIDGET-100")) << at("after line box");
  EXPECT_TRUE(shows(at("serials?"), "Show Serials")) << at("serials?");
  EXPECT_TRUE(shows(at("serial 1"), "LT14-0003") && shows(at("serial 1"), "Show Boxes"))
      << at("serial 1");
  EXPECT_TRUE(shows(at("serial 2"), "LT14-0007")) << at("serial 2");
  EXPECT_TRUE(shows(at("no serial"), "Serial/Lot Number Not Found")) << at("no serial");
  EXPECT_TRUE(shows(at("after serials"), "WIDGET-100")) << at("after serials");
  EXPECT_TRUE(shows(at("5002"), "EASTSIDE SCHOOL DISTRICT")) << at("5002");
  EXPECT_TRUE(shows(at("past last"), "No More Records In KXBL0101.DAT")) << at("past last");
  EXPECT_TRUE(shows(at("missing"), "Not On File")) << at("missing");
}

// 17 invoices fill a page and R shows the same 17; an 18th is the next
// page's only row, and leaving the summary after the full page and coming
// back shows it.
TEST_F(ViewInvoices, SummaryPagesSeventeenInvoicesAndGoesOnAfterLeaving) {
  add_invoices(15);
  keys("S\r");
  mark("page 1");
  keys("R\r");
  mark("again");
  keys("Q\r");
  run();
  EXPECT_TRUE(shows(at("page 1"), "5001") && shows(at("page 1"), "6015")) << at("page 1");
  EXPECT_TRUE(shows(at("again"), "5001") && shows(at("again"), "6015")) << at("again");
}

TEST_F(ViewInvoices, AnEighteenthInvoiceIsTheNextPageAndLeavingGoesOn) {
  add_invoices(16);
  keys("S\r");
  mark("page 1");
  keys("Q\r");
  keys("S\r");
  mark("page 2");
  keys("R\r");
  mark("page 1 again");
  keys("Q\r");
  run();
  EXPECT_TRUE(shows(at("page 1"), "6015") && !shows(at("page 1"), "6016")) << at("page 1");
  EXPECT_TRUE(shows(at("page 2"), "6016") && !shows(at("page 2"), "5001")) << at("page 2");
  EXPECT_TRUE(shows(at("page 1 again"), "5001")) << at("page 1 again");
}

}  // namespace

namespace {

class ViewInvoicesShared : public ViewInvoices {};

// A header another station holds is reported with its code (6) and the
// summary goes on with the next invoice; with no invoice on file the
// summary says 130.
TEST_F(ViewInvoicesShared, AHeldHeaderIsReportedAndNoInvoiceIs130) {
  {
    LockStation other(BL_MODULE, "01", BL_FILE_INVOICE_HEADERS);
    ASSERT_TRUE(other.hold(1));
    keys("S\r");
    mark("held");
    keys("Q\r");
    run();
    other.release();
  }
  EXPECT_TRUE(shows(at("held"), "Record In Use By Another Station")) << at("held");
  EXPECT_TRUE(shows(at("held"), "EASTSIDE SCHOOL DISTRICT")) << at("held");

  int s = -1;
  std::vector<int> slots(10, -1);
  std::vector<FileListEntry> list;
  for (int f : {1, 6, 7, 8}) list.push_back({static_cast<std::int16_t>(-f), DD_SHARED, &slots[f]});
  list.push_back({0, 0, nullptr});
  ASSERT_EQ(dd_open_files(BL_MODULE, "01", list.data()), RC_OK);
  s = slots[1];
  for (std::int32_t r : {1, 2}) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'G'), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'D'), RC_OK);
  }
  rec_close_all();
  script_.clear();
  at_.clear();
  con_.clear_output();
  keys("S\r");
  mark("none");
  keys("Q\r");
  run();
  EXPECT_TRUE(shows(con_.output(), "No Invoices On File")) << con_.screen();
}

}  // namespace

namespace {

// On the demo's invoices as the kit writes them: 5008 of twelve lines,
// 5009 with master boxes 1, 2 and 4 and watches whose serial records
// A100-A104 are each in a box.
class ViewDemoInvoices : public ViewInvoices {
 protected:
  void SetUp() override {}
};

// Nine rows, R the rows 10-12 with blank rows below, a blank row's digit 62,
// R the first page again; back from line 5's box the following page shows.
TEST_F(ViewDemoInvoices, TwelveLinesTakeTwoPagesAndABoxLeadsToTheFollowingPage) {
  {  // line 5 of 5008 (PAINT-WHT, record 51) given a box of its own
    std::vector<int> slots(10, -1);
    FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &slots[2]},
                            {BL_FILE_BOXES, DD_SHARED, &slots[4]},
                            {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    const int b = slots[4];
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, b), RC_OK);
    std::int32_t owner = 51;
    const std::uint8_t number = 3;
    const double weight = 9, value = 24.99, qty = 1;
    ASSERT_EQ(dd_put_field(2, BL_BOX_OWNER_REC.number, &owner, b), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_BOX_NUMBER.number, &number, b), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_BOX_WEIGHT.number, &weight, b), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_BOX_VALUE.number, &value, b), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_BOX_QTY.number, &qty, b), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_BOX_OWNER_KIND.number, "D", b), RC_OK);
    std::int32_t box = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &box, b, 'A'), RC_OK);
    const int l = slots[2];
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &owner, l, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_LINE_FIRST_BOX.number, &box, l), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_LINE_LAST_BOX.number, &box, l), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &owner, l, 'P'), RC_OK);
    rec_close_all();
  }
  keys("D\r5008\r");
  mark("lines?");
  keys("Y\r");
  mark("page 1");
  keys("R\r");
  mark("page 2");
  keys("4\r");
  mark("blank row");
  keys("R\r");
  mark("page 1 again");
  keys("5\r");
  keys("Y\r");
  mark("line 5's box");
  keys(kUp);
  mark("after the box");
  keys("Q\r" + kUp + "Q\r");
  run();
  EXPECT_TRUE(shows(at("lines?"), "PIONEER FARMS") && shows(at("lines?"), "Show Lines"))
      << at("lines?");
  for (const char* item : {"WIDGET-100", "WIDGET-200", "PAINT-WHT", "TAPE-BLUE", "GLOVES-L"})
    EXPECT_TRUE(shows(at("page 1"), item)) << item << at("page 1");
  for (const char* item : {"LADDER-6", "LAMP-DESK", "STAPLER"}) {
    EXPECT_FALSE(shows(at("page 1"), item)) << item << at("page 1");
    EXPECT_TRUE(shows(at("page 2"), item)) << item << at("page 2");
  }
  EXPECT_FALSE(shows(at("page 2"), "WIDGET-200")) << at("page 2");
  EXPECT_TRUE(shows(con_.row_at_key(at_.at("blank row"), 23), "/62R-Invalid Entry"))
      << at("blank row");
  EXPECT_TRUE(shows(at("page 1 again"), "WIDGET-200")) << at("page 1 again");
  EXPECT_TRUE(shows(at("line 5's box"), "Box 3") && shows(at("line 5's box"), "24.99"))
      << at("line 5's box");
  EXPECT_TRUE(shows(at("after the box"), "LADDER-6") && !shows(at("after the box"), "WIDGET-200"))
      << at("after the box");
}

// 5009's master boxes: 1, then a typed 4 (3 is none of them: 33), 0 past the
// last wraps with 5, 260 is refused (62); the widget line's box shows its
// weight x quantity; the watches' serial records found by a beginning
// ("A10" is A100), typed in full, "B" none (72).
TEST_F(ViewDemoInvoices, BoxesOneTwoAndFourAndSerialsFoundByTheirBeginning) {
  keys("D\r5009\r");
  mark("boxes?");
  keys("Y\r");
  mark("box 1");
  keys("3\r");
  mark("box 3");
  keys("4\r");
  mark("box 4");
  keys("0\r");
  mark("wrapped");
  keys(" ");
  keys("260\r");
  mark("box 260");
  keys(kUp + "Y\r");
  keys("2\r");
  keys("Y\r");
  mark("line box");
  keys(kUp);
  keys("1\r");
  mark("serials?");
  keys("Y\r");
  mark("A100");
  keys("N\r");
  keys("A10\r");
  mark("A10");
  keys("N\r");
  keys("A104\r");
  mark("A104");
  keys("Y\r");
  mark("A104's box");
  keys(kUp);
  keys("B\r");
  mark("B");
  keys(kUp + "Q\r" + kUp + "Q\r");
  run();
  EXPECT_TRUE(shows(at("boxes?"), "SUMMIT CONSULTING")) << at("boxes?");
  EXPECT_TRUE(shows(at("box 1"), "Box 1") && shows(at("box 1"), "1300.00")) << at("box 1");
  EXPECT_TRUE(shows(at("box 3"), "Not On File")) << at("box 3");
  EXPECT_TRUE(shows(at("box 4"), "Box 4") && shows(at("box 4"), "668.00")) << at("box 4");
  EXPECT_TRUE(shows(at("wrapped"), "No More Records In KXBL0104.DAT")) << at("wrapped");
  EXPECT_TRUE(shows(con_.row_at_key(at_.at("box 260"), 23), "/62R-Invalid Entry")) << at("box 260");
  EXPECT_TRUE(shows(at("line box"), "Box 4") && shows(at("line box"), "16.00"))
      << "4.00 x 4 widgets\n"
      << at("line box");
  EXPECT_TRUE(shows(at("serials?"), "Show Serials")) << at("serials?");
  EXPECT_TRUE(shows(at("A100"), "A100") && shows(at("A100"), "Show Boxes")) << at("A100");
  EXPECT_TRUE(shows(at("A10"), "A100") && !shows(at("A10"), "A101")) << at("A10");
  EXPECT_TRUE(shows(at("A104"), "A104")) << at("A104");
  EXPECT_TRUE(shows(at("A104's box"), "Box 4") && shows(at("A104's box"), "650.00"))
      << at("A104's box");
  EXPECT_TRUE(shows(at("B"), "Serial/Lot Number Not Found")) << at("B");
}

}  // namespace

namespace {

// Another station frees 5003's header between the index search and the read
// (its record marked free, its key not yet gone): the summary shows no row
// for it and goes on with 5004, so 5009 now fits on the first page.
TEST_F(ViewDemoInvoices, AnInvoiceFreedByAnotherStationIsNotShownAndTheSummaryGoesOn) {
  constexpr std::int32_t k5003 = 3;
  ChildStation other([&](ChildStation&) {
    int s = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_HEADERS, DD_SHARED, &s}, {0, 0, nullptr}};
    if (dd_open_files(BL_MODULE, "01", list) != RC_OK) return 1;
    const std::vector<std::uint8_t> freed(static_cast<std::size_t>(file_slots[s].rec_len), 0xFF);
    const int rc = rec_write(freed.data(), k5003, file_slots[s].rec_len, s);
    rec_close_all();
    return rc == RC_OK ? 0 : 2;
  });
  ASSERT_EQ(other.join(), 0);
  keys("S\r");
  mark("page 1");
  keys("Q\r");
  run();
  const std::string page = at("page 1");
  EXPECT_FALSE(shows(page, "5003")) << page;
  for (const char* row : {"4001", "5002", "5004", "5009", "SUMMIT CONSULTING"})
    EXPECT_TRUE(shows(page, row)) << row << "\n" << page;
}

}  // namespace
