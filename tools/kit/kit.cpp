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

int kit_prepare(KitContext& ctx, const std::string& dir, const std::string& sources, bool create) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (create) fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) return ctx.fail(dir, "not a folder");
  ctx.dir = with_slash(fs::absolute(dir).lexically_normal().string());
  ctx.files = ctx.dir + "files/";
  ctx.user = ctx.dir + "user/";
  if (create) {
    fs::create_directories(ctx.files, ec);
    fs::create_directories(ctx.user, ec);
  }
  ctx.sources = with_slash(sources.empty() ? std::string(KX_SOURCE_DIR) + "/kit" : sources);
  const std::string demo = ctx.sources + "demo.toml";
  if (fs::exists(demo)) {
    try {
      ctx.demo = toml::parse_file(demo);
    } catch (const toml::parse_error& e) {
      return ctx.fail(demo, std::string(e.description()));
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
