// Checker 40: the configuration files of a data set, each read as bytes and
// held against its layout (lib/ses.h, lib/msg.h, lib/hlp.h):
// - UTCONFIG.DAT: whole 810-byte records, the system record and the 32
//   stations at least, a date format of 0-2, every station's texts ended
//   within their fields and a set-up station's working date a date text;
// - every "%4s%2sDS.DAT": three 216-byte records, the company code the
//   file's name says;
// - UTAPPLTB.DAT: whole records, the header's highest record present, every
//   module record's entries two characters and a NUL;
// - UTMESSAG.DAT: whole records, the header's highest record present, every
//   message's continuation chain inside the file, on records in use, and no
//   longer than its line count;
// - every help file: whole records, keys in ascending order, the lines of a
//   text numbered 1, 2, ... and as many as its first record counts (the
//   first fault of a help file is reported; what follows it would only echo
//   it).
// A file that a data set does not hold is not a fault (the system creates
// UTAPPLTB.DAT; a data set may leave out the others).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/hlp.h"
#include "lib/msg.h"
#include "lib/ses.h"
#include "tools/kit/kit.h"

namespace {

using Bytes = std::string;

bool load(const std::string& path, Bytes& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

std::uint8_t u8(const Bytes& b, std::size_t at) { return static_cast<std::uint8_t>(b[at]); }
std::int32_t be32(const Bytes& b, std::size_t at) {
  return kit_get32(reinterpret_cast<const std::uint8_t*>(b.data() + at));
}

bool ended_within(const Bytes& b, std::size_t at, std::size_t width) {
  return b.substr(at, width).find('\0') != std::string::npos;
}

// The header's highest record must lie inside a file of whole records.
bool whole_records(KitContext& ctx, const std::string& path, const Bytes& b, int len,
                   std::int32_t* records) {
  if (b.size() < static_cast<std::size_t>(len) || b.size() % static_cast<std::size_t>(len) != 0) {
    ctx.fault(path, "not whole records of " + std::to_string(len) + " bytes");
    return false;
  }
  *records = static_cast<std::int32_t>(b.size() / static_cast<std::size_t>(len));
  return true;
}

void check_config(KitContext& ctx) {
  const std::string path = ctx.user + "UTCONFIG.DAT";
  Bytes b;
  std::int32_t n = 0;
  if (!load(path, b) || !whole_records(ctx, path, b, SES_STATION_RECORD_SIZE, &n)) return;
  if (n < 1 + SES_STATIONS) ctx.fault(path, "fewer than the system record and 32 stations");
  if (u8(b, SES_SYS_DATE_FORMAT) > 2) ctx.fault(path, "date format is not 0, 1 or 2");
  for (int s = 0; s < SES_STATIONS && s + 1 < n; ++s) {
    const std::size_t r = static_cast<std::size_t>(s + 1) * SES_STATION_RECORD_SIZE;
    const std::string where = path + " station " + std::to_string(s);
    bool ok = ended_within(b, r + SES_ST_NAME, 10);
    for (int i = 0; i < SES_ST_ATTR_COUNT; ++i)
      ok = ok && ended_within(b, r + SES_ST_ATTR + i * SES_ST_STRING_SIZE, SES_ST_STRING_SIZE);
    for (int i = 0; i < SES_ST_KEY_COUNT; ++i)
      ok = ok && ended_within(b, r + SES_ST_KEYS + i * SES_ST_STRING_SIZE, SES_ST_STRING_SIZE);
    if (!ok) ctx.fault(where, "a text runs past its field");
    const std::string name = b.substr(r, 10).c_str();
    const std::string date = b.substr(r + SES_ST_WORK_DATE, 9).c_str();
    const bool set_up = name != "UNDEFINED" && name.find_first_not_of(' ') != std::string::npos;
    if (set_up && (date.size() != 8 || (date[2] != '/' && date[2] != '.')))
      ctx.fault(where, "working date \"" + date + "\" is not a date text");
  }
}

void check_company_files(KitContext& ctx) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(ctx.user, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() != 12 || name.substr(6) != "DS.DAT") continue;
    Bytes b;
    if (!load(e.path().string(), b)) continue;
    if (b.size() != 3u * SES_COMPANY_RECORD_SIZE) {
      ctx.fault(e.path().string(), "not the three 216-byte records of a company file");
      continue;
    }
    if (b.substr(SES_CO_CODE, 3) != name.substr(4, 2) + '\0')
      ctx.fault(e.path().string(), "company code differs from the file's name");
  }
}

