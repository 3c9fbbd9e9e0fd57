// Writer 40: the station configuration "UTCONFIG.DAT" in QUSER (layout in
// lib/ses.h and, for the printer records, lib/prn.h): 810-byte records
// without a file header.
//   record 0          the system record: byte 50 the date format
//   records 1-32      the stations 0-31, every one the terminal of
//                     stations.toml, named "NAME nn"
//   records 33-64     printers 0-31 with the mode strings of printers.toml
//
// Sources: stations.toml ([system], [stations], [terminal]) and printers.toml
// ([printers] and its [[printers.mode]] tables); without stations.toml nothing
// is written. Every string holds 24 bytes at most (its field is 25 with the
// NUL; a printer's mode string 14 of 15).
#include <string>
#include <vector>

#include "lib/prn.h"
#include "lib/ses.h"
#include "tools/kit/kit.h"
#include "tools/kit/kit_source.h"

namespace {

// Builds a list of equally long records in memory from two TOML sources and writes it in a single
// call at the end. write_config loads the sources and has station_record and printer_record fill
// zeroed records through one shared Filler. A record is known by its position alone, so the order
// of the push_back calls is the layout of the file. Filler's ok flag gathers errors over all the
// records, and nothing is written unless it is still true.
constexpr int kRec = SES_STATION_RECORD_SIZE;
constexpr int kModeOn = PRN_MODE_ON;
constexpr int kModeOff = PRN_MODE_OFF;
constexpr int kModeSize = PRN_MODE_SIZE;
constexpr int kModes = PRN_MODES;

using Record = std::vector<std::uint8_t>;

// Puts values into a record and remembers whether one of them failed. A failure is reported and
// clears ok, which is not set again, but filling goes on, so one run can show several bad values.
struct Filler {
  KitContext& ctx;
  std::string where;
  bool ok = true;
  void text(Record& r, int offset, int width, const std::string& s, const char* field) {
    if (!kit_put_text(r.data() + offset, width, s)) {
      ctx.fail(where, std::string(field) + " \"" + s + "\" is longer than its field");
      ok = false;
    }
  }
  void byte(Record& r, int offset, std::int64_t v, const char* field) {
    if (v < 0 || v > 255) {
      ctx.fail(where, std::string(field) + " is not a byte");
      ok = false;
    }
    // A value out of range is stored as its low 8 bits, 300 as 44, but ok is already false then
    // and stops the write.
    r[offset] = static_cast<std::uint8_t>(v);
  }
};

// A missing key and a value that is not a string both give an empty string, so a misspelt key
// raises no error here.
std::string str(const toml::table& t, const char* key) { return t[key].value_or(std::string()); }

// One station record from [terminal] and [stations], named name + " nn".
Record station_record(Filler& f, const toml::table& src, int station) {
  Record r(kRec, 0);
  // Dereferenced without a test: the caller has to make sure that [terminal] is a table, as
  // write_config does.
  const toml::table& term = *src["terminal"].as_table();
  const toml::table* sts = src["stations"].as_table();
  const std::string name = sts ? str(*sts, "name") : std::string("STATION");
  f.text(r, SES_ST_NAME, 10, name + " " + kit_two_digits(station), "name");
  f.text(r, SES_ST_CLEAR, SES_ST_STRING_SIZE, str(term, "clear"), "clear");
  const std::vector<std::string> attrs = kit_lines(term["attributes"]);
  const std::vector<std::string> keys = kit_lines(term["keys"]);
  // The counts must match exactly because the loops below index both lists by them. The record
  // returned early is incomplete, but ok is false by then and keeps it out of the file.
  if (attrs.size() != SES_ST_ATTR_COUNT || keys.size() != SES_ST_KEY_COUNT) {
    f.ctx.fail(f.where, "a terminal needs 7 attribute strings and 16 key sequences");
    f.ok = false;
    return r;
  }
  for (int i = 0; i < SES_ST_ATTR_COUNT; ++i)
    f.text(r, SES_ST_ATTR + i * SES_ST_STRING_SIZE, SES_ST_STRING_SIZE, attrs[i], "attribute");
  for (int i = 0; i < SES_ST_KEY_COUNT; ++i)
    f.text(r, SES_ST_KEYS + i * SES_ST_STRING_SIZE, SES_ST_STRING_SIZE, keys[i], "key");
  f.text(r, SES_ST_AUX_START, SES_ST_STRING_SIZE, str(term, "aux_start"), "aux_start");
  f.text(r, SES_ST_AUX_END, SES_ST_STRING_SIZE, str(term, "aux_end"), "aux_end");
  f.text(r, SES_ST_REPORT, SES_ST_STRING_SIZE, str(term, "report_to_screen"), "report");
  const std::string fill = str(term, "fill");
  // Only the first byte of the text is used; an empty text gives an underscore.
  r[SES_ST_FILL] = fill.empty() ? '_' : static_cast<std::uint8_t>(fill[0]);
  f.byte(r, SES_ST_VLINE, term["vline"].value_or(std::int64_t{'|'}), "vline");
  f.byte(r, SES_ST_HLINE, term["hline"].value_or(std::int64_t{'-'}), "hline");
  // Corners are taken only as a full set of four; with another number of entries the bytes stay
  // zero.
  if (const toml::array* c = term["corners"].as_array(); c && c->size() == 4) {
    for (int i = 0; i < 4; ++i)
      f.byte(r, SES_ST_CORNERS + i, (*c)[i].value_or(std::int64_t{'+'}), "corner");
  }
  f.text(r, SES_ST_CUR_PREFIX, SES_ST_STRING_SIZE, str(term, "cursor_prefix"), "cursor_prefix");
  f.text(r, SES_ST_CUR_MIDDLE, SES_ST_STRING_SIZE, str(term, "cursor_middle"), "cursor_middle");
  f.text(r, SES_ST_CUR_SUFFIX, SES_ST_STRING_SIZE, str(term, "cursor_suffix"), "cursor_suffix");
  f.byte(r, SES_ST_ROW_OFFSET, term["row_offset"].value_or(std::int64_t{0}), "row_offset");
  f.byte(r, SES_ST_COL_OFFSET, term["col_offset"].value_or(std::int64_t{0}), "col_offset");
  const std::string first = str(term, "row_first");
  // As with the fill character only the first byte counts, but here an empty text stores 0.
  r[SES_ST_ROW_FIRST] = first.empty() ? 0 : static_cast<std::uint8_t>(first[0]);
  f.byte(r, SES_ST_COORD_FORM, term["coord_form"].value_or(std::int64_t{2}), "coord_form");
  // The default date applies only when there is no [stations] table; a table without working_date
  // gives an empty date.
  const std::string date = sts ? str(*sts, "working_date") : std::string("00/00/00");
  f.text(r, SES_ST_WORK_DATE, 9, date, "working_date");
  f.text(r, SES_ST_STAMP_DATE, 9, "", "stamp date");
  f.text(r, SES_ST_LAST_COMPANY, 3, sts ? str(*sts, "last_company") : "", "last_company");
  f.byte(r, SES_ST_DISPLAY, sts ? (*sts)["display"].value_or(std::int64_t{0}) : 0, "display");
  return r;
}

// A printer record: its name, then the mode-on and mode-off strings.
Record printer_record(Filler& f, const toml::table& src, int n) {
  Record r(kRec, 0);
  const toml::table* p = src["printers"].as_table();
  f.text(r, 0, 25, (p ? str(*p, "name") : std::string("PRINTER")) + " " + kit_two_digits(n),
         "printer name");
  const toml::array* modes = p ? (*p)["mode"].as_array() : nullptr;
  // Slot m belongs to the mode table at position m, so an entry that is no table leaves its slot
  // zero instead of moving later ones up. Tables beyond kModes are ignored.
  for (int m = 0; modes && m < kModes && m < static_cast<int>(modes->size()); ++m) {
    const toml::table* t = (*modes)[static_cast<std::size_t>(m)].as_table();
    if (!t) continue;
    f.text(r, kModeOn + m * kModeSize, kModeSize, str(*t, "on"), "mode on");
    f.text(r, kModeOff + m * kModeSize, kModeSize, str(*t, "off"), "mode off");
  }
  return r;
}

int write_config(KitContext& ctx) {
  toml::table stations, printers;
  bool have_stations = false, have_printers = false;
  if (!kit_load_source(ctx, "stations.toml", stations, &have_stations)) return 1;
  if (!have_stations) return 0;
  // The printer source is optional: without it the file ends after the station records.
  if (!kit_load_source(ctx, "printers.toml", printers, &have_printers)) return 1;
  if (!stations["terminal"].is_table())
    return ctx.fail(ctx.sources + "stations.toml", "no [terminal]");
  Filler f{ctx, ctx.sources + "stations.toml"};
  std::vector<Record> records;
  Record system(kRec, 0);
  f.byte(system, SES_SYS_DATE_FORMAT, stations["system"]["date_format"].value_or(std::int64_t{1}),
         "date_format");
  records.push_back(system);
  const std::int64_t count = stations["stations"]["count"].value_or(std::int64_t{SES_STATIONS});
  for (int s = 0; s < SES_STATIONS; ++s) {
    // All SES_STATIONS records are written whatever the count says, because the printer records
    // must start at a fixed position behind them. With a count of 3, stations 0 to 2 are filled
    // and the rest are named UNDEFINED; a count above SES_STATIONS adds nothing.
    if (s < count) {
      records.push_back(station_record(f, stations, s));
    } else {
      Record undefined(kRec, 0);
      kit_put_text(undefined.data(), 10, "UNDEFINED");
      records.push_back(undefined);
    }
  }
  // Filler's messages name this path, so it may change only after the last station record is
  // built.
  f.where = ctx.sources + "printers.toml";
  // A printers.toml that gives no count yields 32 printer records.
  const std::int64_t nprinters =
      have_printers ? printers["printers"]["count"].value_or(std::int64_t{32}) : 0;
  for (int n = 0; n < nprinters; ++n) records.push_back(printer_record(f, printers, n));
  // Tested once, after all records are built, so that station and printer errors come out in the
  // same run and a faulty source does not reach the write.
  if (!f.ok) return 1;
  return kit_write_records(ctx, ctx.user + "UTCONFIG.DAT", kRec, records);
}

}  // namespace

KIT_WRITER(40, "station configuration", write_config);
