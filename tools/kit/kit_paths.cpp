// Writer 10: the path table "UTPATHTB.DAT" in QUSER (layout in lib/path.h).
//
// Source: demo.toml
//   [paths]
//   entries = ["user/"]   entry 1, 2, ...: folders inside the data set
// Each entry is written as the data set's absolute folder, so the programs
// find their files from any current directory; an entry holds 51 characters
// and its NUL, so a data set whose folder names are longer is refused.
// Without [paths] the table has entry 1 = the user folder.
#include <cstring>

#include "lib/path.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "tools/kit/kit.h"

namespace {

std::vector<std::string> entries(const KitContext& ctx) {
  std::vector<std::string> out;
  if (const toml::array* a = ctx.demo["paths"]["entries"].as_array()) {
    for (const toml::node& n : *a) {
      std::string rel = n.value_or(std::string());
      if (!rel.empty() && rel.back() != '/') rel += '/';
      out.push_back(ctx.dir + rel);
    }
  } else {
    out.push_back(ctx.user);
  }
  return out;
}

int write_paths(KitContext& ctx) {
  const std::string path = ctx.user + "UTPATHTB.DAT";
  const std::vector<std::string> dirs = entries(ctx);
  for (const std::string& d : dirs)
    if (d.size() > PATH_ENTRY_SIZE - 1)
      return ctx.fail(path, "folder " + d + " is longer than a path entry holds (51)");
  int slot = -1;
  int rc = rec_create(path.c_str(), 1, &slot);
  if (rc != RC_OK) return ctx.fail(path, "cannot be created (" + std::to_string(rc) + ")");
  std::uint8_t rec[PATH_ENTRY_SIZE] = {};
  const auto n = static_cast<std::int32_t>(dirs.size());
  kit_put32(rec + 0, n + 1);
  kit_put32(rec + 4, n);
  kit_put32(rec + 8, n);
  kit_put32(rec + 12, n);
  rc = rec_write(rec, 0, PATH_ENTRY_SIZE, slot);
  for (std::int32_t i = 0; rc == RC_OK && i < n; ++i) {
    std::memset(rec, 0, sizeof rec);
    std::memcpy(rec, dirs[i].data(), dirs[i].size());
    rc = rec_write(rec, i + 1, PATH_ENTRY_SIZE, slot);
  }
  (void)rec_close(slot);
  if (rc != RC_OK) return ctx.fail(path, "cannot be written (" + std::to_string(rc) + ")");
  return 0;
}

}  // namespace

KIT_WRITER(10, "path table", write_paths);

std::string kit_path_entry(const KitContext&, int entry) {
  char dir[PATH_ENTRY_SIZE + 1] = {};
  if (entry < 1 || path_get(entry, dir) != 0) return "";
  return dir;
}
