// System Defaults (KXBL50) run in the test process on the kit's demo company
// with a print layout of invoice printing (program 10): the options
// normalised and written even when Change is left at once, Change through
// every step with a layout chosen, and Decimals copied into the layouts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_records.h"
#include "platform/os_calls.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"
#include "tools/kit/kit_layouts.h"

namespace {

constexpr char kInvoiceLayout[] = R"(
module = "KXBL"
[[layout]]
program = 10
number = 3
name = "Invoice"
[[layout.section]]
number = 1
picture = '''
INVOICE {qty___} {price__}
'''
fields.qty = { var = 1, type = "D", decimals = 2, setting = 3 }
fields.price = { var = 2, type = "D", decimals = 2, setting = 2 }
)";

class SystemDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(kit_layout_records(toml::parse(kInvoiceLayout), recs_, why)) << why;
    ASSERT_EQ(kit_write_layout_file(demo_.files() + "KXBL00PL.DAT", recs_), 0);
  }
  void TearDown() override { rec_close_all(); }

  std::string run(const std::string& keys) {
    con_.type(keys);
    return run_program(KXBL50);
  }
  // The control record's fields, opened as another program would.
  struct Control {
    int slot = -1;
    Control() {
      FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
      EXPECT_EQ(dd_open_files("KXBL", "01", list), RC_OK);
      std::int32_t zero = 0;
      EXPECT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'G'), RC_OK);
    }
    ~Control() { rec_close_all(); }
    std::string text(FieldRef f) const {
      char v[256] = {};
      EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK);
      return v;
    }
    int number(FieldRef f) const {
      std::int16_t v = 0;
      EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
      return v;
    }
    int byte(FieldRef f) const {
      std::uint8_t v = 0;
      EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
      return v;
    }
    void set(FieldRef f, const void* v) {
      EXPECT_EQ(dd_put_field(f.group, f.number, v, slot), RC_OK);
    }
    void write() {
      std::int32_t zero = 0;
      EXPECT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'P'), RC_OK);
    }
  };

  DemoData demo_;
  DialogConsole con_;
  std::vector<std::array<std::uint8_t, 36>> recs_;
};

const std::string kUp = "\x1b[A";

// Option bytes outside their letters become N, numbers below 1 become 1,
// even when Change is left from its first field; 182 of 150 shows as 1.
TEST_F(SystemDefaults, TheOptionsAreNormalisedAtOnce) {
  {
    Control c;
    struct Text {
      FieldRef f;
      const char* v;
    };
    for (const Text& t : {Text{BL_CTL_FREIGHT_TAXABLE, "X"},
                          {BL_CTL_USE_BOXES, " "},
                          {BL_CTL_TAX_TOTALS, "Q"},
                          {BL_CTL_NI_TAX_FLAG, "z"}})
      c.set(t.f, t.v);
    for (auto [f, v] : {std::pair{BL_CTL_DEFAULT_WAREHOUSE, std::int16_t{0}},
                        {BL_CTL_NI_ACCOUNT, std::int16_t{-3}},
                        {BL_CTL_MISC_ACCOUNT, std::int16_t{0}},
                        {BL_CTL_INVOICE_LAYOUT, std::int16_t{150}}})
      c.set(f, &v);
    c.write();
  }
  EXPECT_NE(run("C\r" + kUp + "Q\r").find("KXBL0002.OVR"), std::string::npos);
  EXPECT_EQ(con_.row_at_key(2, 9).substr(24, 3), "1  ") << con_.row_at_key(2, 9);
  Control c;
  for (FieldRef f :
       {BL_CTL_FREIGHT_TAXABLE, BL_CTL_USE_BOXES, BL_CTL_TAX_TOTALS, BL_CTL_NI_TAX_FLAG})
    EXPECT_EQ(c.text(f), "N") << f.number;
  EXPECT_EQ(c.number(BL_CTL_DEFAULT_WAREHOUSE), 1);
  EXPECT_EQ(c.number(BL_CTL_NI_ACCOUNT), 1);
  EXPECT_EQ(c.number(BL_CTL_MISC_ACCOUNT), 1);
  EXPECT_EQ(c.number(BL_CTL_INVOICE_LAYOUT), 150);  // only the screen shows 1
  EXPECT_EQ(c.text(BL_CTL_TAX_TOTALS), "N");
}

