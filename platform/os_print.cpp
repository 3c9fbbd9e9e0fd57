// Printers and ports mapped to files, devices and print queues (see os_print.h).
#include "platform/os_print.h"

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/os_calls.h"
#include "platform/os_file.h"

namespace {

// Decides how open_target opens the path and what os_print_close does afterwards: only Queue has a
// further step, the hand-over to lp.
enum class Kind { File, Device, Queue };

struct Target {
  Kind kind = Kind::File;
  std::string where;  // path, or queue name
};

// One slot of g_printers. The open flag, not fd, marks a slot as taken, and a taken slot owns fd
// until os_print_close closes it.
struct Printer {
  bool open = false;
  int fd = -1;
  Kind kind = Kind::File;
  // open_target stores the target's where here for every kind, but it is read only for a Queue.
  std::string queue;
  std::string spool;  // the queue's spool file
};

// A handle is an index into this table; once its slot is closed, the same number can be given out
// again.
Printer g_printers[OS_PRINT_HANDLES];
// Owns the text that os_print_target returns; the next call overwrites it.
std::string g_target_text;

constexpr char kSettings[] = "PRINTERS.CFG";
constexpr char kSpoolDir[] = "SPOOL/";

const char* const kNames[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4",
                              "PRN",  "AUX",  "NET1", "NET2", "NET3", "NET4", "NET5"};

bool known_name(const std::string& name) {
  for (const char* n : kNames)
    if (name == n) return true;
  // The numbered PRN names are checked by rule. The size limit leaves one or two characters, so
  // after the digit check stoi can neither throw nor overflow. PRN7 and PRN31 pass; PRN07 fails on
  // its leading zero and PRN32 on the range.
  if (name.size() >= 4 && name.size() <= 5 && name.compare(0, 3, "PRN") == 0) {
    const std::string digits = name.substr(3);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::stoi(digits) <= 31 && (digits.size() == 1 || digits[0] != '0');
  }
  return false;
}

bool queue_name_ok(const std::string& q) {
  if (q.empty()) return false;
  for (char c : q) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string trim(const std::string& s) {
  // Dropping \r as well lets a settings file with CR LF line ends parse the same way.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The whole settings file, or an empty text when it cannot be read.
std::string read_settings(const std::string& path) {
  const int fd = os_calls.open(path.c_str(), O_RDONLY, 0);
  if (fd < 0) return "";
  std::string text;
  char buf[4096];
  long off = 0;
  for (;;) {
    const long n = os_calls.pread(fd, buf, sizeof buf, off);
    // The size is tested before the append, so the text can pass 1 MiB by at most one buffer. A
    // read error ends the loop as the end of the file does and keeps what was read so far.
    if (n <= 0 || text.size() > (1u << 20)) break;
    text.append(buf, static_cast<std::size_t>(n));
    off += n;
  }
  os_calls.close(fd);
  return text;
}

// Parses "NAME = kind where" into t when the line names `name`.
bool parse_line(const std::string& line, const std::string& name, const std::string& quser,
                Target* t) {
  const std::string s = trim(line);
  if (s.empty() || s[0] == '#') return false;
  const auto eq = s.find('=');
  if (eq == std::string::npos || trim(s.substr(0, eq)) != name) return false;
  const std::string rest = trim(s.substr(eq + 1));
  const auto sp = rest.find_first_of(" \t");
  if (sp == std::string::npos) return false;
  const std::string kind = rest.substr(0, sp);
  const std::string where = trim(rest.substr(sp));
  if (where.empty()) return false;
  if (kind == "file") {
    t->kind = Kind::File;
    // The prefix is joined without adding a slash: with quser "Q/", "OUT.TXT" becomes "Q/OUT.TXT",
    // while "/tmp/x" stays as it is.
    t->where = where[0] == '/' ? where : quser + where;
  } else if (kind == "device") {
    t->kind = Kind::Device;
    t->where = where;
  } else if (kind == "queue" && queue_name_ok(where)) {
    t->kind = Kind::Queue;
    t->where = where;
  } else {
    return false;
  }
  return true;
}

Target target_of(const std::string& name, const std::string& quser) {
  Target t{Kind::File, quser + kSpoolDir + name + ".PRN"};
  const std::string text = read_settings(quser + kSettings);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Target found;
    // t changes only when the line parses, so the last valid setting for a name wins and a bad one
    // leaves the earlier choice in place.
    if (parse_line(text.substr(start, end - start), name, quser, &found)) t = found;
    start = end + 1;
  }
  return t;
}

// Makes the directory part of path when it is missing (one level: the spool
// folder).
void make_parent(const std::string& path) {
  const auto slash = path.rfind('/');
  // Without a slash the parent is the current directory, and with the last slash in front it is
  // the root; neither needs making.
  if (slash == std::string::npos || slash == 0) return;
  (void)os_calls.mkdir(path.substr(0, slash).c_str(), 0777);
}

// An exclusive OFD lock on the share sentinel: the printer is this station's.
bool hold(int fd) {
  // The braces zero l_pid, which Linux demands for OFD locks. F_OFD_SETLK does not wait: a lock
  // held through another open of the same file makes it fail at once, even within this process.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = OS_SHARE_SENTINEL;
  fl.l_len = 1;
  return os_calls.fcntl_lock(fd, F_OFD_SETLK, &fl) == 0;
}

// Fills *p only once the target is both open and locked, so a failure leaves the slot free.
int open_target(const Target& t, const std::string& name, const std::string& quser, int station,
                Printer* p) {
  std::string path = t.where;
  int flags = O_WRONLY | O_APPEND | O_CREAT;
  // Without O_CREAT a missing device is an error instead of a new plain file, and O_NOCTTY keeps a
  // serial line from becoming the controlling terminal.
  if (t.kind == Kind::Device) flags = O_WRONLY | O_NOCTTY;
  if (t.kind == Kind::Queue) {
    // With quser "Q/", name LPT1 and station 3 this gives "Q/SPOOL/LPT1-3.PRN". The queue name
    // itself stays in t.where for lp.
    path = quser + kSpoolDir + name + "-" + std::to_string(station) + ".PRN";
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  }
  if (t.kind != Kind::Device) make_parent(path);
  const int fd = os_calls.open(path.c_str(), flags, 0666);
  if (fd < 0) return 9;
  if (!hold(fd)) {
    os_calls.close(fd);
    return 9;
  }
  *p = Printer{true, fd, t.kind, t.where, path};
  return 0;
}

}  // namespace

int os_print_open(const char* name, const char* quser, int station, int* handle) {
  *handle = -1;
  const std::string n = name ? name : "";
  if (!known_name(n)) return 9;
  int h = 0;
  while (h < OS_PRINT_HANDLES && g_printers[h].open) ++h;
  if (h == OS_PRINT_HANDLES) return 13;
  const std::string q = quser ? quser : "";
  const int rc = open_target(target_of(n, q), n, q, station, &g_printers[h]);
  if (rc == 0) *handle = h;
  return rc;
}

int os_print_write(int handle, const void* buf, int n) {
  if (handle < 0 || handle >= OS_PRINT_HANDLES || !g_printers[handle].open) return 12;
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    const long put = os_calls.write(g_printers[handle].fd, p, static_cast<std::size_t>(n));
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so it gets the fixed code 4 instead of being tried
    // again without end.
    if (put <= 0) return put < 0 ? os_error_code(errno) : 4;
    p += put;
    n -= static_cast<int>(put);
  }
  return 0;
}

