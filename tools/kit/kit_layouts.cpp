// The kit's print layouts: kit/layouts/*.toml, each drawn as the page it
// prints (record layout in lib/rpt.h). A source without `company` holds
// module defaults, written as the module's default layout file
// "MMMM00PL.DAT" in QFILES; a source with `company = "CC"` holds that
// company's own layouts, written as "MMMMCCPL.DAT" in QUSER. A company's file
// is all the company reads (the default file is read only when it has none),
// so it holds the module's default layouts too, each replaced by the
// company's layout of the same program and number. Every source of a module
// adds its layouts to the same file; one program and number twice in one
// file, or a section number twice in one layout, is refused.
//
// A source names its module and holds layouts; a layout holds sections, each
// drawn as a picture of its lines (tools/kit/testdata/layouts/layouts/ holds a
// small complete example):
//
//   module = "KXOE"
//   company = "01"         # optional: this company's own file
//   [[layout]]
//   program = 3            # the printing program's number (0-99)
//   number = 1             # 1-255, the number the user picks
//   name = "By Order"      # up to 15 characters, shown in the layout list
//   page_length = 66       # lines per page (default 66)
//   width = 80             # line width, 1-255 (default 80); no picture line
//                          # may be wider
//   bottom = 6             # lines kept free at the bottom of a page (default 0)
//   [[layout.section]]
//   number = 1             # sections are numbered by the program that prints
//   type = "N"             # "N" printed once per call, "R" repeated across
//   across = [0, 27, 54]   # "R" only: the column offset of each repeat
//   picture = '''
//   Order {order_}   Date {date____}
//   ------------------------------------
//   '''
//   fields.order = { var = 1, type = "T" }
//   fields.date = { var = 2, type = "J", code = "Z" }
//
// Every line of the picture is a line of the section, blank lines too (the
// line after the opening quotes is not one). A field is drawn as '{', its
// name, underscores and '}' (as on screens); the whole mark is the field's
// width and its column is that of '{' (columns count from 1). Its attributes
// come from `fields.name`: var (a variable number) or data = [module, file,
// group, field]; type (T I L Y D F J, default T); decimals; code (display
// code: D shown, Z blank when zero, F blank when zero with the negative
// styles; default D); rounding (default N); justify; setting (the
// decimals-settings index, 1-based, that System Defaults copies into the
// decimals). A run of three or more of '-', '=', '_' or '*' is a line; any
// other run of text (single blanks inside it) is a text, cut into pieces of
// at most 24 characters.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rpt.h"
#include "lib/ses.h"
#include "tools/kit/kit.h"
#include "tools/kit/kit_layouts.h"

