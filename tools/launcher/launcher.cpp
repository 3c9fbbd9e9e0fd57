// The launcher KORAXC.EXE (see launcher.h).
#include "tools/launcher/launcher.h"

#include <cstring>

#include "lib/pf.h"
#include "lib/sys.h"
#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "platform/os_proc.h"

namespace {

constexpr const char* kProductMenu = "KORAX.EXE";
constexpr const char* kProductRequest = "KORAX.OVR";
constexpr std::size_t kPathCap = 4096;

// Accepts lengths 0 to cap - 1, which leaves a byte for the terminating null: with a cap of 4096,
// 4095 fits and 4096 does not.
bool fits(int n, std::size_t cap) { return n >= 0 && static_cast<std::size_t>(n) < cap; }

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

bool launcher_candidate(const char* exe, int index, char* out, std::size_t cap) {
  if (exe[0] == 0) return false;
  if (std::strchr(exe, '/') != nullptr) {
    return index == 0 && fits(pf_snprintf(out, cap, "%s", exe), cap);
  }
  const char* progs = os_env_get("QPROGS");
  if (progs != nullptr) {
    // The two parts are joined without a separator, so QPROGS has to end in a slash: "/q/" and
    // "KXOE0102.EXE" give "/q/KXOE0102.EXE".
    if (index == 0) return fits(pf_snprintf(out, cap, "%s%s", progs, exe), cap);
    // With QPROGS set, try 1 becomes 0 here and so falls to the launcher's own directory; without
    // it, try 0 goes there directly.
    --index;
  }
  if (index != 0) return false;
  char self[kPathCap];
  if (os_self_dir(self, sizeof self) != 0) return false;
  return fits(pf_snprintf(out, cap, "%s%s", self, exe), cap);
}

int launcher_start(const char* exe, const char* request) {
  // An empty name has no candidate, so the loop is skipped and the caller gets this value.
  int err = OS_ENOENT;
  char path[kPathCap];
  for (int i = 0; launcher_candidate(exe, i, path, sizeof path); ++i) {
    const char* const argv[] = {exe, request, nullptr};
    // A start that succeeds replaces this process, so the lines below run only after a failed try.
    err = os_exec(path, argv);
    if (err == OS_ENOMEM) {
      pf_printf("\n\aInsufficient Memory Available. (%s)", exe);
      sys_fatal_exit();
    }
  }
  return err;
}

void launcher_main(int argc, char** argv) {
  if (argc < 2) {
    pf_printf("\n%s: no program to start.\n", argc > 0 ? base_name(argv[0]) : "KORAXC.EXE");
    sys_fatal_exit();
  }
  const char* exe = argv[1];
  const int err = launcher_start(exe, argc > 2 ? argv[2] : nullptr);
  pf_printf("\nCannot start %s, errno:%d.\n", exe, err);
  // Base names are compared so that a product menu named with a directory is not started a second
  // time either.
  if (std::strcmp(base_name(exe), kProductMenu) != 0) {
    (void)launcher_start(kProductMenu, kProductRequest);
    pf_printf("\nCannot start %s.\n", kProductMenu);
  }
  sys_fatal_exit();
}
