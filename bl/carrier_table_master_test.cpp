// Carrier Table Master's rules: the zone carrier of a ZIP code, the chart's
// rows and their bytes in record 0, the control record and a new carrier
// written under the lock of record 0 between two stations, and Affect AR on
// the kit's demo company.
#include "bl/carrier_table_master.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

// The demo's carriers (kit/carriers.toml): 1-3 and 6-9, records 4 and 5 free.
constexpr int kDemoCarriers = 7;
constexpr int kDemoHighest = 9;

CarrierControl chart(std::initializer_list<ZoneRow> rows) {
  CarrierControl c{};
  c.count = 10;
  for (const ZoneRow& r : rows) c.rows[c.rows_used++] = r;
  for (int z = 2; z <= 8; ++z) c.zone_carrier[z] = static_cast<std::uint8_t>(172 + z);
  return c;
}

// Zone carriers are 172 + z, as the field numbers that hold them.
TEST(ZoneCarrier, OfAZipCodeByItsFirstThreeCharacters) {
  const CarrierControl one = chart({{100, 199, 2}, {300, 399, 8}, {400, 499, 9}});
  const CarrierControl overlapping = chart({{100, 199, 3}, {150, 250, 4}});
  const CarrierControl from_zero = chart({{0, 199, 2}});
  struct Case {
    const CarrierControl* ctl;
    const char* zip;
    int carrier;
  };
  const Case cases[] = {
      {&one, "", 0},
      {&one, "          ", 0},
      {&one, "000", 0},
      {&one, "ab1", 0},
      {&one, "15213", 174},
      {&one, "100", 174},
      {&one, "199-4", 174},
      {&one, "35000", 180},
      {&one, "45000", 0},  // zone 9
      {&one, "250", 0},
      {&overlapping, "17000", 175},
      {&overlapping, "200", 176},
      {&from_zero, "00012", 0},
      {&from_zero, "012", 174},
      {&one, "1a3", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bl01_zone_carrier(*c.ctl, c.zip), c.carrier) << c.zip;
}

TEST(ZoneCarrier, Zip3TextHasLeadingZeros) {
  char t[4];
  for (auto [n, text] : {std::pair{0, "000"}, {7, "007"}, {999, "999"}}) {
    bl_zip3_text(n, t);
    EXPECT_STREQ(t, text);
  }
}

std::vector<int> lows(const CarrierControl& c) {
  std::vector<int> v;
  for (int i = 0; i < c.rows_used; ++i) v.push_back(c.rows[i].low);
  return v;
}

TEST(ZoneChart, RowsGoInOrderOfTheirLowBound) {
  CarrierControl c = chart({{300, 399, 3}, {500, 599, 4}});
  EXPECT_EQ(bl01_insert_row(c, 100, 199, 2), 1);  // front
  EXPECT_EQ(bl01_insert_row(c, 400, 450, 5), 3);  // middle
  EXPECT_EQ(bl01_insert_row(c, 900, 999, 6), 5);  // end
  EXPECT_EQ(lows(c), (std::vector<int>{100, 300, 400, 500, 900}));
  EXPECT_EQ(c.rows[2].high, 450);
  EXPECT_EQ(c.rows[2].zone, 5);
  bl01_remove_row(c, 1);
  bl01_remove_row(c, 4);
  EXPECT_EQ(lows(c), (std::vector<int>{300, 400, 500}));
  EXPECT_EQ(c.rows[3].zone, 0);  // the row behind the last is cleared
}

TEST(ZoneChart, OnlyTheNextRowDecidesAnOverlap) {
  const CarrierControl c = chart({{100, 199, 2}, {300, 399, 3}});
  EXPECT_EQ(bl01_overlaps(c, 150, 250, 0), 0);  // the row before is not looked at
  EXPECT_EQ(bl01_overlaps(c, 250, 320, 0), -1);
  EXPECT_EQ(bl01_overlaps(c, 250, 299, 0), 0);
  EXPECT_EQ(bl01_overlaps(c, 100, 120, 0), -1);  // an equal low bound
  EXPECT_EQ(bl01_overlaps(c, 100, 120, 1), 0);   // the row being changed is skipped
  EXPECT_EQ(bl01_overlaps(c, 800, 999, 0), 0);
}

// Each test on a fresh demo data set of the kit, opened as a station opens it.
class MasterSet : public ::testing::Test {
 protected:
  TempDir dir;
  KitContext ctx;
  int carriers = -1;

  void SetUp() override {
    ASSERT_EQ(kit_prepare(ctx, dir.path() + "d/", "", true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
    rec_close_all();
    msg_shown = 1;  // no messages on the test's console
    carriers = open_carriers();
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
    msg_shown = 0;
  }
  static void fresh_station() {
    rec_close_all();
    for (LockEntry*& p : lock_table) p = nullptr;
  }
  static int open_carriers() {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_CARRIERS, DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    return slot;
  }
  std::vector<std::uint8_t> file_bytes(const std::string& name) const {
    std::ifstream f(ctx.user + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  // Where a field of record 0 lies in the carrier file.
  int offset(int field) const {
    const FieldEntry* e = dd_find_field(1, field, carriers);
    return static_cast<int>(e->value - file_slots[carriers].fields[0].value);
  }
  CarrierControl on_file() const {
    CarrierControl c{};
    EXPECT_EQ(bl01_chart_io(carriers, &c, false), RC_OK);
    return c;
  }
  RecordFileHeader header() const {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, carriers), RC_OK);
    return h;
  }
  int kit_faults() {
    KitContext check;
    if (kit_prepare(check, dir.path() + "d/", "", false) != 0) return -1;
    const int rc = kit_run(check, true);
    return rc != 0 ? -1 : check.faults;
  }
  int add_row(int low, int high, int zone, CarrierControl* c, int* row) const {
    Bl01ControlChange change;
    change.action = 'A';
    change.new_row = {static_cast<std::uint16_t>(low), static_cast<std::uint16_t>(high),
                      static_cast<std::uint8_t>(zone)};
    return bl01_write_control(carriers, change, nullptr, c, row);
  }
};

// Rows 1-50, 51-100 and 101-150 lie in fields 165-167, 168-170 and 171-173;
// a removal moves the rows of the later runs up across the runs' borders.
TEST_F(MasterSet, ChartRowsLieInTheirRunsOfRecordZero) {
  CarrierControl c = on_file();
  c.rows_used = 0;
  for (int i = 0; i < 102; ++i)
    c.rows[c.rows_used++] = {static_cast<std::uint16_t>(i * 9),
                             static_cast<std::uint16_t>(i * 9 + 8),
                             static_cast<std::uint8_t>(2 + i % 7)};
  bl01_remove_row(c, 50);   // row 51 becomes row 50: from field 168 into 165
  bl01_remove_row(c, 100);  // row 101 (was 102) becomes 100: from 171 into 168
  ASSERT_EQ(c.rows_used, 100);
  ASSERT_EQ(bl01_chart_io(carriers, &c, true), RC_OK);
  const std::vector<std::uint8_t> b = file_bytes("KXBL0105.DAT");
  const auto word = [&](int field, int i) {
    const int at = offset(field) + 2 * i;
    return b[static_cast<std::size_t>(at)] | (b[static_cast<std::size_t>(at) + 1] << 8);
  };
  const auto zone = [&](int field, int i) {
    return b[static_cast<std::size_t>(offset(field) + i)];
  };
  EXPECT_EQ(word(165, 48), 48 * 9);  // row 49 unchanged
  EXPECT_EQ(word(165, 49), 50 * 9);  // row 50: was row 51
  EXPECT_EQ(word(166, 49), 50 * 9 + 8);
  EXPECT_EQ(zone(167, 49), 2 + 50 % 7);
  EXPECT_EQ(word(168, 0), 51 * 9);    // row 51: was row 52
  EXPECT_EQ(word(168, 49), 101 * 9);  // row 100: was row 102
  EXPECT_EQ(zone(170, 49), 2 + 101 % 7);
  EXPECT_EQ(zone(173, 0), 0);  // row 101 ends the chart
  EXPECT_EQ(word(171, 0), 0);
  EXPECT_EQ(b[static_cast<std::size_t>(offset(174))], 1);  // zone carriers kept: 1 1 2 1 3
  EXPECT_EQ(b[static_cast<std::size_t>(offset(178))], 3);
  EXPECT_EQ(on_file().rows_used, 100);
}

TEST_F(MasterSet, TheChartOnFileTakesRowsInOrderAndRefusesWhatDoesNotFit) {
  CarrierControl c{};
  int row = 0;
  // The demo's chart: 000-199 .. 800-999, zones 2-6; make room below 300.
  Bl01ControlChange del;
  del.action = 'D';
  del.old_row = {200, 399, 3};
  ASSERT_EQ(bl01_write_control(carriers, del, nullptr, &c, &row), RC_OK);
  EXPECT_EQ(lows(c), (std::vector<int>{0, 400, 600, 800}));
  ASSERT_EQ(add_row(300, 399, 3, &c, &row), RC_OK);
  EXPECT_EQ(row, 2);
  ASSERT_EQ(add_row(250, 299, 7, &c, &row), RC_OK);  // before 300, after 0-199
  EXPECT_EQ(row, 2);
  EXPECT_EQ(add_row(200, 260, 4, &c, &row), RC_ZIP_OVERLAP);
  EXPECT_EQ(add_row(200, 240, 0, &c, &row), RC_INVALID);  // zone 0 would end the chart
  EXPECT_EQ(lows(on_file()), (std::vector<int>{0, 250, 300, 400, 600, 800}));
}

// 'C' takes the row out and puts the changed one back in order.
TEST_F(MasterSet, AChangedRowIsInsertedAgainInOrder) {
  CarrierControl c{};
  int row = 0;
  Bl01ControlChange change;
  change.action = 'C';
  change.old_row = {0, 199, 2};
  change.new_row = {850, 999, 7};  // only the next row decides: none follows
  ASSERT_EQ(bl01_write_control(carriers, change, nullptr, &c, &row), RC_OK);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(lows(on_file()), (std::vector<int>{200, 400, 600, 800, 850}));
  change.old_row = {600, 799, 5};
  change.new_row = {100, 150, 5};
  ASSERT_EQ(bl01_write_control(carriers, change, "NEW HDR", &c, &row), RC_OK);
  EXPECT_EQ(row, 1);
  const CarrierControl now = on_file();
  EXPECT_EQ(lows(now), (std::vector<int>{100, 200, 400, 800, 850}));
  EXPECT_EQ(now.rows[0].high, 150);
  EXPECT_EQ(now.rows[4].zone, 7);
  char header[16] = {};
  ASSERT_EQ(dd_get_field(1, 164, header, carriers), RC_OK);
  EXPECT_STREQ(header, "NEW HDR ");
}

TEST_F(MasterSet, AFullChartRefusesRow151AndWritesNothing) {
  CarrierControl c{};
  c.count = 10;
  for (int i = 0; i < BL_ZONE_ROWS; ++i)
    c.rows[c.rows_used++] = {static_cast<std::uint16_t>(i * 6),
                             static_cast<std::uint16_t>(i * 6 + 5), 2};
  ASSERT_EQ(bl01_chart_io(carriers, &c, true), RC_OK);
  const std::vector<std::uint8_t> before = file_bytes("KXBL0105.DAT");
  int row = 0;
  EXPECT_EQ(add_row(995, 999, 3, &c, &row), RC_CHART_FULL);
  EXPECT_EQ(file_bytes("KXBL0105.DAT"), before);
}

// Two stations each add a row while the other may hold record 0: the second
// reads the chart again under the lock and keeps the first one's row.
TEST_F(MasterSet, TwoStationsAddingRowsKeepBoth) {
  int row = 0;
  CarrierControl c{};
  ASSERT_EQ(bl01_write_control(carriers, Bl01ControlChange{}, nullptr, &c, &row), RC_OK);
  Bl01ControlChange del;
  del.action = 'D';
  del.old_row = {800, 999, 6};
  ASSERT_EQ(bl01_write_control(carriers, del, nullptr, &c, &row), RC_OK);
  ASSERT_EQ(lock_acquire_record(0, carriers), RC_OK);
  ChildStation other([&](ChildStation& me) {
    fresh_station();
    const int s = open_carriers();
    me.signal();
    CarrierControl mine{};
    int r = 0;
    Bl01ControlChange add;
    add.action = 'A';
    add.new_row = {900, 999, 8};
    const int rc = bl01_write_control(s, add, nullptr, &mine, &r);  // waits for record 0
    return rc == RC_OK && r == 6 ? 0 : 1;
  });
  ASSERT_EQ(other.await(), '.');
  ASSERT_EQ(add_row(800, 899, 7, &c, &row), RC_OK);  // this station holds record 0
  EXPECT_EQ(row, 5);
  lock_release_record(0, carriers);
  EXPECT_EQ(other.join(), 0);
  const CarrierControl now = on_file();
  EXPECT_EQ(lows(now), (std::vector<int>{0, 200, 400, 600, 800, 900}));
  EXPECT_EQ(now.rows[5].zone, 8);
}

// A carrier counted in the header by another station while this one edits
// the chart stays counted: the chart write reads record 0 again.
TEST_F(MasterSet, ACarrierAddedWhileTheChartIsEditedKeepsTheHeaderCounts) {
  const CarrierControl shown = on_file();  // what the chart screen read
  ChildStation other([&](ChildStation&) {
    fresh_station();
    const int s = open_carriers();
    std::int32_t n = 2;
    if (rec_op(REC_GROUP_DATA, &n, s, 'g') != RC_OK) return 1;
    return bl01_put_carrier(s, 5) == RC_OK ? 0 : 1;  // a copy of carrier 2 as 5
  });
  ASSERT_EQ(other.join(), 0);
  int row = 0;
  CarrierControl c = shown;
  Bl01ControlChange del;
  del.action = 'D';
  del.old_row = shown.rows[4];
  ASSERT_EQ(bl01_write_control(carriers, del, nullptr, &c, &row), RC_OK);
  const RecordFileHeader h = header();
  EXPECT_EQ(h.in_use, kDemoCarriers + 1);
  EXPECT_EQ(h.highest, kDemoHighest);
  EXPECT_EQ(kit_faults(), 0);
}

TEST_F(MasterSet, AddAndDeleteKeepTheHeaderCountsTrue) {
  std::int32_t n = 1;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, carriers, 'g'), RC_OK);
  ASSERT_EQ(bl01_put_carrier(carriers, 10), RC_OK);
  ASSERT_EQ(bl01_put_carrier(carriers, 10), RC_OK);  // a change counts nothing
  RecordFileHeader h = header();
  EXPECT_EQ(h.in_use, kDemoCarriers + 1);
  EXPECT_EQ(h.highest, 10);
  EXPECT_EQ(kit_faults(), 0);
  n = 10;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, carriers, 'D'), RC_OK);
  n = kDemoHighest;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, carriers, 'D'), RC_OK);
  h = header();
  EXPECT_EQ(h.in_use, kDemoCarriers - 1);
  EXPECT_EQ(h.highest, kDemoHighest - 1);
  EXPECT_EQ(kit_faults(), 0);
}

