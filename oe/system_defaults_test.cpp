// System Defaults (KXOE50) run in the test process on the kit's demo
// company: the options normalised even when Change is left at once, a blank
// inventory code taken as "00" with the non-inventory defaults cleared on
// saving, a bad purchasing code sending the entry back to billing, and the
// decimals copied into the print layouts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "platform/os_calls.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"
#include "tools/kit/kit_layouts.h"

namespace {

constexpr char kLayout[] = R"(
module = "KXOE"
[[layout]]
program = 2
number = 1
name = "Order"
[[layout.section]]
number = 1
picture = '''
ORDER {qty___} {price__} {n___}
'''
fields.qty = { var = 1, type = "D", decimals = 2, setting = 3 }
fields.price = { var = 2, type = "D", decimals = 2, setting = 2 }
fields.n = { var = 3, type = "D", decimals = 2, setting = 0 }
)";

struct Control {
  int slot = -1;
  Control() {
    FileListEntry list[] = {{-OE_FILE_ORDER_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    std::int32_t zero = 0;
    EXPECT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'G'), RC_OK);
  }
  ~Control() { rec_close_all(); }
  std::string text(FieldRef f) const {
    char v[256] = {};
    EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK);
    std::string s(v);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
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

class OeSystemDefaults : public ::testing::Test {
 protected:
  void TearDown() override { rec_close_all(); }
  std::string run(const std::string& keys) {
    con_.type(keys);
    return run_program(KXOE50);
  }
  DemoData demo_;
  DialogConsole con_;
};

const std::string kUp = "\x1b[A";

TEST_F(OeSystemDefaults, TheOptionsAreNormalisedAtOnce) {
  {
    Control c;
    for (auto [f, v] : {std::pair{OE_CTL_FREIGHT_TAXABLE, "X"},
                        {OE_CTL_USE_BOXES, " "},
                        {OE_CTL_TAX_TOTALS, "Q"},
                        {OE_CTL_NI_TAX_FLAG, "z"}})
      c.set(f, v);
    const std::int16_t minus = -2;
    c.set(OE_CTL_NI_ACCOUNT, &minus);
    c.write();
  }
  EXPECT_NE(run("C\r" + kUp + "Q\r").find("KXOE0002.OVR"), std::string::npos);
  Control c;
  for (FieldRef f :
       {OE_CTL_FREIGHT_TAXABLE, OE_CTL_USE_BOXES, OE_CTL_TAX_TOTALS, OE_CTL_NI_TAX_FLAG})
    EXPECT_EQ(c.text(f), "N") << f.number;
  EXPECT_EQ(c.number(OE_CTL_NI_ACCOUNT), 1);
}

// A blank inventory code becomes "00" without a message (billing's link to
// inventory 01 is then noted, 298); a bad purchasing code is message 62 and
// the billing step again; saving clears the non-inventory defaults.
TEST_F(OeSystemDefaults, ABlankInventoryCodeIsNotLinkedAndClearsTheNonInventoryLine) {
  const std::string keys =
      "C\r\r\r\r\r"
      "01\r"
      "  \r"
      "01\r"
      "A \r"
      "01\r"
      "01\r"
      "\r"
      "\r\r"
      "Y\r"
      "Q\r";
  EXPECT_NE(run(keys).find("KXOE0002.OVR"), std::string::npos);
  Control c;
  EXPECT_EQ(c.text(OE_CTL_IN_COMPANY), "00");
  EXPECT_EQ(c.text(OE_CTL_AR_COMPANY), "01");
  EXPECT_EQ(c.text(OE_CTL_PO_COMPANY), "01");
  EXPECT_EQ(c.text(OE_CTL_NI_ITEM), "");
  EXPECT_EQ(c.text(OE_CTL_NI_DESCRIPTION), "");
  EXPECT_EQ(c.number(OE_CTL_NI_ACCOUNT), 0);
  bool invalid = false, other_inventory = false;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    invalid = invalid || con_.row_at_key(k, 23).find("Invalid Entry") != std::string::npos;
    other_inventory = other_inventory ||
                      con_.row_at_key(k, 23).find("Inventory Company Differs") != std::string::npos;
  }
  EXPECT_TRUE(invalid);
  EXPECT_TRUE(other_inventory);
}

