// The environment and the directory-write probe (see os_env.h).
#include "platform/os_env.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdlib>

#include "platform/os_calls.h"

// Passes variables straight to the C library, and probes a path by really creating and deleting a
// file there.
const char* os_env_get(const char* name) { return std::getenv(name); }

int os_env_set(const char* name, const char* value) {
  if (value == nullptr) return ::unsetenv(name);
  return ::setenv(name, value, 1);
}

namespace {

int create_exclusive(const char* path) {
  return os_calls.open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

}  // namespace

int os_probe_create(const char* path) {
  int fd = create_exclusive(path);
  // Only EEXIST earns a retry, and just one: if another process recreates the name after the
  // unlink, the answer is -1.
  if (fd < 0 && errno == EEXIST) {
    (void)os_calls.unlink(path);
    fd = create_exclusive(path);
  }
  if (fd < 0) return -1;
  (void)os_calls.close(fd);
  (void)os_calls.unlink(path);
  return 0;
}