// Every step in turn, invoice layout 3 chosen from program 10's list, Y.
TEST_F(SystemDefaults, ChangeStoresTheLinksAndTheLayoutChosen) {
  const std::string keys =
      "C\r\r\r\r\r"
      "01\r01\r01\r"
      "3\r"
      "\r"
      "\r\r\r\r"
      "\r"
      "\r"
      "\r"
      "Y\rQ\r";
  EXPECT_NE(run(keys).find("KXBL0002.OVR"), std::string::npos);
  Control c;
  EXPECT_EQ(c.number(BL_CTL_INVOICE_LAYOUT), 3);
  EXPECT_EQ(c.text(BL_CTL_AR_COMPANY), "01");
  EXPECT_EQ(c.text(BL_CTL_IN_COMPANY), "01");
  EXPECT_EQ(c.text(BL_CTL_OE_COMPANY), "01");
}

// Decimals 3, 1, 2, 4 go into the control record and, the company having no
// layouts of its own, after Y into the module's default layouts.
TEST_F(SystemDefaults, DecimalsReachTheControlRecordAndTheLayouts) {
  EXPECT_NE(run("D\r3\r1\r2\r4\rY\rY\rQ\r").find("KXBL0002.OVR"), std::string::npos);
  Control c;
  EXPECT_EQ(c.byte(BL_CTL_DECIMALS1), 3);
  EXPECT_EQ(c.byte(BL_CTL_DECIMALS2), 1);
  EXPECT_EQ(c.byte(BL_CTL_DECIMALS3), 2);
  EXPECT_EQ(c.byte(BL_CTL_DECIMALS4), 4);
  std::vector<std::array<std::uint8_t, 36>> expect = recs_;
  for (auto& r : expect)
    if (r[4] == 3 && r[26] >= 1 && r[26] <= 4) r[20] = c.byte({1, 58 + r[26]});
  int slot = -1;
  ASSERT_EQ(rec_open((demo_.files() + "KXBL00PL.DAT").c_str(), 0, &slot), RC_OK);
  for (std::size_t i = 0; i < expect.size(); ++i) {
    std::array<std::uint8_t, 36> got{};
    ASSERT_EQ(rec_read(got.data(), static_cast<std::int32_t>(i + 1), 36, slot), RC_OK);
    EXPECT_EQ(got, expect[i]) << "record " << i + 1;
  }
  (void)rec_close(slot);
}

// Whether the screen showed text at some key of the run.
bool showed(const DialogConsole& con, std::size_t keys, const std::string& text) {
  for (std::size_t k = 0; k < keys; ++k)
    if (con.screen_at_key(k).find(text) != std::string::npos) return true;
  return false;
}

// The receivables code: 00, a letter and a blank, and blanks are refused
// (62); company 03 has no company file (66 naming it); company 02 has one
// but no dictionary (its open code naming the dictionary); 01 passes.
TEST_F(SystemDefaults, TheReceivablesLinkIsChecked) {
  const std::vector<std::uint8_t> ds = [&] {
    std::ifstream f(demo_.user() + "KXAR01DS.DAT", std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(f), {}};
  }();
  std::ofstream(demo_.user() + "KXAR02DS.DAT", std::ios::binary)
      .write(reinterpret_cast<const char*>(ds.data()), static_cast<std::streamsize>(ds.size()));
  const std::string keys =
      "C\r\r\r\r\r"
      "00\r"
      "A \r"
      "  \r"
      "03\r "
      "02\r "
      "01\r" +
      kUp + kUp + kUp + kUp + "Q\r";
  EXPECT_NE(run(keys).find("KXBL0002.OVR"), std::string::npos);
  EXPECT_TRUE(showed(con_, keys.size(), "Invalid Entry"));
  EXPECT_TRUE(showed(con_, keys.size(), "Company File Not Found: KXAR03DS.DAT"));
  EXPECT_TRUE(showed(con_, keys.size(), "KXAR02FR.DAT"));
  Control c;
  EXPECT_EQ(c.text(BL_CTL_AR_COMPANY), "01");  // nothing saved
}

// A link whose code holds a byte above 127 becomes "00" in the preparation.
TEST_F(SystemDefaults, ACodeThatIsNoCompanyCodeBecomes00AtOnce) {
  {
    Control c;
    c.set(BL_CTL_OE_COMPANY,
          "\xe9"
          "1");
    c.write();
  }
  EXPECT_NE(run("C\r" + kUp + "Q\r").find("KXBL0002.OVR"), std::string::npos);
  Control c;
  EXPECT_EQ(c.text(BL_CTL_OE_COMPANY), "00");
  EXPECT_EQ(c.text(BL_CTL_AR_COMPANY), "01");
}

