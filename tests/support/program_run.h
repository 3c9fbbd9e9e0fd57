// A program run inside the test process: a program's entry routine called as
// the dispatcher calls it, on a data set that `kxkit demo` wrote, with its
// keys typed through a DialogConsole, and a second station (a forked process)
// that takes or tests record locks on the same files while the program runs.
//
// DemoData writes the demo data set into a temporary folder (short path:
// the path table holds 51 characters) and points QUSER, QFILES and QPROGS at
// it for the life of the object. run_program calls the entry until it ends
// (PgmReturn: the request it left) or asks for more keys than were typed
// ("(out of keys)"); locks, slots and the pool are given back either way. A
// hook runs before each typed byte is read: the moment to ask the other
// station what it can lock while the program waits for that key.
//
// LockStation opens one file of a module and company in a child process and
// answers, for each request, whether it could lock a record (then gives it
// back), or holds a record until told to let it go.
//
// Order: DemoData, then a DialogConsole, typed keys and run_program; a
// LockStation before the program opens its files or after, as the test needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/tmpdir.h"

class ChildStation;

class DemoData {
 public:
  DemoData();
  ~DemoData();
  DemoData(const DemoData&) = delete;
  DemoData& operator=(const DemoData&) = delete;
  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }
  std::string root() const { return dir_.path() + "d"; }
  // `kxkit check` of the data set: its exit status (0 no fault) and output.
  int check(std::string* output = nullptr) const;
  // A second company of a module: every file of the station directory
  // named for the module and company 01 ("KXOE01DS.DAT", "KXOE01FR.DAT",
  // "KXOE0102.DAT" ...) copied under the company code `to`; `what` "DS"
  // copies the company file alone, "FR" the dictionary alone.
  void copy_company(const std::string& module, const std::string& to,
                    const std::string& what = "") const;

 private:
  TempDir dir_;
};

// Runs entry() with the keys already typed into the live DialogConsole.
// `before_key(n)` (may be empty) runs before typed byte n (from 0) is read.
std::string run_program(void (*entry)(), const std::function<void(std::size_t)>& before_key = {});

class LockStation {
 public:
  // Opens file `file_no` of module and company (dd_open_files) in a child,
  // shared, or exclusive with `exclusive` (as the bulk programs open it).
  LockStation(const char* module, const char* company, int file_no, bool exclusive = false);
  ~LockStation();
  LockStation(const LockStation&) = delete;
  LockStation& operator=(const LockStation&) = delete;
  // Whether the other station could lock the record at once (given back).
  bool can_lock(std::int32_t recno);
  // Holds the record locked until release(); true when the lock was had.
  bool hold(std::int32_t recno);
  void release();

 private:
  char ask(char op, std::int32_t recno);
  std::unique_ptr<ChildStation> child_;
};
