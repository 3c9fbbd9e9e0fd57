// End to end: Carrier Table Master (KXBL01) on a data set written by the kit
// (kxkit demo), run in a pseudo-terminal as a station runs it: a carrier
// added with its rates, the zone chart and the zone carriers changed, the
// zone carriers written into the customers and ship-tos; the carrier
// selection's refusals, a carrier held by another station, 50 rates over
// the two screens and the Sure switch. The records are read back through
// the system's own record layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bl/bl_carrier.h"
#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"
#include "tests/support/harness.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using harness::Terminal;
using harness::wait_in_output;

constexpr char kMenu[] = "Select- Quit,Add,Change,Delete,View,UPS,Turn Sure Off:";
constexpr char kUpsMenu[] = "Select- Quit,Zone Chart,Carriers,Affect AR:";
constexpr char kSure[] = "ARE YOU SURE";
constexpr char kAuthorization[] = "Authorization For Change/Edit:";
constexpr char kChangeEdit[] = "4321\r";
constexpr int kDemoCarriers = 7;  // kit/carriers.toml: 1-3 and 6-9

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::string up() { return std::string(harness::kUp); }

std::string text_of(const std::string& path) {
  const std::vector<std::uint8_t> b = read_bytes(path);
  return {b.begin(), b.end()};
}

// The golden text of a report (tests/testdata/carrier_table/). With
// KX_UPDATE_GOLDEN set the printed text replaces it, to be checked by eye
// before it is committed.
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/tests/testdata/carrier_table/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return text_of(path);
}

class CarrierTableEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kit_prepare(ctx_, dir_.path() + "d/", "", true), 0);
    ASSERT_EQ(kit_run(ctx_, false), 0);
    rec_close_all();
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
  }

  std::unique_ptr<Terminal> start(const std::string& request,
                                  const std::string& exe = "KXBL0002.EXE") const {
    return std::make_unique<Terminal>(
        std::vector<std::string>{bin_dir() + exe, request},
        Terminal::default_env(
            {"QUSER=" + ctx_.user, "QFILES=" + ctx_.files, "QPROGS=" + bin_dir(), "TERMNO=1"}));
  }
  std::unique_ptr<Terminal> master() const {
    auto t = start("KXBL0102.OVR");
    EXPECT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
    return t;
  }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << file;
    return slot;
  }
  // Field 58 of records 1..n of a receivables file.
  static std::vector<int> carriers_of(int file, int n) {
    const int s = open(AR_MODULE, file);
    std::vector<int> v;
    for (std::int32_t r = 1; r <= n; ++r) {
      std::int32_t at = r;
      EXPECT_EQ(rec_op(REC_GROUP_DATA, &at, s, 'g'), RC_OK);
      std::uint8_t c = 0;
      EXPECT_EQ(dd_get_field(2, 58, &c, s), RC_OK);
      v.push_back(c);
    }
    rec_close_all();
    return v;
  }
  static CarrierRecord carrier(std::int32_t n) {
    const int s = open(BL_MODULE, BL_FILE_CARRIERS);
    CarrierControl ctl{};
    CarrierRecord car{};
    EXPECT_EQ(bl_carrier_get_control(s, &ctl), RC_OK);
    EXPECT_EQ(bl_carrier_get(n, ctl, s, &car), RC_OK) << n;
    rec_close_all();
    return car;
  }
  static CarrierControl control() {
    const int s = open(BL_MODULE, BL_FILE_CARRIERS);
    CarrierControl ctl{};
    EXPECT_EQ(bl_carrier_get_control(s, &ctl), RC_OK);
    rec_close_all();
    return ctl;
  }
  static RecordFileHeader carrier_header() {
    const int s = open(BL_MODULE, BL_FILE_CARRIERS);
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, s), RC_OK);
    rec_close_all();
    return h;
  }
  int kit_faults() {
    KitContext check;
    if (kit_prepare(check, dir_.path() + "d/", "", false) != 0) return -1;
    return kit_run(check, true) != 0 ? -1 : check.faults;
  }

  // Types the carrier's fields of an Add after its number: name, heading,
  // C.O.D., weight, basis, continuation, step, step rate, extra, insurance.
  static void type_carrier(Terminal& t, const char* name, const char* basis) {
    t.type(std::string(name) + "\rHEADING\r5\r70\r" + basis + "\r0\r0\r0\r1\r0.5\r");
  }
  // Rows first..last of one screen: break = row, rate = 100 + row, the rest
  // of the screen's rows (up to `end`) passed with Enter.
  static void type_rows(Terminal& t, int first, int last, int end) {
    std::string keys;
    for (int i = first; i <= end; ++i)
      keys += i <= last ? std::to_string(i) + "\r" + std::to_string(100 + i) + "\r" : "\r\r";
    t.type(keys);
  }

  TempDir dir_;
  KitContext ctx_;
};