// ---- Affect AR ----

class AffectAr : public MasterSet {
 protected:
  Bl01ArFiles f{-1, -1, -1};
  int zip_key = -1;

  void SetUp() override {
    MasterSet::SetUp();
    // Shared, so that the tests' own ZIP changes keep the ZIP index true.
    FileListEntry list[] = {{-AR_FILE_CUSTOMERS, DD_SHARED, &f.customers},
                            {-AR_IDX_CUSTOMER_NUMBER, DD_LOOKUP, &f.number_key},
                            {-4, DD_SHARED, &zip_key},
                            {-AR_FILE_SHIP_TO, DD_LOOKUP, &f.ship_tos},
                            {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(AR_MODULE, "01", list), RC_OK);
  }
  int carrier_of(int slot, std::int32_t rec) const {
    std::int32_t n = rec;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'g'), RC_OK);
    std::uint8_t c = 0;
    EXPECT_EQ(dd_get_field(2, 58, &c, slot), RC_OK);
    return c;
  }
  void set_text(int slot, std::int32_t rec, FieldRef field, const char* value) const {
    std::int32_t n = rec;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'g'), RC_OK);
    ASSERT_EQ(dd_put_field(field.group, field.number, value, slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK);
  }
  // The carriers of customers 1-20 and ship-tos 1-8.
  std::vector<int> carriers_now() const {
    std::vector<int> v;
    for (int r = 1; r <= 20; ++r) v.push_back(carrier_of(f.customers, r));
    for (int r = 1; r <= 8; ++r) v.push_back(carrier_of(f.ship_tos, r));
    return v;
  }
  int affect(const Bl01Ranges& r) {
    int changed = 0;
    const int rc = bl01_affect_customers(r, on_file(), f, "01", &changed);
    return rc == RC_OK ? changed : -rc;
  }
};

