// Checker 30: the owner and member chains of the demo's linked records, in
// every company of the modules that hold them. For each chain of the table
// and each owner record in use: walking from the owner's first member
// through the next links reaches members in use, each once, whose previous
// link (where the chain has one) names the member before it, and ends at the
// owner's last member (where the owner keeps one); the walk is bounded by
// the member file's capacity, so a chain that comes back on itself is a
// fault, not a hang.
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
  int prev;  // 0 none
  const char* what;
};

constexpr Chain kChains[] = {
    {"KXOE", 1, 44, 45, 2, 66, 67, "order lines"},
    {"KXOE", 1, 47, 48, 8, 66, 67, "order boxes"},
    {"KXOE", 2, 47, 48, 8, 66, 67, "line boxes"},
    {"KXOE", 2, 87, 88, 9, 66, 67, "line serials"},
    {"KXAR", 1, 52, 53, 6, 70, 71, "open items"},
    {"KXAR", 1, 54, 0, 15, 70, 0, "ship-tos"},
    {"KXAR", 6, 52, 53, 7, 70, 71, "open item details"},
    {"KXIN", 1, 24, 0, 6, 34, 0, "price records"},
    {"KXIN", 1, 30, 31, 6, 34, 35, "warehouse records"},
    {"KXIN", 1, 26, 0, 6, 34, 0, "vendor-item records"},
    {"KXIN", 1, 20, 21, 8, 34, 35, "serials"},
    {"KXIN", 1, 22, 0, 9, 34, 0, "components"},
    {"KXIN", 1, 16, 0, 7, 34, 0, "text lines"},
    {"KXIN", 1, 18, 19, 10, 34, 35, "commitments"},
    {"KXPO", 3, 93, 94, 4, 63, 64, "purchase-order lines"},
    {"KXBL", 1, 44, 45, 2, 66, 67, "invoice lines"},
    {"KXBL", 1, 47, 48, 4, 66, 67, "invoice boxes"},
    {"KXBL", 2, 87, 88, 3, 66, 67, "invoice line serials"},
};

std::int32_t get_long(int field, int slot) {
  std::int32_t v = 0;
  if (dd_get_field(2, field, &v, slot) != RC_OK) return -1;
  return v;
}

struct Open {
  int owner = -1;
  int member = -1;
  std::int32_t owner_cap = 0;
  std::int32_t member_cap = 0;
};

// Walks one owner's chain; faults go to the context.
void walk(KitContext& ctx, const Chain& c, const Open& o, std::int32_t owner,
          const std::string& where) {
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
    if (rec_is_free(r, o.member) != RC_IN_USE)
      return ctx.fault(at, "member " + std::to_string(r) + " is not in use");
    std::int32_t m = r;
    if (rec_op(REC_GROUP_DATA, &m, o.member, 'g') != RC_OK)
      return ctx.fault(at, "member " + std::to_string(r) + " cannot be read");
    if (c.prev != 0 && get_long(c.prev, o.member) != prev)
      return ctx.fault(at, "member " + std::to_string(r) + " does not point back");
    prev = r;
    r = get_long(c.next, o.member);
  }
  if (c.last != 0 && prev != last)
    ctx.fault(at, "ends at " + std::to_string(prev) + ", the owner says " + std::to_string(last));
}

int capacity(int slot) {
  RecordFileHeader h{};
  return rec_read_header(&h, slot) == RC_OK ? h.capacity : 0;
}

void check_chain(KitContext& ctx, const Chain& c, const std::string& company) {
  Open o;
  FileListEntry list[] = {{static_cast<std::int16_t>(-c.owner_file), DD_LOOKUP, &o.owner},
                          {static_cast<std::int16_t>(-c.member_file), DD_LOOKUP, &o.member},
                          {0, 0, nullptr}};
  const std::string where = std::string(c.module) + company;
  if (dd_open_files(c.module, company.c_str(), list) != RC_OK) return;  // no such files
  if (dd_find_field(2, c.first, o.owner) != nullptr) {
    o.owner_cap = capacity(o.owner);
    o.member_cap = capacity(o.member);
    for (std::int32_t r = 1; r <= o.owner_cap; ++r)
      if (rec_is_free(r, o.owner) == RC_IN_USE) walk(ctx, c, o, r, where);
  }
  (void)rec_close_list(list);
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
    for (const Chain& c : kChains)
      if (module == c.module) check_chain(ctx, c, company);
  }
  return 0;
}

}  // namespace

KIT_CHECKER(30, "chains", check_chains);
