// The kit's framework (tools/kit/kit.h): registry, context and running order.
#include "tools/kit/kit.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "lib/rec.h"
#include "platform/os_env.h"

namespace {

struct Step {
  bool checker;
  int order;
  std::string name;
  KitStep step;
};

std::vector<Step>& registry() {
  static std::vector<Step> steps;
  return steps;
}

std::string with_slash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

KitReindex kit_reindex_step = nullptr;

KitRegistration::KitRegistration(bool checker, int order, const char* name, KitStep step) {
  registry().push_back({checker, order, name, step});
}

void KitContext::fault(const std::string& where, const std::string& what) {
  ++faults;
  std::cerr << "kxkit check: " << where << ": " << what << "\n";
}

int KitContext::fail(const std::string& where, const std::string& what) {
  std::cerr << "kxkit: " << where << ": " << what << "\n";
  return 1;
}

int kit_run(KitContext& ctx, bool checkers) {
  std::vector<Step> steps;
  for (const Step& s : registry())
    if (s.checker == checkers) steps.push_back(s);
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  for (const Step& s : steps) {
    const int rc = s.step(ctx);
    if (rc != 0) {
      std::cerr << "kxkit: " << s.name << " failed\n";
      return rc;
    }
  }
  return 0;
}

namespace {

// Whether the sources hold a dictionary, screens or print layouts of the
// module (a data set of layouts alone has no dictionary).
bool module_has_source(const KitContext& ctx, const std::string& module) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_regular_file(ctx.sources + "dict/" + module + ".toml", ec)) return true;
  if (fs::is_regular_file(ctx.sources + "screens/" + module + ".toml", ec)) return true;
  for (const fs::directory_entry& e : fs::directory_iterator(ctx.sources + "layouts", ec))
    if (e.path().filename().string().compare(0, module.size(), module) == 0) return true;
  return false;
}

// The sources of a demo: demo.toml and a source (dictionary, screens or
// layouts) of every module it names. 0, or 2 after a message naming what is missing.
int check_sources(KitContext& ctx) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(ctx.sources, ec)) {
    ctx.fail(ctx.sources, "no such source folder");
    return 2;
  }
  const std::string demo = ctx.sources + "demo.toml";
  if (!fs::is_regular_file(demo, ec)) {
    ctx.fail(demo, "missing: the sources name no data set");
    return 2;
  }
  try {
    ctx.demo = toml::parse_file(demo);
  } catch (const toml::parse_error& e) {
    return ctx.fail(demo, std::string(e.description()));
  }
  int missing = 0;
  if (const toml::array* cs = ctx.demo["company"].as_array()) {
    for (const toml::node& n : *cs) {
      const toml::table* t = n.as_table();
      const std::string module = t ? (*t)["module"].value_or(std::string()) : std::string();
      if (module.empty() || module_has_source(ctx, module)) continue;
      ctx.fail(ctx.sources + "dict/" + module + ".toml",
               "missing: demo.toml names module " + module + ", whose sources are not there");
      missing = 2;
    }
  }
  return missing;
}

// Whether the folder holds a data set: a station configuration or a
// dictionary in its user or files folder.
bool holds_data_set(const KitContext& ctx) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const std::string& sub : {ctx.user, ctx.files}) {
    for (const fs::directory_entry& e : fs::directory_iterator(sub, ec)) {
      const std::string name = e.path().filename().string();
      if (name == "UTCONFIG.DAT" || (name.size() == 12 && name.compare(6, 6, "FR.DAT") == 0))
        return true;
    }
  }
  return false;
}

}  // namespace

int kit_prepare(KitContext& ctx, const std::string& dir, const std::string& sources, bool create) {
  namespace fs = std::filesystem;
  std::error_code ec;
  ctx.sources = with_slash(sources.empty() ? std::string(KX_SOURCE_DIR) + "/kit" : sources);
  if (create) {
    // Nothing is written before the sources are known to be whole.
    if (const int rc = check_sources(ctx); rc != 0) return rc;
    fs::create_directories(dir, ec);
  }
  if (!fs::is_directory(dir)) {
    ctx.fail(dir, create ? "not a folder" : "no data set found (no such folder)");
    return create ? 1 : 2;
  }
  ctx.dir = with_slash(fs::absolute(dir).lexically_normal().string());
  ctx.files = ctx.dir + "files/";
  ctx.user = ctx.dir + "user/";
  if (create) {
    fs::create_directories(ctx.files, ec);
    fs::create_directories(ctx.user, ec);
  } else {
    if (!holds_data_set(ctx)) {
      ctx.fail(ctx.dir, "no data set found (no UTCONFIG.DAT and no dictionary in user/ or files/)");
      return 2;
    }
    const std::string demo = ctx.sources + "demo.toml";
    if (fs::exists(demo, ec)) {
      try {
        ctx.demo = toml::parse_file(demo);
      } catch (const toml::parse_error& e) {
        return ctx.fail(demo, std::string(e.description()));
      }
    }
  }
  // The system finds its files through these, as on a station.
  os_env_set("QUSER", ctx.user.c_str());
  os_env_set("QFILES", ctx.files.c_str());
  return 0;
}

std::string kit_two_digits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

std::string kit_data_name(const KitDict& dict, int file_no) {
  return dict.module + dict.company + kit_two_digits(file_no) + ".DAT";
}
