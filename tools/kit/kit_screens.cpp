// Writer 50: the screen formats "MMMMSCFM.DAT" in QFILES, one per module,
// from the sources kit/screens/*.toml (record layout in lib/form.h).
//
// A screen is drawn as the picture it shows. Source:
//
//   module = "KXOE"
//   [[program]]
//   number = 1
//   [[program.group]]
//   number = 1
//   top = 3                  # the screen row of the picture's first line
//   box = [3, 0, 20, 79]     # top, left, bottom, right (default: the
//                            # picture's rows, columns 0-79)
//   bright = false           # the picture's texts shown bright
//   repeat = [[4, 2], [5, 2]]  # rows and columns of repeat positions 2, 3, ...
//   picture = '''
//   Customer: {A______}  Name: {B_________________}
//   ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~
//   '''
//   [program.group.fields]
//   A = { var = 1, type = "T", class = "I", case = "L" }
//   B = { field = 3, file = 1, type = "T", look = { value = 3, desc = 4,
//         file = 1, key = 2 } }
//
// In the picture a field is drawn as '{', its name, underscores and '}'; the
// whole mark is the field's width (or `width` overrides it) and its column is
// that of '{'. A run of three or more '~' is a horizontal line; every other
// character is text ('|' and '~' inside a text are the station's line
// characters). Texts are cut where two blanks part them and into pieces of at
// most 25 characters.
//
// Field attributes: var = n (a program variable) or field = n with file = n
// (a data field; module = the file's module, default the source's; record =
// record group, default 2); type ("T"); decimals (0); nosign (false);
// rounding ("N", "U", default truncate); case ("H", "h", "L", "l"; default
// input bright); class ("I"; "M", "V", or "X" display only); show ("D"; "Z",
// or "N" not shown); justify ("L", "R"); setting (decimals-settings index);
// valid = { range = ["lo", "hi"], kind = "R" } | { list = ["A", "B"], kind =
// "3" } | { lookup = "1" (key; also "V", "D", "2"), file = n, module = "..." }
// (sets the validate flag). A range's low text has at most 11 characters,
// its high text 13; its kind is the check-kind letter stored with it (default
// "R"): any printable character but the look-up kinds 1, V, D, 2 and the list
// kinds 3, S, which the library would read as another check. A range that a
// program sets at run time (bl_set_field_range) is of kind "F" or "4". A
// list's kind is "3" (default) or "S"; look = { value = n, desc = n, file = n, key = n, module =
// "...", right = false } (the F6 look-up).
//
// The records are sorted by {program, layout, group, kind, row, column};
// each program's header record (group 0) counts its records and its
// variables; directory records follow the highest record in use.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/form.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "tools/kit/kit.h"

namespace {

using Def = std::array<std::uint8_t, FORM_ELEMENT_SIZE>;

struct Compiler {
  std::string module;
  std::vector<Def> defs;
  std::string why;

  bool fail(const std::string& what) {
    if (why.empty()) why = what;
    return false;
  }
};

Def new_def(int program, int group, int kind, int row, int col) {
  Def d{};
  d[0] = static_cast<std::uint8_t>(program);
  d[2] = static_cast<std::uint8_t>(group);
  d[3] = static_cast<std::uint8_t>(kind);
  d[4] = static_cast<std::uint8_t>(row);
  d[5] = static_cast<std::uint8_t>(col);
  return d;
}

// Stored offsets are the element's: bytes 8-35 are the same.
void put_text(Def& d, int off, const std::string& s, int max) {
  for (int i = 0; i < max && i < static_cast<int>(s.size()); ++i)
    d[static_cast<std::size_t>(off + i)] =
        static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]);
}

void put_module(Def& d, int off, const std::string& module) {
  put_text(d, off, module, 4);
  d[static_cast<std::size_t>(off + 4)] = 0;
}

int get_int(const toml::table& t, const char* key, int fallback) {
  return static_cast<int>(t[key].value_or(static_cast<std::int64_t>(fallback)));
}

char get_char(const toml::table& t, const char* key, char fallback) {
  const std::string s = t[key].value_or(std::string());
  return s.empty() ? fallback : s[0];
}

// A mark in the picture.
struct Mark {
  std::string name;
  int row;
  int col;
  int width;
};

