// A test overlay for the failure ladder, installed under the names of real
// overlays (KXOE0002.EXE, KXOE0102.EXE) or of the product menu (KORAX.EXE).
// Its built-in name is the name it was installed under. LADDER_PLAN says what
// each program does ("KXOE01=P04,KXOE00=MAINMENU,KXOE04=END"): chain to the
// name, END the run (status 0), WAIT for a key after printing "READY" (then
// trace "KEY" and end), OOM (out of memory, 70000 bytes, section 5) or
// DOUBLEFREE (free a pool block twice); a program of this overlay that the
// plan does not name has no entry routine. Every program that runs appends its id
// to the file LADDER_TRACE; the product menu appends "KORAX" and ends.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/ses.h"
#include "lib/sys.h"

namespace {

std::map<std::string, std::string> g_plan;

void trace(const std::string& what) {
  const char* file = std::getenv("LADDER_TRACE");
  if (file != nullptr) std::ofstream(file, std::ios::app) << what << "\n";
}

void read_plan() {
  const char* plan = std::getenv("LADDER_PLAN");
  std::stringstream in(plan != nullptr ? plan : "");
  for (std::string item; std::getline(in, item, ',');) {
    const auto eq = item.find('=');
    if (eq != std::string::npos) g_plan[item.substr(0, eq)] = item.substr(eq + 1);
  }
}

// The one entry routine: which program it is comes from the request.
void program() {
  const std::string request = pgm_request_text;
  const std::string id = request.substr(request.size() - 12, 6);
  trace(id);
  std::memcpy(ses_module_code, id.c_str(), 4);  // as every program entry does
  ses_module_code[4] = 0;
  ses_program_number = std::stoi(id.substr(4));
  const std::string& action = g_plan[id];
  if (action == "END") sys_exit(0);
  if (action == "WAIT") {
    pf_printf("READY\n");
    (void)kbd_get_key(0);
    trace("KEY");
    sys_exit(0);
  }
  if (action == "OOM") mem_out_of_memory(5, 70000);
  if (action == "DOUBLEFREE") {
    void* p = mem_alloc(10);
    mem_free(p);
    mem_free(p);
  }
  pgm_chain(action.c_str());
}

const char* const kIds[] = {"KXOE00", "KXOE01", "KXOE02", "KXOE03", "KXOE04",
                            "KXOE05", "KXOE06", "KXOE07", "KXOE08"};
const char* const kOverlays[] = {"00", "00", "00", "03", "01", "01", "01", "02", "02"};

}  // namespace

int main(int argc, char** argv) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  if (self == "KORAX.EXE") {
    trace("KORAX");
    sys_exit(0);
  }
  read_plan();
  static std::vector<DispatchEntry> table;
  const std::string own = self.substr(0, self.size() - 4) + ".OVR";
  for (std::size_t i = 0; i < std::size(kIds); ++i) {
    const bool here = own.compare(4, 2, kOverlays[i]) == 0 && g_plan.count(kIds[i]) != 0;
    table.push_back({kIds[i], here ? program : nullptr, kOverlays[i]});
  }
  table.push_back({nullptr, nullptr, nullptr});
  pgm_install(own.c_str(), table.data());
  pgm_main(argc, argv);
}