// The whole job: a carrier 4 with three rates; zone chart row 5 [800-999]
// deleted and [800-899] zone 7 and [900-999] zone 8 added; zones 7 and 8
// carried by 4; Affect AR with its defaults.
TEST_F(CarrierTableEndToEnd, ANewCarrierForTwoNewZonesReachesTheCustomers) {
  auto t = master();
  t->type("A\r");
  ASSERT_TRUE(t->wait_for("Add Selected.", 3000, 22)) << t->screen();
  t->type("4\r");
  type_carrier(*t, "UPS07 ZONES 7-8", "W");
  t->type("10\r5\r20\r7.5\r30\r9\r");
  t->type(std::string(54, '\r'));  // rows 4-30
  ASSERT_TRUE(t->wait_for("More Rates (Y/N)", 3000, 20));
  t->type("N\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  t->settle(100);
  t->type(up());  // from the next carrier number back to the menu
  ASSERT_TRUE(t->wait_for(kMenu, 3000, 22)) << t->screen();

  t->type("U\r");
  ASSERT_TRUE(t->wait_for(kUpsMenu, 3000, 22)) << t->screen();
  t->type("Z\r");
  ASSERT_TRUE(t->wait_for("Rows Shown (1-5)", 3000, 5)) << t->screen();
  t->type("\rD\r5\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("Rows Shown (1-4)", 3000, 5)) << t->screen();
  t->type(up() + "A\r800\r899\r7\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("(1-5)", 3000, 5)) << t->screen();
  t->type("900\r999\r8\rY\r");
  ASSERT_TRUE(t->wait_for("(1-6)", 3000, 5)) << t->screen();
  EXPECT_NE(t->row(11).find("   6  900   999     8"), std::string::npos) << t->screen();
  t->type(up() + up() + up());
  ASSERT_TRUE(t->wait_for(kUpsMenu, 3000, 22)) << t->screen();

  t->type("C\r");
  ASSERT_TRUE(t->wait_for("Carrier Of Each Zone", 3000)) << t->screen();
  t->type("\r\r\r\r\r4\r4\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kUpsMenu, 3000, 22)) << t->screen();

  t->type("A\r");
  ASSERT_TRUE(t->wait_for("Ship-Tos Too (Y/N)", 3000)) << t->screen();
  t->type(";0\r");
  ASSERT_TRUE(t->wait_for(kSure, 3000, 22)) << t->screen();
  t->type("Y\r");
  t->settle(100);
  ASSERT_TRUE(t->wait_for(kUpsMenu, 5000, 22)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for(kMenu, 3000, 22)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for("Select- Quit,Help,Date,New,#:", 5000, 22)) << t->screen();

  const CarrierRecord car = carrier(4);
  EXPECT_STREQ(car.name, "UPS07 ZONES 7-8     ");
  EXPECT_EQ(car.rate_basis, 0);
  EXPECT_EQ(bl_carrier_breaks_used(car), 3);
  EXPECT_EQ(car.breaks[1], 20.0);
  EXPECT_EQ(car.rates[1], 7.5);
  EXPECT_EQ(car.insurance, 0.5);
  EXPECT_EQ(carrier_header().in_use, kDemoCarriers + 1);
  const CarrierControl ctl = control();
  ASSERT_EQ(ctl.rows_used, 6);
  EXPECT_EQ(ctl.rows[4].low, 800);
  EXPECT_EQ(ctl.rows[4].high, 899);
  EXPECT_EQ(ctl.rows[4].zone, 7);
  EXPECT_EQ(ctl.zone_carrier[7], 4);
  EXPECT_EQ(ctl.zone_carrier[8], 4);
  EXPECT_EQ(ctl.zone_carrier[6], 3);
  // ZIP3 800-999 now carry 4; the others their zone's carrier (1 for
  // 000-399 and 600-799, 2 for 400-599).
  EXPECT_EQ(carriers_of(AR_FILE_CUSTOMERS, 20),
            (std::vector<int>{1, 4, 4, 4, 1, 2, 1, 4, 1, 1, 1, 4, 4, 4, 1, 2, 1, 4, 1, 1}));
  EXPECT_EQ(carriers_of(AR_FILE_SHIP_TO, 8), (std::vector<int>{4, 1, 1, 1, 4, 4, 2, 4}));
  EXPECT_EQ(kit_faults(), 0);

  // Carrier Table prints the new rates and chart (on the station's working
  // date of the golden text: 01.15.04).
  std::vector<std::uint8_t> config = read_bytes(ctx_.user + "UTCONFIG.DAT");
  constexpr std::size_t kWorkDate = 810 * 2 + 786;  // station 1's working date
  ASSERT_GE(config.size(), kWorkDate + 9);
  std::memcpy(config.data() + kWorkDate, "01.15.04", 9);
  std::ofstream(ctx_.user + "UTCONFIG.DAT", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(config.data()),
             static_cast<std::streamsize>(config.size()));
  auto p = start("KXBL0202.OVR", "KXBL0402.EXE");
  constexpr char kPrintMenu[] = "Select- Quit,Print,Zone Chart:";
  ASSERT_TRUE(p->wait_for(kPrintMenu, 5000, 22)) << p->screen();
  const std::string rates = ctx_.user + "RATES.TXT";
  const std::string zones = ctx_.user + "ZONES.TXT";
  // Each report has ended when the program writes its menu again after
  // "File ... Selected.".
  std::size_t from = p->output().size();
  p->type("P\r1\r\r\r\rF\r" + rates + "\r");
  ASSERT_TRUE(wait_in_output(*p, &from, "RATES.TXT Selected.")) << p->screen();
  ASSERT_TRUE(wait_in_output(*p, &from, kPrintMenu)) << p->screen();
  p->type("Z\r1\rF\r" + zones + "\r");
  ASSERT_TRUE(wait_in_output(*p, &from, "ZONES.TXT Selected.")) << p->screen();
  ASSERT_TRUE(wait_in_output(*p, &from, kPrintMenu)) << p->screen();
  EXPECT_EQ(text_of(rates), golden("rates.txt", text_of(rates)));
  EXPECT_EQ(text_of(zones), golden("zones.txt", text_of(zones)));
}

// The carrier number's refusals and the walk of blank numbers.
TEST_F(CarrierTableEndToEnd, CarrierNumbersAreCheckedAndBlankOnesWalkTheCarriers) {
  auto t = master();
  t->type("V\r");
  ASSERT_TRUE(t->wait_for("View Selected.", 3000, 22)) << t->screen();
  // The demo's carriers 1-3 and 6-9: 4 and 5 are passed over.
  for (const char* name :
       {"UPS02 GROUND", "UPS05 NEXT DAY AIR", "TRUCK FREIGHT", "UPS12 2ND DAY AIR",
        "UPS40 GROUND WEST", "UPS1A NEXT DAY EARLY", "UPS94 SATURDAY"}) {
    t->type("\r");  // blank: the next carrier in use
    ASSERT_TRUE(t->wait_for(name, 3000, 3)) << t->screen();
    ASSERT_TRUE(t->wait_for("More Rates (Y/N)", 3000, 20));
    t->type("N\r");
    t->settle(50);
  }
  t->type("\r");  // past the last: message 5, then from 1 again
  ASSERT_TRUE(t->wait_for("No More Records In KXBL0105.DAT", 3000)) << t->screen();
  t->type(" ");
  t->settle(50);
  t->type("\r");
  ASSERT_TRUE(t->wait_for("UPS02 GROUND", 3000, 3)) << t->screen();
  t->type("N\r");
  t->settle(50);
  t->type("11\r");
  ASSERT_TRUE(t->wait_for("Invalid Entry", 3000, 23)) << t->screen();
  t->type("5\r");
  ASSERT_TRUE(t->wait_for("Not On File", 3000, 23)) << t->screen();
  t->type(up());
  ASSERT_TRUE(t->wait_for(kMenu, 3000, 22)) << t->screen();
  t->type("C\r");
  ASSERT_TRUE(t->wait_for(kAuthorization, 3000, 22)) << t->screen();
  t->type(kChangeEdit);
  t->type("5\r");
  ASSERT_TRUE(t->wait_for("Not On File", 3000, 23)) << t->screen();
  t->type(up());
  ASSERT_TRUE(t->wait_for(kMenu, 3000, 22)) << t->screen();
  t->type("A\r2\r");
  ASSERT_TRUE(t->wait_for("Record In Use - Choose Another", 3000, 23)) << t->screen();
  t->type("0\r");
  ASSERT_TRUE(t->wait_for("Invalid Entry", 3000, 23)) << t->screen();
}

// A carrier that another station holds gives that lock's message.
TEST_F(CarrierTableEndToEnd, ACarrierHeldByAnotherStationGivesItsLockCode) {
  ChildStation other([&](ChildStation& me) {
    rec_close_all();
    const int s = open(BL_MODULE, BL_FILE_CARRIERS);
    if (lock_acquire_record(2, s) != RC_OK) return 1;
    me.signal();
    me.await();
    return 0;
  });
  ASSERT_EQ(other.await(), '.');
  auto t = master();
  t->type("C\r");
  ASSERT_TRUE(t->wait_for(kAuthorization, 3000, 22)) << t->screen();
  t->type(kChangeEdit);
  t->type("2\r");
  ASSERT_TRUE(t->wait_for("Record In Use By Another Station", 3000, 23)) << t->screen();
  other.signal();
  EXPECT_EQ(other.join(), 0);
  t->type("2\r");
  ASSERT_TRUE(t->wait_for("UPS05 NEXT DAY AIR", 3000, 3)) << t->screen();
}

// 50 rates over the two screens land in fields 138-145; a basis other than
// W stores 1; with Sure off the carrier is written without a question.
TEST_F(CarrierTableEndToEnd, FiftyRatesOnTwoScreensAndTheSureSwitch) {
  auto t = master();
  t->type("T\r");
  ASSERT_TRUE(t->wait_for("Turn Sure On:", 3000, 22)) << t->screen();
  t->type("A\r5\r");
  type_carrier(*t, "FIFTY", "X");
  type_rows(*t, 1, 30, 30);
  ASSERT_TRUE(t->wait_for("More Rates (Y/N)", 3000, 20));
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(" 50", 3000, 19)) << t->screen();
  type_rows(*t, 31, 50, 50);
  t->type("N\r");
  t->settle(100);
  EXPECT_EQ(t->screen().find(kSure), std::string::npos) << t->screen();
  t->type(up());
  ASSERT_TRUE(t->wait_for("Turn Sure On:", 3000, 22)) << t->screen();

  // The bytes of record 5 by hand: break i of run k at 8 x j, little-endian.
  const int s = open(BL_MODULE, BL_FILE_CARRIERS);
  const std::uint8_t* base = file_slots[s].fields[0].value;
  const int len = file_slots[s].rec_len;
  int off[8];
  for (int k = 0; k < 8; ++k) off[k] = static_cast<int>(dd_find_field(2, 138 + k, s)->value - base);
  const int basis = static_cast<int>(dd_find_field(2, 132, s)->value - base);
  rec_close_all();
  const std::vector<std::uint8_t> file = read_bytes(ctx_.user + "KXBL0105.DAT");
  const std::size_t rec = static_cast<std::size_t>(5 * len);
  ASSERT_GE(file.size(), rec + static_cast<std::size_t>(len));
  const auto value = [&](int field_off, int j) {
    std::uint64_t u = 0;
    for (int b = 0; b < 8; ++b)
      u |= std::uint64_t(file[rec + static_cast<std::size_t>(field_off + 8 * j + b)]) << (8 * b);
    double d = 0;
    std::memcpy(&d, &u, sizeof d);
    return d;
  };
  const int runs[4] = {12, 13, 12, 13};
  int i = 1;
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < runs[k]; ++j, ++i) {
      EXPECT_EQ(value(off[k], j), i) << "break " << i;
      EXPECT_EQ(value(off[4 + k], j), 100 + i) << "rate " << i;
    }
  }
  EXPECT_EQ(file[rec + static_cast<std::size_t>(basis)], 1);
  EXPECT_EQ(carrier_header().in_use, kDemoCarriers + 1);
  EXPECT_EQ(kit_faults(), 0);
}

}  // namespace