// One picture line: its fields, lines and texts.
void scan_line(const std::string& line, int row, std::vector<Mark>& marks, Compiler& c, int program,
               int group, bool bright) {
  const int n = static_cast<int>(line.size());
  int i = 0;
  std::string text;
  int text_col = -1;
  int blanks = 0;
  const auto flush_text = [&]() {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    for (std::size_t at = 0; at < text.size(); at += 25) {
      Def d = new_def(program, group, FK_TEXT, row, text_col + static_cast<int>(at));
      if (bright) d[FE_BRIGHT] = 'H';
      put_text(d, FE_TEXT, text.substr(at, 25), 25);
      c.defs.push_back(d);
    }
    text.clear();
    text_col = -1;
    blanks = 0;
  };
  while (i < n) {
    const char ch = line[static_cast<std::size_t>(i)];
    if (ch == '{') {
      const std::size_t close = line.find('}', static_cast<std::size_t>(i));
      if (close == std::string::npos) {
        c.fail("row " + std::to_string(row) + ": a field mark without '}'");
        return;
      }
      flush_text();
      std::string name;
      for (std::size_t k = static_cast<std::size_t>(i) + 1; k < close && line[k] != '_'; ++k)
        name.push_back(line[k]);
      marks.push_back(Mark{name, row, i, static_cast<int>(close) - i + 1});
      i = static_cast<int>(close) + 1;
      continue;
    }
    if (ch == '~') {
      int j = i;
      while (j < n && line[static_cast<std::size_t>(j)] == '~') ++j;
      if (j - i >= 3) {
        flush_text();
        Def d = new_def(program, group, FK_LINE, row, i);
        if (bright) d[FE_BRIGHT] = 'H';
        d[FE_END_ROW] = static_cast<std::uint8_t>(row);
        d[FE_END_COL] = static_cast<std::uint8_t>(j - 1);
        d[FE_LINE_CHAR] = '~';
        c.defs.push_back(d);
        i = j;
        continue;
      }
    }
    if (ch == ' ') {
      ++blanks;
      if (blanks >= 2 && text_col >= 0) flush_text();
      if (text_col >= 0) text.push_back(' ');
      ++i;
      continue;
    }
    if (text_col < 0) text_col = i;
    blanks = 0;
    text.push_back(ch);
    ++i;
  }
  flush_text();
}

// The check-kind letters of a validation: the library reads these as look-ups
// and value lists, and every other printable character as a range.
constexpr const char* kLookupKinds = "1VD2";
constexpr const char* kListKinds = "3S";

bool is_one_of(char ch, const char* set) { return ch != 0 && std::strchr(set, ch) != nullptr; }

// The kind letter under `key` (one character), or `fallback` when absent.
// False when it is not one character.
bool kind_letter(const toml::table& v, const char* key, char fallback, char* out) {
  if (!v.contains(key)) {
    *out = fallback;
    return true;
  }
  const std::string s = v[key].value_or(std::string());
  if (s.size() != 1) return false;
  *out = s[0];
  return true;
}

bool add_range(const toml::table& v, const toml::array& r, const Mark& m, Def& d, Compiler& c) {
  if (r.size() != 2) return c.fail(m.name + ": a range has two values");
  const std::string low = r.get(0)->value_or(std::string());
  const std::string high = r.get(1)->value_or(std::string());
  if (low.size() > 11 || high.size() > 13)
    return c.fail(m.name + ": a range's low text has at most 11 characters, its high 13");
  char kind = 'R';
  const bool letter = kind_letter(v, "kind", 'R', &kind);
  if (!letter || kind <= ' ' || kind > '~' || is_one_of(kind, kLookupKinds) ||
      is_one_of(kind, kListKinds))
    return c.fail(m.name + ": a range's kind is one character other than 1, V, D, 2, 3 and S");
  put_text(d, FE_VLOW, low, 11);
  put_text(d, FE_VHIGH, high, 13);
  d[FE_VKIND] = static_cast<std::uint8_t>(kind);
  return true;
}