// Decimals 2, 3, 1, 2: the control record, then (no layouts of the company's
// own) after Y the module's default layouts, fields of settings 1-4 only.
TEST_F(OeSystemDefaults, DecimalsReachTheLayouts) {
  std::vector<std::array<std::uint8_t, 36>> recs;
  std::string why;
  ASSERT_TRUE(kit_layout_records(toml::parse(kLayout), recs, why)) << why;
  ASSERT_EQ(kit_write_layout_file(demo_.files() + "KXOE00PL.DAT", recs), 0);
  EXPECT_NE(run("D\r2\r3\r1\r2\rY\rY\rQ\r").find("KXOE0002.OVR"), std::string::npos);
  Control c;
  const int want[4] = {2, 3, 1, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.byte({1, 59 + i}), want[i]);
  int slot = -1;
  ASSERT_EQ(rec_open((demo_.files() + "KXOE00PL.DAT").c_str(), 0, &slot), RC_OK);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    std::array<std::uint8_t, 36> got{};
    ASSERT_EQ(rec_read(got.data(), static_cast<std::int32_t>(i + 1), 36, slot), RC_OK);
    std::array<std::uint8_t, 36> expect = recs[i];
    if (expect[4] == 3 && expect[26] >= 1 && expect[26] <= 4) expect[20] = want[expect[26] - 1];
    EXPECT_EQ(got, expect) << "record " << i + 1;
  }
  (void)rec_close(slot);
}

}  // namespace

namespace {

// ---- the steps, the link checks and the exclusive open ----

// Where the cursor waits in each step of Change (the first field of its
// group), at the menu's answer and at ARE YOU SURE.
constexpr std::pair<int, int> kStepAt[] = {{2, 24},  {3, 21},  {5, 24},  {6, 24},  {7, 24}, {8, 24},
                                           {10, 24}, {11, 24}, {12, 24}, {14, 24}, {15, 27}};
constexpr std::pair<int, int> kMenuAt = {22, 29};
constexpr std::pair<int, int> kSureAt = {22, 73};
constexpr int kMenu = -1, kMessageKey = -2, kSure = -3;

// Keys typed in the step they name (or the menu, a message's key, ARE YOU
// SURE).
struct At {
  int step;
  std::string keys;
};

class OeSystemDefaultsSteps : public OeSystemDefaults {
 protected:
  // Types the path's keys as one run and checks that each began in its
  // step; where each began.
  std::vector<std::size_t> walk(const std::vector<At>& path) {
    std::string keys;
    std::vector<std::size_t> first;
    for (const At& a : path) {
      first.push_back(typed_ + keys.size());
      keys += a.keys;
    }
    typed_ += keys.size();
    EXPECT_NE(run(keys).find("KXOE0002.OVR"), std::string::npos);
    EXPECT_EQ(con_.keys_left(), 0U);
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i].step == kMessageKey) continue;
      const auto want = path[i].step == kMenu   ? kMenuAt
                        : path[i].step == kSure ? kSureAt
                                                : kStepAt[path[i].step];
      EXPECT_EQ(con_.cursor_at_key(first[i]), want)
          << "key " << i << " meant for step " << path[i].step;
    }
    return first;
  }
  std::size_t typed_ = 0;  // keys typed into the console by earlier runs
};