namespace {

using Record = std::array<std::uint8_t, 36>;

bool line_char(char c) { return c == '-' || c == '=' || c == '_' || c == '*'; }

int run_length(const std::string& s, std::size_t at) {
  std::size_t n = at;
  while (n < s.size() && s[n] == s[at]) ++n;
  return static_cast<int>(n - at);
}

Record element(int prog, int layout, int section, int row, int kind, int col) {
  Record r{};
  r[0] = static_cast<std::uint8_t>(prog);
  r[1] = static_cast<std::uint8_t>(layout);
  r[2] = static_cast<std::uint8_t>(section);
  r[3] = static_cast<std::uint8_t>(row);
  r[4] = static_cast<std::uint8_t>(kind);
  r[5] = static_cast<std::uint8_t>(col);
  return r;
}

struct Place {
  int prog, layout, section, row;
};

char type_of(const toml::table& f) { return f["type"].value_or<std::string>("T")[0]; }

bool field_record(const Place& p, int col, int width, const toml::table& f, Record* out,
                  std::string* why) {
  Record r = element(p.prog, p.layout, p.section, p.row, 3, col);
  if (auto v = f["var"].value<int>()) {
    kit_put16(&r[8], *v);
    r[17] = 'V';
  } else if (const toml::array* d = f["data"].as_array(); d && d->size() == 4) {
    const std::string module = (*d)[0].value_or<std::string>("");
    if (module.size() != 4) return *why = "a data field needs a four-letter module", false;
    std::memcpy(&r[10], module.data(), 4);
    r[15] = static_cast<std::uint8_t>((*d)[1].value_or(0));
    r[16] = static_cast<std::uint8_t>((*d)[2].value_or(0));
    kit_put16(&r[8], (*d)[3].value_or(0));
    r[17] = 'D';
  } else {
    return *why = "a field needs var or data = [module, file, group, field]", false;
  }
  r[18] = static_cast<std::uint8_t>(width);
  r[19] = static_cast<std::uint8_t>(type_of(f));
  r[20] = static_cast<std::uint8_t>(f["decimals"].value_or(0));
  r[21] = static_cast<std::uint8_t>(f["rounding"].value_or<std::string>("N")[0]);
  r[22] = static_cast<std::uint8_t>(f["code"].value_or<std::string>("D")[0]);
  r[25] = static_cast<std::uint8_t>(f["justify"].value_or<std::string>(" ")[0]);
  r[26] = static_cast<std::uint8_t>(f["setting"].value_or(0));
  *out = r;
  return true;
}

void add_text(const Place& p, int col, const std::string& text, std::vector<Record>& out) {
  for (std::size_t at = 0; at < text.size(); at += 24) {
    Record r = element(p.prog, p.layout, p.section, p.row, 1, col + static_cast<int>(at));
    const std::string piece = text.substr(at, 24);
    std::memcpy(&r[10], piece.data(), piece.size());
    out.push_back(r);
  }
}

// The elements of one picture line.
bool parse_line(const Place& p, const std::string& s, const toml::table* fields,
                std::vector<Record>& out, std::string* why) {
  std::size_t i = 0;
  while (i < s.size()) {
    const int col = static_cast<int>(i) + 1;
    if (s[i] == ' ') {
      ++i;
    } else if (s[i] == '{') {
      const std::size_t close = s.find('}', i);
      if (close == std::string::npos) return *why = "a field without its '}'", false;
      std::string name = s.substr(i + 1, close - i - 1);
      name.erase(name.find_last_not_of(" _") + 1);
      const toml::table* f = fields ? (*fields)[name].as_table() : nullptr;
      if (f == nullptr) return *why = "no attributes for field '" + name + "'", false;
      Record r;
      if (!field_record(p, col, static_cast<int>(close - i + 1), *f, &r, why)) return false;
      out.push_back(r);
      i = close + 1;
    } else if (line_char(s[i]) && run_length(s, i) >= 3) {
      const int n = run_length(s, i);
      Record r = element(p.prog, p.layout, p.section, p.row, 2, col);
      r[11] = static_cast<std::uint8_t>(col + n - 1);
      r[12] = static_cast<std::uint8_t>(s[i]);
      out.push_back(r);
      i += static_cast<std::size_t>(n);
    } else {
      std::size_t end = i;
      while (end < s.size() && s[end] != '{' &&
             !(s[end] == ' ' && end + 1 < s.size() && s[end + 1] == ' ') &&
             !(line_char(s[end]) && run_length(s, end) >= 3))
        ++end;
      std::string text = s.substr(i, end - i);
      text.erase(text.find_last_not_of(' ') + 1);
      add_text(p, col, text, out);
      i = end;
    }
  }
  return true;
}

std::vector<std::string> picture_lines(const std::string& picture) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < picture.size()) {
    std::size_t end = picture.find('\n', start);
    if (end == std::string::npos) end = picture.size();
    lines.push_back(picture.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool build_section(int prog, int layout, int width, const toml::table& sec,
                   std::vector<Record>& out, std::string* why) {
  const int number = sec["number"].value_or(0);
  if (number < 1 || number > 255) return *why = "a section needs a number from 1 to 255", false;
  const std::string where = "section " + std::to_string(number) + ": ";
  const std::string type = sec["type"].value_or<std::string>("N");
  if (type != "N" && type != "R") return *why = where + "its type is N or R", false;
  const std::vector<std::string> lines = picture_lines(sec["picture"].value_or<std::string>(""));
  if (lines.size() > 255) return *why = where + "a section has at most 255 lines", false;
  for (const std::string& line : lines)
    if (static_cast<int>(line.size()) > width)
      return *why = where + "a picture line is wider than the layout's width", false;
  Record head = element(prog, layout, number, 0, 0, 0);
  head[12] = static_cast<std::uint8_t>(type[0]);
  head[13] = static_cast<std::uint8_t>(lines.size());
  out.push_back(head);
  if (const toml::array* across = sec["across"].as_array()) {
    if (type != "R" || across->empty() || across->size() > 27)
      return *why = where + "across gives 1-27 column offsets of an R section", false;
    Record geo = element(prog, layout, number, 0, 5, 0);
    geo[8] = static_cast<std::uint8_t>(across->size());
    for (std::size_t k = 0; k < across->size(); ++k)
      geo[9 + k] = static_cast<std::uint8_t>((*across)[k].value_or(0));
    out.push_back(geo);
  }
  const toml::table* fields = sec["fields"].as_table();
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const Place p{prog, layout, number, static_cast<int>(row) + 1};
    if (!parse_line(p, lines[row], fields, out, why)) return *why = where + *why, false;
  }
  return true;
}

bool build_layout(const toml::table& lay, std::vector<Record>& out, std::string* why) {
  const int prog = lay["program"].value_or(-1);
  const int number = lay["number"].value_or(0);
  if (prog < 0 || prog > 99 || number < 1 || number > 255)
    return *why = "a layout needs a program (0-99) and a number (1-255)", false;
  const std::string where = "layout " + std::to_string(prog) + "/" + std::to_string(number) + ": ";
  const int page_length = lay["page_length"].value_or(66);
  const int width = lay["width"].value_or(80);
  const int bottom = lay["bottom"].value_or(0);
  const std::string name = lay["name"].value_or<std::string>("");
  if (page_length < 1 || page_length > 255 || width < 1 || width > RPT_LINE_MAX)
    return *why = where + "page_length and width are 1-255", false;
  if (bottom < 0 || bottom >= page_length)
    return *why = where + "bottom leaves at least one line of the page", false;
  if (name.size() > RPT_NAME_SIZE - 1)
    return *why = where + "a name has at most 15 characters", false;
  std::vector<Record> body;
  std::vector<int> sections;
  if (const toml::array* secs = lay["section"].as_array()) {
    for (const toml::node& s : *secs) {
      if (!s.is_table()) return *why = where + "a section is a table", false;
      const int sn = (*s.as_table())["number"].value_or(0);
      if (std::find(sections.begin(), sections.end(), sn) != sections.end())
        return *why = where + "section " + std::to_string(sn) + " is drawn twice", false;
      sections.push_back(sn);
      if (!build_section(prog, number, width, *s.as_table(), body, why))
        return *why = where + *why, false;
    }
  }
  if (body.size() + 1 > 0xFFFF) return *why = where + "too many elements", false;
  Record head = element(prog, number, 0, 0, 0, 0);
  kit_put16(&head[8], static_cast<int>(body.size()) + 1);
  int vars = 0;
  for (const Record& r : body) vars += r[4] == 3 && r[17] == 'V';
  kit_put16(&head[10], vars);
  head[RPT_PAGE_LENGTH] = static_cast<std::uint8_t>(page_length);
  head[RPT_LINE_WIDTH] = static_cast<std::uint8_t>(width);
  std::memcpy(&head[RPT_NAME], name.data(), name.size());
  head[RPT_BOTTOM] = static_cast<std::uint8_t>(bottom);
  out.push_back(head);
  out.insert(out.end(), body.begin(), body.end());
  return true;
}

bool by_key(const Record& a, const Record& b) {
  return std::lexicographical_compare(a.begin(), a.begin() + 6, b.begin(), b.begin() + 6);
}

// {program, layout} of a layout's header record, else -1.
int layout_key(const Record& r) {
  return r[2] == 0 && r[3] == 0 && r[4] == 0 ? r[0] * 256 + r[1] : -1;
}

// Adds `more` to `file`; false with `why` when a layout of `more` is already
// there.
bool add_layouts(std::vector<Record>& file, const std::vector<Record>& more, std::string& why) {
  for (const Record& m : more) {
    const int key = layout_key(m);
    if (key < 0) continue;
    for (const Record& r : file)
      if (layout_key(r) == key)
        return why = "layout " + std::to_string(m[0]) + "/" + std::to_string(m[1]) +
                     " is drawn twice",
               false;
  }
  file.insert(file.end(), more.begin(), more.end());
  std::stable_sort(file.begin(), file.end(), by_key);
  return true;
}

}  // namespace

