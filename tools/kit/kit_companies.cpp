// Writer 41: the company files "%4s%2sDS.DAT" in QUSER (layout in lib/ses.h):
// three records of 216 bytes, no file header.
//   record 0  CompanyRecord: code, name, five address lines, header title
//   record 1  ProgramSetupRecord: byte n the path-table entry of program n's
//             directory (0 = not set up)
//   record 2  AccessCodeRecord: 108 big-endian int16 codes (0 = none)
//
// Source: companies.toml
//   [[company]]  code, name, address (five lines), title (default: the name)
//   [[module]]   code, companies = ["01"], programs = [0, 1, ...],
//                program_path (default 99), access = { "Delete" = 1234, "3" = 77 }
// A company that demo.toml names for the module takes its name from there, so
// that the dictionaries and the company files agree.
//
// It also writes the station-to-company table "UTAPPLTB.DAT" in QUSER (layout
// in lib/ses.h), which the system would create on the first choice of a
// company: one record per module, every station on the module's first
// company, so that each program of the demo starts on its company at once. The programs' path entry
// defaults to one that the path table does not hold, which sends the programs
// to QPROGS; the table's entries name data folders.
#include <map>
#include <string>
#include <vector>

#include "lib/acc.h"
#include "lib/ses.h"
#include "tools/kit/kit.h"
#include "tools/kit/kit_source.h"

