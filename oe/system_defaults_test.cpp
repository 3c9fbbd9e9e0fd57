// System Defaults (KXOE50) run in the test process on the kit's demo
// company: the options normalised even when Change is left at once, a blank
// inventory code taken as "00" with the non-inventory defaults cleared on
// saving, a bad purchasing code sending the entry back to billing, and the
// decimals copied into the print layouts.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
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