// Escape goes back one step from every step, with and without inventory;
// without it step 7 goes to saving (N keeps the file as it was).
TEST_F(OeSystemDefaultsSteps, EscapeGoesBackByTheTable) {
  walk({{kMenu, "C\r"}, {0, "\r"}, {1, "\r\r\r"}, {2, "01\r"}, {3, "01\r"},   {4, "01\r"},
        {5, "01\r"},    {6, "\r"}, {7, "\r\r"},   {8, "\r\r"}, {9, "\r\r"},   {10, kUp},
        {9, kUp},       {8, kUp},  {7, kUp},      {6, kUp},    {5, kUp},      {4, kUp},
        {3, kUp},       {2, kUp},  {1, kUp},      {0, kUp},    {kMenu, "Q\r"}});
  {
    Control c;
    c.set(OE_CTL_IN_COMPANY, "00");
    c.write();
  }
  walk({{kMenu, "C\r"}, {0, "\r"},      {1, "\r\r\r"}, {2, "01\r"}, {3, "\r"},   {4, "01\r"},
        {5, "01\r"},    {6, "\r"},      {7, kUp},      {6, kUp},    {5, kUp},    {4, kUp},
        {3, kUp},       {2, "01\r"},    {3, "\r"},     {4, "01\r"}, {5, "01\r"}, {6, "\r"},
        {7, "\r\r"},    {kSure, "N\r"}, {kMenu, "Q\r"}});
  Control c;
  EXPECT_EQ(c.text(OE_CTL_IN_COMPANY), "00");
  EXPECT_NE(c.text(OE_CTL_NI_ITEM), "");  // N: nothing cleared
}

// The receivables code: "00", a letter and a blank, blanks and "é1" (the
// editor takes no byte above 127, so "1" is left) are 62; company 03 without a company file is 66
// naming it; company 02 with a company file but no dictionary is the dictionary's code naming it.
// Each is asked again (Escape then goes to step 1).
TEST_F(OeSystemDefaultsSteps, TheReceivablesLinkIsChecked) {
  demo_.copy_company("KXAR", "02", "DS");
  struct Case {
    std::string code;
    const char* shown;
    bool waits;  // a two-line message waits for a key
  };
  const Case cases[] = {{"00", "Invalid Entry", false},
                        {"A ", "Invalid Entry", false},
                        {"  ", "Invalid Entry", false},
                        {"\xc3\xa9"  // the editor takes no byte above 127: "1" alone
                         "1",
                         "Invalid Entry", false},
                        {"03", "Company File Not Found: KXAR03DS.DAT", true},
                        {"02", "KXAR02FR.DAT", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<At> path = {{kMenu, "C\r"}, {0, "\r"}, {1, "\r\r\r"}, {2, c.code + "\r"}};
    if (c.waits) path.push_back({kMessageKey, " "});
    for (int s = 2; s >= 0; --s) path.push_back({s, kUp});
    path.push_back({kMenu, "Q\r"});
    const std::string screen = con_.screen_at_key(walk(path)[4]);
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
  }
  Control c;
  EXPECT_EQ(c.text(OE_CTL_AR_COMPANY), "01");
}

// A copy of billing company 01 as company 02 whose control record names
// the receivables and inventory companies given.
void billing_company(const DemoData& demo, const char* ar, const char* in) {
  demo.copy_company("KXBL", "02");
  int slot = -1;
  FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(BL_MODULE, "02", list), RC_OK);
  std::int32_t zero = 0;
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'G'), RC_OK);
  ASSERT_EQ(dd_put_field(BL_CTL_AR_COMPANY.group, BL_CTL_AR_COMPANY.number, ar, slot), RC_OK);
  ASSERT_EQ(dd_put_field(BL_CTL_IN_COMPANY.group, BL_CTL_IN_COMPANY.number, in, slot), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'P'), RC_OK);
  rec_close_all();
}