// The sorted records of one layout source (exposed for the kit's tests).
bool kit_layout_records(const toml::table& src, std::vector<std::array<std::uint8_t, 36>>& out,
                        std::string& why) {
  out.clear();
  if (const toml::array* lays = src["layout"].as_array()) {
    for (const toml::node& l : *lays) {
      std::vector<Record> one;
      if (!l.is_table() || !build_layout(*l.as_table(), one, &why)) return false;
      if (!add_layouts(out, one, why)) return false;
    }
  }
  return true;
}

std::vector<std::array<std::uint8_t, 36>> kit_company_layouts(
    const std::vector<std::array<std::uint8_t, 36>>& defaults,
    const std::vector<std::array<std::uint8_t, 36>>& own) {
  std::vector<int> replaced;
  for (const Record& r : own)
    if (layout_key(r) >= 0) replaced.push_back(layout_key(r));
  std::vector<Record> out;
  for (const Record& r : defaults)
    if (std::find(replaced.begin(), replaced.end(), r[0] * 256 + r[1]) == replaced.end())
      out.push_back(r);
  out.insert(out.end(), own.begin(), own.end());
  std::stable_sort(out.begin(), out.end(), by_key);
  return out;
}

// Writes the records as a record file: record 0 its header, then the records.
int kit_write_layout_file(const std::string& path, const std::vector<Record>& recs) {
  int slot = -1;
  int rc = rec_create(path.c_str(), 1, &slot);
  if (rc != RC_OK) return rc;
  Record zero{};
  const auto n = static_cast<std::int32_t>(recs.size());
  kit_put32(&zero[0], n + 1);
  kit_put32(&zero[4], n);
  kit_put32(&zero[8], n);
  kit_put32(&zero[12], n);
  rc = rec_write(zero.data(), 0, 36, slot);
  for (std::int32_t i = 0; rc == RC_OK && i < n; ++i)
    rc = rec_write(recs[i].data(), i + 1, 36, slot);
  const int close_rc = rec_close(slot);
  return rc != RC_OK ? rc : close_rc;
}

