// The rules of Carrier Table Master that stand apart from its screens (see
// carrier_table_master.h): chart rows, zone carriers, the control record's
// and a new carrier's writes under the lock of record 0, and the Affect AR
// walk over the receivables customers and their ship-tos.
//
// Locks: bl01_write_control and bl01_put_carrier hold record 0 of the
// carrier file from the read to the write, so no add or delete of another
// station (which hold it while they change the header) and no other chart
// write comes between. bl01_affect_customers holds one customer, and while
// it is held one of its ship-tos at a time.
#include "bl/carrier_table_master.h"

#include <cstring>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"

namespace {

constexpr int kSection = 0;
constexpr int kZip3Limit = 1000;
constexpr std::int32_t kHighestRecord = 2147483647;
constexpr int kKeyMax = 256;

int get(FieldRef f, void* dest, int slot) { return dd_get_field(f.group, f.number, dest, slot); }
int put(FieldRef f, const void* src, int slot) {
  return dd_put_field(f.group, f.number, src, slot);
}

bool same_row(const ZoneRow& a, const ZoneRow& b) {
  return a.low == b.low && a.high == b.high && a.zone == b.zone;
}

// The row (1-based) holding exactly these values, 0 when none.
int find_row(const CarrierControl& ctl, const ZoneRow& r) {
  for (int i = 0; i < ctl.rows_used; ++i)
    if (same_row(ctl.rows[i], r)) return i + 1;
  return 0;
}

// Inserts the new row of an 'A' or 'C' change into the chart just read, with
// the tests the screen made against the chart it showed.
int insert_checked(CarrierControl& ctl, const ZoneRow& r, int* row) {
  if (r.zone == 0) return RC_INVALID;
  if (ctl.rows_used >= BL_ZONE_ROWS) return RC_CHART_FULL;
  if (bl01_overlaps(ctl, r.low, r.high, 0) != 0) return RC_ZIP_OVERLAP;
  *row = bl01_insert_row(ctl, r.low, r.high, r.zone);
  return RC_OK;
}

int apply_change(CarrierControl& ctl, const Bl01ControlChange& c, int* row) {
  *row = 0;
  if (c.action == 'Z') {
    for (int z = BL_ZONE_FIRST_CARRIED; z <= BL_ZONE_LAST_CARRIED; ++z)
      ctl.zone_carrier[z] = c.zone_carrier[z];
    return RC_OK;
  }
  if (c.action != 'A' && c.action != 'C' && c.action != 'D') return RC_OK;
  CarrierControl work = ctl;
  if (c.action != 'A') {
    const int old = find_row(work, c.old_row);
    if (old > 0) bl01_remove_row(work, old);
  }
  if (c.action != 'D') {
    const int rc = insert_checked(work, c.new_row, row);
    if (rc != RC_OK) return rc;
  }
  ctl = work;
  return RC_OK;
}

// Reads the first three characters of a ZIP code as a number: -1 when they
// are blank or not a number.
int zip3_of(const char* zip) {
  char head[4] = {};
  for (int i = 0; i < 3 && zip[i] != 0; ++i) head[i] = zip[i];
  const char* p = head;
  while (*p == ' ') ++p;
  if (*p == 0) return -1;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return -1;
  int n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  while (*p == ' ') ++p;
  if (*p != 0) return -1;
  return negative ? -n : n;
}

void fill_text(char* out, int width, char c) {
  std::memset(out, c, static_cast<std::size_t>(width));
  out[width] = 0;
}

// ---- Affect AR ----

struct Walk {
  const Bl01Ranges& r;
  const CarrierControl& ctl;
  const Bl01ArFiles& f;
  int* changed;
};

bool customer_selects(const Bl01Ranges& r, int slot) {
  char number[kKeyMax] = {}, phone[kKeyMax] = {}, category[kKeyMax] = {};
  if (get(AR_CUST_NUMBER, number, slot) != RC_OK || get(AR_CUST_PHONE, phone, slot) != RC_OK ||
      get(AR_CUST_CATEGORY, category, slot) != RC_OK)
    return false;
  return bl01_text_in_range(number, r.customer_from, r.customer_to) &&
         bl01_text_in_range(phone, r.phone_from, r.phone_to) &&
         bl01_text_in_range(category, r.category_from, r.category_to);
}

// Sets field 58 of the record in the slot's buffer to its ZIP's zone carrier
// when its ZIP, ship via and carrier lie within the ranges and that carrier
// is not 0, and writes it. 0 or the write's code.
int affect_record(const Walk& w, FieldRef zip_f, FieldRef via_f, FieldRef carrier_f,
                  std::int32_t recno, int slot) {
  char zip[kKeyMax] = {}, via[kKeyMax] = {};
  std::uint8_t carrier = 0;
  if (get(zip_f, zip, slot) != RC_OK || get(via_f, via, slot) != RC_OK ||
      get(carrier_f, &carrier, slot) != RC_OK)
    return RC_NO_FIELD;
  if (!bl01_text_in_range(zip, w.r.zip_from, w.r.zip_to) ||
      !bl01_text_in_range(via, w.r.ship_via_from, w.r.ship_via_to) || carrier < w.r.carrier_from ||
      carrier > w.r.carrier_to)
    return RC_OK;
  const int zone_carrier = bl01_zone_carrier(w.ctl, zip);
  if (zone_carrier == 0) return RC_OK;
  const auto value = static_cast<std::uint8_t>(zone_carrier);
  int rc = put(carrier_f, &value, slot);
  std::int32_t n = recno;
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, slot, 'P');
  if (rc == RC_OK) ++*w.changed;
  return rc;
}

