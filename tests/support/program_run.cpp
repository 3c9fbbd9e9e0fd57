// The in-process program run, the demo data set and the lock station of
// program_run.h.
#include "tests/support/program_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "platform/os_calls.h"
#include "tests/support/dialog_console.h"
#include "tests/support/station.h"

namespace {

// Prepares a demo data set with the kxkit tool, runs a program's entry routine on it inside the
// test process, and lets a forked station contend for record locks. The tool's folder comes from
// the environment variable KX_BIN_DIR, or from the macro of that name when the variable is unset.
// run_program puts its own read function in front of the one in the system-call table, so the
// DialogConsole must already exist. LockStation talks to its child one character at a time.
std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::function<void(std::size_t)> g_before_key;
std::size_t g_keys_read = 0;
long (*g_read)(int, void*, std::size_t) = nullptr;

long hooked_read(int fd, void* buf, std::size_t n) {
  // The hook runs before the read and gets the count of bytes read so far, which is the index of
  // the byte about to be read.
  if (fd == 0 && g_before_key) g_before_key(g_keys_read);
  const long got = g_read(fd, buf, n);
  if (fd == 0 && got > 0) g_keys_read += static_cast<std::size_t>(got);
  return got;
}

// What a program leaves behind when it does not end through pgm_end.
void give_back() {
  lock_release_all();
  rec_close_all();
  mem_reset();
}

}  // namespace

DemoData::DemoData() {
  // Paths stand in single quotes for the shell, and both output streams go to a log in the
  // temporary folder.
  const std::string cmd =
      "'" + bin_dir() + "kxkit' demo '" + root() + "' >'" + dir_.path() + "kit.log' 2>&1";
  if (std::system(cmd.c_str()) != 0) std::abort();
  setenv("QUSER", user().c_str(), 1);
  setenv("QFILES", files().c_str(), 1);
  setenv("QPROGS", bin_dir().c_str(), 1);
}

DemoData::~DemoData() {
  unsetenv("QUSER");
  unsetenv("QFILES");
  unsetenv("QPROGS");
}

int DemoData::check(std::string* output) const {
  const std::string log = dir_.path() + "check.log";
  const std::string cmd = "'" + bin_dir() + "kxkit' check '" + root() + "' >'" + log + "' 2>&1";
  const int status = std::system(cmd.c_str());
  if (output != nullptr) {
    std::ifstream f(log);
    *output = std::string(std::istreambuf_iterator<char>(f), {});
  }
  return WEXITSTATUS(status);
}

void DemoData::copy_company(const std::string& module, const std::string& to,
                            const std::string& what) const {
  // With module KXOE, company 02 and what DS the prefix is KXOE01DS, and KXOE01DS.DAT is copied to
  // KXOE02DS.DAT: the module's length plus two skips the old company code.
  const std::string from = module + "01" + what;
  for (const auto& e : std::filesystem::directory_iterator(user())) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, from.size(), from) != 0) continue;
    std::filesystem::copy_file(e.path(), user() + module + to + name.substr(module.size() + 2),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

std::string run_program(void (*entry)(), const std::function<void(std::size_t)>& before_key) {
  g_before_key = before_key;
  g_keys_read = 0;
  // The read function in force is kept for two uses: hooked_read passes calls on to it, and it
  // goes back into the table after the run.
  g_read = os_calls.read;
  os_calls.read = hooked_read;
  msg_shown = 0;
  pgm_request_text[0] = 0;
  std::string result = "(returned)";
  try {
    entry();
    give_back();
  } catch (const PgmReturn&) {
    // A PgmReturn yields the request text the program left; an entry that simply returns yields
    // "(returned)".
    result = pgm_request_text;
  } catch (const DialogConsole::OutOfKeys&) {
    give_back();
    result = "(out of keys)";
  }
  os_calls.read = g_read;
  g_before_key = nullptr;
  msg_shown = 0;
  return result;
}

LockStation::LockStation(const char* module, const char* company, int file_no, bool exclusive) {
  const std::string mod = module;
  const std::string co = company;
  const OpenMode mode = exclusive ? DD_EXCLUSIVE : DD_SHARED;
  child_ = std::make_unique<ChildStation>([mod, co, file_no, mode](ChildStation& self) {
    int slot = -1;
    FileListEntry files[] = {{static_cast<std::int16_t>(-file_no), mode, &slot}, {0, 0, nullptr}};
    msg_shown = 1;  // nothing on this station's console
    if (dd_open_files(mod.c_str(), co.c_str(), files) != 0) return 1;
    // Tells the constructor that the file is open. If opening fails the child ends without this
    // sign and the constructor aborts the test.
    self.signal('+');
    std::int32_t held = 0;
    for (;;) {
      const char op = self.await();
      if (op == 0 || op == 'x') return 0;
      char digits[12] = {};
      // A request is a letter, the record number in decimal and a semicolon. The longest positive
      // number has ten digits, so it fits in eleven characters with its semicolon.
      for (int i = 0; i < 11; ++i) {
        digits[i] = self.await();
        if (digits[i] == ';') {
          digits[i] = 0;
          break;
        }
      }
      const std::int32_t recno = std::atoi(digits);
      if (op == 'r') {
        // The record given up is the one remembered in held; the number sent with the request is
        // not used.
        if (held != 0) (void)lock_release_record(held, slot);
        held = 0;
        self.signal('0');
        continue;
      }
      const int rc = lock_acquire_record(recno, slot);
      // A test gives the lock back at once, while a hold remembers it in held. The answer is 0 for
      // a lock obtained, 6 for a record locked elsewhere and a question mark for other results.
      if (rc == RC_OK && op == 't') (void)lock_release_record(recno, slot);
      if (rc == RC_OK && op == 'h') held = recno;
      self.signal(rc == RC_OK ? '0' : rc == RC_LOCKED ? '6' : '?');
    }
  });
  if (child_->await() != '+') std::abort();
}

LockStation::~LockStation() {
  child_->signal('x');
  (void)child_->join();
}

char LockStation::ask(char op, std::int32_t recno) {
  // Record 12 tested goes out as t, 1, 2 and a semicolon. Each request gets one answer, and
  // waiting for it keeps the two processes in step.
  child_->signal(op);
  for (const char c : std::to_string(recno) + ";") child_->signal(c);
  return child_->await();
}

bool LockStation::can_lock(std::int32_t recno) { return ask('t', recno) == '0'; }
bool LockStation::hold(std::int32_t recno) { return ask('h', recno) == '0'; }
// Waiting for the answer means the child has already made its release call when this returns.
void LockStation::release() { (void)ask('r', 0); }