int os_print_close(int handle) {
  if (handle < 0 || handle >= OS_PRINT_HANDLES || !g_printers[handle].open) return 0;
  // Copied first, since the reset below wipes the queue and spool names. The slot is then free
  // even when lp fails.
  Printer p = g_printers[handle];
  g_printers[handle] = Printer{};
  os_calls.close(p.fd);
  if (p.kind != Kind::Queue) return 0;
  // These strings own the bytes that argv points to, so they must live until spawn_wait returns.
  std::string dest = p.queue;
  std::string file = p.spool;
  char lp[] = "lp";
  char d[] = "-d";
  char* argv[] = {lp, d, dest.data(), file.data(), nullptr};
  // Returning before the unlink is what keeps the spool file after a failure.
  if (os_calls.spawn_wait("lp", argv) != 0) return 9;
  (void)os_calls.unlink(p.spool.c_str());
  return 0;
}

// The name is not checked with known_name, so an unknown one gets the default file path. Nothing
// is opened or created here.
const char* os_print_target(const char* name, const char* quser) {
  const Target t = target_of(name ? name : "", quser ? quser : "");
  const char* kind = t.kind == Kind::File ? "file " : t.kind == Kind::Device ? "device " : "queue ";
  g_target_text = kind + t.where;
  return g_target_text.c_str();
}
