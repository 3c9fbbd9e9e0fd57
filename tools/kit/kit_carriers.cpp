// Writer 91: the carriers and the zone chart of every billing company of the
// demo (KXBL file 5), from kit/carriers.toml (its format is in its head),
// through the carrier codecs of bl/bl_carrier.h and the record layer, after
// the demo records (90) so the file's other records are in place.
//
// Carriers come in ascending number order, each at most the carrier count;
// carrier n is put into record n as Carrier Table Master puts a new one
// (the file has no index), the file's header counting it, so that numbers
// left out stay free records for carriers added later.
#include <cstring>
#include <filesystem>

#include "bl/bl_carrier.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tools/kit/kit.h"

namespace {

// A missing array counts as zero numbers and passes; one longer than `max` is refused before
// anything is stored, which keeps `out` within its bounds. On an entry that is not a number the
// answer is false, with the entries before it already in `out` and `*n`.
bool read_doubles(const toml::array* arr, double* out, int max, int* n) {
  *n = 0;
  if (arr == nullptr) return true;
  if (static_cast<int>(arr->size()) > max) return false;
  for (const toml::node& v : *arr) {
    const auto d = v.value<double>();
    if (!d) return false;
    out[(*n)++] = *d;
  }
  return true;
}

// `out` must have room for size + 1 bytes. All of them are zeroed first and at most `size` are
// copied, so longer text is cut and the last byte stays zero as the terminator.
void copy_text(char* out, int size, const std::string& s) {
  std::memset(out, 0, size + 1);
  std::memcpy(out, s.data(), s.size() < static_cast<std::size_t>(size) ? s.size() : size);
}

// One carrier from its source table. False with `why` when it is wrong.
bool read_carrier(const toml::table& t, CarrierRecord* c, std::string& why) {
  *c = CarrierRecord{};
  copy_text(c->name, BL_CAR_NAME_SIZE, t["name"].value_or(std::string()));
  copy_text(c->heading, BL_CAR_HEADING_SIZE, t["heading"].value_or(std::string()));
  c->rate_basis = static_cast<std::uint8_t>(t["rate_basis"].value_or(0));
  c->continuation = static_cast<std::uint8_t>(t["continuation"].value_or(0));
  c->break_step = t["break_step"].value_or(0.0);
  c->step_rate = t["step_rate"].value_or(0.0);
  c->cod_charge = t["cod_charge"].value_or(0.0);
  c->max_weight = t["max_weight"].value_or(0.0);
  c->extra_charge = t["extra_charge"].value_or(0.0);
  c->insurance = t["insurance"].value_or(0.0);
  int nb = 0, nr = 0;
  // Breaks and rates pair up by index, so the counts must match: breaks [1, 5] with rates [2]
  // gives 2 against 1 and is refused. Both left out gives 0 and 0, which passes.
  if (!read_doubles(t["breaks"].as_array(), c->breaks, BL_CAR_BREAK_COUNT, &nb) ||
      !read_doubles(t["rates"].as_array(), c->rates, BL_CAR_BREAK_COUNT, &nr) || nb != nr) {
    why = "breaks and rates must be as many numbers, at most 50";
    return false;
  }
  // Equal neighbours are refused as well as falling ones: 1, 5, 5 fails at i = 2.
  for (int i = 1; i < nb; ++i) {
    if (c->breaks[i] <= c->breaks[i - 1]) {
      why = "breaks must ascend";
      return false;
    }
  }
  if (c->rate_basis > BL_CAR_RATE_BY_VALUE) {
    why = "rate_basis must be 0 or 1";
    return false;
  }
  return true;
}

// Changes only what the source gives: with no zone_chart table, `ctl` stays as the caller read it.
// False with `why` when a row or the carrier list is wrong.
bool read_chart(const toml::table* t, CarrierControl* ctl, std::string& why) {
  if (t == nullptr) return true;
  if (const toml::array* rows = (*t)["rows"].as_array()) {
    if (rows->size() > BL_ZONE_ROWS) {
      why = "more than 150 zone-chart rows";
      return false;
    }
    for (const toml::node& n : *rows) {
      const toml::table* r = n.as_table();
      // The defaults are chosen to fail the test below: a missing low or high becomes -1 and a
      // missing zone 0, so an incomplete row, or an entry that is no table, is refused.
      const int low = r ? (*r)["low"].value_or(-1) : -1;
      const int high = r ? (*r)["high"].value_or(-1) : -1;
      const int zone = r ? (*r)["zone"].value_or(0) : 0;
      // Rows must come in order of their low bound, though equal lows pass: after a row from 100,
      // one from 100 is taken and one from 99 is not.
      const int prev = ctl->rows_used > 0 ? ctl->rows[ctl->rows_used - 1].low : -1;
      if (low < 0 || high < low || high > 999 || zone < 1 || zone > 255 || low < prev) {
        why = "zone-chart row " + std::to_string(ctl->rows_used + 1) + " is wrong";
        return false;
      }
      ctl->rows[ctl->rows_used++] = {static_cast<std::uint16_t>(low),
                                     static_cast<std::uint16_t>(high),
                                     static_cast<std::uint8_t>(zone)};
    }
  }
  if (const toml::array* cs = (*t)["carriers"].as_array()) {
    // The position in the list gives the zone: the first entry is zone 2's carrier and the seventh
    // zone 8's. A shorter list leaves the later zones as they were.
    int z = BL_ZONE_FIRST_CARRIED;
    for (const toml::node& n : *cs) {
      if (z > BL_ZONE_LAST_CARRIED) {
        why = "carriers names more than zones 2-8";
        return false;
      }
      ctl->zone_carrier[z++] = static_cast<std::uint8_t>(n.value_or(0));
    }
  }
  return true;
}

// The carrier in the slot's buffer into record `number`, which is free,
// and the file's header counting it.
int put_carrier(int slot, std::int32_t number) {
  RecordFileHeader h{};
  int rc = rec_read_header(&h, slot);
  // A record already in use is refused, not overwritten, because counting it again would put
  // `in_use` out of step with the file.
  if (rc == RC_OK && rec_is_free(number, slot) != RC_OK) rc = RC_INVALID;
  std::int32_t n = number;
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, slot, 'P');
  if (rc != RC_OK) return rc;
  // The header changes only after the record is put, so a failed put is not counted. `in_use`
  // counts records while `highest` is the largest number: adding carriers 1, 3 and 10 to an empty
  // file gives 3 and 10.
  ++h.in_use;
  if (number > h.highest) h.highest = number;
  return rec_write_header(&h, slot);
}

