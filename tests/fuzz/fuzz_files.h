// Shared set-up of the fuzz targets: one folder per process, named by QUSER
// and QFILES, into which each input is written as the file its reader opens.
//
// A reader under test answers bad bytes with a result code; a program end
// (the library's exception) is an orderly answer too, so the targets catch
// it. What libFuzzer reports is then a crash, an out-of-bounds access, an
// undefined operation, a leak or a hang.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rec.h"
#include "platform/os_calls.h"

// libFuzzer owns the process's signals (its timeout runs on SIGALRM): the
// library's start-up, which would put its own end and fatal-signal handlers
// in, leaves them alone here.
inline int fuzz_keep_signals(int, void (*)(int), bool, const int*) { return 0; }

inline const std::string& fuzz_dir() {
  static const std::string dir = [] {
    os_calls.sigaction = fuzz_keep_signals;
    char tmpl[] = "/tmp/kxfuzz.XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    std::string s = d != nullptr ? std::string(d) + "/" : std::string("/tmp/");
    ::setenv("QUSER", s.c_str(), 1);
    ::setenv("QFILES", s.c_str(), 1);
    return s;
  }();
  return dir;
}

inline void fuzz_write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(fuzz_dir() + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Back to no open files, no locks and an empty pool; messages held back.
inline void fuzz_reset() {
  lock_release_all();
  rec_close_all();
  mem_reset();
  msg_shown = 1;  // messages are not shown; the readers' codes are the answer
}
