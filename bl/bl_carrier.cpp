// Carrier records and the zone chart: field codecs over the slot's record
// buffer (bl/bl_carrier.h has the layout).
#include "bl/bl_carrier.h"

#include <algorithm>
#include <cstring>

#include "lib/dd.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"

namespace {

// Moves carrier and control records between their structs and the record buffer of an open slot,
// and answers chart lookups from the struct alone. Single fields go through the dictionary, while
// breaks, rates and chart rows are raw bytes found by raw_field and coded here byte by byte. The
// from_buffer and to_buffer functions touch only the buffer; the two get functions read a record
// into it first. bl_carrier_get needs a control that is already filled, because its count bounds
// the carrier numbers. Field access stops at the first failing code and returns it.
constexpr int kDoubleSize = 8;
constexpr int kWordSize = 2;
constexpr int kSection = 0;

// The raw field of the slot, at least `need` bytes long; null after message
// 35 when it is missing or short.
std::uint8_t* raw_field(FieldRef f, int need, int slot) {
  FieldEntry* e = dd_find_field(f.group, f.number, slot);
  // The length is checked once for the whole run, so callers index up to need bytes without
  // further tests. The pointer leads into the record buffer itself: a write through it changes the
  // record.
  if (e != nullptr && e->value != nullptr && e->len >= need) return e->value;
  (void)msg_report(kSection, RC_NO_FIELD, rec_file_name(slot));
  return nullptr;
}

int get(FieldRef f, void* dest, int slot) { return dd_get_field(f.group, f.number, dest, slot); }
int put(FieldRef f, const void* src, int slot) {
  return dd_put_field(f.group, f.number, src, slot);
}

// Reads (or writes) a run of doubles of field base + k for k = 0..3.
int doubles(FieldRef base, double* values, int slot, bool write) {
  // Index in values where the current run starts: 0, 12, 25, then 37. Break 13 (index 12) is thus
  // the first double of field base + 1.
  int first = 0;
  for (int k = 0; k < BL_CAR_RUNS; ++k) {
    const int n = BL_CAR_RUN_LENGTH[k];
    std::uint8_t* p = raw_field({base.group, base.number + k}, n * kDoubleSize, slot);
    if (p == nullptr) return RC_NO_FIELD;
    for (int i = 0; i < n; ++i) {
      if (write)
        bl_put_le_double(p + i * kDoubleSize, values[first + i]);
      else
        values[first + i] = bl_get_le_double(p + i * kDoubleSize);
    }
    first += n;
  }
  return RC_OK;
}

int get_text(FieldRef f, char* out, int size, int slot) {
  char buf[256];
  const int rc = get(f, buf, slot);
  if (rc != RC_OK) return rc;
  // Clearing size + 1 bytes leaves a closing zero even when the text fills all size characters, so
  // out must have room for that extra byte. Longer text is cut; trailing blanks are kept.
  std::memset(out, 0, size + 1);
  std::memcpy(out, buf, std::min<std::size_t>(size, std::strlen(buf)));
  return RC_OK;
}

// The three raw fields of run k of the chart: low words, high words, zones.
int chart_run(int k, int slot, std::uint8_t** low, std::uint8_t** high, std::uint8_t** zone) {
  const int base = BL_CAR_ZONE_LOW1.number + 3 * k;
  *low = raw_field({1, base}, BL_ZONE_ROWS_PER_RUN * kWordSize, slot);
  *high = raw_field({1, base + 1}, BL_ZONE_ROWS_PER_RUN * kWordSize, slot);
  *zone = raw_field({1, base + 2}, BL_ZONE_ROWS_PER_RUN, slot);
  // All three fields are looked up before this test, so each missing one gets its own message.
  return *low && *high && *zone ? RC_OK : RC_NO_FIELD;
}

}  // namespace

