// Carrier Table (KXBL02) run in the test process on the kit's demo company,
// printing to files that are compared with golden text (bl/testdata/
// carrier_table/): the rate tables with and without their rates, a table
// ending at its first break 0, the zone chart three rows a line with a
// missing row and a zone without a carrier, and page breaks on a layout of
// 20 lines by the fit rule; the dialogue's way back from each step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bl/bl_carrier.h"
#include "bl/bl_programs.h"
#include "bl/carrier_table_master.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "platform/os_clock.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tools/kit/kit_layouts.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The golden text of a report. With KX_UPDATE_GOLDEN set the printed text
// replaces it (to be read and checked by eye before it is committed).
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/bl/testdata/carrier_table/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return slurp(path);
}

class CarrierTable : public ::testing::Test {
 protected:
  void SetUp() override { os_clock_fix(OsClockTime{2004, 1, 15, 9, 30, 0}); }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }

  // Runs KXBL02 with the keys; the file it printed, read back.
  std::string run(const std::string& keys) {
    con_.type(keys);
    last_request_ = run_program(KXBL02);
    return slurp(out_path());
  }
  std::string out_path() const { return demo_.user() + "REPORT.TXT"; }
  // The destination: the file (Y deletes one printed before); "!!" turns
  // the keyboard check off, so that the keys typed ahead stay for the menu.
  std::string to_file(bool exists = false) const {
    return "F\r" + out_path() + "\r" + (exists ? "Y\r" : "") + "!!";
  }

  // Changes carrier 1's breaks through the record layer.
  void set_breaks(std::initializer_list<double> breaks) {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_CARRIERS, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    CarrierControl ctl{};
    CarrierRecord car{};
    ASSERT_EQ(bl_carrier_get_control(slot, &ctl), RC_OK);
    ASSERT_EQ(bl_carrier_get(1, ctl, slot, &car), RC_OK);
    int i = 0;
    for (double b : breaks) car.breaks[i++] = b;
    ASSERT_EQ(bl_carrier_to_buffer(slot, car), RC_OK);
    std::int32_t n = 1;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }
  void change_row(ZoneRow from, ZoneRow to) {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_CARRIERS, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    Bl01ControlChange c;
    c.action = 'C';
    c.old_row = from;
    c.new_row = to;
    CarrierControl ctl{};
    int row = 0;
    ASSERT_EQ(bl01_write_control(slot, c, nullptr, &ctl, &row), RC_OK);
    rec_close_all();
  }
  // Adds layout 2 "Short Pages": layout 1's sections on pages of 20 lines.
  void add_short_layout() {
    toml::table src = toml::parse_file(std::string(KX_SOURCE_DIR) + "/kit/layouts/KXBL.toml");
    toml::array* layouts = src["layout"].as_array();
    ASSERT_NE(layouts, nullptr);
    toml::table short_pages = *layouts->get(0)->as_table();
    short_pages.insert_or_assign("number", 2);
    short_pages.insert_or_assign("name", "Short Pages");
    short_pages.insert_or_assign("page_length", 20);
    short_pages.insert_or_assign("bottom", 0);
    layouts->push_back(short_pages);
    std::vector<std::array<std::uint8_t, 36>> recs;
    std::string why;
    ASSERT_TRUE(kit_layout_records(src, recs, why)) << why;
    ASSERT_EQ(kit_write_layout_file(demo_.files() + "KXBL00PL.DAT", recs), 0);
  }

  DemoData demo_;
  DialogConsole con_;
  std::string last_request_;
};

TEST_F(CarrierTable, RateTablesWithTheirRates) {
  const std::string out = run("P\r1\r\r\r\r" + to_file() + "Q\r");
  EXPECT_EQ(out, golden("rates.txt", out));
  EXPECT_NE(last_request_.find("KXBL0002.OVR"), std::string::npos) << last_request_;
}

// N leaves out the rates; the answer is kept for the next print, while the
// carrier range goes back to 1 .. the count.
TEST_F(CarrierTable, RatesAnswerNPrintsTheCarriersAlone) {
  const std::string out =
      run("P\r1\r2\r2\rN\r" + to_file() + "P\r1\r\r\r\r" + to_file(true) + "Q\r");
  EXPECT_EQ(out, golden("carriers.txt", out));
}

// Breaks 10, 20, 0 (and a break behind the 0): two rate lines.
TEST_F(CarrierTable, ATableEndsAtItsFirstBreakZero) {
  set_breaks({10, 20, 0, 40});
  const std::string out = run("P\r1\r1\r1\r\r" + to_file() + "Q\r");
  EXPECT_NE(out.find("Break  1     10.00      Rate     4.25"), std::string::npos) << out;
  EXPECT_NE(out.find("Break  2     20.00      Rate     5.10"), std::string::npos) << out;
  EXPECT_EQ(out.find("Break  3"), std::string::npos) << out;
  EXPECT_EQ(out.find("40.00"), std::string::npos) << out;
  EXPECT_EQ(out.find("UPS05"), std::string::npos) << out;  // carriers 1 .. 1
}

// Three rows a line, blanks for the missing sixth; zone 9 has carrier 0.
TEST_F(CarrierTable, TheZoneChartThreeRowsALine) {
  change_row({800, 999, 6}, {800, 999, 9});
  const std::string out = run("Z\r1\r" + to_file() + "Q\r");
  EXPECT_EQ(out, golden("zones.txt", out));
}

// On pages of 20 lines a section fits while usable lines + 2 >= its lines
// + the current line; otherwise the page ends and the header comes first.
TEST_F(CarrierTable, PageBreaksOnTwentyLinePagesByTheFitRule) {
  add_short_layout();
  const std::string out = run("P\r2\r\r\r\r" + to_file() + "Q\r");
  EXPECT_EQ(out, golden("short_pages.txt", out));
}

// Up on group 5 goes back to group 4's last field; up at the destination
// goes back to group 4 after an up on group 5, else to the layout.
TEST_F(CarrierTable, TheDialogueGoesBackOneStep) {
  const std::string up = "\x1b[A";
  // 1..10, up from the rates to "to" (3), up at the destination: group 4
  // from its first field (2..2).
  std::string out = run("P\r1\r\r\r" + up + "3\r\r" + up + "2\r2\r\r" + to_file() + "Q\r");
  EXPECT_NE(out.find("Carrier   2"), std::string::npos) << out;
  EXPECT_EQ(out.find("Carrier   1"), std::string::npos) << out;
  EXPECT_EQ(out.find("Carrier   3"), std::string::npos) << out;
  // Up at the destination alone: the layout again, then 3..3; up on group
  // 4's first field: the layout too.
  out = run("P\r1\r\r\r\r" + up + "1\r" + up + "1\r3\r3\r\r" + to_file(true) + "Q\r");
  EXPECT_NE(out.find("Carrier   3"), std::string::npos) << out;
  EXPECT_EQ(out.find("Carrier   2"), std::string::npos) << out;
}

}  // namespace