// Opens the company's carrier file, updates its control record, then adds the carriers one at a
// time. `rc` guards each step, so the first failure skips the rest and still reaches the close.
// Carriers put before a refused one are not taken back.
int write_company(KitContext& ctx, const toml::table& src, const std::string& company) {
  const std::string where = "KXBL" + company + "05.DAT";
  int slot = -1;
  FileListEntry list[] = {{-BL_FILE_CARRIERS, DD_SHARED, &slot}, {0, 0, nullptr}};
  if (dd_open_files(BL_MODULE, company.c_str(), list) != RC_OK)
    return ctx.fail(where, "cannot be opened");
  std::string why;
  int rc = RC_OK;
  std::int32_t zero = 0;
  CarrierControl ctl{};
  // The control record is read, altered and put back, so whatever the source leaves out keeps its
  // value. The carrier count comes from here, not from carriers.toml, and limits every carrier
  // number below.
  rc = bl_carrier_get_control(slot, &ctl);
  const std::int32_t count = ctl.count;
  if (rc == RC_OK && !read_chart(src["zone_chart"].as_table(), &ctl, why)) rc = RC_INVALID;
  // Checked before the control record is put, so a zone naming a carrier past the count never
  // reaches the file. Zero passes.
  for (int z = BL_ZONE_FIRST_CARRIED; rc == RC_OK && z <= BL_ZONE_LAST_CARRIED; ++z)
    if (ctl.zone_carrier[z] > count) {
      why = "zone " + std::to_string(z) + " names a carrier above the count";
      rc = RC_INVALID;
    }
  if (rc == RC_OK) rc = bl_control_to_buffer(slot, ctl);
  if (rc == RC_OK) rc = rec_op(REC_GROUP_CONTROL, &zero, slot, 'P');
  std::int32_t last = 0;
  if (const toml::array* cars = src["carrier"].as_array()) {
    for (const toml::node& n : *cars) {
      if (rc != RC_OK || n.as_table() == nullptr) break;
      const toml::table& t = *n.as_table();
      const std::int64_t number = t["number"].value_or(std::int64_t{0});
      CarrierRecord c{};
      // `last` starts at 0, so a missing, zero or negative number fails here just as a repeated or
      // falling one does. With a count of 10, the numbers 1, 3, 10 pass and 11 is refused. The
      // bound also makes the narrowing to 32 bits below exact.
      if (number <= last || number > count) {
        why = "carrier numbers must ascend from 1 and stay within the count";
        rc = RC_INVALID;
      } else if (!read_carrier(t, &c, why)) {
        rc = RC_INVALID;
      } else if (c.continuation > count) {
        why = "continuation above the count";
        rc = RC_INVALID;
      }
      // Cleared before filling, so that a field the codec might not set cannot carry over from the
      // carrier before.
      if (rc == RC_OK) rc = dd_clear_group(REC_GROUP_DATA, slot);
      if (rc == RC_OK) rc = bl_carrier_to_buffer(slot, c);
      if (rc == RC_OK) rc = put_carrier(slot, static_cast<std::int32_t>(number));
      last = static_cast<std::int32_t>(number);
    }
  }
  (void)rec_close(slot);
  // `why` is set when the source is at fault; when it is empty a library call or put_carrier
  // failed, and the message gives the code instead.
  if (rc != RC_OK)
    return ctx.fail(where, why.empty() ? "cannot be written (" + std::to_string(rc) + ")" : why);
  return 0;
}

// Parses the source once and applies the same carriers and chart to each company. The first
// company that fails ends the writer, and its message has already been printed by write_company.
int write_carriers(KitContext& ctx) {
  const std::string path = ctx.sources + "carriers.toml";
  if (!std::filesystem::exists(path)) return 0;  // sources without carriers
  toml::table src;
  try {
    src = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    return ctx.fail(path, std::string(e.description()));
  }
  if (const toml::array* cs = ctx.demo["company"].as_array()) {
    for (const toml::node& n : *cs) {
      const toml::table* t = n.as_table();
      if (t == nullptr || (*t)["module"].value_or(std::string()) != BL_MODULE) continue;
      const std::string company = (*t)["code"].value_or(std::string());
      if (company == "00" || company.size() != 2) continue;
      if (write_company(ctx, src, company) != 0) return 1;
    }
  }
  return 0;
}

}  // namespace

// Registration is the only link to write_carriers; a non-zero answer from it makes kit_run stop
// before any later writer.
KIT_WRITER(91, "carriers", write_carriers);