void bl_put_le_double(std::uint8_t* p, double v) {
  std::uint64_t u = 0;
  // Going through an integer and shifts keeps the stored order the same on any machine: 10.0 is
  // 0x4024000000000000 and becomes six zero bytes, 0x24, 0x40.
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < kDoubleSize; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

double bl_get_le_double(const std::uint8_t* p) {
  std::uint64_t u = 0;
  // The byte is widened to 64 bits before the shift, since shifting a plain int by up to 56 bits
  // is undefined.
  for (int i = 0; i < kDoubleSize; ++i) u |= std::uint64_t(p[i]) << (8 * i);
  double v = 0;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

void bl_put_le16(std::uint8_t* p, std::uint16_t v) {
  // The low byte goes first: 300 is 0x012C and is stored as 0x2C, 0x01.
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t bl_get_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

int bl_carrier_breaks_used(const CarrierRecord& car) {
  // The index is tested before the break is read, so a full table of 50 without a closing 0 stops
  // at the array's end. Breaks 10, 20, 0, 5 count as 2.
  int n = 0;
  while (n < BL_CAR_BREAK_COUNT && car.breaks[n] != 0.0) ++n;
  return n;
}

int bl_carrier_from_buffer(int slot, CarrierRecord* car) {
  *car = CarrierRecord{};
  // Each later step runs only while rc is RC_OK, so the first error is the one returned and the
  // fields after it keep the zeros set above.
  int rc = get(BL_CAR_COD_CHARGE, &car->cod_charge, slot);
  if (rc == RC_OK) rc = get(BL_CAR_MAX_WEIGHT, &car->max_weight, slot);
  if (rc == RC_OK) rc = get(BL_CAR_RATE_BASIS, &car->rate_basis, slot);
  if (rc == RC_OK) rc = get(BL_CAR_CONTINUATION, &car->continuation, slot);
  if (rc == RC_OK) rc = get(BL_CAR_BREAK_STEP, &car->break_step, slot);
  if (rc == RC_OK) rc = get(BL_CAR_STEP_RATE, &car->step_rate, slot);
  if (rc == RC_OK) rc = get_text(BL_CAR_HEADING, car->heading, BL_CAR_HEADING_SIZE, slot);
  if (rc == RC_OK) rc = get_text(BL_CAR_NAME, car->name, BL_CAR_NAME_SIZE, slot);
  if (rc == RC_OK) rc = doubles(BL_CAR_BREAKS1, car->breaks, slot, false);
  if (rc == RC_OK) rc = doubles(BL_CAR_RATES1, car->rates, slot, false);
  if (rc == RC_OK) rc = get(BL_CAR_EXTRA_CHARGE, &car->extra_charge, slot);
  if (rc == RC_OK) rc = get(BL_CAR_INSURANCE, &car->insurance, slot);
  return rc;
}

int bl_carrier_to_buffer(int slot, const CarrierRecord& car) {
  CarrierRecord c = car;  // the raw runs are written from a copy we may pass on
  int rc = put(BL_CAR_COD_CHARGE, &c.cod_charge, slot);
  if (rc == RC_OK) rc = put(BL_CAR_MAX_WEIGHT, &c.max_weight, slot);
  if (rc == RC_OK) rc = put(BL_CAR_RATE_BASIS, &c.rate_basis, slot);
  if (rc == RC_OK) rc = put(BL_CAR_CONTINUATION, &c.continuation, slot);
  if (rc == RC_OK) rc = put(BL_CAR_BREAK_STEP, &c.break_step, slot);
  if (rc == RC_OK) rc = put(BL_CAR_STEP_RATE, &c.step_rate, slot);
  if (rc == RC_OK) rc = put(BL_CAR_HEADING, c.heading, slot);
  if (rc == RC_OK) rc = put(BL_CAR_NAME, c.name, slot);
  // All 50 entries are written, also those behind the first break 0, so unused entries survive a
  // read followed by a write.
  if (rc == RC_OK) rc = doubles(BL_CAR_BREAKS1, c.breaks, slot, true);
  if (rc == RC_OK) rc = doubles(BL_CAR_RATES1, c.rates, slot, true);
  if (rc == RC_OK) rc = put(BL_CAR_EXTRA_CHARGE, &c.extra_charge, slot);
  if (rc == RC_OK) rc = put(BL_CAR_INSURANCE, &c.insurance, slot);
  return rc;
}

int bl_control_from_buffer(int slot, CarrierControl* ctl) {
  *ctl = CarrierControl{};
  int rc = get(BL_CAR_COUNT, &ctl->count, slot);
  // Once set, no more rows are taken, but the later runs are still looked up, so a missing field
  // there still fails the read.
  bool ended = false;
  for (int k = 0; rc == RC_OK && k < BL_ZONE_ROWS / BL_ZONE_ROWS_PER_RUN; ++k) {
    std::uint8_t *low, *high, *zone;
    rc = chart_run(k, slot, &low, &high, &zone);
    for (int i = 0; rc == RC_OK && !ended && i < BL_ZONE_ROWS_PER_RUN; ++i) {
      if (zone[i] == 0) {
        ended = true;  // rows behind the first zone 0 are not read
        break;
      }
      // rows_used is both the count and the next free index. It starts at 0 and cannot pass 150,
      // as three runs of 50 are read.
      ZoneRow& r = ctl->rows[ctl->rows_used++];
      r.low = bl_get_le16(low + i * kWordSize);
      r.high = bl_get_le16(high + i * kWordSize);
      r.zone = zone[i];
    }
  }
  // The array is indexed by the zone itself: zone 2 comes from field 174 into entry 2, and entries
  // 0 and 1 stay 0.
  for (int z = BL_ZONE_FIRST_CARRIED; rc == RC_OK && z <= BL_ZONE_LAST_CARRIED; ++z)
    rc = get({1, BL_CAR_ZONE_CARRIER2.number + z - BL_ZONE_FIRST_CARRIED}, &ctl->zone_carrier[z],
             slot);
  return rc;
}

int bl_control_to_buffer(int slot, const CarrierControl& ctl) {
  std::int32_t count = ctl.count;
  int rc = put(BL_CAR_COUNT, &count, slot);
  // Clamped to 0-150 so that the row copy below never indexes outside ctl.rows.
  const int used = ctl.rows_used < 0 ? 0 : std::min(ctl.rows_used, BL_ZONE_ROWS);
  for (int k = 0; rc == RC_OK && k < BL_ZONE_ROWS / BL_ZONE_ROWS_PER_RUN; ++k) {
    std::uint8_t *low, *high, *zone;
    rc = chart_run(k, slot, &low, &high, &zone);
    for (int i = 0; rc == RC_OK && i < BL_ZONE_ROWS_PER_RUN; ++i) {
      const int row = k * BL_ZONE_ROWS_PER_RUN + i;
      // Rows from used on are written as zeros, which clears what the buffer held before. With 2
      // rows used, the third gets zone 0 and ends the chart.
      const ZoneRow r = row < used ? ctl.rows[row] : ZoneRow{0, 0, 0};
      bl_put_le16(low + i * kWordSize, r.low);
      bl_put_le16(high + i * kWordSize, r.high);
      zone[i] = r.zone;
    }
  }
  for (int z = BL_ZONE_FIRST_CARRIED; rc == RC_OK && z <= BL_ZONE_LAST_CARRIED; ++z)
    rc = put({1, BL_CAR_ZONE_CARRIER2.number + z - BL_ZONE_FIRST_CARRIED}, &ctl.zone_carrier[z],
             slot);
  return rc;
}

int bl_carrier_get_control(int slot, CarrierControl* ctl) {
  std::int32_t zero = 0;
  int rc = rec_op(REC_GROUP_CONTROL, &zero, slot, 'G');
  if (rc == RC_OK) rc = bl_control_from_buffer(slot, ctl);
  return rc;
}

int bl_carrier_get(std::int32_t number, const CarrierControl& ctl, int slot, CarrierRecord* car) {
  // Number 0 is the control record, so the lower bound also keeps it from being decoded as a
  // carrier.
  if (number < 1 || number > ctl.count) return RC_NOT_FOUND;
  // RC_OK here means the record is free. Asking before the read turns a deleted number into
  // RC_NOT_FOUND; a code not tested below is passed on as it is.
  const int free = rec_is_free(number, slot);
  if (free == RC_OK || free == RC_SHORT) return RC_NOT_FOUND;  // free or beyond the file
  if (free != RC_IN_USE && free != RC_LOCKED) return free;     // held: the get waits
  std::int32_t n = number;
  int rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
  if (rc == RC_OK) rc = bl_carrier_from_buffer(slot, car);
  return rc;
}

int bl_zone_for_zip3(const CarrierControl& ctl, int zip3) {
  for (int i = 0; i < ctl.rows_used && i < BL_ZONE_ROWS; ++i) {
    const ZoneRow& r = ctl.rows[i];
    if (r.zone == 0) break;  // a zone-0 row ends the chart
    // Both bounds are inclusive and the first match wins. With rows 100-199 zone 2 and 300-455
    // zone 3, 455 gives 3 and 250 gives 0.
    if (zip3 >= r.low && zip3 <= r.high) return r.zone;
  }
  return 0;
}

int bl_zone_carrier(const CarrierControl& ctl, int zone) {
  // The test also guards the array index. Zone 0 from a failed lookup gives carrier 0, so the
  // result of bl_zone_for_zip3 can be passed straight in.
  if (zone < BL_ZONE_FIRST_CARRIED || zone > BL_ZONE_LAST_CARRIED) return 0;
  return ctl.zone_carrier[zone];
}

void bl_zip3_text(int number, char* text) {
  // The remainder is taken before the sign is dropped, so even the lowest int can be negated:
  // -1007 leaves -7, then 7, written as "007".
  int n = number % 1000;
  if (n < 0) n = -n;
  text[0] = static_cast<char>('0' + n / 100);
  text[1] = static_cast<char>('0' + n / 10 % 10);
  text[2] = static_cast<char>('0' + n % 10);
  text[3] = 0;
}
