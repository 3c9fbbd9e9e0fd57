// Carrier Recap (KXBL07): the "Zone Order" work file's bytes, the zone of a
// carrier name, the name bounds, and runs in the test process on the kit's
// demo company (5001 shipped 05.14.04 with carrier 1 "UPS02 GROUND" in two
// boxes, 5002 shipped 05.15.04 with carrier 2 and no box): the day chosen,
// the packages and the summary, and "Zone Order" through SORT00.
#include "bl/carrier_recap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "platform/os_clock.h"
#include "sort/sort.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

namespace {

using Bytes = std::array<std::uint8_t, BL07_WORK_RECORD>;

TEST(Bl07WorkFile, HeaderAndRecordsHaveTheirBytes) {
  Bl07WorkHeader h;
  h.count = 0x0102;
  h.ship_date = 0x01020304;
  h.layout = 1;
  std::snprintf(h.heading, sizeof h.heading, "%s", "MONDAY PICKUP");
  h.summary_only = 'Y';
  Bytes b{};
  bl07_encode_header(h, b.data());
  const Bytes want = {2,   1,   0,   0,   4,   3,   2,   1,   1,   7, 'M', 'O', 'N', 'D',
                      'A', 'Y', ' ', 'P', 'I', 'C', 'K', 'U', 'P', 0, 0,   0,   'Y', 0};
  EXPECT_EQ(b, want);
  Bl07WorkHeader back;
  bl07_decode_header(b.data(), &back);
  EXPECT_EQ(back.count, 0x0102);
  EXPECT_EQ(back.ship_date, 0x01020304);
  EXPECT_STREQ(back.heading, "MONDAY PICKUP");
  EXPECT_EQ(back.summary_only, 'Y');
  EXPECT_EQ(back.program, BL07_PROGRAM);

  Bl07WorkRecord r;
  std::snprintf(r.zip, sizeof r.zip, "%s", "80226");
  std::snprintf(r.invoice, sizeof r.invoice, "%s", "    5001");
  r.header = 0x0A0B0C0D;
  bl07_encode_record(r, b.data());
  const Bytes want_record = {'8', '0', '2', '2', '6',  0,    0,    0,    0, 0, ' ', ' ', ' ', ' ',
                             '5', '0', '0', '1', 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0,   0,   0,   0};
  EXPECT_EQ(b, want_record);
}

// A heading as long as a company's field may make it is cut to 15
// characters: its NUL and the summary-only byte stay where they belong.
TEST(Bl07WorkFile, ALongHeadingIsCutAndLeavesTheSummaryByte) {
  Bl07WorkHeader h;
  std::memset(h.heading, 'A', sizeof h.heading);  // no NUL in its 16 bytes
  h.summary_only = 'N';
  Bytes b{};
  bl07_encode_header(h, b.data());
  EXPECT_EQ(b[10 + 15], 0);
  EXPECT_EQ(b[26], 'N');
  EXPECT_EQ(b[27], 0);
}

TEST(Bl07Zone, TheZoneIsTheNamesFourthAndFifthCharacters) {
  struct Case {
    const char* name;
    const char* text;
    int zone;
  };
  const Case cases[] = {{"UPS02 GROUND", "02", 2},     {"UPS05 NEXT DAY AIR", "05", 5},
                        {"UPS12 THREE DAY", "12", 12}, {"UPS40 ALASKA", "40", 40},
                        {"UPS1A LETTER", "1", 1},      {"UPS94 OTHER", "94", 94},
                        {"TRUCK FREIGHT", "C", 0},     {"UPS", "", 0}};
  for (const Case& c : cases) {
    char text[3];
    int zone = -1;
    bl07_zone_of(c.name, text, &zone);
    EXPECT_STREQ(text, c.text) << c.name;
    EXPECT_EQ(zone, c.zone) << c.name;
  }
}

TEST(Bl07Names, NamesAreComparedOverTheBoundsLength) {
  struct Case {
    const char* name;
    const char* first;
    const char* last;
    bool in;
  };
  const Case cases[] = {
      {"UPS02 GROUND", "UPS  ", "UPSzz", true},     {"UPS05 NEXT DAY AIR", "UPS  ", "UPS05", true},
      {"UPS12 THREE DAY", "UPS  ", "UPS05", false}, {"TRUCK FREIGHT", "UPS  ", "UPSzz", false},
      {"UPS02 GROUND", "UPS05", "UPSzz", false},    {"", "UPS  ", "UPSzz", false}};
  for (const Case& c : cases)
    EXPECT_EQ(bl07_name_in_bounds(c.name, c.first, c.last), c.in)
        << c.name << " " << c.first << "-" << c.last;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class CarrierRecap : public ::testing::Test {
 protected:
  void SetUp() override { os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0}); }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }
  std::string out_path() const { return demo_.user() + "REC.TXT"; }

  // Invoice Order, layout 1, the carriers and names as they are, the ship
  // date, summary answer, to the file.
  std::string invoice_order(const std::string& ship_date, const std::string& summary = "") {
    std::remove(out_path().c_str());
    con_.type("I\r1\r\r\r\r\r\r" + ship_date + "\r" + summary + "\rF\r" + out_path() + "\r!!Q\r");
    (void)run_program(KXBL07);
    return slurp(out_path());
  }

  // Puts one field of record `record` of billing file `file`.
  void set_field(int file, std::int32_t record, FieldRef f, const void* value) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = record;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(f.group, f.number, value, slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }
  // The box records of invoice 5001 (header record 1), in chain order.
  std::vector<std::int32_t> boxes_of_5001() {
    int h = -1, b = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &h},
                            {-BL_FILE_BOXES, DD_LOOKUP, &b},
                            {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::vector<std::int32_t> v;
    std::int32_t n = 1, box = 0;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, h, 'G'), RC_OK);
    (void)dd_get_field(2, BL_HDR_FIRST_BOX.number, &box, h);
    while (box > 0 && v.size() < 10) {
      v.push_back(box);
      n = box;
      EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, b, 'G'), RC_OK);
      (void)dd_get_field(2, BL_BOX_NEXT.number, &box, b);
    }
    rec_close_all();
    return v;
  }
  static std::string line_of(const std::string& out, const std::string& start, int nth) {
    std::size_t at = 0;
    for (int i = 0; i <= nth; ++i) {
      at = out.find("\n" + start, at == 0 ? 0 : at + 1);
      if (at == std::string::npos) return {};
    }
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  }

  DemoData demo_;
  DialogConsole con_;
};