// The demo's zones give carrier 1 to ZIP3 000-399 and 600-799, 2 to 400-599,
// 3 to 800-999. Customers 1-20 carry 1,2,3,1,2,3,1,2,3,1,2,3,1,2,3,1,2,3,1,2.
TEST_F(AffectAr, EachRangeAtItsBounds) {
  // The customers' ZIP3 zone carriers (1-20) and the ship-tos' (1-8).
  const std::vector<int> zone_carriers = {1, 3, 3, 3, 1, 2, 1, 3, 1, 1, 1, 3, 3, 3,
                                          1, 2, 1, 3, 1, 1, 3, 1, 1, 1, 3, 3, 2, 3};
  const std::vector<int> demo = carriers_now();
  struct Case {
    const char* what;
    void (*narrow)(Bl01Ranges&);
    std::vector<int> customers;  // 1-based records whose carrier changes to their zone's
    std::vector<int> ship_tos;
  };
  const Case cases[] = {
      {"customer 100003 to 100006, its text's NUL included",
       [](Bl01Ranges& r) {
         std::strcpy(r.customer_from, "100003");
         std::strcpy(r.customer_to, "100006");
       },
       {3, 4, 5, 6},
       {4, 5, 6, 7}},
      {"to 10000 (shorter): no customer reaches it",
       [](Bl01Ranges& r) { std::strcpy(r.customer_to, "10000"); },
       {},
       {}},
      {"ZIP 62701 to 80226 and its blanks",
       [](Bl01Ranges& r) {
         std::strcpy(r.zip_from, "62701");
         std::strcpy(r.zip_to, "80226     ");
         r.ship_tos[0] = 'N';
       },
       {1, 3, 9, 11, 13, 19},
       {}},
      {"ZIP to 80226: a ZIP of 80226 and blanks lies above it",
       [](Bl01Ranges& r) {
         std::strcpy(r.zip_from, "62701");
         std::strcpy(r.zip_to, "80226");
         r.ship_tos[0] = 'N';
       },
       {1, 9, 11, 19},
       {}},
      {"telephone 555-1020 up: customer 20 and its none",
       [](Bl01Ranges& r) { std::strcpy(r.phone_from, "555-1020"); },
       {20},
       {}},
      {"category GOVT only, ship-tos too",
       [](Bl01Ranges& r) {
         std::strcpy(r.category_from, "GOVT");
         std::strcpy(r.category_to, "GOVT");
       },
       {2, 6, 10, 14, 18},
       {3, 5, 6, 7}},
      {"ship via FREIGHT: ship-tos only",
       [](Bl01Ranges& r) {
         std::strcpy(r.ship_via_from, "FREIGHT");
         std::strcpy(r.ship_via_to, "FREIGHTZ");  // its blanks lie above "FREIGHT"
       },
       {},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"carrier 3 to 255, ship-tos off",
       [](Bl01Ranges& r) {
         r.carrier_from = 3;
         r.ship_tos[0] = 'N';
       },
       {3, 6, 9, 12, 15, 18},
       {}},
      {"carrier 0 to 0", [](Bl01Ranges& r) { r.carrier_to = 0; }, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int r = 1; r <= 20; ++r) {
      std::int32_t n = r;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, f.customers, 'g'), RC_OK);
      const std::uint8_t v = static_cast<std::uint8_t>(demo[static_cast<std::size_t>(r - 1)]);
      ASSERT_EQ(dd_put_field(2, 58, &v, f.customers), RC_OK);
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, f.customers, 'P'), RC_OK);
    }
    for (int r = 1; r <= 8; ++r) {
      std::int32_t n = r;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, f.ship_tos, 'g'), RC_OK);
      const std::uint8_t v = static_cast<std::uint8_t>(demo[static_cast<std::size_t>(19 + r)]);
      ASSERT_EQ(dd_put_field(2, 58, &v, f.ship_tos), RC_OK);
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, f.ship_tos, 'P'), RC_OK);
    }
    Bl01Ranges r{};
    bl01_default_ranges(&r);
    c.narrow(r);
    std::vector<int> expect = demo;
    for (int k : c.customers) expect[static_cast<std::size_t>(k - 1)] = zone_carriers[k - 1];
    for (int k : c.ship_tos) expect[static_cast<std::size_t>(19 + k)] = zone_carriers[19 + k];
    EXPECT_GE(affect(r), 0);
    EXPECT_EQ(carriers_now(), expect);
  }
}

