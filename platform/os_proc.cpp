// Processes: exec, exit, signals, own directory (see os_proc.h).
#include "platform/os_proc.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/os_calls.h"
#include "platform/os_term.h"

const int os_end_signals[4] = {SIGHUP, SIGTERM, SIGQUIT, 0};

const int os_fatal_signals[] = {SIGSEGV, SIGABRT,   SIGBUS,  SIGFPE,    SIGILL,  SIGTRAP,
                                SIGSYS,  SIGPIPE,   SIGALRM, SIGUSR1,   SIGUSR2, SIGXCPU,
                                SIGXFSZ, SIGVTALRM, SIGPROF, SIGSTKFLT, 0};

namespace {

const int kIgnored[] = {SIGINT, SIGTSTP};
void (*g_on_end)(int) = nullptr;

// What puts a terminal's look back after a program drew on it: attributes
// off, the cursor shown, a fresh line.
constexpr char kResetText[] = "\x1b[0m\x1b[?25h\r\n";

// A fatal signal: the console is put back as it was (async-signal-safe: the
// saved settings and one write), then the signal's own default action runs,
// so that a core dump and the exit status stay true.
void on_fatal_signal(int sig) {
  const bool was_raw = os_term_is_raw();
  os_term_restore();
  if (was_raw) (void)os_calls.write(1, kResetText, sizeof kResetText - 1);
  (void)os_calls.sigaction(sig, nullptr, false, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  (void)sigprocmask(SIG_UNBLOCK, &one, nullptr);
  (void)raise(sig);
}

}  // namespace

int os_exec(const char* path, const char* const argv[]) {
  // execv keeps the handlers' dispositions out of the new image anyway; put
  // the defaults back so that the ignored ones do not leak into it.
  os_signals_default();
  (void)os_calls.execv(path, const_cast<char* const*>(argv));
  const int err = errno != 0 ? errno : OS_ENOENT;
  if (g_on_end != nullptr) os_signals_install(g_on_end);
  return err;
}

bool os_can_exec(const char* path) { return path[0] != 0 && os_calls.access_exec(path) == 0; }

int os_self_dir(char* out, std::size_t cap) {
  char buf[4096];
  out[0] = 0;
  const long n = os_calls.readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return -1;
  buf[n] = 0;
  char* slash = std::strrchr(buf, '/');
  if (slash == nullptr) return -1;
  const std::size_t len = static_cast<std::size_t>(slash - buf) + 1;
  if (len + 1 > cap) return -1;
  std::memcpy(out, buf, len);
  out[len] = 0;
  return 0;
}

void os_signals_install(void (*on_end)(int)) {
  g_on_end = on_end;
  for (const int* s = os_end_signals; *s != 0; ++s) {
    (void)os_calls.sigaction(*s, on_end, false, os_end_signals);
  }
  for (const int s : kIgnored) (void)os_calls.sigaction(s, nullptr, true, nullptr);
  for (const int* s = os_fatal_signals; *s != 0; ++s) {
    (void)os_calls.sigaction(*s, on_fatal_signal, false, os_end_signals);
  }
  os_term_watch_resize(true);
}

void os_signals_default() {
  for (const int* s = os_end_signals; *s != 0; ++s) {
    (void)os_calls.sigaction(*s, nullptr, false, nullptr);
  }
  for (const int* s = os_fatal_signals; *s != 0; ++s) {
    (void)os_calls.sigaction(*s, nullptr, false, nullptr);
  }
  os_term_watch_resize(false);
  for (const int s : kIgnored) (void)os_calls.sigaction(s, nullptr, false, nullptr);
}

void os_exit(int status) { os_calls.exit_process(status); }