// 5001 made C.O.D., insured and with the extra charge; box 1 of weight 0
// and value 250, box 2 of 9 pounds and value 99 (carrier 1: 1 pound 4.25,
// 10 pounds 10.95, extra 2.75, C.O.D. 5.50, insurance 0.45 per 100 above
// 100). Box 1: weight 1, two insurance units (0.90), freight 7.00 with the
// extra charge; box 2: freight 13.70, value printed 0, C.O.D. amount
// 99 + 13.70 + 5.50 = 118.20. With a payment the balance is shared.
TEST_F(CarrierRecap, PackagesTakeWeightInsuranceAndCodFromTheirCarrier) {
  const std::vector<std::int32_t> boxes = boxes_of_5001();
  ASSERT_EQ(boxes.size(), 2u);
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_COD, "Y");
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_INSURED, "Y");
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_EXTRA_CHARGE, "Y");
  const double zero = 0, w9 = 9, v250 = 250, v99 = 99;
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_PAYMENT_AMOUNT, &zero);
  set_field(BL_FILE_BOXES, boxes[0], BL_BOX_WEIGHT, &zero);
  set_field(BL_FILE_BOXES, boxes[0], BL_BOX_VALUE, &v250);
  set_field(BL_FILE_BOXES, boxes[1], BL_BOX_WEIGHT, &w9);
  set_field(BL_FILE_BOXES, boxes[1], BL_BOX_VALUE, &v99);
  std::string out = invoice_order("05.14.04");
  const std::string first = line_of(out, "02", 0);
  const std::string second = line_of(out, "02", 1);
  EXPECT_NE(first.find("   1      250.00        7.00        5.50"), std::string::npos) << out;
  EXPECT_NE(first.find("  *"), std::string::npos) << "the extra-charge mark\n" << first;
  EXPECT_NE(second.find("   9        0.00       13.70        5.50         118.20"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Insurance       0.90   on    1   packages"), std::string::npos) << out;
  EXPECT_NE(out.find("Extra Charges       5.50   on    2   packages"), std::string::npos) << out;

  // A payment of 100.00 on the total of 2214.63: 2114.63 over two boxes,
  // 1057.32 each, the first taking the remainder of -0.01.
  const double paid = 100;
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_PAYMENT_AMOUNT, &paid);
  out = invoice_order("05.14.04");
  EXPECT_NE(line_of(out, "02", 0).find("1057.31"), std::string::npos) << out;
  EXPECT_NE(line_of(out, "02", 1).find("1057.32"), std::string::npos) << out;
}

