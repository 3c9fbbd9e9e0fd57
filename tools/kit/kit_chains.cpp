// Checker 30: the owner and member chains of the linked records, in every
// company of the modules that hold them.
//
// Walks: for each chain of the table and each owner record in use, walking
// from the owner's first member through the next links reaches members in
// use, each once, whose previous link (where the chain has one) names the
// member before it, whose owner field (where the member keeps one) names
// this owner and whose owner kind (boxes) is the chain's, and ends at the
// owner's last member (where the owner keeps one). The walk is bounded by
// the member file's capacity, so a chain that comes back on itself is a
// fault, not a hang.
//
// Members: in the files whose every record names its owner (order and
// invoice lines, serial records and boxes; the inventory's stock records,
// serial records and commitments), every record in use must name an owner
// record in use, and that owner's chain must have reached it; a member left
// out of every chain is as lost as one whose owner is gone.
//
// A chain or member file that the company's dictionary does not describe is
// passed over (the check's fixtures hold only the files they test).
#include <map>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tools/kit/kit.h"

namespace {

struct Chain {
  const char* module;
  int owner_file;
  int first;  // owner's first-member field
  int last;   // owner's last-member field, 0 none
  int member_file;
  int next;
  int prev;         // 0 none
  int owner_field;  // member's field naming its owner, 0 none
  char kind;        // the owner kind a box of this chain holds in field 98, 0 none
  const char* what;
};

constexpr int kBoxKindField = 98;

constexpr Chain kChains[] = {
    {"KXOE", 1, 44, 45, 2, 66, 67, 65, 0, "order lines"},
    {"KXOE", 1, 47, 48, 8, 66, 67, 65, 'M', "order boxes"},
    {"KXOE", 2, 47, 48, 8, 66, 67, 65, 'D', "line boxes"},
    {"KXOE", 2, 87, 88, 9, 66, 67, 65, 0, "line serials"},
    {"KXOE", 9, 47, 48, 8, 66, 67, 65, 'S', "serial boxes"},
    {"KXAR", 1, 52, 53, 6, 70, 71, 0, 0, "open items"},
    {"KXAR", 1, 54, 0, 15, 70, 0, 0, 0, "ship-tos"},
    {"KXAR", 6, 52, 53, 7, 70, 71, 0, 0, "open item details"},
    {"KXIN", 1, 24, 0, 6, 34, 0, 33, 0, "price records"},
    {"KXIN", 1, 25, 0, 6, 34, 0, 33, 0, "attached charge"},
    {"KXIN", 1, 28, 29, 6, 34, 35, 33, 0, "cost layers"},
    {"KXIN", 1, 30, 31, 6, 34, 35, 33, 0, "warehouse records"},
    {"KXIN", 1, 26, 0, 6, 34, 0, 33, 0, "vendor-item records"},
    {"KXIN", 8, 30, 31, 6, 34, 35, 33, 0, "serial warehouse records"},
    {"KXIN", 1, 20, 21, 8, 34, 35, 33, 0, "serials"},
    {"KXIN", 1, 22, 0, 9, 34, 0, 0, 0, "components"},
    {"KXIN", 1, 16, 0, 7, 34, 0, 0, 0, "text lines"},
    {"KXIN", 1, 18, 19, 10, 34, 35, 33, 0, "commitments"},
    {"KXPO", 3, 93, 94, 4, 63, 64, 0, 0, "purchase-order lines"},
    {"KXBL", 1, 44, 45, 2, 66, 67, 65, 0, "invoice lines"},
    {"KXBL", 1, 47, 48, 4, 66, 67, 65, 'M', "invoice boxes"},
    {"KXBL", 2, 47, 48, 4, 66, 67, 65, 'D', "invoice line boxes"},
    {"KXBL", 2, 87, 88, 3, 66, 67, 65, 0, "invoice line serials"},
    {"KXBL", 3, 47, 48, 4, 66, 67, 65, 'S', "invoice serial boxes"},
};

// A member file whose every record names its owner: the owner's file is
// `owner_file`, or for boxes the file of the kind letter in field 98 ('M'
// header, 'D' line, 'S' serial record), or for stock records the serial file
// when field 92 says 5 (a serial's warehouse record).
struct Members {
  const char* module;
  int file;
  int owner_field;
  int owner_file;
  int header, line, serial;  // boxes: owner files by kind, else 0
  int serial_kind_field;     // stock: 92, whose value 5 names the serial file
  int serial_file;
  const char* what;
};

constexpr Members kMembers[] = {
    {"KXOE", 2, 65, 1, 0, 0, 0, 0, 0, "order line"},
    {"KXOE", 8, 65, 0, 1, 2, 9, 0, 0, "order box"},
    {"KXOE", 9, 65, 2, 0, 0, 0, 0, 0, "order line serial"},
    {"KXBL", 2, 65, 1, 0, 0, 0, 0, 0, "invoice line"},
    {"KXBL", 3, 65, 2, 0, 0, 0, 0, 0, "invoice line serial"},
    {"KXBL", 4, 65, 0, 1, 2, 3, 0, 0, "invoice box"},
    {"KXIN", 6, 33, 1, 0, 0, 0, 92, 8, "stock record"},
    {"KXIN", 8, 33, 1, 0, 0, 0, 0, 0, "item serial"},
    {"KXIN", 10, 33, 1, 0, 0, 0, 0, 0, "commitment"},
};

// The members each chain walk reached, by member file.
using Reached = std::map<int, std::vector<bool>>;

std::int32_t get_long(int field, int slot) {
  std::int32_t v = 0;
  if (dd_get_field(2, field, &v, slot) != RC_OK) return -1;
  return v;
}

int get_byte_field(int field, int slot) {
  std::uint8_t v = 0;
  if (dd_get_field(2, field, &v, slot) != RC_OK) return -1;
  return v;
}

char get_letter(int field, int slot) {
  char text[256] = {};
  if (dd_get_field(2, field, text, slot) != RC_OK) return 0;
  return text[0];
}

bool has_field(int field, int slot) { return dd_find_field(2, field, slot) != nullptr; }

int capacity(int slot) {
  RecordFileHeader h{};
  return rec_read_header(&h, slot) == RC_OK ? h.capacity : 0;
}

struct Open {
  int owner = -1;
  int member = -1;
  std::int32_t owner_cap = 0;
  std::int32_t member_cap = 0;
};

// One member of a walk: in use, readable, pointing back, naming its owner.
bool member_ok(KitContext& ctx, const Chain& c, const Open& o, std::int32_t owner, std::int32_t r,
               std::int32_t prev, const std::string& at) {
  const std::string m = "member " + std::to_string(r);
  if (rec_is_free(r, o.member) != RC_IN_USE) return ctx.fault(at, m + " is not in use"), false;
  std::int32_t n = r;
  if (rec_op(REC_GROUP_DATA, &n, o.member, 'g') != RC_OK)
    return ctx.fault(at, m + " cannot be read"), false;
  if (c.prev != 0 && get_long(c.prev, o.member) != prev)
    return ctx.fault(at, m + " does not point back"), false;
  if (c.owner_field != 0 && has_field(c.owner_field, o.member)) {
    const std::int32_t named = get_long(c.owner_field, o.member);
    if (named != owner)
      return ctx.fault(at, m + " names owner record " + std::to_string(named)), false;
  }
  if (c.kind != 0 && has_field(kBoxKindField, o.member)) {
    const char kind = get_letter(kBoxKindField, o.member);
    if (kind != c.kind)
      return ctx.fault(at, m + " is a box of owner kind '" + std::string(1, kind) + "', not '" +
                               std::string(1, c.kind) + "'"),
             false;
  }
  return true;
}

// Walks one owner's chain, marking the members it reaches; faults go to the
// context.
void walk(KitContext& ctx, const Chain& c, const Open& o, std::int32_t owner,
          const std::string& where, std::vector<bool>& reached) {
  std::int32_t n = owner;
  if (rec_op(REC_GROUP_DATA, &n, o.owner, 'g') != RC_OK) return;
  const std::int32_t first = get_long(c.first, o.owner);
  const std::int32_t last = c.last != 0 ? get_long(c.last, o.owner) : 0;
  const std::string at = where + " record " + std::to_string(owner) + " " + c.what;
  std::vector<bool> seen(static_cast<std::size_t>(o.member_cap) + 1, false);
  std::int32_t prev = 0;
  std::int32_t r = first;
  for (std::int32_t steps = 0; r != 0; ++steps) {
    if (r < 1 || r > o.member_cap || steps > o.member_cap || seen[r])
      return ctx.fault(at, "link " + std::to_string(r) + " out of range or reached twice");
    seen[r] = true;
    if (!member_ok(ctx, c, o, owner, r, prev, at)) return;
    reached[r] = true;
    prev = r;
    r = get_long(c.next, o.member);
  }
  if (c.last != 0 && prev != last)
    ctx.fault(at, "ends at " + std::to_string(prev) + ", the owner says " + std::to_string(last));
}

// The company's dictionary, to pass over files it does not describe.
bool describes(const KitDict& d, int file) { return d.file(file) != nullptr; }

void check_chain(KitContext& ctx, const KitDict& d, const Chain& c, Reached& reached) {
  if (!describes(d, c.owner_file) || !describes(d, c.member_file)) return;
  Open o;
  FileListEntry list[] = {{static_cast<std::int16_t>(-c.owner_file), DD_LOOKUP, &o.owner},
                          {static_cast<std::int16_t>(-c.member_file), DD_LOOKUP, &o.member},
                          {0, 0, nullptr}};
  const std::string where = d.module + d.company;
  if (dd_open_files(d.module.c_str(), d.company.c_str(), list) != RC_OK) return;
  if (has_field(c.first, o.owner)) {
    o.owner_cap = capacity(o.owner);
    o.member_cap = capacity(o.member);
    std::vector<bool>& marks = reached[c.member_file];
    if (marks.size() < static_cast<std::size_t>(o.member_cap) + 1)
      marks.resize(static_cast<std::size_t>(o.member_cap) + 1, false);
    for (std::int32_t r = 1; r <= o.owner_cap; ++r)
      if (rec_is_free(r, o.owner) == RC_IN_USE) walk(ctx, c, o, r, where, marks);
  }
  (void)rec_close_list(list);
}

// The owner file of the member in the buffer of `slot`; 0 when its kind
// names none.
int owner_file_of(const Members& m, int slot) {
  if (m.header != 0) {
    switch (get_letter(kBoxKindField, slot)) {
      case 'M':
        return m.header;
      case 'D':
        return m.line;
      case 'S':
        return m.serial;
      default:
        return 0;
    }
  }
  if (m.serial_kind_field != 0 && has_field(m.serial_kind_field, slot) &&
      get_byte_field(m.serial_kind_field, slot) == 5)
    return m.serial_file;
  return m.owner_file;
}

// Whether record `r` of the owner file `file` is in use.
bool owner_in_use(const KitDict& d, int file, std::int32_t r) {
  if (!describes(d, file) || r < 1) return false;
  int slot = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_LOOKUP, &slot}, {0, 0, nullptr}};
  if (dd_open_files(d.module.c_str(), d.company.c_str(), list) != RC_OK) return false;
  const bool in_use = r <= capacity(slot) && rec_is_free(r, slot) == RC_IN_USE;
  (void)rec_close_list(list);
  return in_use;
}

