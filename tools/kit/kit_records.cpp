// Writer 90: the demo records of the sources, added through the system's own
// record layer (dd_open_files, dd_put_field, rec_op), so that their keys go
// into the key areas as the programs put them there. Control values are put
// into record 0 first, then every record is added in source order.
//
// Values by field type: T text; I L J Y integers (J a day number); F D
// floating point (an integer is taken as well).
#include <cstring>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tools/kit/kit.h"

namespace {

// Puts one source value into its field. False when the value does not suit.
bool put_value(int group, int number, const toml::node& v, int slot) {
  FieldEntry* f = dd_find_field(group, number, slot);
  if (f == nullptr) return false;
  switch (f->type) {
    case 'T': {
      const auto s = v.value<std::string>();
      return s && dd_put_field(group, number, s->c_str(), slot) == RC_OK;
    }
    case 'I': {
      const auto i = v.value<std::int64_t>();
      const auto x = static_cast<std::int16_t>(i.value_or(0));
      return i && dd_put_field(group, number, &x, slot) == RC_OK;
    }
    case 'L':
    case 'J': {
      const auto i = v.value<std::int64_t>();
      const auto x = static_cast<std::int32_t>(i.value_or(0));
      return i && dd_put_field(group, number, &x, slot) == RC_OK;
    }
    case 'F':
    case 'D': {
      const auto d = v.value<double>();
      const double x = d.value_or(0.0);
      return d && dd_put_field(group, number, &x, slot) == RC_OK;
    }
    default: {
      const auto i = v.value<std::int64_t>();
      if (!i || f->len != 1) return false;
      const auto x = static_cast<std::uint8_t>(*i);
      return dd_put_field(group, number, &x, slot) == RC_OK;
    }
  }
}

bool put_table(int group, const toml::table& t, int slot) {
  for (const auto& [key, value] : t) {
    int number = 0;
    try {
      number = std::stoi(std::string(key.str()));
    } catch (...) {
      return false;
    }
    if (!put_value(group, number, value, slot)) return false;
  }
  return true;
}

int add_records(KitContext& ctx, const KitDict& d, const KitFile& m) {
  const std::string where = kit_data_name(d, m.number);
  int slot = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(-m.number), DD_SHARED, &slot},
                          {0, 0, nullptr}};
  int rc = dd_open_files(d.module.c_str(), d.company.c_str(), list);
  if (rc != RC_OK) return ctx.fail(where, "cannot be opened (" + std::to_string(rc) + ")");
  std::int32_t zero = 0;
  if (m.control_values != nullptr) {
    rc = rec_op(REC_GROUP_CONTROL, &zero, slot, 'G');
    if (rc == RC_OK && !put_table(REC_GROUP_CONTROL, *m.control_values, slot)) rc = RC_INVALID;
    if (rc == RC_OK) rc = rec_op(REC_GROUP_CONTROL, &zero, slot, 'P');
  }
  int n = 0;
  for (const toml::table* t : m.records) {
    if (rc != RC_OK) break;
    ++n;
    rc = dd_clear_group(REC_GROUP_DATA, slot);
    if (rc == RC_OK && !put_table(REC_GROUP_DATA, *t, slot)) rc = RC_INVALID;
    std::int32_t recno = 0;
    if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &recno, slot, 'A');
  }
  (void)rec_close(slot);
  if (rc != RC_OK)
    return ctx.fail(where, "demo record " + std::to_string(n) + " (" + std::to_string(rc) + ")");
  return 0;
}

int write_records(KitContext& ctx) {
  std::vector<KitDict> dicts;
  if (!kit_load_dictionaries(ctx, dicts)) return 1;
  for (const KitDict& d : dicts) {
    if (d.company == "00") continue;
    for (const KitFile& m : d.files)
      if (m.type == 'M' && (!m.records.empty() || m.control_values != nullptr))
        if (add_records(ctx, d, m) != 0) return 1;
  }
  return 0;
}

}  // namespace

KIT_WRITER(90, "demo records", write_records);