// The pickup summary (layout 2) of 05.14.04 with 5001 insured and a call
// tag: box 1 worth 45.00 is not declared; box 2, its value cleared, is worth
// the goods packed in it, the two serialised laptops at 999.00: 1998.00,
// 19 insurance units of 0.45. Both packages are call tags at 1.25.
TEST_F(CarrierRecap, ThePickupSummaryCountsCallTagsValuesAndServices) {
  const std::vector<std::int32_t> boxes = boxes_of_5001();
  ASSERT_EQ(boxes.size(), 2u);
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_INSURED, "Y");
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_REFERENCE, "call tag 4411");
  const double zero = 0;
  set_field(BL_FILE_BOXES, boxes[1], BL_BOX_VALUE, &zero);
  std::remove(out_path().c_str());
  con_.type("I\r2\r\r\r\r\r\r05.14.04\r\rF\r" + out_path() + "\r!!Q\r");
  (void)run_program(KXBL07);
  const std::string out = slurp(out_path());
  ASSERT_NE(out.find("PICKUP SUMMARY"), std::string::npos) << out;
  EXPECT_NE(out.find("Call Tags   2"), std::string::npos) << out;
  EXPECT_NE(out.find("Call Tag Charges     2.50"), std::string::npos) << out;
  EXPECT_NE(out.find("    5001       1998.00"), std::string::npos) << "the declared value\n" << out;
  EXPECT_NE(out.find("Insurance Units   19    Rate   0.45    Insurance Charge     8.55"),
            std::string::npos)
      << out;
  // The rate and the headings are those of the listed invoice's carrier,
  // not of carrier 2, whose invoice 5002 was read and left out.
  EXPECT_EQ(out.find("UPS NEXT DAY AIR"), std::string::npos) << out;
  // Service "02": the first zone row.
  EXPECT_NE(out.find("\n   2          2        19"), std::string::npos) << out;
  // The package lines: the ZIP right-aligned, the call-tag mark.
  EXPECT_NE(out.find("     80226  02"), std::string::npos) << out;
}

// "Zone Order" refuses a call-tag layout (message 300) and asks again.
TEST_F(CarrierRecap, ZoneOrderRefusesTheCallTagLayout) {
  con_.type("Z\r2\r!!Q\r");
  (void)run_program(KXBL07);
  EXPECT_NE(con_.output().find("Zone Order Not Available For Call Tags"), std::string::npos)
      << con_.screen();
}

TEST_F(CarrierRecap, OnlyTheInvoicesShippedThatDayAreListed) {
  std::string out = invoice_order("05.14.04");
  EXPECT_NE(out.find("    5001"), std::string::npos) << out;
  EXPECT_NE(out.find("CARRIER RECAP - ZONE SUMMARY"), std::string::npos) << out;
  // Boxes of 10 and 9 pounds in zone 02: two packages of 19 pounds in the
  // zone 2 row of the summary's left column.
  EXPECT_NE(out.find("\n2             2          19        21.90"), std::string::npos) << out;
  out = invoice_order("05.13.04");
  EXPECT_EQ(out.find("CARRIER RECAP"), std::string::npos) << "nothing shipped that day\n" << out;
}

TEST_F(CarrierRecap, SummaryOnlyLeavesOutThePackages) {
  const std::string out = invoice_order("05.14.04", "Y");
  EXPECT_EQ(out.find("    5001"), std::string::npos) << out;
  EXPECT_NE(out.find("CARRIER RECAP - ZONE SUMMARY"), std::string::npos) << out;
}

// "Zone Order": the invoices go to the work file and SORT00, the program is
// started again and lists them by ZIP code; the work file is gone after.
TEST_F(CarrierRecap, ZoneOrderGoesThroughTheSortAndResumes) {
  con_.type("Z\r1\r\r\r\r\r\r05.14.04\r\r");
  const std::string request = run_program(KXBL07);
  ASSERT_EQ(request.rfind("SORT00", 0), 0u) << request << con_.screen();
  con_.type("");
  EXPECT_NE(run_program(SORT00).find("KXBL07"), std::string::npos) << con_.screen();
  std::remove(out_path().c_str());
  con_.type("F\r" + out_path() + "\r!!Q\r");
  (void)run_program(KXBL07);
  const std::string out = slurp(out_path());
  EXPECT_NE(out.find("    5001"), std::string::npos) << out;
  EXPECT_NE(out.find("Zone 02"), std::string::npos) << "the last zone's subtotal\n" << out;
  char path[256] = {};
  ASSERT_EQ(wk_name(path), RC_OK);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
