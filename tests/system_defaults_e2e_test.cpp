// End to end: both System Defaults (billing KXBL50, order entry KXOE50) run
// from their module menus on a data set written by the kit (kxkit demo), in a
// pseudo-terminal, as the system manager uses them: Change through every
// step with new values (billing's invoice layout chosen from Print
// Invoices' list), saved with Y; then Decimals 2, 3, 1, 2 with Y, copied into
// the print layouts (billing: the company has none of its own, so after the
// "Not Found" question answered Y into the module's default layouts; order
// entry: into the company's own). The control records and the layout files
// are compared byte by byte with what the changes must make of them: only
// the fields entered and the decimals bytes of the layout fields with
// settings 1-4 differ.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit_layouts.h"

namespace {

using harness::Terminal;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kDefaultsMenu[] = "Change,Decimals";
constexpr char kSure[] = "ARE YOU SURE";
constexpr int kControlFile = 2;  // both modules keep their control record in file 2
constexpr std::pair<int, int> kMenuAt = {22, 29};

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::string bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// A value entered for a control field, as the record keeps it.
struct Value {
  int field;
  char type;  // 'T' text, 'I' 16-bit number, 'Y' one byte
  std::string text;
  int number;
};

// The order-entry layouts of the company's own file: fields of settings 0-5
// and elements that are no fields.
constexpr char kOrderLayout[] = R"(
module = "KXOE"
[[layout]]
program = 2
number = 1
name = "Order"
[[layout.section]]
number = 1
picture = '''
ORDER {a___} {b___} {c___} {d___} {e___} {f___}
'''
fields.a = { var = 1, type = "D", decimals = 2, setting = 0 }
fields.b = { var = 2, type = "D", decimals = 2, setting = 1 }
fields.c = { var = 3, type = "D", decimals = 2, setting = 2 }
fields.d = { var = 4, type = "D", decimals = 2, setting = 3 }
fields.e = { var = 5, type = "D", decimals = 2, setting = 4 }
fields.f = { var = 6, type = "D", decimals = 2, setting = 5 }
)";

class SystemDefaultsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    setenv("QUSER", user().c_str(), 1);
    setenv("QFILES", files().c_str(), 1);
  }
  void TearDown() override {
    rec_close_all();
    unsetenv("QUSER");
    unsetenv("QFILES");
  }

  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }

  // The module's menu of station 1, then program 50.
  std::unique_ptr<Terminal> system_defaults(const std::string& module) const {
    auto t =
        std::make_unique<Terminal>(std::vector<std::string>{bin_dir() + module + "0002.EXE"},
                                   Terminal::default_env({"QUSER=" + user(), "QFILES=" + files(),
                                                          "QPROGS=" + bin_dir(), "TERMNO=1"}));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type("50\r");
    EXPECT_TRUE(t->wait_for(kDefaultsMenu, 5000, 22)) << t->screen();
    return t;
  }

  // The control record as the program must leave it: the record read now
  // with the values put into it, as bytes.
  static std::string control_with(const char* module, const std::vector<Value>& values) {
    int slot = -1;
    FileListEntry list[] = {{-kControlFile, DD_LOOKUP, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK);
    std::int32_t zero = 0;
    EXPECT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'G'), RC_OK);
    for (const Value& v : values) {
      const std::int16_t n = static_cast<std::int16_t>(v.number);
      const std::uint8_t b = static_cast<std::uint8_t>(v.number);
      const void* p = v.type == 'T'   ? static_cast<const void*>(v.text.c_str())
                      : v.type == 'I' ? static_cast<const void*>(&n)
                                      : static_cast<const void*>(&b);
      EXPECT_EQ(dd_put_field(1, v.field, p, slot), RC_OK) << v.field;
    }
    const std::string rec(reinterpret_cast<const char*>(file_slots[slot].fields[0].value),
                          static_cast<std::size_t>(file_slots[slot].rec_len));
    rec_close_all();
    return rec;
  }
  static void put_layout_number(int number) {
    int slot = -1;
    FileListEntry list[] = {{-kControlFile, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXBL", "01", list), RC_OK);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'G'), RC_OK);
    const auto n = static_cast<std::int16_t>(number);
    ASSERT_EQ(dd_put_field(1, 182, &n, slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, slot, 'P'), RC_OK);
    rec_close_all();
  }

  TempDir dir_;
};

// Types one step's keys and waits until the cursor stands where the next
// key is read (a field, the menu's answer).
bool step(Terminal& t, const std::string& keys, std::pair<int, int> next) {
  t.type(keys);
  for (int i = 0; i < 300; ++i) {
    t.settle(10, 20);
    if (t.cursor_row() == next.first && t.cursor_col() == next.second) return true;
  }
  return false;
}

// A layout file as the decimals copy must leave it: the decimals byte
// (offset 20) of each field (kind 3 at offset 4) whose settings number
// (offset 26) is 1-4 replaced by that setting's decimals.
std::string layouts_with(std::string file, const std::array<int, 4>& decimals, int* fields) {
  constexpr std::size_t kLen = 36;
  const std::size_t highest =
      (static_cast<std::uint8_t>(file[12]) << 24) | (static_cast<std::uint8_t>(file[13]) << 16) |
      (static_cast<std::uint8_t>(file[14]) << 8) | static_cast<std::uint8_t>(file[15]);
  *fields = 0;
  for (std::size_t r = 1; r <= highest && (r + 1) * kLen <= file.size(); ++r) {
    char* d = file.data() + r * kLen;
    const int setting = static_cast<std::uint8_t>(d[26]);
    if (d[4] != 3 || setting < 1 || setting > 4) continue;
    ++*fields;
    d[20] = static_cast<char>(decimals[setting - 1]);
  }
  return file;
}

// Billing: every step of Change with new values, invoice layout 1 chosen
// from Print Invoices' list over a stored number out of range; Decimals into
// the default layouts after the question.
TEST_F(SystemDefaultsEndToEnd, BillingDefaultsReachTheControlRecordAndTheLayouts) {
  put_layout_number(150);
  const std::string lines = user() + "KXBL0102.DAT";
  const std::string layouts = files() + "KXBL00PL.DAT";
  const std::string lines_before = bytes_of(lines);
  const std::string layouts_before = bytes_of(layouts);
  const std::vector<Value> change = {{54, 'T', "5100", 0}, {58, 'T', "N", 0},  {63, 'T', "Y", 0},
                                     {187, 'T', "L", 0},   {55, 'T', "01", 0}, {57, 'T', "01", 0},
                                     {56, 'T', "01", 0},   {182, 'I', "", 1},  {109, 'I', "", 2},
                                     {119, 'I', "", 40},   {120, 'T', "Y", 0}, {142, 'I', "", 45},
                                     {163, 'T', "N", 0},   {181, 'T', "Y", 0}};
  const std::string expect_change = control_with("KXBL", change);
  std::vector<Value> decimals = change;  // then Decimals: 59-62 as bytes
  for (const Value& v :
       std::vector<Value>{{59, 'Y', "", 2}, {60, 'Y', "", 3}, {61, 'Y', "", 1}, {62, 'Y', "", 2}})
    decimals.push_back(v);
  const std::string expect_decimals = control_with("KXBL", decimals);

  auto t = system_defaults("KXBL");
  ASSERT_TRUE(step(*t, "C\r", {2, 24})) << t->screen();
  EXPECT_NE(t->row(9).find("1  "), std::string::npos) << t->row(9);  // 150 shown as 1
  ASSERT_TRUE(step(*t, "5100\r", {3, 21})) << t->screen();
  ASSERT_TRUE(step(*t, "N\rY\rL\r", {5, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "01\r", {6, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "01\r", {7, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "01\r", {9, 24})) << t->screen();
  EXPECT_NE(t->screen().find("Invoice"), std::string::npos) << t->screen();  // the list
  ASSERT_TRUE(step(*t, "1\r", {13, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "2\r", {14, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "\r\r40\rY\r", {17, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "45\r", {18, 27})) << t->screen();
  ASSERT_TRUE(step(*t, "N\r", {18, 56})) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  ASSERT_TRUE(step(*t, "Y\r", kMenuAt)) << t->screen();
  EXPECT_EQ(bytes_of(lines).substr(0, expect_change.size()), expect_change);
  EXPECT_EQ(bytes_of(lines).substr(expect_change.size()),
            lines_before.substr(expect_change.size()));

  ASSERT_TRUE(step(*t, "D\r", {19, 16})) << t->screen();
  t->type("2\r3\r1\r2\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("KXBL01PL.DAT Not Found. Affect KXBL00PL.DAT", 3000, 22)) << t->screen();
  ASSERT_TRUE(step(*t, "Y\r", kMenuAt)) << t->screen();
  EXPECT_EQ(bytes_of(lines).substr(0, expect_decimals.size()), expect_decimals);
  int fields = 0;
  const std::string expect_layouts = layouts_with(layouts_before, {2, 3, 1, 2}, &fields);
  EXPECT_EQ(bytes_of(layouts), expect_layouts);
  EXPECT_GT(fields, 0);  // the demo's layouts hold fields of those settings
  EXPECT_NE(expect_layouts, layouts_before);
  t->type("Q\r");
  EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
}

// Order entry: every step of Change with new values, saved; Decimals into
// the company's own layouts (no question), the default ones untouched.
TEST_F(SystemDefaultsEndToEnd, OrderEntryDefaultsReachTheControlRecordAndTheLayouts) {
  std::vector<std::array<std::uint8_t, 36>> recs;
  std::string why;
  ASSERT_TRUE(kit_layout_records(toml::parse(kOrderLayout), recs, why)) << why;
  const std::string layouts = user() + "KXOE01PL.DAT";
  ASSERT_EQ(kit_write_layout_file(layouts, recs), 0);
  const std::string lines = user() + "KXOE0102.DAT";
  const std::string lines_before = bytes_of(lines);
  const std::string layouts_before = bytes_of(layouts);
  const std::vector<Value> change = {{54, 'T', "1100", 0}, {58, 'T', "N", 0},  {63, 'T', "Y", 0},
                                     {187, 'T', "L", 0},   {55, 'T', "01", 0}, {57, 'T', "01", 0},
                                     {56, 'T', "01", 0},   {64, 'T', "01", 0}, {109, 'I', "", 2},
                                     {110, 'I', "", 3},    {181, 'T', "N", 0}, {119, 'I', "", 40},
                                     {120, 'T', "Y", 0},   {133, 'T', "N", 0}};
  const std::string expect_change = control_with("KXOE", change);
  std::vector<Value> decimals = change;  // then Decimals: 59-62 as bytes
  for (const Value& v :
       std::vector<Value>{{59, 'Y', "", 2}, {60, 'Y', "", 3}, {61, 'Y', "", 1}, {62, 'Y', "", 2}})
    decimals.push_back(v);
  const std::string expect_decimals = control_with("KXOE", decimals);

  auto t = system_defaults("KXOE");
  ASSERT_TRUE(step(*t, "C\r", {2, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "1100\r", {3, 21})) << t->screen();
  ASSERT_TRUE(step(*t, "N\rY\rL\r", {5, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "01\r", {6, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "01\r", {7, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "01\r", {8, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "01\r", {10, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "2\r", {11, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "3\rN\r", {12, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "\r\r", {14, 24})) << t->screen();
  ASSERT_TRUE(step(*t, "40\rY\r", {15, 27})) << t->screen();
  t->type("N\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  ASSERT_TRUE(step(*t, "Y\r", kMenuAt)) << t->screen();
  EXPECT_EQ(bytes_of(lines).substr(0, expect_change.size()), expect_change);
  EXPECT_EQ(bytes_of(lines).substr(expect_change.size()),
            lines_before.substr(expect_change.size()));

  const std::string defaults_before = bytes_of(files() + "KXOE00PL.DAT");
  ASSERT_TRUE(step(*t, "D\r", {17, 16})) << t->screen();
  t->type("2\r3\r1\r2\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  ASSERT_TRUE(step(*t, "Y\r", kMenuAt)) << t->screen();
  EXPECT_EQ(bytes_of(lines).substr(0, expect_decimals.size()), expect_decimals);
  int fields = 0;
  EXPECT_EQ(bytes_of(layouts), layouts_with(layouts_before, {2, 3, 1, 2}, &fields));
  EXPECT_EQ(fields, 4);  // settings 1-4; 0 and 5 keep their decimals
  EXPECT_EQ(bytes_of(files() + "KXOE00PL.DAT"), defaults_before);
  t->type("Q\r");
  EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
}

}  // namespace