// A default warehouse of 0 while the inventory keeps warehouses is 62 and
// asked again; a cost page for stock 'Y' is noted (425) and the entry goes
// on; N at the end writes nothing.
TEST_F(SystemDefaults, WarehouseZeroIsRefusedAndTheCostPageIsNoted) {
  const std::string keys =
      "C\r\r\r\r\r01\r01\r01\r3\r"
      "0\r"
      "1\r"
      "\r\r\r\r"
      "\r"
      "Y\r"
      "\r"
      "N\r"
      "Q\r";
  EXPECT_NE(run(keys).find("KXBL0002.OVR"), std::string::npos);
  EXPECT_TRUE(showed(con_, keys.size(), "Invalid Entry"));
  EXPECT_TRUE(showed(con_, keys.size(), "Unit Cost Is Shown For Stock Items"));
  Control c;
  EXPECT_EQ(c.text(BL_CTL_COST_EDIT), "N");  // N kept it off the file
  EXPECT_EQ(c.number(BL_CTL_INVOICE_LAYOUT), 1);
}

}  // namespace

namespace {

// ---- the steps, the link checks and the exclusive open ----

// Where the cursor waits in each step of Change: the first field of its
// group (the layout choice on group 3), and the menu's answer.
constexpr std::pair<int, int> kStepAt[] = {{2, 24},  {3, 21},  {5, 24},  {6, 24},  {7, 24}, {9, 24},
                                           {13, 24}, {14, 24}, {17, 24}, {18, 27}, {18, 56}};
constexpr std::pair<int, int> kMenuAt = {22, 29};

// Keys typed in the step they name (-1: the menu; -2: a message's key,
// not checked).
struct At {
  int step;
  std::string keys;
};

class SystemDefaultsSteps : public SystemDefaults {
 protected:
  // Types the keys of the path and checks that each began in its step;
  // where each began, for the screens at those keys.
  std::vector<std::size_t> walk(const std::vector<At>& path, const std::string& rest = "") {
    std::string keys;
    std::vector<std::size_t> first;
    for (const At& a : path) {
      first.push_back(typed_ + keys.size());
      keys += a.keys;
    }
    keys += rest;
    typed_ += keys.size();
    EXPECT_NE(run(keys).find("KXBL0002.OVR"), std::string::npos);
    EXPECT_EQ(con_.keys_left(), 0U);
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i].step == -2) continue;
      const auto want = path[i].step < 0 ? kMenuAt : kStepAt[path[i].step];
      EXPECT_EQ(con_.cursor_at_key(first[i]), want)
          << "key " << i << " meant for step " << path[i].step;
    }
    return first;
  }
  std::size_t typed_ = 0;  // keys typed into the console by earlier runs
};

// Escape goes back one step from every step; without inventory steps 7 and
// 9 are passed over going forward and back, and leaving step 0 saves
// nothing.
TEST_F(SystemDefaultsSteps, EscapeGoesBackByTheTable) {
  {
    Control c;
    c.set(BL_CTL_IN_COMPANY, "00");
    c.write();
  }
  walk({{-1, "C\r"},     {0, "\r"}, {1, "\r\r\r"}, {2, "01\r"}, {3, "\r"},  {4, "01\r"},
        {5, "3\r"},      {6, "\r"}, {8, "\r"},     {10, kUp},   {8, kUp},   {6, kUp},
        {5, kUp},        {4, kUp},  {3, "01\r"},   {4, "01\r"}, {5, "3\r"}, {6, "\r"},
        {7, "\r\r\r\r"}, {8, "\r"}, {9, "\r"},     {10, kUp},   {9, kUp},   {8, kUp},
        {7, kUp},        {6, kUp},  {5, kUp},      {4, kUp},    {3, kUp},   {2, kUp},
        {1, kUp},        {0, kUp},  {-1, "Q\r"}});
  Control c;
  EXPECT_EQ(c.text(BL_CTL_IN_COMPANY), "00");  // the 01 typed was never saved
  EXPECT_EQ(c.number(BL_CTL_INVOICE_LAYOUT), 1);
}

// Fixture companies for the link checks: a copy of company 01 of a module
// whose control record (file 2) names other linked companies.
void link_company(const DemoData& demo, const char* module, const char* ar, const char* in,
                  FieldRef ar_field, FieldRef in_field) {
  demo.copy_company(module, "02");
  int slot = -1;
  FileListEntry list[] = {{-2, DD_SHARED, &slot}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(module, "02", list), RC_OK);
  std::int32_t zero = 0;
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'G'), RC_OK);
  ASSERT_EQ(dd_put_field(ar_field.group, ar_field.number, ar, slot), RC_OK);
  ASSERT_EQ(dd_put_field(in_field.group, in_field.number, in, slot), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'P'), RC_OK);
  rec_close_all();
}