// The ship-tos of the customer in the customers' buffer, each locked in turn.
int affect_ship_tos(const Walk& w) {
  std::int32_t next = 0;
  if (get(AR_CUST_FIRST_SHIP_TO, &next, w.f.customers) != RC_OK) return RC_NO_FIELD;
  RecordFileHeader h{};
  int rc = rec_read_header(&h, w.f.ship_tos);
  // A chain that data closed into a loop ends after as many links as records.
  for (std::int32_t guard = 0; rc == RC_OK && next > 0 && guard <= h.capacity; ++guard) {
    const std::int32_t n = next;
    rc = lock_acquire_record_wait(n, w.f.ship_tos);
    if (rc != RC_OK) return rec_error(rc, w.f.ship_tos);
    std::int32_t at = n;
    rc = rec_op(REC_GROUP_DATA, &at, w.f.ship_tos, 'G');
    if (rc == RC_OK && get(AR_SHIP_NEXT, &next, w.f.ship_tos) != RC_OK) rc = RC_NO_FIELD;
    if (rc == RC_OK)
      rc = affect_record(w, AR_SHIP_ZIP, AR_SHIP_VIA, AR_SHIP_CARRIER, n, w.f.ship_tos);
    lock_release_record(n, w.f.ship_tos);
  }
  return rc;
}

int affect_customer(const Walk& w, std::int32_t recno) {
  const int slot = w.f.customers;
  int rc = lock_acquire_record_wait(recno, slot);
  if (rc != RC_OK) return rec_error(rc, slot);
  std::int32_t n = recno;
  rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
  const bool selects = rc == RC_OK && customer_selects(w.r, slot);
  if (selects) rc = affect_record(w, AR_CUST_ZIP, AR_CUST_SHIP_VIA, AR_CUST_CARRIER, recno, slot);
  if (rc == RC_OK && selects && w.r.ship_tos[0] == 'Y') rc = affect_ship_tos(w);
  lock_release_record(recno, slot);
  return rc;
}

// The customer-number key of a record buffer cleared (fill 0) or filled with
// 0xFF (fill 1) holding `number`, with record number recno.
int bound_key(const Bl01ArFiles& f, const char* number, bool high, std::uint8_t* key, int* len) {
  const int slot = f.customers;
  if (high)
    std::memset(file_slots[slot].fields[0].value, 0xFF,
                static_cast<std::size_t>(file_slots[slot].rec_len));
  else if (dd_clear_group(REC_GROUP_DATA, slot) != RC_OK)
    return RC_NO_GROUP;
  if (put(AR_CUST_NUMBER, number, slot) != RC_OK) return RC_NO_FIELD;
  return idx_build_key(key, high ? kHighestRecord : 0, slot, f.number_key, len);
}

}  // namespace

int bl01_zone_carrier(const CarrierControl& ctl, const char* zip) {
  const int zip3 = zip3_of(zip);
  if (zip3 <= 0 || zip3 >= kZip3Limit) return 0;
  return bl_zone_carrier(ctl, bl_zone_for_zip3(ctl, zip3));
}

int bl01_overlaps(const CarrierControl& ctl, int low, int high, int own_row) {
  for (int i = 0; i < ctl.rows_used; ++i) {
    if (i + 1 == own_row || ctl.rows[i].low < low) continue;
    return ctl.rows[i].low > high ? 0 : -1;
  }
  return 0;
}

int bl01_insert_row(CarrierControl& ctl, int low, int high, int zone) {
  int at = 0;
  while (at < ctl.rows_used && ctl.rows[at].low < low) ++at;
  for (int i = ctl.rows_used; i > at; --i) ctl.rows[i] = ctl.rows[i - 1];
  ctl.rows[at] = ZoneRow{static_cast<std::uint16_t>(low), static_cast<std::uint16_t>(high),
                         static_cast<std::uint8_t>(zone)};
  ++ctl.rows_used;
  return at + 1;
}

