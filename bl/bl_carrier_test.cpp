// Carrier records and the zone chart: golden bytes of the raw runs, the
// chart's end, and which numbers are carriers.
#include "bl/bl_carrier.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/record_fixture.h"
#include "tests/support/tmpdir.h"

namespace {

// Runs the carrier codecs and lookups against a record file in a temporary directory. The field
// list here is the dictionary the fixture file is built with, and the offsets asserted in the
// tests follow from its order and lengths. The codec tests work on the slot's buffer directly,
// comparing or planting bytes, while the last test adds and deletes records to see which numbers
// count as carriers.
std::vector<FixtureField> carrier_fields() {
  std::vector<FixtureField> f = {
      {1, 1, 'L', 4}, {1, 2, 'L', 4}, {1, 3, 'L', 4}, {1, 4, 'L', 4}, {1, 164, 'T', 8},
  };
  for (int k = 0; k < 3; ++k) {
    // Fifty words take 100 bytes and fifty zone bytes take 50, so each run fills exactly the
    // length chart_run asks for.
    f.push_back({1, 165 + 3 * k, 'Y', 100});
    f.push_back({1, 166 + 3 * k, 'Y', 100});
    f.push_back({1, 167 + 3 * k, 'Y', 50});
  }
  for (int n = 174; n <= 180; ++n) f.push_back({1, n, 'Y', 1});
  const std::vector<FixtureField> data = {
      {2, 130, 'D', 8},  {2, 131, 'D', 8},   {2, 132, 'Y', 1},  {2, 133, 'Y', 1},
      {2, 134, 'D', 8},  {2, 135, 'D', 8},   {2, 136, 'T', 30}, {2, 137, 'T', 20},
      {2, 138, 'Y', 96}, {2, 139, 'Y', 104}, {2, 140, 'Y', 96}, {2, 141, 'Y', 104},
      {2, 142, 'Y', 96}, {2, 143, 'Y', 104}, {2, 144, 'Y', 96}, {2, 145, 'Y', 104},
      {2, 151, 'D', 8},  {2, 152, 'D', 8},
  };
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

class Carriers : public ::testing::Test {
 protected:
  // Must stay above file: members are built in declaration order, and file uses the directory's
  // path.
  TempDir dir;
  FixtureFile file{dir.path() + "KXBL0105.DAT", "KXBL", "01", 5, carrier_fields(), 6};
  // The first field starts at offset 0, so its value pointer is the start of the record buffer.
  // Both groups are laid over that same buffer, each from offset 0.
  std::uint8_t* buffer() { return file_slots[file.slot()].fields[0].value; }

  static CarrierRecord sample() {
    CarrierRecord c{};
    c.cod_charge = 4.5;
    c.rate_basis = BL_CAR_RATE_BY_WEIGHT;
    std::strcpy(c.name, "UPS02 GROUND");
    c.breaks[0] = 10.0;
    c.breaks[1] = 20.0;
    c.breaks[12] = 0.5;  // behind the end of the table, still stored
    c.rates[0] = 5.5;
    c.rates[1] = 7.25;
    return c;
  }
};

TEST_F(Carriers, RatesAndBreaksAreLittleEndianDoublesInFourRuns) {
  ASSERT_EQ(bl_carrier_to_buffer(file.slot(), sample()), RC_OK);
  const std::uint8_t* b = buffer();
  const int breaks = file.offset(2, 138);
  const int rates = file.offset(2, 142);
  // Fields 130-137 take 4 x 8 + 2 x 1 + 30 + 20 = 84 bytes. The rates start 400 bytes further on,
  // after 50 breaks of 8 bytes.
  ASSERT_EQ(breaks, 84);
  ASSERT_EQ(rates, 484);
  // 10.0 is 1.25 x 2^3: the biased exponent 1026 (0x402) and the fraction 0.25 give the top bytes
  // 0x40 and 0x24, stored last.
  const std::uint8_t ten[8] = {0, 0, 0, 0, 0, 0, 0x24, 0x40};
  const std::uint8_t twenty[8] = {0, 0, 0, 0, 0, 0, 0x34, 0x40};
  const std::uint8_t half[8] = {0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
  const std::uint8_t five_half[8] = {0, 0, 0, 0, 0, 0, 0x16, 0x40};
  const std::uint8_t seven_q[8] = {0, 0, 0, 0, 0, 0, 0x1D, 0x40};
  EXPECT_EQ(std::memcmp(b + breaks, ten, 8), 0);
  EXPECT_EQ(std::memcmp(b + breaks + 8, twenty, 8), 0);
  EXPECT_EQ(std::memcmp(b + file.offset(2, 139), half, 8), 0);  // break 13 opens field 139
  EXPECT_EQ(std::memcmp(b + rates, five_half, 8), 0);
  EXPECT_EQ(std::memcmp(b + rates + 8, seven_q, 8), 0);
  EXPECT_EQ(b[file.offset(2, 132)], 0);
  EXPECT_EQ(std::memcmp(b + file.offset(2, 137), "UPS02 GROUND        ", 20), 0);

  CarrierRecord back{};
  ASSERT_EQ(bl_carrier_from_buffer(file.slot(), &back), RC_OK);
  EXPECT_EQ(back.breaks[12], 0.5);
  EXPECT_EQ(back.rates[1], 7.25);
  EXPECT_STREQ(back.name, "UPS02 GROUND        ");  // as stored, blank-padded
  // The third break is 0, so the count stops at 2 although break 13 came back as 0.5.
  EXPECT_EQ(bl_carrier_breaks_used(back), 2);
}

TEST_F(Carriers, FirstBreakZeroIsAnEmptyTable) {
  CarrierRecord c = sample();
  // Breaks 2 and 13 are still set, yet a 0 in front hides them from the count.
  c.breaks[0] = 0;
  EXPECT_EQ(bl_carrier_breaks_used(c), 0);
  c = CarrierRecord{};
  // With no 0 in the table, only the array bound ends the count.
  for (double& b : c.breaks) b = 1;
  EXPECT_EQ(bl_carrier_breaks_used(c), BL_CAR_BREAK_COUNT);
}

TEST_F(Carriers, ChartRowsAreWordsLowByteFirstAndZoneZeroEndsTheChart) {
  std::uint8_t* b = buffer();
  const int low = file.offset(1, 165);
  const int high = file.offset(1, 166);
  const int zone = file.offset(1, 167);
  // Four longs and the 8-byte text put the lows at 24; the lows and highs take 100 bytes each, so
  // the zones start at 224.
  ASSERT_EQ(low, 24);
  ASSERT_EQ(high, 124);
  ASSERT_EQ(zone, 224);
  // Rows by hand: 100-199 zone 2, 300-455 zone 3, then a zone 0 row, then a
  // row that must not be read.
  const std::uint8_t lows[] = {100, 0, 0x2C, 0x01, 0, 0, 0xF4, 0x01};
  // 0xC7, 0x01 is 455. The fourth row spans 500-999 with zone 4, so a lookup of 600 would give 4
  // if the rows behind the end were read.
  const std::uint8_t highs[] = {199, 0, 0xC7, 0x01, 0, 0, 0xE7, 0x03};
  std::memcpy(b + low, lows, sizeof lows);
  std::memcpy(b + high, highs, sizeof highs);
  b[zone] = 2;
  b[zone + 1] = 3;
  b[zone + 2] = 0;
  b[zone + 3] = 4;
  b[file.offset(1, 3)] = 0;
  b[file.offset(1, 3) + 3] = 5;  // carrier count 5, big-endian
  b[file.offset(1, 175)] = 3;    // zone 3's carrier
  CarrierControl ctl{};
  ASSERT_EQ(bl_control_from_buffer(file.slot(), &ctl), RC_OK);
  EXPECT_EQ(ctl.count, 5);
  ASSERT_EQ(ctl.rows_used, 2);
  EXPECT_EQ(ctl.rows[1].low, 300);
  EXPECT_EQ(ctl.rows[1].high, 455);
  EXPECT_EQ(bl_zone_for_zip3(ctl, 150), 2);
  EXPECT_EQ(bl_zone_for_zip3(ctl, 455), 3);
  EXPECT_EQ(bl_zone_for_zip3(ctl, 600), 0);  // only behind the end
  EXPECT_EQ(bl_zone_carrier(ctl, 3), 3);
  EXPECT_EQ(bl_zone_carrier(ctl, 1), 0);
  EXPECT_EQ(bl_zone_carrier(ctl, 9), 0);

  // Written back, the rows behind the end become zero rows.
  ASSERT_EQ(bl_control_to_buffer(file.slot(), ctl), RC_OK);
  EXPECT_EQ(std::memcmp(b + low, lows, 4), 0);
  // This byte held 0xF4, the low half of the fourth row's 500, so a 0 shows that the old row was
  // overwritten.
  EXPECT_EQ(b[low + 6], 0);
  EXPECT_EQ(b[zone + 3], 0);
}

TEST_F(Carriers, OnlyRecordsInUseUpToTheCountAreCarriers) {
  CarrierControl ctl{};
  // Set below the four records added, so number 4 is turned down by the count although its record
  // exists.
  ctl.count = 3;
  const CarrierRecord c = sample();
  for (int i = 0; i < 4; ++i) {  // carriers 1-4 on disk
    ASSERT_EQ(bl_carrier_to_buffer(file.slot(), c), RC_OK);
    std::int32_t n = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, file.slot(), 'A'), RC_OK);
  }
  std::int32_t two = 2;
  // Number 2 is within the count, so only the check for a free record can turn it down.
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &two, file.slot(), 'D'), RC_OK);
  struct Case {
    std::int32_t number;
    int rc;
  } cases[] = {{1, RC_OK},        {2, RC_NOT_FOUND},  {3, RC_OK},       {4, RC_NOT_FOUND},
               {0, RC_NOT_FOUND}, {-1, RC_NOT_FOUND}, {6, RC_NOT_FOUND}};
  for (const Case& k : cases) {
    CarrierRecord got{};
    EXPECT_EQ(bl_carrier_get(k.number, ctl, file.slot(), &got), k.rc) << k.number;
    if (k.rc == RC_OK) {
      // Shows that the record was decoded into got, which was zeroed before the call.
      EXPECT_EQ(got.rates[1], 7.25);
    }
  }
}

}  // namespace