bool add_validation(const toml::table& v, const Mark& m, Def& field, Compiler& c, int program,
                    int group) {
  Def d = new_def(program, group, FK_VALID, m.row, m.col);
  if (const toml::array* r = v["range"].as_array()) {
    if (!add_range(v, *r, m, d, c)) return false;
  } else if (const toml::array* l = v["list"].as_array()) {
    std::string items;
    for (const toml::node& item : *l) items += item.value_or(std::string()) + "|";
    if (items.size() > static_cast<std::size_t>(FORM_ELEMENT_SIZE - FE_VLIST))
      return c.fail(m.name + ": the value list does not fit its record");
    char kind = '3';
    if (!kind_letter(v, "kind", '3', &kind) || !is_one_of(kind, kListKinds))
      return c.fail(m.name + ": a value list's kind is 3 or S");
    d[FE_VLIST_COUNT] = static_cast<std::uint8_t>(l->size());
    put_text(d, FE_VLIST, items, FORM_ELEMENT_SIZE - FE_VLIST);
    d[FE_VKIND] = static_cast<std::uint8_t>(kind);
  } else if (v.contains("lookup")) {
    char kind = '1';
    if (!kind_letter(v, "lookup", '1', &kind) || !is_one_of(kind, kLookupKinds))
      return c.fail(m.name + ": a look-up's kind is 1, V, D or 2");
    put_module(d, FE_VMODULE, v["module"].value_or(c.module));
    d[FE_VFILE] = static_cast<std::uint8_t>(get_int(v, "file", 0));
    d[FE_VKIND] = static_cast<std::uint8_t>(kind);
  } else {
    return c.fail(m.name + ": valid needs range, list or lookup");
  }
  field[FE_VALIDATE] = 'Y';
  c.defs.push_back(d);
  return true;
}

void add_lookup(const toml::table& l, const Mark& m, Compiler& c, int program, int group) {
  Def d = new_def(program, group, FK_LOOKUP, m.row, m.col);
  const int value = get_int(l, "value", 0);
  const int desc = get_int(l, "desc", 0);
  d[8] = static_cast<std::uint8_t>(value >> 8);
  d[9] = static_cast<std::uint8_t>(value);
  d[10] = static_cast<std::uint8_t>(desc >> 8);
  d[11] = static_cast<std::uint8_t>(desc);
  const std::string module = l["module"].value_or(std::string());
  if (module.empty())
    put_text(d, 12, "    ", 4);  // the field's module when the list is used
  else
    put_module(d, 12, module);
  d[17] = static_cast<std::uint8_t>(get_int(l, "file", 0));
  d[18] = static_cast<std::uint8_t>(get_int(l, "key", 0));
  d[19] = l["right"].value_or(false) ? 'R' : ' ';
  c.defs.push_back(d);
}

bool add_field(const toml::table& a, const Mark& m, Compiler& c, int program, int group,
               bool heads_repeat, int* vars) {
  Def d = new_def(program, group, FK_FIELD, m.row, m.col);
  const bool var = a.contains("var");
  const int number = var ? get_int(a, "var", 0) : get_int(a, "field", 0);
  if (number <= 0) return c.fail(m.name + ": needs var or field");
  d[FE_NUMBER] = static_cast<std::uint8_t>(number >> 8);
  d[FE_NUMBER + 1] = static_cast<std::uint8_t>(number);
  put_module(d, FE_MODULE, a["module"].value_or(c.module));
  d[FE_FILE] = static_cast<std::uint8_t>(get_int(a, "file", 0));
  d[FE_RECGROUP] = static_cast<std::uint8_t>(get_int(a, "record", 2));
  d[FE_VARDATA] = var ? 'V' : 'D';
  d[FE_WIDTH] = static_cast<std::uint8_t>(get_int(a, "width", m.width));
  d[FE_TYPE] = static_cast<std::uint8_t>(get_char(a, "type", 'T'));
  int decimals = get_int(a, "decimals", 0) & 0x7F;
  if (a["nosign"].value_or(false)) decimals |= 0x80;
  d[FE_DECIMALS] = static_cast<std::uint8_t>(decimals);
  d[FE_ROUNDING] = static_cast<std::uint8_t>(get_char(a, "rounding", ' '));
  d[FE_CASE] = static_cast<std::uint8_t>(get_char(a, "case", ' '));
  d[FE_CLASS] = static_cast<std::uint8_t>(get_char(a, "class", 'I'));
  d[FE_SHOW] = static_cast<std::uint8_t>(get_char(a, "show", 'D'));
  d[FE_JUSTIFY] = static_cast<std::uint8_t>(get_char(a, "justify", ' '));
  if (heads_repeat) d[FE_REPEATS + 3] = 1;
  d[FE_SETTING] = static_cast<std::uint8_t>(get_int(a, "setting", 0));
  if (const toml::table* v = a["valid"].as_table())
    if (!add_validation(*v, m, d, c, program, group)) return false;
  if (const toml::table* l = a["look"].as_table()) add_lookup(*l, m, c, program, group);
  if (var) ++*vars;
  c.defs.push_back(d);
  return true;
}