namespace {

// The layouts of the sources, by module and company ("" the module's
// defaults).
using Layouts = std::map<std::pair<std::string, std::string>, std::vector<Record>>;

int read_layouts(KitContext& ctx, Layouts& out) {
  const std::filesystem::path dir = ctx.sources + "layouts";
  if (!std::filesystem::is_directory(dir)) return 0;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".toml") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    toml::table src;
    try {
      src = toml::parse_file(f.string());
    } catch (const toml::parse_error& e) {
      return ctx.fail(f.string(), std::string(e.description()));
    }
    const std::string module = src["module"].value_or<std::string>("");
    if (module.size() != 4) return ctx.fail(f.string(), "module must name four letters");
    const std::string company = src["company"].value_or<std::string>("");
    if (src.contains("company") && !ses_company_code_valid(company.c_str()))
      return ctx.fail(f.string(),
                      "company is two letters or digits, not 00 (leave it out for "
                      "the module's default layouts)");
    std::vector<Record> recs;
    std::string why;
    if (!kit_layout_records(src, recs, why)) return ctx.fail(f.string(), why);
    if (!add_layouts(out[{module, company}], recs, why)) return ctx.fail(f.string(), why);
  }
  return 0;
}

int write_one(KitContext& ctx, const std::string& path, const std::vector<Record>& recs) {
  const int rc = kit_write_layout_file(path, recs);
  if (rc != 0) return ctx.fail(path, "cannot write the layout file, code " + std::to_string(rc));
  return 0;
}

int write_layouts(KitContext& ctx) {
  Layouts layouts;
  if (read_layouts(ctx, layouts) != 0) return 1;
  for (const auto& [target, recs] : layouts) {
    const auto& [module, company] = target;
    if (company.empty()) {
      if (write_one(ctx, ctx.files + module + "00PL.DAT", recs) != 0) return 1;
      continue;
    }
    const auto defaults = layouts.find({module, ""});
    const std::vector<Record> file =
        defaults == layouts.end() ? recs : kit_company_layouts(defaults->second, recs);
    if (write_one(ctx, ctx.user + module + company + "PL.DAT", file) != 0) return 1;
  }
  return 0;
}

KIT_WRITER(55, "print layouts", write_layouts);

}  // namespace