namespace {

constexpr int kRec = SES_COMPANY_RECORD_SIZE;
constexpr int kDefaultProgramPath = 99;

using Record = std::vector<std::uint8_t>;

const char* const kOperations[8] = {"Clear",          "Purge", "Delete",      "Reprint",
                                    "System Manager", "Add",   "Change/Edit", "Price Change"};

// The access-code entry that a key of [module.access] names: an operation's
// name or a program number 0-99; -1 for anything else.
int access_entry(const std::string& key) {
  for (int i = 0; i < 8; ++i)
    if (key == kOperations[i]) return ACC_CLEAR + i;
  if (key.empty() || key.size() > 2 || key.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoi(key);
}

// The name demo.toml gives the module's company, or "".
std::string demo_name(const KitContext& ctx, const std::string& module, const std::string& code) {
  if (const toml::array* cos = ctx.demo["company"].as_array()) {
    for (const toml::node& n : *cos) {
      const toml::table* t = n.as_table();
      if (t && (*t)["module"].value_or(std::string()) == module &&
          (*t)["code"].value_or(std::string()) == code)
        return (*t)["name"].value_or(std::string());
    }
  }
  return "";
}

const toml::table* company_source(const toml::table& src, const std::string& code) {
  if (const toml::array* cos = src["company"].as_array()) {
    for (const toml::node& n : *cos) {
      const toml::table* t = n.as_table();
      if (t && (*t)["code"].value_or(std::string()) == code) return t;
    }
  }
  return nullptr;
}

bool company_record(KitContext& ctx, const std::string& where, const toml::table* co,
                    const std::string& code, const std::string& name, Record& r) {
  bool ok = kit_put_text(r.data() + SES_CO_CODE, 3, code) &&
            kit_put_text(r.data() + SES_CO_NAME, 31, name);
  const std::vector<std::string> address =
      co ? kit_lines((*co)["address"]) : std::vector<std::string>{};
  for (std::size_t i = 0; ok && i < address.size() && i < 5; ++i)
    ok = kit_put_text(r.data() + SES_CO_ADDRESS + 31 * static_cast<int>(i), 31, address[i]);
  const std::string title = co ? (*co)["title"].value_or(name) : name;
  ok = ok && kit_put_text(r.data() + SES_CO_TITLE, 27, title);
  if (!ok) ctx.fail(where, "company " + code + ": a text is longer than its field");
  return ok;
}

bool setup_record(KitContext& ctx, const std::string& where, const toml::table& mod, Record& r) {
  const auto path = mod["program_path"].value_or(std::int64_t{kDefaultProgramPath});
  if (const toml::array* ps = mod["programs"].as_array()) {
    for (const toml::node& n : *ps) {
      const std::int64_t p = n.value_or(std::int64_t{-1});
      if (p < 0 || p >= kRec) {
        ctx.fail(where, "program number out of range");
        return false;
      }
      r[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(path);
    }
  }
  return true;
}

bool access_record(KitContext& ctx, const std::string& where, const toml::table& mod, Record& r) {
  const toml::table* acc = mod["access"].as_table();
  if (!acc) return true;
  for (const auto& [key, value] : *acc) {
    const int entry = access_entry(std::string(key.str()));
    const std::int64_t code = value.value_or(std::int64_t{-1});
    if (entry < 0 || code < 1 || code > 32767) {
      ctx.fail(where, "access code \"" + std::string(key.str()) +
                          "\" is not an operation or program with a code of 1-32767");
      return false;
    }
    r[2 * entry] = static_cast<std::uint8_t>(code >> 8);
    r[2 * entry + 1] = static_cast<std::uint8_t>(code);
  }
  return true;
}

int write_module(KitContext& ctx, const toml::table& src, const toml::table& mod) {
  const std::string where = ctx.sources + "companies.toml";
  const std::string module = mod["code"].value_or(std::string());
  if (module.size() != 4) return ctx.fail(where, "module code \"" + module + "\" is not 4 letters");
  const toml::array* codes = mod["companies"].as_array();
  for (std::size_t i = 0; codes && i < codes->size(); ++i) {
    const std::string code = (*codes)[i].value_or(std::string());
    if (code.size() != 2)
      return ctx.fail(where, module + ": company \"" + code + "\" is not 2 characters");
    const toml::table* co = company_source(src, code);
    std::string name = demo_name(ctx, module, code);
    if (name.empty() && co) name = (*co)["name"].value_or(std::string());
    std::vector<Record> recs(3, Record(kRec, 0));
    if (!company_record(ctx, where, co, code, name, recs[0]) ||
        !setup_record(ctx, where, mod, recs[1]) || !access_record(ctx, where, mod, recs[2]))
      return 1;
    if (kit_write_records(ctx, ctx.user + module + code + "DS.DAT", kRec, recs) != 0) return 1;
  }
  return 0;
}

// UTAPPLTB.DAT: header {n + 1, n, n, n}, then {module, the first company for
// all 32 stations} per module that has a company.
int write_app_table(KitContext& ctx, const toml::array& mods) {
  std::vector<Record> recs(1, Record(SES_APP_RECORD_SIZE, 0));
  for (const toml::node& n : mods) {
    const toml::table* mod = n.as_table();
    const toml::array* codes = mod ? (*mod)["companies"].as_array() : nullptr;
    if (!codes || codes->empty()) continue;
    const std::string module = (*mod)["code"].value_or(std::string());
    const std::string company = (*codes)[0].value_or(std::string());
    Record r(SES_APP_RECORD_SIZE, 0);
    kit_put_text(r.data(), 5, module);
    for (int s = 0; s < SES_STATIONS; ++s) kit_put_text(r.data() + 5 + 3 * s, 3, company);
    recs.push_back(r);
  }
  const auto n = static_cast<std::int32_t>(recs.size() - 1);
  kit_put32(recs[0].data(), n + 1);
  kit_put32(recs[0].data() + 4, n);
  kit_put32(recs[0].data() + 8, n);
  kit_put32(recs[0].data() + 12, n);
  return kit_write_records(ctx, ctx.user + "UTAPPLTB.DAT", SES_APP_RECORD_SIZE, recs);
}

int write_companies(KitContext& ctx) {
  toml::table src;
  bool present = false;
  if (!kit_load_source(ctx, "companies.toml", src, &present)) return 1;
  if (!present) return 0;
  const toml::array* mods = src["module"].as_array();
  if (!mods) return 0;
  for (const toml::node& n : *mods) {
    const toml::table* mod = n.as_table();
    if (mod && write_module(ctx, src, *mod) != 0) return 1;
  }
  return write_app_table(ctx, *mods);
}

}  // namespace

KIT_WRITER(41, "company files", write_companies);