bool add_repeat(const toml::array& positions, const Mark& first, Compiler& c, int program,
                int group) {
  const std::size_t n = positions.size();
  if (n == 0 || n > 254) return c.fail("group " + std::to_string(group) + ": repeat positions");
  for (std::size_t block = 0; block * 12 < n; ++block) {
    Def d = new_def(program, group, FK_REPEAT, first.row, first.col);
    d[FE_RPT_LAST] = static_cast<std::uint8_t>(n);
    for (std::size_t k = 0; k < 12 && block * 12 + k < n; ++k) {
      const toml::array* p = positions.get(block * 12 + k)->as_array();
      if (p == nullptr || p->size() != 2) return c.fail("a repeat position is [row, column]");
      d[FE_RPT_PAIRS + 2 * k] = static_cast<std::uint8_t>(p->get(0)->value_or(0));
      d[FE_RPT_PAIRS + 2 * k + 1] = static_cast<std::uint8_t>(p->get(1)->value_or(0));
    }
    c.defs.push_back(d);
  }
  return true;
}

std::vector<std::string> picture_lines(const std::string& picture) {
  std::vector<std::string> lines;
  std::string cur;
  for (char ch : picture) {
    if (ch == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (ch != '\r') {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

bool compile_group(const toml::table& g, Compiler& c, int program, int* vars) {
  const int group = get_int(g, "number", 0);
  if (group < 1 || group > 254) return c.fail("a group number is 1-254");
  const int top = get_int(g, "top", 2);
  const std::vector<std::string> lines = picture_lines(g["picture"].value_or(std::string()));
  Def box = new_def(program, group, FK_HEADER, top, 0);
  box[FE_BOX_BOTTOM] = static_cast<std::uint8_t>(top + std::max<int>(1, lines.size()) - 1);
  box[FE_BOX_RIGHT] = 79;
  if (const toml::array* b = g["box"].as_array(); b && b->size() == 4) {
    box[4] = static_cast<std::uint8_t>(b->get(0)->value_or(0));
    box[5] = static_cast<std::uint8_t>(b->get(1)->value_or(0));
    box[FE_BOX_BOTTOM] = static_cast<std::uint8_t>(b->get(2)->value_or(0));
    box[FE_BOX_RIGHT] = static_cast<std::uint8_t>(b->get(3)->value_or(0));
  }
  c.defs.push_back(box);
  std::vector<Mark> marks;
  const bool bright = g["bright"].value_or(false);
  for (std::size_t i = 0; i < lines.size(); ++i)
    scan_line(lines[i], top + static_cast<int>(i), marks, c, program, group, bright);
  if (!c.why.empty()) return false;
  const toml::table* fields = g["fields"].as_table();
  const toml::array* repeat = g["repeat"].as_array();
  bool first = true;
  for (const Mark& m : marks) {
    const toml::table* a = fields ? (*fields)[m.name].as_table() : nullptr;
    if (a == nullptr)
      return c.fail("group " + std::to_string(group) + ": field " + m.name + " has no attributes");
    if (!add_field(*a, m, c, program, group, first && repeat != nullptr, vars)) return false;
    if (first && repeat != nullptr && !add_repeat(*repeat, m, c, program, group)) return false;
    first = false;
  }
  return true;
}

bool compile_program(const toml::table& p, Compiler& c) {
  const int program = get_int(p, "number", -1);
  if (program < 0 || program > 255) return c.fail("a program number is 0-255");
  const std::size_t header_at = c.defs.size();
  c.defs.push_back(new_def(program, 0, FK_HEADER, 0, 0));
  int vars = 0;
  if (const toml::array* groups = p["group"].as_array())
    for (const toml::node& g : *groups)
      if (const toml::table* t = g.as_table(); t && !compile_group(*t, c, program, &vars))
        return false;
  const int count = static_cast<int>(c.defs.size() - header_at);
  Def& h = c.defs[header_at];
  h[FE_COUNT] = static_cast<std::uint8_t>(count >> 8);
  h[FE_COUNT + 1] = static_cast<std::uint8_t>(count);
  h[FE_VARCOUNT] = static_cast<std::uint8_t>(vars >> 8);
  h[FE_VARCOUNT + 1] = static_cast<std::uint8_t>(vars);
  return true;
}

}  // namespace

bool kit_compile_screens(const toml::table& src, std::string& module,
                         std::vector<std::vector<std::uint8_t>>& records, std::int32_t& definitions,
                         std::string& why) {
  Compiler c;
  c.module = src["module"].value_or(std::string());
  if (c.module.size() != 4) {
    why = "module is four letters";
    return false;
  }
  if (const toml::array* programs = src["program"].as_array())
    for (const toml::node& p : *programs)
      if (const toml::table* t = p.as_table(); t && !compile_program(*t, c)) {
        why = c.why;
        return false;
      }
  std::stable_sort(c.defs.begin(), c.defs.end(), [](const Def& a, const Def& b) {
    return std::lexicographical_compare(a.begin(), a.begin() + 6, b.begin(), b.begin() + 6);
  });
  // Directory records: the first record of programs 8k..8k+7.
  const auto n = static_cast<std::int32_t>(c.defs.size());
  int last_program = 0;
  for (const Def& d : c.defs) last_program = std::max<int>(last_program, d[0]);
  std::vector<Def> dir(static_cast<std::size_t>(last_program / 8 + 1), Def{});
  for (std::int32_t i = n - 1; i >= 0; --i) {
    const Def& d = c.defs[static_cast<std::size_t>(i)];
    if (d[2] == 0 && d[3] == FK_HEADER) kit_put32(dir[d[0] / 8].data() + 4 * (d[0] % 8), i + 1);
  }
  records.clear();
  for (const Def& d : c.defs) records.emplace_back(d.begin(), d.end());
  for (const Def& d : dir) records.emplace_back(d.begin(), d.end());
  module = c.module;
  definitions = n;
  return true;
}

int kit_write_screen_file(const std::string& path, std::int32_t highest,
                          const std::vector<std::vector<std::uint8_t>>& records) {
  int slot = -1;
  int rc = rec_create(path.c_str(), 1, &slot);
  if (rc != RC_OK) return rc;
  std::uint8_t head[FORM_ELEMENT_SIZE] = {};
  kit_put32(head, highest + 1);
  kit_put32(head + 4, highest);
  kit_put32(head + 8, highest);
  kit_put32(head + 12, highest);
  rc = rec_write(head, 0, FORM_ELEMENT_SIZE, slot);
  std::int32_t at = 1;
  for (const auto& r : records) {
    if (rc != RC_OK) break;
    rc = rec_write(r.data(), at++, FORM_ELEMENT_SIZE, slot);
  }
  (void)rec_close(slot);
  return rc;
}

namespace {

int write_screens(KitContext& ctx) {
  namespace fs = std::filesystem;
  const std::string folder = ctx.sources + "screens/";
  if (!fs::is_directory(folder)) return 0;
  std::vector<std::string> sources;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".toml") sources.push_back(e.path().string());
  std::sort(sources.begin(), sources.end());
  for (const std::string& src : sources) {
    toml::table t;
    try {
      t = toml::parse_file(src);
    } catch (const toml::parse_error& e) {
      return ctx.fail(src, std::string(e.description()));
    }
    std::string module;
    std::string why;
    std::vector<std::vector<std::uint8_t>> records;
    std::int32_t highest = 0;
    if (!kit_compile_screens(t, module, records, highest, why)) return ctx.fail(src, why);
    const std::string path = ctx.files + module + "SCFM.DAT";
    const int rc = kit_write_screen_file(path, highest, records);
    if (rc != RC_OK) return ctx.fail(path, "cannot be written (" + std::to_string(rc) + ")");
  }
  return 0;
}

}  // namespace

KIT_WRITER(50, "screen formats", write_screens);