TEST_F(AffectAr, BadAndZoneNineZipsAreLeftAsTheyWere) {
  set_text(f.customers, 1, AR_CUST_ZIP, "00012");
  set_text(f.customers, 2, AR_CUST_ZIP, "ab125");
  set_text(f.customers, 3, AR_CUST_ZIP, "");
  CarrierControl c{};
  int row = 0;
  Bl01ControlChange nine;
  nine.action = 'C';
  nine.old_row = {800, 999, 6};
  nine.new_row = {800, 999, 9};
  ASSERT_EQ(bl01_write_control(carriers, nine, nullptr, &c, &row), RC_OK);
  Bl01Ranges r{};
  bl01_default_ranges(&r);
  EXPECT_GE(affect(r), 0);
  EXPECT_EQ(carrier_of(f.customers, 1), 1);
  EXPECT_EQ(carrier_of(f.customers, 2), 2);
  EXPECT_EQ(carrier_of(f.customers, 3), 3);
  EXPECT_EQ(carrier_of(f.customers, 4), 1);  // 97024: zone 9 now, left as it was
  EXPECT_EQ(carrier_of(f.customers, 5), 1);  // 29601: zone 3, carrier 1 (was 2)
  EXPECT_EQ(kit_faults(), 0);
}

// A customer that another station holds is waited for, then written.
TEST_F(AffectAr, ACustomerHeldByAnotherStationIsWaitedFor) {
  ASSERT_EQ(lock_acquire_record(5, f.customers), RC_OK);
  ChildStation other([&](ChildStation& me) {
    fresh_station();
    Bl01ArFiles g{-1, -1, -1};
    int zk = -1, cs = open_carriers();
    FileListEntry list[] = {{-1, DD_LOOKUP, &g.customers},
                            {-2, DD_LOOKUP, &g.number_key},
                            {-4, DD_SHARED, &zk},
                            {-15, DD_LOOKUP, &g.ship_tos},
                            {0, 0, nullptr}};
    if (dd_open_files(AR_MODULE, "01", list) != RC_OK) return 2;
    CarrierControl ctl{};
    if (bl01_chart_io(cs, &ctl, false) != RC_OK) return 3;
    me.signal();
    Bl01Ranges r{};
    bl01_default_ranges(&r);
    int changed = 0;
    return bl01_affect_customers(r, ctl, g, "01", &changed) == RC_OK ? 0 : 1;
  });
  ASSERT_EQ(other.await(), '.');
  // While it waits for customer 5 this station moves it to ZIP 80226 (zone 6).
  set_text(f.customers, 5, AR_CUST_ZIP, "80226");
  lock_release_record(5, f.customers);
  EXPECT_EQ(other.join(), 0);
  EXPECT_EQ(carrier_of(f.customers, 5), 3);
  EXPECT_EQ(carrier_of(f.customers, 20), 1);  // the walk went on to the last
}

TEST(AffectArRanges, TextsCompareAsUnsignedBytesWithTheirNul) {
  EXPECT_TRUE(bl01_text_in_range("100001", "      ", "zzzzzz"));
  EXPECT_TRUE(bl01_text_in_range("100001", "100001", "100001"));
  EXPECT_FALSE(bl01_text_in_range("1000010", "100001", "100001"));
  EXPECT_FALSE(bl01_text_in_range("100001", "1000010", "zzzzzz"));
  EXPECT_FALSE(bl01_text_in_range("\xe9", "      ", "zzzzzz"));  // above 'z' unsigned
  EXPECT_TRUE(bl01_text_in_range("", "", "zz"));
}

}  // namespace