// The billing code 02: without a company file 66 and the step again; a
// company 02 whose links differ from the codes typed gets 297 or 298 and is
// taken (the purchasing step follows); the same links pass without a word.
TEST_F(OeSystemDefaultsSteps, TheBillingLinkIsCheckedAgainstItsOwnLinks) {
  struct Case {
    const char* ar;  // null: no company 02
    const char* in;
    const char* shown;
    int next;
  };
  const Case cases[] = {{nullptr, nullptr, "Company File Not Found: KXBL02DS.DAT", 4},
                        {"02", "02", "Receivables Company Differs", 5},
                        {"01", "02", "Inventory Company Differs", 5},
                        {"01", "01", "", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    if (c.ar != nullptr) billing_company(demo_, c.ar, c.in);
    std::vector<At> path = {{kMenu, "C\r"}, {0, "\r"},   {1, "\r\r\r"},
                            {2, "01\r"},    {3, "01\r"}, {4, "02\r"}};
    if (c.next == 4) path.push_back({kMessageKey, " "});
    for (int s = c.next; s >= 0; --s) path.push_back({s, kUp});
    path.push_back({kMenu, "Q\r"});
    const std::string screen = con_.screen_at_key(walk(path)[6]);
    if (*c.shown != 0)
      EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
    else
      EXPECT_EQ(screen.find("Differs"), std::string::npos) << screen;
  }
}

// Reading the inventory company's record failing with 1 is 16 naming its
// company file; the inventory step is asked again.
TEST_F(OeSystemDefaultsSteps, AnUnreadableInventoryCompanyIs16) {
  const std::string before = "C\r\r\r\r\r01\r01";
  long fired = 0;
  con_.type(before + "\r" + " " + kUp + kUp + kUp + kUp + "Q\r");
  EXPECT_NE(run_program(KXOE50,
                        [&](std::size_t n) {
                          if (n == before.size()) os_fault_arm(OsCall::Pread, 1, OS_ENOENT);
                          if (n == before.size() + 1) {
                            fired = os_fault_fired();
                            os_fault_clear();
                          }
                        })
                .find("KXOE0002.OVR"),
            std::string::npos);
  EXPECT_EQ(fired, 1);
  EXPECT_NE(con_.screen_at_key(before.size() + 1).find("Inventory File Not Found: KXIN01DS.DAT"),
            std::string::npos)
      << con_.screen_at_key(before.size() + 1);
  EXPECT_EQ(con_.cursor_at_key(before.size() + 2), kStepAt[3]);
}

// A cost page for stock 'Y' is noted (425) and the entry goes on to saving,
// which stores it.
TEST_F(OeSystemDefaultsSteps, TheCostPageIsNotedAndSaved) {
  const std::vector<std::size_t> at = walk({{kMenu, "C\r"},
                                            {0, "\r"},
                                            {1, "\r\r\r"},
                                            {2, "01\r"},
                                            {3, "01\r"},
                                            {4, "01\r"},
                                            {5, "01\r"},
                                            {6, "\r"},
                                            {7, "\r\r"},
                                            {8, "\r\r"},
                                            {9, "\r\r"},
                                            {10, "Y\r"},
                                            {kSure, "Y\r"},
                                            {kMenu, "Q\r"}});
  EXPECT_NE(con_.screen_at_key(at[12]).find("Unit Cost Is Shown For Stock Items"),
            std::string::npos)
      << con_.screen_at_key(at[12]);
  Control c;
  EXPECT_EQ(c.text(OE_CTL_COST_EDIT), "Y");
}

// Stations: another station holding order file 2 open keeps System Defaults
// out (the open error, then the module menu); while it runs, another
// station's open of the file is refused, and succeeds once it has ended.
TEST_F(OeSystemDefaults, TheExclusiveOpenKeepsOtherStationsOut) {
  {
    LockStation other("KXOE", "01", OE_FILE_ORDER_LINES);
    EXPECT_NE(run(" ").find("KXOE0002.OVR"), std::string::npos);
    EXPECT_NE(con_.screen_at_key(0).find("KXOE0102.DAT"), std::string::npos)
        << con_.screen_at_key(0);
  }
  const std::string lines = demo_.user() + "KXOE0102.DAT";
  const auto try_open = [lines](ChildStation& self) {
    if (self.await() == 0) return 255;
    int slot = -1;
    const int rc = rec_open(lines.c_str(), 0, &slot);
    self.signal();
    return rc;
  };
  ChildStation during(try_open);
  ChildStation after(try_open);
  con_.type("C\r" + kUp + "Q\r");
  EXPECT_NE(run_program(KXOE50,
                        [&](std::size_t n) {
                          if (n != 2) return;
                          during.signal();
                          (void)during.await();
                        })
                .find("KXOE0002.OVR"),
            std::string::npos);
  EXPECT_EQ(during.join(), RC_FILE_LOCKED);
  after.signal();
  (void)after.await();
  EXPECT_EQ(after.join(), RC_OK);
}

}  // namespace
