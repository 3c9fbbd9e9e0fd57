// Fuzz target: the message file UTMESSAG.DAT - the per-process copies
// loaded from it, and reports that look messages up in it and show them
// (line form and window form) on a test console.
#include "lib/msg.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/support/fake_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_dir();
  fuzz_write("UTMESSAG.DAT", data, size);
  fuzz_reset();
  FakeConsole console;
  msg_overrides_loaded = 0;
  try {
    msg_load_overrides();
  } catch (...) {
  }
  msg_overrides_loaded = 0;
  for (int number : {1, 6, 31, 33, 62, 200, 999}) {
    console.type("\r\r\r\r");
    msg_shown = 0;
    try {
      (void)msg_report(58, number, "KXFZ0101.DAT");
    } catch (...) {
    }
    fuzz_reset();
  }
  msg_shown = 0;
  return 0;
}