// The order-entry code: company 02 without a company file or a dictionary
// is refused with messages naming "KXOE02DS" and "KXOE02FR"; a company 02
// whose own links differ from the codes typed gets 297 or 298 and is taken
// (the layout step follows); the same links pass without a word.
TEST_F(SystemDefaultsSteps, TheOrderEntryLinkIsCheckedAgainstItsOwnLinks) {
  struct Case {
    const char* what;  // "" no company 02; "DS" its company file alone; else its links
    const char* ar;
    const char* in;
    const char* shown;  // on the screen after the code
    int next;           // the step it goes on with
  };
  const Case cases[] = {
      {"", "", "", "Company File Not Found: KXOE02DS ", 4},
      {"DS", "", "", "KXOE02FR ", 4},
      {"all", "02", "02", "Receivables Company Differs", 5},
      {"all", "01", "02", "Inventory Company Differs", 5},
      {"all", "01", "01", "", 5},
  };
  for (const Case& c : cases) {  // in turn on one data set, company 02 growing
    SCOPED_TRACE(std::string(c.what) + c.ar + c.in);
    if (std::strcmp(c.what, "DS") == 0) demo_.copy_company("KXOE", "02", "DS");
    if (std::strcmp(c.what, "all") == 0)
      link_company(demo_, "KXOE", c.ar, c.in, OE_CTL_AR_COMPANY, OE_CTL_IN_COMPANY);
    std::vector<At> path = {{-1, "C\r"}, {0, "\r"},   {1, "\r\r\r"},
                            {2, "01\r"}, {3, "01\r"}, {4, "02\r"}};
    if (c.next == 4) path.push_back({-2, " "});  // a two-line message waits for a key
    for (int s = c.next; s >= 0; --s) path.push_back({s, kUp});
    path.push_back({-1, "Q\r"});
    const std::string screen = con_.screen_at_key(walk(path)[6]);
    if (*c.shown != 0)
      EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
    else
      EXPECT_EQ(screen.find("Differs"), std::string::npos) << screen;
    rec_close_all();
  }
}

// Reading the inventory company's record failing with 1 (the company file
// and the dictionary there) is message 16 naming the company file; the
// inventory step is asked again.
TEST_F(SystemDefaultsSteps, AnUnreadableInventoryCompanyIs16) {
  const std::string before = "C\r\r\r\r\r01\r01";
  const std::string keys = before + "\r" + " " + kUp + kUp + kUp + kUp + "Q\r";
  long fired = 0;
  con_.type(keys);
  EXPECT_NE(run_program(KXBL50,
                        [&](std::size_t n) {
                          if (n == before.size()) os_fault_arm(OsCall::Pread, 1, OS_ENOENT);
                          if (n == before.size() + 1) {
                            fired = os_fault_fired();
                            os_fault_clear();
                          }
                        })
                .find("KXBL0002.OVR"),
            std::string::npos);
  EXPECT_EQ(fired, 1);
  EXPECT_NE(con_.screen_at_key(before.size() + 1).find("Inventory File Not Found: KXIN01DS.DAT"),
            std::string::npos)
      << con_.screen_at_key(before.size() + 1);
  EXPECT_EQ(con_.cursor_at_key(before.size() + 2), kStepAt[3]);
}

// Stations: while another station has billing file 2 open, System Defaults
// cannot open it exclusively (the open error, then the module menu); while
// System Defaults runs, another station cannot open the file.
TEST_F(SystemDefaults, TheExclusiveOpenKeepsOtherStationsOut) {
  {
    LockStation other("KXBL", "01", BL_FILE_INVOICE_LINES);
    EXPECT_NE(run(" ").find("KXBL0002.OVR"), std::string::npos);
    EXPECT_NE(con_.screen_at_key(0).find("KXBL0102.DAT"), std::string::npos)
        << con_.screen_at_key(0);
  }
  // the other station starts before the program and tries when told
  const std::string lines = demo_.user() + "KXBL0102.DAT";
  const auto try_open = [lines](ChildStation& self) {
    if (self.await() == 0) return 255;
    int slot = -1;
    const int rc = rec_open(lines.c_str(), 0, &slot);  // shared, as every program opens it
    self.signal();
    return rc;
  };
  ChildStation during(try_open);
  ChildStation after(try_open);
  con_.type("C\r" + kUp + "Q\r");
  EXPECT_NE(run_program(KXBL50,
                        [&](std::size_t n) {
                          if (n != 2) return;
                          during.signal();
                          (void)during.await();
                        })
                .find("KXBL0002.OVR"),
            std::string::npos);
  EXPECT_EQ(during.join(), RC_FILE_LOCKED);
  after.signal();  // once it has ended, the file opens again
  (void)after.await();
  EXPECT_EQ(after.join(), RC_OK);
}

}  // namespace
