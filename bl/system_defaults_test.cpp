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
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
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
