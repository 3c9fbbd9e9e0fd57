// Writer 43: the help files in QFILES (layout in lib/hlp.h): "UTILHELP.DAT"
// and each module's "%4sHELP.DAT", record files of 70-byte HelpRecords in
// ascending key order, one record a line, the first line of a text keyed
// with line 1 and holding the line count.
//
// Sources: help/NAME.toml becomes NAME.DAT.
//   [[help]]     program, group, kind, number (0 when left out) and lines
//   [menu]       (module files) the module menu's help: kind 'O'
//   [[program]]  (module files) number and lines: the program's help, under
//                kind 'X' with the program as group, both for program 0 (the
//                menu's help command) and for the program itself (F1 on its
//                menu line)
//   library_kinds (module files) the kinds of the library's dialogs that a
//                program asks for under its own number (the calculator, the
//                report destination, ...): for every [[program]] each gets
//                UTILHELP's text of that kind, keyed {program, 0, kind, 0}
// Every line holds 60 characters at most; a key may name one text only.
#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "lib/hlp.h"
#include "tools/kit/kit.h"
#include "tools/kit/kit_source.h"

namespace {

using Record = std::vector<std::uint8_t>;
using Key = std::tuple<int, int, char, int>;  // program, group, kind, number

struct Text {
  Key key;
  std::vector<std::string> lines;
};

std::vector<std::string> lines_of(const toml::table& t) { return kit_lines(t["lines"]); }

Text keyed(const toml::table& t) {
  const std::string kind = t["kind"].value_or(std::string("X"));
  return Text{
      Key{static_cast<int>(t["program"].value_or(std::int64_t{0})),
          static_cast<int>(t["group"].value_or(std::int64_t{0})), kind.empty() ? 'X' : kind[0],
          static_cast<int>(t["number"].value_or(std::int64_t{0}))},
      lines_of(t)};
}

// UTILHELP.toml's text of a kind (program, group and number 0), for the
// module files; empty when it has none.
std::vector<std::string> library_text(KitContext& ctx, const std::string& kind) {
  toml::table util;
  bool present = false;
  if (!kit_load_source(ctx, "help/UTILHELP.toml", util, &present) || !present) return {};
  if (const toml::array* hs = util["help"].as_array())
    for (const toml::node& n : *hs)
      if (const toml::table* t = n.as_table(); t && (*t)["kind"].value_or(std::string()) == kind &&
                                               (*t)["program"].value_or(std::int64_t{0}) == 0 &&
                                               (*t)["group"].value_or(std::int64_t{0}) == 0)
        return lines_of(*t);
  return {};
}

std::vector<Text> texts_of(KitContext& ctx, const toml::table& src) {
  std::vector<Text> out;
  if (const toml::array* hs = src["help"].as_array())
    for (const toml::node& n : *hs)
      if (const toml::table* t = n.as_table()) out.push_back(keyed(*t));
  if (const toml::table* menu = src["menu"].as_table())
    out.push_back(Text{Key{0, 0, 'O', 0}, lines_of(*menu)});
  std::vector<std::pair<char, std::vector<std::string>>> library;
  for (const std::string& kind : kit_lines(src["library_kinds"]))
    if (!kind.empty()) library.emplace_back(kind[0], library_text(ctx, kind));
  if (const toml::array* ps = src["program"].as_array()) {
    for (const toml::node& n : *ps) {
      const toml::table* t = n.as_table();
      if (!t) continue;
      const int p = static_cast<int>((*t)["number"].value_or(std::int64_t{0}));
      out.push_back(Text{Key{0, p, 'X', 0}, lines_of(*t)});
      out.push_back(Text{Key{p, p, 'X', 0}, lines_of(*t)});
      for (const auto& [kind, lines] : library)
        if (!lines.empty()) out.push_back(Text{Key{p, 0, kind, 0}, lines});
    }
  }
  return out;
}

Record help_record(const Key& k, int line, int count, const std::string& text) {
  Record r(HLP_RECORD_SIZE, 0);
  hlp_key(r.data(), std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k));
  r[6] = static_cast<std::uint8_t>(line);
  r[7] = line == 1 ? static_cast<std::uint8_t>(count) : 0;
  std::memcpy(r.data() + 8, text.data(), text.size());
  return r;
}

// The 7-byte key order of the file: bytes compared unsigned.
bool key_less(const Text& a, const Text& b) {
  std::uint8_t ka[HLP_KEY_SIZE], kb[HLP_KEY_SIZE];
  hlp_key(ka, std::get<0>(a.key), std::get<1>(a.key), std::get<2>(a.key), std::get<3>(a.key));
  hlp_key(kb, std::get<0>(b.key), std::get<1>(b.key), std::get<2>(b.key), std::get<3>(b.key));
  return std::memcmp(ka, kb, HLP_KEY_SIZE) < 0;
}

int write_file(KitContext& ctx, const std::string& source, const std::string& name) {
  toml::table src;
  bool present = false;
  if (!kit_load_source(ctx, source, src, &present)) return 1;
  std::vector<Text> texts = texts_of(ctx, src);
  std::sort(texts.begin(), texts.end(), key_less);
  std::vector<Record> recs(1, Record(HLP_RECORD_SIZE, 0));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Text& t = texts[i];
    if (i > 0 && !key_less(texts[i - 1], t))
      return ctx.fail(ctx.sources + source, "two texts with one key");
    if (t.lines.empty() || t.lines.size() > 255)
      return ctx.fail(ctx.sources + source, "a text needs 1-255 lines");
    for (std::size_t l = 0; l < t.lines.size(); ++l) {
      if (t.lines[l].size() > 60)
        return ctx.fail(ctx.sources + source, "line longer than 60 characters: " + t.lines[l]);
      recs.push_back(help_record(t.key, static_cast<int>(l) + 1, static_cast<int>(t.lines.size()),
                                 t.lines[l]));
    }
  }
  const auto n = static_cast<std::int32_t>(recs.size() - 1);
  kit_put32(recs[0].data(), n + 1);
  kit_put32(recs[0].data() + 4, n);
  kit_put32(recs[0].data() + 8, n);
  kit_put32(recs[0].data() + 12, n);
  return kit_write_records(ctx, ctx.files + name, HLP_RECORD_SIZE, recs);
}

int write_help(KitContext& ctx) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = ctx.sources + "help";
  if (!fs::is_directory(dir, ec)) return 0;
  std::vector<std::string> stems;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".toml") stems.push_back(e.path().stem().string());
  std::sort(stems.begin(), stems.end());
  for (const std::string& stem : stems)
    if (write_file(ctx, "help/" + stem + ".toml", stem + ".DAT") != 0) return 1;
  return 0;
}

}  // namespace

KIT_WRITER(43, "help files", write_help);
