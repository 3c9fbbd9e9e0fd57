// kxkit: writes, checks and re-indexes the data sets of the system.
//
//   kxkit demo DIR [--sources KITDIR]     writes the demo data set into DIR
//   kxkit check DIR                       checks DIR; exit 1 on any fault
//   kxkit reindex DIR FILE                rebuilds FILE's key areas (FILE as
//                                         MMMMCCNN.DAT, the data file's name)
#include <iostream>
#include <string>
#include <vector>

#include "tools/kit/kit.h"

namespace {

int usage() {
  std::cerr << "usage: kxkit demo DIR [--sources KITDIR]\n"
               "       kxkit check DIR\n"
               "       kxkit reindex DIR FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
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
  if (cmd == "demo" && args.size() == 2) {
    if (kit_prepare(ctx, args[1], sources, true) != 0) return 1;
    return kit_run(ctx, false) == 0 ? 0 : 1;
  }
  if (cmd == "check" && args.size() == 2) {
    if (kit_prepare(ctx, args[1], sources, false) != 0) return 1;
    if (kit_run(ctx, true) != 0) return 1;
    std::cout << "kxkit check: " << ctx.faults << " faults\n";
    return ctx.faults == 0 ? 0 : 1;
  }
  if (cmd == "reindex" && args.size() == 3) {
    if (kit_prepare(ctx, args[1], sources, false) != 0) return 1;
    if (kit_reindex_step == nullptr) return ctx.fail("reindex", "not part of this build");
    return kit_reindex_step(ctx, args[2]) == 0 ? 0 : 1;
  }
  return usage();
}
