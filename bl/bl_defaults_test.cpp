// System Defaults' shared routines: the blank-or-zero test, and the copy of
// the decimals settings into print layouts against bytes edited by hand, on
// the company's own file or (after the question) the module's default file,
// and refused while another station holds the file open.
#include "bl/bl_defaults.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rpt.h"
#include "lib/ses.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"
#include "tools/kit/kit_layouts.h"

namespace {

TEST(BlIsBlankOrZero, OnlyBlanksAndZeros) {
  struct Case {
    const char* text;
    int expect;
  };
  for (const Case& c :
       {Case{"", -1}, {"   ", -1}, {"0000", -1}, {" 0 0", -1}, {"0001", 0}, {"A", 0}})
    EXPECT_EQ(bl_is_blank_or_zero(c.text), c.expect) << '"' << c.text << '"';
}

// Fields of settings 0-5 and a text, a line, a section header and a repeat
// geometry, whose bytes would look like a setting at offset 26 if kinds
// were not told apart.
constexpr char kLayouts[] = R"(
module = "KXBL"
[[layout]]
program = 10
number = 1
name = "Settings"
[[layout.section]]
number = 1
type = "R"
across = [0, 30]
picture = '''
TEXT {a____} {b____} {c____} {d____} {e____} {f____} ------
'''
fields.a = { var = 1, type = "D", decimals = 2, setting = 0 }
fields.b = { var = 2, type = "D", decimals = 2, setting = 1 }
fields.c = { var = 3, type = "D", decimals = 2, setting = 2 }
fields.d = { var = 4, type = "D", decimals = 2, setting = 3 }
fields.e = { var = 5, type = "D", decimals = 2, setting = 4 }
fields.f = { var = 6, type = "D", decimals = 2, setting = 5 }
)";

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class LayoutDecimals : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(kit_layout_records(toml::parse(kLayouts), recs_, why)) << why;
    ASSERT_EQ(kit_write_layout_file(default_file(), recs_), 0);
    pf_module("KXBL");
    ses_program_number = 50;
  }
  void TearDown() override { rec_close_all(); }
  static void pf_module(const char* m) {
    for (int i = 0; i < 5; ++i) ses_module_code[i] = m[i];
    ses_company[0] = '0';
    ses_company[1] = '1';
    ses_company[2] = 0;
  }
  std::string default_file() const { return demo_.files() + "KXBL00PL.DAT"; }
  std::string own_file() const { return demo_.user() + "KXBL01PL.DAT"; }
  // The file as it must be after the copy of settings {1, 2, 3, 4}: only the
  // fields of settings 1-4 (kind 3 at offset 4) take it at offset 20.
  Bytes edited_by_hand(const Bytes& before) const {
    Bytes b = before;
    int fields = 0;
    for (std::size_t at = RPT_RECORD_SIZE; at + RPT_RECORD_SIZE <= b.size();
         at += RPT_RECORD_SIZE) {
      if (b[at + 4] != 3) continue;
      ++fields;
      const int setting = b[at + 26];
      if (setting >= 1 && setting <= 4) b[at + 20] = static_cast<std::uint8_t>(setting);
    }
    EXPECT_EQ(fields, 6);
    return b;
  }
  int copy(const std::string& keys = "") {
    con_.type(keys);
    return bl_layout_decimals(kSettings);
  }
  static constexpr std::uint8_t kSettings[4] = {1, 2, 3, 4};
  static constexpr char kQuestion[] = "KXBL01PL.DAT Not Found. Affect KXBL00PL.DAT ";

  DemoData demo_;
  DialogConsole con_;
  std::vector<std::array<std::uint8_t, 36>> recs_;
};

TEST_F(LayoutDecimals, TheCompanysOwnFileAloneChanges) {
  ASSERT_EQ(kit_write_layout_file(own_file(), recs_), 0);
  const Bytes own = read_file(own_file());
  const Bytes shared = read_file(default_file());
  EXPECT_EQ(copy(), RC_OK);
  EXPECT_EQ(read_file(own_file()), edited_by_hand(own));
  EXPECT_EQ(read_file(default_file()), shared);
  EXPECT_EQ(con_.keys_left(), 0u);  // nothing was asked
}

TEST_F(LayoutDecimals, WithoutItTheQuestionDecides) {
  const Bytes shared = read_file(default_file());
  struct Case {
    const char* keys;
    bool changed;
  };
  for (const Case& c : {Case{"N\r", false}, {"\x1b[A", false}}) {
    SCOPED_TRACE(c.keys);
    con_.clear_output();
    EXPECT_EQ(copy(c.keys), RC_OK);
    EXPECT_EQ(read_file(default_file()), shared);
    EXPECT_EQ(con_.keys_left(), 0u);
  }
  // X is refused (62) and asked again; F1 shows the layout help; Y copies
  // into the module's default file.
  const std::size_t x = 5;  // the keys typed before
  EXPECT_EQ(copy("X\r\x1bOP Y\r"), RC_OK);
  const std::string question = con_.row_at_key(x, 22);
  EXPECT_EQ(question.find(kQuestion), 0u) << question;
  EXPECT_EQ(question.find("(Y/N)"), 46u) << question;  // the answer at column 44
  EXPECT_NE(con_.screen_at_key(x + 2).find("Invalid Entry"), std::string::npos)
      << con_.screen_at_key(x + 2);
  EXPECT_NE(con_.screen_at_key(x + 5).find("PRINT LAYOUT"), std::string::npos)
      << con_.screen_at_key(x + 5);
  EXPECT_EQ(read_file(default_file()), edited_by_hand(shared));
  EXPECT_FALSE(std::ifstream(own_file()).good());
}

// A layout file that another station holds open: its code, nothing changed.
TEST_F(LayoutDecimals, AFileHeldOpenByAnotherStationIsReported) {
  ASSERT_EQ(kit_write_layout_file(own_file(), recs_), 0);
  const Bytes own = read_file(own_file());
  const std::string path = own_file();
  ChildStation other([&](ChildStation& me) {
    rec_close_all();
    int slot = -1;
    if (rec_open(path.c_str(), 0, &slot) != RC_OK) return 1;
    me.signal();
    me.await();
    return 0;
  });
  ASSERT_EQ(other.await(), '.');
  EXPECT_EQ(copy(" "), RC_FILE_LOCKED);  // the message's window takes a key
  EXPECT_NE(con_.screen_at_key(0).find("KXBL01PL.DAT"), std::string::npos) << con_.screen_at_key(0);
  other.signal();
  EXPECT_EQ(other.join(), 0);
  EXPECT_EQ(read_file(own_file()), own);
}

}  // namespace