void check_app_table(KitContext& ctx) {
  const std::string path = ctx.user + "UTAPPLTB.DAT";
  Bytes b;
  std::int32_t n = 0;
  if (!load(path, b) || !whole_records(ctx, path, b, SES_APP_RECORD_SIZE, &n)) return;
  const std::int32_t highest = be32(b, 12);
  if (highest < 0 || highest >= n) return ctx.fault(path, "highest record is not in the file");
  for (std::int32_t r = 1; r <= highest; ++r) {
    const std::size_t at = static_cast<std::size_t>(r) * SES_APP_RECORD_SIZE;
    if (b.substr(at, 6) == std::string(6, '\xFF')) continue;
    bool ok = ended_within(b, at, 5);
    for (int s = 0; s < SES_STATIONS; ++s) ok = ok && u8(b, at + 5 + 3 * s + 2) == 0;
    if (!ok) ctx.fault(path + " record " + std::to_string(r), "module or company not ended");
  }
}

void check_messages(KitContext& ctx) {
  const std::string path = ctx.files + "UTMESSAG.DAT";
  Bytes b;
  std::int32_t n = 0;
  if (!load(path, b) || !whole_records(ctx, path, b, MSG_RECORD_SIZE, &n)) return;
  const std::int32_t highest = be32(b, 12);
  if (highest < 0 || highest >= n) return ctx.fault(path, "highest record is not in the file");
  auto is_free = [&](std::int32_t r) {
    return b.substr(static_cast<std::size_t>(r) * MSG_RECORD_SIZE, 6) == std::string(6, '\xFF');
  };
  for (std::int32_t r = 1; r <= highest; ++r) {
    const std::size_t at = static_cast<std::size_t>(r) * MSG_RECORD_SIZE;
    if (is_free(r) || u8(b, at + 1) != 'W') continue;
    const int lines = u8(b, at + 2) < 1 ? 1 : u8(b, at + 2);
    std::int32_t next = be32(b, at + 64);
    for (int line = 1; next != 0; ++line) {
      const std::string where = path + " message " + std::to_string(r);
      if (line >= lines) {
        ctx.fault(where, "continuation chain longer than its line count");
        break;
      }
      if (next < 1 || next > highest || is_free(next)) {
        ctx.fault(where, "continuation " + std::to_string(next) + " is not a record in use");
        break;
      }
      next = be32(b, static_cast<std::size_t>(next) * MSG_RECORD_SIZE + 64);
    }
  }
}

void check_help_file(KitContext& ctx, const std::string& path) {
  Bytes b;
  std::int32_t n = 0;
  if (!load(path, b) || !whole_records(ctx, path, b, HLP_RECORD_SIZE, &n)) return;
  const std::int32_t highest = be32(b, 12);
  if (highest < 0 || highest >= n) return ctx.fault(path, "highest record is not in the file");
  int expect_line = 0, count = 0;
  std::string prev;
  for (std::int32_t r = 1; r <= highest; ++r) {
    const std::string rec =
        b.substr(static_cast<std::size_t>(r) * HLP_RECORD_SIZE, HLP_RECORD_SIZE);
    const std::string where = path + " record " + std::to_string(r);
    const std::string key = rec.substr(0, HLP_KEY_SIZE);
    if (!prev.empty() && !(prev < key)) return ctx.fault(where, "key not above the one before");
    prev = key;
    const int line = static_cast<std::uint8_t>(rec[6]);
    if (line == 1) {
      if (expect_line != 0 && expect_line <= count)
        return ctx.fault(where, "the text before ends short");
      count = static_cast<std::uint8_t>(rec[7]) < 1 ? 1 : static_cast<std::uint8_t>(rec[7]);
      expect_line = 2;
    } else if (line != expect_line || line > count) {
      return ctx.fault(where, "line " + std::to_string(line) + " out of its text's order or count");
    } else {
      ++expect_line;
    }
    if (rec.substr(8, HLP_TEXT_SIZE).find('\0') == std::string::npos)
      return ctx.fault(where, "text not ended within its 62 bytes");
  }
  if (expect_line != 0 && expect_line <= count) ctx.fault(path, "the last text ends short");
}

int check_configuration(KitContext& ctx) {
  check_config(ctx);
  check_company_files(ctx);
  check_app_table(ctx);
  check_messages(ctx);
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(ctx.files, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= 8 && name.substr(name.size() - 8) == "HELP.DAT")
      check_help_file(ctx, e.path().string());
  }
  return 0;
}

}  // namespace

KIT_CHECKER(40, "stations, companies, messages and help", check_configuration);