void check_members(KitContext& ctx, const KitDict& d, const Members& m, const Reached& reached) {
  if (!describes(d, m.file)) return;
  int slot = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(-m.file), DD_LOOKUP, &slot}, {0, 0, nullptr}};
  if (dd_open_files(d.module.c_str(), d.company.c_str(), list) != RC_OK) return;
  const auto marks = reached.find(m.file);
  const std::int32_t cap = has_field(m.owner_field, slot) ? capacity(slot) : 0;
  const std::string where = d.module + d.company + " " + m.what + " ";
  for (std::int32_t r = 1; r <= cap; ++r) {
    if (rec_is_free(r, slot) != RC_IN_USE) continue;
    if (marks != reached.end() && static_cast<std::size_t>(r) < marks->second.size() &&
        marks->second[static_cast<std::size_t>(r)])
      continue;
    std::int32_t n = r;
    if (rec_op(REC_GROUP_DATA, &n, slot, 'g') != RC_OK) {
      ctx.fault(where + std::to_string(r), "cannot be read");
      continue;
    }
    const std::int32_t owner = get_long(m.owner_field, slot);
    const int file = owner_file_of(m, slot);
    if (file == 0) {
      ctx.fault(where + std::to_string(r), "its owner kind names no owner file");
    } else if (!owner_in_use(d, file, owner)) {
      ctx.fault(where + std::to_string(r), "its owner, record " + std::to_string(owner) +
                                               " of file " + std::to_string(file) + ", is missing");
    } else {
      ctx.fault(where + std::to_string(r), "is in no chain of its owner, record " +
                                               std::to_string(owner) + " of file " +
                                               std::to_string(file));
    }
  }
  (void)rec_close_list(list);
}

void check_company(KitContext& ctx, const std::string& module, const std::string& company) {
  KitDict d;
  std::string why;
  const std::string path = kit_dict_dir(ctx, company) + module + company + "FR.DAT";
  if (!kit_read_dictionary(path, d, why)) return;  // the dictionary check reports it
  d.module = module;
  d.company = company;
  Reached reached;
  for (const Chain& c : kChains)
    if (module == c.module) check_chain(ctx, d, c, reached);
  for (const Members& m : kMembers)
    if (module == m.module) check_members(ctx, d, m, reached);
}

int check_chains(KitContext& ctx) {
  const toml::array* cs = ctx.demo["company"].as_array();
  if (cs == nullptr) return 0;
  for (const toml::node& n : *cs) {
    const toml::table* t = n.as_table();
    if (t == nullptr) continue;
    const std::string module = (*t)["module"].value_or(std::string());
    const std::string company = (*t)["code"].value_or(std::string());
    if (company == "00" || company.size() != 2) continue;
    check_company(ctx, module, company);
  }
  return 0;
}

}  // namespace

KIT_CHECKER(30, "chains", check_chains);
