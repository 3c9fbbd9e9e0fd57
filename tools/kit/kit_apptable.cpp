// Writer 46: the station-to-company table "UTAPPLTB.DAT" in QUSER (layout in
// lib/ses.h): one record per module of demo.toml, every station on the first
// company that demo.toml names for the module, so that a station starts each
// module on the demo company. Written through the system's own routine
// (ses_save_app_company), which creates the file with its header.
#include <set>
#include <string>

#include "lib/rc.h"
#include "lib/ses.h"
#include "tools/kit/kit.h"

namespace {

int write_app_table(KitContext& ctx) {
  const toml::array* companies = ctx.demo["company"].as_array();
  if (companies == nullptr) return 0;
  std::set<std::string> done;
  for (const toml::node& n : *companies) {
    const toml::table* t = n.as_table();
    if (t == nullptr) continue;
    const std::string module = (*t)["module"].value_or(std::string());
    const std::string code = (*t)["code"].value_or(std::string());
    if (module.size() != 4 || code.size() != 2 || code == "00" || !done.insert(module).second)
      continue;
    const int rc = ses_save_app_company(module.c_str(), code.c_str());
    if (rc != RC_OK)
      return ctx.fail("UTAPPLTB.DAT", "code " + std::to_string(rc) + " for " + module);
  }
  return 0;
}

KIT_WRITER(46, "station companies", write_app_table);

}  // namespace