void bl01_remove_row(CarrierControl& ctl, int row) {
  if (row < 1 || row > ctl.rows_used) return;
  for (int i = row - 1; i + 1 < ctl.rows_used; ++i) ctl.rows[i] = ctl.rows[i + 1];
  --ctl.rows_used;
  ctl.rows[ctl.rows_used] = ZoneRow{0, 0, 0};
}

int bl01_chart_io(int slot, CarrierControl* ctl, bool put_flag) {
  std::int32_t zero = 0;
  if (!put_flag) return bl_carrier_get_control(slot, ctl);
  int rc = bl_control_to_buffer(slot, *ctl);
  if (rc == RC_OK) rc = rec_op(REC_GROUP_CONTROL, &zero, slot, 'P');
  return rc;
}

int bl01_write_control(int slot, const Bl01ControlChange& change, const char* header,
                       CarrierControl* ctl, int* row) {
  *row = 0;
  int rc = lock_acquire_record_wait(0, slot);
  if (rc != RC_OK) return rec_error(rc, slot);
  CarrierControl fresh{};
  rc = bl01_chart_io(slot, &fresh, false);
  if (rc == RC_OK) rc = apply_change(fresh, change, row);
  if (rc == RC_OK && header != nullptr) rc = put(BL_CAR_ZONE_HEADER, header, slot);
  if (rc == RC_OK) rc = bl01_chart_io(slot, &fresh, true);
  lock_release_record(0, slot);
  if (rc == RC_OK) *ctl = fresh;
  return rc;
}

int bl01_put_carrier(int slot, std::int32_t number) {
  int rc = lock_acquire_record_wait(0, slot);
  if (rc != RC_OK) return rec_error(rc, slot);
  RecordFileHeader h{};
  rc = rec_read_header(&h, slot);
  const int free = rc == RC_OK ? rec_is_free(number, slot) : rc;
  if (rc == RC_OK && free != RC_OK && free != RC_IN_USE) rc = rec_error(free, slot);
  std::int32_t n = number;
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, slot, 'P');
  if (rc == RC_OK && free == RC_OK) {
    ++h.in_use;
    if (number > h.highest) h.highest = number;
    rc = rec_write_header(&h, slot);  // unlocks record 0 when it succeeds
  }
  lock_release_record(0, slot);
  return rc;
}

void bl01_default_ranges(Bl01Ranges* r) {
  fill_text(r->customer_from, 6, ' ');
  fill_text(r->customer_to, 6, 'z');
  fill_text(r->zip_from, 10, ' ');
  fill_text(r->zip_to, 10, 'z');
  fill_text(r->phone_from, 16, ' ');
  fill_text(r->phone_to, 16, 'z');
  fill_text(r->category_from, 8, ' ');
  fill_text(r->category_to, 8, 'z');
  fill_text(r->ship_via_from, 10, ' ');
  fill_text(r->ship_via_to, 10, 'z');
  r->carrier_from = 0;
  r->carrier_to = 255;
  r->ship_tos[0] = 'Y';
  r->ship_tos[1] = 0;
}

bool bl01_text_in_range(const char* value, const char* from, const char* to) {
  const auto compare = [value](const char* bound) {
    // Over the value's characters and its NUL; a shorter bound ends in its
    // own NUL, which the value's next character is compared with.
    const auto* v = reinterpret_cast<const unsigned char*>(value);
    const auto* b = reinterpret_cast<const unsigned char*>(bound);
    for (;; ++v, ++b) {
      if (*v != *b) return *v < *b ? -1 : 1;
      if (*v == 0) return 0;
    }
  };
  return compare(from) >= 0 && compare(to) <= 0;
}

int bl01_affect_customers(const Bl01Ranges& r, const CarrierControl& ctl, const Bl01ArFiles& f,
                          const char* company, int* changed) {
  *changed = 0;
  std::uint8_t low[kKeyMax] = {}, high[kKeyMax] = {};
  int len = 0;
  int rc = bound_key(f, r.customer_from, false, low, &len);
  if (rc == RC_OK) rc = bound_key(f, r.customer_to, true, high, &len);
  if (rc != RC_OK) return rc;
  const Walk w{r, ctl, f, changed};
  for (;;) {
    const std::int32_t found = idx_search(low, len, 1, f.number_key);
    if (found == -RC_KEY_NOT_FOUND || found == -RC_SHORT) return RC_OK;
    if (found <= 0) {
      char name[16];
      pf_sprintf(name, "KXAR%s01.DAT", company);
      return msg_report(kSection, found == 0 ? RC_SHORT : static_cast<int>(-found), name);
    }
    if (std::memcmp(low, high, static_cast<std::size_t>(len)) > 0) return RC_OK;
    rc = affect_customer(w, found);
    if (rc != RC_OK) return rc;
  }
}
