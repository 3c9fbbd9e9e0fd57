// kxkit: writes, checks and re-indexes the data sets of the system.
//
//   kxkit demo DIR [--sources KITDIR]     writes the demo data set into DIR
//   kxkit check DIR                       checks DIR; exit 1 on any fault
//   kxkit reindex DIR FILE                rebuilds FILE's key areas (FILE as
//                                         MMMMCCNN.DAT, the data file's name)
//   kxkit --help                          the usage
//
// Exit status: 0 done (no fault found); 1 a fault found or a file that could
// not be written; 2 a wrong command line, sources that are missing or
// incomplete, or a folder that holds no data set. The kit never waits for a
// key: a message of the library is written as a line and the run goes on.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/os_term.h"
#include "tools/kit/kit.h"

namespace {

constexpr const char* kUsage =
    "usage: kxkit demo DIR [--sources KITDIR]   write the demo data set into DIR\n"
    "       kxkit check DIR                     check every file of the data set in DIR\n"
    "       kxkit reindex DIR FILE              rebuild the key areas of FILE\n"
    "       kxkit --help                        this text\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

// demo: a data set written from whole sources; a folder that this run made
// is removed again when a writer fails, so nothing half written is left.
int run_demo(KitContext& ctx, const std::string& dir, const std::string& sources) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(dir, ec);
  const int rc = kit_prepare(ctx, dir, sources, true);
  if (rc != 0) return rc;
  if (kit_run(ctx, false) == 0) return 0;
  if (!existed) std::filesystem::remove_all(dir, ec);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Nobody answers a prompt of the kit, whatever its standard input is.
  os_term_set_interactive(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::cout << kUsage;
    return 0;
  }
  std::string sources;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--sources") {
      sources = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      break;
    }
  }
  if (args.size() < 2) return usage();
  KitContext ctx;
  const std::string& cmd = args[0];
  if (cmd == "demo" && args.size() == 2) return run_demo(ctx, args[1], sources);
  if (cmd == "check" && args.size() == 2) {
    if (const int rc = kit_prepare(ctx, args[1], sources, false); rc != 0) return rc;
    if (kit_run(ctx, true) != 0) return 1;
    std::cout << "kxkit check: " << ctx.faults << " faults\n";
    return ctx.faults == 0 ? 0 : 1;
  }
  if (cmd == "reindex" && args.size() == 3) {
    if (const int rc = kit_prepare(ctx, args[1], sources, false); rc != 0) return rc;
    if (kit_reindex_step == nullptr) return ctx.fail("reindex", "not part of this build");
    return kit_reindex_step(ctx, args[2]) == 0 ? 0 : 1;
  }
  return usage();
}
